/*
 * Shows one bidder's amounts in an item grid and a freight grid, with FBids holding the values and
 * the grids serving as views of it. Load fills FBids first and then the controls, with FLoading up
 * so that the change handlers ignore what the code itself sets. A cell edit goes into FBids
 * through itemChanged, while paste, import and a switch of mode or freight sheet change FBids
 * first and then refill the grid from it. Finish is enabled by FBids.Changed and stores both sets
 * of bids before the dialog closes with mrOk.
 */
#include "client/optimization/ui/UnitFormBidOptimizationItemBidProperties.h"

#include <algorithm>
#include <vector>

#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/UnitBidOptimizationItemGroupProperties.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/projects/ui/UnitFinishButtonRow.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

QString QB(const std::string& text) { return QString::fromStdString(text); }

constexpr int ItemBidHelpContext = 2750;
constexpr const char* SCaptionGridItemBid = "_CCaptionGridItem|Item";
constexpr const char* SCaptionGridItemGroupBid = "_CCaptionGridItemGroup|Item Group";
constexpr const char* SCaptionGridBidAmount = "_CCaptionGridBidAmount|Bid Amount";

// Digits, backspace and one decimal separator reach an amount cell.
class TAmountKeyFilter : public QObject {
public:
  using QObject::QObject;
  // Returning true swallows the key. Just single printable characters are judged, so backspace,
  // arrows and control keys pass through. The filter runs before the editor handles the key, so
  // AcceptsKey sees the text without it: typing "." into "12.5" asks about "." with "12.5".
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() != 1 || !text[0].isPrint()) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    return !TBidOptimizationItemGroupProperties::AcceptsKey(text.toStdString()[0],
                                                            edit ? edit->text().toStdString() : std::string());
  }
};

class TAmountDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The filter is a child of the editor and goes away with it. The delegate serves the whole grid,
  // but descriptive cells lack the editable flag, so no editor opens there.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    editor->installEventFilter(new TAmountKeyFilter(editor));
    return editor;
  }
};

QTableWidget* NewAmountGrid(QWidget* parent, const char* name) {
  auto* grid = new QTableWidget(parent);
  grid->setObjectName(name);
  grid->verticalHeader()->setVisible(false);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // Opens the editor as soon as a cell becomes current, so amounts can be typed without a double
  // click.
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  // The grid does not take ownership of a delegate set on it; the parent argument is what frees
  // it.
  grid->setItemDelegate(new TAmountDelegate(grid));
  grid->setWordWrap(false);
  grid->setTextElideMode(Qt::ElideRight);
  grid->verticalHeader()->setDefaultSectionSize(22);
  return grid;
}

// Enabled as the sole flag makes the cell neither editable nor selectable, and the button colour
// shows that. The tooltip carries the full text because the grid elides what does not fit.
QTableWidgetItem* DescriptiveCell(const QWidget* form, const std::string& text) {
  auto* cell = new QTableWidgetItem(QB(text));
  cell->setFlags(Qt::ItemIsEnabled);
  cell->setBackground(form->palette().button());
  cell->setToolTip(QB(text));
  return cell;
}

}  // namespace

