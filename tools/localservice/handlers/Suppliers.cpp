// Supplier management: saved company searches, stored through the data-object road and listed
// per user; the supplier database read from its fixture (category folders, companies with their
// users, the companies of classification categories page by page, the user search and the
// company search of the search grid), and the company triggers kept in the store.

#include <algorithm>
#include <cctype>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// <qn:update status="ok"> around a copy of the saved object (nothing inside when there is none).
std::string UpdateAnswer(const TXMLNode& saved) {
  // Without a saved node the answer is a bare ok element; SaveCompanyProfile relies on that after
  // it has cleared a profile.
  const TXMLNode update = NewElement("qn:update", {{"status", "ok"}});
  if (saved) AppendNodeCopy(saved, update);
  return update.Xml();
}

// ---- The supplier database --------------------------------------------------------------------

// Classification categories with generated companies: how many each holds.
int GeneratedCompanyCount(const std::string& categoryId) {
  // The total shown for a page and the range check in FillGeneratedCompany both come from here. A
  // count must stay below 1000, because a generated id leaves three digits for the number. A new
  // category also needs its own name there, or its companies are called "Paper".
  if (categoryId == "11") return 100;
  if (categoryId == "12") return 137;
  return 0;
}

// The lambda takes unsigned char because std::tolower is undefined for negative char values, which
// bytes outside ASCII can be.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// An empty part is found at position 0 of any text, so UserSearch can test a field the request
// left out and still let the record pass.
bool Contains(const std::string& text, const std::string& part) { return Lower(text).find(Lower(part)) != std::string::npos; }

// Once SaveDirectory has written this store file, Directory prefers it to the fixture, and later
// fixture edits no longer show.
constexpr const char* DirectoryFile = "suppliers/companydirectory.xml";

// The directory as changed by the folder and company commands, else the fixture.
TXMLNode Directory(TServiceCall& call) {
  // Each call parses a separate document. Nodes from two calls do not share changes, and a change
  // is lost unless that same document is passed to SaveDirectory. An empty stored file falls back
  // to the fixture.
  std::string text = call.Store.File(DirectoryFile).value_or("");
  if (text.empty()) text = call.Fixture("companydirectory");
  if (text.empty()) throw ELocalServiceRefusal("The supplier database is missing.");
  TXMLNode directory = LoadXML(text);
  EnsureQnSelection(directory);
  return directory;
}

bool FiledIn(const TXMLNode& company, const std::string& categoryId) {
  // The padding makes whole ids match: " 1 " is not found in " 11 12 ", while " 12 " is. An empty
  // categoryId asks the opposite question, whether the company is filed nowhere, and a list of
  // blanks counts as nowhere.
  const std::string list = " " + company.GetAttribute("categories") + " ";
  return categoryId.empty() ? company.GetAttribute("categories").find_first_not_of(' ') == std::string::npos
                            : list.find(" " + categoryId + " ") != std::string::npos;
}

// A company as lists show it: its own attributes without the users.
TXMLNode ShallowCompany(const TXMLNode& company, const std::string& categoryName) {
  // The flat clone brings the attributes but no child elements, so users and other nested data
  // stay behind. The folder ids and the search keywords are dropped, and the folder's name is
  // added only when the caller gives one.
  TXMLNode copy = company.CloneNode(false);
  copy.RemoveAttribute("categories");
  copy.RemoveAttribute("keywords");
  if (!categoryName.empty()) copy.SetAttribute("category", categoryName);
  return copy;
}

// Folders directly under the root get no parentid, because the root is asked for without an id.
TXMLNode ShallowCategory(const TXMLNode& category, const std::string& parentId) {
  TXMLNode copy = category.CloneNode(false);
  if (!parentId.empty()) copy.SetAttribute("parentid", parentId);
  return copy;
}

// <qn:companycategory [categoryid]/>: the folder (the root without an id) with its sub-folders
// and the companies filed in it; at the root, the companies in no folder.
TServiceAnswer RequestCategory(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string categoryId = request.GetAttribute("categoryid");
  const TXMLNode directory = Directory(call);
  // Without an id the folder is the directory root itself, so the same child query below serves
  // the root and a named folder.
  TXMLNode folder = directory;
  if (!categoryId.empty()) {
    if (!IsIntegerText(categoryId)) throw ELocalServiceRefusal("The category id \"" + categoryId + "\" is not a number.");
    // The double slash searches at any depth, since folders are nested in each other.
    folder = directory.SelectSingleNode("//qn:companycategory[@categoryid = " + XPathStringLiteral(categoryId) + "]");
    if (!folder) throw ELocalServiceRefusal("There is no category " + categoryId + ".");
  }
  const TXMLNode answer = NewElement("qn:companycategory");
  // Only a named folder's attributes are copied; the root's own are not sent.
  if (!categoryId.empty()) CopyAttributes(folder, answer);
  answer.SetAttribute("received", "true");
  const auto import = [&](const TXMLNode& node) { answer.AppendChild(answer.OwnerDocument().ImportNode(node, true)); };
  for (const TXMLNode& child : folder.SelectNodes("qn:companycategory")) import(ShallowCategory(child, categoryId));
  // Companies lie flat under the directory root and name their folders in an attribute, so this
  // loop runs over the root and not over the folder. A company filed in two folders shows up in
  // both.
  for (const TXMLNode& company : directory.SelectNodes("qn:company"))
    if (FiledIn(company, categoryId)) import(ShallowCompany(company, folder.GetAttribute("name")));
  return {true, answer.Xml(), {}};
}

// Declared ahead because functions above their definitions call them: RequestCompany needs the
// first two, and the dispatcher RequestSavedSearches needs the three request functions.
bool FillGeneratedCompany(const TXMLNode& company, int id);
TXMLNode StoredTriggers(TServiceCall& call, const TXMLNode& request);
TServiceAnswer RequestCompanyObject(TServiceCall& call, const TXMLNode& object);
TServiceAnswer RequestOverview(TServiceCall& call, const TXMLNode& object);
TServiceAnswer RequestProfileObject(TServiceCall& call, const TXMLNode& object);

// The deep clone keeps users and, unlike ShallowCompany, the keywords. Only the folder ids are
// held back.
TXMLNode FullCompany(const TXMLNode& company) {
  TXMLNode copy = company.CloneNode(true);
  copy.RemoveAttribute("categories");
  copy.SetAttribute("received", "true");
  return copy;
}

// <qn:company companyid="..."/> (or userid="..." for the user's company): the whole company with
// its users.
TServiceAnswer RequestCompany(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  std::string companyId = request.GetAttribute("companyid");
  const std::string userId = request.GetAttribute("userid");
  // The user id counts only when no company id is given. An unknown user leaves companyId empty,
  // and the number check below then refuses the request.
  if (companyId.empty() && IsIntegerText(userId)) {
    const TXMLNode user = Directory(call).SelectSingleNode("qn:company/qn:users/qn:user[@userid = " + XPathStringLiteral(userId) + "]");
    if (user) companyId = user.GetAttribute("companyid");
  }
  if (!IsIntegerText(companyId)) throw ELocalServiceRefusal("The company id \"" + companyId + "\" is not a number.");
  const TXMLNode company = Directory(call).SelectSingleNode("qn:company[@companyid = " + XPathStringLiteral(companyId) + "]");
  // The directory is asked first, so a stored company wins over a generated one with the same id.
  if (!company) {
    const TXMLNode generated = NewElement("qn:company", {{"received", "true"}});
    // The length test stands before std::stoi, which would throw on an id beyond the int range.
    if (companyId.size() > 9 || !FillGeneratedCompany(generated, std::stoi(companyId)))
      throw ELocalServiceRefusal("There is no company " + companyId + ".");
    return {true, generated.Xml(), {}};
  }
  const TXMLNode full = FullCompany(company);
  // For a company set StoredTriggers returns an element even when the store has none, so the loop
  // and the import below need no null check.
  const TXMLNode triggers =
      StoredTriggers(call, NewElement("qn:companytriggers", {{"companyid", companyId}}));
  // The company lists its triggers shallow: the triggers page asks for each when it is chosen.
  for (const TXMLNode& trigger : ChildElements(triggers)) {
    while (TXMLNode child = trigger.FirstChild()) trigger.RemoveChild(child);
    trigger.RemoveAttribute("received");
  }
  full.AppendChild(full.OwnerDocument().ImportNode(triggers, true));
  return {true, full.Xml(), {}};
}

// The generated company of an id (50000 + category * 1000 + number); false for another id.
bool FillGeneratedCompany(const TXMLNode& company, int id) {
  // Example: 61005 gives category 11 and number 5, "Metals supplier 005". 61000 fails because
  // numbers start at 1, and 61101 because category 11 ends at 100. On false the element is left
  // untouched, so a caller that has already appended it can remove it again.
  const int category = (id - 50000) / 1000;
  const int number = (id - 50000) % 1000;
  if (id < 50000 || number < 1 || number > GeneratedCompanyCount(std::to_string(category))) return false;
  char name[64];
  std::snprintf(name, sizeof name, "%s supplier %03d", category == 11 ? "Metals" : "Paper", number);
  company.SetAttribute("companyid", std::to_string(id));
  company.SetAttribute("name", name);
  company.SetAttribute("permissionusertypeid", "1");
  company.SetAttribute("isenabled", "1");
  return true;
}

// <qn:subdomaincategorycompanies position returncount>: one page of the companies of the
// deepest category of the drill-down path. Generated companies: a page past the end is empty.
TServiceAnswer RequestCategoryCompanies(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  EnsureQnSelection(request);
  const TXMLNodeList categories = request.SelectNodes("qn:subdomainclasses/qn:subdomainclass/qn:subdomaincategory");
  if (categories.Empty()) throw ELocalServiceRefusal("The request names no classification category.");
  // The path is sent from the outer category to the inner one, so the last node in document order
  // is the deepest.
  const std::string categoryId = categories[categories.Count() - 1].GetAttribute("subdomaincategoryid");
  const std::string positionText = request.GetAttribute("position");
  const std::string countText = request.GetAttribute("returncount");
  if (!IsIntegerText(positionText) || !IsIntegerText(countText))
    throw ELocalServiceRefusal("position and returncount must be numbers.");
  const int position = std::stoi(positionText);
  const int count = std::stoi(countText);
  // An unknown category has a total of 0. The loop below then does not run, and its id is not
  // converted to a number.
  const int total = GeneratedCompanyCount(categoryId);
  const TXMLNode answer = NewElement("qn:subdomaincategorycompanies");
  answer.SetAttribute("totalrecordcount", std::to_string(total));
  const TXMLNode page = AppendElement(answer, "qn:companies");
  // Positions start at 1, and the total cuts the last page short: position 91 with 20 asked from
  // category 11 gives 91 to 100. The element totalrecordcount still says 100.
  for (int i = std::max(position, 1); i < position + count && i <= total; ++i) {
    const TXMLNode company = AppendElement(page, "qn:company");
    FillGeneratedCompany(company, 50000 + std::stoi(categoryId) * 1000 + i);
  }
  return {true, answer.Xml(), {}};
}

