/*
 * Builds the request fragment for each exchange about surveys, templates and attendee documents,
 * sends it and checks the answer before handing it out. Read requests are put together by Request
 * and their reply text goes through ParseReply, while saves pass through UpdatedItem, which
 * insists on the expected item name. Saves work on reparsed copies, so the cleaning done for
 * sending does not touch the tree the caller holds. The survey and template saves write the saved
 * id back into the caller's wrapper once the reply has been accepted.
 */
#include "client/questionnaires/UnitQuestionnaireRequests.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

// An attribute with an empty value is left out, so callers pass "" to omit one:
// eventquestionnaireid "7" with includexml "" yields a request carrying eventquestionnaireid
// alone. Values are escaped here, but the element name goes in as given.
std::string Request(const char* element, std::initializer_list<std::pair<const char*, std::string>> attributes) {
  std::string xml = std::string("<") + element + " xmlns:qn=\"quarnel-node-2.2\"";
  for (const auto& [name, value] : attributes)
    if (!value.empty()) xml += std::string(" ") + name + "=\"" + QuarnelEscapeAttribute(value) + "\"";
  return xml + "/>";
}

[[noreturn]] void NoQuestionnaire() {
  throw EQuestionnaireError(Translate("TQuestionnaireDocument", SErrorNoQuestionnaire));
}

// The reply's wrapper of that name with its eq:questionnaire, as a document of its own.
TXMLNode WrapperWithContent(const TXMLNode& reply, const char* wrapperName) {
  // The name is compared with its prefix, so a reply of another kind ends in the same error as a
  // reply with no root.
  if (!reply || reply.NodeName() != wrapperName) NoQuestionnaire();
  const TXMLNode wrapper = LoadQuestionnaireXML(reply.Xml());
  wrapper.RemoveAttribute("questionnairexml");
  if (!wrapper.SelectSingleNode("eq:questionnaire")) NoQuestionnaire();
  return wrapper;
}

// Raises on a missing or differently named item, so the save functions can read the result without
// testing it.
TXMLNode UpdatedItem(TQuarnelServer& server, const std::string& fragment, const char* expected) {
  const TXMLNode item = server.SendUpdateForItem(fragment);
  if (!item || item.NodeName() != expected)
    throw EQuestionnaireError(Translate("TQuarnelServer", SErrorInvalidXML));
  EnsureQuestionnaireSelection(item);
  return item;
}

}  // namespace

TXMLNode RequestQuestionnaire(TQuarnelServer& server, const std::string& eventQuestionnaireId) {
  const std::string reply =
      server.SendRequest(Request("qn:getquestionnaire", {{"eventquestionnaireid", eventQuestionnaireId}}));
  return WrapperWithContent(server.ParseReply(reply), "qn:questionnaire");
}

TXMLNode RequestQuestionnaireTemplate(TQuarnelServer& server, const std::string& templateId) {
  const std::string reply = server.SendRequest(Request(
      "qn:questionnairetemplate", {{"eventquestionnairetemplateid", templateId}, {"includetemplate", "true"}}));
  return WrapperWithContent(server.ParseReply(reply), "qn:questionnairetemplate");
}

TXMLNode RequestQuestionnaireTemplateHead(TQuarnelServer& server, const std::string& templateId) {
  const std::string reply = server.SendRequest(Request(
      "qn:questionnairetemplate", {{"eventquestionnairetemplateid", templateId}, {"includetemplate", "false"}}));
  const TXMLNode root = server.ParseReply(reply);
  // An empty reply is a valid answer here, not an error, so the caller must test the node it gets.
  if (!root) return {};
  if (root.NodeName() == "qn:questionnairetemplate") return LoadQuestionnaireXML(root.Xml());
  // The template may also stand one level below the root; the first match is taken and deeper
  // levels are not searched.
  for (TXMLNode child = root.FirstChild(); child; child = child.NextSibling())
    if (child.NodeName() == "qn:questionnairetemplate") return LoadQuestionnaireXML(child.Xml());
  return {};
}

TXMLNode RequestQuestionnaireAttendees(TQuarnelServer& server, const std::string& eventQuestionnaireId,
                                       bool includeXml) {
  // False becomes "", which Request drops, so includexml is sent with the value true or not at
  // all.
  const std::string reply = server.SendRequest(Request(
      "qn:questionnaireattendees",
      {{"eventquestionnaireid", eventQuestionnaireId}, {"includexml", includeXml ? "true" : ""}}));
  const TXMLNode root = server.ParseReply(reply);
  if (!root || root.NodeName() != "qn:questionnaireattendees")
    throw EQuestionnaireError(Translate("TQuarnelServer", SErrorInvalidXML));
  return LoadQuestionnaireXML(root.Xml());
}

