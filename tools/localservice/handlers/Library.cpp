// The document libraries: the roots, node loads with their children, folder creates, renames and
// deletes, moves and links, and the document search. Each root, folder and document is an object
// of its own; who holds whom is read from the ids they carry (librarydocumentrootid,
// parentfolderid, librarydocumentfolderid), so a move changes one attribute. Rights are the
// service's: every answer carries the signed-in user's mask, and a client's userpermissions is
// never stored.

#include <algorithm>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// The element children of a node with that name.
std::vector<TXMLNode> ChildElements(const TXMLNode& node, const char* name) {
  std::vector<TXMLNode> found;
  for (const TXMLNode& child : ::ChildElements(node))
    if (child.NodeName() == name) found.push_back(child);
  return found;
}

constexpr const char* RootElement = "qn:librarydocuments";
constexpr const char* FolderElement = "qn:librarydocumentfolder";
constexpr const char* LibraryDocument = "qn:librarydocument";
constexpr const char* TemplateElement = "qn:questionnairetemplate";
constexpr const char* SeedPart = "library items";
constexpr const char* TemplatesSeedPart = "library templates";

constexpr int RightVisible = 1;
constexpr int RightModify = 4;
constexpr int RightDelete = 8;

bool IsLibraryElement(const std::string& name) {
  return name == RootElement || name == FolderElement || name == LibraryDocument;
}

// ---- Seeding -------------------------------------------------------------------------------------

// The element with its library children removed (revisions stay inside a document).
TXMLNode Shallow(const TXMLNode& element) {
  const TXMLNode copy = LoadXML(element.Xml());
  std::vector<TXMLNode> inner;
  for (TXMLNode child = copy.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && IsLibraryElement(child.NodeName())) inner.push_back(child);
  for (const TXMLNode& child : inner) copy.RemoveChild(child);
  return copy;
}

void SeedTree(TServiceCall& call, const TXMLNode& element, const std::string& rootId, const std::string& type,
              const std::string& folderId) {
  const std::string name = element.NodeName();
  const TXMLNode item = Shallow(element);
  item.SetAttribute("librarydocumentrootid", rootId);
  item.SetAttribute("librarydocumenttypeid", type);
  if (name == FolderElement && !folderId.empty()) item.SetAttribute("parentfolderid", folderId);
  if (name == LibraryDocument && !folderId.empty()) item.SetAttribute("librarydocumentfolderid", folderId);
  // A revision names the fixture its file is made of, or the sample workbook (report templates
  // the client runs); the others get a line of text.
  for (const TXMLNode& revision : item.SelectNodes(".//*[@storedfile]")) {
    const std::string fixture = revision.GetAttribute("storedfixture");
    const std::string workbook = revision.GetAttribute("storedworkbook");
    revision.RemoveAttribute("storedfixture");
    revision.RemoveAttribute("storedworkbook");
    call.Store.PutFile(revision.GetAttribute("storedfile"),
                       !fixture.empty()    ? call.Fixture(fixture)
                       : !workbook.empty() ? SampleReportWorkbook(workbook)
                                           : "Revision " + revision.GetAttribute("revision") + " of " +
                                                 element.GetAttribute("name") + "\n",
                       "42");
  }
  call.Store.PutObject(item);
  const std::string inner = name == FolderElement ? element.GetAttribute("librarydocumentfolderid") : folderId;
  for (TXMLNode child = element.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && IsLibraryElement(child.NodeName()))
      SeedTree(call, child, rootId, type, inner);
}

// The survey templates that contain revisions of library documents (each lists its revisions).
void EnsureTemplatesSeeded(TServiceCall& call) {
  if (call.Store.IsSeeded(TemplatesSeedPart)) return;
  const std::string fixture = call.Fixture("library");
  if (fixture.empty()) return;
  const TXMLNode library = LoadXML(fixture);
  call.Store.Transaction([&] {
    for (TXMLNode list = library.FirstChild(); list; list = list.NextSibling())
      if (list.NodeType() == NODE_ELEMENT && list.NodeName() == "qn:questionnairetemplates")
        for (const TXMLNode& item : ChildElements(list, TemplateElement)) call.Store.PutObject(item);
    call.Store.MarkSeeded(TemplatesSeedPart);
  });
}

