/*
 * Lets the user override freight brackets and rates in a grid, one bidder at a time. FModel holds
 * the data and the rules; the grid mirrors it, with row 0 and column 0 as captions. Typed text
 * goes to FModel at once and is checked when the user leaves the cell, changes the bidder or
 * finishes. FRow and FColumn hold the last accepted cell, to which a refused move returns.
 * FFilling and signal blockers keep the form's own writes to the controls from being handled as
 * user edits.
 */
#include "client/optimization/ui/UnitFormBidOptimizationFreightSelection.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// A cell carries two texts: the raw one under this role, which is edited, and the display text,
// which FModel formats.
constexpr int RawTextRole = Qt::UserRole + 1;

// Colours group the states: estimate brackets and computed cells share yellow, forced ones share
// green, and typed cells are light blue. The last return covers a value outside the enumeration
// and gives the plain grey.
QColor StateColor(TFreightCellState state) {
  switch (state) {
    case TFreightCellState::fcsPlain: return QColor(239, 239, 239);
    case TFreightCellState::fcsEstimateBracket:
    case TFreightCellState::fcsComputed: return QColor(255, 255, 204);
    case TFreightCellState::fcsForcedBracket:
    case TFreightCellState::fcsForced: return QColor(204, 255, 204);
    case TFreightCellState::fcsTyped: return QColor(204, 255, 255);
  }
  return QColor(239, 239, 239);
}

// The estimate's editor takes digits, "-" and the user's decimal separator only.
class TEstimateDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      // The separator is escaped because a plain "." in the pattern would match every character.
      // The pattern limits the characters and not their order, so "1-2" and an empty text pass
      // here. The validator belongs to the line edit and is deleted with it.
      const QString separator = QRegularExpression::escape(QString(QChar(FormatSettings().DecimalSeparator)));
      line->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9\\-" + separator + "]*"), line));
    }
    return editor;
  }
  // Editing starts from the raw text, so the user does not have to edit around the formatting of
  // the display text.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
      line->setText(index.data(RawTextRole).toString());
    else
      QStyledItemDelegate::setEditorData(editor, index);
  }
  // Storing under the raw role raises the grid's itemChanged, whose handler passes the text on to
  // FModel.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
      model->setData(index, line->text(), RawTextRole);
    else
      QStyledItemDelegate::setModelData(editor, model, index);
  }
};

}  // namespace

TFormBidOptimizationFreightSelection::TFormBidOptimizationFreightSelection(QWidget* owner,
                                                                           TFreightSelectionServices services)
    : TQuarnelForm(owner), FModel(std::move(services)) {
  SetName("FormBidOptimizationFreightSelection");
  SetCaption("Freight Selection");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(760);
  SetHeight(520);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Freight Selection",
                              "Override the freight bracket or rate that the scenario uses for each bidder and destination.");
  auto* bidderRow = new QHBoxLayout();
  auto* label = new QLabel("&Bidder:", this);
  label->setObjectName("LabelBidder");
  ComboBoxBidder = new TComboBox(this, "ComboBoxBidder");
  ComboBoxBidder->SetStyle(TComboBoxStyle::csDropDownList);
  ComboBoxBidder->setMinimumWidth(280);
  label->setBuddy(ComboBoxBidder);
  bidderRow->addWidget(label);
  bidderRow->addWidget(ComboBoxBidder, 1);
  layout->addLayout(bidderRow);

  // The button row goes below the grid, which is made after the actions.
  auto* bottom = new QVBoxLayout();
  // This comes before the actions below, because nothing else in this constructor sets up
  // ActionList, ActionBack or ActionFinish. Back stays disabled, as the dialog has a single page.
  CreateFinishButtonRow(*this, bottom, BidOptimizationFreightSelectionHelpContext);
  ActionBack->SetEnabled(false);
  // Acts on the last accepted cell. The whole row is redrawn because choosing a bracket can change
  // the state of its other cells.
  ActionUseBracket = ActionList->AddAction("ActionUseBracket", "&Use Bracket", [this](TAction*) {
    FModel.UseBracket(FRow, FColumn);
    RefreshRow(FRow);
    UpdateActions();
  });
  ActionUseBracket->SetHint("use the selected freight bracked for the selected destination");
  ActionResetBracket = ActionList->AddAction("ActionResetBracket", "&Reset Bracket", [this](TAction*) {
    FModel.ResetBracket(FRow);
    RefreshRow(FRow);
    UpdateActions();
  });
  ActionResetBracket->SetHint("use the default bracket and pricing for the selected destination");

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addAction(ActionUseBracket);
  ToolBar->addAction(ActionResetBracket);
  layout->addWidget(ToolBar);
  Grid = new QTableWidget(this);
  Grid->setObjectName("Grid");
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                        QAbstractItemView::EditKeyPressed);
  // The grid does not take ownership of a delegate, so it is given as the parent to have the
  // delegate deleted with it.
  Grid->setItemDelegate(new TEstimateDelegate(Grid));
  // The built-in headers are hidden because FillGrid writes the captions into row 0 and column 0.
  Grid->horizontalHeader()->setVisible(false);
  Grid->verticalHeader()->setVisible(false);
  Grid->setWordWrap(false);
  Grid->setTextElideMode(Qt::ElideRight);
  layout->addWidget(Grid, 1);
  layout->addLayout(bottom);

  // Qt has already moved the current cell when this runs, so a refused move is undone by going
  // back to FRow and FColumn. Signals are blocked meanwhile, or the way back would be checked as
  // another move.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (FFilling) return;
    if (!SelectCell(row, column)) {
      const QSignalBlocker blocker(Grid);
      Grid->setCurrentCell(FRow, FColumn);
    }
  });
  // FModel takes the raw text first, and the display text is then built from what it holds. The
  // blocker is needed because setText would raise itemChanged again.
  connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (FFilling) return;
    FModel.SetCellText(item->row(), item->column(), item->data(RawTextRole).toString().toStdString());
    const QSignalBlocker blocker(Grid);
    item->setText(QString::fromStdString(FModel.DisplayText(item->row(), item->column())));
  });
  // When the change is refused, FModel still has the former carrier, so the box is set back to
  // that index.
  ComboBoxBidder->OnChange = [this](TComboBox*) {
    if (FFilling) return;
    if (!ChooseCarrier(ComboBoxBidder->ItemIndex())) {
      const QSignalBlocker blocker(ComboBoxBidder);
      ComboBoxBidder->SetItemIndex(FModel.CurrentCarrier());
    }
  };
}

