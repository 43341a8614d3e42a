/*
 * Lets the user record a project's award figures, by hand or by accepting suggestions worked out
 * from its items and award details. SetProject builds the model and loads the widgets with
 * FLoading set, so that their change events do not write back. After that EditChanged stores each
 * figure at once and refreshes the texts derived from it, while the award date reaches the project
 * only in Save. The accept methods recompute the figure from the project rather than parsing the
 * displayed text, and the panel texts decide which accept actions are enabled.
 */
#include "client/projects/ui/UnitFrameQVAwardSummary.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitDisplayFormats.h"

namespace {

// Panels start with SNoSuggestion, the same text the accept actions compare against, so they count
// as having no suggestion until a refresh fills them.
QLabel* NewPanel(QWidget* parent, const char* name, const std::string& text = SNoSuggestion) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setObjectName(name);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  label->setMinimumWidth(150);
  label->setFrameShape(QFrame::StyledPanel);
  return label;
}

// Only the calendar day is carried over; any time of day in the value is dropped.
QDate QtDate(TDateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return QDate(year, month, day);
}

}  // namespace

TFrameQVAwardSummary::TFrameQVAwardSummary(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameAwardSummary");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel("<b>Award Summary</b>", this);
  title->setObjectName("LabelHeader");
  auto* text = new QLabel(
      "Enter project-level information about the award. Bidvane may suggest values for some fields based on data "
      "from award details and other project information. You can choose to accept suggested values or enter data "
      "manually.",
      this);
  text->setObjectName("LabelHeaderText");
  text->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(text);

  // The update callbacks read panels that are created further down, so the actions must not be
  // updated before construction has finished.
  ActionList = new TActionList(this, "ActionList");
  ActionAcceptAwardDate = ActionList->AddAction("ActionAcceptAwardDate", "", [this](TAction*) { AcceptSuggestedAwardDate(); });
  ActionAcceptAwardDate->SetHint("Accept Suggested Award Date.");
  ActionAcceptProjectValue = ActionList->AddAction(
      "ActionAcceptProjectValue", "", [this](TAction*) { AcceptSuggestedOriginalProjectValue(); },
      [this](TAction* a) {
        // isHidden tells whether the mark itself was hidden. isVisible would also be false while
        // the whole page is not on screen, and so would enable the action wrongly.
        a->SetEnabled(ImageMultipleCurrencies->isHidden() && PanelSuggestedProjectValue->text() != SNoSuggestion);
      });
  ActionAcceptProjectValue->SetHint("Accept suggested original project value.");
  ActionAcceptTotalAward = ActionList->AddAction(
      "ActionAcceptTotalAward", "", [this](TAction*) { AcceptSuggestedTotalAward(); },
      [this](TAction* a) { a->SetEnabled(PanelSuggestedTotalAward->text() != SNoSuggestion); });
  ActionAcceptTotalAward->SetHint("Accept suggested total award.");
  ActionAcceptImplementedSavings = ActionList->AddAction(
      "ActionAcceptImplementedSavings", "", [this](TAction*) { AcceptSuggestedImplementedSavings(); },
      [this](TAction* a) { a->SetEnabled(PanelSuggestedImplementedSavings->text() != SNoSuggestion); });
  ActionAcceptImplementedSavings->SetHint("Accept suggested implemented savings.");
  ActionAcceptAll = ActionList->AddAction("ActionAcceptAll", "Accept All", [this](TAction*) {
    AcceptSuggestedAwardDate();
    // Implemented savings comes last because its suggestion depends on the original value and
    // total award that the two actions before it may have changed.
    for (TAction* action : {ActionAcceptProjectValue, ActionAcceptTotalAward, ActionAcceptImplementedSavings})
      action->Execute();
  });
  ActionAcceptAll->SetHint("Accept all suggested values.");
  ActionAcceptAll->SetVisible(false);
  ActionAcceptAll->SetEnabled(false);

  auto* grid = new QGridLayout();
  layout->addLayout(grid);
  grid->addWidget(new QLabel("Suggested Value", this), 0, 2);
  grid->addWidget(new QLabel("Recorded Value", this), 0, 4);
  // Panels, edits and actions must all exist before the row table below, which copies their
  // pointers.
  PanelSuggestedAwardDate = NewPanel(this, "PanelSuggestedAwardDate");
  PanelSuggestedProjectValue = NewPanel(this, "PanelSuggestedProjectValue");
  PanelSuggestedTotalAward = NewPanel(this, "PanelSuggestedTotalAward");
  PanelSuggestedImplementedSavings = NewPanel(this, "PanelSuggestedImplementedSavings");
  PanelRecordedSavingsVariance = NewPanel(this, "PanelRecordedSavingsVariance");
  ImageMultipleCurrencies = new QLabel("!", this);
  ImageMultipleCurrencies->setObjectName("ImageMultipleCurrencies");
  ImageMultipleCurrencies->setToolTip("Value cannot be derived due to multiple currencies.");
  ImageMultipleCurrencies->hide();

  DateTimePickerAwardDate = new QDateEdit(this);
  DateTimePickerAwardDate->setObjectName("DateTimePickerAwardDate");
  DateTimePickerAwardDate->setCalendarPopup(true);
  DateTimePickerAwardDate->setToolTip("Award Date...");
  DateTimePickerAwardDate->setMinimumWidth(150);
  // Only a change made by the user counts as choosing a date; dates set by code are masked with
  // FLoading.
  connect(DateTimePickerAwardDate, &QDateEdit::dateChanged, this, [this] {
    if (!FLoading) SetDateChosen(true);
  });

  // The figure edits share one change handler, which tells them apart by pointer. They allow null
  // so that "not recorded" stays distinct from zero.
  auto newEdit = [this](const char* name, const char* hint) {
    auto* edit = new TFloatSpinEdit(this, name);
    edit->SetAllowNulls(true);
    edit->SetIncrement(1);
    edit->setToolTip(hint);
    edit->setMinimumWidth(150);
    edit->OnValueChanged = [this](TFloatSpinEdit* sender) { EditChanged(sender); };
    return edit;
  };
  EditOriginalProjectValue = newEdit("EditOriginalProjectValue", "Original Project Value");
  EditTotalAward = newEdit("EditTotalAward", "Total Award");
  EditImplementedSavings = newEdit("EditImplementedSavings", "Implemented Savings");
  EditProjectedSavings = newEdit("EditProjectedSavings", "Projected Savings");
  EditCostAvoidance = newEdit("EditCostAvoidance", "Cost Avoidance");
  EditContractLength = newEdit("EditContractLength", "Contract Length");

  struct TRow {
    const char* Label;
    const char* Hint;
    // Null in a row that has no suggestion; the same goes for Accept. The layout loop then leaves
    // those grid cells empty.
    QLabel* Suggested;
    TAction* Accept;
    QWidget* Recorded;
  } rows[] = {
      {"Award Date", "Date business was awarded. Users can search by award date.", PanelSuggestedAwardDate,
       ActionAcceptAwardDate, DateTimePickerAwardDate},
      {"Original Project Value",
       "Project value at start of the project. Bidvane suggests the sum of original price * quantity for all lots and "
       "items.",
       PanelSuggestedProjectValue, ActionAcceptProjectValue, EditOriginalProjectValue},
      {"Total Award",
       "Total amount of business awarded for the project. Bidvane suggests the sum of the award details entries.",
       PanelSuggestedTotalAward, ActionAcceptTotalAward, EditTotalAward},
      {"Implemented Savings",
       "Actual amount of savings realized. Bidvane suggests the result value from subtracting the Total Award from "
       "the Original Project Value.",
       PanelSuggestedImplementedSavings, ActionAcceptImplementedSavings, EditImplementedSavings},
      {"Projected Savings", "Estimated savings at start of project.", nullptr, nullptr, EditProjectedSavings},
      {"Savings Variance",
       "Difference between Implemented Savings and Projected Savings. A positive value indicates higher savings than "
       "were orginally projected. A negative value indicates projected savings were not realized.",
       nullptr, nullptr, PanelRecordedSavingsVariance},
      {"Cost Avoidance", "Value of costs that were reduced or eliminated due to a specific aspect of the project.",
       nullptr, nullptr, EditCostAvoidance},
      {"Contract Length", "Length of contract associated with award.", nullptr, nullptr, EditContractLength},
  };
  // Row 0 holds the column headings, so the table starts at 1.
  int r = 1;
  for (const TRow& row : rows) {
    auto* label = new QLabel(row.Label, this);
    label->setToolTip(row.Hint);
    grid->addWidget(label, r, 0);
    auto* info = new QLabel("(i)", this);
    info->setToolTip(row.Hint);
    grid->addWidget(info, r, 1);
    if (row.Suggested) grid->addWidget(row.Suggested, r, 2);
    if (row.Accept) {
      auto* button = new QToolButton(this);
      // The accept actions have no caption, and a tool button shows its action's icon text, so the
      // arrow goes there.
      row.Accept->setIconText(">");
      button->setDefaultAction(row.Accept);
      button->setObjectName(QString::fromStdString("Button" + row.Accept->Name()));
      grid->addWidget(button, r, 3);
    }
    grid->addWidget(row.Recorded, r, 4);
    ++r;
  }
  // These positions depend on the order of the table. Original Project Value is its second entry
  // and so sits in row 2. With eight entries r ends at 9, which puts "months" in row 8 beside
  // Contract Length, the last one. Moving or adding entries means checking both lines.
  grid->addWidget(ImageMultipleCurrencies, 2, 5);
  grid->addWidget(new QLabel("months", this), r - 1, 5);
  layout->addStretch(1);
}

