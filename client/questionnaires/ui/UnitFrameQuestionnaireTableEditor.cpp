/*
 * Edits a table question through a grid shown as an HTML page, with a toolbar around it. Commands
 * come from toolbar actions, spin boxes or links in the page, and the table work itself is done by
 * Tables, which reads the page back through its ReadPage hook. Most commands go through Run, which
 * reports errors and then has the page rendered again from the table. FLoading marks the times
 * when controls are being filled by code. The second form lets the user toggle target cells on a
 * page of its own and returns the table with the cell settings copied.
 */
#include "client/questionnaires/ui/UnitFrameQuestionnaireTableEditor.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/shell/UnitPageActionForm.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Prompts and captions are looked up under the editor form's class name, not the frame's.
constexpr const char* TableEditorClassName = "TFormQuestionnaireEditor";

// The table's rows as the editor reads them back: per cell its first element's HTML and width.
constexpr const char* ReadTableScript =
    "(function () {"
    "  var t = document.getElementById('QuestionTable');"
    "  if (!t) return '';"
    "  var rows = [];"
    "  for (var i = 0; i < t.rows.length; i++) {"
    "    var cells = [];"
    "    for (var j = 0; j < t.rows[i].cells.length; j++) {"
    "      var c = t.rows[i].cells[j];"
    "      var e = c.firstElementChild;"
    "      cells.push({html: e ? e.innerHTML : '', width: c.clientWidth});"
    "    }"
    "    rows.push(cells);"
    "  }"
    "  return JSON.stringify({width: t.clientWidth, rows: rows});"
    "})()";

// Both loops start at 1, so the header row and header column are left out while the indices stay
// those of the page's table. A toggled cell in row 2, column 3 comes back as [2,3]. The result is
// an empty string when the page has no CopyTable.
constexpr const char* ToggledCellsScript =
    "(function () {"
    "  var t = document.getElementById('CopyTable');"
    "  if (!t) return '';"
    "  var cells = [];"
    "  for (var i = 1; i < t.rows.length; i++)"
    "    for (var j = 1; j < t.rows[i].cells.length; j++)"
    "      if (t.rows[i].cells[j].getAttribute('cellselected') == 'true') cells.push([i, j]);"
    "  return JSON.stringify(cells);"
    "})()";

// Base address for the rendered pages, against which their relative links are resolved.
std::string PageBase() { return "file://" + TQuestionnaireEditorModel::PageBaseFolder(); }

}  // namespace

std::string TFrameQuestionnaireTableEditor::Tr(const char* literal) const { return Translate(TableEditorClassName, literal); }

