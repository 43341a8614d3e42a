// Contracts and contract types. Each contract is kept whole, its parties, attendees, notes,
// documents and transitions as objects of their own inside it. The workflow is the client's own
// rule table (a header with nothing to link): a new transition is checked against the stored
// state and the signer's rights, and a refused one leaves the store as it was. Lists answer light
// records unless full ones are asked for; the records of many contracts are fetched by their ids.
// Where a contract stands (access level and folder) is kept as the qn:movecontract that put it
// there; a contract never moved stands at the root of the shared contracts. Folders of the shared
// contracts are everyone's, those of the own contracts their user's; a root's statistics are
// counted from the stored contracts when it is asked for. The approval rules travel with the
// administration record; a contract's approvals are kept beside it, and its approver's approve or
// reject decides them. Each user's read marks and tags of a contract are kept per user. The module's user settings are kept per subdomain and user as sent.
// Searches, saved searches, filters and the approvers a submitted contract needs are decided by
// the client's own contract search evaluator over the stored contracts, so both sides agree.

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/ContractFolderRules.h"
#include "client/contracts/ContractWorkflowRules.h"
#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

namespace wf = contract_workflow;

// The element names serve twice: as the kind in a store key, so that {Contract, id} addresses one
// stored contract, and as the name a request's root element is compared with. Changing a constant
// therefore changes both what the handlers accept and where they look it up.
constexpr const char* Contract = "qn:contract";
constexpr const char* ContractType = "qn:contracttype";
constexpr const char* Transition = "qn:contractstatetransition";
// The module table registers this record under contractid, so a contract has one placement and a
// later move takes the place of the earlier one. PlaceOf reads it back; a contract without the
// record counts as level 0 with no folder.
constexpr const char* Placement = "qn:movecontract";

// Gives an unfinished start tag: the element name and the namespace declaration that the qn:
// prefix needs in order to parse. The caller adds its attributes, each with a leading space, and
// closes the tag itself with ">" or "/>".
std::string Start(const char* element) { return std::string("<") + element + " " + QnDeclaration; }

// Looks at direct children only, so a list of the same name deeper inside is not found. An empty
// node comes back when there is no such child, and the callers test for that before they use it.
TXMLNode FirstChildNamed(const TXMLNode& node, const std::string& name) {
  for (const TXMLNode& child : ChildElements(node))
    if (child.NodeName() == name) return child;
  return {};
}

// Finds the list or appends a new one, so that callers can add entries without caring whether the
// update brought the list along. Only a list made here gets the contractid; one already present is
// returned as it was sent.
TXMLNode ChildList(const TXMLNode& node, const std::string& name, const std::string& contractId) {
  TXMLNode list = FirstChildNamed(node, name);
  if (!list) {
    list = AppendElement(node, name);
    list.SetAttribute("contractid", contractId);
  }
  return list;
}

// A byte of the workflow; 255 (no state, no action) for anything else.
uint8_t ByteOr255(const std::string& text) {
  // Empty or non-numeric text becomes 255 through the default. The range check on the next line
  // covers numbers that do not fit a byte: "300" would otherwise be cut down to 44 by the cast and
  // pass for a real state or action.
  const int value = StrToIntDef(text, 255);
  return value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : uint8_t{255};
}

// A contract whose state is missing or unreadable counts as Drafting. Statistics and the
// transition check both read the state through here, so they agree on such a contract.
int StateOf(const TXMLNode& contract) { return StrToIntDef(contract.GetAttribute("contractstateid"), wf::csDrafting); }

// Whether the user's subdomain role grants the permission (submodule and bit of its number).
bool UserHoldsPermission(TServiceCall& call, const TXMLNode& user, int permission) {
  // Answers false whenever a link of the chain is missing: no user, no permissions entry for
  // module "0", a role id that is not a number, a role that is not stored, or no entry for the
  // submodule. A right has to be found to be held.
  if (!user) return false;
  std::string roleId;
  for (const TXMLNode& permissions : ChildElements(user))
    if (permissions.NodeName() == "qn:permissions" && permissions.GetAttribute("permissionmoduleid") == "0")
      roleId = permissions.GetAttribute("permissionroleid");
  const TXMLNode role = IsIntegerText(roleId) ? StoredObject(call.Store, {"qn:permissionrole", roleId}) : TXMLNode();
  if (!role) return false;
  // The permission number holds two values. For 311 the submodule is 311 / 100 - 1 = 2 and the
  // bit, taken further down, is 311 % 100 - 1 = 10; for 301 they are 2 and 0. The last two digits
  // have to lie between 01 and 32 for the bit to fall inside the mask.
  const std::string subModule = std::to_string(permission / 100 - 1);
  for (const TXMLNode& set : ChildElements(role)) {
    if (set.NodeName() != "qn:permissionset") continue;
    for (const TXMLNode& granted : ChildElements(set)) {
      // The first entry that names the submodule decides the answer, whether or not the bit is set
      // in it; later entries for the same submodule are not looked at.
      if (granted.NodeName() != "qn:permission" || granted.GetAttribute("permissionsubmoduleid") != subModule) continue;
      int64_t mask = 0;
      // A mask that cannot be read as a number grants nothing; the search ends here and does not
      // go on to another permission set.
      if (!TryStrToInt64(granted.GetAttribute("accesspermissions"), mask)) return false;
      const int bit = permission % 100 - 1;
      // The mask is narrowed to 32 unsigned bits before the shift, so a mask written as a negative
      // number keeps its bit pattern: "-1" has all 32 bits set and grants each permission of the
      // submodule.
      return ((static_cast<uint32_t>(mask) >> bit) & 1u) != 0;
    }
  }
  return false;
}

bool HoldsPermission(TServiceCall& call, int permission) { return UserHoldsPermission(call, SignedInUser(call), permission); }

// The prefix chooses the attributes that are written: "assignee" gives assigneefirstname and
// assigneelastname, an empty prefix gives plain firstname and lastname. For a user that is not
// stored both are set to empty text, so names of an earlier user do not stay behind.
void SetUserNames(TServiceCall& call, const TXMLNode& element, const std::string& prefix, const std::string& userId) {
  const TXMLNode user = StoredObject(call.Store, {"qn:user", userId});
  element.SetAttribute(prefix + "firstname", user ? user.GetAttribute("firstname") : std::string());
  element.SetAttribute(prefix + "lastname", user ? user.GetAttribute("lastname") : std::string());
}

// A note written now gets its author and time.
void StampNote(TServiceCall& call, const TXMLNode& note, const std::string& contractId) {
  // A note with a numeric id is already stored. It is left alone, so sending a contract back with
  // its old notes does not give them a new time.
  if (IsIntegerText(note.GetAttribute("contractnoteid"))) return;
  note.SetAttribute("contractid", contractId);
  if (note.GetAttribute("userid").empty()) note.SetAttribute("userid", call.UserId);
  if (note.GetAttribute("firstname").empty()) {
    SetUserNames(call, note, "", note.GetAttribute("userid"));
    const TXMLNode user = StoredObject(call.Store, {"qn:user", note.GetAttribute("userid")});
    if (user) note.SetAttribute("companyname", user.GetAttribute("companyname"));
  }
  // The time is set for each new note, even when the client sent one, so that the order of notes
  // follows one clock, the store's side of the call.
  note.SetAttribute("notetime", DateTimeToISO(call.Now()));
}

// Approvals: one per approver a contract needs, pending (0) until the approver approves (1) or
// rejects (2) it.
constexpr const char* Approval = "qn:contractapproval";
constexpr const char* ApprovalPending = "0";
constexpr const char* ApprovalApproved = "1";
constexpr const char* ApprovalRejected = "2";

// Approvals are separate objects beside the contract, with no index by contract, so each call
// walks all stored approvals and compares their contractid. A caller that changes a returned
// approval has to put it back with PutObject, as ApplyTransitions does.
std::vector<TXMLNode> ApprovalsOf(TServiceCall& call, const std::string& contractId) {
  std::vector<TXMLNode> approvals;
  for (const TStoreKey& key : call.Store.Objects(Approval))
    if (TXMLNode approval = StoredObject(call.Store, key))
      if (approval.GetAttribute("contractid") == contractId) approvals.push_back(approval);
  return approvals;
}

// The signed-in user's pending approvals of the contract.
std::vector<TXMLNode> PendingApprovals(TServiceCall& call, const std::string& contractId) {
  // One user can have several pending approvals on the same contract, because MakeApprovals
  // creates one for each matching rule and two rules may name the same approver. An empty result
  // means that the user has nothing to decide here.
  std::vector<TXMLNode> pending;
  for (const TXMLNode& approval : ApprovalsOf(call, contractId))
    if (approval.GetAttribute("approverid") == call.UserId && approval.GetAttribute("approvalstateid") == ApprovalPending)
      pending.push_back(approval);
  return pending;
}

// Checks each new transition of the contract against the rule table, from the stored state and
// with the signer's rights; the allowed ones move the contract's state (and, sent to the
// supplier, its assignee). A refusal raises. True when the contract was submitted for approval.
bool ApplyTransitions(TServiceCall& call, const TXMLNode& update, const TXMLNode& stored) {
  // The walk carries the state and the assignee in local variables. Several transitions in one
  // update are thus checked one after another, each from the result of the one before, although
  // nothing of the contract itself has been stored yet.
  bool submitted = false;
  const std::string contractId = update.GetAttribute("contractid");
  // A contract that is not stored yet starts from Drafting, whatever state the update claims for
  // it. For a stored one the stored state counts, not the one in the update.
  int state = stored ? StateOf(stored) : wf::csDrafting;
  std::string assignee = stored ? stored.GetAttribute("assigneeid") : std::string();
  const TXMLNode history = FirstChildNamed(update, "qn:contractstatetransitions");
  bool any = false;
  // Both rights are looked up once before the loop, since they depend on the signed-in user and
  // not on the transition.
  const bool mayActOnOthers = HoldsPermission(call, wf::PermissionActOnOthersContract);
  const bool mayOverride = HoldsPermission(call, wf::PermissionOverrideState);
  for (const TXMLNode& transition : history ? ChildElements(history) : std::vector<TXMLNode>{}) {
    // A numeric id marks history the client merely sent back. Skipping it matters: checking an old
    // transition again from today's state would refuse nearly any update that carries the full
    // history.
    if (transition.NodeName() != Transition || IsIntegerText(transition.GetAttribute("contractstatetransitionid"))) continue;
    any = true;
    const std::string action = transition.GetAttribute("transitionid");
    const std::string target = transition.GetAttribute("tostateid");
    const std::string from = transition.GetAttribute("fromstateid");
    wf::TTransitionRequest request;
    // The stored state is an int read from text. Clamping keeps an out-of-range value from
    // wrapping in the cast: 300 becomes 255, not 44, which could be a real state.
    request.State = static_cast<uint8_t>(std::clamp(state, 0, 255));
    request.Action = ByteOr255(action);
    request.OverrideTarget = ByteOr255(target);
    // A pending approver may approve or reject a contract assigned to someone else.
    const bool approving = request.Action == wf::caApprove || request.Action == wf::caReject;
    // Looked up for approve and reject alone. A filled list matters twice below: it lifts the rule
    // about contracts assigned to someone else, and once the transition is allowed its entries are
    // marked with the decision.
    const std::vector<TXMLNode> approvals = approving ? PendingApprovals(call, contractId) : std::vector<TXMLNode>{};
    // False when nobody is assigned, when the signer is the assignee, or when the signer has a
    // pending approval. Otherwise the rule table decides with the help of MayActOnOthers, set
    // below.
    request.AssignedToOther = !assignee.empty() && assignee != call.UserId && approvals.empty();
    // A contract that awaits approvals is decided by its approvers (or for them).
    if (approving && approvals.empty() && !mayActOnOthers && !ApprovalsOf(call, contractId).empty())
      throw ELocalServiceRefusal(wf::LiteralText(wf::DecisionLiteral(wf::TDecision::NotAuthorized)));
    request.MayActOnOthers = mayActOnOthers;
    request.MayOverride = mayOverride;
    uint8_t next = 0;
    // Decide hands the resulting state back through next. The checks that follow can only turn an
    // allowed decision into a refused one, never the other way round.
    wf::TDecision decision = wf::Decide(request, next);
    // A transition that starts from another state than the stored one was built on old data.
    if (decision == wf::TDecision::Allowed && !from.empty() && from != std::to_string(state))
      decision = wf::TDecision::InvalidTransition;
    // A target state that the client names must be the one the rule table arrives at; an empty
    // target leaves the choice to the table. An override is exempt, because there the target is
    // the input, already passed as OverrideTarget.
    if (decision == wf::TDecision::Allowed && request.Action != wf::caOverride && !target.empty() &&
        target != std::to_string(next))
      decision = wf::TDecision::InvalidTransition;
    // A refusal may come after an earlier transition of the same update has already put its
    // approvals into the store. The callers of StoreContract in this file therefore run inside
    // Store.Transaction, and a new caller has to do the same.
    if (decision != wf::TDecision::Allowed) throw ELocalServiceRefusal(wf::LiteralText(wf::DecisionLiteral(decision)));
    transition.SetAttribute("contractid", contractId);
    // From here on the record holds what was decided, not what was sent: start state, end state
    // and signer are overwritten, so the history cannot disagree with the checks above.
    transition.SetAttribute("fromstateid", std::to_string(state));
    transition.SetAttribute("tostateid", std::to_string(next));
    transition.SetAttribute("transitionedbyid", call.UserId);
    if (TXMLNode note = FirstChildNamed(transition, "qn:contractnote")) StampNote(call, note, contractId);
    // One approve or reject settles all of the signer's pending approvals on this contract.
    // Approvals of other approvers stay pending, and the list is empty for other actions.
    for (const TXMLNode& approval : approvals) {
      approval.SetAttribute("approvalstateid", request.Action == wf::caApprove ? ApprovalApproved : ApprovalRejected);
      approval.SetAttribute("decidedat", DateTimeToISO(call.Now()));
      call.Store.PutObject(approval);
    }
    // The new assignee is written to the update and kept in the local variable too, so that a
    // following transition in the same update is judged against the supplier's person and not the
    // old assignee.
    if (request.Action == wf::caSendToSupplier && !transition.GetAttribute("assigneeid").empty()) {
      assignee = transition.GetAttribute("assigneeid");
      update.SetAttribute("assigneeid", assignee);
      SetUserNames(call, update, "assignee", assignee);
      update.SetAttribute("assignedat", DateTimeToISO(call.Now()));
    }
    if (request.Action == wf::caSubmit) submitted = true;
    // The next transition starts from this state, and after the loop the last value becomes the
    // contract's contractstateid. With no new transition the state stays what it was.
    state = next;
  }
  // A new contract starts in Drafting with its creation on record.
  if (!stored && !any) {
    // This record is written directly and does not pass the rule table: it goes from state 0 to
    // state 1 and notes the signed-in user as creator. It is left out when the new contract
    // brought a transition of its own.
    const TXMLNode created = AppendElement(ChildList(update, "qn:contractstatetransitions", contractId), Transition);
    created.SetAttribute("contractid", contractId);
    created.SetAttribute("fromstateid", "0");
    created.SetAttribute("tostateid", "1");
    created.SetAttribute("transitionedbyid", call.UserId);
  }
  // The state changes by transitions only.
  update.SetAttribute("contractstateid", std::to_string(state));
  // These are the notes that hang directly under the contract. Notes inside a transition were
  // stamped in the loop above, and StampNote passes over those already stored.
  for (const TXMLNode& notes : ChildElements(update))
    if (notes.NodeName() == "qn:contractnotes")
      for (const TXMLNode& note : ChildElements(notes)) StampNote(call, note, contractId);
  // Tells StoreContract to create approvals. That cannot happen here, because the approval rules
  // are evaluated on the contract as it stands after the update has been stored.
  return submitted;
}

