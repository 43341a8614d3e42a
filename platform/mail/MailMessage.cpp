/*
 * Builds Internet message text from plain fields with GMime, and parses such text back into
 * fields. ToText fills a GMime message with addresses, headers and either one text body or a
 * multipart, then serialises it; SaveToFile puts that text in a new file and records its path.
 * ParseMailMessage goes the other way, copying headers and decoded leaf parts into plain strings.
 * GMime objects are counted by hand: a container takes its own reference, so the local one is
 * dropped after handing over. Addresses, subject, file names and extra headers pass through
 * MailHeaderSafe, so a line break in them cannot start a new header.
 */
#include "platform/mail/MailMessage.h"

#include "platform/rtl/RunFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>

#include <gmime/gmime.h>

namespace {

// GMime must be initialised before its first use, so the public functions that use it call this
// first. call_once makes concurrent first callers wait until g_mime_init has finished.
void EnsureGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

void AddAddresses(GMimeMessage* message, GMimeAddressType type, const std::vector<TMailAddress>& list) {
  // A null name gives a bare address without a display name. The temporary strings live until the
  // call ends.
  for (const auto& a : list)
    g_mime_message_add_mailbox(message, type, a.Name.empty() ? nullptr : MailHeaderSafe(a.Name).c_str(),
                               MailHeaderSafe(a.Address).c_str());
}

// SMTP carries lines of at most 998 octets and 7-bit text safely: a text with a longer line or
// any 8-bit byte goes out quoted-printable.
bool NeedsTransferEncoding(const std::string& text) {
  size_t line = 0;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    // CR and LF both restart the count, so the line end itself is not counted: 998 characters
    // before CR LF pass, a 999th returns true.
    if (c == '\n' || c == '\r') {
      line = 0;
    } else if (++line > 998) {
      return true;
    }
  }
  return false;
}

GMimePart* TextPart(const std::string& subtype, const std::string& text) {
  GMimeTextPart* part = g_mime_text_part_new_with_subtype(subtype.c_str());
  // The text is handed over as a C string, so it ends at the first NUL byte.
  g_mime_text_part_set_text(part, text.c_str());
  g_mime_part_set_content_encoding(GMIME_PART(part), NeedsTransferEncoding(text) ? GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE
                                                                                : GMIME_CONTENT_ENCODING_7BIT);
  return GMIME_PART(part);
}

// The host part of the sender's address names the Message-ID's domain.
std::string MessageIdDomain(const std::string& address) {
  const size_t at = address.rfind('@');
  std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
  for (const char c : domain)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return "localhost";
  return domain.empty() ? "localhost" : domain;
}

void SetDateAndMessageId(GMimeMessage* message, const std::string& senderAddress) {
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(message, now);
  g_date_time_unref(now);
  char* id = g_mime_utils_generate_message_id(MessageIdDomain(senderAddress).c_str());
  g_mime_message_set_message_id(message, id);
  g_free(id);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EMailError("Cannot read the attachment file \"" + path + "\".");
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

GMimePart* FilePart(const TMailPart& p) {
  // The file is read before any GMime object exists, so an unreadable file throws with nothing
  // here to release.
  const std::string data = ReadFile(p.FilePath);
  GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(data.data(), data.size());
  // The default encoding tells GMime that the stream holds the plain bytes; the base64 set on the
  // part below is applied when the message is written.
  GMimeDataWrapper* wrapper = g_mime_data_wrapper_new_with_stream(stream, GMIME_CONTENT_ENCODING_DEFAULT);
  g_mime_part_set_content(part, wrapper);
  g_object_unref(wrapper);
  g_object_unref(stream);
  g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
  g_mime_part_set_filename(part, MailHeaderSafe(p.FileName).c_str());
  return part;
}

std::string Serialise(GMimeObject* object) {
  GMimeStream* mem = g_mime_stream_mem_new();
  // The change of line ends is made on a copy, so GMime's shared default options stay as they are.
  GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  g_mime_object_write_to_stream(object, options, mem);
  g_mime_format_options_free(options);
  GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
  // The byte array belongs to the memory stream, so its bytes are copied before the stream is
  // released.
  std::string text(reinterpret_cast<const char*>(bytes->data), bytes->len);
  g_object_unref(mem);
  return text;
}

}  // namespace

