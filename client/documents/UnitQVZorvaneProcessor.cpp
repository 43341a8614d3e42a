/*
 * Builds and reads merge-field sets and ties them to the stored e-mails that carry them as text.
 * Child objects are created on first use and cached, and ClearCache drops them. An e-mail parses
 * its fieldxml into a separate field processor when that is first asked for, callers edit the
 * processor, and GetXML turns it back into text before the e-mail itself is written out. The
 * Validate methods raise on the first missing value and otherwise return true.
 */
#include "client/documents/UnitQVZorvaneProcessor.h"

const TQVDataObjectClass TQVZorvaneProcessorParameter::ClassInfo =
    TQVDataObjectClass::Of<TQVZorvaneProcessorParameter>("TQVZorvaneProcessorParameter").WithElementName("zv:parameter");
// The item class defined above must stay there: within one source file static objects are
// initialized in the order of their definition.
const TQVDataObjectListClass TQVZorvaneProcessorParameterList::ClassInfo =
    TQVDataObjectListClass::Of<TQVZorvaneProcessorParameterList>("TQVZorvaneProcessorParameterList")
        .WithItemClass(TQVZorvaneProcessorParameter::ClassInfo);
const TQVDataObjectClass TQVZorvaneProcessorParameters::ClassInfo =
    TQVDataObjectClass::Of<TQVZorvaneProcessorParameters>("TQVZorvaneProcessorParameters")
        .WithElementName("zv:parameters")
        .WithList(TQVZorvaneProcessorParameterList::ClassInfo, "zv:parameter");
const TQVDataObjectClass TQVZorvaneProcessorValueOf::ClassInfo =
    TQVDataObjectClass::Of<TQVZorvaneProcessorValueOf>("TQVZorvaneProcessorValueOf").WithElementName("zv:value-of");
const TQVDataObjectClass TQVZorvaneProcessorField::ClassInfo =
    TQVDataObjectClass::Of<TQVZorvaneProcessorField>("TQVZorvaneProcessorField").WithElementName("zv:field");
const TQVDataObjectListClass TQVZorvaneProcessorFieldList::ClassInfo =
    TQVDataObjectListClass::Of<TQVZorvaneProcessorFieldList>("TQVZorvaneProcessorFieldList")
        .WithItemClass(TQVZorvaneProcessorField::ClassInfo);
const TQVDataObjectClass TQVZorvaneProcessorFields::ClassInfo =
    TQVDataObjectClass::Of<TQVZorvaneProcessorFields>("TQVZorvaneProcessorFields")
        .WithElementName("zv:fields")
        .WithList(TQVZorvaneProcessorFieldList::ClassInfo, "zv:field");
const TQVDataObjectClass TQVZorvaneProcessor::ClassInfo =
    TQVDataObjectClass::Of<TQVZorvaneProcessor>("TQVZorvaneProcessor").WithElementName("zv:processor");

// Has no element name of its own; the e-mail and the template below each supply theirs.
const TQVDataObjectClass TQVEmailDocumentBase::ClassInfo =
    TQVDataObjectClass::Of<TQVEmailDocumentBase>("TQVEmailDocumentBase");
const TQVDataObjectClass TQVEmailDocument::ClassInfo =
    TQVDataObjectClass::Of<TQVEmailDocument>("TQVEmailDocument").WithElementName("qn:emaildocument");
const TQVDataObjectClass TQVEmailTemplate::ClassInfo =
    TQVDataObjectClass::Of<TQVEmailTemplate>("TQVEmailTemplate").WithElementName("qn:emailtemplate");
const TQVDataObjectClass TQVEmailGlobalField::ClassInfo =
    TQVDataObjectClass::Of<TQVEmailGlobalField>("TQVEmailGlobalField").WithElementName("qn:emailglobalfield");
const TQVDataObjectListClass TQVEmailGlobalFieldList::ClassInfo =
    TQVDataObjectListClass::Of<TQVEmailGlobalFieldList>("TQVEmailGlobalFieldList")
        .WithItemClass(TQVEmailGlobalField::ClassInfo);
const TQVDataObjectClass TQVEmailGlobalFields::ClassInfo =
    TQVDataObjectClass::Of<TQVEmailGlobalFields>("TQVEmailGlobalFields")
        .WithElementName("qn:emailglobalfields")
        .WithList(TQVEmailGlobalFieldList::ClassInfo, "qn:emailglobalfield");

