/*
 * Shows a search's clause groups and clauses as rows of a tree grid and writes each accepted edit
 * back to them. Every row carries a pointer to its group or clause in the search FMediator owns,
 * so model and rows have to be added and removed together. An edit goes through GridBeforeEdit,
 * which prepares the lists and the value editor, then GridEditAccept, which updates the clause,
 * and GridAfterEdit, which restores the placeholders. New groups and clauses go where the selected
 * row points, so the selection made by one insertion decides where the next lands.
 */
#include "client/shell/ui/UnitFrameSearchGrid.h"

#include <algorithm>

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNextGrid.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// What one row shows: a group or a clause of the mediator's search (not owned).
struct TSearchGridRow {
  // AddGroupRow and AddClauseRow set one pointer each and leave the other null; the handlers tell
  // the two kinds of row apart by that.
  TSearchClauseGroup* Group = nullptr;
  TSearchClause* Clause = nullptr;
};

constexpr TColor GroupRowColor = RGB(239, 239, 239);
// The order matters: index 0 stands for the stored value "0" and index 1 for "1".
const std::vector<std::string> BitCaptions = {"False", "True"};

bool IsArrowKey(int key) { return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down; }

bool Contains(const std::vector<std::string>& items, const std::string& text) {
  return std::find(items.begin(), items.end(), text) != items.end();
}

}  // namespace

TFrameSearchGrid::TFrameSearchGrid(QWidget* parent)
    : TQuarnelFrame(parent), FMediator(std::make_unique<TMediatorSearchGrid>()) {
  setObjectName("FrameSearchGrid");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Grid = new TNextGrid(this, "Grid");
  layout->addWidget(Grid);
  Grid->AddColumn(TNxColumnKind::ckImage, "ColumnDelete", "", 26);
  Grid->AddColumn(TNxColumnKind::ckTree, "ColumnSearchGroup", "Group", 150);
  Grid->AddColumn(TNxColumnKind::ckDropDown, "ColumnContextName", "Criteria", 120);
  Grid->AddColumn(TNxColumnKind::ckDropDown, "ColumnFieldName", "Field Name", 220);
  Grid->AddColumn(TNxColumnKind::ckDropDown, "ColumnOperator", "Operator", 170);
  Grid->AddColumn(TNxColumnKind::ckText, "ColumnValue", "Value", 170);
  // Hidden, but its cells are still kept in step with each clause's context.
  Grid->SetColumnVisible(ColumnContextName, false);
  Grid->SetColumnImage(ColumnDelete, QApplication::style()->standardIcon(QStyle::SP_DialogDiscardButton));
  Grid->SetColumnEditor(ColumnSearchGroup, TNxInplaceEditor::ieDropDownList);
  Grid->SetColumnItems(ColumnSearchGroup, {GroupOperatorCaptions[0], GroupOperatorCaptions[1]});

  Grid->OnBeforeEdit = [this](TNextGrid*, int column, int row, bool& accept) { GridBeforeEdit(column, row, accept); };
  Grid->OnEditAccept = [this](TNextGrid*, int column, int row, std::string& value, bool& accept) {
    GridEditAccept(column, row, value, accept);
  };
  Grid->OnAfterEdit = [this](TNextGrid*, int column, int row) { GridAfterEdit(column, row); };
  Grid->OnSelectCell = [this](TNextGrid*, int, int row) {
    // The value cell's editor follows its clause, so that a click opens a list where there is one.
    if (TSearchClause* clause = RowClause(row)) PrepareValueEditor(*clause);
    UpdateActions();
  };
  Grid->OnCellClick = [this](TNextGrid*, int column, int row) {
    if (column == ColumnDelete) DeleteRow(row);
  };
  Grid->OnKeyUp = [this](TNextGrid*, int key, Qt::KeyboardModifiers) { GridKeyUp(key); };
  Grid->OnCellColoring = [this](TNextGrid*, int, int row, TColor& color) {
    color = RowGroup(row) ? GroupRowColor : clWhite;
  };
  Grid->OnCellBold = [this](TNextGrid*, int column, int row, bool& bold) {
    bold = column >= ColumnFieldName && Grid->Cell(column, row) == SClickToSelect;
  };

  // An edit left with Escape puts back the placeholder its start removed.
  connect(Grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    // FEditRow keeps its value after an edit ends, so the row may have been deleted since; hence
    // the range check. Cells that hold text are left alone.
    if (FEditRow >= 0 && FEditRow < Grid->RowCount()) ApplyPlaceholders(FEditRow);
  });

  ActionList = new TActionList(this, "ActionList");
  ActionAddSearchClause = ActionList->AddAction("ActionAddSearchClause", "Add Search &Criteria",
                                                [this](TAction*) { AddClause(); });
  ActionAddSearchGroup =
      ActionList->AddAction("ActionAddSearchGroup", "Add Search &Group", [this](TAction*) { AddGroup(); });
  UpdateActions();
}

