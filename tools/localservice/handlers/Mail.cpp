// Sending mail: the client uploads the message file, then sends a qn:sendmail update naming the
// upload. The stand-in sends nothing on; it keeps each request as a qn:sentmail object beside
// the uploaded message, for tests to read back. It also keeps what the composer reads and
// saves: the e-mail global fields (the subdomain's and each user's own), the e-mail templates
// (by id, and the default of a type), the users a per-recipient message asks for and the
// temporary passwords of password resets.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "platform/mail/MailMessage.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/handlers/Handlers.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <random>

namespace {

constexpr const char* SendMail = "qn:sendmail";
constexpr const char* SentMail = "qn:sentmail";
constexpr const char* GlobalFields = "qn:emailglobalfields";
constexpr const char* GlobalField = "qn:emailglobalfield";
constexpr const char* Templates = "qn:emailtemplates";
constexpr const char* Template = "qn:emailtemplate";

std::string Element(const std::string& name, const std::string& content = {}) {
  return "<" + name + " " + QnDeclaration + (content.empty() ? "/>" : ">" + content + "</" + name + ">");
}

// <qn:emailglobalfields/>: the subdomain's fields and the caller's own.
TServiceAnswer ReadGlobalFields(TServiceCall& call) {
  std::string fields;
  for (const TStoreKey& key : call.Store.Objects(GlobalField)) {
    const TXMLNode field = StoredObject(call.Store, key);
    if (!field) continue;
    if (field.GetAttribute("applicationtypeid") == "0" || field.GetAttribute("applicationid") == call.UserId)
      fields += field.Xml();
  }
  return {true, Element(GlobalFields, fields), {}};
}

// The changed fields of a list: new ones get an id and belong to the sender (a private one) or
// the subdomain; modified ones replace theirs; deleted ones go. A subdomain field belongs to the
// subdomain and only its owner's changes of a private one are taken.
void UpdateGlobalFields(TServiceCall& call, const TXMLNode& list) {
  for (const TXMLNode& field : ChildElements(list)) {
    if (field.NodeName() != GlobalField) throw ELocalServiceRefusal("Only global fields can be saved here.");
    const TXMLNode update = LoadXML(field.Xml());
    const bool isNew = IsTrueFlag(update.GetAttribute("new"));
    update.RemoveAttribute("new");
    update.RemoveAttribute("highest");
    const std::string id = update.GetAttribute("emailglobalfieldid");
    if (!isNew) {
      const TXMLNode stored = StoredObject(call.Store, {GlobalField, id});
      if (!stored) throw ELocalServiceRefusal("The global field " + id + " does not exist.");
      if (stored.GetAttribute("applicationtypeid") != "0" && stored.GetAttribute("applicationid") != call.UserId)
        throw ELocalServiceRefusal("The global field " + id + " belongs to another user.");
    } else {
      update.SetAttribute("emailglobalfieldid", "new");
    }
    const bool isPrivate = update.GetAttribute("applicationtypeid") != "0";
    if (isNew || !IsTrueFlag(update.GetAttribute("deleted"))) {
      update.SetAttribute("applicationid", isPrivate ? call.UserId : std::string("0"));
      if (isPrivate) update.SetAttribute("isrequired", "0");
      if (update.GetAttribute("candelete").empty()) update.SetAttribute("candelete", "1");
    }
    const TXMLNode holder = LoadXML(Element(GlobalFields));
    holder.AppendChild(holder.OwnerDocument().ImportNode(update, true));
    call.Store.ApplyUpdate(holder, call.UserId);
  }
}

TXMLNode FindTemplate(TLocalStore& store, const std::string& typeID) {
  TXMLNode first;
  for (const TStoreKey& key : store.Objects(Template)) {
    const TXMLNode item = StoredObject(store, key);
    if (!item || item.GetAttribute("emailtemplatetypeid") != typeID) continue;
    if (item.GetAttribute("isdefault") == "1") return item;
    if (!first) first = item;
  }
  return first;
}

// <qn:emailtemplate emailtemplateid/>: that template; with emailtemplatetypeid only: the default
// template of the type (nothing when the type has none).
TServiceAnswer ReadTemplate(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::string id = request.GetAttribute("emailtemplateid");
  if (!id.empty()) {
    const TXMLNode item = IsIntegerText(id) ? StoredObject(call.Store, {Template, id}) : TXMLNode();
    if (!item) throw ELocalServiceRefusal("The e-mail template " + id + " does not exist.");
    return {true, item.Xml(), {}};
  }
  const TXMLNode item = FindTemplate(call.Store, request.GetAttribute("emailtemplatetypeid"));
  return {true, item ? item.Xml() : std::string(), {}};
}

// The library document of a new template, made as the library module makes a new document
// (its rights and container checks included); its id, empty when the update names no folder.
std::string NewLibraryDocument(TServiceCall& call, const TXMLNode& templateNode, const std::string& templateID) {
  const std::string folder = templateNode.GetAttribute("librarydocumentfolderid");
  const std::string root = templateNode.GetAttribute("librarydocumentrootid");
  if (!IsIntegerText(folder) && !IsIntegerText(root)) return {};
  const TXMLNode request = LoadXML(Element("qn:update"));
  const TXMLNode document = request.OwnerDocument().AppendNewElement(request, "qn:librarydocument", "quarnel-node-2.2");
  document.SetAttribute("librarydocumentid", "-1");
  document.SetAttribute("name", templateNode.GetAttribute("name"));
  document.SetAttribute("filename", templateNode.GetAttribute("name") + ".htm");
  if (IsIntegerText(folder)) document.SetAttribute("librarydocumentfolderid", folder);
  if (IsIntegerText(root)) document.SetAttribute("librarydocumentrootid", root);
  document.SetAttribute("librarydocumenttypeid", templateNode.GetAttribute("librarydocumenttypeid"));
  const TXMLNode revisions = request.OwnerDocument().AppendNewElement(document, "qn:librarydocumentrevisions", "quarnel-node-2.2");
  const TXMLNode revision = request.OwnerDocument().AppendNewElement(revisions, "qn:librarydocumentrevision", "quarnel-node-2.2");
  revision.SetAttribute("revision", "1");
  revision.SetAttribute("iscurrent", "1");
  revision.SetAttribute("isdeleted", "0");
  revision.SetAttribute("applicationid", templateID);
  revision.SetAttribute("filename", templateNode.GetAttribute("name") + ".htm");
  TLocalServiceRequest record = call.Request;
  record.RequestXml = request.Xml();
  record.RootName = "update";
  TServiceCall libraryCall{call.Store, record, call.UserId, call.Fixture, call.Clock};
  for (const TServiceModule& module : ServiceModules()) {
    if (std::string(module.Name) != "library") continue;
    for (const auto& [kind, handler] : module.Requests) {
      if (kind != "update") continue;
      const TServiceAnswer answer = handler(libraryCall);
      if (!answer.Taken) return {};
      if (!answer.Error.empty()) throw ELocalServiceRefusal(answer.Error);
      const TXMLNode stored = LoadXML(answer.Payload);
      for (TXMLNode child = stored.FirstChild(); child; child = child.NextSibling())
        if (child.NodeName() == "qn:librarydocument") return child.GetAttribute("librarydocumentid");
    }
  }
  return {};
}

// A template saved: a new one gets an id, and, when it names no library document yet, a new
// library document in the named folder (or root) whose current revision points at it.
std::string UpdateTemplate(TServiceCall& call, const TXMLNode& element) {
  const TXMLNode update = LoadXML(element.Xml());
  if (update.FirstChild()) throw ELocalServiceRefusal("A template is saved with its field set as fieldxml only.");
  if (update.GetAttribute("subject").empty() || update.GetAttribute("body").empty())
    throw ELocalServiceRefusal("A template needs a subject and a body.");
  const bool isNew = !IsIntegerText(update.GetAttribute("emailtemplateid"));
  if (isNew) update.SetAttribute("emailtemplateid", "new");
  const std::vector<TStoreKey> touched = call.Store.ApplyUpdate(update, call.UserId);
  std::string templateID = update.GetAttribute("emailtemplateid");
  for (const TStoreKey& key : touched)
    if (key.Element == Template) {
      templateID = key.Id;
      break;
    }
  if (isNew && !IsIntegerText(update.GetAttribute("librarydocumentid"))) {
    const std::string id = NewLibraryDocument(call, update, templateID);
    if (!id.empty()) {
      const TXMLNode link = LoadXML(Element(Template));
      link.SetAttribute("emailtemplateid", templateID);
      link.SetAttribute("librarydocumentid", id);
      call.Store.ApplyUpdate(link, call.UserId);
    }
  }
  const TXMLNode stored = StoredObject(call.Store, {Template, templateID});
  return stored ? stored.Xml() : std::string();
}

// <qn:users><qn:user userid/>...</qn:users>: those users as stored, temporary passwords
// included. A users request without children is the list of the objects module.
TServiceAnswer ReadUsers(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> asked = ChildElements(request);
  if (asked.empty()) return {};
  std::string users;
  for (const TXMLNode& user : asked) {
    const std::string id = user.GetAttribute("userid");
    if (!IsIntegerText(id)) throw ELocalServiceRefusal("The user id "" + id + "" is not a number.");
    const TXMLNode stored = StoredObject(call.Store, {"qn:user", id});
    if (!stored) continue;
    const TXMLNode copy = LoadXML(stored.Xml());
    for (TXMLNode child = copy.FirstChild(); child;) {
      const TXMLNode next = child.NextSibling();
      copy.RemoveChild(child);
      child = next;
    }
    users += copy.Xml();
  }
  return {true, Element("qn:users", users), {}};
}

// A password reset (qn:userresetpassword as a data object): the user gets a new temporary
// password, answered enciphered as the service does; the store keeps it on the user.
TServiceAnswer ResetPassword(TServiceCall& call) {
  const TXMLNode object = UnpackedObject(ParseRequest(call));
  if (object.NodeName() != "qn:userresetpassword") return {};
  const std::string id = object.GetAttribute("userid");
  if (!IsIntegerText(id) || !call.Store.HasObject({"qn:user", id}))
    throw ELocalServiceRefusal("The user " + id + " does not exist.");
  static std::mt19937 random{std::random_device{}()};
  const std::string password = "Tmp" + IntToStr(100000 + static_cast<int>(random() % 900000));
  const std::string enciphered = EncryptText(password, true);
  call.Store.Transaction([&] {
    const TXMLNode user = LoadXML(Element("qn:user"));
    user.SetAttribute("userid", id);
    user.SetAttribute("temporarypassword", enciphered);
    call.Store.ApplyUpdate(user, call.UserId);
  });
  object.SetAttribute("temporarypassword", enciphered);
  return {true, PackedObjectAnswer(object.Xml()), {}};
}

// A message accepted, as the recipients' mail server holds it: the next free N.eml of the folder,
// made exclusively so that no earlier message is written over.
void Deliver(const std::string& folder, const std::string& message) {
  for (int n = 1; n < 100000; ++n) {
    const std::string path = folder + "/" + std::to_string(n) + ".eml";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return;
    }
    size_t written = 0;
    while (written < message.size()) {
      const ssize_t n2 = ::write(fd, message.data() + written, message.size() - written);
      if (n2 <= 0) break;
      written += static_cast<size_t>(n2);
    }
    ::close(fd);
    return;
  }
}

