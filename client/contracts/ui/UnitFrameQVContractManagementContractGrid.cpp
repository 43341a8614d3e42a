/*
 * Puts a contract grid model behind a toolbar and a table view and keeps the two in step. Commands
 * go through Run, which handles their exceptions, and change the model; the model's events then
 * reset the table, hide filtered rows and reapply columns and selection. Filtered rows are hidden
 * rather than removed, so a table row number is also the model's row number. FSyncing marks
 * changes the frame itself makes to the view, so that the resulting Qt signals are not taken for
 * user input.
 */
#include "client/contracts/ui/UnitFrameQVContractManagementContractGrid.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/UnitDragSource.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// The glyphs: none, unread (a blue dot), to-do (an amber square), important (a red flag mark).
QIcon GlyphIcon(int glyph) {
  // Filled on the first call and kept, since pixmaps need a running GUI application. Icon 0 is a
  // blank 16 by 16 pixmap and not a null icon, so the isNull test below fails from the second call
  // on and nothing is drawn again.
  static QIcon icons[4];
  if (icons[0].isNull()) {
    const QColor colors[4] = {Qt::transparent, QColor(0x2F, 0x6F, 0xD0), QColor(0xE0, 0xA0, 0x10), QColor(0xD0, 0x30, 0x30)};
    for (int i = 0; i < 4; ++i) {
      QPixmap pixmap(16, 16);
      pixmap.fill(Qt::transparent);
      if (i > 0) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(colors[i]);
        painter.setPen(Qt::NoPen);
        if (i == 1) painter.drawEllipse(4, 4, 8, 8);
        if (i == 2) painter.drawRect(4, 4, 8, 8);
        // The triangle is the flag's cloth; the 2 by 12 strip filled next is its pole.
        if (i == 3) painter.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 6), QPoint(4, 10)}));
        if (i == 3) painter.fillRect(3, 2, 2, 12, colors[i]);
      }
      icons[i] = QIcon(pixmap);
    }
  }
  // Glyphs out of range are clamped: -1 shows the blank icon and 7 shows the important mark.
  return icons[std::clamp(glyph, 0, 3)];
}

}  // namespace

// The table's view of the grid model: cells are asked for when painted.
class TContractGridTableModel : public QAbstractTableModel {
public:
  explicit TContractGridTableModel(TContractGridModel& model, QObject* parent) : QAbstractTableModel(parent), FModel(model) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FModel.RowCount(); }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : FModel.ColumnCount(); }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= FModel.RowCount() || index.column() >= FModel.ColumnCount()) return {};
    const int row = index.row(), col = index.column();
    switch (role) {
      case Qt::DisplayRole:
        return FModel.Column(col).Tag == cgcGlyph ? QVariant() : QVariant(Q(FModel.Cell(col, row)));
      case Qt::DecorationRole:
        return FModel.Column(col).Tag == cgcGlyph ? QVariant(GlyphIcon(FModel.Glyph(row))) : QVariant();
      case Qt::FontRole: {
        QFont font;
        font.setBold(FModel.IsUnread(row));
        return font;
      }
      case Qt::BackgroundRole: {
        // The colour is packed as 0xRRGGBB: 0x2F6FD0 splits into red 47, green 111 and blue 208.
        const uint32_t rgb = FModel.RowColor(row);
        return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
      }
      // The row background comes from the model and not from the palette, so the text does not
      // follow the palette either; a light palette text colour could vanish on it.
      case Qt::ForegroundRole: return QColor(Qt::black);
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= FModel.ColumnCount()) return {};
    return Q(FModel.Column(section).Caption);
  }

  // Rows are dragged onto the tree's folders; the drag carries only who began it, the tree asks
  // the grid for its selection.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (index.isValid()) result |= Qt::ItemIsDragEnabled;
    return result;
  }
  QStringList mimeTypes() const override { return {QStringLiteral("application/x-quarnel-contract-rows")}; }
  QMimeData* mimeData(const QModelIndexList& indexes) const override {
    auto* data = new QMimeData();
    // The empty payload is enough to make the format present, so that a drop target can recognise
    // the drag. The caller takes ownership of the returned object.
    data->setData(QStringLiteral("application/x-quarnel-contract-rows"), QByteArray());
    if (DragSource) MarkDragSource(*data, DragSource);
    (void)indexes;
    return data;
  }
  QWidget* DragSource = nullptr;

  void Reset() {
    // A reset makes the view read the counts and cells again. It also clears the view's selection,
    // which the OnRowsChanged handler restores from the model.
    beginResetModel();
    endResetModel();
  }
  void RowChanged(int row) {
    if (row >= 0 && row < FModel.RowCount()) emit dataChanged(index(row, 0), index(row, FModel.ColumnCount() - 1));
  }

