/*
 * Implements a tree grid with typed columns on top of QTreeView, addressed by column and row
 * number. Row numbers are not stored: they count the whole tree depth first, collapsed rows
 * included, and are found by walking the model, so adding, moving or deleting a row can renumber
 * those after it. The model adds the owner's formatting and colours to the stored text, and the
 * delegate creates the in-place editors. An edit runs from OnBeforeEdit through the editor to
 * OnEditAccept, then into the model and on to OnAfterEdit. Owner handlers are called through
 * SafeCall, and a refused or failed one leaves the cell as it was.
 */
#include "platform/ui/UnitNextGrid.h"

#include <algorithm>
#include <map>
#include <optional>

#include <QAbstractItemView>
#include <QDateEdit>
#include <QHeaderView>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// A row with this colour has none of its own, and the background role then returns nothing.
constexpr TColor NoRowColor = clNone;

// The first cell of a row: it carries the row's children, data and colour.
class TNxRowItem : public QStandardItem {
public:
  // Marks the first cell of a row so that AsRowItem can cast by type number; the two values must
  // stay equal.
  int type() const override { return QStandardItem::UserType + 1; }
  // The row holds a share of its data, which is released when the row is deleted or given other
  // data.
  std::shared_ptr<void> Data;
  TColor Color = NoRowColor;
};

TNxRowItem* AsRowItem(QStandardItem* item) {
  return item && item->type() == QStandardItem::UserType + 1 ? static_cast<TNxRowItem*>(item)
                                                             : nullptr;
}

// Keys that edit the line of a typed drop-down: text, the cursor's moves along it, deleting, and
// the edit shortcuts.
bool EditsTheLine(const QKeyEvent& key) {
  // Up, Down, Return and Escape are not listed and carry no printable text, so they end as false
  // and stay with the list.
  switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      break;
  }
  // Tested before the modifiers, since Ctrl+C and the like would otherwise be turned away by the
  // next check.
  for (const QKeySequence::StandardKey edit : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut,
                                               QKeySequence::Paste, QKeySequence::Undo, QKeySequence::Redo})
    if (key.matches(edit)) return true;
  if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  // The letter "a" brings a printable text and counts; Return brings a control character and does
  // not.
  const QString text = key.text();
  return !text.isEmpty() && text.front().isPrint();
}

// Drops the lists of that editor (and of editors already gone) from a list-to-editor map.
void ForgetEditor(std::map<QObject*, QPointer<QWidget>>& lists, const QWidget* editor) {
  // erase hands back the following entry, so the loop can remove while it walks. A null pointer is
  // an editor that has been freed.
  for (auto list = lists.begin(); list != lists.end();)
    list = list->second == editor || !list->second ? lists.erase(list) : std::next(list);
}

// This order defines the row numbers: a parent comes before its children, and these before the
// parent's next sibling. For A with children A1 and A2, followed by B, the numbers are A 0, A1 1,
// A2 2 and B 3.
void CollectRows(QStandardItem* parent, std::vector<QStandardItem*>& rows) {
  for (int r = 0; r < parent->rowCount(); ++r) {
    QStandardItem* item = parent->child(r, 0);
    if (!item) continue;
    rows.push_back(item);
    CollectRows(item, rows);
  }
}

}  // namespace

// ---- Model --------------------------------------------------------------------------------------