TFrameQVAwardSummary::~TFrameQVAwardSummary() = default;

// Commits typed text first, so that an entry the user has not yet left is included. An empty
// result means null, not zero.
std::optional<double> TFrameQVAwardSummary::EditValue(TFloatSpinEdit* edit) {
  edit->CommitText();
  if (edit->IsNull()) return std::nullopt;
  return edit->Value();
}

void TFrameQVAwardSummary::ShowValue(TFloatSpinEdit* edit, std::optional<double> value) {
  if (value) edit->SetValue(*value);
  else edit->SetNull(true);
}

// Choosing a date removes the prompt text; otherwise Qt would show the prompt instead of the date
// whenever the minimum date is picked. Passing false only resets the flag.
void TFrameQVAwardSummary::SetDateChosen(bool chosen) {
  FDateChosen = chosen;
  if (!chosen) return;
  DateTimePickerAwardDate->setSpecialValueText(QString());
  DateTimePickerAwardDate->setDisplayFormat(QtShortDateDisplayFormat());
}

void TFrameQVAwardSummary::SetProject(TQVProject* project) {
  FProject = project;
  if (!project) return;
  // Must be set before any widget is touched. Otherwise clearing an edit below could reach
  // EditChanged and overwrite the project's figure before it has been read.
  FLoading = true;
  FModel = std::make_unique<TAwardSummaryModel>(*project, project->GetCurrencyFormat(GLocaleDefinitions));
  RefreshSuggestions();
  // The currency mask goes to the money edits only; the contract length is a number of months.
  const std::string mask = FModel->EditMask();
  for (TFloatSpinEdit* edit :
       {EditOriginalProjectValue, EditTotalAward, EditImplementedSavings, EditProjectedSavings, EditCostAvoidance})
    edit->SetFloatFormat(mask);
  for (TFloatSpinEdit* edit : {EditOriginalProjectValue, EditTotalAward, EditImplementedSavings, EditProjectedSavings,
                               EditCostAvoidance, EditContractLength})
    edit->SetNull(true);
  ShowValue(EditOriginalProjectValue, TAwardSummaryModel::ReadFloat(project->GetOriginalValue()));
  ShowValue(EditImplementedSavings, TAwardSummaryModel::ReadFloat(project->GetImplementedSavings()));
  ShowValue(EditProjectedSavings, TAwardSummaryModel::ReadFloat(project->GetProjectedSavings()));
  // The variance is worked out by the model, not from the edits, so it does not matter that some
  // of them are still to be loaded.
  RefreshSavingsVariance();
  ShowValue(EditContractLength, FModel->ReadContractLength());
  TQVEventAward& award = project->GetAward();
  if (award.GetAwardDate().HasValue()) {
    DateTimePickerAwardDate->setDate(QtDate(award.GetAwardDate().GetAsDateTime()));
    SetDateChosen(true);
  } else {
    // The picker's lowest date stands for "no date" and shows the prompt instead.
    DateTimePickerAwardDate->setSpecialValueText(
        QString::fromStdString(TranslatedText("_CSelectDate|Select an Award Date")));
    // Qt shows the special value text only while the date equals the minimum, so both settings are
    // needed for the prompt to appear.
    DateTimePickerAwardDate->setDate(DateTimePickerAwardDate->minimumDate());
    // The flag is what tells Save that the minimum date in the picker is not a real award date.
    FDateChosen = false;
  }
  ShowValue(EditTotalAward, TAwardSummaryModel::ReadFloat(award.GetTotalAward()));
  ShowValue(EditCostAvoidance, TAwardSummaryModel::ReadFloat(award.GetCostAvoidance()));
  FLoading = false;
  // Comes last because the enabled states depend on the panel texts set above.
  ActionList->UpdateActions();
}

