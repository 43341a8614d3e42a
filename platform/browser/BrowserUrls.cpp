/*
 * Splits, resolves, escapes and joins browser addresses, and finds or rewrites the base element of
 * a page's HTML text. ResolveUrl is the centre: it cuts reference and base into TUrlParts, merges
 * them, removes dot segments, escapes each part and joins them again. File paths become file
 * addresses and back through the same escaping and splitting. The HTML helpers scan the text
 * directly, without building a document, and hand positions to each other. Form encoding, print
 * header and margin arithmetic, a containment check for files and random page tokens complete the
 * set; no state is kept between calls.
 */
#include "platform/browser/BrowserUrls.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "platform/rtl/Exceptions.h"

namespace {

// These tests cover ASCII only and do not depend on the locale, so bytes of UTF-8 sequences are
// never taken for letters.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Compares ASCII letters without case. A text too short to hold the whole prefix at that position
// is no match, so nothing is read past its end.
bool StartsWithNoCase(const std::string& s, size_t at, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (at + n > s.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (ToLower(s[at + i]) != ToLower(prefix[i])) return false;
  return true;
}

const char kHex[] = "0123456789ABCDEF";

// Returns -1 for a character that is no hex digit, which lets PercentDecode leave a malformed
// escape as it stands.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Escapes what a browser's address parser escapes in a path, query or fragment.
std::string EscapeUrlPart(const std::string& text, const char* extra) {
  std::string out;
  out.reserve(text.size());
  // Bytes are read unsigned, so each byte of a UTF-8 character is escaped on its own and the shift
  // below stays within kHex: é becomes %C3%A9. A percent sign passes unchanged unless extra names
  // it, which keeps escapes already present from being escaped twice.
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' ||
        (c != 0 && std::strchr(extra, c) != nullptr)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += char(c);
    }
  }
  return out;
}

// The Has flags tell an empty part from an absent one: "p?" has a query that is empty, "p" has
// none, and JoinUrl writes the question mark only for the first.
struct TUrlParts {
  std::string Scheme;  // without ":"
  bool HasAuthority = false;
  std::string Authority;
  std::string Path;
  bool HasQuery = false;
  std::string Query;
  bool HasFragment = false;
  std::string Fragment;
};

