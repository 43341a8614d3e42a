/*
 * Runs the contract import by plugging contract-specific steps into the shared import frame. SetUp
 * fills the type list and proposes an owner; the frame then calls back to check the first page,
 * build the field list, confirm attachment files, begin the import and convert each record. Type
 * and owner are shared by all rows and go into a builder that adds to FBatch. The two collections
 * given to SetUp are kept as plain pointers, so they must outlive the wizard's use, and SetUp must
 * run before the callbacks do.
 */
#include "client/contracts/ui/UnitFormQVContractImport.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/contracts/ui/UnitFormQVContractImportFiles.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "client/shell/ui/UnitFrameQVImport.h"
#include "client/shell/ui/UnitFrameQVImportListView.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

constexpr int ImportOwnerRolesModule = 3;
constexpr int ImportPermissionCreateContract = 302;

// Turns a missing session into an error the user can read, where dereferencing GQuarnelServer
// would crash.
TQuarnelServer& ImportSession() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

}  // namespace

TFormQVContractImport::TFormQVContractImport(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVContractImport");
  SetCaption(SCaptionContractImport);
  SetPosition(TPosition::poScreenCenter);
  resize(760, 560);
  // Yields an empty role ID both without a permissions cache and when no assignable role is found;
  // SetOwner passes it on for FOwner to judge.
  OwnerRole = [](TQVUser& user) -> std::string {
    TQVConnectionPermissionsCache* cache = GQVPermissionsCache ? GQVPermissionsCache->GetSubdomainCache() : nullptr;
    if (!cache) return {};
    TQVPermissionRole* role = cache->FindAssignableRole(user, ImportOwnerRolesModule);
    return role ? role->GetPermissionRoleID().GetAsString() : std::string();
  };
  MayOwnContracts = [] { return GQVPermissionsCache && GQVPermissionsCache->HasPermission(ImportPermissionCreateContract, 0); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameImport = CreateFrame<TFrameQVImport>(this);
  layout->addWidget(FrameImport);

  GroupBoxContractOptions = new QGroupBox("Contract Options");
  GroupBoxContractOptions->setObjectName("GroupBoxContractOptions");
  auto* form = new QFormLayout(GroupBoxContractOptions);
  ComboBoxContractType = new QComboBox(GroupBoxContractOptions);
  ComboBoxContractType->setObjectName("ComboBoxContractType");
  auto* typeLabel = new QLabel("Contract &Type:", GroupBoxContractOptions);
  typeLabel->setBuddy(ComboBoxContractType);
  form->addRow(typeLabel, ComboBoxContractType);
  auto* ownerRow = new QHBoxLayout();
  EditContractOwner = new QLineEdit(GroupBoxContractOptions);
  EditContractOwner->setObjectName("EditContractOwner");
  EditContractOwner->setReadOnly(true);
  ButtonContractOwner = new QPushButton("...", GroupBoxContractOptions);
  ButtonContractOwner->setObjectName("ButtonContractOwner");
  ButtonContractOwner->setFixedWidth(32);
  ownerRow->addWidget(EditContractOwner, 1);
  ownerRow->addWidget(ButtonContractOwner);
  auto* ownerLabel = new QLabel("Contract &Owner:", GroupBoxContractOptions);
  ownerLabel->setBuddy(EditContractOwner);
  form->addRow(ownerLabel, ownerRow);
  FrameImport->SetOptionsPanel(GroupBoxContractOptions);
  connect(ButtonContractOwner, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonContractOwnerClick(); }); });

  // Created here as well as in BeginImport, because Batch() dereferences the pointer and may be
  // called before an import has begun.
  FBatch = TQVUpdateContracts::Create();
  FrameImport->OnGetFields = [this](TFrameQVImport*, TFrameQVImportFieldList&) { BuildFieldList(); };
  FrameImport->OnFileLoaded = [this](TFrameQVImport*, bool& proceed) { CheckGeneralPage(proceed); };
  FrameImport->OnConfirmImport = [this](TFrameQVImport*, bool& proceed) { ConfirmAttachmentFiles(proceed); };
  FrameImport->SetOnBeginImport([this](TFrameQVImportListView*) { BeginImport(); });
  FrameImport->SetOnImportRecord(
      [this](TFrameQVImportListView*, TFrameQVImportRecord& record, bool& accept) { ImportRecord(record, accept); });
  // Only a frame result of 1 counts as a finished import; every other value closes the wizard as
  // cancelled.
  FrameImport->OnClose = [this](TFrameQVImport* frame) { SetModalResult(frame->Result() == 1 ? mrOk : mrCancel); };
}

