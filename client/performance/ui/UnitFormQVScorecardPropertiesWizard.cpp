/*
 * Guides the user through four tabs that edit one scorecard: general values, subjects, attendees
 * and calculated metrics. The page classes only build widgets; the wizard connects them, fills
 * them from its model and sends the commands back to it. Subject, attendee and metric changes
 * reach the model as they are made, while the general values stay in the controls until Finish or
 * a Yes on closing applies them. FPage holds the accepted page and FLoading mutes handlers while
 * controls are filled in code. Load must run before the pages are used, since it creates the
 * model.
 */
#include "client/performance/ui/UnitFormQVScorecardPropertiesWizard.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/performance/ui/UnitFormQVScorecardSelfAssessmentAttendees.h"
#include "client/performance/ui/UnitFrameQVScorecardMetricWebBrowser.h"
#include "client/performance/ui/UnitScorecardWindowParts.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int WizardHelpContext = 4703;
constexpr int WizardObjectRole = Qt::UserRole + 1;
constexpr const char* SPromptSaveWizardChanges = "_CPromptSaveChanges|Would you like to save your changes?";

struct TPageHeader {
  const char* Title;
  const char* Description;
};

// Indexed by tab number, so the entries have to stay in the order in which the constructor adds
// the tabs. ValidatePage relies on the same numbers: index 2 is the attendees page here and there.
const TPageHeader PageHeaders[] = {
    {"Scorecard Properties", "Specify a name and description for this scorecard."},
    {"Scorecard Subjects", "Select the companies to be the subjects of the evaluation."},
    {"Attendees", "Select the users that are invited to view and/or evaluate this scorecard."},
    {"Calculated Metrics",
     "Select the calculated metrics to include in this scorecard.  Any input metrics associated with these calculated "
     "metrics will be included in the scorecard automatically."},
};

// One role serves three lists that hold subjects, attendees and metric definitions, and the stored
// pointer has no type. T must therefore be the type that the list's own fill method stored. A null
// item gives nullptr.
template <class T>
T* WizardObjectOf(const QTreeWidgetItem* item) {
  return item ? static_cast<T*>(item->data(0, WizardObjectRole).value<void*>()) : nullptr;
}

QToolBar* NewWizardToolbar(QWidget* parent) {
  auto* toolbar = new QToolBar(parent);
  toolbar->setObjectName("Toolbar");
  toolbar->setMovable(false);
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return toolbar;
}

// The action is returned unconnected; the owner parameter only decides which widget deletes it.
QAction* NewWizardAction(QWidget* owner, const char* name, const char* caption) {
  auto* action = new QAction(QString::fromUtf8(caption), owner);
  action->setObjectName(name);
  return action;
}

}  // namespace

// ---- Pages ----------------------------------------------------------------------------------------------

TFrameQVScorecardPropertiesWizardGeneral::TFrameQVScorecardPropertiesWizardGeneral(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameGeneral");
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Scorecard Information", this);
  auto* form = new QFormLayout(group);
  EditName = new QLineEdit(group);
  EditName->setObjectName("EditName");
  MemoDescription = new QPlainTextEdit(group);
  MemoDescription->setObjectName("MemoDescription");
  auto* nameLabel = new QLabel("Scorecard &Name:", group);
  nameLabel->setBuddy(EditName);
  auto* descriptionLabel = new QLabel("&Description:", group);
  descriptionLabel->setBuddy(MemoDescription);
  form->addRow(nameLabel, EditName);
  form->addRow(descriptionLabel, MemoDescription);
  CheckBoxAlwaysUseOptOut = new QCheckBox("Always use opt-out", group);
  CheckBoxAlwaysUseOptOut->setObjectName("CheckBoxAlwaysUseOptOut");
  CheckBoxAlwaysUseOptOut->setChecked(true);
  form->addRow(QString(), CheckBoxAlwaysUseOptOut);
  layout->addWidget(group, 1);
  // textEdited reports typing but not setText, so filling the field in Load does not mark the page
  // as modified.
  connect(EditName, &QLineEdit::textEdited, this, [this] { Modified = true; });
  // This control's textChanged also fires when code sets the text, so keyboard focus is used to
  // tell typing from loading.
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] {
    if (MemoDescription->hasFocus()) Modified = true;
  });
  // clicked: only the user's own clicks, never the load's.
  connect(CheckBoxAlwaysUseOptOut, &QCheckBox::clicked, this, [this](bool checked) {
    // The click only marks the page; the state of the box reaches the model later, through
    // GeneralValues.
    Modified = true;
    QuarnelPrompt().MessageDlg(checked ? "An opt-out property was added for each metric"
                                       : "You can adjust the opt-out property for each metric",
                               TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK}, 0);
  });
}

