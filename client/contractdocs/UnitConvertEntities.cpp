/*
 * Decodes HTML character references to UTF-8 and escapes plain text for XML. Decoding runs in two
 * passes: the first resolves named and decimal references but leaves "&amp;" alone, and the second
 * turns what is left of "&amp;" into "&". Names are looked up in a table that is built once from
 * two constant arrays and only read afterwards. A reference that cannot be decoded is no error and
 * stays in the text as written. Escaping is a single pass that appends to the caller's string.
 */
#include "client/contractdocs/UnitConvertEntities.h"

#include <array>
#include <unordered_map>

#include "platform/rtl/SysUtils.h"

namespace {

// Sixteen bits are enough for the code points listed here, the largest being 9830. A character
// above U+FFFF would need a wider field here and in the table.
struct TEntity {
  std::string_view Name;
  uint16_t CodePoint;
};

// ISO 8859-1 from U+00A0 on, in code order.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
    "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
    "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
    "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// The symbol and special-character sets; euro is left out on purpose.
constexpr TEntity kOtherEntities[] = {
    {"quot", 34}, {"amp", 38}, {"lt", 60}, {"gt", 62},
    {"OElig", 338}, {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376},
    {"fnof", 402}, {"circ", 710}, {"tilde", 732},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917},
    {"Zeta", 918}, {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922},
    {"Lambda", 923}, {"Mu", 924}, {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928},
    {"Rho", 929}, {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935},
    {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949},
    {"zeta", 950}, {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954},
    {"lambda", 955}, {"mu", 956}, {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960},
    {"rho", 961}, {"sigmaf", 962}, {"sigma", 963}, {"tau", 964}, {"upsilon", 965},
    {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969},
    {"thetasym", 977}, {"upsih", 978}, {"piv", 982},
    {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205},
    {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216},
    {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222},
    {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226}, {"hellip", 8230}, {"permil", 8240},
    {"prime", 8242}, {"Prime", 8243}, {"lsaquo", 8249}, {"rsaquo", 8250}, {"oline", 8254},
    {"frasl", 8260},
    {"image", 8465}, {"weierp", 8472}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501},
    {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596},
    {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659},
    {"hArr", 8660},
    {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711},
    {"isin", 8712}, {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721},
    {"minus", 8722}, {"lowast", 8727}, {"radic", 8730}, {"prop", 8733}, {"infin", 8734},
    {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745}, {"cup", 8746}, {"int", 8747},
    {"there4", 8756}, {"sim", 8764}, {"cong", 8773}, {"asymp", 8776}, {"ne", 8800},
    {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834}, {"sup", 8835},
    {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853}, {"otimes", 8855},
    {"perp", 8869}, {"sdot", 8901},
    {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001},
    {"rang", 9002}, {"loz", 9674},
    {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830},
};

// Built on the first call, which C++ makes safe between threads, and constant from then on. The
// keys are views of string literals, so they stay valid for the whole run.
const std::unordered_map<std::string_view, uint16_t>& EntityTable() {
  static const std::unordered_map<std::string_view, uint16_t> table = [] {
    std::unordered_map<std::string_view, uint16_t> result;
    // The position gives the code, so the names must keep their order without gaps: "copy" has
    // index 9 and becomes 0xA0 + 9 = 0xA9.
    for (size_t i = 0; i < kLatin1Names.size(); ++i)
      result.emplace(kLatin1Names[i], static_cast<uint16_t>(0xA0 + i));
    // "amp" goes into the table too, so a direct lookup answers 38 for it; the conversion below
    // has to leave it out by itself.
    for (const TEntity& entity : kOtherEntities) result.emplace(entity.Name, entity.CodePoint);
    return result;
  }();
  return table;
}

