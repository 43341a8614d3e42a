/*
 * Creates the records under a contract on first use, keeps them cached, links them by copied ids
 * and checks them. The contract hands its id to each list parent it makes, and a parent's Add
 * method makes an item, registers it and passes the id on (links excepted), leaving the rest for
 * the caller to fill in. The ClassInfo constants tie a class to its element name, item list and
 * permission numbers. Validate throws EQVContractError at the first broken rule and otherwise
 * returns true. ClearCache destroys the cached children, so references obtained earlier must not
 * be used after it.
 */
#include "client/contracts/UnitQVContract.h"

#include "client/contracts/UnitQVContractType.h"

#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVUsers.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"

namespace {
using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;
// GetDocumentRevisions looks the class up in the registry by this name, so it must match the name
// the class is registered under, or the lookup ends in an exception.
constexpr const char* DocumentRevisionsElement = "qn:contractdocumentrevisions";

// The numbers are template arguments rather than captured values, so each instance is a plain
// function that can be passed by name: Permissions<1001> returns a list holding just 1001. The
// class passed in is not looked at.
template <int... P>
TPermissionConsts Permissions(const Cls&) {
  return {P...};
}

// A list parent made as a child of the contract gets the contract's id.
template <class TList>
TList& ListChild(std::unique_ptr<TList>& cache, TQVDataObject& owner, TQVIDProperty& ownerId) {
  // The first call creates the parent and copies the id; later calls return the cached one
  // unchanged. An id given to the contract afterwards reaches the parent only once ClearCache has
  // dropped it and the next call makes a new one.
  if (!cache) {
    cache = TList::CreateChild(owner);
    cache->GetContractID().SetAsString(ownerId.GetAsString());
  }
  return *cache;
}

// A new item under a list parent, registered with its item list.
template <class TItem, class TParent>
TItem& NewItem(TParent& parent) {
  std::unique_ptr<TItem> item = TItem::CreateNewChild(parent);
  // Taken before the move, because the unique_ptr is empty after it. The object itself keeps its
  // address when ownership passes to the parent, so the reference stays good while the parent
  // holds the item.
  TItem& added = *item;
  parent.AddItem(std::move(item));
  return added;
}
}  // namespace

// An unset source leaves the target untouched, so a missing id is not written as an empty one and
// a value the target already has survives.
void CopyWhenSet(TQVStringProperty& target, TQVStringProperty& source) {
  if (source.HasValue()) target.SetAsString(source.GetAsString());
}

// The constants below are constructed from top to bottom, and each refers to ClassInfo objects
// above it: the item class, then its list, then the parent that names the list. A definition moved
// above one it refers to would be handed an object not yet constructed.
const Cls TQVContractPartyAttendee::ClassInfo =
    Cls::Of<TQVContractPartyAttendee>("TQVContractPartyAttendee").WithElementName("qn:contractpartyattendee");
const ListCls TQVContractPartyAttendeeList::ClassInfo =
    ListCls::Of<TQVContractPartyAttendeeList>("TQVContractPartyAttendeeList").WithItemClass(TQVContractPartyAttendee::ClassInfo);
const Cls TQVContractParty::ClassInfo = Cls::Of<TQVContractParty>("TQVContractParty").WithElementName("qn:contractparty");
const ListCls TQVContractPartyList::ClassInfo =
    ListCls::Of<TQVContractPartyList>("TQVContractPartyList").WithItemClass(TQVContractParty::ClassInfo);
// WithList gives the parent the list class and the element name of its items. That name repeats
// the one in the item's own ClassInfo, so the two have to change together.
const Cls TQVContractParties::ClassInfo = Cls::Of<TQVContractParties>("TQVContractParties")
                                              .WithElementName("qn:contractparties")
                                              .WithList(TQVContractPartyList::ClassInfo, "qn:contractparty");
const ListCls TQVContractPartiesList::ClassInfo =
    ListCls::Of<TQVContractPartiesList>("TQVContractPartiesList").WithItemClass(TQVContractParties::ClassInfo);