// Holds widgets and a Modified flag but no behaviour: the wizard connects the two actions and
// fills the list, because it owns the model.
TFrameQVScorecardPropertiesWizardSubjects::TFrameQVScorecardPropertiesWizardSubjects(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameSubjects");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Toolbar = NewWizardToolbar(this);
  ActionAddSubject = NewWizardAction(this, "ActionAddSubject", "&Add...");
  ActionRemoveSubject = NewWizardAction(this, "ActionRemoveSubject", "&Remove");
  Toolbar->addAction(ActionAddSubject);
  Toolbar->addAction(ActionRemoveSubject);
  layout->addWidget(Toolbar);
  ListView = NewScorecardList(this, "ListView", {{"Company", 550}}, true);
  layout->addWidget(ListView, 1);
}

TFrameQVScorecardPropertiesWizardAttendees::TFrameQVScorecardPropertiesWizardAttendees(QWidget* parent)
    : QWidget(parent) {
  setObjectName("FrameAttendees");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Toolbar = NewWizardToolbar(this);
  ActionAddAttendee = NewWizardAction(this, "ActionAddAttendee", "&Add...");
  ActionRemoveAttendee = NewWizardAction(this, "ActionRemoveAttendee", "&Remove");
  ActionAccess = NewWizardAction(this, "ActionAccess", "A&ccess");
  // Empty at this point; the entries depend on the model, so BuildAccessMenu adds them during
  // Load.
  MenuAccess = new QMenu(this);
  ActionAccess->setMenu(MenuAccess);
  ActionSelfAssessments = NewWizardAction(this, "ActionSelfAssessments", "Self-Assessments...");
  ActionEmailAttendees = NewWizardAction(this, "ActionEmailAttendees", "&E-mail Attendees...");
  for (QAction* action : {ActionAddAttendee, ActionRemoveAttendee, ActionAccess, ActionSelfAssessments,
                          ActionEmailAttendees}) {
    Toolbar->addAction(action);
    // Access has a menu and no handler of its own, so its button has to open the menu on a plain
    // click. The other buttons run commands.
    if (auto* button = qobject_cast<QToolButton*>(Toolbar->widgetForAction(action)))
      if (action == ActionAccess) button->setPopupMode(QToolButton::InstantPopup);
  }
  layout->addWidget(Toolbar);
  ListView = NewScorecardList(this, "ListView", {{"Name", 200}, {"Company", 200}, {"Access", 150}}, true);
  layout->addWidget(ListView, 1);
}

// The list on the left drives the browser on the right: the wizard shows the selected metric
// there, or the whole collection when none is selected.
TFrameQVScorecardPropertiesWizardMetrics::TFrameQVScorecardPropertiesWizardMetrics(QWidget* parent) : QWidget(parent) {
  setObjectName("FrameMetrics");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ListView = NewScorecardList(this, "ListView", {{"Calculated Metrics", 220}}, false);
  ListView->setMinimumWidth(240);
  layout->addWidget(ListView);
  FrameMetricWebBrowser = new TFrameQVScorecardMetricWebBrowser(this);
  FrameMetricWebBrowser->SetDisplayDisabledObjects(false);
  layout->addWidget(FrameMetricWebBrowser, 1);
}

// ---- The wizard ------------------------------------------------------------------------------------------

