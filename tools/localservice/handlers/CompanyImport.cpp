// The company import: qn:importcompanies batches create their companies and users in the supplier
// database, users whose e-mail address another user already has are answered as duplicates
// (unless allowed), and the import's helper requests: the subdomain information, the folder tree
// as typed category objects, and users by id.

#include <algorithm>
#include <cctype>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

// Takes "1" and any spelling of true; all else, a missing attribute's empty text included, counts
// as false.
bool ImportFlag(const std::string& value) { return value == "1" || SameText(value, "true"); }

// Looks at direct children only and compares the name with its prefix. The result is a separate
// list, so callers can add to or change the nodes while they walk it.
std::vector<TXMLNode> ImportElements(const TXMLNode& node, const std::string& name) {
  std::vector<TXMLNode> found;
  for (const TXMLNode& child : ChildElements(node))
    if (child.NodeName() == name) found.push_back(child);
  return found;
}

// Fits both the companies of the directory and those of a batch, since both keep their users under
// qn:users.
std::vector<TXMLNode> ImportUsersOf(const TXMLNode& company) {
  std::vector<TXMLNode> users;
  for (const TXMLNode& holder : ImportElements(company, "qn:users"))
    for (const TXMLNode& user : ImportElements(holder, "qn:user")) users.push_back(user);
  return users;
}

// Letters, digits and ' - . _ with one "@" inside and a "." after it.
bool PlausibleAddress(const std::string& text) {
  const size_t at = text.find('@');
  if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos) return false;
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos || dot < at + 2 || dot + 1 == text.size()) return false;
  // The characters are taken as unsigned char because isalnum is undefined for negative values,
  // which bytes above 127 can have in a plain char.
  return std::all_of(text.begin(), text.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '@' || c == '.' || c == '-' || c == '_' || c == '\'';
  });
}

// The directory user holding the address (any case); nothing when none does.
TXMLNode AddressHolder(const TXMLNode& directory, const std::string& email) {
  // Without this, users who have no address would count as duplicates of each other.
  if (email.empty()) return {};
  for (const TXMLNode& company : ImportElements(directory, "qn:company"))
    for (const TXMLNode& user : ImportUsersOf(company))
      if (SameText(user.GetAttribute("email"), email)) return user;
  return {};
}

// Gives one more than the highest id found, but at least the floor: with floor 9206 and companies
// 9206 and 9210 it returns 9211. Ids of nine or more characters are ignored, which also keeps
// stoll within range. Nothing is reserved, so the new element must be in the directory before the
// next call.
long long NextImportId(const TXMLNode& directory, const char* xpath, const char* key, long long floor) {
  long long next = floor;
  for (const TXMLNode& element : directory.SelectNodes(xpath)) {
    const std::string id = element.GetAttribute(key);
    if (IsIntegerText(id) && id.size() < 9) next = std::max(next, std::stoll(id) + 1);
  }
  return next;
}

// A user name not taken yet: the address, else the first letter of the first name and the last name.
std::string FreeUserName(const TXMLNode& directory, const TXMLNode& user) {
  std::string base = user.GetAttribute("email");
  if (base.empty()) {
    const std::string first = user.GetAttribute("firstname");
    base = (first.empty() ? std::string() : first.substr(0, 1)) + user.GetAttribute("lastname");
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
  }
  std::set<std::string> taken;
  // Names are gathered from the users of all companies, so a user name is unique across the
  // directory and not just within one company.
  for (const TXMLNode& other : directory.SelectNodes("qn:company/qn:users/qn:user")) {
    std::string name = other.GetAttribute("username");
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    taken.insert(name);
  }
  std::string candidate = base;
  std::string lower = candidate;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Ends at the first free number, as the set of taken names is finite and does not change in the
  // loop.
  for (int n = 2; taken.count(lower); ++n) {
    candidate = base + std::to_string(n);
    lower = candidate;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  }
  return candidate;
}