// The triggers an update of a contract or a type carries belong to it alone and are of a
// known kind.
void CheckTriggers(const TXMLNode& owner, const std::string& ownerKey, const std::string& ownerId) {
  // An owner is either a contract or a type. The key of the other kind is removed from the list
  // and from each trigger, so that a trigger copied from a type into a contract does not still
  // name the type.
  const std::string otherKey = ownerKey == "contractid" ? "contracttypeid" : "contractid";
  for (const TXMLNode& list : ChildElements(owner)) {
    if (list.NodeName() != "qn:contracttriggers") continue;
    list.SetAttribute(ownerKey, ownerId);
    list.RemoveAttribute(otherKey);
    for (const TXMLNode& trigger : ChildElements(list)) {
      if (trigger.NodeName() != "qn:contracttrigger")
        throw ELocalServiceRefusal("The contract triggers hold a " + trigger.NodeName() + ".");
      // An empty kind is let through and stays empty; otherwise only "0", "1" and "2" are
      // accepted. The comparison is on text, so "01" is refused.
      const std::string kind = trigger.GetAttribute("contracttriggertypeid");
      if (!kind.empty() && kind != "0" && kind != "1" && kind != "2") throw ELocalServiceRefusal("Unknown contract trigger type");
      trigger.SetAttribute(ownerKey, ownerId);
      trigger.RemoveAttribute(otherKey);
    }
  }
}

// Declared ahead because StoreContract calls it, while its body needs the evaluator helpers
// (StoredFieldDefinitions, LoadedContract, Evaluating) that are defined much further down.
void MakeApprovals(TServiceCall& call, const TXMLNode& contract);

// ---- Files of attachments and document revisions --------------------------------------------

constexpr const char* LibraryRevision = "qn:librarydocumentrevision";

// Finds the starting point for new revision ids by reading all stored library documents. It gives
// 0 when there are none, so the first revision then gets id 1. PrepareContractFiles counts on from
// the result and does not scan again for each file.
long long HighestLibraryRevisionId(TServiceCall& call) {
  long long highest = 0;
  for (const TStoreKey& key : call.Store.Objects("qn:librarydocument")) {
    const std::optional<std::string> xml = call.Store.ObjectXml(key);
    if (!xml) continue;
    // The leading ".//" finds revisions at any depth, and local-name() matches them without a
    // binding for the qn: prefix in the XPath query.
    for (const TXMLNode& revision : LoadXML(*xml).SelectNodes(".//*[local-name() = 'librarydocumentrevision']")) {
      const std::string id = revision.GetAttribute("librarydocumentrevisionid");
      if (IsIntegerText(id)) highest = std::max(highest, std::stoll(id));
    }
  }
  return highest;
}

// The file revisions a contract update carries (its attachments' and its document's), made ready
// to store: a removed one goes, a new one needs its uploaded file and gets the next id, a stored
// one keeps its file. Download addresses are the stand-in's to give, never the client's.
void PrepareContractFiles(TServiceCall& call, const TXMLNode& update, const TXMLNode& stored) {
  // The revisions are collected first and handled afterwards, because the loop below removes nodes
  // from the tree that is being searched.
  std::vector<TXMLNode> revisions;
  for (const TXMLNode& revision : update.SelectNodes(".//*[local-name() = 'librarydocumentrevision']"))
    if (revision.NodeName() == LibraryRevision) revisions.push_back(revision);
  // Most of the small updates built in this file carry no revisions, and leaving here spares them
  // the scan over all library documents.
  if (revisions.empty()) return;
  // Holds the last id in use and is raised before each assignment: with 41 as the highest, two new
  // revisions get 42 and 43. Nothing is reserved in the store, so scan and saving belong in the
  // same transaction.
  long long next = HighestLibraryRevisionId(call);
  for (const TXMLNode& revision : revisions) {
    if (IsTrueFlag(revision.GetAttribute("isdeleted"))) {
      revision.ParentNode().RemoveChild(revision);
      continue;
    }
    const std::string id = revision.GetAttribute("librarydocumentrevisionid");
    // A numeric id claims to be a revision this contract already has, and the stored contract has
    // to confirm it. For a new contract there is nothing to confirm it, so any numeric revision id
    // is refused there.
    if (IsIntegerText(id)) {
      TXMLNode before;
      if (stored)
        for (const TXMLNode& old : stored.SelectNodes(".//*[local-name() = 'librarydocumentrevision']"))
          if (old.GetAttribute("librarydocumentrevisionid") == id) before = old;
      if (!before) throw ELocalServiceRefusal("The revision does not belong to this contract.");
      // The file name comes from the stored revision and replaces whatever the update holds. An
      // answered contract has no storedfile attribute, so without this line saving it again would
      // lose the link to its file.
      revision.SetAttribute("storedfile", before.GetAttribute("storedfile"));
    } else {
      // A new revision has to name a file that is already in the store, so the upload comes before
      // the update. Checking here keeps a contract from pointing at a file that does not exist.
      const std::string uploaded = revision.GetAttribute("uploadedfilename");
      if (uploaded.empty() || !call.Store.File(uploaded)) throw ELocalServiceRefusal("The file of a new revision was not uploaded.");
      const std::string newId = IntToStr(++next);
      revision.SetAttribute("librarydocumentrevisionid", newId);
      revision.SetAttribute("storedfile", uploaded);
      // A document revision names its file's revision.
      const TXMLNode owner = revision.ParentNode();
      // The comparison uses the id as it was sent, read before the new one was set. If file
      // revision and surrounding document revision both say "new1", both end up with the same new
      // number; an owner that names another revision is left alone.
      if (owner && owner.NodeName() == "qn:contractdocumentrevision" && owner.GetAttribute("librarydocumentrevisionid") == id)
        owner.SetAttribute("librarydocumentrevisionid", newId);
    }
    // Cleared last, because uploadedfilename is still read above. The addresses are made afresh by
    // ShowContractFiles for each answer and would be out of date in the store.
    for (const char* mark : {"uploadedfilename", "url", "href"}) revision.RemoveAttribute(mark);
  }
}

