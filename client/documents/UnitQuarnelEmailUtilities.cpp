#include "client/documents/UnitQuarnelEmailUtilities.h"

#include <memory>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalFastStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelTimeZones.h"

// ---- Plain text ---------------------------------------------------------------------------------

std::string DocumentsHtmlToPlainText(std::string_view html) {
  const std::string text = "<html>" + std::string(html) + "</html>";
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<') {
      if (text.compare(i, 4, "<!--") == 0) {
        const size_t end = text.find("-->", i + 4);
        i = end == std::string::npos ? text.size() : end + 3;
        continue;
      }
      if (text.compare(i, 9, "<![CDATA[") == 0) {
        const size_t end = text.find("]]>", i + 9);
        i = end == std::string::npos ? text.size() : end + 3;
        continue;
      }
      const size_t end = text.find('>', i + 1);
      if (end == std::string::npos) break;
      std::string_view tag(text.data() + i + 1, end - i - 1);
      i = end + 1;
      if (tag.empty() || tag[0] == '/' || tag[0] == '?' || tag[0] == '!') continue;
      size_t nameEnd = 0;
      while (nameEnd < tag.size() && tag[nameEnd] != ' ' && tag[nameEnd] != '/' && tag[nameEnd] != '\t' &&
             tag[nameEnd] != '\r' && tag[nameEnd] != '\n')
        ++nameEnd;
      const std::string name = LowerCase(tag.substr(0, nameEnd));
      if (name == "p") {
        if (!line.empty()) lines.push_back(Trim(line));
        line.clear();
        lines.emplace_back();
      } else if (name == "br" || name == "ol" || name == "ul") {
        lines.push_back(Trim(line));
        line.clear();
      } else if (name == "li") {
        // The list start has ended the line before: an item adds no empty line of its own.
        if (!Trim(line).empty()) lines.push_back(Trim(line));
        line = "* ";
      }
      continue;
    }
    const size_t next = text.find('<', i);
    const std::string_view raw(text.data() + i, (next == std::string::npos ? text.size() : next) - i);
    i = next == std::string::npos ? text.size() : next;
    if (raw.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
    line += ' ';
    line += XMLDecode(raw);
  }
  if (!line.empty()) lines.push_back(Trim(line));
  std::string joined;
  for (const auto& l : lines) joined += l + "\r\n";
  joined = XMLDecode(joined);
  joined = FastStringReplace(joined, "\xC2\xA0", " ");
  while (joined.find("  ") != std::string::npos) joined = FastStringReplace(joined, "  ", " ");
  return joined;
}

// ---- Event dates ----------------------------------------------------------------------------------

std::string FormatZonedTime(std::string_view zoneName, TDateTime time) {
  return FormatDateTime("ddddd tt", time) + " " + std::string(zoneName);
}

namespace {

TXMLNode FindTimeZoneNode(const TXMLNode& definitions, std::string_view timeZoneID) {
  if (!definitions || timeZoneID.empty()) return {};
  EnsureQnSelection(definitions);
  return definitions.SelectSingleNode("descendant-or-self::qn:timezones/qn:timezone[@timezoneid=" +
                                      XPathStringLiteral(timeZoneID) + "]");
}

void AddFormattedDate(const TXMLNode& node, const std::string& attribute, const TQuarnelTimeZone& zone,
                      const std::string& fixedName) {
  const std::string formatted = "formatted" + attribute;
  const std::string value = node.GetAttribute(attribute);
  if (value.empty()) {
    node.RemoveAttribute(formatted);
    return;
  }
  TDateTime utc = 0;
  try {
    TQVDateTime date;
    date.SetUTCText(value);
    utc = date.GetUTC();
  } catch (const std::exception&) {
    utc = 0;
  }
  const std::string name = fixedName.empty() ? zone.NameAt(utc) : fixedName;
  node.SetAttribute(formatted, FormatZonedTime(name, zone.UTCToZone(utc)));
}

}  // namespace

void AddFormattedEventDates(const TXMLNode& eventNode, const TXMLNode& localeDefinitions) {
  if (!eventNode) return;
  const TXMLNode zoneNode = FindTimeZoneNode(localeDefinitions, eventNode.GetAttribute("timezoneid"));
  std::unique_ptr<TQuarnelTimeZone> zone;
  std::string name;
  if (zoneNode) {
    zone = TQuarnelTimeZone::Find(zoneNode.GetAttribute("name"));
    if (!zone) zone = TQuarnelTimeZone::Find(zoneNode.GetAttribute("name2"));
    if (zone) name = zoneNode.GetAttribute("name");
  }
  // Unknown zone: the computer's zone for the time and for the name, so that both agree.
  if (!zone) zone = TQuarnelTimeZone::Local();
  for (const char* attribute : {"starttime", "endtime", "preliminarybidduedate"})
    AddFormattedDate(eventNode, attribute, *zone, name);
}

void AddFormattedEventDates(const TXMLNode& eventNode) { AddFormattedEventDates(eventNode, GLocaleDefinitions); }

// ---- Display names --------------------------------------------------------------------------------

namespace {

char TransliterateCode(int c) {
  if (c < 0) return '_';
  if (c == ' ' || c == '\'' || c == '(' || c == ')' || c == '+' || c == ',' || c == '-' || c == '.' || c == '_' ||
      (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
    return static_cast<char>(c);
  if (c < 128) return '_';
  if (c >= 192 && c <= 197) return 'A';
  if (c >= 200 && c <= 203) return 'E';
  if (c >= 204 && c <= 207) return 'I';
  if ((c >= 210 && c <= 214) || c == 216) return 'O';
  if (c >= 217 && c <= 220) return 'U';
  if (c >= 224 && c <= 229) return 'a';
  if (c >= 232 && c <= 235) return 'e';
  if (c >= 236 && c <= 239) return 'i';
  if ((c >= 242 && c <= 246) || c == 248) return 'o';
  if (c >= 249 && c <= 252) return 'u';
  switch (c) {
    case 198: case 140: return 'E';
    case 199: return 'C';
    case 208: return 'D';
    case 209: return 'N';
    case 221: case 159: return 'Y';
    case 222: return 'P';
    case 138: return 'S';
    case 142: return 'Z';
    case 230: case 156: return 'e';
    case 231: return 'c';
    case 240: return 'd';
    case 241: return 'n';
    case 253: case 255: return 'y';
    case 254: return 'p';
    case 154: return 's';
    case 158: return 'z';
    default: return '_';
  }
}

}  // namespace

std::string TransliterateDisplayName(std::string_view text) {
  std::string result;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    unsigned code = lead;
    size_t length = 1;
    if (lead >= 0xF0) { code = lead & 0x07; length = 4; }
    else if (lead >= 0xE0) { code = lead & 0x0F; length = 3; }
    else if (lead >= 0xC0) { code = lead & 0x1F; length = 2; }
    else if (lead >= 0x80) { code = 0xFFFD; length = 1; }  // a stray continuation byte
    bool valid = lead < 0x80 || lead >= 0xC0;
    for (size_t k = 1; k < length; ++k) {
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        valid = false;
        length = k;
        break;
      }
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    result += valid ? TransliterateCode(CodePointToWindows1252(code)) : '_';
    i += length;
  }
  return result;
}