// These are the characters XML 1.0 permits. One forbidden character, such as the one "&#11;"
// stands for, would make the whole XML part unreadable, so it must not be decoded.
bool IsXMLCharacter(uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// "#" followed only by decimal digits; -1 when not, or when the value leaves the code space.
int64_t DecimalReference(std::string_view name) {
  // At least one digit has to follow the "#". A hexadecimal form such as "#x41" fails at the "x"
  // in the loop and therefore stays as text.
  if (name.size() < 2 || name[0] != '#') return -1;
  int64_t value = 0;
  for (size_t i = 1; i < name.size(); ++i) {
    const char c = name[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    // Checked after each digit, so the value never grows beyond about ten times the limit and a
    // long row of digits cannot overflow it. Leading zeros do no harm: "#0065" gives 65.
    if (value > 0x10FFFF) return -1;
  }
  return value;
}

bool StartsWithAmpName(std::string_view text, size_t at) {
  // The length test comes first because it guards the reads up to at + 4. The caller must pass a
  // position within the text, or the unsigned subtraction would wrap around.
  if (text.size() - at < 5 || text[at] != '&' || text[at + 4] != ';') return false;
  const auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  return lower(text[at + 1]) == 'a' && lower(text[at + 2]) == 'm' && lower(text[at + 3]) == 'p';
}

}  // namespace

// Upper and lower case are different names: "dagger" gives 8224 and "Dagger" 8225. The -1 cannot
// clash with an entry, since the stored codes are unsigned.
int FindEntityCodePoint(std::string_view name) {
  const auto& table = EntityTable();
  const auto it = table.find(name);
  return it == table.end() ? -1 : it->second;
}

std::string ConvertEntitiesToUTF8(std::string_view text) {
  // Each "&" is tried with the text up to the next ";"; one that does not decode is kept and
  // the search goes on right after it, so an "&" inside the failed name is still tried.
  std::string decoded;
  decoded.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) break;
    const size_t semicolon = text.find(';', amp + 1);
    // Without a later ";" no further reference can be complete, so the search ends and the rest is
    // copied unchanged after the loop.
    if (semicolon == std::string_view::npos) break;
    decoded.append(text, i, amp - i);
    const std::string_view name = text.substr(amp + 1, semicolon - amp - 1);
    int64_t code = DecimalReference(name);
    // A forbidden number is turned into -1 and then also fails the name lookup, as no name in the
    // table begins with "#". It ends up as ordinary text.
    if (code >= 0 && !IsXMLCharacter(static_cast<uint32_t>(code))) code = -1;
    // Decoding "amp" here would be too early: its "&" could join the text behind it before the
    // second pass.
    if (code < 0 && name != "amp") code = FindEntityCodePoint(name);
    if (code >= 0) {
      AppendUtf8(decoded, static_cast<char32_t>(code));
      i = semicolon + 1;
    } else {
      decoded += '&';
      // Only the "&" is consumed. In "a & b &lt; c" the first try sees the name " b &lt" and
      // fails, and the next one finds "&lt;" and decodes it.
      i = amp + 1;
    }
  }
  decoded.append(text, i);
  // "&amp;" last, so that its "&" never starts another reference.
  if (decoded.find('&') == std::string::npos) return decoded;
  // The second pass reads one string and writes another, so a "&" it produces is not looked at
  // again: "&amp;lt;" becomes "&lt;" and stays that way.
  std::string result;
  result.reserve(decoded.size());
  for (size_t j = 0; j < decoded.size(); ++j) {
    if (decoded[j] == '&' && StartsWithAmpName(decoded, j)) {
      result += '&';
      // Four here and one from the loop step over the five characters of "&amp;".
      j += 4;
    } else {
      result += decoded[j];
    }
  }
  return result;
}

std::string EscapeTextForXML(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  AppendEscapedTextForXML(result, text);
  return result;
}

// Copies whole stretches between special characters instead of single bytes. Bytes of multi-byte
// UTF-8 characters are all above 0x7F, so they never match one of the three. For "a<b" it appends
// "a", "&lt;" and, after the loop, "b".
void AppendEscapedTextForXML(std::string& out, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '&' && c != '<' && c != '>') continue;
    out.append(text.substr(start, i - start));
    // Replacing in one pass keeps the "&" of an inserted "&lt;" from being escaped a second time.
    out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
    start = i + 1;
  }
  out.append(text.substr(start));
}