// The user's subdomain role; one kept without a role counts as the sample role of its type (1 for
// the buyer's users, 15 for the suppliers').
std::string UserRole(const TXMLNode& user) {
  EnsureQnSelection(user);
  // A stored role wins. Otherwise type "0" gives role 1 and any other type 15, the values
  // UserSearch compares with the requested role.
  const std::string role = user.SelectSingleNode("qn:permissions").GetAttribute("permissionroleid");
  if (!role.empty()) return role;
  return user.GetAttribute("permissionusertypeid") == "0" ? "1" : "15";
}

// The user search (<qn:companysearch> with field attributes and qn:keyword children, not a data
// object): the companies with their users that match every field given.
TServiceAnswer UserSearch(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  EnsureQnSelection(request);
  // A request with a clause group is the search grid's kind of search; the empty answer sends it
  // on.
  if (request.SelectSingleNode("qn:searchclausegroup")) return {};
  std::vector<std::string> keywords;
  for (const TXMLNode& keyword : request.SelectNodes("qn:keyword")) keywords.push_back(keyword.GetAttribute("keyword"));
  const std::string role = request.GetAttribute("permissionroleid");
  // The answer repeats the search's own attributes without its keyword children.
  const TXMLNode answer = request.CloneNode(false);
  const TXMLNode directory = Directory(call);
  for (const TXMLNode& company : directory.SelectNodes("qn:company")) {
    // The company name is tested once per company, before the users, so a mismatch skips the whole
    // user loop.
    if (!Contains(company.GetAttribute("name"), request.GetAttribute("companyname"))) continue;
    TXMLNode result = ShallowCompany(company, "");
    result.SetAttribute("received", "true");
    for (const TXMLNode& user : company.SelectNodes("qn:users/qn:user")) {
      // Fields are combined with "and": the user must contain each given part, in any case. A
      // field the request lacks is empty and lets the user pass.
      if (!Contains(user.GetAttribute("firstname"), request.GetAttribute("firstname")) ||
          !Contains(user.GetAttribute("lastname"), request.GetAttribute("lastname")) ||
          !Contains(user.GetAttribute("username"), request.GetAttribute("username")))
        continue;
      if (!role.empty() && role != UserRole(user)) continue;
      // Keywords are combined with "or": one word found in the company's keywords or in either of
      // the user's names is enough. Without keywords the user has already matched.
      bool matched = keywords.empty();
      for (const std::string& word : keywords)
        matched = matched || Contains(company.GetAttribute("keywords"), word) ||
                  Contains(user.GetAttribute("lastname"), word) || Contains(user.GetAttribute("firstname"), word);
      // The result was cloned from the directory, so a user cloned from there can be appended
      // directly. Only the step into the answer, which is another document, needs an import.
      if (matched) result.AppendChild(user.CloneNode(true));
    }
    // A company shows only when at least one of its users matched, so one without users is left
    // out even when its name fits.
    if (result.HasChildNodes()) answer.AppendChild(answer.OwnerDocument().ImportNode(result, true));
  }
  return {true, answer.Xml(), {}};
}

// A company search of the search grid asked for as a data object: the companies whose names pass
// every company-name clause (equals, contains, starts with, ends with and their negations, is
// blank) go into qn:searchresults.
bool NamePasses(const std::string& name, int op, const std::string& value) {
  // The operator codes are those of TextPasses in the supplier network, so a code added to one
  // search needs adding to the other. Case is ignored, and an empty value passes contains, starts
  // with and ends with.
  const std::string n = Lower(name), v = Lower(value);
  const bool starts = n.rfind(v, 0) == 0;
  // For "Nord AB" and "ab" the comparison starts at 7 - 2 = 5 and passes. The length test first
  // keeps the subtraction from wrapping when the value is longer than the name.
  const bool ends = n.size() >= v.size() && n.compare(n.size() - v.size(), v.size(), v) == 0;
  switch (op) {
    case 0: return n == v;
    case 1: return n != v;
    case 6: return n.find(v) != std::string::npos;
    case 7: return n.find(v) == std::string::npos;
    case 8: return starts;
    case 9: return !starts;
    case 10: return ends;
    case 11: return !ends;
    case 12: return n.empty();
    default: return true;
  }
}

TServiceAnswer RequestCompanySearch(TServiceCall& call, const TXMLNode& search) {
  EnsureQnSelection(search);
  // The answer is the search itself with fresh results. Old results are taken out of the copy
  // first, or a repeated search would return two lists.
  const TXMLNode answer = search.CloneNode(true);
  RemoveNodes(answer, "qn:searchresults");
  answer.SetAttribute("received", "true");
  const TXMLNode results = AppendElement(answer, "qn:searchresults");
  // Clauses on other fields are filtered out here, so they neither narrow the result nor cause a
  // refusal. With no name clause left, the whole directory matches.
  const TXMLNodeList clauses = search.SelectNodes(".//qn:companysearchclause[not(@companysearchfield) or @companysearchfield = \"0\"]");
  for (const TXMLNode& company : Directory(call).SelectNodes("qn:company")) {
    bool passes = true;
    for (const TXMLNode& clause : clauses) {
      const std::string op = clause.GetAttribute("operator");
      // A clause without a numeric operator counts as 0, equals. Once one clause has failed, the
      // && skips the comparisons after it.
      passes = passes && NamePasses(company.GetAttribute("name"), IsIntegerText(op) ? std::stoi(op) : 0,
                                    clause.GetAttribute("value"));
    }
    if (passes) results.AppendChild(results.OwnerDocument().ImportNode(ShallowCompany(company, ""), true));
  }
  return {true, PackedObjectAnswer(answer.Xml()), {}};
}

// Exactly these three spellings count as true; "TRUE" and an empty attribute are false.
bool IsTrue(const std::string& text) { return text == "1" || text == "true" || text == "True"; }

constexpr int MaxComparedCompanies = 20;

// <qn:companycomparison companyids="a,b" [includeattachments]/>: those companies (all when empty)
// as flat records with their profile answers (qn:quickschemainstance, from the sample's profile
// values), the attached files only when asked for. More than 20 named companies are refused; an
// empty entry names no company.
TServiceAnswer RequestComparison(TServiceCall& call, const TXMLNode& object) {
  const std::string list = object.GetAttribute("companyids");
  const bool all = list.empty();
  std::set<std::string> ids;
  int entries = 0;
  // The condition allows start to equal the length, so the piece after a trailing comma is counted
  // too: "5,6," has three entries and two ids. An empty list means the whole directory and skips
  // the loop.
  for (size_t start = 0; !all && start <= list.size();) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    const std::string id = list.substr(start, end - start);
    ++entries;
    if (!id.empty()) {
      if (!IsIntegerText(id)) throw ELocalServiceRefusal("The company id \"" + id + "\" is not a number.");
      ids.insert(id);
    }
    start = end + 1;
  }
  // The limit is on entries, so repeated ids and empty pieces count towards it although the set
  // holds fewer companies.
  if (entries > MaxComparedCompanies)
    throw ELocalServiceRefusal("At most " + std::to_string(MaxComparedCompanies) + " companies can be compared.");
  const bool attachments = IsTrue(object.GetAttribute("includeattachments"));
  // Stays an empty node when the sample has no profile values; the rows then go out without
  // answers.
  TXMLNode values;
  if (const std::string text = call.Fixture("companyprofilevalues"); !text.empty()) {
    values = LoadXML(text);
    EnsureQnSelection(values);
  }
  const TXMLNode answer = NewElement("qn:companycomparison");
  EnsureQnSelection(answer);
  answer.SetAttribute("companyids", list);
  // The flag is echoed only when the request carried it, so the answer names the same options as
  // the question.
  if (object.HasAttribute("includeattachments")) answer.SetAttribute("includeattachments", object.GetAttribute("includeattachments"));
  answer.SetAttribute("received", "true");
  for (const TXMLNode& company : Directory(call).SelectNodes("qn:company")) {
    const std::string id = company.GetAttribute("companyid");
    // The rows follow the order of the directory, not the order in which the ids were asked.
    if (!all && !ids.count(id)) continue;
    // AppendChild returns the node now inside the answer, and the profile answers below are
    // attached to that one.
    const TXMLNode row = answer.AppendChild(answer.OwnerDocument().ImportNode(ShallowCompany(company, ""), true));
    const TXMLNode own = values ? values.SelectSingleNode("qn:quickschemainstance[@companyid = " + XPathStringLiteral(id) + "]")
                                : TXMLNode();
    if (!own) continue;
    const TXMLNode quick = row.AppendChild(row.OwnerDocument().ImportNode(own, true));
    // The row already carries the company id; in the fixture the attribute serves only to find the
    // right record.
    quick.RemoveAttribute("companyid");
    if (!attachments) RemoveNodes(quick, "qn:quickschemadocument");
  }
  // The generated companies of the classification categories have no profile answers.
  for (const std::string& id : ids) {
    // An id already answered from the directory is skipped. When the whole directory was asked
    // for, the set is empty, so generated companies appear only when they are named.
    if (answer.SelectSingleNode("qn:company[@companyid = " + XPathStringLiteral(id) + "]")) continue;
    const TXMLNode generated = AppendElement(answer, "qn:company");
    // The element has to exist before it can be filled, so it is appended first and taken out
    // again when the id belongs to no generated company.
    if (id.size() > 9 || !FillGeneratedCompany(generated, std::stoi(id))) answer.RemoveChild(generated);
  }
  return {true, PackedObjectAnswer(answer.Xml()), {}};
}

// The dashboard: the fixture's profile figures with the directory's own counts.
TServiceAnswer RequestDashboard(TServiceCall& call) {
  const std::string text = call.Fixture("suppliermanagementdashboard");
  if (text.empty()) throw ELocalServiceRefusal("The dashboard fixture is missing.");
  const TXMLNode answer = LoadXML(text);
  EnsureQnSelection(answer);
  const TXMLNode directory = Directory(call);
  TXMLNode statistics = answer.SelectSingleNode("qn:suppliermanagementstatistics");
  // A fixture without the statistics element gets one, so the three counts have a place to go.
  if (!statistics) statistics = AppendElement(answer, "qn:suppliermanagementstatistics");
  // These counts replace the fixture's figures on each request, so a deleted company or a moved
  // user shows on the next read. Disabled companies count in the first figure but not in the
  // second.
  statistics.SetAttribute("companycount", std::to_string(directory.SelectNodes("qn:company").Count()));
  statistics.SetAttribute("activecompanycount", std::to_string(directory.SelectNodes("qn:company[@isenabled = \"1\"]").Count()));
  statistics.SetAttribute("usercount", std::to_string(directory.SelectNodes("qn:company/qn:users/qn:user").Count()));
  answer.SetAttribute("received", "true");
  return {true, PackedObjectAnswer(answer.Xml()), {}};
}


// ---- Company triggers ---------------------------------------------------------------------------

bool IsTriggerElement(const std::string& name) {
  // RequestSavedSearches uses this to pick the trigger road and UpdateTriggers uses it to turn
  // other objects away, so a further trigger element must be named here for both.
  return name == "qn:companytriggers" || name == "qn:companyprofiletriggers" || name == "qn:companytrigger";
}