TFormQVScorecardPropertiesWizard::TFormQVScorecardPropertiesWizard(QWidget* owner, IScorecardRoleRules& rules,
                                                                   bool childSubdomain)
    : TQuarnelForm(owner), FRules(&rules), FChildSubdomain(childSubdomain) {
  // FRules keeps the address of the caller's rules, so they have to outlive the wizard. No model
  // exists until Load, and FormCloseQuery allows for that.
  SetName("FormQVScorecardPropertiesWizard");
  SetCaption("Scorecard Properties Wizard");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->setSpacing(0);
  AddScorecardHeader(this, layout, PageHeaders[0].Title, PageHeaders[0].Description, &LabelTitle,
                     &LabelDescriptionTitle);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  FrameGeneral = new TFrameQVScorecardPropertiesWizardGeneral(PageControl);
  FrameSubjects = new TFrameQVScorecardPropertiesWizardSubjects(PageControl);
  FrameAttendees = new TFrameQVScorecardPropertiesWizardAttendees(PageControl);
  FrameMetrics = new TFrameQVScorecardPropertiesWizardMetrics(PageControl);
  PageControl->addTab(FrameGeneral, "1. General");
  PageControl->addTab(FrameSubjects, "2. Subjects");
  PageControl->addTab(FrameAttendees, "3. Attendees");
  PageControl->addTab(FrameMetrics, "4. Metrics");
  auto* pageBox = new QVBoxLayout();
  pageBox->setContentsMargins(8, 8, 8, 8);
  pageBox->addWidget(PageControl);
  layout->addLayout(pageBox, 1);

  // A tab click validates the page being left; a refusal keeps it.
  connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
    // Tab changes made by Load are ignored, and a change to the page already accepted needs no
    // check.
    if (FLoading || index == FPage) return;
    try {
      ValidatePage(FPage);
    } catch (const std::exception& error) {
      // Moving the tab back would otherwise call this handler again. If page 0 is refused while
      // the user clicks tab 2, the tab returns to 0 and FPage has stayed 0 throughout.
      const QSignalBlocker blocker(PageControl);
      PageControl->setCurrentIndex(FPage);
      MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      return;
    }
    FPage = index;
    ShowPageHeader(index);
    UpdateButtons();
  });

  connect(FrameSubjects->ActionAddSubject, &QAction::triggered, this,
          [this] { Run(&TFormQVScorecardPropertiesWizard::AddSubjects); });
  connect(FrameSubjects->ActionRemoveSubject, &QAction::triggered, this,
          [this] { Run(&TFormQVScorecardPropertiesWizard::RemoveSubjects); });
  connect(FrameSubjects->ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  connect(FrameAttendees->ActionAddAttendee, &QAction::triggered, this,
          [this] { Run(&TFormQVScorecardPropertiesWizard::AddAttendees); });
  connect(FrameAttendees->ActionRemoveAttendee, &QAction::triggered, this,
          [this] { Run(&TFormQVScorecardPropertiesWizard::RemoveAttendees); });
  connect(FrameAttendees->ActionSelfAssessments, &QAction::triggered, this,
          [this] { Run(&TFormQVScorecardPropertiesWizard::SelfAssessments); });
  connect(FrameAttendees->ActionEmailAttendees, &QAction::triggered, this,
          [this] { Run(&TFormQVScorecardPropertiesWizard::EmailAttendees); });
  connect(FrameAttendees->ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // The column is kept on the page, so later refills after adding or removing attendees use the
  // same order.
  connect(FrameAttendees->ListView->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    FrameAttendees->SortColumn = column;
    FillAttendees();
  });
  // itemChanged also fires when code sets texts or check boxes, so FLoading separates filling the
  // list from the user's clicks.
  connect(FrameMetrics->ListView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (!FLoading) ToggleMetric(item);
  });
  // With no metric selected the browser falls back to the whole collection; without a collection
  // it is left as it is.
  connect(FrameMetrics->ListView, &QTreeWidget::itemSelectionChanged, this, [this] {
    const QList<QTreeWidgetItem*> selected = FrameMetrics->ListView->selectedItems();
    auto* definition = selected.isEmpty() ? nullptr : WizardObjectOf<TQVScorecardMetricDefinition>(selected.front());
    if (definition)
      FrameMetrics->FrameMetricWebBrowser->ShowMetricDefinition(definition);
    else if (FMetricDefinitions)
      FrameMetrics->FrameMetricWebBrowser->ShowMetricDefinitions(FMetricDefinitions);
  });

  auto* row = new QHBoxLayout();
  row->setContentsMargins(8, 0, 8, 0);
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(WizardHelpContext); });
  row->addWidget(ButtonHelp);
  row->addStretch(1);
  ButtonBack = new TButton(this, "ButtonBack", "< Back");
  ButtonNext = new TButton(this, "ButtonNext", "Next >");
  static_cast<TButton*>(ButtonNext)->SetDefault(true);
  auto* cancel = new TButton(this, "ButtonCancel", "Cancel");
  cancel->SetCancel(true);
  cancel->SetModalResult(mrCancel);
  ButtonCancel = cancel;
  // Back does no validation, so it is connected directly, while Next can throw and goes through
  // Run.
  connect(ButtonBack, &QPushButton::clicked, this, [this] { Back(); });
  connect(ButtonNext, &QPushButton::clicked, this, [this] { Run(&TFormQVScorecardPropertiesWizard::Next); });
  row->addWidget(ButtonBack);
  row->addWidget(ButtonNext);
  row->addWidget(ButtonCancel);
  layout->addLayout(row);
  resize(760, 520);
}

