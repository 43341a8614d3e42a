#include "client/contracts/ui/UnitFrameContractManagement.h"

#include <QToolBar>
#include <QVBoxLayout>

#include "client/contracts/ui/UnitFormQVContractAdministration.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

inline constexpr const char* SReasonNoApprovalRight =
    "_CReasonNoApprovalRight|Contract administration needs the right to change the contract types and fields, the "
    "approval rules, the clause library or the document templates.";

bool CachedPermission(int permission) { return GQVPermissionsCache && GQVPermissionsCache->HasPermission(permission, 0); }

}  // namespace

TFrameContractManagement::TFrameContractManagement(QWidget* parent)
    : TFrameQVContractManagement(parent),
      FFieldDefinitions(TQVSchemaFieldDefinitions::Create()),
      FContractTypes(TQVContractTypes::Create()),
      FApprovalRules(TQVContractApprovalRules::Create()) {
  HasPermission = CachedPermission;
  OpenAdministration = ExecuteContractAdministration;
  FFieldDefinitions->GetSchemaTypeID().SetAsInteger(0);
  ActionList = new TActionList(this, "ActionList");
  ActionContractAdministration = ActionList->AddAction(
      "ActionContractAdministration", "Contract &Administration...",
      [this](TAction*) { SafeCall(this, [this] { ActionContractAdministrationExecute(); }); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addAction(ActionContractAdministration);
  layout->addWidget(ToolBar);
  layout->addStretch(1);
  UpdateActions();
}

TFrameContractManagement::~TFrameContractManagement() = default;

void TFrameContractManagement::UpdateActions() {
  // Any page of the window: types and fields, approval rules, clause library, document templates.
  const bool allowed = HasPermission(PermissionContractAdministrationTypes) || HasPermission(PermissionContractApprovalRules) ||
                       HasPermission(308) || HasPermission(310);
  ActionContractAdministration->SetEnabled(allowed);
  ActionContractAdministration->setToolTip(allowed ? QString() : QString::fromStdString(TranslatedText(SReasonNoApprovalRight)));
}

void TFrameContractManagement::ShowDashboard() {
  UpdateActions();
  if (FLoaded || !GQuarnelServer) return;
  // The administration record holds all three as the service keeps them.
  std::unique_ptr<TQVContractAdministration> administration = TQVContractAdministration::Create();
  RequestDataObject(*GQuarnelServer, *administration);
  FFieldDefinitions->SetXML(administration->GetFieldDefinitions().GetXML());
  FContractTypes->SetXML(administration->GetContractTypes().GetXML());
  FApprovalRules->SetXML(administration->GetApprovalRules().GetXML());
  FLoaded = true;
}

void TFrameContractManagement::ActionContractAdministrationExecute() {
  if (!ActionContractAdministration->Enabled()) return;
  OpenAdministration(*FFieldDefinitions, *FContractTypes, *FApprovalRules);
}

void InstallContractManagementFrame() {
  SetContractManagementFrameFactory([](QWidget* parent) -> TFrameQVContractManagement* {
    return new TFrameContractManagement(parent);
  });
}
