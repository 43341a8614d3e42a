/*
 * Edits a list of text styles through a grid whose rows hold plain pointers into FStyles. Open
 * fetches the list, FillGrid builds the rows and RefreshRow copies a style into its cells;
 * SaveGrid copies the cells back. Edits live in the cells until SaveGrid runs, so the add, delete,
 * default, OK and change-check paths call it before they rebuild, refresh or compare. FLoadedXML
 * is the snapshot that tells whether there is something to store. OK and a "yes" to the close
 * question both store through ButtonOKClick.
 */
#include "client/contractdocs/ui/UnitFormQVTextStyles.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "client/contractdocs/ui/UnitScreenFonts.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int TextStylesHelpContext = 3036;

// Without ItemIsEditable the box can be toggled but no text editor opens in the cell.
QTableWidgetItem* CheckItem(bool checked) {
  auto* item = new QTableWidgetItem();
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

QTableWidgetItem* FixedItem() {
  auto* item = new QTableWidgetItem();
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TFormQVTextStyles::TFormQVTextStyles(QWidget* owner) : TQuarnelForm(owner), FStyles(TQVTextStyles::Create()) {
  SetName("FormQVTextStyles");
  SetCaption("Text Styles");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName("PanelHeader");
  header->setAutoFillBackground(true);
  QPalette palette = header->palette();
  palette.setColor(QPalette::Window, Qt::white);
  header->setPalette(palette);
  auto* headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 10, 16, 10);
  LabelHeader = new QLabel("Text Styles", header);
  LabelHeader->setObjectName("LabelHeader");
  QFont bold = LabelHeader->font();
  bold.setBold(true);
  LabelHeader->setFont(bold);
  LabelHeaderText = new QLabel("Specify the global text styles available to all documents.  Using defined text styles "
                               "allows the formats of the documents to be fairly standardized across the system.",
                               header);
  LabelHeaderText->setObjectName("LabelHeaderText");
  LabelHeaderText->setWordWrap(true);
  headerLayout->addWidget(LabelHeader);
  headerLayout->addWidget(LabelHeaderText);
  layout->addWidget(header);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);

  ActionList = new TActionList(this, "ActionList");
  // The inner lambda copies f because the action calls it long after run has returned. It drops
  // the TAction argument, which the methods here don't need.
  const auto run = [this](std::function<void()> f) { return [this, f](TAction*) { SafeCall(this, f); }; };
  ActionAdd = ActionList->AddAction("ActionAdd", "&Add Text Style", run([this] { ActionAddExecute(); }));
  ActionDelete = ActionList->AddAction("ActionDelete", "&Delete Text Style", run([this] { ActionDeleteExecute(); }));
  ActionSetAsDefault =
      ActionList->AddAction("ActionSetAsDefault", "&Set as Default", run([this] { ActionSetAsDefaultExecute(); }));
  ActionHelp = ActionList->AddAction("ActionHelp", "Help", run([] { ShowFormHelp(TextStylesHelpContext); }));
  ActionHelp->SetShortCut("F1");
  // The modal result is set only after a successful store, since FormCloseQuery lets mrOk pass
  // without looking for changes.
  ActionOK = ActionList->AddAction("ActionOK", "OK", run([this] {
                                     if (ButtonOKClick()) SetModalResult(mrOk);
                                   }));
  ActionCancel = ActionList->AddAction("ActionCancel", "Cancel", run([this] { SetModalResult(mrCancel); }));
  ToolBar = new TToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  for (TAction* action : {ActionAdd, ActionDelete, ActionSetAsDefault}) ToolBar->addAction(action);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionHelp);
  layout->addWidget(ToolBar);
  PopupMenu = new TPopupMenu(this, "PopupMenu");
  // The menu items share their TAction objects with the toolbar, so one SetEnabled in
  // UpdateActions covers both places.
  for (TAction* action : {ActionAdd, ActionDelete, ActionSetAsDefault, ActionHelp}) {
    auto* item = new TMenuItem(this);
    item->SetAction(action);
    PopupMenu->Add(item);
  }

  Grid = new QTableWidget(0, tscCount, this);
  Grid->setObjectName("Grid");
  // The labels follow the order of TTextStylesColumn, one for each of its tscCount columns; a new
  // column needs its label at the same position.
  Grid->setHorizontalHeaderLabels({"", "", "Name", "Font Name", "Size", "Bold", "Italic", "Underline"});
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->verticalHeader()->setVisible(false);
  Grid->setColumnWidth(tscDefault, 24);
  Grid->setColumnWidth(tscIcon, 24);
  Grid->setColumnWidth(tscName, 150);
  Grid->setColumnWidth(tscFontName, 180);
  Grid->setColumnWidth(tscSize, 70);
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  // A scroll area reports this position in viewport coordinates, so it is mapped through the
  // viewport and not through the grid, whose origin includes the header.
  connect(Grid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu->popup(Grid->viewport()->mapToGlobal(at)); });
  connect(Grid, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
  auto* gridHolder = new QWidget(this);
  auto* gridLayout = new QVBoxLayout(gridHolder);
  gridLayout->setContentsMargins(8, 4, 8, 4);
  gridLayout->addWidget(Grid);
  layout->addWidget(gridHolder, 1);

  AddOkCancelRow(this, layout, ButtonOK, ButtonCancel)->setContentsMargins(8, 4, 8, 8);
  // The buttons trigger the actions instead of calling methods, so a click and the action take the
  // same path.
  connect(ButtonOK, &QPushButton::clicked, ActionOK, &QAction::trigger);
  connect(ButtonCancel, &QPushButton::clicked, ActionCancel, &QAction::trigger);
  resize(760, 420);
  UpdateActions();
}

