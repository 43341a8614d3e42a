// A project's forum and its files: questions submitted, edited, answered, given a status and
// deleted; the forum's closing time; question attachments (library documents of type 16 whose
// files were uploaded); the project's attachments added, edited, published and deleted; documents
// deleted; and qn:createarchivefile, answered with the address of a zip of the chosen files that
// the download path serves. The seed (forumseed) gives the sample project 101 a forum with
// questions and files behind its attachments.

#include <zip.h>

#include <set>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* EventElement = "qn:event";
constexpr const char* ForumElement = "qn:eventforum";
constexpr const char* QuestionElement = "qn:forumquestion";
constexpr const char* QuestionAttachmentElement = "qn:eventforumquestionattachment";
constexpr const char* AttachmentElement = "qn:attachment";
constexpr const char* DocumentElement = "qn:document";
constexpr const char* LibraryDocumentElement = "qn:librarydocument";
constexpr const char* SeedPart = "forum";
// What the client marks for its own use; never stored.
constexpr const char* ClientMarks[] = {"modified", "modifiedendtime", "answermodified", "received", "treenode",
                                       "selected", "modifiedstatus", "updatedfile", "uploadedfilename",
                                       "tempfilename", "sendmode", "url", "href", "userid", "companyid"};

void RemoveClientMarks(const TXMLNode& element) {
  for (const char* mark : ClientMarks) element.RemoveAttribute(mark);
}


std::string StoredEventId(TServiceCall& call, const std::string& id) {
  if (!IsIntegerText(id) || !call.Store.HasObject({EventElement, id}))
    throw ELocalServiceRefusal("The project " + id + " does not exist.");
  return id;
}

// The project an object lies in, through its parents; empty when none.
std::string OwnerEventId(TServiceCall& call, TStoreKey key) {
  for (int depth = 0; depth < 16; ++depth) {
    const std::optional<TStoreKey> parent = call.Store.ParentOf(key);
    if (!parent) return {};
    if (parent->Element == EventElement) return parent->Id;
    key = *parent;
  }
  return {};
}

// The new object put in the package's list at listName: an update that places the object inside
// the project and keeps the rest.
void PutIntoProject(TServiceCall& call, const std::string& eventId, const std::string& listName,
                    const TXMLNode& object) {
  TXMLNode copy;
  const TXMLNode update = ProjectPackageUpdate(call, eventId, copy);
  TXMLNode list = copy.SelectSingleNode(listName);
  if (!list) list = AppendElement(copy, listName);
  AppendNodeCopy(object, list);
  call.Store.ApplyUpdate(update, call.UserId);
}

std::string ProjectList(TServiceCall& call, const std::string& eventId, const std::string& path,
                        const std::string& emptyName) {
  const TXMLNode event = StoredObject(call.Store, {EventElement, eventId});
  EnsureQnSelection(event);
  const TXMLNode list = event ? event.SelectSingleNode(path) : TXMLNode();
  return list ? list.Xml() : NewElement(emptyName).Xml();
}

std::string AttachmentList(TServiceCall& call, const std::string& eventId) {
  return ProjectList(call, eventId, "qn:eventpackage/qn:attachments", "qn:attachments");
}

// ---- Seed ---------------------------------------------------------------------------------------

// forumseed: qn:eventforum elements (stored inside their project), qn:attachment changes of the
// seeded projects and qn:seedfile name="..." elements whose text is a stored file.
void EnsureSeeded(TServiceCall& call) {
  if (call.Store.IsSeeded(SeedPart)) return;
  const std::string fixture = call.Fixture("forumseed");
  call.Store.Transaction([&] {
    call.Store.MarkSeeded(SeedPart);
    if (fixture.empty()) return;
    const TXMLNode seed = LoadXML(fixture);
    for (const TXMLNode& item : ChildElements(seed)) {
      const std::string name = item.NodeName();
      if (name == "qn:seedfile")
        call.Store.PutFile(item.GetAttribute("name"), item.Text(), {});
      else if (name == ForumElement || name == AttachmentElement)
        call.Store.PutObject(item);
    }
  });
}

