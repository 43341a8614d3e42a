/*
 * Shows a project's award details in a grid and writes the edited rows back through a model.
 * TAwardDetailsGridHelper copies model rows into the grid and reads them back for sorting, saving
 * and totals, so until a save the grid cells hold the newest values. The frame handles cell edits:
 * an amount is unformatted when its editor opens, filtered key by key, then reformatted on accept,
 * after which the total is refreshed. Anything that refills the grid has to save first, because
 * filling reloads every row from the model.
 */
#include "client/projects/ui/UnitFrameQVAwardDetails.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QChildEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitNextGrid.h"

namespace {

// The Award Amount editor takes a digit or the decimal separator only while its text still reads
// as a number; the copy, paste and cut keys, Tab and Backspace pass, other characters are dropped.
class TAmountKeyFilter : public QObject {
public:
  // Both callbacks are asked at event time because the filter is made before there is a project,
  // and each new project brings a new model with its own separator.
  TAmountKeyFilter(QObject* parent, std::function<char()> separator, std::function<bool()> editingAmount)
      : QObject(parent), FSeparator(std::move(separator)), FEditingAmount(std::move(editingAmount)) {}

  // Serves two kinds of object: the grid's viewport, where it waits for editors to appear, and
  // each line edit found there, where it judges key presses. Returning true swallows the event;
  // false lets it go on.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // ChildPolished is used rather than ChildAdded because Qt sends the latter while the child may
    // still be under construction, when the cast to QLineEdit would fail.
    if (event->type() == QEvent::ChildPolished) {
      auto* added = static_cast<QChildEvent*>(event)->child();
      if (auto* edit = qobject_cast<QLineEdit*>(added)) {
        // The answer is stamped on the editor itself, so later changes of the shared flag do not
        // alter how this editor treats its keys.
        edit->setProperty("AwardAmountEditor", FEditingAmount());
        edit->installEventFilter(this);
      }
      return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || !edit->property("AwardAmountEditor").toBool()) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut))
      return false;
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backspace || key->text().isEmpty()) return false;
    const QString text = key->text();
    // Text longer than one character or outside ASCII is swallowed here, which also makes the
    // narrowing to char further down lossless.
    if (text.size() != 1 || text[0].unicode() > 127) return true;
    // Return, Enter and Escape end the edit as in any other cell.
    if (text[0].unicode() < 0x20) return false;
    const std::string typed = edit->text().toStdString();
    // The result is negated because the helper says whether the key is allowed, while the filter
    // must say whether to block it.
    return !AwardAmountKeyAllowed(typed, static_cast<char>(text[0].unicode()), FSeparator());
  }

private:
  std::function<char()> FSeparator;
  std::function<bool()> FEditingAmount;
};

}  // namespace

// Columns must be added in the order of the Col enum, since those values are used as column
// indexes everywhere else.
TAwardDetailsGridHelper::TAwardDetailsGridHelper(TNextGrid* grid) : FGrid(grid) {
  FGrid->AddColumn(TNxColumnKind::ckCheckBox, "ColumnCheckBox", "", 24);
  FGrid->AddColumn(TNxColumnKind::ckText, "ColumnCompany", "Company", 140);
  FGrid->AddColumn(TNxColumnKind::ckText, "ColumnAttendee", "Attendee", 140);
  FGrid->AddColumn(TNxColumnKind::ckText, "ColumnAccess", "Access", 110);
  FGrid->AddColumn(TNxColumnKind::ckText, "ColumnAmountAwarded", "Award Amount", 110);
  FGrid->AddColumn(TNxColumnKind::ckText, "ColumnComments", "Comments", 200);
  for (int c : {ColCompany, ColAttendee, ColAccess}) FGrid->SetColumnReadOnly(c, true);
  FGrid->SetColumnRightAligned(ColAmount, true);
  FGrid->OnHeaderClick = [this](TNextGrid*, int column) { SortBy(column); };
}

// Replaces the model, so cells not yet saved for the previous project are lost. A null project
// drops the model and leaves an empty grid.
void TAwardDetailsGridHelper::SetProject(TQVProject* project, TAttendeeRoleLookup roles) {
  FProject = project;
  FModel = project ? std::make_unique<TAwardDetailsModel>(*project, std::move(roles),
                                                          project->GetCurrencyFormat(GLocaleDefinitions))
                   : nullptr;
  Fill(false);
}

// Rebuilds the rows from the model, overwriting whatever the cells held. FRowAttendees and the
// grid rows run in parallel: entry i is the attendee shown in row i.
void TAwardDetailsGridHelper::Fill(bool showAll) {
  FGrid->ClearRows();
  FRowAttendees.clear();
  if (!FModel) return;
  FRowAttendees = FModel->RowAttendees(showAll);
  for (std::size_t i = 0; i < FRowAttendees.size(); ++i) {
    FGrid->AddRow();
    RefreshRow(static_cast<int>(i));
  }
  // Sorting reads the cells back, so it can run only once every row is filled. It reapplies the
  // last chosen column, keeping the user's order across refills.
  SortBy(FSortColumn);
  if (FGrid->RowCount() > 0) FGrid->SelectCell(ColCompany, 0);
}