// A small Word document of one paragraph per line, for the sample revisions.
std::string SampleDocx(const std::string& title, const std::vector<std::string>& lines) {
  // Title and lines go through XMLEncode, so a contract name with "&" or "<" still gives a
  // readable document. The title becomes one bold paragraph, and xml:space keeps leading and
  // trailing blanks of the lines.
  std::string body = "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>" + XMLEncode(title) + "</w:t></w:r></w:p>";
  for (const std::string& line : lines) body += "<w:p><w:r><w:t xml:space=\"preserve\">" + XMLEncode(line) + "</w:t></w:r></w:p>";
  // These three parts make up a minimal Word package: the content types, the relationship that
  // points to the main document, and the document itself. Word needs the first two to find and
  // recognise the third.
  return ZipArchive({
      {"[Content_Types].xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Types "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
       "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
       "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
      {"_rels/.rels",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"word/document.xml\"/></Relationships>"},
      {"word/document.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document "
       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" + body +
           "</w:body></w:document>"},
  });
}

// The files the sample contracts' attachments and revisions name, stored once: a Word document
// for a .docx, a line of text otherwise.
void SeedContractFiles(TServiceCall& call) {
  constexpr const char* part = "contract files";
  // Both handlers call this at the start of each request, so the mark has to be cheap to check;
  // after the first run nothing more happens here.
  if (call.Store.IsSeeded(part)) return;
  call.Store.Transaction([&] {
    // The mark is set inside the same transaction as the files, so that mark and files belong to
    // one unit of work.
    call.Store.MarkSeeded(part);
    for (const TStoreKey& key : call.Store.Objects(Contract)) {
      const std::optional<std::string> xml = call.Store.ObjectXml(key);
      if (!xml) continue;
      const TXMLNode contract = LoadXML(*xml);
      for (const TXMLNode& revision : contract.SelectNodes(".//*[@storedfile]")) {
        const std::string file = revision.GetAttribute("storedfile");
        // A file that is already there is kept. That also covers several revisions naming the same
        // file: the first one writes it and the others pass by.
        if (call.Store.File(file)) continue;
        const std::string name = revision.GetAttribute("filename");
        const std::string content =
            LowerCase(ExtractFileExt(name)) == ".docx"
                ? SampleDocx(contract.GetAttribute("name"), {"Revision " + revision.GetAttribute("revision") + " of " + name,
                                                             "Prepared for " + contract.GetAttribute("name") + "."})
                : "Revision " + revision.GetAttribute("revision") + " of " + name + " for " + contract.GetAttribute("name") + "\n";
        call.Store.PutFile(file, content, "42");
      }
    }
  });
}

// The stored files of an answered contract as download addresses.
void ShowContractFiles(TServiceCall& call, const TXMLNode& contract) {
  // Works on the copy that is about to be answered. The internal file name is exchanged for an
  // address and does not leave the service; PrepareContractFiles goes the other way when the
  // contract comes back. The name is escaped because it becomes part of a URL.
  for (const TXMLNode& revision : contract.SelectNodes(".//*[@storedfile]")) {
    revision.SetAttribute("href", DownloadBase(call) + QueryEscape(revision.GetAttribute("storedfile")));
    revision.RemoveAttribute("storedfile");
  }
}

// The owner's id and names on the contract itself, as lists, searches and statistics read them:
// from the owner attendee (in each party not deleted, its first owner not deleted; the last
// party's that has one), named as the user record names the user. What a client sends there is
// not taken.
void StampOwner(TServiceCall& call, const TXMLNode& contract) {
  // Expects the stored contract, not the update: an update may bring a single party or none, and
  // the owner has to be found among all of them. Without an owner the id and both names become
  // empty.
  TXMLNode owner;
  for (const TXMLNode& list : ChildElements(contract)) {
    if (list.NodeName() != "qn:contractparties") continue;
    for (const TXMLNode& party : ChildElements(list)) {
      if (IsTrueFlag(party.GetAttribute("isdeleted"))) continue;
      for (const TXMLNode& attendee : ChildElements(party))
        if (attendee.NodeName() == "qn:contractpartyattendee" && IsTrueFlag(attendee.GetAttribute("isowner")) &&
            !IsTrueFlag(attendee.GetAttribute("isdeleted"))) {
          owner = attendee;
          break;
        }
    }
  }
  // An owner attendee need not be a known user. The names then come from the attendee entry
  // itself, and owneruserid holds whatever userid that entry has, possibly none.
  const std::string userId = owner ? owner.GetAttribute("userid") : std::string();
  const TXMLNode user = userId.empty() ? TXMLNode() : StoredObject(call.Store, {"qn:user", userId});
  const auto name = [&](const char* attribute) {
    return user ? user.GetAttribute(attribute) : owner ? owner.GetAttribute(attribute) : std::string();
  };
  const std::string first = name("firstname"), last = name("lastname");
  // Nothing is written when the three attributes already agree, which spares a second write on
  // updates that do not touch the owner.
  if (contract.GetAttribute("owneruserid") == userId && contract.GetAttribute("ownerfirstname") == first &&
      contract.GetAttribute("ownerlastname") == last)
    return;
  // A partial update with just the contract id and the owner attributes, applied straight to the
  // store. It does not go through StoreContract, which would call this method again.
  call.Store.ApplyUpdate(LoadXML(Start(Contract) + " contractid=\"" + XMLEncode(contract.GetAttribute("contractid")) +
                                 "\" owneruserid=\"" + XMLEncode(userId) + "\" ownerfirstname=\"" + XMLEncode(first) +
                                 "\" ownerlastname=\"" + XMLEncode(last) + "\"/>"),
                         call.UserId);
}

// A contract of an update, checked and stored; its stored form.
TXMLNode StoreContract(TServiceCall& call, const TXMLNode& update) {
  // The steps depend on their order: the checks and the transitions look at the contract as it
  // was, then the update is applied, then the owner is derived from the merged contract, and last
  // of all approvals are made. It gives an empty node for a deletion or when the store touched
  // nothing.
  if (update.NodeName() != Contract) throw ELocalServiceRefusal("The contracts update holds a " + update.NodeName() + ".");
  std::string id = update.GetAttribute("contractid");
  // A numeric id must belong to a stored contract; other text, or none, means a new contract. That
  // keeps an update to a contract deleted in the meantime from bringing it back as a fragment.
  const TXMLNode stored = IsIntegerText(id) ? StoredObject(call.Store, {Contract, id}) : TXMLNode();
  if (IsIntegerText(id) && !stored) throw ELocalServiceRefusal("The contract " + id + " does not exist; it may have been deleted.");
  // A deletion skips the checks below, since it carries neither type nor transitions. The empty
  // result tells the callers that there is no contract to answer with.
  if (call.Store.IsDeletion(update)) {
    call.Store.ApplyUpdate(update, call.UserId);
    return {};
  }
  // The type may come with the update or stand in the stored contract already. Small updates, such
  // as those StoreInsideContract builds, name no type and rely on the stored one.
  if (update.GetAttribute("contracttypeid").empty() && !(stored && !stored.GetAttribute("contracttypeid").empty()))
    throw ELocalServiceRefusal("Please specify a type for this contract.");
  CheckTriggers(update, "contractid", update.GetAttribute("contractid"));
  PrepareContractFiles(call, update, stored);
  // Has to run before ApplyUpdate: it recognises new transitions by their not yet having a numeric
  // id, and it writes the decided state and assignee into the update that is stored next.
  const bool submitted = ApplyTransitions(call, update, stored);
  const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(update, call.UserId);
  if (touched.empty()) return {};
  StampOwner(call, StoredObject(call.Store, touched.front()));
  // Read again because StampOwner may just have written to the contract. The approval rules and
  // the caller's answer should both see the owner as it stands now.
  const TXMLNode result = StoredObject(call.Store, touched.front());
  if (submitted && result) MakeApprovals(call, result);
  return result;
}

// Marks a record as complete for the client, and passes an empty node through. Contracts normally
// go through the overload further down that takes the call, which adds files, marks and links
// first; types and triggers use this one directly.
TXMLNode Whole(TXMLNode contract) {
  if (contract) contract.SetAttribute("received", "1");
  return contract;
}

// ---- The user's marks on contracts ----------------------------------------------------------

// Read or unread and the tag are each user's own: kept per user and contract beside the
// contract; the marks a sample contract carries are its sample user's until that user sets
// others.
constexpr const char* UserMarks = "qn:contractusersettings";

// Example: user 7 and contract 1001 give "contractusersettings/7/1001". The id counter in
// StoreUserMarks is kept under "contractusersettings/nextid", which has no second slash and so
// cannot meet a key made here.
std::string UserMarksKey(const std::string& userId, const std::string& contractId) {
  return "contractusersettings/" + userId + "/" + contractId;
}

// The contract (a copy of the stored one) with the signed-in user's marks in place.
TXMLNode WithUserMarks(TServiceCall& call, TXMLNode contract) {
  if (!contract || call.UserId.empty()) return contract;
  // Nothing kept for this user means that the marks the contract itself carries stay in place. As
  // soon as the user has set something, the kept element replaces them whole.
  const std::optional<std::string> stored = call.Store.MetaValue(UserMarksKey(call.UserId, contract.GetAttribute("contractid")));
  if (!stored) return contract;
  for (const TXMLNode& child : ChildElements(contract))
    if (child.NodeName() == UserMarks) contract.RemoveChild(child);
  // The kept element was parsed into a document of its own, so it has to be imported before it can
  // be attached to the contract's document.
  contract.AppendChild(contract.OwnerDocument().ImportNode(LoadXML(*stored), true));
  return contract;
}

// Links between contracts: kept beside each contract, in both directions, as the ids of the
// contracts it is linked to; answered as the contract's qn:contractlinks.
std::string LinksKey(const std::string& contractId) { return "contractlinks/" + contractId; }

// The ids are kept as one text with commas between them. "12,15" gives two ids, and empty pieces
// are skipped. A contract that never had a link and one whose last link was removed both give an
// empty list.
std::vector<std::string> LinkedIds(TServiceCall& call, const std::string& contractId) {
  std::vector<std::string> ids;
  const std::optional<std::string> stored = call.Store.MetaValue(LinksKey(contractId));
  if (!stored) return ids;
  size_t start = 0;
  while (start < stored->size()) {
    const size_t comma = stored->find(',', start);
    const std::string id = stored->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!id.empty()) ids.push_back(id);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return ids;
}

// Replaces the whole list, so callers read it with LinkedIds, change it and write it back. An
// empty list is stored as empty text, which LinkedIds reads as no links.
void SetLinkedIds(TServiceCall& call, const std::string& contractId, const std::vector<std::string>& ids) {
  std::string text;
  for (const std::string& id : ids) text += (text.empty() ? "" : ",") + id;
  call.Store.SetMetaValue(LinksKey(contractId), text);
}

// The links are built anew for each answer, and a list that came in with the contract is dropped
// first. The name is read from the other contract at that moment, so a renamed contract shows its
// present name.
TXMLNode WithLinks(TServiceCall& call, TXMLNode contract) {
  if (!contract) return contract;
  for (const TXMLNode& child : ChildElements(contract))
    if (child.NodeName() == "qn:contractlinks") contract.RemoveChild(child);
  const std::string contractId = contract.GetAttribute("contractid");
  const std::vector<std::string> ids = LinkedIds(call, contractId);
  if (ids.empty()) return contract;
  const TXMLNode list = AppendElement(contract, "qn:contractlinks");
  for (const std::string& id : ids) {
    // A linked contract may have been deleted since. Its id can still be in the list, so it is
    // passed over here rather than answered as a link that leads nowhere.
    const TXMLNode other = StoredObject(call.Store, {Contract, id});
    if (!other) continue;
    const TXMLNode link = AppendElement(list, "qn:contractlink");
    link.SetAttribute("contractid", contractId);
    link.SetAttribute("linkedcontractid", id);
    link.SetAttribute("name", other.GetAttribute("name"));
  }
  return contract;
}

// Every link of the request names two different stored contracts; the whole request is checked
// before anything changes.
void StoreLinks(TServiceCall& call, const TXMLNode& links) {
  // Changes are gathered during the check and carried out afterwards. The flag in the third place
  // is true for a link that is to be removed.
  std::vector<std::tuple<std::string, std::string, bool>> changes;
  for (const TXMLNode& link : ChildElements(links)) {
    if (link.NodeName() != "qn:contractlink") throw ELocalServiceRefusal("The contract links hold a " + link.NodeName() + ".");
    const std::string a = link.GetAttribute("contractid");
    const std::string b = link.GetAttribute("linkedcontractid");
    for (const std::string& id : {a, b})
      if (!IsIntegerText(id) || !call.Store.HasObject({Contract, id}))
        throw ELocalServiceRefusal("The contract " + id + " does not exist; it may have been deleted.");
    if (a == b) throw ELocalServiceRefusal("A contract cannot be linked to itself.");
    changes.emplace_back(a, b, IsTrueFlag(link.GetAttribute("isdeleted")));
  }
  for (const auto& [a, b, unlink] : changes)
    for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      std::vector<std::string> ids = LinkedIds(call, from);
      // The other id is taken out in either case and put back for a new link. Linking the same
      // pair twice thus leaves one entry, moved to the end. Linking 5 and 8 adds 8 to the list of
      // 5 and 5 to the list of 8.
      ids.erase(std::remove(ids.begin(), ids.end(), to), ids.end());
      if (!unlink) ids.push_back(to);
      SetLinkedIds(call, from, ids);
    }
}

// Makes a stored contract ready to be answered: download addresses, the user's marks, the links
// and the received mark. It changes the node it is given, so the node must be a copy read for the
// answer and must not be put back into the store afterwards.
TXMLNode Whole(TServiceCall& call, TXMLNode contract) {
  if (contract) ShowContractFiles(call, contract);
  return Whole(WithLinks(call, WithUserMarks(call, contract)));
}

// A mark or tag the user set: its contract exists, the values are known ones; answered as kept.
std::string StoreUserMarks(TServiceCall& call, const TXMLNode& marks) {
  const std::string contractId = marks.GetAttribute("contractid");
  const TXMLNode contract = IsIntegerText(contractId) ? StoredObject(call.Store, {Contract, contractId}) : TXMLNode();
  if (!contract) throw ELocalServiceRefusal("The contract " + contractId + " does not exist; it may have been deleted.");
  if (call.UserId.empty()) throw ELocalServiceRefusal("Only a signed-in user has marks on contracts.");
  // The marks in force now, either the user's kept ones or those the contract carries. They supply
  // the values the request leaves out and the id to go on using.
  const TXMLNode current = FirstChildNamed(WithUserMarks(call, contract), UserMarks);
  // A value sent in the request wins, then the present one, then "0"; empty text counts as "0"
  // too. A request that sets just the tag to "2" therefore keeps a read mark of "1". A value
  // outside the allowed list is refused and nothing is stored.
  const auto value = [&](const char* name, std::initializer_list<const char*> allowed) {
    std::string text = marks.HasAttribute(name) ? marks.GetAttribute(name) : current ? current.GetAttribute(name) : "0";
    if (text.empty()) text = "0";
    for (const char* one : allowed)
      if (text == one) return text;
    throw ELocalServiceRefusal(std::string("The contract ") + (std::string(name) == "contractusermarkid" ? "mark " : "tag ") +
                               text + " is not known.");
  };
  const std::string mark = value("contractusermarkid", {"0", "1"});
  const std::string tag = value("contractusertagid", {"0", "1", "2"});
  std::string id = current ? current.GetAttribute("contractusersettingid") : std::string();
  // Existing marks keep their id. Otherwise the next one is taken from a counter in the store: the
  // first id is 79001, and 79002 is then noted for the following one.
  if (!IsIntegerText(id)) {
    const std::optional<std::string> next = call.Store.MetaValue("contractusersettings/nextid");
    id = next ? *next : "79001";
    call.Store.SetMetaValue("contractusersettings/nextid", std::to_string(StrToIntDef(id, 79001) + 1));
  }
  // Built from scratch with four known attributes, so nothing else the client put on its element
  // gets into the store.
  const TXMLNode kept = LoadXML(Start(UserMarks) + "/>");
  kept.SetAttribute("contractusersettingid", id);
  kept.SetAttribute("contractid", contractId);
  kept.SetAttribute("contractusermarkid", mark);
  kept.SetAttribute("contractusertagid", tag);
  call.Store.SetMetaValue(UserMarksKey(call.UserId, contractId), kept.Xml());
  return kept.Xml();
}

// A shallow clone: the contract's attributes without parties, notes, documents or history. Taking
// off received keeps the client from treating the record as the complete contract. The node passed
// in is not changed.
std::string LightRecord(const TXMLNode& contract) {
  const TXMLNode light = contract.CloneNode(false);
  light.RemoveAttribute("received");
  return light.Xml();
}

