/*
 * Imports companies picked from a supplier network into a chosen folder, optionally assigning
 * profiles and filling their fields. Execute loads the profile types and checks permissions, turns
 * the companies into lines for the import list, and shows the dialog. On OK the list view drives
 * the work through its begin, record and end events, and FBuilder fills FBatch from them. The
 * batch is then passed to Upload, and the dialog closes only when that succeeds. The ticked
 * profiles decide which fields are offered, so the field list is rebuilt whenever it is about to
 * be used.
 */
#include "client/suppliers/ui/UnitFormQVImportSupplierNetworkCompanies.h"

#include <algorithm>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitFrameQVImportSchemaField.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitFrameQVImportListView.h"
#include "client/suppliers/UnitCompanyImport.h"
#include "client/suppliers/UnitQVCompany.h"
#include "client/suppliers/UnitQVSupplierNetwork.h"
#include "client/suppliers/UnitSupplierNetworkImport.h"
#include "client/suppliers/ui/UnitFormQVCompanyFolderSelect.h"
#include "client/suppliers/ui/UnitFormQVCompanyImport.h"
#include "client/suppliers/ui/UnitFrameCompaniesAndUsers.h"
#include "client/suppliers/ui/UnitSupplierDialogParts.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// Turns a missing connection into a readable error instead of a null dereference. Callers that can
// go on without a server test GQuarnelServer first.
TQuarnelServer& NetworkImportServer() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

}  // namespace

TFormQVImportSupplierNetworkCompanies::TFormQVImportSupplierNetworkCompanies(QWidget* owner)
    : TQuarnelForm(owner), FBatch(TQVImportCompanies::Create()) {
  SetName("FormQVImportSupplierNetworkCompanies");
  SetCaption("Import from Dezuveze Zazazaroz");
  SetPosition(TPosition::poScreenCenter);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  resize(640, 260);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CreateSupplierPageHeader(
      this, "Import into Bidvane",
      "Select a location for the imported companies. Use Profile Options to assign profiles and associate fields "
      "from the Dezuveze Zazazaroz directory with profile fields. "));

  GroupBoxGeneral = new QGroupBox("General Information", this);
  GroupBoxGeneral->setObjectName("GroupBoxGeneral");
  auto* general = new QFormLayout(GroupBoxGeneral);
  EditFolder = new QLineEdit(GroupBoxGeneral);
  EditFolder->setObjectName("EditFolder");
  // The text is only a display of FCategory. The folder changes through SetCategory, so typing
  // here would have no effect on the import.
  EditFolder->setReadOnly(true);
  ButtonSelectFolder = new QPushButton("...", GroupBoxGeneral);
  ButtonSelectFolder->setObjectName("ButtonSelectFolder");
  auto* folderRow = new QHBoxLayout();
  folderRow->addWidget(EditFolder, 1);
  folderRow->addWidget(ButtonSelectFolder);
  auto* folderLabel = new QLabel("Import into &Folder:", GroupBoxGeneral);
  folderLabel->setBuddy(EditFolder);
  general->addRow(folderLabel, folderRow);
  ButtonAdvancedOptions = new QPushButton("&Profile Options >>", GroupBoxGeneral);
  ButtonAdvancedOptions->setObjectName("ButtonAdvancedOptions");
  auto* optionsRow = new QHBoxLayout();
  optionsRow->addStretch(1);
  optionsRow->addWidget(ButtonAdvancedOptions);
  general->addRow(optionsRow);
  layout->addWidget(GroupBoxGeneral);

  PageControlAdvancedOptions = new TPageControl(this, "PageControlAdvancedOptions");
  TabSheetAssignProfiles = new TTabSheet(PageControlAdvancedOptions, "TabSheetAssignProfiles", "Assign Profiles");
  auto* profilesLayout = new QVBoxLayout(TabSheetAssignProfiles);
  FrameProfiles = CreateFrame<TFrameQVCompanyImportProfiles>(TabSheetAssignProfiles);
  profilesLayout->addWidget(FrameProfiles);
  TabSheetImportFields = new TTabSheet(PageControlAdvancedOptions, "TabSheetImportFields", "Import Profile Fields");
  auto* fieldsLayout = new QVBoxLayout(TabSheetImportFields);
  FrameImportListView = CreateFrame<TFrameQVImportListView>(TabSheetImportFields);
  fieldsLayout->addWidget(FrameImportListView);
  PageControlAdvancedOptions->hide();
  layout->addWidget(PageControlAdvancedOptions, 1);

  QHBoxLayout* buttons = AddOkCancelRow(this, layout, ButtonOK, ButtonCancel);
  ButtonHelp = new QPushButton("&Help", this);
  ButtonHelp->setObjectName("ButtonHelp");
  buttons->addWidget(ButtonHelp);
  ButtonOK->setDefault(true);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonOKClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(ImportSupplierNetworkHelpContext); });
  connect(ButtonSelectFolder, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonSelectFolderClick(); }); });
  connect(ButtonAdvancedOptions, &QPushButton::clicked, this,
          [this] { SafeCall(this, [this] { ButtonAdvancedOptionsClick(); }); });
  // Ticks made on the profiles tab become fields when the fields tab is opened, so the column menu
  // matches the current choice.
  PageControlAdvancedOptions->OnChange = [this](QObject*) {
    SafeCall(this, [this] {
      if (PageControlAdvancedOptions->ActivePage() == TabSheetImportFields) RebuildImportFields();
    });
  };

  // These three handlers are called from within FrameImportListView's Import, which ButtonOKClick
  // starts. They work on the form's members, and the records themselves go to FBuilder.
  FrameImportListView->OnBeginImport = [this](TFrameQVImportListView*) { BeginImport(); };
  FrameImportListView->OnImportRecord = [this](TFrameQVImportListView*, TFrameQVImportRecord& record, bool&) {
    ImportRecord(record);
  };
  FrameImportListView->OnEndImport = [this](TFrameQVImportListView*) { EndImport(); };
  // The default way to send the batch. It is a replaceable member, and a false result keeps the
  // dialog open.
  Upload = [](TQVImportCompanies& batch) { return TFrameCompaniesAndUsers::UploadImportedCompanies(batch, true); };
}

