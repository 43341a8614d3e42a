#pragma once
// Shows one schema instance in a property inspector: a bold section per shown page, a row per
// shown field, a row kind per field type, required fields in maroon. Edits reach the instance only
// through SaveAll; the owner validates and sends the instance with its record.
//
// A field whose definition is not among the definitions handed in gets no row and no value: the
// owner passes the definitions of the schema's type, and a field outside them cannot be edited.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaInstance.h"
#include "client/shell/ui/UnitNextPropertyPanelHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"

inline constexpr const char* SErrorNoSchema = "_CErrorNoSchema|No schema has been specified.";
inline constexpr const char* SErrorNoFieldDefinitions =
    "_CErrorNoFieldDefinitions|No field definitions have been specified.";
inline constexpr const char* SUnknownSchemaInstanceValueHelperClass = "Unknown schema instance value helper class";

// One shown field: the row helper it created and what the field type adds to it.
class TNextPropertyHelperSchemaInstanceValueHelper {
public:
  TNextPropertyHelperSchemaInstanceValueHelper(TNextPropertyHelperBase& section, TQVSchemaInstanceValue& value,
                                               TQVSchemaFieldDefinition& definition, TQVSchemaField& field);
  virtual ~TNextPropertyHelperSchemaInstanceValueHelper() = default;
  TNextPropertyHelperSchemaInstanceValueHelper(const TNextPropertyHelperSchemaInstanceValueHelper&) = delete;
  TNextPropertyHelperSchemaInstanceValueHelper& operator=(const TNextPropertyHelperSchemaInstanceValueHelper&) = delete;

  // What the constructor of the original class did past storing the objects; run once, right
  // after construction (virtual calls are not dispatched from a constructor).
  void Setup();

  virtual void Initialize();
  virtual void LoadValue() {}
  virtual bool IsEnabled() const { return true; }
  virtual bool IsReadOnly() const { return false; }
  virtual bool IsRequired();
  virtual std::string GetCaption();
  virtual TNextPropertyHelper* CreateRow();
  virtual void FillOptions();
  virtual void UpdateCaption();
  virtual const TNextPropertyHelperClass* RowHelperClass() const { return nullptr; }
  virtual void SaveValue();

  void SetHighlightRequired(bool value) { FHighlightRequired = value; }
  bool GetHighlightRequired() const { return FHighlightRequired; }
  TNextPropertyHelper* RowHelper() const { return FRowHelper; }
  TNxInspectorItem* Row() const { return FRowHelper ? FRowHelper->Item() : nullptr; }
  TQVSchemaField& Field() const { return *FField; }
  TQVSchemaFieldDefinition& Definition() const { return *FDefinition; }
  TQVSchemaInstanceValue& Value() const { return *FValue; }
  const std::vector<TQVSchemaFieldDefinitionOption*>& Options() const { return FOptions; }

protected:
  TNextPropertyHelperBase* FSection;
  TNextPropertyHelper* FRowHelper = nullptr;
  TQVSchemaField* FField;
  TQVSchemaFieldDefinition* FDefinition;
  TQVSchemaInstanceValue* FValue;
  std::vector<TQVSchemaFieldDefinitionOption*> FOptions;
  bool FHighlightRequired = true;
};

class TNextPropertyHelperSchemaInstanceValueHelperShortText : public TNextPropertyHelperSchemaInstanceValueHelper {
public:
  using TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper;
};

// Stored line breaks are "<br />"; the memo shows them as CR LF.
class TNextPropertyHelperSchemaInstanceValueHelperLongText : public TNextPropertyHelperSchemaInstanceValueHelper {
public:
  using TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper;
  void Initialize() override;
  const TNextPropertyHelperClass* RowHelperClass() const override { return &TNextPropertyHelperMemo::ClassInfo; }
  void SaveValue() override;
};

class TNextPropertyHelperSchemaInstanceValueHelperCheckbox : public TNextPropertyHelperSchemaInstanceValueHelper {
public:
  using TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper;
};

// One option child per non-deleted option; the first checked one is the value.
class TNextPropertyHelperSchemaInstanceValueHelperRadioGroup : public TNextPropertyHelperSchemaInstanceValueHelper {
public:
  using TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper;
  void Initialize() override;
  void LoadValue() override;
  bool IsReadOnly() const override { return true; }
  const TNextPropertyHelperClass* RowHelperClass() const override { return &TNextPropertyHelper::ClassInfo; }
  void SaveValue() override;
};

class TNextPropertyHelperSchemaInstanceValueHelperDropdownBox : public TNextPropertyHelperSchemaInstanceValueHelper {
public:
  using TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper;
  void Initialize() override;
  void LoadValue() override;
  const TNextPropertyHelperClass* RowHelperClass() const override { return &TNextPropertyHelperComboBox::ClassInfo; }
  void SaveValue() override;
};

class TNextPropertyHelperSchemaInstanceValueHelperInteger : public TNextPropertyHelperSchemaInstanceValueHelper {
public:
  using TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper;
  void Initialize() override;
};

class TNextPropertyHelperSchemaInstanceValueHelperDecimal : public TNextPropertyHelperSchemaInstanceValueHelperInteger {
public:
  using TNextPropertyHelperSchemaInstanceValueHelperInteger::TNextPropertyHelperSchemaInstanceValueHelperInteger;
};

// The date only, although the value is a date-time.
class TNextPropertyHelperSchemaInstanceValueHelperDate : public TNextPropertyHelperSchemaInstanceValueHelper {
public:
  using TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper;
  const TNextPropertyHelperClass* RowHelperClass() const override { return &TNextPropertyHelperDate::ClassInfo; }
};

