/*
 * Gives typed access to contract data held as named properties: a getter asks the base class for a
 * property by its name. Records come in threes where a contract has several of a kind: the item, a
 * list that returns items by their own type, and a list parent that carries the contract id and
 * adds items. TQVContract is the root, and its getters make the children on first use and own
 * them. The usual order is to get a parent, add an item, fill it in and then call Validate.
 * Returned references and pointers belong to the tree, so callers must not delete them.
 */
#pragma once
// The contract (qn:contract) and the records under it: parties and their attendees, notes,
// attached documents, the user's marks, the assignment history and links between contracts.
// Document revisions belong to a higher folder: they are made through the data-object registry
// by their element name, so this folder does not depend on it.
//
// Removal of children: a child still new is taken out of its list, a stored one is flagged
// isdeleted and travels with the next update (RemoveContractChild). Multi-line texts travel with
// "<br />" for each line break (ContractTextToStored / ContractTextFromStored).

#include <memory>
#include <string>
#include <string_view>

#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractTriggers.h"
#include "client/contracts/UnitQVContractUserMarks.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQVProperties.h"
#include "client/core/UnitQVUsers.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "client/schemas/UnitQVQuickSchemaInstance.h"
#include "client/schemas/UnitQVSchemaInstance.h"

// Forward declarations are enough, since this header uses the two types only by reference; the
// source file includes their full definitions.
class TQVSchemaFieldDefinitions;
class TQVContractType;

// Texts of this form hold a key, a bar and the default wording, and are passed through Translate
// before they are shown or thrown. Passing one on untranslated would put the key in front of the
// user.
inline constexpr const char* SContractUnassigned = "_CUnassigned|(unassigned)";
inline constexpr const char* SErrorNoContractType = "_CErrorNoContractType|Please specify a type for this contract.";
// Thrown by TQVContractParties::Validate, and so by TQVContract::Validate as well, which calls it
// last.
inline constexpr const char* SErrorContractHasNoOwner =
    "_CErrorContractHasNoOwner|The contract has no owner.  Please select an owner before continuing.  If there are no "
    "parties or attendees, please create them first.";
inline constexpr const char* SErrorNoContractID = "_CErrorNoContractID|No contract ID has been specified for this note.";
inline constexpr const char* SErrorNoContractNote = "_CErrorNoNote|Please specify the contents of the note.";
inline constexpr const char* SErrorContractDocumentInternalAndExternal =
    "_CErrorDocumentInternalAndExternal|A document cannot refer to both an internal document and an external URL.";
inline constexpr const char* SErrorContractDocumentNotDefined =
    "_CErrorDocumentNotDefined|Please define an internal or external document for this contract document.";
// The three link texts have no key and are thrown as they stand, without Translate.
inline constexpr const char* SLinkContractIDRequired = "ContractID is required";
inline constexpr const char* SLinkLinkedContractIDRequired = "LinkedContractID is required";
inline constexpr const char* SLinkTwoDifferentContracts = "Two different contracts must be specified";
inline constexpr const char* SErrorNoDocumentTemplateClass =
    "_CErrorNoDocumentTemplateClass|Contract document templates are not available in this program.";

// Labels of the user tags 0, 1, 2.
inline constexpr const char* SContractLabels[3] = {"_CArrayContractLabel|(none)", "_CArrayContractLabel|To-Do",
                                                   "_CArrayContractLabel|Important"};

// 0 the customer's own side, 1 a supplier side.
enum TQVContractPartyUserType : int { cputInternal = 0, cputExternal = 1 };

// Line breaks (CR LF, LF or CR) as "<br />" for the service, and back to CR LF for an editor.
std::string ContractTextToStored(std::string_view text);
std::string ContractTextFromStored(std::string_view stored);
// A grid cell shows each "<br />" as one blank.
std::string ContractTextForCell(std::string_view stored);

// A new child leaves its list; a stored one is flagged isdeleted.
void RemoveContractChild(TQVDataObjectList& list, TQVDataObject& child);

