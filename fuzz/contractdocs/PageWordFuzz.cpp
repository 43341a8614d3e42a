// A browser page exported to Word: the page's HTML reduced to XHTML (head, scripts, styles and
// images dropped), then converted by the document writer. The XHTML is well-formed, a page
// the HTML check refuses gives the check's message, only the converter's errors come out, and
// every part of the package is well-formed XML.
// Seeds: fuzz/xml/html-seeds and fuzz/contractdocs/clause-seeds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/contractdocs/UnitDocxFile.h"
#include "client/contractdocs/UnitHtmlToDocx.h"
#include "client/contractdocs/UnitHtmlToDocxContract.h"
#include "client/core/UnitWordDocumentExporter.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/contractdocs/DocxFuzzSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlMarkupLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterHtmlToDocxNodeClasses();
    RegisterContractHtmlNodeClasses();
    return true;
  }();
  (void)registered;
  if (size > 64 * 1024) return 0;
  const std::string html(reinterpret_cast<const char*>(data), size);
  const std::string refusal = HtmlMarkupRefusal(html);
  std::string xhtml;
  try {
    xhtml = PageHtmlToXhtml(html);
    FuzzRequire(refusal.empty(), "refused pages are not converted");
  } catch (const EQuarnelError& error) {
    FuzzRequire(!refusal.empty() && error.what() == refusal, "only the refusal comes out");
    return 0;
  }
  FuzzRequire(WellFormedXml("<r>" + xhtml + "</r>", false), "the XHTML is well-formed");
  THtmlToDocxConverter converter;
  try {
    converter.ConvertHtml(xhtml);
  } catch (const EDocxError&) {
    return 0;
  }
  for (const TDocxInternalFile* part : converter.GetDocxFile().Parts())
    FuzzRequire(WellFormedXml(part->GetXML(), true), "every part is well-formed XML");
  return 0;
}