// The base class deletes the child lists only after this class's members are gone. Emptying them
// here, with signals blocked, keeps selection and item handlers from running against a destroyed
// model.
TFormQVScorecardPropertiesWizard::~TFormQVScorecardPropertiesWizard() {
  FLoading = true;
  for (QTreeWidget* list : {FrameSubjects->ListView, FrameAttendees->ListView, FrameMetrics->ListView}) {
    const QSignalBlocker blocker(list);
    list->clear();
  }
}

// Takes parameterless commands as member pointers and stops their exceptions before they reach Qt.
// EAbort ends a command without a message.
void TFormQVScorecardPropertiesWizard::Run(void (TFormQVScorecardPropertiesWizard::*command)()) {
  try {
    (this->*command)();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

// Builds a new model and fills the pages from it. FLoading is on for the whole fill and is
// switched off on both ways out, so an exception does not leave the handlers muted.
void TFormQVScorecardPropertiesWizard::Load(TQVScorecard* scorecard, TQVScorecardMetricDefinitions* metricDefinitions) {
  FLoading = true;
  try {
    FModel = std::make_unique<TScorecardPropertiesModel>(scorecard, *FRules, FChildSubdomain);
    FMetricDefinitions = metricDefinitions;
    const TScorecardGeneralValues values = FModel->LoadGeneral();
    FrameGeneral->EditName->setText(QString::fromStdString(values.Name));
    // The memo works with single newlines, so each CR LF pair becomes one; "a", CR LF, "b" shows
    // as two lines. GeneralValues later reads the text back with plain newlines.
    FrameGeneral->MemoDescription->setPlainText(QString::fromStdString(values.Description).replace("\r\n", "\n"));
    FrameGeneral->CheckBoxAlwaysUseOptOut->setChecked(values.AlwaysUseOptOut);
    FillSubjects();
    // Has to come before FillAttendees, which takes its rows from the model.
    FModel->LoadAttendees();
    FillAttendees();
    BuildAccessMenu();
    FillMetrics();
    FPage = 0;
    PageControl->setCurrentIndex(0);
    ShowPageHeader(0);
  } catch (...) {
    FLoading = false;
    throw;
  }
  FLoading = false;
  // Cleared after the fills because setting the description can mark the general page when the
  // memo has focus, for instance on a second Load.
  for (bool* modified : {&FrameGeneral->Modified, &FrameSubjects->Modified, &FrameAttendees->Modified,
                         &FrameMetrics->Modified})
    *modified = false;
  UpdateButtons();
  FrameGeneral->EditName->setFocus();
}

// True after Finish, and also when the user closes the window and answers Yes, because
// FormCloseQuery then sets mrOk.
bool TFormQVScorecardPropertiesWizard::Execute(TQVScorecard* scorecard,
                                               TQVScorecardMetricDefinitions* metricDefinitions) {
  Load(scorecard, metricDefinitions);
  return ShowModal() == mrOk;
}

void TFormQVScorecardPropertiesWizard::ShowPageHeader(int index) {
  LabelTitle->setText(TranslatedText(PageHeaders[index].Title).c_str());
  LabelDescriptionTitle->setText(TranslatedText(PageHeaders[index].Description).c_str());
}

TScorecardGeneralValues TFormQVScorecardPropertiesWizard::GeneralValues() const {
  TScorecardGeneralValues values;
  values.Name = FrameGeneral->EditName->text().toStdString();
  values.Description = FrameGeneral->MemoDescription->toPlainText().toStdString();
  values.AlwaysUseOptOut = FrameGeneral->CheckBoxAlwaysUseOptOut->isChecked();
  return values;
}

// A failed check is reported by an exception, which callers use to stay on the page. Pages 1 and 3
// have no checks.
void TFormQVScorecardPropertiesWizard::ValidatePage(int index) {
  if (index == 0) FModel->ValidateGeneral(GeneralValues());
  if (index == 2) FModel->ValidateAttendees();
}

void TFormQVScorecardPropertiesWizard::ApplyGeneral() { FModel->ApplyGeneral(GeneralValues()); }

bool TFormQVScorecardPropertiesWizard::AnyPageModified() const {
  return FrameGeneral->Modified || FrameSubjects->Modified || FrameAttendees->Modified || FrameMetrics->Modified;
}

// Validation comes first, so an exception leaves FPage and the tab unchanged. With four tabs,
// FPage 3 equals count minus one and finishes the wizard; a lower page moves on by one.
void TFormQVScorecardPropertiesWizard::Next() {
  ValidatePage(FPage);
  if (FPage == PageControl->count() - 1) {
    ApplyGeneral();
    SetModalResult(mrOk);
    return;
  }
  {
    // The page has been validated above, and the header and buttons are updated below, so the tab
    // handler is kept out of this change.
    const QSignalBlocker blocker(PageControl);
    PageControl->setCurrentIndex(++FPage);
  }
  ShowPageHeader(FPage);
  UpdateButtons();
}

// Goes back without validating, so a user can leave a page whose entries are not yet acceptable.
void TFormQVScorecardPropertiesWizard::Back() {
  if (FPage == 0) return;
  {
    const QSignalBlocker blocker(PageControl);
    PageControl->setCurrentIndex(--FPage);
  }
  ShowPageHeader(FPage);
  UpdateButtons();
}

// Derives the buttons from FPage and the current selections alone, so it can be called after any
// page change, selection change or refill. Adding and self-assessments need no selection and are
// not touched here.
void TFormQVScorecardPropertiesWizard::UpdateButtons() {
  ButtonBack->setEnabled(FPage > 0);
  ButtonNext->setText(
      TranslatedText(FPage == PageControl->count() - 1 ? SCaptionScorecardWizardFinish : SCaptionScorecardWizardNext).c_str());
  FrameSubjects->ActionRemoveSubject->setEnabled(!FrameSubjects->ListView->selectedItems().isEmpty());
  const bool attendees = !FrameAttendees->ListView->selectedItems().isEmpty();
  FrameAttendees->ActionRemoveAttendee->setEnabled(attendees);
  FrameAttendees->ActionAccess->setEnabled(attendees);
  // Sending mail needs both a selection and registered e-mail entry points.
  FrameAttendees->ActionEmailAttendees->setEnabled(attendees && HasEmailEntryPoints());
}

// The picker is created on first use and kept, so subjects and attendees share one instance.
ICompanyPicker& TFormQVScorecardPropertiesWizard::Picker() {
  if (!FPicker) FPicker = CreateCompanyPicker();
  return *FPicker;
}

// ---- Subjects -------------------------------------------------------------------------------------------

void TFormQVScorecardPropertiesWizard::FillSubjects() {
  QTreeWidget* list = FrameSubjects->ListView;
  // Clearing a list that has a selection would signal a change in the middle of the fill; the
  // buttons are updated once at the end instead.
  const QSignalBlocker blocker(list);
  list->clear();
  for (TQVScorecardSubject* subject : FModel->Subjects()) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::fromStdString(subject->GetName().GetAsString()));
    item->setData(0, WizardObjectRole, QVariant::fromValue<void*>(subject));
  }
  UpdateButtons();
}

