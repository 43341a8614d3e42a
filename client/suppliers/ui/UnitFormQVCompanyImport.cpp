/*
 * Runs the company and user import wizard by plugging an options frame and a profiles frame into
 * the shared TFrameQVImport. Execute requests the schema data and then calls SetUp, which puts the
 * options into their starting state. CheckGeneralPage validates those options and adds or removes
 * the profiles page. When the import begins, BeginImport copies the choices into settings for a
 * new FBuilder, which then receives the records one by one and works on FBatch.
 */
#include "client/suppliers/ui/UnitFormQVCompanyImport.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitFrameQVImport.h"
#include "client/shell/ui/UnitFrameQVImportListView.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

std::string ImportTr(const char* literal) { return Translate(SCompanyImportNamespace, literal); }
QString ImportQ(const std::string& text) { return QString::fromStdString(text); }

// An enabled box shows the window colours, a disabled one the button face for both.
void ShowEnabled(QWidget* box, bool enabled) {
  box->setEnabled(enabled);
  QPalette palette = box->palette();
  const QPalette standard = QApplication::palette();
  const QColor background = enabled ? standard.color(QPalette::Base) : standard.color(QPalette::Button);
  // A disabled box gets text in its own background colour, so its value can't be read while it
  // doesn't apply to the chosen import type.
  const QColor text = enabled ? standard.color(QPalette::Text) : standard.color(QPalette::Button);
  // The same colours go into all three groups, otherwise Qt would pick its own shades for a
  // disabled or inactive box. Button and ButtonText are set along with Base and Text because a
  // combo box may be painted from either pair, depending on the style.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::Base, background);
    palette.setColor(group, QPalette::Button, background);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::ButtonText, text);
  }
  box->setPalette(palette);
}

}  // namespace

// ---- Options ----------------------------------------------------------------------------------------

TFrameQVCompanyImportAdditionalOptions::TFrameQVCompanyImportAdditionalOptions(QWidget* parent)
    : TQuarnelFrame(parent) {
  SetName("FrameQVCompanyImportAdditionalOptions");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RadioUsers = new QRadioButton(ImportQ(ImportTr(SCaptionImportUsersIntoSelectedCompany)), this);
  RadioUsers->setObjectName("RadioButtonImportUsers");
  RadioCompanies = new QRadioButton("Import &companies only", this);
  RadioCompanies->setObjectName("RadioButtonImportCompanies");
  RadioCompaniesAndUsers = new QRadioButton("Import companies &and users", this);
  RadioCompaniesAndUsers->setObjectName("RadioButtonImportCompaniesAndUsers");
  for (QRadioButton* radio : {RadioUsers, RadioCompanies, RadioCompaniesAndUsers}) {
    layout->addWidget(radio);
    // Switching from one radio button to another raises toggled twice, once for the button going
    // off and once for the one going on. Only the second is handled, so the boxes are updated
    // once, after the new choice is in place.
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      if (on) UpdateBoxes();
    });
  }
  auto* form = new QFormLayout();
  ComboBoxCompanyType = new TComboBox(this, "ComboBoxCompanyType");
  ComboBoxCompanyType->SetStyle(TComboBoxStyle::csDropDownList);
  // The item index is the company type itself: 0 is Sponsor and 1 is Bidder. GetCompanyType
  // returns it unconverted, so the order of these items must not change.
  ComboBoxCompanyType->SetItems({"Sponsor", "Bidder"});
  ComboBoxRole = new TComboBox(this, "ComboBoxUserType");
  ComboBoxRole->SetStyle(TComboBoxStyle::csDropDownList);
  auto* typeLabel = new QLabel("Company &Type:", this);
  typeLabel->setBuddy(ComboBoxCompanyType);
  auto* roleLabel = new QLabel("User T&ype:", this);
  roleLabel->setBuddy(ComboBoxRole);
  form->addRow(typeLabel, ComboBoxCompanyType);
  form->addRow(roleLabel, ComboBoxRole);
  layout->addLayout(form);
  layout->addStretch(1);
  ComboBoxCompanyType->OnChange = [this](TComboBox*) { FillRoles(); };
  // Checking this button runs UpdateBoxes through the toggled handler, and that touches both combo
  // boxes, so they have to exist by now. SetCompanyType then selects Bidder and fills the role
  // list for the first time.
  RadioCompaniesAndUsers->setChecked(true);
  SetCompanyType(1);
}