// The recipients as the service shows them: each carries its user's names and e-mail, from the
// supplier database or the store, as attributes and as a qn:user child.
void FillRecipients(TServiceCall& call, const TXMLNode& object) {
  EnsureQnSelection(object);
  const TXMLNode directory = Directory(call);
  // The self axis makes this work when the object is itself a recipient, as well as for a trigger
  // or a whole set.
  for (const TXMLNode& actor : object.SelectNodes("descendant-or-self::qn:companytriggeractor")) {
    const std::string userId = actor.GetAttribute("actoruserid");
    if (!IsIntegerText(userId)) continue;
    TXMLNode user = directory.SelectSingleNode("qn:company/qn:users/qn:user[@userid = " + XPathStringLiteral(userId) + "]");
    // The directory comes first; the store is asked only for users that are not in a supplier
    // company.
    if (!user) user = StoredObject(call.Store, {"qn:user", userId});
    // Old user copies go even when the user can no longer be found. ChildElements returns a list
    // of its own, so removing nodes during the loop does not disturb it.
    for (const TXMLNode& old : ChildElements(actor))
      if (old.NodeName() == "qn:user") actor.RemoveChild(old);
    if (!user) continue;
    actor.SetAttribute("firstname", user.GetAttribute("firstname"));
    actor.SetAttribute("lastname", user.GetAttribute("lastname"));
    actor.SetAttribute("emailaddress", user.GetAttribute("email"));
    const TXMLNode shown = AppendElement(actor, "qn:user");
    // Only these six attributes are shown; other data on the user record, such as the username, is
    // not passed on with a recipient.
    for (const char* name : {"userid", "firstname", "lastname", "email", "companyid", "companyname"})
      if (user.HasAttribute(name)) shown.SetAttribute(name, user.GetAttribute(name));
  }
}

// A company's or profile type's trigger set, or one trigger, from the store; a set the store
// does not have yet is empty.
TXMLNode StoredTriggers(TServiceCall& call, const TXMLNode& request) {
  const std::string name = request.NodeName();
  // The element name decides which attribute holds the id: a single trigger uses companytriggerid,
  // a company set companyid and a profile type's set schemaid. SuppliersModule registers the same
  // pairs, and the two must stay in step.
  const std::string key = name == "qn:companytrigger" ? "companytriggerid" : name == "qn:companytriggers" ? "companyid" : "schemaid";
  const std::string id = request.GetAttribute(key);
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The " + key + " \"" + id + "\" is not a number.");
  TXMLNode object = StoredObject(call.Store, {name, id});
  if (!object) {
    // Only a single trigger can come back as an empty node, so callers asking for one must check.
    // A set that is not stored is made here as an empty element and is not written to the store.
    if (name == "qn:companytrigger") return {};
    object = NewElement(name);
    object.SetAttribute(key, id);
  }
  object.SetAttribute("received", "true");
  // Names and addresses are filled in on reading, so a user changed in the directory shows at once
  // in each trigger.
  FillRecipients(call, object);
  return object;
}

TServiceAnswer RequestTriggers(TServiceCall& call, const TXMLNode& object) {
  const TXMLNode answer = StoredTriggers(call, object);
  // A trigger that is not stored is answered with an empty object and not refused.
  return {true, PackedObjectAnswer(answer ? answer.Xml() : std::string()), {}};
}

// A trigger set or trigger saved: the recipients' user copies are the service's own and stay
// out of the store; the answer is the object as stored.
// A trigger copied from the other level keeps its source's ids: stored into this set it becomes a
// new trigger (with new times, recipients and e-mail document) and the source stays as it was.
void DetachCopiedTriggers(TServiceCall& call, const TXMLNode& set) {
  // A single trigger is left as it is; only the two kinds of set can receive a copied trigger.
  const bool companySet = set.NodeName() == "qn:companytriggers";
  if (!companySet && set.NodeName() != "qn:companyprofiletriggers") return;
  const char* owner = companySet ? "companyid" : "schemaid";
  const std::string ownerId = set.GetAttribute(owner);
  // The triggers this set holds already.
  std::set<std::string> own;
  // A set that has no numeric owner id yet owns nothing, so a stored trigger found inside it
  // counts as copied.
  if (IsIntegerText(ownerId))
    if (const TXMLNode stored = StoredObject(call.Store, {set.NodeName(), ownerId}))
      for (const TXMLNode& trigger : ChildElements(stored)) own.insert(trigger.GetAttribute("companytriggerid"));
  for (const TXMLNode& trigger : set.SelectNodes("qn:companytrigger")) {
    const std::string id = trigger.GetAttribute("companytriggerid");
    // Three kinds of trigger keep their ids: new ones without a numeric id, ones this set already
    // holds, and ones the store does not know. What remains is stored, but belongs to another set.
    if (!IsIntegerText(id) || own.count(id) || !call.Store.HasObject({"qn:companytrigger", id})) continue;
    static const char* const keys[] = {"companytriggerid", "companytriggertimeid", "companytriggeractorid", "emaildocumentid"};
    for (const TXMLNode& element : trigger.SelectNodes("descendant-or-self::*"))
      for (const char* key : keys) {
        const std::string value = element.GetAttribute(key);
        // The prefix makes the id non-numeric, like that of a new object. Equal ids get equal
        // replacements, so the references inside the trigger still fit: companytriggerid 12
        // becomes "copy-12" on the trigger and on its children alike.
        if (IsIntegerText(value)) element.SetAttribute(key, "copy-" + value);
      }
    // The copy still carries the id of the set it came from if both are of one kind; this puts it
    // under the set being saved.
    trigger.SetAttribute(owner, ownerId);
  }
}

// The recipients' user copies and the client's working marks are not stored.
void CleanTriggers(const TXMLNode& object) {
  // Callers run this before DetachCopiedTriggers, whose qn: query relies on the selection set up
  // here.
  EnsureQnSelection(object);
  for (const TXMLNode& user : object.SelectNodes("descendant-or-self::qn:companytriggeractor/qn:user"))
    user.ParentNode().RemoveChild(user);
  for (const TXMLNode& actor : object.SelectNodes("descendant-or-self::qn:companytriggeractor"))
    for (const char* name : {"firstname", "lastname", "emailaddress", "loadedfromserver", "addedfromradiobutton"})
      actor.RemoveAttribute(name);
  // A change-field list flagged for deletion is stored empty.
  for (const TXMLNode& list : object.SelectNodes("descendant-or-self::qn:companytriggerchangefields[@isdelete = 'true']"))
    while (TXMLNode child = list.FirstChild()) list.RemoveChild(child);
  // The wizard's working marks are the client's; its deletions read "true" as well as "1".
  for (const TXMLNode& element : object.SelectNodes("descendant-or-self::*")) {
    // This has to come after the change-field step above, which recognises a list to be emptied by
    // its isdelete mark.
    for (const char* name : {"isnew", "isdelete"}) element.RemoveAttribute(name);
    // Stored deletions get one spelling, "1", whichever of the two the client sent.
    if (element.GetAttribute("isdeleted") == "true") element.SetAttribute("isdeleted", "1");
  }
}

TServiceAnswer UpdateTriggers(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (!IsTriggerElement(object.NodeName())) return {};
  // Cleaning first keeps the recipients' user copies out of the update; detaching must also come
  // before ApplyUpdate, which would otherwise write over the source trigger.
  CleanTriggers(object);
  DetachCopiedTriggers(call, object);
  std::string answer;
  call.Store.Transaction([&] {
    // The first key is taken as the saved object itself and is read back for the answer. If
    // nothing was touched, the answer stays an empty object.
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(object, call.UserId);
    if (touched.empty()) return;
    TXMLNode stored = StoredObject(call.Store, touched.front());
    if (!stored) return;
    // Names are filled into the copy that was read back, after the write, so they reach the client
    // and not the store.
    FillRecipients(call, stored);
    answer = stored.Xml();
  });
  return {true, PackedObjectAnswer(answer), {}};
}

// <qn:companies companyids="a,b,"/>: those companies of the directory, each with its users, in
// the order asked; unknown ids are skipped, and an empty or missing list gets an empty answer.
TServiceAnswer RequestCompaniesByID(TServiceCall& call, const TXMLNode& object) {
  const TXMLNode answer = NewElement("qn:companies");
  answer.SetAttribute("companyids", object.GetAttribute("companyids"));
  const TXMLNode directory = Directory(call);
  std::string list = object.GetAttribute("companyids");
  size_t start = 0;
  while (start <= list.size()) {
    // Past the last comma, find returns npos, and the minimum turns that into the end of the list.
    // The next start is then beyond the length, which ends the loop.
    const size_t end = std::min(list.find(',', start), list.size());
    // Blanks around an id are dropped, so "5, 6" works. The piece after a trailing comma is empty
    // and is skipped.
    const std::string id = Trim(list.substr(start, end - start));
    start = end + 1;
    if (id.empty()) continue;
    // The outer loop follows the requested list, which keeps its order; an id named twice is
    // answered twice. The companies go out as the directory holds them, folder ids included.
    for (const TXMLNode& company : directory.SelectNodes("qn:company"))
      if (company.GetAttribute("companyid") == id) answer.AppendChild(answer.OwnerDocument().ImportNode(company, true));
  }
  return {true, PackedObjectAnswer(answer.Xml()), {}};
}

// <qn:companysavedsearches userid="..."/> asked for as a data object: the saved searches of that
// user that are not flagged deleted, in id order; a signed-in user sees only their own. Every
// other object goes on to the next handler.
TServiceAnswer RequestSavedSearches(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() == "qn:companysearch") return RequestCompanySearch(call, object);
  if (object.NodeName() == "qn:companycomparison") return RequestComparison(call, object);
  if (object.NodeName() == "qn:suppliermanagementdashboard") return RequestDashboard(call);
  if (IsTriggerElement(object.NodeName())) return RequestTriggers(call, object);
  if (object.NodeName() == "qn:company") return RequestCompanyObject(call, object);
  if (object.NodeName() == "qn:companyoverview") return RequestOverview(call, object);
  if (object.NodeName() == "qn:companyprofile") return RequestProfileObject(call, object);
  if (object.NodeName() == "qn:companies") return RequestCompaniesByID(call, object);
  // A supplier's user asked for by id: the directory's record, when the store keeps none.
  if (object.NodeName() == "qn:user" && !object.GetAttribute("userid").empty() &&
      !call.Store.HasObject({"qn:user", object.GetAttribute("userid")}))
    for (const TXMLNode& user : Directory(call).SelectNodes("qn:company/qn:users/qn:user"))
      if (user.GetAttribute("userid") == object.GetAttribute("userid")) {
        // Parsing the user's own XML gives a separate document, so the received mark does not
        // touch the directory node.
        const TXMLNode copy = LoadXML(user.Xml());
        copy.SetAttribute("received", "1");
        return {true, PackedObjectAnswer(copy.Xml()), {}};
      }
  if (object.NodeName() != "qn:companysavedsearches") return {};
  const std::string userId = object.GetAttribute("userid");
  const TXMLNode list = NewElement("qn:companysavedsearches");
  if (!userId.empty()) list.SetAttribute("userid", userId);
  // Someone who asks for another user's searches gets an empty list and no refusal. Without a
  // signed-in user any user's list may be read.
  const bool allowed = call.UserId.empty() || call.UserId == userId;
  for (const TStoreKey& key : allowed ? call.Store.Objects("qn:companysavedsearch") : std::vector<TStoreKey>{}) {
    const std::optional<std::string> xml = call.Store.ObjectXml(key);
    if (!xml) continue;
    const TXMLNode saved = LoadXML(*xml);
    if (saved.GetAttribute("userid") != userId || IsTrue(saved.GetAttribute("isdeleted"))) continue;
    list.AppendChild(list.OwnerDocument().ImportNode(saved, true));
  }
  return {true, PackedObjectAnswer(list.Xml()), {}};
}

