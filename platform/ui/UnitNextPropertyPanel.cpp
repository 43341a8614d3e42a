/*
 * Shows a two-column tree of captioned values and lets the user edit them in place. The inspector
 * owns the items in nested lists, the model turns item pointers into indexes for the view, and the
 * delegate makes the editors. A text edit runs from CreateEditor and LoadEditor through EditorText
 * to OnEdit, which may refuse it, then to ApplyEdit and OnChange; check boxes take a parallel path
 * through the model's setData. Values are kept as strings, and the item kinds differ in how they
 * show, read and apply them. Changes to the lists must stand between the model's Begin and End
 * calls, because indexes hold raw item pointers.
 */
#include "platform/ui/UnitNextPropertyPanel.h"

#include <algorithm>

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelApplication.h"

// ---- Model --------------------------------------------------------------------------------------

class TNextInspectorModel : public QAbstractItemModel {
public:
  explicit TNextInspectorModel(TNextInspector* inspector)
      : QAbstractItemModel(inspector), FInspector(inspector) {}

  // The index carries the item's raw pointer, which ItemOfIndex reads back, so an index must not
  // be used once its item is freed. An invalid parent stands for the root and selects the
  // top-level list.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    TNxInspectorItem* owner = TNextInspector::ItemOfIndex(parent);
    const auto& siblings = owner ? owner->FChildren : FInspector->FItems;
    if (row < 0 || row >= static_cast<int>(siblings.size()) || column < 0 || column > 1) return {};
    return createIndex(row, column, siblings[static_cast<size_t>(row)].get());
  }

  // The parent index is given in column 0 whichever column the child is in, matching rowCount,
  // where only column 0 has children.
  QModelIndex parent(const QModelIndex& child) const override {
    TNxInspectorItem* item = TNextInspector::ItemOfIndex(child);
    if (!item || !item->FParent) return {};
    return createIndex(item->FParent->Index(), 0, item->FParent);
  }

  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid() && parent.column() != 0) return 0;
    TNxInspectorItem* owner = TNextInspector::ItemOfIndex(parent);
    return owner ? owner->Count() : static_cast<int>(FInspector->FItems.size());
  }

  int columnCount(const QModelIndex& = {}) const override { return 2; }

  // Roles that are not answered return an empty QVariant, which leaves the view's default in
  // place.
  QVariant data(const QModelIndex& index, int role) const override {
    TNxInspectorItem* item = TNextInspector::ItemOfIndex(index);
    if (!item) return {};
    // Bold applies to the caption alone; the value cell gets a font only when the item has one of
    // its own.
    if (role == Qt::FontRole && (item->HasFont() || (index.column() == 0 && item->Bold()))) {
      QFont font = item->Font();
      if (index.column() == 0 && item->Bold()) font.setBold(true);
      return font;
    }
    if (index.column() == 0) {
      if (role == Qt::DisplayRole) return QString::fromStdString(item->Caption());
      // clWindowText counts as "no colour set", so such captions keep the palette's text colour.
      if (role == Qt::ForegroundRole && item->FontColor() != clWindowText) return ColorToQColor(item->FontColor());
      return {};
    }
    if (item->IsCheckBox()) {
      if (role == Qt::CheckStateRole) return item->AsBoolean() ? Qt::Checked : Qt::Unchecked;
      if (role == Qt::TextAlignmentRole)
        if (auto* radio = dynamic_cast<TNxRadioItem*>(item)) {
          switch (radio->Alignment()) {
            case TNxAlignment::taRightJustify: return int(Qt::AlignRight | Qt::AlignVCenter);
            case TNxAlignment::taCenter: return int(Qt::AlignCenter);
            case TNxAlignment::taLeftJustify: break;
          }
          return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
      // Nothing is returned for DisplayRole, so a check box cell shows its box without the word
      // True or False beside it.
      return {};
    }
    if (role == Qt::DisplayRole) {
      // A value cell is one line high.
      QString text = QString::fromStdString(item->DisplayText());
      // The pair goes first: "a\r\nb" becomes "a b", where replacing the single characters first
      // would leave two spaces.
      text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
      text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
      return text;
    }
    // The stored string, which can differ from the shown one: a date item stores a serial number
    // but displays a date.
    if (role == Qt::EditRole) return QString::fromStdString(item->AsString());
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    TNxInspectorItem* item = TNextInspector::ItemOfIndex(index);
    if (!item) return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable;
    if (item->Enabled()) result |= Qt::ItemIsEnabled;
    // A check box is toggled in its cell and never gets the editable flag, so the view opens no
    // editor for it. Captions get neither flag.
    if (index.column() == 1 && item->Enabled() && !item->ReadOnly())
      result |= item->IsCheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return result;
  }

  // Takes check box toggles only; text edits reach the item through the delegate's setModelData.
  // The order is OnEdit (may refuse), ApplyCheck, the button click handlers, then OnChange.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    TNxInspectorItem* item = TNextInspector::ItemOfIndex(index);
    if (!item || index.column() != 1 || role != Qt::CheckStateRole || !item->IsCheckBox())
      return false;
    const bool checked = value.toInt() == Qt::Checked;
    const std::string text = checked ? "True" : "False";
    bool accept = false;
    SafeCall(FInspector, [&] {
      bool answer = true;
      if (FInspector->OnEdit) FInspector->OnEdit(FInspector, item, answer, text);
      // Copied only after the handler has returned, so a handler that ends in an exception leaves
      // accept false and the toggle is dropped.
      accept = answer;
    });
    if (!accept) return false;
    item->ApplyCheck(checked);
    FInspector->ButtonClicked(item);
    if (FInspector->OnChange)
      SafeCall(FInspector, [&] { FInspector->OnChange(FInspector, item, text); });
    return true;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Property") : QStringLiteral("Value");
  }

  // Qt's begin and end functions are protected, so these wrappers open them to the inspector and
  // its items. Begin must come before the list changes and End after it, with row numbers as they
  // stand before a removal or as they will be after an insertion.
  void BeginInsert(const QModelIndex& parent, int row) { beginInsertRows(parent, row, row); }
  void EndInsert() { endInsertRows(); }
  void BeginRemove(const QModelIndex& parent, int first, int last) {
    beginRemoveRows(parent, first, last);
  }
  void EndRemove() { endRemoveRows(); }
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  // Repaints both cells, since one setter can affect caption and value. An item that is not in the
  // inspector has no valid index and is passed over.
  void RowChanged(TNxInspectorItem* item) {
    const QModelIndex first = FInspector->IndexOfItem(item, 0);
    if (first.isValid()) emit dataChanged(first, first.siblingAtColumn(1));
  }