TFormBidOptimizationItemBidProperties::TFormBidOptimizationItemBidProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationItemBidProperties");
  SetCaption("Item Bid Properties");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(760);
  SetHeight(600);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Item Bid Properties",
                              "Enter the bidder's price for each item, the override prices within item groups and, "
                              "for freight, the bidder's rates.");
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);
  // Has to come before ActionBack and ActionList are used below: this constructor assigns neither
  // itself but hands the form over here.
  CreateFinishButtonRow(*this, layout, ItemBidHelpContext);
  ActionBack->SetEnabled(false);

  // The item page.
  TabSheetItemBids = new QWidget(PageControl);
  TabSheetItemBids->setObjectName("TabSheetItemBids");
  auto* itemPage = new QVBoxLayout(TabSheetItemBids);
  auto* importBox = new QGroupBox("Import Bids from Excel", TabSheetItemBids);
  auto* importRow = new QHBoxLayout(importBox);
  auto* mapLabel = new QLabel("&Excel Map:", importBox);
  ComboBoxExcelMap = new QComboBox(importBox);
  ComboBoxExcelMap->setObjectName("ComboBoxExcelMap");
  ComboBoxExcelMap->setMinimumWidth(220);
  mapLabel->setBuddy(ComboBoxExcelMap);
  ButtonImportExcelFileBids = new TButton(importBox);
  ButtonImportExcelFileBids->setObjectName("ButtonImportExcelFileBids");
  ButtonImportExcelFileBids->setText("Import &Excel File...");
  importRow->addWidget(mapLabel);
  importRow->addWidget(ComboBoxExcelMap);
  importRow->addWidget(ButtonImportExcelFileBids);
  importRow->addStretch();
  itemPage->addWidget(importBox);
  auto* bar = new QToolBar(TabSheetItemBids);
  bar->setObjectName("ToolBar");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  itemPage->addWidget(bar);
  // A bare tab bar without pages: both modes share the one Grid below it. The tab index goes
  // straight into SetMode and comes back from Mode(), so the order of these two tabs must match
  // the mode numbers.
  TabControlItemBidGrid = new QTabBar(TabSheetItemBids);
  TabControlItemBidGrid->setObjectName("TabControlItemBidGrid");
  TabControlItemBidGrid->addTab("Item Bids");
  TabControlItemBidGrid->addTab("Item Group Override Bids");
  TabControlItemBidGrid->setDrawBase(false);
  itemPage->addWidget(TabControlItemBidGrid);
  Grid = NewAmountGrid(TabSheetItemBids, "Grid");
  itemPage->addWidget(Grid, 1);
  PageControl->addTab(TabSheetItemBids, "Item Bids");

  // The freight page.
  TabSheetFreightBids = new QWidget(PageControl);
  TabSheetFreightBids->setObjectName("TabSheetFreightBids");
  auto* freightPage = new QVBoxLayout(TabSheetFreightBids);
  auto* sheetRow = new QHBoxLayout();
  auto* sheetLabel = new QLabel("Freight &Sheet:", TabSheetFreightBids);
  ComboBoxFreightSheet = new QComboBox(TabSheetFreightBids);
  ComboBoxFreightSheet->setObjectName("ComboBoxFreightSheet");
  ComboBoxFreightSheet->setMinimumWidth(220);
  sheetLabel->setBuddy(ComboBoxFreightSheet);
  ButtonImportExcelFile = new TButton(TabSheetFreightBids);
  ButtonImportExcelFile->setObjectName("ButtonImportExcelFile");
  ButtonImportExcelFile->setText("Import &Excel File...");
  sheetRow->addWidget(sheetLabel);
  sheetRow->addWidget(ComboBoxFreightSheet);
  sheetRow->addWidget(ButtonImportExcelFile);
  sheetRow->addStretch();
  freightPage->addLayout(sheetRow);
  GridFreight = NewAmountGrid(TabSheetFreightBids, "GridFreight");
  freightPage->addWidget(GridFreight, 1);
  PageControl->addTab(TabSheetFreightBids, "Freight Bids");

  // Wraps a handler so that an exception is reported on the form and does not escape through Qt's
  // signal delivery. The Finish action is refreshed afterwards whether the handler succeeded or
  // not. The function is captured by value, since the wrapper is kept by the connection after the
  // constructor has returned.
  const auto guarded = [this](std::function<void()> run) {
    return [this, run] {
      try {
        run();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
      ActionFinishUpdate();
    };
  };
  ActionPaste = ActionList->AddAction("ActionPaste", "&Paste", [guarded, this](TAction*) {
    guarded([this] { ActionPasteExecute(); })();
  });
  ActionPaste->SetShortCut("Ctrl+V");
  bar->addAction(ActionPaste);
  // Adding the action to the grid as well puts it in the grid's context menu, which under
  // ActionsContextMenu is built from the widget's own actions.
  Grid->addAction(ActionPaste);
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(ButtonImportExcelFileBids, &QPushButton::clicked, this, guarded([this] { ButtonImportExcelFileBidsClick(); }));
  connect(ButtonImportExcelFile, &QPushButton::clicked, this, guarded([this] { ButtonImportExcelFileClick(); }));
  connect(ComboBoxExcelMap, &QComboBox::currentIndexChanged, this,
          [this] { ButtonImportExcelFileBids->setEnabled(ComboBoxExcelMap->currentIndex() >= 0); });
  // If SetMode throws, the tab is put back to the mode FBids still has, with FLoading up because
  // setCurrentIndex emits currentChanged again. The rethrow lets guarded report the error and
  // skips FillGrid, so the typed texts stay on screen.
  connect(TabControlItemBidGrid, &QTabBar::currentChanged, this, [this, guarded](int index) {
    if (FLoading) return;
    guarded([this, index] {
      try {
        FBids.SetMode(index);
      } catch (...) {
        // The grid keeps its mode until its texts are numbers.
        FLoading = true;
        TabControlItemBidGrid->setCurrentIndex(FBids.Mode());
        FLoading = false;
        throw;
      }
      FillGrid();
    })();
  });
  connect(ComboBoxFreightSheet, &QComboBox::currentIndexChanged, this, [this, guarded] {
    if (FLoading) return;
    guarded([this] { ComboBoxFreightSheetChange(); })();
  });
  // The amount is in the last column, 1 for item bids and 2 for override bids, and changes
  // elsewhere are ignored. When FBids raises on the text, the cursor returns to that cell before
  // the error is shown.
  connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (FLoading || item->column() != Grid->columnCount() - 1) return;
    try {
      FBids.SetAmountText(item->row(), item->text().toStdString());
    } catch (...) {
      Grid->setCurrentCell(item->row(), item->column());
      HandleException(this, std::current_exception());
    }
    ActionFinishUpdate();
  });
  // Column 0 holds the item group, so freight brackets are shifted by one: an edit in grid column
  // 3 goes to bracket 2.
  connect(GridFreight, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (FLoading || item->column() < 1) return;
    try {
      FBids.SetFreightAmountText(item->row(), item->column() - 1, item->text().toStdString());
    } catch (...) {
      GridFreight->setCurrentCell(item->row(), item->column());
      HandleException(this, std::current_exception());
    }
    ActionFinishUpdate();
  });
}

