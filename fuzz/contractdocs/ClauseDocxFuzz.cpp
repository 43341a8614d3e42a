// Clause HTML to a Word document, as the contract-document writer builds one: the body, then
// the default and first-page header and footer, with the contract classes registered. Only
// the converter's errors come out, and every part of the package is well-formed XML.
//
// Input: the body's HTML, then the header's and the footer's, cut at NUL bytes; the first
// byte's bit 0 shows header and footer on the first page.
// Seeds: fuzz/contractdocs/clause-seeds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/contractdocs/UnitDocxFile.h"
#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contractdocs/UnitHtmlToDocxContract.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/contractdocs/DocxFuzzSupport.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterHtmlToDocxNodeClasses();
    RegisterContractHtmlNodeClasses();
    return true;
  }();
  (void)registered;
  if (size == 0 || size > 64 * 1024) return 0;
  const bool firstPage = data[0] & 1;
  const std::vector<std::string> pieces =
      FuzzSplit(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), 3);
  THtmlToDocxConverter converter;
  try {
    converter.ConvertHtml(pieces[0]);
    auto& section = *converter.GetDocxFile().DocumentFile.Document().Body()->SectionProperties();
    if (pieces.size() > 1 && !pieces[1].empty()) AddDocxHeaders(converter, section, pieces[1], firstPage);
    if (pieces.size() > 2 && !pieces[2].empty()) AddDocxFooters(converter, section, pieces[2], firstPage);
  } catch (const EDocxError&) {
    return 0;
  }
  for (const TDocxInternalFile* part : converter.GetDocxFile().Parts())
    FuzzRequire(WellFormedXml(part->GetXML(), true), "every part is well-formed XML");
  return 0;
}
