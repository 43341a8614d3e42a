#pragma once
// One attachment element (qn:attachment): the file it carries, a local file or a library
// document's current revision, its name and description, whether it is private to a survey,
// and whether it is published. The caller uploads or links what the result names.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;
class TButton;

inline constexpr const char* SWarningFileChanged =
    "_CWarningFileChanged|You have changed the uploaded file, which will overwrite the current attachment with "
    "this new file.  Are you sure you want to overwrite the existing file?";
inline constexpr const char* SErrorAttachmentFileDoesNotExist =
    "_CErrorFileDoesNotExist|The specified file does not exist.  Please select a valid file.";

// The library window in its attachments mode, for choosing: the chosen document in full, or a
// null node when the user cancelled.
TXMLNode ChooseLibraryAttachmentDocument();
// The document's current revision (the qn:librarydocumentrevision whose iscurrent is 1), or null.
TXMLNode CurrentRevisionOfDocument(const TXMLNode& document);

class TFormAttachmentProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormAttachmentProperties(QWidget* owner = nullptr);

  // Loads the element (a new one when the text is empty) and shows the dialog; true on Finish.
  bool Execute(const std::string& attachmentXml, bool surveyMode);
  // What Execute does before the dialog shows.
  void Open(const std::string& attachmentXml, bool surveyMode);
  // The controls written into the element; its XML.
  std::string GetAttachmentXML();

  void ButtonBrowseClick();
  void ButtonLibraryClick();
  void ButtonFinishClick();
  void ButtonHelpClick();
  void EnableRadioButtons();
  void UpdateFinish();

  bool Existing() const { return FExisting; }
  bool FileChanged() const { return FFileChanged; }
  bool SurveyMode() const { return FSurveyMode; }
  bool FileNameModified() const;
  const TXMLNode& Element() const { return FElement; }

  QLabel* LabelFileName;
  QLineEdit* EditFileName;
  TButton* ButtonBrowse;
  TButton* ButtonLibrary;
  QLabel* LabelName;
  QLineEdit* EditName;
  QLabel* LabelDescription;
  QPlainTextEdit* MemoDescription;
  QWidget* PanelAccess;
  QRadioButton* RadioButtonPrivate;
  QRadioButton* RadioButtonPublic;
  QWidget* PanelStatus;
  QRadioButton* RadioButtonPublished;
  QRadioButton* RadioButtonUnpublished;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ApplyMode();
  void Load();
  std::string Tr(const char* literal) const { return TranslatedText(literal); }

  TXMLNode FElement;
  bool FExisting = false;
  bool FFileChanged = false;
  bool FSurveyMode = false;
};
