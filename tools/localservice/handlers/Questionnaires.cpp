// Surveys and survey templates: a survey of a project, its attendee document and a template of
// the document library, each kept whole as the client sent it (the questionnaire unpacked), so
// that what a client saves comes back to the next one. The templates' heads stay the library's.
// The project's list of surveys (qn:eventpackage/qn:questionnaires) follows every save, publish
// and deletion of a survey: its head and its attendees' records without their answers.
// Responses: each attendee record's eq:response kept in a file of its own (sent back with the
// attendee document when asked), its state and revision in the record; the files attached to
// answers, uploaded and deleted; the survey's workbook export revision.
// Evaluations: an evaluator's eq:evaluation kept like a response, in its record's file. Changes
// of a record's state by someone other than its attendee, and the lock of a survey's responses,
// need the right of the user's own record in the survey or of the user's subdomain role.

#include <filesystem>
#include <fstream>
#include <iterator>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"
#include "tools/localservice/LocalStore.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// The store remembers under this name that the sample surveys were written, so
// EnsureQuestionnairesSeeded puts them in once and does not bring back a sample that was deleted
// later.
constexpr const char* SeedPart = "questionnaires";
// Selections with the eq prefix need this declaration registered on the node first, which
// StoredDocument does for what it loads and the save methods do for parsed input.
constexpr const char* EqDeclaration = "xmlns:eq=\"quarnel-questionnaire-1.0\"";

// Survey 5 is kept as questionnaire-5.xml and its attendees as questionnaireattendees-5.xml. A
// file that is present but empty stands for a deleted survey.
std::string SurveyFile(const std::string& id) { return "questionnaire-" + id + ".xml"; }
std::string AttendeesFile(const std::string& id) { return "questionnaireattendees-" + id + ".xml"; }
std::string TemplateFile(const std::string& id) { return "questionnairetemplate-" + id + ".xml"; }
// Keyed by the attendee record, not by the survey. It holds an eq:response, or an eq:evaluation
// when the record is an evaluator's.
std::string ResponseFile(const std::string& recordId) { return "questionnaireresponse-" + recordId + ".xml"; }
constexpr const char* AttachmentsFile = "questionnaireattachments.xml";
constexpr const char* LastAttachmentIdFile = "questionnaireattachment-lastid";
// Besides giving new surveys their ids, this counter is the upper end of FindRecord's search. A
// survey stored under a higher id would have records that FindRecord cannot reach.
constexpr const char* LastSurveyIdFile = "questionnaire-lastid";
constexpr const char* LastTemplateIdFile = "questionnairetemplate-lastid";

// Stores a fixture parsed and written out again. The test for the root is a plain text search for
// its opening, so a fixture without it is skipped and a prefix such as "eq:" accepts an element of
// that namespace whatever its name.
void SeedOne(TServiceCall& call, const std::string& fixture, const std::string& file, const char* root) {
  const std::string text = call.Fixture(fixture);
  if (text.find(std::string("<") + root) == std::string::npos) return;
  call.Store.PutFile(file, LoadXML(text).Xml(), "42");
}

// Handlers that read or write survey files call this first. Files, counters and the seeded mark
// are written in one transaction, the mark last.
void EnsureQuestionnairesSeeded(TServiceCall& call) {
  if (call.Store.IsSeeded(SeedPart)) return;
  call.Store.Transaction([&] {
    SeedOne(call, "questionnaire-5", SurveyFile("5"), "qn:questionnaire");
    SeedOne(call, "questionnaireattendees-5", AttendeesFile("5"), "qn:questionnaireattendees");
    SeedOne(call, "questionnaire-6", SurveyFile("6"), "qn:questionnaire");
    SeedOne(call, "questionnairetemplate-9001", TemplateFile("9001"), "qn:questionnairetemplate");
    SeedOne(call, "questionnaireresponse-52", ResponseFile("52"), "eq:response");
    SeedOne(call, "questionnaireattendees-6", AttendeesFile("6"), "qn:questionnaireattendees");
    for (const char* record : {"9901", "9902", "9903"})
      SeedOne(call, std::string("questionnaireresponse-") + record, ResponseFile(record), "eq:");
    // The counters start at the highest seeded ids, so the next new survey becomes 7 and the next
    // new template 9002, clear of the samples.
    call.Store.PutFile(LastSurveyIdFile, "6", "42");
    call.Store.PutFile(LastTemplateIdFile, "9001", "42");
    call.Store.MarkSeeded(SeedPart);
  });
}

// A deleted survey's files are kept empty.
TXMLNode StoredDocument(TServiceCall& call, const std::string& file) {
  // A file that does not exist and one that was emptied both give a null node, which callers test
  // before use. The result is parsed afresh from the text, so a change to it lasts only when the
  // caller puts the document back with PutFile.
  const std::optional<std::string> text = call.Store.File(file);
  if (!text || text->empty()) return {};
  const TXMLNode root = LoadXML(*text);
  // Both prefixes are registered here so that callers can select qn and eq elements straight away.
  EnsureQnSelection(root);
  EnsureSelectionNamespace(root, "eq", EqDeclaration);
  return root;
}

// A missing or unreadable counter counts as 0, so the first id drawn from it is 1; a stored "6"
// gives "7". The new value is stored before it is returned, so two calls in a row give different
// ids.
std::string NextId(TServiceCall& call, const char* file) {
  const std::optional<std::string> last = call.Store.File(file);
  const std::string next = IntToStr(StrToIntDef(last ? *last : std::string(), 0) + 1);
  call.Store.PutFile(file, next, "42");
  return next;
}

// The wrapper's attributes without its content.
std::string Head(const TXMLNode& wrapper) {
  // The new element keeps the wrapper's name, so the same method serves surveys and templates.
  // Save answers use it to return the attributes without sending the whole questionnaire back.
  const TXMLNode head = LoadXML("<" + wrapper.NodeName() + " " + QnDeclaration + "/>");
  CopyAttributes(wrapper, head);
  return head.Xml();
}

// The id is checked before it becomes part of a file name. An emptied file counts as no survey,
// which is how a deleted one stays refused.
bool SurveyExists(TServiceCall& call, const std::string& id) {
  if (!IsIntegerText(id)) return false;
  const std::optional<std::string> text = call.Store.File(SurveyFile(id));
  return text && !text->empty();
}