// Refuses a batch the service would not take, before anything changes.
void CheckImportBatch(const TXMLNode& directory, const TXMLNode& batch) {
  const std::string folder = batch.GetAttribute("importintocategoryid");
  // An empty folder is accepted; new companies then get an empty categories attribute.
  if (!folder.empty()) {
    if (!IsIntegerText(folder)) throw ELocalServiceRefusal("The category id \"" + folder + "\" is not a number.");
    if (!directory.SelectSingleNode("//qn:companycategory[@categoryid = " + XPathStringLiteral(folder) + "]"))
      throw ELocalServiceRefusal("There is no category " + folder + ".");
  }
  for (const TXMLNode& company : ImportElements(batch, "qn:importcompany")) {
    const std::string id = company.GetAttribute("companyid");
    // The id decides between two cases: an integer means an existing company that only receives
    // users, anything else, including no id or a temporary one, means a new company. Name, type
    // and reviews are therefore checked only for the new ones.
    if (IsIntegerText(id)) {
      if (!directory.SelectSingleNode("qn:company[@companyid = " + XPathStringLiteral(id) + "]"))
        throw ELocalServiceRefusal("There is no company " + id + ".");
    } else {
      if (company.GetAttribute("name").empty()) throw ELocalServiceRefusal("A company to import has no name.");
      const std::string type = company.GetAttribute("permissionusertypeid");
      if (type != "0" && type != "1") throw ELocalServiceRefusal("The company type \"" + type + "\" is not known.");
      // A review covers the company's own profile answers, sent with it.
      for (const TXMLNode& review : ImportElements(company, "qn:schemainstancereview")) {
        // A review without an instance id matches nothing, so it is refused even if the answers
        // sent have no id either.
        const std::string instanceId = review.GetAttribute("schemainstanceid");
        bool sent = false;
        for (const TXMLNode& instance : ImportElements(company, "qn:schemainstance"))
          sent = sent || (!instanceId.empty() && instance.GetAttribute("schemainstanceid") == instanceId);
        if (!sent) throw ELocalServiceRefusal("The profile review of \"" + company.GetAttribute("name") +
                                              "\" names no profile answers sent with the company.");
      }
    }
    for (const TXMLNode& user : ImportUsersOf(company)) {
      if (user.GetAttribute("firstname").empty() || user.GetAttribute("lastname").empty())
        throw ELocalServiceRefusal("A user to import has no first or last name.");
      const std::string email = user.GetAttribute("email");
      if (!email.empty() && !PlausibleAddress(email))
        throw ELocalServiceRefusal("The e-mail address \"" + email + "\" is not valid.");
      // Makes the qn prefix usable in the selection on the next line.
      EnsureQnSelection(user);
      const TXMLNode permissions = user.SelectSingleNode("qn:permissions");
      // A missing or empty role is fine here, because the import fills in a default by company
      // type.
      const std::string role = permissions ? permissions.GetAttribute("permissionroleid") : std::string();
      if (!role.empty() && !IsIntegerText(role)) throw ELocalServiceRefusal("The role \"" + role + "\" is not a number.");
    }
  }
}