std::string MailHeaderSafe(std::string_view text) {
  std::string result(text);
  for (char& c : result)
    if (c == '\r' || c == '\n') c = ' ';
  return result;
}

std::string TMailMessage::EncodeAddressList(const std::vector<TMailAddress>& addresses) {
  EnsureGMime();
  InternetAddressList* list = internet_address_list_new();
  for (const auto& a : addresses) {
    InternetAddress* mailbox = internet_address_mailbox_new(a.Name.empty() ? nullptr : MailHeaderSafe(a.Name).c_str(),
                                                            MailHeaderSafe(a.Address).c_str());
    internet_address_list_add(list, mailbox);
    g_object_unref(mailbox);
  }
  // TRUE encodes non-ASCII names for use in a header. An empty list gives an empty string.
  char* text = internet_address_list_to_string(list, nullptr, TRUE);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  g_object_unref(list);
  return result;
}

// Assembles the message under one reference, which the catch block drops before passing an
// exception on. Bcc is not read here, so those recipients do not show in the text.
std::string TMailMessage::ToText() const {
  EnsureGMime();
  GMimeMessage* message = g_mime_message_new(TRUE);
  try {
    AddAddresses(message, GMIME_ADDRESS_TYPE_FROM, {From});
    SetDateAndMessageId(message, MailHeaderSafe(From.Address));
    g_mime_message_set_subject(message, MailHeaderSafe(Subject).c_str(), "utf-8");
    AddAddresses(message, GMIME_ADDRESS_TYPE_TO, To);
    AddAddresses(message, GMIME_ADDRESS_TYPE_CC, CC);
    GMimeObject* header = GMIME_OBJECT(message);
    if (!ReadReceipt.Address.empty())
      g_mime_object_set_header(header, "Disposition-Notification-To",
                               EncodeAddressList({ReadReceipt}).c_str(), "utf-8");
    // These come after the standard headers, and setting a header replaces one of the same name:
    // an extra "Subject" wins over the field.
    for (const auto& [name, value] : ExtraHeaders)
      g_mime_object_set_header(header, MailHeaderSafe(name).c_str(), MailHeaderSafe(value).c_str(), "utf-8");
    if (ContentType.empty()) {
      GMimePart* body = TextPart("plain", Body);
      g_mime_message_set_mime_part(message, GMIME_OBJECT(body));
      g_object_unref(body);
    } else {
      // Takes what follows the slash: "multipart/mixed" gives "mixed". Without a slash, find
      // returns npos, npos + 1 wraps to 0 and the whole string is the subtype.
      const std::string subtype = ContentType.substr(ContentType.find('/') + 1);
      GMimeMultipart* multipart = g_mime_multipart_new_with_subtype(subtype.c_str());
      for (const auto& p : Parts) {
        // An empty content type marks a file part, read from disk at this moment; a text part
        // takes its subtype in the same way as the multipart.
        GMimePart* part = p.ContentType.empty()
                              ? FilePart(p)
                              : TextPart(p.ContentType.substr(p.ContentType.find('/') + 1), p.Text);
        g_mime_multipart_add(multipart, GMIME_OBJECT(part));
        g_object_unref(part);
      }
      g_mime_message_set_mime_part(message, GMIME_OBJECT(multipart));
      g_object_unref(multipart);
    }
  } catch (...) {
    g_object_unref(message);
    throw;
  }
  std::string text = Serialise(GMIME_OBJECT(message));
  g_object_unref(message);
  return text;
}

