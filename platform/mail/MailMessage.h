#pragma once
// An Internet message: sender, subject, To/CC/Bcc, read-receipt recipient, extra headers, and a
// body that is one text part or a multipart (alternative or mixed) of text and file parts.
// Written with CR LF line ends, a Date and a Message-ID; a text part with 8-bit bytes or a line
// over 998 octets goes quoted-printable. Header values never carry CR or LF (they become blanks).

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

QUARNEL_DECLARE_ERROR(EMailError, EQuarnelError)

// A header value with CR and LF made blanks; the message applies it to every header it writes.
std::string MailHeaderSafe(std::string_view text);

struct TMailAddress {
  std::string Name;
  std::string Address;
};

struct TMailPart {
  std::string ContentType;  // "text/plain", "text/html"; empty for a file part
  std::string Text;
  std::string FilePath;     // a file part: the file read when the message is written
  std::string FileName;
};

class TMailMessage {
public:
  void Clear() { *this = TMailMessage(); }

  TMailAddress From;
  std::string Subject;
  std::vector<TMailAddress> To, CC, Bcc;
  TMailAddress ReadReceipt;
  std::vector<std::pair<std::string, std::string>> ExtraHeaders;
  // Empty: a single text/plain body of Body. Else "multipart/alternative" or "multipart/mixed".
  std::string ContentType;
  std::string Body;
  std::vector<TMailPart> Parts;

  // The message text; a file part whose file cannot be read raises EMailError.
  std::string ToText() const;
  // Creates the file exclusively (never over an existing one) with mode 0600 and writes it.
  void SaveToFile(const std::string& path) const;
  // An address list encoded as an address header ("a@b.com, c@d.com").
  static std::string EncodeAddressList(const std::vector<TMailAddress>& addresses);
};

// What the tests and the stand-in read back from a message text.
struct TParsedMailPart {
  std::string ContentType;
  std::string FileName;
  std::string Content;
};
struct TParsedMail {
  std::string ContentType;
  std::string Subject;
  std::vector<std::string> To, CC;  // "Name <address>" or "address"
  std::vector<std::pair<std::string, std::string>> Headers;  // raw, in order
  std::vector<TParsedMailPart> Parts;  // the leaf parts in order
};
TParsedMail ParseMailMessage(const std::string& text);
