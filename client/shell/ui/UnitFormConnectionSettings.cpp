/*
 * Lets the user choose a connection's transport, encryption and proxy, try them out and accept
 * them. A change travels from a control's signal into FMediator, and ShowSettings carries the
 * mediator's values back to the controls. The mediator is the one source of the values:
 * GetSettingsXml, Finish and the test work from it and do not read the controls. A caller sets the
 * XML, runs Execute and, when that returns true, fetches the XML again.
 */
#include "client/shell/ui/UnitFormConnectionSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "platform/os/Versions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

// The mediator keeps the address of FUI, which therefore has to be declared before FMediator in
// the class: members are built in that order and destroyed in reverse, so FUI outlives its user.
TFormConnectionSettings::TFormConnectionSettings(QWidget* owner, IQuarnelServerUI* ui)
    : TQuarnelForm(owner), FUI(ui), FMediator(&FUI) {
  SetName("FormConnectionSettings");
  SetCaption("Connection Settings");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  LabelHeader = NewLabel(this, "LabelHeader", "Advanced Connection / Firewall Settings");
  QFont headerFont = LabelHeader->font();
  headerFont.setBold(true);
  LabelHeader->setFont(headerFont);
  layout->addWidget(LabelHeader);

  auto* versions = new QGridLayout();
  LabelIEVersionCaption = NewLabel(this, "LabelIEVersionCaption", "Internet Explorer Version Installed:");
  LabelIEVersion = NewLabel(this, "LabelIEVersion", "");
  LabelWindowsVersionCaption = NewLabel(this, "LabelWindowsVersionCaption", "Microsoft Windows Version:");
  LabelWindowsVersion = NewLabel(this, "LabelWindowsVersion", "");
  versions->addWidget(LabelIEVersionCaption, 0, 0);
  versions->addWidget(LabelIEVersion, 0, 1);
  versions->addWidget(LabelWindowsVersionCaption, 1, 0);
  versions->addWidget(LabelWindowsVersion, 1, 1);
  layout->addLayout(versions);

  RadioGroupTransport = new QGroupBox("Communications Transport", this);
  RadioGroupTransport->setObjectName("RadioGroupTransport");
  FTransportGroup = new QButtonGroup(this);
  auto* transportLayout = new QVBoxLayout(RadioGroupTransport);
  // The position of a caption is the item number the mediator works with, so reordering these
  // lines would change what a click selects.
  const char* transportItems[3] = {"Use your Advanced Internet Explorer settings (recommended)",
                                   "Use the Basic Internet Explorer settings",
                                   "Use the Native Transport and specify your settings"};
  for (int item = 0; item < 3; ++item) {
    RadioButtonTransport[item] = new QRadioButton(transportItems[item], RadioGroupTransport);
    RadioButtonTransport[item]->setObjectName(QString("RadioGroupTransportItem%1").arg(item));
    // The item number becomes the button's id in the group; idClicked hands the same number to
    // SelectTransportItem, and ShowSettings compares it with TransportItem.
    FTransportGroup->addButton(RadioButtonTransport[item], item);
    transportLayout->addWidget(RadioButtonTransport[item]);
  }
  layout->addWidget(RadioGroupTransport);

  RadioGroupEncryption = new QGroupBox("Encryption:", this);
  RadioGroupEncryption->setObjectName("RadioGroupEncryption");
  FEncryptionGroup = new QButtonGroup(this);
  auto* encryptionLayout = new QHBoxLayout(RadioGroupEncryption);
  const char* encryptionItems[2] = {"SSL", "Native"};
  for (int item = 0; item < 2; ++item) {
    RadioButtonEncryption[item] = new QRadioButton(encryptionItems[item], RadioGroupEncryption);
    RadioButtonEncryption[item]->setObjectName(QString("RadioGroupEncryptionItem%1").arg(item));
    FEncryptionGroup->addButton(RadioButtonEncryption[item], item);
    encryptionLayout->addWidget(RadioButtonEncryption[item]);
  }
  layout->addWidget(RadioGroupEncryption);

  auto* proxy = new QFormLayout();
  EditProxyServerAddress = NewEdit(this, "EditProxyServerAddress");
  EditProxyServerPort = NewEdit(this, "EditProxyServerPort");
  EditProxyServerUserName = NewEdit(this, "EditProxyServerUserName");
  EditProxyServerPassword = NewEdit(this, "EditProxyServerPassword");
  EditProxyServerPassword->setEchoMode(QLineEdit::Password);
  proxy->addRow(NewLabel(this, "LabelProxyServerAddress", "Proxy Server Address:"), EditProxyServerAddress);
  proxy->addRow(NewLabel(this, "LabelProxyServerPort", "Port:"), EditProxyServerPort);
  proxy->addRow(NewLabel(this, "LabelProxyServerUserName", "User Name:"), EditProxyServerUserName);
  proxy->addRow(NewLabel(this, "LabelProxyServerPassword", "Password:"), EditProxyServerPassword);
  layout->addLayout(proxy);
  CheckBoxProxySafe = new QCheckBox("Proxy Sa&fe", this);
  CheckBoxProxySafe->setObjectName("CheckBoxProxySafe");
  CheckBoxProxySafe->setChecked(true);
  layout->addWidget(CheckBoxProxySafe);

  ButtonBack = new TButton(this, "ButtonBack", "< Back");
  ButtonBack->setEnabled(false);
  // Unlike Cancel, this button gets no modal result: ButtonFinishClick sets mrOk itself once the
  // mediator has accepted the settings.
  ButtonFinish = new TButton(this, "ButtonFinish", "Finish");
  ButtonFinish->SetDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonCancel->SetModalResult(mrCancel);
  ButtonCancel->SetCancel(true);
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  ButtonTest = new TButton(this, "ButtonTest", "Test. . .");
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(ButtonTest);
  buttons->addStretch();
  for (TButton* button : {ButtonBack, ButtonFinish, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);

  // Only the user's own changes come through these signals, never the setters'.
  connect(FTransportGroup, &QButtonGroup::idClicked, this, [this](int item) {
    // The other controls depend on the transport, such as the encryption group and the proxy
    // fields being enabled, so they are refreshed after the mediator has taken the choice.
    FMediator.SelectTransportItem(item);
    ShowSettings();
  });
  connect(FEncryptionGroup, &QButtonGroup::idClicked, this, [this](int item) {
    FMediator.SelectEncryptionItem(item);
    ShowSettings();
  });
  // Typed text goes to the mediator at every edit, so nothing has to be collected from the fields
  // when the dialog closes.
  connect(EditProxyServerAddress, &QLineEdit::textEdited, this,
          [this](const QString& text) { FMediator.TypeProxyServer(text.toStdString()); });
  connect(EditProxyServerPort, &QLineEdit::textEdited, this,
          [this](const QString& text) { FMediator.TypeProxyPort(text.toStdString()); });
  connect(EditProxyServerUserName, &QLineEdit::textEdited, this,
          [this](const QString& text) { FMediator.TypeProxyUserName(text.toStdString()); });
  connect(EditProxyServerPassword, &QLineEdit::textEdited, this,
          [this](const QString& text) { FMediator.TypeProxyPassword(text.toStdString()); });
  connect(CheckBoxProxySafe, &QCheckBox::clicked, this, [this](bool checked) { FMediator.SetProxySafe(checked); });
  ButtonFinish->OnClick = [this](TButton*) { ButtonFinishClick(); };
  ButtonTest->OnClick = [this](TButton*) { ButtonTestClick(); };
  ButtonHelp->OnClick = [this](TButton*) { ButtonHelpClick(); };

  // Empty settings give the mediator its starting values, so the dialog can be shown even if
  // SetSettingsXml is not called. The refresh comes last because it touches controls from the
  // whole constructor.
  FMediator.SetSettingsXml({});
  ShowSettings();
}

void TFormConnectionSettings::FormCreate() {
  LabelIEVersion->setText(QString::fromStdString(GetIEVersionName()));
  LabelWindowsVersion->setText(QString::fromStdString(GetWindowsVersionName()));
}

// Only a plain F1 asks for help and ends here; F1 with a modifier, and other keys, go on to the
// base form, which they need for its own key handling.
void TFormConnectionSettings::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    ButtonHelpClick();
    return;
  }
  TQuarnelForm::keyPressEvent(event);
}