// 303 is also the psView number of TQVContract below, so adding a note and viewing a contract are
// tied to the same number; the contract's edit number 304 is not asked for here.
const Cls TQVContractNote::ClassInfo = Cls::Of<TQVContractNote>("TQVContractNote")
                                           .WithElementName("qn:contractnote")
                                           .WithPermissions(Cls::psObjectCreate, Permissions<1001>)
                                           .WithPermissions(Cls::psCreate, Permissions<303>);
const ListCls TQVContractNoteList::ClassInfo =
    ListCls::Of<TQVContractNoteList>("TQVContractNoteList").WithItemClass(TQVContractNote::ClassInfo);
const Cls TQVContractNotes::ClassInfo = Cls::Of<TQVContractNotes>("TQVContractNotes")
                                            .WithElementName("qn:contractnotes")
                                            .WithList(TQVContractNoteList::ClassInfo, "qn:contractnote");
const Cls TQVContractDocument::ClassInfo =
    Cls::Of<TQVContractDocument>("TQVContractDocument").WithElementName("qn:contractdocument");
const ListCls TQVContractDocumentList::ClassInfo =
    ListCls::Of<TQVContractDocumentList>("TQVContractDocumentList").WithItemClass(TQVContractDocument::ClassInfo);
const Cls TQVContractDocuments::ClassInfo = Cls::Of<TQVContractDocuments>("TQVContractDocuments")
                                                .WithElementName("qn:contractdocuments")
                                                .WithList(TQVContractDocumentList::ClassInfo, "qn:contractdocument");
const Cls TQVContractUserSettings::ClassInfo =
    Cls::Of<TQVContractUserSettings>("TQVContractUserSettings").WithElementName("qn:contractusersettings");
const Cls TQVContractAssignedAction::ClassInfo =
    Cls::Of<TQVContractAssignedAction>("TQVContractAssignedAction").WithElementName("qn:contractassignedaction");
const ListCls TQVContractAssignedActionList::ClassInfo =
    ListCls::Of<TQVContractAssignedActionList>("TQVContractAssignedActionList")
        .WithItemClass(TQVContractAssignedAction::ClassInfo);
const Cls TQVContractAssignHistory::ClassInfo =
    Cls::Of<TQVContractAssignHistory>("TQVContractAssignHistory")
        .WithElementName("qn:contractassignhistory")
        .WithList(TQVContractAssignedActionList::ClassInfo, "qn:contractassignedaction");
const Cls TQVContractLink::ClassInfo = Cls::Of<TQVContractLink>("TQVContractLink").WithElementName("qn:contractlink");
const ListCls TQVContractLinkList::ClassInfo =
    ListCls::Of<TQVContractLinkList>("TQVContractLinkList").WithItemClass(TQVContractLink::ClassInfo);
const Cls TQVContractLinks::ClassInfo = Cls::Of<TQVContractLinks>("TQVContractLinks")
                                            .WithElementName("qn:contractlinks")
                                            .WithList(TQVContractLinkList::ClassInfo, "qn:contractlink");
// The psObject entries and the plain ones are separate sets with their own numbers: editing has
// 1002 and 304, deleting has 1003 and 305. Creating has 302 alone, without a psObjectCreate entry
// such as the note class has.
const Cls TQVContract::ClassInfo = Cls::Of<TQVContract>("TQVContract")
                                       .WithElementName("qn:contract")
                                       .WithPermissions(Cls::psObjectEdit, Permissions<1002>)
                                       .WithPermissions(Cls::psObjectDelete, Permissions<1003>)
                                       .WithPermissions(Cls::psView, Permissions<303>)
                                       .WithPermissions(Cls::psEdit, Permissions<304>)
                                       .WithPermissions(Cls::psCreate, Permissions<302>)
                                       .WithPermissions(Cls::psDelete, Permissions<305>);
const ListCls TQVContractList::ClassInfo = ListCls::Of<TQVContractList>("TQVContractList").WithItemClass(TQVContract::ClassInfo);

// ---- Texts and removal ----