// Where a contract stands: access level and folder.
std::pair<std::string, std::string> PlaceOf(TLocalStore& store, const std::string& contractId) {
  // A missing placement and a placement without a level both read as level "0", the shared
  // contracts. An empty folder id stands for the root of the level.
  const TXMLNode placement = StoredObject(store, {Placement, contractId});
  if (!placement) return {"0", ""};
  const std::string level = placement.GetAttribute("accesslevel");
  return {level.empty() ? "0" : level, placement.GetAttribute("contractfolderid")};
}

// A contract list: those in the access level and folder it names (all of them when it names
// neither), light records unless it asks for full ones.
std::string ListXml(TServiceCall& call, const TXMLNode& request) {
  // The presence of the attribute counts, not its text: parentcontractfolderid="" asks for the
  // contracts at the root, whereas leaving out both attributes asks for all contracts.
  const bool filtered = request.HasAttribute("accesslevel") || request.HasAttribute("parentcontractfolderid");
  const std::string level = request.GetAttribute("accesslevel").empty() ? "0" : request.GetAttribute("accesslevel");
  const std::string folder = request.GetAttribute("parentcontractfolderid");
  const std::string full = request.GetAttribute("returnfullrecords");
  // Full records are the default here when the attribute is missing. SearchAnswerXml does it the
  // other way round and gives light records unless full ones are asked for.
  const bool fullRecords = full.empty() || IsTrueFlag(full);
  const TXMLNode answer = request.CloneNode(false);
  answer.RemoveAttribute("modified");
  answer.SetAttribute("received", "1");
  std::string items;
  for (const TStoreKey& key : call.Store.Objects(Contract)) {
    // The whole pair has to match, so contracts in sub-folders are not part of their parent's
    // list. The place is checked before the contract is parsed.
    if (filtered && PlaceOf(call.Store, key.Id) != std::make_pair(level, folder)) continue;
    const TXMLNode contract = StoredObject(call.Store, key);
    if (contract) items += fullRecords ? Whole(call, contract).Xml() : LightRecord(contract);
  }
  std::string xml = answer.Xml();
  // The answer element is a childless clone, so its text ends in "/>". That end is cut off, the
  // collected contracts are put in as text and a closing tag follows, without parsing them once
  // more.
  const size_t close = xml.rfind("/>");
  if (close != std::string::npos && close + 2 == xml.size())
    xml = xml.substr(0, close) + ">" + items + "</" + answer.NodeName() + ">";
  return xml;
}

TServiceAnswer RequestList(TServiceCall& call, const TXMLNode& request) {
  return {true, PackedObjectAnswer(ListXml(call, request)), {}};
}