class TNextGridModel : public QStandardItemModel {
public:
  explicit TNextGridModel(TNextGrid* grid) : QStandardItemModel(grid), FGrid(grid) {}

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const int column = index.column();
    // The handler shapes what is painted and nothing else: the edit role and Cell still give the
    // stored text.
    if (role == Qt::DisplayRole && FGrid->OnCellFormating) {
      const TNxColumn& info = FGrid->Column(column);
      // A check box or image cell shows no text beside its box or picture while a formatting
      // handler is set.
      if (info.Kind == TNxColumnKind::ckCheckBox || info.Kind == TNxColumnKind::ckImage) return {};
      std::string text = QStandardItemModel::data(index, Qt::DisplayRole).toString().toStdString();
      const int row = FGrid->RowOfIndex(index);
      SafeCall(FGrid, [&] { FGrid->OnCellFormating(FGrid, column, row, text); });
      return QString::fromStdString(text);
    }
    // One image serves the whole column. Without it the call falls through to the icon the cell
    // itself was given.
    if (role == Qt::DecorationRole && FGrid->Column(column).Kind == TNxColumnKind::ckImage &&
        !FGrid->Column(column).Image.isNull())
      return FGrid->Column(column).Image;
    if (role == Qt::FontRole && FGrid->OnCellBold) {
      bool bold = false;
      const int row = FGrid->RowOfIndex(index);
      SafeCall(FGrid, [&] { FGrid->OnCellBold(FGrid, column, row, bold); });
      if (!bold) return {};
      // Starts from the grid's own font, so that the weight is all that differs from the other
      // cells.
      QFont font = FGrid->font();
      font.setBold(true);
      return font;
    }
    if (role == Qt::BackgroundRole) {
      // The row's colour sits on its first cell, so each column looks there. The handler starts
      // from that colour and may replace it for this one cell.
      QStandardItem* first = itemFromIndex(index.siblingAtColumn(0));
      TColor color = first && AsRowItem(first) ? AsRowItem(first)->Color : NoRowColor;
      if (FGrid->OnCellColoring) {
        const int row = FGrid->RowOfIndex(index);
        SafeCall(FGrid, [&] { FGrid->OnCellColoring(FGrid, column, row, color); });
      }
      if (color == NoRowColor || color == clDefault) return {};
      return ColorToQColor(color);
    }
    return QStandardItemModel::data(index, role);
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags result = QStandardItemModel::flags(index);
    if (!index.isValid()) return result;
    const TNxColumn& info = FGrid->Column(index.column());
    // Both rights are taken away and then granted by column. Read-only is tested before the kind,
    // so a read-only check box cannot be toggled by the user either; SetAsBoolean still works, as
    // it goes to the item directly.
    result &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    if (info.ReadOnly) return result;
    if (info.Kind == TNxColumnKind::ckCheckBox) return result | Qt::ItemIsUserCheckable;
    if (info.Kind != TNxColumnKind::ckImage) result |= Qt::ItemIsEditable;
    return result;
  }

private:
  TNextGrid* FGrid;
};

// ---- Delegate -----------------------------------------------------------------------------------

