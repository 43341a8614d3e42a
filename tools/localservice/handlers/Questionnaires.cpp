// Surveys and survey templates: a survey of a project, its attendee document and a template of
// the document library, each kept whole as the client sent it (the questionnaire unpacked), so
// that what a client saves comes back to the next one. The templates' heads stay the library's.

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
    SeedOne(call, "questionnairetemplate-9001", TemplateFile("9001"), "qn:questionnairetemplate");
    call.Store.PutFile(LastSurveyIdFile, "5", "42");
    call.Store.PutFile(LastTemplateIdFile, "9001", "42");
    call.Store.MarkSeeded(SeedPart);
  });
}

TXMLNode StoredDocument(TServiceCall& call, const std::string& file) {
  const std::optional<std::string> text = call.Store.File(file);
  if (!text) return {};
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
  } else if (!IsIntegerText(id) || !call.Store.File(SurveyFile(id))) {
    throw ELocalServiceRefusal("The survey does not exist.");
  }
  call.Store.PutFile(SurveyFile(id), Stored(wrapper, content), call.UserId);
  return Head(StoredDocument(call, SurveyFile(id)));
}

std::string SaveAttendees(TServiceCall& call, const TXMLNode& attendees) {
  const std::string id = attendees.GetAttribute("eventquestionnaireid");
  if (!IsIntegerText(id) || !call.Store.File(SurveyFile(id)))
    throw ELocalServiceRefusal("The attendees' survey does not exist.");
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

// <qn:update> of surveys, attendee documents and templates; other updates pass on.
TServiceAnswer Update(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  std::vector<TXMLNode> items;
  for (TXMLNode child = request.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT) continue;
    const std::string name = child.NodeName();
    if (name != "qn:questionnaire" && name != "qn:questionnaireattendees" && name != "qn:questionnairetemplate")
      return {};
    // Surveys and templates travel with their packed questionnaire; a bare head is not this module's.
    if (name != "qn:questionnaireattendees" && !HasPackedText(child)) return {};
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
  if (!IsIntegerText(id) || !call.Store.File(SurveyFile(id))) return {true, {}, "The survey does not exist."};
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
  call.Store.PutFile(SurveyFile(id), survey.Xml(), call.UserId);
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