void EnsureLibrarySeeded(TServiceCall& call) {
  EnsureTemplatesSeeded(call);
  if (call.Store.IsSeeded(SeedPart)) return;
  const std::string fixture = call.Fixture("library");
  if (fixture.empty()) return;
  const TXMLNode library = LoadXML(fixture);
  call.Store.Transaction([&] {
    for (TXMLNode root = library.FirstChild(); root; root = root.NextSibling())
      if (root.NodeType() == NODE_ELEMENT && root.NodeName() == RootElement)
        SeedTree(call, root, root.GetAttribute("librarydocumentrootid"), root.GetAttribute("librarydocumenttypeid"), "");
    call.Store.MarkSeeded(SeedPart);
  });
}

// ---- Answers -------------------------------------------------------------------------------------

std::vector<TXMLNode> All(TServiceCall& call, const std::string& element) {
  std::vector<TXMLNode> items;
  for (const TStoreKey& key : call.Store.Objects(element))
    if (const std::optional<std::string> xml = call.Store.ObjectXml(key)) items.push_back(LoadXML(*xml));
  return items;
}

TXMLNode Stored(TServiceCall& call, const std::string& element, const std::string& id) {
  if (id.empty()) return {};
  return StoredObject(call.Store, {element, id});
}

int MaskFor(const TServiceCall& call, const TXMLNode& item) {
  const std::string own = "userpermissions." + call.UserId;
  return StrToIntDef(item.HasAttribute(own) ? item.GetAttribute(own) : item.GetAttribute("userpermissions"), 0);
}

// The item as this user sees it: the user's mask, download addresses, no stand-in bookkeeping.
TXMLNode ForUser(TServiceCall& call, const TXMLNode& stored, bool withContent) {
  const TXMLNode item = LoadXML(stored.Xml());
  item.SetAttribute("userpermissions", IntToStr(MaskFor(call, stored)));
  std::vector<std::string> marks;
  for (const TXMLNode& attribute : item.Attributes())
    if (attribute.NodeName().rfind("userpermissions.", 0) == 0) marks.push_back(attribute.NodeName());
  for (const std::string& mark : marks) item.RemoveAttribute(mark);
  if (!withContent) {
    while (TXMLNode child = item.FirstChild()) item.RemoveChild(child);
    return item;
  }
  for (const TXMLNode& revision : item.SelectNodes(".//*[@storedfile]")) {
    revision.SetAttribute("href", DownloadBase(call) + QueryEscape(revision.GetAttribute("storedfile")));
    revision.RemoveAttribute("storedfile");
  }
  return item;
}

// The element of a loaded node: the item with its children listed (not received) and
// received="true". A linked folder shows the folder it points at.
TXMLNode Loaded(TServiceCall& call, const TXMLNode& stored) {
  const TXMLNode answer = ForUser(call, stored, true);
  const std::string name = stored.NodeName();
  if (name == LibraryDocument) {
    answer.SetAttribute("received", "true");
    return answer;
  }
  const bool root = name == RootElement;
  std::string folderId = stored.GetAttribute("librarydocumentfolderid");
  if (!stored.GetAttribute("linkdocumentfolderid").empty()) folderId = stored.GetAttribute("linkdocumentfolderid");
  const std::string rootId = stored.GetAttribute("librarydocumentrootid");
  for (const char* element : {FolderElement, LibraryDocument}) {
    const char* parentAttribute = std::string(element) == FolderElement ? "parentfolderid" : "librarydocumentfolderid";
    for (const TXMLNode& child : All(call, element)) {
      if (root ? (child.GetAttribute("librarydocumentrootid") != rootId || !child.GetAttribute(parentAttribute).empty())
               : child.GetAttribute(parentAttribute) != folderId)
        continue;
      answer.AppendChild(answer.OwnerDocument().ImportNode(ForUser(call, child, false), true));
    }
  }
  answer.SetAttribute("received", "true");
  return answer;
}

TXMLNode StoredFor(TServiceCall& call, const TXMLNode& element) {
  const std::string name = element.NodeName();
  const char* key = name == RootElement ? "librarydocumentrootid"
                    : name == FolderElement ? "librarydocumentfolderid"
                                            : "librarydocumentid";
  return Stored(call, name, element.GetAttribute(key));
}