class TNextGridDelegate : public QStyledItemDelegate {
public:
  explicit TNextGridDelegate(TNextGrid* grid) : QStyledItemDelegate(grid), FGrid(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    const int column = index.column();
    const int row = FGrid->RowOfIndex(index);
    if (FGrid->OnBeforeEdit) {
      // A handler that raises refuses the edit.
      bool accept = false;
      SafeCall(FGrid, [&] {
        bool answer = true;
        FGrid->OnBeforeEdit(FGrid, column, row, answer);
        accept = answer;
      });
      // A null editor tells the view not to start the edit.
      if (!accept) return nullptr;
    }
    const TNxColumn& info = FGrid->Column(column);
    QWidget* editor = nullptr;
    // The start text serves one edit: it is taken over here and the grid's flag is cleared, so the
    // next edit begins with the cell's own text.
    FStartText = FGrid->FHasEditorStartText ? std::optional<std::string>(FGrid->FEditorStartText) : std::nullopt;
    FGrid->FHasEditorStartText = false;
    // An editor set on the column wins over the column's kind; ieDefault leaves the choice to the
    // kind below. A ckDropDown column with ieDatePicker therefore gets the date picker.
    switch (info.Editor) {
      case TNxInplaceEditor::ieDatePicker: {
        auto* picker = new QDateEdit(parent);
        picker->setObjectName("InplaceEditor");
        picker->setCalendarPopup(true);
        FEditor = picker;
        return picker;
      }
      case TNxInplaceEditor::ieSpinEdit: {
        auto* spin = new TFloatSpinEdit(parent, "InplaceEditor");
        spin->SetIncrement(1);
        spin->SetFloatFormat("0.##########");
        FEditor = spin;
        return spin;
      }
      case TNxInplaceEditor::ieDropDownList: {
        auto* combo = new TComboBox(parent, "InplaceEditor");
        combo->SetStyle(TComboBoxStyle::csDropDownList);
        combo->SetItems(info.Items);
        // Wired after SetStyle, because WireDropDown tells the typed and the list-only form apart
        // by whether the box is editable.
        WireDropDown(combo);
        FEditor = combo;
        return combo;
      }
      case TNxInplaceEditor::ieDefault:
        break;
    }
    switch (info.Kind) {
      case TNxColumnKind::ckCheckBox:
      case TNxColumnKind::ckImage:
        return nullptr;
      case TNxColumnKind::ckDropDown: {
        auto* combo = new TComboBox(parent, "InplaceEditor");
        combo->SetStyle(info.ListOnly ? TComboBoxStyle::csDropDownList : TComboBoxStyle::csDropDown);
        combo->SetItems(info.Items);
        WireDropDown(combo);
        editor = combo;
        break;
      }
      default:
        // Qt picks the editor from the type of the value, a line edit for text.
        editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor) editor->setObjectName("InplaceEditor");
        break;
    }
    FEditor = editor;
    // Keys typed in an editable drop-down go to its inner line, not to the box, so the filter has
    // to sit there for OnKeyUp to hear them.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit())
      combo->lineEdit()->installEventFilter(const_cast<TNextGridDelegate*>(this));
    return editor;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    const QString text =
        FStartText ? QString::fromStdString(*FStartText) : index.model()->data(index, Qt::EditRole).toString();
    if (auto* picker = qobject_cast<QDateEdit*>(editor)) {
      // A date cell holds the date as a number written out as text, the form setModelData stores.
      // Text that is no number opens the picker at today.
      double serial = 0;
      const QDate date = TryStrToFloat(text.toStdString(), serial) ? SerialToDate(serial) : QDate::currentDate();
      picker->setDate(date);
      return;
    }
    if (auto* spin = qobject_cast<TFloatSpinEdit*>(editor)) {
      double value = 0;
      TryStrToFloat(text.toStdString(), value);
      spin->SetValue(value);
      return;
    }
    if (auto* combo = qobject_cast<TComboBox*>(editor)) {
      combo->SetText(text.toStdString());
      return;
    }
    // The start text the edit was given, else the cell's own.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && FStartText) {
      line->setText(text);
      return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // Each known editor is reduced to text first, so OnEditAccept sees one form whatever the
    // editor was.
    std::string value;
    if (auto* picker = qobject_cast<QDateEdit*>(editor)) {
      const QDate date = picker->date();
      value = FloatToStr(EncodeDate(date.year(), date.month(), date.day()));
    } else if (auto* spin = qobject_cast<TFloatSpinEdit*>(editor)) {
      // A text that is no number says so and changes nothing.
      bool taken = false;
      SafeCall(FGrid, [&] {
        spin->CommitText();
        taken = true;
      });
      // Leaves before OnEditAccept, so the owner is not asked about a value that could not be
      // read.
      if (!taken) return;
      value = FloatToStr(spin->Value());
    } else if (auto* combo = qobject_cast<TComboBox*>(editor)) {
      value = combo->Text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
      value = edit->text().toStdString();
    } else {
      QStyledItemDelegate::setModelData(editor, model, index);
      return;
    }
    const int column = index.column();
    const int row = FGrid->RowOfIndex(index);
    // As in createEditor, the outer flag turns true after the handler returns: no handler accepts,
    // and one that raises refuses.
    bool accept = false;
    SafeCall(FGrid, [&] {
      bool answer = true;
      if (FGrid->OnEditAccept) FGrid->OnEditAccept(FGrid, column, row, value, answer);
      accept = answer;
    });
    if (!accept) return;
    // A standard item keeps one value for the edit and display roles, so Cell returns the new text
    // from here on, and OnAfterEdit can already read it.
    model->setData(index, QString::fromStdString(value), Qt::EditRole);
    if (FGrid->OnAfterEdit) SafeCall(FGrid, [&] { FGrid->OnAfterEdit(FGrid, column, row); });
  }

  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // Cleared at once although the widget is freed later, so IsEditing is false from now on. The
    // comparison keeps a newer editor from being forgotten when an older one goes.
    if (FEditor == editor) FEditor = nullptr;
    ForgetEditor(FPopupOwners, editor);
    ForgetEditor(FTypedLists, editor);
    editor->setObjectName(QString());  // freed later; no longer the editor
    // What reaches it until then (its focus leaving, the key that closed it) ends no edit again.
    editor->removeEventFilter(const_cast<TNextGridDelegate*>(this));
    // WireDropDown put the filter on the list or on the window around it, depending on the style;
    // both are released here, and removing a filter that was not set does no harm.
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->view()) {
      combo->view()->window()->removeEventFilter(const_cast<TNextGridDelegate*>(this));
      combo->view()->removeEventFilter(const_cast<TNextGridDelegate*>(this));
    }
    QStyledItemDelegate::destroyEditor(editor, index);
  }

  QWidget* Editor() const { return FEditor; }

  // The widget that receives the editor's keys: the line of an editable drop-down.
  QObject* KeyTarget() const {
    auto* combo = qobject_cast<QComboBox*>(FEditor.data());
    return combo && combo->lineEdit() ? static_cast<QObject*>(combo->lineEdit()) : FEditor.data();
  }

  // Key-ups in the in-place editor reach the grid's OnKeyUp, as the grid's own do.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (const auto typed = FTypedLists.find(object); typed != FTypedLists.end()) {
      // The open list of a typed drop-down has the keyboard: what edits text goes to the line,
      // as it does with the list closed; the list keeps the keys that move in it and choose.
      if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
      auto* combo = qobject_cast<QComboBox*>(typed->second.data());
      auto* key = static_cast<QKeyEvent*>(event);
      // A key that does not edit the line, such as Down or Return, goes on to the list untouched.
      if (!combo || !combo->lineEdit() || !EditsTheLine(*key)) return false;
      QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                     static_cast<quint16>(key->count()));
      // The copy passes this filter again at the line, where a key release reaches OnKeyUp.
      // Returning true keeps the list from using the same key for its own search.
      QCoreApplication::sendEvent(combo->lineEdit(), &copy);
      return true;
    }
    const auto owner = FPopupOwners.find(object);
    if (owner != FPopupOwners.end()) {
      // The list is no editor: the base filter would take its keys (Return, Escape) as the end
      // of an edit of the list itself, and act on the list once its drop-down has gone with it.
      if (event->type() != QEvent::Hide) return false;
      // The choice, if any, comes right after the list hides.
      QPointer<QWidget> combo = owner->second.data();
      // Reset as the list hides; the activated handler sets it if a line was chosen. The queued
      // call below runs after that and can tell the two cases apart.
      FChosen = false;
      QMetaObject::invokeMethod(this, [this, combo] {
        // Nothing is left to end when the box has been freed, another editor has taken its place,
        // or a choice has already closed the edit.
        if (!combo || FEditor != combo || FChosen) return;
        emit closeEditor(combo, QAbstractItemDelegate::RevertModelCache);
      }, Qt::QueuedConnection);
      return false;
    }
    // Reports the key and then lets the base see it as well, so Return or Escape still works on
    // the editor. The handler runs first.
    if (event->type() == QEvent::KeyRelease && FGrid->OnKeyUp && FEditor && object == KeyTarget()) {
      auto* key = static_cast<QKeyEvent*>(event);
      const int code = key->key();
      const Qt::KeyboardModifiers shift = key->modifiers();
      SafeCall(FGrid, [&] { FGrid->OnKeyUp(FGrid, code, shift); });
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

private:
  // A chosen line is the end of the edit: it is applied and the editor closes. The list of a
  // list-only drop-down closing without a choice (Escape, a click elsewhere) ends the edit with
  // nothing applied; the list of a typed drop-down closes and opens as its owner filters it.
  void WireDropDown(TComboBox* combo) const {
    // The slot holds a guarded pointer, so it can tell when the box has gone or is no longer the
    // current editor.
    QPointer<TComboBox> guarded(combo);
    auto* self = const_cast<TNextGridDelegate*>(this);
    connect(combo, qOverload<int>(&QComboBox::activated), self, [self, guarded](int) {
      if (!guarded || self->FEditor != guarded) return;
      // Set before the commit and the close, so the queued check after the list hides does not end
      // the edit a second time.
      self->FChosen = true;
      // The commit has to come first: closing the editor without it would drop the chosen value.
      emit self->commitData(guarded);
      emit self->closeEditor(guarded, QAbstractItemDelegate::NoHint);
    });
    if (combo->isEditable()) {
      // The owner filters the lines as the user types (OnKeyUp); an inline completion would put
      // a line's text in place of what was typed.
      combo->setCompleter(nullptr);
      if (QAbstractItemView* list = combo->view()) {
        list->installEventFilter(self);
        // Lets eventFilter find the box from the list that got the key; destroyEditor removes the
        // entry again.
        FTypedLists[list] = combo;
      }
      return;
    }
    // The window around the list is watched, not the list, because it is the window that is hidden
    // when the drop-down closes.
    if (QWidget* popup = combo->view() ? combo->view()->window() : nullptr) popup->installEventFilter(self);
    FPopupOwners[combo->view() ? combo->view()->window() : nullptr] = combo;
  }

  static QDate SerialToDate(double serial) {
    int year = 0, month = 0, day = 0;
    DecodeDate(serial, year, month, day);
    return QDate(year, month, day);
  }

  TNextGrid* FGrid;
  mutable QPointer<QWidget> FEditor;
  mutable std::optional<std::string> FStartText;
  // The lists of the drop-down editors, with their editors.
  mutable std::map<QObject*, QPointer<QWidget>> FPopupOwners;
  // The lists (views) of the typed drop-down editors, with their editors.
  mutable std::map<QObject*, QPointer<QWidget>> FTypedLists;
  bool FChosen = false;
};

