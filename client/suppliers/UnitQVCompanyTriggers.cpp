/*
 * Models triggers on companies: each has a type, execution times, recipients and an email
 * document, and lives in a set belonging to a company or to a profile type. The type code in the
 * XML decides the concrete class, through the factory that both the list and the registry use.
 * Times, recipients and the document are cached children, linked to the trigger by id when first
 * asked for. Copying between sets brings over the whole XML first and then corrects the owner
 * fields, so that order has to stay. ClearCache discards the children, which are rebuilt on the
 * next access.
 */
#include "client/suppliers/UnitQVCompanyTriggers.h"

const TQVDataObjectClass TQVCompanyTriggerActor::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyTriggerActor>("TQVCompanyTriggerActor").WithElementName("qn:companytriggeractor");
const TQVDataObjectListClass TQVCompanyTriggerActorList::ClassInfo =
    TQVDataObjectListClass::Of<TQVCompanyTriggerActorList>("TQVCompanyTriggerActorList")
        .WithItemClass(TQVCompanyTriggerActor::ClassInfo);
const TQVDataObjectClass TQVCompanyTriggerActors::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyTriggerActors>("TQVCompanyTriggerActors")
        .WithElementName("qn:companytriggeractors")
        .WithList(TQVCompanyTriggerActorList::ClassInfo, "qn:companytriggeractor");
const TQVDataObjectClass TQVCompanyTriggerTime::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyTriggerTime>("TQVCompanyTriggerTime").WithElementName("qn:companytriggertime");
const TQVDataObjectListClass TQVCompanyTriggerTimeList::ClassInfo =
    TQVDataObjectListClass::Of<TQVCompanyTriggerTimeList>("TQVCompanyTriggerTimeList")
        .WithItemClass(TQVCompanyTriggerTime::ClassInfo);
const TQVDataObjectClass TQVCompanyTriggerTimes::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyTriggerTimes>("TQVCompanyTriggerTimes")
        .WithElementName("qn:companytriggertimes")
        .WithList(TQVCompanyTriggerTimeList::ClassInfo, "qn:companytriggertime");
const TQVDataObjectClass TQVCompanyTrigger::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyTrigger>("TQVCompanyTrigger").WithElementName("qn:companytrigger");
// This class and the field change class set no element name of their own; the companytriggertypeid
// value, not the element, tells them apart.
const TQVDataObjectClass TQVCompanyEmailTrigger::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyEmailTrigger>("TQVCompanyEmailTrigger");
const TQVDataObjectClass TQVCompanyFieldChangeTrigger::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyFieldChangeTrigger>("TQVCompanyFieldChangeTrigger");
const TQVDataObjectListClass TQVCompanyTriggerList::ClassInfo =
    TQVDataObjectListClass::Of<TQVCompanyTriggerList>("TQVCompanyTriggerList").WithItemClass(TQVCompanyTrigger::ClassInfo);
const TQVDataObjectClass TQVCompanyTriggerSet::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyTriggerSet>("TQVCompanyTriggerSet")
        .WithList(TQVCompanyTriggerList::ClassInfo, "qn:companytrigger");
const TQVDataObjectClass TQVCompanyTriggers::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyTriggers>("TQVCompanyTriggers").WithElementName("qn:companytriggers");
const TQVDataObjectClass TQVCompanyProfileTriggers::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanyProfileTriggers>("TQVCompanyProfileTriggers")
        .WithElementName("qn:companyprofiletriggers");

// The registry is handed this object as the selector for triggers; at namespace scope it stays
// alive after the registering function returns.
const TQVCompanyTriggerFactory GQVCompanyTriggerFactory;

// ---- Recipients -------------------------------------------------------------------------------

TQVCompanyTriggerActor::~TQVCompanyTriggerActor() = default;

void TQVCompanyTriggerActor::ClearCache() {
  // The user goes with the cache, so a reference from GetUser must not be kept across this call.
  FUser.reset();
  TQVDataObject::ClearCache();
}

TQVUser& TQVCompanyTriggerActor::GetUser() {
  if (FUser == nullptr) {
    FUser = TQVUser::CreateChild(*this);
    // The new user gets the actor's user id at this moment only; changing the actor's id later
    // leaves a cached user with the old one.
    FUser->GetUserID().SetAsString(GetActorUserID().GetText());
  }
  return *FUser;
}

