#pragma once
// "Contract Type Editor": one contract type's sections and the fields placed in them, laid out
// from the subdomain's contract field definitions. The editor works on a copy of the type; the
// Contract Types page takes the copy on OK. Only Save (Ctrl+S) and Manage Fields send anything.

#include <memory>
#include <string>

#include "client/contracts/UnitQVContractType.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QPushButton;
class QTabWidget;
class QToolBar;
class QWidget;
class TAction;
class TActionList;
class TFrameQVContractFieldDefinitionsTreeView;
class TFrameQVContractInspector;
class TFrameQVSchemaTreeView;
class TQVDataObject;
class TTreeNode;

inline constexpr const char* SPromptDeleteSection =
    "_CPromptDeleteSection|Are you sure you want to remove the entire section and all of its contents?";
inline constexpr const char* SPromptRemoveField = "_CPromptDeleteField|Are you sure you want to remove the currently selected field?";
inline constexpr const char* SInvalidObjectToDelete = "Invalid object to delete";
inline constexpr int ContractTypeEditorHelpContext = 3012;
// Contract types and fields; the clause library; document templates.
inline constexpr int PermissionContractTypesAndFields = 306;
inline constexpr int PermissionClauseLibrary = 308;
inline constexpr int PermissionDocumentTemplates = 310;

// The editor's "Details" page: a field or a type rendered through its style sheet.
class TFrameQVContractTypeEditorWebBrowser : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractTypeEditorWebBrowser(QWidget* owner = nullptr);
  ~TFrameQVContractTypeEditorWebBrowser() override;
  void Show(TQVDataObject* dataObject, TQVSchemaFieldDefinitions* definitions);
  bool CanPrint();
  bool CanPrintPreview();
  void Print();
  void PrintPreview();
  const std::string& Html() const { return FHtml; }
  TFrameBrowserFactory BrowserFactory;
  IWebBrowser* WebBrowser = nullptr;

private:
  IWebBrowser* Browser();
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::string FHtml;
};

class TFormQVContractTypeEditor : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractTypeEditor(QWidget* owner = nullptr);
  ~TFormQVContractTypeEditor() override;

  bool Execute(TQVContractType* contractType, TQVContractTypes& contractTypes, TQVSchemaFieldDefinitions& definitions);
  // Prepares the editor without showing it.
  void Open(TQVContractType* contractType, TQVContractTypes& contractTypes, TQVSchemaFieldDefinitions& definitions);
  TQVContractType& ContractType() const { return *FContractType; }

  void Refresh();
  void UpdateActions();
  void ShowDetails();
  // The inspector's rows into the selected object and its validation; true without a selection.
  bool Commit();
  // The inspector's rows taken in, whether the type differs from what the editor opened.
  bool HasChanges();
  void Save();
  void NewSection();
  void RemoveSelected();
  void IncludeSelectedFields(TTreeNode* target);
  void ManageFields();
  // The type's document template in the template editor; the type takes it on Finish.
  void EditDocumentTemplate();
  // The "Triggers" window for the working type; OK replaces the type's triggers.
  void EditTriggers();
  void ActionFinishExecute();
  void ActionCancelExecute();

  // Whether the signed-in user holds a subdomain permission; by default the permission cache.
  std::function<bool(int permission)> HasPermission;

  QToolBar* ToolBar;
  TFrameQVSchemaTreeView* FrameSchemaTreeView;
  TFrameQVContractFieldDefinitionsTreeView* FrameAvailableFields;
  QWidget* PanelAvailableFields;
  QTabWidget* PageControlRight;
  QWidget* TabSheetDesign;
  QWidget* TabSheetDetails;
  TFrameQVContractInspector* FrameInspector;
  TFrameQVContractTypeEditorWebBrowser* FrameDetails;
  QPushButton* ButtonFinish;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;
  QPushButton* ButtonBack;
  TActionList* ActionList;
  TAction* ActionDocumentTemplate;
  TAction* ActionTriggers;
  TAction* ActionViewAvailableFields;
  TAction* ActionPrintPreview;
  TAction* ActionPrint;
  TAction* ActionHelp;
  TAction* ActionNewSection;
  TAction* ActionRemove;
  TAction* ActionIncludeSelectedField;
  TAction* ActionManageFields;
  TAction* ActionSave;

protected:
  void FormCloseQuery(bool& canClose) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FrameSchemaTreeViewChanging(TTreeNode* node, bool& allowChange);
  void FrameSchemaTreeViewChange(TTreeNode* node);
  void AvailableFieldsEnter();
  void AvailableFieldsExit();
  void SchemaTreeEnter();
  TQVDataObject* SelectedObject() const;

  std::unique_ptr<TQVContractType> FContractType;
  std::string FOpenedXml;
  TQVContractTypes* FContractTypes = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  bool FAvailableFieldsFocused = false;
  bool FDesignWasActive = true;
  bool FRemoving = false;
};
