// Contracts and contract types. Each contract is kept whole, its parties, attendees, notes,
// documents and transitions as objects of their own inside it. The workflow is the client's own
// rule table (a header with nothing to link): a new transition is checked against the stored
// state and the signer's rights, and a refused one leaves the store as it was. Lists answer light
// records unless full ones are asked for; the records of many contracts are fetched by their ids.
// Where a contract stands (access level and folder) is kept as the qn:movecontract that put it
// there; a contract never moved stands at the root of the shared contracts.

#include <algorithm>
#include <map>
#include <optional>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/ContractWorkflowRules.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

namespace wf = contract_workflow;

constexpr const char* Contract = "qn:contract";
constexpr const char* ContractType = "qn:contracttype";
constexpr const char* Transition = "qn:contractstatetransition";
constexpr const char* Placement = "qn:movecontract";

std::string Start(const char* element) { return std::string("<") + element + " " + QnDeclaration; }

TXMLNode FirstChildNamed(const TXMLNode& node, const std::string& name) {
  for (const TXMLNode& child : ChildElements(node))
    if (child.NodeName() == name) return child;
  return {};
}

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
  const int value = StrToIntDef(text, 255);
  return value >= 0 && value <= 255 ? static_cast<uint8_t>(value) : uint8_t{255};
}

int StateOf(const TXMLNode& contract) { return StrToIntDef(contract.GetAttribute("contractstateid"), wf::csDrafting); }

// Whether the signed-in user's subdomain role grants the permission (submodule and bit of its
// number).
bool HoldsPermission(TServiceCall& call, int permission) {
  const TXMLNode user = SignedInUser(call);
  if (!user) return false;
  std::string roleId;
  for (const TXMLNode& permissions : ChildElements(user))
    if (permissions.NodeName() == "qn:permissions" && permissions.GetAttribute("permissionmoduleid") == "0")
      roleId = permissions.GetAttribute("permissionroleid");
  const TXMLNode role = IsIntegerText(roleId) ? StoredObject(call.Store, {"qn:permissionrole", roleId}) : TXMLNode();
  if (!role) return false;
  const std::string subModule = std::to_string(permission / 100 - 1);
  for (const TXMLNode& set : ChildElements(role)) {
    if (set.NodeName() != "qn:permissionset") continue;
    for (const TXMLNode& granted : ChildElements(set)) {
      if (granted.NodeName() != "qn:permission" || granted.GetAttribute("permissionsubmoduleid") != subModule) continue;
      int64_t mask = 0;
      if (!TryStrToInt64(granted.GetAttribute("accesspermissions"), mask)) return false;
      const int bit = permission % 100 - 1;
      return ((static_cast<uint32_t>(mask) >> bit) & 1u) != 0;
    }
  }
  return false;
}

void SetUserNames(TServiceCall& call, const TXMLNode& element, const std::string& prefix, const std::string& userId) {
  const TXMLNode user = StoredObject(call.Store, {"qn:user", userId});
  element.SetAttribute(prefix + "firstname", user ? user.GetAttribute("firstname") : std::string());
  element.SetAttribute(prefix + "lastname", user ? user.GetAttribute("lastname") : std::string());
}

// A note written now gets its author and time.
void StampNote(TServiceCall& call, const TXMLNode& note, const std::string& contractId) {
  if (IsIntegerText(note.GetAttribute("contractnoteid"))) return;
  note.SetAttribute("contractid", contractId);
  if (note.GetAttribute("userid").empty()) note.SetAttribute("userid", call.UserId);
  if (note.GetAttribute("firstname").empty()) {
    SetUserNames(call, note, "", note.GetAttribute("userid"));
    const TXMLNode user = StoredObject(call.Store, {"qn:user", note.GetAttribute("userid")});
    if (user) note.SetAttribute("companyname", user.GetAttribute("companyname"));
  }
  note.SetAttribute("notetime", DateTimeToISO(call.Now()));
}