// The survey's entry in its project's list: the stored head, the attendees' records of the
// stored attendee document (or those the list had) with their kind, none of their answers.
void ListInProject(TServiceCall& call, const std::string& id) {
  // Reads the survey and its attendees back from the store, so callers must put the changed files
  // there first; otherwise the list would get the previous state.
  const TXMLNode survey = StoredDocument(call, SurveyFile(id));
  const std::string projectId = survey ? survey.GetAttribute("internaleventid") : std::string();
  // A survey that names no stored project is left unlisted without a refusal, and the save that
  // led here still stands.
  if (!IsIntegerText(projectId) || !call.Store.HasObject({"qn:event", projectId})) return;
  TXMLNode package;
  // ProjectPackageUpdate returns the update and sets package through its reference. The edits
  // below are made on package and reach the store when update is applied at the end.
  const TXMLNode update = ProjectPackageUpdate(call, projectId, package);
  TXMLNode list = package.SelectSingleNode("qn:questionnaires");
  if (!list) list = AppendElement(package, "qn:questionnaires");
  EnsureQnSelection(list);
  // The earlier entry is looked up before the new one is built, because it supplies the attendee
  // records when no attendee document is stored and marks the place the new entry takes.
  const TXMLNode old =
      list.SelectSingleNode("qn:questionnaire[@eventquestionnaireid = " + XPathStringLiteral(id) + "]");
  // The entry starts from the stored head, so the questionnaire itself does not travel with the
  // project.
  const TXMLNode entry = LoadXML(Head(survey));
  if (const TXMLNode attendees = StoredDocument(call, AttendeesFile(id))) {
    for (const TXMLNode& record : attendees.SelectNodes("qn:questionnaireattendee")) {
      const TXMLNode copy = AppendNodeCopy(record, entry);
      copy.RemoveAttribute("responsexml");
      // The project's list tells the survey's owner from its other attendees.
      copy.SetAttribute("questionnaireattendeetypeid", record.GetAttribute("isowner") == "1" ? "0" : "1");
    }
  } else if (old) {
    for (const TXMLNode& record : old.SelectNodes("qn:questionnaireattendee")) AppendNodeCopy(record, entry);
  }
  // Replacing the old entry where it stands keeps the order of the project's list; a survey not
  // listed before goes to the end. The import is needed because the entry was built in a document
  // of its own.
  if (old)
    list.ReplaceChild(list.OwnerDocument().ImportNode(entry, true), old);
  else
    AppendNodeCopy(entry, list);
  call.Store.ApplyUpdate(update, call.UserId);
}

// The project id is passed in rather than read from the survey, since DeleteSurvey has already
// emptied the survey's file by the time it calls this.
void RemoveFromProject(TServiceCall& call, const std::string& projectId, const std::string& id) {
  if (!IsIntegerText(projectId) || !call.Store.HasObject({"qn:event", projectId})) return;
  TXMLNode package;
  const TXMLNode update = ProjectPackageUpdate(call, projectId, package);
  const TXMLNode list = package.SelectSingleNode("qn:questionnaires");
  // Without a list there is nothing to take out, so the project is not updated.
  if (!list) return;
  for (const TXMLNode& entry : list.SelectNodes("qn:questionnaire[@eventquestionnaireid = " + XPathStringLiteral(id) + "]"))
    entry.Detach();
  call.Store.ApplyUpdate(update, call.UserId);
}

// Looks at direct children alone, and a text node counts whatever it contains.
// UpdateQuestionnaires uses this to tell a survey or template with its content from a bare head
// that belongs to another module.
bool HasPackedText(const TXMLNode& wrapper) {
  for (TXMLNode child = wrapper.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_CDATA_SECTION || child.NodeType() == NODE_TEXT) return true;
  return false;
}

// The questionnaire packed into an update's wrapper (enciphered or not), parsed.
TXMLNode UnpackedQuestionnaire(const TXMLNode& wrapper) {
  // The packed text may be spread over several text and CDATA nodes, so the pieces are joined in
  // document order before unpacking; one piece alone could not be expanded.
  std::string packed;
  for (TXMLNode child = wrapper.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_CDATA_SECTION || child.NodeType() == NODE_TEXT) packed += child.NodeValue();
  if (packed.empty()) throw ELocalServiceRefusal("The survey update carries no questionnaire.");
  TXMLNode content;
  try {
    // Unpacking undoes the packing from the outside in: decipher, expand, then parse. A failure in
    // one of the three steps ends in the same refusal below.
    content = LoadXML(ExpandString(DecryptText(packed, true), true));
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The survey update's questionnaire could not be unpacked.");
  }
  // Well-formed content with another root is refused here, before the callers draw an id or write
  // a file.
  if (content.NodeName() != "eq:questionnaire")
    throw ELocalServiceRefusal("The survey update does not carry an eq:questionnaire.");
  return content;
}

// The stored wrapper: the update's attributes (no change markers) and the questionnaire.
std::string Stored(const TXMLNode& wrapper, const TXMLNode& content) {
  // Works on a copy of the head, so the wrapper passed in keeps its markers. That is why the save
  // methods answer with the head of the document read back and not with the head of the wrapper.
  const TXMLNode stored = LoadXML(Head(wrapper));
  for (const char* marker : {"modified", "modifiedquestions", "includetemplate", "questionnairexml"})
    stored.RemoveAttribute(marker);
  // The content was parsed as a document of its own, and a node must be imported before another
  // document can take it.
  stored.AppendChild(stored.OwnerDocument().ImportNode(content, true));
  return stored.Xml();
}

// Unpacks before anything else, so that a survey with unusable content neither uses up an id nor
// changes a file.
std::string SaveSurvey(TServiceCall& call, const TXMLNode& wrapper) {
  const TXMLNode content = UnpackedQuestionnaire(wrapper);
  std::string id = wrapper.GetAttribute("eventquestionnaireid");
  if (id.empty()) {
    // The new id goes into the wrapper before Stored copies its attributes; the stored document
    // and the answer then both carry it, which is how the client learns the id.
    id = NextId(call, LastSurveyIdFile);
    wrapper.SetAttribute("eventquestionnaireid", id);
  } else if (!SurveyExists(call, id)) {
    throw ELocalServiceRefusal("The survey does not exist.");
  }
  wrapper.SetAttribute("revisiondatetime", UTCText(call.Now()));
  // The file must be written before ListInProject runs, because the list entry is built from the
  // stored survey.
  call.Store.PutFile(SurveyFile(id), Stored(wrapper, content), call.UserId);
  ListInProject(call, id);
  return Head(StoredDocument(call, SurveyFile(id)));
}

