/*
 * Edits the profile types of one company subdomain inside a single XML document, FDocument. Load
 * must fill it first. ApplyType and DeleteType change it and send it straight away through
 * SendDocument, wrapped in Guarded so that a failure puts the earlier state back. Moving a type,
 * choosing the self-registration type and switching self-registration change only memory and
 * FChanged until Commit sends them. SendDocument replaces the whole tree with the service's
 * answer, so nodes obtained from Types before a send no longer belong to FDocument and must be
 * fetched again.
 */
#include "client/suppliers/UnitProfileAdministration.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string AdministrationText(const char* literal) { return Translate(ProfileAdministrationTextNamespace, literal); }

constexpr int DefaultCacheLifetime = -2;

// Does nothing without a cache, a name or a node, so callers need not check that a request was
// answered.
void CacheDocument(const std::string& name, const TXMLNode& node, bool replace) {
  if (!GNamedXMLCache || name.empty() || !node) return;
  TXMLDocument out;
  // Parsing the node's own XML again makes it the root of a separate document, so later edits to
  // FDocument do not reach the cached one.
  const TXMLDocument copy = LoadXML(node.Xml()).OwnerDocument();
  if (replace) GNamedXMLCache->Assign(name, copy, out, DefaultCacheLifetime);
  else GNamedXMLCache->AssignNew(name, copy, out, DefaultCacheLifetime);
}

}  // namespace

// A change sent at once: when the service refuses it, the document is as it was before.
template <class F>
void TProfileAdministration::Guarded(F&& change) {
  // The state is kept as text because change edits the nodes of FDocument in place. The chosen
  // node is kept too, since SendDocument may already have pointed FChosenRegistration into a new
  // tree when something throws.
  const std::string before = FDocument.Xml();
  const TXMLNode chosen = FChosenRegistration;
  try {
    change();
  } catch (...) {
    FDocument = LoadXML(before);
    EnsureQnSelection(FDocument);
    // Parsing the snapshot creates new nodes, so the chosen type has to be found again by its
    // schemaid.
    FChosenRegistration = chosen ? FDocument.SelectSingleNode("qn:schemas/qn:schemas[@schemaid = " +
                                                              XPathStringLiteral(chosen.GetAttribute("schemaid")) + "]")
                                 : TXMLNode();
    // Passing the exception on also keeps callers from reaching the line after Guarded that sets
    // FChanged.
    throw;
  }
}

void TProfileAdministration::Begin() {
  if (GSchemaAid) {
    // Begin must run before End: FPreviousSchemaType starts at 0, and End writes whatever it holds
    // back into the shared object.
    FPreviousSchemaType = GSchemaAid->GetSchemaType();
    GSchemaAid->SetSchemaType(ProfileTypeSchemaType);
  }
  // Load asks for the search rules only when the cache lacks them, so clearing it here makes the
  // next Load fetch them anew.
  if (GNamedXMLCache) GNamedXMLCache->Clear();
}

void TProfileAdministration::End() {
  if (GSchemaAid) GSchemaAid->SetSchemaType(FPreviousSchemaType);
  if (GNamedXMLCache) GNamedXMLCache->Clear();
}