private:
  TNextInspector* FInspector;
};

// ---- Delegate -----------------------------------------------------------------------------------

class TNextInspectorDelegate : public QStyledItemDelegate {
public:
  explicit TNextInspectorDelegate(TNextInspector* inspector)
      : QStyledItemDelegate(inspector), FInspector(inspector) {}

  // Returning nullptr refuses the edit. The conditions repeat those in flags, so a disabled or
  // read-only item gets no editor by any route.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    TNxInspectorItem* item = TNextInspector::ItemOfIndex(index);
    if (!item || index.column() != 1 || !item->Enabled() || item->ReadOnly()) return nullptr;
    QWidget* editor = item->CreateEditor(parent);
    if (editor) editor->setObjectName("InplaceEditor");
    // Unlike ReadOnly, this still opens the editor and only bars typing. The nested search is
    // needed for compound editors such as the button item's, whose line edit is a child of the
    // editor widget.
    if (editor && item->EditorReadOnly()) {
      if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setReadOnly(true);
      for (QLineEdit* edit : editor->findChildren<QLineEdit*>()) edit->setReadOnly(true);
    }
    // Remembered so that IsEditing and EndEditing can find the open editor.
    FEditor = editor;
    return editor;
  }

  // Rows are as tall as their in-place editors, so an open editor covers no other row.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(std::max(size.height(), FInspector->fontMetrics().height() + 8));
    return size;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (TNxInspectorItem* item = TNextInspector::ItemOfIndex(index)) item->LoadEditor(editor);
  }

  // Applies an edit straight to the item, bypassing the model's setData. OnChange is handed the
  // text read from the editor, not what ApplyEdit made of it; a handler that needs the rounded or
  // clamped value must ask the item.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    TNxInspectorItem* item = TNextInspector::ItemOfIndex(index);
    if (!item) return;
    // An editor whose text is no number says so and changes nothing.
    std::string value;
    // Set only after EditorText has returned, which tells a failed read apart from a value that is
    // really empty.
    bool read = false;
    SafeCall(FInspector, [&] {
      value = item->EditorText(editor);
      read = true;
    });
    if (!read) return;
    bool accept = false;
    SafeCall(FInspector, [&] {
      bool answer = true;
      if (FInspector->OnEdit) FInspector->OnEdit(FInspector, item, answer, value);
      accept = answer;
    });
    if (!accept) return;
    item->ApplyEdit(value);
    if (FInspector->OnChange)
      SafeCall(FInspector, [&] { FInspector->OnChange(FInspector, item, value); });
  }

  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // The comparison keeps a newer editor on record when an older one is destroyed after it was
    // opened.
    if (FEditor == editor) FEditor = nullptr;
    editor->setObjectName(QString());  // freed later; no longer the editor
    QStyledItemDelegate::destroyEditor(editor, index);
  }

  // Keys typed in an open editor pass through the same FilterKey as those typed in the view. This
  // runs before the base class, so a handler can swallow Enter, Tab or Escape before they commit
  // or close the editor.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && FInspector->FilterKey(static_cast<QKeyEvent*>(event)))
      return true;
    return QStyledItemDelegate::eventFilter(object, event);
  }

  QWidget* Editor() const { return FEditor; }