namespace {

// What only the open editor uses (the table's selected cell and page focus) stays out of the
// saved copy.
void RemoveEditingMarks(const TXMLNode& questionnaire) {
  // Attributes are removed in place, so this must be given a copy; on the caller's own tree the
  // open editor would lose its selected cell.
  EnsureQuestionnaireSelection(questionnaire);
  for (const TXMLNode& table : questionnaire.SelectNodes(".//eq:table"))
    for (const char* mark : {"selectedrow", "selectedcol", "focused"}) table.RemoveAttribute(mark);
}

}  // namespace

TXMLNode SaveQuestionnaire(TQuarnelServer& server, const TXMLNode& wrapper, bool modifiedQuestions) {
  const TXMLNode questionnaire = LoadQuestionnaireXML(QuestionnaireRoot(wrapper).Xml());
  RemoveEditingMarks(questionnaire);
  const TXMLNode head = LoadXML("<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\"/>");
  CopyAttributes(wrapper, head);
  head.RemoveAttribute("questionnairexml");
  // Set after CopyAttributes, so that this save's flag replaces an older one copied from the
  // wrapper.
  head.SetAttribute("modifiedquestions", modifiedQuestions ? "1" : "0");
  AppendPackedCData(head, questionnaire.Xml());
  const TXMLNode saved = UpdatedItem(server, head.Xml(), "qn:questionnaire");
  const std::string id = saved.GetAttribute("eventquestionnaireid");
  // Tested before the wrapper is touched: a reply without an id leaves the wrapper's old id and
  // flag standing.
  if (id.empty())
    throw EQuestionnaireError(Translate("TQuarnelServer", SErrorInvalidXML));
  wrapper.SetAttribute("eventquestionnaireid", id);
  wrapper.SetAttribute("modifiedquestions", modifiedQuestions ? "1" : "0");
  return saved;
}

TXMLNode SaveQuestionnaireAttendees(TQuarnelServer& server, const TXMLNode& attendees,
                                    const std::string& eventQuestionnaireId) {
  const TXMLNode copy = LoadQuestionnaireXML(attendees.Xml());
  copy.SetAttribute("eventquestionnaireid", eventQuestionnaireId);
  return UpdatedItem(server, copy.Xml(), "qn:questionnaireattendees");
}

TXMLNode SaveQuestionnaireTemplate(TQuarnelServer& server, const TXMLNode& wrapper) {
  const TXMLNode content = LoadQuestionnaireXML(QuestionnaireRoot(wrapper).Xml());
  // Both removals act on the reparsed content, so deleted elements and weights remain in the
  // caller's wrapper.
  RemoveDeletedAndWeights(content);
  RemoveEditingMarks(content);
  const TXMLNode head = LoadXML("<qn:questionnairetemplate xmlns:qn=\"quarnel-node-2.2\"/>");
  CopyAttributes(wrapper, head);
  // CopyAttributes has just brought these two over from the wrapper, so they can go only after it.
  head.RemoveAttribute("includetemplate");
  head.RemoveAttribute("readonly");
  AppendPackedCData(head, content.Xml());
  const TXMLNode saved = UpdatedItem(server, head.Xml(), "qn:questionnairetemplate");
  const std::string id = saved.GetAttribute("eventquestionnairetemplateid");
  // Unlike in the survey save, a reply without an id is accepted, and the wrapper then keeps the
  // id it had.
  if (!id.empty()) wrapper.SetAttribute("eventquestionnairetemplateid", id);
  return saved;
}

TXMLNode PublishQuestionnaire(TQuarnelServer& server, const std::string& eventQuestionnaireId, int publishTypeId) {
  const std::string reply = server.SendRequest(Request(
      "qn:publishquestionnaire",
      {{"eventquestionnaireid", eventQuestionnaireId}, {"publishtypeid", IntToStr(publishTypeId)}}));
  const TXMLNode root = server.ParseReply(reply);
  // The survey must be the root of the reply; its children are not searched as they are for a
  // template head.
  if (!root || root.NodeName() != "qn:questionnaire")
    throw EQuestionnaireError(Translate("TQuarnelServer", SErrorInvalidXML));
  root.RemoveAttribute("questionnairexml");
  return LoadQuestionnaireXML(root.Xml());
}