// Walks the rows from top to bottom, so the result follows the displayed order and not the order
// in which rows were selected.
std::vector<TQVScorecardSubject*> TFormQVScorecardPropertiesWizard::SelectedSubjects() const {
  std::vector<TQVScorecardSubject*> subjects;
  QTreeWidget* list = FrameSubjects->ListView;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) subjects.push_back(WizardObjectOf<TQVScorecardSubject>(list->topLevelItem(i)));
  return subjects;
}

// A cancelled picker or an empty choice returns before the model is touched, so the page is not
// marked as modified.
void TFormQVScorecardPropertiesWizard::AddSubjects() {
  std::string text;
  if (!Picker().SelectCompaniesOrUsers(cpmPickCompanies, text) || text.empty()) return;
  FModel->AddSubjects(text);
  FillSubjects();
  FrameSubjects->Modified = true;
}

void TFormQVScorecardPropertiesWizard::RemoveSubjects() {
  const std::vector<TQVScorecardSubject*> selected = SelectedSubjects();
  if (selected.empty()) return;
  if (MessageDlg(TranslatedText(SPromptRemoveSubjects), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  try {
    FModel->RemoveSubjects(selected);
  } catch (...) {
    // The removal may have failed after some subjects were already gone. The list is rebuilt to
    // show what is left and the page is marked, then the exception goes on to Run for the message.
    FillSubjects();
    FrameSubjects->Modified = true;
    throw;
  }
  FillSubjects();
  FrameSubjects->Modified = true;
}

// ---- Attendees ------------------------------------------------------------------------------------------

void TFormQVScorecardPropertiesWizard::FillAttendees() {
  QTreeWidget* list = FrameAttendees->ListView;
  const QSignalBlocker blocker(list);
  list->clear();
  // The model supplies the attendees in the order for the chosen column, and each row points to
  // its attendee until the next fill.
  for (TQVScorecardAttendee* attendee : FModel->Attendees(FrameAttendees->SortColumn)) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::fromStdString(attendee->GetFullName()));
    item->setText(1, QString::fromStdString(attendee->GetCompanyName().GetAsString()));
    item->setText(2, QString::fromStdString(FModel->RoleName(*attendee)));
    item->setData(0, WizardObjectRole, QVariant::fromValue<void*>(attendee));
  }
  UpdateButtons();
}