private:
  TNextInspector* FInspector;
  // Mutable because Qt declares createEditor and destroyEditor const. The QPointer turns null by
  // itself if the widget is deleted some other way.
  mutable QPointer<QWidget> FEditor;
};

// ---- TNxInspectorItem ---------------------------------------------------------------------------

TNxInspectorItem::TNxInspectorItem() = default;
TNxInspectorItem::~TNxInspectorItem() = default;

// Every setter that affects the look ends here. Without an inspector there is nothing to repaint,
// so items can be filled in before they are added.
void TNxInspectorItem::Changed() {
  if (FInspector) FInspector->ItemChanged(this);
}

void TNxInspectorItem::SetCaption(const std::string& caption) {
  FCaption = caption;
  Changed();
}

void TNxInspectorItem::SetEnabled(bool value) {
  FEnabled = value;
  Changed();
}

void TNxInspectorItem::SetReadOnly(bool value) {
  FReadOnly = value;
  Changed();
}

// The flag is kept even without an inspector; AddItem applies it once the item has a row.
void TNxInspectorItem::SetVisible(bool value) {
  FVisible = value;
  if (FInspector) FInspector->ApplyVisibility(this);
}

// The expanded state lives in the tree view, not in the item. An item without an inspector
// therefore reports false, and SetExpanded on it has no effect.
bool TNxInspectorItem::Expanded() const {
  return FInspector && FInspector->isExpanded(FInspector->IndexOfItem(this));
}

void TNxInspectorItem::SetExpanded(bool value) {
  if (FInspector) FInspector->setExpanded(FInspector->IndexOfItem(this), value);
}

void TNxInspectorItem::SetBold(bool value) {
  FBold = value;
  Changed();
}

// Falls back to the inspector's font, so items without their own follow later changes to it.
QFont TNxInspectorItem::Font() const {
  if (FHasFont) return FFont;
  return FInspector ? FInspector->font() : QFont();
}

void TNxInspectorItem::SetFont(const QFont& font) {
  FFont = font;
  FHasFont = true;
  Changed();
}

void TNxInspectorItem::SetFontColor(TColor color) {
  FFontColor = color;
  Changed();
}

void TNxInspectorItem::ButtonClick() {
  if (OnToolButtonClick) OnToolButtonClick(this);
}

int TNxInspectorItem::Level() const {
  int level = 0;
  for (TNxInspectorItem* owner = FParent; owner; owner = owner->FParent) ++level;
  return level;
}

TNxInspectorItem* TNxInspectorItem::Child(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FChildren[static_cast<size_t>(index)].get();
}

