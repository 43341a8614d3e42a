/*
 * Edits a survey's properties and its attendees on two stacked pages over one model, which holds
 * the values, the current page and the attendee rows. Load must run before the window shows: it
 * feeds the model, copies its values into the controls and builds the role menu. Next, Back and
 * the result getter copy the controls back into the model. Attendee commands pass row indexes to
 * the model through Run, which reports errors, refills the list and so refreshes which commands
 * are enabled. The last function registers the dialog as the application's survey properties entry
 * point.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireProperties.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "client/admin/ui/UnitFormPermissions.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"
#include "client/shell/ui/UnitImportWizardPages.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The context under which Tr looks up this form's literals.
constexpr const char* PropertiesClassName = "TFormQuestionnaireProperties";
constexpr int HelpContextProperties = 8117;
constexpr int HelpContextAttendees = 8118;

// Day 0 of TDateTime, which counts days in its whole part and the time of day in its fraction.
const QDate DayZero(1899, 12, 30);

// Splits the value into whole days and a fraction rounded to the nearest second: 2.25 gives 1
// January 1900 at 06:00. Adding the seconds to midnight, instead of building a QTime from them,
// lets a fraction that rounds up to 86400 roll over into the next day.
QDateTime ToQt(TDateTime value) {
  const double days = std::floor(value);
  const int seconds = static_cast<int>(std::lround((value - days) * 86400.0));
  return QDateTime(DayZero.addDays(static_cast<qint64>(days)), QTime(0, 0)).addSecs(seconds);
}

// The reverse of ToQt, with the time taken in milliseconds: 18:00 is 64800000 of 86400000, so it
// adds 0.75 to the day number.
TDateTime FromQt(const QDate& date, const QTime& time) {
  return static_cast<double>(DayZero.daysTo(date)) + time.msecsSinceStartOfDay() / 86400000.0;
}

}  // namespace

std::string TFormQuestionnaireProperties::Tr(const char* literal) const { return ::Translate(PropertiesClassName, literal); }

// Builds all controls and connects them, but puts no survey data in them; that is Load's part.
// Without a server the model works on the global session.
TFormQuestionnaireProperties::TFormQuestionnaireProperties(QWidget* owner, TQuarnelServer* server)
    : TQuarnelForm(owner),
      FModel(std::make_unique<TQuestionnairePropertiesModel>(server ? *server : GlobalSession())) {
  SetName("FormQuestionnaireProperties");
  SetCaption("Survey Properties");
  SetPosition(TPosition::poScreenCenter);
  resize(760, 520);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // The pages are added in the order of the model's page numbers, properties as 0 and attendees as
  // 1. ShowPage uses FModel->Page directly as the index, so this order must stay.
  PageControl = new QStackedWidget(this);
  layout->addWidget(PageControl, 1);

  // Properties page.
  TabSheetQuestionnaireProperties = new QWidget(PageControl);
  TabSheetQuestionnaireProperties->setObjectName("TabSheetQuestionnaireProperties");
  auto* propertiesLayout = new QVBoxLayout(TabSheetQuestionnaireProperties);
  propertiesLayout->setContentsMargins(0, 0, 0, 0);
  AddImportPageHeader(TabSheetQuestionnaireProperties, propertiesLayout, "PanelPropertiesHeader", "Survey Properties",
                      "");
  auto* form = new QFormLayout();
  form->setContentsMargins(16, 12, 16, 12);
  EditTemplateName = new QLineEdit(TabSheetQuestionnaireProperties);
  EditTemplateName->setObjectName("EditTemplateName");
  // The name cannot be typed; it changes through the template button, which is why ReadProperties
  // leaves it out.
  EditTemplateName->setReadOnly(true);
  ButtonTemplateName = new TButton(TabSheetQuestionnaireProperties, "ButtonTemplateName", "...");
  auto* templateRow = new QHBoxLayout();
  templateRow->addWidget(EditTemplateName, 1);
  templateRow->addWidget(ButtonTemplateName);
  form->addRow("Survey Template:", templateRow);
  EditName = new QLineEdit(TabSheetQuestionnaireProperties);
  EditName->setObjectName("EditName");
  form->addRow("Survey Name:", EditName);
  MemoDescription = new QPlainTextEdit(TabSheetQuestionnaireProperties);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setFixedHeight(90);
  form->addRow("Description:", MemoDescription);
  EditSignificantDigits = new TSpinEdit(TabSheetQuestionnaireProperties);
  EditSignificantDigits->setObjectName("EditSignificantDigits");
  // Qt clamps a value set outside this range to the nearest end, so a loaded 12 would show as 10
  // and be read back as 10.
  EditSignificantDigits->setRange(0, 10);
  EditSignificantDigits->setMaximumWidth(80);
  form->addRow("Significant Digits:", EditSignificantDigits);
  // Makes one date and time pair. The last two parameters are references to the member pointers,
  // so the call itself fills the members that the rest of the form uses.
  const auto dateRow = [&](const char* dateName, const char* timeName, QDateEdit*& date, QTimeEdit*& time) {
    date = new QDateEdit(TabSheetQuestionnaireProperties);
    date->setObjectName(dateName);
    date->setCalendarPopup(true);
    time = new QTimeEdit(TabSheetQuestionnaireProperties);
    time->setObjectName(timeName);
    auto* row = new QHBoxLayout();
    row->addWidget(date);
    row->addWidget(time);
    row->addStretch();
    return row;
  };
  form->addRow("Respondent Due Date:", dateRow("EditDueDate", "EditDueTime", EditDueDate, EditDueTime));
  CheckBoxForceEvaluatorDueDate = new QCheckBox("Enable Evaluator Due Date", TabSheetQuestionnaireProperties);
  CheckBoxForceEvaluatorDueDate->setObjectName("CheckBoxForceEvaluatorDueDate");
  form->addRow("", CheckBoxForceEvaluatorDueDate);
  form->addRow("Evaluator Due Date:",
               dateRow("EditEvaluatorDueDate", "EditEvaluatorDueTime", EditEvaluatorDueDate, EditEvaluatorDueTime));
  propertiesLayout->addLayout(form);
  propertiesLayout->addStretch();
  PageControl->addWidget(TabSheetQuestionnaireProperties);

  // Attendees page.
  TabSheetQuestionnaireAttendees = new QWidget(PageControl);
  TabSheetQuestionnaireAttendees->setObjectName("TabSheetQuestionnaireAttendees");
  auto* attendeesLayout = new QVBoxLayout(TabSheetQuestionnaireAttendees);
  attendeesLayout->setContentsMargins(0, 0, 0, 0);
  AddImportPageHeader(TabSheetQuestionnaireAttendees, attendeesLayout, "PanelAttendeesHeader", "Survey Attendees", "");
  // Each action is made once and then put on both the toolbar and the context menu, so the state
  // set by UpdateActions shows in both places.
  const auto action = [this](const char* name, const char* caption) {
    auto* a = new QAction(Q(caption), this);
    a->setObjectName(name);
    return a;
  };
  ActionOwner = action("ActionOwner", "&Owner");
  ActionAccess = action("ActionAccess", "&Access");
  ActionSpectator = action("ActionSpectator", "&Spectator");
  ActionEnableDisable = action("ActionEnableDisable", "&Disable");
  ActionPermissions = action("ActionPermissions", "&Permissions...");
  ActionBlindEvaluation = action("ActionBlindEvaluation", "&Blind Evaluation");
  ActionBlindEvaluation->setCheckable(true);
  MenuAccess = new QMenu(this);
  ActionAccess->setMenu(MenuAccess);
  MenuSpectator = new QMenu(this);
  ActionSpectator->setMenu(MenuSpectator);
  // The spectator menu is rebuilt each time it opens, so it reflects the model at that moment. The
  // access menu is built in Load instead, and UpdateActions then only switches its items.
  connect(MenuSpectator, &QMenu::aboutToShow, this, [this] { BuildSpectatorMenu(); });
  ToolBarAttendees = new QToolBar(TabSheetQuestionnaireAttendees);
  ToolBarAttendees->setObjectName("ToolBarAttendees");
  ToolBarAttendees->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (QAction* a : {ActionOwner, ActionAccess, ActionSpectator, ActionEnableDisable, ActionPermissions,
                     ActionBlindEvaluation}) {
    ToolBarAttendees->addAction(a);
    // Actions with a menu have no command of their own, so a click on their button has to open the
    // menu at once.
    if (a->menu())
      if (auto* button = qobject_cast<QToolButton*>(ToolBarAttendees->widgetForAction(a)))
        button->setPopupMode(QToolButton::InstantPopup);
  }
  attendeesLayout->addWidget(ToolBarAttendees);
  ListViewAttendees = new TListView(TabSheetQuestionnaireAttendees, "ListViewAttendees");
  ListViewAttendees->SetViewStyle(TViewStyle::vsReport);
  ListViewAttendees->SetReadOnly(true);
  // With several rows selected, a command receives all their indexes; the permissions command
  // alone insists on exactly one.
  ListViewAttendees->SetMultiSelect(true);
  ListViewAttendees->AddColumn("Name", 170);
  ListViewAttendees->AddColumn("Company", 170);
  ListViewAttendees->AddColumn("Project Access", 170);
  ListViewAttendees->AddColumn("Survey Access", 190);
  attendeesLayout->addWidget(ListViewAttendees, 1);
  PopupMenu = new QMenu(this);
  for (QAction* a : {ActionOwner, ActionAccess, ActionSpectator, ActionEnableDisable, ActionPermissions,
                     ActionBlindEvaluation})
    PopupMenu->addAction(a);
  ListViewAttendees->setContextMenuPolicy(Qt::CustomContextMenu);
  // The position arrives in viewport coordinates, so it is the viewport that maps it to the
  // screen.
  connect(ListViewAttendees, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu->popup(ListViewAttendees->viewport()->mapToGlobal(pos)); });
  PageControl->addWidget(TabSheetQuestionnaireAttendees);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(8, 8, 8, 8);
  buttons->addStretch();
  ButtonBack = new TButton(this, "ButtonBack", "< Back");
  ButtonNext = new TButton(this, "ButtonNext", "Next >");
  ButtonNext->setDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  for (TButton* b : {ButtonBack, ButtonNext, ButtonCancel, ButtonHelp}) buttons->addWidget(b);
  layout->addLayout(buttons);

  connect(ButtonNext, &QPushButton::clicked, this, [this] { NextClick(); });
  connect(ButtonBack, &QPushButton::clicked, this, [this] { BackClick(); });
  // Closes without reading the controls; any result other than mrOk makes Execute return false.
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this,
          [this] { ShowFormHelp(FModel->Page == 0 ? HelpContextProperties : HelpContextAttendees); });
  // Typed values go into the model before the template is chosen, so the model works with what is
  // on screen. Leaving the library without a choice, or with an empty document, returns before the
  // model is touched.
  connect(ButtonTemplateName, &QPushButton::clicked, this, [this] {
    Run([this] {
      auto library = CreateForm<TFormLibraryDocuments>(this);
      if (!library->Execute(LibraryModeSurveyTemplates, false)) return;
      const std::string document = library->GetSelectedDocumentXML();
      if (document.empty()) return;
      ReadProperties();
      FModel->ChooseTemplate(document);
      EditTemplateName->setText(Q(FModel->Values.TemplateName));
    });
  });
  // Passes a user's change of the due date to the model and shows the dates the model then holds,
  // including the evaluator's. The FShowing test stops ShowDates from coming back here through the
  // signals of the fields it sets.
  const auto dueChanged = [this] {
    if (FShowing) return;
    FModel->SetDueDateTime(FromQt(EditDueDate->date(), EditDueTime->time()));
    ShowDates();
  };
  connect(EditDueDate, &QDateEdit::dateChanged, this, dueChanged);
  connect(EditDueTime, &QTimeEdit::timeChanged, this, dueChanged);
  // Uses clicked, which setChecked does not emit, so loading a survey does not run this. The model
  // gets the due date on screen first, then the flag, and ShowDates enables or disables the
  // evaluator fields to match.
  connect(CheckBoxForceEvaluatorDueDate, &QCheckBox::clicked, this, [this](bool checked) {
    FModel->SetDueDateTime(FromQt(EditDueDate->date(), EditDueTime->time()));
    FModel->SetForceEvaluatorDueDate(checked);
    ShowDates();
  });
  ListViewAttendees->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateActions(); };
  ListViewAttendees->OnColumnClick = [this](TListView*, int column) {
    FModel->ColumnClick(column);
    FillAttendees();
  };
  connect(ActionOwner, &QAction::triggered, this, [this] { Run([this] { FModel->SetOwner(Selected()); }); });
  connect(ActionEnableDisable, &QAction::triggered, this,
          [this] { Run([this] { FModel->ToggleEnabled(Selected()); }); });
  connect(ActionBlindEvaluation, &QAction::triggered, this,
          [this] { Run([this] { FModel->ToggleBlindEvaluation(Selected()); }); });
  // The override is applied only when the permission editor is accepted. PreparePermissions fills
  // both sets for the one selected attendee before the editor opens.
  connect(ActionPermissions, &QAction::triggered, this, [this] {
    Run([this] {
      const std::vector<int> selected = Selected();
      if (selected.size() != 1) return;
      std::string roleSet, overrideSet;
      FModel->PreparePermissions(selected.front(), roleSet, overrideSet);
      auto editor = CreateForm<TFormPermissions>(this);
      editor->SetOverrideUserName(FModel->Items[static_cast<size_t>(selected.front())].Caption);
      if (!editor->EditPermissionSet(roleSet, overrideSet)) return;
      FModel->ApplyPermissionOverride(selected.front(), editor->GetPermissionSetXML());
    });
  });
}

// The list is a child widget, destroyed by the base class after FModel is gone. Clearing the
// handler keeps a late selection event from calling UpdateActions on a destroyed model.
TFormQuestionnaireProperties::~TFormQuestionnaireProperties() { ListViewAttendees->OnSelectItem = nullptr; }

// Runs a command and shows an EQuarnelError as a message; other exceptions pass through. The list
// is refilled after a failure too, so rows, check marks and enabled states return to what the
// model holds.
void TFormQuestionnaireProperties::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  if (FModel->Page == 1) FillAttendees();
}

std::vector<int> TFormQuestionnaireProperties::Selected() const { return ListViewAttendees->SelectedIndexes(); }

// The model is loaded first because everything after it reads from the model. The role menu must
// exist before ShowPage, whose UpdateActions sets the state of its items.
void TFormQuestionnaireProperties::Load(int mode, const std::string* surveyXml, const std::string& projectXml,
                                        const std::string* attendeesXml) {
  FModel->Load(mode, surveyXml, projectXml, attendeesXml);
  const TQuestionnairePropertiesValues& v = FModel->Values;
  FShowing = true;
  EditTemplateName->setText(Q(v.TemplateName));
  EditName->setText(Q(v.Name));
  // The model keeps the description with CR LF line ends and the edit control uses LF;
  // ReadProperties converts back.
  MemoDescription->setPlainText(Q(v.Description).replace("\r\n", "\n"));
  EditSignificantDigits->setValue(v.SignificantDigits);
  CheckBoxForceEvaluatorDueDate->setChecked(v.ForceEvaluatorDueDate);
  FShowing = false;
  ShowDates();
  const bool editable = !FModel->PropertiesReadOnly();
  for (QWidget* w : std::initializer_list<QWidget*>{EditName, MemoDescription, EditSignificantDigits, EditTemplateName,
                                                    ButtonTemplateName})
    w->setEnabled(editable);
  BuildAccessMenu();
  // The attendee list is filled just for the modes that show it, the wizard and the attendees
  // page.
  if (mode == qpmWizard || mode == qpmAttendees) FillAttendees();
  ShowPage();
}

bool TFormQuestionnaireProperties::Execute(int mode, const std::string* surveyXml, const std::string& projectXml,
                                           const std::string* attendeesXml) {
  Load(mode, surveyXml, projectXml, attendeesXml);
  return ShowModal() == mrOk;
}

// Reads the controls once more before building the XML, so the form must still exist when this is
// called, also after the dialog has closed.
std::string TFormQuestionnaireProperties::GetQuestionnaireXML() {
  ReadProperties();
  return FModel->GetQuestionnaireXML();
}

// Date and time are set one after the other, and each may signal a change. Going from 1 May 10:00
// to 2 May 12:00 passes through 2 May 10:00, which FShowing keeps out of the model. The flag is
// not a counter and is cleared on leaving, so a caller must not rely on it staying set.
void TFormQuestionnaireProperties::ShowDates() {
  const TQuestionnairePropertiesValues& v = FModel->Values;
  FShowing = true;
  const QDateTime due = ToQt(v.DueDateTime);
  const QDateTime evaluator = ToQt(v.EvaluatorDueDateTime);
  EditDueDate->setDate(due.date());
  EditDueTime->setTime(due.time());
  EditEvaluatorDueDate->setDate(evaluator.date());
  EditEvaluatorDueTime->setTime(evaluator.time());
  EditEvaluatorDueDate->setEnabled(v.ForceEvaluatorDueDate);
  EditEvaluatorDueTime->setEnabled(v.ForceEvaluatorDueDate);
  FShowing = false;
}

// Copies the controls into the model. It must run before a model call that checks or uses the
// values, since most fields have no change handler and the model would still hold the old ones.
void TFormQuestionnaireProperties::ReadProperties() {
  TQuestionnairePropertiesValues& v = FModel->Values;
  v.Name = EditName->text().toStdString();
  v.Description = MemoDescription->toPlainText().replace("\n", "\r\n").toStdString();
  v.SignificantDigits = EditSignificantDigits->value();
  v.DueDateTime = FromQt(EditDueDate->date(), EditDueTime->time());
  v.ForceEvaluatorDueDate = CheckBoxForceEvaluatorDueDate->isChecked();
  v.EvaluatorDueDateTime = FromQt(EditEvaluatorDueDate->date(), EditEvaluatorDueTime->time());
}

// Brings page, caption, buttons and command states in line with the model; call it after anything
// that changes the model's page.
void TFormQuestionnaireProperties::ShowPage() {
  PageControl->setCurrentIndex(FModel->Page);
  SetCaption(FModel->Caption());
  ButtonNext->setText(Q(FModel->NextCaption()));
  ButtonBack->setEnabled(FModel->BackEnabled());
  UpdateActions();
}

// Next returning true means the dialog is finished; otherwise the page may have changed and is
// shown again. When the model raises an error, ShowPage is skipped and the user stays where they
// were.
void TFormQuestionnaireProperties::NextClick() {
  try {
    if (FModel->Page == 0) ReadProperties();
    if (FModel->Next()) {
      SetModalResult(mrOk);
      return;
    }
    if (FModel->Page == 1) FillAttendees();
    ShowPage();
  } catch (const EQuarnelError& error) {
    // Looks for the prompt at the start of the message, not for equality, so text after it does
    // not matter. The focus moves before the message opens, leaving the cursor in the name once it
    // closes.
    if (FModel->Page == 0 && std::string(error.what()).find(Tr(SPromptInvalidNameChars)) == 0) EditName->setFocus();
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

void TFormQuestionnaireProperties::BackClick() {
  try {
    if (FModel->Page == 0) ReadProperties();
    FModel->Back();
    ShowPage();
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// Makes one item for each role in the model's order. Clearing first lets a second Load start from
// an empty menu.
void TFormQuestionnaireProperties::BuildAccessMenu() {
  MenuAccess->clear();
  int lastType = -1;
  for (const TSurveyRoleChoice& role : FModel->Roles()) {
    // Separates the two user types where 0 is followed by 1: types 0, 0, 1, 1 give one line before
    // the third item. With the initial -1, a list that starts with type 1 gets no line at its top.
    if (lastType == 0 && role.UserType == 1) MenuAccess->addSeparator();
    lastType = role.UserType;
    QAction* item = MenuAccess->addAction(Q(role.Name));
    item->setObjectName(Q("ActionRole" + std::to_string(role.RoleId)));
    // UpdateActions reads this property to choose which of the two access states applies to the
    // item.
    item->setProperty("usertype", role.UserType);
    // A copy captured by value, since the menu item outlives the loop's reference to the role.
    const int roleId = role.RoleId;
    connect(item, &QAction::triggered, this, [this, roleId] { Run([this, roleId] { FModel->AssignRole(roleId, Selected()); }); });
  }
}

// The entries inform and run no command. A single entry equal to the translated "no respondents"
// text is a placeholder and is greyed; a single real respondent stays enabled.
void TFormQuestionnaireProperties::BuildSpectatorMenu() {
  MenuSpectator->clear();
  const std::vector<std::string> entries = FModel->SpectatorEntries();
  const bool none = entries.size() == 1 && entries.front() == Tr(SCaptionNoRespondents);
  for (const std::string& entry : entries) MenuSpectator->addAction(Q(entry))->setEnabled(!none);
}

void TFormQuestionnaireProperties::FillAttendees() {
  // The selection follows the attendees across the refill.
  std::vector<TXMLNode> selected;
  for (int index : ListViewAttendees->SelectedIndexes())
    if (index >= 0 && index < static_cast<int>(FModel->Items.size()))
      selected.push_back(FModel->Items[static_cast<size_t>(index)].Attendee);
  ListViewAttendees->BeginUpdate();
  ListViewAttendees->ClearItems();
  // Row n must show Items[n]: the commands pass list indexes to the model, which uses them on its
  // own rows. Sorting or filtering the list view by itself would break this.
  for (const TSurveyAttendeeItem& row : FModel->Items) {
    TListItem* item = ListViewAttendees->AddItem(row.Caption);
    item->AddSubItem(row.Company);
    item->AddSubItem(row.ProjectAccess);
    item->AddSubItem(row.SurveyAccess);
    item->SetImageIndex(row.Image);
    for (const TXMLNode& attendee : selected)
      if (attendee == row.Attendee) item->SetSelected(true);
  }
  ListViewAttendees->EndUpdate();
  UpdateActions();
}

// Asks the model what the whole selection allows and applies it to the shared actions. It has to
// run after each change of selection, rows or page.
void TFormQuestionnaireProperties::UpdateActions() {
  const TSurveyAttendeeStates s = FModel->States(Selected());
  ActionOwner->setEnabled(s.Owner);
  ActionAccess->setEnabled(s.Access);
  for (QAction* item : MenuAccess->actions()) {
    // Separators carry no user type; the property would read as 0 and they would be treated as a
    // role.
    if (item->isSeparator()) continue;
    item->setEnabled(item->property("usertype").toInt() == 0 ? s.AccessUserType0 : s.AccessUserType1);
  }
  ActionEnableDisable->setEnabled(s.EnableDisable);
  ActionEnableDisable->setText(Q(Tr(s.DisableCaption ? SCaptionDisable : SCaptionEnable)));
  ActionEnableDisable->setToolTip(Q(Tr(s.DisableCaption ? SHintDisable : SHintEnable)));
  ActionPermissions->setEnabled(s.Permissions);
  ActionBlindEvaluation->setEnabled(s.Blind);
  // setChecked does not emit triggered, so showing the state does not toggle blind evaluation
  // again.
  ActionBlindEvaluation->setChecked(s.BlindChecked);
}

// Registers a handler that opens the dialog in its read-only properties mode. On cancel it returns
// false and leaves resultXml untouched; otherwise it takes the XML while the dialog still exists.
void InstallQuestionnaireProperties() {
  SetSurveyPropertiesEntryPoint([](const std::string& surveyXml, const std::string& projectXml, std::string& resultXml) {
    auto dialog = CreateForm<TFormQuestionnaireProperties>();
    if (!dialog->Execute(qpmReadOnlyProperties, &surveyXml, projectXml)) return false;
    resultXml = dialog->GetQuestionnaireXML();
    return true;
  });
}
