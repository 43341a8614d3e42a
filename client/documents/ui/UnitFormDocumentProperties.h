#pragma once
// The document properties dialog: the template of a project document (picked in the document
// library), its name, title and description. It edits a qn:document element and hands it back.

#include <functional>
#include <memory>
#include <string>

#include "client/documents/UnitDocumentProperties.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TAction;
class TActionList;
class TButton;

inline constexpr const char* SCaptionDocumentProperties = "Document Properties";
inline constexpr int HelpContextDocumentProperties = 6102;

// Picks a document template in the document library (mode 2); saveMode names a new library
// document in the chosen folder. The chosen library document's XML, empty when cancelled. An
// empty function puts the library window back.
using TDocumentTemplatePicker = std::function<std::string(bool saveMode)>;
void SetDocumentTemplatePicker(TDocumentTemplatePicker picker);
std::string PickDocumentTemplate(bool saveMode);

// The template element the session answers for a request (nothing when the answer has none).
TXMLNode RequestDocumentTemplate(const std::string& request);

class TFormDocumentProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormDocumentProperties(QWidget* owner = nullptr);
  ~TFormDocumentProperties() override;

  // Loads the element and shows the dialog modally; true on Finish.
  bool Execute(const std::string& documentXml);
  void LoadDocumentXML(const std::string& documentXml);
  std::string GetDocumentXML();

  void ButtonTemplateNameClick();
  void ActionFinishUpdate();
  void ActionFinishExecute();

  TDocumentProperties& Properties() { return FProperties; }

  QLabel* LabelHeader;
  QLabel* LabelHeaderText;
  QLabel* LabelDocumentInformation;
  QLabel* LabelSelectTemplate;
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  QLineEdit* EditTemplateName;
  TButton* ButtonTemplateName;
  QLineEdit* EditTitle;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TActionList* ActionList;
  TAction* ActionFinish;
  TAction* ActionHelp;

private:
  // The boxes from the model and back.
  void ShowValues();
  void ReadValues();

  TDocumentProperties FProperties;
};
