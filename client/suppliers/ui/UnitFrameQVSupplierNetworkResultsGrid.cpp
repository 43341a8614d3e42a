/*
 * Shows the rows of a results model in a table view and turns clicks, the space bar and header
 * clicks into changes of that model. The Qt table model stores no rows of its own; it answers the
 * view from the results model and two image lists. Changes to the rows, their order or the columns
 * go through Reset, which tells the view to start afresh, while tick changes go through Repaint,
 * which redraws the cells and leaves the selection alone. The selection lives in the view, so code
 * that resets and wants to keep it must save and restore it, as SortByColumn does.
 */
#include "client/suppliers/ui/UnitFrameQVSupplierNetworkResultsGrid.h"

#include <algorithm>
#include <vector>

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "client/suppliers/UnitQVCompany.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

QString NetworkQ(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Adapts the results model to Qt by reference. The view learns of a change only through Reset or
// Repaint, so altering the rows or columns behind its back would leave it working with old counts.
class TSupplierNetworkTableModel : public QAbstractTableModel {
public:
  TSupplierNetworkTableModel(TSupplierNetworkResultsModel& model, TImageList& checks, TImageList& companies,
                             QObject* parent)
      : QAbstractTableModel(parent), FModel(model), FChecks(checks), FCompanies(companies) {}

  // A valid parent is a cell, and cells of a flat table have no children, hence the 0 here and in
  // columnCount.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FModel.RowCount(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FModel.ColumnCount(); }

  QVariant data(const QModelIndex& index, int role) const override {
    // The bounds come from the results model as it is now, so an index that points past its rows
    // or columns yields an empty value instead of reaching outside them.
    if (!index.isValid() || index.row() >= FModel.RowCount() || index.column() >= FModel.ColumnCount()) return {};
    const int tag = FModel.Column(index.column()).Tag;
    // The tick and image columns carry an icon and no text, the other columns text and no icon. A
    // row's State is used directly as the index into the check box images.
    if (role == Qt::DecorationRole) {
      if (tag == sncTick) return FChecks.Icon(FModel.Row(index.row()).State);
      if (tag == sncImage) return FCompanies.Icon(0);
      return {};
    }
    if (role == Qt::DisplayRole && tag != sncTick && tag != sncImage) return NetworkQ(FModel.CellText(index.column(), index.row()));
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= FModel.ColumnCount()) return {};
    return NetworkQ(FModel.Column(section).Header);
  }

  // The change has to run between the two calls: Qt requires the rows to stay as they were until
  // beginResetModel, and the view reads the new counts after endResetModel.
  void Reset(const std::function<void()>& change) {
    beginResetModel();
    change();
    endResetModel();
  }
  // Reports the whole table as changed. With no rows the last index would be row -1, which is not
  // a valid cell, so nothing is sent.
  void Repaint() {
    if (FModel.RowCount() > 0) emit dataChanged(index(0, 0), index(FModel.RowCount() - 1, FModel.ColumnCount() - 1));
  }

private:
  TSupplierNetworkResultsModel& FModel;
  TImageList& FChecks;
  TImageList& FCompanies;
};

