/*
 * Walks the user through a company trigger: first the activity and the criterion, then the e-mail
 * participants or the fields to change, then the trigger times. FWizard holds the data and the
 * rules, while the form only shows them: a handler passes the user's choice to FWizard, refills
 * the affected list or page from it and ends in UpdateButtons. Load must come before the dialog is
 * shown, because it supplies FWizard and fills every page. FLoading is shared by the fill methods
 * and the handlers, so that setting a control from code is not taken for a choice. Next on the
 * last page closes with mrOk.
 */
#include "client/suppliers/ui/UnitFormCompanyTriggerWizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/suppliers/UnitCompanyTriggerEditing.h"
#include "client/shell/ui/UnitSMFormUtilities.h"
#include "client/suppliers/ui/UnitFormCompanyTriggerChangeFields.h"
#include "client/suppliers/ui/UnitFormCompanyTriggerScheduleTriggerTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitItemRows.h"

namespace {

std::string WizardText(const char* literal) { return Translate(NsTriggerWizard, literal); }

QTreeWidget* NewList(QWidget* parent, const char* name, const QStringList& columns) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setHeaderLabels(columns);
  // Several rows may be selected by default, which the deletion of times and participants uses;
  // the change-field list narrows this to one row after the call.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->header()->setStretchLastSection(true);
  list->setColumnWidth(0, 260);
  return list;
}

// A row of the times list: the Time column sorts by the span in days, the others as text.
class TTimeItem : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  // Sorted as text, "10 days" would come before "2 hours". The number stored under UserRole puts
  // them right: 2 hours is about 0.083 days and so sorts ahead of 10. FillTimes must set that
  // number for each row.
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    if (column == 0) return data(0, Qt::UserRole).toDouble() < other.data(0, Qt::UserRole).toDouble();
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

// A row of the participant and change-field lists: sorted as case-insensitive text, and the
// wizard's own row number kept beside it.
class TTextItem : public QTreeWidgetItem {
public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
  }
};

// Holds the position of a row in FWizard's own list, which differs from the visible position once
// a column is sorted. The times list does not use this role: it keeps its number in column 1 under
// UserRole.
constexpr int RowRole = Qt::UserRole + 1;

// Gives -1 for no item, which callers must rule out before using it as an index. An item without
// the role would read as 0, so each row of the participant and change-field lists has to set it.
int RowOf(QTreeWidgetItem* item) { return item ? item->data(0, RowRole).toInt() : -1; }

