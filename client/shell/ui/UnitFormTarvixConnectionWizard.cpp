/*
 * Builds a modal three-page dialog entirely in code (start, connection, test) and ties its
 * controls to FMediator, which holds the field values and decides page, captions and enabled
 * buttons. Typing flows from the edits into the mediator through their change signals, and
 * ShowFields carries values the other way whenever the mediator has changed them. Every page move
 * ends in PageControlChange, which reports the new page to the mediator before reading anything
 * back. Moving forward first passes CheckLeavePage, which on the connection page also covers the
 * connection test. Callers set the connection text, run Execute, then read the text back.
 */
#include "client/shell/ui/UnitFormTarvixConnectionWizard.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitFormConnectionSettings.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The parent owns the edit, so callers never delete it. With masked set, the typed characters are
// shown as password marks, while text() still returns the plain value.
QLineEdit* NewEdit(QWidget* parent, const char* name, bool masked = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  if (masked) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

// The "#" target leads nowhere: the anchor is there only so that a click raises linkActivated,
// which the constructor connects for both links.
QLabel* NewLink(QWidget* parent, const char* name) {
  auto* label = NewLabel(parent, name, "<a href=\"#\">Forgot?</a>");
  label->setTextFormat(Qt::RichText);
  return label;
}

// The picture of a wizard named in the XSL catalogue, below the web root.
void LoadWizardPicture(QLabel* image, const std::string& wizardName) {
  // The name goes into the XPath between double quotes as it stands, so it must not contain one
  // itself. Without a loaded catalogue the node stays empty.
  const TXMLNode wizard =
      GXslDefinitions ? SelectNode(GXslDefinitions, "qnxsl:wizards/qnxsl:wizard[@name=\"" + wizardName + "\"]")
                      : TXMLNode();
  const std::string logo = GetAttribute(wizard, "logo");
  if (logo.empty()) return;
  QPixmap picture;
  // The logo is appended straight to the web root, so one of the two must supply the separator. A
  // picture that fails to load leaves the label as it was.
  if (picture.load(QString::fromStdString(GWebRootFolder + logo))) image->setPixmap(picture);
}

}  // namespace

