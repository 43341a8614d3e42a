#pragma once
// What the numeric field format dialog edits: a qn:numericfieldformat element (name,
// description, display pattern, enabled) and the preview of the pattern on a sample number.

#include <array>
#include <string>

#include "platform/xml/XmlDom.h"

inline constexpr const char* NumericFieldFormatTextNamespace = "TFormNumericFieldFormat";
inline constexpr const char* SClickForExamplesCaption = "_CClickForExamplesCaption|(Click to view exapmles)";
inline constexpr const char* SBeforeApplyingFormat = "_CBeforeApplyingFormat|%20.10f";
inline constexpr const char* SAfterApplyingFormat = "_CAfterApplyingFormat|%s";
// The sample value of the preview.
inline constexpr long double NumericFormatSampleValue = 1234567890.0987654321L;

// The entries of the example list; choosing one copies its pattern.
extern const std::array<const char*, 6> NumericFormatExamples;
// The entry's text up to the first "(", blanks trimmed.
std::string NumericFormatExamplePattern(const std::string& entry);
// The element text of a new format.
std::string NewNumericFieldFormatXml();
// The request for a stored format (the id escaped).
std::string NumericFieldFormatRequest(const std::string& numericFieldFormatId);
// "<br />" (any case) to CR LF, and back.
std::string BreaksToLines(const std::string& text);
std::string LinesToBreaks(const std::string& text);

class TNumericFieldFormat {
public:
  // An empty xml starts a new format; otherwise the element is parsed (raises the parse error).
  // Changed is cleared.
  void Load(const std::string& xml);
  // "Before Applying Formatting:" and "After Applying Formatting:" for the present values.
  std::string BeforeText() const;
  std::string AfterText() const;
  // Copies the example's pattern and sets Changed.
  void ChooseExample(const std::string& entry);
  bool OkEnabled() const { return Changed && !Name.empty() && !Filter.empty(); }
  std::string GetXml();

  const TXMLNode& Element() const { return FElement; }

  std::string Name;
  // Lines separated by CR LF.
  std::string Description;
  std::string Filter;
  bool Enabled = true;
  bool Changed = false;

private:
  TXMLNode FElement;
  std::string FLoadedId;
};