std::string ContractTextToStored(std::string_view text) {
  // The pair CR LF must go first. Then "a\r\nb" gives "a<br />b"; if single characters were
  // replaced first, the same text would give two breaks, one for each half of the pair.
  return ReplaceWithBr(ReplaceWithBr(ReplaceWithBr(text, "\r\n"), "\n"), "\r");
}

// The kind of line break is not preserved over a round trip: "a\nb" is stored as "a<br />b" and
// comes back as "a\r\nb".
std::string ContractTextFromStored(std::string_view stored) { return ReplaceBr(stored, "\r\n"); }
std::string ContractTextForCell(std::string_view stored) { return ReplaceBr(stored, " "); }

void RemoveContractChild(TQVDataObjectList& list, TQVDataObject& child) {
  // A new child has nothing stored to delete, so dropping it from the list is enough. The flag is
  // set by property name, which lets this work for a child class that has no GetIsDeleted method,
  // such as the note.
  if (child.IsNew())
    list.Remove(child);
  else
    child.GetProperty<TQVBooleanProperty>("isdeleted", false).SetAsBoolean(true);
}

// ---- Parties ----

TQVContractPartyAttendee::~TQVContractPartyAttendee() = default;
// The permissions object holds copies of the user and contract ids, so it has to be dropped before
// a change to either can show in it.
void TQVContractPartyAttendee::ClearCache() { FPermissions.reset(); }

// Copies the values one by one without a HasValue test, so a field the user lacks does not keep
// what the attendee had before. The party id, contract id and owner flag are left alone.
void TQVContractPartyAttendee::SetFromUser(TQVUser& user) {
  GetUserID().SetAsString(user.GetUserID().GetAsString());
  GetFirstName().SetAsString(user.GetFirstName().GetAsString());
  GetLastName().SetAsString(user.GetLastName().GetAsString());
  GetCompanyName().SetAsString(user.GetCompanyName().GetAsString());
  GetEmail().SetAsString(user.GetEmail().GetAsString());
}

// The blank is added even when a name is missing: with both names empty the result is one blank,
// not an empty string, so testing the result with empty() does not detect a nameless attendee.
std::string TQVContractPartyAttendee::GetFullName() {
  return GetFirstName().GetAsString() + " " + GetLastName().GetAsString();
}

// Gives "Company (First Last)". The punctuation is fixed, so with the three fields empty the
// result is " ( )".
std::string TQVContractPartyAttendee::GetDisplayName() {
  return GetCompanyName().GetAsString() + " (" + GetFirstName().GetAsString() + " " + GetLastName().GetAsString() + ")";
}

TQVPermissions& TQVContractPartyAttendee::GetPermissions() {
  if (!FPermissions) {
    FPermissions = TQVPermissions::CreateChild(*this);
    FPermissions->GetPermissionModuleID().SetAsInteger(3);
    // Both ids are read once, when the object is made. Set them on the attendee before the first
    // call, or the permissions are created without them and stay so until ClearCache.
    CopyWhenSet(FPermissions->GetUserID(), GetUserID());
    CopyWhenSet(FPermissions->GetObjectID(), GetContractID());
  }
  return *FPermissions;
}

TQVContractParty::~TQVContractParty() = default;
void TQVContractParty::ClearCache() { FAttendees.reset(); }

TQVContractPartyAttendeeList& TQVContractParty::GetAttendees() {
  // Built from the party's qn:contractpartyattendee children on the first call. Deleted attendees
  // are not filtered out here, so code that walks the list has to test isdeleted itself.
  if (!FAttendees) FAttendees = TQVContractPartyAttendeeList::Create(*this, lsBuildAll, "qn:contractpartyattendee");
  return *FAttendees;
}