// ---- Folder and company commands (qn:update) -------------------------------------------------

void SaveDirectory(TServiceCall& call, const TXMLNode& directory) {
  // Writes the whole directory at once, so the document passed in must be the one that was
  // changed; one read earlier would undo what was saved in between.
  call.Store.PutFile(DirectoryFile, directory.Xml(), call.UserId);
}

// The returned id is known to be a number, so callers can put it into a query or a message without
// a check of their own.
std::string IdOf(const TXMLNode& element, const char* name) {
  const std::string id = element.GetAttribute(name);
  if (!IsIntegerText(id)) throw ELocalServiceRefusal(std::string("The ") + name + " \"" + id + "\" is not a number.");
  return id;
}

TXMLNode FolderOf(const TXMLNode& directory, const std::string& id) {
  // Refuses an unknown folder, so callers get a usable node. CompanyOf differs: it returns an
  // empty node and leaves the decision to the caller.
  const TXMLNode folder = directory.SelectSingleNode("//qn:companycategory[@categoryid = " + XPathStringLiteral(id) + "]");
  if (!folder) throw ELocalServiceRefusal("There is no category " + id + ".");
  return folder;
}

TXMLNode CompanyOf(const TXMLNode& directory, const std::string& id) {
  return directory.SelectSingleNode("qn:company[@companyid = " + XPathStringLiteral(id) + "]");
}

// With a blank on both ends, each id in the list stands between two blanks, which is what SetFiled
// searches for.
std::string Categories(const TXMLNode& company) { return " " + company.GetAttribute("categories") + " "; }

// Calling this twice has the effect of calling it once: a folder already listed is not added
// again, and one not listed is not removed.
void SetFiled(const TXMLNode& company, const std::string& categoryId, bool filed) {
  std::string list = Categories(company);
  const std::string item = " " + categoryId + " ";
  const size_t at = list.find(item);
  if (filed && at == std::string::npos) list += categoryId + " ";
  // One blank of the item is left behind to separate the neighbours. Removing 11 from " 11 12 "
  // erases three characters and leaves " 12 ", which is trimmed to "12" below.
  if (!filed && at != std::string::npos) list.erase(at, item.size() - 1);
  const size_t first = list.find_first_not_of(' ');
  // A list of blanks only becomes an empty attribute, which FiledIn reads as filed nowhere.
  company.SetAttribute("categories", first == std::string::npos ? "" : list.substr(first, list.find_last_not_of(' ') - first + 1));
}

// The folder as RequestCategory answers it.
TXMLNode FolderAnswer(const TXMLNode& directory, const TXMLNode& folder) {
  // Called after the change, so the new name, sub-folders and companies are already in the answer.
  const std::string categoryId = folder.GetAttribute("categoryid");
  const TXMLNode answer = NewElement("qn:companycategory");
  CopyAttributes(folder, answer);
  answer.SetAttribute("received", "true");
  const auto import = [&](const TXMLNode& node) { answer.AppendChild(answer.OwnerDocument().ImportNode(node, true)); };
  for (const TXMLNode& child : folder.SelectNodes("qn:companycategory")) import(ShallowCategory(child, categoryId));
  for (const TXMLNode& company : directory.SelectNodes("qn:company"))
    if (FiledIn(company, categoryId)) import(ShallowCompany(company, folder.GetAttribute("name")));
  return answer;
}

// Create (no categoryid; under parentid, the root when empty) or rename.
TXMLNode SaveFolder(const TXMLNode& directory, const TXMLNode& element) {
  const std::string name = element.GetAttribute("name");
  if (name.empty()) throw ELocalServiceRefusal("A category needs a name.");
  TXMLNode folder;
  // The presence of the attribute decides, not its value: a categoryid that is there but not a
  // number is refused and does not create a folder.
  if (element.HasAttribute("categoryid")) {
    folder = FolderOf(directory, IdOf(element, "categoryid"));
  } else {
    const std::string parentId = element.GetAttribute("parentid");
    const TXMLNode parent = parentId.empty() ? directory : FolderOf(directory, IdOf(element, "parentid"));
    // The new id is one above the highest at any depth. It is worked out before the element is
    // appended, because the new element has no categoryid yet and std::stoll would throw on it.
    long long last = 0;
    for (const TXMLNode& existing : directory.SelectNodes("//qn:companycategory"))
      last = std::max(last, std::stoll(existing.GetAttribute("categoryid")));
    folder = AppendElement(parent, "qn:companycategory");
    folder.SetAttribute("categoryid", std::to_string(last + 1));
  }
  folder.SetAttribute("name", name);
  return FolderAnswer(directory, folder);
}

// Walks from the node up to the top of the document, so a folder counts as below itself and below
// each of its ancestors.
bool IsBelowOrSame(const TXMLNode& node, const TXMLNode& folder) {
  for (TXMLNode p = node; p; p = p.ParentNode())
    if (p == folder) return true;
  return false;
}

TXMLNode Categorize(const TXMLNode& directory, const TXMLNode& request) {
  const std::string categoryId = IdOf(request, "categoryid");
  // Looked up before any child is handled, so an unknown target refuses the request before
  // something is changed.
  const TXMLNode target = FolderOf(directory, categoryId);
  const TXMLNode answer = NewElement("qn:categorize");
  answer.SetAttribute("categoryid", categoryId);
  for (const TXMLNode& child : ChildElements(request)) {
    const TXMLNode reply = AppendElement(answer, child.NodeName());
    if (child.NodeName() == "qn:movecategory") {
      const std::string id = IdOf(child, "categoryid");
      const TXMLNode folder = FolderOf(directory, id);
      // A folder put under itself or one of its own sub-folders would be cut off from the root, so
      // the way up from the target must not meet it.
      if (IsBelowOrSame(target, folder)) throw ELocalServiceRefusal("A category cannot be moved into itself.");
      // Appending a node of the same document moves it, so the folder leaves its old parent
      // together with its sub-folders.
      target.AppendChild(folder);
      reply.SetAttribute("categoryid", id);
      reply.SetAttribute("processed", "true");
      continue;
    }
    const std::string companyId = IdOf(child, "companyid");
    const TXMLNode company = CompanyOf(directory, companyId);
    reply.SetAttribute("companyid", companyId);
    // An unknown company is only marked as not processed and the rest goes on; an id that is not a
    // number stops the whole request.
    if (!company) {
      reply.SetAttribute("processed", "false");
      continue;
    }
    if (child.NodeName() == "qn:insertcompany") {
      // Read before the company is filed, so it tells whether the company was in some folder
      // before this command.
      reply.SetAttribute("categorized", company.GetAttribute("categories").find_first_not_of(' ') == std::string::npos ? "false" : "true");
      SetFiled(company, categoryId, true);
      reply.SetAttribute("processed", "true");
    } else if (child.NodeName() == "qn:removecompany") {
      SetFiled(company, categoryId, false);
      // Read after the removal, so here it tells whether the company is still in another folder.
      reply.SetAttribute("categorized", company.GetAttribute("categories").empty() ? "false" : "true");
    } else {
      // UpdateDirectory stores the directory only after the command has returned, so this refusal
      // also drops the changes made by earlier children.
      throw ELocalServiceRefusal("A categorize request holds a " + child.NodeName() + ".");
    }
  }
  return answer;
}

// The classification's companies are generated: the request is checked and answered.
TXMLNode ClassifyCompanies(const TXMLNode& request) {
  const TXMLNode answer = NewElement("qn:classifycompanies");
  for (const TXMLNode& child : ChildElements(request)) {
    if (child.NodeName() == "qn:subdomainclasses") continue;
    const TXMLNode reply = AppendElement(answer, child.NodeName());
    // Only the form of the id is checked. The company is not looked up and no classification is
    // kept.
    reply.SetAttribute("companyid", IdOf(child, "companyid"));
    reply.SetAttribute("processed", "true");
    reply.SetAttribute("categorized", "true");
  }
  return answer;
}

TXMLNode Uncategorize(const TXMLNode& directory, const TXMLNode& request) {
  EnsureQnSelection(request);
  // Takes the company out of each folder it was in. Ids the directory does not know are skipped
  // without a refusal.
  for (const TXMLNode& copied : request.SelectNodes("copy/qn:company"))
    if (const TXMLNode company = CompanyOf(directory, IdOf(copied, "companyid"))) company.SetAttribute("categories", "");
  return NewElement("qn:uncategorize");
}

TXMLNode DeleteFolder(const TXMLNode& directory, const TXMLNode& request) {
  const std::string id = IdOf(request, "categoryid");
  const TXMLNode folder = FolderOf(directory, id);
  // Only direct sub-folders stand in the way. Companies filed here do not; they only lose this
  // folder.
  if (!folder.SelectNodes("qn:companycategory").Empty())
    throw ELocalServiceRefusal("The category " + id + " has sub-categories.");
  folder.Detach();
  // The id has to leave each company's list, because SaveFolder can hand it out again: after the
  // highest folder, say 15, is deleted, the next new one is 15 and would inherit its companies.
  for (const TXMLNode& company : directory.SelectNodes("qn:company")) SetFiled(company, id, false);
  return request.CloneNode(false);
}

TXMLNode DeleteCompany(TServiceCall& call, const TXMLNode& directory, const TXMLNode& request) {
  const std::string id = IdOf(request, "companyid");
  const TXMLNode company = CompanyOf(directory, id);
  if (!company) throw ELocalServiceRefusal("There is no company " + id + ".");
  // The comparison with the signed-in user is left out when a call has none.
  if (!call.UserId.empty() && company.SelectSingleNode("qn:users/qn:user[@userid = " + XPathStringLiteral(call.UserId) + "]"))
    throw ELocalServiceRefusal("You cannot delete your own company.");
  company.Detach();
  // The answer is the command's own element with its attributes, which tells the client what was
  // deleted.
  return request.CloneNode(false);
}

