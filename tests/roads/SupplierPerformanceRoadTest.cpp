// Roads of the supplier performance tab as the demo user walks them on the sample subdomain: the
// logistics scorecard's attendees written to from their page (the message read back by Python's
// email package), the scorecard editor's preview of the scorecard, a new scorecard made with the
// wizard, weighted, and counted on the dashboard there and in the next session, a new input
// metric's typed prompt as the metric page shows it, an evaluation scored and submitted from the
// session page's links, a submission viewed and taken back in "Manage Evaluations", a session
// renamed in "Manage Sessions", a reminder written in the reminders window, the reports window's
// page exported to a workbook and a document (read back with openpyxl and python-docx) and the
// subjects' reports to an archive, a subject picked in the company picker, a subject's user
// ticked for a self-assessment, and a scorecard deleted.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/client/documents/MailTestSupport.h"
#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"

namespace {

using user_driver::TUser;

constexpr const char* Logistics = "SC-2026-02 - Logistics partner review";
constexpr const char* Steel = "SC-2026-01 - Steel supplier performance 2026";

// openpyxl's reading of a workbook: whether a cell shows the text, then each picture of the
// sheets' drawings as its kind and size in pixels.
constexpr const char* WorkbookTextAndPictures = R"PY(
import sys, zipfile, openpyxl
from openpyxl.xml.functions import fromstring
from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing
from openpyxl.reader.drawings import get_rels_path, get_dependents
p = sys.argv[1]; z = zipfile.ZipFile(p); ws = openpyxl.load_workbook(p).active
print(any(c.value == sys.argv[2] for row in ws.iter_rows() for c in row))
for n in sorted(x for x in z.namelist() if x.startswith('xl/drawings/drawing')):
  d = SpreadsheetDrawing.from_tree(fromstring(z.read(n))); deps = get_dependents(z, get_rels_path(n))
  for r in d._blip_rels:
    e = r.anchor.pic.spPr.xfrm.ext
    print('picture', z.read(deps[r.embed].target)[:4] == b'\x89PNG', round(e.cx / 9525), round(e.cy / 9525))
)PY";

class SupplierPerformanceRoad : public user_driver::TUserRoad {
protected:
  // The module's tab is beyond the window's edge at first.
  static void OpenModule(TUser& user) {
    user.Click("Scroll Right");
    user.Click("Supplier Performance Management");
    user.WaitForRow("My Scorecards");
  }
  static void OpenLogistics(TUser& user) {
    OpenModule(user);
    user.ExpandRow("My Scorecards");
    user.ExpandRow(Logistics);
    user.ClickRow(Logistics);
    user.WaitForPageText("Logistics partner review");
  }
  // The logistics scorecard's open session, whose page holds the session's own commands.
  static void OpenOpenSession(TUser& user) {
    OpenLogistics(user);
    user.ExpandRow("Sessions");
    user.ClickRow("Second half 2026");
    user.WaitForPageText("Manage evaluations");
  }
  // The logistics scorecard's properties wizard, opened from its editor.
  static void OpenLogisticsProperties(TUser& user) {
    OpenLogistics(user);
    user.Click("Edit Scorecard...");
    user.WaitForWindow("Scorecard Editor: SC-2026-02 - Logistics partner review");
    user.Click("Scorecard Properties...");
    user.WaitForWindow("Scorecard Properties Wizard");
  }
  // Finish on the wizard's last page, then the editor saved and closed.
  static void FinishAndSave(TUser& user) {
    while (!user.ControlShown("Finish")) user.Click("Next >");
    user.Click("Finish");
    user.WaitForWindowGone("Scorecard Properties Wizard");
    user.Click("Save");
    user.CloseWindow("Scorecard Editor");
    user.WaitForWindowGone("Scorecard Editor");
  }
  static bool HasColumn(TUser& user, const std::string& caption) {
    const std::vector<std::string> columns = user.ColumnCaptions();
    return std::find(columns.begin(), columns.end(), caption) != columns.end();
  }
};