// The caller keeps ownership of maps, which must stay alive while the dialog can use it, because
// the import click looks maps up again. The model is loaded before the bids, and both before the
// fill methods, which read their contents from FBids and FMaps.
void TFormBidOptimizationItemBidProperties::Load(const std::string& eventAttendeeId, const TXMLNode& model,
                                                 TQVBidOptimizationExcelMaps* maps) {
  FMaps = maps;
  FBids.LoadModel(model);
  FLoading = true;
  FBids.LoadBids(eventAttendeeId);
  SetCaption(FBids.Caption());
  TabControlItemBidGrid->setCurrentIndex(0);
  FillGrid();
  FillMaps();
  FillFreightSheets();
  FillFreightGrid();
  // Without freight the second page is hidden, and the tab bar too, as it would offer a single
  // page.
  PageControl->tabBar()->setVisible(FBids.ShowFreight());
  PageControl->setTabVisible(1, FBids.ShowFreight());
  PageControl->setCurrentIndex(0);
  FLoading = false;
  Grid->setFocus();
  ActionFinishUpdate();
}

bool TFormBidOptimizationItemBidProperties::Execute(const std::string& eventAttendeeId, const TXMLNode& model,
                                                    TQVBidOptimizationExcelMaps* maps) {
  Load(eventAttendeeId, model, maps);
  return ShowModal() == mrOk;
}

// Setting items emits itemChanged, which would send the shown texts back into FBids as edits, so
// FLoading is raised here. Its former value is restored instead of false because Load calls this
// method in the middle of its own loading phase.
void TFormBidOptimizationItemBidProperties::FillGrid() {
  const bool wasLoading = FLoading;
  FLoading = true;
  const bool items = FBids.Mode() == ibmItems;
  Grid->clear();
  Grid->setColumnCount(items ? 2 : 3);
  QStringList headers;
  if (!items) headers << QB(TranslatedText(SCaptionGridItemGroupBid));
  headers << QB(TranslatedText(SCaptionGridItemBid)) << QB(TranslatedText(SCaptionGridBidAmount));
  Grid->setHorizontalHeaderLabels(headers);
  Grid->setRowCount(FBids.RowCount());
  for (int row = 0; row < FBids.RowCount(); ++row) {
    const TBidOptimizationItemBidProperties::TRow& values = FBids.Row(row);
    // The column counter lets both layouts share the loop: with overrides the group goes to 0, the
    // item to 1 and the amount to 2; without them the item is at 0 and the amount at 1.
    int column = 0;
    if (!items) Grid->setItem(row, column++, DescriptiveCell(this, values.Group));
    Grid->setItem(row, column++, DescriptiveCell(this, values.Item));
    Grid->setItem(row, column, new QTableWidgetItem(QB(values.Amount)));
  }
  for (int column = 0; column + 1 < Grid->columnCount(); ++column) Grid->setColumnWidth(column, 260);
  Grid->horizontalHeader()->setStretchLastSection(true);
  // Starts the user in the first amount cell; an empty grid has no cell to go to.
  if (Grid->rowCount() > 0) Grid->setCurrentCell(0, Grid->columnCount() - 1);
  FLoading = wasLoading;
}

