/*
 * Models the triggers attached to a contract or contract type, with their times, recipients, email
 * document and check-list values. A list picks the concrete trigger class from the
 * contracttriggertypeid of the node, and GetXML writes that kind back from the class. Child
 * objects are built on first request, receive the ids that link them to their trigger, and live
 * until ClearCache. Validation runs from the list through the concrete class to the shared trigger
 * rules, mostly reporting problems by exception. CopyContractTypeTriggers uses the same add
 * methods to recreate a type's triggers on a contract.
 */
#include "client/contracts/UnitQVContractTriggers.h"

#include <initializer_list>

#include "platform/rtl/Exceptions.h"

namespace {
using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;

// The attribute's text, copied only when the source has one.
void CopyAttributesWhenSet(TQVDataObject& target, const TQVDataObject& source, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const std::string value = source.Parser().GetAttribute(name);
    // Missing and empty attributes are treated alike, so a value already present in the target
    // survives.
    if (!value.empty()) target.Parser().SetAttribute(name, value);
  }
}
}  // namespace

// Definition order matters here too: statics are initialised from top to bottom, and the later
// list and parent entries refer to the earlier ones.
const Cls TQVContractTriggerTime::ClassInfo =
    Cls::Of<TQVContractTriggerTime>("TQVContractTriggerTime").WithElementName("qn:contracttriggertime");
const ListCls TQVContractTriggerTimeList::ClassInfo =
    ListCls::Of<TQVContractTriggerTimeList>("TQVContractTriggerTimeList").WithItemClass(TQVContractTriggerTime::ClassInfo);
const Cls TQVContractTriggerTimes::ClassInfo = Cls::Of<TQVContractTriggerTimes>("TQVContractTriggerTimes")
                                                   .WithElementName("qn:contracttriggertimes")
                                                   .WithList(TQVContractTriggerTimeList::ClassInfo, "qn:contracttriggertime");
const Cls TQVContractTriggerAttendee::ClassInfo =
    Cls::Of<TQVContractTriggerAttendee>("TQVContractTriggerAttendee").WithElementName("qn:contracttriggerattendee");
const ListCls TQVContractTriggerAttendeeList::ClassInfo =
    ListCls::Of<TQVContractTriggerAttendeeList>("TQVContractTriggerAttendeeList")
        .WithItemClass(TQVContractTriggerAttendee::ClassInfo);
const Cls TQVContractTriggerAttendees::ClassInfo =
    Cls::Of<TQVContractTriggerAttendees>("TQVContractTriggerAttendees")
        .WithElementName("qn:contracttriggerattendees")
        .WithList(TQVContractTriggerAttendeeList::ClassInfo, "qn:contracttriggerattendee");
// These check-list elements form a small document of their own, whose XML text is stored in the
// trigger's bitoptionvaluesxml attribute.
const Cls TQVContractTriggerFieldChangeCheckListOption::ClassInfo =
    Cls::Of<TQVContractTriggerFieldChangeCheckListOption>("TQVContractTriggerFieldChangeCheckListOption")
        .WithElementName("qn:checklist");
const ListCls TQVContractTriggerFieldChangeCheckListOptionList::ClassInfo =
    ListCls::Of<TQVContractTriggerFieldChangeCheckListOptionList>("TQVContractTriggerFieldChangeCheckListOptionList")
        .WithItemClass(TQVContractTriggerFieldChangeCheckListOption::ClassInfo);
const Cls TQVContractTriggerFieldChangeCheckListOptions::ClassInfo =
    Cls::Of<TQVContractTriggerFieldChangeCheckListOptions>("TQVContractTriggerFieldChangeCheckListOptions")
        .WithElementName("qn:checklistroot")
        .WithList(TQVContractTriggerFieldChangeCheckListOptionList::ClassInfo, "qn:checklist");
const Cls TQVContractTrigger::ClassInfo =
    Cls::Of<TQVContractTrigger>("TQVContractTrigger").WithElementName("qn:contracttrigger");
// The three concrete kinds name no element here, because nodes are told apart by
// contracttriggertypeid rather than by their tag.
const Cls TQVContractEmailTrigger::ClassInfo = Cls::Of<TQVContractEmailTrigger>("TQVContractEmailTrigger");
const Cls TQVContractLabelTrigger::ClassInfo = Cls::Of<TQVContractLabelTrigger>("TQVContractLabelTrigger");
const Cls TQVContractFieldChangeTrigger::ClassInfo =
    Cls::Of<TQVContractFieldChangeTrigger>("TQVContractFieldChangeTrigger");