// The party is not a list parent, so the attendee goes straight into the cached attendee list
// instead of through NewItem. The party id is copied unconditionally, since it is what ties the
// attendee to its party; the contract id only when the party has one.
TQVContractPartyAttendee& TQVContractParty::AddAttendee() {
  std::unique_ptr<TQVContractPartyAttendee> attendee = TQVContractPartyAttendee::CreateNewChild(*this);
  attendee->GetContractPartyID().SetAsString(GetContractPartyID().GetAsString());
  CopyWhenSet(attendee->GetContractID(), GetContractID());
  TQVContractPartyAttendee& added = *attendee;
  GetAttendees().Add(std::move(attendee));
  return added;
}

TQVContractPartyAttendee* TQVContractParty::FindAttendeeByUserID(std::string_view userId, bool includeDeleted) {
  TQVContractPartyAttendeeList& attendees = GetAttendees();
  for (int i = 0; i < attendees.Count(); ++i) {
    TQVContractPartyAttendee& attendee = attendees.GetItem(i);
    // A skipped deleted match does not end the search. If a user was removed and added again, the
    // list can hold a deleted record followed by a live one: includeDeleted false returns the
    // second, true returns the first.
    if (attendee.GetUserID().GetAsString() == userId && (includeDeleted || !attendee.GetIsDeleted().GetAsBoolean()))
      return &attendee;
  }
  return nullptr;
}

TQVContractParty& TQVContractParties::AddParty() {
  std::unique_ptr<TQVContractParty> party = TQVContractParty::CreateNewChild(*this);
  // The party takes its contract id from this parent, which got it from the contract in ListChild.
  // AddAttendee then hands it on to attendees.
  CopyWhenSet(party->GetContractID(), GetContractID());
  TQVContractParty& added = *party;
  AddItem(std::move(party));
  return added;
}

TQVContractPartyAttendee* TQVContractParties::GetOwner() {
  TQVContractPartyAttendee* owner = nullptr;
  TQVContractPartyList& parties = GetList();
  for (int i = 0; i < parties.Count(); ++i) {
    TQVContractParty& party = parties.GetItem(i);
    // A deleted party is skipped as a whole, so an attendee still marked as owner in it does not
    // count, even when the attendee itself is not flagged deleted.
    if (party.GetIsDeleted().GetAsBoolean()) continue;
    TQVContractPartyAttendeeList& attendees = party.GetAttendees();
    for (int k = 0; k < attendees.Count(); ++k) {
      TQVContractPartyAttendee& attendee = attendees.GetItem(k);
      if (attendee.GetIsOwner().GetAsBoolean() && !attendee.GetIsDeleted().GetAsBoolean()) {
        owner = &attendee;
        // Leaves only the inner loop. The outer one goes on, so with an owner in the first party
        // and another in the third, the third party's is returned.
        break;
      }
    }
  }
  return owner;
}

TQVContractPartyAttendee* TQVContractParties::FindAttendee(std::string_view attendeeId) {
  TQVContractPartyList& parties = GetList();
  // The search goes party by party, and GetAttendees builds the attendee list of each party it
  // reaches. It stops at the first match, and null means that no party has the id.
  for (int i = 0; i < parties.Count(); ++i)
    if (auto* attendee = parties.GetItem(i).GetAttendees().FindByKeyAs<TQVContractPartyAttendee>(attendeeId))
      return attendee;
  return nullptr;
}

TQVContractPartyAttendee* TQVContractParties::FindAttendeeByUser(std::string_view userId, bool includeDeleted) {
  TQVContractPartyList& parties = GetList();
  for (int i = 0; i < parties.Count(); ++i) {
    TQVContractParty& party = parties.GetItem(i);
    // Without includeDeleted a deleted party hides its attendees, whatever their own flags say.
    // With it, both the party test here and the attendee test in the call below let deleted
    // records through.
    if (party.GetIsDeleted().GetAsBoolean() && !includeDeleted) continue;
    if (TQVContractPartyAttendee* attendee = party.FindAttendeeByUserID(userId, includeDeleted)) return attendee;
  }
  return nullptr;
}

