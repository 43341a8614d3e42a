/*
 * Shows a data object's properties as editable inspector rows and writes the edited values back.
 * Bind checks the object, hooks the inspector's events and rebuilds the rows; AddProperty picks a
 * helper class by property type, and the helper creates its row and loads the value. Each row
 * leads back to its helper through its data pointer, which is how saving, searching and disabling
 * find the helper from a row. The inspector helper owns the property helpers, so rows are removed
 * before the helpers they point to. Edits arrive through the hooked OnEdit event, and SaveAll
 * writes all writable rows.
 */
#include "client/shell/ui/UnitNextPropertyPanelHelper.h"

#include <algorithm>
#include <cmath>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

// ---- Class references ---------------------------------------------------------------------------

bool TNextPropertyHelperClass::InheritsFrom(const TNextPropertyHelperClass& other) const noexcept {
  // Climbs the parent chain from the class itself, so a class inherits from itself. Classes are
  // compared by address, so each must have a single ClassInfo object and none may be copied for
  // the comparison.
  for (const TNextPropertyHelperClass* cls = this; cls; cls = cls->FParent)
    if (cls == &other) return true;
  return false;
}

// The class has to declare ClassInfo and an inherited alias naming its base. Only the address of
// the base's ClassInfo is taken, so the order of the definitions does not matter.
#define DEFINE_HELPER_CLASS(T) \
  const TNextPropertyHelperClass T::ClassInfo = TNextPropertyHelperClass::Of<T>(#T, &T::inherited::ClassInfo);

// The root is written out because it has no parent; its nullptr ends the loop in InheritsFrom.
const TNextPropertyHelperClass TNextPropertyHelper::ClassInfo =
    TNextPropertyHelperClass::Of<TNextPropertyHelper>("TNextPropertyHelper", nullptr);
DEFINE_HELPER_CLASS(TNextPropertyHelperString)
DEFINE_HELPER_CLASS(TNextPropertyHelperNumeric)
DEFINE_HELPER_CLASS(TNextPropertyHelperInteger)
DEFINE_HELPER_CLASS(TNextPropertyHelperFloat)
DEFINE_HELPER_CLASS(TNextPropertyHelperBoolean)
DEFINE_HELPER_CLASS(TNextPropertyHelperBooleanReverse)
DEFINE_HELPER_CLASS(TNextPropertyHelperDate)
DEFINE_HELPER_CLASS(TNextPropertyHelperDateTime)
DEFINE_HELPER_CLASS(TNextPropertyHelperComboBox)
DEFINE_HELPER_CLASS(TNextPropertyHelperComboBoxTextEdit)
DEFINE_HELPER_CLASS(TNextPropertyHelperEnumeration)
DEFINE_HELPER_CLASS(TNextPropertyHelperHTML)
DEFINE_HELPER_CLASS(TNextPropertyHelperMemo)

// ---- TNextPropertyHelperBase --------------------------------------------------------------------

TNextPropertyHelperBase::TNextPropertyHelperBase(TNextInspectorHelper& inspectorHelper)
    : FInspectorHelper(&inspectorHelper) {}

// Makes the row under the parent's row, or at the top level without a parent. ItemClass() yields
// the row class and the second call makes the row. The row is linked to the helper before
// LoadValue, which writes into FItem.
void TNextPropertyHelperBase::CreateItem(TNextPropertyHelperBase* parent) {
  TNextInspector* inspector = FInspectorHelper->Inspector();
  if (!inspector) throw EQuarnelError("No inspector to add a row to");
  FItem = inspector->AddItem(parent ? parent->Item() : nullptr, ItemClass()());
  Link(FItem);
  LoadValue();
}

void TNextPropertyHelperBase::SetCaption(const std::string& caption) {
  if (FItem) FItem->SetCaption(caption);
}

TNextPropertyHelper* TNextPropertyHelperBase::AddChildProperty(const std::string& caption, TQVProperty& property,
                                                               const TNextPropertyHelperClass* helperClass) {
  return FInspectorHelper->AddProperty(this, caption, helperClass, property);
}

// Gives nullptr for no row and for a row without a helper. The data pointer must have been stored
// as a TNextPropertyHelperBase pointer, since the cast checks nothing.
TNextPropertyHelperBase* TNextPropertyHelperBase::FromItem(const TNxInspectorItem* item) {
  return item ? static_cast<TNextPropertyHelperBase*>(item->Data()) : nullptr;
}

std::unique_ptr<TNextPropertyHelperSection> TNextPropertyHelperSection::Create(TNextInspectorHelper& inspectorHelper,
                                                                               const std::string& caption,
                                                                               TNextPropertyHelperBase* parent) {
  auto section = std::make_unique<TNextPropertyHelperSection>(inspectorHelper);
  // The row is made after the constructor has finished, because CreateItem relies on overrides
  // that a base constructor could not reach. Caption and expansion come afterwards, since both are
  // ignored without a row.
  section->CreateItem(parent);
  section->SetCaption(caption);
  section->SetExpanded(true);
  return section;
}

bool TNextPropertyHelperSection::GetExpanded() const { return FItem && FItem->Expanded(); }

void TNextPropertyHelperSection::SetExpanded(bool value) {
  if (FItem) FItem->SetExpanded(value);
}

// Keeps the property's address, so the property has to outlive the helper.
TNextPropertyHelper::TNextPropertyHelper(TNextInspectorHelper& inspectorHelper, TQVProperty& property,
                                         TNextPropertyHelperBase*)
    : TNextPropertyHelperBase(inspectorHelper), FProperty(&property) {}

// Without a row the helper counts as disabled, and SaveItem therefore passes it by.
bool TNextPropertyHelper::GetEnabled() const { return FItem && FItem->Enabled(); }

void TNextPropertyHelper::SetEnabled(bool value) {
  if (FItem) FItem->SetEnabled(value);
}

bool TNextPropertyHelper::GetReadOnly() const { return FItem && FItem->ReadOnly(); }

void TNextPropertyHelper::SetReadOnly(bool value) {
  if (FItem) FItem->SetReadOnly(value);
}

// ---- Row helpers --------------------------------------------------------------------------------

void TNextPropertyHelperString::LoadValue() {
  // FItem is used without a test here and in the other LoadValue and SaveValue methods, so they
  // may run only once CreateItem has made the row.
  FItem->SetAsString(PropertyAs<TQVStringProperty>().GetAsString());
}

void TNextPropertyHelperString::SaveValue() {
  PropertyAs<TQVStringProperty>().SetAsString(FItem->AsString());
}

void TNextPropertyHelperNumeric::SetFormatMask(const std::string& mask) { SpinItem().SetFormatMask(mask); }

void TNextPropertyHelperNumeric::SetMaximum(double value) { SpinItem().SetMax(value); }

void TNextPropertyHelperInteger::LoadValue() {
  SpinItem().SetAllowFloat(false);
  // An unset property shows as blank, which keeps it distinct from a stored 0.
  if (IsUnset()) {
    FItem->SetAsString({});
  } else {
    FItem->SetAsInteger(PropertyAs<TQVIntegerProperty>().GetAsInteger());
  }
}

void TNextPropertyHelperInteger::SaveValue() {
  auto& property = PropertyAs<TQVIntegerProperty>();
  // A blank row, or one with spaces alone, clears the property, while "0" stores the value 0.
  // Reading the row as a number without this test would lose that difference.
  if (Trim(FItem->AsString()).empty()) {
    property.Clear();
  } else {
    property.SetAsInteger(FItem->AsInteger());
  }
}

void TNextPropertyHelperFloat::LoadValue() {
  SpinItem().SetAllowFloat(true);
  if (IsUnset()) {
    FItem->SetAsString({});
  } else {
    FItem->SetAsFloat(PropertyAs<TQVFloatProperty>().GetAsFloat());
  }
}

void TNextPropertyHelperFloat::SaveValue() {
  auto& property = PropertyAs<TQVFloatProperty>();
  // The same rule as for integers: blank text means no value, not 0.0.
  if (Trim(FItem->AsString()).empty()) {
    property.Clear();
  } else {
    property.SetAsFloat(FItem->AsFloat());
  }
}

// Unset and false look the same in the check box, so saving an untouched unset row stores false.
bool TNextPropertyHelperBoolean::GetChecked() const {
  return IsUnset() ? false : PropertyAs<TQVBooleanProperty>().GetAsBoolean();
}

void TNextPropertyHelperBoolean::LoadValue() {
  FItem->SetAsBoolean(GetChecked());
  // The click goes straight to ItemEdited; the OnEdit hook skips these rows so that one click is
  // not reported twice. The handler captures this, so the row must not outlive the helper.
  FItem->OnToolButtonClick = [this](TNxInspectorItem* item) { FInspectorHelper->ItemEdited(item); };
}

void TNextPropertyHelperBoolean::SaveValue() {
  PropertyAs<TQVBooleanProperty>().SetAsBoolean(FItem->AsBoolean());
}

// The box shows the opposite of the property: a stored true is unchecked. Unset counts as false
// and so appears checked.
bool TNextPropertyHelperBooleanReverse::GetChecked() const {
  return IsUnset() ? true : !PropertyAs<TQVBooleanProperty>().GetAsBoolean();
}

void TNextPropertyHelperBooleanReverse::SaveValue() {
  // Negated again to match GetChecked: a checked box stores false and an unchecked one stores
  // true.
  PropertyAs<TQVBooleanProperty>().SetAsBoolean(!FItem->AsBoolean());
}

void TNextPropertyHelperDate::LoadValue() {
  if (IsUnset()) {
    FItem->SetAsString({});
  } else {
    // Date-only values are read and written in UTC, so the local time zone cannot move them to
    // another day. The time of day is cut off: 45000.75 becomes 45000.
    FItem->SetAsDateTime(std::trunc(PropertyAs<TQVDateTimeProperty>().GetAsUTCDateTime()));
  }
}

void TNextPropertyHelperDate::SaveValue() {
  auto& property = PropertyAs<TQVDateTimeProperty>();
  if (Trim(FItem->AsString()).empty()) {
    property.Clear();
  } else {
    property.SetAsUTCDateTime(std::trunc(FItem->AsDateTime()));
  }
}

// The base call makes the date row and already runs LoadValue while FTimeItem is still null, which
// is why the methods below test it. The time row is then added under the same parent and linked to
// this helper as well, and the second LoadValue fills it.
void TNextPropertyHelperDateTime::CreateItem(TNextPropertyHelperBase* parent) {
  TNextPropertyHelperDate::CreateItem(parent);
  FTimeItem = FInspectorHelper->Inspector()->Add<TNxTimeItemEnhanced>(FItem->Parent());
  Link(FTimeItem);
  LoadValue();
}

void TNextPropertyHelperDateTime::LoadValue() {
  if (IsUnset()) {
    FItem->SetAsString({});
    if (FTimeItem) FTimeItem->SetAsString({});
    return;
  }
  const TDateTime local = PropertyAs<TQVDateTimeProperty>().GetAsDateTime();
  // Splits the local date-time between the rows: 45000.75 gives day 45000 and time 0.75, which is
  // 18:00. Unlike the date-only helper, this one works in local time.
  const double days = std::floor(local);
  FItem->SetAsDateTime(days);
  if (FTimeItem) FTimeItem->SetAsDateTime(local - days);
}

void TNextPropertyHelperDateTime::SaveValue() {
  auto& property = PropertyAs<TQVDateTimeProperty>();
  // The date row decides whether there is a value: a time without a date is dropped and the
  // property cleared.
  if (Trim(FItem->AsString()).empty()) {
    property.Clear();
    return;
  }
  // With a blank time row the value stays at midnight of the chosen day.
  TDateTime value = std::floor(FItem->AsDateTime());
  if (FTimeItem && !FTimeItem->AsString().empty()) {
    const double time = FTimeItem->AsDateTime();
    // Only the fraction of the time row counts, so a day part in it cannot shift the date: 2.75
    // adds 0.75.
    value += time - std::floor(time);
  }
  property.SetAsDateTime(value);
}

void TNextPropertyHelperDateTime::SetCaption(const std::string& caption) {
  // The caption goes into the text at "%s", so a translation can place it freely. With the text
  // "%s (Date)", "Start" becomes "Start (Date)".
  FItem->SetCaption(StringReplace(DefaultTextOfLiteral("_CFormatDate|%s (Date)"), "%s", caption, rfNone));
  if (FTimeItem)
    FTimeItem->SetCaption(StringReplace(DefaultTextOfLiteral("_CFormatTime|%s (Time)"), "%s", caption, rfNone));
}

// Both rows have to change together, as GetEnabled reads the date row alone and SaveItem judges
// the whole helper by it.
void TNextPropertyHelperDateTime::SetEnabled(bool value) {
  TNextPropertyHelperDate::SetEnabled(value);
  if (FTimeItem) FTimeItem->SetEnabled(value);
}

void TNextPropertyHelperDateTime::SetReadOnly(bool value) {
  TNextPropertyHelperDate::SetReadOnly(value);
  if (FTimeItem) FTimeItem->SetReadOnly(value);
}

void TNextPropertyHelperComboBoxTextEdit::LoadValue() {
  FItem->SetAsString(PropertyAs<TQVStringProperty>().GetAsString());
}

// Stores the text of the row itself, so the value need not be one of the listed entries.
void TNextPropertyHelperComboBoxTextEdit::SaveValue() {
  PropertyAs<TQVStringProperty>().SetAsString(FItem->AsString());
}

void TNextPropertyHelperEnumeration::LoadValue() {
  TNxComboBoxItemEnhanced& combo = ComboBoxItem();
  // The captions and FOptionValues are parallel lists, so both are emptied before FillOptions;
  // otherwise every reload would add the options again.
  combo.Lines().clear();
  FOptionValues.clear();
  FillOptions();
  combo.SetStyle(TNxComboBoxStyle::dsDropDownList);
  if (IsUnset()) {
    combo.SetItemIndex(-1);
  } else {
    // A value that is not among the options gives -1, which shows no selection.
    combo.SetItemIndex(IndexOfValue(PropertyAs<TQVEnumerationProperty>().GetAsInteger()));
  }
}

void TNextPropertyHelperEnumeration::SaveValue() {
  auto& property = PropertyAs<TQVEnumerationProperty>();
  const int index = ComboBoxItem().ItemIndex();
  // No selection clears the property. Otherwise the index is translated: with option values 10, 20
  // and 30, index 1 stores 20.
  if (index < 0 || index >= static_cast<int>(FOptionValues.size())) {
    property.Clear();
  } else {
    property.SetAsInteger(FOptionValues[static_cast<size_t>(index)]);
  }
}

// Adds to both lists in one step; adding a line by any other way would shift the captions against
// their values.
void TNextPropertyHelperEnumeration::AddOption(const std::string& caption, int value) {
  ComboBoxItem().Lines().push_back(caption);
  FOptionValues.push_back(value);
}

// Compares without regard to case and returns the first match. The result -1 means not found, so
// an option whose own value is -1 cannot be told apart from a miss.
int TNextPropertyHelperEnumeration::FindValueByCaption(const std::string& caption) const {
  const auto& lines = ComboBoxItem().Lines();
  for (size_t i = 0; i < lines.size() && i < FOptionValues.size(); ++i)
    if (SameText(lines[i], caption)) return FOptionValues[i];
  return -1;
}

// If two options share a value, the first one is selected.
int TNextPropertyHelperEnumeration::IndexOfValue(int value) const {
  const auto found = std::find(FOptionValues.begin(), FOptionValues.end(), value);
  return found == FOptionValues.end() ? -1 : static_cast<int>(found - FOptionValues.begin());
}

void TNextPropertyHelperHTML::LoadValue() {
  ItemAs<TNxHTMLItem>().SetHTML(PropertyAs<TQVStringProperty>().GetAsString());
}

void TNextPropertyHelperHTML::SaveValue() {
  PropertyAs<TQVStringProperty>().SetAsString(ItemAs<TNxHTMLItem>().GetHTML());
}

void TNextPropertyHelperMemo::LoadValue() {
  ItemAs<TNxMemoItem>().SetFullText(PropertyAs<TQVStringProperty>().GetAsString());
}

void TNextPropertyHelperMemo::SaveValue() {
  PropertyAs<TQVStringProperty>().SetAsString(ItemAs<TNxMemoItem>().GetFullText());
}

const TNextPropertyHelperClass& TNextPropertyHelperFactory::HelperClassFor(
    const TQVProperty& property, const TNextPropertyHelperClass* helperClass) {
  // A class named by the caller wins over the property's type. In the tests below, a property
  // class derived from another tested class has to come before its base, or the base's helper
  // would be chosen.
  if (helperClass) return *helperClass;
  // A date property is a date-time property: it is tested first.
  if (dynamic_cast<const TQVIntegerProperty*>(&property)) return TNextPropertyHelperInteger::ClassInfo;
  if (dynamic_cast<const TQVFloatProperty*>(&property)) return TNextPropertyHelperFloat::ClassInfo;
  if (dynamic_cast<const TQVBooleanProperty*>(&property)) return TNextPropertyHelperBoolean::ClassInfo;
  if (dynamic_cast<const TQVEnumerationProperty*>(&property)) return TNextPropertyHelperEnumeration::ClassInfo;
  if (dynamic_cast<const TQVHTMLProperty*>(&property)) return TNextPropertyHelperHTML::ClassInfo;
  if (dynamic_cast<const TQVDateProperty*>(&property)) return TNextPropertyHelperDate::ClassInfo;
  if (dynamic_cast<const TQVDateTimeProperty*>(&property)) return TNextPropertyHelperDateTime::ClassInfo;
  // The string helper is the fallback, and it treats the property as a TQVStringProperty; a new
  // property type of another kind needs its own test above.
  return TNextPropertyHelperString::ClassInfo;
}

// ---- TNextInspectorHelper -----------------------------------------------------------------------

TNextInspectorHelper::TNextInspectorHelper() = default;

TNextInspectorHelper::~TNextInspectorHelper() {
  try {
    if (FInspector) {
      // Ending the edit can still deliver a last value through the hooked events, so the helpers
      // and the hooks have to be alive here. An exception leaving a destructor would end the
      // program, hence the catch around both calls.
      FInspector->EndEditing();
      FInspector->ClearItems();
    }
  } catch (...) {
    // A row that cannot be written back is dropped with the window.
  }
  FHelpers.clear();
  // The installed handlers capture this object, so the inspector gets its earlier ones back before
  // the object is gone.
  Unhook();
}

// Empties the inspector within one update and adds no rows itself. EndUpdate runs on the failure
// path too, so that BeginUpdate stays balanced and the inspector does not remain locked.
void TNextInspectorHelper::BuildItems() {
  BeginUpdate();
  try {
    Clear();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TNextInspectorHelper::ClearHelpers() { FHelpers.clear(); }

// The returned pointer belongs to FHelpers and is valid until the helpers are cleared.
TNextPropertyHelperSection* TNextInspectorHelper::AddSection(const std::string& caption) {
  auto section = TNextPropertyHelperSection::Create(*this, caption, nullptr);
  TNextPropertyHelperSection* result = section.get();
  FHelpers.push_back(std::move(section));
  return result;
}

TNextPropertyHelper* TNextInspectorHelper::AddProperty(TNextPropertyHelperBase* parent, const std::string& caption,
                                                       const TNextPropertyHelperClass* helperClass,
                                                       TQVProperty& property) {
  const TNextPropertyHelperClass& cls = TNextPropertyHelperFactory::HelperClassFor(property, helperClass);
  std::unique_ptr<TNextPropertyHelper> helper = cls.Create(*this, property, parent);
  // The caption is set after Create because it is written to the row, which has to exist by then.
  helper->SetCaption(caption);
  TNextPropertyHelper* result = helper.get();
  FHelpers.push_back(std::move(helper));
  return result;
}

void TNextInspectorHelper::FocusFirstEditable() {
  if (!FInspector) return;
  for (int i = 0; i < FInspector->Count(); ++i) {
    TNxInspectorItem* item = FInspector->Item(i);
    // Level 0 holds the top-level rows, such as sections, which are skipped. A read-only row can
    // still be chosen, since only visibility and enabled state are tested.
    if (item->Level() > 0 && item->Visible() && item->Enabled()) {
      // Disabled while it is selected, so that its editor does not open.
      item->SetEnabled(false);
      FInspector->SetSelectedItem(item);
      item->SetEnabled(true);
      return;
    }
  }
}

void TNextInspectorHelper::SaveItem(TNextPropertyHelperBase* helper) {
  // The cast gives nullptr for a section and for a row without a helper, so both are skipped, as
  // are disabled and read-only rows.
  auto* property = dynamic_cast<TNextPropertyHelper*>(helper);
  if (property && property->GetEnabled() && !property->GetReadOnly()) property->SaveValue();
}

void TNextInspectorHelper::Bind(TNextInspector* inspector, TQVDataObject& dataObject) {
  // Checked before anything is changed, so an object of the wrong class leaves the present binding
  // untouched.
  if (!dataObject.InheritsFrom(DataObjectClass())) throw EQuarnelError(SInvalidInspectorClass);
  // The inspector and the data object both have to be set before BuildItems, which works on
  // FInspector.
  SetInspector(inspector);
  FDataObject = &dataObject;
  BuildItems();
  FocusFirstEditable();
}

void TNextInspectorHelper::Clear() {
  if (FInspector) {
    // An open editor is closed while its row and helper still exist. The rows go next and the
    // helpers last, because the rows hold pointers to them.
    FInspector->EndEditing();
    FInspector->ClearItems();
  }
  ClearHelpers();
}

void TNextInspectorHelper::SaveAll() {
  if (!FInspector) return;
  // Brings text still in an open editor into its row before the rows are read.
  FInspector->EndEditing();
  // A date-time helper is met twice, once for each of its rows; the second save writes the same
  // value again.
  for (int i = 0; i < FInspector->Count(); ++i)
    SaveItem(TNextPropertyHelperBase::FromItem(FInspector->Item(i)));
}

// Checks the data object and not the rows, so text in an open editor does not count yet. Without
// an object the result is true.
bool TNextInspectorHelper::Validate() { return FDataObject ? FDataObject->Validate() : true; }

TNextPropertyHelper* TNextInspectorHelper::ReplaceProperty(TQVProperty& oldProperty, TQVProperty& newProperty,
                                                           const TNextPropertyHelperClass* helperClass) {
  TNextPropertyHelper* old = FindHelper(oldProperty);
  // Without a row for the old property nothing is added and the result is nullptr.
  if (!old) return nullptr;
  TNxInspectorItem* oldItem = old->Item();
  // The old row supplies the parent, caption and position, so it is deleted only after the new row
  // has been moved next to it. A top-level row has no parent helper, and the new one is then added
  // at the top level.
  TNextPropertyHelperBase* parent = TNextPropertyHelperBase::FromItem(oldItem->Parent());
  const std::string caption = oldItem->Caption();
  TNextPropertyHelper* result = AddProperty(
      parent, caption, &TNextPropertyHelperFactory::HelperClassFor(newProperty, helperClass), newProperty);
  result->Item()->MoveNextTo(oldItem);
  oldItem->Delete();
  // A date-and-time helper has a second row; none may lead to the old helper any more.
  for (int i = FInspector->Count() - 1; i >= 0; --i) {
    // Counts down because a deletion shifts the rows after it, and an upward loop would skip one.
    // The old helper object itself stays in FHelpers until the helpers are cleared.
    TNxInspectorItem* item = FInspector->Item(i);
    if (TNextPropertyHelperBase::FromItem(item) == old) item->Delete();
  }
  return result;
}

void TNextInspectorHelper::DisableAll() {
  if (!FInspector) return;
  for (int i = 0; i < FInspector->Count(); ++i) {
    TNxInspectorItem* item = FInspector->Item(i);
    // Sections are left as they are. Working on rows instead of helpers also covers the time row
    // of a date-time helper, and SaveAll passes all these rows by afterwards.
    if (dynamic_cast<TNextPropertyHelper*>(TNextPropertyHelperBase::FromItem(item))) {
      item->SetReadOnly(true);
      item->SetEnabled(false);
    }
  }
}

void TNextInspectorHelper::SetInspector(TNextInspector* inspector) {
  // Has to come before the pointer changes, so that the saved handlers return to the inspector
  // they came from. Passing nullptr simply detaches the helper.
  Unhook();
  FInspector = inspector;
  Hook();
}

void TNextInspectorHelper::BeginUpdate() {
  if (!FInspector) return;
  // Ends the edit first, so that no editor is open on a row that the update may remove.
  FInspector->EndEditing();
  FInspector->BeginUpdate();
}

void TNextInspectorHelper::EndUpdate() {
  if (FInspector) FInspector->EndUpdate();
}

TNextPropertyHelper* TNextInspectorHelper::FindHelper(const TQVProperty& property) const {
  if (!FInspector) return nullptr;
  for (int i = 0; i < FInspector->Count(); ++i) {
    auto* helper = dynamic_cast<TNextPropertyHelper*>(TNextPropertyHelperBase::FromItem(FInspector->Item(i)));
    // Looks for the same property object by address; another property with an equal value does not
    // match.
    if (helper && &helper->Property() == &property) return helper;
  }
  return nullptr;
}

void TNextInspectorHelper::Hook() {
  if (!FInspector) return;
  // The earlier handlers are kept and called from the new ones, so the owner of the inspector
  // still receives its events.
  FSavedKeyDown = FInspector->OnKeyDown;
  FSavedKeyPress = FInspector->OnKeyPress;
  FSavedEdit = FInspector->OnEdit;
  FInspector->OnKeyDown = [this](TNextInspector* sender, int& key, Qt::KeyboardModifiers shift) {
    // Tab closes the editor before the earlier handler sees the key, so that handler finds the
    // value already delivered.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) sender->EndEditing();
    if (FSavedKeyDown) FSavedKeyDown(sender, key, shift);
  };
  FInspector->OnKeyPress = [this](TNextInspector* sender, char32_t& key) {
    // The tab character is replaced by 0 so that it is not typed as text.
    if (key == U'\t') key = 0;
    if (FSavedKeyPress) FSavedKeyPress(sender, key);
  };
  FInspector->OnEdit = [this](TNextInspector* sender, TNxInspectorItem* item, bool& accept,
                              const std::string& value) {
    // The edit counts as accepted unless the earlier handler sets accept to false; a refused edit
    // does not reach ItemEdited.
    accept = true;
    if (FSavedEdit) FSavedEdit(sender, item, accept, value);
    // A check-box row of a boolean helper reports its clicks itself.
    if (item && item->IsCheckBox() &&
        dynamic_cast<TNextPropertyHelperBoolean*>(TNextPropertyHelperBase::FromItem(item)))
      return;
    if (accept) ItemEdited(item);
  };
}

// Puts back the handlers that Hook saved, which overwrites any installed since then; several
// helpers on one inspector therefore have to let go in reverse order. Each call needs a Hook
// before it, because the saved handlers are emptied at the end and a second call would leave the
// inspector without handlers.
void TNextInspectorHelper::Unhook() {
  if (FInspector) {
    FInspector->OnKeyDown = FSavedKeyDown;
    FInspector->OnKeyPress = FSavedKeyPress;
    FInspector->OnEdit = FSavedEdit;
  }
  FSavedKeyDown = nullptr;
  FSavedKeyPress = nullptr;
  FSavedEdit = nullptr;
}