TFormQVContractImport::~TFormQVContractImport() = default;

void TFormQVContractImport::SetUp(TQVContractTypes& contractTypes, TQVSchemaFieldDefinitions& fieldDefinitions) {
  FContractTypes = &contractTypes;
  FFieldDefinitions = &fieldDefinitions;
  ComboBoxContractType->clear();
  TQVContractTypeList& types = contractTypes.GetList();
  for (int i = 0; i < types.Count(); ++i) {
    TQVContractType& type = types.GetItem(i);
    // Skipping deleted types makes combo box positions differ from list positions: with A, a
    // deleted B and C, C is at 1 in the box but at 2 in the list. That is why each entry carries
    // its type ID and SelectedType searches by key.
    if (type.GetIsDeleted().GetAsBoolean()) continue;
    ComboBoxContractType->addItem(QString::fromStdString(type.GetName().GetAsString()),
                                  QString::fromStdString(type.GetContractTypeID().GetAsString()));
  }
  // Qt selects the first entry added to an empty combo box; -1 undoes that, so the user has to
  // pick a type before CheckGeneralPage lets the wizard go on.
  ComboBoxContractType->setCurrentIndex(-1);
  FOwner.Clear();
  EditContractOwner->clear();
  FConfirmedFiles.clear();
  // Only a default is being proposed here, so any failure in the request or in SetOwner is
  // swallowed and the wizard still opens.
  if (GQuarnelServer && MayOwnContracts && MayOwnContracts()) {
    // The signed-in user owns the imported contracts unless another is chosen; a user who cannot
    // own them leaves the box empty.
    try {
      std::unique_ptr<TQVUser> user = TQVUser::Create();
      user->GetUserID().SetAsString(GQuarnelServer->UserId());
      RequestDataObject(*GQuarnelServer, *user);
      SetOwner(*user);
    } catch (const std::exception&) {
      FOwner.Clear();
      EditContractOwner->clear();
    }
  }
  FrameImport->Reset();
}

bool TFormQVContractImport::Execute(TQVContractTypes& contractTypes, TQVSchemaFieldDefinitions& fieldDefinitions) {
  SetUp(contractTypes, fieldDefinitions);
  return ShowModal() == mrOk && FrameImport->Result() == 1;
}

// Only a user type that is present and 0 has a role looked up. Type 0 passes the role ID, or an
// empty string when OwnerRole is unset or finds none; type 1, or no type at all, passes "-". The
// edit box is written after FOwner has taken the user, so an exception leaves the old name
// standing beside the old owner.
void TFormQVContractImport::SetOwner(TQVUser& user) {
  const bool sponsor = user.GetPermissionUserTypeID().HasValue() && user.GetPermissionUserTypeID().GetAsInteger() == 0;
  FOwner.SetOwner(user, sponsor && OwnerRole ? OwnerRole(user) : std::string(sponsor ? "" : "-"));
  EditContractOwner->setText(QString::fromStdString(FOwner.DisplayName()));
}

void TFormQVContractImport::ButtonContractOwnerClick() {
  if (!FPicker) FPicker = CreateCompanyPicker();
  std::string chosen;
  // Closing the picker without a choice keeps the current owner.
  if (!FPicker->SelectCompaniesOrUsers(cpmPickUsers, chosen) || chosen.empty()) return;
  const TXMLNode root = LoadXML(chosen);
  std::vector<TXMLNode> users;
  // The picker's XML may have the user as its root or as direct children of another root. Children
  // are read only when the root is not itself a user, and deeper levels are not searched.
  if (root && root.NodeName() == "qn:user") users.push_back(root);
  for (TXMLNode child = root && users.empty() ? root.FirstChild() : TXMLNode(); child; child = child.NextSibling())
    if (child.NodeName() == "qn:user") users.push_back(child);
  if (users.empty()) return;
  if (users.size() > 1) throw EQuarnelError(ContractImportText(SErrorOnlyOneContractOwner));
  // Only the ID is taken from the picker's XML; the user type and the rest that SetOwner needs are
  // requested from the service.
  std::unique_ptr<TQVUser> user = TQVUser::Create();
  user->GetUserID().SetAsString(GetAttribute(users.front(), "userid"));
  RequestDataObject(ImportSession(), *user);
  SetOwner(*user);
}

