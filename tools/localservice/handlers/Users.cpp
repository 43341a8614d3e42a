// Service users as the administration's user wizard keeps them: the profile types, the search for
// users of a name, generated user names and passwords, user saves that refuse a taken user name,
// and each user's profile with its revision; and the classification categories of the subdomain
// options' updates.

#include <algorithm>
#include <atomic>
#include <functional>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

std::string UserElement(const std::string& name, const std::string& content, const std::string& attributes = {}) {
  std::string xml = "<" + name + " " + QnDeclaration + attributes;
  return content.empty() ? xml + "/>" : xml + ">" + content + "</" + name + ">";
}

std::string Attribute(const std::string& name, const std::string& value) {
  return " " + name + "=\"" + XMLEncode(value) + "\"";
}

// The stored user holding the user name (any case), other than the given one.
std::string UserNameHolder(TLocalStore& store, const std::string& userName, const std::string& exceptId) {
  for (const TStoreKey& key : store.Objects("qn:user")) {
    if (key.Id == exceptId) continue;
    const TXMLNode user = StoredObject(store, key);
    if (user && !userName.empty() && SameText(user.GetAttribute("username"), userName)) return key.Id;
  }
  return {};
}

// <qn:usersearch firstname lastname/>: the stored users of that name.
TServiceAnswer SearchUsers(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string first = request.GetAttribute("firstname");
  const std::string last = request.GetAttribute("lastname");
  std::string users;
  for (const TStoreKey& key : call.Store.Objects("qn:user")) {
    const TXMLNode user = StoredObject(call.Store, key);
    if (!user) continue;
    if (!first.empty() && !SameText(user.GetAttribute("firstname"), first)) continue;
    if (!last.empty() && !SameText(user.GetAttribute("lastname"), last)) continue;
    users += "<qn:user" + Attribute("userid", key.Id) + Attribute("firstname", user.GetAttribute("firstname")) +
             Attribute("lastname", user.GetAttribute("lastname")) + "/>";
  }
  return {true, UserElement("qn:users", users), {}};
}

// <qn:generateusername userid firstname lastname [emailaddress]/>: the e-mail address, or the
// first letter of the first name and the last name, made unique; a fresh password.
TServiceAnswer GenerateUserName(TServiceCall& call) {
  static std::atomic<int> counter{0};
  const TXMLNode request = ParseRequest(call);
  const std::string userId = request.GetAttribute("userid");
  const std::string first = request.GetAttribute("firstname");
  const std::string last = request.GetAttribute("lastname");
  const std::string email = request.GetAttribute("emailaddress");
  const TXMLNode info = StoredObject(call.Store, {"qn:subdomaininfo", ""});
  const bool byEmail = info && info.GetAttribute("usernamegenerationtypeid") == "1";
  std::string base = byEmail ? email : LowerCase(first.substr(0, 1) + last);
  std::string name = base;
  bool duplicate = false;
  for (int n = 2; !UserNameHolder(call.Store, name, userId).empty(); ++n) {
    duplicate = true;
    name = base + IntToStr(n);
  }
  const std::string password = "Harbor" + IntToStr(4100 + ++counter);
  const bool withName = request.HasAttribute("emailaddress");
  return {true,
          UserElement("qn:generateusername", "",
                  (withName ? Attribute("username", name) + Attribute("isduplicate", duplicate ? "1" : "0") : "") +
                      Attribute("password", password)),
          {}};
}

// Categories live inside their class: after an update the stored classes lose the categories
// flagged deleted, and new categories get their ids, class id and parent category id.
void StoreClassCategories(TLocalStore& store) {
  int next = 0;
  std::vector<TXMLNode> classes;
  for (const TStoreKey& key : store.Objects("qn:subdomainclass"))
    if (const TXMLNode item = StoredObject(store, key)) {
      classes.push_back(item);
      EnsureQnSelection(item);
      for (const TXMLNode& category : item.SelectNodes(".//qn:subdomaincategory"))
        next = std::max(next, StrToIntDef(category.GetAttribute("subdomaincategoryid"), 0));
    }
  for (const TXMLNode& item : classes) {
    bool changed = false;
    const std::function<void(const TXMLNode&, const std::string&)> walk = [&](const TXMLNode& parent,
                                                                             const std::string& parentId) {
      for (const TXMLNode& category : ChildElements(parent)) {
        if (category.NodeName() != "qn:subdomaincategory") continue;
        if (IsTrueFlag(category.GetAttribute("deleted"))) {
          parent.RemoveChild(category);
          changed = true;
          continue;
        }
        if (!IsIntegerText(category.GetAttribute("subdomaincategoryid"))) {
          category.SetAttribute("subdomaincategoryid", IntToStr(++next));
          changed = true;
        }
        if (category.GetAttribute("subdomainclassid") != item.GetAttribute("subdomainclassid") ||
            category.GetAttribute("parentcategoryid") != parentId) {
          category.SetAttribute("subdomainclassid", item.GetAttribute("subdomainclassid"));
          if (parentId.empty())
            category.RemoveAttribute("parentcategoryid");
          else
            category.SetAttribute("parentcategoryid", parentId);
          changed = true;
        }
        walk(category, category.GetAttribute("subdomaincategoryid"));
      }
    };
    walk(item, "");
    if (changed) store.PutObject(item);
  }
}

