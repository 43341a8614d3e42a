#pragma once
// Binds a property inspector to a data object: one row helper per typed property loads the value
// into its row, writes the edited row back on request and keeps the row's caption, enabled and
// read-only state. A window derives an inspector helper for its object class and adds its
// sections and rows in BuildItems; modules derive row helpers of their own from the ones here.
//
// Rows hold a copy of the values: edits stay in the rows until SaveAll (or SaveItem).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVProperties.h"
#include "client/shell/ui/UnitNextPropertyPanelItems.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitNextPropertyPanel.h"

inline constexpr const char* SInvalidInspectorClass = "invalid inspector class";

class TNextInspectorHelper;
class TNextPropertyHelperBase;
class TNextPropertyHelper;

// A row kind as a class reference: the class's name, its parent and its constructor. Row helper
// classes declare one as ClassInfo (TNextPropertyHelperClass::Of<T>).
class TNextPropertyHelperClass {
public:
  using TCreate = std::unique_ptr<TNextPropertyHelper> (*)(TNextInspectorHelper& inspectorHelper,
                                                          TQVProperty& property,
                                                          TNextPropertyHelperBase* parent);
  constexpr TNextPropertyHelperClass(const char* name, const TNextPropertyHelperClass* parent, TCreate create)
      : FName(name), FParent(parent), FCreate(create) {}

  template <class T>
  static constexpr TNextPropertyHelperClass Of(const char* name, const TNextPropertyHelperClass* parent) {
    return TNextPropertyHelperClass(name, parent, &Construct<T>);
  }

  const char* ClassName() const noexcept { return FName; }
  const TNextPropertyHelperClass* ClassParent() const noexcept { return FParent; }
  bool InheritsFrom(const TNextPropertyHelperClass& other) const noexcept;
  // Constructs the helper, then creates and loads its row.
  std::unique_ptr<TNextPropertyHelper> Create(TNextInspectorHelper& inspectorHelper, TQVProperty& property,
                                             TNextPropertyHelperBase* parent) const {
    return FCreate(inspectorHelper, property, parent);
  }

private:
  template <class T>
  static std::unique_ptr<TNextPropertyHelper> Construct(TNextInspectorHelper& inspectorHelper,
                                                        TQVProperty& property, TNextPropertyHelperBase* parent);

  const char* FName;
  const TNextPropertyHelperClass* FParent;
  TCreate FCreate;
};

// How a row's inspector item is made.
using TNxItemClass = std::unique_ptr<TNxInspectorItem> (*)();
template <class T>
std::unique_ptr<TNxInspectorItem> NewNxItem() {
  return std::make_unique<T>();
}

// The base of every row helper: the owning inspector helper and the row it created (owned by the
// inspector). Every row a helper creates links back to it through the item's data pointer.
class TNextPropertyHelperBase {
public:
  explicit TNextPropertyHelperBase(TNextInspectorHelper& inspectorHelper);
  virtual ~TNextPropertyHelperBase() = default;
  TNextPropertyHelperBase(const TNextPropertyHelperBase&) = delete;
  TNextPropertyHelperBase& operator=(const TNextPropertyHelperBase&) = delete;

  // Creates the row under the parent helper's row (at the top level without one), links it and
  // loads it.
  virtual void CreateItem(TNextPropertyHelperBase* parent);
  virtual void LoadValue() {}
  virtual void SetCaption(const std::string& caption);
  virtual TNxItemClass ItemClass() const { return &NewNxItem<TNxTextItem>; }
  virtual TNextPropertyHelper* AddChildProperty(const std::string& caption, TQVProperty& property,
                                                const TNextPropertyHelperClass* helperClass = nullptr);
  virtual void SaveValue() {}

  // The helper an item links to; nullptr for an item without one.
  static TNextPropertyHelperBase* FromItem(const TNxInspectorItem* item);

  TNextInspectorHelper& InspectorHelper() const { return *FInspectorHelper; }
  TNxInspectorItem* Item() const { return FItem; }

protected:
  // Links an item to this helper.
  void Link(TNxInspectorItem* item) { item->SetData(this); }

  TNextInspectorHelper* FInspectorHelper;
  TNxInspectorItem* FItem = nullptr;
};

// A section row, created expanded.
class TNextPropertyHelperSection : public TNextPropertyHelperBase {
public:
  static std::unique_ptr<TNextPropertyHelperSection> Create(TNextInspectorHelper& inspectorHelper,
                                                            const std::string& caption,
                                                            TNextPropertyHelperBase* parent);
  explicit TNextPropertyHelperSection(TNextInspectorHelper& inspectorHelper)
      : TNextPropertyHelperBase(inspectorHelper) {}
  bool GetExpanded() const;
  void SetExpanded(bool value);
};