// One person taking part for a party. Names, company and email are properties of the attendee
// itself, filled by SetFromUser, so they can be shown without loading the user.
class TQVContractPartyAttendee : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractPartyAttendee, TQVDataObject)
public:
  ~TQVContractPartyAttendee() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractPartyAttendeeID(); }
  void ClearCache() override;
  TQVIDProperty& GetContractPartyAttendeeID() { return GetPropertyNoDefault<TQVIDProperty>("contractpartyattendeeid"); }
  TQVForeignIDProperty& GetContractPartyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractpartyid"); }
  // A plain string property here, while the party, note and document declare theirs as a foreign
  // id. CopyWhenSet accepts either kind.
  TQVStringProperty& GetContractID() { return GetPropertyNoDefault<TQVStringProperty>("contractid"); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVStringProperty& GetFirstName() { return GetProperty<TQVStringProperty>("firstname", ""); }
  TQVStringProperty& GetLastName() { return GetProperty<TQVStringProperty>("lastname", ""); }
  TQVStringProperty& GetCompanyName() { return GetProperty<TQVStringProperty>("companyname", ""); }
  TQVStringProperty& GetEmail() { return GetProperty<TQVStringProperty>("email", ""); }
  // The flag TQVContractParties::GetOwner looks for. Nothing here stops two attendees from having
  // it set, so moving ownership means clearing the old flag as well as setting the new one.
  TQVBooleanProperty& GetIsOwner() { return GetProperty<TQVBooleanProperty>("isowner", false); }
  // False when absent, so a record counts as live unless it was flagged. Flagged attendees stay in
  // the list, and the searches pass over them only when asked to.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  void SetFromUser(TQVUser& user);
  std::string GetFullName();
  std::string GetDisplayName();
  // The attendee's roles on this contract (module 3).
  TQVPermissions& GetPermissions();

private:
  // Null until the first GetPermissions call. A class here that caches a child in such a field
  // overrides ClearCache to reset it.
  std::unique_ptr<TQVPermissions> FPermissions;
};

// The override narrows the return type, so callers get an attendee without a cast. The other list
// classes follow the same pattern, and each relies on the list holding items of its own class.
class TQVContractPartyAttendeeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractPartyAttendeeList, TQVDataObjectList)
public:
  TQVContractPartyAttendee& GetItem(int index) override { return ItemAs<TQVContractPartyAttendee>(index); }
};

// One side of the contract, a company with its attendees. It owns the attendee list directly and
// is itself an item of TQVContractParties.
class TQVContractParty : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractParty, TQVDataObject)
public:
  ~TQVContractParty() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractPartyID(); }
  void ClearCache() override;
  TQVIDProperty& GetContractPartyID() { return GetPropertyNoDefault<TQVIDProperty>("contractpartyid"); }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  // The value FindPartyByCompany compares, as exact text.
  TQVForeignIDProperty& GetCompanyID() { return GetPropertyNoDefault<TQVForeignIDProperty>("companyid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVPermissionUserTypeProperty& GetPermissionUserTypeID() {
    return GetPropertyNoDefault<TQVPermissionUserTypeProperty>("permissionusertypeid");
  }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVContractPartyAttendeeList& GetAttendees();
  // The returned attendee is already in the list and has its party id; the user still has to be
  // set, for instance with SetFromUser.
  TQVContractPartyAttendee& AddAttendee();
  // Null when the party has no such user. With includeDeleted true the result may be a flagged
  // record, so check it before treating the user as a participant.
  TQVContractPartyAttendee* FindAttendeeByUserID(std::string_view userId, bool includeDeleted);

private:
  std::unique_ptr<TQVContractPartyAttendeeList> FAttendees;
};

class TQVContractPartyList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractPartyList, TQVDataObjectList)
public:
  TQVContractParty& GetItem(int index) override { return ItemAs<TQVContractParty>(index); }
};

// The parties of one contract, and the place for questions that span them: who owns the contract,
// and whether a user or company takes part.
class TQVContractParties : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractParties, TQVDataObjectListParent)
public:
  // Set by TQVContract when it makes this parent, and copied from here to each new party. A parent
  // created in another way needs it set before AddParty.
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVContractPartyList& GetList() { return GetItemsAs<TQVContractPartyList>(); }
  TQVContractParty& AddParty();
  // In each party not deleted, its first owner not deleted; the last party's that has one wins.
  TQVContractPartyAttendee* GetOwner();
  // In every party, deleted ones included.
  TQVContractPartyAttendee* FindAttendee(std::string_view attendeeId);
  // Pass true before adding a user, to find a removed record that could be used again; pass false
  // to ask who takes part now.
  TQVContractPartyAttendee* FindAttendeeByUser(std::string_view userId, bool includeDeleted);
  TQVContractParty* FindPartyByCompany(std::string_view companyId, bool includeDeleted);
  bool Validate() override;
};