// The mediator keeps the address of FUI, so FUI must stay declared before FMediator in the class:
// members are built in that order and destroyed in reverse.
TFormTarvixConnectionWizard::TFormTarvixConnectionWizard(QWidget* owner, IQuarnelServerUI* ui)
    : TQuarnelForm(owner), FUI(ui), FMediator(&FUI) {
  SetName("FormTarvixConnectionWizard");
  SetCaption("Create New Bidvane Connection Wizard");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl);

  // The start page.
  TabSheetStart = new TTabSheet(PageControl, "TabSheetStart");
  auto* start = new QHBoxLayout(TabSheetStart);
  ImageStart = NewLabel(TabSheetStart, "ImageStart", {});
  LabelTitleStart = NewLabel(TabSheetStart, "LabelTitleStart", {});
  // Derived from the label's own font, so the title follows the form's setting: a 9 point font
  // gives a bold 13 point title.
  QFont titleFont = LabelTitleStart->font();
  titleFont.setBold(true);
  titleFont.setPointSize(titleFont.pointSize() + 4);
  LabelTitleStart->setFont(titleFont);
  LabelDescriptionStart = NewLabel(TabSheetStart, "LabelDescriptionStart", {});
  LabelDescriptionStart->setWordWrap(true);
  auto* startTexts = new QVBoxLayout();
  startTexts->addWidget(LabelTitleStart);
  startTexts->addWidget(LabelDescriptionStart);
  startTexts->addStretch();
  start->addWidget(ImageStart, 0, Qt::AlignTop);
  start->addLayout(startTexts, 1);

  // The connection page: the normal body and the welcome body.
  TabSheetConnection = new TTabSheet(PageControl, "TabSheetConnection");
  auto* connection = new QVBoxLayout(TabSheetConnection);
  // Both bodies sit on the same page, one below the other, and SetWelcomeMode shows exactly one of
  // them. Each has its own edits and its own mediator fields.
  PanelBodyConnection = new TPanel(TabSheetConnection, "PanelBodyConnection");
  auto* normal = new QGridLayout(PanelBodyConnection);
  EditConnectionName = NewEdit(PanelBodyConnection, "EditConnectionName");
  EditServerLocation = NewEdit(PanelBodyConnection, "EditServerLocation");
  EditUserName = NewEdit(PanelBodyConnection, "EditUserName");
  EditPassword = NewEdit(PanelBodyConnection, "EditPassword", true);
  LabelForgotUserName = NewLink(PanelBodyConnection, "LabelForgotUserName");
  LabelForgotPassword = NewLink(PanelBodyConnection, "LabelForgotPassword");
  normal->addWidget(NewLabel(PanelBodyConnection, "LabelConnectionName", "Connection &Name:"), 0, 0);
  normal->addWidget(EditConnectionName, 0, 1);
  normal->addWidget(NewLabel(PanelBodyConnection, "LabelServerLocation", "Server &Location:"), 1, 0);
  normal->addWidget(EditServerLocation, 1, 1);
  normal->addWidget(NewLabel(PanelBodyConnection, "LabelUserName", "&User Name:"), 2, 0);
  normal->addWidget(EditUserName, 2, 1);
  normal->addWidget(LabelForgotUserName, 2, 2);
  normal->addWidget(NewLabel(PanelBodyConnection, "LabelPassword", "&Password:"), 3, 0);
  normal->addWidget(EditPassword, 3, 1);
  normal->addWidget(LabelForgotPassword, 3, 2);
  ButtonAdvanced = new TButton(PanelBodyConnection, "ButtonAdvanced", "Advanced &Connection Settings. . .");
  ButtonChangePassword = new TButton(PanelBodyConnection, "ButtonChangePassword", "C&hange Password. . .");
  auto* normalButtons = new QHBoxLayout();
  normalButtons->addWidget(ButtonAdvanced);
  normalButtons->addWidget(ButtonChangePassword);
  normalButtons->addStretch();
  // Row 4 spans all three columns (label, edit, link), so the buttons do not widen the label
  // column.
  normal->addLayout(normalButtons, 4, 0, 1, 3);
  connection->addWidget(PanelBodyConnection);

  PanelBodyWelcomeConnection = new TPanel(TabSheetConnection, "PanelBodyWelcomeConnection");
  // This shorter body has no connection name, no "Forgot?" links and no password change; it offers
  // only the location, the credentials and the advanced settings.
  auto* welcome = new QGridLayout(PanelBodyWelcomeConnection);
  EditWelcomeServerLocation = NewEdit(PanelBodyWelcomeConnection, "EditWelcomeServerLocation");
  EditWelcomeUserName = NewEdit(PanelBodyWelcomeConnection, "EditWelcomeUserName");
  EditWelcomePassword = NewEdit(PanelBodyWelcomeConnection, "EditWelcomePassword", true);
  welcome->addWidget(NewLabel(PanelBodyWelcomeConnection, "LabelWelcomeServerLocation", "Server &Location:"), 0, 0);
  welcome->addWidget(EditWelcomeServerLocation, 0, 1);
  welcome->addWidget(NewLabel(PanelBodyWelcomeConnection, "LabelWelcomeUserName", "&User Name:"), 1, 0);
  welcome->addWidget(EditWelcomeUserName, 1, 1);
  welcome->addWidget(NewLabel(PanelBodyWelcomeConnection, "LabelWelcomePassword", "&Password:"), 2, 0);
  welcome->addWidget(EditWelcomePassword, 2, 1);
  ButtonWelcomeAdvanced =
      new TButton(PanelBodyWelcomeConnection, "ButtonWelcomeAdvanced", "Advanced &Connection Settings. . .");
  welcome->addWidget(ButtonWelcomeAdvanced, 3, 0, 1, 2, Qt::AlignLeft);
  connection->addWidget(PanelBodyWelcomeConnection);
  connection->addStretch();

  // The test page.
  TabSheetConnectionTest = new TTabSheet(PageControl, "TabSheetConnectionTest");
  auto* test = new QVBoxLayout(TabSheetConnectionTest);
  PanelConnectionTest = new TPanel(TabSheetConnectionTest, "PanelConnectionTest");
  auto* testBody = new QVBoxLayout(PanelConnectionTest);
  LabelCompletion = NewLabel(PanelConnectionTest, "LabelCompletion",
                             "The connection has been tested.  Click Finish to save it.");
  LabelCompletion->setWordWrap(true);
  MemoConnectionTest = new QPlainTextEdit(SConnectionTestRunning, PanelConnectionTest);
  MemoConnectionTest->setObjectName("MemoConnectionTest");
  MemoConnectionTest->setReadOnly(true);
  // The memo never keeps the focus: the panel takes it.
  MemoConnectionTest->setFocusPolicy(Qt::NoFocus);
  PanelConnectionTest->setFocusPolicy(Qt::StrongFocus);
  CheckBoxSavePassword = new QCheckBox("&Save Password", PanelConnectionTest);
  CheckBoxSavePassword->setObjectName("CheckBoxSavePassword");
  testBody->addWidget(LabelCompletion);
  testBody->addWidget(MemoConnectionTest);
  testBody->addWidget(CheckBoxSavePassword);
  test->addWidget(PanelConnectionTest);

  // With the tabs hidden the user cannot jump between pages, so a forward move has to go through
  // Next and its check.
  for (TTabSheet* sheet : {TabSheetStart, TabSheetConnection, TabSheetConnectionTest}) sheet->SetTabVisible(false);

  // Actions and buttons.
  const TWizardButtonRow row = CreateWizardButtonRow(
      this, layout, ConnectionWizardHelpContext,
      {[this] { ActionBackExecute(); }, [this] { ActionBackUpdate(); }, [this] { ActionNextExecute(); },
       [this] { ActionNextUpdate(); }, [this] { ActionHelpExecute(); }});
  // The update handlers passed above dereference ActionBack and ActionNext, so they must not run
  // before these assignments are done.
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  ActionNext = row.ActionNext;
  ActionHelp = row.ActionHelp;
  ButtonBack = row.ButtonBack;
  ButtonNext = row.ButtonNext;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;

  // The fields follow what the user types.
  const std::pair<QLineEdit*, std::string*> fields[] = {
      {EditConnectionName, &FMediator.ConnectionName},
      {EditServerLocation, &FMediator.ServerLocation},
      {EditUserName, &FMediator.UserName},
      {EditPassword, &FMediator.Password},
      {EditWelcomeServerLocation, &FMediator.WelcomeServerLocation},
      {EditWelcomeUserName, &FMediator.WelcomeUserName},
      {EditWelcomePassword, &FMediator.WelcomePassword},
  };
  // The lambda copies the pointer out of the local array. It points into FMediator, a member of
  // this form, so it stays valid after the constructor returns.
  for (const auto& [edit, field] : fields)
    connect(edit, &QLineEdit::textChanged, this, [field = field](const QString& text) { *field = text.toStdString(); });
  connect(CheckBoxSavePassword, &QCheckBox::toggled, this, [this](bool checked) { FMediator.SavePassword = checked; });
  ButtonAdvanced->OnClick = [this](TButton*) { ButtonAdvancedClick(); };
  ButtonWelcomeAdvanced->OnClick = [this](TButton*) { ButtonAdvancedClick(); };
  ButtonChangePassword->OnClick = [this](TButton*) { ButtonChangePasswordClick(); };
  connect(LabelForgotUserName, &QLabel::linkActivated, this, [this] { LabelForgotUserNameClick(); });
  connect(LabelForgotPassword, &QLabel::linkActivated, this, [this] { LabelForgotPasswordClick(); });

  // Must come after all the controls exist, since it sets the visibility of both bodies and the
  // start page's texts.
  SetWelcomeMode(false);
}

