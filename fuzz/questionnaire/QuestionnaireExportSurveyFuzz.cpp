// A survey text read for the blank form both ways: where the one-pass reading takes the text,
// the DOM must load it too and read the same survey (sections, items, texts, option sets).
// Neither may crash or loop on any text.
//
// Seeds: fuzz/questionnaire/export-seeds (the exchange test's survey, the stand-in's sample
// survey, and texts with references, line ends, comments and a wrapper).

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/questionnaires/UnitEventQuestionnaireExportSurvey.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TQuestionnaireExportSurvey fast;
  const bool taken = ReadQuestionnaireExportSurveyFast(text, fast);
  TQuestionnaireExportSurvey dom;
  bool loaded = true;
  try {
    dom = ReadQuestionnaireExportSurveyDom(text);
  } catch (const EQuarnelError&) {
    loaded = false;
  }
  if (!taken) return 0;
  FuzzRequire(loaded, "a text the one pass takes loads in the DOM");
  FuzzRequire(fast == dom, "both readings give the same survey");
  return 0;
}
