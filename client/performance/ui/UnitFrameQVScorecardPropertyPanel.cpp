/*
 * Builds the rows of a property grid with a helper chosen by the class of the object shown, and
 * hosts that grid in a frame. The Show methods end in Bind, which drops the previous helper and
 * its rows, wires the edit callback, passes on the opt-out lock and binds the new helper. An
 * edited row sets the modified flag; SaveAll has the helper write the rows back and clears it. The
 * lock is copied during Bind, so it has to be set on the frame before an object is shown.
 */
#include "client/performance/ui/UnitFrameQVScorecardPropertyPanel.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "platform/ui/UnitTranslationHook.h"

namespace {

std::string Text(const char* literal) { return UiTranslateText(SInspectorNamespace, literal); }

// The untranslated caption the placed-field helper looks for.
std::string UntranslatedCaption(const char* literal) {
  // For "_CAllowOptOut|Allow opt-out" the bar is at index 13, so the result is "Allow opt-out"; a
  // literal without a bar comes back whole.
  const std::string text(literal);
  const size_t bar = text.find('|');
  return bar == std::string::npos ? text : text.substr(bar + 1);
}

}  // namespace

// ---- Definition rows ---------------------------------------------------------------------------------

const TQVDataObjectClass& TNextInspectorHelperInputMetricDefinition::DataObjectClass() const {
  return TQVSchemaFieldDefinition::ClassInfo;
}

// For a placed metric the bound object is the schema field, so the rows take their definition from
// FRowsDefinition. In the other helpers that pointer stays null and the bound object must itself
// be a definition.
TQVSchemaFieldDefinition& TNextInspectorHelperInputMetricDefinition::Definition() {
  if (FRowsDefinition) return *FRowsDefinition;
  return *dynamic_cast<TQVSchemaFieldDefinition*>(DataObject());
}

