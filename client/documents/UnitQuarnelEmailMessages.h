#pragma once
// E-mail descriptions (qn:email), the MIME messages built from them and their sending: each
// message is saved as a file in the private temporary folder, uploaded with a qn:sendmail
// request and deleted afterwards. The client never talks to a mail server.

#include <string>
#include <string_view>

#include "platform/mail/MailMessage.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

inline constexpr const char* SErrorAttachmentNotChosen =
    "The attachment \"%s\" was neither chosen by the user nor written by the program, so it is not sent.";

TXMLNode NewEmailXML(int templateTypeID, std::string_view subject, std::string_view body, std::string_view html);
// 0 "to", 1 "cc", 2 "bcc", 3 no type.
TXMLNode AddEmailRecipient(const TXMLNode& email, int typeIndex, std::string_view eventAttendeeID,
                           std::string_view address);
// 0 "to", 1 "cc", 2 "bcc", 3 "", 4 anything else.
int RecipientTypeIndex(std::string_view text);
TXMLNode AddEmailDataField(const TXMLNode& email, std::string_view name, std::string_view xml);

// Local files a message may carry: the ones the user chose or the program wrote (the uploads'
// record). A path that only service data names is refused.
void RegisterAttachmentFile(const std::string& path);
void UnregisterAttachmentFile(const std::string& path);
bool IsRegisteredAttachmentFile(const std::string& path);

void BuildMailMessage(TMailMessage& message, const TXMLNode& email);
// Saves (exclusively, mode 0600, in the private temporary folder), uploads and deletes the
// message file; the request as it is after the upload.
std::string SendMailMessage(TQuarnelServer& server, std::string_view internalEventID, std::string_view userID,
                            const TMailMessage& message, bool sensitiveSubject, bool sensitiveBody);
// Every qn:email of the batch; true when all went out; the first failure raises.
bool SendEmails(TQuarnelServer& server, std::string_view batchXml);
bool SendEmails(std::string_view batchXml);