bool TFormBidOptimizationFreightSelection::EditFreightSelection(const std::string& overridesXml, const TXMLNode& eventXml,
                                                                const TXMLNode& scenarioXml, double shipmentCount,
                                                                int freightSelectionType) {
  Load(overridesXml, eventXml, scenarioXml, shipmentCount, freightSelectionType);
  return ShowModal() == mrOk;
}

// FModel is loaded first, as both the bidder list and the grid are built from it. Modified is
// cleared after filling, so that Finish becomes available through later edits only.
void TFormBidOptimizationFreightSelection::Load(const std::string& overridesXml, const TXMLNode& eventXml,
                                                const TXMLNode& scenarioXml, double shipmentCount,
                                                int freightSelectionType) {
  FModel.Load(overridesXml, eventXml, scenarioXml, shipmentCount, freightSelectionType);
  FFilling = true;
  {
    const QSignalBlocker blocker(ComboBoxBidder);
    ComboBoxBidder->clear();
    for (const TFreightCarrier& carrier : FModel.Carriers()) {
      ComboBoxBidder->AddItem(carrier.Caption);
      // A carrier that is not a qualified bidder is greyed by text colour alone and can still be
      // chosen.
      if (!carrier.QualifiedBidder)
        ComboBoxBidder->setItemData(ComboBoxBidder->count() - 1, QApplication::palette().color(QPalette::Disabled, QPalette::Text),
                                    Qt::ForegroundRole);
    }
    ComboBoxBidder->SetItemIndex(FModel.CurrentCarrier());
  }
  FFilling = false;
  FillGrid();
  FModel.Modified = false;
  UpdateActions();
}

// Rebuilds the grid for the current carrier, or leaves it with no rows and columns when there is
// none.
void TFormBidOptimizationFreightSelection::FillGrid() {
  FFilling = true;
  const QSignalBlocker blocker(Grid);
  Grid->clear();
  const bool any = FModel.CurrentCarrier() >= 0;
  Grid->setRowCount(any ? FModel.RowCount() : 0);
  Grid->setColumnCount(any ? FModel.ColumnCount() : 0);
  if (any) {
    const QColor face = palette().color(QPalette::Button);
    for (int row = 0; row < FModel.RowCount(); ++row) {
      for (int column = 0; column < FModel.ColumnCount(); ++column) {
        // Every cell gets an item here, captions and data alike, since RefreshRow skips positions
        // that have none.
        auto* item = new QTableWidgetItem();
        if (row == 0 || column == 0) {
          item->setText(QString::fromStdString(FModel.CaptionText(row, column)));
          item->setBackground(face);
          item->setFlags(Qt::ItemIsEnabled);
        }
        Grid->setItem(row, column, item);
      }
    }
    for (int row = 1; row < FModel.RowCount(); ++row) RefreshRow(row);
    FitOptimizationGridColumns(Grid, 80);
    // The caption column is at least 200 pixels wide: a fitted width of 120 becomes 200, while 260
    // stays.
    Grid->setColumnWidth(0, std::max(200, Grid->columnWidth(0)));
    // The position starts over, because the former one may not exist for this carrier. A grid of 2
    // rows and 2 columns gets no current cell, while 2 rows and 3 columns is enough.
    FRow = 1;
    FColumn = 1;
    if (FModel.RowCount() > 1 && FModel.ColumnCount() > 2) Grid->setCurrentCell(FRow, FColumn);
  }
  FFilling = false;
}