// The maps are sorted by name without regard to case, and the stable sort keeps equal names in
// list order. Sorting breaks the link between combo position and list position, so each entry
// carries its map ID as data for the import click.
void TFormBidOptimizationItemBidProperties::FillMaps() {
  ComboBoxExcelMap->clear();
  if (FMaps) {
    std::vector<std::pair<std::string, std::string>> maps;
    TQVBidOptimizationExcelMapList& list = FMaps->GetMaps();
    for (int i = 0; i < list.Count(); ++i)
      maps.emplace_back(list.GetItem(i).GetName().GetAsString(), list.GetItem(i).GetExcelMapID().GetAsString());
    std::stable_sort(maps.begin(), maps.end(),
                     [](const auto& a, const auto& b) { return AnsiCompareText(a.first, b.first) < 0; });
    for (const auto& [name, id] : maps) ComboBoxExcelMap->addItem(QB(name), QB(id));
  }
  ComboBoxExcelMap->setCurrentIndex(ComboBoxExcelMap->count() > 0 ? 0 : -1);
  // Set directly as well, because currentIndexChanged is not emitted when the index stays at -1,
  // as with a null FMaps or an empty list.
  ButtonImportExcelFileBids->setEnabled(ComboBoxExcelMap->currentIndex() >= 0);
}

// Entries keep the order of FBids.FreightSheets(), so CurrentFreightSheetIndex() can be used as
// the combo index. FLoading is needed even for adding: a combo box selects the first entry put
// into it, which would otherwise look like the user changing the sheet.
void TFormBidOptimizationItemBidProperties::FillFreightSheets() {
  const bool wasLoading = FLoading;
  FLoading = true;
  ComboBoxFreightSheet->clear();
  for (int i = 0; i < static_cast<int>(FBids.FreightSheets().size()); ++i)
    ComboBoxFreightSheet->addItem(QB(FBids.FreightSheetCaption(i)),
                                  QB(FBids.FreightSheets()[static_cast<size_t>(i)].GetAttribute("bofreightsheetid")));
  ComboBoxFreightSheet->setCurrentIndex(FBids.CurrentFreightSheetIndex());
  FLoading = wasLoading;
}

void TFormBidOptimizationItemBidProperties::FillFreightGrid() {
  const bool wasLoading = FLoading;
  FLoading = true;
  GridFreight->clear();
  const int brackets = static_cast<int>(FBids.FreightBrackets().size());
  // One column per bracket after the group column: four brackets give five columns, with bracket 0
  // in column 1.
  GridFreight->setColumnCount(brackets + 1);
  QStringList headers{QB(TranslatedText(SCaptionGridItemGroupBid))};
  for (int column = 0; column < brackets; ++column) headers << QB(FBids.FreightBracketHeader(column));
  GridFreight->setHorizontalHeaderLabels(headers);
  // Without brackets there are no amounts to enter, so the groups are not listed either.
  const int rows = brackets > 0 ? static_cast<int>(FBids.FreightGroups().size()) : 0;
  GridFreight->setRowCount(rows);
  for (int row = 0; row < rows; ++row) {
    GridFreight->setItem(row, 0, DescriptiveCell(this, FBids.FreightGroupCaption(row)));
    for (int column = 0; column < brackets; ++column)
      GridFreight->setItem(row, column + 1, new QTableWidgetItem(QB(FBids.FreightAmount(row, column))));
  }
  FitOptimizationGridColumns(GridFreight, 110);
  // Comes after the fit, which could leave the group column narrower than 260.
  GridFreight->setColumnWidth(0, std::max(260, GridFreight->columnWidth(0)));
  FLoading = wasLoading;
}