// Returns the length of the scheme without its colon, or 0 if there is none. "mailto:x" gives 6;
// "a/b:c" gives 0, because the slash comes before the colon and cannot be part of a scheme.
size_t SchemeLength(const std::string& url) {
  if (url.empty() || !IsAlpha(url[0])) return 0;
  for (size_t i = 1; i < url.size(); ++i) {
    char c = url[i];
    if (c == ':') return i;
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

TUrlParts SplitUrl(const std::string& url) {
  TUrlParts parts;
  size_t pos = 0;
  size_t schemeLength = SchemeLength(url);
  if (schemeLength > 0) {
    parts.Scheme = url.substr(0, schemeLength);
    std::transform(parts.Scheme.begin(), parts.Scheme.end(), parts.Scheme.begin(), ToLower);
    pos = schemeLength + 1;
  }
  // The fragment must come off first: a question mark after the "#" belongs to the fragment and
  // must not start a query.
  size_t hash = url.find('#', pos);
  std::string rest = url.substr(pos, hash == std::string::npos ? std::string::npos : hash - pos);
  if (hash != std::string::npos) {
    parts.HasFragment = true;
    parts.Fragment = url.substr(hash + 1);
  }
  size_t question = rest.find('?');
  if (question != std::string::npos) {
    parts.HasQuery = true;
    parts.Query = rest.substr(question + 1);
    rest.resize(question);
  }
  // The query is already gone here, so a slash inside it cannot be mistaken for the end of the
  // authority.
  if (rest.compare(0, 2, "//") == 0) {
    parts.HasAuthority = true;
    size_t slash = rest.find('/', 2);
    parts.Authority = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    parts.Path = slash == std::string::npos ? std::string() : rest.substr(slash);
  } else {
    parts.Path = rest;
  }
  return parts;
}

std::string JoinUrl(const TUrlParts& parts) {
  std::string out;
  if (!parts.Scheme.empty()) out += parts.Scheme + ":";
  if (parts.HasAuthority) out += "//" + parts.Authority;
  out += parts.Path;
  if (parts.HasQuery) out += "?" + parts.Query;
  if (parts.HasFragment) out += "#" + parts.Fragment;
  return out;
}

// RFC 3986, 5.2.4.
std::string RemoveDotSegments(const std::string& path) {
  // Kept segments act as a stack: ".." takes the last one off, and at the root there is nothing to
  // take, so "/../a" becomes "/a".
  std::vector<std::string> segments;
  size_t start = path.empty() || path[0] != '/' ? 0 : 1;
  // A path that ends in "." or ".." names a folder and must keep a slash at its end: "/a/b/.."
  // becomes "/a/", not "/a".
  bool trailingSlash = false;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    bool last = slash == std::string::npos;
    if (segment == ".") {
      trailingSlash = last;
    } else if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      trailingSlash = last;
    } else {
      // Empty segments are kept too. "/a//b" stays as it is, and the empty segment after a final
      // slash restores that slash when the segments are joined.
      segments.push_back(segment);
      trailingSlash = false;
    }
    if (last) break;
    start = slash + 1;
  }
  std::string out = path.empty() || path[0] != '/' ? "" : "/";
  for (size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) out += '/';
    out += segments[i];
  }
  if (trailingSlash && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

// Decides three things in ResolveUrl: whether an absolute reference is normalised, whether a base
// without an authority can still resolve relative paths, and whether backslashes count as slashes.
// The name must already be in lower case.
bool IsSpecialScheme(const std::string& scheme) {
  return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "ftp" ||
         scheme == "qv";
}

std::string TrimUrlSpaces(const std::string& text) {
  // Everything up to 0x20 counts as blank, so tabs and line breaks go as well; a text of nothing
  // else becomes empty.
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return text.substr(begin, end - begin);
}

// Decodes the five predefined names and numeric references in an attribute value. What it does not
// recognise stays in the text as written.
std::string DecodeEntities(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    size_t semi = text.find(';', i);
    // A reference is short: "&#x10FFFF;" has its semicolon 9 places after the ampersand. One
    // farther away than 10 belongs to something else, so the bare "&" of a query string is kept.
    if (semi == std::string::npos || semi - i > 10) {
      out += text[i];
      continue;
    }
    std::string name = text.substr(i + 1, semi - i - 1);
    std::string replacement;
    if (name == "amp") replacement = "&";
    else if (name == "quot") replacement = "\"";
    else if (name == "apos") replacement = "'";
    else if (name == "lt") replacement = "<";
    else if (name == "gt") replacement = ">";
    else if (name.size() > 1 && name[0] == '#') {
      long code = -1;
      try {
        // stol throws when there are no digits or the number is too large; both end as -1 and
        // leave the text undecoded.
        code = (name[1] == 'x' || name[1] == 'X') ? std::stol(name.substr(2), nullptr, 16)
                                                   : std::stol(name.substr(1));
      } catch (const std::exception&) {
        code = -1;
      }
      if (code > 0 && code < 0x110000) {
        unsigned long cp = static_cast<unsigned long>(code);
        // Writes the code point as one to four bytes of UTF-8. For &#233; (0xE9) the two-byte form
        // gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
        if (cp < 0x80) {
          replacement += char(cp);
        } else if (cp < 0x800) {
          replacement += char(0xC0 | (cp >> 6));
          replacement += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
          replacement += char(0xE0 | (cp >> 12));
          replacement += char(0x80 | ((cp >> 6) & 0x3F));
          replacement += char(0x80 | (cp & 0x3F));
        } else {
          replacement += char(0xF0 | (cp >> 18));
          replacement += char(0x80 | ((cp >> 12) & 0x3F));
          replacement += char(0x80 | ((cp >> 6) & 0x3F));
          replacement += char(0x80 | (cp & 0x3F));
        }
      }
    }
    // Only the ampersand is copied, and the scan goes on right after it, so a valid reference
    // inside the skipped text is still found.
    if (replacement.empty()) {
      out += text[i];
      continue;
    }
    out += replacement;
    i = semi;
  }
  return out;
}

