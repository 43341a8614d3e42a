/*
 * Lays out a two-page wizard for a service user's data and keeps its widgets in step with the
 * model, which makes the decisions. The button handlers follow one path: ReadFields copies the
 * widgets into the model's Fields, Guard runs one model operation and reports a failure, and
 * ShowFields writes the resulting state back. FFilling is raised while FillCombos rebuilds the
 * lists, so that rebuilding is not taken for a user's choice. EditUserProperties drives a whole
 * session: load the profiles, load or start a user, show the wizard modally, save through OnSave,
 * then run the follow-up steps.
 */
#include "client/admin/ui/UnitFormUserProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "client/admin/ui/UnitFormPermissions.h"
#include "client/admin/ui/UnitFrameClassificationSelect.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

std::string S(const QString& text) { return text.toStdString(); }

// A maxLength of 0 leaves Qt's default limit in place; the password box uses that.
QLineEdit* NewEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

TButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new TButton(parent);
  button->setObjectName(name);
  button->setText(QString::fromUtf8(caption));
  return button;
}

}  // namespace

// The model gets the form itself as its prompts object, so its questions and messages come back
// through ConfirmOKCancel, Inform and ShowError. At this point the widgets do not exist yet, so
// the model may keep the reference but must not prompt from its constructor.
TFormUserProperties::TFormUserProperties(QWidget* owner) : TQuarnelForm(owner), FModel(*this) {
  SetName("FormUserProperties");
  SetCaption("User Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  auto* header = new QWidget(this);
  // A plain child widget does not paint its own background, so without this the white palette
  // colour set below would not show.
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  LabelTitle = new QLabel(header);
  LabelTitle->setObjectName("LabelTitle");
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  LabelTitle->setFont(bold);
  LabelDescription = new QLabel(header);
  LabelDescription->setObjectName("LabelDescription");
  LabelDescription->setWordWrap(true);
  headerLayout->addWidget(LabelTitle);
  headerLayout->addWidget(LabelDescription);
  layout->addWidget(header);

  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl, 1);
  TabSheetUserProperties = new TTabSheet(PageControl, "TabSheetUserProperties");
  TabSheetClassification = new TTabSheet(PageControl, "TabSheetClassification");

  auto* grid = new QGridLayout(TabSheetUserProperties);
  EditFirstName = NewEdit(TabSheetUserProperties, "EditFirstName", 50);
  EditLastName = NewEdit(TabSheetUserProperties, "EditLastName", 50);
  EditUserName = NewEdit(TabSheetUserProperties, "EditUserName", 50);
  EditPassword = NewEdit(TabSheetUserProperties, "EditPassword", 0);
  // The box is display only: ShowFields puts a mask in it and ReadFields does not read it back.
  EditPassword->setEnabled(false);
  EditCompanyName = NewEdit(TabSheetUserProperties, "EditCompanyName", 100);
  EditPhoneNumber = NewEdit(TabSheetUserProperties, "EditPhoneNumber", 50);
  EditEmailAddress = NewEdit(TabSheetUserProperties, "EditEmailAddress", 100);
  EditNotes = new QPlainTextEdit(TabSheetUserProperties);
  EditNotes->setObjectName("EditNotes");
  EditNotes->setMaximumHeight(60);
  CheckBoxLockedUserName = new QCheckBox("&Locked", TabSheetUserProperties);
  CheckBoxLockedUserName->setObjectName("CheckBoxLockedUserName");
  CheckBoxLockedUserName->setChecked(true);
  CheckBoxDisabled = new QCheckBox("&Inactive", TabSheetUserProperties);
  CheckBoxDisabled->setObjectName("CheckBoxDisabled");
  LabelLastLogin = new QLabel(TabSheetUserProperties);
  LabelLastLogin->setObjectName("LabelLastLogin");
  ButtonGenerateUserName = NewButton(TabSheetUserProperties, "ButtonGenerateUserName", "Generate User name and Password");
  ButtonResetPassword = NewButton(TabSheetUserProperties, "ButtonResetPassword", "Reset Password");
  ComboBoxPermissionRole = new QComboBox(TabSheetUserProperties);
  ComboBoxPermissionRole->setObjectName("ComboBoxPermissionRole");
  ButtonPermissions = NewButton(TabSheetUserProperties, "ButtonPermissions", "...");
  ButtonPermissions->setToolTip("Customize the permissions for this user");
  ComboBoxProfileType = new QComboBox(TabSheetUserProperties);
  ComboBoxProfileType->setObjectName("ComboBoxProfileType");
  ButtonEditProfile = NewButton(TabSheetUserProperties, "ButtonEditProfile", "&Edit Profile. . .");
  ButtonClearProfile = NewButton(TabSheetUserProperties, "ButtonClearProfile", "Clea&r Profile");
  ButtonForceUpdate =
      NewButton(TabSheetUserProperties, "ButtonForceUpdate", "&Force the user to edit the user profile upon next login");

  int row = 0;
  // Places one captioned line at the current row and advances the shared counter. The field takes
  // columns 1 and 2 unless an extra widget needs column 2: First Name fills both in row 0, while
  // User Name in row 2 leaves column 2 to the Locked box. The buddy makes the caption's & shortcut
  // focus the field.
  auto addRow = [&](const char* caption, QWidget* field, QWidget* extra = nullptr) {
    auto* label = new QLabel(QString::fromUtf8(caption), TabSheetUserProperties);
    label->setBuddy(field);
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1, 1, extra ? 1 : 2);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
  };
  addRow("&First Name:", EditFirstName);
  addRow("L&ast Name:", EditLastName);
  addRow("&User Name:", EditUserName, CheckBoxLockedUserName);
  addRow("&Password:", EditPassword);
  auto* passwordButtons = new QHBoxLayout();
  passwordButtons->addWidget(ButtonGenerateUserName);
  passwordButtons->addWidget(ButtonResetPassword);
  passwordButtons->addStretch();
  // Rows added by hand must advance the same counter as addRow. Password is in row 3, so these
  // buttons take row 4 and Company follows in row 5.
  grid->addLayout(passwordButtons, row++, 1, 1, 2);
  addRow("&Company:", EditCompanyName);
  addRow("P&hone:", EditPhoneNumber);
  addRow("E-&mail:", EditEmailAddress);
  addRow("User &Type:", ComboBoxPermissionRole, ButtonPermissions);
  addRow("Pr&ofile Type:", ComboBoxProfileType);
  auto* profileButtons = new QHBoxLayout();
  profileButtons->addWidget(ButtonEditProfile);
  profileButtons->addWidget(ButtonClearProfile);
  profileButtons->addStretch();
  grid->addLayout(profileButtons, row++, 1, 1, 2);
  grid->addWidget(ButtonForceUpdate, row++, 1, 1, 2);
  addRow("&Notes:", EditNotes);
  // The counter is left alone here and advanced by the next call, so the Inactive box and the last
  // login text share a row.
  grid->addWidget(CheckBoxDisabled, row, 1);
  grid->addWidget(LabelLastLogin, row++, 2);
  grid->setColumnStretch(1, 1);

  auto* classification = new QVBoxLayout(TabSheetClassification);
  FrameClassificationSelect = new TFrameClassificationSelect(TabSheetClassification);
  classification->addWidget(FrameClassificationSelect);
  // With the tabs hidden, the user changes pages through Back and Next, so the check on the user
  // page comes before the classification page.
  for (TTabSheet* sheet : {TabSheetUserProperties, TabSheetClassification}) sheet->SetTabVisible(false);

  // The callbacks come in pairs, one that executes an action and one that updates its enabled
  // state. The update callbacks read ActionBack and ActionNext, which are assigned from the
  // returned row just below, so they may run only after those assignments.
  const TWizardButtonRow buttons = CreateWizardButtonRow(
      this, layout, UserPropertiesHelpContext,
      {[this] { ActionBackExecute(); },
       [this] { ActionBack->SetEnabled(PageControl->ActivePageIndex() > 0); },
       [this] { ActionNextExecute(); },
       [this] { ActionNext->SetEnabled(true); },
       [] { ShowContextHelp(UserPropertiesHelpContext); }});
  ActionList = buttons.ActionList;
  ActionBack = buttons.ActionBack;
  ActionNext = buttons.ActionNext;
  ActionHelp = buttons.ActionHelp;
  ButtonBack = buttons.ButtonBack;
  ButtonNext = buttons.ButtonNext;
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;

  connect(ButtonGenerateUserName, &QPushButton::clicked, this, [this] { ButtonGenerateUserNameClick(); });
  connect(ButtonResetPassword, &QPushButton::clicked, this, [this] { ButtonResetPasswordClick(); });
  connect(ButtonPermissions, &QPushButton::clicked, this, [this] { ButtonPermissionsClick(); });
  connect(ButtonEditProfile, &QPushButton::clicked, this, [this] { ButtonEditProfileClick(); });
  connect(ButtonClearProfile, &QPushButton::clicked, this, [this] { ButtonClearProfileClick(); });
  connect(ButtonForceUpdate, &QPushButton::clicked, this, [this] { ButtonForceUpdateClick(); });
  // Qt emits clicked for a user's click but not for setChecked, so ShowFields can set this box
  // without calling the handler.
  connect(CheckBoxLockedUserName, &QCheckBox::clicked, this, [this] { CheckBoxLockedUserNameClick(); });
  // Qt emits activated only when the user picks an entry, whereas currentIndexChanged, used for
  // the profile type, also fires when code changes the index. That is why the profile handler
  // depends on FFilling.
  connect(ComboBoxPermissionRole, &QComboBox::activated, this, [this] { ComboBoxPermissionRoleChange(); });
  connect(ComboBoxProfileType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxProfileTypeChange(); });

  // Runs the permissions dialog over this form. Returning false on cancel leaves result untouched,
  // so the model can tell a cancelled edit from an edit that ended with an empty set.
  FModel.SetOverrideEditor([this](const std::string& userName, const std::string& roleSet,
                                  const std::string& overrideSet, std::string& result) {
    TFormPermissions form(this);
    form.SetOverrideUserName(userName);
    if (!form.EditPermissionSet(roleSet, overrideSet)) return false;
    result = form.GetPermissionSetXML();
    return true;
  });
  FModel.SetProfileEditor([](std::string& profileXml) { return RunProfileWizard(profileXml); });
  // Without the profile wizard the button stays disabled and tells why.
  try {
    CreateProfileWizard();
  } catch (const EQuarnelError& error) {
    // The reason doubles as a flag: ShowFields enables the Edit Profile button only while this
    // string is empty, and the same text becomes the button's tooltip.
    FNoProfileWizardReason = error.what();
  }
  ButtonEditProfile->setToolTip(Q(FNoProfileWizardReason));
  FillCombos();
}