void TMailMessage::SaveToFile(const std::string& path) const {
  // The text is built before the file is created, so an unreadable attachment leaves no message
  // file behind.
  const std::string text = ToText();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw EMailError("Cannot create the message file \"" + path + "\".");
  size_t written = 0;
  // write may take fewer bytes than asked, so each round continues after the bytes already
  // written.
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) {
      ::close(fd);
      ::unlink(path.c_str());
      throw EMailError("Cannot write the message file \"" + path + "\".");
    }
    written += static_cast<size_t>(n);
  }
  ::close(fd);
  // Reached after the whole text has been written; a failed file is removed and never recorded.
  RecordWrittenFile(path);
}

namespace {

// Callback for g_mime_multipart_foreach, which also walks nested multiparts; data points to the
// TParsedMail being filled. Containers are not GMimePart objects, so they are skipped and the leaf
// parts are appended in the order of the walk.
void CollectParts(GMimeObject* parent, GMimeObject* part, gpointer data) {
  (void)parent;
  auto* parsed = static_cast<TParsedMail*>(data);
  if (!GMIME_IS_PART(part)) return;
  TParsedMailPart result;
  char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part));
  result.ContentType = type != nullptr ? type : "";
  g_free(type);
  const char* name = g_mime_part_get_filename(GMIME_PART(part));
  result.FileName = name != nullptr ? name : "";
  if (GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part))) {
    GMimeStream* mem = g_mime_stream_mem_new();
    // Writing the wrapper out undoes the transfer encoding, so Content holds the decoded bytes,
    // not base64 or quoted-printable.
    g_mime_data_wrapper_write_to_stream(content, mem);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(mem));
    result.Content.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    g_object_unref(mem);
  }
  parsed->Parts.push_back(std::move(result));
}

// A null list gives an empty result. FALSE leaves names readable instead of encoding them for a
// header.
std::vector<std::string> Addresses(InternetAddressList* list) {
  std::vector<std::string> result;
  for (int i = 0; list != nullptr && i < internet_address_list_length(list); ++i) {
    char* text = internet_address_to_string(internet_address_list_get_address(list, i), nullptr, FALSE);
    result.emplace_back(text != nullptr ? text : "");
    g_free(text);
  }
  return result;
}

}  // namespace

TParsedMail ParseMailMessage(const std::string& text) {
  EnsureGMime();
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(text.data(), text.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  // The finished message holds its own references, so parser and stream can go before the null
  // check, which then has nothing to release.
  g_object_unref(parser);
  g_object_unref(stream);
  if (message == nullptr) throw EMailError("The message cannot be read.");
  TParsedMail parsed;
  const char* subject = g_mime_message_get_subject(message);
  parsed.Subject = subject != nullptr ? subject : "";
  parsed.To = Addresses(g_mime_message_get_to(message));
  parsed.CC = Addresses(g_mime_message_get_cc(message));
  GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(message));
  for (int i = 0; i < g_mime_header_list_get_count(headers); ++i) {
    GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
    // The raw value is kept as it stands in the text, still encoded, unlike the Subject field
    // above.
    const char* value = g_mime_header_get_raw_value(h);
    parsed.Headers.emplace_back(g_mime_header_get_name(h), value != nullptr ? value : "");
  }
  if (GMimeObject* body = g_mime_message_get_mime_part(message)) {
    char* type = g_mime_content_type_get_mime_type(g_mime_object_get_content_type(body));
    parsed.ContentType = type != nullptr ? type : "";
    g_free(type);
    // A message with a single body has no multipart to walk, so the callback is called directly;
    // it ignores the parent, which is null here.
    if (GMIME_IS_MULTIPART(body))
      g_mime_multipart_foreach(GMIME_MULTIPART(body), CollectParts, &parsed);
    else
      CollectParts(nullptr, body, &parsed);
  }
  // Headers, body and address lists are borrowed from the message, so it is released after
  // everything has been copied out.
  g_object_unref(message);
  return parsed;
}