// Checks each new transition of the contract against the rule table, from the stored state and
// with the signer's rights; the allowed ones move the contract's state (and, sent to the
// supplier, its assignee). A refusal raises.
void ApplyTransitions(TServiceCall& call, const TXMLNode& update, const TXMLNode& stored) {
  const std::string contractId = update.GetAttribute("contractid");
  int state = stored ? StateOf(stored) : wf::csDrafting;
  std::string assignee = stored ? stored.GetAttribute("assigneeid") : std::string();
  const TXMLNode history = FirstChildNamed(update, "qn:contractstatetransitions");
  bool any = false;
  const bool mayActOnOthers = HoldsPermission(call, wf::PermissionActOnOthersContract);
  const bool mayOverride = HoldsPermission(call, wf::PermissionOverrideState);
  for (const TXMLNode& transition : history ? ChildElements(history) : std::vector<TXMLNode>{}) {
    if (transition.NodeName() != Transition || IsIntegerText(transition.GetAttribute("contractstatetransitionid"))) continue;
    any = true;
    const std::string action = transition.GetAttribute("transitionid");
    const std::string target = transition.GetAttribute("tostateid");
    const std::string from = transition.GetAttribute("fromstateid");
    wf::TTransitionRequest request;
    request.State = static_cast<uint8_t>(std::clamp(state, 0, 255));
    request.Action = ByteOr255(action);
    request.OverrideTarget = ByteOr255(target);
    request.AssignedToOther = !assignee.empty() && assignee != call.UserId;
    request.MayActOnOthers = mayActOnOthers;
    request.MayOverride = mayOverride;
    uint8_t next = 0;
    wf::TDecision decision = wf::Decide(request, next);
    // A transition that starts from another state than the stored one was built on old data.
    if (decision == wf::TDecision::Allowed && !from.empty() && from != std::to_string(state))
      decision = wf::TDecision::InvalidTransition;
    if (decision == wf::TDecision::Allowed && request.Action != wf::caOverride && !target.empty() &&
        target != std::to_string(next))
      decision = wf::TDecision::InvalidTransition;
    if (decision != wf::TDecision::Allowed) throw ELocalServiceRefusal(wf::LiteralText(wf::DecisionLiteral(decision)));
    transition.SetAttribute("contractid", contractId);
    transition.SetAttribute("fromstateid", std::to_string(state));
    transition.SetAttribute("tostateid", std::to_string(next));
    transition.SetAttribute("transitionedbyid", call.UserId);
    if (TXMLNode note = FirstChildNamed(transition, "qn:contractnote")) StampNote(call, note, contractId);
    if (request.Action == wf::caSendToSupplier && !transition.GetAttribute("assigneeid").empty()) {
      assignee = transition.GetAttribute("assigneeid");
      update.SetAttribute("assigneeid", assignee);
      SetUserNames(call, update, "assignee", assignee);
      update.SetAttribute("assignedat", DateTimeToISO(call.Now()));
    }
    state = next;
  }
  // A new contract starts in Drafting with its creation on record.
  if (!stored && !any) {
    const TXMLNode created = AppendElement(ChildList(update, "qn:contractstatetransitions", contractId), Transition);
    created.SetAttribute("contractid", contractId);
    created.SetAttribute("fromstateid", "0");
    created.SetAttribute("tostateid", "1");
    created.SetAttribute("transitionedbyid", call.UserId);
  }
  // The state changes by transitions only.
  update.SetAttribute("contractstateid", std::to_string(state));
  for (const TXMLNode& notes : ChildElements(update))
    if (notes.NodeName() == "qn:contractnotes")
      for (const TXMLNode& note : ChildElements(notes)) StampNote(call, note, contractId);
}

// A contract of an update, checked and stored; its stored form.
TXMLNode StoreContract(TServiceCall& call, const TXMLNode& update) {
  if (update.NodeName() != Contract) throw ELocalServiceRefusal("The contracts update holds a " + update.NodeName() + ".");
  std::string id = update.GetAttribute("contractid");
  const TXMLNode stored = IsIntegerText(id) ? StoredObject(call.Store, {Contract, id}) : TXMLNode();
  if (IsIntegerText(id) && !stored) throw ELocalServiceRefusal("The contract " + id + " does not exist; it may have been deleted.");
  if (call.Store.IsDeletion(update)) {
    call.Store.ApplyUpdate(update, call.UserId);
    return {};
  }
  if (update.GetAttribute("contracttypeid").empty() && !(stored && !stored.GetAttribute("contracttypeid").empty()))
    throw ELocalServiceRefusal("Please specify a type for this contract.");
  ApplyTransitions(call, update, stored);
  const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(update, call.UserId);
  return touched.empty() ? TXMLNode() : StoredObject(call.Store, touched.front());
}

TXMLNode Whole(TXMLNode contract) {
  if (contract) contract.SetAttribute("received", "1");
  return contract;
}

std::string LightRecord(const TXMLNode& contract) {
  const TXMLNode light = contract.CloneNode(false);
  light.RemoveAttribute("received");
  return light.Xml();
}

// Where a contract stands: access level and folder.
std::pair<std::string, std::string> PlaceOf(TLocalStore& store, const std::string& contractId) {
  const TXMLNode placement = StoredObject(store, {Placement, contractId});
  if (!placement) return {"0", ""};
  const std::string level = placement.GetAttribute("accesslevel");
  return {level.empty() ? "0" : level, placement.GetAttribute("contractfolderid")};
}