// <qn:mergecompanies><qn:mastercompany companyid/><qn:slavecompany companyid/></qn:mergecompanies>:
// the slave's users move into the master (set inactive when the slave was inactive and the master
// is active), the master is filed in the slave's folders too, and the slave is gone. Missing or
// equal companies, companies of different types and the own company as the slave are refused.
TXMLNode MergeCompanies(TServiceCall& call, const TXMLNode& directory, const TXMLNode& request) {
  const TXMLNode masterRequest = request.SelectSingleNode("qn:mastercompany");
  const TXMLNode slaveRequest = request.SelectSingleNode("qn:slavecompany");
  // The refusals come before the first change to either company, so a merge is made as a whole or
  // not at all.
  if (!masterRequest || !slaveRequest) throw ELocalServiceRefusal("A merge names a master and a slave company.");
  const std::string masterId = IdOf(masterRequest, "companyid");
  const std::string slaveId = IdOf(slaveRequest, "companyid");
  if (masterId == slaveId) throw ELocalServiceRefusal("A company cannot be merged with itself.");
  const TXMLNode master = CompanyOf(directory, masterId);
  const TXMLNode slave = CompanyOf(directory, slaveId);
  if (!master) throw ELocalServiceRefusal("There is no company " + masterId + ".");
  if (!slave) throw ELocalServiceRefusal("There is no company " + slaveId + ".");
  if (master.GetAttribute("permissionusertypeid") != slave.GetAttribute("permissionusertypeid"))
    throw ELocalServiceRefusal("A sponsor company and a bidder company cannot be merged.");
  if (!call.UserId.empty() && slave.SelectSingleNode("qn:users/qn:user[@userid = " + XPathStringLiteral(call.UserId) + "]"))
    throw ELocalServiceRefusal("You cannot merge away your own company.");
  // Both companies change, so an edit lock held by someone else on either one stops the merge.
  for (const std::string& id : {masterId, slaveId})
    if (!call.Store.LockHolderOver({"qn:company", id}, call.UserId).empty())
      throw ELocalServiceRefusal("The company " + id + " is being edited by another user.");
  // Users of an inactive company must not become active by moving into an active one. In the other
  // combinations their own isenabled stays as it was.
  const bool deactivate = slave.GetAttribute("isenabled") != "1" && master.GetAttribute("isenabled") == "1";
  TXMLNode users = master.SelectSingleNode("qn:users");
  // A master without users has no list yet; the moved users need one that carries the master's id.
  if (!users) {
    users = AppendElement(master, "qn:users");
    users.SetAttribute("companyid", masterId);
  }
  for (const TXMLNode& user : slave.SelectNodes("qn:users/qn:user")) {
    user.SetAttribute("companyid", masterId);
    user.SetAttribute("companyname", master.GetAttribute("name"));
    if (deactivate) user.SetAttribute("isenabled", "0");
    // AppendChild moves the user out of the slave. The loop runs over the list selected
    // beforehand, so the moves do not shorten it.
    users.AppendChild(user);
  }
  const std::string slaveFolders = slave.GetAttribute("categories");
  for (size_t start = 0; start < slaveFolders.size();) {
    size_t end = slaveFolders.find(' ', start);
    if (end == std::string::npos) end = slaveFolders.size();
    // Several blanks in a row give empty pieces, which the condition skips. SetFiled ignores
    // folders the master is already in, so shared ones are not doubled.
    if (end > start) SetFiled(master, slaveFolders.substr(start, end - start), true);
    start = end + 1;
  }
  slave.Detach();
  // The answer is the merge request itself, without its exceptions and its modified mark.
  const TXMLNode answer = request.CloneNode(true);
  RemoveNodes(answer, "qn:exceptions");
  answer.RemoveAttribute("modified");
  return answer;
}

TXMLNode DeleteUser(TServiceCall& call, const TXMLNode& directory, const TXMLNode& request) {
  const std::string id = IdOf(request, "userid");
  // Tested before the lookup, so users who are not in the supplier directory get this refusal too.
  if (id == call.UserId) throw ELocalServiceRefusal("You cannot delete yourself.");
  const TXMLNode user = directory.SelectSingleNode("qn:company/qn:users/qn:user[@userid = " + XPathStringLiteral(id) + "]");
  if (!user) throw ELocalServiceRefusal("There is no user " + id + ".");
  user.Detach();
  return request.CloneNode(false);
}

// <qn:update> holding one folder or company command: the directory changed and stored, the
// command's answer inside the update's answer. Every other update goes on.
// ---- Company properties (the older profile kind) ---------------------------------------------

std::string CompanyProfileKey(const std::string& companyId) { return "suppliers/companyprofile/" + companyId; }

// The company a save names, refused while another user holds its edit lock; for an id that is not
// a number yet, a new company under the next free id, which id then holds.
TXMLNode CompanyToSave(TServiceCall& call, const TXMLNode& directory, std::string& id) {
  if (IsIntegerText(id)) {
    // Only another user's lock counts, because the caller's own id is passed along. UpdateCompany
    // and SaveCompanyProperties both come through here and so share this rule.
    const std::string holder = call.Store.LockHolderOver({"qn:company", id}, call.UserId);
    if (!holder.empty()) throw ELocalServiceRefusal("The company " + id + " is being edited by another user.");
    TXMLNode company = CompanyOf(directory, id);
    if (!company) throw ELocalServiceRefusal("There is no company " + id + ".");
    return company;
  }
  // New ids start at 9206 at the lowest and otherwise lie one above the highest in the directory:
  // with 9210 present the next is 9211. Ids of nine or more characters do not count.
  long long next = 9206;
  for (const TXMLNode& other : directory.SelectNodes("qn:company")) {
    const std::string otherId = other.GetAttribute("companyid");
    if (IsIntegerText(otherId) && otherId.size() < 9) next = std::max(next, std::stoll(otherId) + 1);
  }
  // The parameter is a reference, so the caller sees the new id; UpdateCompany compares it with
  // the old one to know that ids must be renamed.
  id = std::to_string(next);
  // The company so far exists only in the caller's document and is lost unless that is passed to
  // SaveDirectory.
  TXMLNode company = AppendElement(directory, "qn:company");
  company.SetAttribute("companyid", id);
  company.SetAttribute("categories", "");
  return company;
}

// <qn:company> as the company properties dialog sends it: its own attributes; a new company gets
// the next id. The answer is the company as stored.
TXMLNode SaveCompanyProperties(TServiceCall& call, const TXMLNode& directory, const TXMLNode& element) {
  std::string id = element.GetAttribute("companyid");
  const TXMLNode company = CompanyToSave(call, directory, id);
  // A fixed list, so the client cannot change the id or the folders this way. An attribute that
  // was not sent keeps its stored value.
  for (const char* name : {"name", "permissionusertypeid", "isenabled", "keywords", "profileid", "profilerevision"})
    if (element.HasAttribute(name)) company.SetAttribute(name, element.GetAttribute(name));
  // profileid is the exception: when it is not sent, it is cleared, which is how a company loses
  // its profile type.
  if (!element.HasAttribute("profileid")) company.RemoveAttribute("profileid");
  return FullCompany(company);
}

// A company's profile document, kept per company with its revision (raised unless updaterevision
// is "false"), or cleared.
TServiceAnswer SaveCompanyProfile(TServiceCall& call, const TXMLNode& command) {
  const std::string companyId = command.GetAttribute("companyid");
  if (!IsIntegerText(companyId)) throw ELocalServiceRefusal("The company id \"" + companyId + "\" is not a number.");
  TXMLNode answer;
  call.Store.Transaction([&] {
    const TXMLNode directory = Directory(call);
    const TXMLNode company = CompanyOf(directory, companyId);
    if (!company) throw ELocalServiceRefusal("There is no company " + companyId + ".");
    if (command.NodeName() == "qn:clearprofile") {
      // Clearing stores an empty text. The readers treat empty like no value, so the next save
      // starts counting at revision 1 again.
      call.Store.SetMetaValue(CompanyProfileKey(companyId), "");
      company.SetAttribute("profilerevision", "0");
    } else {
      const std::optional<std::string> before = call.Store.MetaValue(CompanyProfileKey(companyId));
      // The number comes from the stored document, not from the client, so an outdated client
      // cannot set it back.
      int revision = before && !before->empty() ? StrToIntDef(LoadXML(*before).GetAttribute("revision"), 0) : 0;
      const bool raise = command.GetAttribute("updaterevision") != "false";
      if (raise) ++revision;
      // A copy of the command is stored, so the service's own marks can be changed without
      // touching the request.
      const TXMLNode profile = LoadXML(command.Xml());
      profile.RemoveAttribute("updaterevision");
      profile.SetAttribute("revision", std::to_string(revision));
      call.Store.SetMetaValue(CompanyProfileKey(companyId), profile.Xml());
      company.SetAttribute("profileid", profile.GetAttribute("profileid"));
      // With stored revision 3, a normal save gives 4 in both places. With updaterevision "false"
      // the document keeps 3 and the company's attribute becomes "0".
      company.SetAttribute("profilerevision", raise ? std::to_string(revision) : "0");
      answer = profile;
    }
    // The profile text and the company's attributes are written in one transaction, because both
    // carry the revision.
    SaveDirectory(call, directory);
  });
  return {true, UpdateAnswer(answer), {}};
}

// <qn:profile profileid companyid userid=""/>: the company's stored profile of that type, or a
// blank one (with the type's questions); a user's profile goes on to the users.
TServiceAnswer CompanyProfileDocument(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string companyId = request.GetAttribute("companyid");
  if (!request.GetAttribute("userid").empty() || companyId.empty()) return {};
  // The stored document counts only when it is of the requested type. After a change of type the
  // company gets a blank one, as it does when nothing is stored or the profile was cleared.
  if (IsIntegerText(companyId) && companyId != "0")
    if (const std::optional<std::string> stored = call.Store.MetaValue(CompanyProfileKey(companyId)))
      if (!stored->empty() && LoadXML(*stored).GetAttribute("profileid") == request.GetAttribute("profileid"))
        return {true, *stored, {}};
  const TXMLNode blank = NewElement("qn:profile", {{"revision", "0"}, {"resultdata", ""}});
  blank.SetAttribute("profileid", request.GetAttribute("profileid"));
  blank.SetAttribute("companyid", "0");
  // Adds the name and questions to the blank; if the type cannot be found, it goes out with its
  // ids only.
  FillProfileQuestions(call, blank);
  return {true, blank.Xml(), {}};
}

// ---- Profile administration -----------------------------------------------------------------

constexpr const char* SubdomainProfileInfo = "qn:companysubdomaininfo";

// The stored company profile schemas (schema type 1) in their order.
std::vector<TXMLNode> ProfileSchemas(TServiceCall& call) {
  std::vector<TXMLNode> schemas;
  for (const TStoreKey& key : call.Store.Objects("qn:schema")) {
    const std::optional<std::string> xml = call.Store.ObjectXml(key);
    if (!xml) continue;
    const TXMLNode schema = LoadXML(*xml);
    // Types marked deleted are included; ProfileInfoDocument passes their mark on.
    if (schema.GetAttribute("schematypeid") == "1") schemas.push_back(schema);
  }
  const auto order = [](const TXMLNode& schema) {
    // A type without a position goes behind those that have one, and equal positions are settled
    // by the id, so the order does not depend on how the store lists its objects.
    return std::make_pair(StrToIntDef(schema.GetAttribute("sortorder"), 1000000),
                          StrToIntDef(schema.GetAttribute("schemaid"), 0));
  };
  std::stable_sort(schemas.begin(), schemas.end(),
                   [&](const TXMLNode& a, const TXMLNode& b) { return order(a) < order(b); });
  return schemas;
}