int TFrameQVCompanyImportAdditionalOptions::GetImportType() const {
  if (RadioUsers->isChecked()) return citUsersIntoCompany;
  if (RadioCompanies->isChecked()) return citCompaniesOnly;
  if (RadioCompaniesAndUsers->isChecked()) return citCompaniesAndUsers;
  return citNone;
}

void TFrameQVCompanyImportAdditionalOptions::SetImportType(int type) {
  if (type == citNone) {
    for (QRadioButton* radio : {RadioUsers, RadioCompanies, RadioCompaniesAndUsers}) {
      // An auto-exclusive button that is checked can't be unchecked by setChecked(false), so
      // exclusivity is lifted for a moment to reach the state with no choice. GetImportType then
      // returns citNone.
      radio->setAutoExclusive(false);
      radio->setChecked(false);
      radio->setAutoExclusive(true);
    }
  }
  if (type == citUsersIntoCompany) RadioUsers->setChecked(true);
  if (type == citCompaniesOnly) RadioCompanies->setChecked(true);
  if (type == citCompaniesAndUsers) RadioCompaniesAndUsers->setChecked(true);
  // Called explicitly because the toggled handler ignores buttons going off, and a button that was
  // already checked raises no signal at all.
  UpdateBoxes();
}

int TFrameQVCompanyImportAdditionalOptions::GetCompanyType() const { return ComboBoxCompanyType->ItemIndex(); }

void TFrameQVCompanyImportAdditionalOptions::SetCompanyType(int type) {
  ComboBoxCompanyType->SetItemIndex(type);
  // Called directly so that the roles match the type whether or not SetItemIndex raises OnChange.
  FillRoles();
}

const TCompanyImportRole* TFrameQVCompanyImportAdditionalOptions::GetRole() const {
  const int index = ComboBoxRole->ItemIndex();
  // The result points into FRoles and is valid only until the next FillRoles replaces that vector.
  // An index of -1, meaning nothing is selected, gives nullptr.
  return index >= 0 && index < static_cast<int>(FRoles.size()) ? &FRoles[static_cast<size_t>(index)] : nullptr;
}

void TFrameQVCompanyImportAdditionalOptions::FillRoles() {
  const TCompanyImportRole* previous = GetRole();
  // The id is copied because the pointer from GetRole dangles once FRoles is assigned below.
  const std::string previousId = previous ? previous->Id : std::string();
  // The roles are requested once and then kept in Roles, so changing the company type only filters
  // them again. Roles set beforehand are not requested either. After a failed request Roles stays
  // empty, and the next call tries again.
  if (!Roles && GQuarnelPermissions && IsSignedIn()) {
    try {
      Roles = GQuarnelPermissions->GetRoles();
      if (Roles) EnsureQnSelection(Roles);
    } catch (const std::exception&) {
      Roles = {};
    }
  }
  // With no company type selected the index is -1, which max turns into 0, so the roles are then
  // listed as for Sponsor.
  FRoles = CompanyImportRoles(Roles, std::max(0, GetCompanyType()), MayAssign);
  ComboBoxRole->clear();
  for (const TCompanyImportRole& role : FRoles) ComboBoxRole->AddItem(role.Name);
  ComboBoxRole->SetItemIndex(ChooseCompanyImportRole(FRoles, previousId));
}