// Every attendee of the scorecard gets the message as a blind copy; nobody sees the others.
TEST_F(SupplierPerformanceRoad, TheAttendeesOfAScorecardAreWrittenToFromTheirPage) {
  Session([](TUser& user) {
    OpenLogistics(user);
    user.ClickRow("Attendees");
    user.WaitForPageText("l.brandt@rhein.example");
    user.ClickPage("E-mail the attendees");
    user.WaitForText("Send an E-mail");
    user.WaitForRow("l.brandt@rhein.example");
    EXPECT_EQ(user.CellText("l.brandt@rhein.example", 0), "BCC:");
    EXPECT_EQ(user.CellText("tess@buyer.example", 0), "BCC:");
    user.TypeInto("Subject:", "Second-half evaluations are open");
    user.Click("Send");
    user.WaitForText("The e-mail has been sent.");
    user.Click("OK");
    user.WaitForTextGone("Send an E-mail");
  });
  const std::string delivered = StandIn().Mailbox() + "/1.eml";
  ASSERT_TRUE(std::filesystem::exists(delivered));
  EXPECT_FALSE(std::filesystem::exists(StandIn().Mailbox() + "/2.eml")) << "one message";
  mailtest::TReadMail mail = mailtest::ReadMailWithPython(delivered);
  EXPECT_EQ(mail.Defects, 0);
  EXPECT_EQ(mail.Headers["subject"], "Second-half evaluations are open");
  EXPECT_NE(mail.Headers["bcc"].find("l.brandt@rhein.example"), std::string::npos) << mail.Headers["bcc"];
  EXPECT_NE(mail.Headers["bcc"].find("tess@buyer.example"), std::string::npos) << mail.Headers["bcc"];
  EXPECT_EQ(mail.Headers["to"].find("rhein"), std::string::npos) << mail.Headers["to"];
}

// The preview tab shows the scorecard's sections and metrics as the service lays them out.
TEST_F(SupplierPerformanceRoad, TheScorecardEditorsPreviewShowsTheScorecard) {
  Session([](TUser& user) {
    OpenLogistics(user);
    user.Click("Edit Scorecard...");
    user.WaitForWindow("Scorecard Editor: SC-2026-02 - Logistics partner review");
    user.Click("Preview");
    user.WaitForPageText("1. Delivery");
    const std::string page = user.PageText();
    EXPECT_NE(page.find("Delivery (1 to 5)"), std::string::npos) << page;
    EXPECT_NE(page.find("Remarks"), std::string::npos) << page;
    user.CloseWindow("Scorecard Editor");
    user.WaitForWindowGone("Scorecard Editor");
  });
}

// A scorecard made with the wizard: its author's weight column names the author's user type, and
// the dashboard counts it at once and in the next session.
TEST_F(SupplierPerformanceRoad, ANewScorecardIsWeightedByItsAuthorAndCountedOnTheDashboard) {
  Session([&](TUser& user) {
    OpenModule(user);
    user.WaitForPageText("My scorecards\t2");
    user.Click("New Scorecard...");
    user.WaitForWindow("Scorecard Properties Wizard");
    user.TypeInto("Scorecard Name:", "Warehouse partners 2027");
    user.TypeInto("Description:", "Quarterly review");
    user.Press("Return");
    user.Type("of the warehouse partners");
    user.Click("Next >");
    user.Click("Next >");
    user.WaitForRow("Tess Tester");
    user.Click("Next >");
    user.WaitForRow("OverallScore");
    user.ClickRowCheck("OverallScore");
    user.Click("Finish");
    user.WaitForText("will be automatically added or enabled");
    user.Click("OK");
    user.WaitForWindow("Scorecard Editor: Warehouse partners 2027");
    user.Click("Save");
    user.Click("Weightings...");
    user.WaitForWindow("Evaluator Weightings");
    EXPECT_TRUE(HasColumn(user, "Tess Tester (Sponsor)")) << "columns: " << ::testing::PrintToString(user.ColumnCaptions());
    user.Click("OK");
    user.WaitForWindowGone("Evaluator Weightings");
    user.Click("Save");
    user.CloseWindow("Scorecard Editor");
    user.WaitForText("Do you want to create sessions at this time?");
    user.Click("No");
    user.WaitForWindowGone("Scorecard Editor");
    // The new scorecard is selected among the user's, and the dashboard counts it.
    user.WaitForPageText("SC-2026-03 - Warehouse partners 2027");
    EXPECT_TRUE(user.RowHighlighted("SC-2026-03 - Warehouse partners 2027"));
    user.ClickRow("Supplier Performance Management");
    user.WaitForPageText("My scorecards\t3");
  });
  Session([](TUser& user) {
    OpenModule(user);
    user.WaitForPageText("My scorecards\t3");
    user.ExpandRow("My Scorecards");
    user.ExpandRow("SC-2026-03 - Warehouse partners 2027");
    user.ClickRow("SC-2026-03 - Warehouse partners 2027");
    // The description's two lines, and the inputs of the overall score on a section of their own.
    user.WaitForPageText("Quarterly review\nof the warehouse partners");
    user.Click("Edit Scorecard...");
    user.WaitForWindow("Scorecard Editor: SC-2026-03 - Warehouse partners 2027");
    user.WaitForRow("1. Overall score");
    EXPECT_TRUE(user.RowShown("1.1. DeliveryScore"));
    EXPECT_TRUE(user.RowShown("1.2. QualityScore"));
    user.CloseWindow("Scorecard Editor");
    user.WaitForText("Do you want to create sessions at this time?");
    user.Click("No");
    user.WaitForWindowGone("Scorecard Editor");
  });
}