std::vector<TQVScorecardAttendee*> TFormQVScorecardPropertiesWizard::SelectedAttendees() const {
  std::vector<TQVScorecardAttendee*> attendees;
  QTreeWidget* list = FrameAttendees->ListView;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected()) attendees.push_back(WizardObjectOf<TQVScorecardAttendee>(list->topLevelItem(i)));
  return attendees;
}

void TFormQVScorecardPropertiesWizard::BuildAccessMenu() {
  QMenu* menu = FrameAttendees->MenuAccess;
  menu->clear();
  for (const TScorecardAccessEntry& entry : FModel->AccessEntries()) {
    if (entry.Separator) {
      menu->addSeparator();
      continue;
    }
    QAction* action = menu->addAction(QString::fromStdString(entry.Caption));
    action->setData(entry.RoleId);
    // Copied out because the entry exists only during this loop, while the handler runs when the
    // user picks the item.
    const int roleId = entry.RoleId;
    // GrantRole takes an argument and so cannot go through Run; the handler catches exceptions
    // itself.
    connect(action, &QAction::triggered, this, [this, roleId] {
      try {
        GrantRole(roleId);
      } catch (const std::exception& error) {
        MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      }
    });
  }
}

// Roles are looked up by text, so the number is converted first: 7 becomes "7". An unknown role or
// an empty selection changes nothing.
void TFormQVScorecardPropertiesWizard::GrantRole(int roleId) {
  TQVPermissionRole* role = FindScorecardRole(FRules->Roles(), std::to_string(roleId));
  const std::vector<TQVScorecardAttendee*> selected = SelectedAttendees();
  if (role == nullptr || selected.empty()) return;
  FModel->GrantRole(selected, *role);
  // Only the Access column of the selected rows is rewritten. A refill would drop the selection,
  // and the user may want to grant another role to the same rows. When sorted by Access, rows keep
  // their places until the next fill.
  QTreeWidget* list = FrameAttendees->ListView;
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->isSelected())
      list->topLevelItem(i)->setText(2, QString::fromStdString(FModel->RoleName(*WizardObjectOf<TQVScorecardAttendee>(list->topLevelItem(i)))));
  FrameAttendees->Modified = true;
}

void TFormQVScorecardPropertiesWizard::AddAttendees() {
  std::string text;
  Picker().SelectCompaniesOrUsers(cpmPickUsers, text);
  try {
    if (!text.empty()) FModel->AddAttendees(text);
  } catch (...) {
    // Some of the picked users may have been added before the exception, so the list is brought
    // into line with the model first.
    FillAttendees();
    FrameAttendees->Modified = true;
    throw;
  }
  FillAttendees();
  FrameAttendees->Modified = true;
}

