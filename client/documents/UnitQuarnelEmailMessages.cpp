#include "client/documents/UnitQuarnelEmailMessages.h"

#include <cstdio>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVProperties.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/documents/UnitQuarnelEmailUtilities.h"
#include "client/shell/UnitEmailAddresses.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* KQn = "quarnel-node-2.2";
const char* const KRecipientTypes[] = {"to", "cc", "bcc", ""};

TXMLNode Child(const TXMLNode& parent, const char* name) {
  EnsureQnSelection(parent);
  return SelectOrCreateNode(parent, name, KQn);
}

std::string BreaksToCrLf(std::string_view text) {
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    if (i + 6 <= text.size() && LowerCase(text.substr(i, 6)) == "<br />") {
      result += "\r\n";
      i += 6;
    } else {
      result += text[i++];
    }
  }
  return result;
}

}  // namespace

TXMLNode NewEmailXML(int templateTypeID, std::string_view subject, std::string_view body, std::string_view html) {
  const TXMLNode email = LoadXML("<qn:email xmlns:qn=\"quarnel-node-2.2\" />");
  EnsureQnSelection(email);
  email.SetAttribute("emailtemplatetypeid", IntToStr(templateTypeID));
  if (!subject.empty()) Child(email, "qn:subject").SetText(subject);
  if (!body.empty() || !html.empty()) {
    const TXMLNode b = Child(email, "qn:body");
    if (!body.empty()) b.SetText(body);
    if (!html.empty()) b.SetAttribute("html", html);
  }
  return email;
}

int RecipientTypeIndex(std::string_view text) {
  for (int i = 0; i < 4; ++i)
    if (text == KRecipientTypes[i]) return i;
  return 4;
}

TXMLNode AddEmailRecipient(const TXMLNode& email, int typeIndex, std::string_view eventAttendeeID,
                           std::string_view address) {
  const TXMLNode recipients = Child(email, "qn:recipients");
  const TXMLNode recipient = recipients.OwnerDocument().AppendNewElement(recipients, "qn:recipient", KQn);
  const std::string type = typeIndex >= 0 && typeIndex < 4 ? KRecipientTypes[typeIndex] : "";
  if (!type.empty()) recipient.SetAttribute("type", type);
  if (!eventAttendeeID.empty()) recipient.SetAttribute("eventattendeeid", eventAttendeeID);
  if (!address.empty()) recipient.SetAttribute("address", address);
  return recipient;
}

TXMLNode AddEmailDataField(const TXMLNode& email, std::string_view name, std::string_view xml) {
  const TXMLNode fields = Child(email, "qn:datafields");
  const TXMLDocument document = fields.OwnerDocument();
  const TXMLNode field = document.AppendNewElement(fields, "qn:datafield", KQn);
  field.SetAttribute("name", name);
  if (!xml.empty()) field.AppendChild(document.ImportNode(LoadXML(xml), true));
  return field;
}

// The upload record of the core is the one record of chosen and written files.
void RegisterAttachmentFile(const std::string& path) { AllowUploadFile(path); }
void UnregisterAttachmentFile(const std::string& path) { ForgetUploadFile(path); }
bool IsRegisteredAttachmentFile(const std::string& path) { return IsUploadFileAllowed(path); }