void TProfileAdministration::Load() {
  const TXMLNode user = Services.Request("<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"" +
                                         XMLEncode(Services.UserId()) + "\" />");
  // The subdomain has to be known before the next request, which names it. Without a user answer
  // it is empty and the request still goes out.
  FUserSubdomain = user ? user.GetAttribute("subdomain") : std::string();
  const TXMLNode answer = Services.Request("<qn:companysubdomaininfo xmlns:qn=\"quarnel-node-2.2\" subdomain=\"" +
                                           XMLEncode(FUserSubdomain) + "\" schematypeid=\"" +
                                           IntToStr(ProfileTypeSchemaType) + "\"/>");
  // Thrown before FDocument is assigned, so a failed reload leaves the previous document in place.
  if (!answer || answer.NodeName() != "qn:companysubdomaininfo")
    throw EQuarnelError("The service sent no company subdomain information.");
  FDocument = LoadXML(answer.Xml());
  // The qn: queries in this class need the prefix registered on the document they run on, so this
  // call follows each new parse of FDocument.
  EnsureQnSelection(FDocument);
  if (GNamedXMLCache && !GNamedXMLCache->Contains(ProfileSearchRulesKey)) {
    const TXMLNode rules = Services.Request("<qn:searchrules xmlns:qn=\"quarnel-node-2.2\" schematypeid=\"" +
                                            IntToStr(ProfileTypeSchemaType) + "\" ruletypeid=\"0\" />");
    CacheDocument(ProfileSearchRulesKey, rules, false);
  }
  // A node chosen earlier belongs to the replaced document, so it is dropped. The state on the
  // next line is read from the new one.
  FChosenRegistration = {};
  FSelfRegistration = DocumentSelfRegistration();
  FChanged = false;
}

TXMLNode TProfileAdministration::TypesNode() const {
  return FDocument ? FDocument.SelectSingleNode("qn:schemas") : TXMLNode();
}

// MoveUp and MoveDown take positions in this filtered list, not child positions in the container,
// which may also hold deleted types.
std::vector<TXMLNode> TProfileAdministration::Types() const {
  std::vector<TXMLNode> types;
  if (!FDocument) return types;
  for (const TXMLNode& type : FDocument.SelectNodes("qn:schemas/qn:schemas[not(@deleted)]"))
    if (type.GetAttribute("isdeleted") == "0") types.push_back(type);
  return types;
}

int TProfileAdministration::ImageOf(const TXMLNode& type) {
  return type.GetAttribute("ismagic") == "1" ? ProfileImageSelfRegistration : ProfileImageType;
}

// The GUID is a temporary id. It is not a number, so the wizard's SetupTriggers asks for no
// triggers, and ApplyType later exchanges it for the stored id.
std::string TProfileAdministration::NewTypeXml() {
  return "<qn:schemas xmlns:qn=\"quarnel-node-2.2\" isrequired=\"1\" schemaid=\"" + NewGuidString() + "\" />";
}

// With old given, its place in the order is kept and schemaId and subdomainId are not used. They
// matter only for a new type.
void TProfileAdministration::ApplyType(const TXMLNode& old, const std::string& typeXml, const std::string& schemaId,
                                       const std::string& subdomainId) {
  const TXMLNode result = LoadXML(typeXml);
  result.SetAttribute("modified", "true");
  Guarded([&] {
    if (old) {
      ReplaceNode(old, result);
    } else {
      // The wizard knew the new type only by its temporary id: its triggers take the stored one.
      const std::string temporary = result.GetAttribute("schemaid");
      // The temporary id was read above, before the root's schemaid is overwritten below. If it is
      // a GUID and schemaId is "57", descendants carrying that GUID become "57" and those with
      // another id stay as they are. The root is no descendant, so it is set separately.
      for (const TXMLNode& element : result.SelectNodes("descendant::*[@schemaid]"))
        if (element.GetAttribute("schemaid") == temporary) element.SetAttribute("schemaid", schemaId);
      result.SetAttribute("subdomainid", subdomainId);
      result.SetAttribute("schemaid", schemaId);
      // Types lists only elements whose isdeleted is exactly "0", so a new type without this would
      // not appear.
      result.SetAttribute("isdeleted", "0");
      TXMLNode container = TypesNode();
      // A document that had no types yet may lack the container, so it is created on demand.
      if (!container) container = AppendElementNS(FDocument, "qn:schemas", "", "quarnel-node-2.2");
      AppendNodeCopy(result, container, true);
    }
    SendDocument();
  });
  FChanged = true;
}