void Require(TServiceCall& call, const TXMLNode& stored, int right, const char* what) {
  if (!stored) throw ELocalServiceRefusal("This item no longer exists in the database.");
  if ((MaskFor(call, stored) & right) == 0)
    throw ELocalServiceRefusal(std::string("You do not have permission to ") + what + " this item.");
}

// ---- Requests ------------------------------------------------------------------------------------

TServiceAnswer Root(TServiceCall& call) {
  EnsureLibrarySeeded(call);
  const TXMLNode answer = LoadXML(std::string("<qn:librarydocumentsroot ") + QnDeclaration + "/>");
  for (const TXMLNode& root : All(call, RootElement))
    answer.AppendChild(answer.OwnerDocument().ImportNode(ForUser(call, root, false), true));
  return {true, answer.Xml(), {}};
}

TServiceAnswer Node(TServiceCall& call) {
  TXMLNode request;
  try {
    request = LoadXML(call.Request.RequestXml);
  } catch (const std::exception&) {
    return {};
  }
  if (!IsLibraryElement(request.NodeName())) return {};
  EnsureLibrarySeeded(call);
  const TXMLNode stored = StoredFor(call, request);
  // An item that is gone, or hidden from this user, is answered with nothing.
  if (!stored || (MaskFor(call, stored) & RightVisible) == 0) return {true, "", {}};
  return {true, Loaded(call, stored).Xml(), {}};
}

// What a client may set on an item: its own attributes, without the service's bookkeeping.
TXMLNode UpdateElement(const TXMLNode& element) {
  const TXMLNode item = Shallow(element);
  for (const char* mark : {"userpermissions", "received", "treenodeid", "modified"}) item.RemoveAttribute(mark);
  std::vector<std::string> marks;
  for (const TXMLNode& attribute : item.Attributes())
    if (attribute.NodeName().rfind("userpermissions.", 0) == 0) marks.push_back(attribute.NodeName());
  for (const std::string& mark : marks) item.RemoveAttribute(mark);
  return item;
}

// Removes an item with everything below it.
void DeleteTree(TServiceCall& call, const TXMLNode& stored) {
  const std::string name = stored.NodeName();
  if (name == FolderElement) {
    const std::string id = stored.GetAttribute("librarydocumentfolderid");
    for (const TXMLNode& child : All(call, FolderElement))
      if (child.GetAttribute("parentfolderid") == id) DeleteTree(call, child);
    for (const TXMLNode& child : All(call, LibraryDocument))
      if (child.GetAttribute("librarydocumentfolderid") == id) DeleteTree(call, child);
  }
  const TXMLNode marker = LoadXML(stored.CloneNode(false).Xml());
  marker.SetAttribute("deleted", "1");
  call.Store.ApplyUpdate(marker, call.UserId);
}

// The container an item goes into must exist in the same library and let the user change it.
void CheckContainer(TServiceCall& call, const TXMLNode& item, const char* folderAttribute) {
  const std::string folderId = item.GetAttribute(folderAttribute);
  const std::string rootId = item.GetAttribute("librarydocumentrootid");
  const TXMLNode container = folderId.empty() ? Stored(call, RootElement, rootId) : Stored(call, FolderElement, folderId);
  if (!container || container.GetAttribute("librarydocumentrootid") != rootId)
    throw ELocalServiceRefusal("The folder does not exist in this library.");
  Require(call, container, RightModify, "add items to");
}

void ApplyMoves(TServiceCall& call, const TXMLNode& request);

constexpr const char* RevisionElement = "qn:librarydocumentrevision";

// The highest revision id any stored document holds.
long long HighestRevisionId(TServiceCall& call) {
  long long highest = 0;
  for (const TXMLNode& document : All(call, LibraryDocument))
    for (const TXMLNode& revision : document.SelectNodes(".//*[local-name() = 'librarydocumentrevision']")) {
      const std::string id = revision.GetAttribute("librarydocumentrevisionid");
      if (IsIntegerText(id)) highest = std::max(highest, std::stoll(id));
    }
  return highest;
}