// The base class is the nominal item class; GetItemClassForNode replaces it with the concrete one
// when a node is read.
const ListCls TQVContractTriggerList::ClassInfo =
    ListCls::Of<TQVContractTriggerList>("TQVContractTriggerList").WithItemClass(TQVContractTrigger::ClassInfo);
const Cls TQVContractTriggers::ClassInfo = Cls::Of<TQVContractTriggers>("TQVContractTriggers")
                                               .WithElementName("qn:contracttriggers")
                                               .WithList(TQVContractTriggerList::ClassInfo, "qn:contracttrigger");

const TQVContractTriggerFactory GQVContractTriggerFactory;

// ---- Times, recipients, check-list values -----------------------------------------------------

TQVContractTriggerTime& TQVContractTriggerTimes::AddTime() {
  // The list's own trigger id is passed on to the new row, completing the chain from trigger to
  // list to time. AddItem takes ownership and returns the index through which the typed item is
  // fetched.
  const std::string triggerId = GetContractTriggerID().GetText();
  TQVContractTriggerTime& time = GetList().GetItem(AddItem(TQVContractTriggerTime::CreateNewChild(*this)));
  time.GetContractTriggerID().SetAsString(triggerId);
  return time;
}

TQVContractTriggerAttendee& TQVContractTriggerAttendees::AddAttendee() {
  const std::string triggerId = GetContractTriggerID().GetText();
  TQVContractTriggerAttendee& attendee = GetList().GetItem(AddItem(TQVContractTriggerAttendee::CreateNewChild(*this)));
  attendee.GetContractTriggerID().SetAsString(triggerId);
  return attendee;
}

// Unlike times and attendees, an option gets no trigger id, since it travels inside the trigger's
// own attribute.
TQVContractTriggerFieldChangeCheckListOption& TQVContractTriggerFieldChangeCheckListOptions::AddOption() {
  return GetList().GetItem(AddItem(TQVContractTriggerFieldChangeCheckListOption::CreateNewChild(*this)));
}

// ---- Triggers ---------------------------------------------------------------------------------

TQVContractTrigger::~TQVContractTrigger() = default;

// Destroys the cached children, so references handed out earlier by the getters become invalid.
// Check-list edits that GetXML has not yet written to the attribute are lost with them, and the
// next getter call builds a fresh object.
void TQVContractTrigger::ClearCache() {
  FTimes.reset();
  FAttendees.reset();
  FEmailDocument.reset();
  FCheckListOptions.reset();
  TQVDataObject::ClearCache();
}

// A concrete trigger class must override this. GetXML and AddTrigger both call it, so a plain
// TQVContractTrigger raises in either place.
int TQVContractTrigger::TriggerKind() const { throw EAbstractError("Abstract Error"); }

// Although const, this updates the parser's attributes. Both writes must come before the inherited
// call, which produces the XML, or the output would miss the current kind and check list.
std::string TQVContractTrigger::GetXML() const {
  TQVDataParser& parser = Parser();
  parser.SetAttributeAsInteger("contracttriggertypeid", TriggerKind());
  // When the check list was never opened, the stored attribute text goes out untouched.
  if (FCheckListOptions) parser.SetAttribute("bitoptionvaluesxml", FCheckListOptions->GetXML());
  return TQVDataObject::GetXML();
}

// Holds the rules shared by all kinds; the concrete classes run their own checks first and then
// call this. It either returns true or raises.
bool TQVContractTrigger::Validate() {
  const bool hasContract = GetContractID().HasValue();
  const bool hasType = GetContractTypeID().HasValue();
  // Exactly one owner is required: a contract or a contract type. Both set and neither set raise
  // different messages.
  if (hasContract && hasType) throw EQVContractError(Translate(SErrorTriggerCannotBeAssignedToBoth));
  if (!hasContract && !hasType) throw EQVContractError(Translate(SErrorTriggerMustBeAssignedToOne));
  if (GetReceived().GetAsBoolean()) {
    TQVContractTriggerTimeList& times = GetTimes().GetList();
    bool any = false;
    // Times marked as deleted do not count, so a list of three deleted times fails just as an
    // empty one does. The loop stops at the first live time.
    for (int i = 0; i < times.Count() && !any; ++i) any = !times.GetItem(i).GetIsDeleted().GetAsBoolean();
    if (!any) throw EQVContractError(Translate(SErrorNoTriggerTimes));
  }
  return true;
}