// Works on a parsed copy, so the request's element stays as it came. The answer is the whole
// document as stored, from which the client learns the ids given to its new records.
std::string SaveAttendees(TServiceCall& call, const TXMLNode& attendees) {
  const std::string id = attendees.GetAttribute("eventquestionnaireid");
  if (!SurveyExists(call, id)) throw ELocalServiceRefusal("The attendees' survey does not exist.");
  const TXMLNode stored = LoadXML(attendees.Xml());
  EnsureQnSelection(stored);
  for (const TXMLNode& marked : stored.SelectNodes(".//*[@modified]")) marked.RemoveAttribute("modified");
  // Responses are kept in their own files.
  EnsureSelectionNamespace(stored, "eq", EqDeclaration);
  for (const TXMLNode& response : stored.SelectNodes("qn:questionnaireattendee/eq:response"))
    response.ParentNode().RemoveChild(response);
  // Two passes number the new records: the first finds the highest id in this document, the second
  // counts on from it. Records with ids 4, none, 9 and none end as 4, 10, 9 and 11. In a single
  // pass the second record would get 5 before 9 was seen.
  int last = 0;
  for (const TXMLNode& record : stored.SelectNodes("qn:questionnaireattendee"))
    last = std::max(last, StrToIntDef(record.GetAttribute("eventquestionnaireattendeeid"), 0));
  for (const TXMLNode& record : stored.SelectNodes("qn:questionnaireattendee"))
    if (!IsIntegerText(record.GetAttribute("eventquestionnaireattendeeid")))
      record.SetAttribute("eventquestionnaireattendeeid", IntToStr(++last));
  call.Store.PutFile(AttendeesFile(id), stored.Xml(), call.UserId);
  ListInProject(call, id);
  return stored.Xml();
}

// An empty id makes a new template. An id with a stored file is refused if that file is read-only.
// A numeric id without a file is accepted and gets its first one here; an id that is not a number
// and has no file is refused.
std::string SaveTemplate(TServiceCall& call, const TXMLNode& wrapper) {
  const TXMLNode content = UnpackedQuestionnaire(wrapper);
  std::string id = wrapper.GetAttribute("eventquestionnairetemplateid");
  if (id.empty()) {
    id = NextId(call, LastTemplateIdFile);
    wrapper.SetAttribute("eventquestionnairetemplateid", id);
  } else if (const TXMLNode old = StoredDocument(call, TemplateFile(id))) {
    if (IsTrueFlag(old.GetAttribute("readonly"))) throw ELocalServiceRefusal("The survey template is read-only.");
  } else if (!IsIntegerText(id)) {
    throw ELocalServiceRefusal("The survey template does not exist.");
  }
  // The flag is taken from the stored template in the check above and dropped from what the client
  // sends, so a save cannot make a template read-only.
  wrapper.RemoveAttribute("readonly");
  call.Store.PutFile(TemplateFile(id), Stored(wrapper, content), call.UserId);
  return Head(StoredDocument(call, TemplateFile(id)));
}

// <qn:deletequestionnaire eventquestionnaireid="..."/>: the survey, its attendees and answers go,
// and so does its entry in the project's list.
void DeleteSurvey(TServiceCall& call, const TXMLNode& request) {
  // The survey is loaded before its file is emptied, because its project id is still needed to
  // remove the list entry at the end.
  const std::string id = request.GetAttribute("eventquestionnaireid");
  const TXMLNode survey = SurveyExists(call, id) ? StoredDocument(call, SurveyFile(id)) : TXMLNode();
  if (!survey) throw ELocalServiceRefusal("The survey does not exist; it may have been deleted.");
  // Writing empty text is the deletion: StoredDocument and SurveyExists read it as no survey. The
  // counter stays as it is, so the id is not given out again.
  call.Store.PutFile(SurveyFile(id), "", call.UserId);
  call.Store.PutFile(AttendeesFile(id), "", call.UserId);
  RemoveFromProject(call, survey.GetAttribute("internaleventid"), id);
}

// ---- Responses ----------------------------------------------------------------------------------

bool IsResponseItem(const std::string& name) {
  // These names must agree with the branches of SaveResponseItem. A name added here without a
  // branch there would fall through to the deletion of attachments.
  return name == "qn:eventquestionnaireattendee" || name == "qn:publishquestionnaireattendee" ||
         name == "qn:questionnaireattendee" || name == "qn:lockquestionnaire" ||
         name == "qn:questionnaireexcelexportrevision" || name == "qn:uploadeventquestionnaireattachment" ||
         name == "qn:deletequestionnaireattachments";
}

// The attendee document and record of a record id, over every stored survey's document.
std::pair<TXMLNode, TXMLNode> FindRecord(TServiceCall& call, const std::string& recordId, std::string& surveyId) {
  // Returns the document together with the record inside it, so a caller can change the record and
  // store the change by writing out the document. It refuses rather than returning a null record,
  // so callers need no test of their own.
  if (!IsIntegerText(recordId)) throw ELocalServiceRefusal("The survey response does not exist.");
  // A record id does not tell its survey, so the attendee documents are read from survey 1 up to
  // the last id given out, and the first match ends the search. Deleted surveys and those without
  // attendees are passed over.
  const int last = StrToIntDef(call.Store.File(LastSurveyIdFile).value_or("0"), 0);
  for (int id = 1; id <= last; ++id) {
    const TXMLNode attendees = StoredDocument(call, AttendeesFile(IntToStr(id)));
    if (!attendees) continue;
    for (const TXMLNode& record : attendees.SelectNodes("qn:questionnaireattendee"))
      if (record.GetAttribute("eventquestionnaireattendeeid") == recordId) {
        surveyId = IntToStr(id);
        return {attendees, record};
      }
  }
  throw ELocalServiceRefusal("The survey response does not exist.");
}

// The answer takes the name of the request's element, qn:eventquestionnaireattendee, while the
// stored record is a qn:questionnaireattendee; the attributes alone are carried over.
std::string RecordHead(const TXMLNode& record) {
  const TXMLNode head = LoadXML(std::string("<qn:eventquestionnaireattendee ") + QnDeclaration + "/>");
  CopyAttributes(record, head);
  return head.Xml();
}

// ---- Evaluations, rights and locks ------------------------------------------------------------------

// The access bit of a permission in a set's qn:permission of its sub-module.
bool SetGrants(const TXMLNode& set, int permission) {
  // A null set grants nothing, so callers can pass the result of a selection without testing it.
  if (!set) return false;
  EnsureQnSelection(set);
  // A permission number holds two parts: the hundreds less one name the sub-module, the rest less
  // one is the bit in its mask. 907 is sub-module 8, bit 6 (value 64); 206 is sub-module 1, bit 5
  // (value 32). The last two digits must be at least 01, or the shift count would be negative.
  const std::string mask = GetNodeText(
      set, "qn:permission[@permissionsubmoduleid = \"" + IntToStr(permission / 100 - 1) + "\"]/@accesspermissions");
  if (mask.empty()) return false;
  // A mask that is not a number reads as 0 and grants nothing. The 64-bit conversion leaves room
  // for bits above the 32nd.
  return ((StrToInt64Def(mask, 0) >> (permission % 100 - 1)) & 1) != 0;
}

