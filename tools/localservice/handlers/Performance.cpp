// Supplier performance: the scorecards, each kept whole with its attendees, subjects, schema,
// weights, sessions, evaluations and trigger templates; the subdomain's calculated metrics and
// the report list. The dashboard and the two scorecard lists are made from the stored
// scorecards (the lists carry each scorecard without its children, received="0"); a scorecard
// or session asked for by id comes whole (received="1"). Saving gives new objects ids and drops
// those flagged isdeleted, and the items without a key of their own (weights, metric uses,
// recipients) alike; deleting a scorecard takes its sessions and evaluations with it.

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* Scorecard = "qn:scorecard";
constexpr const char* Session = "qn:scorecardsession";
constexpr const char* Reports = "qn:scorecardreports";

// Items the client deletes by flag that have no key of their own: the store keeps them as
// content of their scorecard, so a flagged one is left out of the update.
constexpr const char* KeylessItems[] = {"qn:scorecardfieldweight", "qn:scorecardsubjectweight", "qn:scorecardmetric",
                                        "qn:triggeralertactionpermissionconst"};

std::string EmptyElement(const std::string& name) { return "<" + name + " " + QnDeclaration + "/>"; }

std::vector<TXMLNode> StoredScorecards(TLocalStore& store) {
  std::vector<TXMLNode> scorecards;
  for (const TStoreKey& key : store.Objects(Scorecard))
    if (TXMLNode scorecard = StoredObject(store, key)) scorecards.push_back(scorecard);
  return scorecards;
}

TXMLNode ChildOf(const TXMLNode& node, const std::string& name) {
  for (const TXMLNode& child : ChildElements(node))
    if (child.NodeName() == name) return child;
  return {};
}

std::vector<TXMLNode> ItemsOf(const TXMLNode& node, const std::string& list, const std::string& item) {
  std::vector<TXMLNode> items;
  if (const TXMLNode parent = ChildOf(node, list))
    for (const TXMLNode& child : ChildElements(parent))
      if (child.NodeName() == item) items.push_back(child);
  return items;
}

// The attendee of the scorecard that is the user, not deleted; a null node when none is.
TXMLNode AttendeeOfUser(const TXMLNode& scorecard, const std::string& userId) {
  for (const TXMLNode& attendee : ItemsOf(scorecard, "qn:scorecardattendees", "qn:scorecardattendee"))
    if (!userId.empty() && attendee.GetAttribute("userid") == userId && !IsTrueFlag(attendee.GetAttribute("isdeleted")))
      return attendee;
  return {};
}

// The scorecard's own attributes, without its children.
void AppendShallow(const TXMLNode& list, const TXMLNode& scorecard) {
  const TXMLNode copy = list.OwnerDocument().ImportNode(scorecard, false);
  copy.SetAttribute("received", "0");
  list.AppendChild(copy);
}

std::string ScorecardList(TServiceCall& call, const std::string& name, bool mine) {
  const TXMLNode list = LoadXML(EmptyElement(name));
  list.SetAttribute("received", "1");
  for (const TXMLNode& scorecard : StoredScorecards(call.Store))
    if (!mine || AttendeeOfUser(scorecard, call.UserId)) AppendShallow(list, scorecard);
  return list.Xml();
}

// 0 future, 1 open, 2 closed, as the client computes it, against the service's clock.
int SessionState(const TXMLNode& session, const std::string& now) {
  const std::string start = session.GetAttribute("evaluationstarttime");
  const std::string end = session.GetAttribute("evaluationendtime");
  if (!start.empty() && start <= now && !end.empty() && end >= now) return 1;
  if (!start.empty() && start > now) return 0;
  return 2;
}

