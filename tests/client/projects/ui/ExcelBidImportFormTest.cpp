// "Import Excel Bids" under the offscreen platform: the bidder list (none, grey bidders,
// spectators left out), the file flag, Finish, the file dialog, and the two requests.

#include <gtest/gtest.h>

#include <QLineEdit>

#include <filesystem>
#include <fstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/projects/ui/UnitFormExcelBidImport.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/platform/sheet/SheetTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using namespace permission_test;

// Bidder roles: 10 a spectator (1204 and 1205), 11 a bidder (1205), 12 a bidder without rights.
std::vector<TRole> BidderRoles() {
  // The bits under 11 count from 3 for 1204 and 4 for 1205, so role 10 sets both, role 11 sets one
  // and role 12 sets none. Role 1 carries the wide masks and is the one SetUp hands to user 42.
  return {{1, 0, 0, {{4, 0x3FF, 0x3FF}, {0, 0xFF, 0xFF}}},
          {10, 1, 1, {{11, Bits({3, 4})}}},
          {11, 1, 1, {{11, Bits({4})}}},
          {12, 1, 1, {{11, 0}}}};
}

// The attendee id is the user id plus 50, so user 17 becomes attendee 67. Keeping the two numbers
// apart lets the request test tell which of them each request carries.
std::string Attendee(int userId, int role, const char* company, bool enabled = true) {
  return "<qn:attendee userid=\"" + IntToStr(userId) + "\" eventattendeeid=\"" + IntToStr(userId + 50) +
         "\" companyname=\"" + company + "\" firstname=\"Ann\" lastname=\"Lee\" isenabled=\"" +
         (enabled ? "1" : "0") + "\">" + PermissionsXml(42, 1, role, userId, {}, false, false) + "</qn:attendee>";
}

// The single lot has internal id 1, the same id that Map links to a cell, so a submitted bid has a
// lot to land on. Event id 42 is also the one in Attendee's permissions and in Map.
TXMLNode ProjectWith(const std::string& attendees) {
  return QnElement("<qn:event internaleventid=\"42\"><qn:attendees>" + attendees +
                   "</qn:attendees><qn:lotgroups><qn:lotgroup><qn:lot internallotid=\"1\" lotid=\"1\" "
                   "lottypeid=\"1\" significantdigits=\"2\"/></qn:lotgroup></qn:lotgroups></qn:event>");
}

// Row and column count from 0 here: (1, 1) is the cell B2 that Map names, and its 99.5 comes back
// as the bid amount in the last test. The sheet name has to match Map's worksheet too.
std::string Workbook(const std::string& name) {
  const auto path = sheettest::ScratchFolder() / name;
  TSheetWorkbook book;
  book.Sheet(0).SetName("Bids");
  book.Sheet(0).SetNumber(1, 1, 99.5);
  book.SaveToFile(path.string());
  return path.string();
}

class ExcelBidImportForm : public ::testing::Test {
protected:
  // The service needs its answers before a form loads bidders, because the tests judge each
  // attendee's role against these role definitions.
  void SetUp() override {
    World.Service->SetAnswer("permissionroles", RolesXml(BidderRoles()));
    World.Service->SetAnswer("permissions", PermissionsXml(7, 0, 1, 42));
  }
  TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Scope refers to Prompt, so it is declared after it and is destroyed first.
  TQuarnelPromptScope Scope{Prompt};
  TXMLNode Map = QnElement("<qn:excelbidcells internaleventid=\"42\"><qn:excelbidcell internallotid=\"1\" "
                           "worksheet=\"Bids\" cell=\"B2\"/></qn:excelbidcells>");
};

}  // namespace

// Both reasons for leaving an attendee out are covered: user 17 is enabled but has the spectator
// role, user 18 has the bidder role but isenabled is 0.
TEST_F(ExcelBidImportForm, WithoutBiddersFinishStaysDisabled) {
  TFormExcelBidImport form;
  // Only a spectator and a disabled bidder: neither is listed.
  form.Load(ProjectWith(Attendee(17, 10, "Watchers Inc.") + Attendee(18, 11, "Asleep Ltd.", false)), Map);
  EXPECT_EQ(form.ComboBoxBidder->Items(), std::vector<std::string>{"(no bidders)"});
  EXPECT_TRUE(form.BidderFlags().empty());
  // Picking the placeholder line must fall back to -1, otherwise it would count as a chosen bidder
  // without any attendee behind it.
  form.ComboBoxBidder->setCurrentIndex(0);
  EXPECT_EQ(form.ComboBoxBidder->currentIndex(), -1) << "the line is no choice";
  // With a valid workbook set, the file condition is met, so the disabled Finish can be put down
  // to the lack of a bidder alone.
  form.SetFileName(Workbook("none.xlsx"));
  EXPECT_TRUE(form.FileFlag());
  EXPECT_FALSE(form.ActionFinish->Enabled());
}