TFrameQVSupplierNetworkResultsGrid::TFrameQVSupplierNetworkResultsGrid(QWidget* parent)
    : TQuarnelFrame(parent), FModel(std::make_unique<TSupplierNetworkResultsModel>()) {
  setObjectName("FrameQVSupplierNetworkResultsGrid");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FCheckImages = new TImageListCheckBoxState(this);
  FCheckImages->LoadImages();
  FCompanyImages = new TImageList(this);
  FCompanyImages->Add(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
  Grid = new QTableView(this);
  Grid->setObjectName("NextGridResults");
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(20);
  Grid->horizontalHeader()->setSectionsClickable(true);
  Grid->horizontalHeader()->setSortIndicatorShown(true);
  Grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  Grid->setWordWrap(false);
  FTable = new TSupplierNetworkTableModel(*FModel, *FCheckImages, *FCompanyImages, this);
  // The order matters: the view gets its selection model together with this model, and the header
  // its sections, so ApplyColumns and the selectionChanged connection have to come after it.
  Grid->setModel(FTable);
  layout->addWidget(Grid);
  ApplyColumns();

  connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { SafeCall(this, [this, column] { SortByColumn(column); }); });
  connect(Grid->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    ShowColumnChooser(Grid->horizontalHeader()->viewport()->mapToGlobal(point));
  });
  // The press toggles the row only with the left button alone on the tick column; a press
  // elsewhere merely selects.
  connect(Grid, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
    if (QApplication::mouseButtons() != Qt::LeftButton || !index.isValid()) return;
    if (FModel->Column(index.column()).Tag == sncTick) ToggleRow(index.row());
  });
  connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) ToggleRow(index.row());
  });
  connect(Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (OnSelectionChanged) SafeCall(this, [this] { OnSelectionChanged(this); });
  });
  auto* space = new QAction(this);
  space->setShortcut(QKeySequence(Qt::Key_Space));
  // The widget context confines the space bar to the moments when the grid itself has the focus,
  // so other controls of the window keep their own use of the key.
  space->setShortcutContext(Qt::WidgetShortcut);
  Grid->addAction(space);
  connect(space, &QAction::triggered, this, [this] { ToggleSelectedRows(); });
}

TFrameQVSupplierNetworkResultsGrid::~TFrameQVSupplierNetworkResultsGrid() = default;

// Runs a change that alters rows or columns. Painting stays off until the outermost Reset ends,
// and the columns are set up again because the change may have replaced them. Qt clears the
// selection on a model reset without emitting selectionChanged, so the handler is called by hand.
void TFrameQVSupplierNetworkResultsGrid::Reset(const std::function<void()>& change) {
  ++FUpdateLock;
  Grid->setUpdatesEnabled(false);
  FTable->Reset(change);
  ApplyColumns();
  if (--FUpdateLock == 0) Grid->setUpdatesEnabled(true);
  if (OnSelectionChanged) OnSelectionChanged(this);
}