bool TProfileAdministration::DeleteType(const TXMLNode& type) {
  if (!type) return false;
  const std::string question = Translate(ProfileAdministrationTextNamespace,
                                         Format(SProfileAdministrationPromptDelete, {type.GetAttribute("name")}));
  if (!Services.ConfirmOkCancel(question)) return false;
  Guarded([&] {
    // A missing schematypeid marks a type the service does not know, so the element can simply go.
    // Otherwise it stays, flagged, so that the update tells the service; Types leaves it out from
    // then on.
    if (!type.HasAttribute("schematypeid")) {
      type.ParentNode().RemoveChild(type);
    } else {
      type.SetAttribute("isdeleted", "1");
      type.SetAttribute("modified", "true");
    }
    SendDocument();
  });
  FChanged = true;
  return true;
}

bool TProfileAdministration::CanRegister(const TXMLNode& type) const {
  return type && type.GetAttribute("ismagic") != "1";
}

bool TProfileAdministration::CanUnlock(const TXMLNode& type) { return type && type.GetAttribute("lockuponsubmission") == "1"; }

bool TProfileAdministration::RegisterType(const TXMLNode& type) {
  if (!type) return false;
  // The list can contain type itself. The question is then asked as well, and the loop clears its
  // mark before it is set again below; the other order would leave it at "0".
  const TXMLNodeList current = FDocument.SelectNodes("qn:schemas/qn:schemas[@ismagic=\"1\"]");
  if (!current.Empty() && !Services.ConfirmYesNo(AdministrationText(SProfileAdministrationWarnRegMod))) return false;
  for (const TXMLNode& other : current) {
    other.SetAttribute("ismagic", "0");
    other.SetAttribute("modified", "true");
  }
  // Remembered so that Commit can send this type as a fragment of its own. Nothing goes to the
  // service here.
  FChosenRegistration = type;
  type.SetAttribute("modified", "true");
  type.SetAttribute("ismagic", "1");
  FChanged = true;
  return true;
}

