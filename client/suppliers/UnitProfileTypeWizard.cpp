/*
 * Holds the type element being edited in FType and turns it into page fields and back. Load comes
 * first, then SetupTriggers, which creates the objects that Company and Definitions dereference.
 * Triggers are edited on a stand-alone company and reach the type only when TypeXml copies them
 * into FType. SchemaToSend is independent of that state and builds the schema element from its
 * arguments.
 */
#include "client/suppliers/UnitProfileTypeWizard.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string TypeWizardText(const char* literal) { return Translate(ProfileTypeWizardTextNamespace, literal); }

}  // namespace

TProfileTypeWizard::TProfileTypeWizard() = default;
TProfileTypeWizard::~TProfileTypeWizard() = default;

void TProfileTypeWizard::Load(const std::string& typeXml, const TXMLNode& existingTypes) {
  FType = LoadXML(typeXml);
  EnsureQnSelection(FType);
  // May be empty, in which case Validate skips the duplicate check.
  FExistingTypes = existingTypes;
  if (FExistingTypes) EnsureQnSelection(FExistingTypes);
}

TProfileTypeFields TProfileTypeWizard::Fields() const {
  TProfileTypeFields fields;
  if (!FType) return fields;
  fields.Name = FType.GetAttribute("name");
  fields.Description = FType.GetAttribute("description");
  fields.LockUponSubmission = FType.GetAttribute("lockuponsubmission") == "1";
  // A missing autonumber counts as true, unlike the other two flags. The XML from NewTypeXml
  // therefore gives AutoNumber and Required true, LockUponSubmission false and an empty name.
  fields.AutoNumber = FType.GetAttribute("autonumber") != "0";
  fields.Required = FType.GetAttribute("isrequired") == "1";
  return fields;
}

void TProfileTypeWizard::Validate(int page, const std::string& name) const {
  if (page == 0 && name.empty())
    throw EProfileTypeNameError(Format(TypeWizardText(SProfileTypeErrorFieldName), {TypeWizardText(SProfileTypeArrayFieldName)}));
  // An unchanged name is not looked up, since the type would otherwise find itself among the
  // existing ones. Unlike the blank check, this runs on each page. The literal helper lets a name
  // contain quotes without breaking the query.
  if (FType && name != FType.GetAttribute("name") && FExistingTypes &&
      FExistingTypes.SelectSingleNode("qn:schemas[not(@deleted) and @name = " + XPathStringLiteral(name) + "]"))
    throw EProfileTypeNameError(TypeWizardText(SProfileTypeErrorDuplicateName));
}

std::string TProfileTypeWizard::Caption(int page, int pageCount) {
  // Pages count from 0 but are shown from 1: page 0 of 3 reads "Step 1 of 3".
  return Format(TypeWizardText(SProfileTypeWindowCaption), {page + 1, pageCount});
}

void TProfileTypeWizard::SetupTriggers(const std::function<void(TQVDataObject&)>& request) {
  FCompany = TQVCompany::Create();
  FProfileTriggers = TQVCompanyProfileTriggers::Create();
  const std::string schemaId = FType ? FType.GetAttribute("schemaid") : std::string();
  // The id is set before the request because the object passed to request has to say which
  // schema's triggers are wanted.
  FProfileTriggers->GetSchemaID().SetAsString(schemaId);
  int id = 0;
  // A new type carries a GUID: it has no triggers on the service yet.
  if (TryStrToInt(schemaId, id) && id != 0 && request) request(*FProfileTriggers);
  TQVCompanyTriggerList& triggers = FProfileTriggers->GetList();
  // The pages work on these copies, and TypeXml reads them back from FCompany, not from
  // FProfileTriggers.
  for (int i = 0; i < triggers.Count(); ++i) FCompany->GetTriggers().CopyTrigger(triggers.GetItem(i));
  FDefinitions = TQVSchemaFieldDefinitions::Create();
  FDefinitions->GetSchemaTypeID().SetAsInteger(1);
  if (request) request(*FDefinitions);
}

void TProfileTypeWizard::TriggerCreated(TQVCompanyTrigger& trigger) const {
  // For a new type this is the temporary id, which ApplyType in the administration later replaces
  // in the triggers too.
  if (FType) trigger.GetSchemaID().SetAsString(FType.GetAttribute("schemaid"));
}

std::string TProfileTypeWizard::SchemaToSend(const std::string& schemaXml, const std::string& schemaId,
                                             const std::string& subdomainId, const TProfileTypeFields& fields,
                                             bool modified) {
  // Works on a parsed copy, and SetAttribute takes the raw text, so names with quotes or
  // ampersands need no encoding beforehand.
  const TXMLNode schema = LoadXML(schemaXml);
  schema.SetAttribute("schemaid", schemaId);
  schema.SetAttribute("subdomainid", subdomainId);
  schema.SetAttribute("schematypeid", "1");
  schema.SetAttribute("name", fields.Name);
  schema.SetAttribute("description", fields.Description);
  schema.SetAttribute("isrequired", fields.Required ? "1" : "0");
  schema.SetAttribute("autonumber", fields.AutoNumber ? "1" : "0");
  // When modified is false, a mark already present in schemaXml stays.
  if (modified) schema.SetAttribute("modified", "true");
  schema.SetAttribute("lockuponsubmission", fields.LockUponSubmission ? "1" : "0");
  return schema.Xml();
}

// Needs a loaded type and changes it in place. Of the fields only name and description are written
// here; the three flags go into the element that SchemaToSend builds.
std::string TProfileTypeWizard::TypeXml(const TProfileTypeFields& fields, const std::string& schemaId,
                                        bool& expiredTimes) {
  expiredTimes = false;
  FType.SetAttribute("name", fields.Name);
  FType.SetAttribute("description", fields.Description);
  // An id already there wins, even a temporary one, so that the type and its triggers still agree
  // when ApplyType exchanges both.
  if (!FType.HasAttribute("schemaid")) FType.SetAttribute("schemaid", schemaId);
  std::unique_ptr<TQVCompanyProfileTriggers> result = TQVCompanyProfileTriggers::Create();
  result->GetSchemaID().SetAsString(FType.GetAttribute("schemaid"));
  if (FCompany) {
    TQVCompanyTriggerList& triggers = FCompany->GetTriggers().GetList();
    for (int i = 0; i < triggers.Count(); ++i) {
      TQVCompanyTrigger& trigger = triggers.GetItem(i);
      result->CopyTrigger(trigger);
      TQVCompanyTriggerTimeList& times = trigger.GetTimes().GetList();
      // One changed time that is not deleted is enough. Whether it lies in the past is not checked
      // here.
      for (int t = 0; t < times.Count(); ++t)
        if (times.GetItem(t).IsModified() && !times.GetItem(t).GetIsDeleted().GetAsBoolean()) expiredTimes = true;
    }
  }
  // Old trigger elements go first, so calling this again leaves one set and not two. If
  // SetupTriggers never ran, the set written is one without copied triggers.
  for (const TXMLNode& old : FType.SelectNodes("qn:companyprofiletriggers")) FType.RemoveChild(old);
  const TXMLNode triggers = LoadXML(result->GetXML());
  // The triggers were parsed into another document, and a DOM node has to be imported before it
  // can be appended to this one.
  FType.AppendChild(FType.OwnerDocument().ImportNode(triggers, true));
  return FType.Xml();
}
