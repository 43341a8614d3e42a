#pragma once
// The Approvals tab of contract administration, "Contract Approval Workflow": the approval rules
// in their order, each row a condition and the user who must approve contracts that meet it. The
// tab edits the administration's working list; the administration window sends it.

#include <functional>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContractApprovalRules.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QTreeWidget;
class QTreeWidgetItem;
class QToolBar;
class TAction;
class TActionList;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;

inline constexpr const char* SPromptDeleteRules = "_CPromptDelete|Are you sure you want to delete the specified rule(s)?";
inline constexpr int ContractApprovalsHelpContext = 0;

// One row of the rule list: the rule's condition text and its approver.
class TListItemHelperContractApprovalRule {
public:
  static void Show(QTreeWidgetItem& item, TQVContractApprovalRule& rule, TQVContractTypes* contractTypes,
                   TQVSchemaFieldDefinitions* definitions);
};

// The rule list: a row per rule not deleted, in list order.
class TListViewHelperContractApprovalRules {
public:
  static void Fill(QTreeWidget& list, TQVContractApprovalRules& rules, TQVContractTypes* contractTypes,
                   TQVSchemaFieldDefinitions* definitions);
};

class TFrameQVContractAdministrationApprovals : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractAdministrationApprovals(QWidget* parent = nullptr);
  ~TFrameQVContractAdministrationApprovals() override;

  // None is owned; fills the list and clears the modified flag.
  void Initialize(TQVContractApprovalRules& rules, TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* definitions);
  bool Modified() const { return FModified; }

  // Raised after the tab saved field definitions that were still new.
  std::function<void(TFrameQVContractAdministrationApprovals* frame)> OnFieldDefinitionsSaved;
  // The rule dialog: the rule in, its edited XML out; by default "Approval Rule Properties".
  std::function<bool(TQVContractApprovalRule& rule, TQVContractTypes* contractTypes,
                     TQVSchemaFieldDefinitions* definitions, std::string& resultXml)>
      EditRule;
  // Sends the field definitions; by default through the session.
  std::function<void(TQVSchemaFieldDefinitions& definitions)> SaveFieldDefinitions;

  std::vector<TQVContractApprovalRule*> SelectedRules() const;

  QTreeWidget* ListView;
  QToolBar* ToolBar;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;
  TAction* ActionHelp;

  void NewRule();
  void EditSelectedRule();
  void DeleteSelectedRules();
  void MoveSelectedRule(int direction);
  void UpdateActions();

private:
  void FillList();
  void SelectRow(int row);
  // New field definitions go to the service before a condition may name them.
  void SaveNewFieldDefinitions();
  bool RunDialog(TQVContractApprovalRule& rule);

  TQVContractApprovalRules* FRules = nullptr;
  TQVContractTypes* FContractTypes = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  bool FModified = false;
};