// Goes to the service at once and leaves the document and FChanged alone, so cancelling the dialog
// does not take it back.
bool TProfileAdministration::UnlockProfiles(const TXMLNode& type) {
  if (!type || !Services.ConfirmOkCancel(AdministrationText(SProfileAdministrationPromptUnlock))) return false;
  const TXMLNode request = LoadXML("<qn:unlockprofiles xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("schemaid", type.GetAttribute("schemaid"));
  Services.Request(request.Xml());
  Services.Inform(AdministrationText(SProfileAdministrationUnlocked));
  return true;
}

int TProfileAdministration::MoveUp(int index) {
  const std::vector<TXMLNode> types = Types();
  // Must come before the vector is indexed: it rejects 0, negative and too large positions, and
  // the index then comes back unchanged.
  if (!CanMoveUp(index)) return index;
  const TXMLNode type = types[static_cast<size_t>(index)];
  const TXMLNode previous = types[static_cast<size_t>(index - 1)];
  type.SetAttribute("modified", "true");
  // Inserting a node that is already in the tree moves it. With children A, X (deleted), B, the
  // list is A, B, and MoveUp(1) gives B, A, X.
  type.ParentNode().InsertBefore(type, previous);
  previous.SetAttribute("modified", "true");
  FChanged = true;
  return index - 1;
}

int TProfileAdministration::MoveDown(int index) {
  const std::vector<TXMLNode> types = Types();
  if (!CanMoveDown(index)) return index;
  const TXMLNode type = types[static_cast<size_t>(index)];
  type.SetAttribute("modified", "true");
  // To pass its successor, the type goes before the one after that. With A, B, C, index 0 finds C
  // at position 2 and gives B, A, C. Index 1 has nothing at position 3, so B is appended, giving
  // A, C, B.
  if (static_cast<size_t>(index) + 2 < types.size()) {
    const TXMLNode before = types[static_cast<size_t>(index) + 2];
    type.ParentNode().InsertBefore(type, before);
    before.SetAttribute("modified", "true");
  } else {
    const TXMLNode container = type.ParentNode();
    container.AppendChild(type);
    types.back().SetAttribute("modified", "true");
  }
  FChanged = true;
  return index + 1;
}

bool TProfileAdministration::DocumentSelfRegistration() const {
  // Only an explicit "0" means disabled; no document or no attribute counts as enabled.
  return !FDocument || FDocument.GetAttribute("supplierselfregistrationenabled") != "0";
}

bool TProfileAdministration::Permitted() const {
  return Services.HasPermission && Services.HasPermission(SelfRegistrationPermission);
}

// Sets FChanged even when the state stays the same, so a caller that only fills the page has to
// reset it with SetChanged.
TProfileAdministration::TSelfRegistrationView TProfileAdministration::ApplySelfRegistration(bool enabled) {
  FSelfRegistration = enabled;
  TSelfRegistrationView view;
  const bool permitted = Permitted();
  view.RadiosEnabled = permitted;
  view.MemoEnabled = enabled && permitted;
  view.RegisterVisible = enabled && permitted;
  // Depends on enabled alone: without the permission the three flags are false, but Url is still
  // fetched.
  if (enabled) {
    const TXMLNode url = Services.Request("<qn:url xmlns:qn=\"quarnel-node-2.2\" externallocationtype=\"1\" type=\"0\" />");
    view.Url = url ? url.Text() : std::string();
  }
  FChanged = true;
  return view;
}

void TProfileAdministration::Commit() {
  if (FChosenRegistration) Services.SendUpdate(FChosenRegistration.Xml());
  const std::string stored = FDocument.GetAttribute("supplierselfregistrationenabled");
  const int state = FSelfRegistration ? 1 : 0;
  // A missing attribute is written out even for the default state. Text that is no number becomes
  // -1, which matches neither 0 nor 1, and is overwritten; a stored "1" with state 1 leaves the
  // document unmarked.
  if (!FDocument.HasAttribute("supplierselfregistrationenabled") || StrToIntDef(stored, -1) != state) {
    FDocument.SetAttribute("supplierselfregistrationenabled", IntToStr(state));
    FDocument.SetAttribute("modified", "true");
  }
  Services.SendUpdate(FDocument.Xml());
}

bool TProfileAdministration::MayCancel() const {
  // The question is asked only when something changed.
  return !FChanged || Services.ConfirmYesCancel(AdministrationText(SProfileAdministrationDiscard));
}

void TProfileAdministration::SendDocument() {
  FDocument.SetAttribute("subdomain", Services.SubdomainName ? Services.SubdomainName() : FUserSubdomain);
  const TXMLNode answer = Services.SendUpdate(FDocument.Xml());
  TXMLNode document;
  if (answer) {
    // The answer may be the document element itself or an element that contains it. For qn:update
    // the query is repeated once the qn prefix is registered on the answer.
    document = answer.NodeName() == "qn:companysubdomaininfo" ? answer : answer.SelectSingleNode("qn:companysubdomaininfo");
    if (!document && answer.NodeName() == "qn:update") {
      EnsureQnSelection(answer);
      document = answer.SelectSingleNode("qn:companysubdomaininfo");
    }
  }
  // By now FDocument already holds the edit and the subdomain attribute. Guarded undoes both; a
  // direct caller of SendDocument keeps them.
  if (!document) throw EQuarnelError("The service sent no company subdomain information.");
  FDocument = LoadXML(document.Xml());
  EnsureQnSelection(FDocument);
  // The chosen self-registration type lives on in the new document.
  if (FChosenRegistration) {
    // The id is read from the node of the old tree. If the answer no longer has that type, the
    // choice becomes empty and Commit sends no fragment for it.
    const std::string id = FChosenRegistration.GetAttribute("schemaid");
    FChosenRegistration = FDocument.SelectSingleNode("qn:schemas/qn:schemas[@schemaid = " + XPathStringLiteral(id) + "]");
  }
  // Replaces the entry, because an earlier send may have stored one under the same key.
  if (GSchemaAid) CacheDocument(GSchemaAid->GetSubdomainInfoKey(), FDocument, true);
}