void TFormConnectionSettings::ShowSettings() {
  // In an exclusive group Qt ignores unchecking the checked button; checking another one unchecks
  // it. Going from item 0 to item 2, the false for 0 has no effect and the true for 2 moves the
  // mark. A number outside 0 to 2 would leave the old mark standing.
  for (int item = 0; item < 3; ++item) RadioButtonTransport[item]->setChecked(item == FMediator.TransportItem());
  for (int item = 0; item < 2; ++item) RadioButtonEncryption[item]->setChecked(item == FMediator.EncryptionItem());
  RadioGroupEncryption->setEnabled(FMediator.EncryptionEnabled());
  // The table holds pointers to the mediator's own strings, which have to stay valid through the
  // loop. Filling a field emits textChanged but not textEdited, so the mediator is not written to
  // meanwhile.
  const std::pair<QLineEdit*, const std::string*> edits[] = {
      {EditProxyServerAddress, &FMediator.ProxyServer()},
      {EditProxyServerPort, &FMediator.ProxyPort()},
      {EditProxyServerUserName, &FMediator.ProxyUserName()},
      {EditProxyServerPassword, &FMediator.ProxyPassword()},
  };
  for (const auto& [edit, value] : edits) {
    const QString text = QString::fromStdString(*value);
    // setText moves the cursor to the end and drops the undo history, so a field that already
    // shows the value is left alone.
    if (edit->text() != text) edit->setText(text);
    edit->setEnabled(FMediator.ProxyEditsEnabled());
  }
  CheckBoxProxySafe->setChecked(FMediator.ProxySafe());
}

void TFormConnectionSettings::SetSettingsXml(const std::string& xml) {
  FMediator.SetSettingsXml(xml);
  ShowSettings();
}

std::string TFormConnectionSettings::GetSettingsXml() { return FMediator.GetSettingsXml(); }

// BeginExecute has to run before the modal loop. The user's edits are in the mediator whichever
// button closes the dialog, so the result is what tells the caller whether to take them.
bool TFormConnectionSettings::Execute() {
  FMediator.BeginExecute();
  return ShowModal() == mrOk;
}

bool TFormConnectionSettings::TestConnection(bool raiseOnFailure) { return FMediator.TestConnection(raiseOnFailure); }

// When Finish fails no modal result is set: the dialog stays open with the entered values, and the
// user can correct them after reading the error.
void TFormConnectionSettings::ButtonFinishClick() {
  if (FMediator.Finish()) {
    SetModalResult(mrOk);
    return;
  }
  MessageDlg(FMediator.ConnectionError(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Passing false for raiseOnFailure leaves the reporting to this handler, which shows
// ConnectionError itself. The dialog stays open after success as well as failure.
void TFormConnectionSettings::ButtonTestClick() {
  if (FMediator.TestConnection(false))
    ShowMessage(FMediator.TranslatedText(SConnectionSettingsMessageSuccess));
  else
    MessageDlg(FMediator.ConnectionError(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// Shared by the Help button and the F1 key.
void TFormConnectionSettings::ButtonHelpClick() { ShowFormHelp(HelpContext()); }