// The roles are kept together in one stored object with an empty id, and the role is picked inside
// it. A role id that is missing, not a number or unknown grants nothing.
bool RoleGrants(TServiceCall& call, const std::string& roleId, int permission) {
  if (!IsIntegerText(roleId)) return false;
  const TXMLNode roles = StoredObject(call.Store, {"qn:permissionroles", ""});
  if (!roles) return false;
  EnsureQnSelection(roles);
  return SetGrants(roles.SelectSingleNode("qn:permissionrole[@permissionroleid = " + XPathStringLiteral(roleId) +
                                          "]/qn:permissionset"),
                   permission);
}

// A record's permission: its own set where it has one, else its role's.
bool RecordGrants(TServiceCall& call, const TXMLNode& record, int permission) {
  // Gives false for a null record, which UserMay relies on when the user has no record in the
  // survey.
  if (!record) return false;
  EnsureQnSelection(record);
  const TXMLNode own = record.SelectSingleNode("qn:permissions/qn:permissionset");
  // An own set replaces the role's set and is not added to it: a permission missing from it is
  // refused even where the role would grant it.
  if (own) return SetGrants(own, permission);
  return RoleGrants(call, GetNodeText(record, "qn:permissions/@permissionroleid"), permission);
}

// The user's role comes from the qn:permissions entry for module 0; without a signed-in user or
// such an entry nothing is granted.
bool SubdomainGrants(TServiceCall& call, int permission) {
  const TXMLNode user = SignedInUser(call);
  if (!user) return false;
  EnsureQnSelection(user);
  return RoleGrants(call, GetNodeText(user, "qn:permissions[@permissionmoduleid = \"0\"]/@permissionroleid"), permission);
}

// The signed-in user's project attendee in the survey's project.
std::string OwnAttendeeId(TServiceCall& call, const std::string& surveyId) {
  // Goes from the survey to its project and there to the attendee whose userid is the signed-in
  // user's. The result is empty when the survey, its project or the attendee is missing, so an
  // empty id means the user has no part in the project.
  const TXMLNode survey = StoredDocument(call, SurveyFile(surveyId));
  const std::string projectId = survey ? survey.GetAttribute("internaleventid") : std::string();
  const TXMLNode project = IsIntegerText(projectId) ? StoredObject(call.Store, {"qn:event", projectId}) : TXMLNode();
  if (!project) return {};
  EnsureQnSelection(project);
  return GetNodeText(project, "qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(call.UserId) + "]/@eventattendeeid");
}

// The user's own record grants the survey permission, or the subdomain role the other one.
bool UserMay(TServiceCall& call, const std::string& surveyId, const TXMLNode& attendees, int recordPermission,
             int subdomainPermission) {
  // Either source is enough. The record counts while it is enabled, so a disabled attendee is left
  // with the rights of the subdomain role.
  const std::string own = OwnAttendeeId(call, surveyId);
  const TXMLNode record =
      own.empty() ? TXMLNode()
                  : attendees.SelectSingleNode("qn:questionnaireattendee[(@eventattendeeid = " + XPathStringLiteral(own) +
                                               ") and (@isenabled = \"1\")]");
  return RecordGrants(call, record, recordPermission) || SubdomainGrants(call, subdomainPermission);
}

// What makes a record an evaluator's is permission 905, from its own set or its role, and not an
// attribute of the record. Changing a role can therefore turn responders into evaluators.
bool IsEvaluatorRecord(TServiceCall& call, const TXMLNode& record) { return RecordGrants(call, record, 905); }

// An attendee submits its own record; any other change of state is an administrator's: 907 for
// an evaluation, 911 for a response (206 or 209 in the subdomain).
void CheckStateChange(TServiceCall& call, const std::string& surveyId, const TXMLNode& attendees,
                      const TXMLNode& record, const std::string& state) {
  // The id must not be empty, because OwnAttendeeId is empty for a user who is no attendee and two
  // empty ids would otherwise count as a match.
  const bool own = !record.GetAttribute("eventattendeeid").empty() &&
                   record.GetAttribute("eventattendeeid") == OwnAttendeeId(call, surveyId);
  // Submitting is state 2. Other states need the administrator's right even on the user's own
  // record, so an attendee cannot take back what was submitted.
  if (own && state == "2") return;
  // The kind of the record being changed, not that of the user, decides which pair of permissions
  // is asked for and how the refusal is worded.
  const bool evaluator = IsEvaluatorRecord(call, record);
  if (!UserMay(call, surveyId, attendees, evaluator ? 907 : 911, evaluator ? 206 : 209))
    throw ELocalServiceRefusal(evaluator ? "You may not change the state of this evaluation."
                                         : "You may not change the state of this response.");
}

// The lock is the absence of the unlock time, so a survey that was not unlocked yet counts as
// locked. LockResponses writes and removes the same attribute.
bool SurveyLocked(TServiceCall& call, const std::string& surveyId) {
  const TXMLNode survey = StoredDocument(call, SurveyFile(surveyId));
  return survey && survey.GetAttribute("responseunlockdatetime").empty();
}

// <qn:questionnaireattendee ...>packed eq:evaluation</qn:questionnaireattendee>: the evaluator's
// own evaluation, or an administrator's edit of it (907 or 206), which a submitted one allows.
std::string SaveEvaluation(TServiceCall& call, const TXMLNode& item) {
  std::string surveyId;
  auto [attendees, record] = FindRecord(call, item.GetAttribute("eventquestionnaireattendeeid"), surveyId);
  const bool own = record.GetAttribute("eventattendeeid") == OwnAttendeeId(call, surveyId);
  // Worked out for the user's own record too, since the right also decides below whether a
  // submitted evaluation may still be edited.
  const bool administrator = UserMay(call, surveyId, attendees, 907, 206);
  if (!own && !administrator) throw ELocalServiceRefusal("You may not change this evaluation.");
  if (!IsEvaluatorRecord(call, record)) throw ELocalServiceRefusal("The record is not an evaluator's.");
  const int state = StrToIntDef(record.GetAttribute("publishtypeid"), 0);
  if (state == 2 && !administrator)
    throw ELocalServiceRefusal("The evaluation has been submitted; it cannot be changed.");
  std::string packed;
  for (TXMLNode child = item.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_CDATA_SECTION || child.NodeType() == NODE_TEXT) packed += child.NodeValue();
  TXMLNode evaluation;
  try {
    evaluation = LoadXML(ExpandString(DecryptText(packed, true), true));
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The evaluation could not be unpacked.");
  }
  if (evaluation.NodeName() != "eq:evaluation") throw ELocalServiceRefusal("The update carries no eq:evaluation.");
  // A submitted evaluation stays submitted when an administrator edits it; in other states saving
  // sets 1. Submitting itself goes through PublishResponse.
  record.SetAttribute("publishtypeid", state == 2 ? "2" : "1");
  // A record without a revision counts as 0, so the first save gives 1.
  record.SetAttribute("revision", IntToStr(StrToIntDef(record.GetAttribute("revision"), 0) + 1));
  record.SetAttribute("revisiondatetime", UTCText(call.Now()));
  // The evaluation goes to the record's own file, while its state and revision are attributes of
  // the record. The attendee document must therefore be stored as well, or the new revision would
  // be lost.
  call.Store.PutFile(ResponseFile(record.GetAttribute("eventquestionnaireattendeeid")), evaluation.Xml(), call.UserId);
  call.Store.PutFile(AttendeesFile(surveyId), attendees.Xml(), call.UserId);
  const TXMLNode reply = LoadXML(std::string("<qn:questionnaireattendee ") + QnDeclaration + "/>");
  CopyAttributes(record, reply);
  return reply.Xml();
}

