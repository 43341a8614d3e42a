/*
 * Turns a schema's pages and fields into inspector rows and carries values between those rows and
 * a schema instance. BuildItems walks the shown pages, and AddField finds each field's definition,
 * picks a helper class by field type and lets the helper create and load its row. SaveAll runs the
 * helpers the other way, and Validate looks at the instance rather than the rows, so pending edits
 * count only after a save. The helpers keep raw pointers to the value, field, definition and
 * options, which must therefore outlive them. The frame at the end owns the inspector helper,
 * forwards calls to it and reports row changes.
 */
#include "client/schemas/ui/UnitFrameQVSchemaInstancePropertyPanel.h"

#include <QVBoxLayout>

#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/UnitTranslationHook.h"

namespace {

constexpr const char* InspectorNamespace = "TFrameQVSchemaInstanceInspector";
// Long text is loaded and saved with this same break; changing it for one direction only would
// leave breaks unconverted in the other.
constexpr const char* CRLF = "\r\n";

std::string Translated(const char* literal) { return UiTranslateText(InspectorNamespace, literal); }

}  // namespace

// ---- Value helpers ------------------------------------------------------------------------------

TNextPropertyHelperSchemaInstanceValueHelper::TNextPropertyHelperSchemaInstanceValueHelper(
    TNextPropertyHelperBase& section, TQVSchemaInstanceValue& value, TQVSchemaFieldDefinition& definition,
    TQVSchemaField& field)
    : FSection(&section), FField(&field), FDefinition(&definition), FValue(&value) {}

void TNextPropertyHelperSchemaInstanceValueHelper::Setup() {
  // The options come first because Initialize ends in LoadValue, which for option types builds its
  // entries from FOptions. The row must exist before Initialize, which uses FRowHelper without a
  // null check.
  FillOptions();
  // Set for the first caption only in effect: AddField then passes in the panel's own flag and
  // calls UpdateCaption again.
  FHighlightRequired = true;
  FRowHelper = CreateRow();
  Initialize();
}

void TNextPropertyHelperSchemaInstanceValueHelper::Initialize() {
  FRowHelper->SetEnabled(IsEnabled());
  FRowHelper->SetReadOnly(IsReadOnly());
  UpdateCaption();
  // LoadValue is virtual and runs last, so overrides that call this Initialize first find their
  // children or list entries already in place afterwards.
  LoadValue();
}

bool TNextPropertyHelperSchemaInstanceValueHelper::IsRequired() {
  // A disabled field is never required, whatever the schema field says, since the user could not
  // fill it in.
  return IsEnabled() && FField->GetIsRequired().GetAsBoolean();
}

// A display name "Size" gives "Size:", or "Size: *" when the field is required and highlighting is
// on.
std::string TNextPropertyHelperSchemaInstanceValueHelper::GetCaption() {
  std::string caption = FDefinition->GetDisplayName().GetAsString() + ":";
  if (FHighlightRequired && IsRequired()) caption += " *";
  return caption;
}

TNextPropertyHelper* TNextPropertyHelperSchemaInstanceValueHelper::CreateRow() {
  TQVProperty* property = FValue->GetValueProperty();
  // The row is tied to the value's property, so a value without one cannot use this version; the
  // check list overrides CreateRow for that reason.
  if (!property) throw EQuarnelError(SUnknownSchemaInstanceValueHelperClass);
  return FSection->AddChildProperty(GetCaption(), *property, RowHelperClass());
}

void TNextPropertyHelperSchemaInstanceValueHelper::FillOptions() {
  // Entry i here matches child or list line i of the row, because LoadValue adds them in this
  // order. SaveValue maps a position back to an option through it, so FOptions must not change
  // between the two.
  FOptions.clear();
  // Definitions that are not option definitions leave the list empty.
  if (!FDefinition->InheritsFrom(TQVOptionSchemaFieldDefinition::ClassInfo)) return;
  TQVSchemaFieldDefinitionOptionList& options = FDefinition->GetOptions();
  for (int i = 0; i < options.Count(); ++i) {
    TQVSchemaFieldDefinitionOption& option = options.GetItem(i);
    if (!option.GetIsDeleted().GetAsBoolean()) FOptions.push_back(&option);
  }
}