TFrameQuestionnaireTableEditor::TFrameQuestionnaireTableEditor(QWidget* editor, TQuestionnaireEditorModel& model)
    : QWidget(editor), Tables(model), FEditor(editor), FModel(model) {
  setObjectName("FrameTableEditor");
  // The actions belong to the editor, not to this frame: ExecutePageAction searches the editor's
  // children by object name, so these names are what page links must use.
  const auto action = [editor](const char* name, const char* caption) {
    auto* a = new QAction(caption, editor);
    a->setObjectName(name);
    return a;
  };
  ActionNewTableQuestion = action("ActionNewTableQuestion", "New Table Question");
  ActionInsertTableQuestion = action("ActionInsertTableQuestion", "Insert Table Question");
  ActionNewTableSubQuestion = action("ActionNewTableSubQuestion", "New Table Sub-Question");
  ActionTableEditorSelectCell = action("ActionTableEditorSelectCell", "Select Cell");
  ActionTableEditorProperties = action("ActionTableEditorProperties", "Table Properties");
  ActionCopyTableCell = action("ActionCopyTableCell", "Copy Cell");
  ActionInsertTableCell = action("ActionInsertTableCell", "Insert");
  ActionInsertTableRow = action("ActionInsertTableRow", "Insert Row");
  ActionInsertTableColumn = action("ActionInsertTableColumn", "Insert Column");
  ActionDeleteTableCell = action("ActionDeleteTableCell", "Delete");
  ActionDeleteTableRow = action("ActionDeleteTableRow", "Delete Selected Row");
  ActionDeleteTableColumn = action("ActionDeleteTableColumn", "Delete Selected Column");
  ActionMoveTableRowUp = action("ActionMoveTableRowUp", "Move Row Up");
  ActionMoveTableRowDown = action("ActionMoveTableRowDown", "Move Row Down");
  ActionMoveTableColumnLeft = action("ActionMoveTableColumnLeft", "Move Column Left");
  ActionMoveTableColumnRight = action("ActionMoveTableColumnRight", "Move Column Right");
  ActionTableHeaders = action("ActionTableHeaders", "Headers");
  ActionTableRowHeaders = action("ActionTableRowHeaders", "Row Headers On");
  ActionTableColumnHeaders = action("ActionTableColumnHeaders", "Column Headers On");
  ActionTableRowHeaders->setCheckable(true);
  ActionTableColumnHeaders->setCheckable(true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* toolBar = new QToolBar(this);
  toolBar->setObjectName("ToolBarTableEditor");
  toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  const auto count = [this, toolBar](const char* name, const char* caption) {
    toolBar->addWidget(new QLabel(caption, toolBar));
    auto* spin = new TSpinEdit(toolBar);
    spin->setObjectName(name);
    // The lower limit of 1 means the spin boxes cannot ask ResizeTable for a table without rows or
    // columns.
    spin->setRange(1, MaxTableCount);
    spin->setMinimumWidth(64);
    toolBar->addWidget(spin);
    return spin;
  };
  EditRowCount = count("EditRowCount", "# Rows:");
  EditColumnCount = count("EditColumnCount", "  # Cols:");
  toolBar->addSeparator();
  // Builds a button that opens a menu. With InstantPopup a click shows the menu and does not
  // trigger the head action, so the head actions have no handler; they supply the caption and the
  // enabled state.
  const auto dropDown = [this, toolBar](QAction* head, std::initializer_list<QAction*> items) {
    auto* menu = new QMenu(this);
    for (QAction* item : items) menu->addAction(item);
    head->setMenu(menu);
    auto* button = new QToolButton(toolBar);
    button->setDefaultAction(head);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolBar->addWidget(button);
  };
  dropDown(ActionTableHeaders, {ActionTableRowHeaders, ActionTableColumnHeaders});
  toolBar->addAction(ActionCopyTableCell);
  dropDown(ActionInsertTableCell, {ActionInsertTableRow, ActionInsertTableColumn});
  dropDown(ActionDeleteTableCell, {ActionDeleteTableRow, ActionDeleteTableColumn});
  toolBar->addSeparator();
  for (QAction* a : {ActionMoveTableRowUp, ActionMoveTableRowDown, ActionMoveTableColumnLeft, ActionMoveTableColumnRight})
    toolBar->addAction(a);
  toolBar->addSeparator();
  MenuTableColumnWidths = new QMenu(this);
  ButtonTableColumnWidths = new QToolButton(toolBar);
  ButtonTableColumnWidths->setObjectName("ButtonTableColumnWidths");
  ButtonTableColumnWidths->setText("Widths");
  ButtonTableColumnWidths->setToolTip("Adjust the widths of the table columns");
  ButtonTableColumnWidths->setMenu(MenuTableColumnWidths);
  ButtonTableColumnWidths->setPopupMode(QToolButton::InstantPopup);
  toolBar->addWidget(ButtonTableColumnWidths);
  layout->addWidget(toolBar);
  auto* page = new QWidget(this);
  page->setObjectName("PanelTableGrid");
  layout->addWidget(page, 1);
  WebBrowserTableEditor = EmbedFrameBrowser(page, QuestionnaireEditorBrowserFactory(), FOwnedBrowser);
  setMinimumHeight(220);

  // Lets Tables fetch what the user typed into the page without knowing the browser. The hook
  // captures this frame, so the destructor clears it.
  Tables.ReadPage = [this] { return ReadPage(); };
  FPageLinks = std::make_unique<TPageActionFormExecutor>(
      WebBrowserTableEditor, [this](const TPageActionRequest& request) { ExecutePageAction(request.Name, request.Data); });

  connect(ActionNewTableQuestion, &QAction::triggered, this,
          [this] { Run([this] { Tables.CreateNewTableQuestion(false, false); }); });
  connect(ActionInsertTableQuestion, &QAction::triggered, this,
          [this] { Run([this] { Tables.CreateNewTableQuestion(false, true); }); });
  connect(ActionNewTableSubQuestion, &QAction::triggered, this,
          [this] { Run([this] { Tables.CreateNewTableQuestion(true, false); }); });
  // The page leaves the clicked position in two fields of its action form. A missing or
  // non-numeric field counts as 0. Note that the column is passed before the row.
  connect(ActionTableEditorSelectCell, &QAction::triggered, this, [this] {
    const auto field = [this](const char* name) {
      return StrToIntDef(WebBrowserTableEditor->GetFormFieldValue(ActionFormName, name).value_or(""), 0);
    };
    const int col = field("ActionForm_SelectedColumn");
    const int row = field("ActionForm_SelectedRow");
    Run([&] { Tables.SelectTableCell(col, row); });
  });
  connect(ActionTableEditorProperties, &QAction::triggered, this, [this] { Run([this] { Tables.ShowTableProperties(); }); });
  connect(ActionCopyTableCell, &QAction::triggered, this, [this] { Run([this] { CopyCell(); }); });
  connect(ActionInsertTableRow, &QAction::triggered, this, [this] { Run([this] { Tables.InsertRow(); }); });
  connect(ActionInsertTableColumn, &QAction::triggered, this, [this] { Run([this] { Tables.InsertColumn(); }); });
  connect(ActionDeleteTableRow, &QAction::triggered, this,
          [this] { Confirmed(SPromptDeleteTableRow, [this] { Tables.DeleteRow(); }); });
  connect(ActionDeleteTableColumn, &QAction::triggered, this,
          [this] { Confirmed(SPromptDeleteTableColumn, [this] { Tables.DeleteColumn(); }); });
  connect(ActionMoveTableRowUp, &QAction::triggered, this, [this] { Run([this] { Tables.MoveRowUp(); }); });
  connect(ActionMoveTableRowDown, &QAction::triggered, this, [this] { Run([this] { Tables.MoveRowDown(); }); });
  connect(ActionMoveTableColumnLeft, &QAction::triggered, this, [this] { Run([this] { Tables.MoveColumnLeft(); }); });
  connect(ActionMoveTableColumnRight, &QAction::triggered, this, [this] { Run([this] { Tables.MoveColumnRight(); }); });
  // The flag is the state after the click. ShowCounts uses setChecked, which emits toggled but not
  // triggered, so filling the controls does not start this command.
  connect(ActionTableRowHeaders, &QAction::triggered, this,
          [this](bool on) { Run([&] { Tables.SetRowHeaders(on); }); });
  connect(ActionTableColumnHeaders, &QAction::triggered, this,
          [this](bool on) { Run([&] { Tables.SetColumnHeaders(on); }); });
  for (QSpinBox* spin : {EditRowCount, EditColumnCount})
    connect(spin, &QSpinBox::valueChanged, this, [this] {
      // Skips changes made by ShowCounts and those that arrive while the panel is loading;
      // otherwise showing a table would resize it.
      if (FLoading || FModel.Panel().Loading()) return;
      Run([this] { Tables.ResizeTable(EditRowCount->value(), EditColumnCount->value()); });
    });
  // The widths are read from the table at each opening, so the menu needs no update when columns
  // change.
  connect(MenuTableColumnWidths, &QMenu::aboutToShow, this, [this] { FillWidthsMenu(); });
  // The page marks the selected cell while the grid has the keyboard focus.
  connect(qApp, &QApplication::focusChanged, this, [this, page](QWidget* old, QWidget* now) {
    const bool was = old && page->isAncestorOf(old);
    const bool is = now && page->isAncestorOf(now);
    // Focus that moves between two widgets inside the page, or between two outside it, changes
    // nothing for the marked cell. Without a table there is no cell to mark. A script error is
    // ignored because only the marking is lost.
    if (was == is || !Tables.Table()) return;
    try {
      WebBrowserTableEditor->ExecScript(is ? "FocusSelectedCell()" : "BlurSelectedCell()");
    } catch (const std::exception&) {
    }
  });
}

// Both hold callbacks into this frame, so they are detached before the members they use are
// destroyed.
TFrameQuestionnaireTableEditor::~TFrameQuestionnaireTableEditor() {
  FPageLinks.reset();
  Tables.ReadPage = nullptr;
}

// Runs one command and brings the display up to date. After success or an EQuarnelError the page
// is drawn again and the owner is told, since a command may have changed the table before it
// raised. An EBrowserError skips both.
void TFrameQuestionnaireTableEditor::Run(const std::function<void()>& command) {
  try {
    command();
  } catch (const EBrowserError& error) {
    // The grid page did not answer: it keeps what the user typed into it, so it is not shown
    // again from the table, which nothing changed; the counts show the table's again.
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    if (Tables.Table()) {
      // Puts rejected input back. If the row count was raised from 3 to 4 and the page did not
      // answer, LoadShape reads 3 from the table again and ShowCounts returns the spin box to it.
      Tables.LoadShape();
      ShowCounts();
    }
    return;
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  Changed();
}

// Shows the table before OnChanged, so the owner's handler finds the counts and actions already
// current.
void TFrameQuestionnaireTableEditor::Changed() {
  ShowTableEditor();
  if (OnChanged) OnChanged();
}

// Asks before a command that removes content. On Cancel the command does not run and the page is
// not loaded again, so text typed into it stays.
void TFrameQuestionnaireTableEditor::Confirmed(const char* prompt, const std::function<void()>& command) {
  if (MessageDlg(Tr(prompt), TMsgDlgType::mtConfirmation, TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) !=
      mrOk)
    return;
  Run(command);
}

// Carries out a link of the page as if the user had chosen the action of that name. Names that do
// not start with "Action", or that match no action of the editor, are ignored without a message.
void TFrameQuestionnaireTableEditor::ExecutePageAction(const std::string& name, const std::string& data) {
  if (name.rfind("Action", 0) != 0) return;
  QAction* action = nullptr;
  for (QAction* candidate : FEditor->findChildren<QAction*>())
    if (candidate->objectName().toStdString() == name) action = candidate;
  if (!action) return;
  // The tag is set before the action states are computed and before the trigger, so that a handler
  // can read it. Text that is not a number gives 0; with no data the previous tag remains.
  if (!data.empty()) PageActionTag = StrToIntDef(Trim(data), 0);
  // The states may be out of date when a link is clicked. They are computed here because trigger()
  // on a disabled action does nothing, and the user would get no answer.
  UpdateActions();
  if (!action->isEnabled()) {
    MessageDlg(Tr(SPromptActionNotAvailable), TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  action->trigger();
}

// Reads the grid page into cells with their HTML and widths. For
// {"width":600,"rows":[[{"html":"Yes","width":200}]]} it gives a TableWidth of 600 and one row
// holding the cell "Yes", 200 wide.
std::optional<TTablePage> TFrameQuestionnaireTableEditor::ReadPage() const {
  // A page that does not answer raises: its headers and widths must not pass for absent.
  const std::optional<std::string> json = WebBrowserTableEditor->EvaluateScript(ReadTableScript);
  // An empty string is the script's answer for a page without QuestionTable, such as the error
  // page; the caller gets no page rather than a table with no rows.
  if (!json || json->empty()) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(*json));
  if (!document.isObject()) return std::nullopt;
  TTablePage page;
  page.TableWidth = document.object().value("width").toDouble();
  for (const QJsonValue& row : document.object().value("rows").toArray()) {
    std::vector<TTablePageCell> cells;
    for (const QJsonValue& cell : row.toArray())
      cells.push_back({cell.toObject().value("html").toString().toStdString(), cell.toObject().value("width").toDouble()});
    page.Rows.push_back(std::move(cells));
  }
  return page;
}

// Copies Tables.Shape into the controls, so LoadShape must have run first. The guard is needed
// because setValue emits valueChanged, which would otherwise call ResizeTable, the first time with
// the new row count and the old column count.
void TFrameQuestionnaireTableEditor::ShowCounts() {
  ++FLoading;
  EditRowCount->setValue(Tables.Shape.Rows);
  EditColumnCount->setValue(Tables.Shape.Columns);
  ActionTableRowHeaders->setChecked(Tables.Shape.RowHeaders);
  ActionTableRowHeaders->setText(Q(Tr(Tables.Shape.RowHeaders ? SCaptionRowHeadersOn : SCaptionRowHeadersOff)));
  ActionTableColumnHeaders->setChecked(Tables.Shape.ColumnHeaders);
  ActionTableColumnHeaders->setText(
      Q(Tr(Tables.Shape.ColumnHeaders ? SCaptionColumnHeadersOn : SCaptionColumnHeadersOff)));
  --FLoading;
}

// Shows the current table, or hides the panel when there is none. The actions are updated before
// the early return so that they also become disabled without a table.
void TFrameQuestionnaireTableEditor::ShowTableEditor() {
  const TXMLNode table = Tables.Table();
  if (PanelTableEditor) PanelTableEditor->setVisible(static_cast<bool>(table));
  UpdateActions();
  if (!table) return;
  Tables.LoadShape();
  ShowCounts();
  // Taken before the page is replaced, so that the new page can be rendered for a grid that has
  // the keyboard focus.
  const bool focused = QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget());
  try {
    WebBrowserTableEditor->LoadHTML(RenderTableEditorPage(table, FModel.Questionnaire(), focused), PageBase());
  } catch (const std::exception& error) {
    // A rendering error is shown in place of the grid. The message is escaped because it may
    // contain characters such as < that HTML would read as markup.
    WebBrowserTableEditor->LoadHTML("<html><body><p>" + HtmlEscape(error.what()) + "</p></body></html>", {});
  }
}

// Applies the states worked out by Tables to the controls. It changes no table data, so it can be
// called at any time, as ExecutePageAction does before it tests an action.
void TFrameQuestionnaireTableEditor::UpdateActions() {
  const TTableActionStates s = Tables.States();
  ActionNewTableQuestion->setEnabled(s.NewTable);
  ActionInsertTableQuestion->setEnabled(s.InsertTable);
  ActionNewTableSubQuestion->setEnabled(s.NewTableSub);
  // Selecting a cell and showing properties have no entry in the states; they need a table and a
  // survey that can be edited.
  const bool table = static_cast<bool>(Tables.Table()) && !FModel.ReadOnly();
  ActionTableEditorSelectCell->setEnabled(table);
  ActionTableEditorProperties->setEnabled(table);
  for (QWidget* w : {static_cast<QWidget*>(EditRowCount), static_cast<QWidget*>(EditColumnCount)}) w->setEnabled(s.Counts);
  ActionTableHeaders->setEnabled(s.Counts);
  ActionTableRowHeaders->setEnabled(s.Counts);
  ActionTableColumnHeaders->setEnabled(s.Counts);
  ButtonTableColumnWidths->setEnabled(s.Counts);
  ActionCopyTableCell->setEnabled(s.CopyCell);
  ActionInsertTableRow->setEnabled(s.InsertRow);
  ActionInsertTableColumn->setEnabled(s.InsertColumn);
  // A menu button stays usable as long as one of its items is, here when either a row or a column
  // can be inserted.
  ActionInsertTableCell->setEnabled(s.InsertRow || s.InsertColumn);
  ActionDeleteTableRow->setEnabled(s.DeleteRow);
  ActionDeleteTableColumn->setEnabled(s.DeleteColumn);
  ActionDeleteTableCell->setEnabled(s.DeleteRow || s.DeleteColumn);
  ActionMoveTableRowUp->setEnabled(s.MoveRowUp);
  ActionMoveTableRowDown->setEnabled(s.MoveRowDown);
  ActionMoveTableColumnLeft->setEnabled(s.MoveColumnLeft);
  ActionMoveTableColumnRight->setEnabled(s.MoveColumnRight);
}

// Opens the table properties when the table is entered from the tree, but only if a cell is
// selected. The early return also avoids the page reload that Run would bring.
void TFrameQuestionnaireTableEditor::TreeViewEnter() {
  if (!Tables.Table() || !Tables.CellSelected()) return;
  Run([this] { Tables.ShowTableProperties(); });
}

// Rebuilds the menu with one percent box for each width item of the table. Without a table the
// menu is left empty.
void TFrameQuestionnaireTableEditor::FillWidthsMenu() {
  const TXMLNode table = Tables.Table();
  MenuTableColumnWidths->clear();
  if (!table) return;
  ++FLoading;
  // Shared by the handlers of the boxes, which outlive this method; the list lives as long as a
  // handler still holds it.
  auto spins = std::make_shared<std::vector<QSpinBox*>>();
  for (const TTableWidthItem& item : TableWidthItems(table)) {
    auto* holder = new QWidget(MenuTableColumnWidths);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(8, 2, 8, 2);
    auto* label = new QLabel(Q(item.Caption), holder);
    label->setMinimumWidth(180);
    auto* spin = new TSpinEdit(holder);
    spin->setRange(1, 100);
    spin->setSuffix("%");
    // The box accepts 1 to 100, so a stored width of 0 is shown as 1 and one of 130 as 100.
    // Showing it does not write it back.
    spin->setValue(std::clamp(item.Width, 1, 100));
    row->addWidget(label);
    row->addWidget(spin);
    auto* widget = new QWidgetAction(MenuTableColumnWidths);
    widget->setDefaultWidget(holder);
    MenuTableColumnWidths->addAction(widget);
    spins->push_back(spin);
  }
  // Connected after the loop, when the list is complete. A change to one box sends the widths of
  // all boxes in item order, because ApplyWidths takes the whole set: with 30, 30 and 40, raising
  // the first to 35 passes 35, 30, 40.
  for (QSpinBox* spin : *spins)
    connect(spin, &QSpinBox::valueChanged, this, [this, spins] {
      if (FLoading) return;
      std::vector<int> widths;
      for (QSpinBox* each : *spins) widths.push_back(each->value());
      Tables.ApplyWidths(widths);
      // This loads the grid page again but does not refill the menu, so the box in use stays in
      // place while the user keeps stepping.
      Changed();
    });
  --FLoading;
}

void TFrameQuestionnaireTableEditor::CopyCell() {
  // A cell that does not validate shows its message; the dialog opens all the same.
  Tables.SaveCurrentTableCell();
  // Fetched after the save, so the dialog starts from a table that includes what was typed into
  // the current cell.
  const TXMLNode table = Tables.Table();
  if (!table) return;
  auto dialog = CreateForm<TFormQuestionnaireCopyTableCells>();
  if (!dialog->Execute(table.Xml(), FModel.Questionnaire().Xml())) return;
  // GetTableXML asks the dialog's page for the toggled cells, so it has to run before the dialog
  // is released.
  const std::string xml = dialog->GetTableXML();
  dialog.reset();
  Tables.ReplaceTable(xml);
}

// ---- Copy Table Cells ----------------------------------------------------------------------------------

TFormQuestionnaireCopyTableCells::TFormQuestionnaireCopyTableCells(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQuestionnaireCopyTableCells");
  SetCaption("Copy Table Cells");
  SetPosition(TPosition::poScreenCenter);
  resize(720, 520);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel("Copy Table Cell Properties", this);
  QFont font = title->font();
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title);
  auto* text = new QLabel(
      "The cell to be copied is highlighted in red. Select the cells that you want to have the copied information. "
      "The toggled cells will be highlighted in blue. You can also click the row and column headers to select an "
      "entire row or column.",
      this);
  text->setWordWrap(true);
  layout->addWidget(text);
  auto* page = new QWidget(this);
  layout->addWidget(page, 1);
  // The page keeps the toggled cells itself; the form holds no list of them and asks for it when
  // the result is read.
  WebBrowser = EmbedFrameBrowser(page, QuestionnaireEditorBrowserFactory(), FOwnedBrowser);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  ButtonFinish = new TButton(this, "ButtonFinish", "Finish");
  ButtonFinish->setDefault(true);
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  buttons->addWidget(ButtonFinish);
  buttons->addWidget(ButtonCancel);
  layout->addLayout(buttons);
  connect(ButtonFinish, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TFormQuestionnaireCopyTableCells::~TFormQuestionnaireCopyTableCells() = default;

// Keeps the table XML because the page hands back only cell positions, and GetTableXML needs the
// table to apply them to. Note that the renderer takes the survey first and the table second. If
// rendering fails the message is shown instead, and Finish then yields no toggled cells.
bool TFormQuestionnaireCopyTableCells::Execute(const std::string& tableXml, const std::string& surveyXml) {
  FTableXml = tableXml;
  try {
    WebBrowser->LoadHTML(RenderCopyCellsPage(surveyXml, tableXml), PageBase());
  } catch (const std::exception& error) {
    WebBrowser->LoadHTML("<html><body><p>" + HtmlEscape(error.what()) + "</p></body></html>", {});
  }
  return ShowModal() == mrOk;
}

// Returns the toggled cells as row and column pairs: "[[1,2],[3,1]]" gives (1,2) and (3,1). An
// empty answer does not parse as JSON, its array is empty, and so is the result. Entries that are
// not pairs are skipped.
std::vector<std::pair<int, int>> TFormQuestionnaireCopyTableCells::ToggledCells() const {
  std::vector<std::pair<int, int>> cells;
  // A page that does not answer raises: no toggled cells is not what it said.
  const std::optional<std::string> json = WebBrowser->EvaluateScript(ToggledCellsScript);
  if (!json) return cells;
  for (const QJsonValue& cell : QJsonDocument::fromJson(QByteArray::fromStdString(*json)).array()) {
    const QJsonArray pair = cell.toArray();
    if (pair.size() == 2) cells.emplace_back(pair[0].toInt(), pair[1].toInt());
  }
  return cells;
}

// Reads the page at each call, so it must be used after Execute and while the form exists. The
// stored table XML is not changed; the copy with the new settings is returned.
std::string TFormQuestionnaireCopyTableCells::GetTableXML() const { return CopyTableCellSettings(FTableXml, ToggledCells()); }