TQVContractParty* TQVContractParties::FindPartyByCompany(std::string_view companyId, bool includeDeleted) {
  TQVContractPartyList& parties = GetList();
  for (int i = 0; i < parties.Count(); ++i) {
    TQVContractParty& party = parties.GetItem(i);
    // Returns the first match in list order, so a deleted party of the company is passed over in
    // favour of a later live one unless includeDeleted is true.
    if (party.GetCompanyID().GetAsString() == companyId && (includeDeleted || !party.GetIsDeleted().GetAsBoolean()))
      return &party;
  }
  return nullptr;
}

bool TQVContractParties::Validate() {
  // A missing owner is reported by an exception, so the result is never false and callers have to
  // catch EQVContractError. Deleted parties and attendees do not satisfy the check, because
  // GetOwner ignores them.
  if (GetOwner() == nullptr) throw EQVContractError(Translate(SErrorContractHasNoOwner));
  return true;
}

// ---- Notes ----

void TQVContractNote::SetFromUser(TQVUser& user) {
  // Fills in the writer as the attendee's SetFromUser does, but without an email, for which the
  // note has no property.
  GetUserID().SetAsString(user.GetUserID().GetAsString());
  GetFirstName().SetAsString(user.GetFirstName().GetAsString());
  GetLastName().SetAsString(user.GetLastName().GetAsString());
  GetCompanyName().SetAsString(user.GetCompanyName().GetAsString());
}

bool TQVContractNote::Validate() {
  if (!GetContractID().HasValue()) throw EQVContractError(Translate(SErrorNoContractID));
  // Tests for an empty text only, so a note made of blanks passes. The contract id is checked
  // first, and its error is the one reported when both are missing.
  if (GetNotes().GetAsString().empty()) throw EQVContractError(Translate(SErrorNoContractNote));
  return true;
}

TQVContractNote& TQVContractNotes::AddNote() {
  // The note is in the list before its text is known. A caller that gives up on it has to take it
  // out again, which RemoveContractChild does for a new record.
  TQVContractNote& note = NewItem<TQVContractNote>(*this);
  CopyWhenSet(note.GetContractID(), GetContractID());
  return note;
}

// ---- Documents ----

TQVContractDocument::~TQVContractDocument() = default;
void TQVContractDocument::ClearCache() { FLibraryDocument.reset(); }

TQVLibraryDocument& TQVContractDocument::GetLibraryDocument() {
  if (!FLibraryDocument) {
    FLibraryDocument = TQVLibraryDocument::CreateChild(*this);
    FLibraryDocument->GetLibraryDocumentTypeID().SetEnumValue(3);
    // A new library document already has an id, and writing it to librarydocumentid links the two
    // before anything is stored. From then on IsInternal is true, so calling this on an external
    // link can turn the record into an internal one. Use GetInternalDocument when the record
    // should only be read.
    if (FLibraryDocument->IsNew())
      GetLibraryDocumentID().SetAsString(FLibraryDocument->GetLibraryDocumentID().GetAsString());
  }
  return *FLibraryDocument;
}

// Returns the property itself, not a copy of the text, so an edit through it lands in the library
// document's name or in the link text, depending on the kind.
TQVStringProperty& TQVContractDocument::GetNameProperty() {
  return IsInternal() ? GetLibraryDocument().GetName() : GetExternalLinkText();
}

std::string TQVContractDocument::GetURL() {
  // The internal address is that of the current revision and is asked for anew on each call, not
  // cached here.
  return IsInternal() ? GetLibraryDocument().GetCurrentRevisionURL() : GetExternalLinkURL().GetAsString();
}

bool TQVContractDocument::Validate() {
  // The four cases: a library id alone passes; a library id with a URL or a link text fails as
  // both kinds at once; a URL without a library id passes, with or without a link text; a link
  // text alone fails as not defined, because a text gives nothing to open.
  const bool internal = GetLibraryDocumentID().HasValue();
  const bool hasUrl = !GetExternalLinkURL().GetAsString().empty();
  if (internal && (hasUrl || !GetExternalLinkText().GetAsString().empty()))
    throw EQVContractError(Translate(SErrorContractDocumentInternalAndExternal));
  if (!internal && !hasUrl) throw EQVContractError(Translate(SErrorContractDocumentNotDefined));
  return true;
}

