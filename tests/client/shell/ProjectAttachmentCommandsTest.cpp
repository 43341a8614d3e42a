// The project attachment commands against the stand-in: what goes up, as an upload or an update.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/shell/UnitForumCommands.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

class ProjectAttachmentCommands : public connection_test::TConnectionWorld {};

TEST_F(ProjectAttachmentCommands, ALibraryAttachmentIsSentAsAnUpdateAndALocalFileIsUploaded) {
  auto service = StartTestService(true);
  TQuarnelServer& server = ConnectGlobalSession(*service);
  const TXMLNode project = LoadXML("<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>");
  const std::string file = Root + "terms.txt";
  std::ofstream(file) << "terms";
  AllowUploadFile(file);
  struct TCase {
    std::string Extra;
    bool Upload;
  };
  for (const TCase& c : {TCase{"librarydocumentrevisionid=\"9\" updatedfile=\"true\"", false},
                         TCase{"updatedfile=\"false\"", false}, TCase{"updatedfile=\"true\"", true}}) {
    const TXMLNode attachment = LoadXML("<qn:attachment xmlns:qn=\"quarnel-node-2.2\" attachmentid=\"-1\" name=\"T\" "
                                        "filename=\"" + file + "\" " + c.Extra + "/>");
    const size_t before = service->Requests().size();
    try {
      SaveProjectAttachment(server, project, attachment);
    } catch (const std::exception&) {
      // The stand-in's answer is not what this test looks at.
    }
    EXPECT_EQ(attachment.GetAttribute("internaleventid"), "101");
    // Only an upload names the file the service got.
    EXPECT_EQ(!attachment.GetAttribute("uploadedfilename").empty(), c.Upload) << c.Extra;
    EXPECT_GT(service->Requests().size(), before) << c.Extra;
  }
}

}  // namespace
