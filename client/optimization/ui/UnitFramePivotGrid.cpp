/*
 * Shows pivoted data beside five lists, one per area, that hold the fields. FData keeps the
 * document and computes the layout, which Relayout hands to the table model. Fields are rearranged
 * by drag and drop, by a list's context menu or by direct calls: a drop is read back from the
 * lists, while the other ways change FData and refill the lists. Printing and exports work from
 * FData and not from the table.
 */
#include "client/optimization/ui/UnitFramePivotGrid.h"

#include <QAbstractItemModel>
#include <QBrush>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QSplitter>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/ui/UnitQtText.h"

namespace {

// Keeps the real field name or value apart from the shown text, which may carry a star for
// excluded values or read (blank) for an empty value.
constexpr int FieldRole = Qt::UserRole + 1;

struct TAreaList {
  TPivotArea Area;
  const char* Name;
  const char* Caption;
};
// The position here is also the index in FLists, and ReadFieldLists goes through the areas in this
// order.
constexpr TAreaList AreaLists[5] = {
    {TPivotArea::Row, "ListRowFields", "Row Fields"},
    {TPivotArea::Column, "ListColumnFields", "Column Fields"},
    {TPivotArea::Data, "ListDataFields", "Data Fields"},
    {TPivotArea::Filter, "ListFilterFields", "Filter Fields"},
    {TPivotArea::Hidden, "ListHiddenFields", "Hidden Fields"},
};

}  // namespace

// ---- The table model -------------------------------------------------------------------------------

void TPivotGridModel::SetLayout(TPivotLayout layout) {
  // The swap must sit between the two reset calls so that views drop their old indexes, since
  // sizes and cells change at once.
  beginResetModel();
  FLayout = std::move(layout);
  endResetModel();
}

int TPivotGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FLayout.RowCount(); }
int TPivotGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FLayout.ColumnCount();
}

QVariant TPivotGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FLayout.RowCount() || index.column() >= FLayout.ColumnCount()) return {};
  const TPivotCell& cell = FLayout.Cells[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return Q(cell.Text);
    case Qt::UserRole:
      // Gives the number itself, where the display role gives its text.
      return cell.IsNumber ? QVariant(cell.Number) : QVariant(Q(cell.Text));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(cell.IsNumber ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      // Header is tested first, so a cell that is both header and total gets the header colour.
      if (cell.Header) return QBrush(QColor(0xE4, 0xE9, 0xF2));
      if (cell.Total) return QBrush(QColor(0xF3, 0xF5, 0xF9));
      return {};
    case Qt::FontRole:
      if (cell.Header || cell.Total) {
        QFont font;
        font.setBold(true);
        return font;
      }
      return {};
    default:
      return {};
  }
}

// ---- The frame ------------------------------------------------------------------------------------

TFramePivotGrid::TFramePivotGrid(QWidget* parent) : TQuarnelFrame(parent), FPrinter(std::make_unique<QPrinter>()) {
  setObjectName("FramePivotGrid");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* fields = new QWidget(splitter);
  fields->setObjectName("PanelFields");
  auto* fieldsLayout = new QVBoxLayout(fields);
  fieldsLayout->setContentsMargins(4, 4, 4, 4);
  for (int i = 0; i < 5; ++i) {
    auto* label = new QLabel(AreaLists[i].Caption, fields);
    fieldsLayout->addWidget(label);
    auto* list = new QListWidget(fields);
    list->setObjectName(AreaLists[i].Name);
    list->setDragDropMode(QAbstractItemView::DragDrop);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setMinimumHeight(60);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) { FieldMenu(list, at); });
    // A drop inserts into one list and removes from another: read them once both are done.
    const auto changed = [this] {
      // FillFieldLists changes rows too and must not be read back; a second signal of the same
      // drop finds the read already queued.
      if (FFilling || FReadPending) return;
      FReadPending = true;
      // Read straight after the insert, a field dragged from Column to Row would be in both lists,
      // and ReadFieldLists would move it to Row and then back to Column. The zero timer delays the
      // read to a later pass of the event loop.
      QTimer::singleShot(0, this, [this] {
        FReadPending = false;
        ReadFieldLists();
      });
    };
    connect(list->model(), &QAbstractItemModel::rowsInserted, this, changed);
    connect(list->model(), &QAbstractItemModel::rowsRemoved, this, changed);
    fieldsLayout->addWidget(list, 1);
    FLists[i] = list;
  }
  PivotGrid = new QTableView(splitter);
  PivotGrid->setObjectName("PivotGrid");
  Model = new TPivotGridModel(PivotGrid);
  PivotGrid->setModel(Model);
  PivotGrid->horizontalHeader()->hide();
  PivotGrid->verticalHeader()->hide();
  PivotGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  PivotGrid->setWordWrap(false);
  splitter->addWidget(fields);
  splitter->addWidget(PivotGrid);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 1000});
  layout->addWidget(splitter);
}

TFramePivotGrid::~TFramePivotGrid() = default;

QListWidget* TFramePivotGrid::ListOf(TPivotArea area) const {
  for (int i = 0; i < 5; ++i)
    if (AreaLists[i].Area == area) return FLists[i];
  return nullptr;
}

void TFramePivotGrid::LoadFromText(const std::string& text) {
  try {
    FData.LoadFromText(text);
  } catch (...) {
    // After a failed load the lists are filled from what FData then holds and the table is
    // emptied, so the previous layout is not left on screen; the exception still goes to the
    // caller.
    FillFieldLists();
    Model->SetLayout({});
    throw;
  }
  FillFieldLists();
  Relayout();
}