TQVContractDocument& TQVContractDocuments::AddDocument() {
  TQVContractDocument& document = NewItem<TQVContractDocument>(*this);
  CopyWhenSet(document.GetContractID(), GetContractID());
  return document;
}

// ---- Assignment history and links ----

TQVContractAssignedAction::~TQVContractAssignedAction() = default;

// Both children are found through ids of this action, so they are dropped together and made again
// from the current ids on the next call.
void TQVContractAssignedAction::ClearCache() {
  FNote.reset();
  FUser.reset();
}

TQVContractNote& TQVContractAssignedAction::GetNote() {
  // The action stores just the note's id. The child gets that id and the contract id, each only if
  // set, so an action without a note still yields a note object, one with no id copied into it.
  if (!FNote) {
    FNote = TQVContractNote::CreateChild(*this);
    CopyWhenSet(FNote->GetContractNoteID(), GetContractNoteID());
    CopyWhenSet(FNote->GetContractID(), GetContractID());
  }
  return *FNote;
}

TQVUser& TQVContractAssignedAction::GetUser() {
  if (!FUser) {
    FUser = TQVUser::CreateChild(*this);
    CopyWhenSet(FUser->GetUserID(), GetUserID());
  }
  return *FUser;
}

TQVContractAssignedAction& TQVContractAssignHistory::AddAction() {
  TQVContractAssignedAction& action = NewItem<TQVContractAssignedAction>(*this);
  CopyWhenSet(action.GetContractID(), GetContractID());
  return action;
}

TQVContractAssignedAction* TQVContractAssignHistory::GetLastAction() {
  TQVContractAssignedActionList& list = GetList();
  // Last means last in list order; no time is compared. With three actions it is index 2, and an
  // empty history gives null, which callers have to test for.
  return list.Count() == 0 ? nullptr : &list.GetItem(list.Count() - 1);
}

bool TQVContractLink::Validate() {
  if (!GetContractID().HasValue()) throw EQVContractError(SLinkContractIDRequired);
  if (!GetLinkedContractID().HasValue()) throw EQVContractError(SLinkLinkedContractIDRequired);
  // The ids are compared as text once both are known to be present, so a contract cannot be linked
  // to itself. The reverse link, with the two ids swapped, is not looked for.
  if (GetContractID().GetAsString() == GetLinkedContractID().GetAsString())
    throw EQVContractError(SLinkTwoDifferentContracts);
  return true;
}

// Unlike the other Add methods, this copies no contract id, since the parent declares none. The
// caller has to set both ids before Validate can pass.
TQVContractLink& TQVContractLinks::AddLink() { return NewItem<TQVContractLink>(*this); }

// ---- The contract ----

TQVContract::~TQVContract() = default;

// Has to name each cached child of the class: one left out would live on with the old ids and data
// after the others were made anew. A new cached field therefore needs a line here.
void TQVContract::ClearCache() {
  FParties.reset();
  FNotes.reset();
  FDocuments.reset();
  FDocumentRevisions.reset();
  FStateTransitions.reset();
  FTriggers.reset();
  FAssignHistory.reset();
  FUserSettings.reset();
  FSchemaInstance.reset();
  FQuickSchemaInstance.reset();
}

TQVContractParties& TQVContract::GetParties() { return ListChild(FParties, *this, GetContractID()); }
TQVContractNotes& TQVContract::GetNotes() { return ListChild(FNotes, *this, GetContractID()); }
TQVContractDocuments& TQVContract::GetDocuments() { return ListChild(FDocuments, *this, GetContractID()); }
TQVContractTriggers& TQVContract::GetTriggers() { return ListChild(FTriggers, *this, GetContractID()); }

void TQVContract::CopyTypeTriggers(TQVContractType& type) { CopyContractTypeTriggers(type.GetTriggers(), GetTriggers()); }