// Recomputes every suggestion; today's date is the one offered for the award. Recorded values are
// left alone. Does nothing until a project has been set.
void TFrameQVAwardSummary::RefreshSuggestions() {
  if (!FModel) return;
  PanelSuggestedAwardDate->setText(QString::fromStdString(FormatDateTime(FormatSettings().ShortDateFormat, Date())));
  ImageMultipleCurrencies->setVisible(FModel->MultipleCurrencies());
  PanelSuggestedProjectValue->setText(
      QString::fromStdString(FModel->OriginalValueSuggestion(PanelSuggestedProjectValue->text().toStdString())));
  PanelSuggestedTotalAward->setText(QString::fromStdString(FModel->TotalAwardSuggestion()));
  RefreshImplementedSavings();
}

void TFrameQVAwardSummary::RefreshImplementedSavings() {
  if (FModel) PanelSuggestedImplementedSavings->setText(QString::fromStdString(FModel->ImplementedSavingsSuggestion()));
}

void TFrameQVAwardSummary::RefreshSavingsVariance() {
  if (FModel) PanelRecordedSavingsVariance->setText(QString::fromStdString(FModel->SavingsVarianceText()));
}

// Stores the changed figure at once and refreshes what follows from it: original value and total
// award feed the savings suggestion, implemented and projected savings feed the variance. With 200
// implemented against 250 projected, the variance described in the row's hint is -50.
void TFrameQVAwardSummary::EditChanged(TFloatSpinEdit* edit) {
  if (FLoading || !FProject) return;
  TQVEventAward& award = FProject->GetAward();
  // Reads the edit as it stands, without the CommitText that EditValue performs.
  const std::optional<double> value = edit->IsNull() ? std::nullopt : std::optional<double>(edit->Value());
  if (edit == EditOriginalProjectValue) {
    TAwardSummaryModel::WriteFloat(FProject->GetOriginalValue(), value);
    // The original value belongs to the project, not to the award, so the award has to be marked
    // as modified separately. The same applies to both savings figures and the contract length,
    // but not to total award and cost avoidance, which are the award's own fields.
    FModel->MarkAwardModified();
    RefreshImplementedSavings();
  } else if (edit == EditTotalAward) {
    TAwardSummaryModel::WriteFloat(award.GetTotalAward(), value);
    RefreshImplementedSavings();
  } else if (edit == EditImplementedSavings || edit == EditProjectedSavings) {
    TAwardSummaryModel::WriteFloat(
        edit == EditImplementedSavings ? FProject->GetImplementedSavings() : FProject->GetProjectedSavings(), value);
    FModel->MarkAwardModified();
    RefreshSavingsVariance();
  } else if (edit == EditCostAvoidance) {
    TAwardSummaryModel::WriteFloat(award.GetCostAvoidance(), value);
  } else if (edit == EditContractLength) {
    FModel->WriteContractLength(value);
    FModel->MarkAwardModified();
  }
  ActionList->UpdateActions();
}

