/*
 * Edits one formula field in two pages, its properties first and then a grid of its values. User
 * edits go from the widget signals straight into FModel, and FLoading mutes those signals while
 * code fills the widgets. The table holds only data cells, so its cell 0,0 is model cell 1,1,
 * while model row 0 and column 0 supply the headers. FLastCol and FLastRow keep the model position
 * of the cell last accepted, which LeaveCell checks when the user moves on, switches the grid or
 * stores it. Leaving the first page refills the model's grid before it is shown, and Finish stores
 * it before the dialog closes.
 */
#include "client/projects/ui/UnitFormFormulaWexelFieldProperties.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/ui/UnitWexelDialogParts.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

// Builds both pages before any signal is connected, so the index change that addItems causes in an
// empty combo box does not reach the model. The wizard button row has to be taken before the tool
// actions are made, because they are created on ActionList.
TFormFormulaWexelFieldProperties::TFormFormulaWexelFieldProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormFormulaWexelFieldProperties");
  SetCaption("Formula Wexel Field Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");
  layout->addWidget(PageControl, 1);

  auto* properties = new QWidget(PageControl);
  properties->setObjectName("TabSheetProperties");
  auto* propertiesLayout = new QVBoxLayout(properties);
  AddWexelHeader(properties, propertiesLayout, "Field Properties",
                 "These custom fields can be used as variables within the Wexel formulas.  First, specify the name "
                 "of the custom field and any parameters that apply.");
  auto* grid = new QGridLayout();
  propertiesLayout->addLayout(grid);
  EditName = new QLineEdit(properties);
  EditName->setObjectName("EditName");
  EditName->setMaxLength(255);
  // Letters and digits only, so "Rate2" can be typed and "Rate 2" cannot. The star also accepts an
  // empty name, so the validator does not enforce that there is one.
  EditName->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z0-9]*"), EditName));
  EditDefaultValue = new TFloatSpinEdit(properties, "EditDefaultValue");
  EditDefaultValue->setObjectName("EditDefaultValue");
  EditDefaultValue->SetFloatFormat("#0.########");
  EditDefaultValue->SetIncrement(1);
  EditDefaultValue->SetAllowNulls(false);
  ComboBoxAppliesToItems = new QComboBox(properties);
  ComboBoxAppliesToItems->setObjectName("ComboBoxAppliesToItems");
  // The entry's index is the level passed to SetLevel and read back from Level: 0 for lots, 1 for
  // items. Reordering the entries would change the meaning of the level.
  ComboBoxAppliesToItems->addItems({"Lots", "Items"});
  MemoDescription = new QPlainTextEdit(properties);
  MemoDescription->setObjectName("MemoDescription");
  const struct {
    const char* caption;
    QWidget* control;
  } rows[] = {{"Field &Name:", EditName},
              {"Default &Value:", EditDefaultValue},
              {"&Applies To:", ComboBoxAppliesToItems},
              {"Field &Description:", MemoDescription}};
  int r = 0;
  for (const auto& row : rows) {
    auto* label = new QLabel(row.caption, properties);
    // The letter after the ampersand moves the focus to the control only because the label has it
    // as its buddy.
    label->setBuddy(row.control);
    grid->addWidget(label, r, 0, Qt::AlignTop);
    grid->addWidget(row.control, r++, 1);
  }
  PageControl->addWidget(properties);

  const TWexelPage data = AddWexelPage(
      PageControl, "TabSheetFieldData", "Field Data",
      "Enter the data manually, or arrange the rows and columns according to the way your spreadsheet is set up, "
      "then copy from your spreadsheet and paste into the top-left column of the selection.");
  ToolBar = data.ToolBar;
  Grid = new QTableWidget(data.Sheet);
  Grid->setObjectName("Grid");
  Grid->setItemDelegate(NewNumberCellDelegate(Grid));
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setTextElideMode(Qt::ElideRight);
  data.Layout->addWidget(Grid, 1);

  TakeWizardButtonRow(*this, CreateWizardButtonRow(this, layout, FormulaWexelsHelpContext,
                                                   {[this] { ActionBackExecute(); }, [this] { ActionBackUpdate(); },
                                                    [this] { ActionNextExecute(); }, [this] { ActionNextUpdate(); },
                                                    [this] { ActionHelpExecute(); }}));

  const auto tool = [this](const char* name, const char* caption, auto execute, auto enabled) {
    auto* action = new TAction(ActionList, name, caption);
    action->OnExecute = [execute](TAction*) { execute(); };
    // The action is added to the form as well as the toolbar, so its shortcut is not tied to the
    // grid. The page test keeps it disabled on the first page, where Ctrl+V must go on pasting
    // into the name or description.
    action->OnUpdate = [this, enabled](TAction* a) { a->SetEnabled(PageIndex() == 1 && enabled()); };
    ToolBar->addAction(action);
    addAction(action);
    return action;
  };
  // Table index to model index. With no current cell Qt returns -1, which becomes 0, the model's
  // header line.
  const auto col = [this] { return Grid->currentColumn() + 1; };
  const auto rowOf = [this] { return Grid->currentRow() + 1; };
  ActionMoveRowUp = tool("ActionMoveRowUp", "Move Row &Up", [this] { Move(true, -1); },
                         [this, rowOf] { return FModel.CanMoveRow(rowOf(), -1); });
  ActionMoveRowDown = tool("ActionMoveRowDown", "Move Row &Down", [this] { Move(true, 1); },
                           [this, rowOf] { return FModel.CanMoveRow(rowOf(), 1); });
  ActionMoveColumnLeft = tool("ActionMoveColumnLeft", "Move Column &Left", [this] { Move(false, -1); },
                              [this, col] { return FModel.CanMoveColumn(col(), -1); });
  ActionMoveColumnRight = tool("ActionMoveColumnRight", "Move Column &Right", [this] { Move(false, 1); },
                               [this, col] { return FModel.CanMoveColumn(col(), 1); });
  ActionSwitchRowsAndColumns = tool("ActionSwitchRowsAndColumns", "&Switch Rows and Columns", [this] {
    // The check has to come before the switch, since afterwards FLastCol and FLastRow would point
    // at a different value.
    if (!LeaveCell()) return;
    FModel.SwitchRowsAndColumns();
    ShowGrid();
  }, [] { return true; });
  ActionPaste = tool("ActionPaste", "&Paste", [this] { PasteFromClipboard(); }, [] { return true; });
  ActionPaste->SetShortCut("Ctrl+V");

  connect(EditName, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!FLoading) FModel.SetName(text.toStdString());
  });
  EditDefaultValue->OnValueChanged = [this](TFloatSpinEdit*) {
    if (!FLoading) FModel.SetDefaultValue(EditDefaultValue->Value());
  };
  connect(ComboBoxAppliesToItems, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!FLoading) FModel.SetLevel(index);
  });
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] {
    if (!FLoading) FModel.SetDescription(MemoDescription->toPlainText().toStdString());
  });
  connect(Grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
    if (FLoading) return;
    // The model takes the column first and counts from its headers: an edit in table row 0, column
    // 2 goes to model column 3, row 1.
    FModel.SetCell(column + 1, row + 1, Grid->item(row, column)->text().toStdString());
    ActionList->UpdateActions();
  });
  // Qt reports the move after it has happened. LeaveCell therefore checks the cell that was left,
  // through FLastCol and FLastRow, and moves the selection back on an error; the two fields
  // advance only once the check has passed.
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (FLoading) return;
    if (!LeaveCell()) return;
    FLastCol = column + 1;
    FLastRow = row + 1;
    ActionList->UpdateActions();
  });
  resize(780, 460);
}

