/*
 * Fills the inspector panel for a contract type or for a field placed on one, and writes the edits
 * back. The two panels share one value, the type's AutoNameSchemaFieldDefinitionID: the type panel
 * sets it from a combo box, the field panel from a checkbox. EditContractType and EditSchemaField
 * create the helper and hand it to the inspector. Declining a confirmation raises EAbort before
 * the value is written.
 */
#include "client/contracts/ui/UnitContractPropertyPanelBindings.h"

#include <functional>

#include "client/contracts/UnitContractTypeEditing.h"
#include "client/schemas/UnitContractFieldDefinitionRules.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTranslationHook.h"

namespace {

constexpr const char* InspectorNamespace = "TFrameQVContractInspector";

std::string Text(const char* literal) { return UiTranslateText(InspectorNamespace, literal); }

// Gives null when the row sits in a helper of another class, so callers must test the result.
TNextInspectorHelperContractInspector* ContractInspectorHelperOf(TNextInspectorHelper& helper) {
  return dynamic_cast<TNextInspectorHelperContractInspector*>(&helper);
}

// Visits the item before its children and goes down to any depth.
void ForEachItem(TNxInspectorItem* item, const std::function<void(TNxInspectorItem*)>& visit) {
  visit(item);
  for (int i = 0; i < item->Count(); ++i) ForEachItem(item->Child(i), visit);
}

}  // namespace

const TNextPropertyHelperClass TNextPropertyHelperAutoNameSchemaFieldDefinitionID::ClassInfo =
    TNextPropertyHelperClass::Of<TNextPropertyHelperAutoNameSchemaFieldDefinitionID>(
        "TNextPropertyHelperAutoNameSchemaFieldDefinitionID", &TNextPropertyHelperComboBox::ClassInfo);
const TNextPropertyHelperClass TNextPropertyHelperUseAsContractName::ClassInfo =
    TNextPropertyHelperClass::Of<TNextPropertyHelperUseAsContractName>("TNextPropertyHelperUseAsContractName",
                                                                         &TNextPropertyHelperBoolean::ClassInfo);

// ---- Contract type --------------------------------------------------------------------------

