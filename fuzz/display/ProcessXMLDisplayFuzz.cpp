// The display post-processor over service answers: qn:process, qn:element and
// qn:outerHTMLelement of every type (dates and time zones, money and numbers, packed texts,
// time differences, formulas) in text that need not be well-formed. It must fail only with its
// own errors, and the text outside the processing elements must come through.
//
// Input: one flag byte (bit 0: update only; bit 1: the input is one element for
// ProcessElement, bit 2: in html mode), then the text.
// Seeds: fuzz/display/seeds (the texts of the post-processor's tests).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestPaths.h"

namespace {

std::unique_ptr<TProcessXMLDisplay> GDisplay;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The installation's own locale definitions: its currencies and time zones.
  TXMLNode locale = LoadXMLFile(SourceDir() + "/data/locale.ini");
  GDisplay = std::make_unique<TProcessXMLDisplay>(locale);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    if (flags & 2) {
      (void)GDisplay->ProcessElement(text, flags & 4);
    } else {
      const std::string out = GDisplay->ProcessText(text, flags & 1);
      // Without a processing element nothing changes.
      if (text.find("qn:") == std::string::npos) FuzzRequire(out == text, "text without elements passes through");
    }
  } catch (const EQuarnelError&) {
  }
  return 0;
}