// Loads the model first, because the widgets are filled from it. Changed is cleared after the
// filling, so that loading does not count as an edit, and before ShowPage, whose action update
// reads it.
void TFormFormulaWexelFieldProperties::LoadField(const std::string& fieldXml, const TXMLNode& project,
                                                 std::vector<TXMLNode> bidders) {
  FLoading = true;
  FModel.Load(fieldXml, project, std::move(bidders));
  EditName->setText(Q(FModel.Name()));
  EditDefaultValue->SetValue(static_cast<double>(FModel.DefaultValue()));
  ComboBoxAppliesToItems->setCurrentIndex(FModel.Level());
  MemoDescription->setPlainText(Q(FModel.Description()));
  FLoading = false;
  FModel.SetChanged(false);
  ShowPage(0);
  EditName->setFocus();
}

bool TFormFormulaWexelFieldProperties::Execute(const std::string& fieldXml, const TXMLNode& project) {
  LoadField(fieldXml, project, WexelBidders(project));
  return ShowModal() == mrOk;
}

int TFormFormulaWexelFieldProperties::PageIndex() const { return PageControl->currentIndex(); }

void TFormFormulaWexelFieldProperties::ShowPage(int index) {
  PageControl->setCurrentIndex(index);
  ActionList->UpdateActions();
}