// ---- Creation and showing -----------------------------------------------------------------------

void TFormTarvixConnectionWizard::FormCreate() {
  MemoConnectionTest->setFont(font());
  LoadWizardPicture(ImageStart, "connection");
}

// Execute has already set up the page before the window was visible; this repeats it on showing,
// so that the focus lands in the page's first field to fill.
void TFormTarvixConnectionWizard::FormShow() { PageControlChange(); }

void TFormTarvixConnectionWizard::SetConnectionXml(const std::string& xml) {
  FMediator.SetConnectionXml(xml);
  ShowFields();
}

// Reads the mediator, not the edits: each keystroke has already been written there.
std::string TFormTarvixConnectionWizard::GetConnectionXml() { return FMediator.GetConnectionXml(); }

// BeginExecute comes first because the start page index is read from the mediator afterwards.
// PageControlChange is called by hand, as the constructor hooks no page change event. Only mrOk,
// set by Next on the last page, counts as success; any other way of closing returns false.
bool TFormTarvixConnectionWizard::Execute(bool welcomeMode) {
  FMediator.BeginExecute(welcomeMode);
  SetWelcomeMode(welcomeMode);
  ShowFields();
  PageControl->SetActivePageIndex(FMediator.PageIndex());
  PageControlChange();
  return ShowModal() == mrOk;
}