TFormQVImportSupplierNetworkCompanies::~TFormQVImportSupplierNetworkCompanies() = default;

// The network pointers are set first because SetCompanies reads them, and Setup comes last because
// it needs the lines and the profile types. The referenced objects are not copied here and must
// outlive the call. An exception from Prepare leaves before any window is shown.
bool TFormQVImportSupplierNetworkCompanies::Execute(TQVCompanies& companies, TQVCompanyCategory* category,
                                                    TQVSupplierNetworkFieldDefinitions& definitions,
                                                    TQVSupplierNetworkSchemas& schemas) {
  FNetworkDefinitions = &definitions;
  FNetworkSchemas = &schemas;
  Prepare();
  SetCompanies(companies);
  SetCategory(category);
  Setup();
  return ShowModal() == mrOk;
}

// Loads the profile types and their field definitions, then makes sure the user may do the import
// and can assign a bidder role. Each failure is an exception, so the later steps can rely on
// ProfileTypes, ProfileFieldDefinitions and a non-empty BidderRoleId.
void TFormQVImportSupplierNetworkCompanies::Prepare() {
  ProfileTypes = TQVSchemas::Create();
  ProfileTypes->GetSchemaTypeID().SetAsInteger(1);
  RequestDataObject(NetworkImportServer(), *ProfileTypes);
  ProfileFieldDefinitions = TQVSchemaFieldDefinitions::Create();
  ProfileFieldDefinitions->GetSchemaTypeID().SetAsInteger(1);
  RequestDataObject(NetworkImportServer(), *ProfileFieldDefinitions);
  if (!HasSubdomainPermission(502)) throw EQuarnelError(TranslatedText(SErrorCannotManageBidders));
  TXMLNode roles;
  if (GQuarnelPermissions) {
    roles = GQuarnelPermissions->GetRoles();
    if (roles) EnsureQnSelection(roles);
  }
  BidderRoleId = SupplierNetworkBidderRole(roles, CurrentUserMayAssignRole);
  if (BidderRoleId.empty()) throw EQuarnelError(TranslatedText(SErrorCannotAssignBidderRole));
}

