// Surveys and survey templates: a survey of a project, its attendee document and a template of
// the document library, each kept whole as the client sent it (the questionnaire unpacked), so
// that what a client saves comes back to the next one. The templates' heads stay the library's.
// The project's list of surveys (qn:eventpackage/qn:questionnaires) follows every save, publish
// and deletion of a survey: its head and its attendees' records without their answers.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* SeedPart = "questionnaires";
constexpr const char* EqDeclaration = "xmlns:eq=\"quarnel-questionnaire-1.0\"";

std::string SurveyFile(const std::string& id) { return "questionnaire-" + id + ".xml"; }
std::string AttendeesFile(const std::string& id) { return "questionnaireattendees-" + id + ".xml"; }
std::string TemplateFile(const std::string& id) { return "questionnairetemplate-" + id + ".xml"; }
constexpr const char* LastSurveyIdFile = "questionnaire-lastid";
constexpr const char* LastTemplateIdFile = "questionnairetemplate-lastid";

void SeedOne(TServiceCall& call, const std::string& fixture, const std::string& file, const char* root) {
  const std::string text = call.Fixture(fixture);
  if (text.find(std::string("<") + root) == std::string::npos) return;
  call.Store.PutFile(file, LoadXML(text).Xml(), "42");
}

void EnsureSeeded(TServiceCall& call) {
  if (call.Store.IsSeeded(SeedPart)) return;
  call.Store.Transaction([&] {
    SeedOne(call, "questionnaire-5", SurveyFile("5"), "qn:questionnaire");
    SeedOne(call, "questionnaireattendees-5", AttendeesFile("5"), "qn:questionnaireattendees");
    SeedOne(call, "questionnaire-6", SurveyFile("6"), "qn:questionnaire");
    SeedOne(call, "questionnairetemplate-9001", TemplateFile("9001"), "qn:questionnairetemplate");
    call.Store.PutFile(LastSurveyIdFile, "6", "42");
    call.Store.PutFile(LastTemplateIdFile, "9001", "42");
    call.Store.MarkSeeded(SeedPart);
  });
}

// A deleted survey's files are kept empty.
TXMLNode StoredDocument(TServiceCall& call, const std::string& file) {
  const std::optional<std::string> text = call.Store.File(file);
  if (!text || text->empty()) return {};
  const TXMLNode root = LoadXML(*text);
  EnsureQnSelection(root);
  EnsureSelectionNamespace(root, "eq", EqDeclaration);
  return root;
}

std::string NextId(TServiceCall& call, const char* file) {
  const std::optional<std::string> last = call.Store.File(file);
  const std::string next = IntToStr(StrToIntDef(last ? *last : std::string(), 0) + 1);
  call.Store.PutFile(file, next, "42");
  return next;
}

// The wrapper's attributes without its content.
std::string Head(const TXMLNode& wrapper) {
  const TXMLNode head = LoadXML("<" + wrapper.NodeName() + " " + QnDeclaration + "/>");
  CopyAttributes(wrapper, head);
  return head.Xml();
}

bool SurveyExists(TServiceCall& call, const std::string& id) {
  if (!IsIntegerText(id)) return false;
  const std::optional<std::string> text = call.Store.File(SurveyFile(id));
  return text && !text->empty();
}

// The survey's entry in its project's list: the stored head, the attendees' records of the
// stored attendee document (or those the list had), none of their answers.
void ListInProject(TServiceCall& call, const std::string& id) {
  const TXMLNode survey = StoredDocument(call, SurveyFile(id));
  const std::string projectId = survey ? survey.GetAttribute("internaleventid") : std::string();
  if (!IsIntegerText(projectId) || !call.Store.HasObject({"qn:event", projectId})) return;
  TXMLNode package;
  const TXMLNode update = ProjectPackageUpdate(call, projectId, package);
  TXMLNode list = package.SelectSingleNode("qn:questionnaires");
  if (!list) list = AppendElement(package, "qn:questionnaires");
  EnsureQnSelection(list);
  const TXMLNode old =
      list.SelectSingleNode("qn:questionnaire[@eventquestionnaireid = " + XPathStringLiteral(id) + "]");
  const TXMLNode entry = LoadXML(Head(survey));
  if (const TXMLNode attendees = StoredDocument(call, AttendeesFile(id))) {
    for (const TXMLNode& record : attendees.SelectNodes("qn:questionnaireattendee")) {
      const TXMLNode copy = AppendNodeCopy(record, entry);
      copy.RemoveAttribute("responsexml");
    }
  } else if (old) {
    for (const TXMLNode& record : old.SelectNodes("qn:questionnaireattendee")) AppendNodeCopy(record, entry);
  }
  if (old)
    list.ReplaceChild(list.OwnerDocument().ImportNode(entry, true), old);
  else
    AppendNodeCopy(entry, list);
  call.Store.ApplyUpdate(update, call.UserId);
}