void TFormTarvixConnectionWizard::SetWelcomeMode(bool welcomeMode) {
  // The mediator has to know the mode before its title and description are read below.
  FMediator.SetWelcomeMode(welcomeMode);
  PanelBodyConnection->setVisible(!welcomeMode);
  PanelBodyWelcomeConnection->setVisible(welcomeMode);
  LabelTitleStart->setText(QString::fromStdString(FMediator.StartTitle()));
  LabelDescriptionStart->setText(QString::fromStdString(FMediator.StartDescription()));
}

void TFormTarvixConnectionWizard::ShowFields() {
  const std::pair<QLineEdit*, const std::string*> fields[] = {
      {EditConnectionName, &FMediator.ConnectionName},
      {EditServerLocation, &FMediator.ServerLocation},
      {EditUserName, &FMediator.UserName},
      {EditPassword, &FMediator.Password},
      {EditWelcomeServerLocation, &FMediator.WelcomeServerLocation},
      {EditWelcomeUserName, &FMediator.WelcomeUserName},
      {EditWelcomePassword, &FMediator.WelcomePassword},
  };
  // Copies first: setting one edit writes its field back.
  std::vector<std::string> values;
  for (const auto& [edit, field] : fields) values.push_back(*field);
  for (size_t i = 0; i < values.size(); ++i) {
    const QString text = QString::fromStdString(values[i]);
    // Equal text is skipped because setText would move the cursor to the end and drop the edit's
    // undo history.
    if (fields[i].first->text() != text) fields[i].first->setText(text);
  }
  // Read before the check box is touched, since its toggled signal writes this same field.
  const bool save = FMediator.SavePassword;
  CheckBoxSavePassword->setVisible(FMediator.SavePasswordVisible());
  CheckBoxSavePassword->setChecked(save);
  ButtonChangePassword->setEnabled(FMediator.ChangePasswordEnabled());
}

// ---- Pages --------------------------------------------------------------------------------------

void TFormTarvixConnectionWizard::PageControlChange() {
  // Comes first: the caption, the Next text and the action states below are all asked of the
  // mediator, which must already be on the new page.
  FMediator.SetPageIndex(PageControl->ActivePageIndex());
  SetCaption(FMediator.Caption());
  ActionNext->setText(QString::fromStdString(FMediator.NextCaption()));
  if (PageControl->ActivePage() == TabSheetConnection) {
    if (FMediator.WelcomeMode())
      EditWelcomeUserName->setFocus();
    else
      EditConnectionName->setFocus();
  }
  // Refreshes Back and Next for the new page at once.
  ActionList->UpdateActions();
}