// Found by a linear search on each call, so no stored position has to be kept up to date when
// siblings move. Gives -1 without an inspector.
int TNxInspectorItem::Index() const {
  if (!FInspector) return -1;
  const auto& siblings = FInspector->SiblingsOf(FParent);
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

void TNxInspectorItem::ClearChildren() {
  // Also protects the removal below, whose last row would be -1 for an empty list.
  if (FChildren.empty()) return;
  if (!FInspector) {
    FChildren.clear();
    return;
  }
  FInspector->FModel->BeginRemove(FInspector->IndexOfItem(this), 0, Count() - 1);
  // The children are moved to a local and freed only when the method returns, after EndRemove, so
  // the pointers in the view's old indexes stay valid while it handles the removal.
  std::vector<std::unique_ptr<TNxInspectorItem>> children = std::move(FChildren);
  FChildren.clear();
  FInspector->FModel->EndRemove();
}

// Makes the item the sibling right after other, with its children, possibly under a new parent.
// The move is reported as a removal and an insertion. Both items must belong to the same
// inspector.
void TNxInspectorItem::MoveNextTo(TNxInspectorItem* other) {
  TNextInspector* inspector = FInspector;
  if (!inspector || !other || other == this || other->FInspector != inspector) return;
  for (TNxInspectorItem* owner = other; owner; owner = owner->FParent)
    if (owner == this) return;  // not below itself
  auto& from = inspector->SiblingsOf(FParent);
  const int row = Index();
  inspector->FModel->BeginRemove(inspector->IndexOfItem(FParent), row, row);
  // The local pointer owns the item between the two lists; without it the erase would destroy the
  // object this method is running on.
  std::unique_ptr<TNxInspectorItem> self = std::move(from[static_cast<size_t>(row)]);
  from.erase(from.begin() + row);
  inspector->FModel->EndRemove();
  TNxInspectorItem* parent = other->FParent;
  auto& to = inspector->SiblingsOf(parent);
  // Taken after the removal, which may have shifted other. Moving A behind C in A, B, C leaves B,
  // C; C is then at 1, the target is 2 and the result is B, C, A. The old index of C would give 3,
  // past the end.
  const int target = other->Index() + 1;
  inspector->FModel->BeginInsert(inspector->IndexOfItem(parent), target);
  FParent = parent;
  to.insert(to.begin() + target, std::move(self));
  inspector->FModel->EndInsert();
  // The view forgets a removed row's hidden state, so it is set again for the new row.
  inspector->ApplyVisibility(this);
}

// The item destroys itself in both branches, so neither callers nor code added after them may use
// it afterwards.
void TNxInspectorItem::Delete() {
  if (FInspector) {
    FInspector->RemoveItem(this);  // frees this
  } else if (FParent) {
    auto& siblings = FParent->FChildren;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [this](const auto& item) { return item.get() == this; }),
                   siblings.end());
  }
}

void TNxInspectorItem::SetAsString(const std::string& value) {
  FValue = value;
  Changed();
}

// Text that is no whole number, empty text included, reads as 0.
int TNxInspectorItem::AsInteger() const { return StrToIntDef(Trim(AsString()), 0); }

void TNxInspectorItem::SetAsInteger(int value) { SetAsString(IntToStr(value)); }

double TNxInspectorItem::AsFloat() const {
  double value = 0;
  return TryStrToFloat(AsString(), value) ? value : 0;
}

void TNxInspectorItem::SetAsFloat(double value) { SetAsString(FloatToStr(value)); }

// Accepts "true" in any case, "1" and "-1", with blanks around them ignored; all other text, such
// as "yes" or "2", is false.
bool TNxInspectorItem::AsBoolean() const {
  const std::string value = Trim(AsString());
  return SameText(value, "true") || value == "1" || value == "-1";
}

void TNxInspectorItem::SetAsBoolean(bool value) { SetAsString(value ? "True" : "False"); }

// A date is stored as its serial number in text form, so an unreadable or empty value gives serial
// 0. Test the string for emptiness to tell the two apart, as DisplayText of the date and time
// items does.
TDateTime TNxInspectorItem::AsDateTime() const { return AsFloat(); }

void TNxInspectorItem::SetAsDateTime(TDateTime value) { SetAsFloat(value); }

QWidget* TNxInspectorItem::CreateEditor(QWidget* parent) { return new QLineEdit(parent); }

void TNxInspectorItem::LoadEditor(QWidget* editor) {
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    edit->setText(QString::fromStdString(AsString()));
  }
}

// For a widget of another kind the current value is returned, so committing it changes nothing.
std::string TNxInspectorItem::EditorText(QWidget* editor) const {
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) return edit->text().toStdString();
  return AsString();
}

// ---- TNxSpinItem --------------------------------------------------------------------------------

void TNxSpinItem::SetFormatMask(const std::string& mask) {
  FFormatMask = mask;
  Changed();
}

