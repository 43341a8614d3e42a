/*
 * Turns import files of differing encodings into UTF-8 lines and works out what the wizard's file
 * page offers. LoadImportLines sends workbooks to the spreadsheet reader and everything else
 * through LoadImportTextLines, which reads the raw bytes and has DecodeImportText settle the
 * encoding. That choice goes from a byte-order mark to strict UTF-8 validation and last to
 * Windows-1252. Nothing is kept between calls.
 */
#include "client/shell/UnitImportFiles.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "client/core/UnitModuleEntryPoints.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra = 0;
    char32_t code = 0;
    // The lead byte fixes the number of following bytes and supplies the top bits. C0 and C1 could
    // only start overlong forms, so they fail here. For E2 82 AC, extra is 2 and code grows from
    // 0x2 to 0x82 to 0x20AC.
    if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid: E2 82 alone has n = 2, and 0 + 2 >= 2.
    // This also keeps the reads below in bounds.
    if (i + static_cast<size_t>(extra) >= n) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
    if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

std::string FromWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out.push_back(ch);
    else
      AppendUtf8(out, Windows1252ToCodePoint(c));
  }
  return out;
}

std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  const size_t units = bytes.size() / 2;
  for (size_t u = 0; u < units; ++u) {
    const char32_t first = unit(u * 2);
    // A high surrogate in the last unit has no partner to read, hence the check on u + 1.
    if (first >= 0xD800 && first <= 0xDBFF && u + 1 < units) {
      const char32_t second = unit((u + 1) * 2);
      if (second >= 0xDC00 && second <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // extra ++u then steps over the low half.
        AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
        ++u;
        continue;
      }
    }
    // A lone surrogate is no character.
    AppendUtf8(out, first >= 0xD800 && first <= 0xDFFF ? char32_t(0xFFFD) : first);
  }
  // An odd last byte is half a character.
  if (bytes.size() % 2 != 0) AppendUtf8(out, 0xFFFD);
  return out;
}

}  // namespace

std::string DecodeImportText(std::string_view bytes) {
  // The marks must be tested before the validation: FF and FE never occur in UTF-8, so marked
  // UTF-16 would otherwise be read as Windows-1252.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  else if (bytes.substr(0, 2) == "\xFF\xFE") return FromUtf16(bytes.substr(2), false);
  else if (bytes.substr(0, 2) == "\xFE\xFF") return FromUtf16(bytes.substr(2), true);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  // One invalid byte anywhere is enough to get here, and then the whole text is read byte by byte,
  // including sequences that were valid UTF-8.
  return FromWindows1252(bytes);
}

void LoadImportTextLines(const std::string& fileName, TStringList& lines) {
  // Binary mode keeps the platform from altering line ends, which would break UTF-16 units before
  // they are decoded.
  std::ifstream in(fileName, std::ios::binary);
  std::string data;
  if (in) data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    std::string text = SFOpenError;
    text.replace(text.find("%s"), 2, fileName);
    text.replace(text.find("%s"), 2, std::strerror(errno));
    throw EInOutError(text);
  }
  lines.SetText(DecodeImportText(data));
}

void LoadImportLines(const std::string& fileName, int worksheetIndex, TStringList& lines) {
  // Cleared first, so a text file that cannot be opened leaves no earlier lines behind.
  lines.Clear();
  if (SpreadsheetIsExcelFileName(fileName))
    SpreadsheetReadWorksheetAsCsvLines(fileName, worksheetIndex, lines);
  else
    LoadImportTextLines(fileName, lines);
}

TImportFileChoice ChooseImportFile(const std::string& fileName) {
  TImportFileChoice choice;
  const bool exists = !fileName.empty() && FileExists(fileName);
  if (exists && SpreadsheetIsExcelFileName(fileName)) {
    choice.IsWorkbook = true;
    try {
      TStringList names;
      SpreadsheetGetWorksheetNames(fileName, names);
      for (int i = 0; i < names.Count(); ++i) choice.Worksheets.push_back(names[i]);
      // Set only after all names are copied, so a failure on the way leaves both flags false and
      // the handler has just the partial list to drop.
      choice.WorksheetsEnabled = true;
      choice.NextEnabled = true;
    } catch (const std::exception&) {
      choice.InvalidWorkbook = true;
      choice.Worksheets.clear();
    }
    return choice;
  }
  choice.NextEnabled = exists;
  return choice;
}

std::string ImportDelimiterOfChoice(int itemIndex, const std::string& otherText) {
  switch (itemIndex) {
    case 0: return ",";
    case 1: return "\t";
    case 2: return ";";
    // Any other index, including -1 for no selection, takes the edit's text unchanged, even when
    // it is empty.
    default: return otherText;
  }
}

std::string ImportQualifierOfChoice(int itemIndex) {
  switch (itemIndex) {
    case 0: return "\"";
    case 1: return "'";
    default: return {};
  }
}