class TQVContractPartiesList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractPartiesList, TQVDataObjectList)
public:
  TQVContractParties& GetItem(int index) override { return ItemAs<TQVContractParties>(index); }
};

// One note with its writer. The names are kept in the note itself, so showing it does not need the
// user record.
class TQVContractNote : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractNote, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractNoteID(); }
  TQVIDProperty& GetContractNoteID() { return GetPropertyNoDefault<TQVIDProperty>("contractnoteid"); }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVStringProperty& GetFirstName() { return GetProperty<TQVStringProperty>("firstname", ""); }
  TQVStringProperty& GetLastName() { return GetProperty<TQVStringProperty>("lastname", ""); }
  TQVStringProperty& GetCompanyName() { return GetProperty<TQVStringProperty>("companyname", ""); }
  // Stored with "<br />" for each line break.
  TQVStringProperty& GetNotes() { return GetProperty<TQVStringProperty>("notes", ""); }
  // Neither AddNote nor SetFromUser fills this in, and Validate does not ask for it.
  TQVDateTimeProperty& GetNoteTime() { return GetPropertyNoDefault<TQVDateTimeProperty>("notetime"); }
  void SetFromUser(TQVUser& user);
  // Needs a contract id and a text that is not empty; the writer is not checked.
  bool Validate() override;
};

class TQVContractNoteList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractNoteList, TQVDataObjectList)
public:
  TQVContractNote& GetItem(int index) override { return ItemAs<TQVContractNote>(index); }
};

// Hands its contract id to each note it adds, which is the first thing the note's Validate asks
// for.
class TQVContractNotes : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractNotes, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVContractNoteList& GetList() { return GetItemsAs<TQVContractNoteList>(); }
  TQVContractNote& AddNote();
};

// A document attached to a contract: an internal library document or an external link.
class TQVContractDocument : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractDocument, TQVDataObject)
public:
  ~TQVContractDocument() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractDocumentID(); }
  void ClearCache() override;
  TQVIDProperty& GetContractDocumentID() { return GetPropertyNoDefault<TQVIDProperty>("contractdocumentid"); }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  // Decides the kind of document: with a value the record is internal, without one it is an
  // external link. Validate refuses a record that has this and a link field as well.
  TQVForeignIDProperty& GetLibraryDocumentID() { return GetPropertyNoDefault<TQVForeignIDProperty>("librarydocumentid"); }
  TQVStringProperty& GetExternalLinkURL() { return GetProperty<TQVStringProperty>("externallinkurl", ""); }
  // Serves as the document's name when the record is external, through GetNameProperty.
  TQVStringProperty& GetExternalLinkText() { return GetProperty<TQVStringProperty>("externallinktext", ""); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }

  // The qn:librarydocument child (type 3); a new one hands its temporary id to librarydocumentid.
  TQVLibraryDocument& GetLibraryDocument();
  bool IsInternal() { return GetLibraryDocumentID().HasValue(); }
  // Tests the kind first, so an external link gives null and never has a library document made for
  // it, as a direct GetLibraryDocument call would do.
  TQVLibraryDocument* GetInternalDocument() { return IsInternal() ? &GetLibraryDocument() : nullptr; }
  TQVStringProperty& GetNameProperty();
  std::string GetURL();
  bool Validate() override;

private:
  // Made by the first GetLibraryDocument call, which GetNameProperty and GetURL also reach for an
  // internal document.
  std::unique_ptr<TQVLibraryDocument> FLibraryDocument;
};

class TQVContractDocumentList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractDocumentList, TQVDataObjectList)
public:
  TQVContractDocument& GetItem(int index) override { return ItemAs<TQVContractDocument>(index); }
};

// New documents start with a contract id at most, so they are neither internal nor external until
// the caller adds a library document or a URL; Validate rejects them before that.
class TQVContractDocuments : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractDocuments, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVContractDocumentList& GetList() { return GetItemsAs<TQVContractDocumentList>(); }
  TQVContractDocument& AddDocument();
};