// Reloads one row from the model, discarding unsaved edits in it. A row outside the list is
// ignored.
void TAwardDetailsGridHelper::RefreshRow(int row) {
  TQVEventAttendee* attendee = GetRowAttendee(row);
  if (!attendee || !FModel) return;
  const TAwardDetailRow loaded = FModel->LoadRow(*attendee);
  FGrid->SetAsBoolean(ColCheckBox, row, loaded.Ticked);
  FGrid->SetCell(ColCompany, row, attendee->GetCompanyName().GetAsString());
  FGrid->SetCell(ColAttendee, row, attendee->GetDisplayName(false));
  FGrid->SetCell(ColAccess, row, FModel->RoleName(*attendee));
  FGrid->SetCell(ColAmount, row, loaded.AmountText);
  FGrid->SetCell(ColComments, row, loaded.Comment);
}

TQVEventAttendee* TAwardDetailsGridHelper::GetRowAttendee(int row) const {
  if (row < 0 || row >= static_cast<int>(FRowAttendees.size())) return nullptr;
  return FRowAttendees[row];
}

// Takes tick, amount and comment from the cells, not from the model, so unsaved edits are
// included. Amounts stay as text.
std::vector<TAwardDetailRow> TAwardDetailsGridHelper::Rows() const {
  std::vector<TAwardDetailRow> rows;
  for (int r = 0; r < static_cast<int>(FRowAttendees.size()); ++r)
    rows.push_back({FRowAttendees[r], FGrid->AsBoolean(ColCheckBox, r), FGrid->Cell(ColAmount, r),
                    FGrid->Cell(ColComments, r)});
  return rows;
}

void TAwardDetailsGridHelper::SaveRows() {
  if (FModel) FModel->SaveRows(Rows());
}

// Orders rows ascending; there is no reversed order on a second click. The column is remembered
// even without a model and applies at the next fill. Rows with equal keys keep their present
// order, so sorting by Attendee and then by Company leaves attendees ordered within each company.
void TAwardDetailsGridHelper::SortBy(int column) {
  FSortColumn = column;
  if (!FModel) return;
  std::vector<TAwardDetailRow> rows = Rows();
  const char separator = FModel->DecimalSeparator();
  std::stable_sort(rows.begin(), rows.end(), [&](const TAwardDetailRow& a, const TAwardDetailRow& b) {
    switch (column) {
      case ColAttendee: return TAwardDetailsModel::CompareAttendee(*a.Attendee, *b.Attendee) < 0;
      case ColAccess: return LowerCase(FModel->RoleName(*a.Attendee)) < LowerCase(FModel->RoleName(*b.Attendee));
      // Amounts are compared as numbers: 900 comes before 1000, although as text "1000" would come
      // first.
      case ColAmount: {
        bool digits = false;
        return CompareAwardAmounts(ParseAwardAmount(a.AmountText, separator, digits),
                                   ParseAwardAmount(b.AmountText, separator, digits)) < 0;
      }
      case ColCompany: return TAwardDetailsModel::CompareCompany(*a.Attendee, *b.Attendee) < 0;
      // For the check box and comment columns no row precedes another, so the stable sort leaves
      // the order as it is.
      default: return false;
    }
  });
  // Attendee and cells are rewritten together to keep them parallel. RefreshRow would not do here,
  // as it would replace unsaved edits with model values.
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    FRowAttendees[r] = rows[r].Attendee;
    FGrid->SetAsBoolean(ColCheckBox, r, rows[r].Ticked);
    FGrid->SetCell(ColCompany, r, rows[r].Attendee->GetCompanyName().GetAsString());
    FGrid->SetCell(ColAttendee, r, rows[r].Attendee->GetDisplayName(false));
    FGrid->SetCell(ColAccess, r, FModel->RoleName(*rows[r].Attendee));
    FGrid->SetCell(ColAmount, r, rows[r].AmountText);
    FGrid->SetCell(ColComments, r, rows[r].Comment);
  }
}

