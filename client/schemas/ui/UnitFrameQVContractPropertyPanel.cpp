/*
 * Fills a property inspector for a contract schema, one of its pages or one of its field
 * definitions, and edits the option list of field types that have one. The inspector frame picks a
 * helper by the object's class, and the helper builds the rows and takes each edit. A field
 * definition is edited through a working copy: general rows are bound to the definition itself,
 * type-specific rows and the options list to the copy, and saving merges the two back. Changing
 * the type replaces the copy, so whatever points into it must be released or bound again. Nothing
 * typed into the rows reaches the definition until SaveAll.
 */
#include "client/schemas/ui/UnitFrameQVContractPropertyPanel.h"

#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/schemas/UnitContractFieldDefinitionRules.h"
#include "client/schemas/UnitSchemaDefaultValues.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTranslationHook.h"

namespace {

// Each text is looked up under one of these two namespaces. The literals hold an identifier, a bar
// and then the English text, and are passed on whole.
constexpr const char* InspectorNamespace = "TFrameQVContractInspector";
constexpr const char* OptionsNamespace = "TFrameQVContractFieldDefinitionOptions";

std::string InspectorText(const char* literal) { return UiTranslateText(InspectorNamespace, literal); }
std::string OptionsText(const char* literal) { return UiTranslateText(OptionsNamespace, literal); }

constexpr const char* SSectionDisplayProperties = "_CSectionDisplayProperties|Display Properties";
constexpr const char* SSectionName = "_CSectionName|Name";
constexpr const char* SSectionStartExpanded = "_CSectionStartExpanded|Expanded";
constexpr const char* SGeneralProperties = "_CGeneralProperties|General Properties";
constexpr const char* SDisplayName = "_CDisplayName|Display Name";
constexpr const char* SFieldName = "_CFieldName|Field Name";
constexpr const char* SFieldType = "_CFieldType|Field Type";
constexpr const char* SAdditionalProperties = "_CAdditionalProperties|Additional Properties";
constexpr const char* SEditCaption = "_CEditCaption|Edit Option Value";
constexpr const char* SEditPrompt = "_CEditPrompt|Please specify the option's text:";
constexpr const char* SPromptDelete = "_CPromptDelete|Are you sure you would like to delete the selected option?";

}  // namespace

// ---- Inspector helpers ----------------------------------------------------------------------

void TNextInspectorHelperContractInspector::Edit(TNxInspectorItem*, bool& accept, const std::string&) {
  // By default every edit is accepted and has no effect on other rows. The field definition helper
  // overrides this to react to two of its rows.
  accept = true;
}

std::string TNextInspectorHelperContractInspector::Tr(const char* literal) { return InspectorText(literal); }