// The signed-in user's own marks on one contract.
class TQVContractUserSettings : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractUserSettings, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractUserSettingID(); }
  TQVIDProperty& GetContractUserSettingID() { return GetPropertyNoDefault<TQVIDProperty>("contractusersettingid"); }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  // Reads as 0 when nothing was stored, so a contract the user has not marked needs no special
  // case.
  TQVContractUserMarkProperty& GetContractUserMarkID() {
    return GetProperty<TQVContractUserMarkProperty>("contractusermarkid", 0);
  }
  // Defaults to 0, the "(none)" entry of SContractLabels. The value is an index into that array,
  // so it has to stay within 0 to 2 when used for a label.
  TQVContractUserTagProperty& GetContractUserTagID() {
    return GetProperty<TQVContractUserTagProperty>("contractusertagid", 0);
  }
};

// One step in the assignment history. It stores ids for the user and the note, and GetUser and
// GetNote make the matching child objects from them when asked.
class TQVContractAssignedAction : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractAssignedAction, TQVDataObject)
public:
  ~TQVContractAssignedAction() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractAssignedActionID(); }
  void ClearCache() override;
  TQVIDProperty& GetContractAssignedActionID() { return GetPropertyNoDefault<TQVIDProperty>("contractassignedactionid"); }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  // May be unset, as an action need not have a note. Test this before using GetNote, which returns
  // an object either way.
  TQVForeignIDProperty& GetContractNoteID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractnoteid"); }
  TQVContractNote& GetNote();
  TQVUser& GetUser();

private:
  std::unique_ptr<TQVContractNote> FNote;
  std::unique_ptr<TQVUser> FUser;
};

class TQVContractAssignedActionList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractAssignedActionList, TQVDataObjectList)
public:
  TQVContractAssignedAction& GetItem(int index) override { return ItemAs<TQVContractAssignedAction>(index); }
};

// The actions in the order of the list, which is what GetLastAction relies on. New ones are added
// through AddAction and get the contract id.
class TQVContractAssignHistory : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractAssignHistory, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVContractAssignedActionList& GetList() { return GetItemsAs<TQVContractAssignedActionList>(); }
  TQVContractAssignedAction& AddAction();
  TQVContractAssignedAction* GetLastAction();
};

// Connects two contracts by their ids, which must differ. The link has no names or other data
// about either contract.
class TQVContractLink : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractLink, TQVDataObject)
public:
  // A link has no id of its own and is known by its pair of contract ids. Code that works with
  // records in general has to allow for a null here, and a link cannot be looked up by key.
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  TQVForeignIDProperty& GetLinkedContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("linkedcontractid"); }
  // True asks the service to remove the link.
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  bool Validate() override;
};

class TQVContractLinkList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractLinkList, TQVDataObjectList)
public:
  TQVContractLink& GetItem(int index) override { return ItemAs<TQVContractLink>(index); }
};

// Has no contract id, because each link names both of its contracts. AddLink therefore returns a
// link with neither id set.
class TQVContractLinks : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractLinks, TQVDataObjectListParent)
public:
  TQVContractLinkList& GetList() { return GetItemsAs<TQVContractLinkList>(); }
  TQVContractLink& AddLink();
};

// The root of the tree. Simple values are properties of the contract; larger parts are child
// objects made when first asked for, so a contract shown in a list costs no more than the values
// that are read.
class TQVContract : public TQVDataObject {
  QV_DATA_OBJECT(TQVContract, TQVDataObject)
public:
  ~TQVContract() override;
  TQVIDProperty* GetIDProperty() override { return &GetContractID(); }
  void ClearCache() override;

