// E-mail bodies as the composer sends them: the editor's HTML wrapped and unwrapped, turned into
// the plain-text alternative and written as a message of both parts. Whatever the subject and
// the body hold, the message keeps the headers it writes and no others, no line goes over 998
// octets, and a reader gets both parts back (byte for byte when they are ASCII).
//
// Input: the subject, then the body's inner HTML, cut at the first NUL byte.
// Seeds: fuzz/mail/seeds.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "client/documents/UnitEmailComposer.h"
#include "client/documents/UnitQuarnelEmailUtilities.h"
#include "fuzz/FuzzSupport.h"
#include "platform/mail/MailMessage.h"

namespace {

TMailMessage Message(const std::string& subject, const std::string& html) {
  TMailMessage message;
  message.From = {"Buyer", "buyer@acme.example"};
  message.To = {{"Bidder", "bidder@supplier.example"}};
  message.Subject = subject;
  message.ContentType = "multipart/alternative";
  message.Parts.push_back({"text/plain", DocumentsHtmlToPlainText(html), {}, {}});
  message.Parts.push_back({"text/html", EmailPageHTML(html), {}, {}});
  return message;
}

std::set<std::string> HeaderNames(const TParsedMail& mail) {
  std::set<std::string> names;
  for (const auto& [name, value] : mail.Headers) names.insert(name);
  return names;
}

std::string Unix(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// Other texts go out in the narrowest charset that holds them, so that their bytes differ.
bool Ascii(const std::string& text) {
  for (const char c : text)
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::vector<std::string> pieces = FuzzSplit(std::string_view(reinterpret_cast<const char*>(data), size), 2);
  const std::string subject = pieces[0];
  const std::string html = pieces.size() > 1 ? pieces[1] : std::string();
  FuzzRequire(UnwrapEmailBody(WrapEmailBody(html)) == html, "a wrapped body unwraps to itself");

  static const std::set<std::string> written = HeaderNames(ParseMailMessage(Message("s", "b").ToText()));
  const TMailMessage message = Message(subject, html);
  const std::string text = message.ToText();
  size_t lineStart = 0;
  while (lineStart < text.size()) {
    size_t end = text.find("\r\n", lineStart);
    if (end == std::string::npos) end = text.size();
    FuzzRequire(end - lineStart <= 998, "no line over 998 octets");
    lineStart = end + 2;
  }
  const TParsedMail parsed = ParseMailMessage(text);
  FuzzRequire(HeaderNames(parsed) == written, "the subject and body add no header");
  FuzzRequire(parsed.Parts.size() == 2, "both parts are read back");
  for (size_t i = 0; i < 2; ++i)
    if (Ascii(message.Parts[i].Text))
      FuzzRequire(Unix(parsed.Parts[i].Content) == Unix(message.Parts[i].Text), "a part's text comes back");
  return 0;
}