// Writes all figures again although EditChanged has stored them already, because EditValue may
// first commit text still being typed.
void TFrameQVAwardSummary::Save() {
  if (!FProject) return;
  TAwardSummaryModel::WriteFloat(FProject->GetOriginalValue(), EditValue(EditOriginalProjectValue));
  TAwardSummaryModel::WriteFloat(FProject->GetImplementedSavings(), EditValue(EditImplementedSavings));
  TAwardSummaryModel::WriteFloat(FProject->GetProjectedSavings(), EditValue(EditProjectedSavings));
  FModel->WriteContractLength(EditValue(EditContractLength));
  TQVEventAward& award = FProject->GetAward();
  TAwardSummaryModel::WriteFloat(award.GetTotalAward(), EditValue(EditTotalAward));
  TAwardSummaryModel::WriteFloat(award.GetCostAvoidance(), EditValue(EditCostAvoidance));
  // Without this test, a project with no award date would be saved with the picker's minimum date.
  if (FDateChosen) {
    const QDate date = DateTimePickerAwardDate->date();
    award.GetAwardDate().SetAsDateTime(EncodeDate(date.year(), date.month(), date.day()));
  } else {
    award.GetAwardDate().Clear();
  }
}

bool TFrameQVAwardSummary::Validate() {
  if (!FProject) return true;
  // The contract length is kept as a named setting that may be absent, in which case there is
  // nothing to check.
  if (TQVEventSetting* setting = FProject->GetSettings().FindByName(SContractLengthSetting)) setting->Validate();
  return true;
}