// The revisions of a document as the client sends them, made ready to store: removed ones go, a
// new one gets the next id and the file its upload stored, a stored one keeps its file. Download
// addresses are the stand-in's to give, never the client's. The document shows its current
// revision's file and reviser.
void PrepareRevisions(TServiceCall& call, const TXMLNode& item, const TXMLNode& stored) {
  std::vector<TXMLNode> revisions;
  for (const TXMLNode& revision : item.SelectNodes(".//*[local-name() = 'librarydocumentrevision']"))
    if (revision.NodeName() == RevisionElement) revisions.push_back(revision);
  if (revisions.empty()) return;
  long long next = HighestRevisionId(call);
  for (const TXMLNode& revision : revisions) {
    if (IsTrueFlag(revision.GetAttribute("isdeleted"))) {
      revision.ParentNode().RemoveChild(revision);
      continue;
    }
    const std::string id = revision.GetAttribute("librarydocumentrevisionid");
    if (IsIntegerText(id)) {
      TXMLNode before;
      if (stored)
        for (const TXMLNode& old : stored.SelectNodes(".//*[local-name() = 'librarydocumentrevision']"))
          if (old.GetAttribute("librarydocumentrevisionid") == id) before = old;
      if (!before) throw ELocalServiceRefusal("The revision does not belong to this document.");
      revision.SetAttribute("storedfile", before.GetAttribute("storedfile"));
    } else {
      // A revision whose content is another object of the service (a template) has no file.
      const std::string uploaded = revision.GetAttribute("uploadedfilename");
      const bool content = uploaded.empty() && IsIntegerText(revision.GetAttribute("applicationid"));
      if (!content && (uploaded.empty() || !call.Store.File(uploaded)))
        throw ELocalServiceRefusal("The file of a new revision was not uploaded.");
      revision.SetAttribute("librarydocumentrevisionid", IntToStr(++next));
      if (!content) revision.SetAttribute("storedfile", uploaded);
    }
    for (const char* mark : {"uploadedfilename", "url", "href"}) revision.RemoveAttribute(mark);
    revision.SetAttribute("librarydocumentid", item.GetAttribute("librarydocumentid"));
    if (IsTrueFlag(revision.GetAttribute("iscurrent"))) {
      item.SetAttribute("filename", revision.GetAttribute("filename"));
      item.SetAttribute("revisiondatetime", revision.GetAttribute("revisiondatetime"));
      item.SetAttribute("firstname", revision.GetAttribute("revisedbyfirstname"));
      item.SetAttribute("lastname", revision.GetAttribute("revisedbylastname"));
    }
  }
}

// The attendees an update sends replace the stored ones (which the store keeps as objects of
// their own: the old ones are deleted, the sent ones stored anew, removed ones left out); an
// item back on inherited permissions loses its masks (a root keeps them). The survey-template
// list a document carries is taken out: the templates marked updated="1" are returned, to take
// its current revision.
std::vector<TXMLNode> PreparePermissionsAndTemplates(const TXMLNode& item, const TXMLNode& stored) {
  for (const TXMLNode& attendees : ChildElements(item, "qn:attendees")) {
    for (const TXMLNode& attendee : ChildElements(attendees, "qn:attendee")) {
      // Copies of inherited attendees carry the store's key of the originals.
      attendee.RemoveAttribute("eventattendeeid");
      if (IsTrueFlag(attendee.GetAttribute("deleted")))
        attendees.RemoveChild(attendee);
      else
        attendee.RemoveAttribute("modified");
    }
    if (stored)
      for (const TXMLNode& list : ChildElements(stored, "qn:attendees"))
        for (const TXMLNode& old : ChildElements(list, "qn:attendee")) {
          const TXMLNode gone = AppendElement(attendees, "qn:attendee");
          gone.SetAttribute("eventattendeeid", old.GetAttribute("eventattendeeid"));
          gone.SetAttribute("deleted", "true");
        }
  }
  if (item.GetAttribute("hascustompermissions") == "0" && item.NodeName() != RootElement)
    for (const char* mask : {"subdomainadminpermissions", "eventadminpermissions"}) item.SetAttribute(mask, "");
  for (const TXMLNode& revision : item.SelectNodes(".//*[local-name() = 'librarydocumentrevision']"))
    for (const char* mark : {"modified", "updatedfile", "sendmode"}) revision.RemoveAttribute(mark);
  std::vector<TXMLNode> marked;
  for (const TXMLNode& list : ChildElements(item, "qn:questionnairetemplates")) {
    for (const TXMLNode& entry : ChildElements(list, TemplateElement))
      if (entry.GetAttribute("updated") == "1") marked.push_back(entry);
    item.RemoveChild(list);
  }
  return marked;
}