// ---- TNextGrid ----------------------------------------------------------------------------------

TNextGrid::TNextGrid(QWidget* parent, const std::string& name)
    : QTreeView(parent), FModel(new TNextGridModel(this)), FDelegate(new TNextGridDelegate(this)) {
  setObjectName(QString::fromStdString(name));
  // setModel gives the view a new selection model, so it has to come before the connection to
  // currentChanged below.
  setModel(FModel);
  setItemDelegate(FDelegate);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  // The view measures one row and uses its height for the others, which keeps large trees quick
  // but needs rows of equal height.
  setUniformRowHeights(true);
  // The hand cursor over image cells follows moves without a button.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // The last column keeps its set width too, instead of filling the rest of the grid.
  header()->setStretchLastSection(false);
  // Runs for a change made by SelectCell as well as by the user; losing the current cell is not
  // reported.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (!OnSelectCell || !current.isValid()) return;
            const int column = current.column();
            const int row = RowOfIndex(current);
            SafeCall(this, [&] { OnSelectCell(this, column, row); });
          });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (!OnCellClick || !index.isValid()) return;
    const int column = index.column();
    const int row = RowOfIndex(index);
    SafeCall(this, [&] { OnCellClick(this, column, row); });
  });
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (OnHeaderClick) SafeCall(this, [&] { OnHeaderClick(this, column); });
  });
}