// <qn:importcompanies importintocategoryid>: each company created (or, with an id, given the
// users), each user created unless its address is taken and duplicates are not allowed; the
// answer is the batch with the new ids, successful on each company that got something, and
// isduplicate with duplicateuserid on each user left out.
TServiceAnswer ImportCompanyBatch(TServiceCall& call, const TXMLNode& batch) {
  EnsureQnSelection(batch);
  std::string answer;
  // Checks and changes share one transaction. Profile answers and reviews go to the store as they
  // are met, while companies and users collect in the directory tree, which is saved once at the
  // end.
  call.Store.Transaction([&] {
    // One tree serves the whole batch, so ids, user names and addresses given to earlier entries
    // are seen by the later ones.
    const TXMLNode directory = SupplierDirectory(call);
    CheckImportBatch(directory, batch);
    const std::string folder = batch.GetAttribute("importintocategoryid");
    for (const TXMLNode& imported : ImportElements(batch, "qn:importcompany")) {
      std::string id = imported.GetAttribute("companyid");
      TXMLNode company;
      bool created = false;
      if (IsIntegerText(id)) {
        company = directory.SelectSingleNode("qn:company[@companyid = " + XPathStringLiteral(id) + "]");
      } else {
        // Kept because other attributes sent with the company may refer to it by this id.
        const std::string temporary = id;
        id = std::to_string(NextImportId(directory, "qn:company", "companyid", 9206));
        company = AppendElement(directory, "qn:company");
        company.SetAttribute("companyid", id);
        for (const char* name : {"name", "permissionusertypeid", "keywords", "suppliernetworkcompanyid"})
          if (imported.HasAttribute(name)) company.SetAttribute(name, imported.GetAttribute(name));
        company.SetAttribute("isenabled", ImportFlag(imported.GetAttribute("isenabled")) ? "1" : "0");
        // The folder is set only on companies created here; an existing company stays where it is.
        company.SetAttribute("categories", folder);
        // Each attribute in the company's part of the batch that equals the temporary id is
        // changed to the real one: with "new1" and 9206, companyid="new1" becomes "9206". It must
        // run before the profile answers are stored below, or they would keep the temporary id. An
        // empty temporary id is skipped, as it would match each empty attribute.
        for (const TXMLNode& element : imported.SelectNodes("descendant-or-self::*"))
          for (const TXMLNode& attribute : element.SelectNodes("@*"))
            if (!temporary.empty() && attribute.Text() == temporary) element.SetAttribute(attribute.NodeName(), id);
        // The profile answers and the assigned profiles, stored as company management keeps them.
        std::string sentInstance, storedInstance;
        for (const TXMLNode& child : ChildElements(imported)) {
          if (child.NodeName() == "qn:schemainstance") {
            for (const TXMLNode& element : child.SelectNodes("descendant-or-self::*")) element.RemoveAttribute("received");
            const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(LoadXML(child.Xml()), call.UserId);
            // The first key the update reports is taken as the stored answers; if it reports none,
            // the company gets no schemainstanceid.
            if (!touched.empty()) {
              sentInstance = child.GetAttribute("schemainstanceid");
              storedInstance = touched.front().Id;
              company.SetAttribute("schemainstanceid", storedInstance);
            }
          } else if (child.NodeName() == "qn:companyprofiles") {
            // Parsed into a document of its own, so setting the company id does not alter the
            // batch that is sent back.
            const TXMLNode profiles = LoadXML(child.Xml());
            profiles.SetAttribute("companyid", id);
            call.Store.ApplyUpdate(profiles, call.UserId);
          }
        }
        // The review of those answers, after them so that it points at their stored id; kept
        // with the subdomain's other reviews.
        for (const TXMLNode& child : ImportElements(imported, "qn:schemainstancereview")) {
          const TXMLNode review = LoadXML(child.Xml());
          for (const TXMLNode& element : review.SelectNodes("descendant-or-self::*")) element.RemoveAttribute("received");
          if (review.GetAttribute("schemainstanceid") == sentInstance) review.SetAttribute("schemainstanceid", storedInstance);
          const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(review, call.UserId);
          // Without a stored review there is no id to link, so list, company and answer are left
          // as they are.
          if (touched.empty()) continue;
          const std::string reviewId = touched.front().Id;
          call.Store.ApplyUpdate(LoadXML(std::string("<qn:schemainstancereviews ") + QnDeclaration +
                                         "><qn:schemainstancereview schemainstancereviewid=\"" + reviewId +
                                         "\" received=\"false\"/></qn:schemainstancereviews>"),
                                 call.UserId);
          company.SetAttribute("schemainstancereviewid", reviewId);
          // Set on the batch as well, because the batch is the answer and the client learns the
          // new id from it.
          imported.SetAttribute("schemainstancereviewid", reviewId);
        }
        // Counts as a success for the company even if none of its users is created.
        created = true;
      }
      imported.SetAttribute("companyid", id);
      TXMLNode users = company.SelectSingleNode("qn:users");
      // A company just created has no user list yet, and an existing one may lack it.
      if (!users) {
        users = AppendElement(company, "qn:users");
        users.SetAttribute("companyid", id);
      }
      bool anyUser = false;
      for (const TXMLNode& user : ImportUsersOf(imported)) {
        const std::string email = user.GetAttribute("email");
        // A missing allowduplicates means allowed. Only a user who has the attribute with a value
        // other than 1 or true is checked: with "0" and a taken address the user is reported,
        // without the attribute the same user is created.
        const bool allowed = !user.HasAttribute("allowduplicates") || ImportFlag(user.GetAttribute("allowduplicates"));
        // The search covers users added earlier in this batch too, so two new users with one
        // address are caught when the second does not allow duplicates.
        if (const TXMLNode holder = AddressHolder(directory, email); holder && !allowed) {
          user.SetAttribute("isduplicate", "1");
          user.SetAttribute("duplicateuserid", holder.GetAttribute("userid"));
          continue;
        }
        // Counts over the users of all companies, starting from 7001.
        const std::string userId = std::to_string(NextImportId(directory, "qn:company/qn:users/qn:user", "userid", 7001));
        user.SetAttribute("userid", userId);
        user.SetAttribute("companyid", id);
        user.SetAttribute("companyname", company.GetAttribute("name"));
        // Replaces any user name that was sent. The user is not in the directory yet, so its own
        // name cannot count as taken.
        user.SetAttribute("username", FreeUserName(directory, user));
        user.SetAttribute("isenabled", "1");
        user.SetAttribute("isduplicate", "0");
        user.RemoveAttribute("allowduplicates");
        user.RemoveAttribute("modified");
        // The user belongs to the batch's document and must be imported before it can be added to
        // the directory. The import makes a deep copy, so ids and flags are set before it, to
        // appear both in the directory and in the answer.
        const TXMLNode entry = users.AppendChild(directory.OwnerDocument().ImportNode(user, true));
        EnsureQnSelection(entry);
        // Works on the directory's copy only; the permissions in the answer stay as they were
        // sent.
        if (const TXMLNode permissions = entry.SelectSingleNode("qn:permissions")) {
          permissions.SetAttribute("userid", userId);
          permissions.SetAttribute("permissionmoduleid", "0");
          permissions.RemoveAttribute("modified");
          // An empty role becomes "3" in a company of type "0" and "15" in others. A user sent
          // without a qn:permissions element gets none here.
          if (permissions.GetAttribute("permissionroleid").empty())
            permissions.SetAttribute("permissionroleid", company.GetAttribute("permissionusertypeid") == "0" ? "3" : "15");
        }
        anyUser = true;
      }
      // Comes out as "0" only for an existing company that gained no user, for example when all
      // those sent were duplicates.
      imported.SetAttribute("successful", created || anyUser ? "1" : "0");
    }
    SaveSupplierDirectory(call, directory);
    // Taken after all entries are done, since the loop writes the new ids and results into the
    // batch itself.
    answer = batch.Xml();
  });
  return {true, PackedObjectAnswer(answer), {}};
}