// Position of the next start tag "<name" (any case) at or after from, outside comments.
size_t FindStartTag(const std::string& html, const char* name, size_t from) {
  size_t n = std::strlen(name);
  size_t i = from;
  while ((i = html.find('<', i)) != std::string::npos) {
    if (html.compare(i, 4, "<!--") == 0) {
      size_t end = html.find("-->", i + 4);
      // A comment that is never closed hides the rest of the page, so no tag can follow.
      if (end == std::string::npos) return std::string::npos;
      i = end + 3;
      continue;
    }
    if (StartsWithNoCase(html, i + 1, name)) {
      // The name must end here, otherwise "<header>" would be found when looking for "head".
      size_t after = i + 1 + n;
      if (after >= html.size()) return std::string::npos;
      char c = html[after];
      if (c == '>' || c == '/' || static_cast<unsigned char>(c) <= 0x20) return i;
    }
    ++i;
  }
  return std::string::npos;
}

// The end of the tag that starts at tagStart (the position after its ">").
size_t TagEnd(const std::string& html, size_t tagStart) {
  // A ">" inside a quoted value does not end the tag, as in href="a>b". If the tag never closes,
  // the end of the text is returned, so callers can always use the result as a bound.
  char quote = 0;
  for (size_t i = tagStart + 1; i < html.size(); ++i) {
    char c = html[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    }
  }
  return html.size();
}

// Positions refer to the whole HTML text, not to the tag, so RewriteBaseElement can cut there
// directly. Quote is 0 when the value stands without quotes.
struct TAttributeSpan {
  size_t ValueBegin = std::string::npos;  // first character of the value (inside the quotes)
  size_t ValueEnd = std::string::npos;
  char Quote = 0;
};

// Finds attribute name inside the tag [tagStart, tagEnd).
std::optional<TAttributeSpan> FindAttribute(const std::string& html, size_t tagStart, size_t tagEnd,
                                            const char* name) {
  // Steps over the tag's own name, so that it is not read as the first attribute.
  size_t i = tagStart + 1;
  while (i < tagEnd && html[i] != '>' && static_cast<unsigned char>(html[i]) > 0x20 && html[i] != '/') ++i;
  while (i < tagEnd) {
    while (i < tagEnd && (static_cast<unsigned char>(html[i]) <= 0x20 || html[i] == '/')) ++i;
    if (i >= tagEnd || html[i] == '>') break;
    size_t nameBegin = i;
    while (i < tagEnd && html[i] != '=' && html[i] != '>' && static_cast<unsigned char>(html[i]) > 0x20 &&
           html[i] != '/')
      ++i;
    std::string attrName = html.substr(nameBegin, i - nameBegin);
    while (i < tagEnd && static_cast<unsigned char>(html[i]) <= 0x20) ++i;
    TAttributeSpan span;
    bool hasValue = i < tagEnd && html[i] == '=';
    if (hasValue) {
      ++i;
      while (i < tagEnd && static_cast<unsigned char>(html[i]) <= 0x20) ++i;
      if (i < tagEnd && (html[i] == '"' || html[i] == '\'')) {
        span.Quote = html[i];
        span.ValueBegin = i + 1;
        size_t close = html.find(span.Quote, span.ValueBegin);
        // A closing quote that is missing or lies beyond the tag must not pull later text into the
        // value, so the value ends with the tag.
        span.ValueEnd = close == std::string::npos || close > tagEnd ? tagEnd : close;
        // This can step past tagEnd; the loops test the bound before reading, so the search simply
        // ends.
        i = span.ValueEnd + 1;
      } else {
        span.ValueBegin = i;
        while (i < tagEnd && html[i] != '>' && static_cast<unsigned char>(html[i]) > 0x20) ++i;
        span.ValueEnd = i;
      }
    }
    // Both the length and the letters must agree, so "hreflang" is not taken for "href". The first
    // match wins when an attribute is repeated.
    if (attrName.size() == std::strlen(name) && StartsWithNoCase(attrName, 0, name)) {
      if (!hasValue) {
        // An attribute without "=" gets an empty span, which differs from nullopt: the attribute
        // is there, and the span marks where a value can be inserted.
        span.ValueBegin = span.ValueEnd = i;
      }
      return span;
    }
  }
  return std::nullopt;
}

}  // namespace