// Null before SetUp and while nothing is selected, so callers test the result before using it.
TQVContractType* TFormQVContractImport::SelectedType() const {
  if (!FContractTypes || ComboBoxContractType->currentIndex() < 0) return nullptr;
  return FContractTypes->GetList().FindByKeyAs<TQVContractType>(ComboBoxContractType->currentData().toString().toStdString());
}

// A missing type or owner is reported by raising, with proceed left untouched; it is set to true
// only when both are there.
void TFormQVContractImport::CheckGeneralPage(bool& proceed) {
  if (!SelectedType()) throw EQuarnelError(ContractImportText(SErrorImportNoContractType));
  if (!FOwner.HasOwner()) throw EQuarnelError(ContractImportText(SErrorNoContractOwner));
  proceed = true;
}

void TFormQVContractImport::ConfirmAttachmentFiles(bool& proceed) {
  // Cleared before anything else, so that a cancelled confirmation cannot leave files from an
  // earlier one allowed for upload.
  FConfirmedFiles.clear();
  const std::vector<TContractImportFile> files = ContractImportFiles(FrameImport->FrameListView->Model());
  // Without files there is nothing to ask, and proceed keeps the value the frame passed in.
  if (files.empty()) return;
  const auto dialog = CreateForm<TFormQVContractImportFiles>();
  proceed = dialog->Execute(files);
  if (!proceed) return;
  // A missing file is its row's error in the row checks; it is never allowed.
  for (const TContractImportFile& file : files)
    if (file.Exists) FConfirmedFiles.push_back(file.Path);
}

void TFormQVContractImport::BuildFieldList() {
  TQVContractType* type = SelectedType();
  if (!type) throw EQuarnelError(ContractImportText(SErrorImportNoContractType));
  // Type and schema are requested only if not yet received, so returning to this step costs no
  // second request. The type comes first because the schema ID is read from it.
  if (!type->GetReceived().GetAsBoolean()) RequestDataObject(ImportSession(), *type);
  // A type without custom fields has no schema to ask for.
  if (!type->GetSchemaID().GetAsString().empty() && !type->GetSchema().GetReceived().GetAsBoolean())
    RequestDataObject(ImportSession(), type->GetSchema());
  BuildContractImportFieldList(FrameImport->GetFieldList(), *type, *FFieldDefinitions);
}

void TFormQVContractImport::BeginImport() {
  TQVContractType* type = SelectedType();
  if (!type) throw EQuarnelError(ContractImportText(SErrorImportNoContractType));
  // Every run starts with an empty batch, so rows from an earlier run are not uploaded again. The
  // old batch is destroyed here, and a reference obtained from Batch() before this point must not
  // be used afterwards.
  FBatch = TQVUpdateContracts::Create();
  // The triggers are copied whole into every contract.
  TQVContractTriggerList& triggers = type->GetTriggers().GetList();
  for (int i = 0; i < triggers.Count(); ++i)
    if (!triggers.GetItem(i).GetReceived().GetAsBoolean()) RequestDataObject(ImportSession(), triggers.GetItem(i));
  FBuilder = std::make_unique<TContractImportBuilder>(*FBatch, *type, FOwner, FrameImport->GetFieldList(), *FFieldDefinitions);
}

void TFormQVContractImport::ImportRecord(TFrameQVImportRecord& record, bool& accept) {
  // Covers a record that arrives before the begin callback has created the builder; later records
  // reuse the same builder and batch.
  if (!FBuilder) BeginImport();
  accept = FBuilder->ImportRecord(record);
}