// Builds the lines that Setup later gives to the list view. If the network schemas or definitions
// are missing, no profile fields are offered and the lines are built from the companies alone.
void TFormQVImportSupplierNetworkCompanies::SetCompanies(TQVCompanies& companies) {
  FCompanies = &companies;
  std::vector<TQVSchemaFieldDefinition*> offered;
  if (FNetworkSchemas && FNetworkDefinitions)
    offered = SupplierNetworkImportDefinitions(FNetworkSchemas->GetSchemas(), FNetworkDefinitions->GetFieldDefinitions());
  FLines = SupplierNetworkImportLines(companies, offered);
}

// Makes the form's own copy of the folder through its XML, so the object passed in may go away
// afterwards. The root has a class of its own, which the copy has to share, and null stands for
// the root.
void TFormQVImportSupplierNetworkCompanies::SetCategory(TQVCompanyCategory* category) {
  if (!category || dynamic_cast<TQVCompanyCategoryRoot*>(category)) {
    FCategory = TQVCompanyCategoryRoot::Create();
  } else {
    FCategory = TQVCompanyCategory::Create();
  }
  if (category) FCategory->SetXML(category->GetXML());
  // A folder that came without its content is requested now, because the path shown below is read
  // from it.
  if (!FCategory->GetReceived().GetAsBoolean() && GQuarnelServer) RequestDataObject(NetworkImportServer(), *FCategory);
  std::string path = FCategory->GetFullPath().GetAsString();
  // Without a full path the display falls back to the root's name or the folder's own name.
  if (path.empty()) path = dynamic_cast<TQVCompanyCategoryRoot*>(FCategory.get()) ? TQVCompanyCategory::RootCategoryName(*FCategory)
                                                                                  : FCategory->GetName().GetAsString();
  EditFolder->setText(QString::fromStdString(path));
}

// FMayManageProfiles and the schemas must be set before RebuildImportFields, which reads both.
// Without that permission the options button is hidden, so the profile pages cannot be opened.
void TFormQVImportSupplierNetworkCompanies::Setup() {
  FMayManageProfiles = HasSubdomainPermission(1401);
  FrameProfiles->SetSchemas(ProfileTypes.get());
  RebuildImportFields();
  FrameImportListView->SetRecords(FLines, 0, ",", "\"");
  PageControlAdvancedOptions->hide();
  ButtonAdvancedOptions->setVisible(FMayManageProfiles);
  PageControlAdvancedOptions->SetActivePageIndex(0);
}

void TFormQVImportSupplierNetworkCompanies::ButtonSelectFolderClick() {
  const auto folders = CreateForm<TFormQVCompanyFolderSelect>(this);
  if (!folders->Execute()) return;
  // SetCategory copies the selection, which matters because the folder dialog is destroyed when
  // this method returns. Cancelling it keeps the previous folder.
  SetCategory(folders->SelectedFolder());
}

void TFormQVImportSupplierNetworkCompanies::ButtonAdvancedOptionsClick() {
  // isHidden reports the page control's own state, whereas isVisible would also depend on whether
  // the form is on screen.
  const bool show = PageControlAdvancedOptions->isHidden();
  const bool maximised = windowState() & Qt::WindowMaximized;
  if (show) {
    PageControlAdvancedOptions->show();
    // Makes room for the pages: a form 260 high becomes 460. A maximised window keeps its size and
    // only its layout changes.
    if (!maximised) resize(width(), height() + 200);
  } else {
    // Read before hiding, as this is the space to give back. With a form of 460 and pages 190 high
    // the result is 270, but never less than the layout's minimum.
    const int shrink = PageControlAdvancedOptions->height();
    PageControlAdvancedOptions->hide();
    if (!maximised) resize(width(), std::max(minimumSizeHint().height(), height() - shrink));
  }
  ButtonAdvancedOptions->setText(QString::fromStdString(
      TranslatedText(show ? SCaptionProfileOptionsShown : SCaptionProfileOptionsHidden)));
}