// The settings document: the subdomain's own attributes and one qn:schemas element per profile
// type, with the type's triggers.
TXMLNode ProfileInfoDocument(TServiceCall& call) {
  const TXMLNode answer = NewElement("qn:companysubdomaininfo");
  if (const TXMLNode stored = StoredObject(call.Store, {SubdomainProfileInfo, ""}))
    for (const char* name : {"subdomain", "supplierselfregistrationenabled"})
      if (stored.HasAttribute(name)) answer.SetAttribute(name, stored.GetAttribute(name));
  answer.SetAttribute("schematypeid", "1");
  // The outer and the inner elements have the same name: one qn:schemas holds the list and each
  // qn:schemas in it is a type. SaveProfileInfo reads the same two levels.
  const TXMLNode container = AppendElement(answer, "qn:schemas");
  container.SetAttribute("schematypeid", "1");
  for (const TXMLNode& schema : ProfileSchemas(call)) {
    const TXMLNode type = AppendElement(container, "qn:schemas");
    for (const char* name : {"schemaid", "subdomainid", "schematypeid", "name", "description", "isrequired",
                             "lockuponsubmission", "autonumber", "sortorder"})
      if (schema.HasAttribute(name)) type.SetAttribute(name, schema.GetAttribute(name));
    // Both flags go out as "1" or "0", also when the stored schema lacks them or spells the
    // deletion "true".
    type.SetAttribute("isdeleted", IsTrue(schema.GetAttribute("isdeleted")) ? "1" : "0");
    type.SetAttribute("ismagic", schema.GetAttribute("ismagic") == "1" ? "1" : "0");
    // A type without stored triggers gets an empty set, so each type in the answer has the
    // element.
    const TXMLNode triggers = StoredTriggers(
        call, NewElement("qn:companyprofiletriggers", {{"schemaid", schema.GetAttribute("schemaid")}}));
    triggers.RemoveAttribute("received");
    type.AppendChild(type.OwnerDocument().ImportNode(triggers, true));
  }
  return answer;
}

TServiceAnswer RequestProfileInfo(TServiceCall& call) {
  ParseRequest(call);
  return {true, ProfileInfoDocument(call).Xml(), {}};
}

// One profile type as the dialog sends it: its record on the stored schema (which the wizard
// saved before), its position when given, and its triggers. At most one type is the
// self-registration profile.
void SaveProfileType(TServiceCall& call, const TXMLNode& type, int position) {
  const std::string id = type.GetAttribute("schemaid");
  // A type cannot be created here; its schema has to be in the store already, or the record below
  // would have nothing to change.
  if (!IsIntegerText(id) || !call.Store.HasObject({"qn:schema", id}))
    throw ELocalServiceRefusal("The profile type \"" + type.GetAttribute("name") + "\" has no stored schema.");
  // A fresh element with the listed attributes only. Pages and triggers that come along in the
  // type are thereby kept out of the schema's own update.
  const TXMLNode record = NewElement("qn:schema");
  record.SetAttribute("schemaid", id);
  for (const char* name : {"name", "description", "isrequired", "lockuponsubmission", "autonumber", "isdeleted", "ismagic"})
    if (type.HasAttribute(name)) record.SetAttribute(name, type.GetAttribute(name));
  if (position > 0) record.SetAttribute("sortorder", std::to_string(position));
  // The mark is taken from its present holder before this type gets it, so at most one type has it
  // after each save.
  if (type.GetAttribute("ismagic") == "1")
    for (const TXMLNode& other : ProfileSchemas(call))
      if (other.GetAttribute("schemaid") != id && other.GetAttribute("ismagic") == "1") {
        const TXMLNode cleared = NewElement("qn:schema", {{"ismagic", "0"}});
        cleared.SetAttribute("schemaid", other.GetAttribute("schemaid"));
        call.Store.ApplyUpdate(cleared, call.UserId);
      }
  call.Store.ApplyUpdate(record, call.UserId);
  for (const TXMLNode& triggers : ChildElements(type)) {
    if (triggers.NodeName() != "qn:companyprofiletriggers") continue;
    // The set is tied to this type whatever id it came with. Cleaning, detaching and storing
    // follow in the same order as in UpdateTriggers, for the same reasons.
    triggers.SetAttribute("schemaid", id);
    for (const TXMLNode& element : triggers.SelectNodes("descendant-or-self::*")) element.RemoveAttribute("received");
    CleanTriggers(triggers);
    DetachCopiedTriggers(call, triggers);
    call.Store.ApplyUpdate(triggers, call.UserId);
  }
}

// The settings document sent back (its types in their new order), or one type alone.
TServiceAnswer SaveProfileInfo(TServiceCall& call, const TXMLNode& command) {
  EnsureQnSelection(command);
  TXMLNode answer;
  call.Store.Transaction([&] {
    if (command.NodeName() == "qn:schemas") {
      // Position 0 leaves the stored order alone, because one type sent by itself says nothing
      // about its place.
      SaveProfileType(call, command, 0);
    } else {
      if (command.HasAttribute("supplierselfregistrationenabled")) {
        const TXMLNode root = NewElement("qn:companysubdomaininfo");
        // Any value other than "0" switches self-registration on.
        root.SetAttribute("supplierselfregistrationenabled",
                          command.GetAttribute("supplierselfregistrationenabled") == "0" ? "0" : "1");
        call.Store.ApplyUpdate(root, call.UserId);
      }
      // Positions count from 1 in the order of the document; SaveProfileType stores them as
      // sortorder, which ProfileSchemas sorts by.
      int position = 0;
      for (const TXMLNode& type : command.SelectNodes("qn:schemas/qn:schemas")) SaveProfileType(call, type, ++position);
    }
    // Read after the writes, so the client gets the new order and the ids of new triggers.
    answer = ProfileInfoDocument(call);
  });
  return {true, UpdateAnswer(answer), {}};
}

// <qn:unlockprofiles schemaid/>: the submitted profiles of that type are unsubmitted.
TServiceAnswer UnlockProfiles(TServiceCall& call) {
  const std::string id = IdOf(ParseRequest(call), "schemaid");
  int count = 0;
  call.Store.Transaction([&] {
    for (const TStoreKey& key : call.Store.Objects("qn:companyprofile")) {
      const std::optional<std::string> xml = call.Store.ObjectXml(key);
      if (!xml) continue;
      const TXMLNode profile = LoadXML(*xml);
      // Only profiles with completion status 2 change, and they go to 1. Others of the type are
      // not touched and not counted, so a second call reports 0.
      if (profile.GetAttribute("schemaid") != id || profile.GetAttribute("completionstatusid") != "2") continue;
      const TXMLNode change = NewElement("qn:companyprofile", {{"completionstatusid", "1"}});
      // The change carries just the id and the new status, and the rest of the profile is not part
      // of the update.
      change.SetAttribute("companyprofileid", key.Id);
      call.Store.ApplyUpdate(change, call.UserId);
      ++count;
    }
  });
  const TXMLNode answer = NewElement("qn:unlockprofiles");
  answer.SetAttribute("schemaid", id);
  answer.SetAttribute("count", std::to_string(count));
  return {true, answer.Xml(), {}};
}

}  // namespace

// The questions of a profile type of the older kind: the pages and fields of the schema its
// entry in the profile list names, with the definitions' names, types and options.
void FillProfileQuestions(TServiceCall& call, const TXMLNode& profile) {
  // Each lookup that fails ends the work early and leaves what is already filled in: an unknown
  // type adds nothing, and a type whose schema is not stored adds only its name.
  const std::string list = call.Fixture("getprofiles");
  if (list.empty()) return;
  const TXMLNode profiles = LoadXML(list);
  EnsureQnSelection(profiles);
  const TXMLNode entry =
      profiles.SelectSingleNode("qn:profile[@profileid = " + XPathStringLiteral(profile.GetAttribute("profileid")) + "]");
  if (!entry) return;
  profile.SetAttribute("name", entry.GetAttribute("name"));
  const TXMLNode schema = StoredObject(call.Store, {"qn:schema", entry.GetAttribute("schemaid")});
  if (!schema) return;
  if (schema.HasAttribute("description")) profile.SetAttribute("description", schema.GetAttribute("description"));
  const TXMLNode definitions = StoredObject(call.Store, {"qn:schemafielddefinitions", "1"});
  if (definitions) EnsureQnSelection(definitions);
  EnsureQnSelection(schema);
  for (const TXMLNode& page : schema.SelectNodes("qn:schemapage")) {
    if (IsTrue(page.GetAttribute("isdeleted"))) continue;
    const TXMLNode shown = AppendElement(profile, "qn:profilepage");
    shown.SetAttribute("pageid", page.GetAttribute("schemapageid"));
    shown.SetAttribute("name", page.GetAttribute("name"));
    for (const TXMLNode& field : page.SelectNodes("qn:schemafield")) {
      // A field without an isvisible attribute is shown; only "0" hides it. Without the
      // definitions the pages still appear, but with no questions.
      if (IsTrue(field.GetAttribute("isdeleted")) || field.GetAttribute("isvisible") == "0" || !definitions) continue;
      const TXMLNode definition = definitions.SelectSingleNode(
          "qn:schemafielddefinition[@schemafielddefinitionid = " + XPathStringLiteral(field.GetAttribute("schemafielddefinitionid")) + "]");
      if (!definition || IsTrue(definition.GetAttribute("isdeleted"))) continue;
      const TXMLNode question = AppendElement(shown, "qn:profilequestion");
      question.SetAttribute("questionid", field.GetAttribute("schemafieldid"));
      const std::string caption = definition.GetAttribute("displayname");
      // The display name is preferred, and the field name stands in when it is empty.
      question.SetAttribute("name", caption.empty() ? definition.GetAttribute("fieldname") : caption);
      question.SetAttribute("fieldtypeid", definition.GetAttribute("schemafieldtypeid"));
      question.SetAttribute("required", field.GetAttribute("isrequired") == "1" ? "1" : "0");
      for (const TXMLNode& option : definition.SelectNodes("qn:schemafielddefinitionoption")) {
        if (IsTrue(option.GetAttribute("isdeleted"))) continue;
        AppendElement(question, "qn:profileoption").SetAttribute("value", option.GetAttribute("optionvalue"));
      }
    }
  }
}

