#pragma once
// The "Contract Types" page: the subdomain's contract types in the order users see them, with
// the selected type's sections and fields rendered beside the list. New and Edit run the type
// editor; the page replaces the edited type in the working collection, which its owner sends.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContractType.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TQVDataObjectWebBrowserTransformer;

inline constexpr const char* SContractTypeStyleSheet = "contracts/qvcontracttype.xsl";
inline constexpr const char* SPromptDeleteContractType =
    "_CPromptDeleteContractType|Are you sure you want to delete the selected contract type?";
inline constexpr const char* SErrorCannotMoveUp = "_CErrorCannotMoveUp|The selected contract type cannot move up.";
inline constexpr const char* SErrorCannotMoveDown = "_CErrorCannotMoveDown|The selected contract type cannot move down.";
inline constexpr int ContractTypesHelpContext = 3001;

class TFrameQVContractAdministrationContractTypes : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractAdministrationContractTypes(QWidget* owner = nullptr);
  ~TFrameQVContractAdministrationContractTypes() override;

  // Neither is owned; loads the list, shows the preview and clears Modified.
  void SetContractTypes(TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* definitions);
  bool Modified() const { return FModified; }
  // The editor over the node's type (a new type without one); true when it returned OK.
  bool EditContractType(QTreeWidgetItem* node);
  void DeleteSelected();
  void MoveSelected(int direction);
  void UpdateActions();
  void ShowPreview();
  const std::string& PreviewHtml() const { return FHtml; }
  TQVContractType* SelectedType() const;
  std::vector<std::string> Captions() const;

  // The type editor: the type (none for a new one) in, the edited type's XML out; by default
  // the "Contract Type Editor".
  std::function<bool(TQVContractType* type, TQVContractTypes& types, TQVSchemaFieldDefinitions& definitions,
                     std::string& resultXml)>
      EditType;
  TFrameBrowserFactory BrowserFactory;

  QToolBar* ToolBar;
  QTreeWidget* TreeView;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;
  TAction* ActionPrintPreview;
  TAction* ActionPrint;
  TAction* ActionExportPageToExcel;
  TAction* ActionExportPageToWord;
  TAction* ActionHelp;

private:
  IWebBrowser* Browser();
  void Load();
  QTreeWidgetItem* AddNode(TQVContractType& type);
  TQVContractType* TypeOf(QTreeWidgetItem* node) const;
  void Renumber();
  void TreeViewChange();

  TQVContractTypes* FContractTypes = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FTransformer;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::string FHtml;
  bool FModified = false;
  bool FLoading = false;
};
