#pragma once
// The "Triggers" tab of a contract: its triggers in a tree beside the selected one rendered by
// "contracts\qvcontracttriggers.xsl". Edits go into the contract's trigger collection; the host
// sends them with the contract. The contract properties dialog hosts it as a tab; the Triggers
// window of a contract type hosts it over a temporary contract.

#include <functional>
#include <memory>
#include <string>

#include "client/contracts/UnitContractTriggerEditing.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TAction;
class TActionList;
class TQVDataObjectWebBrowserTransformer;

inline constexpr const char* SContractTriggersStyleSheet = "contracts/qvcontracttriggers.xsl";
inline constexpr int ContractTriggersHelpContext = 3015;
// Feature areas the triggers depend on.
inline constexpr int ContractAreaFields = 2;
inline constexpr int ContractAreaTriggers = 3;

// The tree's rows: the trigger of each node and the caption of its kind.
class TTreeViewHelperContractTriggers {
public:
  void Load(QTreeWidget& tree, TQVContract& contract, TQVContractType* type, TQVSchemaFieldDefinitions* definitions);
  void RefreshNode(QTreeWidgetItem& item, TQVContractTrigger& trigger);
  void Draw(QTreeWidget& tree);
  TQVContractTrigger* TriggerOf(QTreeWidgetItem* item) const;
  void Remember(QTreeWidgetItem* item, TQVContractTrigger& trigger);

private:
  TQVContractType* FType = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  std::vector<std::pair<QTreeWidgetItem*, TQVContractTrigger*>> FNodes;
};

class TFrameQVContractPropertiesTriggers : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractPropertiesTriggers(QWidget* parent = nullptr);
  ~TFrameQVContractPropertiesTriggers() override;

  void Load(TQVContract& contract, TQVSchemaFieldDefinitions* definitions, bool locked, bool showView, TQVContractTypes* types);
  void SetContract(TQVContract& contract);
  void Refresh(bool showView);
  bool Validate(bool raiseErrors);
  void Save() {}
  // The banner of the properties dialog unlocked (false) or locked the area again.
  void SetLocked(bool locked) { FLocked = locked; }

  TQVContractTrigger* SelectedTrigger() const;
  void ShowView();
  void UpdateActions();
  const std::string& ViewHtml() const { return FHtml; }

  void ActionNewEmailTriggerExecute();
  void ActionNewLabelTriggerExecute();
  void ActionNewFieldChangeTriggerExecute();
  void ActionEditTriggerExecute();
  void ActionDeleteTriggerExecute();
  void ActionEnableTriggerExecute();

  // Raised with the new lock flag when the lock changes (the properties dialog's banner).
  std::function<void(TFrameQVContractPropertiesTriggers* frame, bool locked)> OnLockChanged;
  TFrameBrowserFactory BrowserFactory;

  QTreeWidget* TreeView;
  QWidget* PanelBrowser;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionNewTrigger;
  TAction* ActionNewEmailTrigger;
  TAction* ActionNewLabelTrigger;
  TAction* ActionNewFieldChangeTrigger;
  TAction* ActionEditTrigger;
  TAction* ActionDeleteTrigger;
  TAction* ActionEnableTrigger;
  TAction* ActionHelp;

private:
  // While locked the contract's state must let the signed-in user change the area.
  void CheckEditable(int area);
  bool RunDialog(TQVContractTrigger* trigger, int kind, std::string& resultXml);
  void NewTrigger(int kind);
  void SelectTrigger(TQVContractTrigger& trigger);
  void TreeViewChange();

  TQVContract* FContract = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  TQVContractTypes* FTypes = nullptr;
  TTreeViewHelperContractTriggers FTreeHelper;
  std::unique_ptr<TQVDataObjectWebBrowserTransformer> FTransformer;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::string FHtml;
  bool FLocked = false;
  bool FFilling = false;
};