// Brings visibility, widths and the sort arrow in line with the results model. It runs on each
// reset, so a width the user dragged returns to 220 for the name or 140 for other text columns.
void TFrameQVSupplierNetworkResultsGrid::ApplyColumns() {
  QHeaderView* header = Grid->horizontalHeader();
  for (int c = 0; c < FModel->ColumnCount(); ++c) {
    const TSupplierNetworkColumn& column = FModel->Column(c);
    Grid->setColumnHidden(c, !column.Visible);
    if (column.Tag == sncTick || column.Tag == sncImage) {
      header->setSectionResizeMode(c, QHeaderView::Fixed);
      Grid->setColumnWidth(c, 24);
    } else {
      header->setSectionResizeMode(c, QHeaderView::Interactive);
      Grid->setColumnWidth(c, column.Tag == sncName ? 220 : 140);
    }
  }
  const int sorted = FModel->SortColumn();
  // A negative sort column means there is no sorted column to mark, and the arrow is left as it
  // was.
  if (sorted >= 0) header->setSortIndicator(sorted, FModel->SortAscending() ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFrameQVSupplierNetworkResultsGrid::Repaint() { FTable->Repaint(); }

void TFrameQVSupplierNetworkResultsGrid::SetDefinitions(TQVSchemaFieldDefinitions* definitions, TQVSchemas* schemas,
                                                        TQVSupplierNetworkImportedCompanies* imported) {
  Reset([&] { FModel->SetDefinitions(definitions, schemas, imported); });
}

void TFrameQVSupplierNetworkResultsGrid::SetCompanies(TQVCompanyList* list) {
  Reset([&] { FModel->SetCompanies(list); });
}

// The rows and columns stay, so a repaint is enough and the selection survives.
void TFrameQVSupplierNetworkResultsGrid::SetImportedCompanies(TQVSupplierNetworkImportedCompanies* imported) {
  FModel->SetImportedCompanies(imported);
  Repaint();
}

TQVCompany* TFrameQVSupplierNetworkResultsGrid::GetCurrentCompany() {
  const QModelIndexList rows = Grid->selectionModel()->selectedRows();
  if (rows.size() != 1 || rows.front().row() >= FModel->RowCount()) return nullptr;
  return &FModel->RowCompany(rows.front().row());
}

void TFrameQVSupplierNetworkResultsGrid::CheckAll() {
  FModel->CheckAll();
  Repaint();
}

void TFrameQVSupplierNetworkResultsGrid::UncheckAll() {
  FModel->UncheckAll();
  Repaint();
}

void TFrameQVSupplierNetworkResultsGrid::ToggleRow(int row) {
  if (row < 0 || row >= FModel->RowCount()) return;
  if (FModel->Toggle(row)) Repaint();
}

// Qt promises no order for selectedRows, so the rows are sorted before the current one is moved to
// the front.
void TFrameQVSupplierNetworkResultsGrid::ToggleSelectedRows() {
  std::vector<int> rows;
  for (const QModelIndex& index : Grid->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  // The current row leads, as the first selected row of the grid.
  const int current = Grid->currentIndex().isValid() ? Grid->currentIndex().row() : -1;
  // Only the part up to the current row is rotated: with rows 2, 5, 7 and current row 5 the result
  // is 5, 2, 7. A current row outside the selection changes nothing.
  if (const auto at = std::find(rows.begin(), rows.end(), current); at != rows.end()) std::rotate(rows.begin(), at, at + 1);
  FModel->ToggleRows(rows);
  Repaint();
}

// A click on the sorted column turns its direction round; another column starts ascending. The
// selected companies are remembered by address, since row numbers mean something else after the
// sort, so the sort must reorder the rows without replacing the company objects.
void TFrameQVSupplierNetworkResultsGrid::SortByColumn(int column) {
  if (column < 0 || column >= FModel->ColumnCount()) return;
  const bool ascending = FModel->SortColumn() == column ? !FModel->SortAscending() : true;
  // The selection follows its companies.
  std::vector<TQVCompany*> selected;
  for (const QModelIndex& index : Grid->selectionModel()->selectedRows()) selected.push_back(&FModel->RowCompany(index.row()));
  Reset([&] { FModel->Sort(column, ascending); });
  for (int row = 0; row < FModel->RowCount(); ++row)
    if (std::find(selected.begin(), selected.end(), &FModel->RowCompany(row)) != selected.end())
      Grid->selectionModel()->select(FTable->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Deletes the previous menu first, so a pointer from an earlier call is invalid afterwards.
QMenu* TFrameQVSupplierNetworkResultsGrid::BuildColumnChooser() {
  delete FChooser;
  FChooser = new QMenu(this);
  FChooser->setObjectName("PopupMenuColumns");
  const auto item = [this](QMenu* menu, int column) {
    QAction* action = menu->addAction(NetworkQ(FModel->Column(column).Header));
    action->setCheckable(true);
    action->setChecked(FModel->Column(column).Visible);
    // Connected after setChecked, so setting the initial tick does not count as a choice by the
    // user. The captured column number fits the columns at the time the menu was built.
    connect(action, &QAction::toggled, this, [this, column](bool visible) {
      FModel->SetColumnVisible(column, visible);
      Grid->setColumnHidden(column, !visible);
    });
  };
  item(FChooser, FModel->ColumnByTag(sncName));
  FChooser->addSeparator();
  for (const TSupplierNetworkChooserPage& page : FModel->ChooserPages()) {
    QMenu* sub = FChooser->addMenu(NetworkQ(page.Caption));
    for (int column : page.Columns) item(sub, column);
  }
  return FChooser;
}

// popup returns at once while the menu is still open, which is why the menu is held in FChooser
// and not in a local variable.
void TFrameQVSupplierNetworkResultsGrid::ShowColumnChooser(const QPoint& globalPoint) {
  BuildColumnChooser()->popup(globalPoint);
}