void TFormBidOptimizationItemBidProperties::ActionPasteExecute() {
  // currentRow() is -1 when no cell is current, and the paste then starts at row 0. The row is
  // remembered because FillGrid moves the cursor to the first row; after a paste at row 4 the
  // cursor is put back on row 4.
  const int row = std::max(0, Grid->currentRow());
  FBids.Paste(QGuiApplication::clipboard()->text().toStdString(), row);
  FillGrid();
  Grid->setCurrentCell(row, Grid->columnCount() - 1);
}

// Returns false when the prompt is cancelled and leaves fileName untouched.
bool TFormBidOptimizationItemBidProperties::ChooseWorkbook(std::string& fileName) {
  TFileDialogRequest request;
  request.Title = TranslatedText("_CCaptionSelectExcelFile|Select Excel File");
  request.Filter = "Excel Files (*.xls, *.xlsx)|*.xls;*.xlsx";
  request.DefaultExt = "xls";
  request.FileMustExist = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return false;
  fileName = request.FileName;
  return true;
}

// The map is looked up by ID before the file prompt, so the user is not asked for a workbook that
// has no map to read it with. A missing map or a cancelled prompt ends the click without a
// message.
void TFormBidOptimizationItemBidProperties::ButtonImportExcelFileBidsClick() {
  if (!FMaps || ComboBoxExcelMap->currentIndex() < 0) return;
  TQVBidOptimizationExcelMap* map = FMaps->FindMap(ComboBoxExcelMap->currentData().toString().toStdString());
  if (!map) return;
  std::string fileName;
  if (!ChooseWorkbook(fileName)) return;
  FBids.ImportExcelFile(*map, fileName);
  FillGrid();
}

// The result of CurrentFreightSheetMap() is dropped; the call counts here by raising, which ends
// the click before the file prompt and leaves the report to guarded.
void TFormBidOptimizationItemBidProperties::ButtonImportExcelFileClick() {
  // Without a map there is nothing to choose a file for.
  FBids.CurrentFreightSheetMap();
  std::string fileName;
  if (!ChooseWorkbook(fileName)) return;
  FBids.ImportFreightExcelFile(fileName);
  FillFreightGrid();
}

// Sheets are compared by ID, so picking the current one again neither warns nor reloads. If FBids
// asks for a warning and the user does not confirm, the combo goes back to the current sheet,
// under FLoading so that this step does not start another change.
void TFormBidOptimizationItemBidProperties::ComboBoxFreightSheetChange() {
  const std::string sheetId = ComboBoxFreightSheet->currentData().toString().toStdString();
  if (sheetId == FBids.CurrentFreightSheetId()) return;
  if (FBids.FreightSheetChangeNeedsWarning(sheetId) &&
      QuarnelPrompt().MessageDlg(TranslatedText(SPromptChangeFreightSheet), TMsgDlgType::mtWarning,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk) {
    FLoading = true;
    ComboBoxFreightSheet->setCurrentIndex(FBids.CurrentFreightSheetIndex());
    FLoading = false;
    return;
  }
  FBids.ChangeFreightSheet(sheetId);
  FillFreightGrid();
}

// With nothing changed it returns without closing, in line with the disabled action. Freight bids
// are stored even when their page is hidden, and the modal result comes last so that an exception
// from either store keeps the dialog open.
void TFormBidOptimizationItemBidProperties::ActionFinishExecute() {
  if (!FBids.Changed) return;
  // A text that is no number stops Finish here, with the dialog still open.
  FBids.StoreGridBids();
  FBids.StoreFreightBids();
  SetModalResult(mrOk);
}

// Runs at the end of Load, after cell edits and after each guarded handler, so the button follows
// FBids.Changed even when a handler failed halfway.
void TFormBidOptimizationItemBidProperties::ActionFinishUpdate() {
  if (ActionFinish) ActionFinish->SetEnabled(FBids.Changed);
}

void TFormBidOptimizationItemBidProperties::ActionHelpExecute() { ShowFormHelp(ItemBidHelpContext); }