// The summaries of the user's sessions and their evaluators' progress, with the two lists not
// yet sent.
std::string Dashboard(TServiceCall& call) {
  const TXMLNode dashboard = LoadXML(EmptyElement("qn:scorecarddashboard"));
  const TXMLNode doc = dashboard;
  const auto append = [&](const TXMLNode& parent, const char* name) {
    const TXMLNode child = parent.OwnerDocument().CreateElement(name, "quarnel-node-2.2");
    parent.AppendChild(child);
    return child;
  };
  append(doc, "qn:myscorecards").SetAttribute("received", "0");
  append(doc, "qn:allscorecards").SetAttribute("received", "0");
  const TXMLNode statistics = append(doc, "qn:scorecardstatistics");
  const TXMLNode lists[] = {append(doc, "qn:myscorecardfuturesessions"), append(doc, "qn:myscorecardopensessions"),
                            append(doc, "qn:myscorecardclosedsessions")};
  const char* itemNames[] = {"qn:scorecardfuturesession", "qn:scorecardopensession", "qn:scorecardclosedsession"};
  const TXMLNode progress = append(doc, "qn:scorecardevaluationstatusstatistics");
  const std::string now = DateTimeToISO(call.Now());
  int all = 0, mine = 0, counts[3] = {0, 0, 0};
  for (const TXMLNode& scorecard : StoredScorecards(call.Store)) {
    ++all;
    if (!AttendeeOfUser(scorecard, call.UserId)) continue;
    ++mine;
    for (const TXMLNode& session : ItemsOf(scorecard, "qn:scorecardsessions", "qn:scorecardsession")) {
      if (IsTrueFlag(session.GetAttribute("isdeleted"))) continue;
      const int state = SessionState(session, now);
      ++counts[state];
      const TXMLNode summary = append(lists[state], itemNames[state]);
      for (const char* attribute : {"scorecardsessionid", "scorecardid", "name", "evaluationstarttime", "evaluationendtime"})
        summary.SetAttribute(attribute, session.GetAttribute(attribute));
      summary.SetAttribute("scorecardname", scorecard.GetAttribute("name"));
      int submitted = 0, saved = 0, evaluators = 0;
      for (const TXMLNode& attendee : ItemsOf(scorecard, "qn:scorecardattendees", "qn:scorecardattendee")) {
        if (IsTrueFlag(attendee.GetAttribute("isdeleted"))) continue;
        ++evaluators;
        for (const TXMLNode& record : ItemsOf(session, "qn:scorecardsessionattendees", "qn:scorecardsessionattendee")) {
          if (record.GetAttribute("scorecardattendeeid") != attendee.GetAttribute("scorecardattendeeid")) continue;
          if (IsTrueFlag(record.GetAttribute("isevaluationsubmitted")))
            ++submitted;
          else if (!record.GetAttribute("evaluationlastsavetime").empty())
            ++saved;
        }
      }
      const TXMLNode statistic = append(progress, "qn:scorecardevaluationstatusstatistic");
      statistic.SetAttribute("scorecardsessionid", session.GetAttribute("scorecardsessionid"));
      statistic.SetAttribute("sessionname", session.GetAttribute("name"));
      statistic.SetAttribute("notstarted", IntToStr(evaluators - submitted - saved));
      statistic.SetAttribute("notsubmitted", IntToStr(saved));
      statistic.SetAttribute("submitted", IntToStr(submitted));
    }
  }
  statistics.SetAttribute("scorecardcount", IntToStr(all));
  statistics.SetAttribute("myscorecardcount", IntToStr(mine));
  statistics.SetAttribute("futuresessioncount", IntToStr(counts[0]));
  statistics.SetAttribute("opensessioncount", IntToStr(counts[1]));
  statistics.SetAttribute("closedsessioncount", IntToStr(counts[2]));
  return dashboard.Xml();
}

std::string Whole(const TXMLNode& node) {
  if (!node) return {};
  node.SetAttribute("received", "1");
  return node.Xml();
}

// The stored session of that id, wherever its scorecard is.
TXMLNode FindSession(TLocalStore& store, const std::string& id) {
  if (id.empty()) return {};
  for (const TXMLNode& scorecard : StoredScorecards(store))
    for (const TXMLNode& session : ItemsOf(scorecard, "qn:scorecardsessions", "qn:scorecardsession"))
      if (session.GetAttribute("scorecardsessionid") == id) return session;
  return {};
}