// <qn:update><qn:sendmail uploadedfilename=... internaleventid userid sensitivesubject
// sensitivebody/></qn:update>: the message must have been uploaded, be readable and name a
// recipient. Updates of anything else go on to the objects.
TServiceAnswer UpdateMail(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  if (children.empty()) return {};
  bool composer = true;
  for (const TXMLNode& child : children)
    composer = composer && (child.NodeName() == GlobalFields || child.NodeName() == Template);
  if (composer) {
    std::string objects;
    call.Store.Transaction([&] {
      for (const TXMLNode& child : children) {
        if (child.NodeName() == GlobalFields) UpdateGlobalFields(call, child);
        else objects += UpdateTemplate(call, child);
      }
    });
    std::string answer = std::string("<qn:update ") + QnDeclaration + " status=\"ok\"";
    return {true, objects.empty() ? answer + "/>" : answer + ">" + objects + "</qn:update>", {}};
  }
  for (const TXMLNode& child : children)
    if (child.NodeName() != SendMail) return {};
  std::vector<std::string> delivered;
  call.Store.Transaction([&] {
    delivered.clear();
    for (const TXMLNode& child : children) {
      const std::string name = child.GetAttribute("uploadedfilename");
      if (name.empty()) throw ELocalServiceRefusal("The mail request names no uploaded message.");
      const std::optional<std::string> message = call.Store.File(name);
      if (!message) throw ELocalServiceRefusal("The message \"" + name + "\" was not uploaded.");
      TParsedMail parsed;
      try {
        parsed = ParseMailMessage(*message);
      } catch (const std::exception&) {
        throw ELocalServiceRefusal("The message \"" + name + "\" cannot be read.");
      }
      bool bcc = false;
      for (const auto& header : parsed.Headers) bcc = bcc || header.first == "Bcc";
      if (parsed.To.empty() && parsed.CC.empty() && !bcc)
        throw ELocalServiceRefusal("The message \"" + name + "\" has no recipient.");
      const TXMLNode record = LoadXML(std::string("<") + SentMail + " " + QnDeclaration + "/>");
      for (const TXMLNode& attribute : child.Attributes()) record.SetAttribute(attribute.NodeName(), attribute.NodeValue());
      // "updatedfile" only tells this request that the message went up with it.
      record.RemoveAttribute("updatedfile");
      record.SetAttribute("sentby", call.UserId);
      call.Store.ApplyUpdate(record, call.UserId);
      delivered.push_back(*message);
    }
  });
  if (!call.MailboxFolder.empty())
    for (const std::string& message : delivered) Deliver(call.MailboxFolder, message);
  return {true, std::string("<qn:update ") + QnDeclaration + " status=\"ok\"/>", {}};
}

}  // namespace

std::vector<TSentMail> SentMails(TLocalStore& store) {
  std::vector<TSentMail> sent;
  for (const TStoreKey& key : store.Objects(SentMail)) {
    const std::optional<std::string> xml = store.ObjectXml(key);
    if (!xml) continue;
    TSentMail mail;
    mail.RequestXml = *xml;
    const std::optional<std::string> message = store.File(LoadXML(*xml).GetAttribute("uploadedfilename"));
    if (message) mail.Message = *message;
    sent.push_back(std::move(mail));
  }
  return sent;
}

TServiceModule MailModule() {
  return {"mail",
          {{SentMail, "sentmailid"}, {GlobalFields, ""}, {GlobalField, "emailglobalfieldid"}, {Templates, ""},
           {Template, "emailtemplateid"}},
          {},
          {"emailglobalfields", "emailtemplates"},
          {{"update", UpdateMail},
           {"emailglobalfields", ReadGlobalFields},
           {"emailtemplate", ReadTemplate},
           {"users", ReadUsers},
           {"updatedataobject", ResetPassword}}};
}