void TNextPropertyHelperSchemaInstanceValueHelper::UpdateCaption() {
  TNxInspectorItem* row = Row();
  if (!row) return;
  // The colour is set in both cases, so switching highlighting off also returns a maroon row to
  // the normal text colour.
  row->SetFontColor(FHighlightRequired && IsRequired() ? clMaroon : clWindowText);
  FRowHelper->SetCaption(GetCaption());
}

void TNextPropertyHelperSchemaInstanceValueHelper::SaveValue() {
  // Disabled and read-only rows leave the property untouched. Radio groups and check lists report
  // read-only, yet still save, because their overrides do not go through this method.
  if (IsEnabled() && !IsReadOnly()) FRowHelper->SaveValue();
}

void TNextPropertyHelperSchemaInstanceValueHelperLongText::Initialize() {
  TNextPropertyHelperSchemaInstanceValueHelper::Initialize();
  auto& value = static_cast<TQVSchemaInstanceValueLongText&>(*FValue);
  // Replaces what the base load put in the memo, so it has to follow the base call. The casts rely
  // on the factory pairing this helper with long text values and on RowHelperClass giving a memo
  // row.
  dynamic_cast<TNxMemoItem&>(*Row()).SetFullText(ReplaceBr(value.GetLongTextValue().GetAsString(), CRLF));
}

void TNextPropertyHelperSchemaInstanceValueHelperLongText::SaveValue() {
  TNextPropertyHelperSchemaInstanceValueHelper::SaveValue();
  auto& value = static_cast<TQVSchemaInstanceValueLongText&>(*FValue);
  // Written after the base save so that the converted text is what remains in the property; in the
  // other order the base could put the memo's own line breaks back.
  value.GetLongTextValue().SetAsString(ReplaceWithBr(dynamic_cast<TNxMemoItem&>(*Row()).GetFullText(), CRLF));
}

void TNextPropertyHelperSchemaInstanceValueHelperRadioGroup::Initialize() {
  TNextPropertyHelperSchemaInstanceValueHelper::Initialize();
  // The base call has added the radio children by now, and a row without children cannot be
  // expanded.
  Row()->SetExpandLock(true);
  Row()->SetExpanded(true);
}

void TNextPropertyHelperSchemaInstanceValueHelperRadioGroup::LoadValue() {
  TNxInspectorItem* row = Row();
  // Makes a reload replace the radios instead of adding a second set, which would break the match
  // with FOptions.
  row->ClearChildren();
  const std::string stored = FValue->GetValueProperty()->GetText();
  for (TQVSchemaFieldDefinitionOption* option : FOptions) {
    auto* radio = row->Inspector()->Add<TNxRadioItem>(row);
    radio->SetAlignment(TNxAlignment::taLeftJustify);
    radio->SetCaption(option->GetOptionValue().GetAsString());
    // The property holds the option's ID, not its caption, so renaming an option does not change
    // which radio is checked. If no shown option has the stored ID, none is checked.
    radio->SetChecked(stored == option->GetSchemaFieldDefinitionOptionID().GetText());
  }
}

void TNextPropertyHelperSchemaInstanceValueHelperRadioGroup::SaveValue() {
  auto& property = static_cast<TQVStringProperty&>(*FValue->GetValueProperty());
  // Clearing first means that a group with no checked radio saves as an empty value.
  property.Clear();
  TNxInspectorItem* row = Row();
  // Both limits are checked so that neither a missing child nor a missing option is indexed. With
  // the second of three radios checked, i stops at 1 and the ID of FOptions[1] is stored.
  for (int i = 0; i < row->Count() && i < static_cast<int>(FOptions.size()); ++i) {
    if (row->Child(i)->AsBoolean()) {
      property.SetAsString(FOptions[static_cast<size_t>(i)]->GetSchemaFieldDefinitionOptionID().GetText());
      return;
    }
  }
}

void TNextPropertyHelperSchemaInstanceValueHelperDropdownBox::Initialize() {
  TNextPropertyHelperSchemaInstanceValueHelper::Initialize();
  dynamic_cast<TNxComboBoxItem&>(*Row()).SetStyle(TNxComboBoxStyle::dsDropDownList);
}