void TFormUserProperties::LoadProfiles() {
  // Without a connection nothing can be edited; without profiles only "(none)" is offered.
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to a server.");
  try {
    FModel.LoadProfiles();
  } catch (const EQuarnelServerError&) {
    // A server error goes on to the caller, which ends EditUserProperties before the wizard
    // appears. The next handler only reports other EQuarnelErrors, after which the combo boxes are
    // filled with what the model has.
    throw;
  } catch (const EQuarnelError& error) {
    ShowError(error.what());
  }
  FillCombos();
}

TFormUserProperties::~TFormUserProperties() = default;

// Anything but OK, including Cancel, counts as a refusal.
bool TFormUserProperties::ConfirmOKCancel(const std::string& text) {
  return MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel) == mrOk;
}

void TFormUserProperties::Inform(const std::string& text) {
  MessageDlg(text, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

void TFormUserProperties::ShowError(const std::string& text) {
  MessageDlg(text, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Runs one model operation and turns its exceptions into an error box. The widgets are refreshed
// on success and on failure alike, because the work may have changed the model before it threw,
// and a refused choice has to be undone on screen. Since nothing is rethrown, a caller that needs
// the outcome must set a variable inside work. Text typed since the last ReadFields would be
// overwritten by the refresh, so handlers read the fields first.
void TFormUserProperties::Guard(const std::function<void()>& work) {
  try {
    work();
  } catch (const EUserFieldError& error) {
    ShowFields();
    // Only these four fields can receive the focus; an error about another field leaves the focus
    // where it is.
    QWidget* field = error.Field == TUserField::FirstName  ? static_cast<QWidget*>(EditFirstName)
                     : error.Field == TUserField::LastName ? static_cast<QWidget*>(EditLastName)
                     : error.Field == TUserField::UserName ? static_cast<QWidget*>(EditUserName)
                     : error.Field == TUserField::Email    ? static_cast<QWidget*>(EditEmailAddress)
                                                           : nullptr;
    if (field) field->setFocus();
    ShowError(error.what());
    return;
  } catch (const std::exception& error) {
    ShowFields();
    ShowError(error.what());
    return;
  }
  ShowFields();
}

// Clearing a combo box and adding its first entry both change the current index, and Qt signals
// each change. FFilling makes ComboBoxProfileTypeChange return early meanwhile, or the rebuild
// would overwrite the model's profile type. Afterwards the boxes stand on their first entry, not
// on the model's choice, until ShowFields sets the indices.
void TFormUserProperties::FillCombos() {
  FFilling = true;
  ComboBoxProfileType->clear();
  for (const std::string& name : FModel.ProfileTypeNames()) ComboBoxProfileType->addItem(Q(name));
  ComboBoxPermissionRole->clear();
  for (const std::string& name : FModel.RoleNames()) ComboBoxPermissionRole->addItem(Q(name));
  FFilling = false;
}

// Copies only what the user types or ticks freely. The user name lock, role and profile type are
// absent because their own handlers pass them to the model, which may refuse them.
void TFormUserProperties::ReadFields() {
  TUserPropertiesFields& f = FModel.Fields;
  f.FirstName = S(EditFirstName->text());
  f.LastName = S(EditLastName->text());
  f.UserName = S(EditUserName->text());
  f.CompanyName = S(EditCompanyName->text());
  f.Telephone = S(EditPhoneNumber->text());
  f.Email = S(EditEmailAddress->text());
  f.Notes = S(EditNotes->toPlainText());
  f.Disabled = CheckBoxDisabled->isChecked();
}

void TFormUserProperties::ShowFields() {
  FFilling = true;
  const TUserPropertiesFields& f = FModel.Fields;
  EditFirstName->setText(Q(f.FirstName));
  EditLastName->setText(Q(f.LastName));
  EditUserName->setText(Q(f.UserName));
  EditCompanyName->setText(Q(f.CompanyName));
  EditPhoneNumber->setText(Q(f.Telephone));
  EditEmailAddress->setText(Q(f.Email));
  // Setting the text moves the cursor to the start and drops the undo history, so unchanged notes
  // are left alone.
  if (S(EditNotes->toPlainText()) != f.Notes) EditNotes->setPlainText(Q(f.Notes));
  CheckBoxDisabled->setChecked(f.Disabled);
  // The mask has a fixed length of twelve, so it tells that a user is loaded and nothing about the
  // password.
  EditPassword->setText(FModel.User() ? "************" : "");
  CheckBoxLockedUserName->setChecked(FModel.UserNameLocked());
  EditUserName->setEnabled(!FModel.UserNameLocked());
  // Generate and Reset exclude each other: exactly one of the two is offered at a time.
  ButtonGenerateUserName->setVisible(FModel.GenerateVisible());
  ButtonResetPassword->setVisible(!FModel.GenerateVisible());
  LabelLastLogin->setText(Q(FModel.LastLoginText()));
  if (ComboBoxPermissionRole->count() != static_cast<int>(FModel.RoleNames().size())) FillCombos();
  ComboBoxPermissionRole->setCurrentIndex(FModel.RoleIndex());
  ComboBoxProfileType->setCurrentIndex(FModel.ProfileIndex());
  // Both conditions must hold: the model allows editing, and the constructor found a profile
  // wizard.
  ButtonEditProfile->setEnabled(FModel.ProfileButtonsEnabled() && FNoProfileWizardReason.empty());
  ButtonClearProfile->setEnabled(FModel.ClearEnabled());
  ButtonForceUpdate->setEnabled(FModel.ForceEnabled());
  FFilling = false;
}

// The lists are rebuilt after the model has taken the user and before ShowFields selects entries
// in them, as rebuilding loses the selection.
void TFormUserProperties::LoadUser(const std::string& xml) {
  FModel.LoadUser(xml);
  FillCombos();
  ShowFields();
}

// Derives the heading and the Next or Finish caption from the active page, so it must be called
// after SetActivePage.
void TFormUserProperties::ShowPage() {
  const bool last = PageControl->ActivePage() == TabSheetClassification;
  if (last) {
    LabelTitle->setText("User Classification");
    LabelDescription->setText("Classify users according to key factors such as geography and commodity.");
  } else {
    LabelTitle->setText("User Properties");
    LabelDescription->setText("Specify the various properties of the user, and view and edit the user profile.");
  }
  ActionNext->setText(Q(UserPropertiesText(last ? "_CCaptionFinish|Finish" : "_CCaptionNext|Next >")));
  // Back depends on the page index: it is disabled on page 0 and enabled on page 1.
  ActionList->UpdateActions();
}

// Reading the widgets comes first because ShowFields later overwrites them from the model; a
// company name that EditUserProperties put only into the edit box is kept this way. The
// classification frame is then loaded from the model, so ticks from an earlier showing are
// replaced by the model's document.
bool TFormUserProperties::ShowWizard() {
  ReadFields();
  FModel.BeginShow();
  FillCombos();
  ShowFields();
  FrameClassificationSelect->Load(FModel.ClassificationXml(), FModel.SubdomainClasses(),
                                  FModel.ClassificationKind());
  PageControl->SetActivePage(TabSheetUserProperties);
  ShowPage();
  return ShowModal() == mrOk;
}

// Reads the widgets again so that the document holds their current content, then hands the frame's
// classification document to the model to be merged in.
std::string TFormUserProperties::GetUserXML() {
  ReadFields();
  return FModel.GetUserXML(FrameClassificationSelect->GetXML());
}

void TFormUserProperties::ActionNextExecute() {
  if (PageControl->ActivePage() == TabSheetUserProperties) {
    ReadFields();
    // Stays false when CheckUserPage throws, since Guard swallows the exception; the wizard then
    // remains on the user page.
    bool go = false;
    Guard([&] { go = FModel.CheckUserPage(); });
    if (!go) return;
    // The frame is reloaded with its own document, so ticks made on an earlier visit survive going
    // Back and Next, while the classes and the kind are taken afresh from the model.
    FrameClassificationSelect->Load(FrameClassificationSelect->GetXML(), FModel.SubdomainClasses(),
                                    FModel.ClassificationKind());
    PageControl->SetActivePage(TabSheetClassification);
    ShowPage();
    return;
  }
  bool valid = false;
  // ValidateRequired reports a missing class by throwing, not by returning false. Guard shows the
  // message, valid stays false and the wizard does not finish.
  Guard([&] { valid = FrameClassificationSelect->ValidateRequired(); });
  if (valid) SetModalResult(mrOk);
}

// Going back checks nothing and discards nothing: the ticks stay in the frame, and the next
// ActionNextExecute reads them from there.
void TFormUserProperties::ActionBackExecute() {
  PageControl->SetActivePage(TabSheetUserProperties);
  ShowPage();
}

// As in the handlers below, ReadFields lets the model work on what is typed now and keeps that
// text from being lost when Guard refreshes the widgets.
void TFormUserProperties::ButtonGenerateUserNameClick() {
  ReadFields();
  Guard([this] { FModel.GenerateUserName(); });
}

void TFormUserProperties::ButtonResetPasswordClick() {
  ReadFields();
  Guard([this] { FModel.ResetPassword(); });
}

void TFormUserProperties::ButtonPermissionsClick() {
  ReadFields();
  Guard([this] { FModel.EditOverrides(); });
}

void TFormUserProperties::ButtonEditProfileClick() {
  ReadFields();
  Guard([this] { FModel.EditProfile(); });
}

void TFormUserProperties::ButtonClearProfileClick() {
  ReadFields();
  Guard([this] { FModel.ClearProfile(); });
}

void TFormUserProperties::ButtonForceUpdateClick() {
  ReadFields();
  Guard([this] { FModel.ForceUpdate(); });
}

void TFormUserProperties::CheckBoxLockedUserNameClick() {
  ReadFields();
  // The box is read before Guard refreshes it from the model, so if the model does not accept the
  // change, the tick returns to its former state.
  Guard([this] { FModel.SetUserNameLocked(CheckBoxLockedUserName->isChecked()); });
}

void TFormUserProperties::ComboBoxPermissionRoleChange() {
  if (FFilling) return;
  ReadFields();
  // The index is a position in RoleNames, because FillCombos adds the entries in that order. After
  // the call the box shows the model's RoleIndex, so a refused change jumps back.
  Guard([this] { FModel.ChangeRole(ComboBoxPermissionRole->currentIndex()); });
}

void TFormUserProperties::ComboBoxProfileTypeChange() {
  if (FFilling) return;
  ReadFields();
  // The index counts in ProfileTypeNames order, just as the role index does in RoleNames.
  Guard([this] { FModel.ChangeProfileType(ComboBoxProfileType->currentIndex()); });
}

// ---- Running the wizard -------------------------------------------------------------------------

TXMLNode EditUserProperties(const TXMLNode& userNode, const std::string& companyId, int permissionUserTypeId,
                            const TXMLNode& subdomainInfo, const std::string& companyName) {
  TFormUserProperties form;
  form.AfterConstruction();
  // Throws when there is no server connection, which ends the function before a user is loaded or
  // a window shown.
  form.LoadProfiles();
  TUserProperties& model = form.Model();
  model.SetSubdomainInfo(subdomainInfo);
  if (userNode) {
    form.LoadUser(userNode.Xml());
  } else {
    model.SetNewUser(companyId, permissionUserTypeId, companyName);
    // Only the edit box is filled here; ReadFields at the start of ShowWizard carries the name
    // into the model.
    form.EditCompanyName->setText(QString::fromStdString(companyName));
  }
  // Saved before the wizard closes: a refusal is shown over it and the user finishes again or cancels.
  TXMLNode answer;
  // The callback holds references to answer, model and form, which are locals here and so outlive
  // the modal run. When SaveUser throws, answer is not assigned.
  form.OnSave = [&] { answer = model.SaveUser(form.GetUserXML()); };
  // Cancelling returns an empty node, which callers must tell apart from a saved user.
  if (!form.ShowWizard()) return {};
  // The wizard is closed by now, but the form must still exist, because the model's prompts go
  // through it.
  const TXMLNode saved = model.AfterSave(answer);
  model.OfferPasswordResetEmail(answer);
  return saved;
}

void InstallUserPropertiesEditor() {
  SetUserPropertiesEditor([](const TXMLNode& user) {
    // An element naming no user stands for a new user of its company.
    return EditUserProperties(user.GetAttribute("userid").empty() ? TXMLNode() : user, user.GetAttribute("companyid"),
                              StrToIntDef(user.GetAttribute("permissionusertypeid"), 1), GetSubdomainInfo(),
                              user.GetAttribute("companyname"));
  });
}