// Rows stay in the wizard's order until a column is clicked; clicking the sorted column again
// reverses it. The choice lives on the list and is applied again after each refill.
void SortLikeBefore(QTreeWidget* list) {
  // The property does not exist until the first header click, and an invalid value therefore means
  // that the wizard's order is kept.
  const QVariant column = list->property("sortColumn");
  if (!column.isValid()) return;
  list->sortItems(column.toInt(), list->property("sortDescending").toBool() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void SortOnHeaderClick(QTreeWidget* list) {
  list->header()->setSectionsClickable(true);
  QObject::connect(list->header(), &QHeaderView::sectionClicked, list, [list](int column) {
    const QVariant before = list->property("sortColumn");
    // Descending only on a repeated click on the same column that was ascending. Clicking column 1
    // three times gives ascending, descending, ascending; a click on column 0 after that starts
    // ascending again.
    const bool descending = before.isValid() && before.toInt() == column && !list->property("sortDescending").toBool();
    list->setProperty("sortColumn", column);
    list->setProperty("sortDescending", descending);
    list->header()->setSortIndicatorShown(true);
    list->header()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    SortLikeBefore(list);
  });
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  return button;
}

}  // namespace

TFormCompanyTriggerWizard::TFormCompanyTriggerWizard(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormCompanyTriggerWizard");
  SetCaption("Company Trigger Wizard");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(640, 520);
  auto* layout = new QVBoxLayout(this);
  Pages = new QStackedWidget(this);
  layout->addWidget(Pages, 1);

  // Page 0: "Type of Activity" and "Trigger Criteria".
  auto* page0 = new QWidget(Pages);
  auto* page0Layout = new QVBoxLayout(page0);
  // Radio buttons exclude one another within the same parent, so two group boxes allow one
  // activity and one criterion to be chosen side by side.
  auto* activity = new QGroupBox("Type of Activity", page0);
  auto* activityLayout = new QVBoxLayout(activity);
  RadioSendEmail = new QRadioButton("Send an E-mail", activity);
  RadioSendEmail->setObjectName("RadioSendEmail");
  RadioSetField = new QRadioButton("Set Field Value", activity);
  RadioSetField->setObjectName("RadioSetField");
  activityLayout->addWidget(RadioSendEmail);
  activityLayout->addWidget(RadioSetField);
  page0Layout->addWidget(activity);
  auto* criteria = new QGroupBox("Trigger Criteria", page0);
  auto* criteriaLayout = new QGridLayout(criteria);
  RadioDate = new QRadioButton("Date", criteria);
  RadioDate->setObjectName("RadioDate");
  RadioCompletion = new QRadioButton("Completion status becomes:", criteria);
  RadioCompletion->setObjectName("RadioCompletion");
  RadioReview = new QRadioButton("Review status becomes:", criteria);
  RadioReview->setObjectName("RadioReview");
  ComboCompletion = new QComboBox(criteria);
  ComboCompletion->setObjectName("ComboCompletion");
  ComboReview = new QComboBox(criteria);
  ComboReview->setObjectName("ComboReview");
  criteriaLayout->addWidget(RadioDate, 0, 0);
  criteriaLayout->addWidget(RadioCompletion, 1, 0);
  criteriaLayout->addWidget(ComboCompletion, 1, 1);
  criteriaLayout->addWidget(RadioReview, 2, 0);
  criteriaLayout->addWidget(ComboReview, 2, 1);
  criteriaLayout->setColumnStretch(1, 1);
  page0Layout->addWidget(criteria);
  page0Layout->addStretch(1);
  Pages->addWidget(page0);

  // Page 1: the to-do page.
  auto* page1 = new QWidget(Pages);
  auto* page1Layout = new QVBoxLayout(page1);
  LabelHeader = new QLabel(page1);
  LabelHeader->setObjectName("LabelHeader");
  QFont bold = LabelHeader->font();
  bold.setBold(true);
  LabelHeader->setFont(bold);
  LabelDescription = new QLabel(page1);
  LabelDescription->setObjectName("LabelDescription");
  LabelDescription->setWordWrap(true);
  page1Layout->addWidget(LabelHeader);
  page1Layout->addWidget(LabelDescription);
  ToDoPages = new QStackedWidget(page1);
  auto* emailPage = new QWidget(ToDoPages);
  auto* emailLayout = new QVBoxLayout(emailPage);
  emailLayout->setContentsMargins(0, 0, 0, 0);
  auto* documentRow = new QHBoxLayout();
  auto* documentLabel = new QLabel("&E-mail Document:", emailPage);
  // The trailing underscore keeps this field apart from the EditEmailDocument method.
  EditEmailDocument_ = new QLineEdit(emailPage);
  EditEmailDocument_->setObjectName("EditEmailDocument");
  EditEmailDocument_->setReadOnly(true);
  documentLabel->setBuddy(EditEmailDocument_);
  ButtonEmailDocument = NewButton(emailPage, "ButtonEmailDocument", "...");
  ButtonEmailDocument->setFixedWidth(32);
  documentRow->addWidget(documentLabel);
  documentRow->addWidget(EditEmailDocument_, 1);
  documentRow->addWidget(ButtonEmailDocument);
  emailLayout->addLayout(documentRow);
  ListParticipants = NewList(emailPage, "ListParticipants", {"Name", "E-mail"});
  emailLayout->addWidget(ListParticipants, 1);
  auto* levels = new QHBoxLayout();
  RadioNoUsers = new QRadioButton("No Company Users", emailPage);
  RadioNoUsers->setObjectName("RadioNoUsers");
  RadioSubscribers = new QRadioButton("Company Email &Subscribers", emailPage);
  RadioSubscribers->setObjectName("RadioSubscribers");
  RadioAllUsers = new QRadioButton("All Company Users", emailPage);
  RadioAllUsers->setObjectName("RadioAllUsers");
  // An explicit group is needed because FillParticipants switches its exclusivity off for a moment
  // to clear all three buttons.
  auto* levelGroup = new QButtonGroup(emailPage);
  for (QRadioButton* radio : {RadioNoUsers, RadioSubscribers, RadioAllUsers}) {
    levelGroup->addButton(radio);
    levels->addWidget(radio);
  }
  levels->addStretch(1);
  emailLayout->addLayout(levels);
  auto* participantButtons = new QHBoxLayout();
  ButtonNewParticipants = NewButton(emailPage, "ButtonNewParticipants", "&New Participant(s)...");
  ButtonDeleteParticipants = NewButton(emailPage, "ButtonDeleteParticipants", "&Delete Participant(s)");
  participantButtons->addWidget(ButtonNewParticipants);
  participantButtons->addWidget(ButtonDeleteParticipants);
  participantButtons->addStretch(1);
  emailLayout->addLayout(participantButtons);
  ToDoPages->addWidget(emailPage);
  auto* fieldsPage = new QWidget(ToDoPages);
  auto* fieldsLayout = new QVBoxLayout(fieldsPage);
  fieldsLayout->setContentsMargins(0, 0, 0, 0);
  ListChangeFields = NewList(fieldsPage, "ListChangeFields", {"Field Name", "Value"});
  // Editing and deleting a change field work on the one current row.
  ListChangeFields->setSelectionMode(QAbstractItemView::SingleSelection);
  fieldsLayout->addWidget(ListChangeFields, 1);
  auto* fieldButtons = new QHBoxLayout();
  ButtonNewField = NewButton(fieldsPage, "ButtonNewField", "&New Field to Change");
  ButtonEditField = NewButton(fieldsPage, "ButtonEditField", "&Edit Field");
  ButtonDeleteField = NewButton(fieldsPage, "ButtonDeleteField", "&Delete Field");
  for (QPushButton* b : {ButtonNewField, ButtonEditField, ButtonDeleteField}) fieldButtons->addWidget(b);
  fieldButtons->addStretch(1);
  fieldsLayout->addLayout(fieldButtons);
  ToDoPages->addWidget(fieldsPage);
  page1Layout->addWidget(ToDoPages, 1);
  Pages->addWidget(page1);

  // Page 2: "Trigger Times".
  auto* page2 = new QWidget(Pages);
  auto* page2Layout = new QVBoxLayout(page2);
  auto* timesHeader = new QLabel("Trigger Times", page2);
  timesHeader->setFont(bold);
  page2Layout->addWidget(timesHeader);
  ListTimes = NewList(page2, "ListTimes", {"Time", "Executed Time", "Enabled?", "Date Field"});
  // Only sets the starting order. Later refills sort by whatever column the header shows at that
  // time.
  ListTimes->sortByColumn(0, Qt::AscendingOrder);
  page2Layout->addWidget(ListTimes, 1);
  auto* timeButtons = new QHBoxLayout();
  ButtonNewTime = NewButton(page2, "ButtonNewTime", "&New Trigger Time...");
  ButtonEditTime = NewButton(page2, "ButtonEditTime", "&Edit Time");
  ButtonDeleteTime = NewButton(page2, "ButtonDeleteTime", "&Delete Time(s)");
  for (QPushButton* b : {ButtonNewTime, ButtonEditTime, ButtonDeleteTime}) timeButtons->addWidget(b);
  timeButtons->addStretch(1);
  page2Layout->addLayout(timeButtons);
  Pages->addWidget(page2);

  auto* buttons = new QHBoxLayout();
  CheckBoxRunTrigger = new QCheckBox("&Run Trigger", this);
  CheckBoxRunTrigger->setObjectName("CheckBoxRunTrigger");
  buttons->addWidget(CheckBoxRunTrigger);
  ButtonSetBackToDefault = NewButton(this, "ButtonSetBackToDefault", "Set Back to Default");
  buttons->addWidget(ButtonSetBackToDefault);
  buttons->addStretch(1);
  ButtonBack = NewButton(this, "ButtonBack", "< Back");
  ButtonNext = NewButton(this, "ButtonNext", "Next >");
  ButtonCancel = NewButton(this, "ButtonCancel", "Cancel");
  ButtonHelp = NewButton(this, "ButtonHelp", "Help");
  for (QPushButton* b : {ButtonBack, ButtonNext, ButtonCancel, ButtonHelp}) buttons->addWidget(b);
  layout->addLayout(buttons);

  // Wraps a member function without parameters so that it runs inside SafeCall. Qt lets a slot
  // take fewer arguments than its signal, which is why the same wrapper also fits
  // itemDoubleClicked below.
  const auto safe = [this](auto f) { return [this, f] { SafeCall(this, [this, f] { (this->*f)(); }); }; };
  connect(ButtonNext, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::Next));
  connect(ButtonBack, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::Back));
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // The page is read at the click, so the help follows the page on show.
  connect(ButtonHelp, &QPushButton::clicked, this, [this] { ShowFormHelp(FWizard.HelpContext(FPage)); });
  connect(ButtonSetBackToDefault, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::SetBackToDefault));
  connect(ButtonNewField, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::NewChangeField));
  connect(ButtonEditField, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::EditChangeField));
  connect(ButtonDeleteField, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::DeleteChangeField));
  connect(ButtonNewTime, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::NewTime));
  connect(ButtonEditTime, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::EditTime));
  connect(ListTimes, &QTreeWidget::itemDoubleClicked, this, safe(&TFormCompanyTriggerWizard::EditTime));
  connect(ButtonDeleteTime, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::DeleteTimes));
  connect(ButtonNewParticipants, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::NewParticipants));
  connect(ButtonDeleteParticipants, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::DeleteParticipants));
  connect(ButtonEmailDocument, &QPushButton::clicked, this, safe(&TFormCompanyTriggerWizard::EditEmailDocument));
  for (QTreeWidget* list : {ListChangeFields, ListTimes, ListParticipants})
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // The participant and change-field lists use this instead of Qt's own sorting, which would order
  // the rows from the start. The times list has Qt's sorting and is left out.
  SortOnHeaderClick(ListParticipants);
  SortOnHeaderClick(ListChangeFields);
  ActionList = new TActionList(this, "ActionList");
  ActionSaveEmails = ActionList->AddAction("ActionSaveEmails", "&Save E-mail(s)", [this](TAction*) { FWizard.SaveParticipants(); });
  // Undo acts on the wizard's participants only, so just that list and its level buttons are
  // filled again.
  ActionUndo = ActionList->AddAction("ActionUndo", "&Undo", [this](TAction*) {
    FWizard.UndoParticipants();
    FillParticipants();
  });
  // itemChanged is emitted for changes made by code as well, including each text and tick that
  // FillParticipants sets, hence the FLoading test first.
  connect(ListParticipants, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (FLoading) return;
    const int row = RowOf(item);
    const auto& rows = FWizard.Participants();
    // The row number comes from the last fill, so it is checked against the wizard's present list
    // before it is used as an index.
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const bool wanted = item->checkState(0) == Qt::Checked;
    const bool now = rows[static_cast<size_t>(row)].Check == TCompanyTriggerWizard::wkChecked;
    // The signal does not say what changed, so the tick is compared with the wizard's state and an
    // unchanged one is not toggled. A grey row is neither ticked nor clear and is passed on in
    // either case.
    if (wanted != now || rows[static_cast<size_t>(row)].Check == TCompanyTriggerWizard::wkGrey) FWizard.ToggleParticipant(row);
    // The list is filled again once the view is done with the clicked item.
    DeferRebuild(this, [this] { FillParticipants(); });
  });
  connect(ListParticipants, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    const int row = RowOf(item);
    if (row < 0) return;
    FWizard.ToggleParticipant(row);
    FillParticipants();
  });
  // The values 0, 1 and 2 are the same ones that FillParticipants compares with ActorLevel. The
  // list is filled again so that it shows the participants as the wizard has them under the new
  // level.
  const auto level = [this](int value) {
    if (FLoading) return;
    FWizard.SetActorLevel(value);
    FillParticipants();
  };
  connect(RadioNoUsers, &QRadioButton::clicked, this, [level] { level(0); });
  connect(RadioSubscribers, &QRadioButton::clicked, this, [level] { level(1); });
  connect(RadioAllUsers, &QRadioButton::clicked, this, [level] { level(2); });
  const auto activityChosen = [this](TCompanyTriggerWizard::TActivity a) {
    if (FLoading) return;
    FWizard.SetActivity(a);
    UpdateButtons();
  };
  connect(RadioSendEmail, &QRadioButton::clicked, this, [activityChosen] { activityChosen(TCompanyTriggerWizard::waSendEmail); });
  connect(RadioSetField, &QRadioButton::clicked, this, [activityChosen] { activityChosen(TCompanyTriggerWizard::waSetField); });
  // Fills the whole page instead of only updating the buttons, because the two status combos are
  // enabled according to the criterion.
  const auto criterionChosen = [this](TCompanyTriggerWizard::TCriterion c) {
    if (FLoading) return;
    FWizard.SetCriterion(c);
    FillPage0();
  };
  connect(RadioDate, &QRadioButton::clicked, this, [criterionChosen] { criterionChosen(TCompanyTriggerWizard::wcDate); });
  connect(RadioCompletion, &QRadioButton::clicked, this, [criterionChosen] { criterionChosen(TCompanyTriggerWizard::wcCompletion); });
  connect(RadioReview, &QRadioButton::clicked, this, [criterionChosen] { criterionChosen(TCompanyTriggerWizard::wcReview); });
  // activated is emitted for a choice by the user and not for setCurrentIndex, so no FLoading test
  // is needed here or for ComboReview.
  connect(ComboCompletion, &QComboBox::activated, this, [this](int index) {
    FWizard.SetCompletionIndex(index);
    UpdateButtons();
  });
  connect(ComboReview, &QComboBox::activated, this, [this](int index) {
    FWizard.SetReviewIndex(index);
    UpdateButtons();
  });
  connect(CheckBoxRunTrigger, &QCheckBox::clicked, this, [this](bool checked) {
    FWizard.SetRunTrigger(checked);
    UpdateButtons();
  });
  // Comes after the resize at the top, so that a stored placement wins over the default size.
  SaveRestoreFormPlacement(this, "r");
  FPlacementRestored = true;
}