// One check-box child per non-deleted option; an unticked option keeps its element, deleted.
class TNextPropertyHelperSchemaInstanceValueHelperCheckList : public TNextPropertyHelperSchemaInstanceValueHelper {
public:
  using TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper;
  void Initialize() override;
  void LoadValue() override;
  bool IsReadOnly() const override { return true; }
  TNextPropertyHelper* CreateRow() override;
  const TNextPropertyHelperClass* RowHelperClass() const override { return &TNextPropertyHelper::ClassInfo; }
  void SaveValue() override;
  // The first option value of the option; nullptr when there is none.
  TQVSchemaInstanceOptionValue* FindOptionValue(TQVSchemaFieldDefinitionOption& option);
  bool IsTicked(TQVSchemaFieldDefinitionOption& option);
};

// Numbered by the service: shown disabled, never required, never saved.
class TNextPropertyHelperSchemaInstanceValueHelperSequence : public TNextPropertyHelperSchemaInstanceValueHelper {
public:
  using TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper;
  bool IsEnabled() const override { return false; }
};

// A value helper class: its name and how one is made.
struct TNextPropertyHelperSchemaInstanceValueHelperClass {
  using TCreate = std::unique_ptr<TNextPropertyHelperSchemaInstanceValueHelper> (*)(
      TNextPropertyHelperBase& section, TQVSchemaInstanceValue& value, TQVSchemaFieldDefinition& definition,
      TQVSchemaField& field);
  const char* Name;
  TCreate Construct;
  // Constructs the helper and runs its setup (options, row, initial state).
  std::unique_ptr<TNextPropertyHelperSchemaInstanceValueHelper> Create(TNextPropertyHelperBase& section,
                                                                       TQVSchemaInstanceValue& value,
                                                                       TQVSchemaFieldDefinition& definition,
                                                                       TQVSchemaField& field) const;
};

class TNextPropertyHelperSchemaInstanceValueHelperFactory {
public:
  // By the definition's field type; raises "Unknown schema instance value helper class" for a
  // type without one.
  static const TNextPropertyHelperSchemaInstanceValueHelperClass& HelperClassFor(TQVSchemaFieldDefinition& definition);
};

class TNextPropertyHelperSchemaInstanceValueHelperList {
public:
  void Add(std::unique_ptr<TNextPropertyHelperSchemaInstanceValueHelper> helper) {
    FItems.push_back(std::move(helper));
  }
  int Count() const { return static_cast<int>(FItems.size()); }
  TNextPropertyHelperSchemaInstanceValueHelper& Item(int index) const { return *FItems.at(static_cast<size_t>(index)); }
  void Delete(int index) { FItems.erase(FItems.begin() + index); }
  void Clear() {
    while (!FItems.empty()) FItems.erase(FItems.begin());
  }
  ~TNextPropertyHelperSchemaInstanceValueHelperList() { Clear(); }

private:
  std::vector<std::unique_ptr<TNextPropertyHelperSchemaInstanceValueHelper>> FItems;
};

class TNextInspectorHelperSchemaInstance : public TNextInspectorHelper {
public:
  void BuildItems() override;
  const TQVDataObjectClass& DataObjectClass() const override { return TQVSchemaInstance::ClassInfo; }
  void Clear() override;
  // Ends the cell edit, then saves every value helper in creation order.
  void SaveAll() override;

  void SetSchema(TQVSchema* schema) { FSchema = schema; }
  void SetFieldDefinitions(TQVSchemaFieldDefinitions* definitions) { FFieldDefinitions = definitions; }
  // False without a bound instance. A validation error is raised again when raiseErrors is set,
  // else it gives false.
  bool Validate(bool raiseErrors);
  void SetHighlightRequired(bool value);
  bool GetHighlightRequired() const { return FHighlightRequired; }
  const TNextPropertyHelperSchemaInstanceValueHelperList& ValueHelpers() const { return FValueHelpers; }

private:
  void CheckInputs() const;
  void AddField(TNextPropertyHelperSection& section, TQVSchemaField& field);

  TQVSchema* FSchema = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TNextPropertyHelperSchemaInstanceValueHelperList FValueHelpers;
  bool FHighlightRequired = true;
};

class TFrameQVSchemaInstanceInspector : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVSchemaInstanceInspector(QWidget* owner = nullptr);
  ~TFrameQVSchemaInstanceInspector() override;

  // Shows the instance; it, the schema and the definitions must outlive the binding. A bind may
  // add values (with their defaults) for shown fields that had none.
  void Bind(TQVSchemaInstance& instance, TQVSchema* schema, TQVSchemaFieldDefinitions* definitions);
  void Bind(TQVDataObject& instance, TQVSchema* schema, TQVSchemaFieldDefinitions* definitions);
  // Writes the rows into the instance; nothing before the first bind.
  void SaveAll();
  bool Validate(bool raiseErrors);
  void CollapseAll();
  void ExpandAll();
  void Clear();
  void SetHighlightRequired(bool value);
  void InspectorChange(TNextInspector* sender, TNxInspectorItem* item, const std::string& value);

  bool IsBound() const { return FBound; }
  TNextInspectorHelperSchemaInstance& Helper() const { return *FHelper; }

  std::function<void(QObject* sender)> OnValueChange;

  TNextInspector* Inspector;

private:
  std::unique_ptr<TNextInspectorHelperSchemaInstance> FHelper;
  bool FBound = false;
};