private:
  TContractGridModel& FModel;
};

QAction* TFrameQVContractManagementContractGrid::AddAction(const char* name, const char* caption,
                                                            std::function<void()> run) {
  auto* action = new QAction(Q(TranslatedText(caption)), this);
  action->setObjectName(name);
  // The callback moves into the lambda and lives as long as the connection. Triggers pass through
  // Run, so a std::exception thrown by the command ends in a message box.
  connect(action, &QAction::triggered, this, [this, run = std::move(run)] { Run(run); });
  addAction(action);
  return action;
}

TFrameQVContractManagementContractGrid::TFrameQVContractManagementContractGrid(QWidget* parent)
    : TQuarnelFrame(parent), FModel(std::make_unique<TContractGridModel>(InstalledMainLoop())) {
  setObjectName("FrameQVContractManagementContractGrid");
  FModel->Confirm = [](const std::string& text) {
    return QuarnelPrompt().MessageDlg(text, TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) ==
           mrOk;
  };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  // Reports the change after making it; if the change throws, OnMarksChanged is not called. The
  // action callbacks each keep a copy of this lambda, because it is a local of the constructor.
  const auto marked = [this](const std::function<void()>& change) {
    change();
    if (OnMarksChanged) OnMarksChanged();
  };
  ActionMarkContractUnread = AddAction("ActionMarkContractUnread", "&Unread", [this, marked] { marked([this] { FModel->MarkSelected(false); }); });
  ActionMarkContractRead = AddAction("ActionMarkContractRead", "&Read", [this, marked] { marked([this] { FModel->MarkSelected(true); }); });
  ActionTagContractNone = AddAction("ActionTagContractNone", "&None", [this, marked] { marked([this] { FModel->TagSelected(0); }); });
  ActionTagContractToDo = AddAction("ActionTagContractToDo", "&To-Do", [this, marked] { marked([this] { FModel->TagSelected(1); }); });
  ActionTagContractImportant =
      AddAction("ActionTagContractImportant", "&Important", [this, marked] { marked([this] { FModel->TagSelected(2); }); });
  ActionRefreshFilters = AddAction("ActionRefreshFilters", "&Refresh Filters", [this] { FModel->RefreshFilters(); });
  ActionRefreshFilters->setShortcut(QKeySequence(Qt::Key_F12));
  // F12 responds while the focus is in the frame or in one of its children.
  ActionRefreshFilters->setShortcutContext(Qt::WidgetWithChildrenShortcut);

  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBarGrid");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto dropDown = [this](const char* name, const char* caption, std::vector<QAction*> items, QAction*& action) {
    auto* menu = new QMenu(this);
    for (QAction* item : items) menu->addAction(item);
    action = new QAction(Q(TranslatedText(caption)), this);
    action->setObjectName(name);
    action->setMenu(menu);
    ToolBar->addAction(action);
    // The button exists only once the action is on the toolbar, so the popup mode is set last.
    // Instant popup opens the menu on a click, as the action has no command of its own.
    if (auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action)))
      button->setPopupMode(QToolButton::InstantPopup);
  };
  dropDown("ActionMarkContract", "&Mark", {ActionMarkContractUnread, ActionMarkContractRead}, ActionMarkContract);
  dropDown("ActionTagContract", "&Tag", {ActionTagContractNone, ActionTagContractToDo, ActionTagContractImportant},
           ActionTagContract);
  auto* spacer = new QWidget(ToolBar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  ToolBar->addWidget(spacer);
  MenuFilter = new QMenu(this);
  ButtonFilter = new QToolButton(ToolBar);
  ButtonFilter->setObjectName("ButtonFilter");
  ButtonFilter->setText(Q(TranslatedText("Filter")));
  ButtonFilter->setMenu(MenuFilter);
  ButtonFilter->setPopupMode(QToolButton::InstantPopup);
  ToolBar->addWidget(ButtonFilter);
  LabelSearch = new QLabel(Q(TranslatedText("&Search: ")), ToolBar);
  LabelSearch->setObjectName("LabelSearch");
  ToolBar->addWidget(LabelSearch);
  EditSearch = new QLineEdit(ToolBar);
  EditSearch->setObjectName("EditSearch");
  EditSearch->setFixedWidth(200);
  LabelSearch->setBuddy(EditSearch);
  ToolBar->addWidget(EditSearch);
  layout->addWidget(ToolBar);
  // textEdited fires for typing but not for setText, so filling the box from code does not start a
  // search.
  connect(EditSearch, &QLineEdit::textEdited, this,
          [this](const QString& text) { Run([&] { FModel->SetQuickSearchText(text.toStdString()); }); });
  connect(EditSearch, &QLineEdit::returnPressed, this, [this] { Run([this] { FModel->AcceptQuickSearch(); }); });

  Grid = new QTableView(this);
  Grid->setObjectName("Grid");
  FTable = new TContractGridTableModel(*FModel, Grid);
  // This has to come before the selection signal is connected below, since setModel gives the view
  // a new selection model.
  Grid->setModel(FTable);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Grid->setDragEnabled(true);
  Grid->setDragDropMode(QAbstractItemView::DragOnly);
  FTable->DragSource = Grid;
  Grid->verticalHeader()->hide();
  Grid->verticalHeader()->setDefaultSectionSize(20);
  Grid->setWordWrap(false);
  Grid->setShowGrid(true);
  Grid->horizontalHeader()->setSectionsMovable(true);
  Grid->horizontalHeader()->setHighlightSections(false);
  Grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
  Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(Grid, 1);

  connect(Grid->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
          [this](const QPoint& point) { ShowColumnMenu(Grid->horizontalHeader()->mapToGlobal(point)); });
  connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
    if (FPopupMenu) FPopupMenu->popup(Grid->viewport()->mapToGlobal(point));
  });
  connect(Grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    Run([&] {
      const TContractGridColumn& column = FModel->Column(section);
      // The first click on a column sorts it ascending; clicking the sorted column flips it, so
      // ascending becomes descending and then ascending again.
      FModel->Sort(section, column.Sorted ? !column.Ascending : true);
    });
  });
  connect(Grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // Qt reports size 0 for a column being hidden; skipping that keeps the model's width for when
    // the column is shown again.
    if (!FSyncing && section < FModel->ColumnCount() && size > 0) FModel->SetColumnWidth(section, size);
  });
  connect(Grid->horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
    if (FSyncing) return;
    // The model takes the new order; the view goes back to its logical order over it.
    FSyncing = true;
    // Dragging column 2 to position 4 gives from 2 and to 4: moveSection(4, 2) undoes it in the
    // view, then MoveColumn(2, 4) makes it in the model. The flag stops the undo from re-entering
    // this handler. Undoing keeps visual and logical positions equal, so from and to can serve as
    // model columns.
    Grid->horizontalHeader()->moveSection(to, from);
    FSyncing = false;
    FModel->MoveColumn(from, to);
  });
  connect(Grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (!FSyncing) SyncSelectionFromView();
  });
  connect(Grid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    Run([&] { FModel->SelectCell(index.row()); });
  });
  connect(Grid, &QAbstractItemView::doubleClicked, this, [this] {
    if (OnDblClick) Run(OnDblClick);
  });

  FModel->OnRowsChanged = [this] {
    FSyncing = true;
    FTable->Reset();
    for (int row = 0; row < FModel->RowCount(); ++row) Grid->setRowHidden(row, !FModel->RowVisible(row));
    FSyncing = false;
    // Called after the flag is cleared: ApplyColumns and SyncSelectionToView set FSyncing
    // themselves and clear it when done. It is a flag and not a counter, so calling them inside
    // the block above would lift the guard early.
    ApplyColumns();
    SyncSelectionToView();
  };
  FModel->OnRowChanged = [this](int row) { FTable->RowChanged(row); };
  FModel->OnColumnsChanged = [this] {
    FSyncing = true;
    FTable->Reset();
    FSyncing = false;
    ApplyColumns();
  };
  FModel->OnSelectionChanged = [this] {
    // This path serves selection changes made in the model; those made in the view go through
    // SyncSelectionFromView. Both end in UpdateActions and the frame's own OnSelectionChanged.
    SyncSelectionToView();
    UpdateActions();
    if (OnSelectionChanged) OnSelectionChanged();
  };
  FModel->OnFiltersChanged = [this] { RebuildFilterMenu(); };
  // The events above report later changes, so the initial state is pulled from the model once
  // here.
  ApplyColumns();
  RebuildFilterMenu();
  UpdateActions();
}