// A contract list: those in the access level and folder it names (all of them when it names
// neither), light records unless it asks for full ones.
TServiceAnswer RequestList(TServiceCall& call, const TXMLNode& request) {
  const bool filtered = request.HasAttribute("accesslevel") || request.HasAttribute("parentcontractfolderid");
  const std::string level = request.GetAttribute("accesslevel").empty() ? "0" : request.GetAttribute("accesslevel");
  const std::string folder = request.GetAttribute("parentcontractfolderid");
  const std::string full = request.GetAttribute("returnfullrecords");
  const bool fullRecords = full.empty() || IsTrueFlag(full);
  const TXMLNode answer = request.CloneNode(false);
  answer.RemoveAttribute("modified");
  answer.SetAttribute("received", "1");
  std::string items;
  for (const TStoreKey& key : call.Store.Objects(Contract)) {
    if (filtered && PlaceOf(call.Store, key.Id) != std::make_pair(level, folder)) continue;
    const TXMLNode contract = StoredObject(call.Store, key);
    if (contract) items += fullRecords ? Whole(contract).Xml() : LightRecord(contract);
  }
  std::string xml = answer.Xml();
  const size_t close = xml.rfind("/>");
  if (close != std::string::npos && close + 2 == xml.size())
    xml = xml.substr(0, close) + ">" + items + "</" + answer.NodeName() + ">";
  return {true, PackedObjectAnswer(xml), {}};
}