// Grid is a child widget, deleted by the base class only after FMediator is gone, so its rows
// would outlive the clauses they point to. The handlers are cleared first so that none looks up a
// row while the rows are removed.
TFrameSearchGrid::~TFrameSearchGrid() {
  // The rows point into the mediator's search: they go first.
  Grid->OnSelectCell = nullptr;
  Grid->OnCellColoring = nullptr;
  Grid->OnCellBold = nullptr;
  Grid->ClearRows();
}

TSearchClauseGroup* TFrameSearchGrid::RowGroup(int row) const {
  const auto* data = Grid->RowDataAs<TSearchGridRow>(row);
  return data ? data->Group : nullptr;
}

TSearchClause* TFrameSearchGrid::RowClause(int row) const {
  const auto* data = Grid->RowDataAs<TSearchGridRow>(row);
  return data ? data->Clause : nullptr;
}

// With a null search the mediator keeps the search it has and only the rows are rebuilt. The
// returned group belongs to the mediator.
TSearchClauseGroup& TFrameSearchGrid::LoadSearch(const TSearch* search) {
  if (search) FMediator->Assign(*search);
  std::vector<std::string> contextNames;
  for (int i = 0; i < FMediator->Contexts().Count(); ++i) contextNames.push_back(FMediator->Contexts().ContextAt(i).Name());
  Grid->SetColumnItems(ColumnContextName, contextNames);
  Grid->ClearRows();
  TSearchClauseGroup& root = FMediator->RootGroup();
  AddGroupRow(root, -1);
  if (root.IsEmpty()) {
    // AddClause takes its target from the selection, so the root row is selected first.
    Grid->SelectCell(ColumnSearchGroup, 0);
    AddClause();
  }
  UpdateActions();
  // Comes last because AddClause above sets the flag to true.
  FModified = false;
  return root;
}

TSearch& TFrameSearchGrid::GetSearch() {
  // A text still in the editor reaches its clause only through GridEditAccept, so the edit has to
  // end before the search is validated.
  Grid->EndEditing();
  FMediator->Validate();
  return FMediator->Search();
}

// Adds the group's row and, by recursion, everything below it; a negative parentRow makes a top
// row. Clauses go before child groups. A root with two clauses and a child group of one clause
// gives row 0 for the root, 1 and 2 for its clauses, 3 for the group and 4 for the group's clause.
int TFrameSearchGrid::AddGroupRow(TSearchClauseGroup& group, int parentRow) {
  const int row = parentRow < 0 ? Grid->AddRow() : Grid->AddChildRow(parentRow);
  Grid->SetRowData(row, std::make_shared<TSearchGridRow>(TSearchGridRow{&group, nullptr}));
  Grid->SetRowColor(row, GroupRowColor);
  Grid->SetCell(ColumnSearchGroup, row, group.OperatorCaption());
  for (int i = 0; i < group.ClauseCount(); ++i) AddClauseRow(group.Clause(i), row);
  for (int i = 0; i < group.GroupCount(); ++i) AddGroupRow(group.Group(i), row);
  Grid->SetRowExpanded(row, true);
  // The nested calls have moved the selection to their own rows. Selecting here, after them,
  // leaves the outermost group selected when the whole tree is built, which AddGroup relies on.
  Grid->SelectCell(ColumnSearchGroup, row);
  return row;
}