// ---- Forum --------------------------------------------------------------------------------------

int64_t HighestRevisionId(TServiceCall& call) {
  int64_t highest = 0;
  for (const TStoreKey& key : call.Store.Objects(LibraryDocumentElement)) {
    const TXMLNode document = StoredObject(call.Store, key);
    if (!document) continue;
    for (const TXMLNode& revision : document.SelectNodes(".//*[local-name() = 'librarydocumentrevision']"))
      highest = std::max(highest, StrToInt64Def(revision.GetAttribute("librarydocumentrevisionid"), 0));
  }
  return highest;
}

// A question's attachments as the store keeps them: removed ones deleted, new revisions on the
// file they uploaded, the document of type 16 named after the question.
void PrepareQuestionAttachments(TServiceCall& call, const TXMLNode& question) {
  int64_t next = -1;
  for (const TXMLNode& list : ChildElements(question)) {
    if (list.NodeName() != "qn:eventforumquestionattachments") continue;
    RemoveClientMarks(list);
    for (const TXMLNode& attachment : ChildElements(list)) {
      if (attachment.NodeName() != QuestionAttachmentElement) continue;
      const std::string id = attachment.GetAttribute("eventforumquestionattachmentid");
      if (IsTrueFlag(attachment.GetAttribute("isdeleted"))) {
        if (IsIntegerText(id) && call.Store.HasObject({QuestionAttachmentElement, id})) {
          while (TXMLNode child = attachment.FirstChild()) attachment.RemoveChild(child);
          for (const TXMLNode& attribute : attachment.Attributes())
            if (attribute.NodeName() != "eventforumquestionattachmentid") attachment.RemoveAttribute(attribute.NodeName());
          attachment.SetAttribute("deleted", "true");
        } else {
          list.RemoveChild(attachment);
        }
        continue;
      }
      RemoveClientMarks(attachment);
      attachment.RemoveAttribute("isdeleted");
      attachment.SetAttribute("eventforumquestionid", question.GetAttribute("eventforumquestionid"));
      for (const TXMLNode& document : ChildElements(attachment)) {
        if (document.NodeName() != LibraryDocumentElement) continue;
        RemoveClientMarks(document);
        document.SetAttribute("librarydocumenttypeid", "16");
        for (const TXMLNode& revision : document.SelectNodes(".//*[local-name() = 'librarydocumentrevision']")) {
          if (!IsIntegerText(revision.GetAttribute("librarydocumentrevisionid"))) {
            const std::string uploaded = revision.GetAttribute("uploadedfilename");
            if (uploaded.empty() || !call.Store.File(uploaded))
              throw ELocalServiceRefusal("The file of a question attachment was not uploaded.");
            if (next < 0) next = HighestRevisionId(call);
            revision.SetAttribute("librarydocumentrevisionid", IntToStr(static_cast<int>(++next)));
            revision.SetAttribute("storedfile", uploaded);
          }
          RemoveClientMarks(revision);
          if (IsTrueFlag(revision.GetAttribute("iscurrent"))) document.SetAttribute("filename", revision.GetAttribute("filename"));
        }
      }
    }
  }
}

// The forum of a project, made (inside the project) when it has none.
void EnsureForum(TServiceCall& call, const std::string& eventId) {
  if (call.Store.HasObject({ForumElement, eventId})) return;
  const TXMLNode update = NewElement(EventElement);
  update.SetAttribute("internaleventid", eventId);
  const TXMLNode forum = AppendElement(update, ForumElement);
  forum.SetAttribute("internaleventid", eventId);
  call.Store.ApplyUpdate(update, call.UserId);
}