// A row bound to one property of the data object (owned by the object's property cache).
class TNextPropertyHelper : public TNextPropertyHelperBase {
public:
  static const TNextPropertyHelperClass ClassInfo;
  TNextPropertyHelper(TNextInspectorHelper& inspectorHelper, TQVProperty& property, TNextPropertyHelperBase* parent);

  TQVProperty& Property() const { return *FProperty; }
  bool GetEnabled() const;
  virtual void SetEnabled(bool value);
  bool GetReadOnly() const;
  virtual void SetReadOnly(bool value);

protected:
  // No value and no default.
  bool IsUnset() const { return !FProperty->HasValue() && !FProperty->HasDefault(); }
  // The bound property as its class; a property of another class is a programming error.
  template <class P>
  P& PropertyAs() const {
    if (auto* typed = dynamic_cast<P*>(FProperty)) return *typed;
    throw EInvalidCast(SInvalidCast);
  }
  template <class I>
  I& ItemAs() const {
    if (auto* typed = dynamic_cast<I*>(FItem)) return *typed;
    throw EInvalidCast(SInvalidCast);
  }

  TQVProperty* FProperty;
};

template <class T>
std::unique_ptr<TNextPropertyHelper> TNextPropertyHelperClass::Construct(TNextInspectorHelper& inspectorHelper,
                                                                        TQVProperty& property,
                                                                        TNextPropertyHelperBase* parent) {
  auto helper = std::make_unique<T>(inspectorHelper, property, parent);
  helper->CreateItem(parent);
  return helper;
}

// Declares the class reference of a row helper class. Helpers are made through it
// (TNextInspectorHelper::AddProperty), which creates and loads the row once the helper is built.
#define NEXT_PROPERTY_HELPER_CLASS(T, Base)                 \
public:                                                     \
  using inherited = Base;                                   \
  using Base::Base;                                         \
  static const TNextPropertyHelperClass ClassInfo;

class TNextPropertyHelperString : public TNextPropertyHelper {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperString, TNextPropertyHelper)
  void LoadValue() override;
  void SaveValue() override;
};

class TNextPropertyHelperNumeric : public TNextPropertyHelper {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperNumeric, TNextPropertyHelper)
  TNxItemClass ItemClass() const override { return &NewNxItem<TNxSpinItemEnhanced>; }
  void SetFormatMask(const std::string& mask);
  void SetMaximum(double value);
  TNxSpinItemEnhanced& SpinItem() const { return ItemAs<TNxSpinItemEnhanced>(); }
};

class TNextPropertyHelperInteger : public TNextPropertyHelperNumeric {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperInteger, TNextPropertyHelperNumeric)
  void LoadValue() override;
  void SaveValue() override;
};

class TNextPropertyHelperFloat : public TNextPropertyHelperNumeric {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperFloat, TNextPropertyHelperNumeric)
  void LoadValue() override;
  void SaveValue() override;
};

class TNextPropertyHelperBoolean : public TNextPropertyHelper {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperBoolean, TNextPropertyHelper)
  TNxItemClass ItemClass() const override { return &NewNxItem<TNxCheckBoxItem>; }
  void LoadValue() override;
  void SaveValue() override;
  // False when there is no value and no default, else the value.
  virtual bool GetChecked() const;
};

class TNextPropertyHelperBooleanReverse : public TNextPropertyHelperBoolean {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperBooleanReverse, TNextPropertyHelperBoolean)
  void SaveValue() override;
  // True when there is no value and no default, else the inverse of the value.
  bool GetChecked() const override;
};

// Stored UTC days, shown without conversion.
class TNextPropertyHelperDate : public TNextPropertyHelper {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperDate, TNextPropertyHelper)
  TNxItemClass ItemClass() const override { return &NewNxItem<TNxDateItem>; }
  void LoadValue() override;
  void SaveValue() override;
};

// A date row and a time row beside it, both in local time.
class TNextPropertyHelperDateTime : public TNextPropertyHelperDate {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperDateTime, TNextPropertyHelperDate)
  void CreateItem(TNextPropertyHelperBase* parent) override;
  void LoadValue() override;
  void SaveValue() override;
  void SetCaption(const std::string& caption) override;
  void SetEnabled(bool value) override;
  void SetReadOnly(bool value) override;
  TNxTimeItemEnhanced* TimeItem() const { return FTimeItem; }

private:
  TNxTimeItemEnhanced* FTimeItem = nullptr;
};

class TNextPropertyHelperComboBox : public TNextPropertyHelper {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperComboBox, TNextPropertyHelper)
  TNxItemClass ItemClass() const override { return &NewNxItem<TNxComboBoxItemEnhanced>; }
  TNxComboBoxItemEnhanced& ComboBoxItem() const { return ItemAs<TNxComboBoxItemEnhanced>(); }
};