// <qn:lockquestionnaire eventquestionnaireid locked="1|0"/>: 912 or 210. Unlocking writes the
// unlock time, locking removes it.
std::string LockResponses(TServiceCall& call, const TXMLNode& item) {
  const std::string id = item.GetAttribute("eventquestionnaireid");
  const TXMLNode survey = IsIntegerText(id) ? StoredDocument(call, SurveyFile(id)) : TXMLNode();
  if (!survey) throw ELocalServiceRefusal("The survey does not exist.");
  const std::string locked = item.GetAttribute("locked");
  // Refuses other spellings such as "true", since the code below treats whatever is not "1" as a
  // request to unlock.
  if (locked != "1" && locked != "0") throw ELocalServiceRefusal("The lock state is not known.");
  // A survey without stored attendees gets an empty list here, so that the right can still come
  // from the subdomain role.
  TXMLNode attendees = StoredDocument(call, AttendeesFile(id));
  if (!attendees) attendees = LoadXML(std::string("<qn:questionnaireattendees ") + QnDeclaration + "/>");
  if (!UserMay(call, id, attendees, 912, 210)) throw ELocalServiceRefusal("You may not lock or unlock these responses.");
  // Removing the attribute is what locks, as SurveyLocked reads it. Unlocking again writes a new
  // time over the old one.
  if (locked == "1")
    survey.RemoveAttribute("responseunlockdatetime");
  else
    survey.SetAttribute("responseunlockdatetime", UTCText(call.Now()));
  call.Store.PutFile(SurveyFile(id), survey.Xml(), call.UserId);
  ListInProject(call, id);
  return item.Xml();
}

std::string SaveResponse(TServiceCall& call, const TXMLNode& item) {
  std::string surveyId;
  auto [attendees, record] = FindRecord(call, item.GetAttribute("eventquestionnaireattendeeid"), surveyId);
  const int state = StrToIntDef(record.GetAttribute("publishtypeid"), 0);
  // A submitted response is accepted again when the item itself carries state 3; without it the
  // save is refused, for its attendee and for administrators alike.
  if (state == 2 && item.GetAttribute("publishtypeid") != "3")
    throw ELocalServiceRefusal("The response has been submitted; it cannot be changed.");
  // Someone else's response: an administrator's edit (906 or 205), not while the responses are locked.
  if (record.GetAttribute("eventattendeeid") != OwnAttendeeId(call, surveyId)) {
    if (!UserMay(call, surveyId, attendees, 906, 205)) throw ELocalServiceRefusal("You may not change this response.");
    if (SurveyLocked(call, surveyId))
      throw ELocalServiceRefusal("The responses are locked; this response cannot be changed until they are unlocked.");
  }
  std::string packed;
  for (TXMLNode child = item.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_CDATA_SECTION || child.NodeType() == NODE_TEXT) packed += child.NodeValue();
  TXMLNode response;
  try {
    response = LoadXML(ExpandString(DecryptText(packed, true), true));
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The response could not be unpacked.");
  }
  if (response.NodeName() != "eq:response") throw ELocalServiceRefusal("The update carries no eq:response.");
  // The client's marks of files not sent yet are not the response's.
  EnsureSelectionNamespace(response, "eq", EqDeclaration);
  // An attachment with a server id loses the client's marks and stays. One without an id was not
  // uploaded, so its element is taken out rather than stored as a reference to nothing.
  for (const TXMLNode& attachment : response.SelectNodes("eq:answer/eq:attachment")) {
    for (const char* mark : {"tempfilename", "tempattachmentid", "deleted"}) attachment.RemoveAttribute(mark);
    if (attachment.GetAttribute("eventquestionnaireattachmentid").empty()) attachment.ParentNode().RemoveChild(attachment);
  }
  const std::string now = UTCText(call.Now());
  // State 2 is kept across an edit and anything else becomes 1, whatever state the item carried; a
  // state sent as 3 admits the edit above but is not stored here.
  record.SetAttribute("publishtypeid", state == 2 ? "2" : "1");
  record.SetAttribute("revision", IntToStr(StrToIntDef(record.GetAttribute("revision"), 0) + 1));
  record.SetAttribute("revisiondatetime", now);
  // Answers and record are kept apart: the response goes to its own file, and the state, revision
  // and time set above are stored with the attendee document.
  call.Store.PutFile(ResponseFile(record.GetAttribute("eventquestionnaireattendeeid")), response.Xml(), call.UserId);
  call.Store.PutFile(AttendeesFile(surveyId), attendees.Xml(), call.UserId);
  return RecordHead(record);
}

std::string PublishResponse(TServiceCall& call, const TXMLNode& item) {
  std::string surveyId;
  auto [attendees, record] = FindRecord(call, item.GetAttribute("eventquestionnaireattendeeid"), surveyId);
  const std::string state = item.GetAttribute("publishtypeid");
  // The state is checked before the rights and before a change to the record, so an unknown value
  // cannot reach the attendee document.
  if (state != "1" && state != "2" && state != "3") throw ELocalServiceRefusal("The response state is not known.");
  CheckStateChange(call, surveyId, attendees, record, state);
  record.SetAttribute("publishtypeid", state);
  // The time is written at each accepted change of state, also for state 3, unlike a survey's
  // publish time, which PublishQuestionnaire keeps.
  record.SetAttribute("publishdatetime", UTCText(call.Now()));
  call.Store.PutFile(AttendeesFile(surveyId), attendees.Xml(), call.UserId);
  const TXMLNode reply = LoadXML(std::string("<qn:publishquestionnaireattendee ") + QnDeclaration + "/>");
  for (const char* name : {"eventquestionnaireattendeeid", "publishtypeid", "publishdatetime"})
    reply.SetAttribute(name, record.GetAttribute(name));
  return reply.Xml();
}