// Cleared first, so that a change of the current cell while the grid is torn down calls no
// handler.
TNextGrid::~TNextGrid() { OnSelectCell = nullptr; }

int TNextGrid::AddColumn(TNxColumnKind kind, const std::string& name, const std::string& header,
                         int width) {
  TNxColumn column;
  column.Kind = kind;
  column.Name = name;
  column.Header = header;
  column.Width = width;
  FColumns.push_back(column);
  // The model needs the new column before ApplyColumns can size or hide its section.
  FModel->setColumnCount(ColumnCount());
  ApplyColumns();
  return ColumnCount() - 1;
}

// With equal names the first column wins; -1 means no match.
int TNextGrid::ColumnByName(const std::string& name) const {
  for (size_t i = 0; i < FColumns.size(); ++i)
    if (SameText(FColumns[i].Name, name)) return static_cast<int>(i);
  return -1;
}

const TNxColumn& TNextGrid::Column(int index) const {
  // An index out of range gets this shared default column, so callers need no check of their own.
  // NewRow relies on it for cell 0 of a grid without columns.
  static const TNxColumn none;
  if (index < 0 || index >= ColumnCount()) return none;
  return FColumns[static_cast<size_t>(index)];
}

// An index out of range is ignored, as in the other column setters. Kind, header and visibility
// are applied to the view at once, while the setters below that skip ApplyColumns store values
// read later.
void TNextGrid::SetColumnKind(int index, TNxColumnKind kind) {
  if (index < 0 || index >= ColumnCount()) return;
  FColumns[static_cast<size_t>(index)].Kind = kind;
  ApplyColumns();
}

void TNextGrid::SetColumnHeader(int index, const std::string& header) {
  if (index < 0 || index >= ColumnCount()) return;
  FColumns[static_cast<size_t>(index)].Header = header;
  ApplyColumns();
}

void TNextGrid::SetColumnVisible(int index, bool visible) {
  if (index < 0 || index >= ColumnCount()) return;
  FColumns[static_cast<size_t>(index)].Visible = visible;
  ApplyColumns();
}

void TNextGrid::SetColumnReadOnly(int index, bool readOnly) {
  if (index < 0 || index >= ColumnCount()) return;
  // Needs no refresh, since the model's flags read it whenever the view asks.
  FColumns[static_cast<size_t>(index)].ReadOnly = readOnly;
}

void TNextGrid::SetColumnRightAligned(int index, bool rightAligned) {
  if (index < 0 || index >= ColumnCount()) return;
  // NewRow reads this, so it counts for rows made after the call.
  FColumns[static_cast<size_t>(index)].RightAligned = rightAligned;
}

void TNextGrid::SetColumnItems(int index, const std::vector<std::string>& items, bool listOnly) {
  if (index < 0 || index >= ColumnCount()) return;
  // Copied into the drop-down when an edit starts; an editor already open keeps the lines it has.
  FColumns[static_cast<size_t>(index)].Items = items;
  FColumns[static_cast<size_t>(index)].ListOnly = listOnly;
}