int HighestQuestionNumber(TServiceCall& call, const std::string& eventId) {
  const TXMLNode forum = StoredObject(call.Store, {ForumElement, eventId});
  int highest = 0;
  if (forum)
    for (const TXMLNode& question : ChildElements(forum))
      highest = std::max(highest, StrToIntDef(question.GetAttribute("questionid"), 0));
  return highest;
}

// One question of the forum: a new one numbered after the others, an existing one only when it
// is this forum's; deletions of questions the forum lacks are refused.
void PrepareQuestion(TServiceCall& call, const std::string& eventId, const TXMLNode& question, int& number) {
  const std::string id = question.GetAttribute("eventforumquestionid");
  const bool stored = IsIntegerText(id) && call.Store.HasObject({QuestionElement, id});
  if (stored && call.Store.ParentOf({QuestionElement, id}).value_or(TStoreKey{}) != TStoreKey{ForumElement, eventId})
    throw ELocalServiceRefusal("The forum question " + id + " belongs to another project.");
  if (IsTrueFlag(question.GetAttribute("deleted"))) {
    if (!stored) throw ELocalServiceRefusal("The forum question " + id + " does not exist; it may have been deleted.");
    return;
  }
  if (IsIntegerText(id) && !stored)
    throw ELocalServiceRefusal("The forum question " + id + " does not exist; it may have been deleted.");
  RemoveClientMarks(question);
  question.SetAttribute("internaleventid", eventId);
  if (!stored) {
    if (number < 0) number = HighestQuestionNumber(call, eventId);
    question.SetAttribute("questionid", IntToStr(++number));
    if (question.GetAttribute("forumstatustype").empty()) question.SetAttribute("forumstatustype", "1");
    question.SetAttribute("submitteddatetime", DateTimeToISO(NowUTC()));
  }
  PrepareQuestionAttachments(call, question);
}

// A question alone (submitted) or the forum with its changed questions (administered, edited):
// stored inside the project's forum in one go.
std::string SaveForum(TServiceCall& call, const TXMLNode& element) {
  const std::string eventId = StoredEventId(call, element.GetAttribute("internaleventid"));
  EnsureForum(call, eventId);
  const TXMLNode update = NewElement(ForumElement);
  update.SetAttribute("internaleventid", eventId);
  int number = -1;
  if (element.NodeName() == ForumElement) {
    if (element.HasAttribute("forumenddatetime") &&
        (IsTrueFlag(element.GetAttribute("modifiedendtime")) || IsTrueFlag(element.GetAttribute("modified"))))
      update.SetAttribute("forumenddatetime", element.GetAttribute("forumenddatetime"));
    for (const TXMLNode& question : ChildElements(element)) {
      if (question.NodeName() != QuestionElement) continue;
      PrepareQuestion(call, eventId, question, number);
      AppendNodeCopy(question, update);
    }
  } else {
    PrepareQuestion(call, eventId, element, number);
    AppendNodeCopy(element, update);
  }
  call.Store.ApplyUpdate(update, call.UserId);
  return call.Store.ObjectXml({ForumElement, eventId}).value_or("");
}

// <qn:eventforum internaleventid/>: the project's forum, made when it has none.
TServiceAnswer Forum(TServiceCall& call) {
  const std::string id = ParseRequest(call).GetAttribute("internaleventid");
  if (!IsIntegerText(id) || !call.Store.HasObject({EventElement, id})) return {};
  EnsureSeeded(call);
  call.Store.Transaction([&] { EnsureForum(call, id); });
  return {true, call.Store.ObjectXml({ForumElement, id}).value_or(""), {}};
}

// ---- Project attachments and documents ----------------------------------------------------------