void BuildMailMessage(TMailMessage& message, const TXMLNode& email) {
  message.Clear();
  EnsureQnSelection(email);
  message.From.Address = FirstAddressOf(GetNodeText(email, "qn:from/@address"));
  message.From.Name = GetNodeText(email, "qn:from/@name");
  message.Subject = GetNodeText(email, "qn:subject");
  const std::string html = GetNodeText(email, "qn:body/@html");
  const TXMLNodeList attachments = email.SelectNodes("qn:attachments/qn:attachment");
  if (!html.empty()) {
    message.ContentType = attachments.Empty() ? "multipart/alternative" : "multipart/mixed";
    std::string text = BreaksToCrLf(GetNodeText(email, "qn:body/@text"));
    if (text.empty()) text = GetNodeText(email, "qn:body");
    message.Parts.push_back({"text/plain", text, "", ""});
    message.Parts.push_back({"text/html", html, "", ""});
  } else {
    message.Body = GetNodeText(email, "qn:body");
    if (message.Body.empty()) message.Body = BreaksToCrLf(GetNodeText(email, "qn:body/@text"));
  }
  message.ReadReceipt.Name = GetNodeText(email, "qn:readreceipt/@name");
  message.ReadReceipt.Address = FirstAddressOf(GetNodeText(email, "qn:readreceipt/@address"));

  std::string originalRecipient;
  for (const TXMLNode& recipient : email.SelectNodes("qn:recipients/qn:recipient")) {
    std::string text;
    for (char c : recipient.GetAttribute("address")) {
      if (c == ';' || c == ',') text += '\n';
      else if (c != ' ') text += c;
    }
    if (originalRecipient.empty()) originalRecipient = recipient.GetAttribute("originalrecipient");
    const std::string type = recipient.GetAttribute("type");
    // Made safe before the display names are transliterated, which would turn a line break into "_".
    const std::string name = MailHeaderSafe(recipient.GetAttribute("name"));
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      if (!IsValidEmailAddressList(line)) continue;
      if (type == "to") message.To.push_back({name, line});
      else if (type == "cc") message.CC.push_back({name, line});
      else if (type == "bcc") message.Bcc.push_back({"", line});
      if (end == text.size()) break;
    }
  }
  if (message.To.empty() && message.CC.empty() && message.Bcc.empty()) return;
  if (!message.Bcc.empty()) message.ExtraHeaders.emplace_back("Bcc", TMailMessage::EncodeAddressList(message.Bcc));
  if (!originalRecipient.empty()) message.ExtraHeaders.emplace_back("OriginalRecipient", originalRecipient);
  for (const TXMLNode& attachment : attachments) {
    const std::string path = attachment.GetAttribute("filename");
    // Only files the user chose or the program wrote go out; not a path from service data.
    if (!IsRegisteredAttachmentFile(path)) throw EMailError(Format(SErrorAttachmentNotChosen, {path}));
    std::string name = attachment.GetAttribute("name");
    if (name.empty()) name = ExtractFileName(path);
    message.Parts.push_back({"", "", path, name});
  }
}

std::string SendMailMessage(TQuarnelServer& server, std::string_view internalEventID, std::string_view userID,
                            const TMailMessage& message, bool sensitiveSubject, bool sensitiveBody) {
  const std::string path = GetTempFolder() + NewTemporaryID() + ".mail";
  // The file is the program's own, so it may be uploaded; it goes on every way out.
  struct TRemove {
    std::string Path;
    ~TRemove() {
      if (Path.empty()) return;
      std::remove(Path.c_str());
      ForgetUploadFile(Path);
    }
  } remove{""};
  message.SaveToFile(path);
  remove.Path = path;
  AllowUploadFile(path);
  const TXMLNode request = LoadXML("<qn:sendmail xmlns:qn=\"quarnel-node-2.2\" updatedfile=\"true\" />");
  request.SetAttribute("filename", path);
  request.SetAttribute("tempfilename", path);
  if (!internalEventID.empty()) request.SetAttribute("internaleventid", internalEventID);
  if (!userID.empty()) request.SetAttribute("userid", userID);
  request.SetAttribute("sensitivesubject", sensitiveSubject ? "1" : "0");
  request.SetAttribute("sensitivebody", sensitiveBody ? "1" : "0");
  std::string reply;
  UploadAttachment(server, request, reply);
  // A refused request is a message not sent: its error answer raises.
  server.ParseReply(reply, true);
  return request.Xml();
}

bool SendEmails(TQuarnelServer& server, std::string_view batchXml) {
  const TXMLNode batch = LoadXML(batchXml);
  EnsureQnSelection(batch);
  TMailMessage message;
  for (const TXMLNode& node : batch.SelectNodes("descendant-or-self::qn:email")) {
    const TXMLNode email = LoadXML(node.Xml());
    BuildMailMessage(message, email);
    for (auto& cc : message.CC) cc.Name = TransliterateDisplayName(cc.Name);
    for (auto& to : message.To) to.Name = TransliterateDisplayName(to.Name);
    SendMailMessage(server, email.GetAttribute("internaleventid"), email.GetAttribute("userid"), message,
                    email.GetAttribute("sensitivesubject") == "1", email.GetAttribute("sensitivebody") == "1");
  }
  return true;
}

bool SendEmails(std::string_view batchXml) {
  if (!GQuarnelServer) throw EMailError("There is no server session.");
  return SendEmails(*GQuarnelServer, batchXml);
}