void TNextGrid::SetColumnEditor(int index, TNxInplaceEditor editor) {
  if (index < 0 || index >= ColumnCount()) return;
  FColumns[static_cast<size_t>(index)].Editor = editor;
}

void TNextGrid::SetColumnImage(int index, const QIcon& image) {
  if (index < 0 || index >= ColumnCount()) return;
  FColumns[static_cast<size_t>(index)].Image = image;
  // The model's items have not changed and send no signal, so the repaint is asked for here.
  viewport()->update();
}

QWidget* TNextGrid::InplaceEditor() const { return FDelegate->Editor(); }

void TNextGrid::mouseMoveEvent(QMouseEvent* event) {
  QTreeView::mouseMoveEvent(event);
  const QModelIndex index = indexAt(event->position().toPoint());
  // An image column without an image keeps the normal cursor, as there is nothing in the cell to
  // click on.
  const bool overImage = index.isValid() && Column(index.column()).Kind == TNxColumnKind::ckImage &&
                         !Column(index.column()).Image.isNull();
  if (overImage)
    viewport()->setCursor(Qt::PointingHandCursor);
  else
    viewport()->unsetCursor();
}

void TNextGrid::ApplyColumns() {
  QStringList headers;
  int treeColumn = -1;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    headers.append(QString::fromStdString(FColumns[i].Header));
    // The first ckTree column carries the branch lines. Without one treeColumn stays -1: the root
    // decoration is off and the tree position falls back to column 0.
    if (treeColumn < 0 && FColumns[i].Kind == TNxColumnKind::ckTree) treeColumn = static_cast<int>(i);
  }
  FModel->setHorizontalHeaderLabels(headers);
  for (size_t i = 0; i < FColumns.size(); ++i) {
    const int column = static_cast<int>(i);
    // Sets the section to its stored width on every call, whichever setting was changed.
    header()->resizeSection(column, FColumns[i].Width);
    setColumnHidden(column, !FColumns[i].Visible);
  }
  setRootIsDecorated(treeColumn >= 0);
  setTreePosition(std::max(treeColumn, 0));
}

QList<QStandardItem*> TNextGrid::NewRow() {
  QList<QStandardItem*> items;
  // A row has a first cell even in a grid without columns, since children, data and colour hang on
  // it. The caller owns the items until they are put in the model.
  items.append(new TNxRowItem());
  for (int i = 1; i < std::max(1, ColumnCount()); ++i) items.append(new QStandardItem());
  for (int i = 0; i < items.size(); ++i) {
    // Check boxes and alignment come from the columns as they are now, so columns are best set up
    // before rows are added.
    if (Column(i).Kind == TNxColumnKind::ckCheckBox) {
      items[i]->setCheckable(true);
      items[i]->setCheckState(Qt::Unchecked);
    }
    if (Column(i).RightAligned) items[i]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  return items;
}

std::vector<QStandardItem*> TNextGrid::RowItems() const {
  // Walks the whole tree on every call, and RowItem, RowOfIndex and RowCount all go through here.
  // A loop over many rows pays for that walk at each step.
  std::vector<QStandardItem*> rows;
  CollectRows(FModel->invisibleRootItem(), rows);
  return rows;
}

QStandardItem* TNextGrid::RowItem(int row) const {
  if (row < 0) return nullptr;
  const std::vector<QStandardItem*> rows = RowItems();
  return row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)] : nullptr;
}

int TNextGrid::RowOfIndex(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  // Any cell of a row leads to its first cell, the one the walk collects, so the column of the
  // index does not matter.
  QStandardItem* first = FModel->itemFromIndex(index.siblingAtColumn(0));
  const std::vector<QStandardItem*> rows = RowItems();
  const auto position = std::find(rows.begin(), rows.end(), first);
  return position == rows.end() ? -1 : static_cast<int>(position - rows.begin());
}

QModelIndex TNextGrid::IndexOf(int column, int row) const {
  QStandardItem* first = RowItem(row);
  if (!first || column < 0 || column >= std::max(1, ColumnCount())) return {};
  // Column 0 is valid even without columns, to match the one cell NewRow makes.
  return first->index().siblingAtColumn(column);
}

int TNextGrid::AddRow() { return AddChildRow(-1); }

int TNextGrid::AddChildRow(int parentRow) {
  // A negative number means the top level, while a number past the last row adds nothing and gives
  // -1.
  QStandardItem* parent = parentRow < 0 ? FModel->invisibleRootItem() : RowItem(parentRow);
  if (!parent) return -1;
  const QList<QStandardItem*> items = NewRow();
  parent->appendRow(items);
  // The row goes last among its parent's children, not last in the grid. With A 0, A1 1 and B 2, a
  // new child of row 0 gets number 2 and B becomes 3.
  return RowOfIndex(items.front()->index());
}

