#pragma once
// "Templates": the survey templates that contain a revision of a library document, to look at
// them or to choose which of them take the document's current revision (the chosen ones get
// updated="1" in the list, which travels with the document).

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class TAction;
class TActionList;
class TButton;
class TListView;
class TToolBar;

inline constexpr const char* SNoTemplatesPrompt =
    "_CNoTemplatesPrompt|No templates currently contain a revision of the selected document.";

class TFormLibraryDocumentTemplates : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormLibraryDocumentTemplates(QWidget* owner = nullptr);

  bool Execute(const std::string& templatesXml, const std::string& documentXml, bool updateMode);
  // What Execute does before the dialog shows.
  void Open(const std::string& templatesXml, const std::string& documentXml, bool updateMode);
  std::string GetTemplateXML() const;

  void ActionFinishExecute();
  void SelectAllTemplates(bool select);
  void ListViewTemplatesColumnClick(int column);
  void SortTemplates();
  void UpdateActions();

  bool UpdateMode() const { return FUpdateMode; }
  int SortColumn() const { return FSortColumn; }
  bool SortAscending() const { return FSortAscending; }

  TActionList* ActionList;
  TAction* ActionSelectAll;
  TAction* ActionSelectNone;
  TAction* ActionFinish;
  TAction* ActionHelp;
  QLabel* LabelTitle;
  QLabel* LabelDescriptionTitle;
  TToolBar* ToolBar;
  TListView* ListViewTemplates;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  std::string Tr(const char* literal) const { return TranslatedText(literal); }

  TXMLNode FTemplates;
  TXMLNode FDocument;
  bool FUpdateMode = false;
  int FSortColumn = 0;
  bool FSortAscending = true;
};

// Puts the window in place of the shell's long-lived stand-in.
void InstallLibraryDocumentTemplatesForm();