TFormQVTextStyles::~TFormQVTextStyles() = default;

// Starts again from an empty list, so edits from an earlier Open are dropped. The session is
// checked before GQuarnelServer is dereferenced.
void TFormQVTextStyles::Open() {
  FStyles = TQVTextStyles::Create();
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  RequestDataObject(*GQuarnelServer, *FStyles);
  FStored = false;
  FillGrid();
  // The state HasChanges compares with. It is taken after the fetch, so the fetched values don't
  // count as changes.
  FLoadedXML = FStyles->GetXML();
}

bool TFormQVTextStyles::Execute() {
  Open();
  return ShowModal() == mrOk;
}

int TFormQVTextStyles::SizeEditValue(const std::string& text) { return StrToIntDef(Trim(text), 0); }

// Zero stands for "no size" on the way between style and cell: a null size shows as 0, gives an
// empty text here and is cleared again by SaveGrid, while 12 gives "12" and is stored as 12.
std::string TFormQVTextStyles::SizeCellText(int value) { return value < 1 ? std::string() : std::to_string(value); }

// Dropping the rows destroys their cells and editors, so a caller that wants to keep edits must
// run SaveGrid first. Styles marked deleted stay in FStyles but get no row.
void TFormQVTextStyles::FillGrid() {
  Grid->setRowCount(0);
  std::vector<TQVTextStyle*> styles;
  TQVTextStyleList& list = FStyles->GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) styles.push_back(&list.GetItem(i));
  // Stable, so styles with equal names, such as two just added and not yet renamed, keep their
  // list order from one fill to the next.
  std::stable_sort(styles.begin(), styles.end(), [](TQVTextStyle* a, TQVTextStyle* b) {
    return AnsiCompareText(a->GetName().GetAsString(), b->GetName().GetAsString()) < 0;
  });
  const std::vector<std::string> fonts = ScreenFontNames();
  for (TQVTextStyle* style : styles) {
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    Grid->setItem(row, tscDefault, FixedItem());
    auto* icon = FixedItem();
    icon->setIcon(GlyphIcon("A"));
    Grid->setItem(row, tscIcon, icon);
    auto* name = new QTableWidgetItem();
    // The row's link to its style, read back by RowStyle. The grid doesn't own the style; the
    // pointer holds only while FStyles keeps that style at the same address.
    name->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(style)));
    Grid->setItem(row, tscName, name);
    auto* font = new QComboBox(Grid);
    // Entry 0 is the blank "no font" choice. RefreshRow selects it for an empty font name and
    // SaveGrid takes only indexes above 0 as a font, so it must stay first.
    font->addItem(QString());
    for (const std::string& f : fonts) font->addItem(QString::fromStdString(f));
    Grid->setCellWidget(row, tscFontName, font);
    auto* size = new TSpinEdit(Grid);
    size->setRange(0, 128);
    // Shown in place of the minimum, 0, so that a style without a size looks blank. Qt takes an
    // empty string as "no special text", hence the space.
    size->setSpecialValueText(" ");
    Grid->setCellWidget(row, tscSize, size);
    Grid->setItem(row, tscBold, CheckItem(false));
    Grid->setItem(row, tscItalic, CheckItem(false));
    Grid->setItem(row, tscUnderline, CheckItem(false));
    // Comes last because RefreshRow uses the row's items and cell widgets without checking that
    // they exist.
    RefreshRow(row);
  }
  UpdateActions();
}