TQVContractStateTransitions& TQVContract::GetStateTransitions() {
  return ListChild(FStateTransitions, *this, GetContractID());
}
TQVContractAssignHistory& TQVContract::GetAssignHistory() { return ListChild(FAssignHistory, *this, GetContractID()); }

TQVDataObject& TQVContract::GetDocumentRevisions() {
  if (!FDocumentRevisions) {
    const TQVDataObjectRegistry& registry = QVDataObjectRegistry();
    const int index = registry.IndexOf(DocumentRevisionsElement);
    // A negative index means that no class was registered under the element name. The registration
    // has to have run before the first call, and failing here avoids asking the registry for a
    // class at that index.
    if (index < 0) throw EQVContractError(Translate(SErrorNoDocumentRevisionClass));
    FDocumentRevisions = registry.GetClass(index).CreateChildAt(*this, DocumentRevisionsElement);
    // The child is known here only as a TQVDataObject, so its contract id is set by property name
    // and not through a typed getter.
    FDocumentRevisions->GetPropertyNoDefault<TQVForeignIDProperty>("contractid").SetAsString(GetContractID().GetAsString());
  }
  return *FDocumentRevisions;
}

TQVContractUserSettings& TQVContract::GetUserSettings() {
  if (!FUserSettings) {
    FUserSettings = TQVContractUserSettings::CreateChild(*this);
    FUserSettings->GetContractID().SetAsString(GetContractID().GetAsString());
  }
  return *FUserSettings;
}

TQVSchemaInstance& TQVContract::GetSchemaInstance() {
  if (!FSchemaInstance) {
    FSchemaInstance = TQVSchemaInstance::CreateChild(*this);
    // The id goes one way or the other. If the contract has one, the child takes it; if not, the
    // contract takes the child's. So the first call can change the contract, even when the caller
    // only wanted to read.
    if (GetSchemaInstanceID().HasValue())
      FSchemaInstance->GetSchemaInstanceID().SetAsString(GetSchemaInstanceID().GetAsString());
    else
      GetSchemaInstanceID().SetAsString(FSchemaInstance->GetSchemaInstanceID().GetAsString());
  }
  return *FSchemaInstance;
}

TQVQuickSchemaInstance& TQVContract::GetQuickSchemaInstance() {
  // Takes the contract's schema instance id if there is one at the first call. Unlike
  // GetSchemaInstance, it never writes an id back to the contract.
  if (!FQuickSchemaInstance) {
    FQuickSchemaInstance = TQVQuickSchemaInstance::CreateChild(*this);
    CopyWhenSet(FQuickSchemaInstance->GetSchemaInstanceID(), GetSchemaInstanceID());
  }
  return *FQuickSchemaInstance;
}

std::string TQVContract::GetOwnerName() {
  return GetOwnerFirstName().GetAsString() + " " + GetOwnerLastName().GetAsString();
}

std::string TQVContract::GetAssigneeName() {
  // The id decides, not the names: names still present after the assignee id was emptied are not
  // shown.
  if (!GetAssigneeID().HasValue()) return Translate(SContractUnassigned);
  return GetAssigneeFirstName().GetAsString() + " " + GetAssigneeLastName().GetAsString();
}

void TQVContract::UpdateQuickSchemaInstance(TQVSchemaFieldDefinitions& definitions) {
  // Goes through GetSchemaInstance, so it too can give the contract a schema instance id.
  GetQuickSchemaInstance().Assign(GetSchemaInstance(), definitions);
}

bool TQVContract::Validate() {
  // The type is checked before the owner, so a contract lacking both reports the type. Notes,
  // documents and links are not checked from here; their own Validate methods do that.
  if (!GetContractTypeID().HasValue()) throw EQVContractError(Translate(SErrorNoContractType));
  return GetParties().Validate();
}

void TQVContractList::RemoveContract(TQVContract& contract) {
  // Looks the item up by id, so the contract passed in may be another object with the same id. No
  // match means nothing happens, and isdeleted is not set, unlike in RemoveContractChild.
  if (TQVDataObject* item = FindByKey(contract.GetContractID().GetAsString())) Remove(*item);
}