// Only the picker changes here; Save writes the date to the project. The explicit SetDateChosen is
// needed because the change handler is masked, and because Qt sends no signal when the picker
// already shows today.
void TFrameQVAwardSummary::AcceptSuggestedAwardDate() {
  FLoading = true;
  DateTimePickerAwardDate->setDate(QtDate(Date()));
  FLoading = false;
  SetDateChosen(true);
}

void TFrameQVAwardSummary::AcceptSuggestedOriginalProjectValue() {
  Extended total = 0;
  // Returns without touching the recorded value when the items yield no total.
  if (!FProject || !FProject->GetItemsOriginalValue(total)) return;
  EditOriginalProjectValue->SetValue(static_cast<double>(total));
  // Stores what the edit holds after the value was set, so the project and the display agree. The
  // savings suggestion depends on this figure and is refreshed afterwards.
  TAwardSummaryModel::WriteFloat(FProject->GetOriginalValue(), EditValue(EditOriginalProjectValue));
  RefreshImplementedSavings();
  ActionList->UpdateActions();
}

// Takes the total of the award details held by the project, so rows edited on a details page count
// only once saved there.
void TFrameQVAwardSummary::AcceptSuggestedTotalAward() {
  Extended total = 0;
  if (!FProject || !FProject->GetAward().GetDetailsTotal(total)) return;
  EditTotalAward->SetValue(static_cast<double>(total));
  TAwardSummaryModel::WriteFloat(FProject->GetAward().GetTotalAward(), EditValue(EditTotalAward));
  RefreshImplementedSavings();
  ActionList->UpdateActions();
}

void TFrameQVAwardSummary::AcceptSuggestedImplementedSavings() {
  Extended savings = 0;
  // The order of the tests matters: the project must exist before its value is asked for, and the
  // value must be present before it is read as a number. By the row's hint, an original value of
  // 1000 and a total award of 800 give savings of 200.
  if (!FProject || !FProject->GetOriginalValue().HasValue() ||
      !FProject->GetAward().GetSavings(FProject->GetOriginalValue().GetAsFloat(), savings))
    return;
  EditImplementedSavings->SetValue(static_cast<double>(savings));
  TAwardSummaryModel::WriteFloat(FProject->GetImplementedSavings(), EditValue(EditImplementedSavings));
  // Accepting savings changes the variance, not the savings suggestion, so only the variance text
  // is refreshed.
  RefreshSavingsVariance();
  ActionList->UpdateActions();
}