// The grid's update lock is released on both paths, so an exception while building rows cannot
// leave the inspector frozen. The cast relies on Bind, which creates this helper only for an
// object that is a TQVSchemaPage.
void TNextInspectorHelperSchemaPage::BuildItems() {
  BeginUpdate();
  try {
    Clear();
    auto& page = static_cast<TQVSchemaPage&>(*DataObject());
    TNextPropertyHelperSection* section = AddSection(Tr(SSectionDisplayProperties));
    AddProperty(section, Tr(SSectionName), &TNextPropertyHelperString::ClassInfo, page.GetName());
    AddProperty(section, Tr(SSectionStartExpanded), &TNextPropertyHelperBoolean::ClassInfo, page.GetStartExpanded());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- Row helpers ----------------------------------------------------------------------------

const TNextPropertyHelperClass TNextPropertyHelperSchemaFieldType::ClassInfo =
    TNextPropertyHelperClass::Of<TNextPropertyHelperSchemaFieldType>("TNextPropertyHelperSchemaFieldType",
                                                                     &TNextPropertyHelperEnumeration::ClassInfo);
const TNextPropertyHelperClass TNextPropertyHelperDefaultValue::ClassInfo =
    TNextPropertyHelperClass::Of<TNextPropertyHelperDefaultValue>("TNextPropertyHelperDefaultValue",
                                                                  &TNextPropertyHelper::ClassInfo);

// The type number is both the option's value and the index into the caption array, so a type added
// to the choices needs a caption at that index.
void TNextPropertyHelperSchemaFieldType::FillOptions() {
  for (int type : ContractFieldTypeChoices()) AddOption(InspectorText(SContractFieldTypeCaptions[type]), type);
}

// Translates the combo's position into a field type number through OptionValues, which runs
// parallel to the combo's lines. Returns -1 when nothing is selected.
int TNextPropertyHelperSchemaFieldType::SelectedType() const {
  const int index = ComboBoxItem().ItemIndex();
  if (index < 0 || index >= static_cast<int>(OptionValues().size())) return -1;
  return OptionValues()[static_cast<size_t>(index)];
}

// The row needs the whole definition, not just its own property, because the type and the options
// decide how the value is shown. It gets the working copy from the owning helper, and throws when
// the owner is of another kind or has no copy yet.
TQVSchemaFieldDefinition& TNextPropertyHelperDefaultValue::Definition() const {
  auto* owner = dynamic_cast<TNextInspectorHelperContractInspector*>(&InspectorHelper());
  TQVSchemaFieldDefinition* definition = owner ? owner->WorkingDefinition() : nullptr;
  if (!definition) throw EQuarnelError("No working field definition");
  return *definition;
}

int TNextPropertyHelperDefaultValue::FieldType() const { return DefinitionFieldType(Definition()); }

// The editor is chosen by field type, and LoadValue and SaveValue switch on the same types. A new
// case here needs a matching one in both, or the value goes through the plain text branch.
TNxItemClass TNextPropertyHelperDefaultValue::ItemClass() const {
  switch (FieldType()) {
    case sftCheckBox:
      return &NewNxItem<TNxCheckBoxItem>;
    case sftRadioGroup:
    case sftDropdownBox:
      return &NewNxItem<TNxComboBoxItemEnhanced>;
    case sftInteger:
    case sftNumeric:
      return &NewNxItem<TNxSpinItemEnhanced>;
    case sftDateTime:
      return &NewNxItem<TNxDateItem>;
    default:
      return &NewNxItem<TNxTextItem>;
  }
}

// Rebuilds the drop-down from the definition's current options while keeping the choice. It does
// nothing for rows that are not combo boxes, so LoadValue can call it for every type.
void TNextPropertyHelperDefaultValue::RefreshChoices() {
  auto* combo = dynamic_cast<TNxComboBoxItem*>(FItem);
  if (!combo) return;
  combo->SetStyle(TNxComboBoxStyle::dsDropDownList);
  const int index = combo->ItemIndex();
  // The choice is remembered by option ID, since positions shift. With IDs A, B, C and index 1 the
  // kept ID is B; once A is deleted the list is B, C and the lookup still goes by B, not by
  // position 1. With no selection the stored property is used, which is the case on first load.
  // This must be read before the lists are cleared.
  const std::string keep = index >= 0 && index < static_cast<int>(FOptionIDs.size())
                               ? FOptionIDs[static_cast<size_t>(index)]
                               : PropertyAs<TQVStringProperty>().GetAsString();
  combo->Lines().clear();
  // FOptionIDs and the combo's lines are filled in step, so one index serves both. SaveValue
  // depends on this to turn the selected line into an ID.
  FOptionIDs.clear();
  for (TQVSchemaFieldDefinitionOption* option : ListedOptionsInOrder(Definition())) {
    combo->Lines().push_back(option->GetOptionValue().GetAsString());
    FOptionIDs.push_back(option->GetSchemaFieldDefinitionOptionID().GetText());
  }
  std::vector<TDefaultOptionChoice> choices;
  for (size_t i = 0; i < FOptionIDs.size(); ++i) choices.push_back({FOptionIDs[i], combo->Lines()[i]});
  const int selected = DefaultOptionIndex(keep, choices);
  // A kept value that matches no option any more, for example because that option was deleted,
  // leaves the row blank.
  if (selected >= 0) combo->SetItemIndex(selected);
  else combo->SetAsString({});
}

void TNextPropertyHelperDefaultValue::LoadValue() {
  auto& property = PropertyAs<TQVStringProperty>();
  RefreshChoices();
  const bool has = property.HasValue();
  const std::string text = has ? property.GetAsString() : std::string();
  if (!has) {
    FItem->SetAsString({});
  } else {
    switch (FieldType()) {
      case sftCheckBox:
        // Only the exact text 1 ticks the box; any other stored text shows as unticked.
        FItem->SetAsBoolean(text == "1");
        break;
      case sftRadioGroup:
      case sftDropdownBox:
        break;  // the choices selected the option
      case sftInteger:
      case sftNumeric:
        FItem->SetAsFloat(DefaultValueAsNumber(text));
        break;
      case sftDateTime: {
        TDateTime date = 0;
        // A text that cannot be read as a date shows as blank. It is not lost: the values
        // remembered below let SaveValue write it back if the row is left alone.
        if (TryReadDefaultDate(text, date))
          FItem->SetAsDateTime(date);
        else
          FItem->SetAsString({});
        break;
      }
      default:
        FItem->SetAsString(text);
    }
  }
  // Remembers the stored text together with the row's own text for it. The row's text is read back
  // after the value is set, because the editor may format it differently from what was stored.
  FLoaded = true;
  FLoadedText = has ? text : std::string();
  FLoadedRow = FItem->AsString();
}

// Must run while the definition still has the type this row was built for, since the switch below
// reads the type afresh but the editor was fixed at creation. ChangeType and SaveAll both save the
// rows before they touch the working copy's type.
void TNextPropertyHelperDefaultValue::SaveValue() {
  auto& property = PropertyAs<TQVStringProperty>();
  const std::string row = FItem->AsString();
  // Reading and writing a date or a number must not change a stored text nobody touched.
  if (FLoaded && row == FLoadedRow) {
    // A property that had no value and one that held an empty text are both saved as no value.
    if (FLoadedText.empty()) property.Clear();
    else property.SetAsString(FLoadedText);
    return;
  }
  // Tested before the switch, so that an emptied date or number row clears the property instead of
  // being converted to some value.
  if (Trim(row).empty()) {
    property.Clear();
    return;
  }
  switch (FieldType()) {
    case sftCheckBox:
      property.SetAsString(FItem->AsBoolean() ? "1" : "0");
      break;
    case sftRadioGroup:
    case sftDropdownBox: {
      // The option's ID is stored, not its caption, so renaming an option does not break the
      // default. An index outside the list clears the property.
      const int index = dynamic_cast<TNxComboBoxItem&>(*FItem).ItemIndex();
      if (index >= 0 && index < static_cast<int>(FOptionIDs.size())) property.SetAsString(FOptionIDs[static_cast<size_t>(index)]);
      else property.Clear();
      break;
    }
    case sftInteger:
    case sftNumeric:
      property.SetAsString(NumberAsDefaultValue(FItem->AsFloat()));
      break;
    case sftDateTime:
      property.SetAsString(DateAsDefaultValue(FItem->AsDateTime()));
      break;
    default:
      property.SetAsString(row);
  }
}

// ---- Per-type helpers -----------------------------------------------------------------------

TNextInspectorHelperContractFieldDefinitionType::~TNextInspectorHelperContractFieldDefinitionType() {
  // An exception leaving a destructor would end the program, so errors from removing grid items
  // are swallowed here.
  try {
    Clear();
  } catch (...) {
    // The grid goes with the window.
  }
}

// Keeps plain pointers to the owner and the working copy, so both must outlive this binding. The
// section has to exist before AddTypeRows runs, because AddRow hangs each row under it.
void TNextInspectorHelperContractFieldDefinitionType::BindTo(TNextInspectorHelperContractFieldDefinition& owner,
                                                             TQVSchemaFieldDefinition& working) {
  Clear();
  FOwner = &owner;
  FWorking = &working;
  FSection = TNextPropertyHelperSection::Create(owner, InspectorText(SAdditionalProperties), nullptr);
  AddTypeRows();
}

// Rows go first because they were created under the section. The section's grid item is then
// deleted through the section, so the section itself can only be released last.
void TNextInspectorHelperContractFieldDefinitionType::Clear() {
  FRows.clear();
  if (FSection && FSection->Item()) FSection->Item()->Delete();
  FSection.reset();
}

void TNextInspectorHelperContractFieldDefinitionType::SaveAll() {
  // Disabled and read-only rows are skipped, so their properties keep the value they have.
  for (const std::unique_ptr<TNextPropertyHelper>& row : FRows)
    if (row->GetEnabled() && !row->GetReadOnly()) row->SaveValue();
}

// Returns null for types that add no default value row, such as the check list and the sequence;
// OptionsChanged relies on that.
TNextPropertyHelperDefaultValue* TNextInspectorHelperContractFieldDefinitionType::FirstDefaultValueRow() const {
  for (const std::unique_ptr<TNextPropertyHelper>& row : FRows)
    if (auto* value = dynamic_cast<TNextPropertyHelperDefaultValue*>(row.get())) return value;
  return nullptr;
}

// The factory settles the final helper class from the property and the class asked for. The
// returned pointer stays owned by FRows and is good until the next Clear.
TNextPropertyHelper* TNextInspectorHelperContractFieldDefinitionType::AddRow(const char* literal, TQVProperty& property,
                                                                             const TNextPropertyHelperClass* helperClass) {
  const TNextPropertyHelperClass& cls = TNextPropertyHelperFactory::HelperClassFor(property, helperClass);
  std::unique_ptr<TNextPropertyHelper> row = cls.Create(*FOwner, property, FSection.get());
  row->SetCaption(InspectorText(literal));
  FRows.push_back(std::move(row));
  return FRows.back().get();
}

void TNextInspectorHelperContractFieldDefinitionType::AddRequiredRow(const char* literal) {
  AddRow(literal, Working().GetIsRequiredForSchemaType(), &TNextPropertyHelperBoolean::ClassInfo);
}

// One call serves every type that has a default, since the helper class itself picks the editor
// from the working copy's type.
void TNextInspectorHelperContractFieldDefinitionType::AddDefaultValueRow(const char* literal) {
  AddRow(literal, Working().GetDefaultValue(), &TNextPropertyHelperDefaultValue::ClassInfo);
}

void TNextInspectorHelperContractFieldDefinitionTypeShortText::AddTypeRows() {
  AddRow("_CShortTextMinimum|Minimum Length", Working().GetMinimum(), &TNextPropertyHelperFloat::ClassInfo);
  AddRow("_CShortTextMaximum|Maximum Length", Working().GetMaximum(), &TNextPropertyHelperFloat::ClassInfo);
  AddDefaultValueRow("_CShortTextDefaultValue|Default Value");
  AddRequiredRow("_CShortTextRequired|Required");
}

void TNextInspectorHelperContractFieldDefinitionTypeCheckBox::AddTypeRows() {
  AddDefaultValueRow("_CCheckBoxDefaultValue|Default Value");
}

void TNextInspectorHelperContractFieldDefinitionTypeRadioGroup::AddTypeRows() {
  AddDefaultValueRow("_CRadioGroupDefaultValue|Default Value");
  AddRequiredRow("_CRadioGroupRequired|Required");
}

void TNextInspectorHelperContractFieldDefinitionTypeDropdownBox::AddTypeRows() {
  AddDefaultValueRow("_CDropdownBoxDefaultValue|Default Value");
  AddRequiredRow("_CDropdownBoxRequired|Required");
}

// Serves both integer and numeric fields.
void TNextInspectorHelperContractFieldDefinitionTypeNumeric::AddTypeRows() {
  AddRow("_CNumericMinimum|Minimum Value", Working().GetMinimum(), &TNextPropertyHelperFloat::ClassInfo);
  AddRow("_CNumericMaximum|Maximum Value", Working().GetMaximum(), &TNextPropertyHelperFloat::ClassInfo);
  TNextPropertyHelper* format = AddRow("_CNumericNumericFormat|Numeric Format", Working().GetNumericFieldFormat(),
                                       &TNextPropertyHelperComboBoxTextEdit::ClassInfo);
  // The cast depends on AddRow having produced a combo box row, as requested by the class passed
  // to it. The drop-down style differs from the list-only style of the default value row, so the
  // format is not tied to the listed choices.
  auto& combo = static_cast<TNextPropertyHelperComboBox&>(*format).ComboBoxItem();
  combo.Lines() = NumericFormatChoices();
  combo.SetStyle(TNxComboBoxStyle::dsDropDown);
  AddDefaultValueRow("_CNumericDefaultValue|Default Value");
  AddRequiredRow("_CNumericRequired|Required");
}

// Uses the same text identifiers as the short text rows, so a translation changed there changes
// here too.
void TNextInspectorHelperContractFieldDefinitionTypeDateTime::AddTypeRows() {
  AddDefaultValueRow("_CShortTextDefaultValue|Default Value");
  AddRequiredRow("_CShortTextRequired|Required");
}

void TNextInspectorHelperContractFieldDefinitionTypeCheckList::AddTypeRows() {
  AddRequiredRow("_CCheckListRequired|Required");
}

void TNextInspectorHelperContractFieldDefinitionTypeSequence::AddTypeRows() {
  TNextPropertyHelper* format = AddRow("_CSequenceNumericFormat|Sequence Format", Working().GetNumericFieldFormat(),
                                       &TNextPropertyHelperComboBoxTextEdit::ClassInfo);
  FillFormats(*format);
  // A sequence has no range; its starting value is kept in the definition's minimum property.
  AddRow("_CSequenceMinimum|Starting Value", Working().GetMinimum(), &TNextPropertyHelperFloat::ClassInfo);
}

void TNextInspectorHelperContractFieldDefinitionTypeSequence::FillFormats(TNextPropertyHelper& row) {
  auto& combo = static_cast<TNextPropertyHelperComboBox&>(row).ComboBoxItem();
  combo.Lines().clear();
  // The formats offered depend on the schema type stored in the working copy, so the copy must be
  // loaded before the rows are built. ChangeType binds the helper only after that.
  for (const std::string& literal : SequenceFormatLiterals(Working().GetSchemaTypeID().GetAsInteger()))
    combo.Lines().push_back(InspectorText(literal.c_str()));
  combo.SetStyle(TNxComboBoxStyle::dsDropDown);
}

// Returns an unbound helper; it has no rows until BindTo is called. Integer and numeric share one
// class, and an unknown type throws instead of falling back to a default.
std::unique_ptr<TNextInspectorHelperContractFieldDefinitionType> CreateContractFieldDefinitionTypeHelper(int fieldType) {
  switch (fieldType) {
    case sftShortText:
      return std::make_unique<TNextInspectorHelperContractFieldDefinitionTypeShortText>();
    case sftLongText:
      return std::make_unique<TNextInspectorHelperContractFieldDefinitionTypeLongText>();
    case sftCheckBox:
      return std::make_unique<TNextInspectorHelperContractFieldDefinitionTypeCheckBox>();
    case sftRadioGroup:
      return std::make_unique<TNextInspectorHelperContractFieldDefinitionTypeRadioGroup>();
    case sftDropdownBox:
      return std::make_unique<TNextInspectorHelperContractFieldDefinitionTypeDropdownBox>();
    case sftInteger:
    case sftNumeric:
      return std::make_unique<TNextInspectorHelperContractFieldDefinitionTypeNumeric>();
    case sftDateTime:
      return std::make_unique<TNextInspectorHelperContractFieldDefinitionTypeDateTime>();
    case sftCheckList:
      return std::make_unique<TNextInspectorHelperContractFieldDefinitionTypeCheckList>();
    case sftSequence:
      return std::make_unique<TNextInspectorHelperContractFieldDefinitionTypeSequence>();
    default:
      throw EQuarnelError(SUnknownSchemaFieldType);
  }
}

// ---- Field definition helper ----------------------------------------------------------------

TNextInspectorHelperContractFieldDefinition::~TNextInspectorHelperContractFieldDefinition() {
  // The type rows refer to properties of the working copy, so they must be gone before the copy
  // is.
  FTypeHelper.reset();
  FWorking.reset();
}

void TNextInspectorHelperContractFieldDefinition::BuildItems() {
  BeginUpdate();
  try {
    // The same release order as in the destructor. Leaving FWorking null also tells ChangeType
    // below that this is a first load, to be filled from the edited definition, and not a switch
    // from another type.
    FTypeHelper.reset();
    FWorking.reset();
    Clear();
    TQVSchemaFieldDefinition& edited = Edited();
    TNextPropertyHelperSection* section = AddSection(Tr(SGeneralProperties));
    FDisplayNameRow = AddProperty(section, Tr(SDisplayName), &TNextPropertyHelperString::ClassInfo, edited.GetDisplayName());
    FFieldNameRow = AddProperty(section, Tr(SFieldName), &TNextPropertyHelperString::ClassInfo, edited.GetFieldName());
    // The user cannot type a field name; it is generated from the display name in Edit.
    FFieldNameRow->SetReadOnly(true);
    FFieldTypeRow = static_cast<TNextPropertyHelperSchemaFieldType*>(AddProperty(
        section, Tr(SFieldType), &TNextPropertyHelperSchemaFieldType::ClassInfo, edited.GetSchemaFieldTypeID()));
    ChangeType(DefinitionFieldType(edited));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// Replaces the working copy with one of the class that fits the new type and builds its rows. On a
// first load the copy takes the edited definition's XML; on a later switch it takes over values
// from the previous copy. The edited definition is left untouched either way.
void TNextInspectorHelperContractFieldDefinition::ChangeType(int fieldType) {
  if (FTypeHelper) {
    // Values still sitting in the old rows are written to the old copy first, otherwise the
    // carry-over below would miss them. The rows are then dropped because that copy is about to be
    // replaced.
    FTypeHelper->SaveAll();
    FTypeHelper.reset();
  }
  // Created before the working copy is exchanged, so an unknown type throws while FWorking is
  // still the previous copy.
  std::unique_ptr<TNextInspectorHelperContractFieldDefinitionType> typeHelper =
      CreateContractFieldDefinitionTypeHelper(fieldType);
  std::unique_ptr<TQVSchemaFieldDefinition> next = TQVDataObject::As<TQVSchemaFieldDefinition>(
      TQVSchemaFieldDefinitionFactory::GetClassForFieldType(fieldType).Create());
  if (FWorking) {
    next->GetSchemaFieldTypeID().SetAsInteger(fieldType);
    CarryOverSchemaFieldDefinition(*FWorking, *next);
  } else {
    // The element as it is: the definition's own copy would write its class's type into it.
    next->SetXML(Edited().TQVDataObject::GetXML());
    // Has to follow SetXML, which replaces the element and with it any type set earlier.
    next->GetSchemaFieldTypeID().SetAsInteger(fieldType);
  }
  // The previous copy is destroyed here, which is possible only because the rows bound to it were
  // released above.
  FWorking = std::move(next);
  FTypeHelper = std::move(typeHelper);
  FTypeHelper->BindTo(*this, *FWorking);
}

// Without a list of definitions the name is made from the text alone, with nothing to compare it
// against.
std::string TNextInspectorHelperContractFieldDefinition::GeneratedFieldName(const std::string& displayText) {
  if (!FFieldDefinitions) return MakeSchemaFieldName(displayText);
  // A copy being edited does not clash with the stored definition it was made from.
  const std::string id = Edited().GetSchemaFieldDefinitionID().GetText();
  // Falls back to the edited object when it has no ID or the list does not know it, as with a
  // definition not yet added.
  const TQVSchemaFieldDefinition* self = id.empty() ? nullptr : FFieldDefinitions->FindByID(id);
  return GenerateSchemaFieldName(self ? self : &Edited(), displayText, *FFieldDefinitions);
}

// Reacts to two rows: the type row rebuilds the type section, and the display name row regenerates
// the field name. Other rows are simply accepted.
void TNextInspectorHelperContractFieldDefinition::Edit(TNxInspectorItem* item, bool& accept, const std::string& value) {
  accept = true;
  if (FFieldTypeRow && item == FFieldTypeRow->Item()) {
    const int type = FFieldTypeRow->FindValueByCaption(value);
    // A text that is not one of the type captions leaves the current type and rows as they are.
    if (type < 0) return;
    // The row is given its new value before the callback runs, because HasOptions reads the type
    // from this row. The callback comes after ChangeType so that it sees the new working copy.
    item->SetAsString(value);
    ChangeType(type);
    if (OnTypeChanged) OnTypeChanged();
  } else if (FDisplayNameRow && item == FDisplayNameRow->Item()) {
    FFieldNameRow->Item()->SetAsString(GeneratedFieldName(value));
  }
}

// Saves in two stages. The general rows write to the edited definition and the type rows to the
// working copy; the copy then receives the general values and its XML replaces the edited
// definition's. Changing the order would let one side overwrite the other with old values.
void TNextInspectorHelperContractFieldDefinition::SaveAll() {
  // Closes an editor that is still open, so that the text being typed is in its row before the
  // rows are read.
  if (Inspector()) Inspector()->EndEditing();
  SaveItem(FDisplayNameRow);
  SaveItem(FFieldTypeRow);
  // Read-only to the user, yet its text changes whenever the display name does, so it is saved
  // explicitly.
  if (FFieldNameRow) FFieldNameRow->SaveValue();
  if (!FWorking) return;
  if (FTypeHelper) FTypeHelper->SaveAll();
  TQVSchemaFieldDefinition& edited = Edited();
  // The copy still holds the names it was loaded with. Without this step the SetXML below would
  // undo a new display name: after renaming Price to Cost, the edited definition has Cost, the
  // copy still Price.
  for (const char* name : {"fieldname", "displayname"})
    FWorking->Parser().SetAttribute(name, edited.Parser().GetAttribute(name));
  if (edited.GetSchemaFieldTypeID().HasValue()) {
    FWorking->GetSchemaFieldTypeID().SetAsInteger(edited.GetSchemaFieldTypeID().GetAsInteger());
  } else {
    FWorking->GetSchemaFieldTypeID().Clear();
  }
  edited.SetXML(FWorking->GetXML());
}

// Asks the type row rather than the working copy, so the answer follows what is selected in the
// grid.
bool TNextInspectorHelperContractFieldDefinition::HasOptions() {
  return FFieldTypeRow && IsOptionFieldType(FFieldTypeRow->SelectedType());
}

// Called when the options list was edited, so the default value row offers the new captions and
// drops a deleted option.
void TNextInspectorHelperContractFieldDefinition::OptionsChanged() {
  if (!FTypeHelper) return;
  if (TNextPropertyHelperDefaultValue* row = FTypeHelper->FirstDefaultValueRow()) row->RefreshChoices();
}

// ---- Options frame --------------------------------------------------------------------------

TFrameQVContractFieldDefinitionOptions::TFrameQVContractFieldDefinitionOptions(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameQVContractFieldDefinitionOptions");
  ActionList = new TActionList(this, "ActionList");
  auto* images = new TImageList(this);
  ActionList->SetImages(images);
  ActionAdd = ActionList->AddAction("ActionAdd", OptionsText("&Add"), [this](TAction*) { ActionAddExecute(); });
  ActionEdit = ActionList->AddAction("ActionEdit", OptionsText("&Edit"), [this](TAction*) { ActionEditExecute(); });
  ActionDelete =
      ActionList->AddAction("ActionDelete", OptionsText("&Delete"), [this](TAction*) { ActionDeleteExecute(); });
  ActionMoveUp =
      ActionList->AddAction("ActionMoveUp", OptionsText("Move &Up"), [this](TAction*) { ActionMoveUpExecute(); });
  ActionMoveDown =
      ActionList->AddAction("ActionMoveDown", OptionsText("Move Do&wn"), [this](TAction*) { ActionMoveDownExecute(); });
  const std::pair<TAction*, const char*> glyphs[] = {{ActionAdd, "\xE2\x9C\x9A"},
                                                     {ActionEdit, "\xE2\x9C\x8E"},
                                                     {ActionDelete, "\xE2\x9C\x95"},
                                                     {ActionMoveUp, "\xE2\x86\x91"},
                                                     {ActionMoveDown, "\xE2\x86\x93"}};
  for (const auto& [action, glyph] : glyphs) action->SetImageIndex(images->Add(GlyphIcon(glyph)));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName("ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ToolBar->setIconSize(QSize(16, 16));
  ToolBar->addAction(ActionAdd);
  ToolBar->addAction(ActionEdit);
  ToolBar->addAction(ActionDelete);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionMoveUp);
  ToolBar->addAction(ActionMoveDown);
  layout->addWidget(ToolBar);
  ListView = new TListView(this, "ListView");
  ListView->SetViewStyle(TViewStyle::vsReport);
  ListView->AddColumn(OptionsText("Option"), 200);
  ListView->SetReadOnly(true);
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) {
    // Selection events raised while the list is being refilled are ignored; Fill updates the
    // actions once at the end.
    if (!FFilling && !FDestroying) UpdateActions();
  };
  layout->addWidget(ListView);
  UpdateActions();
}

// Child widgets are deleted by the Qt base class after this body, so the flag marks the frame as
// going away for the selection handler.
TFrameQVContractFieldDefinitionOptions::~TFrameQVContractFieldDefinitionOptions() { FDestroying = true; }

bool TFrameQVContractFieldDefinitionOptions::IsOptionType() const {
  return FDefinition && IsOptionFieldType(DefinitionFieldType(*FDefinition));
}

// Null for a missing item or one without option data, which callers use as their test for nothing
// selected.
TQVSchemaFieldDefinitionOption* TFrameQVContractFieldDefinitionOptions::OptionOf(TListItem* item) const {
  auto* helper = item ? item->DataAs<TListItemHelperSchemaFieldDefinitionOption>() : nullptr;
  return helper ? &helper->Option() : nullptr;
}

// Does not take ownership. Null, or an object that is no field definition, empties and disables
// the list, which is how the inspector detaches the frame before the working copy goes away.
void TFrameQVContractFieldDefinitionOptions::SetDefinition(TQVDataObject* definition) {
  FDefinition = dynamic_cast<TQVSchemaFieldDefinition*>(definition);
  Fill(nullptr);
}

// Rebuilds the list from the definition and reselects the given option, compared by address; null
// selects nothing. The filling flag and the update lock are undone on both the normal and the
// failing path.
void TFrameQVContractFieldDefinitionOptions::Fill(TQVSchemaFieldDefinitionOption* select) {
  FFilling = true;
  ListView->BeginUpdate();
  try {
    ListView->ClearItems();
    ListView->setEnabled(IsOptionType());
    if (IsOptionType()) {
      const std::vector<TQVSchemaFieldDefinitionOption*> options = ListedOptionsInOrder(*FDefinition);
      // Showing the list also writes to the definition: the sort numbers are renewed in the listed
      // order.
      RenumberListedOptions(options);
      for (TQVSchemaFieldDefinitionOption* option : options) {
        TListItem* item = ListView->AddItem(option->GetOptionValue().GetAsString());
        item->SetImageIndex(0);
        item->SetData(std::make_shared<TListItemHelperSchemaFieldDefinitionOption>(*option));
        if (option == select) item->SetSelected(true);
      }
    }
  } catch (...) {
    ListView->EndUpdate();
    FFilling = false;
    throw;
  }
  ListView->EndUpdate();
  FFilling = false;
  UpdateActions();
}

void TFrameQVContractFieldDefinitionOptions::UpdateActions() {
  const bool options = IsOptionType();
  const int selected = ListView->SelectedCount();
  const int index = ListView->ItemIndex();
  ActionAdd->SetEnabled(options);
  ActionEdit->SetEnabled(options && selected == 1);
  ActionDelete->SetEnabled(options && selected > 0);
  ActionMoveUp->SetEnabled(options && selected == 1 && index > 0);
  // With three items and the last one selected, index 2 is not below 2, so moving down is off
  // while moving up is on. Moving needs exactly one selected item.
  ActionMoveDown->SetEnabled(options && selected == 1 && index >= 0 && index < ListView->ItemCount() - 1);
}

// OnChange reaches the inspector frame, which has the default value row refreshed.
void TFrameQVContractFieldDefinitionOptions::Changed() {
  UpdateActions();
  if (OnChange) OnChange(this);
}

void TFrameQVContractFieldDefinitionOptions::ActionAddExecute() {
  if (!IsOptionType()) return;
  std::string text;
  // The option is created only after the prompt is confirmed, so cancelling leaves the definition
  // unchanged.
  if (!InputQuery(OptionsText(SEditCaption), OptionsText(SEditPrompt), text)) return;
  TQVSchemaFieldDefinitionOption& option = FDefinition->AddOption();
  option.GetOptionValue().SetAsString(text);
  Fill(&option);
  Changed();
}

void TFrameQVContractFieldDefinitionOptions::ActionEditExecute() {
  TListItem* item = ListView->Selected();
  TQVSchemaFieldDefinitionOption* option = OptionOf(item);
  if (!option) return;
  std::string text = item->Caption();
  if (!InputQuery(OptionsText(SEditCaption), OptionsText(SEditPrompt), text)) return;
  option->GetOptionValue().SetAsString(text);
  // The order does not change, so the caption is updated in place and the selection survives
  // without a refill.
  item->SetCaption(text);
  Changed();
}

void TFrameQVContractFieldDefinitionOptions::ActionDeleteExecute() {
  TQVSchemaFieldDefinitionOption* option = OptionOf(ListView->Selected());
  if (!option) return;
  if (MessageDlg(OptionsText(SPromptDelete), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) !=
      mrOk)
    return;
  DeleteDefinitionOption(*FDefinition, *option);
  // The list item still refers to the deleted option, so the list must be rebuilt before anything
  // reads it.
  Fill(nullptr);
  Changed();
}

// Moves the selected option by one place, with -1 for up and 1 for down. A move past either end,
// or with nothing selected, does nothing.
void TFrameQVContractFieldDefinitionOptions::Move(int delta) {
  const int index = ListView->ItemIndex();
  const int other = index + delta;
  if (index < 0 || other < 0 || other >= ListView->ItemCount()) return;
  std::vector<TQVSchemaFieldDefinitionOption*> options;
  for (int i = 0; i < ListView->ItemCount(); ++i) options.push_back(OptionOf(ListView->Items(i)));
  // The exchange below adds delta to one number and subtracts it from the other, which is a true
  // swap only if neighbours differ by one. Moving up from 3 next to 2 gives 3 - 1 = 2 and 2 + 1 =
  // 3. Renumbering first removes gaps and duplicates.
  RenumberListedOptions(options);
  TQVSchemaFieldDefinitionOption* moved = options[static_cast<size_t>(index)];
  TQVSchemaFieldDefinitionOption* neighbour = options[static_cast<size_t>(other)];
  moved->GetSortOrder().SetAsInteger(moved->GetSortOrder().GetAsInteger() + delta);
  neighbour->GetSortOrder().SetAsInteger(neighbour->GetSortOrder().GetAsInteger() - delta);
  // Refilling reads the options back in their new order and keeps the moved one selected, so the
  // command can be repeated.
  Fill(moved);
  Changed();
}

void TFrameQVContractFieldDefinitionOptions::ActionMoveUpExecute() { Move(-1); }
void TFrameQVContractFieldDefinitionOptions::ActionMoveDownExecute() { Move(1); }

std::vector<std::string> TFrameQVContractFieldDefinitionOptions::Captions() const {
  std::vector<std::string> result;
  for (int i = 0; i < ListView->ItemCount(); ++i) result.push_back(ListView->Items(i)->Caption());
  return result;
}

// ---- Inspector frame ------------------------------------------------------------------------

TFrameQVContractInspector::TFrameQVContractInspector(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameQVContractInspector");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  NextInspector = new TNextInspector(this);
  NextInspector->setObjectName("NextInspector");
  NextInspector->setColumnWidth(0, 250);
  NextInspector->OnEdit = [this](TNextInspector* sender, TNxInspectorItem* item, bool& accept,
                                 const std::string& value) { NextInspectorEdit(sender, item, accept, value); };
  layout->addWidget(NextInspector, 1);

  PanelOptions = new QWidget(this);
  PanelOptions->setObjectName("PanelOptions");
  PanelOptions->setFixedHeight(177);
  auto* options = new QVBoxLayout(PanelOptions);
  options->setContentsMargins(0, 0, 0, 0);
  options->setSpacing(0);
  auto* caption = new QLabel(QString::fromStdString(TranslatedText("Options")), PanelOptions);
  caption->setObjectName("LabelOptions");
  caption->setContentsMargins(4, 2, 4, 2);
  options->addWidget(caption);
  FrameOptions = new TFrameQVContractFieldDefinitionOptions(PanelOptions);
  FrameOptions->OnChange = [this](QObject*) {
    // The list can change while no helper is bound, hence the test.
    if (FHelper) FHelper->OptionsChanged();
  };
  options->addWidget(FrameOptions);
  layout->addWidget(PanelOptions);
  PanelOptions->setVisible(false);
}

TFrameQVContractInspector::~TFrameQVContractInspector() {
  // The options frame points into the working copy owned by the helper, so it is detached before
  // the helper is destroyed.
  FrameOptions->SetDefinition(nullptr);
  FHelper.reset();
}

// Chooses the helper by the object's class and leaves the rest to BindHelper. Edits not yet saved
// through SaveAll are dropped with the old helper.
void TFrameQVContractInspector::Bind(TQVDataObject& dataObject) {
  FHelper.reset();
  FrameOptions->SetDefinition(nullptr);
  std::unique_ptr<TNextInspectorHelperContractInspector> helper;
  if (dynamic_cast<TQVSchemaFieldDefinition*>(&dataObject)) {
    helper = std::make_unique<TNextInspectorHelperContractFieldDefinition>();
  } else if (dynamic_cast<TQVSchemaPage*>(&dataObject)) {
    helper = std::make_unique<TNextInspectorHelperSchemaPage>();
  } else if (dynamic_cast<TQVSchema*>(&dataObject)) {
    helper = std::make_unique<TNextInspectorHelperSchema>();
  } else {
    // No helper is bound at this point, so this hides the options panel left from the previous
    // object before the error is raised.
    UpdateOptionsPanel();
    throw EQuarnelError(SUnknownDataObject);
  }
  BindHelper(std::move(helper), dataObject);
}

// Takes ownership of the helper but not of the data object, which must outlive the binding.
// Callers that pass updateOptions as false leave the options panel as it is.
void TFrameQVContractInspector::BindHelper(std::unique_ptr<TNextInspectorHelperContractInspector> helper,
                                           TQVDataObject& dataObject, bool updateOptions) {
  FHelper.reset();
  FrameOptions->SetDefinition(nullptr);
  helper->SetFieldDefinitions(FieldDefinitions);
  FHelper = std::move(helper);
  FHelper->Bind(NextInspector, dataObject);
  if (updateOptions) UpdateOptionsPanel();
  // Cleared last, so that edits raised while the rows were being built do not count as the user's.
  FModified = false;
}

TNextInspectorHelperContractFieldDefinition* TFrameQVContractInspector::EditFieldDefinition(
    TQVSchemaFieldDefinition& definition) {
  Bind(definition);
  // Bind has either created exactly this helper class for a field definition or thrown, so the
  // cast holds. The returned pointer belongs to the frame and ends with the next Bind.
  auto* helper = static_cast<TNextInspectorHelperContractFieldDefinition*>(FHelper.get());
  helper->SetFieldDefinitions(FieldDefinitions);
  // Set after Bind, since building the rows does not call it. It shows or hides the options panel
  // when the user picks another type, and hands over the new working copy.
  helper->OnTypeChanged = [this] { UpdateOptionsPanel(); };
  return helper;
}

void TFrameQVContractInspector::UpdateOptionsPanel() {
  const bool visible = FHelper && FHelper->HasOptions();
  PanelOptions->setVisible(visible);
  // The frame gets the working copy, not the edited definition, so option changes also wait for
  // SaveAll.
  if (visible) FrameOptions->SetDefinition(FHelper->WorkingDefinition());
}

// In Qt isHidden reports only an explicit hide, so this is right even while the window itself is
// not yet shown, when isVisible would be false.
bool TFrameQVContractInspector::OptionsVisible() const { return !PanelOptions->isHidden(); }

void TFrameQVContractInspector::SaveAll() {
  if (!FHelper) return;
  FHelper->SaveAll();
  // Reached only if saving succeeded; an exception leaves the modified flag as it was.
  FModified = false;
}

void TFrameQVContractInspector::FocusInspector() { NextInspector->setFocus(); }

void TFrameQVContractInspector::NextInspectorEdit(TNextInspector*, TNxInspectorItem* item, bool& accept,
                                                  const std::string& value) {
  // Helpers set the text of rows while handling an edit, which can raise another edit. The flag
  // makes such nested calls return at once, so a type change is not handled twice.
  if (FInEdit || !FHelper) return;
  FInEdit = true;
  try {
    FHelper->Edit(item, accept, value);
  } catch (...) {
    FInEdit = false;
    // The edit may have taken partial effect before it failed, so the frame counts as modified
    // here too. The guard is released first, otherwise every later edit would be ignored.
    FModified = true;
    throw;
  }
  FInEdit = false;
  FModified = true;
}
