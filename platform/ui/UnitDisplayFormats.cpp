/*
 * Translates FormatDateTime patterns into Qt's date and time patterns in one pass from left to
 * right. QtDisplayFormat recognises quoted text, am/pm marks and runs of equal letters, and feeds
 * TQtFormat, which collects text and writes it quoted before the next code.
 */
#include "platform/ui/UnitDisplayFormats.h"

#include <cctype>

#include "platform/rtl/SysUtils.h"

namespace {

// Only the text is lowered, so prefix must be given in lower case.
bool StartsWithText(const std::string& text, size_t at, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (at + i >= text.size() || std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i]) return false;
  return true;
}

// Letters and separators that are text go out quoted, one quoted run for adjacent ones.
class TQtFormat {
public:
  void Literal(const std::string& text) { FPending += text; }
  void Code(const std::string& code) {
    Flush();
    FOut += code;
  }
  std::string Take() {
    Flush();
    return FOut;
  }

private:
  // Called before every code and at the end, which keeps text and codes in order. A quote inside
  // the text is doubled, as Qt expects.
  void Flush() {
    if (FPending.empty()) return;
    FOut += '\'';
    for (char c : FPending) FOut += c == '\'' ? std::string("''") : std::string(1, c);
    FOut += '\'';
    FPending.clear();
  }
  std::string FOut;
  std::string FPending;
};

}  // namespace

QString QtDisplayFormat(const std::string& format) {
  const TFormatSettings& settings = FormatSettings();
  TQtFormat out;
  // Separators and text leave this set, so in "h:mm" the m still means minutes. With ':' as
  // separator the result is h':'mm.
  bool afterHour = false;
  size_t i = 0;
  while (i < format.size()) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    if (c == '"' || c == '\'') {
      // A quote that is never closed makes the rest of the format text.
      const size_t end = format.find(format[i], i + 1);
      out.Literal(format.substr(i + 1, (end == std::string::npos ? format.size() : end) - i - 1));
      i = end == std::string::npos ? format.size() : end + 1;
      continue;
    }
    // The am/pm marks must be tested before the runs, or their m would be read as a month or
    // minutes.
    if (StartsWithText(format, i, "ampm")) {
      out.Code("AP");
      i += 4;
      continue;
    }
    if (StartsWithText(format, i, "am/pm") || StartsWithText(format, i, "a/p")) {
      out.Code("ap");
      i += StartsWithText(format, i, "am/pm") ? 5 : 3;
      continue;
    }
    size_t run = 1;
    while (i + run < format.size() && std::tolower(static_cast<unsigned char>(format[i + run])) == c) ++run;
    switch (c) {
      case 'd': out.Code(std::string(run > 4 ? 4 : run, 'd')); afterHour = false; break;
      case 'm':
        out.Code(afterHour ? std::string(run >= 2 ? "mm" : "m") : std::string(run > 4 ? 4 : run, 'M'));
        afterHour = false;
        break;
      case 'y': out.Code(run >= 3 ? "yyyy" : "yy"); afterHour = false; break;
      case 'h': out.Code(run >= 2 ? "hh" : "h"); afterHour = true; break;
      // Qt writes minutes as m and months as M, so n becomes m.
      case 'n': out.Code(run >= 2 ? "mm" : "m"); afterHour = false; break;
      case 's': out.Code(run >= 2 ? "ss" : "s"); afterHour = false; break;
      case 'z': out.Code(run >= 3 ? "zzz" : "z"); afterHour = false; break;
      case '/': out.Literal(std::string(run, settings.DateSeparator)); break;
      case ':': out.Literal(std::string(run, settings.TimeSeparator)); break;
      default:
        if (std::isalpha(static_cast<unsigned char>(format[i]))) out.Literal(format.substr(i, run));
        else out.Code(format.substr(i, run));
        break;
    }
    i += run;
  }
  return QString::fromStdString(out.Take());
}

QString QtShortDateDisplayFormat() { return QtDisplayFormat(FormatSettings().ShortDateFormat); }

QString QtLongTimeDisplayFormat() { return QtDisplayFormat(FormatSettings().LongTimeFormat); }