// Gives the scheme in lower case, or an empty string for a relative address, which is how
// ResolveUrl tells the two apart.
std::string UrlScheme(const std::string& url) {
  size_t n = SchemeLength(url);
  std::string scheme = url.substr(0, n);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), ToLower);
  return scheme;
}

std::string StripUrlFragment(const std::string& url) {
  size_t hash = url.find('#');
  return hash == std::string::npos ? url : url.substr(0, hash);
}

bool HasUrlFragment(const std::string& url) { return url.find('#') != std::string::npos; }

// Decodes each complete escape once, so "%2541" becomes "%41" and not "A". A "%" without two hex
// digits after it is copied as it is, and a plus sign is not turned into a space.
std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The second digit must exist too: in "%41" the index of the "1" is i + 2, the last one
    // allowed.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += char(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// "%", "#" and "?" are escaped here because in a file name they are ordinary characters; left
// bare, they would be read as an escape, a fragment or a query on the way back.
std::string PathToFileUrl(const std::string& path) {
  return "file://" + EscapeUrlPart(path, "%#?`{}");
}

std::optional<std::string> FileUrlToPath(const std::string& url) {
  if (UrlScheme(url) != "file") return std::nullopt;
  TUrlParts parts = SplitUrl(url);
  if (parts.HasAuthority && !parts.Authority.empty() && parts.Authority != "localhost")
    return std::nullopt;
  if (parts.Path.empty() || parts.Path[0] != '/') return std::nullopt;
  // Decoding comes after splitting, so an escaped "%23" or "%3F" in a file name cannot cut the
  // path short. A query or fragment is dropped.
  return PercentDecode(parts.Path);
}

std::string NormalizeBrowserAddress(const std::string& address) {
  if (!address.empty() && address[0] == '/') return PathToFileUrl(address);
  return address;
}

std::string NormalizeBaseAddress(const std::string& baseUrl) {
  std::string base = NormalizeBrowserAddress(baseUrl);
  // ResolveUrl drops everything after the base's last slash. With the folder "/srv/pages" and
  // "a.html" the added slash gives /srv/pages/a.html; without it the result would be /srv/a.html.
  if (!baseUrl.empty() && baseUrl[0] == '/' && baseUrl.back() != '/') {
    std::error_code ec;
    // The error_code form does not throw: a path that is missing or unreadable counts as no folder
    // and gets no slash.
    if (std::filesystem::is_directory(baseUrl, ec)) base += '/';
  }
  return base;
}

