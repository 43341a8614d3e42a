#pragma once
// The property inspector: a two-column tree of rows, a caption on the left and an editable value
// on the right, grouped under section rows. Each row is an item of a kind (text, spin number,
// check box, drop-down, date, time, button); descendants add kinds by overriding the editing
// operations of TNxInspectorItem.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QFont>
#include <QPixmap>
#include <QTreeView>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UiTypes.h"

class TNextInspector;
class TNextInspectorModel;
class TNextInspectorDelegate;

class TNxInspectorItem {
public:
  TNxInspectorItem();
  virtual ~TNxInspectorItem();
  TNxInspectorItem(const TNxInspectorItem&) = delete;
  TNxInspectorItem& operator=(const TNxInspectorItem&) = delete;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Expanded() const;
  void SetExpanded(bool value);
  // The user cannot collapse the row.
  bool ExpandLock() const { return FExpandLock; }
  void SetExpandLock(bool value) { FExpandLock = value; }
  bool Bold() const { return FBold; }
  void SetBold(bool value);
  // The row's own font; the inspector's until one is set.
  QFont Font() const;
  void SetFont(const QFont& font);
  bool HasFont() const { return FHasFont; }
  // The caption's colour (clWindowText: the inspector's own).
  TColor FontColor() const { return FFontColor; }
  void SetFontColor(TColor color);
  // The in-place editor still opens (its button works) but its text cannot be changed.
  bool EditorReadOnly() const { return FEditorReadOnly; }
  void SetEditorReadOnly(bool value) { FEditorReadOnly = value; }

  // Runs when the row's button (or check box) is clicked, before the inspector's handler.
  std::function<void(TNxInspectorItem* sender)> OnToolButtonClick;

  // The link to whatever the row stands for (not owned).
  void* Data() const { return FData; }
  void SetData(void* data) { FData = data; }

  TNextInspector* Inspector() const { return FInspector; }
  TNxInspectorItem* Parent() const { return FParent; }
  int Level() const;
  int Count() const { return static_cast<int>(FChildren.size()); }
  TNxInspectorItem* Child(int index) const;
  int Index() const;
  void ClearChildren();
  // Moves the row to just after other (which gets the same parent).
  void MoveNextTo(TNxInspectorItem* other);
  // Removes and frees the row with its children.
  void Delete();

  // The value as text and converted. A row is empty when its text is empty.
  virtual std::string AsString() const { return FValue; }
  virtual void SetAsString(const std::string& value);
  int AsInteger() const;
  void SetAsInteger(int value);
  double AsFloat() const;
  void SetAsFloat(double value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);
  TDateTime AsDateTime() const;
  void SetAsDateTime(TDateTime value);

  // What the value column shows.
  virtual std::string DisplayText() const { return AsString(); }
  // Check-box rows show a box instead of text and toggle on a click.
  virtual bool IsCheckBox() const { return false; }
  // The in-place editor, or nullptr for a row without one.
  virtual QWidget* CreateEditor(QWidget* parent);
  virtual void LoadEditor(QWidget* editor);
  virtual std::string EditorText(QWidget* editor) const;
  // Applies an accepted edit.
  virtual void ApplyEdit(const std::string& editorText) { SetAsString(editorText); }
  // A click on the check box of a check-box row.
  virtual void ApplyCheck(bool checked) { SetAsBoolean(checked); }
  // A click on the row's button: OnToolButtonClick.
  virtual void ButtonClick();

protected:
  void Changed();
  std::string FValue;

private:
  friend class TNextInspector;
  friend class TNextInspectorModel;

  TNextInspector* FInspector = nullptr;
  TNxInspectorItem* FParent = nullptr;
  std::vector<std::unique_ptr<TNxInspectorItem>> FChildren;
  std::string FCaption;
  bool FEnabled = true;
  bool FReadOnly = false;
  bool FVisible = true;
  bool FExpandLock = false;
  bool FBold = false;
  bool FHasFont = false;
  bool FEditorReadOnly = false;
  QFont FFont;
  TColor FFontColor = clWindowText;
  void* FData = nullptr;
};