namespace {

TServiceAnswer UpdateDirectory(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  // The commands here come alone. An update with several children or none goes on to the next
  // handler.
  if (children.size() != 1) return {};
  const TXMLNode command = children.front();
  const std::string name = command.NodeName();
  static const char* const ours[] = {"qn:companycategory", "qn:categorize", "qn:classifycompanies", "qn:uncategorize",
                                     "qn:deletecategory", "qn:deletecompany", "qn:deleteuser", "qn:company"};
  // A company's profile of the older kind (no user named) and its clear are the company's.
  const bool companyProfile = (name == "qn:profile" || name == "qn:clearprofile") &&
                              command.GetAttribute("userid").empty() && !command.GetAttribute("companyid").empty();
  // The profile commands leave before the directory is read below, because they read and save it
  // in a transaction of their own. A second copy saved at the end would undo their changes.
  if (companyProfile) return SaveCompanyProfile(call, command);
  // qn:schemas counts as one profile type only when it carries a schemaid.
  if (name == SubdomainProfileInfo || (name == "qn:schemas" && command.HasAttribute("schemaid")))
    return SaveProfileInfo(call, command);
  if (std::find(std::begin(ours), std::end(ours), name) == std::end(ours)) return {};
  EnsureQnSelection(command);
  // The command changes this one document and the save below writes it, so the two must stay a
  // pair. A refusal thrown in between leaves the stored directory as it was.
  const TXMLNode directory = Directory(call);
  TXMLNode answer;
  // The last branch takes what no other has claimed, which is qn:deleteuser. A name added to the
  // list above needs its own branch, or it would be handled as a user deletion.
  if (name == "qn:company") answer = SaveCompanyProperties(call, directory, command);
  else if (name == "qn:companycategory") answer = SaveFolder(directory, command);
  else if (name == "qn:categorize") answer = Categorize(directory, command);
  else if (name == "qn:classifycompanies") answer = ClassifyCompanies(command);
  else if (name == "qn:uncategorize") answer = Uncategorize(directory, command);
  else if (name == "qn:deletecategory") answer = DeleteFolder(directory, command);
  else if (name == "qn:deletecompany") answer = DeleteCompany(call, directory, command);
  else answer = DeleteUser(call, directory, command);
  SaveDirectory(call, directory);
  const TXMLNode update = NewElement("qn:update");
  update.AppendChild(update.OwnerDocument().ImportNode(answer, true));
  return {true, update.Xml(), {}};
}


// ---- Company management ----------------------------------------------------------------------

constexpr int CompanyLockType = 7;

// The company's profiles as the store has them, each with the users it names (the reviser and
// the submitter) from the directory, the buyer who assigned it included; a company without any
// gets an empty list.
TXMLNode StoredProfiles(TServiceCall& call, const TXMLNode& company) {
  const std::string companyId = company.GetAttribute("companyid");
  TXMLNode profiles = StoredObject(call.Store, {"qn:companyprofiles", companyId});
  // The empty list is made for the answer only and is not written to the store.
  if (!profiles) {
    profiles = NewElement("qn:companyprofiles");
    profiles.SetAttribute("companyid", companyId);
  }
  EnsureQnSelection(profiles);
  TXMLNode directory;  // read once, when a named user is not the company's
  for (const TXMLNode& profile : profiles.SelectNodes("qn:companyprofile")) {
    // A profile an import created names only its type: the type gives its name and rules.
    if (!profile.HasAttribute("name"))
      if (const TXMLNode schema = StoredObject(call.Store, {"qn:schema", profile.GetAttribute("schemaid")}))
        for (const char* attribute : {"name", "isrequired", "lockuponsubmission"})
          if (!profile.HasAttribute(attribute) && schema.HasAttribute(attribute))
            profile.SetAttribute(attribute, schema.GetAttribute(attribute));
    // User copies from an earlier answer are removed first, so the list is built new and shows the
    // users as the directory has them now.
    RemoveNodes(profile, "qn:companyprofileusers");
    const TXMLNode users = AppendElement(profile, "qn:companyprofileusers");
    users.SetAttribute("companyprofileid", profile.GetAttribute("companyprofileid"));
    for (const char* who : {"revisedby", "submittedby"}) {
      const std::string id = profile.GetAttribute(who);
      // One user may have both revised and submitted the profile; the check keeps that user from
      // being listed twice.
      if (id.empty() || users.SelectSingleNode("qn:user[@userid = " + XPathStringLiteral(id) + "]")) continue;
      const std::string match = "qn:users/qn:user[@userid = " + XPathStringLiteral(id) + "]";
      // The company's own users are tried first, which usually makes reading the directory
      // unnecessary. A user found in neither place is left out.
      TXMLNode user = company.SelectSingleNode(match);
      if (!user) {
        if (!directory) directory = Directory(call);
        EnsureQnSelection(directory);
        user = directory.SelectSingleNode("descendant::qn:company/" + match);
      }
      if (user) users.AppendChild(users.OwnerDocument().ImportNode(user, true));
    }
  }
  return profiles;
}

// The whole company as company management reads it: its users, its triggers (shallow), its
// profiles, its profile answers with their attachments and the review of those answers.
TXMLNode CompanyForManagement(TServiceCall& call, const TXMLNode& stored) {
  const TXMLNode full = FullCompany(stored);
  const std::string companyId = full.GetAttribute("companyid");
  const TXMLNode triggers =
      StoredTriggers(call, NewElement("qn:companytriggers", {{"companyid", companyId}}));
  for (const TXMLNode& trigger : ChildElements(triggers)) {
    while (TXMLNode child = trigger.FirstChild()) trigger.RemoveChild(child);
    trigger.RemoveAttribute("received");
  }
  full.AppendChild(full.OwnerDocument().ImportNode(triggers, true));
  // The stored company is passed and not the copy being built; it serves to look up users and its
  // id.
  full.AppendChild(full.OwnerDocument().ImportNode(StoredProfiles(call, stored), true));
  const std::string instanceId = full.GetAttribute("schemainstanceid");
  // Companies without profile answers have no numeric instance id, so the step is skipped. The
  // review below follows the same rule.
  if (IsIntegerText(instanceId))
    if (const TXMLNode instance = StoredObject(call.Store, {"qn:schemainstance", instanceId}))
      full.AppendChild(full.OwnerDocument().ImportNode(instance, true));
  const std::string reviewId = full.GetAttribute("schemainstancereviewid");
  if (IsIntegerText(reviewId))
    if (const TXMLNode review = StoredObject(call.Store, {"qn:schemainstancereview", reviewId}))
      full.AppendChild(full.OwnerDocument().ImportNode(review, true));
  return full;
}

TServiceAnswer RequestCompanyObject(TServiceCall& call, const TXMLNode& object) {
  const std::string id = object.GetAttribute("companyid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The company id \"" + id + "\" is not a number.");
  const TXMLNode company = CompanyOf(Directory(call), id);
  // An unknown company gives an empty object here, where RequestCompany refuses. Generated
  // companies are not looked for either.
  return {true, PackedObjectAnswer(company ? CompanyForManagement(call, company).Xml() : std::string()), {}};
}

// The overview of a company: received once, with the profile types its profiles use.
TServiceAnswer RequestOverview(TServiceCall& call, const TXMLNode& object) {
  const std::string id = object.GetAttribute("companyid");
  // An id that is not a number is treated like an unknown company, so the overview answers empty
  // in both cases.
  const TXMLNode company = IsIntegerText(id) ? CompanyOf(Directory(call), id) : TXMLNode();
  if (!company) return {true, PackedObjectAnswer(""), {}};
  const TXMLNode answer = NewElement("qn:companyoverview", {{"received", "1"}});
  EnsureQnSelection(answer);
  answer.SetAttribute("companyid", id);
  const TXMLNode schemas = AppendElement(answer, "qn:companyschemas");
  schemas.SetAttribute("companyid", id);
  const TXMLNode profiles = StoredProfiles(call, company);
  int submitted = 0, total = 0;
  // Both spellings of the deletion mark are tested, so deleted profiles count in neither figure
  // and add no type.
  for (const TXMLNode& profile : profiles.SelectNodes("qn:companyprofile[not(@isdeleted = '1' or @isdeleted = 'true')]")) {
    ++total;
    // The comparison adds 1 for a profile with completion status 2 and 0 otherwise.
    submitted += profile.GetAttribute("completionstatusid") == "2";
    const std::string schemaId = profile.GetAttribute("schemaid");
    // Two profiles of one type list the type once, though both are counted.
    if (schemas.SelectSingleNode("qn:schema[@schemaid = " + XPathStringLiteral(schemaId) + "]")) continue;
    if (const TXMLNode schema = StoredObject(call.Store, {"qn:schema", schemaId})) {
      const TXMLNode shallow = schema.CloneNode(false);
      schemas.AppendChild(schemas.OwnerDocument().ImportNode(shallow, true));
    }
  }
  answer.SetAttribute("profilecount", std::to_string(total));
  answer.SetAttribute("submittedprofilecount", std::to_string(submitted));
  return {true, PackedObjectAnswer(answer.Xml()), {}};
}

// A profile asked for as a data object: the stored one with its users.
TServiceAnswer RequestProfileObject(TServiceCall& call, const TXMLNode& object) {
  const std::string id = object.GetAttribute("companyprofileid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The company profile id \"" + id + "\" is not a number.");
  TXMLNode profile = StoredObject(call.Store, {"qn:companyprofile", id});
  if (!profile) return {true, PackedObjectAnswer(""), {}};
  const TXMLNode company = CompanyOf(Directory(call), profile.GetAttribute("companyid"));
  if (company) {
    // The profile is taken from the company's list because StoredProfiles adds the users and the
    // name from the type. If the company or the entry is not found, the plain stored profile is
    // answered.
    const TXMLNode profiles = StoredProfiles(call, company);
    if (const TXMLNode full = profiles.SelectSingleNode("qn:companyprofile[@companyprofileid = " + XPathStringLiteral(id) + "]"))
      profile = full;
  }
  return {true, PackedObjectAnswer(profile.Xml()), {}};
}

// Removes what the service makes itself from a profile list or profile before it is stored.
void CleanProfiles(const TXMLNode& object) {
  // StoredProfiles builds the user lists on each read, so stored copies would only become
  // outdated.
  EnsureQnSelection(object);
  for (const TXMLNode& users : object.SelectNodes("descendant-or-self::qn:companyprofile/qn:companyprofileusers"))
    users.ParentNode().RemoveChild(users);
  for (const TXMLNode& element : object.SelectNodes("descendant-or-self::*")) element.RemoveAttribute("received");
}

// Replaces every attribute in the tree that holds the temporary id by the stored one.
void RenameId(const TXMLNode& root, const std::string& from, const std::string& to) {
  // An empty id must stop here, or each empty attribute in the tree would be overwritten with the
  // new id.
  if (from.empty() || from == to) return;
  for (const TXMLNode& element : root.SelectNodes("descendant-or-self::*"))
    for (const TXMLNode& attribute : element.SelectNodes("@*"))
      if (attribute.Text() == from) element.SetAttribute(attribute.NodeName(), to);
}

// A company saved from company management: its own attributes go into the directory (a new
// company gets the next id there), its triggers, profiles and profile answers into the store.
// Another user's edit lock on the company refuses the save.
TServiceAnswer UpdateCompany(TServiceCall& call, const TXMLNode& object) {
  EnsureQnSelection(object);
  std::string answer;
  call.Store.Transaction([&] {
    const TXMLNode directory = Directory(call);
    std::string id = object.GetAttribute("companyid");
    const std::string temporary = id;
    const TXMLNode company = CompanyToSave(call, directory, id);
    // Renaming comes before the children are stored, so triggers and profiles that refer to the
    // temporary id are saved under the new one.
    if (id != temporary) RenameId(object, temporary, id);
    // Differs from the list in SaveCompanyProperties: this save carries the ids of the answers and
    // the review, and leaves the older profile's attributes alone.
    for (const char* name : {"name", "permissionusertypeid", "isenabled", "keywords", "schemainstanceid", "schemainstancereviewid"})
      if (object.HasAttribute(name)) company.SetAttribute(name, object.GetAttribute(name));
    for (const TXMLNode& child : ChildElements(object)) {
      const std::string name = child.NodeName();
      if (name == "qn:companytriggers") {
        child.SetAttribute("companyid", id);
        for (const TXMLNode& element : child.SelectNodes("descendant-or-self::*")) element.RemoveAttribute("received");
        CleanTriggers(child);
        // CleanTriggers must have run before this, and both must run before the set is stored, as
        // in UpdateTriggers.
        DetachCopiedTriggers(call, child);
        call.Store.ApplyUpdate(child, call.UserId);
      } else if (name == "qn:companyprofiles") {
        child.SetAttribute("companyid", id);
        CleanProfiles(child);
        call.Store.ApplyUpdate(child, call.UserId);
      } else if (name == "qn:schemainstance") {
        for (const TXMLNode& element : child.SelectNodes("descendant-or-self::*")) element.RemoveAttribute("received");
        const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(child, call.UserId);
        // New profile answers get their id only when they are stored. It is put on the company
        // here, so this must happen before SaveDirectory, or the company would not find its
        // answers again.
        if (!touched.empty()) company.SetAttribute("schemainstanceid", touched.front().Id);
      }
    }
    // The directory is saved after the children because the instance id may have changed on the
    // way. The answer is then built from the same company node and from the store.
    SaveDirectory(call, directory);
    answer = CompanyForManagement(call, company).Xml();
  });
  return {true, PackedObjectAnswer(answer), {}};
}

// A profile (locked, unlocked, first sent, or saved by the editor page) or a profile list.
TServiceAnswer UpdateProfiles(TServiceCall& call, const TXMLNode& object) {
  CleanProfiles(object);
  std::string answer;
  call.Store.Transaction([&] {
    const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(object, call.UserId);
    // The first touched key stands for the profile or list that was sent; with nothing touched the
    // answer is an empty object.
    if (!touched.empty())
      if (const TXMLNode stored = StoredObject(call.Store, touched.front())) answer = stored.Xml();
  });
  return {true, PackedObjectAnswer(answer), {}};
}

// <qn:companyprofile companyprofileid/>: the profile document the editor page and e-mails use,
// with its profile type and the company's answers.
TServiceAnswer ProfileDocument(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("companyprofileid");
  if (!IsIntegerText(id)) throw ELocalServiceRefusal("The company profile id \"" + id + "\" is not a number.");
  const TXMLNode profile = StoredObject(call.Store, {"qn:companyprofile", id});
  if (!profile) throw ELocalServiceRefusal("There is no company profile " + id + ".");
  // The type and the answers are attached to the copy read for this answer. If one of them is not
  // found, the document goes out without it.
  if (const TXMLNode schema = StoredObject(call.Store, {"qn:schema", profile.GetAttribute("schemaid")}))
    profile.AppendChild(profile.OwnerDocument().ImportNode(schema, true));
  if (const TXMLNode company = CompanyOf(Directory(call), profile.GetAttribute("companyid")))
    if (IsIntegerText(company.GetAttribute("schemainstanceid")))
      if (const TXMLNode instance = StoredObject(call.Store, {"qn:schemainstance", company.GetAttribute("schemainstanceid")}))
        profile.AppendChild(profile.OwnerDocument().ImportNode(instance, true));
  return {true, profile.Xml(), {}};
}

// <qn:url externallocationtype type><qn:packet>document</qn:packet><qn:parameters
// schemawizardmode/></qn:url>: the address of the profile editor page for that profile and mode.
TServiceAnswer EditorAddress(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  EnsureQnSelection(request);
  // externallocationtype 1: the public self-registration page of the subdomain.
  if (request.GetAttribute("externallocationtype") == "1" && !request.SelectSingleNode("qn:packet")) {
    const TXMLNode stored = StoredObject(call.Store, {SubdomainProfileInfo, ""});
    // Without a stored subdomain name the address uses "sample".
    const std::string subdomain = stored && !stored.GetAttribute("subdomain").empty() ? stored.GetAttribute("subdomain") : "sample";
    const TXMLNode answer = NewElement("qn:url");
    answer.SetText(ServiceAddress(call) + "/selfregistration?subdomain=" + QueryEscape(subdomain));
    return {true, answer.Xml(), {}};
  }
  const TXMLNode profile = request.SelectSingleNode("qn:packet/qn:companyprofile");
  if (!profile) throw ELocalServiceRefusal("The address request carries no company profile.");
  const TXMLNode parameters = request.SelectSingleNode("qn:parameters");
  const std::string mode = parameters ? parameters.GetAttribute("schemawizardmode") : std::string();
  const std::string id = IdOf(profile, "companyprofileid");
  // Only these three modes are accepted. The check comes before std::stoi below, which would throw
  // on other text.
  if (mode != "0" && mode != "1" && mode != "4") throw ELocalServiceRefusal("The profile editor has no mode \"" + mode + "\".");
  // The profile is looked up before a ticket is made, so no ticket is issued for one that is not
  // there.
  if (!StoredObject(call.Store, {"qn:companyprofile", id})) throw ELocalServiceRefusal("There is no company profile " + id + ".");
  const std::string address = ServiceAddress(call) + ProfileEditorPath +
                              "?ticket=" + NewProfileEditorTicket(call, id, std::stoi(mode));
  const TXMLNode answer = NewElement("qn:url");
  answer.SetText(address);
  return {true, answer.Xml(), {}};
}

TServiceAnswer UpdateSupplierObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  // Companies, merges and profiles have their own save. What is left goes to UpdateTriggers, which
  // answers empty for an object that is not a trigger element.
  if (object.NodeName() == "qn:company") return UpdateCompany(call, object);
  if (object.NodeName() == "qn:mergecompanies") {
    EnsureQnSelection(object);
    std::string answer;
    call.Store.Transaction([&] {
      // Read inside the transaction, so the merge works on the directory it then writes. A refusal
      // leaves this block before anything is saved.
      const TXMLNode directory = Directory(call);
      answer = MergeCompanies(call, directory, object).Xml();
      SaveDirectory(call, directory);
    });
    return {true, PackedObjectAnswer(answer), {}};
  }
  if (object.NodeName() == "qn:companyprofiles" || object.NodeName() == "qn:companyprofile")
    return UpdateProfiles(call, object);
  return UpdateTriggers(call);
}