// Turns a reference from a page into an absolute address. A reference with its own scheme ignores
// the base; the others take over from the base the parts they leave out, but never its fragment.
std::string ResolveUrl(const std::string& reference, const std::string& base) {
  std::string ref = TrimUrlSpaces(reference);
  std::string refScheme = UrlScheme(ref);
  if (!refScheme.empty()) {
    // Addresses such as "mailto:" or "data:" have no path to tidy, so they pass through with only
    // the outer blanks removed.
    if (!IsSpecialScheme(refScheme)) return ref;
    TUrlParts parts = SplitUrl(ref);
    std::replace(parts.Path.begin(), parts.Path.end(), '\\', '/');
    parts.Path = EscapeUrlPart(RemoveDotSegments(parts.Path), "`{}");
    parts.Query = EscapeUrlPart(parts.Query, "");
    parts.Fragment = EscapeUrlPart(parts.Fragment, "`");
    return JoinUrl(parts);
  }
  TUrlParts baseParts = SplitUrl(base);
  bool hierarchical = baseParts.HasAuthority || IsSpecialScheme(baseParts.Scheme);
  // A base such as "about:blank" has no folder to resolve against. Only a fragment or an empty
  // reference makes sense there; the rest comes back exactly as given.
  if (!hierarchical) {
    if (!ref.empty() && ref[0] == '#') return StripUrlFragment(base) + EscapeUrlPart(ref, "`");
    if (ref.empty()) return StripUrlFragment(base);
    return reference;
  }
  if (IsSpecialScheme(baseParts.Scheme)) std::replace(ref.begin(), ref.end(), '\\', '/');
  TUrlParts refParts = SplitUrl(ref);
  TUrlParts out;
  out.Scheme = baseParts.Scheme;
  if (refParts.HasAuthority) {
    out.HasAuthority = true;
    out.Authority = refParts.Authority;
    out.Path = RemoveDotSegments(refParts.Path);
    out.HasQuery = refParts.HasQuery;
    out.Query = refParts.Query;
  } else {
    out.HasAuthority = baseParts.HasAuthority;
    out.Authority = baseParts.Authority;
    if (refParts.Path.empty()) {
      out.Path = baseParts.Path;
      out.HasQuery = refParts.HasQuery || baseParts.HasQuery;
      out.Query = refParts.HasQuery ? refParts.Query : baseParts.Query;
    } else {
      if (refParts.Path[0] == '/') {
        out.Path = RemoveDotSegments(refParts.Path);
      } else {
        std::string merged;
        if (baseParts.HasAuthority && baseParts.Path.empty()) {
          merged = "/" + refParts.Path;
        } else {
          // The last name of the base path is replaced: "/a/b.html" with "../c.png" merges to
          // "/a/../c.png", which is then reduced to "/c.png".
          size_t slash = baseParts.Path.rfind('/');
          merged = (slash == std::string::npos ? std::string() : baseParts.Path.substr(0, slash + 1)) +
                   refParts.Path;
        }
        out.Path = RemoveDotSegments(merged);
      }
      out.HasQuery = refParts.HasQuery;
      out.Query = refParts.Query;
    }
  }
  out.HasFragment = refParts.HasFragment;
  out.Fragment = refParts.Fragment;
  // Escaping comes last, on the merged parts, and leaves "%" alone, so "a b%20c" becomes
  // "a%20b%20c" whether a part came from the base or the reference.
  out.Path = EscapeUrlPart(out.Path, "`{}");
  out.Query = EscapeUrlPart(out.Query, "");
  out.Fragment = EscapeUrlPart(out.Fragment, "`");
  return JoinUrl(out);
}