TFormCompanyTriggerWizard::~TFormCompanyTriggerWizard() {
  try {
    // Written only when the placement was read before. An exception leaving a destructor would end
    // the program, so a failure here is swallowed.
    if (FPlacementRestored) SaveRestoreFormPlacement(this, "w");
  } catch (...) {
  }
}

bool TFormCompanyTriggerWizard::Execute(const std::string& actorsXml, const std::string& triggerXml,
                                        const std::string& companyXml, const std::string& definitionsXml) {
  Load(actorsXml, triggerXml, companyXml, definitionsXml);
  return ShowModal() == mrOk;
}

void TFormCompanyTriggerWizard::Load(const std::string& actorsXml, const std::string& triggerXml,
                                     const std::string& companyXml, const std::string& definitionsXml) {
  // Kept for NewTime and EditTime, which pass it on to the schedule dialog. When it is empty, that
  // dialog looks the definitions up itself.
  FDefinitionsXml = definitionsXml;
  FWizard.Load(actorsXml, triggerXml, companyXml, definitionsXml);
  SetCaption(FWizard.Caption());
  FLoading = true;
  ComboCompletion->clear();
  // The row is exchanged with FWizard as a plain number through CompletionIndex and
  // SetCompletionIndex, so this order must match the wizard's.
  for (const char* literal : {SWizardCompletionAssigned, SWizardCompletionSaved, SWizardCompletionSubmitted})
    ComboCompletion->addItem(Q(WizardText(literal)));
  ComboReview->clear();
  // The same holds here for ReviewIndex and SetReviewIndex.
  for (const char* literal : {SWizardReviewVerified, SWizardReviewUnverified, SWizardReviewRejected})
    ComboReview->addItem(Q(WizardText(literal)));
  FLoading = false;
  ShowAll();
}