TFrameQVAwardDetails::TFrameQVAwardDetails(QWidget* parent) : TQuarnelFrame(parent) {
  setObjectName("FrameAwardDetails");
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel("<b>Award Details</b>", this);
  auto* text =
      new QLabel("Check attendees or enter award amounts to denote participants who were awarded business.", this);
  text->setWordWrap(true);
  layout->addWidget(title);
  layout->addWidget(text);
  ActionList = new TActionList(this, "ActionList");
  ActionToggleQualifiedBidders = ActionList->AddAction(
      "ActionToggleQualifiedBidders", "&Show All Bidder Attendees",
      [this](TAction*) { ActionToggleQualifiedBiddersExecute(); }, [this](TAction* a) { a->SetChecked(FShowAll); });
  auto* toolbar = new QHBoxLayout();
  auto* button = new QToolButton(this);
  button->setObjectName("ButtonToggleQualifiedBidders");
  button->setDefaultAction(ActionToggleQualifiedBidders);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  toolbar->addWidget(button);
  toolbar->addStretch(1);
  layout->addLayout(toolbar);

  Grid = new TNextGrid(this, "Grid");
  Grid->setMinimumHeight(200);
  Helper = std::make_unique<TAwardDetailsGridHelper>(Grid);
  layout->addWidget(Grid, 1);
  // Opens the editor on the plain number instead of the formatted text: a cell showing 1,250.00
  // that parses to 1250 starts as 1250. Text without a number is offered unchanged.
  Grid->OnBeforeEdit = [this](TNextGrid*, int column, int row, bool&) {
    if (column != TAwardDetailsGridHelper::ColAmount || !Helper->Model()) return;
    bool digits = false;
    const std::string cell = Grid->Cell(column, row);
    const Extended amount = ParseAwardAmount(cell, Helper->Model()->DecimalSeparator(), digits);
    Grid->SetEditorStartText(digits ? FloatToStr(amount) : cell);
    // Has to be set before the editor is polished, because that is when the key filter reads it.
    FEditingAmount = true;
  };
  // Installed on the viewport because Qt item views parent their cell editors to it, not to the
  // view.
  Grid->viewport()->installEventFilter(
      new TAmountKeyFilter(
          this, [this] { return Helper->Model() ? Helper->Model()->DecimalSeparator() : '.'; },
          [this] { return FEditingAmount; }));
  Grid->OnSelectCell = [this](TNextGrid*, int, int) { FEditingAmount = false; };
  // The value comes by reference, so AmountEdited can replace the typed text before the grid goes
  // on with it.
  Grid->OnEditAccept = [this](TNextGrid*, int column, int row, std::string& value, bool&) {
    if (column == TAwardDetailsGridHelper::ColAmount) AmountEdited(row, value);
  };
  Grid->OnAfterEdit = [this](TNextGrid*, int column, int) {
    FEditingAmount = false;
    if (column == TAwardDetailsGridHelper::ColCheckBox || column == TAwardDetailsGridHelper::ColAmount) RefreshTotal();
  };

  auto* footer = new QHBoxLayout();
  footer->addStretch(1);
  footer->addWidget(new QLabel("Total Award:", this));
  LabelTotalAwardAmountValue = new QLabel(SNoSuggestion, this);
  LabelTotalAwardAmountValue->setObjectName("LabelTotalAwardAmountValue");
  footer->addWidget(LabelTotalAwardAmountValue);
  layout->addLayout(footer);
}

TFrameQVAwardDetails::~TFrameQVAwardDetails() = default;

// A parsed amount is reformatted and ticks the row, since an amount implies an award. Text without
// a number becomes empty, but the tick stays as it was. A model is required; rows exist only when
// there is one.
void TFrameQVAwardDetails::AmountEdited(int row, std::string& value) {
  bool digits = false;
  const Extended amount = ParseAwardAmount(value, Helper->Model()->DecimalSeparator(), digits);
  if (digits) {
    value = Helper->Model()->FormatAmount(amount);
    if (!Grid->AsBoolean(TAwardDetailsGridHelper::ColCheckBox, row))
      Grid->SetAsBoolean(TAwardDetailsGridHelper::ColCheckBox, row, true);
  } else {
    value.clear();
  }
}

// The role lookup is handed over here, so one set later takes effect only at the next call.
void TFrameQVAwardDetails::SetProject(TQVProject* project) {
  FProject = project;
  Helper->SetProject(project, FRoles);
  RefreshTotal();
}

void TFrameQVAwardDetails::Save() {
  if (FProject) Helper->SaveRows();
}

// Checks the project's stored detail list, not the grid, so edits need a Save before they are
// covered.
bool TFrameQVAwardDetails::Validate() {
  if (!FProject) return true;
  TQVEventAwardDetailList& list = FProject->GetAward().GetDetails().GetList();
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i).Validate();
  return true;
}

void TFrameQVAwardDetails::ActionToggleQualifiedBiddersExecute() {
  FShowAll = !FShowAll;
  // Must precede Fill, which clears the grid; otherwise edits made since the last save would
  // vanish on switching the view.
  Helper->SaveRows();
  Helper->Fill(FShowAll);
  RefreshTotal();
  ActionToggleQualifiedBidders->SetChecked(FShowAll);
}

// Totals the rows as they stand in the grid, so an edit counts before it is saved. Without a model
// the no-suggestion text is shown.
void TFrameQVAwardDetails::RefreshTotal() {
  LabelTotalAwardAmountValue->setText(
      QString::fromStdString(Helper->Model() ? Helper->Model()->FooterTotal(Helper->Rows(), FShowAll) : SNoSuggestion));
}