void TFramePivotGrid::FillFieldLists() {
  FFilling = true;
  for (int i = 0; i < 5; ++i) {
    FLists[i]->clear();
    for (int field : FData.AreaFields(AreaLists[i].Area)) {
      const TPivotField& f = FData.Fields()[static_cast<size_t>(field)];
      auto* item = new QListWidgetItem(Q(f.DisplayName + (f.Excluded.empty() ? "" : " *")), FLists[i]);
      item->setData(FieldRole, Q(f.Name));
      // Items do not accept drops themselves, so a field dropped on another is inserted beside it
      // and does not overwrite it.
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
  }
  FFilling = false;
}

// Sends the fields to FData list by list and top to bottom, so it receives them in the shown
// order. The lists are not refilled, since they are the source here. Names FData does not know are
// skipped.
void TFramePivotGrid::ReadFieldLists() {
  for (int i = 0; i < 5; ++i)
    for (int row = 0; row < FLists[i]->count(); ++row) {
      const int field = FData.FieldIndex(FLists[i]->item(row)->data(FieldRole).toString().toStdString());
      if (field >= 0) FData.MoveField(field, AreaLists[i].Area);
    }
  Relayout();
}

void TFramePivotGrid::Relayout() {
  Model->SetLayout(FData.Layout());
  PivotGrid->resizeColumnsToContents();
}

// Has the effect of a drop but starts from FData, so here the lists must be refilled. An unknown
// name changes nothing.
void TFramePivotGrid::MoveField(const std::string& name, TPivotArea area) {
  const int field = FData.FieldIndex(name);
  if (field < 0) return;
  FData.MoveField(field, area);
  FillFieldLists();
  Relayout();
}

void TFramePivotGrid::SetExcludedValues(const std::string& name, const std::set<std::string>& values) {
  const int field = FData.FieldIndex(name);
  if (field < 0) return;
  FData.Fields()[static_cast<size_t>(field)].Excluded = values;
  FillFieldLists();
  Relayout();
}

void TFramePivotGrid::FieldMenu(QListWidget* list, const QPoint& position) {
  QListWidgetItem* item = list->itemAt(position);
  if (!item) return;
  // Copied because MoveField and the filter refill the lists, which deletes the item.
  const std::string name = item->data(FieldRole).toString().toStdString();
  QMenu menu(this);
  QMenu* move = menu.addMenu("Move to");
  for (int i = 0; i < 5; ++i) {
    if (FLists[i] == list) continue;
    const TPivotArea area = AreaLists[i].Area;
    move->addAction(AreaLists[i].Caption, this, [this, name, area] { MoveField(name, area); });
  }
  menu.addAction("Filter Values...", this, [this, name] { ChooseFilter(FData.FieldIndex(name)); });
  menu.exec(list->viewport()->mapToGlobal(position));
}

void TFramePivotGrid::ChooseFilter(int field) {
  if (field < 0) return;
  TPivotField& f = FData.Fields()[static_cast<size_t>(field)];
  QDialog dialog(this);
  dialog.setObjectName("DialogFilterValues");
  dialog.setWindowTitle(Q(f.DisplayName));
  auto* layout = new QVBoxLayout(&dialog);
  auto* values = new QListWidget(&dialog);
  for (const std::string& value : FData.FieldValues(field)) {
    auto* item = new QListWidgetItem(Q(value.empty() ? std::string("(blank)") : value), values);
    item->setData(FieldRole, Q(value));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(f.Excluded.count(value) ? Qt::Unchecked : Qt::Checked);
  }
  layout->addWidget(values);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return;
  // The set is built anew from the boxes: with North and South listed and North unchecked, it
  // becomes North alone. An excluded value that is no longer listed drops out. Cancel returns
  // before this and leaves the old set.
  std::set<std::string> excluded;
  for (int row = 0; row < values->count(); ++row)
    if (values->item(row)->checkState() != Qt::Checked)
      excluded.insert(values->item(row)->data(FieldRole).toString().toStdString());
  SetExcludedValues(f.Name, excluded);
}

// Builds the HTML afresh from FData on each call; Print and Preview share it, so both render the
// same content.
void TFramePivotGrid::RenderTo(QPrinter& printer) const {
  QTextDocument document;
  document.setHtml(Q(FData.HtmlText(FReportTitle)));
  document.print(&printer);
}

void TFramePivotGrid::PageSetup() {
  // The dialog writes accepted settings into FPrinter, which Print and Preview also use, so they
  // carry over to later printing from this frame.
  QPageSetupDialog dialog(FPrinter.get(), const_cast<TFramePivotGrid*>(this));
  dialog.exec();
}

void TFramePivotGrid::Print() {
  QPrintDialog dialog(FPrinter.get(), this);
  if (dialog.exec() != QDialog::Accepted) return;
  RenderTo(*FPrinter);
}

void TFramePivotGrid::Preview() {
  QPrintPreviewDialog dialog(FPrinter.get(), this);
  // The signal comes again when the preview needs new pages, such as after a change of page size,
  // so the document is rendered each time.
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* printer) { RenderTo(*printer); });
  dialog.exec();
}

// The three exports use FData and the report title, so column widths or a selection in the table
// have no effect on the file.
void TFramePivotGrid::ExportToExcel(const std::string& fileName) const { FData.ExportToExcel(fileName, FReportTitle); }
void TFramePivotGrid::ExportToHTML(const std::string& fileName) const { FData.ExportToHTML(fileName, FReportTitle); }
void TFramePivotGrid::ExportToXML(const std::string& fileName) const { FData.ExportToXML(fileName, FReportTitle); }