// An update of the subdomain information: applied as the objects are, then the categories.
TServiceAnswer SubdomainInfoUpdate(TServiceCall& call, const TXMLNode& request) {
  std::string objects;
  call.Store.Transaction([&] {
    std::vector<TStoreKey> updated;
    for (const TXMLNode& child : ChildElements(request)) {
      const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(child, call.UserId);
      if (!touched.empty()) updated.push_back(touched.front());
    }
    StoreClassCategories(call.Store);
    for (const TStoreKey& key : updated)
      if (const std::optional<std::string> xml = call.Store.ObjectXml(key)) objects += *xml;
  });
  return {true, objects.empty() ? UserElement("qn:update", "", " status=\"ok\"") : UserElement("qn:update", objects, " status=\"ok\""),
          {}};
}

// The saved user in its company's entry of the supplier database, where the workspace lists it:
// its own attributes and rights, without the password it was saved with.
void FileUserInDirectory(TServiceCall& call, const TXMLNode& user) {
  const std::string companyId = user.GetAttribute("companyid");
  const std::string userId = user.GetAttribute("userid");
  if (!IsIntegerText(companyId) || !IsIntegerText(userId)) return;
  const TXMLNode directory = SupplierDirectory(call);
  const TXMLNode company = directory.SelectSingleNode("qn:company[@companyid = " + XPathStringLiteral(companyId) + "]");
  if (!company) return;
  TXMLNode users = company.SelectSingleNode("qn:users");
  if (!users) {
    users = company.AppendChild(directory.OwnerDocument().CreateElement("qn:users", "quarnel-node-2.2"));
    users.SetAttribute("companyid", companyId);
  }
  const TXMLNode entry = directory.OwnerDocument().CreateElement("qn:user", "quarnel-node-2.2");
  for (const TXMLNode& attribute : user.Attributes()) {
    const std::string name = attribute.NodeName();
    if (name == "password" || name == "temporarypassword" || name == "modified" || name == "received" ||
        name == "xmlns" || name.rfind("xmlns:", 0) == 0)
      continue;
    entry.SetAttribute(name, attribute.NodeValue());
  }
  for (const TXMLNode& child : ChildElements(user))
    if (child.NodeName() == "qn:permissions") {
      const TXMLNode rights = entry.AppendChild(directory.OwnerDocument().ImportNode(child, true));
      rights.RemoveAttribute("modified");
    }
  if (const TXMLNode old = users.SelectSingleNode("qn:user[@userid = " + XPathStringLiteral(userId) + "]"))
    users.ReplaceChild(entry, old);
  else
    users.AppendChild(entry);
  SaveSupplierDirectory(call, directory);
}

// The saved user's names and addresses on every project attendee that is that user, as the
// service shows them the next time a project is read.
void RefreshUsersAttendees(TServiceCall& call, const TXMLNode& user) {
  const std::string userId = user.GetAttribute("userid");
  if (!IsIntegerText(userId)) return;
  for (const TStoreKey& key : call.Store.Objects("qn:attendee")) {
    const std::optional<std::string> stored = call.Store.ObjectXml(key);
    if (!stored || LoadXML(*stored).GetAttribute("userid") != userId) continue;
    const TXMLNode attendee = LoadXML(UserElement("qn:attendee", "", Attribute("eventattendeeid", key.Id)));
    // A phone cleared on the user is cleared on the attendee; a user kept without its company's
    // name leaves the attendee's.
    for (const char* name : {"firstname", "lastname", "email"}) attendee.SetAttribute(name, user.GetAttribute(name));
    attendee.SetAttribute("phone", user.GetAttribute("telephone"));
    if (user.HasAttribute("companyname")) attendee.SetAttribute("companyname", user.GetAttribute("companyname"));
    call.Store.ApplyUpdate(attendee, call.UserId);
  }
}