TServiceAnswer RequestByIds(TServiceCall& call, const TXMLNode& request) {
  const std::string ids = request.GetAttribute("ids");
  std::vector<std::string> list;
  size_t start = 0;
  // Runs at least once, so an empty ids attribute yields one empty entry, which the check below
  // refuses. "12, 15" gives "12" and "15" after trimming, while a comma at the end leaves an empty
  // entry and is refused too.
  while (true) {
    const size_t comma = ids.find(',', start);
    list.push_back(Trim(ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (const std::string& id : list)
    if (!IsIntegerText(id) || id == "-1") throw ELocalServiceRefusal("One or more of the specified contract IDs is invalid.");
  std::string xml = Start("qn:contractsbyids") + " ids=\"" + XMLEncode(ids) + "\" received=\"1\">";
  // A well-formed id without a stored contract is simply missing from the answer; it does not
  // spoil the request for the others. The contracts come in the order of the ids, and an id named
  // twice is answered twice.
  for (const std::string& id : list)
    if (TXMLNode contract = StoredObject(call.Store, {Contract, id})) xml += Whole(call, contract).Xml();
  return {true, PackedObjectAnswer(xml + "</qn:contractsbyids>"), {}};
}

std::string TypesXml(TServiceCall& call) {
  std::vector<TXMLNode> types;
  for (const TStoreKey& key : call.Store.Objects(ContractType))
    if (TXMLNode type = StoredObject(call.Store, key)) types.push_back(type);
  // Types without a readable sortorder count as 0. The sort is stable, so types with equal numbers
  // keep the store's order and do not change places between two requests.
  std::stable_sort(types.begin(), types.end(), [](const TXMLNode& a, const TXMLNode& b) {
    const std::string x = a.GetAttribute("sortorder"), y = b.GetAttribute("sortorder");
    return StrToIntDef(x, 0) < StrToIntDef(y, 0);
  });
  std::string xml = Start("qn:contracttypes") + ">";
  for (const TXMLNode& type : types) xml += Whole(type).Xml();
  return xml + "</qn:contracttypes>";
}

// ---- Approval rules -------------------------------------------------------------------------

constexpr const char* Rule = "qn:contractapprovalrule";
// Change the approval rules; be a contract's approver (access to Contract Management).
constexpr int PermissionApprovalRules = 311;
// UserHoldsPermission reads this as submodule 2, bit 0. It is asked of the approver a rule names,
// while the right to change rules is asked of the signed-in user.
constexpr int PermissionContractManagement = 301;

// Used both for answers to the client and as the source MakeApprovals loads its rules from, so the
// sorting here also sets the order in which the rules are evaluated.
std::string RulesXml(TServiceCall& call) {
  std::vector<TXMLNode> rules;
  for (const TStoreKey& key : call.Store.Objects(Rule))
    if (TXMLNode rule = StoredObject(call.Store, key)) rules.push_back(rule);
  std::stable_sort(rules.begin(), rules.end(), [](const TXMLNode& a, const TXMLNode& b) {
    return StrToIntDef(a.GetAttribute("sortorder"), 0) < StrToIntDef(b.GetAttribute("sortorder"), 0);
  });
  std::string xml = Start("qn:contractapprovalrules") + ">";
  for (const TXMLNode& rule : rules) xml += rule.Xml();
  return xml + "</qn:contractapprovalrules>";
}

// Whether a rule of an update is new, removed or differs from the stored one in an attribute.
bool RuleChanged(TServiceCall& call, const TXMLNode& rule) {
  // The client sends back the full list of rules with an administration update. This comparison
  // tells apart rules that were merely sent along, so that saving contract types does not require
  // the right to change approval rules.
  const std::string id = rule.GetAttribute("contractapprovalruleid");
  const TXMLNode stored = IsIntegerText(id) ? StoredObject(call.Store, {Rule, id}) : TXMLNode();
  if (!stored) return true;
  // The client sends the whole rule: an attribute it left out was cleared.
  for (const auto& [one, other] : {std::pair{rule, stored}, std::pair{stored, rule}}) {
    // The pairs above compare in both directions. The first pass finds values that are new or
    // different, the second finds attributes the stored rule has and the sent one lacks. A missing
    // attribute reads as empty, so an attribute sent empty and one left out count as the same.
    const TXMLNodeList attributes = one.Attributes();
    for (int i = 0; i < attributes.Length(); ++i) {
      // The client's change mark and the namespace declarations say nothing about the rule itself
      // and may differ between a sent and a stored copy.
      const std::string name = attributes.Item(i).NodeName();
      if (name != "modified" && name.rfind("xmlns", 0) != 0 && attributes.Item(i).NodeValue() != other.GetAttribute(name))
        return true;
    }
  }
  return false;
}

// The rules of an administration update: only a user who may change rules changes them, and
// every approver may see contracts. The approver's names are the service's.
void StoreRules(TServiceCall& call, const TXMLNode& rules) {
  std::vector<TXMLNode> changed;
  for (const TXMLNode& rule : ChildElements(rules)) {
    if (rule.NodeName() != Rule) throw ELocalServiceRefusal("The approval rules hold a " + rule.NodeName() + ".");
    if (RuleChanged(call, rule)) changed.push_back(rule);
  }
  // Leaving before the permission check is what lets users without the right save an
  // administration record whose rules are unchanged.
  if (changed.empty()) return;
  if (!HoldsPermission(call, PermissionApprovalRules))
    throw ELocalServiceRefusal("You do not have permission to change the contract approval rules.");
  for (const TXMLNode& rule : changed) {
    // A rule being deleted needs no valid approver. Otherwise a rule whose approver has since been
    // removed could not be deleted any more.
    if (!call.Store.IsDeletion(rule)) {
      const std::string approverId = rule.GetAttribute("approverid");
      if (approverId.empty()) throw ELocalServiceRefusal("Please specify an approver.");
      const TXMLNode approver = IsIntegerText(approverId) ? StoredObject(call.Store, {"qn:user", approverId}) : TXMLNode();
      if (!approver) throw ELocalServiceRefusal("The user " + approverId + " does not exist; it may have been deleted.");
      // Asked of the approver's own role. It is checked when the rule is saved, so a role changed
      // later does not alter rules that are already stored.
      if (!UserHoldsPermission(call, approver, PermissionContractManagement))
        throw ELocalServiceRefusal(
            "This user does not have access to Contract Management and therefore cannot approve contracts.  Please grant "
            "this user access to Contract Management or select a different user.");
      // Taken from the user record, so that names sent with the rule do not matter. They are a
      // copy made at this moment and are renewed when the rule is next changed.
      rule.SetAttribute("approverfirstname", approver.GetAttribute("firstname"));
      rule.SetAttribute("approverlastname", approver.GetAttribute("lastname"));
      rule.SetAttribute("approvercompanyname", approver.GetAttribute("companyname"));
    }
    call.Store.ApplyUpdate(rule, call.UserId);
  }
}

// A contract field cannot go while a contract type places it: its values would lose their field.
void RefusePlacedDefinitions(TServiceCall& call, const std::map<std::string, std::string>& dropped) {
  // The map goes from the definition id to the name shown in the refusal. With nothing dropped the
  // scan over all contract types is skipped.
  if (dropped.empty()) return;
  for (const TStoreKey& key : call.Store.Objects(ContractType)) {
    const TXMLNode type = StoredObject(call.Store, key);
    // Types, pages and fields flagged as deleted do not hold a definition back. The walk goes from
    // the type to its schema, pages and fields, and the first field still in use ends it with a
    // refusal.
    if (!type || IsTrueFlag(type.GetAttribute("isdeleted"))) continue;
    for (const TXMLNode& schema : ChildElements(type)) {
      if (schema.NodeName() != "qn:schema") continue;
      for (const TXMLNode& page : ChildElements(schema)) {
        if (page.NodeName() != "qn:schemapage" || IsTrueFlag(page.GetAttribute("isdeleted"))) continue;
        for (const TXMLNode& field : ChildElements(page)) {
          if (field.NodeName() != "qn:schemafield" || IsTrueFlag(field.GetAttribute("isdeleted"))) continue;
          const auto found = dropped.find(field.GetAttribute("schemafielddefinitionid"));
          if (found == dropped.end()) continue;
          throw ELocalServiceRefusal("The field \"" + found->second + "\" cannot be deleted because the contract type \"" +
                                     type.GetAttribute("name") +
                                     "\" uses it.  Remove the field from the contract type first.");
        }
      }
    }
  }
}

// Puts the field definitions, the types and the rules into one element. Definitions are left out
// when none are stored, whereas types and rules still appear as empty lists.
std::string AdministrationXml(TServiceCall& call) {
  const TXMLNode definitions = StoredObject(call.Store, {"qn:schemafielddefinitions", "0"});
  return Start("qn:contractadministration") + ">" + (definitions ? definitions.Xml() : std::string()) + TypesXml(call) +
         RulesXml(call) + "</qn:contractadministration>";
}

// ---- Folders, the dashboard and statistics --------------------------------------------------

constexpr const char* Folder = "qn:contractfolder";

// Reduces whatever was sent to the two known levels: "1" for the user's own contracts, and "0" for
// anything else, including empty text. Comparing raw values would make a missing level differ from
// "0".
std::string LevelText(const std::string& level) { return level == "1" ? "1" : "0"; }

// Shared folders (level 0) are everyone's; a folder of the own contracts (level 1) only its
// user's.
bool FolderVisible(TServiceCall& call, const TXMLNode& folder) {
  return folder && (LevelText(folder.GetAttribute("accesslevel")) == "0" || folder.GetAttribute("userid") == call.UserId);
}

// A folder that is missing and one that belongs to another user get the same refusal, so the
// answer does not tell them apart. Callers can rely on the returned folder being one the signed-in
// user sees.
TXMLNode VisibleFolder(TServiceCall& call, const std::string& folderId) {
  const TXMLNode folder = IsIntegerText(folderId) ? StoredObject(call.Store, {Folder, folderId}) : TXMLNode();
  if (!FolderVisible(call, folder))
    throw ELocalServiceRefusal("The contract folder " + folderId + " does not exist; it may have been deleted.");
  return folder;
}

// An empty parentId gives the folders at the root of the level. Only visible folders are returned,
// so the own folders of other users take no part in listings or in the check for equal names.
std::vector<TXMLNode> SubFolders(TServiceCall& call, const std::string& level, const std::string& parentId) {
  std::vector<TXMLNode> folders;
  for (const TStoreKey& key : call.Store.Objects(Folder)) {
    const TXMLNode folder = StoredObject(call.Store, key);
    if (FolderVisible(call, folder) && LevelText(folder.GetAttribute("accesslevel")) == level &&
        folder.GetAttribute("parentcontractfolderid") == parentId)
      folders.push_back(folder);
  }
  return folders;
}

// A folder as the client knows it: the service's owner mark stays with the service.
std::string FolderHead(const TXMLNode& folder) {
  // Received is set to "0" because the children are cut off: the client has the folder's name and
  // place, but has to ask for its contents separately.
  const TXMLNode head = folder.CloneNode(false);
  head.RemoveAttribute("userid");
  head.SetAttribute("received", "0");
  return head.Xml();
}

std::string FoldersXml(TServiceCall& call, const std::string& level, const std::string& parentId) {
  std::string xml = Start("qn:contractfolders") + " parentcontractfolderid=\"" + XMLEncode(parentId) +
                    "\" accesslevel=\"" + level + "\">";
  for (const TXMLNode& folder : SubFolders(call, level, parentId)) xml += FolderHead(folder);
  return xml + "</qn:contractfolders>";
}

// A node's contents: its sub-folders (not yet received) and its contracts.
std::string NodeContents(TServiceCall& call, const std::string& level, const std::string& folderId, const TXMLNode& request) {
  // Builds a list request of its own so that ListXml can be reused. Both place attributes are set
  // even when the folder id is empty, which switches the filter on and limits the list to the
  // root; otherwise all contracts would be answered.
  const TXMLNode list = LoadXML(Start("qn:contracts") + "/>");
  list.SetAttribute("accesslevel", level);
  list.SetAttribute("parentcontractfolderid", folderId);
  list.SetAttribute("returnfullrecords", request.GetAttribute("returnfullrecords").empty() ? "1" : request.GetAttribute("returnfullrecords"));
  return FoldersXml(call, level, folderId) + ListXml(call, list);
}

// The node element as asked, received, with its contents.
std::string NodeAnswer(TServiceCall& call, const TXMLNode& request, const std::string& level, const std::string& folderId) {
  const TXMLNode head = request.CloneNode(false);
  head.RemoveAttribute("modified");
  head.RemoveAttribute("userid");
  head.SetAttribute("received", "1");
  std::string xml = head.Xml();
  // Relies on head being a shallow clone whose text ends in "/>". With children it would end in a
  // closing tag, and the cut would fall in the wrong place.
  xml = xml.substr(0, xml.rfind("/>")) + ">" + NodeContents(call, level, folderId, request) + "</" + head.NodeName() + ">";
  return xml;
}

// The user's marks are put in place here because StatisticsXml reads them to count the contracts
// already read.
std::vector<TXMLNode> ContractsOfLevel(TServiceCall& call, const std::string& level) {
  std::vector<TXMLNode> contracts;
  for (const TStoreKey& key : call.Store.Objects(Contract))
    if (PlaceOf(call.Store, key.Id).first == level)
      if (TXMLNode contract = StoredObject(call.Store, key)) contracts.push_back(WithUserMarks(call, contract));
  return contracts;
}

// Groups by an attribute's text (the state by its number), largest first, ties in the order
// first seen.
std::vector<std::pair<TXMLNode, int>> CountBy(const std::vector<TXMLNode>& contracts, const std::string& attribute) {
  // Each group keeps the first contract seen as its representative, from which StatisticsXml takes
  // the names, next to the count. The map leads from a key to the group's position. For contracts
  // of types A, B, A the result is A with 2 and B with 1.
  std::vector<std::pair<TXMLNode, int>> groups;
  std::map<std::string, size_t> index;
  for (const TXMLNode& contract : contracts) {
    // The state goes through StateOf so that a contract without a state falls into the same group
    // as one explicitly in Drafting.
    const std::string key =
        attribute == "contractstateid" ? std::to_string(StateOf(contract)) : contract.GetAttribute(attribute);
    // The position offered is the next free one. If the key is known already, emplace leaves the
    // map alone and hands back the old position, so a single lookup serves both cases.
    const auto [at, added] = index.emplace(key, groups.size());
    if (added) groups.emplace_back(contract, 0);
    ++groups[at->second].second;
  }
  // Sorting has to come last, since the positions in the map no longer fit the vector afterwards.
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return groups;
}

// The figures of a root, from the contracts of its level as they are stored now.
std::string StatisticsXml(const std::vector<TXMLNode>& contracts) {
  // Read contracts are counted and the rest is unread, so a contract without marks counts as
  // unread. With 5 contracts of which 2 are marked "1", unreadcount is 3.
  int read = 0;
  for (const TXMLNode& contract : contracts)
    if (const TXMLNode marks = FirstChildNamed(contract, "qn:contractusersettings"))
      if (marks.GetAttribute("contractusermarkid") == "1") ++read;
  std::string xml = "<qn:contractstatistics arestatisticsavailable=\"1\" contractcount=\"" + std::to_string(contracts.size()) +
                    "\" unreadcount=\"" + std::to_string(static_cast<int>(contracts.size()) - read) + "\">";
  xml += "<qn:contractsbytype>";
  for (const auto& [first, count] : CountBy(contracts, "contracttypeid"))
    xml += "<qn:contractbytype contracttypeid=\"" + XMLEncode(first.GetAttribute("contracttypeid")) + "\" contractcount=\"" +
           std::to_string(count) + "\"/>";
  xml += "</qn:contractsbytype><qn:contractsbyowner>";
  for (const auto& [first, count] : CountBy(contracts, "owneruserid"))
    xml += "<qn:contractbyowner userid=\"" + XMLEncode(first.GetAttribute("owneruserid")) + "\" firstname=\"" +
           XMLEncode(first.GetAttribute("ownerfirstname")) + "\" lastname=\"" + XMLEncode(first.GetAttribute("ownerlastname")) +
           "\" contractcount=\"" + std::to_string(count) + "\"/>";
  xml += "</qn:contractsbyowner><qn:contractsbystate>";
  for (const auto& [first, count] : CountBy(contracts, "contractstateid"))
    xml += "<qn:contractbystate contractstateid=\"" + std::to_string(StateOf(first)) + "\" contractcount=\"" +
           std::to_string(count) + "\"/>";
  return xml + "</qn:contractsbystate></qn:contractstatistics>";
}

// The root folder inside is answered with received "0": the client gets the figures now and asks
// for folders and contracts with a request of its own, which NodeAnswer serves.
std::string RootXml(TServiceCall& call, const char* element, const std::string& level) {
  return std::string("<") + element + " " + QnDeclaration + " received=\"1\"><qn:contractrootfolder accesslevel=\"" + level +
         "\" received=\"0\"/>" + StatisticsXml(ContractsOfLevel(call, level)) + "</" + element + ">";
}

// Without a signed-in user the list is empty. The test for an empty user id is needed because
// unassigned contracts have an empty assigneeid, which would otherwise match.
std::string AssignedXml(TServiceCall& call) {
  std::string items;
  for (const TStoreKey& key : call.Store.Objects(Contract))
    if (TXMLNode contract = StoredObject(call.Store, key))
      if (!call.UserId.empty() && contract.GetAttribute("assigneeid") == call.UserId) items += Whole(call, contract).Xml();
  return Start("qn:myassignedcontracts") + " received=\"1\"><qn:contracts received=\"1\">" + items +
         "</qn:contracts></qn:myassignedcontracts>";
}

// ---- Searches, saved searches and filters ---------------------------------------------------

constexpr const char* Search = "qn:contractsearch";
constexpr const char* SavedSearch = "qn:contractsavedsearch";
constexpr const char* Filter = "qn:contractfilter";


bool IsTrue(const std::string& text) { return text == "1" || text == "true"; }

// With nothing stored it gives an empty set of definitions rather than a null pointer, so callers
// may dereference the result.
std::unique_ptr<TQVSchemaFieldDefinitions> StoredFieldDefinitions(TServiceCall& call) {
  std::unique_ptr<TQVSchemaFieldDefinitions> definitions = TQVSchemaFieldDefinitions::Create();
  if (const TXMLNode stored = StoredObject(call.Store, {"qn:schemafielddefinitions", "0"})) definitions->SetXML(stored.Xml());
  return definitions;
}

// A stored contract as the client loads it, with where it stands.
std::unique_ptr<TQVContract> LoadedContract(TServiceCall& call, const TXMLNode& stored, TQVSchemaFieldDefinitions& definitions) {
  // A deep clone, because marks, level and folder are written onto it. SearchMatches returns the
  // node it passed in, and that one should keep its stored form.
  const TXMLNode copy = WithUserMarks(call, stored.CloneNode(true));
  const auto [level, folder] = PlaceOf(call.Store, stored.GetAttribute("contractid"));
  copy.SetAttribute("accesslevel", level);
  if (!folder.empty()) copy.SetAttribute("contractfolderid", folder);
  std::unique_ptr<TQVContract> contract = TQVDataObjectFactory::CreateObjectFromXML<TQVContract>(copy.Xml(), true);
  // Ties the contract's field values to the stored definitions before the evaluator or the
  // approval rules look at it.
  contract->UpdateQuickSchemaInstance(definitions);
  return contract;
}

// Runs the evaluation; a search the evaluator cannot decide is refused with its reason.
template <class TWork>
auto Evaluating(TWork work) {
  // Refusals pass through unchanged, and the other standard exceptions from the client's classes
  // become refusals with the same text. The order of the handlers matters: the general one first
  // would wrap refusals again.
  try {
    return work();
  } catch (const ELocalServiceRefusal&) {
    throw;
  } catch (const std::exception& error) {
    throw ELocalServiceRefusal(error.what());
  }
}

// Reads a search element into the client's own class. An element that class cannot read ends in a
// refusal, which StoreHolder uses to check a search before saving it.
std::unique_ptr<TQVContractSearch> SearchOf(const TXMLNode& element) {
  return Evaluating([&] {
    std::unique_ptr<TQVContractSearch> search = TQVContractSearch::Create();
    search->SetXML(element.Xml());
    return search;
  });
}

// The stored contracts the search finds, in store order.
std::vector<TXMLNode> SearchMatches(TServiceCall& call, TQVContractSearch& search) {
  // The definitions are loaded once and serve all contracts of the run. A contract is returned as
  // stored, without the level and folder that were added to the copy for evaluation.
  return Evaluating([&] {
    std::unique_ptr<TQVSchemaFieldDefinitions> definitions = StoredFieldDefinitions(call);
    TContractSearchEvaluator evaluator(search, definitions.get());
    std::vector<TXMLNode> found;
    for (const TStoreKey& key : call.Store.Objects(Contract))
      if (const TXMLNode stored = StoredObject(call.Store, key))
        if (evaluator.EvaluateContract(*LoadedContract(call, stored, *definitions))) found.push_back(stored);
    return found;
  });
}

// The search's criteria answered with its results (light records unless full ones are asked
// for) and their statistics.
std::string SearchAnswerXml(TServiceCall& call, const TXMLNode& element) {
  std::unique_ptr<TQVContractSearch> search = SearchOf(element);
  const std::vector<TXMLNode> matches = SearchMatches(call, *search);
  // The answer starts from the criteria as the search class writes them, not from the element that
  // was sent, so results or statistics sent along with it do not come back.
  const TXMLNode head = LoadXML(search->GetCriteriaXML());
  head.SetAttribute("received", "1");
  std::string results;
  for (TXMLNode contract : matches)
    results += IsTrue(element.GetAttribute("returnfullrecords")) ? Whole(call, contract).Xml() : LightRecord(contract);
  std::string xml = head.Xml();
  // The head may or may not have children, and its text ends accordingly in a closing tag or in
  // "/>". Both forms are reduced to an element still open, so that statistics and results can
  // follow as further children before it is closed.
  const std::string closing = std::string("</") + Search + ">";
  if (xml.size() >= closing.size() && xml.compare(xml.size() - closing.size(), closing.size(), closing) == 0)
    xml.resize(xml.size() - closing.size());
  else
    xml = xml.substr(0, xml.rfind("/>")) + ">";
  return xml + StatisticsXml(matches) + "<qn:searchresults>" + results + "</qn:searchresults>" + closing;
}

// A saved search or filter the signed-in user may see: its own or a public one, not removed.
bool Visible(TServiceCall& call, const TXMLNode& holder) {
  // One flagged removed is hidden from everyone, its owner included. A public one may be read and
  // run by others; changing it is held to a stricter rule in StoreHolder.
  return holder && !IsTrue(holder.GetAttribute("isdeleted")) &&
         (holder.GetAttribute("userid") == call.UserId || IsTrue(holder.GetAttribute("ispublic")));
}

TXMLNode VisibleHolder(TServiceCall& call, const std::string& element, const std::string& id) {
  const TXMLNode stored = IsIntegerText(id) ? StoredObject(call.Store, {element, id}) : TXMLNode();
  if (!Visible(call, stored))
    throw ELocalServiceRefusal((element == SavedSearch ? "The saved search " : "The filter ") + id +
                               " does not exist; it may have been deleted.");
  return stored;
}

// A holder with its search answered (evaluated) or as criteria only.
std::string HolderXml(TServiceCall& call, const TXMLNode& stored, bool evaluated) {
  // Works on a clone, since the received mark and the exchanged search belong to the answer and
  // not to the store.
  const TXMLNode copy = stored.CloneNode(true);
  copy.SetAttribute("received", evaluated ? "1" : "0");
  const TXMLNode search = FirstChildNamed(copy, Search);
  if (!evaluated || !search) return copy.Xml();
  // The search is run first and its element is then taken out of the copy, so that the answered
  // search with its results takes its place and the holder does not contain two.
  const std::string answered = SearchAnswerXml(call, search);
  copy.RemoveChild(search);
  std::string xml = copy.Xml();
  const std::string closing = "</" + copy.NodeName() + ">";
  if (xml.size() >= closing.size() && xml.compare(xml.size() - closing.size(), closing.size(), closing) == 0)
    xml.resize(xml.size() - closing.size());
  else
    xml = xml.substr(0, xml.rfind("/>")) + ">";
  return xml + answered + closing;
}

// Lists holders with their criteria only, so that showing the list or the dashboard does not run a
// search for each entry. A single holder asked for by id is evaluated.
std::string HoldersXml(TServiceCall& call, const char* listElement, const std::string& element) {
  std::string xml = Start(listElement) + " received=\"1\">";
  for (const TStoreKey& key : call.Store.Objects(element))
    if (const TXMLNode stored = StoredObject(call.Store, key); Visible(call, stored)) xml += HolderXml(call, stored, false);
  return xml + "</" + listElement + ">";
}

// A saved search or filter of an update: named, with a search, and only its owner's to change.
std::string StoreHolder(TServiceCall& call, const TXMLNode& holder) {
  const bool saved = holder.NodeName() == SavedSearch;
  const std::string key = saved ? "contractsavedsearchid" : "contractfilterid";
  const std::string id = holder.GetAttribute(key);
  const TXMLNode stored = IsIntegerText(id) ? StoredObject(call.Store, {holder.NodeName(), id}) : TXMLNode();
  // Called for its refusal: with nothing stored under the id, VisibleHolder throws its "does not
  // exist" message, and the code below can take a numeric id to mean a stored holder.
  if (IsIntegerText(id) && !stored) VisibleHolder(call, holder.NodeName(), id);
  if (stored && stored.GetAttribute("userid") != call.UserId)
    throw ELocalServiceRefusal(saved ? "Only the owner of a saved search may change it." : "Only the owner of a filter may change it.");
  if (!call.Store.IsDeletion(holder) && !IsTrue(holder.GetAttribute("isdeleted"))) {
    // A name that is not sent keeps the stored one, but a name sent empty counts as empty and is
    // refused below. A new holder has nothing to fall back on and must bring its name.
    const std::string name = holder.HasAttribute("name") || !stored ? holder.GetAttribute("name") : stored.GetAttribute("name");
    if (Trim(name).empty())
      throw ELocalServiceRefusal(saved ? "No name was specified for the search.  Please try again."
                                       : "No name was specified for the filter.  Please try again.");
    if (const TXMLNode search = FirstChildNamed(holder, Search)) {
      // Only the criteria are kept; an unreadable search is refused before anything is stored.
      const std::unique_ptr<TQVContractSearch> criteria = SearchOf(search);
      holder.RemoveChild(search);
      // The criteria written by the search class replace the element that was sent, which drops
      // results the client may have sent back. They come from another document and need importing.
      holder.AppendChild(holder.OwnerDocument().ImportNode(LoadXML(criteria->GetCriteriaXML()), true));
    } else if (!stored) {
      // Reached when no search was sent. For a stored holder that is fine, as its criteria stay as
      // they are; a new one would have nothing to run.
      throw ELocalServiceRefusal("The search holds no criteria.");
    }
  }
  holder.SetAttribute("userid", call.UserId);
  holder.RemoveAttribute("received");
  const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(holder, call.UserId);
  // The stored form is read back so that the answer shows the id and the merged attributes. After
  // a removal there may be nothing to read, which the lines below deal with.
  const TXMLNode again = touched.empty() ? TXMLNode() : StoredObject(call.Store, touched.front());
  if (again) return HolderXml(call, again, false);
  // A removed one is answered as it was sent, flagged removed, as a removed folder is.
  if (!IsTrue(holder.GetAttribute("isdeleted")) && !call.Store.IsDeletion(holder)) return {};
  const TXMLNode removed = holder.CloneNode(false);
  removed.SetAttribute("isdeleted", "1");
  return removed.Xml();
}

// Moves every contract a filter finds to the filter's access level and folder.
void ExecuteMoveFilters(TServiceCall& call, const TXMLNode& request) {
  const TXMLNode filters = FirstChildNamed(request, "qn:contractfilters");
  for (const TXMLNode& item : filters ? ChildElements(filters) : std::vector<TXMLNode>{}) {
    const TXMLNode filter = VisibleHolder(call, Filter, item.GetAttribute("contractfilterid"));
    const TXMLNode search = FirstChildNamed(filter, Search);
    // A filter without a search finds nothing and moves nothing; the remaining filters still run.
    if (!search) continue;
    const std::string folderId = filter.GetAttribute("movetocontractfolderid");
    std::string level = filter.GetAttribute("movetoaccesslevel");
    // When a folder is named, its own level decides, and a level named beside it has to agree.
    // This keeps a contract from standing in a folder of one tree while its placement names the
    // other.
    if (!folderId.empty()) {
      const std::string folderLevel = LevelText(VisibleFolder(call, folderId).GetAttribute("accesslevel"));
      if (!level.empty() && LevelText(level) != folderLevel)
        throw ELocalServiceRefusal("The contract folder " + folderId + " belongs to the other tree of contracts.");
      level = folderLevel;
    }
    // The filters run in the order sent, and each search looks at the placements the earlier ones
    // left behind. A contract found by two filters ends up where the later one puts it.
    for (const TXMLNode& contract : SearchMatches(call, *SearchOf(search))) {
      const std::string contractId = contract.GetAttribute("contractid");
      const TXMLNode move = LoadXML(Start(Placement) + " contractid=\"" + XMLEncode(contractId) + "\"/>");
      // A filter with neither folder nor level keeps the contract's present level. As the folder
      // is written empty in that case, the contract moves to the root of its own tree.
      move.SetAttribute("accesslevel", level.empty() ? PlaceOf(call.Store, contractId).first : LevelText(level));
      move.SetAttribute("contractfolderid", folderId);
      call.Store.PutObject(move);
    }
  }
}

// A submitted contract needs one approval of each rule it meets, in the rules' order; earlier
// approvals of the contract give way to the new round.
void MakeApprovals(TServiceCall& call, const TXMLNode& contract) {
  const std::string contractId = contract.GetAttribute("contractid");
  // Approvals of an earlier round are deleted whatever their state, so an approval given before a
  // contract was reworked and submitted again does not count for the new version.
  for (const TXMLNode& old : ApprovalsOf(call, contractId))
    call.Store.ApplyUpdate(LoadXML(Start(Approval) + " contractapprovalid=\"" + old.GetAttribute("contractapprovalid") +
                                   "\" deleted=\"1\"/>"),
                           call.UserId);
  Evaluating([&] {
    // The rules are loaded into the client's own class from the same sorted XML that clients
    // receive, so the service matches them as the client would.
    std::unique_ptr<TQVContractApprovalRules> rules =
        TQVDataObjectFactory::CreateObjectFromXML<TQVContractApprovalRules>(RulesXml(call), true);
    std::unique_ptr<TQVSchemaFieldDefinitions> definitions = StoredFieldDefinitions(call);
    std::unique_ptr<TQVContract> loaded = LoadedContract(call, contract, *definitions);
    std::vector<TQVContractApprovalRule*> matching;
    rules->GetMatchingRules(*loaded, definitions.get(), matching);
    for (TQVContractApprovalRule* rule : matching) {
      // Rules flagged deleted may still be in the store and would still match, so they are left
      // out here.
      if (rule->GetIsDeleted().GetAsBoolean()) continue;
      const TXMLNode approval = LoadXML(Start(Approval) + " contractapprovalid=\"-1\"/>");
      approval.SetAttribute("contractid", contractId);
      // An approval is tied to its rule, not just to its approver. If two matching rules name the
      // same person, two approvals are made, and a single approve by that person settles both.
      approval.SetAttribute("contractapprovalruleid", rule->GetContractApprovalRuleID().GetAsString());
      approval.SetAttribute("approverid", rule->GetApproverID().GetAsString());
      approval.SetAttribute("approvalstateid", ApprovalPending);
      call.Store.ApplyUpdate(approval, call.UserId);
    }
    return 0;
  });
}

std::string DashboardXml(TServiceCall& call) {
  return Start("qn:contractdashboard") + ">" + RootXml(call, "qn:mycontracts", "1") + RootXml(call, "qn:allcontracts", "0") +
         AssignedXml(call) + HoldersXml(call, "qn:contractsavedsearches", SavedSearch) +
         HoldersXml(call, "qn:contractfilters", Filter) + "</qn:contractdashboard>";
}

// Whether the folder lies under (or is) the ancestor.
bool WithinFolder(TServiceCall& call, std::string folderId, const std::string& ancestorId) {
  // Climbs from the folder through its parents. With 7 inside 5 inside 2, asking for 7 and 2
  // passes 7 and 5 and answers true at 2. A missing folder ends the climb, and the limit of 1000
  // steps ends it should the parents ever form a ring.
  for (int depth = 0; !folderId.empty() && depth < 1000; ++depth) {
    if (folderId == ancestorId) return true;
    const TXMLNode folder = StoredObject(call.Store, {Folder, folderId});
    folderId = folder ? folder.GetAttribute("parentcontractfolderid") : std::string();
  }
  return false;
}

// A folder created, renamed, moved or removed. A removed folder takes its sub-folders with it;
// the contracts in them go to the root of the level.
std::string StoreFolder(TServiceCall& call, const TXMLNode& folder) {
  if (folder.NodeName() != Folder) throw ELocalServiceRefusal("The contract folders hold a " + folder.NodeName() + ".");
  const std::string id = folder.GetAttribute("contractfolderid");
  const TXMLNode stored = IsIntegerText(id) ? VisibleFolder(call, id) : TXMLNode();
  // Reads an attribute from the request or, if it was not sent, from the stored folder. A rename
  // that carries just id and name keeps its parent and level this way, while an attribute sent
  // empty is taken as empty.
  const auto value = [&](const char* name) {
    return folder.HasAttribute(name) || !stored ? folder.GetAttribute(name) : stored.GetAttribute(name);
  };
  const std::string level = LevelText(value("accesslevel"));
  if (call.Store.IsDeletion(folder)) {
    if (!stored) throw ELocalServiceRefusal("The contract folder " + id + " does not exist; it may have been deleted.");
    // The order matters: WithinFolder climbs through the stored folders, so contracts are moved
    // out while the whole branch still exists. The placement keeps its access level and loses only
    // its folder.
    for (const TStoreKey& key : call.Store.Objects(Placement)) {
      const TXMLNode placement = StoredObject(call.Store, key);
      if (placement && WithinFolder(call, placement.GetAttribute("contractfolderid"), id)) {
        placement.SetAttribute("contractfolderid", "");
        call.Store.PutObject(placement);
      }
    }
    // The sub-folders are gathered before the first one is deleted. Deleting a middle folder
    // during the search would cut the path from deeper folders up to this one, and they would be
    // left behind.
    std::vector<std::string> doomed;
    for (const TStoreKey& key : call.Store.Objects(Folder))
      if (key.Id != id && WithinFolder(call, key.Id, id)) doomed.push_back(key.Id);
    for (const std::string& sub : doomed)
      call.Store.ApplyUpdate(LoadXML(Start(Folder) + " contractfolderid=\"" + sub + "\" isdeleted=\"1\"/>"), call.UserId);
    call.Store.ApplyUpdate(folder, call.UserId);
    // Answered as it was last stored, flagged removed.
    const TXMLNode removed = stored.CloneNode(false);
    removed.SetAttribute("isdeleted", "1");
    return FolderHead(removed);
  }
  const std::string name = value("name");
  const std::string parentId = value("parentcontractfolderid");
  // The level of a stored folder is fixed, because the contracts and sub-folders below it carry a
  // level of their own that would no longer agree.
  if (stored && LevelText(stored.GetAttribute("accesslevel")) != level)
    throw ELocalServiceRefusal("A folder cannot be moved into the other tree of contracts.");
  if (name.empty()) throw ELocalServiceRefusal("Please specify a folder name");
  if (!IsValidContractFolderName(name))
    throw ELocalServiceRefusal(
        "The folder contains invalid characters.  Characters allowed are all numbers, letters, spaces, underscores, and "
        "hypens.");
  if (!parentId.empty()) {
    const TXMLNode parent = VisibleFolder(call, parentId);
    if (LevelText(parent.GetAttribute("accesslevel")) != level)
      throw ELocalServiceRefusal("A folder cannot be moved into the other tree of contracts.");
    // Without this check, moving folder 2 into its own sub-folder 5 would make each the parent of
    // the other, and neither could be reached from the root any more.
    if (stored && WithinFolder(call, parentId, id)) throw ELocalServiceRefusal("A folder cannot be moved into itself.");
  }
  // Names are compared exactly, case included, and only among folders with the same parent. The
  // folder's own id is left out so that saving it under its present name is not refused.
  for (const TXMLNode& sibling : SubFolders(call, level, parentId))
    if (sibling.GetAttribute("name") == name && sibling.GetAttribute("contractfolderid") != id)
      throw ELocalServiceRefusal("There is already a folder with this name.");
  folder.SetAttribute("accesslevel", level);
  folder.SetAttribute("parentcontractfolderid", parentId);
  // An own folder gets its owner here, which FolderVisible checks later; a shared folder gets an
  // empty one. Whatever userid the client sent is replaced.
  folder.SetAttribute("userid", level == "1" ? call.UserId : std::string());
  folder.RemoveAttribute("received");
  folder.RemoveAttribute("returnfullrecords");
  // Its contents travel with their own requests.
  for (const TXMLNode& child : ChildElements(folder)) folder.RemoveChild(child);
  const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(folder, call.UserId);
  const TXMLNode again = touched.empty() ? TXMLNode() : StoredObject(call.Store, touched.front());
  return again ? FolderHead(again) : std::string();
}

// ---- The module's user settings -------------------------------------------------------------

constexpr const char* UserSettings = "qn:contractmanagementusersettings";

// Kept per subdomain and user; only the signed-in user's own.
std::string UserSettingsKey(TServiceCall& call, const TXMLNode& request) {
  // A request without a userid means the signed-in user. The key is built from call.UserId in
  // either case, and the refusal makes a mismatch visible instead of quietly answering with the
  // wrong user's settings.
  const std::string userId = request.GetAttribute("userid");
  if (!userId.empty() && userId != call.UserId)
    throw ELocalServiceRefusal("The contract management settings of another user cannot be read or changed.");
  const std::string subdomainId = request.GetAttribute("subdomainid");
  return "contractmanagementusersettings/" + subdomainId + "/" + call.UserId;
}

std::string DefaultUserSettings(TServiceCall& call, const TXMLNode& request) {
  return Start(UserSettings) + " userid=\"" + XMLEncode(call.UserId) + "\" subdomainid=\"" +
         XMLEncode(request.GetAttribute("subdomainid")) + "\"><qn:gridsettings/><qn:contractmanagementenabledfilters/></" +
         UserSettings + ">";
}

// The stored settings; the default when none are stored or what is stored is not readable.
std::string UserSettingsXml(TServiceCall& call, const TXMLNode& request) {
  // Text that does not parse, or whose root is another element, is passed over in favour of the
  // default, so damaged settings do not keep the module from opening. The stored text stays until
  // the next save.
  const std::optional<std::string> stored = call.Store.MetaValue(UserSettingsKey(call, request));
  if (stored) {
    try {
      if (LoadXML(*stored).NodeName() == UserSettings) return *stored;
    } catch (const std::exception&) {
    }
  }
  return DefaultUserSettings(call, request);
}

// Goes through the whole tree, since settings are stored as sent and the client's change marks can
// sit on any element. Left in, they would come back as unsaved changes on the next load.
void DropChangeMarkers(const TXMLNode& element) {
  element.RemoveAttribute("modified");
  for (const TXMLNode& child : ChildElements(element)) DropChangeMarkers(child);
}

TServiceAnswer RequestContractObject(TServiceCall& call) {
  SeedContractFiles(call);
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  if (name == Contract || name == ContractType) {
    // A contract or type that is not stored is answered with an empty object and not with a
    // refusal. Other single objects below, such as triggers and folders, refuse instead.
    const TStoreKey key = call.Store.KeyOf(object);
    const TXMLNode stored = StoredObject(call.Store, key);
    return {true, PackedObjectAnswer(stored ? (name == Contract ? Whole(call, stored) : Whole(stored)).Xml() : std::string()), {}};
  }
  if (name == "qn:contracts") return RequestList(call, object);
  if (name == "qn:contractsbyids") return RequestByIds(call, object);
  if (name == "qn:contracttypes") return {true, PackedObjectAnswer(TypesXml(call)), {}};
  const auto answer = [](const std::string& xml) { return TServiceAnswer{true, PackedObjectAnswer(xml), {}}; };
  if (name == "qn:contractadministration") return answer(AdministrationXml(call));
  if (name == "qn:contractapprovalrules") return answer(RulesXml(call));
  if (name == "qn:contractapprovals") {
    const std::string contractId = object.GetAttribute("contractid");
    if (!IsIntegerText(contractId) || !call.Store.HasObject({Contract, contractId}))
      throw ELocalServiceRefusal("The contract " + contractId + " does not exist; it may have been deleted.");
    std::string xml = Start("qn:contractapprovals") + " contractid=\"" + contractId + "\">";
    for (const TXMLNode& approval : ApprovalsOf(call, contractId)) xml += approval.Xml();
    return answer(xml + "</qn:contractapprovals>");
  }
  if (name == "qn:contracttrigger") {
    // One trigger in full, with its times, recipients and e-mail, as its contract or type keeps it.
    const std::string id = object.GetAttribute("contracttriggerid");
    const TXMLNode stored = IsIntegerText(id) ? StoredObject(call.Store, {"qn:contracttrigger", id}) : TXMLNode();
    if (!stored) throw ELocalServiceRefusal("The contract trigger " + id + " does not exist; it may have been deleted.");
    return answer(Whole(stored).Xml());
  }
  if (name == "qn:contracttriggers") {
    // When contractid is present it decides, even if a contracttypeid was sent too. An owner
    // without triggers is answered with an empty list that still names the owner.
    const bool ofContract = !object.GetAttribute("contractid").empty();
    const std::string id = object.GetAttribute(ofContract ? "contractid" : "contracttypeid");
    const TXMLNode owner = IsIntegerText(id) ? StoredObject(call.Store, {ofContract ? Contract : ContractType, id}) : TXMLNode();
    if (!owner) throw ELocalServiceRefusal(std::string("The ") + (ofContract ? "contract " : "contract type ") + id +
                                           " does not exist; it may have been deleted.");
    const TXMLNode triggers = FirstChildNamed(owner, "qn:contracttriggers");
    return answer(triggers ? triggers.Xml()
                           : Start("qn:contracttriggers") + " " + (ofContract ? "contractid" : "contracttypeid") + "=\"" + id + "\"/>");
  }
  if (name == "qn:contractdashboard") return answer(DashboardXml(call));
  if (name == "qn:mycontracts") return answer(RootXml(call, "qn:mycontracts", "1"));
  if (name == "qn:allcontracts") return answer(RootXml(call, "qn:allcontracts", "0"));
  if (name == "qn:myassignedcontracts") return answer(AssignedXml(call));
  if (name == "qn:contractrootfolder") return answer(NodeAnswer(call, object, LevelText(object.GetAttribute("accesslevel")), ""));
  if (name == Folder) {
    const TXMLNode folder = VisibleFolder(call, object.GetAttribute("contractfolderid"));
    const TXMLNode head = folder.CloneNode(false);
    // The head is the stored folder, so what the client sent about it is not echoed. Just this
    // wish is carried over, because NodeContents reads it to choose between full and light
    // records.
    if (object.HasAttribute("returnfullrecords")) head.SetAttribute("returnfullrecords", object.GetAttribute("returnfullrecords"));
    return answer(NodeAnswer(call, head, LevelText(folder.GetAttribute("accesslevel")), folder.GetAttribute("contractfolderid")));
  }
  if (name == "qn:contractfolders") {
    const std::string parentId = object.GetAttribute("parentcontractfolderid");
    std::string level = LevelText(object.GetAttribute("accesslevel"));
    // With a parent named, the parent's own level is used and the requested one is ignored. The
    // lookup also refuses a parent the user cannot see.
    if (!parentId.empty()) level = LevelText(VisibleFolder(call, parentId).GetAttribute("accesslevel"));
    return answer(FoldersXml(call, level, parentId));
  }
  if (name == "qn:contractsbyaccesslevel") {
    const std::string level = LevelText(object.GetAttribute("accesslevel"));
    std::string xml = Start("qn:contractsbyaccesslevel") + " accesslevel=\"" + level + "\" received=\"1\">";
    for (TXMLNode contract : ContractsOfLevel(call, level)) xml += Whole(call, contract).Xml();
    return answer(xml + "</qn:contractsbyaccesslevel>");
  }
  if (name == UserSettings) return answer(UserSettingsXml(call, object));
  if (name == Search) return answer(SearchAnswerXml(call, object));
  if (name == SavedSearch || name == Filter) {
    const std::string id = object.GetAttribute(name == SavedSearch ? "contractsavedsearchid" : "contractfilterid");
    return answer(HolderXml(call, VisibleHolder(call, name, id), true));
  }
  if (name == "qn:contractsavedsearches") return answer(HoldersXml(call, "qn:contractsavedsearches", SavedSearch));
  if (name == "qn:contractfilters") return answer(HoldersXml(call, "qn:contractfilters", Filter));
  // The module asks for its move filters to run as a request.
  if (name == "qn:contractmanagementexecutemovefilters") {
    std::string xml;
    // Although it arrives as a request, this one writes placements, and so it needs a transaction
    // like an update: a refusal at the third filter should not leave the moves of the first two.
    call.Store.Transaction([&] {
      ExecuteMoveFilters(call, object);
      xml = Start("qn:contractmanagementexecutemovefilters") + "/>";
    });
    return answer(xml);
  }
  if (name == UserMarks) {
    const TXMLNode contract = StoredObject(call.Store, {Contract, object.GetAttribute("contractid")});
    if (!contract) throw ELocalServiceRefusal("The contract " + object.GetAttribute("contractid") + " does not exist; it may have been deleted.");
    const TXMLNode marks = FirstChildNamed(WithUserMarks(call, contract), UserMarks);
    return answer(marks ? marks.Xml() : Start(UserMarks) + " contractid=\"" + XMLEncode(object.GetAttribute("contractid")) + "\"/>");
  }
  // The empty answer marks an element this handler does not serve.
  return {};
}

// A record the client sends on its own that belongs inside its contract (a transition, a note, an
// assignment): put in its list of the stored contract, stored with it, answered as stored.
TXMLNode StoreInsideContract(TServiceCall& call, const TXMLNode& record, const std::string& listName,
                             const std::string& keyName) {
  const std::string contractId = record.GetAttribute("contractid");
  const TXMLNode stored = IsIntegerText(contractId) ? StoredObject(call.Store, {Contract, contractId}) : TXMLNode();
  if (!stored) throw ELocalServiceRefusal("The contract " + contractId + " does not exist; it may have been deleted.");
  // The record is wrapped in a small contract update and goes through StoreContract, so a
  // transition sent alone meets the same checks as one sent inside a contract. The id was
  // confirmed as a number above and needs no encoding.
  const TXMLNode update = LoadXML(Start(Contract) + " contractid=\"" + contractId + "\"/>");
  const TXMLNode list = ChildList(update, listName, contractId);
  const TXMLNode placed = list.AppendChild(update.OwnerDocument().ImportNode(record, true));
  if (record.NodeName() == "qn:contractassignedaction") {
    const std::string userId = record.GetAttribute("userid");
    // An assignment also sets the contract's present assignee, which lists and the transition
    // check read. An empty userid takes the assignment back: id, names and time all become empty.
    update.SetAttribute("assigneeid", userId);
    SetUserNames(call, update, "assignee", userId);
    update.SetAttribute("assignedat", userId.empty() ? std::string() : DateTimeToISO(call.Now()));
    if (TXMLNode note = FirstChildNamed(placed, "qn:contractnote")) StampNote(call, note, contractId);
  }
  // A revision sent with a transition (a reject's new document) joins the contract's revisions,
  // its file checked like any other new revision's.
  if (record.NodeName() == Transition)
    if (TXMLNode revision = FirstChildNamed(placed, "qn:contractdocumentrevision")) {
      // Taken out of the transition before it joins the contract's own list, so that the revision
      // is not stored in two places. PrepareContractFiles then finds it there and asks for its
      // uploaded file.
      placed.RemoveChild(revision);
      placed.RemoveAttribute("contractdocumentrevisionid");
      revision.SetAttribute("contractid", contractId);
      ChildList(update, "qn:contractdocumentrevisions", contractId).AppendChild(revision);
    }
  // The id as the client sent it, used after saving to find the record again. If it was not
  // numeric, the store has given the record another one.
  const std::string before = record.GetAttribute(keyName);
  StoreContract(call, update);
  const TXMLNode again = StoredObject(call.Store, {Contract, contractId});
  const TXMLNode storedList = FirstChildNamed(again, listName);
  if (!storedList) return {};
  // The record itself: its own id when it had one, else the newest of its list.
  TXMLNode found;
  // The loop does not stop at a match, so without a numeric id the last entry of the list remains,
  // which is the one just appended. With a numeric id only the entry of that id fits.
  for (const TXMLNode& child : ChildElements(storedList))
    if (child.NodeName() == record.NodeName() && (!IsIntegerText(before) || child.GetAttribute(keyName) == before)) found = child;
  return found;
}

// A contract created on its own stands in the signed-in user's own contracts when the user is one
// of its attendees, else in the shared ones; a move sent with it (or later) puts it elsewhere.
void PlaceNewContract(TServiceCall& call, const TXMLNode& stored) {
  const std::string contractId = stored.GetAttribute("contractid");
  // A contract that already has a placement keeps it, so this default does not undo a move that
  // was stored first.
  if (StoredObject(call.Store, {Placement, contractId})) return;
  bool party = false;
  for (const TXMLNode& list : ChildElements(stored)) {
    if (list.NodeName() != "qn:contractparties") continue;
    for (const TXMLNode& company : ChildElements(list)) {
      if (IsTrueFlag(company.GetAttribute("isdeleted"))) continue;
      for (const TXMLNode& attendee : ChildElements(company))
        if (attendee.NodeName() == "qn:contractpartyattendee" && attendee.GetAttribute("userid") == call.UserId &&
            !IsTrueFlag(attendee.GetAttribute("isdeleted")))
          party = true;
    }
  }
  // Nothing needs storing for the shared contracts, as PlaceOf answers level "0" and no folder for
  // a contract without a placement.
  if (!party) return;
  call.Store.PutObject(LoadXML(Start(Placement) + " contractid=\"" + XMLEncode(contractId) + "\" contractfolderid=\"\" accesslevel=\"1\"/>"));
}

TServiceAnswer UpdateContractObject(TServiceCall& call) {
  SeedContractFiles(call);
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  std::string answer;
  if (name == Contract) {
    call.Store.Transaction([&] {
      // Decided from the id as it was sent, before storing gives the contract a number. Only a
      // contract created here gets a default place; later updates leave it where it stands.
      const bool created = !IsIntegerText(object.GetAttribute("contractid"));
      if (TXMLNode stored = StoreContract(call, object)) {
        if (created) PlaceNewContract(call, stored);
        answer = Whole(call, stored).Xml();
      }
    });
  } else if (name == Transition || name == "qn:contractnote" || name == "qn:contractassignedaction") {
    // Leads from the kind of record to the contract list it belongs in and to the attribute that
    // holds its id, the two things StoreInsideContract has to know about it.
    const std::map<std::string, std::pair<std::string, std::string>> lists = {
        {Transition, {"qn:contractstatetransitions", "contractstatetransitionid"}},
        {"qn:contractnote", {"qn:contractnotes", "contractnoteid"}},
        {"qn:contractassignedaction", {"qn:contractassignhistory", "contractassignedactionid"}},
    };
    // Named, not a structured binding: clang 14 (the fuzz preset) does not capture bindings.
    const std::pair<std::string, std::string>& list = lists.at(name);
    call.Store.Transaction([&] {
      if (TXMLNode stored = StoreInsideContract(call, object, list.first, list.second)) answer = stored.Xml();
    });
  } else if (name == "qn:updatecontracts") {
    call.Store.Transaction([&] {
      std::string items;
      // All contracts share one transaction, so a refusal for one of them refuses the whole set.
      // Deleted ones give no stored contract and are missing from the answer.
      for (const TXMLNode& contract : ChildElements(object))
        if (TXMLNode stored = StoreContract(call, contract)) items += Whole(call, stored).Xml();
      answer = Start("qn:updatecontracts") + ">" + items + "</qn:updatecontracts>";
    });
  } else if (name == "qn:contractadministration") {
    // The contract field definitions, the types and the approval rules, saved as one unit.
    call.Store.Transaction([&] {
      // The definitions this update deletes, by id, with the names a refusal gives.
      std::map<std::string, std::string> dropped;
      // The deletions are noted in a first pass, while the sent definitions still carry their
      // flags and names. The second pass hands them to the store, after which a refusal could no
      // longer name the field.
      for (const TXMLNode& part : ChildElements(object)) {
        if (part.NodeName() != "qn:schemafielddefinitions") continue;
        for (const TXMLNode& definition : ChildElements(part))
          if (IsTrueFlag(definition.GetAttribute("isdeleted")) || IsTrueFlag(definition.GetAttribute("deleted")))
            dropped[definition.GetAttribute("schemafielddefinitionid")] = definition.GetAttribute("displayname");
      }
      for (const TXMLNode& part : ChildElements(object)) {
        if (part.NodeName() == "qn:schemafielddefinitions") {
          // The definitions are filed under key "0", where AdministrationXml and
          // StoredFieldDefinitions look for them, whatever key the client sent.
          part.SetAttribute("schematypeid", "0");
          call.Store.ApplyUpdate(part, call.UserId);
        } else if (part.NodeName() == "qn:contracttypes") {
          for (const TXMLNode& type : ChildElements(part)) {
            if (type.NodeName() != ContractType) throw ELocalServiceRefusal("The contract types hold a " + type.NodeName() + ".");
            CheckTriggers(type, "contracttypeid", type.GetAttribute("contracttypeid"));
            // Gives the type's document templates their ids before the type is stored with them
            // inside.
            PrepareTemplatesOfContractType(call, type);
            call.Store.ApplyUpdate(type, call.UserId);
          }
        } else if (part.NodeName() == "qn:contractapprovalrules") {
          StoreRules(call, part);
        } else {
          throw ELocalServiceRefusal("The service keeps no " + part.NodeName() + " of the contract administration.");
        }
      }
      // Runs after the types have been stored, so an update that takes a field off a type and
      // deletes its definition in one go is accepted. A refusal here comes late but is still
      // inside the transaction.
      RefusePlacedDefinitions(call, dropped);
      answer = AdministrationXml(call);
    });
  } else if (name == "qn:movecontracts" || name == Placement) {
    // One move (a contract placed in the folder it was created or edited in) or several.
    std::vector<TXMLNode> moves = name == Placement ? std::vector<TXMLNode>{object} : ChildElements(object);
    call.Store.Transaction([&] {
      for (const TXMLNode& move : moves) {
        const std::string contractId = move.GetAttribute("contractid");
        if (move.NodeName() != Placement || !call.Store.HasObject({Contract, contractId}))
          throw ELocalServiceRefusal("The contract " + contractId + " does not exist; it may have been deleted.");
        const std::string level = LevelText(move.GetAttribute("accesslevel"));
        const std::string folderId = move.GetAttribute("contractfolderid");
        if (!folderId.empty() && LevelText(VisibleFolder(call, folderId).GetAttribute("accesslevel")) != level)
          throw ELocalServiceRefusal("The contract folder " + folderId + " belongs to the other tree of contracts.");
        // The reduced level is what gets stored, because ListXml compares level and folder as text
        // and would not find a contract filed under another spelling.
        move.SetAttribute("accesslevel", level);
        move.SetAttribute("contractfolderid", folderId);
        move.RemoveAttribute("modified");
        call.Store.PutObject(move);
      }
      answer = name == Placement ? moves.front().Xml() : Start("qn:movecontracts") + "/>";
    });
  } else if (name == Folder || name == "qn:contractfolders") {
    call.Store.Transaction([&] {
      if (name == Folder) {
        answer = StoreFolder(call, object);
        return;
      }
      std::string items;
      for (const TXMLNode& folder : ChildElements(object)) items += StoreFolder(call, folder);
      answer = Start("qn:contractfolders") + ">" + items + "</qn:contractfolders>";
    });
  } else if (name == "qn:contractapprovalrules") {
    call.Store.Transaction([&] {
      StoreRules(call, object);
      answer = RulesXml(call);
    });
  } else if (name == UserSettings) {
    // The key is worked out first because that step refuses settings of another user, before
    // anything of the request is changed or stored.
    const std::string key = UserSettingsKey(call, object);
    object.SetAttribute("userid", call.UserId);
    DropChangeMarkers(object);
    call.Store.SetMetaValue(key, object.Xml());
    // Read back through the same path a request takes, so the client sees what it will get on the
    // next load.
    answer = UserSettingsXml(call, object);
  } else if (name == SavedSearch || name == Filter) {
    call.Store.Transaction([&] { answer = StoreHolder(call, object); });
  } else if (name == UserMarks) {
    answer = StoreUserMarks(call, object);
  } else if (name == "qn:contractmanagementexecutemovefilters") {
    call.Store.Transaction([&] {
      ExecuteMoveFilters(call, object);
      answer = Start("qn:contractmanagementexecutemovefilters") + "/>";
    });
  } else if (name == "qn:contractlinks") {
    call.Store.Transaction([&] {
      StoreLinks(call, object);
      answer = Start("qn:contractlinks") + "/>";
    });
  } else if (name == "qn:updatecontractlistattendees") {
    call.Store.Transaction([&] {
      std::string items;
      for (const TXMLNode& parties : ChildElements(object)) {
        if (parties.NodeName() != "qn:contractparties") continue;
        const std::string contractId = parties.GetAttribute("contractid");
        // Each party list becomes a contract update of its own and goes through StoreContract.
        // That way the owner shown on the contract is worked out again after its attendees have
        // changed.
        const TXMLNode update = LoadXML(Start(Contract) + " contractid=\"" + XMLEncode(contractId) + "\"/>");
        update.AppendChild(update.OwnerDocument().ImportNode(parties, true));
        if (TXMLNode stored = StoreContract(call, update)) items += Whole(call, stored).Xml();
      }
      answer = Start("qn:updatecontractlistattendees") + ">" + items + "</qn:updatecontractlistattendees>";
    });
  } else {
    return {};
  }
  return {true, PackedObjectAnswer(answer), {}};
}

}  // namespace

// The client's search classes, for reading searches and contracts here.
void RegisterHandlerDataObjects() {
  // The registration is process-wide, and the flag makes repeated or simultaneous calls harmless:
  // the first does the work and the others wait for it. It has to happen before a search or
  // contract is read through the client's classes.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterSchemaDataObjects();
    RegisterSearchDataObjects();
    RegisterSchemaSearchDataObjects();
    RegisterContractSearchDataObjects();
  });
}