// The marked templates now hold the document's current revision instead of its others.
void UpdateMarkedTemplates(TServiceCall& call, const TStoreKey& document, const std::vector<TXMLNode>& marked) {
  const std::optional<std::string> xml = call.Store.ObjectXml(document);
  if (!xml) return;
  const TXMLNode stored = LoadXML(*xml);
  std::set<std::string> ids;
  std::string current;
  for (const TXMLNode& revision : stored.SelectNodes(".//*[local-name() = 'librarydocumentrevision']")) {
    ids.insert(revision.GetAttribute("librarydocumentrevisionid"));
    if (IsTrueFlag(revision.GetAttribute("iscurrent"))) current = revision.GetAttribute("librarydocumentrevisionid");
  }
  if (current.empty()) return;
  for (const TXMLNode& entry : marked) {
    const TXMLNode found = StoredObject(call.Store, {TemplateElement, entry.GetAttribute("eventquestionnairetemplateid")});
    if (!found) continue;
    for (const TXMLNode& revision : ChildElements(found, "qn:librarydocumentrevision"))
      if (ids.count(revision.GetAttribute("librarydocumentrevisionid")))
        revision.SetAttribute("librarydocumentrevisionid", current);
    found.SetAttribute("lastmodifieddatetime", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", NowUTC()));
    call.Store.PutObject(found);
  }
}

// Stores one library item of an update; the item as stored, or a null node.
TXMLNode StoreItem(TServiceCall& call, const TXMLNode& element) {
  const TXMLNode item = UpdateElement(element);
  const TXMLNode stored = StoredFor(call, item);
  const std::string name = item.NodeName();
  if (IsTrueFlag(item.GetAttribute("isdeleted"))) {
    Require(call, stored, RightDelete, "delete");
    DeleteTree(call, stored);
    return {};
  }
  if (stored) {
    Require(call, stored, RightModify, "change");
  } else {
    if (name == RootElement) throw ELocalServiceRefusal("Library roots cannot be created.");
    CheckContainer(call, item, name == FolderElement ? "parentfolderid" : "librarydocumentfolderid");
    const TXMLNode container = Stored(call, RootElement, item.GetAttribute("librarydocumentrootid"));
    item.SetAttribute("librarydocumenttypeid", container.GetAttribute("librarydocumenttypeid"));
    item.SetAttribute("userpermissions", "63");
  }
  if (name == LibraryDocument) PrepareRevisions(call, item, stored);
  const std::vector<TXMLNode> marked = PreparePermissionsAndTemplates(item, stored);
  const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(item, call.UserId);
  if (touched.empty()) return {};
  if (!marked.empty()) UpdateMarkedTemplates(call, touched.front(), marked);
  const std::optional<std::string> xml = call.Store.ObjectXml(touched.front());
  return xml ? LoadXML(*xml) : TXMLNode();
}

// qn:update with library items: creates, renames and deletes, and the moves and links of a
// qn:updatelibrarydocuments inside it. Other updates go on.
TServiceAnswer UpdateLibrary(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  bool library = false;
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT &&
        (IsLibraryElement(child.NodeName()) || child.NodeName() == "qn:updatelibrarydocuments"))
      library = true;
  if (!library) return {};
  EnsureLibrarySeeded(call);
  std::string objects;
  call.Store.Transaction([&] {
    for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
      if (child.NodeType() != NODE_ELEMENT) continue;
      if (child.NodeName() == "qn:updatelibrarydocuments") {
        ApplyMoves(call, child);
        continue;
      }
      if (!IsLibraryElement(child.NodeName())) throw ELocalServiceRefusal("Library updates cannot carry other items.");
      if (const TXMLNode stored = StoreItem(call, child)) objects += Loaded(call, stored).Xml();
    }
  });
  const std::string head = std::string("<qn:update ") + QnDeclaration + " status=\"ok\"";
  return {true, objects.empty() ? head + "/>" : head + ">" + objects + "</qn:update>", {}};
}