void TNextInspectorHelperContractType::BuildItems() {
  BeginUpdate();
  try {
    Clear();
    TQVContractType& type = ContractType();
    TNextPropertyHelperSection* section = AddSection(Text(SContractTypeProperties));
    AddProperty(section, Text(SContractTypeName), &TNextPropertyHelperString::ClassInfo, type.GetName());
    AddProperty(section, Text(SContractTypeDescription), &TNextPropertyHelperHTML::ClassInfo, type.GetDescription());
    FNameFieldRow = AddProperty(section, Text(SContractTypeNameField),
                                &TNextPropertyHelperAutoNameSchemaFieldDefinitionID::ClassInfo,
                                type.GetAutoNameSchemaFieldDefinitionID());
  } catch (...) {
    // Ends the update on failure too, so BeginUpdate is matched before the exception travels on.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TNextPropertyHelperAutoNameSchemaFieldDefinitionID::LoadValue() {
  auto* owner = dynamic_cast<TNextInspectorHelperContractType*>(&InspectorHelper());
  TNxComboBoxItemEnhanced& combo = ComboBoxItem();
  combo.SetStyle(TNxComboBoxStyle::dsDropDownList);
  combo.Lines().clear();
  combo.Lines().push_back(Text(SNoAutoNameField));
  if (!owner) return;
  TQVSchemaFieldDefinitions* definitions = owner->FieldDefinitions();
  for (const std::string& name : ContractNameFieldChoices(owner->ContractType(), definitions)) combo.Lines().push_back(name);
  const std::string id = Property().GetText();
  TQVSchemaFieldDefinition* definition = id.empty() || !definitions ? nullptr : definitions->FindByID(id);
  if (!definition) {
    combo.SetItemIndex(0);
    return;
  }
  const std::string name = definition->GetFieldName().GetAsString();
  // Stays -1 when the definition exists but is not among the type's choices. The search starts at
  // 1 so a field name cannot match the "no field" text. With the lines "no field", "Title" and
  // "Vendor", the name "vendor" gives 2, as SameText ignores case, and "Region" gives -1.
  int index = -1;
  for (size_t i = 1; i < combo.Lines().size(); ++i)
    if (SameText(combo.Lines()[i], name)) index = static_cast<int>(i);
  combo.SetItemIndex(index);
}

void TNextPropertyHelperAutoNameSchemaFieldDefinitionID::SaveValue() {
  TNextInspectorHelperContractInspector* owner = ContractInspectorHelperOf(InspectorHelper());
  TQVSchemaFieldDefinitions* definitions = owner ? owner->FieldDefinitions() : nullptr;
  if (!definitions) return;
  TNxComboBoxItemEnhanced& combo = ComboBoxItem();
  const int index = combo.ItemIndex();
  // No line chosen (the named field left the type): the attribute stays for validation to report.
  if (index < 0) return;
  TQVSchemaFieldDefinition* definition =
      index == 0 ? nullptr : definitions->FindByFieldName(combo.Lines()[static_cast<size_t>(index)]);
  TQVProperty& property = Property();
  if (!definition) {
    property.Clear();
    return;
  }
  const std::string id = definition->GetSchemaFieldDefinitionID().GetAsString();
  // Leaving before the prompt means that saving an unchanged choice asks nothing.
  if (id == property.GetText()) return;
  if (QuarnelPrompt().MessageDlg(Text(SPromptContractAutoNameChange), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
    throw EAbort();
  PropertyAs<TQVForeignIDProperty>().SetAsString(id);
}

// ---- Placed field ---------------------------------------------------------------------------

void TNextPropertyHelperUseAsContractName::LoadValue() {
  // The test for an empty ID matters: a field without a definition ID would otherwise equal a type
  // without a name field, and the box would appear ticked.
  const bool checked = Field && ContractType &&
                       Field->GetSchemaFieldDefinitionID().GetAsString() ==
                           ContractType->GetAutoNameSchemaFieldDefinitionID().GetAsString() &&
                       !Field->GetSchemaFieldDefinitionID().GetAsString().empty();
  Item()->SetAsBoolean(checked);
}

void TNextPropertyHelperUseAsContractName::SaveValue() {
  if (!Field || !ContractType) return;
  const std::string fieldDefinition = Field->GetSchemaFieldDefinitionID().GetAsString();
  TQVForeignIDProperty& autoName = ContractType->GetAutoNameSchemaFieldDefinitionID();
  // Only a difference between box and type leads to a write. Ticking takes the name over from
  // whichever field held it, while an unticked box clears the value only if this field holds it,
  // so another field's choice survives.
  const bool same = fieldDefinition == autoName.GetAsString();
  if (Item()->AsBoolean() && !same) {
    // A new type skips the question; for an existing one, cancelling leaves the old name field in
    // place.
    if (!ContractType->IsNew() &&
        QuarnelPrompt().MessageDlg(Text(SPromptAutoNameCheckbox), TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk)
      throw EAbort();
    autoName.SetAsString(fieldDefinition);
  } else if (!Item()->AsBoolean() && same) {
    autoName.Clear();
  }
}

TNextInspectorHelperSchemaField::~TNextInspectorHelperSchemaField() {
  // The inner helper is bound to the copied definition, so it has to go before the copy does.
  // BuildItems releases them in the same order.
  FInner.reset();
  FDefinitionCopy.reset();
}

void TNextInspectorHelperSchemaField::SetContext(TQVSchemaFieldDefinition* definition, TQVContractType* contractType) {
  // Only stores the pointers, without taking ownership. BuildItems reads them, so this call must
  // come before the helper is bound.
  FDefinition = definition;
  FContractType = contractType;
}

void TNextInspectorHelperSchemaField::BuildItems() {
  BeginUpdate();
  try {
    FInner.reset();
    FDefinitionCopy.reset();
    Clear();
    // Clear removes the rows these pointers refer to, and SaveAll relies on null to skip a row
    // that was not rebuilt.
    FRequiredRow = nullptr;
    FUseAsNameRow = nullptr;
    if (!FDefinition) {
      EndUpdate();
      return;
    }
    // The inner helper works on a private copy made through XML, so nothing done in its rows can
    // reach the shared definition.
    FDefinitionCopy = TQVDataObject::As<TQVSchemaFieldDefinition>(FDefinition->ClassType().Create());
    FDefinitionCopy->SetXML(FDefinition->GetXML());
    FInner = std::make_unique<TNextInspectorHelperContractFieldDefinition>();
    FInner->SetFieldDefinitions(FieldDefinitions());
    FInner->Bind(Inspector(), *FDefinitionCopy);
    // Locks the definition's rows that are in the inspector at this point. It must run before the
    // field's own rows are added below, or those would become read-only as well.
    for (int i = 0; i < Inspector()->Count(); ++i)
      ForEachItem(Inspector()->Item(i), [](TNxInspectorItem* item) {
        if (dynamic_cast<TNextPropertyHelper*>(TNextPropertyHelperBase::FromItem(item))) {
          item->SetReadOnly(true);
          item->SetEnabled(false);
        }
      });
    TQVSchemaField& field = Field();
    TNextPropertyHelperBase* section = nullptr;
    if (TNextInspectorHelperContractFieldDefinitionType* typeHelper = FInner->TypeHelper()) {
      for (const std::unique_ptr<TNextPropertyHelper>& row : typeHelper->Rows()) {
        // The definition's own "required" row is swapped for one bound to the placed field's
        // IsRequired. The new row is moved next to the old one, which is then hidden, not removed,
        // as the inner helper still holds it.
        if (row->Property().GetName() != "isrequiredforschematype") continue;
        TNxInspectorItem* old = row->Item();
        section = TNextPropertyHelperBase::FromItem(old->Parent());
        FRequiredRow = AddProperty(section, old->Caption(), &TNextPropertyHelperBoolean::ClassInfo, field.GetIsRequired());
        FRequiredRow->Item()->MoveNextTo(old);
        old->SetVisible(false);
        break;
      }
      // Without a "required" row, the section is taken from the parent of the first type row. It
      // stays null if there are no type rows at all.
      if (!typeHelper->Rows().empty() && !section)
        section = TNextPropertyHelperBase::FromItem(typeHelper->Rows().front()->Item()->Parent());
    }
    // A definition without a type is passed on as -1.
    const int type = FDefinition->GetSchemaFieldTypeID().HasValue() ? FDefinition->GetSchemaFieldTypeID().GetAsInteger() : -1;
    if (CanNameContracts(type) && FContractType) {
      // The IsRequired property passed here is not what the checkbox edits: its LoadValue and
      // SaveValue use Field and ContractType alone. Those are assigned only after AddProperty
      // returns, which is why LoadValue is called explicitly afterwards.
      auto* row = static_cast<TNextPropertyHelperUseAsContractName*>(AddProperty(
          section, Text(SCaptionUseAsContractName), &TNextPropertyHelperUseAsContractName::ClassInfo, field.GetIsRequired()));
      row->Field = &field;
      row->ContractType = FContractType;
      row->LoadValue();
      FUseAsNameRow = row;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TNextInspectorHelperSchemaField::SaveAll() {
  // Ends any open edit first, then saves just the two rows that belong to the placed field; the
  // definition's rows are display only.
  if (Inspector()) Inspector()->EndEditing();
  if (FRequiredRow) SaveItem(FRequiredRow);
  if (FUseAsNameRow) SaveItem(FUseAsNameRow);
}

void EditContractType(TFrameQVContractInspector& inspector, TQVContractType& contractType) {
  inspector.BindHelper(std::make_unique<TNextInspectorHelperContractType>(), contractType);
}

void EditSchemaField(TFrameQVContractInspector& inspector, TQVSchemaField& field, TQVSchemaFieldDefinition* definition,
                     TQVContractType& contractType) {
  auto helper = std::make_unique<TNextInspectorHelperSchemaField>();
  // The context must be set before BindHelper, since the helper is moved away there and BuildItems
  // needs both pointers. The helper keeps them raw, so the definition and the type must outlive
  // it.
  helper->SetContext(definition, &contractType);
  // The options panel keeps what the type or section left: hidden.
  inspector.BindHelper(std::move(helper), field, false);
}