// User 16 is a spectator and drops out, so list index 0 is user 17 and index 1 is user 18.
TEST_F(ExcelBidImportForm, GreyBiddersCanBeChosenAndTheFileDecidesFinish) {
  TFormExcelBidImport form;
  form.Load(ProjectWith(Attendee(16, 10, "Watchers Inc.") + Attendee(17, 11, "Northwind") +
                        Attendee(18, 12, "Harbor Box")),
            Map);
  EXPECT_EQ(form.ComboBoxBidder->Items(), (std::vector<std::string>{"Northwind (Ann Lee)", "Harbor Box (Ann Lee)"}));
  // The flags run parallel to the items: "1" for role 11, which holds 1205, and "0" for role 12,
  // which does not.
  EXPECT_EQ(form.BidderFlags(), (std::vector<std::string>{"1", "0"}));
  EXPECT_NE(form.EntryTextColor(1), form.EntryTextColor(0)) << "the bidder without permission 1205 is grey";
  EXPECT_EQ(form.ComboBoxBidder->currentIndex(), -1);
  EXPECT_FALSE(form.ActionFinish->Enabled());

  // The grey entry is chosen on purpose: its colour is a hint and does not block the choice or
  // Finish.
  form.ComboBoxBidder->setCurrentIndex(1);
  EXPECT_EQ(GetAttribute(form.ChosenBidder(), "userid"), "18");
  // The cases run in order on one form with the bidder already chosen, so each result depends on
  // the file name. The workbook comes last because Finish is executed after the loop and needs it
  // enabled; its upper-case ending shows that the extension's case does not matter.
  const struct {
    std::string File;
    bool Enabled;
  } files[] = {
      {"", false},
      {(sheettest::ScratchFolder() / "missing.xlsx").string(), false},
      {[] {
         const auto csv = (sheettest::ScratchFolder() / "bids.csv").string();
         // The stream is a temporary, so the file is written and closed at the end of this
         // statement, before the form looks at it.
         std::ofstream(csv) << "1,2\n";
         return csv;
       }(),
       false},  // exists, but no workbook name
      {sheettest::ScratchFolder().string(), false},  // a folder
      {Workbook("grey.XLS"), true},
  };
  for (const auto& f : files) {
    form.SetFileName(f.File);
    EXPECT_EQ(form.ActionFinish->Enabled(), f.Enabled) << f.File;
  }
  form.show();
  form.grab().save(QString::fromStdString(TestOutputPath("excelbidimport.png")));
  form.ActionFinish->Execute();
  EXPECT_EQ(form.ModalResult(), mrOk);
  EXPECT_TRUE(IsUploadFileAllowed(form.FileName())) << "the chosen workbook may be uploaded";
}

TEST_F(ExcelBidImportForm, FileDialogAndTheTwoRequests) {
  TFormExcelBidImport form;
  form.Load(ProjectWith(Attendee(17, 11, "Northwind")), Map);
  const std::string file = Workbook("picked.xlsx");
  // The answer has to be queued before the click, since the dialog is asked for while the click is
  // handled.
  Prompt.ExpectFileName(file);
  form.ButtonExcelFile->click();
  EXPECT_EQ(form.FileName(), file);
  EXPECT_TRUE(Prompt.Done());
  form.ComboBoxBidder->setCurrentIndex(0);
  ASSERT_TRUE(form.ActionFinish->Enabled());
  form.show();
  form.grab().save(QString::fromStdString(TestOutputPath("excelbidimport-bidder.png")));

  std::string xml;
  // The upload request names the bidder by user id and the file by its full path.
  form.BuildUploadRequest(xml);
  const TXMLNode upload = LoadXML(xml);
  EXPECT_EQ(upload.NodeName(), "qn:submitbids");
  EXPECT_EQ(upload.NamespaceURI(), "quarnel-node-2.2");
  EXPECT_EQ(upload.GetAttribute("internaleventid"), "42");
  EXPECT_EQ(upload.GetAttribute("userid"), "17");
  EXPECT_EQ(upload.GetAttribute("updatedfile"), "true");
  EXPECT_EQ(upload.GetAttribute("sendmode"), "send");
  EXPECT_EQ(upload.GetAttribute("filename"), file);

  // The same string is filled again, now with the bids read from the workbook. This request names
  // the bidder by attendee id: 17 + 50 = 67.
  form.BuildSubmitBids(xml);
  const TXMLNode bids = LoadXML(xml);
  EnsureQnSelection(bids);
  EXPECT_EQ(GetAttribute(bids, "eventattendeeid"), "67");
  EXPECT_EQ(GetAttribute(SelectNode(bids, "qn:bid"), "bidamount"), "99.5");
}