std::string TNxSpinItem::DisplayText() const {
  // Empty stays blank instead of being formatted as 0, which AsFloat would return for it.
  if (Trim(AsString()).empty()) return {};
  if (FFormatMask.empty()) return AsString();
  return FormatFloat(FFormatMask, AsFloat());
}

QWidget* TNxSpinItem::CreateEditor(QWidget* parent) {
  TNxSpinEdit* editor = CreateSpinEdit(parent);
  editor->SetAllowNulls(FAllowEmpty);
  editor->SetIncrement(FIncrement);
  // Limits apply only when the maximum is above the minimum; equal values mean no limits.
  // ApplyEdit uses the same test.
  if (FMax > FMin) {
    editor->SetMinValue(FMin);
    editor->SetMaxValue(FMax);
  }
  // Without a mask, up to ten decimals are shown and trailing zeros dropped: 1.5 appears as 1.5.
  // Items that allow no fractions ignore the mask here.
  editor->SetFloatFormat(FAllowFloat ? (FFormatMask.empty() ? "0.##########" : FFormatMask) : "0");
  return editor;
}

void TNxSpinItem::LoadEditor(QWidget* editor) {
  auto* spin = qobject_cast<TFloatSpinEdit*>(editor);
  if (!spin) return;
  if (Trim(AsString()).empty()) {
    spin->SetNull(FAllowEmpty);
  } else {
    spin->SetValue(AsFloat());
  }
}

std::string TNxSpinItem::EditorText(QWidget* editor) const {
  auto* spin = qobject_cast<TFloatSpinEdit*>(editor);
  if (!spin) return AsString();
  // Takes over text that was typed but not yet turned into the value; without it the previous
  // number would be read.
  spin->CommitText();
  if (spin->IsNull()) return {};
  return FloatToStr(spin->Value());
}

// Enforces the item's rules again on the text, whatever the editor let through. Text that is no
// number leaves the value as it was.
void TNxSpinItem::ApplyEdit(const std::string& editorText) {
  if (Trim(editorText).empty()) {
    if (FAllowEmpty) {
      SetAsString({});
    } else {
      // Where empty is not allowed, clearing the editor stores the minimum, or 0 without limits.
      SetAsFloat(FMax > FMin ? FMin : 0);
    }
    return;
  }
  double value = 0;
  if (!TryStrToFloat(editorText, value)) return;
  // With whole numbers and limits 0 to 10, an entry of 10.7 is rounded to 11 and then clamped to
  // 10.
  if (!FAllowFloat) value = static_cast<double>(Round(value));
  if (FMax > FMin) value = std::clamp(value, FMin, FMax);
  SetAsFloat(value);
}

// ---- TNxComboBoxItem ----------------------------------------------------------------------------

int TNxComboBoxItem::ItemIndex() const {
  // The comparison is exact, including case, and the first of equal lines wins. A typed text that
  // is not among the lines gives -1.
  for (size_t i = 0; i < FLines.size(); ++i)
    if (FLines[i] == AsString()) return static_cast<int>(i);
  return -1;
}

// An index outside the lines, such as -1, empties the value.
void TNxComboBoxItem::SetItemIndex(int index) {
  SetAsString(index >= 0 && index < static_cast<int>(FLines.size())
                  ? FLines[static_cast<size_t>(index)]
                  : std::string());
}

QWidget* TNxComboBoxItem::CreateEditor(QWidget* parent) {
  auto* combo = new TComboBox(parent);
  combo->SetStyle(FStyle == TNxComboBoxStyle::dsDropDownList ? TComboBoxStyle::csDropDownList
                                                             : TComboBoxStyle::csDropDown);
  combo->SetItems(FLines);
  // Called when style and lines are set, but before LoadEditor has put the value in.
  EditorCreated(combo);
  return combo;
}

// The combo box is also the timer's context object, so the call is dropped if the editor is
// destroyed before the event loop gets to it.
void TNxComboBoxItem::DropDownAtOnce(QWidget* editor) {
  auto* combo = qobject_cast<QComboBox*>(editor);
  if (!combo) return;
  // Once the view has placed and shown the editor.
  QTimer::singleShot(0, combo, [combo] {
    if (combo->isVisible()) combo->showPopup();
  });
}

