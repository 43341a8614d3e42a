// Service answers rendered into pages through the program's own page style sheets (xslroot/en).
// Whatever the answer holds, only the XML layer's and the session's errors come out, and markup
// written as text in the answer stays text in the page: no element the sheets never make
// (qnfuzz) appears in the output.
//
// Input: one byte choosing the sheet, then the answer's XML.
// Seeds: fuzz/pages/seeds (answers of the local stand-in service, with markup in their texts).

#include <cstddef>
#include <cstdint>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "fuzz/FuzzSupport.h"
#include "platform/xml/XmlXslt.h"

namespace {

const char* const Sheets[] = {"currentevents.xsl", "event.xsl",       "projects.xsl", "tasklist.xsl",
                              "connection.xsl",    "historicalevents.xsl", "lot.xsl", "attachments.xsl",
                              "documents.xsl",     "subdomain.xsl",   "eventforum.xsl", "questionnaire.xsl"};
constexpr size_t SheetCount = sizeof(Sheets) / sizeof(Sheets[0]);

}  // namespace

// The sheets as the source folder holds them (not enciphered); the extension functions
// decipher packed texts with the packet key.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GDebugXml = true;
  SetPacketKey("PageFuzzKey-3Jd8Qm1Zx6Wv0Ln5Rt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 256 * 1024) return 0;
  const std::string sheet = std::string(QUARNEL_XSL_FOLDER "/en/default/") + Sheets[data[0] % SheetCount];
  const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string page;
  try {
    const TXMLNode answer = LoadXML(xml);
    if (!answer) return 0;
    // The parameters the page display hands every sheet.
    static const TXMLNode topNavigation = LoadXML(
        "<qn:topnavigation xmlns:qn=\"quarnel-node-2.2\"><qn:navigation position=\"0\" caption=\"Home\"/>"
        "<qn:navigation position=\"1\" caption=\"Project\"/></qn:topnavigation>");
    TXSLProcessor processor = GetStylesheet(sheet).CreateProcessor();
    processor.AddParameter("TopNavigation", topNavigation);
    processor.AddParameter("Now", std::string("2024-01-02T03:04:05"));
    processor.AddParameter("PermissionUserTypeID", 0);
    page = processor.Transform(answer.OwnerDocument().DocumentElement());
  } catch (const EQuarnelError&) {
    return 0;
  }
  FuzzRequire(page.find("<qnfuzz") == std::string::npos, "markup in the answer's text stays text");
  return 0;
}