std::string Evaluations(TLocalStore& store, const TXMLNode& request) {
  const std::string sessionId = request.GetAttribute("scorecardsessionid");
  if (const TXMLNode session = FindSession(store, sessionId))
    if (const TXMLNode evaluations = ChildOf(session, "qn:scorecardevaluations")) {
      evaluations.SetAttribute("includeallevaluationdata", request.GetAttribute("includeallevaluationdata"));
      return evaluations.Xml();
    }
  const TXMLNode empty = LoadXML(EmptyElement("qn:scorecardevaluations"));
  empty.SetAttribute("scorecardsessionid", sessionId);
  return empty.Xml();
}

// The addresses of the service's evaluation pages; the two patterns take the session and
// attendee ids and two numbers.
std::string Addresses(TServiceCall& call, const TXMLNode& request) {
  const std::string base = ServiceAddress(call) + "/scorecards/";
  const TXMLNode urls = LoadXML(EmptyElement("qn:scorecardurls"));
  urls.SetAttribute("cobrand", request.GetAttribute("cobrand"));
  urls.SetAttribute("loginurl", base + "login.asp");
  urls.SetAttribute("logouturl", base + "logout.asp");
  urls.SetAttribute("previewurl", base + "preview.asp");
  urls.SetAttribute("editevaluationurl", base + "evaluation.asp?sessionid=%s&attendeeid=%s&subject=%d&page=%d");
  urls.SetAttribute("viewevaluationurl", base + "evaluation.asp?sessionid=%s&attendeeid=%s&subject=%d&page=%d&readonly=1");
  return urls.Xml();
}

std::string ReportList(TServiceCall& call, const TXMLNode& request) {
  TXMLNode reports = StoredObject(call.Store, {Reports, ""});
  if (!reports) reports = LoadXML(EmptyElement(Reports));
  reports.SetAttribute("cobrand", request.GetAttribute("cobrand"));
  for (const TXMLNode& report : ChildElements(reports))
    if (report.GetAttribute("baseurl").empty()) report.SetAttribute("baseurl", ServiceAddress(call) + "/scorecards/");
  return reports.Xml();
}

// The scorecards that use an input metric (a live field of that definition in their schema) or
// a calculated one (a live metric use of that definition).
std::string MetricScorecards(TServiceCall& call, const TXMLNode& request) {
  const std::string fieldDefinition = request.GetAttribute("schemafielddefinitionid");
  const std::string calculated = request.GetAttribute("scorecardmetricid");
  const TXMLNode answer = LoadXML(EmptyElement("qn:scorecardmetricscorecards"));
  answer.SetAttribute("schemafielddefinitionid", fieldDefinition);
  answer.SetAttribute("scorecardmetricid", calculated);
  for (const TXMLNode& scorecard : StoredScorecards(call.Store)) {
    bool uses = false;
    if (!calculated.empty())
      for (const TXMLNode& metric : ItemsOf(scorecard, "qn:scorecardmetrics", "qn:scorecardmetric"))
        uses = uses || (metric.GetAttribute("scorecardmetricdefinitionid") == calculated &&
                        !IsTrueFlag(metric.GetAttribute("isdeleted")));
    if (!fieldDefinition.empty())
      for (const TXMLNode& field : scorecard.SelectNodes(".//*[local-name()='schemafield']"))
        uses = uses || (field.GetAttribute("schemafielddefinitionid") == fieldDefinition &&
                        !IsTrueFlag(field.GetAttribute("isdeleted")));
    if (uses) AppendShallow(answer, scorecard);
  }
  return answer.Xml();
}

TServiceAnswer RequestPerformanceObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  std::string answer;
  if (name == "qn:scorecarddashboard")
    answer = Dashboard(call);
  else if (name == "qn:myscorecards")
    answer = ScorecardList(call, name, true);
  else if (name == "qn:allscorecards")
    answer = ScorecardList(call, name, false);
  else if (name == Scorecard)
    answer = Whole(StoredObject(call.Store, {Scorecard, object.GetAttribute("scorecardid")}));
  else if (name == Session)
    answer = Whole(FindSession(call.Store, object.GetAttribute("scorecardsessionid")));
  else if (name == "qn:scorecardevaluations")
    answer = Evaluations(call.Store, object);
  else if (name == "qn:scorecardurls")
    answer = Addresses(call, object);
  else if (name == Reports)
    answer = ReportList(call, object);
  else if (name == "qn:scorecardmetricscorecards")
    answer = MetricScorecards(call, object);
  else
    return {};  // the metric definitions: the data-object road answers from the store
  return {true, PackedObjectAnswer(answer), {}};
}