void TNxComboBoxItem::LoadEditor(QWidget* editor) {
  if (auto* combo = qobject_cast<TComboBox*>(editor)) combo->SetText(AsString());
}

std::string TNxComboBoxItem::EditorText(QWidget* editor) const {
  if (auto* combo = qobject_cast<TComboBox*>(editor)) return combo->Text();
  return AsString();
}

// ---- Dates and times ----------------------------------------------------------------------------

std::string TNxDateItem::DisplayText() const {
  if (Trim(AsString()).empty()) return {};
  return DateToStr(AsDateTime());
}

// Emptying the text clears the date, while text that is no date keeps the old one. DateOf drops
// the time of day: serial 45000.75 is stored as 45000.
void TNxDateItem::ApplyEdit(const std::string& editorText) {
  if (Trim(editorText).empty()) {
    SetAsString({});
    return;
  }
  TDateTime value = 0;
  if (TryStrToDate(editorText, value)) SetAsDateTime(DateOf(value));
}

QWidget* TNxDateItem::CreateEditor(QWidget* parent) { return new QLineEdit(parent); }

void TNxDateItem::LoadEditor(QWidget* editor) {
  // Loads the formatted date, because the stored string is a serial number and ApplyEdit expects a
  // date as text.
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(QString::fromStdString(DisplayText()));
}

std::string TNxTimeItem::DisplayText() const {
  if (Trim(AsString()).empty()) return {};
  return TimeToStr(AsDateTime());
}

// Works like the date item but keeps only the fraction of the day, so 18:00 is stored as 0.75.
void TNxTimeItem::ApplyEdit(const std::string& editorText) {
  if (Trim(editorText).empty()) {
    SetAsString({});
    return;
  }
  TDateTime value = 0;
  if (TryStrToTime(editorText, value)) SetAsDateTime(TimeOf(value));
}

QWidget* TNxTimeItem::CreateEditor(QWidget* parent) { return new QLineEdit(parent); }

void TNxTimeItem::LoadEditor(QWidget* editor) {
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setText(QString::fromStdString(DisplayText()));
}

// ---- TNxButtonItem ------------------------------------------------------------------------------

QWidget* TNxButtonItem::CreateEditor(QWidget* parent) {
  auto* editor = new QWidget(parent);
  auto* layout = new QHBoxLayout(editor);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* edit = new QLineEdit(editor);
  // LoadEditor and EditorText find the line edit by this name, so it must be changed in all three
  // places.
  edit->setObjectName("Edit");
  auto* button = new QToolButton(editor);
  button->setObjectName("Button");
  if (FGlyph.isNull()) {
    button->setText(QStringLiteral("..."));
  } else {
    button->setIcon(QIcon(FGlyph));
  }
  layout->addWidget(edit, 1);
  layout->addWidget(button);
  // Focus given to the container goes on to the line edit, so the user can type at once.
  editor->setFocusProxy(edit);
  TNextInspector* inspector = Inspector();
  // With the editor as context the connection ends when the editor is destroyed. The item is
  // captured as a raw pointer and has to outlive it.
  QObject::connect(button, &QToolButton::clicked, editor, [inspector, this] {
    if (inspector) inspector->ButtonClicked(this);
  });
  return editor;
}

void TNxButtonItem::LoadEditor(QWidget* editor) {
  if (auto* edit = editor->findChild<QLineEdit*>("Edit"))
    edit->setText(QString::fromStdString(AsString()));
}

std::string TNxButtonItem::EditorText(QWidget* editor) const {
  if (auto* edit = editor->findChild<QLineEdit*>("Edit")) return edit->text().toStdString();
  return AsString();
}

// ---- TNxRadioItem -------------------------------------------------------------------------------

void TNxRadioItem::SetAlignment(TNxAlignment value) {
  FAlignment = value;
  Changed();
}

// Keeps at most one radio item checked among siblings: checking one unchecks the others under the
// same parent, or at the top level. Other item kinds between them are passed over. Unchecking
// touches no sibling, and without an inspector only the item itself changes.
void TNxRadioItem::SetChecked(bool value) {
  SetAsBoolean(value);
  if (!value || !Inspector()) return;
  const int count = Parent() ? Parent()->Count() : Inspector()->TopLevelCount();
  for (int i = 0; i < count; ++i) {
    TNxInspectorItem* sibling = Parent() ? Parent()->Child(i) : Inspector()->TopLevelItem(i);
    auto* radio = dynamic_cast<TNxRadioItem*>(sibling);
    if (radio && radio != this && radio->Checked()) radio->SetAsBoolean(false);
  }
}