// A prompt typed into the new input metric's inspector reads on the metric's page as typed, in
// this session and the next.
TEST_F(SupplierPerformanceRoad, APromptTypedForANewInputMetricShowsAsTyped) {
  const auto openPriceScore = [](TUser& user) {
    OpenModule(user);
    user.Click("Metric Administration...");
    user.WaitForWindow("Metric Administration");
    user.WaitForRow("PriceScore");
    user.ClickRow("PriceScore");
    user.WaitForPageText("Price < 10 & \"fair\"");
    const std::string page = user.PageText();
    EXPECT_EQ(page.find("plaintext"), std::string::npos) << page;
    EXPECT_EQ(page.find("&lt;"), std::string::npos) << page;
    user.CloseWindow("Metric Administration");
    user.WaitForWindowGone("Metric Administration");
  };
  Session([](TUser& user) {
    OpenModule(user);
    user.Click("Metric Administration...");
    user.WaitForWindow("Metric Administration");
    user.ChooseMenu({"New", "Input Metric..."});
    user.WaitForWindow("Input Metric Properties");
    user.ClickCell("Name", 1);
    user.Type("PriceScore");
    user.Press("Return");
    user.ClickCell("Prompt", 1);
    user.Type("Price < 10 & \"fair\"");
    user.Press("Return");
    user.Click("OK");
    user.WaitForWindowGone("Input Metric Properties");
    user.CloseWindow("Metric Administration");
    user.WaitForWindowGone("Metric Administration");
  });
  Session(openPriceScore);
}

// The buyer scores both carriers from the session page's "Evaluate", saves, submits on the
// service's page; "Manage evaluations" there shows the evaluation submitted, and so does the next
// session, with its time.
TEST_F(SupplierPerformanceRoad, AnEvaluationScoredFromTheSessionPageIsSubmittedInTheNextSession) {
  Session([](TUser& user) {
    OpenOpenSession(user);
    EXPECT_NE(user.PageText().find("Not submitted"), std::string::npos) << user.PageText();
    user.ClickPage("Evaluate");
    user.WaitForWindow("Scorecard Evaluator (Second half 2026: Tess Tester)");
    user.WaitForRow("Rhein Logistik AG");
    EXPECT_EQ(user.CellText("Atlas Freight", 1), "Incomplete");
    EXPECT_EQ(user.CellText("Rhein Logistik AG", 1), "Not Started");
    user.WaitForPageText("Delivery (1 to 5)");
    user.ClickPage("Delivery (1 to 5): Atlas Freight");
    user.Press("Ctrl+A");
    user.Type("5");
    user.WaitForPageFieldText("5");
    user.ClickPage("Delivery (1 to 5): Rhein Logistik AG");
    user.Type("4");
    user.WaitForPageFieldText("4");
    user.ClickPage("Remarks: Rhein Logistik AG");
    user.Type("Two missed pick-up slots in November.");
    user.WaitForPageFieldText("Two missed pick-up slots in November.");
    user.Click("Save");
    user.WaitForText("Complete");
    EXPECT_EQ(user.CellText("Atlas Freight", 1), "Complete");
    EXPECT_EQ(user.CellText("Rhein Logistik AG", 1), "Complete");
    user.Click("Submit Evaluations");
    user.WaitForPageText("Submit it now?");
    user.ClickPage("Submit");
    user.WaitForPageText("This evaluation has been submitted.");
    user.ChooseOverflowCommand("Close");
    user.WaitForWindowGone("Scorecard Evaluator");
    user.ClickPage("Manage evaluations");
    user.WaitForWindow("Manage Evaluations");
    user.WaitForRow("Tess Tester");
    EXPECT_EQ(user.CellText("Tess Tester", 2), "Submitted");
    user.Click("Close");
    user.WaitForWindowGone("Manage Evaluations");
  });
  Session([](TUser& user) {
    OpenOpenSession(user);
    EXPECT_EQ(user.PageText().find("Not submitted"), std::string::npos) << user.PageText();
    user.ClickPage("Manage evaluations");
    user.WaitForWindow("Manage Evaluations");
    user.WaitForRow("Tess Tester");
    EXPECT_EQ(user.CellText("Tess Tester", 2), "Submitted");
    EXPECT_FALSE(user.CellText("Tess Tester", 4).empty()) << "the submission's time";
    user.Click("Close");
    user.WaitForWindowGone("Manage Evaluations");
  });
}