TQVCompanyTriggerActor& TQVCompanyTriggerActors::AddActor() {
  // The trigger id comes from the collection, which GetActors fills in, so a recipient added here
  // is already tied to its trigger.
  const std::string triggerId = GetCompanyTriggerID().GetText();
  TQVCompanyTriggerActorList& list = GetList();
  TQVCompanyTriggerActor& actor = list.GetItem(AddItem(TQVCompanyTriggerActor::CreateNewChild(*this)));
  actor.GetCompanyTriggerID().SetAsString(triggerId);
  return actor;
}

// Compares the id text exactly and returns the first match in list order, or null when no
// recipient has that user. The pointer refers to an item the list holds.
TQVCompanyTriggerActor* TQVCompanyTriggerActors::FindByUser(const std::string& userId) {
  TQVCompanyTriggerActorList& list = GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetActorUserID().GetText() == userId) return &list.GetItem(i);
  return nullptr;
}

// ---- Execution times --------------------------------------------------------------------------

TQVCompanyTriggerTime& TQVCompanyTriggerTimes::AddTime() {
  // As with recipients, the id set on the collection by GetTimes is passed on to each new time.
  const std::string triggerId = GetCompanyTriggerID().GetText();
  TQVCompanyTriggerTimeList& list = GetList();
  TQVCompanyTriggerTime& time = list.GetItem(AddItem(TQVCompanyTriggerTime::CreateNewChild(*this)));
  time.GetCompanyTriggerID().SetAsString(triggerId);
  return time;
}

// Times marked as deleted stay in the list, so the count alone does not tell whether one is left.
// With two times, one of them deleted, the result is true; with both deleted, or an empty list, it
// is false.
bool TQVCompanyTriggerTimes::HasLiveTime() {
  TQVCompanyTriggerTimeList& list = GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) return true;
  return false;
}

// ---- Triggers ---------------------------------------------------------------------------------

TQVCompanyTrigger::~TQVCompanyTrigger() = default;

void TQVCompanyTrigger::ClearCache() {
  // All three children are destroyed together, and references to them end here; later getters
  // build new ones linked by the ids the trigger has then.
  FTimes.reset();
  FActors.reset();
  FEmailDocument.reset();
  TQVDataObject::ClearCache();
}

// The base has no type code; a concrete trigger class must override this, or the call raises an
// error.
int TQVCompanyTrigger::TriggerTypeCode() const { throw EAbstractError("Abstract Error"); }

// Failure is reported by exception, so a false result never comes from here. Only the presence of
// a type is checked, not whether the factory knows the code.
bool TQVCompanyTrigger::Validate() {
  TQVCompanyTriggerTypeProperty& type = GetCompanyTriggerTypeID();
  if (!type.HasValue() || type.GetText().empty()) throw EQVCompanyTriggerError(Translate(SErrorNoTriggerType));
  return true;
}

TQVCompanyTriggerTimes& TQVCompanyTrigger::GetTimes() {
  if (FTimes == nullptr) {
    const std::string id = GetCompanyTriggerID().GetAsString();
    FTimes = TQVCompanyTriggerTimes::CreateChild(*this);
    // The link is made once, on creation. If the trigger's id changes afterwards, the cached
    // collection keeps the earlier id until ClearCache.
    FTimes->GetCompanyTriggerID().SetAsString(id);
  }
  return *FTimes;
}

TQVCompanyTriggerActors& TQVCompanyTrigger::GetActors() {
  if (FActors == nullptr) {
    // Works like GetTimes: the recipients take the trigger's id when they are created, and
    // AddActor hands it on.
    const std::string id = GetCompanyTriggerID().GetAsString();
    FActors = TQVCompanyTriggerActors::CreateChild(*this);
    FActors->GetCompanyTriggerID().SetAsString(id);
  }
  return *FActors;
}

TQVEmailDocument& TQVCompanyTrigger::GetEmailDocument() {
  if (FEmailDocument == nullptr) {
    FEmailDocument = TQVEmailDocument::CreateChild(*this);
    // Linking the ids below is bookkeeping, so the document's modified state is noted first and
    // put back afterwards; otherwise just opening the document could mark it as edited.
    const bool wasModified = FEmailDocument->IsModified();
    TQVForeignIDProperty& ownerId = GetEmailDocumentID();
    // The id flows in whichever direction is needed. A trigger that already names a document gives
    // that id to the child; a trigger without one takes over the id the child has, so both sides
    // agree.
    if (!ownerId.GetText().empty())
      FEmailDocument->GetEmailDocumentID().SetAsString(ownerId.GetText());
    else
      ownerId.SetAsString(FEmailDocument->GetEmailDocumentID().GetAsString());
    FEmailDocument->SetModified(wasModified);
  }
  return *FEmailDocument;
}