// Once FWizard has reverted, every list is out of date, and ShowAll refills them all and returns
// to the first page.
void TFormCompanyTriggerWizard::SetBackToDefault() {
  FWizard.Revert();
  ShowAll();
}

// The fill methods each call UpdateButtons while FPage may still be the page of an earlier
// display. ShowPage comes last, so the buttons end up right for page 0.
void TFormCompanyTriggerWizard::ShowAll() {
  FillPage0();
  FillParticipants();
  FillChangeFields();
  FillTimes();
  EditEmailDocument_->setText(Q(FWizard.Subject()));
  ShowPage(0);
}

void TFormCompanyTriggerWizard::FillPage0() {
  FLoading = true;
  RadioSendEmail->setChecked(FWizard.Activity() == TCompanyTriggerWizard::waSendEmail);
  RadioSetField->setChecked(FWizard.Activity() == TCompanyTriggerWizard::waSetField);
  RadioDate->setChecked(FWizard.Criterion() == TCompanyTriggerWizard::wcDate);
  RadioCompletion->setChecked(FWizard.Criterion() == TCompanyTriggerWizard::wcCompletion);
  RadioReview->setChecked(FWizard.Criterion() == TCompanyTriggerWizard::wcReview);
  // A status combo is open only while its own criterion is chosen; with the date criterion both
  // are disabled.
  ComboCompletion->setEnabled(FWizard.Criterion() == TCompanyTriggerWizard::wcCompletion);
  ComboReview->setEnabled(FWizard.Criterion() == TCompanyTriggerWizard::wcReview);
  ComboCompletion->setCurrentIndex(FWizard.CompletionIndex());
  ComboReview->setCurrentIndex(FWizard.ReviewIndex());
  CheckBoxRunTrigger->setChecked(FWizard.RunTrigger());
  FLoading = false;
  UpdateButtons();
}

