#pragma once
// The inspector helpers of a contract type and of a field placed on one of its sections, with
// their rows: the type's Contract Name Field, and a placed field's definition shown greyed out
// except its own Required flag and, for text and sequence fields, "Use as Contract Name". The
// inspector frame itself knows only schemas, sections and definitions; these bind through it.

#include <memory>
#include <string>

#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/ui/UnitFrameQVContractPropertyPanel.h"

inline constexpr const char* SContractTypeProperties = "_CContractTypeProperties|Properties";
inline constexpr const char* SContractTypeName = "_CContractTypeName|Name";
inline constexpr const char* SContractTypeDescription = "_CContractTypeDescription|Description";
inline constexpr const char* SContractTypeNameField = "_CContractTypeNameField|Contract Name Field";
inline constexpr const char* SCaptionUseAsContractName = "_CCaptionUseAsContractName|Use as Contract Name";
inline constexpr const char* SPromptContractAutoNameChange =
    "_CPromptContractAutoNameChange|You have selected a new field to use as the contract name.  This will change the "
    "contract name for all existing contracts of this type to the value of this field, which may result in some "
    "contract names not having a value.  Are you sure you would like to continue?";
inline constexpr const char* SPromptAutoNameCheckbox =
    "_CPromptAutoNameCheckbox|You have selected this field as the field to use as the contract name.  This will "
    "change the contract name for all existing contracts of this type to the value of this field, which may result "
    "in some contract names not having a value.  Are you sure you would like to continue?";

class TNextInspectorHelperContractType : public TNextInspectorHelperContractInspectorSchema {
public:
  const TQVDataObjectClass& DataObjectClass() const override { return TQVContractType::ClassInfo; }
  void BuildItems() override;
  TQVContractType& ContractType() const { return static_cast<TQVContractType&>(*DataObject()); }
  TNextPropertyHelper* NameFieldRow() const { return FNameFieldRow; }

private:
  TNextPropertyHelper* FNameFieldRow = nullptr;
};

// The Contract Name Field: "(none)" and the names of the type's text and sequence fields.
class TNextPropertyHelperAutoNameSchemaFieldDefinitionID : public TNextPropertyHelperComboBox {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperAutoNameSchemaFieldDefinitionID, TNextPropertyHelperComboBox)
  void LoadValue() override;
  // Asks before another field names the type's contracts; declining aborts silently.
  void SaveValue() override;
};

// A check box bound to no attribute of its own: whether the field names its type's contracts.
class TNextPropertyHelperUseAsContractName : public TNextPropertyHelperBoolean {
  NEXT_PROPERTY_HELPER_CLASS(TNextPropertyHelperUseAsContractName, TNextPropertyHelperBoolean)
  void LoadValue() override;
  void SaveValue() override;
  TQVSchemaField* Field = nullptr;
  TQVContractType* ContractType = nullptr;
};

class TNextInspectorHelperSchemaField : public TNextInspectorHelperContractInspectorSchema {
public:
  ~TNextInspectorHelperSchemaField() override;
  const TQVDataObjectClass& DataObjectClass() const override { return TQVSchemaField::ClassInfo; }
  void SetContext(TQVSchemaFieldDefinition* definition, TQVContractType* contractType);
  void BuildItems() override;
  void SaveAll() override;
  TQVSchemaField& Field() const { return static_cast<TQVSchemaField&>(*DataObject()); }
  TNextPropertyHelper* RequiredRow() const { return FRequiredRow; }
  TNextPropertyHelperUseAsContractName* UseAsContractNameRow() const { return FUseAsNameRow; }

private:
  TQVSchemaFieldDefinition* FDefinition = nullptr;
  TQVContractType* FContractType = nullptr;
  // The definition's rows come from the definition helper over a copy, so nothing of the
  // definition can change here.
  std::unique_ptr<TQVSchemaFieldDefinition> FDefinitionCopy;
  std::unique_ptr<TNextInspectorHelperContractFieldDefinition> FInner;
  TNextPropertyHelper* FRequiredRow = nullptr;
  TNextPropertyHelperUseAsContractName* FUseAsNameRow = nullptr;
};

// The inspector over the contract type, and over a field placed on it.
void EditContractType(TFrameQVContractInspector& inspector, TQVContractType& contractType);
void EditSchemaField(TFrameQVContractInspector& inspector, TQVSchemaField& field, TQVSchemaFieldDefinition* definition,
                     TQVContractType& contractType);