// Writes the pairs in the form encoding of browsers, in the order given and with repeated names
// kept. Name and value go through the same encoder: "a b&c" becomes "a+b%26c".
std::string EncodeFormData(const TFormPairs& pairs) {
  auto encode = [](const std::string& text, std::string& out) {
    std::string normalized;
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      // A lone CR, a lone LF and a CR LF pair each become one CR LF, so a line break is always
      // sent as %0D%0A; the LF of a pair is skipped to avoid counting it twice.
      if (c == '\r') {
        normalized += "\r\n";
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else if (c == '\n') {
        normalized += "\r\n";
      } else {
        normalized += c;
      }
    }
    for (unsigned char c : normalized) {
      if (IsAlpha(char(c)) || IsDigit(char(c)) || c == '*' || c == '-' || c == '.' || c == '_') {
        out += char(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  std::string out;
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) out += '&';
    encode(pairs[i].first, out);
    out += '=';
    encode(pairs[i].second, out);
  }
  return out;
}

// Replaces the query and keeps the fragment behind it: "p?a=1#t" with "b=2" gives "p?b=2#t". The
// query must already be encoded, and an empty one still leaves the question mark.
std::string ReplaceUrlQuery(const std::string& url, const std::string& query) {
  size_t hash = url.find('#');
  std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
  std::string rest = url.substr(0, hash);
  size_t question = rest.find('?');
  if (question != std::string::npos) rest.resize(question);
  return rest + "?" + query + fragment;
}

// Returns the resolved path of a regular file below folder, or nullopt. Both paths must exist,
// because canonical fails otherwise.
std::optional<std::string> ContainedFilePath(const std::string& folder, const std::string& path) {
  namespace fs = std::filesystem;
  if (folder.empty() || path.empty()) return std::nullopt;
  std::error_code ec;
  // Both sides are resolved before they are compared, so neither ".." nor a symbolic link inside
  // the folder can lead to a file outside it unnoticed.
  fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  fs::path target = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  if (!fs::is_regular_file(target, ec) || ec) return std::nullopt;
  auto rootIt = root.begin();
  auto targetIt = target.begin();
  // Compares whole path components, not characters: "/data/ab/x" does not count as lying in
  // "/data/a".
  for (; rootIt != root.end(); ++rootIt, ++targetIt) {
    if (rootIt->empty()) continue;  // a trailing separator
    if (targetIt == target.end() || *rootIt != *targetIt) return std::nullopt;
  }
  // The resolved path is returned, not the one passed in, so the caller opens the file that was
  // compared.
  return target.string();
}

bool IsImageFileName(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder name, so "a.png/readme" is no image.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), ToLower);
  return ext == "png" || ext == "gif" || ext == "jpg" || ext == "jpeg" || ext == "bmp" ||
         ext == "svg" || ext == "ico" || ext == "webp";
}

std::optional<std::string> FindBaseHref(const std::string& html) {
  size_t tag = FindStartTag(html, "base", 0);
  if (tag == std::string::npos) return std::nullopt;
  size_t end = TagEnd(html, tag);
  auto span = FindAttribute(html, tag, end, "href");
  if (!span) return std::nullopt;
  // The raw attribute text is decoded, since an address with several query fields is written with
  // "&amp;" in HTML.
  return DecodeEntities(html.substr(span->ValueBegin, span->ValueEnd - span->ValueBegin));
}

std::string RewriteBaseElement(const std::string& html,
                               const std::function<std::string(const std::string&)>& mapHref,
                               const std::string& defaultBase) {
  size_t tag = FindStartTag(html, "base", 0);
  if (tag != std::string::npos) {
    size_t end = TagEnd(html, tag);
    auto span = FindAttribute(html, tag, end, "href");
    // A base element without an href stays as it is, and defaultBase is not used then either.
    if (!span) return html;
    // mapHref sees the decoded address, and its answer is escaped again for the attribute;
    // skipping either step would corrupt an "&" in the address.
    std::string href = DecodeEntities(html.substr(span->ValueBegin, span->ValueEnd - span->ValueBegin));
    std::string value = "\"" + HtmlEscape(mapHref(href)) + "\"";
    // The old quotes are cut out along with the value, because the new value brings its own. When
    // the closing quote is missing, ValueEnd equals end and there is none to cut.
    size_t replaceBegin = span->Quote ? span->ValueBegin - 1 : span->ValueBegin;
    size_t replaceEnd = span->Quote && span->ValueEnd < end ? span->ValueEnd + 1 : span->ValueEnd;
    if (replaceBegin == replaceEnd) value = "=" + value;  // an href without a value
    return html.substr(0, replaceBegin) + value + html.substr(replaceEnd);
  }
  if (defaultBase.empty()) return html;
  std::string element = "<base href=\"" + HtmlEscape(defaultBase) + "\" />";
  // The new element goes directly behind the head tag, ahead of any link the base must apply to.
  // Without a head one is created after the html tag, and a fragment with neither gets the element
  // in front.
  size_t head = FindStartTag(html, "head", 0);
  if (head != std::string::npos) {
    size_t end = TagEnd(html, head);
    return html.substr(0, end) + element + html.substr(end);
  }
  size_t root = FindStartTag(html, "html", 0);
  if (root != std::string::npos) {
    size_t end = TagEnd(html, root);
    return html.substr(0, end) + "<head>" + element + "</head>" + html.substr(end);
  }
  return element + html;
}

