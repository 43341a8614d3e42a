// The display post-processor over service answers: qn:process, qn:element and
// qn:outerHTMLelement of every type (dates and time zones, money and numbers, packed texts,
// time differences, formulas) in text that need not be well-formed. It must fail only with its
// own errors, and the text outside the processing elements must come through. The one pass
// must give what the three passes give, and an element read in place what the reader gives.
//
// Input: one flag byte (bit 0: update only; bit 1: the input is one element for
// ProcessElement, bit 2: in html mode), then the text.
// Seeds: fuzz/display/seeds (the texts of the post-processor's tests).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestPaths.h"

namespace {

// The reference readings beside the ones the program uses.
class TReferenceDisplay : public TProcessXMLDisplay {
public:
  using TProcessXMLDisplay::TProcessXMLDisplay;
  std::string ThreePasses(std::string_view text, bool updateOnly) { return ProcessThreePasses(text, updateOnly); }
  bool InPlace(std::string_view xml, bool html, std::string& value) { return ProcessInPlace(xml, html, 0, value); }
  std::string WithReader(std::string_view xml, bool html) { return ProcessWithReader(xml, html, 0); }
};

std::unique_ptr<TReferenceDisplay> GDisplay;

// The value, or the message of the error raised.
template <typename F>
std::string Outcome(F&& run) {
  try {
    return run();
  } catch (const EQuarnelError& error) {
    return "raised: " + error.Message();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The installation's own locale definitions: its currencies and time zones.
  TXMLNode locale = LoadXMLFile(SourceDir() + "/data/locale.ini");
  GDisplay = std::make_unique<TReferenceDisplay>(locale);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (flags & 2) {
    const bool html = flags & 4;
    (void)Outcome([&] { return GDisplay->ProcessElement(text, html); });
    std::string inPlace;
    bool read = false;
    const std::string outcome = Outcome([&] {
      read = GDisplay->InPlace(text, html, inPlace);
      return inPlace;
    });
    if (read)
      FuzzRequire(Trim(outcome) == Trim(Outcome([&] { return GDisplay->WithReader(text, html); })),
                  "an element read in place gives what the reader gives");
  } else {
    const bool updateOnly = flags & 1;
    const std::string out = Outcome([&] { return GDisplay->ProcessText(text, updateOnly); });
    // Without a processing element nothing changes.
    if (text.find("qn:") == std::string::npos) FuzzRequire(out == text, "text without elements passes through");
    FuzzRequire(out == Outcome([&] { return GDisplay->ThreePasses(text, updateOnly); }),
                "the one pass gives what the three passes give");
  }
  return 0;
}
