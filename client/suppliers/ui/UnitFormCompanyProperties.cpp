/*
 * Shows and edits a company's properties and profile in a one-page modal dialog. The widgets hold
 * the plain fields, while FEditor holds the profile state and the rules and reaches the service
 * and message boxes through callbacks set in the constructor. Execute runs the sequence: Prepare
 * loads the profile types and fills the widgets, the dialog runs, and on Finish the widget values
 * go to FEditor.Send. Changes to the profile choice pass through the editor first, and
 * UpdateButtons then brings the buttons in line with it.
 */
#include "client/suppliers/ui/UnitFormCompanyProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitModuleEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The connection is looked up at each use, so a missing one raises a readable error instead of a
// null access.
TQuarnelServer& PropertiesServer() {
  if (!GQuarnelServer) throw EQuarnelError("There is no connection to the service.");
  return *GQuarnelServer;
}

// A right that cannot be determined counts as not held, so a failed lookup gives CheckFinish a
// plain false.
bool HasCompanyRight(int permission) {
  try {
    return HasSubdomainPermission(permission);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

TFormCompanyProperties::TFormCompanyProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormCompanyProperties");
  SetCaption("Company Properties");
  SetPosition(TPosition::poScreenCenter);
  resize(560, 440);
  // The stored item of each update (the company, the profile).
  FEditor.SendUpdate = [](const std::string& fragment) {
    TXMLNode answer = PropertiesServer().SendUpdateForItem(fragment);
    // An empty answer is passed on as it is; only a real node is prepared for selecting with the
    // qn prefix.
    if (answer) EnsureQnSelection(answer);
    return answer;
  };
  FEditor.RequestProfile = [](int profileId, const std::string& companyId) {
    return ::RequestProfile(profileId, companyId, "");
  };
  FEditor.RunWizard = [](std::string& xml) { return RunProfileWizard(xml); };
  FEditor.Confirm = [](const std::string& text) {
    // Closing the box or choosing Cancel both count as a refusal.
    return MessageDlg(text, TMsgDlgType::mtWarning, mbOKCancel) == mrOk;
  };
  FEditor.Warn = [](const std::string& text) { MessageDlg(text, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}); };
  FEditor.Inform = [](const std::string& text) { MessageDlg(text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}); };

  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel("Company Properties", this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  auto* description = new QLabel("Specify the various properties of the company, and view and edit the company profile.", this);
  description->setWordWrap(true);
  layout->addWidget(description);

  auto* information = new QGroupBox("Company Information", this);
  auto* form = new QFormLayout(information);
  EditName = new QLineEdit(information);
  EditName->setObjectName("EditName");
  ComboBoxType = new QComboBox(information);
  ComboBoxType->setObjectName("ComboBoxType");
  // The order fixes the type index exchanged with the editor: Sponsor is 0 and Bidder is 1.
  ComboBoxType->addItems({"Sponsor", "Bidder"});
  EditKeywords = new QLineEdit(information);
  EditKeywords->setObjectName("EditKeywords");
  CheckBoxInactive = new QCheckBox("&Inactive", information);
  CheckBoxInactive->setObjectName("CheckBoxInactive");
  form->addRow("Company &Name:", EditName);
  form->addRow("Company &Type:", ComboBoxType);
  form->addRow("&Keywords:", EditKeywords);
  form->addRow("", CheckBoxInactive);
  layout->addWidget(information);

  auto* profile = new QGroupBox("Profile Information", this);
  auto* profileLayout = new QVBoxLayout(profile);
  auto* typeRow = new QFormLayout();
  ComboBoxProfileType = new QComboBox(profile);
  ComboBoxProfileType->setObjectName("ComboBoxProfileType");
  typeRow->addRow("&Profile Type:", ComboBoxProfileType);
  profileLayout->addLayout(typeRow);
  auto* profileButtons = new QHBoxLayout();
  ButtonEditProfile = new QPushButton("&Edit Profile. . .", profile);
  ButtonEditProfile->setObjectName("ButtonEditProfile");
  ButtonClearProfile = new QPushButton("&Clear Profile", profile);
  ButtonClearProfile->setObjectName("ButtonClearProfile");
  profileButtons->addWidget(ButtonEditProfile);
  profileButtons->addWidget(ButtonClearProfile);
  profileButtons->addStretch(1);
  profileLayout->addLayout(profileButtons);
  ButtonForceUpdate = new QPushButton("&Force the user to edit the user profile upon next login", profile);
  ButtonForceUpdate->setObjectName("ButtonForceUpdate");
  profileLayout->addWidget(ButtonForceUpdate);
  layout->addWidget(profile);
  layout->addStretch(1);

  ActionList = new TActionList(this, "ActionList");
  ActionBack = ActionList->AddAction("ActionBack", "< Back");
  // With a single page there is nothing to go back to, and no code here enables it again.
  ActionBack->SetEnabled(false);
  // One page: the main button is Finish.
  ActionNext = ActionList->AddAction(
      "ActionNext", ::Translate("TFormCompanyProperties", "_CCaptionFinish|Finish"),
      [this](TAction*) { SafeCall(this, [this] { ActionNextExecute(); }); },
      [this](TAction* a) { a->SetEnabled(!EditName->text().trimmed().isEmpty()); });
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", [this](TAction*) { SetModalResult(mrCancel); });
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", [](TAction*) { ShowContextHelp(HelpContext); });
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  for (TAction* action : {ActionBack, ActionNext, ActionCancel, ActionHelp}) {
    // Dropping the six letters of "Action" turns ActionNext into ButtonNext.
    auto* button = new TButton(this, "Button" + action->Name().substr(6), action->Caption());
    BindButton(button, action);
    buttons->addWidget(button);
  }
  layout->addLayout(buttons);

  // Finish is enabled only while the name holds more than blanks, so it is checked again at each
  // change of the text.
  connect(EditName, &QLineEdit::textChanged, this, [this] { ActionList->UpdateActions(); });
  connect(ComboBoxProfileType, &QComboBox::currentIndexChanged, this, [this] {
    // Filling the combo box from code also raises this signal. The flag keeps that from being
    // taken for a choice by the user.
    if (FEditor.Filling()) return;
    SafeCall(this, [this] {
      int index = ComboBoxProfileType->currentIndex();
      // When the editor does not accept the change, the combo box is set to the index as it stands
      // after the call. The filling flag is on meanwhile, or setting it would enter this handler
      // again.
      if (!FEditor.ChangeProfileType(index)) {
        FEditor.SetFilling(true);
        ComboBoxProfileType->setCurrentIndex(index);
        FEditor.SetFilling(false);
      }
      UpdateButtons();
    });
  });
  connect(ButtonEditProfile, &QPushButton::clicked, this, [this] {
    SafeCall(this, [this] {
      FEditor.EditProfile(ComboBoxProfileType->currentIndex());
      UpdateButtons();
    });
  });
  connect(ButtonClearProfile, &QPushButton::clicked, this, [this] {
    FEditor.ClearProfile(true, ComboBoxProfileType->currentIndex());
    UpdateButtons();
  });
  connect(ButtonForceUpdate, &QPushButton::clicked, this, [this] {
    FEditor.ForceUpdate();
    UpdateButtons();
  });
}

