/*
 * Builds a two-page dialog around a mediator that holds the entered values and decides captions,
 * enabled states and validity. Typing reaches the mediator through textChanged, and ShowFields
 * carries values the other way. Page changes made here end in PageControlChange, which tells the
 * mediator the new index before asking it for anything that depends on the page. Next validates
 * first, then either moves on or closes the dialog with mrOk.
 */
#include "client/shell/ui/UnitFormUserWizard.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"

namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const char* text, bool wrap = false) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  label->setWordWrap(wrap);
  return label;
}

QLineEdit* NewEdit(QWidget* parent, const char* name, bool masked) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  if (masked) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

}  // namespace

TFormUserWizard::TFormUserWizard(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormUserWizard");
  SetCaption("New User Wizard -- Step 1 of 2");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  PageControl = new TPageControl(this, "PageControl");
  layout->addWidget(PageControl);

  TabSheetStart = new TTabSheet(PageControl, "TabSheetStart");
  auto* start = new QHBoxLayout(TabSheetStart);
  ImageStart = NewLabel(TabSheetStart, "ImageStart", "");
  LabelTitleStart = NewLabel(TabSheetStart, "LabelTitleStart", "New Local User Wizard");
  // The label's own font is the base, so the family stays as it was and only weight and size
  // change: a 9 point font becomes 13 points.
  QFont titleFont = LabelTitleStart->font();
  titleFont.setBold(true);
  titleFont.setPointSize(titleFont.pointSize() + 4);
  LabelTitleStart->setFont(titleFont);
  LabelHeadingStart = NewLabel(TabSheetStart, "LabelHeadingStart", "Welcome to Bidvane Desktop!");
  LabelDescriptionStart = NewLabel(
      TabSheetStart, "LabelDescriptionStart",
      "If this is the first time using Bidvane Desktop on this computer, you first need to create a local user.  "
      "The software stores all your customized settings under this user account, so all users on this computer "
      "may have different customizations.",
      true);
  LabelNotSent = NewLabel(TabSheetStart, "LabelNotSent", "This information is not sent to the servers.", true);
  auto* startTexts = new QVBoxLayout();
  for (QLabel* label : {LabelTitleStart, LabelHeadingStart, LabelDescriptionStart, LabelNotSent})
    startTexts->addWidget(label);
  startTexts->addStretch();
  start->addWidget(ImageStart, 0, Qt::AlignTop);
  start->addLayout(startTexts, 1);

  TabSheetSettings = new TTabSheet(PageControl, "TabSheetSettings");
  auto* settings = new QVBoxLayout(TabSheetSettings);
  LabelHeaderSettings = NewLabel(TabSheetSettings, "LabelHeaderSettings", "User Settings");
  QFont headerFont = LabelHeaderSettings->font();
  headerFont.setBold(true);
  LabelHeaderSettings->setFont(headerFont);
  LabelDescriptionSettings = NewLabel(TabSheetSettings, "LabelDescriptionSettings",
                                      "Please set up your new account by entering a new user name and password.", true);
  settings->addWidget(LabelHeaderSettings);
  settings->addWidget(LabelDescriptionSettings);

  GroupBoxUserName = new QGroupBox("Select a User Name", TabSheetSettings);
  GroupBoxUserName->setObjectName("GroupBoxUserName");
  auto* nameGrid = new QGridLayout(GroupBoxUserName);
  EditUserName = NewEdit(GroupBoxUserName, "EditUserName", false);
  auto* labelUserName = NewLabel(GroupBoxUserName, "LabelUserName", "&User Name:");
  labelUserName->setBuddy(EditUserName);
  LabelUserNameExample = NewLabel(GroupBoxUserName, "LabelUserNameExample", "Example: jsmith");
  nameGrid->addWidget(labelUserName, 0, 0);
  nameGrid->addWidget(EditUserName, 0, 1);
  nameGrid->addWidget(LabelUserNameExample, 0, 2);
  settings->addWidget(GroupBoxUserName);

  GroupBoxPassword = new QGroupBox("Select a Password", TabSheetSettings);
  GroupBoxPassword->setObjectName("GroupBoxPassword");
  auto* passwordGrid = new QGridLayout(GroupBoxPassword);
  EditPassword = NewEdit(GroupBoxPassword, "EditPassword", true);
  EditConfirmPassword = NewEdit(GroupBoxPassword, "EditConfirmPassword", true);
  auto* labelPassword = NewLabel(GroupBoxPassword, "LabelPassword", "&Password:");
  labelPassword->setBuddy(EditPassword);
  auto* labelConfirm = NewLabel(GroupBoxPassword, "LabelConfirmPassword", "&Confirm Password:");
  labelConfirm->setBuddy(EditConfirmPassword);
  LabelPasswordExample = NewLabel(GroupBoxPassword, "LabelPasswordExample", "At least two characters");
  passwordGrid->addWidget(labelPassword, 0, 0);
  passwordGrid->addWidget(EditPassword, 0, 1);
  passwordGrid->addWidget(LabelPasswordExample, 0, 2);
  passwordGrid->addWidget(labelConfirm, 1, 0);
  passwordGrid->addWidget(EditConfirmPassword, 1, 1);
  settings->addWidget(GroupBoxPassword);
  settings->addStretch();

  // With both tabs hidden, the user moves between pages through Back and Next, so a page is
  // validated before it is left forwards.
  for (TTabSheet* sheet : {TabSheetStart, TabSheetSettings}) sheet->SetTabVisible(false);

  // These callbacks read PageControl, ActionBack and ActionNext when they run, not when they are
  // made. The members assigned from the row below must therefore be set before the first action
  // update or click.
  const TWizardButtonRow row = CreateWizardButtonRow(
      this, layout, UserWizardHelpContext,
      {[this] { ActionBackExecute(); }, [this] { ActionBackUpdate(); }, [this] { ActionNextExecute(); },
       [this] { ActionNextUpdate(); }, [this] { ActionHelpExecute(); }});
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  ActionNext = row.ActionNext;
  ActionHelp = row.ActionHelp;
  ButtonBack = row.ButtonBack;
  ButtonNext = row.ButtonNext;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;

  // textChanged fires for setText as well as for typing, so the three connections keep the
  // mediator equal to the edits whichever side made the change.
  connect(EditUserName, &QLineEdit::textChanged, this,
          [this](const QString& text) { FMediator.UserName = text.toStdString(); });
  connect(EditPassword, &QLineEdit::textChanged, this,
          [this](const QString& text) { FMediator.Password = text.toStdString(); });
  connect(EditConfirmPassword, &QLineEdit::textChanged, this,
          [this](const QString& text) { FMediator.Confirmation = text.toStdString(); });

  // Goes to the mediator directly rather than through the form's SetUserXML, as the edits are
  // still empty and need no refresh.
  FMediator.SetUserXML("");
}