std::string SaveAttachment(TServiceCall& call, const TXMLNode& attachment) {
  const std::string eventId = StoredEventId(call, attachment.GetAttribute("internaleventid"));
  const std::string id = attachment.GetAttribute("attachmentid");
  const bool stored = IsIntegerText(id) && call.Store.HasObject({AttachmentElement, id});
  if (stored && OwnerEventId(call, {AttachmentElement, id}) != eventId)
    throw ELocalServiceRefusal("The attachment " + id + " belongs to another project.");
  if (IsIntegerText(id) && StrToIntDef(id, 0) > 0 && !stored)
    throw ELocalServiceRefusal("The attachment " + id + " does not exist; it may have been deleted.");
  // A library document's revision is stored already; a file of the client's must have come up.
  if (IsTrueFlag(attachment.GetAttribute("updatedfile")) && attachment.GetAttribute("librarydocumentrevisionid").empty()) {
    const std::string uploaded = attachment.GetAttribute("uploadedfilename");
    if (uploaded.empty() || !call.Store.File(uploaded))
      throw ELocalServiceRefusal("The file of the attachment was not uploaded.");
    attachment.SetAttribute("storedfile", uploaded);
    attachment.SetAttribute("filename", ExtractFileName(attachment.GetAttribute("filename")));
    // Each stored file has its own key, which the attachment's link names.
    attachment.SetAttribute("fileid", NewGuidString());
  } else if (!stored && attachment.GetAttribute("librarydocumentrevisionid").empty()) {
    throw ELocalServiceRefusal("A new attachment needs its file.");
  }
  RemoveClientMarks(attachment);
  if (!stored) {
    attachment.RemoveAttribute("attachmentid");
    if (attachment.GetAttribute("isprivate").empty()) attachment.SetAttribute("isprivate", "0");
    if (attachment.GetAttribute("ispublished").empty()) attachment.SetAttribute("ispublished", "0");
    PutIntoProject(call, eventId, "qn:attachments", attachment);
  } else {
    call.Store.ApplyUpdate(attachment, call.UserId);
  }
  return AttachmentList(call, eventId);
}

std::string DeleteAttachment(TServiceCall& call, const TXMLNode& request) {
  const std::string eventId = StoredEventId(call, request.GetAttribute("internaleventid"));
  const std::string id = request.GetAttribute("attachmentid");
  if (!IsIntegerText(id) || OwnerEventId(call, {AttachmentElement, id}) != eventId)
    throw ELocalServiceRefusal("The attachment " + id + " does not exist in this project; it may have been deleted.");
  const TXMLNode gone = NewElement(AttachmentElement);
  gone.SetAttribute("attachmentid", id);
  gone.SetAttribute("deleted", "true");
  call.Store.ApplyUpdate(gone, call.UserId);
  return AttachmentList(call, eventId);
}

// The publish dialog's list: each attachment of the project takes its new ispublished.
std::string PublishAttachments(TServiceCall& call, const TXMLNode& request) {
  std::string eventId;
  for (const TXMLNode& list : ChildElements(request))
    for (const TXMLNode& attachment : ChildElements(list)) {
      if (attachment.NodeName() != AttachmentElement) continue;
      const std::string id = attachment.GetAttribute("attachmentid");
      const std::string owner = IsIntegerText(id) ? OwnerEventId(call, {AttachmentElement, id}) : std::string();
      if (owner.empty()) throw ELocalServiceRefusal("The attachment " + id + " does not exist; it may have been deleted.");
      if (!eventId.empty() && owner != eventId) throw ELocalServiceRefusal("The attachments belong to several projects.");
      eventId = owner;
      const std::string published = attachment.GetAttribute("ispublished");
      if (published != "0" && published != "1") continue;
      const TXMLNode change = NewElement(AttachmentElement);
      change.SetAttribute("attachmentid", id);
      change.SetAttribute("ispublished", published);
      call.Store.ApplyUpdate(change, call.UserId);
    }
  if (eventId.empty()) throw ELocalServiceRefusal("The publish request names no attachment.");
  return "<qn:publishattachments " + std::string(QnDeclaration) + ">" + AttachmentList(call, eventId) +
         "</qn:publishattachments>";
}