class TNxTextItem : public TNxInspectorItem {};

// The in-place editor of spin rows: an empty text stands for no value only when the row allows
// it; otherwise leaving it empty fills in the minimum.
class TNxSpinEdit : public TFloatSpinEdit {
  Q_OBJECT

public:
  explicit TNxSpinEdit(QWidget* parent = nullptr) : TFloatSpinEdit(parent) {}
};

// A number; the value column shows it through FormatMask (a float format pattern, the general
// format when empty). Without AllowFloat only whole numbers are taken. Without AllowEmpty an
// edit left empty gives the minimum.
class TNxSpinItem : public TNxInspectorItem {
public:
  const std::string& FormatMask() const { return FFormatMask; }
  void SetFormatMask(const std::string& mask);
  double Max() const { return FMax; }
  void SetMax(double value) { FMax = value; }
  double Min() const { return FMin; }
  void SetMin(double value) { FMin = value; }
  double Increment() const { return FIncrement; }
  void SetIncrement(double value) { FIncrement = value; }
  bool AllowFloat() const { return FAllowFloat; }
  void SetAllowFloat(bool value) { FAllowFloat = value; }
  bool AllowEmpty() const { return FAllowEmpty; }
  void SetAllowEmpty(bool value) { FAllowEmpty = value; }

  std::string DisplayText() const override;
  QWidget* CreateEditor(QWidget* parent) override;
  void LoadEditor(QWidget* editor) override;
  std::string EditorText(QWidget* editor) const override;
  void ApplyEdit(const std::string& editorText) override;

protected:
  virtual TNxSpinEdit* CreateSpinEdit(QWidget* parent) { return new TNxSpinEdit(parent); }

private:
  std::string FFormatMask;
  double FMin = 0;
  double FMax = 0;
  double FIncrement = 1;
  bool FAllowFloat = true;
  bool FAllowEmpty = false;
};

class TNxCheckBoxItem : public TNxInspectorItem {
public:
  bool IsCheckBox() const override { return true; }
  std::string DisplayText() const override { return {}; }
  QWidget* CreateEditor(QWidget*) override { return nullptr; }
};

enum class TNxComboBoxStyle { dsDropDown, dsDropDownList };

class TNxComboBoxItem : public TNxInspectorItem {
public:
  std::vector<std::string>& Lines() { return FLines; }
  const std::vector<std::string>& Lines() const { return FLines; }
  TNxComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TNxComboBoxStyle style) { FStyle = style; }
  // The line equal to the value, -1 for none.
  int ItemIndex() const;
  void SetItemIndex(int index);

  QWidget* CreateEditor(QWidget* parent) override;
  void LoadEditor(QWidget* editor) override;
  std::string EditorText(QWidget* editor) const override;

protected:
  // The in-place editor has just been made (descendants may open its list at once).
  virtual void EditorCreated(QWidget* editor) { (void)editor; }
  // Drops the editor's list as soon as the editor is shown.
  static void DropDownAtOnce(QWidget* editor);

private:
  std::vector<std::string> FLines;
  TNxComboBoxStyle FStyle = TNxComboBoxStyle::dsDropDownList;
};

// A date (whole days) shown in the short date format.
class TNxDateItem : public TNxInspectorItem {
public:
  std::string DisplayText() const override;
  void ApplyEdit(const std::string& editorText) override;
  QWidget* CreateEditor(QWidget* parent) override;
  void LoadEditor(QWidget* editor) override;
};

// A time of day shown in the long time format.
class TNxTimeItem : public TNxInspectorItem {
public:
  std::string DisplayText() const override;
  void ApplyEdit(const std::string& editorText) override;
  QWidget* CreateEditor(QWidget* parent) override;
  void LoadEditor(QWidget* editor) override;
};

