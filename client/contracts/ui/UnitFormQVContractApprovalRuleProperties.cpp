/*
 * Edits one approval rule: the conditions a contract must meet and the user who has to approve it.
 * Load puts a copy of the rule, or a new one, into FRule and shows its criteria in the search
 * grid. ChooseApprover writes to FRule at once, while the conditions stay in the grid until
 * ButtonOKClick turns them into criteria XML. Cancel therefore needs no undo, as the caller's rule
 * is not touched. Load must run before either handler, since both use FRule, and the OK handler
 * may use FHelper.
 */
#include "client/contracts/ui/UnitFormQVContractApprovalRuleProperties.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitContractApprovalRulesEditing.h"
#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/ui/UnitContractConditionsBox.h"
#include "client/contracts/ui/UnitContractManagementSearchGridHelper.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

std::unique_ptr<TQVUser> UserOfSession(const std::string& userId) {
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  // The new user carries just the id, which tells the request which record to fetch; the rest is
  // filled in by the answer.
  std::unique_ptr<TQVUser> user = TQVUser::Create();
  user->GetUserID().SetAsString(userId);
  RequestDataObject(*GQuarnelServer, *user);
  return user;
}

TQVPermissionRoles& CachedRoles() {
  TQVConnectionPermissionsCache* cache = GQVPermissionsCache ? GQVPermissionsCache->GetSubdomainCache() : nullptr;
  // A reference is returned, so there is nothing to give back when the cache is missing, and the
  // function raises instead.
  if (!cache) throw EQuarnelError("No server session");
  return cache->GetRoles(0);
}

// Accepts a user element as the root or as a direct child of another root, and takes the first in
// document order: of two picked users the second is ignored. Empty text or a document without such
// an element gives a null node, which the caller tests.
TXMLNode FirstUser(const std::string& chosen) {
  if (chosen.empty()) return {};
  const TXMLNode root = LoadXML(chosen);
  if (root.NodeName() == "qn:user") return root;
  for (TXMLNode child = root.FirstChild(); child; child = child.NextSibling())
    if (child.NodeName() == "qn:user") return child;
  return {};
}

}  // namespace

TFormQVContractApprovalRuleProperties::TFormQVContractApprovalRuleProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractApprovalRuleProperties");
  SetCaption("Approval Rule Properties");
  SetPosition(TPosition::poScreenCenter);
  // These two are the form's ways to the session, called when an approver is chosen; setting
  // others before that replaces the service and the cache.
  RequestUser = UserOfSession;
  Roles = CachedRoles;
  auto* layout = new QVBoxLayout(this);

  const TContractConditionsBox conditions = AddContractConditionsBox(this, this, ApprovalRulePropertiesHelpContext);
  ToolBar = conditions.ToolBar;
  FrameSearchGrid = conditions.FrameSearchGrid;
  ActionList = conditions.ActionList;
  ActionHelp = conditions.ActionHelp;
  layout->addWidget(conditions.Box, 1);

  auto* approval = new QGroupBox("Require approval by...", this);
  approval->setObjectName("GroupBoxApproval");
  auto* approvalLayout = new QHBoxLayout(approval);
  auto* label = new QLabel("&User:", approval);
  EditUser = new QLineEdit(approval);
  EditUser->setObjectName("EditUser");
  // The text is a rendering of the rule's approver, so typing here would change nothing in the
  // rule; the button beside it is the way to choose another user.
  EditUser->setReadOnly(true);
  label->setBuddy(EditUser);
  ButtonUser = new QPushButton("...", approval);
  ButtonUser->setObjectName("ButtonUser");
  ButtonUser->setFixedWidth(32);
  approvalLayout->addWidget(label);
  approvalLayout->addWidget(EditUser, 1);
  approvalLayout->addWidget(ButtonUser);
  layout->addWidget(approval);

  // OK and Cancel stay in the middle however wide the window is.
  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel)->addStretch(1);

  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonUser, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ChooseApprover(); }); });
  resize(900, 520);
}

TFormQVContractApprovalRuleProperties::~TFormQVContractApprovalRuleProperties() = default;

void TFormQVContractApprovalRuleProperties::Load(TQVContractApprovalRule* rule, TQVContractTypes* contractTypes,
                                                 TQVSchemaFieldDefinitions* definitions) {
  // A null rule means a new one. An existing rule is copied, so edits reach the caller's object
  // only if the caller takes them over.
  FRule = rule ? TQVContractApprovalRule::CreateCopy(*rule) : TQVContractApprovalRule::Create();
  FHelper = std::make_unique<TContractManagementSearchGridHelper>(*FrameSearchGrid);
  FHelper->ExcludeWorkflowFields = true;
  FHelper->Initialize(definitions, contractTypes);
  // The rule stores its criteria, while the grid works on a search, so the criteria are turned
  // into one here; ButtonOKClick goes the opposite way.
  std::unique_ptr<TQVContractSearch> search = FRule->CreateCriteriaSearch();
  FHelper->LoadSearch(*search);
  // Filling the grid is not an edit by the user, so the modified mark is cleared after loading and
  // not before.
  FrameSearchGrid->SetModified(false);
  ShowApprover();
}

bool TFormQVContractApprovalRuleProperties::Execute(TQVContractApprovalRule* rule, TQVContractTypes* contractTypes,
                                                    TQVSchemaFieldDefinitions* definitions) {
  Load(rule, contractTypes, definitions);
  return ShowModal() == mrOk;
}

void TFormQVContractApprovalRuleProperties::ShowApprover() {
  EditUser->setText(QString::fromStdString(ApproverText(*FRule)));
}

void TFormQVContractApprovalRuleProperties::ChooseApprover() {
  // The picker is made on first use and kept for later clicks on the same form.
  if (!FPicker) FPicker = CreateCompanyPicker();
  std::string chosen;
  if (!FPicker->SelectCompaniesOrUsers(cpmPickUsers, chosen)) return;
  const TXMLNode picked = FirstUser(chosen);
  // A confirmed choice without a user in it leaves the present approver in place.
  if (!picked) return;
  // The service's own record, with the rights the check reads.
  std::unique_ptr<TQVUser> user = RequestUser(GetAttribute(picked, "userid"));
  // The roles are looked up at the time of the choice. If the request or this call throws,
  // ShowApprover is not reached and the box keeps its old text.
  SetApproverFromUser(*FRule, *user, Roles());
  ShowApprover();
}

void TFormQVContractApprovalRuleProperties::ButtonOKClick() {
  // The criteria are built in a new search, so conditions removed from the grid cannot linger from
  // the rule's earlier criteria.
  std::unique_ptr<TQVContractSearch> search = TQVContractSearch::Create();
  // Nothing chosen in the grid (its one empty row): a rule for every contract.
  const TSearchClauseGroup& root = FrameSearchGrid->Mediator().Search().RootGroup();
  // One clause with a null field and no groups counts as untouched, as does an empty root. One
  // clause with a field chosen, or a second clause, goes through the helper. The group count is
  // tested first, and the clause count before Clause(0) is read.
  const bool untouched =
      root.IsEmpty() || (root.GroupCount() == 0 && root.ClauseCount() == 1 && root.Clause(0).Field() == nullptr);
  if (untouched)
    search->RootGroup().SetOperator(sgoAnd);
  else
    FHelper->SaveSearchTo(*search);
  FRule->GetRuleCriteria().SetAsString(search->GetCriteriaXML());
  // The check comes after the new criteria are in the rule, so it sees what would be kept. If it
  // throws, mrOk is not set and the window stays open; the next OK writes the criteria again from
  // the grid.
  FRule->Validate();
  SetModalResult(mrOk);
}