// A free text with suggestions; subclasses fill the lines.
class TNextPropertyHelperComboBoxTextEdit : public TNextPropertyHelperComboBox {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperComboBoxTextEdit, TNextPropertyHelperComboBox)
  void LoadValue() override;
  void SaveValue() override;
};

// One line per option value; subclasses add the options in FillOptions.
class TNextPropertyHelperEnumeration : public TNextPropertyHelperComboBox {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperEnumeration, TNextPropertyHelperComboBox)
  void LoadValue() override;
  void SaveValue() override;
  virtual void FillOptions() {}
  void AddOption(const std::string& caption, int value);
  // The value of the first line equal to the caption (case-insensitive), or -1.
  int FindValueByCaption(const std::string& caption) const;
  // The index of the first equal option value, or -1.
  int IndexOfValue(int value) const;
  const std::vector<int>& OptionValues() const { return FOptionValues; }

private:
  std::vector<int> FOptionValues;
};

class TNextPropertyHelperHTML : public TNextPropertyHelper {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperHTML, TNextPropertyHelper)
  TNxItemClass ItemClass() const override { return &NewNxItem<TNxHTMLItem>; }
  void LoadValue() override;
  void SaveValue() override;
};

class TNextPropertyHelperMemo : public TNextPropertyHelper {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperMemo, TNextPropertyHelper)
  TNxItemClass ItemClass() const override { return &NewNxItem<TNxMemoItem>; }
  void LoadValue() override;
  void SaveValue() override;
};

class TNextPropertyHelperFactory {
public:
  // The class the caller gives, else the one the property's class calls for.
  static const TNextPropertyHelperClass& HelperClassFor(const TQVProperty& property,
                                                        const TNextPropertyHelperClass* helperClass);
};

class TNextInspectorHelper {
public:
  TNextInspectorHelper();
  virtual ~TNextInspectorHelper();
  TNextInspectorHelper(const TNextInspectorHelper&) = delete;
  TNextInspectorHelper& operator=(const TNextInspectorHelper&) = delete;

  // Clears the rows; derived helpers then add their sections and rows.
  virtual void BuildItems();
  virtual void ClearHelpers();
  // The class of objects the helper binds; derived helpers narrow it.
  virtual const TQVDataObjectClass& DataObjectClass() const { return TQVDataObject::ClassInfo; }
  virtual TNextPropertyHelperSection* AddSection(const std::string& caption);
  // A parent of nullptr puts the row at the top level.
  virtual TNextPropertyHelper* AddProperty(TNextPropertyHelperBase* parent, const std::string& caption,
                                           const TNextPropertyHelperClass* helperClass, TQVProperty& property);
  // Selects the first enabled, visible row below the top level without opening its editor.
  virtual void FocusFirstEditable();
  // Writes the row of a property helper that is enabled and not read-only.
  virtual void SaveItem(TNextPropertyHelperBase* helper);
  // Raises "invalid inspector class" for an object of another class, leaving the inspector as
  // it was.
  virtual void Bind(TNextInspector* inspector, TQVDataObject& dataObject);
  virtual void Clear();
  virtual void SaveAll();
  virtual bool Validate();
  // Puts a row for the new property in the old one's place; nullptr when the old one has no row.
  virtual TNextPropertyHelper* ReplaceProperty(TQVProperty& oldProperty, TQVProperty& newProperty,
                                               const TNextPropertyHelperClass* helperClass);
  virtual void DisableAll();

  // Unhooks the current inspector, then hooks the new one.
  void SetInspector(TNextInspector* inspector);
  void BeginUpdate();
  void EndUpdate();
  TNextPropertyHelper* FindHelper(const TQVProperty& property) const;

  TNextInspector* Inspector() const { return FInspector; }
  TQVDataObject* DataObject() const { return FDataObject; }
  int HelperCount() const { return static_cast<int>(FHelpers.size()); }

  // After an accepted cell edit and after each click on a check-box row.
  std::function<void(TNxInspectorItem* item)> OnItemEdited;

  void ItemEdited(TNxInspectorItem* item) {
    if (OnItemEdited) OnItemEdited(item);
  }

private:
  void Hook();
  void Unhook();

  QPointer<TNextInspector> FInspector;
  TQVDataObject* FDataObject = nullptr;
  std::vector<std::unique_ptr<TNextPropertyHelperBase>> FHelpers;
  decltype(TNextInspector::OnKeyDown) FSavedKeyDown;
  decltype(TNextInspector::OnKeyPress) FSavedKeyPress;
  decltype(TNextInspector::OnEdit) FSavedEdit;
};