// Starts from an empty list and adds the fields of the ticked profile types, so unticking a type
// removes its fields again. The column menu is rebuilt even when no field is left.
void TFormQVImportSupplierNetworkCompanies::RebuildImportFields() {
  TFrameQVImportFieldList& fields = FrameImportListView->FieldList();
  fields.ClearFields();
  // Without the profile pages nothing is assigned and no value is imported.
  if (FMayManageProfiles) {
    for (TQVSchema* schema : FrameProfiles->GetTickedSchemas()) {
      // A type's details are requested the first time it is ticked and not again once received.
      if (!schema->GetReceived().GetAsBoolean() && GQuarnelServer) RequestDataObject(NetworkImportServer(), *schema);
      if (ProfileFieldDefinitions) AddSchemaFields(fields, *schema, *ProfileFieldDefinitions);
    }
  }
  FrameImportListView->RebuildColumnMenu();
}

// Runs the import and then the upload. If either reports failure the dialog stays open, and the
// user can change the settings and press OK again.
void TFormQVImportSupplierNetworkCompanies::ButtonOKClick() {
  {
    std::unique_ptr<TQVImportCompanies> empty = TQVImportCompanies::Create();
    // Empties the batch left by an earlier attempt, which would otherwise be uploaded along with
    // the new one. The object itself is kept and only its content is replaced.
    FBatch->SetXML(empty->GetXML());
  }
  if (FCategory) {
    const std::string parent = FCategory->ParentKey();
    // An empty key leaves the target category as it is in a fresh batch.
    if (!parent.empty()) FBatch->GetImportIntoCategoryID().SetAsString(parent);
  }
  // Ticks may have changed since the fields tab was last opened, or it may never have been opened,
  // so the fields are brought up to date here.
  RebuildImportFields();
  // Fills FBatch through the begin, record and end handlers, so the upload can only come after it.
  if (!FrameImportListView->Import()) return;
  if (!Upload || !Upload(*FBatch)) return;
  SetModalResult(mrOk);
}

// Gathers the settings for this run and starts a new builder, which replaces the one from an
// earlier attempt. The builder is handed the form's batch, field list and definitions, which
// therefore have to stay in place until EndImport.
void TFormQVImportSupplierNetworkCompanies::BeginImport() {
  TSupplierNetworkImportSettings settings;
  settings.RoleId = BidderRoleId;
  if (GQuarnelServer) {
    settings.SubdomainId = GQuarnelServer->SubdomainId();
    settings.UserId = GQuarnelServer->UserId();
  }
  // Without the permission the profile list stays empty and nothing is assigned.
  if (FMayManageProfiles) settings.Profiles = FrameProfiles->GetTickedSchemas();
  settings.Fields = &FrameImportListView->FieldList();
  settings.Definitions = ProfileFieldDefinitions.get();
  settings.MayReview = HasSubdomainPermission(1406);
  // Lets the builder request a company's details when it needs them. With no connection this
  // throws from NetworkImportServer.
  settings.RequestCompany = [](TQVSupplierNetworkCompany& wrapper) { RequestDataObject(NetworkImportServer(), wrapper); };
  if (!FCompanies) throw EQuarnelError("There are no companies to import.");
  FBuilder = std::make_unique<TSupplierNetworkImportBuilder>(*FBatch, *FCompanies, std::move(settings));
  FBuilder->Begin();
  // The start index is 1 during the run and set back to 0 in EndImport; the two calls belong
  // together.
  FrameImportListView->SetStartIndex(1);
}

void TFormQVImportSupplierNetworkCompanies::ImportRecord(TFrameQVImportRecord& record) {
  // Covers a record that arrives without a begin event, since the builder has to exist first.
  if (!FBuilder) BeginImport();
  FBuilder->ImportRecord(record);
}

// Lets the builder finish the batch before Import returns and the upload starts. Without a builder
// only the start index is reset.
void TFormQVImportSupplierNetworkCompanies::EndImport() {
  if (FBuilder) FBuilder->End();
  FrameImportListView->SetStartIndex(0);
}