// <qn:companytriggerchangefields companyid subdomainid/>: the profile fields a field-change
// trigger may set (stored company profile fields that are neither deleted, global, statements
// nor attachments).
TServiceAnswer ChangeFieldCandidates(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const TXMLNode answer = NewElement("qn:companytriggerchangefields");
  const std::string companyId = request.GetAttribute("companyid");
  // The company id may be left out, but if it is there it must be a number. It is only echoed and
  // does not change the list of fields.
  if (!companyId.empty()) answer.SetAttribute("companyid", IdOf(request, "companyid"));
  if (const TXMLNode definitions = StoredObject(call.Store, {"qn:schemafielddefinitions", "1"})) {
    for (const TXMLNode& definition : ChildElements(definitions)) {
      if (definition.NodeName() != "qn:schemafielddefinition" || IsTrue(definition.GetAttribute("isdeleted")) ||
          IsTrue(definition.GetAttribute("isglobal")))
        continue;
      const std::string type = definition.GetAttribute("schemafieldtypeid");
      // Field types 8, 10 and 11 cannot be set by a trigger and are left out of the list.
      if (type == "8" || type == "10" || type == "11") continue;
      const TXMLNode field = AppendElement(answer, "qn:schemafield");
      field.SetAttribute("schemafielddefinitionid", definition.GetAttribute("schemafielddefinitionid"));
      field.SetAttribute("fieldname", definition.GetAttribute("fieldname"));
    }
  }
  return {true, answer.Xml(), {}};
}

// <qn:emaildocument emaildocumentid/>: a stored e-mail document.
TServiceAnswer RequestEmailDocument(TServiceCall& call) {
  const std::string id = IdOf(ParseRequest(call), "emaildocumentid");
  const TXMLNode document = StoredObject(call.Store, {"qn:emaildocument", id});
  if (!document) throw ELocalServiceRefusal("There is no e-mail document " + id + ".");
  // The mark is set on the answer only; the stored document does not get it.
  document.SetAttribute("received", "true");
  return {true, document.Xml(), {}};
}
}  // namespace

// Gives other handlers the same view of the directory; the supplier network reads its imported ids
// through it. As with Directory, a change needs SaveSupplierDirectory with the same document.
TXMLNode SupplierDirectory(TServiceCall& call) { return Directory(call); }

void SaveSupplierDirectory(TServiceCall& call, const TXMLNode& directory) { SaveDirectory(call, directory); }

TServiceModule SuppliersModule() {
  // The first list ties each stored element to the attribute that holds its id, and the {name, id}
  // lookups in the handlers depend on these pairs. Request names stand here without the qn:
  // prefix, and requestdataobject and updatedataobject lead to the two functions that dispatch
  // further by the packed element's name.
  return {
      "suppliers",
      {{"qn:companysavedsearch", "companysavedsearchid"},
       {"qn:companytriggers", "companyid"},
       {"qn:companyprofiletriggers", "schemaid"},
       {"qn:companytrigger", "companytriggerid"},
       {"qn:companytriggertime", "companytriggertimeid"},
       {"qn:companytriggeractor", "companytriggeractorid"},
       {"qn:emaildocument", "emaildocumentid"},
       {"qn:companyprofiles", "companyid"},
       {"qn:companyprofile", "companyprofileid"}},
      {{CompanyLockType, "qn:company"}},
      {"companysavedsearch", "schemas-company", "companytriggers-9201", "companyprofiletriggers-21", "companyprofiles-9201"},
      {{"requestdataobject", RequestSavedSearches},
       {"companycategory", RequestCategory},
       {"company", RequestCompany},
       {"subdomaincategorycompanies", RequestCategoryCompanies},
       {"companysearch", UserSearch},
       {"update", UpdateDirectory},
       {"updatedataobject", UpdateSupplierObject},
       {"companyprofile", ProfileDocument},
       {"url", EditorAddress},
       {"companysubdomaininfo", RequestProfileInfo},
       {"unlockprofiles", UnlockProfiles},
       {"profile", CompanyProfileDocument},
       {"companytriggerchangefields", ChangeFieldCandidates},
       {"emaildocument", RequestEmailDocument}},
      {"qn:companytrigger", "qn:companytriggertime", "qn:companytriggeractor"},
  };
}