  // The children copy this id when they are made. Set it before calling their getters, or call
  // ClearCache afterwards so that they are made again.
  TQVIDProperty& GetContractID() { return GetPropertyNoDefault<TQVIDProperty>("contractid"); }
  TQVForeignIDProperty& GetContractTypeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttypeid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  // Stored with "<br />" for each line break.
  TQVStringProperty& GetDescription() { return GetProperty<TQVStringProperty>("description", ""); }
  // A contract without a stored state reads as state 1.
  TQVContractStateProperty& GetContractStateID() { return GetProperty<TQVContractStateProperty>("contractstateid", 1); }
  TQVDateTimeProperty& GetAssignedAt() { return GetPropertyNoDefault<TQVDateTimeProperty>("assignedat"); }
  // Tells whether the contract is assigned at all; the two name properties below only supply the
  // text for GetAssigneeName.
  TQVForeignIDProperty& GetAssigneeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("assigneeid"); }
  TQVStringProperty& GetAssigneeFirstName() { return GetProperty<TQVStringProperty>("assigneefirstname", ""); }
  TQVStringProperty& GetAssigneeLastName() { return GetProperty<TQVStringProperty>("assigneelastname", ""); }
  // This and the two owner names are values on the contract itself, and GetOwnerName reads the
  // names without building the parties. GetOwner does not consult them: it searches the attendees
  // for the owner flag.
  TQVForeignIDProperty& GetOwnerUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("owneruserid"); }
  TQVStringProperty& GetOwnerFirstName() { return GetProperty<TQVStringProperty>("ownerfirstname", ""); }
  TQVStringProperty& GetOwnerLastName() { return GetProperty<TQVStringProperty>("ownerlastname", ""); }
  // Shared by the full and the quick schema instance. It may be filled in by GetSchemaInstance, so
  // an empty value here does not stay empty once that has run.
  TQVForeignIDProperty& GetSchemaInstanceID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemainstanceid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  // Like the getters that follow, returns the same object on repeated calls until ClearCache. Do
  // not keep the reference across that call.
  TQVContractParties& GetParties();
  TQVContractNotes& GetNotes();
  TQVContractDocuments& GetDocuments();
  // The qn:contractdocumentrevisions child, of the class registered for that element.
  TQVDataObject& GetDocumentRevisions();
  TQVContractStateTransitions& GetStateTransitions();
  TQVContractTriggers& GetTriggers();
  TQVContractAssignHistory& GetAssignHistory();
  TQVContractUserSettings& GetUserSettings();
  // Linked through schemainstanceid in both directions.
  TQVSchemaInstance& GetSchemaInstance();
  TQVQuickSchemaInstance& GetQuickSchemaInstance();

  // First and last name joined by a blank. Without names the result is a single blank; there is no
  // fallback text as there is for the assignee.
  std::string GetOwnerName();
  // The assignee's names, or "(unassigned)" when assigneeid is empty.
  std::string GetAssigneeName();
  // Builds the parties if they were not yet used. Null means that no live attendee is flagged as
  // owner, the case in which Validate throws.
  TQVContractPartyAttendee* GetOwner() { return GetParties().GetOwner(); }
  TQVContractPartyAttendee* FindAttendeeByUser(std::string_view userId, bool includeDeleted) {
    return GetParties().FindAttendeeByUser(userId, includeDeleted);
  }
  // Copies of the type's triggers that are not deleted, added to the contract's triggers.
  void CopyTypeTriggers(TQVContractType& type);
  // The flat field values client-side searches read, from the schema instance.
  void UpdateQuickSchemaInstance(TQVSchemaFieldDefinitions& definitions);
  // Needs a contract type and an owner among the parties. It throws instead of returning false, so
  // a return means that both are present.
  bool Validate() override;

private:
  // Each stays null until its getter is called. The contract owns these objects and destroys them
  // with itself or in ClearCache, which has to reset any field added here.
  std::unique_ptr<TQVContractParties> FParties;
  std::unique_ptr<TQVContractNotes> FNotes;
  std::unique_ptr<TQVContractDocuments> FDocuments;
  std::unique_ptr<TQVDataObject> FDocumentRevisions;
  std::unique_ptr<TQVContractStateTransitions> FStateTransitions;
  std::unique_ptr<TQVContractTriggers> FTriggers;
  std::unique_ptr<TQVContractAssignHistory> FAssignHistory;
  std::unique_ptr<TQVContractUserSettings> FUserSettings;
  std::unique_ptr<TQVSchemaInstance> FSchemaInstance;
  std::unique_ptr<TQVQuickSchemaInstance> FQuickSchemaInstance;
};

// Contracts as a flat list, for instance a search result; there is no list parent for it here,
// unlike the records under a contract.
class TQVContractList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractList, TQVDataObjectList)
public:
  TQVContract& GetItem(int index) override { return ItemAs<TQVContract>(index); }
  // The item with the same contractid, when there is one, leaves the list and its document.
  void RemoveContract(TQVContract& contract);
};

// Every contract class under its element name, in the module's order.
void RegisterContractDataObjects();
