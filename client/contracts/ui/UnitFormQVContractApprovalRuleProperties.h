#pragma once
// "Approval Rule Properties": the condition of one approval rule in a search grid over the
// contract fields (without the workflow's own) and the custom fields, and the approving user
// chosen with the company and user picker. The dialog edits a copy of the rule.

#include <functional>
#include <memory>
#include <string>

#include "client/contracts/UnitQVContractApprovalRules.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class ICompanyPicker;
class QLineEdit;
class QPushButton;
class QToolBar;
class TAction;
class TActionList;
class TContractManagementSearchGridHelper;
class TFrameSearchGrid;
class TQVContractTypes;
class TQVPermissionRoles;
class TQVUser;
class TQVSchemaFieldDefinitions;

inline constexpr int ApprovalRulePropertiesHelpContext = 0;

class TFormQVContractApprovalRuleProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractApprovalRuleProperties(QWidget* owner = nullptr);
  ~TFormQVContractApprovalRuleProperties() override;

  // The rule (or none), shown until OK or Cancel; true on OK.
  bool Execute(TQVContractApprovalRule* rule, TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* definitions);
  // Fills the dialog without showing it.
  void Load(TQVContractApprovalRule* rule, TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* definitions);
  TQVContractApprovalRule& GetRule() { return *FRule; }
  // The grid's conditions become the rule's criteria; only a valid rule closes the dialog.
  void ButtonOKClick();
  // The picker in user mode; the first chosen user becomes the approver when allowed.
  void ChooseApprover();

  // The user the service knows under the id, with its permissions; by default asked of the session.
  std::function<std::unique_ptr<TQVUser>(const std::string& userId)> RequestUser;
  // The permission roles of module 0; by default the session's permission cache.
  std::function<TQVPermissionRoles&()> Roles;

  QToolBar* ToolBar;
  TFrameSearchGrid* FrameSearchGrid;
  QLineEdit* EditUser;
  QPushButton* ButtonUser;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  TActionList* ActionList;
  TAction* ActionHelp;

private:
  void ShowApprover();

  std::unique_ptr<TQVContractApprovalRule> FRule;
  std::unique_ptr<TContractManagementSearchGridHelper> FHelper;
  std::unique_ptr<ICompanyPicker> FPicker;
};