int TFrameSearchGrid::AddClauseRow(TSearchClause& clause, int parentRow) {
  const int row = Grid->AddChildRow(parentRow);
  // Attached before the cells are filled and the row is selected, because ApplyPlaceholders and
  // OnSelectCell find the clause through it.
  Grid->SetRowData(row, std::make_shared<TSearchGridRow>(TSearchGridRow{nullptr, &clause}));
  Grid->SetRowColor(row, clWhite);
  Grid->SetCell(ColumnContextName, row, clause.ContextName());
  Grid->SetCell(ColumnFieldName, row, clause.FieldName());
  Grid->SetCell(ColumnOperator, row, clause.OperatorCaption());
  Grid->SetCell(ColumnValue, row, clause.DisplayValue());
  ApplyPlaceholders(row);
  Grid->SetRowExpanded(parentRow, true);
  Grid->SelectCell(ColumnFieldName, row);
  return row;
}

// Row numbers shift as rows come and go, so a group is found by its address. Gives -1 when no row
// shows it.
int TFrameSearchGrid::RowOfGroup(const TSearchClauseGroup& group) const {
  for (int row = 0; row < Grid->RowCount(); ++row)
    if (RowGroup(row) == &group) return row;
  return -1;
}

int TFrameSearchGrid::TargetGroupRow() const {
  int row = Grid->SelectedRow();
  // Without a selection the root's row 0 is the target; -1 means the grid has no rows at all.
  if (row < 0) return Grid->RowCount() > 0 ? 0 : -1;
  if (RowClause(row)) row = Grid->ParentRow(row);
  return row;
}

// Adds a clause to the group the selection is in. If that gives no group, the root group is shown
// first and takes the clause.
TSearchClause& TFrameSearchGrid::AddClause() {
  const int groupRow = TargetGroupRow();
  TSearchClauseGroup* group = groupRow >= 0 ? RowGroup(groupRow) : nullptr;
  if (!group) {
    group = &FMediator->RootGroup();
    AddGroupRow(*group, -1);
  }
  // Looked up again because the root's row may have been added just above.
  const int targetRow = RowOfGroup(*group);
  TSearchClause& clause = FMediator->AddClause(*group);
  int row = AddClauseRow(clause, targetRow);
  // A group shows its clauses first and its child groups after them, as the model holds them.
  if (group->GroupCount() > 0) {
    // The new row was added behind the child groups' rows. If the group had two clauses and one
    // child group, ClauseCount is now 3 and the row moves to position 2, just ahead of the child
    // group.
    Grid->MoveRow(row, group->ClauseCount() - 1);
    // The move changes the row's number in the grid, so the row is found again by its clause.
    for (row = 0; row < Grid->RowCount() && RowClause(row) != &clause; ++row) {
    }
    Grid->SelectCell(ColumnFieldName, row);
  }
  FModified = true;
  UpdateActions();
  return clause;
}

TSearchClauseGroup& TFrameSearchGrid::AddGroup() {
  const int groupRow = TargetGroupRow();
  TSearchClauseGroup* target = groupRow >= 0 ? RowGroup(groupRow) : nullptr;
  if (!target) target = &FMediator->RootGroup();
  TSearchClauseGroup& group = FMediator->AddGroup(*target);
  AddGroupRow(group, RowOfGroup(*target));
  // AddGroupRow left the new group's row selected, so this clause goes into the new group and not
  // into the target. It also sets FModified and updates the actions.
  AddClause();
  return group;
}