int TNextGrid::RowCount() const { return static_cast<int>(RowItems().size()); }

void TNextGrid::DeleteRow(int row) {
  QStandardItem* item = RowItem(row);
  if (!item) return;
  // A top-level item reports no parent, so the invisible root stands in for it. The row's children
  // go with it: with A 0, A1 1 and B 2, deleting row 0 leaves B as row 0.
  QStandardItem* parent = item->parent() ? item->parent() : FModel->invisibleRootItem();
  parent->removeRow(item->row());
}

void TNextGrid::ClearChildRows(int row) {
  QStandardItem* item = RowItem(row);
  if (item) item->removeRows(0, item->rowCount());
}

// Removes the rows and keeps columns and headers, which the model's own clear would drop.
void TNextGrid::ClearRows() { FModel->removeRows(0, FModel->rowCount()); }

int TNextGrid::ParentRow(int row) const {
  QStandardItem* item = RowItem(row);
  // Both a top-level row and a row that does not exist give -1.
  if (!item || !item->parent()) return -1;
  return RowOfIndex(item->parent()->index());
}

int TNextGrid::FirstChildRow(int row) const {
  QStandardItem* item = RowItem(row);
  if (!item || item->rowCount() == 0) return -1;
  return RowOfIndex(item->child(0, 0)->index());
}

int TNextGrid::NextSiblingRow(int row) const {
  QStandardItem* item = RowItem(row);
  if (!item) return -1;
  QStandardItem* parent = item->parent() ? item->parent() : FModel->invisibleRootItem();
  // Past the last sibling child returns null, which ends a walk over siblings with -1.
  QStandardItem* next = parent->child(item->row() + 1, 0);
  return next ? RowOfIndex(next->index()) : -1;
}

int TNextGrid::ChildRowCount(int row) const {
  QStandardItem* item = RowItem(row);
  return item ? item->rowCount() : 0;
}

int TNextGrid::RowLevel(int row) const {
  QStandardItem* item = RowItem(row);
  int level = 0;
  // Counts the owners above the row: 0 at the top level, 1 for its children, and -1 for a row that
  // does not exist.
  for (QStandardItem* owner = item ? item->parent() : nullptr; owner; owner = owner->parent()) ++level;
  return item ? level : -1;
}

void TNextGrid::MoveRow(int row, int position) {
  QStandardItem* item = RowItem(row);
  if (!item) return;
  QStandardItem* parent = item->parent() ? item->parent() : FModel->invisibleRootItem();
  // The view forgets the state of a row that is taken out, so it is read before the move and set
  // again after it.
  const bool expanded = isExpanded(item->index());
  const QList<QStandardItem*> taken = parent->takeRow(item->row());
  // The position counts among the siblings left once the row is out. In A, B, C, D moving A to 2
  // gives B, C, A, D; a position of 10 is cut to 3 and puts it last. The items are moved, not
  // rebuilt, so data, colour and children stay with the row.
  parent->insertRow(std::clamp(position, 0, parent->rowCount()), taken);
  setExpanded(taken.front()->index(), expanded);
}

bool TNextGrid::RowExpanded(int row) const {
  QStandardItem* item = RowItem(row);
  return item && isExpanded(item->index());
}

void TNextGrid::SetRowExpanded(int row, bool expanded) {
  if (QStandardItem* item = RowItem(row)) setExpanded(item->index(), expanded);
}

void* TNextGrid::RowData(int row) const {
  TNxRowItem* item = AsRowItem(RowItem(row));
  // The pointer is borrowed: it holds as long as the row, or another owner, keeps its share of the
  // data.
  return item ? item->Data.get() : nullptr;
}

void TNextGrid::SetRowData(int row, std::shared_ptr<void> data) {
  if (TNxRowItem* item = AsRowItem(RowItem(row))) item->Data = std::move(data);
}

TColor TNextGrid::RowColor(int row) const {
  TNxRowItem* item = AsRowItem(RowItem(row));
  return item ? item->Color : clNone;
}

void TNextGrid::SetRowColor(int row, TColor color) {
  TNxRowItem* item = AsRowItem(RowItem(row));
  if (!item) return;
  item->Color = color;
  const QModelIndex first = item->index();
  // The colour is a plain field the model does not watch, so the change is announced by hand, for
  // the whole row because each cell paints it.
  emit FModel->dataChanged(first, first.siblingAtColumn(std::max(0, ColumnCount() - 1)));
}