// The folder as a typed category: its sub-folders in qn:companycategories, all of them received.
void FillImportCategory(const TXMLNode& answer, const TXMLNode& folder) {
  const TXMLNode list = AppendElement(answer, "qn:companycategories");
  if (!folder.GetAttribute("categoryid").empty()) list.SetAttribute("categoryid", folder.GetAttribute("categoryid"));
  for (const TXMLNode& child : ImportElements(folder, "qn:companycategory")) {
    const TXMLNode entry = AppendElement(list, "qn:companycategory");
    // Only these three attributes are carried over; other content of the folder, its users or
    // companies for instance, does not reach the answer.
    for (const char* name : {"categoryid", "name", "fullpath"})
      if (child.HasAttribute(name)) entry.SetAttribute(name, child.GetAttribute(name));
    // The typed objects read their flags as 1 and 0.
    entry.SetAttribute("received", "1");
    FillImportCategory(entry, child);
  }
}

// Answers three kinds of object and returns an empty answer for the rest, including a
// qn:companycategory without an id or qn:users without userids, so that others can handle them.
TServiceAnswer RequestImportObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  const std::string name = object.NodeName();
  if (name == "qn:subdomaininformation") {
    const TXMLNode answer = LoadXML(std::string("<qn:subdomaininformation ") + QnDeclaration + "/>");
    answer.SetAttribute("subdomainid", "7");
    answer.SetAttribute("name", object.GetAttribute("name").empty() ? "sample" : object.GetAttribute("name"));
    answer.SetAttribute("usernamegenerationtypeid", "0");
    return {true, PackedObjectAnswer(answer.Xml()), {}};
  }
  if (name == "qn:companycategoryroot" || (name == "qn:companycategory" && object.HasAttribute("categoryid"))) {
    const TXMLNode directory = SupplierDirectory(call);
    // For the root the directory element itself plays the folder, as the top folders are its
    // direct children.
    TXMLNode folder = directory;
    if (name == "qn:companycategory") {
      const std::string id = object.GetAttribute("categoryid");
      if (!IsIntegerText(id)) throw ELocalServiceRefusal("The category id \"" + id + "\" is not a number.");
      folder = directory.SelectSingleNode("//qn:companycategory[@categoryid = " + XPathStringLiteral(id) + "]");
      if (!folder) throw ELocalServiceRefusal("There is no category " + id + ".");
    }
    const TXMLNode answer = LoadXML("<" + name + " " + QnDeclaration + "/>");
    // The root answer gets none of these attributes, because they would be the directory's own and
    // not those of a folder.
    for (const char* attribute : {"categoryid", "name", "fullpath"})
      if (folder.HasAttribute(attribute) && folder != directory) answer.SetAttribute(attribute, folder.GetAttribute(attribute));
    answer.SetAttribute("received", "1");
    FillImportCategory(answer, folder);
    return {true, PackedObjectAnswer(answer.Xml()), {}};
  }
  if (name == "qn:users" && object.HasAttribute("userids")) {
    const TXMLNode directory = SupplierDirectory(call);
    const TXMLNode answer = LoadXML(std::string("<qn:users ") + QnDeclaration + "/>");
    answer.SetAttribute("userids", object.GetAttribute("userids"));
    std::string ids = object.GetAttribute("userids");
    size_t at = 0;
    // The condition includes the end of the text, where substr still gives an empty string. For
    // "7001, 7002," the parts are 7001, 7002 after trimming, and an empty one that is skipped.
    while (at <= ids.size()) {
      const size_t comma = ids.find(',', at);
      const std::string id = Trim(ids.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (!id.empty()) {
        if (!IsIntegerText(id)) throw ELocalServiceRefusal("The user id \"" + id + "\" is not a number.");
        // An unknown user is left out without an error, whereas an id that is no number refuses
        // the whole request. The users come in the order of the ids.
        if (const TXMLNode user =
                directory.SelectSingleNode("qn:company/qn:users/qn:user[@userid = " + XPathStringLiteral(id) + "]"))
          answer.AppendChild(answer.OwnerDocument().ImportNode(user, true));
      }
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    return {true, PackedObjectAnswer(answer.Xml()), {}};
  }
  return {};
}

// Takes only the import batch; other typed updates get the empty answer and go on.
TServiceAnswer UpdateImportObject(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:importcompanies") return {};
  return ImportCompanyBatch(call, object);
}

}  // namespace

// Both requests are shared with other modules by their names, so each handler first looks at the
// element inside and answers only its own kinds.
TServiceModule CompanyImportModule() {
  return {"company import", {}, {}, {}, {{"requestdataobject", RequestImportObject}, {"updatedataobject", UpdateImportObject}}};
}