// A reminder three days before the evaluations are due, its e-mail written in the composer, is
// stored as the reminders window closes; the next session lists it beside the sample's reminder
// and shows its e-mail. The notifications page shows the sample's notification on the way.
TEST_F(SupplierPerformanceRoad, AReminderAddedBeforeTheDueDateIsThereInTheNextSession) {
  const auto openReminders = [](TUser& user) {
    OpenLogistics(user);
    user.Click("Reminders...");
    user.WaitForWindow("Reminders and Notifications");
    user.WaitForRow("1 weeks before due");
  };
  Session([&](TUser& user) {
    openReminders(user);
    user.WaitForPageText("Logistics partner review closes in one week");
    user.Click("Create Reminder...");
    user.WaitForWindow("Reminder Properties");
    EXPECT_EQ(user.FieldText("From:"), "Buyer Ltd (Tess Tester)") << "the buyer edits the scorecard and sends it";
    user.TypeInto("When it is:", "3");
    // The unit's drop-down beside it takes the keys of its item.
    user.Press("Tab");
    user.Type("days");
    user.Click("Users with the evaluate permission (internal), whose status is:");
    user.Click("Users with the edit scorecard permission");
    user.Click("...");
    user.WaitForWindow("E-mail Document");
    user.TypeInto("Subject:", "Logistics review due in three days");
    user.ClickIntoPageEditor();
    user.Type("Please finish your carrier scores before Friday.");
    user.WaitForPageText("Please finish your carrier scores before Friday.");
    user.Click("Save");
    user.WaitForWindowGone("E-mail Document");
    EXPECT_EQ(user.FieldText("Send:"), "Logistics review due in three days");
    user.Click("OK");
    user.WaitForWindowGone("Reminder Properties");
    user.WaitForRow("3 days before due");
    // The sample's notification as its dialog shows it, left as it was.
    user.Click("Notifications");
    user.WaitForRow("Status becomes not submitted");
    user.DoubleClickRow("Status becomes not submitted");
    user.WaitForWindow("Notification Properties");
    EXPECT_EQ(user.FieldText("Any evaluator's status becomes"), "Not Submitted");
    EXPECT_TRUE(user.IsChecked("The evaluator whose status changed"));
    EXPECT_TRUE(user.IsChecked("Users with the edit scorecard permission"));
    EXPECT_FALSE(user.IsChecked("Notification Creator (tess@buyer.example)"));
    user.Click("Cancel");
    user.WaitForWindowGone("Notification Properties");
    user.Click("Reminders");
    user.WaitForRow("3 days before due");
    user.CloseWindow("Reminders and Notifications");
    user.WaitForWindowGone("Reminders and Notifications");
  });
  Session([&](TUser& user) {
    openReminders(user);
    user.ClickRow("3 days before due");
    user.WaitForPageText("Logistics review due in three days");
    const std::string page = user.PageText();
    EXPECT_NE(page.find("Please finish your carrier scores before Friday."), std::string::npos) << page;
    EXPECT_NE(page.find("Users with the edit scorecard permission"), std::string::npos) << page;
    EXPECT_EQ(user.RowsShowing("1 weeks before due"), 1);
    user.CloseWindow("Reminders and Notifications");
    user.WaitForWindowGone("Reminders and Notifications");
  });
}