// Deletes and rebuilds all rows, so item pointers from before the call are invalid and the
// selection is lost. The ticks and the level buttons come from FWizard alone, which also puts back
// a tick that the wizard did not take over.
void TFormCompanyTriggerWizard::FillParticipants() {
  FLoading = true;
  ListParticipants->clear();
  int index = 0;
  for (const TCompanyTriggerWizard::TParticipantRow& row : FWizard.Participants()) {
    auto* item = new TTextItem(ListParticipants);
    // Numbered in the wizard's order, before any sorting. If row 3 is later sorted to the top, it
    // still answers 3 to RowOf.
    item->setData(0, RowRole, index++);
    item->setText(0, Q(row.Name));
    item->setText(1, Q(row.Email));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(0, row.Check == TCompanyTriggerWizard::wkGrey      ? Qt::PartiallyChecked
                           : row.Check == TCompanyTriggerWizard::wkChecked ? Qt::Checked
                                                                           : Qt::Unchecked);
    if (row.Check == TCompanyTriggerWizard::wkGrey) item->setForeground(0, QBrush(Qt::gray));
  }
  SortLikeBefore(ListParticipants);
  // No level (after Undo) leaves every radio clear.
  for (QRadioButton* radio : {RadioNoUsers, RadioSubscribers, RadioAllUsers})
    if (radio->group()) radio->group()->setExclusive(FWizard.ActorLevel() >= 0);
  // In an exclusive group Qt ignores unticking the checked button. With a level of -1 the group is
  // not exclusive at this point, so all three calls clear their button; with level 1 only the
  // middle one stays on.
  RadioNoUsers->setChecked(FWizard.ActorLevel() == 0);
  RadioSubscribers->setChecked(FWizard.ActorLevel() == 1);
  RadioAllUsers->setChecked(FWizard.ActorLevel() == 2);
  // Exclusivity comes back at once, so that the next click again leaves a single button on.
  for (QRadioButton* radio : {RadioNoUsers, RadioSubscribers, RadioAllUsers})
    if (radio->group()) radio->group()->setExclusive(true);
  FLoading = false;
  UpdateButtons();
}