// The argument is ignored because a click on a checked radio item must not uncheck it; only
// checking a sibling does.
void TNxRadioItem::ApplyCheck(bool) { SetChecked(true); }

// ---- TNextInspector -----------------------------------------------------------------------------

TNextInspector::TNextInspector(QWidget* parent, const std::string& name)
    : QTreeView(parent),
      FModel(new TNextInspectorModel(this)),
      FDelegate(new TNextInspectorDelegate(this)) {
  setObjectName(QString::fromStdString(name));
  setModel(FModel);
  setItemDelegate(FDelegate);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // CurrentChanged opens the editor as soon as a cell becomes current, so moving through the
  // values with the keyboard edits them directly.
  setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  setAllColumnsShowFocus(true);
  header()->setStretchLastSection(true);
  header()->resizeSection(0, 160);
  // The view reports a collapse only after it has happened, so an item with ExpandLock is expanded
  // again at once.
  connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
    TNxInspectorItem* item = ItemOfIndex(index);
    if (item && item->ExpandLock()) setExpanded(index, true);
  });
}

TNextInspector::~TNextInspector() {
  // Dropped first, so that nothing during teardown calls these handlers on an owner that may
  // itself be half destroyed.
  OnChange = nullptr;
  OnEdit = nullptr;
}

// Returns the owning list itself, not a copy; a null parent means the top level.
std::vector<std::unique_ptr<TNxInspectorItem>>& TNextInspector::SiblingsOf(TNxInspectorItem* parent) {
  return parent ? parent->FChildren : FItems;
}

// The cast is unchecked, so the index must come from this inspector's model.
TNxInspectorItem* TNextInspector::ItemOfIndex(const QModelIndex& index) {
  return index.isValid() ? static_cast<TNxInspectorItem*>(index.internalPointer()) : nullptr;
}

// Builds the parent's index first, recursing up to the top level, where the null parent gives the
// invalid root index. An item of another inspector, or none, gives an invalid index.
QModelIndex TNextInspector::IndexOfItem(const TNxInspectorItem* item, int column) const {
  if (!item || item->FInspector != this) return {};
  const int row = item->Index();
  if (row < 0) return {};
  return FModel->index(row, column, IndexOfItem(item->FParent, 0));
}

// Takes ownership and appends the item as the last child. With a parent from another inspector it
// returns nullptr and the item is freed.
TNxInspectorItem* TNextInspector::AddItem(TNxInspectorItem* parent,
                                          std::unique_ptr<TNxInspectorItem> item) {
  if (!item || (parent && parent->FInspector != this)) return nullptr;
  auto& siblings = SiblingsOf(parent);
  const int row = static_cast<int>(siblings.size());
  TNxInspectorItem* result = item.get();
  FModel->BeginInsert(IndexOfItem(parent), row);
  // Inspector and parent must be set before EndInsert, as the view may then ask for the item's
  // index, which depends on both.
  item->FInspector = this;
  item->FParent = parent;
  siblings.push_back(std::move(item));
  FModel->EndInsert();
  // Only possible now, since hiding needs a row the view knows about.
  ApplyVisibility(result);
  return result;
}

// Counts items at every depth, whether or not they are hidden or under a collapsed parent.
int TNextInspector::Count() const {
  int count = 0;
  std::function<void(const std::vector<std::unique_ptr<TNxInspectorItem>>&)> walk =
      [&](const auto& items) {
        for (const auto& item : items) {
          ++count;
          walk(item->FChildren);
        }
      };
  walk(FItems);
  return count;
}

// Numbers items depth first, each parent before its children. With A holding A1 and A2, followed
// by B, index 2 is A2 and 3 is B. Every call walks from the start; an index out of range gives
// nullptr.
TNxInspectorItem* TNextInspector::Item(int index) const {
  int position = 0;
  TNxInspectorItem* found = nullptr;
  std::function<bool(const std::vector<std::unique_ptr<TNxInspectorItem>>&)> walk =
      [&](const auto& items) {
        for (const auto& item : items) {
          if (position++ == index) {
            found = item.get();
            return true;
          }
          if (walk(item->FChildren)) return true;
        }
        return false;
      };
  walk(FItems);
  return found;
}