void RemoveFromProject(TServiceCall& call, const std::string& projectId, const std::string& id) {
  if (!IsIntegerText(projectId) || !call.Store.HasObject({"qn:event", projectId})) return;
  TXMLNode package;
  const TXMLNode update = ProjectPackageUpdate(call, projectId, package);
  const TXMLNode list = package.SelectSingleNode("qn:questionnaires");
  if (!list) return;
  for (const TXMLNode& entry : list.SelectNodes("qn:questionnaire[@eventquestionnaireid = " + XPathStringLiteral(id) + "]"))
    entry.Detach();
  call.Store.ApplyUpdate(update, call.UserId);
}

bool HasPackedText(const TXMLNode& wrapper) {
  for (TXMLNode child = wrapper.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_CDATA_SECTION || child.NodeType() == NODE_TEXT) return true;
  return false;
}

// The questionnaire packed into an update's wrapper (enciphered or not), parsed.
TXMLNode UnpackedQuestionnaire(const TXMLNode& wrapper) {
  std::string packed;
  for (TXMLNode child = wrapper.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_CDATA_SECTION || child.NodeType() == NODE_TEXT) packed += child.NodeValue();
  if (packed.empty()) throw ELocalServiceRefusal("The survey update carries no questionnaire.");
  TXMLNode content;
  try {
    content = LoadXML(ExpandString(DecryptText(packed, true), true));
  } catch (const std::exception&) {
    throw ELocalServiceRefusal("The survey update's questionnaire could not be unpacked.");
  }
  if (content.NodeName() != "eq:questionnaire")
    throw ELocalServiceRefusal("The survey update does not carry an eq:questionnaire.");
  return content;
}

// The stored wrapper: the update's attributes (no change markers) and the questionnaire.
std::string Stored(const TXMLNode& wrapper, const TXMLNode& content) {
  const TXMLNode stored = LoadXML(Head(wrapper));
  for (const char* marker : {"modified", "modifiedquestions", "includetemplate", "questionnairexml"})
    stored.RemoveAttribute(marker);
  stored.AppendChild(stored.OwnerDocument().ImportNode(content, true));
  return stored.Xml();
}

std::string SaveSurvey(TServiceCall& call, const TXMLNode& wrapper) {
  const TXMLNode content = UnpackedQuestionnaire(wrapper);
  std::string id = wrapper.GetAttribute("eventquestionnaireid");
  if (id.empty()) {
    id = NextId(call, LastSurveyIdFile);
    wrapper.SetAttribute("eventquestionnaireid", id);
  } else if (!SurveyExists(call, id)) {
    throw ELocalServiceRefusal("The survey does not exist.");
  }
  wrapper.SetAttribute("revisiondatetime", UTCText(call.Now()));
  call.Store.PutFile(SurveyFile(id), Stored(wrapper, content), call.UserId);
  ListInProject(call, id);
  return Head(StoredDocument(call, SurveyFile(id)));
}

std::string SaveAttendees(TServiceCall& call, const TXMLNode& attendees) {
  const std::string id = attendees.GetAttribute("eventquestionnaireid");
  if (!SurveyExists(call, id)) throw ELocalServiceRefusal("The attendees' survey does not exist.");
  const TXMLNode stored = LoadXML(attendees.Xml());
  EnsureQnSelection(stored);
  for (const TXMLNode& marked : stored.SelectNodes(".//*[@modified]")) marked.RemoveAttribute("modified");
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
  wrapper.RemoveAttribute("readonly");
  call.Store.PutFile(TemplateFile(id), Stored(wrapper, content), call.UserId);
  return Head(StoredDocument(call, TemplateFile(id)));
}