// Needs no FLoading, as no handler listens for item changes in this list.
void TFormCompanyTriggerWizard::FillChangeFields() {
  ListChangeFields->clear();
  int index = 0;
  for (const TXMLNode& field : FWizard.ChangeFields()) {
    auto* item = new TTextItem(ListChangeFields);
    item->setData(0, RowRole, index++);
    item->setText(0, Q(field.GetAttribute("name")));
    item->setText(1, Q(field.GetAttribute("value")));
  }
  SortLikeBefore(ListChangeFields);
  UpdateButtons();
}

void TFormCompanyTriggerWizard::FillTimes() {
  ListTimes->clear();
  // With sorting on, a row could move as soon as its texts are set, and the list would be sorted
  // again for each one. It is switched back on after the loop, which sorts once by the column and
  // direction in the header.
  ListTimes->setSortingEnabled(false);
  const std::vector<TCompanyTriggerWizard::TTimeRow> rows = FWizard.Times();
  for (size_t i = 0; i < rows.size(); ++i) {
    const TCompanyTriggerWizard::TTimeRow& row = rows[i];
    auto* item = new TTimeItem(ListTimes);
    Extended days = 0;
    TryStrToFloatDot(row.Time.GetAttribute("timespan"), days);
    item->setData(0, Qt::UserRole, static_cast<double>(days));
    // Column 0 already uses UserRole for the sort value, so the wizard's row number is kept in
    // column 1. EditTime and DeleteTimes read it from there.
    item->setData(1, Qt::UserRole, static_cast<int>(i));
    item->setText(0, Q(row.Text));
    item->setText(1, Q(row.Executed));
    item->setText(2, Q(row.Enabled));
    item->setText(3, Q(row.Field));
  }
  ListTimes->setSortingEnabled(true);
  // Only the two middle columns are fitted: the first has its fixed width and the last one
  // stretches.
  for (int column = 1; column < 3; ++column) ListTimes->resizeColumnToContents(column);
  UpdateButtons();
}