bool TQVContractEmailTrigger::Validate() {
  if (GetReceived().GetAsBoolean()) {
    // An email document that reports false makes the whole validation return false without an
    // exception from here, so callers must check the result as well as catch errors.
    if (!GetEmailDocument().Validate()) return false;
    // A non-zero extended level stands in for explicit recipients; only at level 0 must at least
    // one undeleted attendee exist.
    if (GetExtendedLevels() == 0) {
      TQVContractTriggerAttendeeList& recipients = GetAttendees().GetList();
      bool any = false;
      for (int i = 0; i < recipients.Count() && !any; ++i) any = !recipients.GetItem(i).GetIsDeleted().GetAsBoolean();
      if (!any) throw EQVContractError(Translate(SErrorNoTriggerAttendees));
    }
  }
  return TQVContractTrigger::Validate();
}

bool TQVContractLabelTrigger::Validate() {
  if (!GetContractUserTagID().HasValue()) throw EQVContractError(Translate(SErrorNoLabelSpecified));
  // A label trigger has no fallback to the attendee list: level 0 is refused outright, whether or
  // not received is set.
  if (GetExtendedLevels() == 0) throw EQVContractError(Translate(SErrorNoLabelTriggerAttendees));
  return TQVContractTrigger::Validate();
}

bool TQVContractFieldChangeTrigger::Validate() {
  if (!GetSchemaFieldID().HasValue()) throw EQVContractError(Translate(SErrorNoSchemaFieldSpecified));
  return TQVContractTrigger::Validate();
}

// Built on first use and kept. The trigger's id is stamped on the list so that AddTime can hand it
// to new rows.
TQVContractTriggerTimes& TQVContractTrigger::GetTimes() {
  if (!FTimes) {
    const std::string id = GetContractTriggerID().GetAsString();
    FTimes = TQVContractTriggerTimes::CreateChild(*this);
    FTimes->GetContractTriggerID().SetAsString(id);
  }
  return *FTimes;
}

TQVContractTriggerAttendees& TQVContractTrigger::GetAttendees() {
  if (!FAttendees) {
    const std::string id = GetContractTriggerID().GetAsString();
    FAttendees = TQVContractTriggerAttendees::CreateChild(*this);
    FAttendees->GetContractTriggerID().SetAsString(id);
  }
  return *FAttendees;
}

// Keeps the trigger and its email document on the same id, whichever side has one first. An
// existing emaildocumentid is given to the new document; otherwise the trigger adopts the
// document's id.
TQVEmailDocument& TQVContractTrigger::GetEmailDocument() {
  if (!FEmailDocument) {
    FEmailDocument = TQVEmailDocument::CreateChild(*this);
    // Setting the id could mark the fresh document as modified, so its flag is saved and put back.
    // The trigger's own flag is not covered by this.
    const bool wasModified = FEmailDocument->IsModified();
    TQVForeignIDProperty& ownerId = GetEmailDocumentID();
    if (ownerId.HasValue())
      FEmailDocument->GetEmailDocumentID().SetAsString(ownerId.GetText());
    else
      ownerId.SetAsString(FEmailDocument->GetEmailDocumentID().GetAsString());
    FEmailDocument->SetModified(wasModified);
  }
  return *FEmailDocument;
}

TQVContractTriggerFieldChangeCheckListOptions& TQVContractTrigger::GetCheckListOptions() {
  if (!FCheckListOptions) {
    // Created standalone rather than as a child, because its content is carried as attribute text
    // by GetXML. Parsing happens in a local, so if SetXML raises, the cache stays empty and GetXML
    // cannot overwrite the stored text with a half-read list.
    auto options = TQVContractTriggerFieldChangeCheckListOptions::Create();
    const std::string text = GetBitOptionValuesXML().GetText();
    if (!text.empty()) options->SetXML(text);
    FCheckListOptions = std::move(options);
  }
  return *FCheckListOptions;
}

// ---- Factory and lists ------------------------------------------------------------------------

const TQVDataObjectClass& TQVContractTriggerFactory::ClassForNode(const TQVDataParser& parser) {
  return ClassForKind(SelectorValue(parser, "contracttriggertypeid"));
}