void TNextInspectorHelperInputMetricDefinition::BuildItems() {
  BeginUpdate();
  try {
    Clear();
    AddDisplayProperties(FOptOutLocked);
    AddAdditionalProperties();
  } catch (...) {
    // Closes the BeginUpdate above when a row fails to build, before the error goes on to the
    // caller.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TNextInspectorHelperInputMetricDefinition::AddDisplayProperties(bool optOutLocked) {
  TQVSchemaFieldDefinition& definition = Definition();
  TNextPropertyHelperSection* section = AddSection(Text(SCaptionDisplayProperties));
  AddProperty(section, Text(SCaptionName), &TNextPropertyHelperString::ClassInfo, definition.GetFieldName());
  AddProperty(section, Text(SCaptionPrompt), &TNextPropertyHelperHTML::ClassInfo, definition.GetDisplayName());
  AddProperty(section, Text(SCaptionOptionalTextComment), &TNextPropertyHelperBoolean::ClassInfo,
              definition.GetAllowComment());
  // Written to the definition before the row is created, so the row starts from the forced value.
  // Showing a definition under the lock therefore changes it even if the user edits nothing.
  if (optOutLocked) definition.GetIsRequiredForSchemaType().SetAsBoolean(false);
  // The row shows the opposite of the stored flag: required = false appears as opt-out allowed =
  // true.
  TNextPropertyHelper* optOut = AddProperty(section, Text(SCaptionAllowOptOut),
                                            &TNextPropertyHelperBooleanReverse::ClassInfo,
                                            definition.GetIsRequiredForSchemaType());
  if (optOutLocked) {
    optOut->SetReadOnly(true);
    optOut->SetEnabled(false);
    optOut->SaveValue();
  }
}

const TQVDataObjectClass& TNextInspectorHelperInputMetricDefinitionNumeric::DataObjectClass() const {
  return TQVNumericSchemaFieldDefinition::ClassInfo;
}

void TNextInspectorHelperInputMetricDefinitionNumeric::AddAdditionalProperties() {
  TQVSchemaFieldDefinition& definition = Definition();
  TNextPropertyHelperSection* section = AddSection(Text(SCaptionAdditionalProperties));
  // AddProperty returns the base helper type, and the upper limit of 8 digits can only be set on a
  // numeric one.
  auto* digits = dynamic_cast<TNextPropertyHelperNumeric*>(AddProperty(
      section, Text(SCaptionSignificantDigits), &TNextPropertyHelperInteger::ClassInfo, definition.GetSignificantDigits()));
  if (digits) digits->SetMaximum(8);
  AddProperty(section, Text(SCaptionMinValue), &TNextPropertyHelperFloat::ClassInfo, definition.GetMinimum());
  AddProperty(section, Text(SCaptionMaxValue), &TNextPropertyHelperFloat::ClassInfo, definition.GetMaximum());
  AddProperty(section, Text(SCaptionMinTargetScore), &TNextPropertyHelperFloat::ClassInfo,
              definition.GetMinimumTarget());
  AddProperty(section, Text(SCaptionMaxTargetScore), &TNextPropertyHelperFloat::ClassInfo,
              definition.GetMaximumTarget());
  AddProperty(section, Text(SCaptionPrefix), &TNextPropertyHelperString::ClassInfo, definition.GetPrefix());
  AddProperty(section, Text(SCaptionSuffix), &TNextPropertyHelperString::ClassInfo, definition.GetSuffix());
}

// ---- Section -----------------------------------------------------------------------------------------

const TQVDataObjectClass& TNextInspectorHelperScorecardSection::DataObjectClass() const {
  return TQVSchemaPage::ClassInfo;
}

void TNextInspectorHelperScorecardSection::BuildItems() {
  BeginUpdate();
  try {
    Clear();
    auto& page = *dynamic_cast<TQVSchemaPage*>(DataObject());
    TNextPropertyHelperSection* section = AddSection(Text(SCaptionSectionDisplayProperties));
    AddProperty(section, Text(SCaptionSectionName), &TNextPropertyHelperString::ClassInfo, page.GetName());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- Placed metric -----------------------------------------------------------------------------------

const TQVDataObjectClass& TNextInspectorHelperInputMetric::DataObjectClass() const {
  return TQVSchemaField::ClassInfo;
}

void TNextInspectorHelperInputMetric::BuildItems() {
  BeginUpdate();
  try {
    Clear();
    auto& field = *dynamic_cast<TQVSchemaField*>(DataObject());
    // Without a definition the grid stays empty. This return skips the EndUpdate at the bottom, so
    // the update is closed here.
    if (!FDefinition) {
      EndUpdate();
      return;
    }
    // The definition's rows, bound to the definition itself and read-only.
    FRowsDefinition = FDefinition;
    // Passed as false because the definition's opt-out row is replaced further down, and the lock
    // is applied to the replacement instead.
    AddDisplayProperties(false);
    // This helper inherits the numeric rows whatever the metric is, so the definition's own class
    // decides whether they are added.
    if (dynamic_cast<TQVNumericSchemaFieldDefinition*>(FDefinition)) AddAdditionalProperties();
    // Has to run before the two replacements: they put in rows bound to the placed field, which
    // must remain editable while the definition's rows are not.
    DisableAll();
    ReplaceProperty(FDefinition->GetAllowComment(), field.GetAllowComment(), &TNextPropertyHelperBoolean::ClassInfo);
    TNextPropertyHelper* optOut = ReplaceProperty(FDefinition->GetIsRequiredForSchemaType(), field.GetIsRequired(),
                                                  &TNextPropertyHelperBooleanReverse::ClassInfo);
    if (FOptOutLocked && optOut) {
      FDefinition->GetIsRequiredForSchemaType().SetAsBoolean(false);
      // Found by its untranslated caption: with a translation in force the row stays as it is.
      if (optOut->Item()->Caption() == UntranslatedCaption(SCaptionAllowOptOut)) {
        // True on this reversed row stands for "not required", matching the flag just set on the
        // definition.
        optOut->Item()->SetAsBoolean(true);
        optOut->SetReadOnly(true);
        optOut->SetEnabled(false);
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// ---- Factory -----------------------------------------------------------------------------------------

std::unique_ptr<TNextInspectorHelper> TNextInspectorHelperScorecardFactory::CreateHelperFor(TQVDataObject* object) {
  // The numeric class is tested first because a numeric definition also passes the next cast and
  // would lose its additional rows. A null object fails each cast and gets the plain helper.
  if (dynamic_cast<TQVNumericSchemaFieldDefinition*>(object))
    return std::make_unique<TNextInspectorHelperInputMetricDefinitionNumeric>();
  if (dynamic_cast<TQVSchemaFieldDefinition*>(object)) return std::make_unique<TNextInspectorHelperInputMetricDefinition>();
  if (dynamic_cast<TQVSchemaPage*>(object)) return std::make_unique<TNextInspectorHelperScorecardSection>();
  if (dynamic_cast<TQVSchemaField*>(object)) return std::make_unique<TNextInspectorHelperInputMetric>();
  return std::make_unique<TNextInspectorHelper>();
}

// ---- The frame ---------------------------------------------------------------------------------------

TFrameQVScorecardInspector::TFrameQVScorecardInspector(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameQVScorecardInspector");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  NextInspector = new TNextInspector(this, "NextInspector");
  // The splitter between captions and values.
  NextInspector->header()->resizeSection(0, 250);
  layout->addWidget(NextInspector);
}

// The helper works on the inspector, so it is released while that child widget still exists; Qt
// deletes the children later, in the base destructor.
TFrameQVScorecardInspector::~TFrameQVScorecardInspector() { FHelper.reset(); }

void TFrameQVScorecardInspector::ShowSection(TQVSchemaPage* page) { Show(page); }
void TFrameQVScorecardInspector::ShowDefinition(TQVSchemaFieldDefinition* definition) { Show(definition); }
void TFrameQVScorecardInspector::ShowSchema(TQVDataObject* schema) { Show(schema); }

void TFrameQVScorecardInspector::Bind(std::unique_ptr<TNextInspectorHelper> helper, TQVDataObject* object) {
  // The old helper goes before the rows it built are cleared, and the new one is installed only on
  // an empty grid.
  FHelper.reset();
  NextInspector->ClearItems();
  FHelper = std::move(helper);
  FHelper->OnItemEdited = [this](TNxInspectorItem*) { FlagModified(); };
  // BuildItems reads the lock, so it is handed over before binding. The cast also matches the
  // numeric and placed-metric helpers, which derive from this class; a later SetOptOutLocked on
  // the frame does not reach the current helper.
  if (auto* definitionHelper = dynamic_cast<TNextInspectorHelperInputMetricDefinition*>(FHelper.get()))
    definitionHelper->SetOptOutLocked(FOptOutLocked);
  if (object)
    FHelper->Bind(NextInspector, *object);
  else
    FHelper->SetInspector(NextInspector);
  // Cleared last, so edit notifications raised while the rows are being filled do not count as
  // changes by the user.
  FModified = false;
}

void TFrameQVScorecardInspector::Show(TQVDataObject* object) {
  Bind(TNextInspectorHelperScorecardFactory::CreateHelperFor(object), object);
}

// Bypasses the factory because the helper needs its definition before it is bound. Passing a
// schema field to Show instead gives a helper without a definition, and so no rows.
void TFrameQVScorecardInspector::ShowPlacedField(TQVSchemaField* field, TQVSchemaFieldDefinition* definition) {
  auto helper = std::make_unique<TNextInspectorHelperInputMetric>();
  helper->SetDefinition(definition);
  Bind(std::move(helper), field);
}

void TFrameQVScorecardInspector::SaveAll() {
  if (FHelper) FHelper->SaveAll();
  FModified = false;
}