// Works out the button states from FPage, FWizard and the selections, without any memory of its
// own. It has to run after a change to any of these, which is why the fill methods and ShowPage
// end with it.
void TFormCompanyTriggerWizard::UpdateButtons() {
  const bool last = FPage == FWizard.LastPage();
  ButtonBack->setEnabled(FPage > 0);
  ButtonNext->setText(Q(WizardText(last ? SCaptionFinish : SCaptionNext)));
  // Next is open on the earlier pages, but as Finish it needs a change. An existing trigger that
  // was only looked through can be left by Cancel alone.
  ButtonNext->setEnabled(!last || FWizard.Changed());
  ButtonNewField->setEnabled(FWizard.MayAddChangeField());
  ButtonEditField->setEnabled(!ListChangeFields->selectedItems().isEmpty());
  ButtonDeleteField->setEnabled(!ListChangeFields->selectedItems().isEmpty());
  // The schedule dialog takes one element, so editing needs exactly one row, while deleting
  // accepts several.
  ButtonEditTime->setEnabled(ListTimes->selectedItems().size() == 1);
  ButtonDeleteTime->setEnabled(!ListTimes->selectedItems().isEmpty());
  QTreeWidgetItem* participant = ListParticipants->currentItem();
  ButtonDeleteParticipants->setEnabled(participant &&
                                       FWizard.MayDeleteParticipant(RowOf(participant)));
}

// Sets FPage first, since UpdateButtons and the fill methods called from here depend on it.
void TFormCompanyTriggerWizard::ShowPage(int page) {
  FPage = page;
  Pages->setCurrentIndex(page);
  if (page == 1) {
    const bool email = FWizard.Activity() == TCompanyTriggerWizard::waSendEmail;
    if (email) {
      // The choices on page 0 may have changed since the last visit, so the ticks are worked out
      // anew each time the page is entered, whether by Next or by Back. The list must be filled
      // after this, not before.
      FWizard.RecomputeChecks();
      FillParticipants();
    }
    // Row 0 is the e-mail page and row 1 the page with the fields to change, in the order the
    // constructor added them.
    ToDoPages->setCurrentIndex(email ? 0 : 1);
    LabelHeader->setText(Q(WizardText(email ? SHeaderSendEmail : SHeaderChangeFields)));
    LabelDescription->setText(Q(WizardText(email ? SCaptionSendEmail : SCaptionChangeFields)));
  }
  UpdateButtons();
}