void TNextPropertyHelperSchemaInstanceValueHelperDropdownBox::LoadValue() {
  auto& combo = dynamic_cast<TNxComboBoxItem&>(*Row());
  // Empties the list so that line numbers start again at 0 and keep matching FOptions on a reload.
  combo.Lines().clear();
  const std::string stored = FValue->GetValueProperty()->GetText();
  // Stays -1, meaning no selection, when the stored ID matches no listed option. A match on the
  // second option is found when the list holds 2 lines, giving index 1.
  int selected = -1;
  for (TQVSchemaFieldDefinitionOption* option : FOptions) {
    combo.Lines().push_back(option->GetOptionValue().GetAsString());
    if (stored == option->GetSchemaFieldDefinitionOptionID().GetText())
      selected = static_cast<int>(combo.Lines().size()) - 1;
  }
  combo.SetItemIndex(selected);
}

void TNextPropertyHelperSchemaInstanceValueHelperDropdownBox::SaveValue() {
  auto& property = static_cast<TQVStringProperty&>(*FValue->GetValueProperty());
  const int index = dynamic_cast<TNxComboBoxItem&>(*Row()).ItemIndex();
  // Covers both no selection (-1) and an index past the options; either one saves as an empty
  // value instead of reading outside FOptions.
  if (index < 0 || index >= static_cast<int>(FOptions.size())) {
    property.Clear();
  } else {
    property.SetAsString(FOptions[static_cast<size_t>(index)]->GetSchemaFieldDefinitionOptionID().GetText());
  }
}

void TNextPropertyHelperSchemaInstanceValueHelperInteger::Initialize() {
  TNextPropertyHelperSchemaInstanceValueHelper::Initialize();
  const std::string mask = FDefinition->GetNumericFieldFormat().GetAsString();
  // Without a mask the row keeps the format it was created with.
  if (mask.empty()) return;
  // The row kind is not fixed by this class, so the mask is applied only if the row turns out to
  // be numeric. The decimal helper inherits this step.
  if (auto* numeric = dynamic_cast<TNextPropertyHelperNumeric*>(FRowHelper)) numeric->SetFormatMask(mask);
}

TNextPropertyHelper* TNextPropertyHelperSchemaInstanceValueHelperCheckList::CreateRow() {
  // A check-list value has no value attribute; the row only groups the option children and
  // neither reads nor writes the property it is tied to.
  return FSection->AddChildProperty(GetCaption(), FValue->GetSchemaFieldDefinitionID(), RowHelperClass());
}

void TNextPropertyHelperSchemaInstanceValueHelperCheckList::Initialize() {
  TNextPropertyHelperSchemaInstanceValueHelper::Initialize();
  // As with the radio group, the base call must have added the children before the row is
  // expanded.
  Row()->SetExpandLock(true);
  Row()->SetExpanded(true);
}

// Matches by option ID text and also returns elements marked deleted, which SaveValue needs in
// order to revive them. The pointer refers into the value's own list.
TQVSchemaInstanceOptionValue* TNextPropertyHelperSchemaInstanceValueHelperCheckList::FindOptionValue(
    TQVSchemaFieldDefinitionOption& option) {
  auto& value = static_cast<TQVSchemaInstanceValueCheckList&>(*FValue);
  TQVSchemaInstanceOptionValueList& values = value.GetOptionValues();
  const std::string id = option.GetSchemaFieldDefinitionOptionID().GetText();
  for (int i = 0; i < values.Count(); ++i)
    if (values.GetItem(i).GetSchemaFieldDefinitionOptionID().GetText() == id) return &values.GetItem(i);
  return nullptr;
}

bool TNextPropertyHelperSchemaInstanceValueHelperCheckList::IsTicked(TQVSchemaFieldDefinitionOption& option) {
  TQVSchemaInstanceOptionValue* found = FindOptionValue(option);
  // An element that exists but is marked deleted counts as unticked, the same as no element at
  // all.
  return found && !found->GetIsDeleted().GetAsBoolean();
}

void TNextPropertyHelperSchemaInstanceValueHelperCheckList::LoadValue() {
  TNxInspectorItem* row = Row();
  row->ClearChildren();
  for (TQVSchemaFieldDefinitionOption* option : FOptions) {
    auto* box = row->Inspector()->Add<TNxCheckBoxItem>(row);
    box->SetCaption(option->GetOptionValue().GetAsString());
    // Ticks come from the instance's option values, so reloading discards ticks that were not
    // saved.
    box->SetAsBoolean(IsTicked(*option));
  }
}