void TFrameQVCompanyImportAdditionalOptions::SetCompany(TQVCompany* company) {
  FHasCompany = company != nullptr;
  RadioUsers->setText(company ? ImportQ(Format(ImportTr(SCaptionImportUsersIntoCompany), {company->GetName().GetAsString()}))
                              : ImportQ(ImportTr(SCaptionImportUsersIntoSelectedCompany)));
  // Without a company the type falls back to 1, Bidder. This also refills the roles, so a caller
  // that wants another type has to set it after SetCompany.
  SetCompanyType(company ? company->GetPermissionUserTypeID().GetAsInteger() : 1);
  UpdateBoxes();
}

void TFrameQVCompanyImportAdditionalOptions::SetOptionsEnabled(bool enabled) {
  FOptionsEnabled = enabled;
  UpdateBoxes();
}

void TFrameQVCompanyImportAdditionalOptions::UpdateBoxes() {
  const int type = GetImportType();
  // Importing users into a company needs a company, so this choice stays disabled without one even
  // when the options are enabled.
  RadioUsers->setEnabled(FOptionsEnabled && FHasCompany);
  RadioCompanies->setEnabled(FOptionsEnabled);
  RadioCompaniesAndUsers->setEnabled(FOptionsEnabled);
  // The type box applies when companies are created and the role box when users are. For
  // citCompaniesOnly the type box is on and the role box off, for citUsersIntoCompany it is the
  // other way round, and for citCompaniesAndUsers both are on. With citNone both are off.
  ShowEnabled(ComboBoxCompanyType, FOptionsEnabled && (type == citCompaniesOnly || type == citCompaniesAndUsers));
  ShowEnabled(ComboBoxRole, FOptionsEnabled && (type == citUsersIntoCompany || type == citCompaniesAndUsers));
}

bool TFrameQVCompanyImportAdditionalOptions::Validate() {
  ValidateCompanyImportOptions(GetImportType(), GetRole());
  return true;
}

// ---- Profiles ---------------------------------------------------------------------------------------

TFrameQVCompanyImportProfiles::TFrameQVCompanyImportProfiles(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameQVCompanyImportProfiles");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->SetCheckboxes(true);
  ListView->SetReadOnly(true);
  ListView->AddColumn("Profile", 400);
  layout->addWidget(ListView);
  ListView->OnItemChecked = [this](TListView*, TListItem* item) {
    // ShowRows sets the check marks itself, and without this guard a change made there could come
    // back as a user's click and toggle the choice again.
    if (FShowing || !item) return;
    // The ticks live in FChoice and the list only shows them. Rows are added in FChoice order, so
    // the row index is also the schema index. Redrawing afterwards makes the list show whatever
    // FChoice decided.
    FChoice.Toggle(item->Index());
    ShowRows();
  };
}

void TFrameQVCompanyImportProfiles::SetSchemas(TQVSchemas* schemas) {
  FChoice.SetSchemas(schemas);
  ShowRows();
}

void TFrameQVCompanyImportProfiles::ShowRows() {
  FShowing = true;
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (int i = 0; i < FChoice.Count(); ++i) {
    TListItem* item = ListView->AddItem(FChoice.Schema(i).GetName().GetAsString());
    item->SetChecked(FChoice.Ticked(i));
  }
  ListView->EndUpdate();
  FShowing = false;
}

// ---- The form ---------------------------------------------------------------------------------------