void TFormCompanyTriggerWizard::Next() {
  if (FPage == FWizard.LastPage()) {
    SetModalResult(mrOk);
    return;
  }
  try {
    // Refuses by raising EQuarnelError, whose text is shown as a plain notice while the page
    // stays. Other exceptions pass through to the SafeCall around this method.
    FWizard.CheckLeavePage(FPage);
  } catch (const EQuarnelError& notice) {
    MessageDlg(notice.what(), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
    return;
  }
  ShowPage(FPage + 1);
}

// Going back runs no check, so a page may be left in this direction with incomplete entries.
void TFormCompanyTriggerWizard::Back() {
  if (FPage > 0) ShowPage(FPage - 1);
}

void TFormCompanyTriggerWizard::NewChangeField() {
  if (!FWizard.MayAddChangeField()) return;
  TFormCompanyTriggerChangeFields dialog(this);
  // An empty element text makes the dialog start a new element. The candidates travel as XML text,
  // so the dialog works on its own copy.
  if (!dialog.Execute({}, FWizard.ChangeFieldCandidates().Xml())) return;
  // -1 stands for no existing row; EditChangeField passes the row it replaces.
  FWizard.SetChangeField(LoadXML(dialog.GetChangeFieldXml()), -1);
  FillChangeFields();
}

void TFormCompanyTriggerWizard::EditChangeField() {
  QTreeWidgetItem* item = ListChangeFields->currentItem();
  if (!item) return;
  const int index = RowOf(item);
  TFormCompanyTriggerChangeFields dialog(this);
  // The field is handed over as text, so nothing in FWizard changes when the dialog is cancelled.
  if (!dialog.Execute(FWizard.ChangeFields()[static_cast<size_t>(index)].Xml(), FWizard.ChangeFieldCandidates().Xml())) return;
  FWizard.SetChangeField(LoadXML(dialog.GetChangeFieldXml()), index);
  FillChangeFields();
}

void TFormCompanyTriggerWizard::DeleteChangeField() {
  QTreeWidgetItem* item = ListChangeFields->currentItem();
  if (!item) return;
  // Anything but a clear yes keeps the field, including closing the prompt.
  if (MessageDlg(WizardText(SPromptDeleteChangeField), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  FWizard.DeleteChangeField(RowOf(item));
  FillChangeFields();
}

void TFormCompanyTriggerWizard::NewTime() {
  TFormCompanyTriggerScheduleTriggerTime dialog(this);
  if (!dialog.Execute({}, FDefinitionsXml)) return;
  // The empty node says that there is no earlier time to replace.
  FWizard.SetTime(LoadXML(dialog.GetTriggerTimeXml()), TXMLNode());
  FillTimes();
}

void TFormCompanyTriggerWizard::EditTime() {
  const QList<QTreeWidgetItem*> selected = ListTimes->selectedItems();
  if (selected.size() != 1) return;
  // The list is normally sorted, so the visible position is no use as an index. If the wizard's
  // time 2 stands at the top, its item still holds 2. The node itself is kept, because SetTime
  // below needs it to know which time is being replaced.
  const TXMLNode edited = FWizard.Times()[static_cast<size_t>(selected.first()->data(1, Qt::UserRole).toInt())].Time;
  TFormCompanyTriggerScheduleTriggerTime dialog(this);
  if (!dialog.Execute(edited.Xml(), FDefinitionsXml)) return;
  FWizard.SetTime(LoadXML(dialog.GetTriggerTimeXml()), edited);
  FillTimes();
}

void TFormCompanyTriggerWizard::DeleteTimes() {
  const QList<QTreeWidgetItem*> selected = ListTimes->selectedItems();
  if (selected.isEmpty()) return;
  if (MessageDlg(WizardText(SPromptDeleteTriggerTime), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  // The numbers in the items fit this list because each change to the times is followed by
  // FillTimes. A new way of changing them has to do the same.
  const std::vector<TCompanyTriggerWizard::TTimeRow> rows = FWizard.Times();
  std::vector<TXMLNode> times;
  // All nodes are collected before anything is deleted. Deleting one by one by number would shift
  // the later ones: with rows 1 and 3 selected, the old row 3 would be row 2 after the first
  // deletion.
  for (QTreeWidgetItem* item : selected) times.push_back(rows[static_cast<size_t>(item->data(1, Qt::UserRole).toInt())].Time);
  FWizard.DeleteTimes(times);
  FillTimes();
}

void TFormCompanyTriggerWizard::NewParticipants() {
  std::string users;
  // Leaves the participants untouched when the picker returns false.
  if (!CreateCompanyPicker()->SelectCompaniesOrUsers(cpmPickUsers, users)) return;
  FWizard.AddParticipants(users);
  FillParticipants();
}

void TFormCompanyTriggerWizard::DeleteParticipants() {
  std::vector<int> rows;
  // The wizard gets all row numbers in one call, counted in its own order and not in the sorted
  // one. They follow the selection and need not be ascending.
  for (QTreeWidgetItem* item : ListParticipants->selectedItems()) rows.push_back(RowOf(item));
  if (rows.empty()) return;
  if (MessageDlg(WizardText(SPromptDeleteActor), TMsgDlgType::mtConfirmation, mbYesNo) != mrYes) return;
  FWizard.DeleteParticipants(rows);
  FillParticipants();
}

void TFormCompanyTriggerWizard::EditEmailDocument() {
  // The date criterion uses another template type than the two status criteria. The same number
  // goes into the request and to the editor, so both must keep using this one variable.
  const int templateType = FWizard.Criterion() == TCompanyTriggerWizard::wcDate ? 15 : 18;
  TXMLNode document = FWizard.Trigger().SelectSingleNode("qn:emaildocument");
  std::string fieldXml;
  if (document && GQuarnelServer) {
    const TXMLNode emailTemplate = GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(
        "<qn:emailtemplate xmlns:qn=\"quarnel-node-2.2\" emailtemplatetypeid=\"" + std::to_string(templateType) + "\" />"));
    if (emailTemplate) fieldXml = emailTemplate.GetAttribute("fieldxml");
    document.SetAttribute("fieldxml", fieldXml);
  }
  // The editor works on a parsed copy, so its changes reach FWizard only through SetEmailDocument.
  // Without a document it starts from a null node, which the editor may fill.
  TXMLNode edited = document ? LoadXML(document.Xml()) : TXMLNode();
  // The leading colons pick the global function; without them the name would mean this method. The
  // second test covers an editor that was accepted but left no document.
  if (!::EditEmailDocument(TXMLNode(), edited, templateType, fieldXml) || !edited) return;
  FWizard.SetEmailDocument(edited);
  // The subject is read back from FWizard, so the box shows what the wizard now holds.
  EditEmailDocument_->setText(Q(FWizard.Subject()));
  UpdateButtons();
}