void TNextPropertyHelperSchemaInstanceValueHelperCheckList::SaveValue() {
  auto& value = static_cast<TQVSchemaInstanceValueCheckList&>(*FValue);
  TNxInspectorItem* row = Row();
  for (int i = 0; i < row->Count() && i < static_cast<int>(FOptions.size()); ++i) {
    TQVSchemaFieldDefinitionOption& option = *FOptions[static_cast<size_t>(i)];
    const bool checked = row->Child(i)->AsBoolean();
    // An existing element is reused in both directions: unticking marks it deleted and ticking
    // again clears the mark, so repeated saves add no duplicates. An option with no element gets
    // one only when ticked, and one never ticked leaves no trace.
    if (TQVSchemaInstanceOptionValue* found = FindOptionValue(option)) {
      found->GetIsDeleted().SetAsBoolean(!checked);
    } else if (checked) {
      value.AddOptionValue().GetSchemaFieldDefinitionOptionID().SetAsString(
          option.GetSchemaFieldDefinitionOptionID().GetText());
    }
  }
}

// ---- Factory ------------------------------------------------------------------------------------

std::unique_ptr<TNextPropertyHelperSchemaInstanceValueHelper> TNextPropertyHelperSchemaInstanceValueHelperClass::Create(
    TNextPropertyHelperBase& section, TQVSchemaInstanceValue& value, TQVSchemaFieldDefinition& definition,
    TQVSchemaField& field) const {
  auto helper = Construct(section, value, definition, field);
  // The caller gets a helper only once its row exists and is loaded; if Setup throws, the
  // unique_ptr frees the helper.
  helper->Setup();
  return helper;
}

namespace {

// Gives every helper type the same plain function signature, so that its address fits the
// Construct pointer.
template <class T>
std::unique_ptr<TNextPropertyHelperSchemaInstanceValueHelper> MakeValueHelper(TNextPropertyHelperBase& section,
                                                                              TQVSchemaInstanceValue& value,
                                                                              TQVSchemaFieldDefinition& definition,
                                                                              TQVSchemaField& field) {
  return std::make_unique<T>(section, value, definition, field);
}

// The type name serves as both the Name text and the template argument, so the two cannot drift
// apart.
#define VALUE_HELPER_CLASS(T) \
  TNextPropertyHelperSchemaInstanceValueHelperClass { #T, &MakeValueHelper<T> }

// These constants live as long as the program, which lets HelperClassFor hand out references to
// them. A new field type needs a helper class, a constant here and a case in the switch.
const TNextPropertyHelperSchemaInstanceValueHelperClass ShortTextClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperShortText);
const TNextPropertyHelperSchemaInstanceValueHelperClass LongTextClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperLongText);
const TNextPropertyHelperSchemaInstanceValueHelperClass CheckboxClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperCheckbox);
const TNextPropertyHelperSchemaInstanceValueHelperClass RadioGroupClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperRadioGroup);
const TNextPropertyHelperSchemaInstanceValueHelperClass DropdownBoxClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperDropdownBox);
const TNextPropertyHelperSchemaInstanceValueHelperClass IntegerClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperInteger);
const TNextPropertyHelperSchemaInstanceValueHelperClass DecimalClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperDecimal);
const TNextPropertyHelperSchemaInstanceValueHelperClass DateClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperDate);
const TNextPropertyHelperSchemaInstanceValueHelperClass CheckListClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperCheckList);
const TNextPropertyHelperSchemaInstanceValueHelperClass SequenceClass =
    VALUE_HELPER_CLASS(TNextPropertyHelperSchemaInstanceValueHelperSequence);

}  // namespace

