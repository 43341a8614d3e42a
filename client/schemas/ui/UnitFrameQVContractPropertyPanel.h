#pragma once
// The property inspector of schema layouts and custom field definitions: one inspector helper
// at a time bound to a schema, a section (schema page) or a field definition, with the option
// values of radio-group, dropdown and check-list definitions in a list under the grid. Edits
// stay in the rows (and, for a definition, in a working copy of the chosen field type) until
// SaveAll; nothing here talks to the service.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitNextPropertyPanelHelper.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QLabel;
class QToolBar;
class TNextInspectorHelperContractFieldDefinition;

// ---- Inspector helpers ----------------------------------------------------------------------

class TNextInspectorHelperContractInspector : public TNextInspectorHelper {
public:
  virtual bool HasOptions() { return false; }
  virtual void OptionsChanged() {}
  // A row edit about to be applied.
  virtual void Edit(TNxInspectorItem* item, bool& accept, const std::string& value);
  // The definition the options list shows; nullptr for helpers without options.
  virtual TQVSchemaFieldDefinition* WorkingDefinition() { return nullptr; }
  void SetFieldDefinitions(TQVSchemaFieldDefinitions* definitions) { FFieldDefinitions = definitions; }
  TQVSchemaFieldDefinitions* FieldDefinitions() const { return FFieldDefinitions; }

protected:
  static std::string Tr(const char* literal);
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
};

class TNextInspectorHelperContractInspectorSchema : public TNextInspectorHelperContractInspector {};

class TNextInspectorHelperSchema : public TNextInspectorHelperContractInspectorSchema {
public:
  const TQVDataObjectClass& DataObjectClass() const override { return TQVSchema::ClassInfo; }
};

class TNextInspectorHelperSchemaPage : public TNextInspectorHelperContractInspectorSchema {
public:
  const TQVDataObjectClass& DataObjectClass() const override { return TQVSchemaPage::ClassInfo; }
  void BuildItems() override;
};

// ---- Row helpers ----------------------------------------------------------------------------

// The Field Type row: the offered types in their order; a stored type not offered shows none.
class TNextPropertyHelperSchemaFieldType : public TNextPropertyHelperEnumeration {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperSchemaFieldType, TNextPropertyHelperEnumeration)
  void FillOptions() override;
  // The value of the shown choice, -1 without one.
  int SelectedType() const;
};

// The default value, edited as the working definition's field type asks: check box, option
// list, number, date or text.
class TNextPropertyHelperDefaultValue : public TNextPropertyHelper {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperDefaultValue, TNextPropertyHelper)
  TNxItemClass ItemClass() const override;
  void LoadValue() override;
  void SaveValue() override;
  // Drop-down kinds: the definition's listed options by sort order, keeping the chosen one.
  void RefreshChoices();
  const std::vector<std::string>& OptionIDs() const { return FOptionIDs; }

private:
  TQVSchemaFieldDefinition& Definition() const;
  int FieldType() const;
  std::vector<std::string> FOptionIDs;
  // An untouched row writes back exactly the text it loaded.
  std::string FLoadedText;
  std::string FLoadedRow;
  bool FLoaded = false;
};

// ---- Per-type helpers of a field definition -------------------------------------------------

// The "Additional Properties" section of one field type, added after the General Properties of
// the same grid; its rows belong to the definition helper's grid but only this helper saves and
// removes them.
class TNextInspectorHelperContractFieldDefinitionType : public TNextInspectorHelper {
public:
  ~TNextInspectorHelperContractFieldDefinitionType() override;
  void BindTo(TNextInspectorHelperContractFieldDefinition& owner, TQVSchemaFieldDefinition& working);
  virtual void AddTypeRows() {}
  void Clear() override;
  void FocusFirstEditable() override {}
  void SaveAll() override;
  TNextPropertyHelperDefaultValue* FirstDefaultValueRow() const;
  const std::vector<std::unique_ptr<TNextPropertyHelper>>& Rows() const { return FRows; }

protected:
  TNextPropertyHelper* AddRow(const char* literal, TQVProperty& property, const TNextPropertyHelperClass* helperClass);
  TQVSchemaFieldDefinition& Working() const { return *FWorking; }
  void AddRequiredRow(const char* literal);
  void AddDefaultValueRow(const char* literal);

private:
  TNextInspectorHelperContractFieldDefinition* FOwner = nullptr;
  TQVSchemaFieldDefinition* FWorking = nullptr;
  std::unique_ptr<TNextPropertyHelperSection> FSection;
  std::vector<std::unique_ptr<TNextPropertyHelper>> FRows;
};

class TNextInspectorHelperContractFieldDefinitionTypeShortText : public TNextInspectorHelperContractFieldDefinitionType {
public:
  void AddTypeRows() override;
};
class TNextInspectorHelperContractFieldDefinitionTypeLongText
    : public TNextInspectorHelperContractFieldDefinitionTypeShortText {};
class TNextInspectorHelperContractFieldDefinitionTypeCheckBox : public TNextInspectorHelperContractFieldDefinitionType {
public:
  void AddTypeRows() override;
};
class TNextInspectorHelperContractFieldDefinitionTypeRadioGroup : public TNextInspectorHelperContractFieldDefinitionType {
public:
  void AddTypeRows() override;
};
class TNextInspectorHelperContractFieldDefinitionTypeDropdownBox
    : public TNextInspectorHelperContractFieldDefinitionType {
public:
  void AddTypeRows() override;
};
class TNextInspectorHelperContractFieldDefinitionTypeNumeric : public TNextInspectorHelperContractFieldDefinitionType {
public:
  void AddTypeRows() override;
};
class TNextInspectorHelperContractFieldDefinitionTypeDateTime : public TNextInspectorHelperContractFieldDefinitionType {
public:
  void AddTypeRows() override;
};
class TNextInspectorHelperContractFieldDefinitionTypeCheckList : public TNextInspectorHelperContractFieldDefinitionType {
public:
  void AddTypeRows() override;
};
class TNextInspectorHelperContractFieldDefinitionTypeSequence : public TNextInspectorHelperContractFieldDefinitionType {
public:
  void AddTypeRows() override;
  virtual void FillFormats(TNextPropertyHelper& row);
};