// A row with a button at the right of its editor; a click runs the inspector's
// OnToolButtonClick. The glyph replaces the button's text.
class TNxButtonItem : public TNxInspectorItem {
public:
  const QPixmap& Glyph() const { return FGlyph; }
  void SetGlyph(const QPixmap& glyph) { FGlyph = glyph; }
  QWidget* CreateEditor(QWidget* parent) override;
  void LoadEditor(QWidget* editor) override;
  std::string EditorText(QWidget* editor) const override;

private:
  QPixmap FGlyph;
};

enum class TNxAlignment { taLeftJustify, taRightJustify, taCenter };

// A check-box row drawn as an option: checking it unchecks the option rows beside it (same
// parent); a click on a checked one leaves it checked.
class TNxRadioItem : public TNxInspectorItem {
public:
  TNxAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TNxAlignment value);
  bool Checked() const { return AsBoolean(); }
  void SetChecked(bool value);

  bool IsCheckBox() const override { return true; }
  std::string DisplayText() const override { return {}; }
  QWidget* CreateEditor(QWidget*) override { return nullptr; }
  void ApplyCheck(bool checked) override;

private:
  TNxAlignment FAlignment = TNxAlignment::taLeftJustify;
};

class TNextInspector : public QTreeView {
  Q_OBJECT

public:
  explicit TNextInspector(QWidget* parent = nullptr, const std::string& name = {});
  ~TNextInspector() override;

  // Adds an item as the last child of parent (a top-level row without one).
  TNxInspectorItem* AddItem(TNxInspectorItem* parent, std::unique_ptr<TNxInspectorItem> item);
  template <class T, class... Args>
  T* Add(TNxInspectorItem* parent, Args&&... args) {
    auto item = std::make_unique<T>(std::forward<Args>(args)...);
    T* result = item.get();
    AddItem(parent, std::move(item));
    return result;
  }
  // Every row in depth-first order.
  int Count() const;
  TNxInspectorItem* Item(int index) const;
  int TopLevelCount() const { return static_cast<int>(FItems.size()); }
  TNxInspectorItem* TopLevelItem(int index) const;
  void ClearItems();

  TNxInspectorItem* SelectedItem() const;
  void SetSelectedItem(TNxInspectorItem* item);
  // Applies the value being edited, if any.
  void EndEditing();
  bool IsEditing() const;
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }
  void CollapseAll();
  void ExpandAll();

  // Key handlers see the keys of the inspector and of its in-place editors first: a key set to
  // 0 is swallowed.
  std::function<void(TNextInspector* sender, int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
  std::function<void(TNextInspector* sender, char32_t& key)> OnKeyPress;
  // An edit is about to be applied; Accept false drops it.
  std::function<void(TNextInspector* sender, TNxInspectorItem* item, bool& accept,
                     const std::string& value)>
      OnEdit;
  // A value changed through the inspector.
  std::function<void(TNextInspector* sender, TNxInspectorItem* item, const std::string& value)>
      OnChange;
  // The button of a button row, or the box of a check-box row, was clicked.
  std::function<void(TNextInspector* sender, TNxInspectorItem* item)> OnToolButtonClick;

  QModelIndex IndexOfItem(const TNxInspectorItem* item, int column = 0) const;
  static TNxInspectorItem* ItemOfIndex(const QModelIndex& index);

  // Runs the key handlers; true when the key was swallowed.
  bool FilterKey(QKeyEvent* event);
  void ButtonClicked(TNxInspectorItem* item);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  friend class TNxInspectorItem;
  friend class TNextInspectorModel;
  friend class TNextInspectorDelegate;
  void ItemChanged(TNxInspectorItem* item);
  void ApplyVisibility(TNxInspectorItem* item);
  void RemoveItem(TNxInspectorItem* item);
  std::vector<std::unique_ptr<TNxInspectorItem>>& SiblingsOf(TNxInspectorItem* parent);

  TNextInspectorModel* FModel;
  TNextInspectorDelegate* FDelegate;
  std::vector<std::unique_ptr<TNxInspectorItem>> FItems;
  int FUpdateCount = 0;
};
