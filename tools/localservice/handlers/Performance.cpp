// Supplier performance: the scorecards, each kept whole with its attendees, subjects, schema,
// weights, sessions, evaluations and trigger templates; the subdomain's calculated metrics and
// the report list. The dashboard and the two scorecard lists are made from the stored
// scorecards (the lists carry each scorecard without its children, received="0"); a scorecard
// or session asked for by id comes whole (received="1"). Saving gives new objects ids and drops
// those flagged isdeleted, and the items without a key of their own (weights, metric uses,
// recipients) alike; deleting a scorecard takes its sessions and evaluations with it.

#include <algorithm>
#include <climits>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// These element names double as object types: a store key pairs one of them with an id, as in
// {Scorecard, scorecardId}, and the same text is compared with NodeName. They therefore have to
// keep the qn: prefix.
constexpr const char* Scorecard = "qn:scorecard";
constexpr const char* Session = "qn:scorecardsession";
constexpr const char* Reports = "qn:scorecardreports";
constexpr const char* SessionAttendee = "qn:scorecardsessionattendee";

// Items the client deletes by flag that have no key of their own: the store keeps them as
// content of their scorecard, so a flagged one is left out of the update.
constexpr const char* KeylessItems[] = {"qn:scorecardfieldweight", "qn:scorecardsubjectweight", "qn:scorecardmetric",
                                        "qn:triggeralertactionpermissionconst",
                                        "qn:scorecardtriggeralertactionevaluationstatus"};

// The name is put into the markup unescaped, so it has to be a valid element name with the qn:
// prefix. The result is text; callers parse it with LoadXML to get a document of their own to
// fill.
std::string EmptyElement(const std::string& name) { return "<" + name + " " + QnDeclaration + "/>"; }

// Reads the scorecards one by one from their keys on every call, and a key that yields no object
// is skipped. The lookups by session id below are linear scans over this result, since sessions
// are reached through their scorecard.
std::vector<TXMLNode> StoredScorecards(TLocalStore& store) {
  std::vector<TXMLNode> scorecards;
  for (const TStoreKey& key : store.Objects(Scorecard))
    if (TXMLNode scorecard = StoredObject(store, key)) scorecards.push_back(scorecard);
  return scorecards;
}

// Looks at direct children only and returns the first one with the name, or a null node. The
// comparison is with the prefixed name, so qn:schema is found and a bare schema is not.
TXMLNode ChildOf(const TXMLNode& node, const std::string& name) {
  for (const TXMLNode& child : ChildElements(node))
    if (child.NodeName() == name) return child;
  return {};
}

// Steps through the two levels the documents use everywhere: a list element under the node, then
// the items in it. A missing list gives an empty vector, so callers can loop without a check.
// Items flagged isdeleted are included; leaving them out is up to the caller.
std::vector<TXMLNode> ItemsOf(const TXMLNode& node, const std::string& list, const std::string& item) {
  std::vector<TXMLNode> items;
  if (const TXMLNode parent = ChildOf(node, list))
    for (const TXMLNode& child : ChildElements(parent))
      if (child.NodeName() == item) items.push_back(child);
  return items;
}

// The attendee of the scorecard that is the user, not deleted; a null node when none is.
TXMLNode AttendeeOfUser(const TXMLNode& scorecard, const std::string& userId) {
  // The test for an empty user comes first because an attendee entry without a userid would
  // otherwise match a call that has no user.
  for (const TXMLNode& attendee : ItemsOf(scorecard, "qn:scorecardattendees", "qn:scorecardattendee"))
    if (!userId.empty() && attendee.GetAttribute("userid") == userId && !IsTrueFlag(attendee.GetAttribute("isdeleted")))
      return attendee;
  return {};
}

// The scorecard's own attributes, without its children.
void AppendShallow(const TXMLNode& list, const TXMLNode& scorecard) {
  // A node belongs to the document it was made in, so it has to be imported before it can be
  // appended to the list. The false argument copies the element with its attributes but without
  // child nodes.
  const TXMLNode copy = list.OwnerDocument().ImportNode(scorecard, false);
  copy.SetAttribute("received", "0");
  list.AppendChild(copy);
}

// The list itself is marked received="1" because it is complete, while AppendShallow marks its
// entries "0" since their content is left out. With mine set, a scorecard is listed when the user
// is one of its undeleted attendees; otherwise the user plays no part.
std::string ScorecardList(TServiceCall& call, const std::string& name, bool mine) {
  const TXMLNode list = LoadXML(EmptyElement(name));
  list.SetAttribute("received", "1");
  for (const TXMLNode& scorecard : StoredScorecards(call.Store))
    if (!mine || AttendeeOfUser(scorecard, call.UserId)) AppendShallow(list, scorecard);
  return list.Xml();
}

