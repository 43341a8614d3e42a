// The contract's attachments page: each revision's size in a unit that shows it, bytes below a
// kilobyte instead of "0.0 KB".

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "platform/xml/XmlXslt.h"
#include "tests/client/core/SourceStyleSheetsTest.h"

namespace {

// Runs a handmade contract document with a single revision through the attachments style sheet and
// looks for the size cell in the result. No service and no browser take part, so the style sheet
// alone decides what is found.
class ContractAttachmentsPage : public TSourceStyleSheetsTest {
protected:
  static std::string PageOfRevision(const std::string& fileSize) {
    TXMLDocument input = TXMLDocument::Create();
    input.LoadXML(
        "<qn:contractdocument xmlns:qn=\"quarnel-node-2.2\" contractdocumentid=\"7\" librarydocumentid=\"3\">"
        "<qn:librarydocument name=\"Terms\"><qn:librarydocumentrevision revision=\"1\" iscurrent=\"1\" "
        "filename=\"terms.txt\" filesize=\"" + fileSize + "\"/></qn:librarydocument></qn:contractdocument>");
    TXSLProcessor processor = GetStylesheet(GXslRootFolder + "contracts/qvcontractattachments.xsl").CreateProcessor();
    return processor.Transform(input);
  }
};

TEST_F(ContractAttachmentsPage, ARevisionsSizeIsShownInBytesBelowAKilobyteElseInKilobytes) {
  // 1023 and 1024 sit on either side of the limit. 1536 / 1024 gives 1.5, and 10485760 / 1024
  // gives 10240, which stays in KB with a comma and one decimal. The cell's tags are part of the
  // expected text, so a longer number with the same ending cannot match.
  const struct {
    const char* Bytes;
    const char* Shown;
  } cases[] = {
      {"0", "<td>0 bytes</td>"},        {"19", "<td>19 bytes</td>"},       {"1023", "<td>1,023 bytes</td>"},
      {"1024", "<td>1.0 KB</td>"},      {"1536", "<td>1.5 KB</td>"},       {"10485760", "<td>10,240.0 KB</td>"},
  };
  for (const auto& c : cases) {
    const std::string page = PageOfRevision(c.Bytes);
    EXPECT_NE(page.find(c.Shown), std::string::npos) << c.Bytes << ":\n" << page;
  }
}

}  // namespace