// The picture is optional: without a logo attribute, or when the file can't be loaded, the label
// stays blank and nothing is reported.
void TFormUserWizard::FormCreate() {
  const TXMLNode wizard =
      GXslDefinitions ? SelectNode(GXslDefinitions, "qnxsl:wizards/qnxsl:wizard[@name=\"user\"]") : TXMLNode();
  const std::string logo = GetAttribute(wizard, "logo");
  QPixmap picture;
  // Folder and logo are joined as they stand, so any separator between them has to come from one
  // of the two values.
  if (!logo.empty() && picture.load(QString::fromStdString(GWebRootFolder + logo))) ImageStart->setPixmap(picture);
}

// Repeats what Execute did just before showing, so caption, focus and buttons also fit the page
// when the form is shown some other way.
void TFormUserWizard::FormShow() { PageControlChange(); }

// The mediator has to take the XML first, because ShowFields reads the values back from it.
void TFormUserWizard::SetUserXML(const std::string& xml) {
  FMediator.SetUserXML(xml);
  ShowFields();
}

std::string TFormUserWizard::GetUserXML() { return FMediator.GetUserXML(); }

// The flag is kept in two places: the mediator uses it for its own decisions, the edit to refuse
// typing. Change both together.
void TFormUserWizard::SetUserNameEnabled(bool enabled) {
  FMediator.SetUserNameEnabled(enabled);
  EditUserName->setEnabled(enabled);
}