// Moves (an item that keeps its id) and links (a new item pointing at the original).
void ApplyMoves(TServiceCall& call, const TXMLNode& request) {
  call.Store.Transaction([&] {
    for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
      if (child.NodeType() != NODE_ELEMENT) continue;
      const std::string name = child.NodeName();
      if (name != FolderElement && name != LibraryDocument) throw ELocalServiceRefusal("Only folders and documents move.");
      const bool folder = name == FolderElement;
      const char* idAttribute = folder ? "librarydocumentfolderid" : "librarydocumentid";
      const char* linkAttribute = folder ? "linkdocumentfolderid" : "linkdocumentid";
      const char* placeAttribute = folder ? "parentfolderid" : "librarydocumentfolderid";
      const TXMLNode item = UpdateElement(child);
      const std::string place = item.GetAttribute(placeAttribute);
      if (!item.GetAttribute(idAttribute).empty()) {
        const TXMLNode stored = Stored(call, name, item.GetAttribute(idAttribute));
        Require(call, stored, RightModify, "move");
        const TXMLNode moved = LoadXML(stored.CloneNode(false).Xml());
        if (!moved.GetAttribute("librarydocumentrootid").empty())
          item.SetAttribute("librarydocumentrootid", moved.GetAttribute("librarydocumentrootid"));
        CheckContainer(call, item, placeAttribute);
        if (folder && !place.empty()) {
          // A folder cannot go inside itself.
          for (TXMLNode up = Stored(call, FolderElement, place); up;
               up = Stored(call, FolderElement, up.GetAttribute("parentfolderid")))
            if (up.GetAttribute("librarydocumentfolderid") == item.GetAttribute(idAttribute))
              throw ELocalServiceRefusal("A folder cannot be moved into itself.");
        }
        // Only the place changes; an empty value removes the attribute (a move to the root).
        const TXMLNode change = LoadXML("<" + name + " " + QnDeclaration + "/>");
        change.SetAttribute(idAttribute, item.GetAttribute(idAttribute));
        change.SetAttribute(placeAttribute, place);
        call.Store.ApplyUpdate(change, call.UserId);
        continue;
      }
      const std::string target = item.GetAttribute(linkAttribute);
      const TXMLNode original = Stored(call, name, target);
      if (!original) throw ELocalServiceRefusal("The linked item no longer exists in the database.");
      if (!original.GetAttribute(linkAttribute).empty()) throw ELocalServiceRefusal("A link cannot point at a link.");
      item.SetAttribute("librarydocumentrootid", original.GetAttribute("librarydocumentrootid"));
      item.SetAttribute("librarydocumenttypeid", original.GetAttribute("librarydocumenttypeid"));
      CheckContainer(call, item, placeAttribute);
      if (place.empty()) item.RemoveAttribute(placeAttribute);
      item.SetAttribute("userpermissions", "63");
      call.Store.ApplyUpdate(item, call.UserId);
    }
  });
}

TServiceAnswer UpdateLibraryDocuments(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  EnsureLibrarySeeded(call);
  ApplyMoves(call, request);
  return {true, std::string("<qn:updatelibrarydocuments ") + QnDeclaration + " status=\"ok\"/>", {}};
}

// A library document asked for or stored as a whole data object (the revision routines' road):
// answered as the library answers it, with its download addresses. Other objects go on.
TServiceAnswer DocumentObject(TServiceCall& call, bool update) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != LibraryDocument) return {};
  EnsureLibrarySeeded(call);
  TXMLNode stored;
  if (update) {
    call.Store.Transaction([&] { stored = StoreItem(call, object); });
  } else {
    stored = StoredFor(call, object);
    if (stored && (MaskFor(call, stored) & RightVisible) == 0) stored = TXMLNode();
  }
  if (!stored) return {true, PackedObjectAnswer(std::string()), {}};
  // Data objects read their flags as numbers.
  const TXMLNode answer = Loaded(call, stored);
  for (const TXMLNode& flagged : answer.SelectNodes("descendant-or-self::*[@received = 'true']"))
    flagged.SetAttribute("received", "1");
  return {true, PackedObjectAnswer(answer.Xml()), {}};
}

TServiceAnswer RequestDocument(TServiceCall& call) { return DocumentObject(call, false); }
TServiceAnswer UpdateDocument(TServiceCall& call) { return DocumentObject(call, true); }