// 0 future, 1 open, 2 closed, as the client computes it, against the service's clock.
int SessionState(const TXMLNode& session, const std::string& now) {
  // The times are compared as text, which gives the right order as long as both sides use the same
  // ISO layout. Both ends count as open: with a start of 08:00 and an end of 18:00, a clock at
  // 18:00 gives 1 and at 18:01 gives 2. A session without a start is closed, and so is one that
  // has started but has no end.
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
  // Creates the child in the parent's document and attaches it at once, so the order of the calls
  // is the order of the elements in the answer. The namespace is passed explicitly because
  // creating an element does not take it over from the parent.
  const auto append = [&](const TXMLNode& parent, const char* name) {
    const TXMLNode child = parent.OwnerDocument().CreateElement(name, "quarnel-node-2.2");
    parent.AppendChild(child);
    return child;
  };
  append(doc, "qn:myscorecards").SetAttribute("received", "0");
  append(doc, "qn:allscorecards").SetAttribute("received", "0");
  // Created here to hold its place ahead of the session lists; its counts are set after the loop,
  // when they are known.
  const TXMLNode statistics = append(doc, "qn:scorecardstatistics");
  // SessionState's result is the index into this array, into itemNames and into counts, so the
  // three must keep the order future, open, closed. A braced initializer runs from left to right,
  // which also fixes the order of the lists in the document.
  const TXMLNode lists[] = {append(doc, "qn:myscorecardfuturesessions"), append(doc, "qn:myscorecardopensessions"),
                            append(doc, "qn:myscorecardclosedsessions")};
  const char* itemNames[] = {"qn:scorecardfuturesession", "qn:scorecardopensession", "qn:scorecardclosedsession"};
  const TXMLNode progress = append(doc, "qn:scorecardevaluationstatusstatistics");
  // The clock is read once, so that the sessions are all judged against the same moment and none
  // falls between two states during the loop.
  const std::string now = DateTimeToISO(call.Now());
  // The count in all covers every stored scorecard. The count in mine, the session counts and the
  // progress entries cover those where the user is an undeleted attendee, because the loop moves
  // on before reaching them for the others.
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
      // Counting starts from the scorecard's live attendees and not from the session's records. An
      // attendee without a record therefore still counts as an evaluator, and a record left by a
      // deleted attendee is ignored.
      int submitted = 0, saved = 0, evaluators = 0;
      for (const TXMLNode& attendee : ItemsOf(scorecard, "qn:scorecardattendees", "qn:scorecardattendee")) {
        if (IsTrueFlag(attendee.GetAttribute("isdeleted"))) continue;
        ++evaluators;
        for (const TXMLNode& record : ItemsOf(session, "qn:scorecardsessionattendees", "qn:scorecardsessionattendee")) {
          if (record.GetAttribute("scorecardattendeeid") != attendee.GetAttribute("scorecardattendeeid")) continue;
          // The submitted flag is tested before the save time because SaveEvaluation sets both on
          // a submission; the other order would count a submitted evaluation as merely saved.
          if (IsTrueFlag(record.GetAttribute("isevaluationsubmitted")))
            ++submitted;
          else if (!record.GetAttribute("evaluationlastsavetime").empty())
            ++saved;
        }
      }
      const TXMLNode statistic = append(progress, "qn:scorecardevaluationstatusstatistic");
      statistic.SetAttribute("scorecardsessionid", session.GetAttribute("scorecardsessionid"));
      statistic.SetAttribute("sessionname", session.GetAttribute("name"));
      // What is left over has not started: 5 evaluators with 2 submitted and 1 saved give 2. The
      // subtraction relies on one record per attendee and session, which UpdateSessionAttendee and
      // SaveEvaluation keep to by reusing the stored record's id.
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

// A null node, from an id that was not found, becomes an empty string here, so callers can pass a
// lookup's result straight in. The mark is set on the top element only.
std::string Whole(const TXMLNode& node) {
  if (!node) return {};
  node.SetAttribute("received", "1");
  return node.Xml();
}

// The stored session of that id, wherever its scorecard is.
TXMLNode FindSession(TLocalStore& store, const std::string& id) {
  // An empty id is turned away first, since it would match a session that has no id attribute. The
  // isdeleted flag is not looked at here.
  if (id.empty()) return {};
  for (const TXMLNode& scorecard : StoredScorecards(store))
    for (const TXMLNode& session : ItemsOf(scorecard, "qn:scorecardsessions", "qn:scorecardsession"))
      if (session.GetAttribute("scorecardsessionid") == id) return session;
  return {};
}

std::string Evaluations(TLocalStore& store, const TXMLNode& request) {
  // Answers with the session's stored evaluation list, carrying the request's
  // includeallevaluationdata flag back on it. When the session or its list is missing, an empty
  // list with the session id is returned, so the client still gets the element it asked for.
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

// A session's attendee entries (the workbook export asks for them with the evaluations).
std::string SessionAttendees(TLocalStore& store, const TXMLNode& request) {
  // Works as Evaluations does: the stored list if there is one, otherwise an empty list that names
  // the session asked for.
  const std::string sessionId = request.GetAttribute("scorecardsessionid");
  if (const TXMLNode session = FindSession(store, sessionId))
    if (const TXMLNode attendees = ChildOf(session, "qn:scorecardsessionattendees")) return attendees.Xml();
  const TXMLNode empty = LoadXML(EmptyElement("qn:scorecardsessionattendees"));
  empty.SetAttribute("scorecardsessionid", sessionId);
  return empty.Xml();
}

// The addresses of the service's evaluation pages; the two patterns take the session and
// attendee ids and two numbers.
std::string Addresses(TServiceCall& call, const TXMLNode& request) {
  // The paths and parameter names here have to agree with the page code below: ScorecardPage picks
  // the handler by path, LoadEvaluation reads sessionid and attendeeid, and EvaluationPage reads
  // readonly. Renaming one side alone breaks the links the client builds from these patterns.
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

// A reminder's evaluation-status filters, as stored with its alert action.
std::string EvaluationStatuses(TServiceCall& call, const TXMLNode& request) {
  const std::string actionId = request.GetAttribute("triggeralertactionid");
  // The empty list is made first because it is the answer in two cases: an action id that is not a
  // number, and an action that is not found or has no list of its own.
  const TXMLNode empty = LoadXML(EmptyElement("qn:scorecardtriggeralertactionevaluationstatuses"));
  empty.SetAttribute("triggeralertactionid", actionId);
  empty.SetAttribute("received", "1");
  // New objects carry a temporary text id until they are saved, so an id that is not a number
  // cannot be in the store and the scan is skipped.
  if (!IsIntegerText(actionId)) return empty.Xml();
  // The actions sit inside trigger templates at some depth, so they are searched through the whole
  // scorecard. Matching on local-name() lets the XPath work without a prefix mapping for the
  // namespace.
  for (const TXMLNode& scorecard : StoredScorecards(call.Store))
    for (const TXMLNode& action : scorecard.SelectNodes(".//*[local-name()='triggeralertaction']"))
      if (action.GetAttribute("triggeralertactionid") == actionId)
        if (const TXMLNode list = ChildOf(action, "qn:scorecardtriggeralertactionevaluationstatuses")) {
          list.SetAttribute("received", "1");
          return list.Xml();
        }
  return empty.Xml();
}

std::string ReportList(TServiceCall& call, const TXMLNode& request) {
  // The report list is a single object of its type, stored under an empty id; PerformanceModule
  // declares its key as empty to match.
  TXMLNode reports = StoredObject(call.Store, {Reports, ""});
  if (!reports) reports = LoadXML(EmptyElement(Reports));
  reports.SetAttribute("cobrand", request.GetAttribute("cobrand"));
  // A report that has its own baseurl keeps it. The others get the address of this service's
  // scorecard pages, worked out for the current call and not taken from the stored list.
  for (const TXMLNode& report : ChildElements(reports))
    if (report.GetAttribute("baseurl").empty()) report.SetAttribute("baseurl", ServiceAddress(call) + "/scorecards/");
  return reports.Xml();
}

// The scorecards that use an input metric (a live field of that definition in their schema) or
// a calculated one (a live metric use of that definition).
std::string MetricScorecards(TServiceCall& call, const TXMLNode& request) {
  const std::string fieldDefinition = request.GetAttribute("schemafielddefinitionid");
  // The request's scorecardmetricid holds the id of a metric definition: below it is compared with
  // the scorecardmetricdefinitionid of the metric uses, not with an id of the use itself.
  const std::string calculated = request.GetAttribute("scorecardmetricid");
  const TXMLNode answer = LoadXML(EmptyElement("qn:scorecardmetricscorecards"));
  answer.SetAttribute("schemafielddefinitionid", fieldDefinition);
  answer.SetAttribute("scorecardmetricid", calculated);
  for (const TXMLNode& scorecard : StoredScorecards(call.Store)) {
    // One match of either kind is enough, and several matches still list the scorecard once. Each
    // search runs only when its id was sent; an empty id would match items that lack the
    // attribute.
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
  // The element name of the unpacked object selects the answer, and its attributes serve as the
  // parameters. A scorecard or session that is not found leaves the answer text empty, and it is
  // packed like the others.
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
  else if (name == "qn:scorecardsessionattendees")
    answer = SessionAttendees(call.Store, object);
  else if (name == "qn:scorecardurls")
    answer = Addresses(call, object);
  else if (name == Reports)
    answer = ReportList(call, object);
  else if (name == "qn:scorecardmetricscorecards")
    answer = MetricScorecards(call, object);
  else if (name == "qn:scorecardtriggeralertactionevaluationstatuses")
    answer = EvaluationStatuses(call, object);
  else
    return {};  // the metric definitions: the data-object road answers from the store
  return {true, PackedObjectAnswer(answer), {}};
}

// The service's own checks of a session it is sent: a name, and periods that do not end before
// they start.
void CheckSession(const TXMLNode& session) {
  // A session being deleted is not checked, since its remaining content no longer matters.
  if (IsTrueFlag(session.GetAttribute("isdeleted"))) return;
  // A numeric id marks a session that is already stored; a new one has a temporary id or none. A
  // stored session may be sent without its name when that did not change, but it may not be sent
  // with an empty one. A new session must bring a name.
  const bool known = IsIntegerText(session.GetAttribute("scorecardsessionid"));
  if (!known && session.GetAttribute("name").empty()) throw ELocalServiceRefusal("Please specify a session name.");
  if (session.HasAttribute("name") && session.GetAttribute("name").empty())
    throw ELocalServiceRefusal("Please specify a session name.");
  // A period with one end missing passes, and so does one that starts and ends at the same moment.
  // The times are converted before comparing, so the check goes by time and not by text.
  const auto ordered = [&](const char* start, const char* end) {
    const std::string from = session.GetAttribute(start);
    const std::string to = session.GetAttribute(end);
    return from.empty() || to.empty() || ISOToDateTime(from) <= ISOToDateTime(to);
  };
  if (!ordered("assessmentstarttime", "assessmentendtime"))
    throw ELocalServiceRefusal("The assessment start date cannot be after the end date.");
  if (!ordered("evaluationstarttime", "evaluationendtime"))
    throw ELocalServiceRefusal("The evaluation start time cannot be after the end time.");
}

// A scorecard's sessions sent as one list: each joins or leaves the scorecard; the answer is the
// list as stored, with the new sessions' ids.
std::string UpdateSessions(TServiceCall& call, const TXMLNode& sessions) {
  // The checks run over the whole list before anything is written, so one bad session refuses the
  // list and not just itself. A session may leave out its scorecardid, but if it gives one it has
  // to be that of the list.
  const std::string scorecardId = sessions.GetAttribute("scorecardid");
  if (!IsIntegerText(scorecardId) || !call.Store.HasObject({Scorecard, scorecardId}))
    throw ELocalServiceRefusal("The scorecard " + scorecardId + " does not exist.");
  for (const TXMLNode& session : ChildElements(sessions)) {
    if (session.NodeName() != Session) continue;
    const std::string owner = session.GetAttribute("scorecardid");
    if (!owner.empty() && owner != scorecardId)
      throw ELocalServiceRefusal("The session " + session.GetAttribute("scorecardsessionid") +
                                 " belongs to another scorecard.");
    CheckSession(session);
  }
  // The sent list is wrapped in a scorecard element that carries just the id, which tells the
  // store where the sessions belong without sending the scorecard's other content.
  const TXMLNode update = LoadXML(EmptyElement(Scorecard));
  update.SetAttribute("scorecardid", scorecardId);
  update.AppendChild(update.OwnerDocument().ImportNode(sessions, true));
  call.Store.ApplyUpdate(update, call.UserId);
  // Read back after the update, because the ids of new sessions are given by the store and are not
  // in the list that was sent. If the scorecard has no session list afterwards, the answer is
  // empty.
  const TXMLNode stored = StoredObject(call.Store, {Scorecard, scorecardId});
  const TXMLNode list = stored ? ChildOf(stored, "qn:scorecardsessions") : TXMLNode();
  return list ? list.Xml() : std::string();
}

// The service's check of every live template's alert action: someone must receive it.
void CheckTriggerRecipients(const TXMLNode& triggers) {
  // Every child element of the list counts as a trigger template. A live template sent without its
  // alert action has no recipients and is refused, so a change elsewhere in a template still has
  // to bring the action along.
  for (const TXMLNode& trigger : ChildElements(triggers)) {
    if (IsTrueFlag(trigger.GetAttribute("isdeleted"))) continue;
    const TXMLNode action = ChildOf(trigger, "qn:triggeralertaction");
    int recipients = 0;
    if (action) {
      // The creator and the executing user count as one recipient between them; that is enough
      // because only zero matters below. A permission entry counts when it is not flagged deleted
      // and names a permission.
      if (IsTrueFlag(action.GetAttribute("alertcreatoruser")) || IsTrueFlag(action.GetAttribute("alertexecutinguser")))
        ++recipients;
      for (const TXMLNode& entry :
           ItemsOf(action, "qn:triggeralertactionpermissionconsts", "qn:triggeralertactionpermissionconst"))
        if (!IsTrueFlag(entry.GetAttribute("isdeleted")) && !entry.GetAttribute("permissionconst").empty()) ++recipients;
    }
    if (recipients == 0) throw ELocalServiceRefusal("Please specify at least one recipient for this alert.");
  }
}

// One of a scorecard's two trigger lists sent whole: its templates join, change or leave the
// scorecard; the answer is the list as stored, with the new ids.
std::string UpdateScorecardTriggers(TServiceCall& call, const TXMLNode& triggers) {
  // Follows the same steps as UpdateSessions: check, wrap the list in a scorecard with its id,
  // apply, and read back. The check of recipients comes before the update, so a template without
  // one keeps the whole list out of the store.
  const std::string scorecardId = triggers.GetAttribute("scorecardid");
  if (!IsIntegerText(scorecardId) || !call.Store.HasObject({Scorecard, scorecardId}))
    throw ELocalServiceRefusal("The scorecard " + scorecardId + " does not exist.");
  CheckTriggerRecipients(triggers);
  const TXMLNode update = LoadXML(EmptyElement(Scorecard));
  update.SetAttribute("scorecardid", scorecardId);
  update.AppendChild(update.OwnerDocument().ImportNode(triggers, true));
  call.Store.ApplyUpdate(update, call.UserId);
  const TXMLNode stored = StoredObject(call.Store, {Scorecard, scorecardId});
  // The scheduled and the change triggers are two lists in the scorecard; the name of the list
  // that was sent picks the matching one for the answer.
  const TXMLNode list = stored ? ChildOf(stored, triggers.NodeName()) : TXMLNode();
  return list ? list.Xml() : std::string();
}

TXMLNode SessionAttendeeOf(const TXMLNode& session, const std::string& attendeeId) {
  for (const TXMLNode& entry : ItemsOf(session, "qn:scorecardsessionattendees", SessionAttendee))
    if (entry.GetAttribute("scorecardattendeeid") == attendeeId) return entry;
  return {};
}

// The counterpart of FindSession for callers that need what lies around the session, such as the
// attendees, subjects, weights and schema.
TXMLNode ScorecardOfSession(TLocalStore& store, const std::string& sessionId) {
  for (const TXMLNode& scorecard : StoredScorecards(store))
    for (const TXMLNode& session : ItemsOf(scorecard, "qn:scorecardsessions", Session))
      if (session.GetAttribute("scorecardsessionid") == sessionId) return scorecard;
  return {};
}

// Matches on the id alone. It does not look at isdeleted, unlike AttendeeOfUser, which finds an
// attendee by user.
TXMLNode ScorecardAttendeeOf(const TXMLNode& scorecard, const std::string& attendeeId) {
  for (const TXMLNode& attendee : ItemsOf(scorecard, "qn:scorecardattendees", "qn:scorecardattendee"))
    if (attendee.GetAttribute("scorecardattendeeid") == attendeeId) return attendee;
  return {};
}

// An attendee's submission record in a session: the state the administrator set, with the time
// of a submission kept by the service.
std::string UpdateSessionAttendee(TServiceCall& call, const TXMLNode& entry) {
  // The attendee is looked up in the scorecard that owns the session, so an attendee id from
  // another scorecard is refused even if it exists there.
  const std::string sessionId = entry.GetAttribute("scorecardsessionid");
  const std::string attendeeId = entry.GetAttribute("scorecardattendeeid");
  const TXMLNode session = FindSession(call.Store, sessionId);
  if (!session) throw ELocalServiceRefusal("The scorecard session " + sessionId + " does not exist.");
  if (!ScorecardAttendeeOf(ScorecardOfSession(call.Store, sessionId), attendeeId))
    throw ELocalServiceRefusal("The scorecard attendee " + attendeeId + " does not exist.");
  const TXMLNode stored = SessionAttendeeOf(session, attendeeId);
  // The store is given the path down to the record: a session with its id, the attendee list, then
  // the entry. The elements are made in the update's own document and the entry is imported into
  // it.
  const TXMLNode update = LoadXML(EmptyElement(Session));
  update.SetAttribute("scorecardsessionid", sessionId);
  const TXMLNode list = update.OwnerDocument().CreateElement("qn:scorecardsessionattendees", "quarnel-node-2.2");
  list.SetAttribute("scorecardsessionid", sessionId);
  update.AppendChild(list);
  const TXMLNode copy = update.OwnerDocument().ImportNode(entry, true);
  // One record per attendee and session: a second new one takes the stored one's place.
  if (stored) copy.SetAttribute("scorecardsessionattendeeid", stored.GetAttribute("scorecardsessionattendeeid"));
  // Times sent by the client are removed, since the service keeps them. Without this an entry the
  // client had read earlier could bring an old time back.
  for (const char* kept : {"evaluationlastsavetime", "evaluationlastsubmittime"}) copy.RemoveAttribute(kept);
  const bool submitted = IsTrueFlag(entry.GetAttribute("isevaluationsubmitted"));
  // The time is set on the change to submitted and not on later saves of the same state. An entry
  // going from "0" to "1" gets the current time; one that was "1" already is sent without a time.
  if (submitted && !(stored && IsTrueFlag(stored.GetAttribute("isevaluationsubmitted"))))
    copy.SetAttribute("evaluationlastsubmittime", UTCText(call.Now()));
  copy.SetAttribute("isevaluationsubmitted", submitted ? "1" : "0");
  list.AppendChild(copy);
  call.Store.ApplyUpdate(update, call.UserId);
  // The session is looked up again because the nodes found before the update do not show what the
  // store has made of the entry, such as the id of a new record.
  const TXMLNode after = SessionAttendeeOf(FindSession(call.Store, sessionId), attendeeId);
  return after ? after.Xml() : std::string();
}

void DropFlaggedKeylessItems(const TXMLNode& root) {
  // The flagged nodes are gathered first and removed afterwards, so the tree is not changed while
  // the searches are still running over it.
  std::vector<TXMLNode> dropped;
  // Adding 3 to the pointer steps over the qn: prefix, so qn:scorecardmetric is searched as
  // scorecardmetric. The whole local name has to match, which keeps scorecardmetricdefinition out,
  // and the namespace is tested separately because local-name() ignores it.
  for (const char* item : KeylessItems)
    for (const TXMLNode& node : root.SelectNodes(std::string(".//*[local-name()='") + (item + 3) + "']"))
      if (node.NamespaceURI() == "quarnel-node-2.2" && IsTrueFlag(node.GetAttribute("isdeleted"))) dropped.push_back(node);
  for (const TXMLNode& node : dropped)
    if (TXMLNode parent = node.ParentNode()) parent.RemoveChild(node);
}

// One calculated metric sent on its own (the metric administration saves each change at once):
// it joins the subdomain's collection. A new one is the definition the update added.
std::string UpdateMetricDefinition(TServiceCall& call, const TXMLNode& definition) {
  // A numeric id means a change to a stored definition and has to exist; other ids mean a new one.
  // The name is required unless the definition is being deleted, and a name of blanks counts as
  // empty.
  const std::string id = definition.GetAttribute("scorecardmetricdefinitionid");
  const bool deleting = IsTrueFlag(definition.GetAttribute("isdeleted"));
  if (!deleting && Trim(definition.GetAttribute("fieldname")).empty())
    throw ELocalServiceRefusal("A calculated metric needs a name.");
  // The ids present before the update are kept so that a new definition can be recognised
  // afterwards as the one that was not there. With 3 and 4 before and 3, 4 and 5 after, the new id
  // is 5.
  std::set<std::string> before;
  for (const TStoreKey& key : call.Store.Objects("qn:scorecardmetricdefinition")) before.insert(key.Id);
  if (IsIntegerText(id) && !before.count(id))
    throw ELocalServiceRefusal("The calculated metric " + id + " does not exist.");
  const TXMLNode wrapper = LoadXML(EmptyElement("qn:scorecardmetricdefinitions"));
  wrapper.AppendChild(wrapper.OwnerDocument().ImportNode(definition, true));
  call.Store.ApplyUpdate(wrapper, call.UserId);
  std::string stored = id;
  if (!IsIntegerText(id))
    for (const TStoreKey& key : call.Store.Objects("qn:scorecardmetricdefinition"))
      if (!before.count(key.Id)) stored = key.Id;
  const std::optional<std::string> xml = call.Store.ObjectXml({"qn:scorecardmetricdefinition", stored});
  // A deleted definition is no longer in the store, so the sent one is returned instead. Its
  // modified marks are taken off, on the element itself as well as below it, so the client does
  // not see it as still to be saved.
  if (!xml) {
    for (const TXMLNode& marked : definition.SelectNodes("descendant-or-self::*[@modified]")) marked.RemoveAttribute("modified");
    return definition.Xml();
  }
  return *xml;
}

// A scorecard, a session, a session's evaluations or the metric definitions, stored in one
// transaction and answered as a later request would be.
TServiceAnswer UpdatePerformanceObject(TServiceCall& call) {
  // Names outside this list are returned unhandled before the transaction is opened. A new kind of
  // object has to be added both here and to the branches inside the transaction, unless the
  // general update at the end suits it.
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  if (name != Scorecard && name != Session && name != "qn:scorecardevaluations" &&
      name != "qn:scorecardmetricdefinitions" && name != "qn:scorecardmetricdefinition" &&
      name != "qn:scorecardsessions" && name != SessionAttendee &&
      name != "qn:scorecardscheduledtriggers" && name != "qn:scorecardchangetriggers")
    return {};
  std::string answer;
  // The returns inside leave the lambda and not the function. They set answer, which is packed
  // once the transaction has ended. Checks and writes share the transaction, so what a check has
  // read is still what the update works on.
  call.Store.Transaction([&] {
    // This has to come before the branches, so that neither their checks nor the store see a
    // flagged weight, metric use or recipient.
    DropFlaggedKeylessItems(object);
    if (name == "qn:scorecardsessions") {
      answer = UpdateSessions(call, object);
      return;
    }
    if (name == SessionAttendee) {
      answer = UpdateSessionAttendee(call, object);
      return;
    }
    if (name == "qn:scorecardmetricdefinition") {
      answer = UpdateMetricDefinition(call, object);
      return;
    }
    if (name == "qn:scorecardscheduledtriggers" || name == "qn:scorecardchangetriggers") {
      answer = UpdateScorecardTriggers(call, object);
      return;
    }
    // A single session is checked here and then takes the general update below, whereas a list of
    // sessions has its own branch above.
    if (name == Session) CheckSession(object);
    if (name == "qn:scorecardevaluations") {
      // The evaluations travel on their own: they join their session's list.
      const std::string sessionId = object.GetAttribute("scorecardsessionid");
      const TXMLNode session = FindSession(call.Store, sessionId);
      if (!session) throw ELocalServiceRefusal("The scorecard session " + sessionId + " does not exist.");
      // The copy is shallow, so the stored evaluations and attendee records are not sent back
      // along with the new ones. It keeps the session's attributes, including the id by which the
      // store finds it.
      const TXMLNode update = session.OwnerDocument().ImportNode(session, false);
      update.AppendChild(update.OwnerDocument().ImportNode(object, true));
      call.Store.ApplyUpdate(update, call.UserId);
      // Answered by the same function as a request, so the client gets the evaluations as stored,
      // with the ids of new ones.
      answer = Evaluations(call.Store, object);
      return;
    }
    const bool deleting = IsTrueFlag(object.GetAttribute("isdeleted"));
    // A new scorecard gets the next number of the year, as the sample ones have theirs.
    if (name == Scorecard && !IsIntegerText(object.GetAttribute("scorecardid")) &&
        object.GetAttribute("scorecardnumber").empty()) {
      const std::string year = FormatDateTime("yyyy", call.Now());
      const size_t count = StoredScorecards(call.Store).size() + 1;
      // The count is padded to two digits: 7 is written as 07, while 12 stays 12.
      object.SetAttribute("scorecardnumber", "SC-" + year + "-" + (count < 10 ? "0" : "") + std::to_string(count));
    }
    // The first key returned is taken as that of the object that was sent. It is needed because a
    // new object's id is not known until the update has run.
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(object, call.UserId);
    if (deleting) {
      // Gone with everything inside it: the answer is what was deleted, without change marks.
      for (const TXMLNode& marked : object.SelectNodes("descendant-or-self::*[@modified]")) marked.RemoveAttribute("modified");
      answer = object.Xml();
      return;
    }
    // When the update touched nothing there is no key to read back, and the answer stays empty.
    if (touched.empty()) return;
    // A session is read through its scorecard, so it needs FindSession. The other objects are read
    // by key, and of those only a scorecard gets the received mark.
    if (name == Session)
      answer = Whole(FindSession(call.Store, touched.front().Id));
    else if (TXMLNode stored = StoredObject(call.Store, touched.front()))
      answer = name == Scorecard ? Whole(stored) : stored.Xml();
  });
  return {true, PackedObjectAnswer(answer), {}};
}

// ---- The evaluation pages ---------------------------------------------------------------------------

constexpr const char* SignOnCookie = "ScorecardSignOn";
// The prefix under which a sign-on is kept in the store's meta values: prefix plus token is the
// name, and the user id is the value. SignIn writes it, SignedOnUser reads it and SignOut empties
// it.
constexpr const char* SignOnMeta = "scorecard-signon-";

std::string PageText(const std::string& text) { return XMLEncode(text); }

// The title and the body are encoded here, so callers pass plain text; markup in them would be
// shown as text. The address to go on to and the cookie are left empty for the caller to set, as
// SignOut does with the cookie.
TScorecardPageAnswer Page(int status, const std::string& title, const std::string& body) {
  return {status,
          "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>" + PageText(title) + "</title></head><body><h1>" +
              PageText(title) + "</h1><p>" + PageText(body) + "</p></body></html>",
          {},
          {}};
}

std::string CookieValue(const std::string& header, const std::string& name) {
  // Splits the header at the semicolons and trims each part, since browsers put a space after the
  // semicolon. From "a=1; b=2" the name b gives 2. The equals sign is part of the comparison, so a
  // longer name that merely begins the same way does not match.
  size_t at = 0;
  while (at < header.size()) {
    size_t end = header.find(';', at);
    if (end == std::string::npos) end = header.size();
    const std::string pair = Trim(header.substr(at, end - at));
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    at = end + 1;
  }
  return {};
}

std::string NewSignOnToken() {
  // The length of 32 and the lower-case hex digits have to stay in step with the test in
  // SignedOnUser, which turns down a cookie of another form.
  std::random_device random;
  std::string token;
  static const char* digits = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) token += digits[random() % 16];
  return token;
}

// The user the browser signed in as; empty when it did not.
std::string SignedOnUser(TLocalStore& store, const TScorecardPageRequest& request) {
  // The cookie is text from the browser, so its form is checked before it becomes part of a store
  // name. A token that is unknown and one emptied by SignOut both give an empty user, which
  // callers treat as not signed in.
  const std::string token = CookieValue(request.Cookie, SignOnCookie);
  if (token.size() != 32 || token.find_first_not_of("0123456789abcdef") != std::string::npos) return {};
  return store.MetaValue(SignOnMeta + token).value_or("");
}

TScorecardPageAnswer SignIn(TLocalStore& store, const TScorecardPageRequest& request) {
  const std::optional<TStoreLogin> login = store.Login(request.Param("username"));
  if (!login || request.Param("password").empty() || login->Password != request.Param("password"))
    return Page(403, "Sign-in refused", "The user name or password is not correct.");
  const std::string target = request.Param("redirect");
  // Only the evaluation page of this service: the sign-in leads nowhere else.
  if (target.rfind(request.Origin + "/scorecards/evaluation.asp?", 0) != 0 &&
      target.rfind(request.Origin + "/scorecards/reports/", 0) != 0)
    return Page(404, "Not served", "This page is not served here.");
  const std::string token = NewSignOnToken();
  store.SetMetaValue(SignOnMeta + token, login->UserId.empty() ? std::string("42") : login->UserId);
  // The answer has no page of its own: the Location sends the browser on to the page it wanted,
  // and the cookie goes with it. The cookie's path limits it to the scorecard pages, and HttpOnly
  // keeps it out of reach of page scripts.
  TScorecardPageAnswer answer;
  answer.Location = target;
  answer.SetCookie = std::string(SignOnCookie) + "=" + token + "; Path=/scorecards/; HttpOnly; SameSite=Lax";
  return answer;
}

TScorecardPageAnswer SignOut(TLocalStore& store, const TScorecardPageRequest& request) {
  // The stored value is emptied as well as the cookie, so the token names no user any more even if
  // a browser still sends it.
  const std::string token = CookieValue(request.Cookie, SignOnCookie);
  if (!token.empty() && token.find_first_not_of("0123456789abcdef") == std::string::npos)
    store.SetMetaValue(SignOnMeta + token, "");
  TScorecardPageAnswer answer = Page(200, "Signed out", "You have signed out of the evaluation pages.");
  // Max-Age=0 makes the browser drop the cookie. The name and path must be the same as in SignIn,
  // otherwise the browser would take it for a different cookie and keep the first.
  answer.SetCookie = std::string(SignOnCookie) + "=; Path=/scorecards/; Max-Age=0";
  return answer;
}

// Looks for the attendee's own undeleted weight for the item, then the scorecard's default
// attribute, then 1. An own weight that cannot be read counts as 0, and a default that cannot be
// read as 1. LoadEvaluation leaves out what weighs 0, so an own weight of 0 hides an item whose
// default is 1.
double WeightOf(const TXMLNode& scorecard, const char* list, const char* item, const char* key,
                const std::string& attendeeId, const std::string& id, const char* fallback) {
  for (const TXMLNode& weight : ItemsOf(scorecard, list, item))
    if (weight.GetAttribute("scorecardattendeeid") == attendeeId && weight.GetAttribute(key) == id &&
        !IsTrueFlag(weight.GetAttribute("isdeleted")))
      return StrToFloatDef(weight.GetAttribute("weight"), 0);
  const std::string text = scorecard.GetAttribute(fallback);
  return text.empty() ? 1 : StrToFloatDef(text, 1);
}

// Field is the entry in the scorecard's schema, with its id and its required and visible flags.
// Definition is read separately from the store and gives the display name, type and limits. It may
// be null, so its users test it first.
struct TEvaluationField {
  TXMLNode Field;
  TXMLNode Definition;
};

// What one attendee gets to evaluate, already filtered by LoadEvaluation. Both the form and the
// saving work from it, which keeps the fields shown and the fields stored the same. Each entry of
// Pages pairs a schema page with its remaining fields.
struct TEvaluationPage {
  TXMLNode Scorecard;
  TXMLNode Session;
  TXMLNode Attendee;
  std::vector<TXMLNode> Subjects;
  std::vector<std::pair<TXMLNode, std::vector<TEvaluationField>>> Pages;
};

// The scorecard, session, attendee and what the attendee evaluates; refused when the user is no
// attendee of the scorecard.
TEvaluationPage LoadEvaluation(TLocalStore& store, const TScorecardPageRequest& request, const std::string& userId) {
  TEvaluationPage page;
  const std::string sessionId = request.Param("sessionid");
  // The scorecard is found first because the later steps search inside it. The refusals are thrown
  // to the caller, so a page that is returned has its scorecard and attendee set.
  page.Scorecard = ScorecardOfSession(store, sessionId);
  if (!page.Scorecard) throw ELocalServiceRefusal("The scorecard session " + sessionId + " does not exist.");
  page.Session = FindSession(store, sessionId);
  page.Attendee = ScorecardAttendeeOf(page.Scorecard, request.Param("attendeeid"));
  if (!page.Attendee) throw ELocalServiceRefusal("The scorecard attendee does not exist.");
  if (!AttendeeOfUser(page.Scorecard, userId)) throw ELocalServiceRefusal("You are not an attendee of this scorecard.");
  const std::string attendeeId = page.Attendee.GetAttribute("scorecardattendeeid");
  // A subject is shown when it is not deleted and its weight for this attendee is above 0; a
  // weight of 0 is how an attendee is kept from rating it.
  for (const TXMLNode& subject : ItemsOf(page.Scorecard, "qn:scorecardsubjects", "qn:scorecardsubject"))
    if (!IsTrueFlag(subject.GetAttribute("isdeleted")) &&
        WeightOf(page.Scorecard, "qn:scorecardsubjectweights", "qn:scorecardsubjectweight", "scorecardsubjectid",
                 attendeeId, subject.GetAttribute("scorecardsubjectid"), "defaultsubjectweight") > 0)
      page.Subjects.push_back(subject);
  if (const TXMLNode schema = ChildOf(page.Scorecard, "qn:schema"))
    for (const TXMLNode& schemaPage : ChildElements(schema)) {
      // Only an explicit "0" hides a page or a field; a missing isvisible attribute counts as
      // visible.
      if (schemaPage.NodeName() != "qn:schemapage" || IsTrueFlag(schemaPage.GetAttribute("isdeleted")) ||
          schemaPage.GetAttribute("isvisible") == "0")
        continue;
      std::vector<TEvaluationField> fields;
      for (const TXMLNode& field : ChildElements(schemaPage))
        if (field.NodeName() == "qn:schemafield" && !IsTrueFlag(field.GetAttribute("isdeleted")) &&
            field.GetAttribute("isvisible") != "0" &&
            WeightOf(page.Scorecard, "qn:scorecardfieldweights", "qn:scorecardfieldweight", "schemafieldid", attendeeId,
                     field.GetAttribute("schemafieldid"), "defaultfieldweight") > 0)
          fields.push_back({field, StoredObject(store, {"qn:schemafielddefinition",
                                                        field.GetAttribute("schemafielddefinitionid")})});
      // A page whose fields were all filtered out is left out too, so the form shows no empty
      // table and its page numbers run on without a gap.
      if (!fields.empty()) page.Pages.emplace_back(schemaPage, fields);
    }
  return page;
}

TXMLNode EvaluationOf(const TXMLNode& session, const std::string& attendeeId, const std::string& subjectId) {
  for (const TXMLNode& evaluation : ItemsOf(session, "qn:scorecardevaluations", "qn:scorecardevaluation"))
    if (evaluation.GetAttribute("scorecardattendeeid") == attendeeId &&
        evaluation.GetAttribute("scorecardsubjectid") == subjectId)
      return evaluation;
  return {};
}

// Values are found by the field's definition and not by the schema field's own id. A null
// evaluation is accepted, because the form and the saving both ask before an attendee has rated a
// subject.
TXMLNode ValueOf(const TXMLNode& evaluation, const std::string& definitionId) {
  if (!evaluation) return {};
  if (const TXMLNode instance = ChildOf(evaluation, "qn:schemainstance"))
    for (const TXMLNode& value : ChildElements(instance))
      if (value.NodeName() == "qn:schemainstancevalue" && value.GetAttribute("schemafielddefinitionid") == definitionId)
        return value;
  return {};
}

// Type "5" is a whole number and other types are text. A field whose definition is not found
// counts as a number. SaveEvaluation writes the same two forms, so the test decides the input
// shown, the check made and the attribute stored.
bool IsTextField(const TEvaluationField& field) {
  return field.Definition && field.Definition.GetAttribute("schemafieldtypeid") != "5";
}

// Text and numbers live in different attributes of a value; this has to pick the same one
// SaveEvaluation writes.
std::string FieldValueText(const TXMLNode& value, bool text) {
  if (!value) return {};
  return value.GetAttribute(text ? "longtextvalue" : "integervalue");
}

// The script finds elements by the ids EvaluationHtml writes: EvaluationForm, EvaluationAction,
// SubmitConfirmation, page_ and field_ with an id, and data-subject on the cells. Changing one
// there means changing it here. CheckSpecificSubjects('3,5') leaves the columns of subjects 3 and
// 5 visible, and an empty list shows them all. The text goes into a script element as it is, so it
// must not contain a closing script tag.
const char* EvaluationScript = R"JS(
function qnForm() { return document.getElementById('EvaluationForm'); }
function SaveEvaluation() { document.getElementById('EvaluationAction').value = 'save'; qnForm().submit(); }
function ConfirmEvaluationSubmission() { document.getElementById('SubmitConfirmation').style.display = 'block'; }
function SubmitEvaluation() { document.getElementById('EvaluationAction').value = 'submit'; qnForm().submit(); }
function CancelSubmission() { document.getElementById('SubmitConfirmation').style.display = 'none'; }
function qnMark(id) {
  var all = document.querySelectorAll('.selected');
  for (var i = 0; i < all.length; i++) all[i].classList.remove('selected');
  var node = id ? document.getElementById(id) : null;
  if (node) { node.classList.add('selected'); node.scrollIntoView(); } else { window.scrollTo(0, 0); }
}
function SelectScorecard() { qnMark(''); }
function SelectSection(id) { qnMark('page_' + id); }
function SelectMetric(id) { qnMark('field_' + id); }
function CheckSpecificSubjects(ids) {
  var wanted = ids ? ids.split(',') : [];
  var cells = document.querySelectorAll('[data-subject]');
  for (var i = 0; i < cells.length; i++) {
    var shown = wanted.length == 0 || wanted.indexOf(cells[i].getAttribute('data-subject')) >= 0;
    cells[i].style.display = shown ? '' : 'none';
  }
}
)JS";

std::string EvaluationHtml(const TEvaluationPage& page, const TScorecardPageRequest& request, bool readOnly,
                           const std::string& notice) {
  const std::string attendeeId = page.Attendee.GetAttribute("scorecardattendeeid");
  // The attendee has no entry until something was saved or set for the session; without one the
  // evaluation counts as not submitted.
  const TXMLNode entry = SessionAttendeeOf(page.Session, attendeeId);
  const bool submitted = entry && IsTrueFlag(entry.GetAttribute("isevaluationsubmitted"));
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>" +
                     PageText(page.Scorecard.GetAttribute("name") + " - " + page.Session.GetAttribute("name")) +
                     "</title><style>body{font-family:sans-serif;font-size:13px;margin:12px}"
                     "table{border-collapse:collapse;margin-bottom:14px}td,th{border:1px solid #ccc;padding:4px 8px;"
                     "vertical-align:top}th{background:#eef}.selected{outline:2px solid #36c}"
                     "#SubmitConfirmation{display:none;border:1px solid #c93;background:#ffe;padding:8px;margin:8px 0}"
                     "</style><script>" +
                     std::string(EvaluationScript) + "</script></head><body>";
  html += "<h2>" + PageText(page.Scorecard.GetAttribute("name")) + "</h2><p>" +
          PageText(page.Session.GetAttribute("name")) + ": " +
          PageText(page.Attendee.GetAttribute("firstname") + " " + page.Attendee.GetAttribute("lastname")) + "</p>";
  if (!notice.empty()) html += "<p id=\"Notice\"><b>" + PageText(notice) + "</b></p>";
  if (submitted) html += "<p id=\"Submitted\">This evaluation has been submitted.</p>";
  // The box is hidden by the style sheet until ConfirmEvaluationSubmission shows it, so a
  // submission takes a second step. Its Submit button sets the hidden action to submit and sends
  // the form.
  html += "<div id=\"SubmitConfirmation\"><p>Once submitted, the evaluation is sent to the scorecard administrator "
          "and cannot be changed. Submit it now?</p><button type=\"button\" id=\"ConfirmSubmit\" "
          "onclick=\"SubmitEvaluation()\">Submit</button> <button type=\"button\" id=\"CancelSubmit\" "
          "onclick=\"CancelSubmission()\">Cancel</button></div>";
  html += "<form id=\"EvaluationForm\" name=\"EvaluationForm\" method=\"POST\" action=\"" +
          PageText(request.Origin + "/scorecards/evaluation.asp") + "\">";
  // The form posts to an address without a query, so the session and attendee ids travel as hidden
  // fields under the names LoadEvaluation reads. The action starts as save; a form sent without
  // the script's help is therefore a save and not a submission.
  html += "<input type=\"hidden\" name=\"sessionid\" value=\"" + PageText(page.Session.GetAttribute("scorecardsessionid")) +
          "\"><input type=\"hidden\" name=\"attendeeid\" value=\"" + PageText(attendeeId) +
          "\"><input type=\"hidden\" id=\"EvaluationAction\" name=\"evaluationaction\" value=\"save\">";
  int pageNumber = 0;
  for (const auto& [schemaPage, fields] : page.Pages) {
    ++pageNumber;
    html += "<table id=\"page_" + PageText(schemaPage.GetAttribute("schemapageid")) + "\"><tr><th>" +
            IntToStr(pageNumber) + ". " + PageText(schemaPage.GetAttribute("name")) + "</th>";
    // The heading and the value cells of a subject carry the same data-subject, which lets the
    // script hide a whole column at once.
    for (const TXMLNode& subject : page.Subjects)
      html += "<th data-subject=\"" + PageText(subject.GetAttribute("scorecardsubjectid")) + "\">" +
              PageText(subject.GetAttribute("name")) + "</th>";
    html += "</tr>";
    for (const TEvaluationField& field : fields) {
      const std::string fieldId = field.Field.GetAttribute("schemafieldid");
      const std::string definitionId = field.Field.GetAttribute("schemafielddefinitionid");
      const std::string caption = field.Definition ? field.Definition.GetAttribute("displayname") : definitionId;
      html += "<tr id=\"field_" + PageText(fieldId) + "\"><td>" + PageText(caption) +
              (field.Field.GetAttribute("isrequired") == "1" ? " *" : "") + "</td>";
      for (const TXMLNode& subject : page.Subjects) {
        const std::string subjectId = subject.GetAttribute("scorecardsubjectid");
        // SaveEvaluation rebuilds this name to read the posted answer, so both must change
        // together. Subject 12 and definition 340 give value_12_340.
        const std::string name = "value_" + subjectId + "_" + definitionId;
        const std::string value =
            FieldValueText(ValueOf(EvaluationOf(page.Session, attendeeId, subjectId), definitionId), IsTextField(field));
        html += "<td data-subject=\"" + PageText(subjectId) + "\">";
        // Browsers do not post disabled fields; the attribute goes on each text area and number
        // box of a read-only page.
        const std::string disabled = readOnly ? " disabled" : "";
        // The field's tooltip names the metric and the subject, as its row and column do.
        const std::string title = " title=\"" + PageText(caption + ": " + subject.GetAttribute("name")) + "\"";
        // The number box gets the definition's limits as a help in the browser, empty when there
        // are none. SaveEvaluation checks the value against them again, since a post need not come
        // from this form.
        if (IsTextField(field))
          html += "<textarea id=\"" + PageText(name) + "\" name=\"" + PageText(name) + "\"" + title +
                  " rows=\"2\" cols=\"30\"" + disabled + ">" + PageText(value) + "</textarea>";
        else
          html += "<input type=\"number\" id=\"" + PageText(name) + "\" name=\"" + PageText(name) + "\"" + title + " min=\"" +
                  PageText(field.Definition ? field.Definition.GetAttribute("minimum") : "") + "\" max=\"" +
                  PageText(field.Definition ? field.Definition.GetAttribute("maximum") : "") + "\" value=\"" +
                  PageText(value) + "\"" + disabled + ">";
        html += "</td>";
      }
      html += "</tr>";
    }
    html += "</table>";
  }
  html += "</form></body></html>";
  return html;
}

// The posted answers of the attendee, one evaluation per subject: values replaced, complete when
// every required field has one, the save (and a submission) recorded on the session entry.
std::string SaveEvaluation(TLocalStore& store, const TEvaluationPage& page, const TScorecardPageRequest& request,
                           TDateTime now) {
  const std::string sessionId = page.Session.GetAttribute("scorecardsessionid");
  const std::string attendeeId = page.Attendee.GetAttribute("scorecardattendeeid");
  // One time is used for the evaluations and the session entry alike, so that a save shows the
  // same moment throughout.
  const std::string stamp = UTCText(now);
  const TXMLNode update = LoadXML(EmptyElement(Session));
  update.SetAttribute("scorecardsessionid", sessionId);
  TXMLDocument doc = update.OwnerDocument();
  const auto element = [&](const TXMLNode& parent, const char* name) {
    const TXMLNode child = doc.CreateElement(name, "quarnel-node-2.2");
    parent.AppendChild(child);
    return child;
  };
  const TXMLNode evaluations = element(update, "qn:scorecardevaluations");
  evaluations.SetAttribute("scorecardsessionid", sessionId);
  int fresh = 0;
  // The loops follow the subjects and fields LoadEvaluation selected, not the names in the post. A
  // posted value for a subject or field outside that selection is not read.
  for (const TXMLNode& subject : page.Subjects) {
    const std::string subjectId = subject.GetAttribute("scorecardsubjectid");
    const TXMLNode stored = EvaluationOf(page.Session, attendeeId, subjectId);
    const TXMLNode evaluation = element(evaluations, "qn:scorecardevaluation");
    const TXMLNode instance = element(evaluation, "qn:schemainstance");
    std::string instanceId;
    // A stored evaluation is sent with its own ids, so it is changed and not added a second time.
    // A new one gets temporary ids that share a number, as new-evaluation-1 and new-instance-1,
    // and the store replaces them with real ones.
    if (stored) {
      evaluation.SetAttribute("scorecardevaluationid", stored.GetAttribute("scorecardevaluationid"));
      instanceId = stored.GetAttribute("schemainstanceid");
    } else {
      evaluation.SetAttribute("scorecardevaluationid", "new-evaluation-" + IntToStr(++fresh));
      instanceId = "new-instance-" + IntToStr(fresh);
    }
    evaluation.SetAttribute("scorecardsessionid", sessionId);
    evaluation.SetAttribute("scorecardattendeeid", attendeeId);
    evaluation.SetAttribute("scorecardsubjectid", subjectId);
    evaluation.SetAttribute("schemainstanceid", instanceId);
    evaluation.SetAttribute("lastsavedtime", stamp);
    instance.SetAttribute("schemainstanceid", instanceId);
    instance.SetAttribute("schemaid", page.Scorecard.GetAttribute("schemaid"));
    bool complete = true;
    for (const auto& [schemaPage, fields] : page.Pages)
      for (const TEvaluationField& field : fields) {
        const std::string definitionId = field.Field.GetAttribute("schemafielddefinitionid");
        const bool text = IsTextField(field);
        std::string value = Trim(request.Param("value_" + subjectId + "_" + definitionId));
        if (!text && !value.empty()) {
          // INT32_MIN stands for text that is not a whole number, so that one value cannot be
          // given as a score. A limit that cannot be read falls back to the number itself and then
          // does not restrict it. With limits 1 and 5, a 5 passes and a 7 is refused.
          const int number = StrToIntDef(value, INT32_MIN);
          const std::string minimum = field.Definition ? field.Definition.GetAttribute("minimum") : "";
          const std::string maximum = field.Definition ? field.Definition.GetAttribute("maximum") : "";
          if (number == INT32_MIN || (!minimum.empty() && number < StrToIntDef(minimum, number)) ||
              (!maximum.empty() && number > StrToIntDef(maximum, number)))
            throw ELocalServiceRefusal("The value \"" + value + "\" is not a valid score for " +
                                       (field.Definition ? field.Definition.GetAttribute("displayname") : definitionId) +
                                       ".");
          // Written again from the parsed number, so the store gets its plain form and not the
          // text as typed. A refusal above stops the whole save, because the update is applied
          // only at the end.
          value = IntToStr(number);
        }
        // Completeness is judged over the fields this attendee is shown; a required field with
        // weight 0 for the attendee does not hold it back.
        if (value.empty() && field.Field.GetAttribute("isrequired") == "1") complete = false;
        const TXMLNode old = ValueOf(stored, definitionId);
        // An empty answer is skipped when nothing was stored before. When there is an old value it
        // is written all the same, because the empty text is what clears it.
        if (value.empty() && !old) continue;
        const TXMLNode item = element(instance, "qn:schemainstancevalue");
        if (old)
          item.SetAttribute("schemainstancevalueid", old.GetAttribute("schemainstancevalueid"));
        else
          item.SetAttribute("schemainstancevalueid", "new-value-" + subjectId + "-" + definitionId);
        item.SetAttribute("schemainstanceid", instanceId);
        item.SetAttribute("schemafielddefinitionid", definitionId);
        // The type and the attribute go together: "5" with integervalue, "1" with longtextvalue.
        // FieldValueText and IsTextField read them back on the same terms.
        item.SetAttribute("schemafieldtypeid", text ? "1" : "5");
        item.SetAttribute(text ? "longtextvalue" : "integervalue", value);
      }
    evaluation.SetAttribute("iscomplete", complete ? "1" : "0");
  }
  const TXMLNode entries = element(update, "qn:scorecardsessionattendees");
  entries.SetAttribute("scorecardsessionid", sessionId);
  const TXMLNode entry = element(entries, SessionAttendee);
  const TXMLNode storedEntry = SessionAttendeeOf(page.Session, attendeeId);
  // Reusing the stored entry's id keeps to one record per attendee and session; "new-entry" is a
  // temporary id for the first save.
  entry.SetAttribute("scorecardsessionattendeeid",
                     storedEntry ? storedEntry.GetAttribute("scorecardsessionattendeeid") : "new-entry");
  entry.SetAttribute("scorecardsessionid", sessionId);
  entry.SetAttribute("scorecardattendeeid", attendeeId);
  entry.SetAttribute("evaluationlastsavetime", stamp);
  const bool submitting = request.Param("evaluationaction") == "submit";
  // A submission sets the flag and its time. A plain save of an existing entry sends neither, so
  // it does not itself take back an earlier submission, while a first save states the "0"
  // outright.
  if (submitting) {
    entry.SetAttribute("isevaluationsubmitted", "1");
    entry.SetAttribute("evaluationlastsubmittime", stamp);
  } else if (!storedEntry) {
    entry.SetAttribute("isevaluationsubmitted", "0");
  }
  store.ApplyUpdate(update, {});
  return submitting ? "Your evaluation has been submitted." : "Your evaluation has been saved.";
}

TScorecardPageAnswer EvaluationPage(TLocalStore& store, const TScorecardPageRequest& request, TDateTime now) {
  const std::string userId = SignedOnUser(store, request);
  if (userId.empty()) return Page(403, "Not signed in", "Please sign in to evaluate.");
  std::string notice;
  if (request.Method == "POST") {
    // The evaluation is loaded inside the transaction, so the ids and old values the update is
    // built on are those in the store when it is applied.
    store.Transaction([&] {
      const TEvaluationPage page = LoadEvaluation(store, request, userId);
      notice = SaveEvaluation(store, page, request, now);
    });
    // The page reloads at its own address, so that a refresh does not post again.
    TScorecardPageAnswer answer;
    // The notice has to survive the reload, so it travels as a number: saved=2 after a submission
    // and saved=1 after a save. The GET branch below turns it back into the text.
    answer.Location = request.Origin + "/scorecards/evaluation.asp?sessionid=" + QueryEscape(request.Param("sessionid")) +
                      "&attendeeid=" + QueryEscape(request.Param("attendeeid")) + "&subject=0&page=0&saved=" +
                      (request.Param("evaluationaction") == "submit" ? "2" : "1");
    return answer;
  }
  // A refusal thrown while loading is not caught here and passes to the caller of the page.
  const TEvaluationPage page = LoadEvaluation(store, request, userId);
  if (request.Param("saved") == "1") notice = "Your evaluation has been saved.";
  if (request.Param("saved") == "2") notice = "Your evaluation has been submitted.";
  return {200, EvaluationHtml(page, request, request.Param("readonly") == "1", notice), {}, {}};
}

// The report's chart as the service's pages embed it: an object element drawn by its fallback
// content, one bar per subject for the sessions it is rated in.
std::string ReportChart(const std::vector<TXMLNode>& subjects, int sessions) {
  constexpr int width = 480;
  // Holds pointers into the caller's vector, which stays alive for the call. Deleted subjects are
  // dropped first because the height depends on how many are left.
  std::vector<const TXMLNode*> shown;
  for (const TXMLNode& subject : subjects)
    if (!IsTrueFlag(subject.GetAttribute("isdeleted"))) shown.push_back(&subject);
  // Each subject takes a row of 30 below a heading area: three subjects give a height of 140, with
  // rows starting at 40, 70 and 100. The last bar is 20 high and ends at 120, leaving a margin.
  const int height = 50 + 30 * static_cast<int>(shown.size());
  const std::string size = "width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\"";
  std::string chart = "<object id=\"ChartSubjects\" class=\"chart\" " + size + "><svg xmlns=\"http://www.w3.org/2000/svg\" " +
                      size + "><rect " + size + " fill=\"#f4f7fb\" stroke=\"#8aa1bd\"/>" +
                      "<text x=\"12\" y=\"22\" font-family=\"sans-serif\" font-size=\"14\" font-weight=\"bold\">" +
                      "Sessions per subject</text>";
  static const char* const colours[] = {"#2f6db5", "#e08a1e", "#3a9a5b", "#b5412f"};
  for (size_t i = 0; i < shown.size(); ++i) {
    const int y = 40 + 30 * static_cast<int>(i);
    // The 4 keeps a bar visible at zero sessions, and the cap keeps it inside the frame. One
    // session gives 44, five give 204, and six would give 244 but are cut to 220. The bar then
    // ends at 440 and its number starts at 446, within the width of 480.
    const int bar = std::min(220, 4 + 40 * sessions);
    chart += "<text x=\"12\" y=\"" + std::to_string(y + 15) + "\" font-family=\"sans-serif\" font-size=\"12\">" +
             PageText(shown[i]->GetAttribute("name")) + "</text><rect x=\"220\" y=\"" + std::to_string(y) +
             "\" width=\"" + std::to_string(bar) + "\" height=\"20\" fill=\"" + colours[i % 4] + "\"/><text x=\"" +
             std::to_string(226 + bar) + "\" y=\"" + std::to_string(y + 15) +
             "\" font-family=\"sans-serif\" font-size=\"12\">" + std::to_string(sessions) + "</text>";
  }
  return chart + "</svg></object>";
}

}  // namespace

// A report page: the results posted by the client (sessions, subjects and metrics after its
// filter) listed against the scores the evaluations in the store give.
TScorecardPageAnswer ReportPage(TLocalStore& store, const TScorecardPageRequest& request) {
  if (SignedOnUser(store, request).empty()) return Page(403, "Not signed in", "Please sign in to view the reports.");
  // The title is the last part of the path without its extension: /scorecards/reports/Summary.asp
  // gives Summary. The path has to begin with that folder, which ScorecardPage checks before
  // calling; substr throws for a path shorter than the prefix.
  std::string title = request.Path.substr(std::string("/scorecards/reports/").size());
  title = title.substr(0, title.find('.'));
  const std::string posted = request.Param("scorecardresults");
  // Opening a report without results is a normal case, so it gets a hint with status 200 and not
  // an error.
  if (request.Method != "POST" || posted.empty())
    return Page(200, "Scorecard report: " + title, "Choose a report in the tree to see the current results.");
  TXMLNode results;
  // Unreadable XML makes LoadXML throw, and the catch turns that into a 400 page. Readable XML
  // with a different root element gets the same answer just below.
  try {
    results = LoadXML(posted);
  } catch (const std::exception&) {
    return Page(400, "Bad request", "The posted results are not readable.");
  }
  if (results.NodeName() != "qn:scorecardresults") return Page(400, "Bad request", "The posted results are not readable.");
  std::string body = "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>" + PageText(title) +
                     "</title></head><body><h1>Scorecard report: " + PageText(title) + "</h1>";
  // The scorecard's name is read from the store, while the sessions, subjects and metric count
  // come from the posted results. A scorecard that is not found leaves the name empty and the
  // report is still shown.
  const TXMLNode scorecard = StoredObject(store, {Scorecard, results.GetAttribute("scorecardid")});
  body += "<p>" + PageText(scorecard ? scorecard.GetAttribute("name") : std::string()) + "</p><table border=\"1\">";
  body += "<tr><th>Session</th><th>Subject</th></tr>";
  const auto items = [&results](const char* list, const char* item) {
    return ItemsOf(results, list, item);
  };
  // One row is written for each pair of a session and an undeleted subject, so 2 sessions and 3
  // subjects give 6 rows.
  for (const TXMLNode& session : items("qn:scorecardsessions", "qn:scorecardsession"))
    for (const TXMLNode& subject : items("qn:scorecardsubjects", "qn:scorecardsubject"))
      if (!IsTrueFlag(subject.GetAttribute("isdeleted")))
        body += "<tr><td>" + PageText(session.GetAttribute("name")) + "</td><td>" + PageText(subject.GetAttribute("name")) +
                "</td></tr>";
  // The number adds the input fields and the calculated metrics in the posted results.
  body += "</table><p>Metrics: " +
          std::to_string(items("qn:schemafields", "qn:schemafield").size() +
                         items("qn:scorecardmetrics", "qn:scorecardmetric").size()) +
          "</p>";
  body += ReportChart(items("qn:scorecardsubjects", "qn:scorecardsubject"),
                      static_cast<int>(items("qn:scorecardsessions", "qn:scorecardsession").size()));
  body += "</body></html>";
  return {200, body, {}, {}};
}

// The editor's preview: the posted part of a scorecard laid out as evaluators see it, with the
// numbers the editor gives. It shows only what was posted; nothing is read from the store.
TScorecardPageAnswer PreviewPage(const TScorecardPageRequest& request) {
  if (request.Method != "POST") return Page(405, "Not served", "The preview is shown for a form post.");
  const std::string posted = request.Param("ScorecardData");
  // An empty post is how the editor shows that the chosen item is hidden, so it gets a message
  // with status 200 and is not treated as unreadable.
  if (posted.empty())
    return Page(200, "Scorecard preview", "The selected item is hidden and is not shown to evaluators.");
  TXMLNode scorecard;
  TXMLNode definitions;
  try {
    scorecard = LoadXML(posted);
    // The definitions are optional. Without them the preview still works, and its fields are
    // listed as unknown metrics.
    if (!request.Param("SchemaFieldDefinitionData").empty()) definitions = LoadXML(request.Param("SchemaFieldDefinitionData"));
  } catch (const std::exception&) {
    return Page(400, "Bad request", "The posted scorecard is not readable.");
  }
  if (scorecard.NodeName() != Scorecard) return Page(400, "Bad request", "The posted scorecard is not readable.");
  // Takes the display name, then the field name if that is empty. A definition that was not posted
  // gives a fixed text, so the field still has its line in the preview.
  const auto fieldName = [&definitions](const std::string& id) {
    if (definitions)
      for (const TXMLNode& definition : ChildElements(definitions))
        if (definition.GetAttribute("schemafielddefinitionid") == id)
          return definition.GetAttribute("displayname").empty() ? definition.GetAttribute("fieldname")
                                                                : definition.GetAttribute("displayname");
    return std::string("(unknown metric)");
  };
  // The editor may post a single section or field of a larger scorecard, whose place cannot be
  // counted from the post. A number it sends is used as given; otherwise the preview counts for
  // itself.
  const std::string pageNumber = request.Param("SchemaPageNumber");
  const std::string fieldNumber = request.Param("SchemaFieldNumber");
  std::string body = "<!DOCTYPE html><html><head><meta charset=\"UTF-8\"><title>Scorecard preview</title></head><body>";
  body += "<h1>" + PageText(scorecard.GetAttribute("name")) + "</h1>";
  int sectionIndex = 0;
  const TXMLNode schema = ChildOf(scorecard, "qn:schema");
  for (const TXMLNode& section : schema ? ChildElements(schema) : std::vector<TXMLNode>{}) {
    // Deleted sections and fields are skipped before the counter goes up, so they leave no gap in
    // the numbers.
    if (section.NodeName() != "qn:schemapage" || IsTrueFlag(section.GetAttribute("isdeleted"))) continue;
    ++sectionIndex;
    const std::string number = pageNumber.empty() ? std::to_string(sectionIndex) : pageNumber;
    body += "<h2>" + PageText(number + ". " + section.GetAttribute("name")) + "</h2><ol>";
    int fieldIndex = 0;
    for (const TXMLNode& field : ChildElements(section)) {
      if (field.NodeName() != "qn:schemafield" || IsTrueFlag(field.GetAttribute("isdeleted"))) continue;
      ++fieldIndex;
      // Without a number from the editor, the third field of section 2 is shown as 2.3. A number
      // that was sent replaces the whole label and not just the part after the point.
      const std::string shown = fieldNumber.empty() ? number + "." + std::to_string(fieldIndex) : fieldNumber;
      body += "<li>" + PageText(shown + " " + fieldName(field.GetAttribute("schemafielddefinitionid"))) + "</li>";
    }
    body += "</ol>";
  }
  body += "</body></html>";
  return {200, body, {}, {}};
}

// The reports are matched by the start of the path because their file names vary; the other pages
// are matched exactly. A path that fits none of them goes to EvaluationPage. The clock is handed
// on to that page alone, which needs it to stamp a save.
TScorecardPageAnswer ScorecardPage(TLocalStore& store, const TScorecardPageRequest& request, TDateTime now) {
  if (request.Path.rfind("/scorecards/reports/", 0) == 0) return ReportPage(store, request);
  if (request.Path == "/scorecards/login.asp")
    return request.Method == "POST" ? SignIn(store, request) : Page(405, "Not served", "Sign in with a form post.");
  if (request.Path == "/scorecards/logout.asp") return SignOut(store, request);
  if (request.Path == "/scorecards/preview.asp") return PreviewPage(request);
  return EvaluationPage(store, request, now);
}


// The first table names for each object type the attribute that holds its id. An empty attribute
// marks a type with a single object, read with an empty id as ReportList does. The items in
// KeylessItems have no row here, which is why they need their own removal step; a further kind
// without an id belongs in that array. The handlers named near the end are the ways into this
// module's two dispatchers.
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
      {{6, Scorecard}},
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