TNxInspectorItem* TNextInspector::TopLevelItem(int index) const {
  if (index < 0 || index >= TopLevelCount()) return nullptr;
  return FItems[static_cast<size_t>(index)].get();
}

void TNextInspector::ClearItems() {
  FModel->BeginReset();
  // As in ClearChildren, the old items live until the method returns, after the view has dropped
  // its indexes.
  std::vector<std::unique_ptr<TNxInspectorItem>> items = std::move(FItems);
  FItems.clear();
  FModel->EndReset();
}

void TNextInspector::RemoveItem(TNxInspectorItem* item) {
  auto& siblings = SiblingsOf(item->FParent);
  const int row = item->Index();
  if (row < 0) return;
  FModel->BeginRemove(IndexOfItem(item->FParent), row, row);
  // Keeps the item and its children alive past EndRemove; they are freed on return.
  std::unique_ptr<TNxInspectorItem> owned = std::move(siblings[static_cast<size_t>(row)]);
  siblings.erase(siblings.begin() + row);
  FModel->EndRemove();
}

TNxInspectorItem* TNextInspector::SelectedItem() const { return ItemOfIndex(currentIndex()); }

// A null item, or one not in this inspector, clears both the current cell and the selection.
void TNextInspector::SetSelectedItem(TNxInspectorItem* item) {
  const QModelIndex index = IndexOfItem(item, 0);
  if (index.isValid()) {
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
  }
}

bool TNextInspector::IsEditing() const { return FDelegate->Editor() != nullptr; }

// commitData leads to the delegate's setModelData, so OnEdit can still refuse the value; the
// editor closes either way. NoHint keeps the view from moving on to another cell.
void TNextInspector::EndEditing() {
  QWidget* editor = FDelegate->Editor();
  if (!editor) return;
  commitData(editor);
  closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// Calls may be nested: painting stops at the first BeginUpdate and resumes at the matching last
// EndUpdate. A surplus EndUpdate is ignored, so the count never drops below 0.
void TNextInspector::BeginUpdate() {
  if (FUpdateCount++ == 0) setUpdatesEnabled(false);
}

void TNextInspector::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) setUpdatesEnabled(true);
}

void TNextInspector::CollapseAll() { collapseAll(); }

void TNextInspector::ExpandAll() { expandAll(); }

void TNextInspector::ItemChanged(TNxInspectorItem* item) { FModel->RowChanged(item); }

void TNextInspector::ApplyVisibility(TNxInspectorItem* item) {
  const QModelIndex index = IndexOfItem(item, 0);
  if (index.isValid()) setRowHidden(index.row(), index.parent(), !item->Visible());
}

// Returns true when a handler has swallowed the key by setting it, or the character, to 0. Any
// other change a handler makes to them is not passed on to the view or editor.
bool TNextInspector::FilterKey(QKeyEvent* event) {
  bool swallowed = false;
  SafeCall(this, [&] {
    if (OnKeyDown) {
      int key = event->key();
      OnKeyDown(this, key, event->modifiers());
      if (key == 0) {
        swallowed = true;
        // Leaves only the lambda; a key swallowed here never reaches OnKeyPress.
        return;
      }
    }
    // Stays 0 for keys without text, such as the arrows, and OnKeyPress is then not called.
    // Shift+Tab counts as Tab and the keypad's Enter as Return.
    char32_t character = 0;
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) character = 9;
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) character = 13;
    else if (!event->text().isEmpty()) character = event->text().toUcs4().value(0);
    if (OnKeyPress && character != 0) {
      OnKeyPress(this, character);
      if (character == 0) swallowed = true;
    }
  });
  return swallowed;
}

// Runs the item's own handler first, then the inspector's, each in its own SafeCall. Check box
// toggles arrive here too, not only clicks on an editor's button.
void TNextInspector::ButtonClicked(TNxInspectorItem* item) {
  if (item) SafeCall(this, [&] { item->ButtonClick(); });
  if (OnToolButtonClick) SafeCall(this, [&] { OnToolButtonClick(this, item); });
}

// Handles keys while the view itself has the focus; those in an open editor come through the
// delegate's eventFilter.
void TNextInspector::keyPressEvent(QKeyEvent* event) {
  if (FilterKey(event)) return;
  QTreeView::keyPressEvent(event);
}