const TNextPropertyHelperSchemaInstanceValueHelperClass& TNextPropertyHelperSchemaInstanceValueHelperFactory::HelperClassFor(
    TQVSchemaFieldDefinition& definition) {
  switch (definition.GetSchemaFieldTypeID().GetAsInteger()) {
    case sftShortText: return ShortTextClass;
    case sftLongText: return LongTextClass;
    case sftCheckBox: return CheckboxClass;
    case sftRadioGroup: return RadioGroupClass;
    case sftDropdownBox: return DropdownBoxClass;
    case sftInteger: return IntegerClass;
    case sftNumeric: return DecimalClass;
    case sftDateTime: return DateClass;
    case sftCheckList: return CheckListClass;
    case sftSequence: return SequenceClass;
    default: throw EQuarnelError(SUnknownSchemaInstanceValueHelperClass);
  }
}

// ---- TNextInspectorHelperSchemaInstance ---------------------------------------------------------

void TNextInspectorHelperSchemaInstance::CheckInputs() const {
  // The schema is checked first, so when both inputs are missing the schema error is the one
  // reported.
  if (!FSchema) throw EQuarnelError(Translated(SErrorNoSchema));
  if (!FFieldDefinitions) throw EQuarnelError(Translated(SErrorNoFieldDefinitions));
}