// The steel scorecard's reports: a subject's report shows both subjects' results; the page goes
// to a workbook the desktop opens (its text in a cell, its chart as a picture of the chart's
// size), and both subjects' reports into one archive where the user saves it.
TEST_F(SupplierPerformanceRoad, TheReportsWindowExportsASubjectsReportAndBothSubjectsReports) {
  const std::string archive = Folder() + "/steel-subject-reports.zip";
  Session([&](TUser& user) {
    OpenModule(user);
    user.ExpandRow("My Scorecards");
    user.ExpandRow(Steel);
    user.ClickRow(Steel);
    user.WaitForPageText("Quarterly rating of the sheet and coil suppliers");
    user.Click("Scorecard Reporting...");
    user.WaitForWindow("Supplier Performance Management Reports");
    // Signed in to the report site, the window shows the summary first.
    user.WaitForPageText("Choose a report in the tree to see the current results.");
    user.ExpandRow("Subject detail");
    user.ClickRow("Nordwerk Components GmbH");
    user.WaitForPageText("Sheffield Sheet Ltd");
    user.ChooseMenu({"Export", "Export Page To Excel..."});
    ASSERT_EQ(OpenedFiles(1).size(), 1u) << "the workbook is opened";
    user.ChooseMenu({"Export", "Export Page to Word..."});
    ASSERT_EQ(OpenedFiles(2).size(), 2u) << "the document is opened";
    user.ChooseMenu({"Export", "Export Subject Reports..."});
    user.WaitForWindow("Export Scorecards");
    user.WaitForRow("Sheffield Sheet Ltd");
    user.Click("Check All");
    user.Click("OK");
    user.WaitForText("File name:");
    user.TypeInto("File name:", archive);
    user.Press("Return");
    user.WaitForText("Would you like to open this file now?");
    user.Click("No");
    user.WaitForTextGone("Would you like to open this file now?");
    user.CloseWindow("Supplier Performance Management Reports");
    user.WaitForWindowGone("Supplier Performance Management Reports");
  });
  const std::vector<std::string> opened = OpenedFiles();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(std::filesystem::path(opened[0]).extension(), ".xlsx");
  EXPECT_EQ(road_readers::RunPython(WorkbookTextAndPictures, {opened[0], "Nordwerk Components GmbH"}),
            "True\npicture True 480 110\n");
  // python-docx's reading of the document: the chart as a picture of its size, the page's text.
  EXPECT_EQ(std::filesystem::path(opened[1]).extension(), ".docx");
  EXPECT_EQ(road_readers::RunPython("import sys,docx\n"
                                    "d = docx.Document(sys.argv[1])\n"
                                    "for s in d.inline_shapes: print('picture', s.width, s.height)\n"
                                    "print(any(sys.argv[2] in c.text for t in d.tables for r in t.rows for c in r.cells)"
                                    " or any(sys.argv[2] in p.text for p in d.paragraphs))\n",
                                    {opened[1], "Nordwerk Components GmbH"}),
            "picture 4572000 1047750\nTrue\n");
  EXPECT_EQ(road_readers::RunPython("import sys,zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "print(sorted(z.namelist()))\n"
                                    "print(all(z.read(n)[:2] == b'PK' for n in z.namelist()))\n",
                                    {archive}),
            "['Nordwerk Components GmbH - Scorecard.xlsx', 'Sheffield Sheet Ltd - Scorecard.xlsx']\nTrue\n");
}