// The survey templates holding any of the revisions asked for.
TServiceAnswer Templates(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  if (request.GetAttribute("viewtemplateswithrevisions") != "true") return {};
  EnsureLibrarySeeded(call);
  std::set<std::string> wanted;
  for (const TXMLNode& revision : ChildElements(request, "qn:librarydocumentrevision"))
    wanted.insert(revision.GetAttribute("librarydocumentrevisionid"));
  const TXMLNode answer = LoadXML(std::string("<qn:questionnairetemplates ") + QnDeclaration + "/>");
  for (const TXMLNode& entry : All(call, TemplateElement)) {
    bool holds = false;
    for (const TXMLNode& revision : ChildElements(entry, "qn:librarydocumentrevision"))
      holds = holds || wanted.count(revision.GetAttribute("librarydocumentrevisionid")) > 0;
    if (!holds) continue;
    const TXMLNode shown = AppendNodeCopy(entry, answer);
    for (const TXMLNode& revision : ChildElements(shown, "qn:librarydocumentrevision")) shown.RemoveChild(revision);
  }
  return {true, answer.Xml(), {}};
}

bool Contains(const std::string& text, const std::string& part) {
  return part.empty() || AnsiLowerCase(text).find(AnsiLowerCase(part)) != std::string::npos;
}

// Documents (and folders, by name) the user can see, on name, last reviser and revision time.
TServiceAnswer Search(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  EnsureLibrarySeeded(call);
  const std::string name = request.GetAttribute("name");
  const std::string first = request.GetAttribute("firstname");
  const std::string last = request.GetAttribute("lastname");
  const std::string company = request.GetAttribute("companyname");
  const std::string after = request.GetAttribute("revisedafter");
  const std::string before = request.GetAttribute("revisedbefore");
  const bool documents = request.GetAttribute("searchdocuments") == "1";
  const bool contracts = request.GetAttribute("searchcontracts") == "1";
  const bool byReviser = !first.empty() || !last.empty() || !company.empty() || !after.empty() || !before.empty();
  const auto wanted = [&](const TXMLNode& item) {
    const bool contract = item.GetAttribute("librarydocumenttypeid") == "1";
    if (contract ? !contracts : !documents) return false;
    return (MaskFor(call, item) & RightVisible) != 0 && Contains(item.GetAttribute("name"), name);
  };
  const TXMLNode answer = LoadXML(std::string("<qn:librarydocumentsearch ") + QnDeclaration + " received=\"true\"/>");
  if (!byReviser)
    for (const TXMLNode& folder : All(call, FolderElement))
      if (!name.empty() && wanted(folder))
        answer.AppendChild(answer.OwnerDocument().ImportNode(ForUser(call, folder, false), true));
  for (const TXMLNode& document : All(call, LibraryDocument)) {
    if (!wanted(document)) continue;
    const std::string time = document.GetAttribute("revisiondatetime");
    // The document names its last reviser by name only; the company is the current revision's.
    EnsureQnSelection(document);
    const TXMLNode current =
        document.SelectSingleNode("qn:librarydocumentrevisions/qn:librarydocumentrevision[@iscurrent = '1']");
    if (!Contains(document.GetAttribute("firstname"), first) || !Contains(document.GetAttribute("lastname"), last) ||
        !Contains(current ? current.GetAttribute("revisedbycompanyname") : std::string(), company))
      continue;
    if ((!after.empty() && (time.empty() || time < after)) || (!before.empty() && (time.empty() || time > before)))
      continue;
    answer.AppendChild(answer.OwnerDocument().ImportNode(ForUser(call, document, false), true));
  }
  return {true, answer.Xml(), {}};
}

}  // namespace

TServiceModule LibraryModule() {
  return {
      "library",
      {
          {RootElement, "librarydocumentrootid"},
          {FolderElement, "librarydocumentfolderid"},
          {LibraryDocument, "librarydocumentid"},
          {TemplateElement, "eventquestionnairetemplateid"},
      },
      {},
      {},
      {
          {"librarydocumentsroot", Root},
          {"update", UpdateLibrary},
          {"updatelibrarydocuments", UpdateLibraryDocuments},
          {"librarydocumentsearch", Search},
          {"questionnairetemplates", Templates},
          {"requestdataobject", RequestDocument},
          {"updatedataobject", UpdateDocument},
          {"*", Node},
      },
  };
}