// The documents module seeds its documents on its first request: it reads one now, so that a
// document deleted here is not seeded back later.
void LetDocumentsSeed(TServiceCall& call, const std::string& id) {
  for (const TServiceModule& module : ServiceModules()) {
    if (std::string(module.Name) != "projectdocuments") continue;
    for (const auto& [kind, handler] : module.Requests) {
      if (kind != "getdocument") continue;
      TLocalServiceRequest request = call.Request;
      request.RequestXml = "<qn:getdocument " + std::string(QnDeclaration) + " eventdocumentid=\"" + id + "\"/>";
      request.RootName = "getdocument";
      TServiceCall read{call.Store, request, call.UserId, call.Fixture};
      handler(read);
    }
  }
}

std::string DeleteDocument(TServiceCall& call, const TXMLNode& request) {
  const std::string id = request.GetAttribute("eventdocumentid");
  if (IsIntegerText(id)) LetDocumentsSeed(call, id);
  if (!IsIntegerText(id) || !call.Store.HasObject({DocumentElement, id}))
    throw ELocalServiceRefusal("The document " + id + " does not exist; it may have been deleted.");
  const TXMLNode gone = NewElement(DocumentElement);
  gone.SetAttribute("eventdocumentid", id);
  gone.SetAttribute("deleted", "true");
  call.Store.ApplyUpdate(gone, call.UserId);
  return "<qn:deletedocument " + std::string(QnDeclaration) + " eventdocumentid=\"" + id + "\" status=\"ok\"/>";
}

// Updates whose every element is one of this module's; others go on.
TServiceAnswer UpdateForum(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  static const std::set<std::string> taken = {ForumElement, QuestionElement, AttachmentElement,
                                              "qn:deleteattachment", "qn:publishattachments", "qn:deletedocument"};
  if (children.empty()) return {};
  for (const TXMLNode& child : children) {
    if (!taken.count(child.NodeName())) return {};
    // Attachments of other kinds of object name no project.
    if (child.NodeName() == AttachmentElement && child.GetAttribute("internaleventid").empty()) return {};
  }
  EnsureSeeded(call);
  std::string objects;
  call.Store.Transaction([&] {
    for (const TXMLNode& child : children) {
      const std::string name = child.NodeName();
      if (name == ForumElement || name == QuestionElement) objects += SaveForum(call, child);
      else if (name == AttachmentElement) objects += SaveAttachment(call, child);
      else if (name == "qn:deleteattachment") objects += DeleteAttachment(call, child);
      else if (name == "qn:publishattachments") objects += PublishAttachments(call, child);
      else objects += DeleteDocument(call, child);
    }
  });
  return {true, objects, {}};
}

// A project load: documents saved on their own (with the project's id but outside it) move into
// the project's document list first, so that the project shows them. Passes on.
TServiceAnswer AdoptDocuments(TServiceCall& call) {
  TXMLNode request;
  try {
    request = LoadXML(call.Request.RequestXml);
  } catch (const std::exception&) {
    return {};
  }
  const std::string eventId = request.GetAttribute("internaleventid");
  if (!IsIntegerText(eventId) || !call.Store.HasObject({EventElement, eventId})) return {};
  EnsureSeeded(call);
  call.Store.Transaction([&] {
    for (const TStoreKey& key : call.Store.Objects(DocumentElement)) {
      if (call.Store.ParentOf(key)) continue;
      const TXMLNode document = StoredObject(call.Store, key);
      if (!document || document.GetAttribute("internaleventid") != eventId) continue;
      PutIntoProject(call, eventId, "qn:documents", document);
    }
  });
  return {};
}

// ---- Archives -----------------------------------------------------------------------------------