// Null for a row outside the grid, including the -1 that SelectedRow gives when nothing is
// selected or current; callers use that as their "no row" test.
TQVTextStyle* TFormQVTextStyles::RowStyle(int row) const {
  QTableWidgetItem* item = row >= 0 && row < Grid->rowCount() ? Grid->item(row, tscName) : nullptr;
  return item ? reinterpret_cast<TQVTextStyle*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// Overwrites the row's cells from the style, so edits not yet saved in that row are lost.
void TFormQVTextStyles::RefreshRow(int row) {
  TQVTextStyle* style = RowStyle(row);
  if (style == nullptr) throw EQVTextStyleError(Format(TranslatedText(SNoTextStyleToRefreshRow), {row}));
  Grid->item(row, tscDefault)->setIcon(style->GetIsDefault().GetAsBoolean() ? GlyphIcon("\xE2\x9C\x93", true) : QIcon());
  Grid->item(row, tscName)->setText(QString::fromStdString(style->GetName().GetAsString()));
  auto* font = qobject_cast<QComboBox*>(Grid->cellWidget(row, tscFontName));
  const std::string fontName = style->GetFontName().GetAsString();
  // A font this computer does not have shows none.
  font->setCurrentIndex(fontName.empty() ? 0 : std::max(-1, font->findText(QString::fromStdString(fontName), Qt::MatchFixedString)));
  auto* size = qobject_cast<QSpinBox*>(Grid->cellWidget(row, tscSize));
  size->setValue(style->GetSize().HasValue() ? style->GetSize().GetAsInteger() : 0);
  Grid->item(row, tscBold)->setCheckState(style->GetIsBold().GetAsBoolean() ? Qt::Checked : Qt::Unchecked);
  Grid->item(row, tscItalic)->setCheckState(style->GetIsItalic().GetAsBoolean() ? Qt::Checked : Qt::Unchecked);
  Grid->item(row, tscUnderline)->setCheckState(style->GetIsUnderline().GetAsBoolean() ? Qt::Checked : Qt::Unchecked);
}

// The selection wins over the current cell, which can exist without being selected.
int TFormQVTextStyles::SelectedRow() const {
  const auto ranges = Grid->selectedRanges();
  if (!ranges.isEmpty()) return ranges.front().topRow();
  return Grid->currentRow();
}

// Runs on each selection change and after the rows or the default change. "Set as Default" is off
// for the style that already is the default.
void TFormQVTextStyles::UpdateActions() {
  TQVTextStyle* style = RowStyle(SelectedRow());
  ActionAdd->SetEnabled(true);
  ActionDelete->SetEnabled(style != nullptr);
  ActionSetAsDefault->SetEnabled(style != nullptr && !style->GetIsDefault().GetAsBoolean());
}

// Text in an open cell editor reaches its item only when the editor closes, so focus is cleared
// before the items are read. The default and deleted marks are not read from cells; their actions
// set them directly on the styles.
void TFormQVTextStyles::SaveGrid() {
  if (QWidget* editor = Grid->focusWidget()) editor->clearFocus();  // ends open editing
  for (int row = 0; row < Grid->rowCount(); ++row) {
    TQVTextStyle* style = RowStyle(row);
    if (style == nullptr) continue;
    style->GetName().SetAsString(Grid->item(row, tscName)->text().toStdString());
    auto* font = qobject_cast<QComboBox*>(Grid->cellWidget(row, tscFontName));
    const std::string fontName = font && font->currentIndex() > 0 ? font->currentText().toStdString() : std::string();
    if (fontName.empty())
      style->GetFontName().Clear();
    else
      style->GetFontName().SetAsString(fontName);
    auto* size = qobject_cast<QSpinBox*>(Grid->cellWidget(row, tscSize));
    const std::string sizeText = SizeCellText(size ? size->value() : 0);
    if (sizeText.empty())
      style->GetSize().Clear();
    else
      style->GetSize().SetAsInteger(std::stoi(sizeText));
    style->GetIsBold().SetAsBoolean(Grid->item(row, tscBold)->checkState() == Qt::Checked);
    style->GetIsItalic().SetAsBoolean(Grid->item(row, tscItalic)->checkState() == Qt::Checked);
    style->GetIsUnderline().SetAsBoolean(Grid->item(row, tscUnderline)->checkState() == Qt::Checked);
  }
}

// The new style has no row while SaveGrid runs, so its name stays as set here and the other rows'
// edits survive the rebuild.
void TFormQVTextStyles::ActionAddExecute() {
  TQVTextStyle& style = FStyles->AddTextStyle();
  style.GetName().SetAsString(TranslatedText(SNewTextStyleName));
  // The new row goes at the end; the grid is sorted again the next time it is filled.
  SaveGrid();
  // Sorts by name at once, so the new row lands where its name belongs: "Note" goes between "Body"
  // and "Title".
  FillGrid();
  // The row is found by pointer, since the name may occur more than once and sorting decides the
  // position. Its name then opens for editing.
  for (int row = 0; row < Grid->rowCount(); ++row)
    if (RowStyle(row) == &style) {
      Grid->selectRow(row);
      Grid->setCurrentCell(row, tscName);
      Grid->editItem(Grid->item(row, tscName));
    }
  UpdateActions();
}

void TFormQVTextStyles::ActionDeleteExecute() {
  const int row = SelectedRow();
  TQVTextStyle* style = RowStyle(row);
  if (style == nullptr) throw EQVTextStyleError(TranslatedText(SErrorNoRowSelectedForDeletion));
  // Saved before the question so that it shows the name as now typed in the row.
  SaveGrid();
  if (MessageDlg(Format(TranslatedText(SPromptDeleteTextStyle), {style->GetName().GetAsString()}),
                 TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The row goes before its style leaves the list, so that no cell points to a removed style. The
  // other rows keep their pointers, so removal must not move the remaining styles.
  Grid->removeRow(row);
  // A style that is still new is simply taken out; another one stays in the list with its deleted
  // mark, so the mark is part of what is passed to the store.
  if (style->IsNew())
    FStyles->GetList().Remove(*style);
  else
    style->GetIsDeleted().SetAsBoolean(true);
  UpdateActions();
}

void TFormQVTextStyles::ActionSetAsDefaultExecute() {
  const int selected = SelectedRow();
  if (RowStyle(selected) == nullptr) return;
  // Needed because RefreshRow below rewrites every row from its style and would undo unsaved
  // edits.
  SaveGrid();
  for (int row = 0; row < Grid->rowCount(); ++row) {
    // Leaves one default among the rows: with row 1 of three selected, the flags become false,
    // true, false.
    RowStyle(row)->GetIsDefault().SetAsBoolean(row == selected);
    RefreshRow(row);
  }
  UpdateActions();
}

// Not a pure query: it writes the cells into the styles first, so that the XML reflects what the
// grid shows.
bool TFormQVTextStyles::HasChanges() {
  SaveGrid();
  return FStyles->GetXML() != FLoadedXML;
}

// Exceptions from saving, validating or storing end in a message and false, with the rows left as
// they were.
bool TFormQVTextStyles::ButtonOKClick() {
  try {
    SaveGrid();
    FStyles->Validate();
    // Stored before the window closes, so that a refused or failed store loses no edit.
    if (!GQuarnelServer) throw EQuarnelError("No server session");
    if (!UpdateDataObject(*GQuarnelServer, *FStyles)) return false;
  } catch (const std::exception& e) {
    MessageDlg(e.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
  }
  FStored = true;
  FillGrid();
  // The stored state becomes the new baseline, so a later HasChanges doesn't count the edits just
  // stored.
  FLoadedXML = FStyles->GetXML();
  return true;
}

// mrOk is tested first because ButtonOKClick has already stored by then. Leaving canClose
// untouched, as "no" does, keeps the value the caller passed in.
void TFormQVTextStyles::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk || !HasChanges()) return;
  switch (MessageDlg(TranslatedText(SPromptSaveTextStyles), TMsgDlgType::mtConfirmation,
                     TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel})) {
    case mrYes:
      canClose = ButtonOKClick();
      // Makes ShowModal return mrOk, so Execute reports the styles as stored just as with the OK
      // button.
      if (canClose) SetModalResult(mrOk);
      break;
    case mrNo:
      break;
    default:
      canClose = false;
  }
}

bool ExecuteTextStyles() {
  std::unique_ptr<TFormQVTextStyles> window = CreateForm<TFormQVTextStyles>(nullptr);
  return window->Execute();
}