// Copies one row from FModel to the grid: raw text, display text, colour and whether it can be
// edited. Without the guards, setData would raise itemChanged and send the text back to FModel.
// FFilling returns to its former value because FillGrid calls this while it is set.
void TFormBidOptimizationFreightSelection::RefreshRow(int row) {
  const bool filling = FFilling;
  FFilling = true;
  const QSignalBlocker blocker(Grid);
  for (int column = 1; column < FModel.ColumnCount(); ++column) {
    QTableWidgetItem* item = Grid->item(row, column);
    if (!item) continue;
    const TFreightCell& cell = FModel.Cell(row, column);
    item->setData(RawTextRole, QString::fromStdString(cell.Text));
    item->setText(QString::fromStdString(FModel.DisplayText(row, column)));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setBackground(StateColor(cell.State));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (FModel.CanEdit(row, column)) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
  }
  FFilling = filling;
}

// Returns false only when the cell being left is refused. For a cell that cannot be selected, it
// goes back to the last accepted one itself and returns true, so the caller has nothing to undo.
bool TFormBidOptimizationFreightSelection::SelectCell(int row, int column) {
  if (!TBidOptimizationFreightSelection::CanSelect(row, column)) {
    const QSignalBlocker blocker(Grid);
    Grid->setCurrentCell(FRow, FColumn);
    return true;
  }
  std::string error;
  // The check concerns the cell being left, so FRow and FColumn must still name it. The row is
  // redrawn even on failure, to show what FModel now holds.
  const bool ok = FModel.LeaveCell(FRow, FColumn, error);
  RefreshRow(FRow);
  if (!ok) {
    ShowError(error);
    return false;
  }
  FRow = row;
  FColumn = column;
  // After a click the grid is already there; this moves it when the method is called directly.
  if (Grid->currentRow() != row || Grid->currentColumn() != column) {
    const QSignalBlocker blocker(Grid);
    Grid->setCurrentCell(row, column);
  }
  UpdateActions();
  return true;
}

// The open cell is checked before the switch, unless no carrier is shown yet. ShowCarrier must
// precede FillGrid, which takes its rows and columns from the carrier then current.
bool TFormBidOptimizationFreightSelection::ChooseCarrier(int index) {
  std::string error;
  if (FModel.CurrentCarrier() >= 0 && !FModel.CheckCell(FRow, FColumn, error)) {
    ShowError(error);
    return false;
  }
  FModel.ShowCarrier(index);
  FillGrid();
  UpdateActions();
  return true;
}

// The carrier is tested first, so FModel is not asked about a cell when there is no carrier.
void TFormBidOptimizationFreightSelection::UpdateActions() {
  ActionUseBracket->SetEnabled(FModel.CurrentCarrier() >= 0 && FModel.CanUseBracket(FRow, FColumn));
  ActionResetBracket->SetEnabled(FModel.CurrentCarrier() >= 0 && FModel.CanResetBracket(FRow));
  ActionFinish->SetEnabled(FModel.Modified);
}

void TFormBidOptimizationFreightSelection::ShowError(const std::string& text) {
  QuarnelPrompt().MessageDlg(text, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

void TFormBidOptimizationFreightSelection::ActionFinishUpdate() { ActionFinish->SetEnabled(FModel.Modified); }

void TFormBidOptimizationFreightSelection::ActionHelpExecute() { ShowFormHelp(BidOptimizationFreightSelectionHelpContext); }

// Cells are otherwise checked on leaving them, so a value typed just before finishing has to be
// checked here. On an error the dialog stays open with its state unchanged by this method.
void TFormBidOptimizationFreightSelection::ActionFinishExecute() {
  std::string error;
  if (FModel.CurrentCarrier() >= 0 && !FModel.CheckCell(FRow, FColumn, error)) {
    ShowError(error);
    return;
  }
  SetModalResult(mrOk);
}