TFrameQVContractManagementContractGrid::~TFrameQVContractManagementContractGrid() {
  // The model's events point at widgets that go with this frame.
  FModel->OnRowsChanged = nullptr;
  FModel->OnRowChanged = nullptr;
  FModel->OnColumnsChanged = nullptr;
  FModel->OnSelectionChanged = nullptr;
  FModel->OnFiltersChanged = nullptr;
  FModel->OnProgress = nullptr;
}

// EAbort ends a command silently, as for a cancelled operation, while another std::exception shows
// its message in an error box. Neither reaches the caller, so code after a Run call continues even
// if the command failed.
void TFrameQVContractManagementContractGrid::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    QuarnelPrompt().MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
}

void TFrameQVContractManagementContractGrid::ApplyColumns() {
  FSyncing = true;
  for (int col = 0; col < FModel->ColumnCount(); ++col) {
    const TContractGridColumn& column = FModel->Column(col);
    Grid->setColumnHidden(col, !column.Visible);
    if (column.Visible) Grid->setColumnWidth(col, column.Width);
    if (column.Sorted)
      Grid->horizontalHeader()->setSortIndicator(col, column.Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
  Grid->horizontalHeader()->setSortIndicatorShown(true);
  FSyncing = false;
}

void TFrameQVContractManagementContractGrid::SyncSelectionFromView() {
  const QModelIndexList rows = Grid->selectionModel()->selectedRows();
  // The whole model selection is cleared first, so rows the user has just deselected do not linger
  // in it.
  for (int row = 0; row < FModel->RowCount(); ++row) FModel->SetRowSelected(row, false);
  for (const QModelIndex& index : rows) FModel->SetRowSelected(index.row(), true);
  UpdateActions();
  if (OnSelectionChanged) OnSelectionChanged();
}

void TFrameQVContractManagementContractGrid::SyncSelectionToView() {
  FSyncing = true;
  QItemSelection selection;
  for (int row = 0; row < FModel->RowCount(); ++row)
    if (FModel->RowSelected(row)) selection.select(FTable->index(row, 0), FTable->index(row, FModel->ColumnCount() - 1));
  // Selecting everything in one call replaces the old selection in one step. The ranges span all
  // columns because selectedRows, used in the other direction, reports just the rows selected in
  // full.
  Grid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  FSyncing = false;
}

void TFrameQVContractManagementContractGrid::UpdateActions() {
  const bool selected = FModel->HasSelection();
  ActionMarkContract->setEnabled(selected);
  ActionTagContract->setEnabled(selected);
  for (QAction* action : {ActionMarkContractUnread, ActionMarkContractRead, ActionTagContractNone, ActionTagContractToDo,
                          ActionTagContractImportant})
    action->setEnabled(selected);
}

void TFrameQVContractManagementContractGrid::RefreshSelectedRows() {
  for (int row = 0; row < FModel->RowCount(); ++row)
    if (FModel->RowSelected(row)) {
      FModel->WriteRow(row, true);
      FTable->RowChanged(row);
    }
}

bool TFrameQVContractManagementContractGrid::HasFocus() const { return Grid->hasFocus(); }

bool TFrameQVContractManagementContractGrid::SelectContract(const std::string& contractId, bool keep) {
  const bool found = FModel->SelectContract(contractId, keep);
  if (found) Grid->scrollTo(FTable->index(FModel->FindRow(contractId), 0));
  return found;
}

void TFrameQVContractManagementContractGrid::RebuildFilterMenu() {
  // This deletes the filter actions the menu owns. ActionRefreshFilters belongs to the frame, so
  // it survives and is added again below.
  MenuFilter->clear();
  const std::vector<TContractGridModel::TFilterItem> items = FModel->FilterItems();
  for (const TContractGridModel::TFilterItem& item : items) {
    QAction* action = MenuFilter->addAction(Q(item.Name));
    action->setCheckable(true);
    action->setChecked(item.Checked);
    action->setObjectName(Q("MenuItemFilter" + item.Id));
    // The id is copied into the lambda because the item list is gone by the time the user clicks.
    connect(action, &QAction::triggered, this, [this, id = item.Id] { Run([&] { FModel->ToggleFilter(id); }); });
  }
  MenuFilter->addSeparator();
  MenuFilter->addAction(ActionRefreshFilters);
  // With no filters the button is disabled, but F12 still reaches the refresh action through the
  // frame.
  ButtonFilter->setEnabled(!items.empty());
}

void TFrameQVContractManagementContractGrid::ShowColumnMenu(const QPoint& globalPoint) {
  QMenu menu(this);
  for (int col = 0; col < FModel->ColumnCount(); ++col) {
    QAction* action = menu.addAction(Q(FModel->ColumnMenuCaption(col)));
    action->setCheckable(true);
    action->setChecked(FModel->Column(col).Visible);
    // triggered fires for a user's click and not for setChecked, so building the menu changes no
    // column; checked is the state after the click.
    connect(action, &QAction::triggered, this, [this, col](bool checked) { Run([&] { FModel->SetColumnVisible(col, checked); }); });
  }
  menu.exec(globalPoint);
}