// <qn:deletequestionnaire eventquestionnaireid="..."/>: the survey, its attendees and answers go,
// and so does its entry in the project's list.
void DeleteSurvey(TServiceCall& call, const TXMLNode& request) {
  const std::string id = request.GetAttribute("eventquestionnaireid");
  const TXMLNode survey = SurveyExists(call, id) ? StoredDocument(call, SurveyFile(id)) : TXMLNode();
  if (!survey) throw ELocalServiceRefusal("The survey does not exist; it may have been deleted.");
  call.Store.PutFile(SurveyFile(id), "", call.UserId);
  call.Store.PutFile(AttendeesFile(id), "", call.UserId);
  RemoveFromProject(call, survey.GetAttribute("internaleventid"), id);
}

// <qn:update> of surveys, attendee documents, templates and survey deletions; other updates pass
// on.
TServiceAnswer Update(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  std::vector<TXMLNode> items;
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    const std::string name = child.NodeName();
    if (name != "qn:questionnaire" && name != "qn:questionnaireattendees" && name != "qn:questionnairetemplate" &&
        name != "qn:deletequestionnaire")
      return {};
    // Surveys and templates travel with their packed questionnaire; a bare head is not this module's.
    if (name != "qn:questionnaireattendees" && name != "qn:deletequestionnaire" && !HasPackedText(child)) return {};
    items.push_back(child);
  }
  if (items.empty()) return {};
  EnsureSeeded(call);
  std::string objects;
  call.Store.Transaction([&] {
    for (const TXMLNode& item : items) {
      const std::string name = item.NodeName();
      if (name == "qn:questionnaire")
        objects += SaveSurvey(call, item);
      else if (name == "qn:questionnaireattendees")
        objects += SaveAttendees(call, item);
      else if (name == "qn:deletequestionnaire")
        DeleteSurvey(call, item);
      else
        objects += SaveTemplate(call, item);
    }
  });
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\">" + objects + "</qn:update>", {}};
}

TServiceAnswer GetQuestionnaire(TServiceCall& call) {
  EnsureSeeded(call);
  const std::string id = ParseRequest(call).GetAttribute("eventquestionnaireid");
  const TXMLNode survey = IsIntegerText(id) ? StoredDocument(call, SurveyFile(id)) : TXMLNode();
  if (!survey) return {true, {}, "The survey does not exist."};
  return {true, survey.Xml(), {}};
}

TServiceAnswer QuestionnaireTemplate(TServiceCall& call) {
  EnsureSeeded(call);
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("eventquestionnairetemplateid");
  const TXMLNode stored = IsIntegerText(id) ? StoredDocument(call, TemplateFile(id)) : TXMLNode();
  if (request.GetAttribute("includetemplate") == "true") {
    if (!stored) return {true, {}, "The survey template does not exist."};
    return {true, stored.Xml(), {}};
  }
  if (!stored) return {true, std::string("<qn:questionnairetemplates ") + QnDeclaration + "/>", {}};
  return {true, Head(stored), {}};
}

TServiceAnswer QuestionnaireAttendees(TServiceCall& call) {
  EnsureSeeded(call);
  const std::string id = ParseRequest(call).GetAttribute("eventquestionnaireid");
  if (!SurveyExists(call, id)) return {true, {}, "The survey does not exist."};
  if (const TXMLNode stored = StoredDocument(call, AttendeesFile(id))) return {true, stored.Xml(), {}};
  return {true, std::string("<qn:questionnaireattendees ") + QnDeclaration + " eventquestionnaireid=\"" + id + "\"/>",
          {}};
}

TServiceAnswer Publish(TServiceCall& call) {
  EnsureSeeded(call);
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("eventquestionnaireid");
  const std::string state = request.GetAttribute("publishtypeid");
  const TXMLNode survey = IsIntegerText(id) ? StoredDocument(call, SurveyFile(id)) : TXMLNode();
  if (!survey) return {true, {}, "The survey does not exist."};
  if (state != "0" && state != "1" && state != "2") return {true, {}, "The publish state is not known."};
  survey.SetAttribute("publishtypeid", state);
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

}  // namespace

TServiceModule QuestionnairesModule() {
  return {
      "questionnaires",
      {},
      {},
      {},
      {
          {"update", Update},
          {"getquestionnaire", GetQuestionnaire},
          {"questionnairetemplate", QuestionnaireTemplate},
          {"questionnaireattendees", QuestionnaireAttendees},
          {"publishquestionnaire", Publish},
      },
  };
}