// All three values are copied before the first setText. Each setText fires textChanged, which
// writes into the mediator while the edits are still being filled, and the copies keep that from
// affecting the values yet to be shown.
void TFormUserWizard::ShowFields() {
  const std::string name = FMediator.UserName;
  const std::string password = FMediator.Password;
  const std::string confirmation = FMediator.Confirmation;
  EditUserName->setText(QString::fromStdString(name));
  EditPassword->setText(QString::fromStdString(password));
  EditConfirmPassword->setText(QString::fromStdString(confirmation));
}

// The start page is the mediator's choice, not a fixed index. The result is true only for mrOk,
// which ActionNextExecute sets after the last page has passed its check, so closing or cancelling
// gives false.
bool TFormUserWizard::Execute() {
  PageControl->SetActivePageIndex(FMediator.FirstPage());
  PageControlChange();
  return ShowModal() == mrOk;
}

// Turns the mediator's field value into the edit that shows it, so the mediator needs no widgets.
// uwfNone gives nullptr, and callers must test for that before setting the focus.
QLineEdit* TFormUserWizard::FieldEdit(TUserWizardField field) const {
  switch (field) {
    case TUserWizardField::uwfUserName: return EditUserName;
    case TUserWizardField::uwfPassword: return EditPassword;
    case TUserWizardField::uwfConfirmation: return EditConfirmPassword;
    case TUserWizardField::uwfNone: break;
  }
  return nullptr;
}

// The index goes to the mediator first, since caption, focus field and Next text are all asked for
// the page it was last told. Only the settings page has edits, so the focus is moved only there.
void TFormUserWizard::PageControlChange() {
  FMediator.SetPageIndex(PageControl->ActivePageIndex());
  SetCaption(FMediator.Caption());
  if (PageControl->ActivePage() == TabSheetSettings)
    if (QLineEdit* edit = FieldEdit(FMediator.FocusField())) edit->setFocus();
  ActionNext->setText(QString::fromStdString(FMediator.NextCaption()));
  // Runs the update handlers at once, so Back and Next match the new page without waiting for a
  // later update.
  ActionList->UpdateActions();
}

// The new index is not range-checked here. ActionNextExecute passes 1 only when the mediator says
// this is not the last page, and Back depends on BackEnabled to be disabled where there is no
// earlier page.
void TFormUserWizard::GoPage(int delta) {
  PageControl->SetActivePageIndex(PageControl->ActivePageIndex() + delta);
  PageControlChange();
}

void TFormUserWizard::ActionNextUpdate() { ActionNext->SetEnabled(FMediator.NextEnabled()); }

void TFormUserWizard::ActionNextExecute() {
  try {
    FMediator.ValidatePage();
  } catch (const EUserWizardInvalid& invalid) {
    // The exception carries the field that failed; for uwfNone there is no edit and the focus
    // stays where it is.
    if (QLineEdit* edit = FieldEdit(invalid.Field())) edit->setFocus();
    // Rethrows the same exception with its type intact. Control leaves the method here, so a
    // failed check changes neither the page nor the modal result.
    throw;
  }
  if (FMediator.IsLastPage())
    SetModalResult(mrOk);
  else
    GoPage(1);
}

void TFormUserWizard::ActionBackUpdate() { ActionBack->SetEnabled(FMediator.BackEnabled()); }

void TFormUserWizard::ActionBackExecute() { GoPage(-1); }

void TFormUserWizard::ActionHelpExecute() { ShowFormHelp(UserWizardHelpContext); }