const TQVDataObjectClass& TQVContractTriggerFactory::ClassForKind(int kind) {
  switch (kind) {
    case cctEmail: return TQVContractEmailTrigger::ClassInfo;
    case cctLabel: return TQVContractLabelTrigger::ClassInfo;
    case cctFieldChange: return TQVContractFieldChangeTrigger::ClassInfo;
    // An unknown kind raises instead of falling back to the base class, which could not report a
    // kind or be serialised.
    default: throw EQVContractError(SUnknownContractTriggerType);
  }
}

// Ignores the default class offered by the list and decides from the node's attributes alone.
const TQVDataObjectClass& TQVContractTriggerList::GetItemClassForNode(const TQVDataParser& itemParser,
                                                                      const TQVDataObjectClass&) const {
  return TQVContractTriggerFactory::ClassForNode(itemParser);
}

// The class passed in must be a concrete trigger class, since TriggerKind is called on the new
// object after it has joined the list.
TQVContractTrigger& TQVContractTriggers::AddTrigger(const TQVDataObjectClass& triggerClass) {
  const std::string contractId = GetContractID().GetText();
  TQVContractTrigger& trigger =
      GetList().GetItem(AddItem(TQVDataObject::As<TQVContractTrigger>(triggerClass.CreateNewChild(*this))));
  // An empty id is not written, so a list without a contract leaves the trigger's contractid
  // unset; Validate tests for exactly that.
  if (!contractId.empty()) trigger.GetContractID().SetAsString(contractId);
  // The kind travels with the update as well, so the service stores what the class is.
  trigger.GetContractTriggerTypeID().SetKind(trigger.TriggerKind());
  return trigger;
}

bool TQVContractTriggers::Validate() {
  // Equal answers mean both owners are set or both are missing, and either case is refused.
  if (GetContractID().HasValue() == GetContractTypeID().HasValue())
    throw EQVContractError(Translate(SErrorTriggersMustHaveContractOrType));
  TQVContractTriggerList& triggers = GetList();
  // Stops at the first trigger that returns false; an exception from a trigger passes straight
  // through.
  for (int i = 0; i < triggers.Count(); ++i)
    if (!triggers.GetItem(i).Validate()) return false;
  return true;
}

// Creates new triggers in the contract's list and leaves the type's list in place. The attribute
// lists omit the trigger ids and contracttypeid, so a copy keeps its own identity and does not end
// up with two owners, which Validate would reject.
void CopyContractTypeTriggers(TQVContractTriggers& typeTriggers, TQVContractTriggers& contractTriggers) {
  TQVContractTriggerList& sources = typeTriggers.GetList();
  for (int i = 0; i < sources.Count(); ++i) {
    TQVContractTrigger& source = sources.GetItem(i);
    if (source.GetIsDeleted().GetAsBoolean()) continue;
    // Passing on the source's class gives the copy the same concrete kind, and AddTrigger fills in
    // the contract id.
    TQVContractTrigger& copy = contractTriggers.AddTrigger(source.ClassType());
    CopyAttributesWhenSet(copy, source,
                          {"contracttriggertypeid", "contractusertagid", "schemafieldid", "isenabled", "shorttextvalue",
                           "longtextvalue", "integervalue", "decimalvalue", "datevalue", "bitvalue",
                           "schemafielddefinitionoptionid", "bitoptionvaluesxml", "extendedattendeelevel", "received"});
    TQVContractTriggerTimeList& times = source.GetTimes().GetList();
    for (int k = 0; k < times.Count(); ++k)
      CopyAttributesWhenSet(copy.GetTimes().AddTime(), times.GetItem(k),
                            {"schemafieldid", "timespan", "timetype", "executeddatetime", "isenabled"});
    TQVContractTriggerAttendeeList& recipients = source.GetAttendees().GetList();
    for (int k = 0; k < recipients.Count(); ++k) {
      TQVContractTriggerAttendee& recipient = recipients.GetItem(k);
      if (recipient.GetIsDeleted().GetAsBoolean()) continue;
      // AddAttendee has already stamped the new trigger's id, so only the address needs copying.
      CopyAttributesWhenSet(copy.GetAttendees().AddAttendee(), recipient, {"emailaddress"});
    }
    // The kind is tested first because GetEmailDocument creates a document on demand and may write
    // its id into the trigger; other kinds would gain an email document merely by being copied.
    // The copied fields exclude the id, so the two documents stay separate.
    if (source.TriggerKind() == cctEmail)
      CopyAttributesWhenSet(copy.GetEmailDocument(), source.GetEmailDocument(),
                            {"subject", "body", "ishtml", "fieldxml", "attachmentsxml"});
  }
}
