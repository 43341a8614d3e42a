#pragma once
// "Workflow Template Select" / "Save Workflow Template": the subdomain's workflow templates, to
// open one or to name the one the workflow is saved as; templates are deleted here too.

#include <string>

#include "client/workflow/UnitWorkflowTemplates.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QAction;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class TButton;
class TWorkflowService;

enum class TWorkflowTemplateMode { Open = 0, Save = 1 };

class TFormWorkflowTemplateSelect : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormWorkflowTemplateSelect(TWorkflowService& service, QWidget* owner = nullptr);
  // Sets the mode's texts and loads the list without showing the dialog.
  void Load(TWorkflowTemplateMode mode);
  // Load, then shows the dialog modally; true on OK.
  bool Execute(TWorkflowTemplateMode mode);
  // The chosen template's XML (see SaveModeTemplateXml for the save mode); empty when none.
  std::string GetTemplateXml() const;

  // The commands, as the buttons and the toolbar run them.
  void OkExecute();
  void DeleteExecute();
  void SortByColumn(int column);
  void UpdateControls();
  int SelectedRow() const;

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  QToolBar* ToolBar;
  QAction* ActionViewIcons;
  QAction* ActionViewList;
  QAction* ActionViewDetails;
  QAction* ActionDelete;
  QTreeWidget* ListViewTemplates;
  QLabel* LabelTemplateName;
  QLineEdit* EditTemplateName;
  TButton* ButtonHelp;
  TButton* ButtonOK;
  TButton* ButtonCancel;

private:
  void FillList(int select);
  void SetViewStyle(QAction* checked);

  TWorkflowService& FService;
  TWorkflowTemplateMode FMode = TWorkflowTemplateMode::Open;
  TWorkflowTemplateList FList;
  bool FTyping = false;
};