std::string SaveExportRevision(TServiceCall& call, const TXMLNode& item) {
  const std::string id = item.GetAttribute("eventquestionnaireid");
  const TXMLNode survey = IsIntegerText(id) ? StoredDocument(call, SurveyFile(id)) : TXMLNode();
  if (!survey) throw ELocalServiceRefusal("The survey does not exist.");
  const std::string revision = item.GetAttribute("excelexportrevision");
  // The revision comes from the client and is stored as sent; here it is checked to be a number
  // but not compared with the one stored before.
  if (!IsIntegerText(revision)) throw ELocalServiceRefusal("The export revision is not a number.");
  survey.SetAttribute("excelexportrevision", revision);
  call.Store.PutFile(SurveyFile(id), survey.Xml(), call.UserId);
  return item.Xml();
}

// One list serves the attachments of all surveys. Before the first upload an empty one is made in
// memory, which lasts once the caller stores it.
TXMLNode StoredAttachments(TServiceCall& call) {
  if (TXMLNode list = StoredDocument(call, AttachmentsFile)) return list;
  return LoadXML(std::string("<qn:eventquestionnaireattachments ") + QnDeclaration + "/>");
}

std::string UploadResponseAttachment(TServiceCall& call, const TXMLNode& item) {
  std::string surveyId;
  // Called for its refusal when the record does not exist; the survey id it finds is not used
  // further.
  FindRecord(call, item.GetAttribute("eventquestionnaireattendeeid"), surveyId);
  const std::string uploaded = item.GetAttribute("uploadedfilename");
  // The file's bytes must already be in the store under uploadedfilename. This step reads them for
  // their size and adds the entry that describes them.
  const std::optional<std::string> content = uploaded.empty() ? std::nullopt : call.Store.File(uploaded);
  if (!content) throw ELocalServiceRefusal("The file of the attachment was not uploaded.");
  const TXMLNode list = StoredAttachments(call);
  const TXMLNode stored = LoadXML(std::string("<qn:eventquestionnaireattachment ") + QnDeclaration + "/>");
  // This counter is not seeded, so the first attachment gets id 1. SaveResponse keeps an
  // attachment element when it carries such an id, so the upload has to come before the save of
  // the answer.
  stored.SetAttribute("eventquestionnaireattachmentid", NextId(call, LastAttachmentIdFile));
  stored.SetAttribute("eventquestionnaireattendeeid", item.GetAttribute("eventquestionnaireattendeeid"));
  // The client may send a full path; the name without its folders is what is kept and shown.
  stored.SetAttribute("filename", ExtractFileName(item.GetAttribute("filename")));
  stored.SetAttribute("fileid", NewGuidString());
  stored.SetAttribute("storedfile", uploaded);
  stored.SetAttribute("filesize", IntToStr(static_cast<int>(content->size())));
  stored.SetAttribute("href", "download?file=" + uploaded);
  list.AppendChild(list.OwnerDocument().ImportNode(stored, true));
  call.Store.PutFile(AttachmentsFile, list.Xml(), call.UserId);
  const TXMLNode reply = LoadXML(std::string("<qn:uploadeventquestionnaireattachment ") + QnDeclaration + "/>");
  // The reply leaves out storedfile, the list's own link to the content, which SurveyArchive uses
  // to find the file.
  for (const char* name : {"eventquestionnaireattachmentid", "filename", "fileid", "href", "filesize"})
    reply.SetAttribute(name, stored.GetAttribute(name));
  return reply.Xml();
}

std::string DeleteResponseAttachments(TServiceCall& call, const TXMLNode& item) {
  const TXMLNode list = StoredAttachments(call);
  EnsureQnSelection(item);
  for (const TXMLNode& entry : item.SelectNodes("qn:deletequestionnaireattachment")) {
    const std::string id = entry.GetAttribute("eventquestionnaireattachmentid");
    const TXMLNode stored =
        list.SelectSingleNode("qn:eventquestionnaireattachment[@eventquestionnaireattachmentid = " + XPathStringLiteral(id) + "]");
    // An unknown id stops the request before the list is stored, so the entries removed in earlier
    // rounds of the loop stay too. Naming the same id twice has this effect, because its second
    // lookup finds nothing.
    if (!stored) throw ELocalServiceRefusal("The attachment " + id + " does not exist; it may have been deleted.");
    list.RemoveChild(stored);
  }
  call.Store.PutFile(AttachmentsFile, list.Xml(), call.UserId);
  return item.Xml();
}

std::string SaveResponseItem(TServiceCall& call, const TXMLNode& item) {
  const std::string name = item.NodeName();
  if (name == "qn:eventquestionnaireattendee") return SaveResponse(call, item);
  if (name == "qn:publishquestionnaireattendee") return PublishResponse(call, item);
  if (name == "qn:questionnaireattendee") return SaveEvaluation(call, item);
  if (name == "qn:lockquestionnaire") return LockResponses(call, item);
  if (name == "qn:questionnaireexcelexportrevision") return SaveExportRevision(call, item);
  if (name == "qn:uploadeventquestionnaireattachment") return UploadResponseAttachment(call, item);
  // Reached for qn:deletequestionnaireattachments, the one name of IsResponseItem without a branch
  // above.
  return DeleteResponseAttachments(call, item);
}

// <qn:questionnaireproperties eventquestionnaireid=... name=... duedatetime=.../>: the survey's
// properties the main window's properties dialog changed; its content stays.
std::string SaveProperties(TServiceCall& call, const TXMLNode& item) {
  const std::string id = item.GetAttribute("eventquestionnaireid");
  const TXMLNode survey = SurveyExists(call, id) ? StoredDocument(call, SurveyFile(id)) : TXMLNode();
  if (!survey) throw ELocalServiceRefusal("The survey does not exist; it may have been deleted.");
  // The name is required in each request, while the dates are optional: one that is left out keeps
  // its stored value, and one sent empty replaces it with an empty value.
  if (item.GetAttribute("name").empty()) throw ELocalServiceRefusal("The survey needs a name.");
  for (const char* name : {"name", "duedatetime", "evaluatorduedatetime", "forceevaluatorduedatetime"})
    if (item.HasAttribute(name)) survey.SetAttribute(name, item.GetAttribute(name));
  // The name stands both on the wrapper and inside the questionnaire. Changing one alone would
  // show a different name in the project's list than in the opened survey.
  if (const TXMLNode content = survey.SelectSingleNode("eq:questionnaire"))
    content.SetAttribute("name", item.GetAttribute("name"));
  survey.SetAttribute("revisiondatetime", UTCText(call.Now()));
  call.Store.PutFile(SurveyFile(id), survey.Xml(), call.UserId);
  ListInProject(call, id);
  return Head(survey);
}