// ---- Factory and lists ------------------------------------------------------------------------

const TQVDataObjectClass& TQVCompanyTriggerFactory::ClassForNode(const TQVDataParser& parser) {
  // The code is read from the node before an object exists, because it determines which class to
  // create.
  return ClassForType(SelectorValue(parser, "companytriggertypeid"));
}

const TQVDataObjectClass& TQVCompanyTriggerFactory::ClassForType(int type) {
  switch (type) {
    case cttEmail: return TQVCompanyEmailTrigger::ClassInfo;
    case cttFieldChange: return TQVCompanyFieldChangeTrigger::ClassInfo;
    // An unknown code raises an error rather than falling back to the base class, whose
    // TriggerTypeCode is abstract. A new trigger type needs a case here.
    default: throw EQVCompanyTriggerError(SUnknownCompanyTriggerType);
  }
}

const TQVDataObjectClass& TQVCompanyTriggerList::GetItemClassForNode(const TQVDataParser& itemParser,
                                                                     const TQVDataObjectClass&) const {
  // The default item class passed in is ignored; each node's own type code decides, so one list
  // can hold email and field change triggers side by side.
  return TQVCompanyTriggerFactory::ClassForNode(itemParser);
}

TQVCompanyTrigger& TQVCompanyTriggerSet::AddTrigger(const TQVDataObjectClass& triggerClass) {
  TQVCompanyTriggerList& list = GetList();
  // The class is chosen at run time by the caller, and As gives the new object back as a trigger
  // before the list takes it over.
  return list.GetItem(AddItem(TQVDataObject::As<TQVCompanyTrigger>(triggerClass.CreateNewChild(*this))));
}

TQVCompanyTrigger& TQVCompanyTriggerSet::CopyTrigger(const TQVCompanyTrigger& source) {
  // Using the source's run-time class keeps an email trigger an email trigger; the XML then fills
  // in its data.
  TQVCompanyTrigger& copy = AddTrigger(source.ClassType());
  copy.SetXML(source.GetXML());
  return copy;
}

void TQVCompanyTriggerSet::RemoveTrigger(TQVCompanyTrigger& trigger) {
  // A new trigger can simply leave the list. An existing one is flagged and stays in it, so code
  // that walks the list must check the deleted flag.
  if (trigger.IsNew())
    GetList().Remove(trigger);
  else
    trigger.GetIsDeleted().SetAsBoolean(true);
}

TQVCompanyTrigger& TQVCompanyTriggers::CopyTrigger(const TQVCompanyTrigger& source) {
  TQVCompanyTrigger& copy = TQVCompanyTriggerSet::CopyTrigger(source);
  // These must follow the base copy, which has just brought in the source's values. The copy then
  // belongs to this company, without a tie to a profile type or to a profile's trigger.
  copy.GetSchemaID().Clear();
  copy.GetCompanyProfileTriggerID().Clear();
  copy.GetCompanyID().SetAsString(GetCompanyID().GetText());
  // This comes last because the assignments above are edits too; after it the copy starts out as
  // unmodified.
  copy.SetModified(false);
  return copy;
}

TQVCompanyTrigger& TQVCompanyProfileTriggers::CopyTrigger(const TQVCompanyTrigger& source) {
  TQVCompanyTrigger& copy = TQVCompanyTriggerSet::CopyTrigger(source);
  // The reverse of copying to a company: the company link is cleared and the set's schema becomes
  // the owner.
  copy.GetCompanyID().Clear();
  copy.GetCompanyProfileTriggerID().Clear();
  copy.GetSchemaID().SetAsString(GetSchemaID().GetText());
  return copy;
}

void RegisterCompanyTriggerDataObjects() {
  RegisterDataObjectClass(TQVCompanyTriggerActor::ClassInfo);
  RegisterDataObjectClass(TQVCompanyTriggerActors::ClassInfo);
  RegisterDataObjectClass(TQVCompanyTriggerTime::ClassInfo);
  RegisterDataObjectClass(TQVCompanyTriggerTimes::ClassInfo);
  // Triggers are registered with a selector instead of a fixed class, so a qn:companytrigger node
  // is resolved to its concrete class by type code.
  RegisterDataObjectClassSelector(TQVCompanyTrigger::ClassInfo, GQVCompanyTriggerFactory);
  RegisterDataObjectClass(TQVCompanyTriggers::ClassInfo);
  RegisterDataObjectClass(TQVCompanyProfileTriggers::ClassInfo);
}