// A save of users alone: stored as objects are, then filed with their companies and shown on
// their project attendees.
TServiceAnswer SaveUsers(TServiceCall& call, const TXMLNode& request) {
  std::string objects;
  call.Store.Transaction([&] {
    for (const TXMLNode& child : ChildElements(request)) {
      const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(child, call.UserId);
      if (touched.empty()) continue;
      const std::optional<std::string> stored = call.Store.ObjectXml(touched.front());
      if (!stored) continue;
      objects += *stored;
      const TXMLNode user = LoadXML(*stored);
      EnsureQnSelection(user);
      FileUserInDirectory(call, user);
      RefreshUsersAttendees(call, user);
    }
  });
  return {true, objects.empty() ? UserElement("qn:update", "", " status=\"ok\"") : UserElement("qn:update", objects, " status=\"ok\""),
          {}};
}

// Updates: a user whose user name another user holds is refused, others are stored and filed with
// their companies; a profile is kept per user with its revision (raised unless updaterevision is
// "false"); the subdomain information keeps its categories; the rest goes on to the objects.
TServiceAnswer UpdateUsers(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  bool profiles = false;
  for (const TXMLNode& child : ChildElements(request))
    if (child.NodeName() == "qn:subdomaininfo") return SubdomainInfoUpdate(call, request);
  for (const TXMLNode& child : ChildElements(request)) {
    if (child.NodeName() == "qn:user") {
      const std::string holder = UserNameHolder(call.Store, child.GetAttribute("username"), child.GetAttribute("userid"));
      if (!holder.empty())
        throw ELocalServiceRefusal("The user name \"" + child.GetAttribute("username") + "\" is already taken.");
    } else if (child.NodeName() == "qn:profile" || child.NodeName() == "qn:clearprofile") {
      profiles = true;
    }
  }
  if (!profiles) {
    const std::vector<TXMLNode> children = ChildElements(request);
    const bool usersOnly = !children.empty() && std::all_of(children.begin(), children.end(), [](const TXMLNode& child) {
      return child.NodeName() == "qn:user";
    });
    return usersOnly ? SaveUsers(call, request) : TServiceAnswer{};
  }
  std::string answer;
  call.Store.Transaction([&] {
    for (const TXMLNode& child : ChildElements(request)) {
      const std::string userId = child.GetAttribute("userid");
      if (!IsIntegerText(userId) || !call.Store.HasObject({"qn:user", userId}))
        throw ELocalServiceRefusal("The user " + userId + " does not exist.");
      const TXMLNode user = LoadXML(UserElement("qn:user", "", Attribute("userid", userId)));
      if (child.NodeName() == "qn:clearprofile") {
        if (call.Store.HasObject({"qn:profile", userId}))
          call.Store.ApplyUpdate(LoadXML(UserElement("qn:profile", "", Attribute("userid", userId) + " deleted=\"true\"")),
                                 call.UserId);
        user.SetAttribute("profilerevision", "0");
        call.Store.PutObject(user);
        continue;
      }
      const TXMLNode stored = StoredObject(call.Store, {"qn:profile", userId});
      int revision = stored ? StrToIntDef(stored.GetAttribute("revision"), 0) : 0;
      if (child.GetAttribute("updaterevision") != "false") ++revision;
      const TXMLNode profile = LoadXML(child.Xml());
      profile.RemoveAttribute("updaterevision");
      profile.SetAttribute("revision", IntToStr(revision));
      call.Store.PutObject(profile);
      user.SetAttribute("profileid", profile.GetAttribute("profileid"));
      user.SetAttribute("profilerevision", IntToStr(child.GetAttribute("updaterevision") == "false" ? 0 : revision));
      call.Store.PutObject(user);
      answer += profile.Xml();
    }
  });
  return {true, UserElement("qn:update", answer, " status=\"ok\""), {}};
}

// <qn:profile profileid userid/>: the user's stored profile, or a blank one of the type, named
// as the profile list names the type.
TServiceAnswer Profile(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string userId = request.GetAttribute("userid");
  if (IsIntegerText(userId) && userId != "0")
    if (const TXMLNode stored = StoredObject(call.Store, {"qn:profile", userId})) return {true, stored.Xml(), {}};
  const TXMLNode blank = NewElement("qn:profile", {{"profileid", request.GetAttribute("profileid")},
                                                   {"userid", "0"}, {"revision", "0"}, {"resultdata", ""}});
  FillProfileQuestions(call, blank);
  return {true, blank.Xml(), {}};
}

}  // namespace

TServiceModule UsersModule() {
  return {
      "users",
      {{"qn:profile", "userid"}},
      {},
      {},
      {
          {"usersearch", SearchUsers},
          {"generateusername", GenerateUserName},
          {"update", UpdateUsers},
          {"profile", Profile},
      },
  };
}