// The per-type helper of a field type; raises "Unknown schema field type" for a type without one.
std::unique_ptr<TNextInspectorHelperContractFieldDefinitionType> CreateContractFieldDefinitionTypeHelper(int fieldType);

// ---- Field definition helper ----------------------------------------------------------------

class TNextInspectorHelperContractFieldDefinition : public TNextInspectorHelperContractInspector {
public:
  ~TNextInspectorHelperContractFieldDefinition() override;
  const TQVDataObjectClass& DataObjectClass() const override { return TQVSchemaFieldDefinition::ClassInfo; }
  void BuildItems() override;
  void Edit(TNxInspectorItem* item, bool& accept, const std::string& value) override;
  void SaveAll() override;
  bool HasOptions() override;
  void OptionsChanged() override;
  TQVSchemaFieldDefinition* WorkingDefinition() override { return FWorking.get(); }
  void ChangeType(int fieldType);

  TQVSchemaFieldDefinition& Edited() const { return static_cast<TQVSchemaFieldDefinition&>(*DataObject()); }
  TNextInspectorHelperContractFieldDefinitionType* TypeHelper() const { return FTypeHelper.get(); }
  TNextPropertyHelper* DisplayNameRow() const { return FDisplayNameRow; }
  TNextPropertyHelper* FieldNameRow() const { return FFieldNameRow; }
  TNextPropertyHelperSchemaFieldType* FieldTypeRow() const { return FFieldTypeRow; }

  std::function<void()> OnTypeChanged;

private:
  std::string GeneratedFieldName(const std::string& displayText);

  std::unique_ptr<TQVSchemaFieldDefinition> FWorking;
  std::unique_ptr<TNextInspectorHelperContractFieldDefinitionType> FTypeHelper;
  TNextPropertyHelper* FDisplayNameRow = nullptr;
  TNextPropertyHelper* FFieldNameRow = nullptr;
  TNextPropertyHelperSchemaFieldType* FFieldTypeRow = nullptr;
};

// ---- Options frame --------------------------------------------------------------------------

class TListItemHelperSchemaFieldDefinitionOption {
public:
  explicit TListItemHelperSchemaFieldDefinitionOption(TQVSchemaFieldDefinitionOption& option) : FOption(&option) {}
  TQVSchemaFieldDefinitionOption& Option() const { return *FOption; }

private:
  TQVSchemaFieldDefinitionOption* FOption;
};

class TFrameQVContractFieldDefinitionOptions : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractFieldDefinitionOptions(QWidget* owner = nullptr);
  ~TFrameQVContractFieldDefinitionOptions() override;

  void SetDefinition(TQVDataObject* definition);
  TQVSchemaFieldDefinition* Definition() const { return FDefinition; }
  void ActionAddExecute();
  void ActionEditExecute();
  void ActionDeleteExecute();
  void ActionMoveUpExecute();
  void ActionMoveDownExecute();
  void UpdateActions();
  // The listed option texts in list order.
  std::vector<std::string> Captions() const;

  std::function<void(QObject* sender)> OnChange;

  QToolBar* ToolBar;
  TListView* ListView;
  TActionList* ActionList;
  TAction* ActionAdd;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;

private:
  bool IsOptionType() const;
  TQVSchemaFieldDefinitionOption* OptionOf(TListItem* item) const;
  void Fill(TQVSchemaFieldDefinitionOption* select);
  void Changed();
  void Move(int delta);

  TQVSchemaFieldDefinition* FDefinition = nullptr;
  bool FFilling = false;
  bool FDestroying = false;
};

// ---- Inspector frame ------------------------------------------------------------------------

class TFrameQVContractInspector : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractInspector(QWidget* owner = nullptr);
  ~TFrameQVContractInspector() override;

  // Set by the host before it binds anything; not owned.
  TQVSchemaFieldDefinitions* FieldDefinitions = nullptr;

  void EditSection(TQVSchemaPage& page) { Bind(page); }
  void EditSchema(TQVSchema& schema) { Bind(schema); }
  TNextInspectorHelperContractFieldDefinition* EditFieldDefinition(TQVSchemaFieldDefinition& definition);
  // Raises "Unknown data object" for a class without a helper.
  void Bind(TQVDataObject& dataObject);
  // Binds the object through a helper the caller made: the helpers of objects this folder does
  // not know (a contract type, a placed field with its type) come from the folders above.
  void BindHelper(std::unique_ptr<TNextInspectorHelperContractInspector> helper, TQVDataObject& dataObject,
                  bool updateOptions = true);
  // The rows back into the bound object; nothing without a helper.
  void SaveAll();
  void FocusInspector();
  void UpdateOptionsPanel();
  void NextInspectorEdit(TNextInspector* sender, TNxInspectorItem* item, bool& accept, const std::string& value);

  bool Modified() const { return FModified; }
  TNextInspectorHelperContractInspector* Helper() const { return FHelper.get(); }
  bool OptionsVisible() const;

  TNextInspector* NextInspector;
  QWidget* PanelOptions;
  TFrameQVContractFieldDefinitionOptions* FrameOptions;

private:
  std::unique_ptr<TNextInspectorHelperContractInspector> FHelper;
  bool FModified = false;
  bool FInEdit = false;
};
