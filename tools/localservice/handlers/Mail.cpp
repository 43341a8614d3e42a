// Sending mail: the client uploads the message file, then sends a qn:sendmail update naming the
// upload. The stand-in sends nothing on; it keeps each request as a qn:sentmail object beside
// the uploaded message, for tests to read back.

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/mail/MailMessage.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* SendMail = "qn:sendmail";
constexpr const char* SentMail = "qn:sentmail";

// <qn:update><qn:sendmail uploadedfilename=... internaleventid userid sensitivesubject
// sensitivebody/></qn:update>: the message must have been uploaded, be readable and name a
// recipient. Updates of anything else go on to the objects.
TServiceAnswer Update(TServiceCall& call) {
  const TXMLNode request = ParseRequest(call);
  const std::vector<TXMLNode> children = ChildElements(request);
  if (children.empty()) return {};
  for (const TXMLNode& child : children)
    if (child.NodeName() != SendMail) return {};
  call.Store.Transaction([&] {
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
      record.SetAttribute("sentby", call.UserId);
      call.Store.ApplyUpdate(record, call.UserId);
    }
  });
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
  return {"mail", {{SentMail, "sentmailid"}}, {}, {}, {{"update", Update}}};
}