// Adds delta to the page index without a range check, so callers must stay within 0 to 2. From the
// connection page (1), Next gives 2, the test page.
void TFormTarvixConnectionWizard::GoPage(int delta) {
  PageControl->SetActivePageIndex(PageControl->ActivePageIndex() + delta);
  PageControlChange();
}

void TFormTarvixConnectionWizard::ActionNextUpdate() { ActionNext->SetEnabled(FMediator.NextEnabled()); }

void TFormTarvixConnectionWizard::ActionNextExecute() {
  // The last page has nothing left to check, so Next acts as Finish and closes the dialog.
  if (FMediator.IsLastPage()) {
    SetModalResult(mrOk);
    return;
  }
  if (CheckLeavePage()) GoPage(1);
}

void TFormTarvixConnectionWizard::ActionBackUpdate() { ActionBack->SetEnabled(FMediator.BackEnabled()); }

// Going back runs no check, so incomplete fields never hold the user on a page.
void TFormTarvixConnectionWizard::ActionBackExecute() { GoPage(-1); }

void TFormTarvixConnectionWizard::ActionHelpExecute() { ShowContextHelp(ConnectionWizardHelpContext); }

bool TFormTarvixConnectionWizard::CheckLeavePage() {
  // Noted before the check, as the memo and the fields only need refreshing when the connection
  // page is being left.
  const bool testing = PageControl->ActivePage() == TabSheetConnection;
  if (testing) MemoConnectionTest->setPlainText(SConnectionTestRunning);
  const TMediatorConnectionWizard::TLeavePage leave = FMediator.CheckLeavePage();
  // A refusal shows the mediator's error and keeps the current page. The memo still holds the
  // running text then, but the next attempt sets it again.
  if (!leave.Allowed) {
    MessageDlg(leave.Error, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  if (testing) {
    // The check may have changed fields, so they are shown again before the test page appears.
    ShowFields();
    MemoConnectionTest->setPlainText(SConnectionTestSucceeded);
  }
  return true;
}

// ---- Buttons and links --------------------------------------------------------------------------

bool TFormTarvixConnectionWizard::EditSettings() {
  // Puts the typed values into the working connection first; otherwise the settings dialog would
  // open on older ones. They stay stored even when that dialog is cancelled.
  FMediator.StoreFields();
  auto settings = CreateForm<TFormConnectionSettings>(nullptr, &FUI);
  settings->SetSettingsXml(FMediator.Connection().Xml());
  if (!settings->Execute()) return false;
  FMediator.SetConnectionXml(settings->GetSettingsXml());
  ShowFields();
  return true;
}

void TFormTarvixConnectionWizard::ButtonAdvancedClick() { EditSettings(); }

void TFormTarvixConnectionWizard::ButtonChangePasswordClick() {
  // The change runs on the global session, so without one the click does nothing.
  if (!GQuarnelServer) return;
  if (FMediator.ChangePassword(*GQuarnelServer)) ShowFields();
}

void TFormTarvixConnectionWizard::LabelForgotUserNameClick() {
  std::string address;
  // Cancelling the prompt ends here, before any request. An empty entry is passed on as it is.
  if (!InputQuery(FMediator.TranslatedText(SCaptionForgotUserName), FMediator.TranslatedText(STextForgotUserName),
                  address))
    return;
  const std::string confirmation = FMediator.ForgotUserName(address);
  MessageDlg(confirmation, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

void TFormTarvixConnectionWizard::LabelForgotPasswordClick() {
  std::string userName;
  if (!InputQuery(FMediator.TranslatedText(SCaptionForgotPassword), FMediator.TranslatedText(STextForgotPassword),
                  userName))
    return;
  // Unlike the user name request, this returns no confirmation to show here.
  FMediator.ForgotPassword(userName);
}