// A closed session's evaluations as the buyer manages them from the session page: the buyer's own
// submitted evaluation viewed from "View my evaluation", the supplier's submission taken back in
// "Manage evaluations" (its view read there); the next session sees it not submitted.
TEST_F(SupplierPerformanceRoad, ASubmissionTakenBackInManageEvaluationsIsOpenInTheNextSession) {
  const auto openFirstQuarter = [](TUser& user) {
    OpenModule(user);
    user.ExpandRow("My Scorecards");
    user.ExpandRow(Steel);
    user.ClickRow(Steel);
    user.ExpandRow("Sessions");
    user.ClickRow("Q1 2026 review");
    user.WaitForPageText("Manage evaluations");
  };
  const auto openManager = [](TUser& user) {
    user.ClickPage("Manage evaluations");
    user.WaitForWindow("Manage Evaluations");
    user.WaitForRow("Jonas Keller");
  };
  Session([&](TUser& user) {
    openFirstQuarter(user);
    EXPECT_EQ(user.PageText().find("Not submitted"), std::string::npos) << user.PageText();
    user.ClickPage("View my evaluation");
    user.WaitForWindow("Scorecard Evaluator (Q1 2026 review: Tess Tester)");
    user.WaitForPageText("This evaluation has been submitted.");
    EXPECT_FALSE(user.IsEnabled("Save")) << "a view saves nothing";
    user.ChooseOverflowCommand("Close");
    user.WaitForWindowGone("Scorecard Evaluator");
    openManager(user);
    EXPECT_EQ(user.CellText("Jonas Keller", 2), "Submitted");
    user.ClickRow("Jonas Keller");
    user.Click("View");
    user.WaitForWindow("Scorecard Evaluator (Q1 2026 review: Jonas Keller)");
    user.WaitForPageText("This evaluation has been submitted.");
    user.ChooseOverflowCommand("Close");
    user.WaitForWindowGone("Scorecard Evaluator");
    user.ClickRow("Jonas Keller");
    user.ChooseMenu({"Status", "Not Submitted"});
    user.WaitForText("Not Submitted");
    EXPECT_EQ(user.CellText("Jonas Keller", 2), "Not Submitted");
    EXPECT_EQ(user.CellText("Tess Tester", 2), "Submitted");
    user.Click("Close");
    user.WaitForWindowGone("Manage Evaluations");
  });
  Session([&](TUser& user) {
    openFirstQuarter(user);
    EXPECT_NE(user.PageText().find("Not submitted"), std::string::npos) << user.PageText();
    openManager(user);
    EXPECT_EQ(user.CellText("Jonas Keller", 2), "Not Submitted");
    EXPECT_EQ(user.CellText("Tess Tester", 2), "Submitted");
    user.Click("Close");
    user.WaitForWindowGone("Manage Evaluations");
  });
}

// A session renamed in "Manage Sessions" is stored as the window closes with OK; the next session
// shows it under the new name, in the tree and in the dialog the session page's "Session
// properties" opens.
TEST_F(SupplierPerformanceRoad, ASessionRenamedInManageSessionsShowsItsNameInTheNextSession) {
  Session([](TUser& user) {
    OpenLogistics(user);
    user.Click("Manage Sessions...");
    user.WaitForWindow("Manage Sessions");
    user.WaitForRow("Second half 2026");
    EXPECT_EQ(user.CellText("Second half 2026", 1), "Open for Evaluation");
    user.DoubleClickRow("Second half 2026");
    user.WaitForWindow("Session Properties");
    EXPECT_EQ(user.FieldText("Name:"), "Second half 2026");
    user.TypeInto("Name:", "Second half 2026, carriers");
    user.Click("OK");
    user.WaitForWindowGone("Session Properties");
    user.WaitForRow("Second half 2026, carriers");
    user.Click("OK");
    user.WaitForWindowGone("Manage Sessions");
    user.ExpandRow("Sessions");
    user.WaitForRow("Second half 2026, carriers");
  });
  Session([](TUser& user) {
    OpenLogistics(user);
    user.ExpandRow("Sessions");
    user.ClickRow("Second half 2026, carriers");
    user.WaitForPageText("Session properties");
    user.ClickPage("Session properties");
    user.WaitForWindow("Session Properties");
    EXPECT_EQ(user.FieldText("Name:"), "Second half 2026, carriers");
    user.Click("Cancel");
    user.WaitForWindowGone("Session Properties");
  });
}

