/*
 * Lets the user edit one item group in a grid, with FGroup holding the data and the widgets
 * showing it. Load fills FGroup first and then the controls; after that a typed cell goes through
 * GridSetEditText and a paste through ActionPasteExecute into FGroup. A grid row number is also
 * the index into FGroup.Rows, so the rows must stay in that order. FLoading is set while code
 * writes to the controls, so that their change signals are not taken for user input. Finish is
 * enabled or disabled from FGroup.CanFinish after a change.
 */
#include "client/optimization/ui/UnitFormBidOptimizationItemGroupProperties.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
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
#include "platform/ui/UnitQuarnelApplication.h"
#include <QKeyEvent>

namespace {

QString QG(const std::string& text) { return QString::fromStdString(text); }

// The cell editor lets only digits, backspace and one decimal separator through.
class TQuantityKeyFilter : public QObject {
public:
  using QObject::QObject;
  // Returning true swallows the key, false lets it go on to the editor. Arrow keys carry no text
  // and Backspace carries a control character, so both pass before AcceptsKey is asked; only a
  // single printable character is tested against the text already in the cell.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    if (text.size() != 1 || !text[0].isPrint()) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    const std::string current = edit ? edit->text().toStdString() : std::string();
    return !TBidOptimizationItemGroupProperties::AcceptsKey(text.toStdString()[0], current);
  }
};

class TQuantityDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The editor is the filter's parent, so the filter is deleted together with the editor.
    editor->installEventFilter(new TQuantityKeyFilter(editor));
    return editor;
  }
};

}  // namespace

TFormBidOptimizationItemGroupProperties::TFormBidOptimizationItemGroupProperties(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormBidOptimizationItemGroupProperties");
  SetCaption("Item Group Properties");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(620);
  SetHeight(560);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Item Group Properties",
                              "Specify the properties of the item group, most importantly the quantity of each item "
                              "within this item group.");
  auto* nameBox = new QGroupBox("Item Group Name", this);
  auto* nameRow = new QHBoxLayout(nameBox);
  auto* label = new QLabel("&Name:", nameBox);
  EditName = new QLineEdit(nameBox);
  EditName->setObjectName("EditName");
  EditName->setMaxLength(255);
  label->setBuddy(EditName);
  nameRow->addWidget(label);
  nameRow->addWidget(EditName, 1);
  layout->addWidget(nameBox);
  auto* quantities = new QGroupBox("Item Quantities", this);
  auto* box = new QVBoxLayout(quantities);
  auto* bar = new QToolBar(quantities);
  bar->setObjectName("ToolBarGrid");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  box->addWidget(bar);
  Grid = new QTableWidget(quantities);
  Grid->setObjectName("Grid");
  Grid->setColumnCount(4);
  // Column 3 holds the item's ID, which FillGrid writes but the user does not see.
  Grid->setColumnHidden(3, true);
  Grid->verticalHeader()->setVisible(false);
  Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  Grid->setItemDelegate(new TQuantityDelegate(Grid));
  Grid->setWordWrap(false);
  Grid->verticalHeader()->setDefaultSectionSize(22);
  box->addWidget(Grid, 1);
  layout->addWidget(quantities, 1);
  // Has to come before the next lines, which already use ActionBack and ActionList.
  CreateFinishButtonRow(*this, layout, BidOptimizationItemGroupHelpContext);
  ActionBack->SetEnabled(false);
  ActionPaste = ActionList->AddAction("ActionPaste", "&Paste", [this](TAction*) {
    // Exceptions must not escape into Qt's event loop, so a failed paste is reported here.
    try {
      ActionPasteExecute();
    } catch (...) {
      HandleException(this, std::current_exception());
    }
  });
  ActionPaste->SetShortCut("Ctrl+V");
  ActionPaste->SetHint("Paste the contents of the clipboard into the grid");
  bar->addAction(ActionPaste);
  Grid->addAction(ActionPaste);
  // Shows the grid's own actions, here Paste, as its context menu.
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);

  connect(EditName, &QLineEdit::textChanged, this, [this](const QString& text) {
    // textChanged also fires for the setText in Load, which must not mark the group as modified.
    if (FLoading) return;
    FGroup.Name = text.toStdString();
    FGroup.Modified = true;
    ActionFinishUpdate();
  });
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
    if (FLoading || row < 0) return;
    // The item names are not selectable.
    if (column == 0) {
      // This call re-enters the handler with column 1, and that inner call stores FRemembered,
      // hence the return.
      Grid->setCurrentCell(row, 1);
      return;
    }
    // Keeps the cell's text from before the edit; GridSetEditText passes it to SetCellText along
    // with the new text.
    if (const QTableWidgetItem* item = Grid->item(row, column)) FRemembered = item->text().toStdString();
  });
  connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    // Only quantity and original price, columns 1 and 2, are written back to FGroup.
    if (FLoading || item->column() < 1 || item->column() > 2) return;
    try {
      GridSetEditText(item->row(), item->column(), item->text().toStdString());
    } catch (...) {
      // Puts the user back on the rejected cell before the error is handled.
      Grid->setCurrentCell(item->row(), item->column());
      HandleException(this, std::current_exception());
    }
  });
}