void TNextInspectorHelperSchemaInstance::BuildItems() {
  BeginUpdate();
  try {
    // Clearing comes before the input check, so a build that fails for lack of a schema does not
    // leave the previous rows standing.
    Clear();
    CheckInputs();
    TQVSchemaPageList& pages = FSchema->GetPages();
    for (int i = 0; i < pages.Count(); ++i) {
      TQVSchemaPage& page = pages.GetItem(i);
      // A skipped page takes its fields with it, even those marked visible.
      if (page.GetIsDeleted().GetAsBoolean() || !page.GetIsVisible().GetAsBoolean()) continue;
      CheckInputs();
      TNextPropertyHelperSection* section = AddSection(page.GetName().GetAsString());
      section->Item()->SetBold(true);
      TQVSchemaFieldList& fields = page.GetFields();
      try {
        for (int j = 0; j < fields.Count(); ++j) {
          TQVSchemaField& field = fields.GetItem(j);
          if (field.GetIsDeleted().GetAsBoolean() || !field.GetIsVisible().GetAsBoolean()) continue;
          AddField(*section, field);
        }
      } catch (...) {
        // Gives a partly filled section its start state too before the error moves on to the outer
        // handler.
        section->SetExpanded(page.GetStartExpanded().GetAsBoolean());
        throw;
      }
      // Set once the rows are in: a row without children cannot be expanded.
      section->SetExpanded(page.GetStartExpanded().GetAsBoolean());
    }
  } catch (...) {
    // Keeps BeginUpdate and EndUpdate paired when a page or field throws; the error still reaches
    // the caller.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TNextInspectorHelperSchemaInstance::AddField(TNextPropertyHelperSection& section, TQVSchemaField& field) {
  TQVSchemaFieldDefinition* definition = FFieldDefinitions->FindByID(field.GetSchemaFieldDefinitionID().GetText());
  if (!definition) return;
  auto& instance = static_cast<TQVSchemaInstance&>(*DataObject());
  TQVSchemaInstanceValue* value = instance.FindValueByDefinition(*definition);
  // Looked up before AddValue, so an unsupported field type throws without first adding a value to
  // the instance.
  const auto& helperClass = TNextPropertyHelperSchemaInstanceValueHelperFactory::HelperClassFor(*definition);
  if (!value) value = &instance.AddValue(*definition);
  auto helper = helperClass.Create(section, *value, *definition, field);
  // Setup drew the caption with highlighting on; this pair applies the panel's setting, and
  // without UpdateCaption the star and colour would stay when it is off.
  helper->SetHighlightRequired(FHighlightRequired);
  helper->UpdateCaption();
  FValueHelpers.Add(std::move(helper));
}

void TNextInspectorHelperSchemaInstance::Clear() {
  TNextInspectorHelper::Clear();
  // The value helpers point at row helpers, so they are dropped together with the base class's
  // items. A SaveAll after this finds no helpers and writes nothing.
  FValueHelpers.Clear();
}

void TNextInspectorHelperSchemaInstance::SaveAll() {
  if (Inspector()) Inspector()->EndEditing();
  for (int i = 0; i < FValueHelpers.Count(); ++i) FValueHelpers.Item(i).SaveValue();
}

bool TNextInspectorHelperSchemaInstance::Validate(bool raiseErrors) {
  // The cast also gives null when there is no data object, so an unbound helper returns false even
  // with raiseErrors set.
  auto* instance = dynamic_cast<TQVSchemaInstance*>(DataObject());
  if (!instance) return false;
  try {
    // Inside the try, so a missing schema or missing definitions follow raiseErrors just as
    // validation errors do. Exceptions of other types pass through in either case.
    CheckInputs();
    return instance->Validate(*FSchema, *FFieldDefinitions);
  } catch (const EQuarnelError&) {
    if (raiseErrors) throw;
    return false;
  }
}

void TNextInspectorHelperSchemaInstance::SetHighlightRequired(bool value) {
  // Stored as well as applied, because AddField reads it for rows built later; it can therefore be
  // set before the first bind.
  FHighlightRequired = value;
  for (int i = 0; i < FValueHelpers.Count(); ++i) {
    FValueHelpers.Item(i).SetHighlightRequired(value);
    FValueHelpers.Item(i).UpdateCaption();
  }
}

// ---- TFrameQVSchemaInstanceInspector ------------------------------------------------------------

TFrameQVSchemaInstanceInspector::TFrameQVSchemaInstanceInspector(QWidget* owner)
    : TQuarnelFrame(owner), FHelper(std::make_unique<TNextInspectorHelperSchemaInstance>()) {
  setObjectName("FrameQVSchemaInstanceInspector");
  // The layout and the inspector have this frame as parent, so Qt deletes them with it.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Inspector = new TNextInspector(this, "Inspector");
  Inspector->setFrameShape(QFrame::NoFrame);
  Inspector->setColumnWidth(0, 300);
  layout->addWidget(Inspector);
  // The callback captures this, which holds because the inspector is a child of the frame.
  Inspector->OnChange = [this](TNextInspector* sender, TNxInspectorItem* item, const std::string& value) {
    InspectorChange(sender, item, value);
  };
}

// The helper works on the inspector, so it is released here while that widget still exists; child
// widgets are deleted later, in the QWidget base destructor.
TFrameQVSchemaInstanceInspector::~TFrameQVSchemaInstanceInspector() { FHelper.reset(); }

void TFrameQVSchemaInstanceInspector::Bind(TQVSchemaInstance& instance, TQVSchema* schema,
                                           TQVSchemaFieldDefinitions* definitions) {
  // The cast selects the TQVDataObject overload; without it the call would resolve to this same
  // method and recurse without end.
  Bind(static_cast<TQVDataObject&>(instance), schema, definitions);
}

void TFrameQVSchemaInstanceInspector::Bind(TQVDataObject& instance, TQVSchema* schema,
                                           TQVSchemaFieldDefinitions* definitions) {
  // The schema and definitions go in before the instance because BuildItems throws if either is
  // missing when it runs.
  FHelper->SetSchema(schema);
  FHelper->SetFieldDefinitions(definitions);
  FHelper->Bind(Inspector, instance);
  // Reached only if the helper's Bind did not throw, so a failed first bind leaves SaveAll doing
  // nothing.
  FBound = true;
}

void TFrameQVSchemaInstanceInspector::SaveAll() {
  if (FBound) FHelper->SaveAll();
}

// Needs no FBound check, since the helper itself returns false when it has no instance.
bool TFrameQVSchemaInstanceInspector::Validate(bool raiseErrors) { return FHelper->Validate(raiseErrors); }

void TFrameQVSchemaInstanceInspector::CollapseAll() { Inspector->CollapseAll(); }

void TFrameQVSchemaInstanceInspector::ExpandAll() { Inspector->ExpandAll(); }

// FBound stays set, but a later SaveAll has no value helpers to write from.
void TFrameQVSchemaInstanceInspector::Clear() { FHelper->Clear(); }

void TFrameQVSchemaInstanceInspector::SetHighlightRequired(bool value) { FHelper->SetHighlightRequired(value); }

void TFrameQVSchemaInstanceInspector::InspectorChange(TNextInspector*, TNxInspectorItem*, const std::string&) {
  // Passes on only that something changed, with the frame as sender; the instance still holds the
  // old value until SaveAll. The callback is optional.
  if (OnValueChange) OnValueChange(this);
}