// The stored bytes and entry name of one requested file of the project.
std::pair<std::string, std::string> ArchiveEntry(TServiceCall& call, const std::string& eventId, const TXMLNode& file) {
  const std::string attachmentId = file.GetAttribute("attachmentid");
  const std::string revisionId = file.GetAttribute("librarydocumentrevisionid");
  std::string stored;
  std::string name = ExtractFileName(file.GetAttribute("filename"));
  if (IsIntegerText(attachmentId) && OwnerEventId(call, {AttachmentElement, attachmentId}) == eventId) {
    const TXMLNode attachment = StoredObject(call.Store, {AttachmentElement, attachmentId});
    stored = attachment.GetAttribute("storedfile");
    if (name.empty()) name = ExtractFileName(attachment.GetAttribute("filename"));
  }
  if (stored.empty() && IsIntegerText(revisionId)) {
    for (const TStoreKey& key : call.Store.Objects(LibraryDocumentElement)) {
      const TXMLNode document = StoredObject(call.Store, key);
      if (!document) continue;
      for (const TXMLNode& revision : document.SelectNodes(".//*[local-name() = 'librarydocumentrevision']"))
        if (revision.GetAttribute("librarydocumentrevisionid") == revisionId) {
          stored = revision.GetAttribute("storedfile");
          if (name.empty()) name = ExtractFileName(revision.GetAttribute("filename"));
        }
    }
  }
  const std::optional<std::string> content = stored.empty() ? std::nullopt : call.Store.File(stored);
  if (!content) throw ELocalServiceRefusal("The file \"" + name + "\" is not part of this project.");
  if (name.empty()) name = stored;
  return {name, *content};
}

}  // namespace

std::string ZipArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
  // libzip writes nothing for an archive without entries: the end record alone is an empty zip.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  const auto failed = [&] {
    zip_error_fini(&error);
    throw ELocalServiceRefusal("The archive could not be made.");
  };
  if (!archive) {
    if (buffer) zip_source_free(buffer);
    failed();
  }
  zip_source_keep(buffer);
  for (const auto& [name, content] : entries) {
    zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!data || zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
      if (data) zip_source_free(data);
      zip_discard(archive);
      zip_source_free(buffer);
      failed();
    }
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    zip_source_free(buffer);
    failed();
  }
  std::string bytes;
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
    bytes.resize(static_cast<size_t>(stat.size));
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), stat.size);
    zip_source_close(buffer);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) bytes.clear();
  }
  zip_source_free(buffer);
  zip_error_fini(&error);
  if (bytes.empty()) throw ELocalServiceRefusal("The archive could not be made.");
  return bytes;
}

namespace {

// <qn:createarchivefile internaleventid protocol><qn:file .../>...: the zip is stored as a file
// of its own; the answer's first child is its address.
TServiceAnswer CreateArchive(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  // Survey exports carry their own parts: not this module's.
  if (!request.HasAttribute("internaleventid")) return {};
  EnsureSeeded(call);
  const std::string eventId = StoredEventId(call, request.GetAttribute("internaleventid"));
  std::vector<std::pair<std::string, std::string>> entries;
  std::set<std::string> names;
  for (const TXMLNode& file : ChildElements(request)) {
    if (file.NodeName() != "qn:file") continue;
    auto entry = ArchiveEntry(call, eventId, file);
    // Two files of one name keep both, the later numbered.
    std::string name = entry.first;
    for (int n = 2; names.count(name); ++n) name = IntToStr(n) + "-" + entry.first;
    names.insert(name);
    entries.push_back({name, std::move(entry.second)});
  }
  const std::string archiveName = "archive-" + eventId + "-" + NewGuidString().substr(1, 8) + ".zip";
  call.Store.PutFile(archiveName, ZipArchive(entries), call.UserId);
  return {true, DownloadBase(call) + QueryEscape(archiveName), {}};
}

}  // namespace

TServiceModule ForumModule() {
  return {
      "forum",
      {{ForumElement, "internaleventid"},
       {QuestionElement, "eventforumquestionid"},
       {QuestionAttachmentElement, "eventforumquestionattachmentid"}},
      {},
      {},
      {
          {"eventforum", Forum},
          {"update", UpdateForum},
          {"createarchivefile", CreateArchive},
          {"event", AdoptDocuments},
      },
  };
}
