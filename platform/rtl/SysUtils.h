#pragma once
// Text, number and date conversions with the semantics of the original runtime.
// Positions are 1-based and count bytes of UTF-8 text. Numbers are converted with the
// process-wide format settings (never the C locale); the "Dot" variants are for machine text
// such as XML attributes and SQL, which always use ".".

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"

using Extended = long double;  // the 80-bit x87 type
using TDateTime = double;      // days since 1899-12-30 plus the fraction of the day

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string ShortDateFormat = "m/d/yyyy";
  std::string LongDateFormat = "dddd, mmmm d, yyyy";
  std::string ShortTimeFormat = "h:nn AMPM";
  std::string LongTimeFormat = "h:nn:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string CurrencyString = "$";
  uint8_t CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  uint8_t NegCurrFormat = 0;    // 0 "($1)" ... 15, as the original runtime
  uint8_t CurrencyDecimals = 2;
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",
                                             "May",     "June",     "July",      "August",
                                             "September", "October", "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
};

// The process-wide settings every conversion without an explicit settings argument uses.
// Tests change them and put them back (see TFormatSettingsScope).
TFormatSettings& FormatSettings();
// "." decimal separator, "," thousands, ISO-like dates: for text meant for machines.
const TFormatSettings& MachineFormatSettings();

// Replaces the process-wide settings for a scope and restores them afterwards.
class TFormatSettingsScope {
public:
  explicit TFormatSettingsScope(const TFormatSettings& settings);
  ~TFormatSettingsScope();
  TFormatSettingsScope(const TFormatSettingsScope&) = delete;
  TFormatSettingsScope& operator=(const TFormatSettingsScope&) = delete;

private:
  TFormatSettings FSaved;
};

// ---- Integers -------------------------------------------------------------------------------
// Optional blanks and sign, decimal digits, or "$"/"0x" and hexadecimal digits; 32-bit signed.
int StrToInt(std::string_view s);
int StrToIntDef(std::string_view s, int defaultValue);
bool TryStrToInt(std::string_view s, int& value);
int64_t StrToInt64(std::string_view s);
int64_t StrToInt64Def(std::string_view s, int64_t defaultValue);
bool TryStrToInt64(std::string_view s, int64_t& value);
std::string IntToStr(int64_t value);
// Upper-case digits, zero-padded to digits. A negative value writes its two's complement in
// the width of its type: IntToHex(-1, 1) is "FFFFFFFF" for an int, 16 digits for an int64_t.
std::string IntToHex(int32_t value, int digits);
std::string IntToHex(uint32_t value, int digits);  // never negative: as the 64-bit form
std::string IntToHex(int64_t value, int digits);

// ---- Floats ---------------------------------------------------------------------------------
enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General format, 15 significant digits, no trailing zeros; fixed when 1E-4 <= |x| < 1E15
// (after rounding to 15 digits), otherwise "1E20", "1.5E-7", "1E-5", "-1.23456789012345E-5".
// NaN and infinities as "NAN", "INF", "-INF".
std::string FloatToStr(Extended value);
std::string FloatToStr(Extended value, const TFormatSettings& settings);
std::string FloatToStrDot(Extended value);  // FloatToStr with "." whatever the settings
// Precision is clamped to 2..18; digits is the fixed formats' decimals (0..18) or the exponent's
// minimum digits (0..4; above 4 means none in the general format).
std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits);
std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings);

// The settings' decimal separator, optional exponent. Leading spaces are skipped, but no other
// leading blank (a tab or NUL makes the text invalid); trailing blanks are allowed.
Extended StrToFloat(std::string_view s);
Extended StrToFloat(std::string_view s, const TFormatSettings& settings);
Extended StrToFloatDef(std::string_view s, Extended defaultValue);
bool TryStrToFloat(std::string_view s, Extended& value);
bool TryStrToFloat(std::string_view s, double& value);
bool TryStrToFloat(std::string_view s, Extended& value, const TFormatSettings& settings);
bool TryStrToFloat(std::string_view s, double& value, const TFormatSettings& settings);
Extended StrToFloatDot(std::string_view s);  // "." whatever the settings
bool TryStrToFloatDot(std::string_view s, Extended& value);

// Masks: 0 # . , E+ E- e+ e- '...' "..." and ";"-separated positive, negative and zero sections.
// The section is chosen by the value before rounding; an empty positive section, an empty mask
// and (without an exponent) 18 or more integer digits give FloatToStr's general form. Rounds
// half away from zero at the last shown digit, from at most 18 significant digits.
std::string FormatFloat(std::string_view mask, Extended value);
std::string FormatFloat(std::string_view mask, Extended value, const TFormatSettings& settings);

// Round halves to the even neighbour (banker's rounding); Trunc towards zero; Frac signed.
// Round and Trunc raise EInvalidOp when the result does not fit 64 bits or the value is NaN.
int64_t Round(Extended value);
int64_t Trunc(Extended value);
Extended Frac(Extended value);
Extended Int(Extended value);