void TFrameSearchGrid::DeleteRow(int row) {
  // The confirmation box runs its own event loop, so another click could arrive while it is open;
  // FDeleting turns such a call away. The guard below resets the flag on every way out, including
  // a cancel or an exception.
  if (FDeleting || row < 0) return;
  FDeleting = true;
  struct TGuard {
    bool& Flag;
    ~TGuard() { Flag = false; }
  } guard{FDeleting};
  if (MessageDlg(SConfirmDeleteSearchRow, TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) return;
  // The root group's row stays: its child rows go first, then the groups and clauses they pointed
  // to.
  if (row == 0) {
    Grid->ClearChildRows(0);
    FMediator->RootGroup().Clear();
  } else {
    // All three pointers are read before the row is deleted, since afterwards the same number may
    // mean another row. The model's object goes last, so that no row is left pointing at a removed
    // one.
    TSearchClauseGroup* parent = RowGroup(Grid->ParentRow(row));
    TSearchClause* clause = RowClause(row);
    TSearchClauseGroup* group = RowGroup(row);
    Grid->DeleteRow(row);
    if (parent && clause) parent->RemoveClause(clause);
    if (parent && group) parent->RemoveGroup(group);
  }
  FModified = true;
  UpdateActions();
}

// Fills an empty field, operator or value cell of a clause row; group rows and other columns are
// left alone. A value cell under goIsBlank stays empty because there is no value to choose. The
// placeholder is only cell text and is not written to the clause.
void TFrameSearchGrid::ApplyPlaceholder(int column, int row) {
  TSearchClause* clause = RowClause(row);
  if (!clause || column < ColumnFieldName || column > ColumnValue) return;
  if (!Grid->Cell(column, row).empty()) return;
  if (column == ColumnValue && clause->Operator() == goIsBlank) return;
  Grid->SetCell(column, row, SClickToSelect);
}

void TFrameSearchGrid::ApplyPlaceholders(int row) {
  for (int column = ColumnFieldName; column <= ColumnValue; ++column) ApplyPlaceholder(column, row);
}

void TFrameSearchGrid::CheckClause(int row) {
  TSearchClause* clause = RowClause(row);
  if (!clause) return;
  // The placeholder counts as empty here, otherwise it would be checked as if it were an operator
  // or a value.
  auto shown = [&](int column) {
    const std::string text = Grid->Cell(column, row);
    return text == SClickToSelect ? std::string() : text;
  };
  const TMediatorSearchGrid::TClauseCheck check =
      TMediatorSearchGrid::CheckClause(*clause, shown(ColumnOperator), shown(ColumnValue));
  // Cells emptied here get their placeholders back when GridAfterEdit runs.
  if (check.ClearField) Grid->SetCell(ColumnFieldName, row, "");
  if (check.ClearOperator) Grid->SetCell(ColumnOperator, row, "");
  if (check.ClearValue) Grid->SetCell(ColumnValue, row, "");
}

void TFrameSearchGrid::UpdateActions() {
  const bool selected = Grid->SelectedRow() >= 0;
  ActionAddSearchClause->SetEnabled(selected);
  ActionAddSearchGroup->SetEnabled(selected);
}

// Decides whether a cell may be edited and prepares its editor. A group row allows only its
// operator column. A clause row allows context, field and operator, and the value unless the
// operator is goIsBlank.
void TFrameSearchGrid::GridBeforeEdit(int column, int row, bool& accept) {
  FEditRow = row;
  if (RowGroup(row)) {
    accept = column == ColumnSearchGroup;
    return;
  }
  TSearchClause* clause = RowClause(row);
  accept = clause && (column == ColumnContextName || column == ColumnFieldName || column == ColumnOperator ||
                      (column == ColumnValue && clause->Operator() != goIsBlank));
  if (!accept) return;
  Grid->SetColumnItems(ColumnFieldName, FMediator->FieldNames(), false);
  // The lists belong to the column, not to the row, so they are filled anew for the clause about
  // to be edited.
  Grid->SetColumnItems(ColumnOperator, TMediatorSearchGrid::OperatorCaptionsFor(*clause));
  PrepareValueEditor(*clause);
  if (column == ColumnValue) {
    // The editor starts from the stored value, which can differ from the text in the cell: a
    // stored "1" starts as "True". A spin editor starts at "0" when the stored value is not a
    // number, such as an empty one.
    const std::string& value = clause->Value();
    double number = 0;
    switch (FValueEditor) {
      case TValueEditor::veSpin: Grid->SetEditorStartText(TryStrToFloat(value, number) ? value : "0"); break;
      case TValueEditor::veBit: Grid->SetEditorStartText(value == "1" ? BitCaptions[1] : BitCaptions[0]); break;
      case TValueEditor::veOptionList: Grid->SetEditorStartText(clause->DisplayValue()); break;
      case TValueEditor::veDate:
      case TValueEditor::veText: Grid->SetEditorStartText(value); break;
    }
  }
  // Removed so that the placeholder is not taken for the cell's text. The closeEditor handler puts
  // it back if the cell is still empty.
  if (Grid->Cell(column, row) == SClickToSelect) Grid->SetCell(column, row, "");
}

// Sets the value column's editor and FValueEditor together, since GridEditAccept uses FValueEditor
// to turn the entered text into a stored value. The editor is shared by the whole column, so this
// runs on selection and again before an edit. A clause without a field fails every cast and gets
// the plain text editor.
void TFrameSearchGrid::PrepareValueEditor(const TSearchClause& clause) {
  FValueEditor = TValueEditor::veText;
  Grid->SetColumnEditor(ColumnValue, TNxInplaceEditor::ieDefault);
  TSearchField* field = clause.Field();
  if (dynamic_cast<TSearchFieldDate*>(field)) {
    // These two operators take a number of days instead of a date, hence the spin editor.
    const bool days = clause.Operator() == goWithinNextDays || clause.Operator() == goWithinPastDays;
    FValueEditor = days ? TValueEditor::veSpin : TValueEditor::veDate;
    Grid->SetColumnEditor(ColumnValue, days ? TNxInplaceEditor::ieSpinEdit : TNxInplaceEditor::ieDatePicker);
  } else if (dynamic_cast<TSearchFieldBit*>(field)) {
    FValueEditor = TValueEditor::veBit;
    Grid->SetColumnEditor(ColumnValue, TNxInplaceEditor::ieDropDownList);
    Grid->SetColumnItems(ColumnValue, BitCaptions);
  } else if (dynamic_cast<TSearchFieldNumber*>(field)) {
    FValueEditor = TValueEditor::veSpin;
    Grid->SetColumnEditor(ColumnValue, TNxInplaceEditor::ieSpinEdit);
  } else if (auto* options = dynamic_cast<TSearchFieldOptionListBase*>(field)) {
    FValueEditor = TValueEditor::veOptionList;
    Grid->SetColumnEditor(ColumnValue, TNxInplaceEditor::ieDropDownList);
    Grid->SetColumnItems(ColumnValue, options->OptionCaptions());
  }
}

void TFrameSearchGrid::GridEditAccept(int column, int row, std::string& value, bool& accept) {
  const TNxColumn& info = Grid->Column(column);
  const bool list = info.Editor == TNxInplaceEditor::ieDropDownList || info.Kind == TNxColumnKind::ckDropDown;
  // The comparison is exact, so a partly typed name or one in different case is refused. For the
  // field column the list may be the one GridKeyUp has narrowed.
  if (list && !Contains(info.Items, value)) {
    accept = false;
    return;
  }
  if (TSearchClauseGroup* group = RowGroup(row)) {
    if (column == ColumnSearchGroup) group->SetOperator(TMediatorSearchGrid::GroupOperatorOfCaption(value));
    return;
  }
  TSearchClause* clause = RowClause(row);
  if (!clause) {
    accept = false;
    return;
  }
  switch (column) {
    case ColumnContextName:
      clause->SetContext(FMediator->Contexts().ContextByName(value));
      Grid->SetColumnItems(ColumnFieldName, FMediator->FieldNames(), false);
      CheckClause(row);
      break;
    case ColumnFieldName:
      FMediator->SelectField(*clause, value);
      // Choosing a field can change the clause's context, so the hidden cell is read back from the
      // clause.
      Grid->SetCell(ColumnContextName, row, clause->ContextName());
      CheckClause(row);
      break;
    case ColumnOperator: {
      const int op = TMediatorSearchGrid::OperatorOfCaption(value);
      // CheckClause reads the operator from the cell and ApplyPlaceholder reads it from the
      // clause, so both are set before either is called.
      Grid->SetCell(ColumnOperator, row, OperatorCaptions[op]);
      clause->SetOperator(op);
      if (op == goIsBlank) {
        clause->SetValue({});
        Grid->SetCell(ColumnValue, row, "");
      }
      CheckClause(row);
      ApplyPlaceholder(ColumnValue, row);
      // A value cell left with the placeholder under "is blank" is emptied.
      if (op == goIsBlank) Grid->SetCell(ColumnValue, row, "");
      break;
    }
    case ColumnValue: {
      // The clause stores text while the cell shows display. For a bit field, choosing "True"
      // stores "1", and the field's DisplayValue gives the caption to show. An option's caption is
      // likewise turned into its option value.
      std::string text = value;
      if (FValueEditor == TValueEditor::veBit) {
        text = value == BitCaptions[1] ? "1" : "0";
      } else if (FValueEditor == TValueEditor::veOptionList) {
        if (auto* options = dynamic_cast<TSearchFieldOptionListBase*>(clause->Field()))
          text = options->OptionValueOfCaption(value);
      }
      const std::string display = clause->Field() ? clause->Field()->DisplayValue(text, clause->Operator()) : text;
      Grid->SetCell(ColumnValue, row, display);
      // Handed back through the reference so that the caller goes on with the shown text and not
      // with the raw input.
      value = display;
      clause->SetValue(text);
      break;
    }
    default:
      break;
  }
}

void TFrameSearchGrid::GridAfterEdit(int column, int row) {
  ApplyPlaceholders(row);
  if (RowGroup(row) || column != ColumnValue) ApplyPlaceholder(column, row);
  // Set without comparing the old and new text, so an edit that ends with the same value counts as
  // well.
  FModified = true;
}

// Narrows the field list to the names containing the typed text while the field editor is open.
// Arrow keys are left out because they move through the open list, which refilling would disturb.
void TFrameSearchGrid::GridKeyUp(int key) {
  if (IsArrowKey(key) || Grid->SelectedColumn() != ColumnFieldName) return;
  auto* combo = qobject_cast<TComboBox*>(Grid->InplaceEditor());
  if (!combo) return;
  const std::string typed = combo->Text();
  const std::vector<std::string> names = FMediator->FieldNamesContaining(typed);
  Grid->SetColumnItems(ColumnFieldName, names, false);
  combo->SetItems(names);
  // Filling the list can change the edit text, so what the user typed is put back.
  combo->SetText(typed);
  for (const std::string& name : names) {
    if (AnsiSameText(name, typed)) {
      // The match ignores case, but GridEditAccept compares exactly. Taking the list's own
      // spelling lets a name typed in another case be accepted.
      combo->SetText(name);
      combo->hidePopup();
      return;
    }
  }
  // Closed before the empty check, so that no list stays open when nothing matches.
  combo->hidePopup();
  if (names.empty()) return;
  combo->showPopup();
  // The first line that fits is the one Return takes; Down and Up move to another.
  if (QAbstractItemView* list = combo->view(); list && !list->currentIndex().isValid())
    list->setCurrentIndex(list->model()->index(0, 0));
}
