/*
 * Holds a numeric display format while it is edited and previews it on a sample number. Load
 * parses the element and copies its attributes into public fields, which the caller edits, and
 * GetXml writes them back into that same element, so attributes not handled here survive. Code
 * that sets a field directly must also set Changed, or OkEnabled stays false.
 */
#include "client/schemas/UnitNumericFieldFormat.h"

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

const std::array<const char*, 6> NumericFormatExamples = {
    "# (Integer)",           "#.00 'USD' (Currency)", "$#.00 (Currency)", "$,#.00 (Currency)",
    ",0.### (Decimal)",      "00000-0000 (US Zipcode)"};

// "#.00 'USD' (Currency)" gives "#.00 'USD'"; an entry without a bracket is used whole.
std::string NumericFormatExamplePattern(const std::string& entry) {
  const size_t open = entry.find('(');
  return Trim(open == std::string::npos ? entry : entry.substr(0, open));
}

std::string NewNumericFieldFormatXml() {
  return "<qn:numericfieldformat xmlns:qn=\"quarnel-node-2.2\" received=\"true\" isenabled=\"1\" />";
}

std::string NumericFieldFormatRequest(const std::string& numericFieldFormatId) {
  return "<qn:numericfieldformat xmlns:qn=\"quarnel-node-2.2\" numericfieldformatid=\"" +
         XMLEncode(numericFieldFormatId) + "\" />";
}

std::string BreaksToLines(const std::string& text) {
  return StringReplace(text, "<br />", "\r\n", rfReplaceAll | rfIgnoreCase);
}

// Only the CR LF pair is replaced; a lone line feed stays as it is.
std::string LinesToBreaks(const std::string& text) { return StringReplace(text, "\r\n", "<br />", rfReplaceAll); }

void TNumericFieldFormat::Load(const std::string& xml) {
  // A parse error raises before any member is assigned, so the previous format stays intact.
  FElement = LoadXML(xml.empty() ? NewNumericFieldFormatXml() : xml);
  FLoadedId = GetAttribute(FElement, "numericfieldformatid");
  Name = GetAttribute(FElement, "name");
  Description = BreaksToLines(GetAttribute(FElement, "description"));
  Filter = GetAttribute(FElement, "filter");
  const std::string enabled = GetAttribute(FElement, "isenabled");
  // A missing attribute counts as enabled; any text other than "1" counts as disabled.
  Enabled = enabled.empty() || enabled == "1";
  Changed = false;
}

std::string TNumericFieldFormat::BeforeText() const {
  return Format(Translate(NumericFieldFormatTextNamespace, SBeforeApplyingFormat), {NumericFormatSampleValue});
}

std::string TNumericFieldFormat::AfterText() const {
  // With no pattern yet, the preview shows the plain number.
  const std::string formatted = Filter.empty() ? FloatToStr(NumericFormatSampleValue)
                                               : FormatFloat(Filter, NumericFormatSampleValue);
  return Format(Translate(NumericFieldFormatTextNamespace, SAfterApplyingFormat), {formatted});
}

void TNumericFieldFormat::ChooseExample(const std::string& entry) {
  Filter = NumericFormatExamplePattern(entry);
  Changed = true;
}

std::string TNumericFieldFormat::GetXml() {
  // Allows a call without an earlier Load.
  if (!FElement) FElement = LoadXML(NewNumericFieldFormatXml());
  // The id has no public field; the one read by Load is written back.
  SetAttribute(FElement, "numericfieldformatid", FLoadedId);
  FElement.SetAttribute("name", Name);
  FElement.SetAttribute("description", LinesToBreaks(Description));
  FElement.SetAttribute("filter", Filter);
  FElement.SetAttribute("isenabled", Enabled ? "1" : "0");
  return FElement.Xml();
}