void TFormQVScorecardPropertiesWizard::RemoveAttendees() {
  const std::vector<TQVScorecardAttendee*> selected = SelectedAttendees();
  if (selected.empty()) return;
  if (MessageDlg(TranslatedText(SPromptDeleteAttendees), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The pointers in selected and in the old rows may no longer be valid after this call, so the
  // list is rebuilt straight away.
  FModel->RemoveAttendees(selected);
  FillAttendees();
  FrameAttendees->Modified = true;
}

// The dialog reads the current scorecard, and its attendees replace the model's only when it is
// confirmed. It has to stay alive until ReplaceAttendees returns, because the attendees come from
// it.
void TFormQVScorecardPropertiesWizard::SelfAssessments() {
  auto dialog = CreateForm<TFormQVScorecardSelfAssessmentAttendees>(this, *FRules);
  if (!dialog->Execute(FModel->Scorecard())) return;
  FModel->ReplaceAttendees(dialog->GetAttendees());
  FillAttendees();
  FrameAttendees->Modified = true;
}

// Builds the message for the selected attendees and opens the mail form. The page is not marked,
// since nothing in the scorecard is edited here.
void TFormQVScorecardPropertiesWizard::EmailAttendees() {
  const std::vector<TQVScorecardAttendee*> selected = SelectedAttendees();
  if (selected.empty()) return;
  ExecuteSendEmailForm(ScorecardAttendeesEmail(FModel->Scorecard(), selected, &FRules->Roles()));
}

// ---- Metrics --------------------------------------------------------------------------------------------

void TFormQVScorecardPropertiesWizard::FillMetrics() {
  FrameMetrics->FrameMetricWebBrowser->SetMetricDefinitions(FMetricDefinitions);
  if (FMetricDefinitions) FrameMetrics->FrameMetricWebBrowser->ShowMetricDefinitions(FMetricDefinitions);
  QTreeWidget* list = FrameMetrics->ListView;
  // The earlier value is restored at the end instead of false. When Load calls this method the
  // flag stays on for the rest of the load; in a separate call it goes back to off.
  const bool loading = FLoading;
  FLoading = true;
  list->clear();
  if (FMetricDefinitions)
    for (TQVScorecardMetricDefinition* definition : FModel->MetricRows(*FMetricDefinitions)) {
      auto* item = new QTreeWidgetItem(list);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setText(0, QString::fromStdString(definition->GetFieldName().GetAsString()));
      item->setData(0, WizardObjectRole, QVariant::fromValue<void*>(definition));
      // Setting the box emits itemChanged, which would toggle the metric in the model if FLoading
      // were off.
      item->setCheckState(0, FModel->IsMetricChecked(*definition) ? Qt::Checked : Qt::Unchecked);
    }
  FLoading = loading;
}

// The model's call flips the state, so it is made only when box and model disagree. If the box is
// ticked and the model already includes the metric, a call would remove it.
void TFormQVScorecardPropertiesWizard::ToggleMetric(QTreeWidgetItem* item) {
  auto* definition = WizardObjectOf<TQVScorecardMetricDefinition>(item);
  if (!definition) return;
  const bool wanted = item->checkState(0) == Qt::Checked;
  if (FModel->IsMetricChecked(*definition) != wanted) FModel->ToggleMetric(*definition);
  FrameMetrics->Modified = true;
}

// ---- Closing --------------------------------------------------------------------------------------------

void TFormQVScorecardPropertiesWizard::FormCloseQuery(bool& canClose) {
  // There is nothing to ask after Finish, before any Load, or when no page was changed.
  if (ModalResult() == mrOk || !FModel || !AnyPageModified()) return;
  switch (MessageDlg(TranslatedText(SPromptSaveWizardChanges), TMsgDlgType::mtConfirmation,
                     TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel})) {
    case mrYes:
      // Yes checks the current page and applies the general values, as Finish does. A failure
      // keeps the window open with the entries in place.
      try {
        ValidatePage(FPage);
        ApplyGeneral();
      } catch (const std::exception& error) {
        canClose = false;
        MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return;
      }
      // Turns the close into an acceptance, so Execute returns true.
      SetModalResult(mrOk);
      break;
    case mrNo:
      // Subject, attendee and metric edits went to the model when they were made; No skips
      // ApplyGeneral and makes Execute return false.
      SetModalResult(mrCancel);
      break;
    // Cancel, or dismissing the prompt, returns the user to the wizard.
    default:
      canClose = false;
  }
}
