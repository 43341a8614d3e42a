#pragma once
// The developer's viewer of XML and text: shows a text (formatted as XML on request), copies it,
// saves it to a file and opens that file, and can stay open as a normal window after its modal
// loop ("=> Modeless"). A plain form, not translated.

#include <string>

#include "platform/ui/UnitForms.h"
#include "platform/xml/XmlDom.h"

class QCheckBox;
class QPlainTextEdit;
class TButton;

inline constexpr const char* SXmlNodeNotAssigned = "XML Node is not assigned";
inline constexpr const char* SDebugViewerFilter =
    "All Files (*.*)|*.*|Internet Files (*.html,*.xml,*.xslt)|*.html;*.xml;*.xslt|Text Files "
    "(*.txt;*.log)|*.text;*.log";

class TFormDebugViewer : public TForm {
  Q_OBJECT

public:
  explicit TFormDebugViewer(QWidget* owner = nullptr);
  // Saves the placement when the viewer had been shown modally.
  ~TFormDebugViewer() override;

  // What the viewer was given: the suggested file name and the text.
  void SetData(const std::string& fileName, const std::string& text, bool formatted);
  const std::string& SuggestedFileName() const { return FFileName; }
  const std::string& GivenText() const { return FText; }
  bool MakeModeless() const { return FMakeModeless; }
  bool ShownModally() const { return FShownModally; }
  std::string MemoText() const;

  // The button handlers.
  void CopyClick();
  void SaveClick();
  void SaveOpenClick();
  void CleanupXmlClick();
  void MakeModelessClick();
  void CloseClick();
  void WrapClick();
  void FixedClick();
  void AllowEditClick();

  QPlainTextEdit* MemoData;
  TButton* ButtonSave;
  TButton* ButtonSaveOpen;
  TButton* ButtonCopyClipboard;
  TButton* ButtonCleanupXML;
  TButton* ButtonMakeModeless;
  TButton* CancelButton;
  QCheckBox* CheckWrap;
  QCheckBox* CheckFixed;
  QCheckBox* CheckAllowEd;

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormClose(TCloseAction& action) override;

private:
  // Asks for a file name and saves the memo's lines; the path, or "" when cancelled.
  std::string SaveToChosenFile();
  void ApplyTabStops();

  std::string FFileName;
  std::string FText;
  bool FMakeModeless = false;
  bool FShownModally = false;
};

// Without a node the viewer shows SXmlNodeNotAssigned as plain text; otherwise the node's XML,
// formatted, suggesting fileName or the node's name with ".xml" (":" becoming "_").
bool ShowXMLNodeInDebugViewer(const TXMLNode& node, const std::string& fileName = {},
                              const std::string& caption = {});
// Shows the text modally (formatted as XML when formatted is set, else with its line breaks
// made the platform's). After "=> Modeless" the viewer stays open and frees itself when closed;
// otherwise it is freed. True.
bool ShowTextInDebugViewer(const std::string& text, const std::string& fileName = {},
                           const std::string& caption = {}, bool formatted = false);
// The file name suggested for a node: its name with ".xml", every ":" replaced by "_".
std::string DebugViewerFileNameOfNode(const TXMLNode& node);