TFormCompanyProperties::~TFormCompanyProperties() = default;

// The profile types must be loaded before the company, since the combo entries come from them and
// the company's profile index selects one of those entries. The request is made before any widget
// is touched, so if it fails the dialog's contents are unchanged.
void TFormCompanyProperties::Prepare(const TXMLNode& company) {
  TQuarnelServer& server = PropertiesServer();
  FEditor.LoadProfileTypes(
      server.ParseReply(server.SendRequest("<qn:getprofiles xmlns:qn=\"quarnel-node-2.2\" />")));
  // Clearing the combo box and adding its first entry both change the current index, so the flag
  // is set before either.
  FEditor.SetFilling(true);
  ComboBoxProfileType->clear();
  // The entry for no profile takes index 0, so the profile types start at 1: two types give the
  // indexes 0 to 2, and the second type is at 2.
  ComboBoxProfileType->addItem(QString::fromStdString(::Translate("TFormCompanyProperties", SCompanyNoProfileText)));
  for (const TCompanyPropertiesEditor::TProfileType& type : FEditor.ProfileTypes())
    ComboBoxProfileType->addItem(QString::fromStdString(type.Name));
  const TCompanyPropertiesEditor::TFields fields = FEditor.Load(company);
  EditName->setText(QString::fromStdString(fields.Name));
  ComboBoxType->setCurrentIndex(fields.TypeIndex);
  EditKeywords->setText(QString::fromStdString(fields.Keywords));
  CheckBoxInactive->setChecked(fields.Inactive);
  ComboBoxProfileType->setCurrentIndex(fields.ProfileIndex);
  FEditor.SetFilling(false);
  // The change handler did nothing during the filling, so the buttons are brought up to date once
  // here.
  UpdateButtons();
}

// The reverse of the filling in Prepare. ProfileIndex is the combo index, with 0 meaning no
// profile.
TCompanyPropertiesEditor::TFields TFormCompanyProperties::Fields() const {
  TCompanyPropertiesEditor::TFields fields;
  fields.Name = EditName->text().toStdString();
  fields.TypeIndex = ComboBoxType->currentIndex();
  fields.Keywords = EditKeywords->text().toStdString();
  fields.Inactive = CheckBoxInactive->isChecked();
  fields.ProfileIndex = ComboBoxProfileType->currentIndex();
  return fields;
}

// The editor decides from its own state and the chosen index, so this has to run after each change
// to either.
void TFormCompanyProperties::UpdateButtons() {
  const int index = ComboBoxProfileType->currentIndex();
  ButtonEditProfile->setEnabled(FEditor.EditEnabled(index));
  ButtonClearProfile->setEnabled(FEditor.ClearEnabled(index));
  ButtonForceUpdate->setEnabled(FEditor.ForceEnabled(index));
  ActionList->UpdateActions();
}

void TFormCompanyProperties::ActionNextExecute() {
  // The result is not tested: the editor can stop the finish only by an exception, which skips the
  // line below. HasCompanyRight is passed as a function, leaving the editor to ask for the rights
  // it needs.
  FEditor.CheckFinish(ComboBoxType->currentIndex(), HasCompanyRight);
  SetModalResult(mrOk);
}

// Cancel gives an empty node and sends no company update. Sending happens after the window has
// closed, so a failure there goes to the caller and not back to the dialog.
TXMLNode TFormCompanyProperties::Execute(const TXMLNode& company) {
  Prepare(company);
  if (ShowModal() != mrOk) return {};
  return FEditor.Send(Fields());
}

TXMLNode EditCompanyPropertiesDialog(const TXMLNode& company) {
  // A new form for each call means that no profile state carries over from one company to the
  // next.
  TFormCompanyProperties form;
  return form.Execute(company);
}

// Registers the dialog as a plain function, so the code that opens it needs no knowledge of this
// form.
void InstallCompanyPropertiesEditor() { SetCompanyPropertiesEditor(EditCompanyPropertiesDialog); }