TFormQVCompanyImport::TFormQVCompanyImport(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVCompanyImport");
  SetCaption(SCaptionCompanyImport);
  SetPosition(TPosition::poScreenCenter);
  resize(760, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FrameImport = CreateFrame<TFrameQVImport>(this);
  layout->addWidget(FrameImport);

  GroupBoxOptions = new QGroupBox("Additional Options");
  GroupBoxOptions->setObjectName("GroupBoxAdditionalOptions");
  auto* optionsLayout = new QVBoxLayout(GroupBoxOptions);
  FrameOptions = CreateFrame<TFrameQVCompanyImportAdditionalOptions>(GroupBoxOptions);
  optionsLayout->addWidget(FrameOptions);
  FrameImport->SetOptionsPanel(GroupBoxOptions);

  PanelProfiles = new QWidget(this);
  PanelProfiles->setObjectName("PanelProfiles");
  auto* profilesLayout = new QVBoxLayout(PanelProfiles);
  profilesLayout->setContentsMargins(0, 0, 0, 0);
  AddImportPageHeader(PanelProfiles, profilesLayout, "PanelHeaderProfiles",
                      "Select the Profiles to Assign to the Companies",
                      "Check the profiles to assign to each of the companies, if any.");
  auto* group = new QGroupBox("Select Profiles", PanelProfiles);
  auto* groupLayout = new QVBoxLayout(group);
  FrameProfiles = CreateFrame<TFrameQVCompanyImportProfiles>(group);
  groupLayout->addWidget(FrameProfiles);
  profilesLayout->addWidget(group, 1);
  // The panel belongs to the form and stays hidden until CheckGeneralPage inserts it as a wizard
  // page.
  PanelProfiles->hide();

  // The batch is created once per form, and each builder made by BeginImport works on this same
  // object, which callers reach through Batch.
  FBatch = TQVImportCompanies::Create();
  // The fields are built when the wizard asks for them, so they follow the import type and the
  // profiles ticked at that moment.
  FrameImport->OnGetFields = [this](TFrameQVImport*, TFrameQVImportFieldList& fields) {
    BuildCompanyImportFieldList(fields, FrameOptions->GetImportType(), FrameProfiles->GetTickedSchemas(),
                                FieldDefinitions.get());
  };
  FrameImport->OnFileLoaded = [this](TFrameQVImport*, bool& proceed) { CheckGeneralPage(proceed); };
  FrameImport->SetOnBeginImport([this](TFrameQVImportListView*) { BeginImport(); });
  FrameImport->SetOnImportRecord(
      [this](TFrameQVImportListView*, TFrameQVImportRecord& record, bool&) { ImportRecord(record); });
  FrameImport->SetOnEndImport([this](TFrameQVImportListView*) {
    if (FBuilder) FBuilder->End();
  });
  FrameImport->OnClose = [this](TFrameQVImport* frame) {
    SetModalResult(frame->Result() == 1 ? mrOk : mrCancel);
  };
}

// Defined here because the header only forward-declares some of the types held by unique_ptr, and
// deleting them needs the complete types.
TFormQVCompanyImport::~TFormQVCompanyImport() = default;

bool TFormQVCompanyImport::Execute(TQVCompany* company, bool withProfiles, bool bidderOnly) {
  Company = company;
  WithProfiles = withProfiles;
  BidderOnly = bidderOnly;
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  FieldDefinitions = TQVSchemaFieldDefinitions::Create();
  // The type is set before the request because the object handed to RequestDataObject also carries
  // what is being asked for. The same order holds for the schemas and the subdomain name below.
  FieldDefinitions->GetSchemaTypeID().SetAsInteger(1);
  RequestDataObject(*GQuarnelServer, *FieldDefinitions);
  Schemas = TQVSchemas::Create();
  Schemas->GetSchemaTypeID().SetAsInteger(1);
  Schemas->GetReturnCompleteSchemas().SetAsBoolean(true);
  RequestDataObject(*GQuarnelServer, *Schemas);
  SubdomainInformation = TQVSubdomainInformation::Create();
  SubdomainInformation->GetName().SetAsString(GQuarnelServer->Subdomain());
  RequestDataObject(*GQuarnelServer, *SubdomainInformation);
  SetUp();
  // Success needs both the modal result OK and the wizard's own result of 1, so closing the window
  // in any other way returns false.
  return ShowModal() == mrOk && FrameImport->Result() == 1;
}

void TFormQVCompanyImport::SetUp() {
  FrameImport->Reset();
  // A profiles page from an earlier run is taken out, so each run starts without it and
  // CheckGeneralPage decides afresh.
  if (FProfilesPage) {
    FrameImport->RemovePage(FProfilesPage);
    FProfilesPage = nullptr;
  }
  FrameOptions->SetCompany(Company);
  FrameOptions->SetImportType(citCompaniesAndUsers);
  FrameOptions->SetOptionsEnabled(true);
  // This has to follow SetCompany, which sets the company type from the company and would
  // overwrite the Bidder type chosen here. The options are locked last, so the user sees the fixed
  // values but can't change them.
  if (BidderOnly) {
    FrameOptions->SetImportType(citCompaniesAndUsers);
    FrameOptions->SetCompanyType(1);
    FrameOptions->SetOptionsEnabled(false);
  }
}

void TFormQVCompanyImport::CheckGeneralPage(bool& proceed) {
  // Refused options raise an exception here, so proceed is not set to true and no page is added or
  // removed.
  FrameOptions->Validate();
  proceed = true;
  const int type = FrameOptions->GetImportType();
  if (CompanyImportOffersProfiles(WithProfiles, type, HasSubdomainPermission(1401))) {
    // The schemas are loaded only when the page is inserted. Going back and forward again with the
    // page still offered therefore keeps the ticks. Index 1 places it directly after the first
    // page.
    if (!FProfilesPage) {
      FProfilesPage = FrameImport->InsertPage(1, PanelProfiles);
      FrameProfiles->SetSchemas(Schemas.get());
    }
  } else if (FProfilesPage) {
    // The panel goes back to the form before its page is removed, so it is no longer a child of
    // that page and can be inserted again if the user returns to an import type that offers
    // profiles.
    PanelProfiles->setParent(this);
    PanelProfiles->hide();
    FrameImport->RemovePage(FProfilesPage);
    FProfilesPage = nullptr;
    FrameProfiles->SetSchemas(nullptr);
  }
}

void TFormQVCompanyImport::BeginImport() {
  TCompanyImportSettings settings;
  settings.ImportType = FrameOptions->GetImportType();
  settings.CompanyType = FrameOptions->GetCompanyType();
  if (const TCompanyImportRole* role = FrameOptions->GetRole()) settings.RoleId = role->Id;
  // When the subdomain has no value for this, the default in TCompanyImportSettings stays in
  // force.
  if (SubdomainInformation && SubdomainInformation->GetUsernameGenerationTypeID().HasValue())
    settings.UserNameGenerationType = SubdomainInformation->GetUsernameGenerationTypeID().GetAsInteger();
  if (GQuarnelServer) {
    settings.SubdomainId = GQuarnelServer->SubdomainId();
    settings.UserId = GQuarnelServer->UserId();
  }
  if (Company) {
    settings.CompanyId = Company->GetCompanyID().GetAsString();
    settings.CompanyName = Company->GetName().GetAsString();
    settings.CompanyPermissionUserType = Company->GetPermissionUserTypeID().GetAsInteger();
  }
  // Profiles count only while their page is part of the wizard; otherwise the list stays empty.
  if (FProfilesPage) settings.Profiles = FrameProfiles->GetTickedSchemas();
  // Fields and Definitions are borrowed pointers, to the wizard's field list and to this form's
  // FieldDefinitions. Both objects must stay alive for as long as the builder uses them.
  settings.Fields = &FrameImport->GetFieldList();
  settings.Definitions = FieldDefinitions.get();
  settings.MayReview = HasSubdomainPermission(1406);
  // A new builder replaces the one from any earlier start, so choices changed in between take
  // effect. The settings are moved in and must not be read afterwards.
  FBuilder = std::make_unique<TCompanyImportBuilder>(*FBatch, std::move(settings));
  FBuilder->Begin();
}

void TFormQVCompanyImport::ImportRecord(TFrameQVImportRecord& record) {
  // A record that arrives before the begin event still gets a builder, set up from the current
  // choices.
  if (!FBuilder) BeginImport();
  FBuilder->ImportRecord(record);
}