TServiceModule ContractsModule() {
  // The first table pairs each element with the attribute that holds its id; empty text stands for
  // an element without one. Both handlers further down depend on it when they ask the store for a
  // key or let it apply an update.
  return {
      "contract management",
      {
          {"qn:contracts", ""},
          {"qn:contracttypes", ""},
          {Contract, "contractid"},
          {ContractType, "contracttypeid"},
          {"qn:contractparty", "contractpartyid"},
          {"qn:contractpartyattendee", "contractpartyattendeeid"},
          {"qn:contractnote", "contractnoteid"},
          {"qn:contractdocument", "contractdocumentid"},
          {"qn:contractdocumentrevision", "contractdocumentrevisionid"},
          {Transition, "contractstatetransitionid"},
          {"qn:contractassignedaction", "contractassignedactionid"},
          {Placement, "contractid"},
          {"qn:contracttrigger", "contracttriggerid"},
          {"qn:contracttriggertime", "contracttriggertimeid"},
          {"qn:contracttriggerattendee", "contracttriggerattendeeid"},
          {Rule, "contractapprovalruleid"},
          {Approval, "contractapprovalid"},
          {Folder, "contractfolderid"},
          {SavedSearch, "contractsavedsearchid"},
          {Filter, "contractfilterid"},
          {"qn:contractdashboardsamples", ""},
      },
      {},
      {"contract", "contractwithparties", "contracttype", "contracttypesamples", "contractsamples", "contractdashboardsamples"},
      {
          {"requestdataobject", RequestContractObject},
          {"updatedataobject", UpdateContractObject},
      },
      {Contract, ContractType, "qn:contractparty", "qn:contractpartyattendee", "qn:contractdocument", "qn:contractdocumentrevision", "qn:contracttrigger",
       "qn:contracttriggertime", "qn:contracttriggerattendee", Rule, Folder, SavedSearch, Filter},
  };
}

void RefuseDeletingPlacedContractFields(TServiceCall& call, const TXMLNode& definitions) {
  // The same collection as in the administration update, for definitions that are saved by another
  // road. It compares with the types as stored at that moment, so changes to types sent along have
  // to be stored before the call.
  std::map<std::string, std::string> dropped;
  for (const TXMLNode& definition : ChildElements(definitions))
    if (IsTrueFlag(definition.GetAttribute("isdeleted")) || IsTrueFlag(definition.GetAttribute("deleted")))
      dropped[definition.GetAttribute("schemafielddefinitionid")] = definition.GetAttribute("displayname");
  RefusePlacedDefinitions(call, dropped);
}