TQVZorvaneProcessorParameter& TQVZorvaneProcessorParameters::AddParameter(std::string_view name) {
  auto item = TQVZorvaneProcessorParameter::CreateNewChild(*this);
  // The reference is taken before item gives up the object to the list, and the name is then set
  // through it.
  TQVZorvaneProcessorParameter& result = *item;
  AddItem(std::move(item));
  result.GetName().SetAsString(name);
  return result;
}

// AddField("City", "Address", "n", "@city") puts City and Address on the zv:field, and n and @city
// on its zv:value-of. No search for an existing name is made.
TQVZorvaneProcessorField& TQVZorvaneProcessorFields::AddField(std::string_view name, std::string_view group,
                                                              std::string_view node, std::string_view select) {
  auto item = TQVZorvaneProcessorField::CreateNewChild(*this);
  TQVZorvaneProcessorField& result = *item;
  AddItem(std::move(item));
  result.GetName().SetAsString(name);
  result.GetGroup().SetAsString(group);
  // The first GetValueOf call creates the child object; the second one reuses it.
  result.GetValueOf().GetNode().SetAsString(node);
  result.GetValueOf().GetSelect().SetAsString(select);
  return result;
}

void TQVZorvaneProcessorField::ClearCache() {
  inherited::ClearCache();
  // The cached child is dropped together with the base cache, so the next GetValueOf makes a new
  // object instead of returning one from before the reset.
  FValueOf.reset();
}

TQVZorvaneProcessorValueOf& TQVZorvaneProcessorField::GetValueOf() {
  if (!FValueOf) FValueOf = TQVZorvaneProcessorValueOf::CreateChild(*this);
  return *FValueOf;
}

// Both containers go together, and references to them or to their items must not be used
// afterwards.
void TQVZorvaneProcessor::ClearCache() {
  inherited::ClearCache();
  FParameters.reset();
  FFields.reset();
}

TQVZorvaneProcessorParameters& TQVZorvaneProcessor::GetParameters() {
  if (!FParameters) FParameters = TQVZorvaneProcessorParameters::CreateChild(*this);
  return *FParameters;
}

TQVZorvaneProcessorFields& TQVZorvaneProcessor::GetFields() {
  if (!FFields) FFields = TQVZorvaneProcessorFields::CreateChild(*this);
  return *FFields;
}

void TQVEmailDocumentBase::ClearCache() {
  inherited::ClearCache();
  // Nothing is written to fieldxml here: edits in the field set that no GetXML call has stored yet
  // are lost.
  FFieldProcessor.reset();
}

std::string TQVEmailDocumentBase::GetXML() const {
  // If the field set was never opened, fieldxml goes out just as it stands, without being parsed
  // or rewritten.
  if (FFieldProcessor) {
    // GetFieldXML is not const, hence the cast. Although declared const, this method changes the
    // fieldxml property.
    auto& self = const_cast<TQVEmailDocumentBase&>(*this);
    self.GetFieldXML().SetAsString(FFieldProcessor->GetXML());
  }
  return inherited::GetXML();
}

// The subject is tested first, so an e-mail lacking both values reports only the subject. The
// field set is not checked.
bool TQVEmailDocumentBase::Validate() {
  if (!GetSubject().HasValue()) throw EQVDocumentsError(Translate(SErrorNoSubject));
  if (!GetBody().HasValue()) throw EQVDocumentsError(Translate(SErrorNoBody));
  return true;
}

TQVZorvaneProcessor& TQVEmailDocumentBase::GetFieldProcessor() {
  if (!FFieldProcessor) {
    // Filled as a local first: if SetXML raises, FFieldProcessor stays empty, so a later GetXML
    // does not replace the stored text with a half-loaded set, and the next call here tries again.
    auto processor = TQVZorvaneProcessor::Create();
    // Without a stored text the set starts out new instead of parsing an empty text.
    if (GetFieldXML().HasValue()) processor->SetXML(GetFieldXML().GetAsString());
    FFieldProcessor = std::move(processor);
  }
  return *FFieldProcessor;
}

// Stops at the first missing value, in the order application type, application ID, name.
bool TQVEmailGlobalField::Validate() {
  if (!GetApplicationTypeID().HasValue()) throw EQVDocumentsError(Translate(SErrorNoApplicationTypeID));
  if (!GetApplicationID().HasValue()) throw EQVDocumentsError(Translate(SErrorNoApplicationID));
  if (!GetName().HasValue()) throw EQVDocumentsError(Translate(SErrorNoName));
  return true;
}