// <qn:update> of surveys, attendee documents, templates, survey deletions and responses; other
// updates pass on.
TServiceAnswer UpdateQuestionnaires(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  // The children are sorted out first and carried out later. One child that is not this module's
  // makes the whole update pass on, so this must be known before anything is written.
  std::vector<TXMLNode> items;
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    const std::string name = child.NodeName();
    if (IsResponseItem(name)) {
      items.push_back(child);
      continue;
    }
    if (name != "qn:questionnaire" && name != "qn:questionnaireattendees" && name != "qn:questionnairetemplate" &&
        name != "qn:deletequestionnaire" && name != "qn:questionnaireproperties")
      return {};
    // Surveys and templates travel with their packed questionnaire; a bare head is not this module's.
    if (name != "qn:questionnaireattendees" && name != "qn:deletequestionnaire" &&
        name != "qn:questionnaireproperties" && !HasPackedText(child))
      return {};
    items.push_back(child);
  }
  // An update without elements is left to the other modules too. Seeding comes after this test, so
  // foreign updates do not cause it.
  if (items.empty()) return {};
  EnsureQuestionnairesSeeded(call);
  std::string objects;
  // The items share one transaction and run in the order sent, so a later one sees what an earlier
  // one stored, such as attendees saved after their survey. A deletion adds nothing to the answer.
  call.Store.Transaction([&] {
    for (const TXMLNode& item : items) {
      const std::string name = item.NodeName();
      if (IsResponseItem(name))
        objects += SaveResponseItem(call, item);
      else if (name == "qn:questionnaire")
        objects += SaveSurvey(call, item);
      else if (name == "qn:questionnaireattendees")
        objects += SaveAttendees(call, item);
      else if (name == "qn:deletequestionnaire")
        DeleteSurvey(call, item);
      else if (name == "qn:questionnaireproperties")
        objects += SaveProperties(call, item);
      else
        objects += SaveTemplate(call, item);
    }
  });
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + objects + "</qn:update>", {}};
}

TServiceAnswer GetQuestionnaire(TServiceCall& call) {
  EnsureQuestionnairesSeeded(call);
  const std::string id = ParseRequest(call).GetAttribute("eventquestionnaireid");
  const TXMLNode survey = IsIntegerText(id) ? StoredDocument(call, SurveyFile(id)) : TXMLNode();
  // A missing survey is answered with a message in the third field instead of a thrown refusal;
  // the first field still says that the request was handled here.
  if (!survey) return {true, {}, "The survey does not exist."};
  return {true, survey.Xml(), {}};
}

TServiceAnswer QuestionnaireTemplate(TServiceCall& call) {
  EnsureQuestionnairesSeeded(call);
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("eventquestionnairetemplateid");
  const TXMLNode stored = IsIntegerText(id) ? StoredDocument(call, TemplateFile(id)) : TXMLNode();
  // The flag decides the form of the answer. With it the whole template is sent and a missing one
  // is an error; without it the head is sent and a missing one gives an empty
  // qn:questionnairetemplates.
  if (request.GetAttribute("includetemplate") == "true") {
    if (!stored) return {true, {}, "The survey template does not exist."};
    return {true, stored.Xml(), {}};
  }
  if (!stored) return {true, std::string("<qn:questionnairetemplates ") + QnDeclaration + "/>", {}};
  return {true, Head(stored), {}};
}

TServiceAnswer QuestionnaireAttendees(TServiceCall& call) {
  EnsureQuestionnairesSeeded(call);
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("eventquestionnaireid");
  if (!SurveyExists(call, id)) return {true, {}, "The survey does not exist."};
  if (const TXMLNode stored = StoredDocument(call, AttendeesFile(id))) {
    // With includexml each record carries its response.
    if (request.GetAttribute("includexml") == "true")
      for (const TXMLNode& record : stored.SelectNodes("qn:questionnaireattendee"))
        if (const TXMLNode response = StoredDocument(call, ResponseFile(record.GetAttribute("eventquestionnaireattendeeid"))))
          record.AppendChild(record.OwnerDocument().ImportNode(response, true));
    // The responses were added to the copy parsed for this request, which is not stored, so the
    // attendee document in the store stays without them.
    return {true, stored.Xml(), {}};
  }
  // The id can stand in the markup without escaping because SurveyExists has accepted it as
  // integer text.
  return {true, std::string("<qn:questionnaireattendees ") + QnDeclaration + " eventquestionnaireid=\"" + id + "\"/>",
          {}};
}

TServiceAnswer PublishQuestionnaire(TServiceCall& call) {
  EnsureQuestionnairesSeeded(call);
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("eventquestionnaireid");
  const std::string state = request.GetAttribute("publishtypeid");
  const TXMLNode survey = IsIntegerText(id) ? StoredDocument(call, SurveyFile(id)) : TXMLNode();
  if (!survey) return {true, {}, "The survey does not exist."};
  if (state != "0" && state != "1" && state != "2") return {true, {}, "The publish state is not known."};
  survey.SetAttribute("publishtypeid", state);
  // State 0 clears the publish time. Going to 1 or 2 sets it when there is none, so a change from
  // 1 to 2 keeps the first time, while going back to 0 and then to 1 gives a new one.
  if (state == "0")
    survey.RemoveAttribute("publishdatetime");
  else if (survey.GetAttribute("publishdatetime").empty())
    survey.SetAttribute("publishdatetime", UTCText(call.Now()));
  call.Store.Transaction([&] {
    call.Store.PutFile(SurveyFile(id), survey.Xml(), call.UserId);
    ListInProject(call, id);
  });
  return {true, Head(survey), {}};
}

// A name for an entry of an archive: no folders.
std::string EntryName(const std::string& name) {
  // Backslashes are turned into slashes first so that Windows paths are cut as well:
  // "a\b\plan.pdf" becomes "plan.pdf". A name of "." or ".." becomes empty.
  std::string out = ExtractFileName(StringReplace(name, "\\", "/", rfReplaceAll));
  if (out == "." || out == "..") out.clear();
  return out;
}