// Rebuilds the whole table from the model, headers included, under FLoading so that no cell is
// written back while it is being filled.
void TFormFormulaWexelFieldProperties::ShowGrid() {
  FLoading = true;
  // The model's counts include its header line: a ColCount of 5 gives 4 table columns. An empty
  // model gives -1, which is raised to 0 for the table and leaves the loops unentered.
  const int cols = FModel.ColCount() - 1, rows = FModel.RowCount() - 1;
  Grid->clear();
  Grid->setColumnCount(std::max(cols, 0));
  Grid->setRowCount(std::max(rows, 0));
  // The current row's and column's headers are drawn bold: elide for that width.
  QFont headerFont = Grid->horizontalHeader()->font();
  headerFont.setBold(true);
  const QFontMetrics metrics(headerFont);
  for (int j = 1; j <= cols; ++j) {
    const QString caption = Q(FModel.Cell(j, 0));
    auto* header = new QTableWidgetItem(ElideByCharacters(caption, metrics, Grid->columnWidth(j - 1) - 12));
    header->setToolTip(caption);
    Grid->setHorizontalHeaderItem(j - 1, header);
  }
  // The header may grow to 240 pixels and its text is cut at 224, which leaves 16 for the margins;
  // the tooltip carries the full caption.
  Grid->verticalHeader()->setMaximumWidth(240);
  for (int i = 1; i <= rows; ++i) {
    const QString caption = Q(FModel.Cell(0, i));
    auto* header = new QTableWidgetItem(ElideByCharacters(caption, metrics, 224));
    header->setToolTip(caption);
    Grid->setVerticalHeaderItem(i - 1, header);
    for (int j = 1; j <= cols; ++j) Grid->setItem(i - 1, j - 1, new QTableWidgetItem(Q(FModel.Cell(j, i))));
  }
  FLoading = false;
  if (rows > 0 && cols > 0) {
    // The remembered cell may lie outside a grid that has shrunk: with FLastRow 7 and 3 rows, r is
    // 3 and table row 2 is selected. FLoading keeps this selection from being taken for the user
    // leaving a cell.
    const int r = std::min(FLastRow, rows), c = std::min(FLastCol, cols);
    FLoading = true;
    Grid->setCurrentCell(r - 1, c - 1);
    FLoading = false;
  }
  ActionList->UpdateActions();
}

// Relies on CheckCell throwing for a bad value. The error is shown, the selection returns to the
// offending cell without triggering another check, and false tells the caller to stop.
bool TFormFormulaWexelFieldProperties::LeaveCell() {
  try {
    FModel.CheckCell(FLastCol, FLastRow);
    return true;
  } catch (const std::exception& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    FLoading = true;
    Grid->setCurrentCell(FLastRow - 1, FLastCol - 1);
    FLoading = false;
    return false;
  }
}

// Lets the selection follow the moved line: moving row 3 by -1 sets FLastRow to 2, which ShowGrid
// then selects. The position must therefore be updated before ShowGrid runs.
void TFormFormulaWexelFieldProperties::Move(bool rows, int delta) {
  const int col = Grid->currentColumn() + 1, row = Grid->currentRow() + 1;
  if (rows) {
    FModel.MoveRow(row, delta);
    FLastRow = row + delta;
    FLastCol = col;
  } else {
    FModel.MoveColumn(col, delta);
    FLastCol = col + delta;
    FLastRow = row;
  }
  ShowGrid();
}

void TFormFormulaWexelFieldProperties::PasteFromClipboard() {
  // With no current cell the paste starts at model cell 1,1, since -1 is raised to 0 before the 1
  // is added.
  const int col = std::max(Grid->currentColumn(), 0) + 1, row = std::max(Grid->currentRow(), 0) + 1;
  FModel.PasteText(QApplication::clipboard()->text().toStdString(), col, row);
  FLastCol = col;
  FLastRow = row;
  ShowGrid();
}

void TFormFormulaWexelFieldProperties::StoreGrid() {
  // LeaveCell has already shown the error. The exception takes Back and Finish out before they
  // change the page or close the dialog.
  if (!LeaveCell()) throw EAbort();
  FModel.StoreFieldGrid();
}

void TFormFormulaWexelFieldProperties::ActionBackExecute() {
  if (PageIndex() == 1) StoreGrid();
  ShowPage(0);
}

void TFormFormulaWexelFieldProperties::ActionBackUpdate() { ActionBack->SetEnabled(PageIndex() > 0); }

void TFormFormulaWexelFieldProperties::ActionNextExecute() {
  if (PageIndex() == 0) {
    // Takes over text still being typed in the spin edit, so that the grid is filled with the
    // default value the user sees.
    EditDefaultValue->CommitText();
    FModel.FillFieldGrid();
    // The grid is refilled on each pass, possibly for another level, so an old position would mean
    // nothing in it.
    FLastCol = FLastRow = 1;
    ShowGrid();
    ShowPage(1);
    Grid->setFocus();
    return;
  }
  // Must come before the modal result: a bad cell throws here and the dialog stays open.
  StoreGrid();
  SetModalResult(mrOk);
}

void TFormFormulaWexelFieldProperties::ActionNextUpdate() {
  const bool last = PageIndex() == 1;
  ActionNext->SetCaption(::Translate(FormulaWexelFieldTextNamespace, last ? SCCaptionFinish : SCCaptionNext));
  // Next is always available on the first page; as Finish it waits until the model reports a
  // change.
  ActionNext->SetEnabled(!last || FModel.Changed());
}

void TFormFormulaWexelFieldProperties::ActionHelpExecute() { ShowFormHelp(FormulaWexelsHelpContext); }