// A company picked in the company picker the wizard's "Add..." opens becomes a subject of the
// logistics scorecard; the next session's subjects page lists it beside the sample's two.
TEST_F(SupplierPerformanceRoad, ASubjectPickedInTheCompanyPickerIsListedInTheNextSession) {
  static constexpr const char* Nordwerk = "Nordwerk Components GmbH";
  Session([](TUser& user) {
    OpenLogisticsProperties(user);
    user.Click("Next >");
    user.WaitForRow("Atlas Freight");
    EXPECT_FALSE(user.RowShown(Nordwerk));
    user.Click("Add...");
    user.WaitForWindow("Companies and Users");
    user.WaitForRow("Steel suppliers");
    user.ClickRow("Steel suppliers");
    user.ClickRow(Nordwerk);
    user.Click("OK");
    user.WaitForWindowGone("Companies and Users");
    user.WaitForRow(Nordwerk);
    EXPECT_TRUE(user.RowShown("Rhein Logistik AG"));
    FinishAndSave(user);
  });
  Session([](TUser& user) {
    OpenLogistics(user);
    user.ClickRow("Subjects");
    user.WaitForPageText(Nordwerk);
    const std::string page = user.PageText();
    EXPECT_NE(page.find("Atlas Freight"), std::string::npos) << page;
    EXPECT_NE(page.find("Rhein Logistik AG"), std::string::npos) << page;
  });
}

// A subject's own user ticked in "Self-Assessments..." is an attendee with the self-assessment
// role; the next session's attendees page lists her beside the sample's self-assessor.
TEST_F(SupplierPerformanceRoad, ASubjectsUserTickedForASelfAssessmentIsAnAttendeeInTheNextSession) {
  Session([](TUser& user) {
    OpenLogisticsProperties(user);
    user.Click("3. Attendees");
    user.WaitForRow("Lena Brandt");
    EXPECT_FALSE(user.RowShown("Rosa Atlas"));
    user.Click("Self-Assessments...");
    user.WaitForWindow("Self-Assessment Attendees");
    user.WaitForRow("Rosa Atlas");
    EXPECT_TRUE(user.RowChecked("Lena Brandt")) << "the sample's self-assessor";
    EXPECT_FALSE(user.RowChecked("Rosa Atlas"));
    user.ClickRowCheck("Rosa Atlas");
    EXPECT_TRUE(user.RowChecked("Rosa Atlas"));
    // The role is chosen once her user is known: the row shows it a moment after the tick.
    user.WaitForCellText("Rosa Atlas", 2, "Scorecard Supplier");
    user.Click("OK");
    user.WaitForWindowGone("Self-Assessment Attendees");
    user.WaitForRow("Rosa Atlas");
    EXPECT_EQ(user.CellText("Rosa Atlas", 2), "Scorecard Supplier");
    FinishAndSave(user);
  });
  Session([](TUser& user) {
    OpenLogistics(user);
    user.ClickRow("Attendees");
    user.WaitForPageText("Rosa Atlas");
    EXPECT_NE(user.PageText().find("Lena Brandt"), std::string::npos) << user.PageText();
    user.Click("Edit Scorecard...");
    user.WaitForWindow("Scorecard Editor: SC-2026-02 - Logistics partner review");
    user.Click("Scorecard Properties...");
    user.WaitForWindow("Scorecard Properties Wizard");
    user.Click("3. Attendees");
    user.WaitForRow("Rosa Atlas");
    EXPECT_EQ(user.CellText("Rosa Atlas", 2), "Scorecard Supplier");
    user.Click("Cancel");
    user.WaitForWindowGone("Scorecard Properties Wizard");
    user.CloseWindow("Scorecard Editor");
    user.WaitForWindowGone("Scorecard Editor");
  });
}
// A scorecard deleted from the module's Edit menu is gone from the tree at once and in the next
// session; the other scorecard stays.
TEST_F(SupplierPerformanceRoad, AScorecardDeletedOnTheModuleTabIsGoneInTheNextSession) {
  Session([](TUser& user) {
    OpenLogistics(user);
    user.ChooseMenu({"Edit", "Delete Scorecard..."});
    user.WaitForText("Deleting this scorecard will also delete all sessions and evaluations");
    user.Click("OK");
    user.WaitForTextGone("Deleting this scorecard will also delete all sessions and evaluations");
    user.WaitForTextGone(Logistics);
  });
  Session([](TUser& user) {
    OpenModule(user);
    user.ExpandRow("My Scorecards");
    user.WaitForRow(Steel);
    EXPECT_FALSE(user.RowShown(Logistics));
  });
}

}  // namespace