// ---- Format ---------------------------------------------------------------------------------
// One argument of Format: an integer, a float, a text or a pointer-free character.
class TVarRec {
public:
  enum class TKind { Integer, Float, String };
  TVarRec(int v) : FKind(TKind::Integer), FInt(v) {}
  TVarRec(unsigned v) : FKind(TKind::Integer), FInt(v) {}
  TVarRec(long v) : FKind(TKind::Integer), FInt(v) {}
  TVarRec(unsigned long v) : FKind(TKind::Integer), FInt(static_cast<int64_t>(v)) {}
  TVarRec(long long v) : FKind(TKind::Integer), FInt(v) {}
  TVarRec(unsigned long long v) : FKind(TKind::Integer), FInt(static_cast<int64_t>(v)) {}
  TVarRec(double v) : FKind(TKind::Float), FFloat(v) {}
  TVarRec(long double v) : FKind(TKind::Float), FFloat(v) {}
  TVarRec(const char* v) : FKind(TKind::String), FString(v ? v : "") {}
  TVarRec(std::string v) : FKind(TKind::String), FString(std::move(v)) {}
  TVarRec(std::string_view v) : FKind(TKind::String), FString(v) {}
  TVarRec(char v) : FKind(TKind::String), FString(1, v) {}
  TVarRec(bool v) = delete;  // say what a boolean means: an integer or a text

  TKind Kind() const { return FKind; }
  int64_t AsInteger() const { return FInt; }
  Extended AsFloat() const { return FFloat; }
  const std::string& AsString() const { return FString; }

private:
  TKind FKind;
  int64_t FInt = 0;
  Extended FFloat = 0;
  std::string FString;
};

// %d %u %s %x %X %f %n %e %g %m %p %% with index ("%0:s"), width, "-" and precision ("%.2f",
// "%*d"; a negative width from "*" left-justifies); raises EConvertError "Format '%s' invalid
// or incompatible with argument" on a mismatch, also for an integer under %f %e %g %n %m.
// A lone "%" at the very end ends the output. Format strings are the program's own literals,
// never outside data.
std::string Format(std::string_view format, std::initializer_list<TVarRec> args);
std::string Format(std::string_view format, std::initializer_list<TVarRec> args,
                   const TFormatSettings& settings);

// ---- Text -----------------------------------------------------------------------------------
// Trim* remove every character up to and including the blank (code 32 and below).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII letters only.
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
// Unicode case rules on code points of UTF-8 text.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
bool AnsiSameText(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
int AnsiCompareStr(std::string_view a, std::string_view b);

// 1-based; 0 when absent.
int Pos(std::string_view sub, std::string_view s);
int PosEx(std::string_view sub, std::string_view s, int offset = 1);
// Clamp index and count as the original runtime.
std::string Copy(std::string_view s, int index, int count);
void Delete(std::string& s, int index, int count);
void Insert(std::string_view sub, std::string& s, int index);
std::string LeftStr(std::string_view s, int count);
std::string RightStr(std::string_view s, int count);
std::string MidStr(std::string_view s, int start, int count);
std::string StringOfChar(char c, int count);
// Appends the UTF-8 form of one code point (callers check that it is a valid one).
void AppendUtf8(std::string& out, char32_t codePoint);
// Windows-1252 both ways. A byte's code point keeps the C1 code for the five bytes the code page
// leaves unassigned; a code point outside the code page (the C1 controls included) gives -1.
char32_t Windows1252ToCodePoint(unsigned char byte);
bool IsWindows1252Assigned(unsigned char byte);
int CodePointToWindows1252(char32_t codePoint);

enum TReplaceFlag : unsigned { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, unsigned flags);

std::string QuotedStr(std::string_view s);                 // 'it''s'
std::string AnsiQuotedStr(std::string_view s, char quote);
std::string AnsiDequotedStr(std::string_view s, char quote);  // s itself when not quoted

std::string BoolToStr(bool value, bool useBoolStrs = false);  // "-1"/"0" or "True"/"False"
bool StrToBool(std::string_view s);                            // raises EConvertError
bool TryStrToBool(std::string_view s, bool& value);

// Paths: "/" and "\" both count as delimiters when splitting; "/" is written.
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);  // with the trailing delimiter
std::string ExtractFileDir(std::string_view path);   // without it
std::string ExtractFileExt(std::string_view path);   // with the dot
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& oldName, const std::string& newName);

// ---- Dates and times ------------------------------------------------------------------------
TDateTime EncodeDate(int year, int month, int day);  // EConvertError on an invalid date
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second, int& millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond);
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
int DayOfWeek(TDateTime value);  // 1 = Sunday ... 7 = Saturday
TDateTime IncMonth(TDateTime value, int months = 1);  // clamps the day to the month's last
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
TDateTime Now();     // local time
TDateTime Date();
TDateTime Time();
TDateTime NowUTC();

std::string FormatDateTime(std::string_view format, TDateTime value);
std::string FormatDateTime(std::string_view format, TDateTime value,
                           const TFormatSettings& settings);
std::string DateToStr(TDateTime value);      // ShortDateFormat
std::string TimeToStr(TDateTime value);      // LongTimeFormat
std::string DateTimeToStr(TDateTime value);  // "c"
// Read by ShortDateFormat's order of d, m and y with the date separator, and an optional time.
TDateTime StrToDate(std::string_view s);
TDateTime StrToDateTime(std::string_view s);
TDateTime StrToTime(std::string_view s);
bool TryStrToDate(std::string_view s, TDateTime& value);
bool TryStrToDateTime(std::string_view s, TDateTime& value);
bool TryStrToTime(std::string_view s, TDateTime& value);