TServiceAnswer RequestByIds(TServiceCall& call, const TXMLNode& request) {
  const std::string ids = request.GetAttribute("ids");
  std::vector<std::string> list;
  size_t start = 0;
  while (true) {
    const size_t comma = ids.find(',', start);
    list.push_back(Trim(ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  for (const std::string& id : list)
    if (!IsIntegerText(id) || id == "-1") throw ELocalServiceRefusal("One or more of the specified contract IDs is invalid.");
  std::string xml = Start("qn:contractsbyids") + " ids=\"" + XMLEncode(ids) + "\" received=\"1\">";
  for (const std::string& id : list)
    if (TXMLNode contract = StoredObject(call.Store, {Contract, id})) xml += Whole(contract).Xml();
  return {true, PackedObjectAnswer(xml + "</qn:contractsbyids>"), {}};
}

std::string TypesXml(TServiceCall& call) {
  std::vector<TXMLNode> types;
  for (const TStoreKey& key : call.Store.Objects(ContractType))
    if (TXMLNode type = StoredObject(call.Store, key)) types.push_back(type);
  std::stable_sort(types.begin(), types.end(), [](const TXMLNode& a, const TXMLNode& b) {
    const std::string x = a.GetAttribute("sortorder"), y = b.GetAttribute("sortorder");
    return StrToIntDef(x, 0) < StrToIntDef(y, 0);
  });
  std::string xml = Start("qn:contracttypes") + ">";
  for (const TXMLNode& type : types) xml += Whole(type).Xml();
  return xml + "</qn:contracttypes>";
}

TServiceAnswer RequestContractObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  if (name == Contract || name == ContractType) {
    const TStoreKey key = call.Store.KeyOf(object);
    const TXMLNode stored = StoredObject(call.Store, key);
    return {true, PackedObjectAnswer(stored ? Whole(stored).Xml() : std::string()), {}};
  }
  if (name == "qn:contracts") return RequestList(call, object);
  if (name == "qn:contractsbyids") return RequestByIds(call, object);
  if (name == "qn:contracttypes") return {true, PackedObjectAnswer(TypesXml(call)), {}};
  if (name == "qn:contractadministration") {
    const TXMLNode definitions = StoredObject(call.Store, {"qn:schemafielddefinitions", "0"});
    return {true,
            PackedObjectAnswer(Start("qn:contractadministration") + ">" + (definitions ? definitions.Xml() : std::string()) +
                               TypesXml(call) + "</qn:contractadministration>"),
            {}};
  }
  return {};
}

// A record the client sends on its own that belongs inside its contract (a transition, a note, an
// assignment): put in its list of the stored contract, stored with it, answered as stored.
TXMLNode StoreInsideContract(TServiceCall& call, const TXMLNode& record, const std::string& listName,
                             const std::string& keyName) {
  const std::string contractId = record.GetAttribute("contractid");
  const TXMLNode stored = IsIntegerText(contractId) ? StoredObject(call.Store, {Contract, contractId}) : TXMLNode();
  if (!stored) throw ELocalServiceRefusal("The contract " + contractId + " does not exist; it may have been deleted.");
  const TXMLNode update = LoadXML(Start(Contract) + " contractid=\"" + contractId + "\"/>");
  const TXMLNode list = ChildList(update, listName, contractId);
  const TXMLNode placed = list.AppendChild(update.OwnerDocument().ImportNode(record, true));
  if (record.NodeName() == "qn:contractassignedaction") {
    const std::string userId = record.GetAttribute("userid");
    update.SetAttribute("assigneeid", userId);
    SetUserNames(call, update, "assignee", userId);
    update.SetAttribute("assignedat", userId.empty() ? std::string() : DateTimeToISO(call.Now()));
    if (TXMLNode note = FirstChildNamed(placed, "qn:contractnote")) StampNote(call, note, contractId);
  }
  const std::string before = record.GetAttribute(keyName);
  StoreContract(call, update);
  const TXMLNode again = StoredObject(call.Store, {Contract, contractId});
  const TXMLNode storedList = FirstChildNamed(again, listName);
  if (!storedList) return {};
  // The record itself: its own id when it had one, else the newest of its list.
  TXMLNode found;
  for (const TXMLNode& child : ChildElements(storedList))
    if (child.NodeName() == record.NodeName() && (!IsIntegerText(before) || child.GetAttribute(keyName) == before)) found = child;
  return found;
}

TServiceAnswer UpdateContractObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  std::string answer;
  if (name == Contract) {
    call.Store.Transaction([&] {
      if (TXMLNode stored = StoreContract(call, object)) answer = Whole(stored).Xml();
    });
  } else if (name == Transition || name == "qn:contractnote" || name == "qn:contractassignedaction") {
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
      for (const TXMLNode& contract : ChildElements(object))
        if (TXMLNode stored = StoreContract(call, contract)) items += Whole(stored).Xml();
      answer = Start("qn:updatecontracts") + ">" + items + "</qn:updatecontracts>";
    });
  } else if (name == "qn:contractadministration") {
    // The contract field definitions and the types, saved as one unit.
    call.Store.Transaction([&] {
      for (const TXMLNode& part : ChildElements(object)) {
        if (part.NodeName() == "qn:schemafielddefinitions") {
          part.SetAttribute("schematypeid", "0");
          call.Store.ApplyUpdate(part, call.UserId);
        } else if (part.NodeName() == "qn:contracttypes") {
          for (const TXMLNode& type : ChildElements(part)) {
            if (type.NodeName() != ContractType) throw ELocalServiceRefusal("The contract types hold a " + type.NodeName() + ".");
            call.Store.ApplyUpdate(type, call.UserId);
          }
        } else {
          throw ELocalServiceRefusal("The service keeps no " + part.NodeName() + " of the contract administration.");
        }
      }
      const TXMLNode definitions = StoredObject(call.Store, {"qn:schemafielddefinitions", "0"});
      answer = Start("qn:contractadministration") + ">" + (definitions ? definitions.Xml() : std::string()) +
               TypesXml(call) + "</qn:contractadministration>";
    });
  } else if (name == "qn:movecontracts") {
    call.Store.Transaction([&] {
      for (const TXMLNode& move : ChildElements(object)) {
        const std::string contractId = move.GetAttribute("contractid");
        if (move.NodeName() != Placement || !call.Store.HasObject({Contract, contractId}))
          throw ELocalServiceRefusal("The contract " + contractId + " does not exist; it may have been deleted.");
        call.Store.PutObject(move);
      }
      answer = Start("qn:movecontracts") + "/>";
    });
  } else if (name == "qn:updatecontractlistattendees") {
    call.Store.Transaction([&] {
      std::string items;
      for (const TXMLNode& parties : ChildElements(object)) {
        if (parties.NodeName() != "qn:contractparties") continue;
        const std::string contractId = parties.GetAttribute("contractid");
        const TXMLNode update = LoadXML(Start(Contract) + " contractid=\"" + XMLEncode(contractId) + "\"/>");
        update.AppendChild(update.OwnerDocument().ImportNode(parties, true));
        if (TXMLNode stored = StoreContract(call, update)) items += Whole(stored).Xml();
      }
      answer = Start("qn:updatecontractlistattendees") + ">" + items + "</qn:updatecontractlistattendees>";
    });
  } else {
    return {};
  }
  return {true, PackedObjectAnswer(answer), {}};
}

}  // namespace

TServiceModule ContractsModule() {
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
          {Transition, "contractstatetransitionid"},
          {"qn:contractassignedaction", "contractassignedactionid"},
          {Placement, "contractid"},
      },
      {},
      {"contract", "contractwithparties", "contracttype", "contracttypesamples", "contractsamples"},
      {
          {"requestdataobject", RequestContractObject},
          {"updatedataobject", UpdateContractObject},
      },
      {Contract, ContractType, "qn:contractparty", "qn:contractpartyattendee", "qn:contractdocument"},
  };
}