TPrintHeaderParts ExpandPrintHeader(const std::string& codes, const std::string& title,
                                    const std::string& url, int page, int pageCount,
                                    const std::string& date) {
  // Starts with one section, so back() is valid from the first character and an empty code string
  // gives three empty parts.
  std::vector<std::string> sections(1);
  for (size_t i = 0; i < codes.size(); ++i) {
    char c = codes[i];
    // An ampersand at the very end has no code after it and is printed as it is.
    if (c != '&' || i + 1 >= codes.size()) {
      sections.back() += c;
      continue;
    }
    char code = codes[++i];
    switch (code) {
      // Inserted text is not scanned again, so a title containing "&p" is printed literally.
      case 'w': sections.back() += title; break;
      case 'u': sections.back() += url; break;
      case 'p': sections.back() += std::to_string(page); break;
      case 'P': sections.back() += std::to_string(pageCount); break;
      case 'd': sections.back() += date; break;
      case '&': sections.back() += '&'; break;
      case 'b': sections.emplace_back(); break;
      default:
        sections.back() += '&';
        sections.back() += code;
    }
  }
  TPrintHeaderParts parts;
  parts.Left = sections[0];
  // One separator means left and right, two mean left, centre and right. "&w&bPage &p of &P" puts
  // the title on the left and "Page 2 of 5" on the right; sections beyond the third are joined to
  // the right part.
  if (sections.size() == 2) {
    parts.Right = sections[1];
  } else if (sections.size() >= 3) {
    parts.Center = sections[1];
    for (size_t i = 2; i < sections.size(); ++i) parts.Right += sections[i];
  }
  return parts;
}

TPrintMargins PrintMarginsInMillimetres(const TBrowserPrintLayout& layout) {
  // The layout holds its margins in inches, so 0.75 becomes 19.05 mm.
  constexpr double perInch = 25.4;
  return {layout.MarginLeft * perInch, layout.MarginTop * perInch, layout.MarginRight * perInch,
          layout.MarginBottom * perInch};
}

TPrintMargins PrintMarginsInDots(const TBrowserPrintLayout& layout, int dotsPerInch) {
  // Rounds to whole dots, halves away from zero: 0.25 inch at 150 dots per inch is 37.5 and
  // becomes 38.
  const auto dots = [dotsPerInch](double inches) { return std::round(inches * dotsPerInch); };
  return {dots(layout.MarginLeft), dots(layout.MarginTop), dots(layout.MarginRight), dots(layout.MarginBottom)};
}

// Returns 16 bytes from the kernel's random source as 32 upper-case hex digits. It throws rather
// than fall back to a weaker source.
std::string NewRenderingToken() {
  unsigned char bytes[16];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from what is already filled.
    ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EQuarnelError("No random source for the page token");
    }
    filled += static_cast<size_t>(n);
  }
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// Escapes for element text and double-quoted attributes; the apostrophe is left alone, so the
// result does not fit a single-quoted attribute. Text that is already escaped is escaped again:
// "&amp;" becomes "&amp;amp;".
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}