std::string TNextGrid::Cell(int column, int row) const {
  const QModelIndex index = IndexOf(column, row);
  if (!index.isValid()) return {};
  // Gives the stored text, not what OnCellFormating makes of it; a cell that does not exist gives
  // an empty string.
  return FModel->itemFromIndex(index)->text().toStdString();
}

void TNextGrid::SetCell(int column, int row, const std::string& text) {
  const QModelIndex index = IndexOf(column, row);
  if (index.isValid()) FModel->itemFromIndex(index)->setText(QString::fromStdString(text));
}

bool TNextGrid::AsBoolean(int column, int row) const {
  const QModelIndex index = IndexOf(column, row);
  if (!index.isValid()) return false;
  QStandardItem* item = FModel->itemFromIndex(index);
  // A check box answers by its state and its text is ignored. Other cells count as true for "1" or
  // "true", and anything else, an empty cell included, is false.
  if (item->isCheckable()) return item->checkState() == Qt::Checked;
  const std::string text = item->text().toStdString();
  return text == "1" || SameText(text, "true");
}

void TNextGrid::SetAsBoolean(int column, int row, bool value) {
  const QModelIndex index = IndexOf(column, row);
  if (!index.isValid()) return;
  QStandardItem* item = FModel->itemFromIndex(index);
  // Makes the same split as AsBoolean, so the value written here is read back the same.
  if (item->isCheckable()) {
    item->setCheckState(value ? Qt::Checked : Qt::Unchecked);
  } else {
    item->setText(value ? "1" : "0");
  }
}

void TNextGrid::SetCellIcon(int column, int row, const QIcon& icon) {
  const QModelIndex index = IndexOf(column, row);
  if (index.isValid()) FModel->itemFromIndex(index)->setIcon(icon);
}

// No current cell gives -1, through RowOfIndex.
int TNextGrid::SelectedRow() const { return RowOfIndex(currentIndex()); }

int TNextGrid::SelectedColumn() const {
  return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TNextGrid::SelectCell(int column, int row) {
  const QModelIndex index = IndexOf(column, row);
  // Moving to another cell also fires OnSelectCell; a cell that does not exist leaves the
  // selection alone.
  if (index.isValid()) setCurrentIndex(index);
}

bool TNextGrid::IsEditing() const { return FDelegate->Editor() != nullptr; }

void TNextGrid::EndEditing() {
  QWidget* editor = FDelegate->Editor();
  if (!editor) return;
  // The commit goes through setModelData, so OnEditAccept can still refuse the value; the editor
  // is closed either way.
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TNextGrid::mouseReleaseEvent(QMouseEvent* event) {
  // One click on a drop-down cell opens its list: the edit starts before the view's own handling,
  // which would wait for a second click (or a double click) first.
  const QModelIndex pressed = indexAt(event->position().toPoint());
  bool opened = false;
  // The cell under the released button must be the current one, so a drag that ends on another
  // cell opens nothing. An edit already running is left alone.
  if (event->button() == Qt::LeftButton && pressed.isValid() && !IsEditing() && currentIndex() == pressed &&
      (pressed.flags() & Qt::ItemIsEditable)) {
    const TNxColumn& info = Column(pressed.column());
    // Follows the order in createEditor: an editor set on the column comes before its kind.
    const bool dropDown = info.Editor == TNxInplaceEditor::ieDropDownList ||
                          (info.Editor == TNxInplaceEditor::ieDefault && info.Kind == TNxColumnKind::ckDropDown);
    // All triggers are passed so that the grid's trigger settings cannot block it. The result is
    // false when OnBeforeEdit refused, and then no list is opened.
    opened = dropDown && edit(pressed, QAbstractItemView::AllEditTriggers, nullptr);
  }
  QTreeView::mouseReleaseEvent(event);
  if (!opened) return;
  // The editor is asked for again because the base has just run OnCellClick, which may have ended
  // the edit. The list opens after the base is done with the release.
  if (auto* combo = qobject_cast<QComboBox*>(InplaceEditor())) {
    combo->setFocus(Qt::MouseFocusReason);
    combo->showPopup();
  }
}

// Covers keys released while the grid itself has the focus; the delegate's event filter reports
// those of an open editor.
void TNextGrid::keyReleaseEvent(QKeyEvent* event) {
  QTreeView::keyReleaseEvent(event);
  if (!OnKeyUp) return;
  const int key = event->key();
  const Qt::KeyboardModifiers shift = event->modifiers();
  SafeCall(this, [&] { OnKeyUp(this, key, shift); });
}