void TFormBidOptimizationItemGroupProperties::FillGrid() {
  FLoading = true;
  Grid->clearContents();
  Grid->setHorizontalHeaderLabels({QG(TranslatedText("_CCaptionItemName|Item Name")),
                                   QG(TranslatedText("_CCaptionQuantity|Quantity")),
                                   QG(TranslatedText("_CCaptionOriginalPrice|Original Price")), QString()});
  Grid->setRowCount(static_cast<int>(FGroup.Rows.size()));
  for (int row = 0; row < Grid->rowCount(); ++row) {
    const TItemGroupRow& values = FGroup.Rows[static_cast<size_t>(row)];
    auto* name = new QTableWidgetItem(QG(values.ItemName));
    // Enabled alone, without the selectable and editable flags, keeps the name readable but closed
    // to the cell editor.
    name->setFlags(Qt::ItemIsEnabled);
    name->setBackground(palette().button());
    Grid->setItem(row, 0, name);
    Grid->setItem(row, 1, new QTableWidgetItem(QG(values.Quantity)));
    Grid->setItem(row, 2, new QTableWidgetItem(QG(values.OriginalPrice)));
    Grid->setItem(row, 3, new QTableWidgetItem(QG(values.ItemId)));
  }
  // The item names take what the two number columns leave.
  Grid->horizontalHeader()->setStretchLastSection(false);
  Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  Grid->setColumnWidth(1, 100);
  Grid->setColumnWidth(2, 100);
  if (Grid->rowCount() > 0) Grid->setCurrentCell(0, 1);
  FLoading = false;
}

void TFormBidOptimizationItemGroupProperties::Load(const std::string& itemGroupXml, const TXMLNode& model) {
  FGroup.Load(itemGroupXml, model);
  FLoading = true;
  EditName->setText(QG(FGroup.Name));
  FLoading = false;
  FillGrid();
  // Cleared only after the controls are filled, so a group that was just loaded counts as
  // unchanged.
  FGroup.Modified = false;
  ActionFinishUpdate();
}

bool TFormBidOptimizationItemGroupProperties::Execute(const std::string& itemGroupXml, const TXMLNode& model) {
  Load(itemGroupXml, model);
  return ShowModal() == mrOk;
}

void TFormBidOptimizationItemGroupProperties::GridSetEditText(int row, int column, const std::string& text) {
  FGroup.SetCellText(row, column, text, FRemembered);
  ActionFinishUpdate();
}

void TFormBidOptimizationItemGroupProperties::ActionPasteExecute() {
  // With no current cell Qt reports -1 for both, which becomes row 0 and column 1, so a paste
  // never starts in the name column.
  const int row = std::max(0, Grid->currentRow());
  const int column = std::max(1, Grid->currentColumn());
  // A paste counts as a change: Finish follows it.
  FGroup.Paste(QGuiApplication::clipboard()->text().toStdString(), row, column);
  // The cells are rewritten from FGroup with the handler silenced; otherwise a changed text would
  // come back through GridSetEditText as a typed value.
  FLoading = true;
  for (int r = 0; r < Grid->rowCount(); ++r) {
    Grid->item(r, 1)->setText(QG(FGroup.Rows[static_cast<size_t>(r)].Quantity));
    Grid->item(r, 2)->setText(QG(FGroup.Rows[static_cast<size_t>(r)].OriginalPrice));
  }
  FLoading = false;
  ActionFinishUpdate();
}

std::string TFormBidOptimizationItemGroupProperties::GetItemGroupXml() { return FGroup.GetItemGroupXml(); }

void TFormBidOptimizationItemGroupProperties::ActionFinishExecute() {
  // An exception from CheckFinish skips the next line, so the modal result is not set.
  FGroup.CheckFinish();
  SetModalResult(mrOk);
}

void TFormBidOptimizationItemGroupProperties::ActionFinishUpdate() {
  if (ActionFinish) ActionFinish->SetEnabled(FGroup.CanFinish());
}

void TFormBidOptimizationItemGroupProperties::ActionHelpExecute() { ShowFormHelp(BidOptimizationItemGroupHelpContext); }