void DropFlaggedKeylessItems(const TXMLNode& root) {
  std::vector<TXMLNode> dropped;
  for (const char* item : KeylessItems)
    for (const TXMLNode& node : root.SelectNodes(std::string(".//*[local-name()='") + (item + 3) + "']"))
      if (node.NamespaceURI() == "quarnel-node-2.2" && IsTrueFlag(node.GetAttribute("isdeleted"))) dropped.push_back(node);
  for (const TXMLNode& node : dropped)
    if (TXMLNode parent = node.ParentNode()) parent.RemoveChild(node);
}

// A scorecard, a session, a session's evaluations or the metric definitions, stored in one
// transaction and answered as a later request would be.
TServiceAnswer UpdatePerformanceObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  if (name != Scorecard && name != Session && name != "qn:scorecardevaluations" &&
      name != "qn:scorecardmetricdefinitions")
    return {};
  std::string answer;
  call.Store.Transaction([&] {
    DropFlaggedKeylessItems(object);
    if (name == "qn:scorecardevaluations") {
      // The evaluations travel on their own: they join their session's list.
      const std::string sessionId = object.GetAttribute("scorecardsessionid");
      const TXMLNode session = FindSession(call.Store, sessionId);
      if (!session) throw ELocalServiceRefusal("The scorecard session " + sessionId + " does not exist.");
      const TXMLNode update = session.OwnerDocument().ImportNode(session, false);
      update.AppendChild(update.OwnerDocument().ImportNode(object, true));
      call.Store.ApplyUpdate(update, call.UserId);
      answer = Evaluations(call.Store, object);
      return;
    }
    const bool deleting = IsTrueFlag(object.GetAttribute("isdeleted"));
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(object, call.UserId);
    if (deleting) {
      // Gone with everything inside it: the answer is what was deleted, without change marks.
      for (const TXMLNode& marked : object.SelectNodes("descendant-or-self::*[@modified]")) marked.RemoveAttribute("modified");
      answer = object.Xml();
      return;
    }
    if (touched.empty()) return;
    if (name == Session)
      answer = Whole(FindSession(call.Store, touched.front().Id));
    else if (TXMLNode stored = StoredObject(call.Store, touched.front()))
      answer = name == Scorecard ? Whole(stored) : stored.Xml();
  });
  return {true, PackedObjectAnswer(answer), {}};
}

}  // namespace

TServiceModule PerformanceModule() {
  return {
      "performance",
      {
          {Scorecard, "scorecardid"},
          {"qn:scorecardattendee", "scorecardattendeeid"},
          {"qn:scorecardsubject", "scorecardsubjectid"},
          {Session, "scorecardsessionid"},
          {"qn:scorecardsessionattendee", "scorecardsessionattendeeid"},
          {"qn:scorecardevaluation", "scorecardevaluationid"},
          {"qn:scheduledtriggertemplate", "triggertemplateid"},
          {"qn:changetriggertemplate", "triggertemplateid"},
          {"qn:triggeralertaction", "triggeralertactionid"},
          {"qn:scheduledtriggertimetemplate", "scheduledtriggertimetemplateid"},
          {"qn:scorecardmetricdefinitions", ""},
          {"qn:scorecardmetricdefinition", "scorecardmetricdefinitionid"},
          {"qn:scorecardmetricdefinitionrule", "scorecardmetricdefinitionruleid"},
          {Reports, ""},
      },
      {},
      {"scorecard-8001", "scorecard-8002", "scorecardmetricdefinitions", "scorecardreports"},
      {
          {"requestdataobject", RequestPerformanceObject},
          {"updatedataobject", UpdatePerformanceObject},
      },
      {"qn:scorecard", "qn:scorecardattendee", "qn:scorecardsubject", "qn:scorecardsession", "qn:scorecardsessionattendee",
       "qn:scorecardevaluation", "qn:scheduledtriggertemplate", "qn:changetriggertemplate",
       "qn:scheduledtriggertimetemplate", "qn:scorecardmetricdefinition", "qn:scorecardmetricdefinitionrule"},
  };
}