// <qn:createarchivefile excelxml name protocol><qn:file attachmentid filename .../>: a survey's
// answers with their attached files. The zip holds the workbook of the description (its ex:cell
// values) and each stored attachment under the name the request gives it. Response management
// sends the description as the text of a qn:excelfile child instead of excelxml.
TServiceAnswer SurveyArchive(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  TXMLNode excelFile;
  // With more than one qn:excelfile the last is used, and below it is preferred to an excelxml
  // attribute. A request with neither passes on as another kind of archive.
  for (const TXMLNode& child : ChildElements(request))
    if (child.NodeName() == "qn:excelfile") excelFile = child;
  if (!request.HasAttribute("excelxml") && !excelFile) return {};
  EnsureQuestionnairesSeeded(call);
  TXMLNode description;
  try {
    description = LoadXML(excelFile ? excelFile.Text() : request.GetAttribute("excelxml"));
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The workbook description could not be read.");
  }
  EnsureSelectionNamespace(description, "ex", "xmlns:ex=\"quarnel-excel-1.0\"");
  // A new workbook has one sheet, which the first worksheet takes.
  TSheetWorkbook book;
  int sheets = 0;
  for (const TXMLNode& worksheet : description.SelectNodes("//ex:worksheet")) {
    // A sheet without a name gets its position, so an unnamed third worksheet becomes "Sheet3".
    const std::string sheetName = worksheet.GetAttribute("name").empty() ? "Sheet" + IntToStr(sheets + 1) : worksheet.GetAttribute("name");
    // The counter is compared before it goes up, so the first worksheet takes the sheet that the
    // new workbook already has and the later ones are added. Without this the workbook would begin
    // with an empty extra sheet.
    TSheetWorksheet& sheet = sheets++ == 0 ? book.Sheet(0) : book.AddSheet(sheetName);
    sheet.SetName(sheetName);
    // The description counts rows and columns from 1 and the sheet from 0: row 2, column 3 is
    // written at column index 2, row index 1. A missing number counts as 1, the first row or
    // column.
    for (const TXMLNode& cell : worksheet.SelectNodes("ex:cell"))
      sheet.SetText(StrToIntDef(cell.GetAttribute("col"), 1) - 1, StrToIntDef(cell.GetAttribute("row"), 1) - 1,
                    cell.GetAttribute("value"));
  }
  // The workbook is written to a file and read back to get its bytes. Part of a new GUID in the
  // name keeps requests running at the same time from using the same file.
  const std::string temp =
      (std::filesystem::temp_directory_path() / ("surveyarchive-" + NewGuidString().substr(1, 8) + ".xlsx")).string();
  std::string bytes;
  try {
    book.SaveToFile(temp);
    std::ifstream in(temp, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (...) {
    // The temporary file is removed on failure as well as on success, and the error then goes on
    // to the caller.
    std::filesystem::remove(temp);
    throw;
  }
  std::filesystem::remove(temp);
  std::string name = EntryName(request.GetAttribute("name"));
  if (name.empty()) name = "Survey";
  std::vector<std::pair<std::string, std::string>> entries = {{name + ".xlsx", bytes}};
  const TXMLNode attachments = StoredAttachments(call);
  for (const TXMLNode& file : ChildElements(request)) {
    if (file.NodeName() != "qn:file") continue;
    const TXMLNode stored = attachments.SelectSingleNode("qn:eventquestionnaireattachment[@eventquestionnaireattachmentid = " +
                                                         XPathStringLiteral(file.GetAttribute("attachmentid")) + "]");
    // The link from attachment to content goes through the entry's storedfile. If the entry or its
    // content is missing, the request is refused, so no archive is stored that lacks a requested
    // file.
    const std::optional<std::string> content = stored ? call.Store.File(stored.GetAttribute("storedfile")) : std::nullopt;
    if (!content) throw ELocalServiceRefusal("The attachment " + file.GetAttribute("attachmentid") + " does not exist.");
    entries.push_back({EntryName(file.GetAttribute("filename")), *content});
  }
  const std::string archiveName = "surveyarchive-" + NewGuidString().substr(1, 8) + ".zip";
  call.Store.PutFile(archiveName, ZipArchive(entries), call.UserId);
  // The answer is the address from which the archive can be fetched, not the archive itself, which
  // was put in the store under its own name just before.
  return {true, DownloadBase(call) + QueryEscape(archiveName), {}};
}

// <qn:attendees internaleventid="..." includeusers="true"/>: the stored project's attendees, each
// with the user the store keeps for it when users are asked for.
TServiceAnswer ProjectAttendees(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("internaleventid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The project id \"" + id + "\" is not a number.");
  const TXMLNode project = StoredObject(call.Store, {"qn:event", id});
  if (!project) throw ELocalServiceRefusal("The project " + id + " does not exist; it may have been deleted.");
  EnsureQnSelection(project);
  const TXMLNode list = project.SelectSingleNode("qn:attendees");
  // The list is parsed into a document of its own, to which the users are added below; the stored
  // project is not changed. A project without a list gives an empty qn:attendees.
  const TXMLNode answer = LoadXML(list ? list.Xml() : std::string("<qn:attendees ") + QnDeclaration + "/>");
  EnsureQnSelection(answer);
  answer.SetAttribute("internaleventid", id);
  if (IsTrueFlag(request.GetAttribute("includeusers")))
    for (const TXMLNode& attendee : answer.SelectNodes("qn:attendee")) {
      const std::string userId = attendee.GetAttribute("userid");
      // An attendee without a numeric user id, or whose user is not stored, stays in the answer
      // without a user element.
      if (!IsIntegerText(userId)) continue;
      if (const TXMLNode user = StoredObject(call.Store, {"qn:user", userId})) AppendNodeCopy(user, attendee);
    }
  return {true, answer.Xml(), {}};
}

}  // namespace

// Gives other modules the qn:permissions of the signed-in user's record in a survey, or a null
// node when there is no attendee document, no project attendee, no record or no permissions in it.
// Unlike UserMay it does not look at isenabled or at the subdomain role.
TXMLNode SurveyPermissions(TServiceCall& call, const std::string& surveyId) {
  EnsureQuestionnairesSeeded(call);
  const TXMLNode attendees = StoredDocument(call, AttendeesFile(surveyId));
  const std::string own = attendees ? OwnAttendeeId(call, surveyId) : std::string();
  if (own.empty()) return {};
  return attendees.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid = " + XPathStringLiteral(own) +
                                    "]/qn:permissions");
}

// Surveys live in files of the store, so no object kinds are registered here. Other modules answer
// "update" as well; a handler that returns an empty answer lets the request go on to them.
TServiceModule QuestionnairesModule() {
  return {
      "questionnaires",
      {},
      {},
      {},
      {
          {"update", UpdateQuestionnaires},
          {"getquestionnaire", GetQuestionnaire},
          {"questionnairetemplate", QuestionnaireTemplate},
          {"questionnaireattendees", QuestionnaireAttendees},
          {"publishquestionnaire", PublishQuestionnaire},
          {"attendees", ProjectAttendees},
          {"createarchivefile", SurveyArchive},
      },
  };
}
