// Roads of the surveys on the sample subdomain: the buyer makes a survey from the library's
// template and exports it; the bidder, signed in with the bidder's own login, answers a survey in
// the response editor and by a workbook; the buyer evaluates the responses of others and reads
// the survey's report.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_readers::RunPython;
using road_steps::OpenProject;
using road_steps::ShowSurveyPage;
using user_driver::TUser;

// Every sheet's cells of a workbook as "sheet!row,col=value" lines, read by xlrd (.xls) or
// openpyxl (.xlsx).
constexpr const char* SurveyWorkbookCells =
    "import sys\n"
    "path = sys.argv[1]\n"
    "def text(v):\n"
    "    return ('%g' % v) if isinstance(v, float) else str(v)\n"
    "if path.lower().endswith('.xlsx'):\n"
    "    import openpyxl\n"
    "    book = openpyxl.load_workbook(path)\n"
    "    for ws in book:\n"
    "        for row in ws.iter_rows():\n"
    "            for c in row:\n"
    "                if c.value is not None: print('%s!%d,%d=%s' % (ws.title, c.row - 1, c.column - 1, text(c.value)))\n"
    "else:\n"
    "    import xlrd\n"
    "    book = xlrd.open_workbook(path)\n"
    "    for ws in book.sheets():\n"
    "        for r in range(ws.nrows):\n"
    "            for c in range(ws.ncols):\n"
    "                v = ws.cell_value(r, c)\n"
    "                if v != '': print('%s!%d,%d=%s' % (ws.name, r, c, text(v)))\n";

// The cells of each workbook in a zip archive, as "name:" and then its cells' values a line each.
constexpr const char* ZippedWorkbookCells =
    "import sys, io, zipfile, openpyxl\n"
    "archive = zipfile.ZipFile(sys.argv[1])\n"
    "for name in archive.namelist():\n"
    "    if not name.endswith('.xlsx'): continue\n"
    "    print(name + ':')\n"
    "    book = openpyxl.load_workbook(io.BytesIO(archive.read(name)))\n"
    "    for ws in book:\n"
    "        for row in ws.iter_rows():\n"
    "            for c in row:\n"
    "                if c.value is not None: print('=%s' % c.value)\n";

// A respondent's work in a spreadsheet program: every sheet of the exported survey workbook
// (Excel 97-2003, read by xlrd) copied into a new workbook (written by openpyxl) with the answers
// given as "sheet!row,col=value" arguments after the two paths.
constexpr const char* FillSurveyWorkbook =
    "import sys, xlrd, openpyxl\n"
    "source = xlrd.open_workbook(sys.argv[1])\n"
    "book = openpyxl.Workbook()\n"
    "book.remove(book.active)\n"
    "for ws in source.sheets():\n"
    "    out = book.create_sheet(ws.name)\n"
    "    for r in range(ws.nrows):\n"
    "        for c in range(ws.ncols):\n"
    "            v = ws.cell_value(r, c)\n"
    "            if v != '': out.cell(row=r + 1, column=c + 1, value=v)\n"
    "for answer in sys.argv[3:]:\n"
    "    place, value = answer.split('=', 1)\n"
    "    sheet, cell = place.split('!')\n"
    "    r, c = (int(x) for x in cell.split(','))\n"
    "    book[sheet].cell(row=r + 1, column=c + 1, value=float(value) if value.replace('.', '').isdigit() else value)\n"
    "book.save(sys.argv[2])\n"
    "print('written')\n";

class QuestionnaireRoad : public user_driver::TUserRoad {
protected:
  static void OpenSurveyManagement(TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Surveys..."});
    user.WaitForWindow("Survey Management");
    user.WaitForRow("Supplier qualification");
  }
  // The survey windows' tool bars hold more than the window's width shows.
  static void CloseThroughOverflow(TUser& user) { user.ChooseOverflowCommand("Close"); }
  static void SaveFileAs(TUser& user, const std::string& dialog, const std::string& file) {
    user.WaitForWindow(dialog);
    user.TypeInto("File name:", file);
    user.Press("Return");
    user.WaitForWindowGone(dialog);
  }
  // The connection signs in with another login: its properties edited from the connection's
  // page, tested and saved with the password.
  void SignInAs(TUser& user, const std::string& login, const std::string& password) {
    user.ClickRow(ConnectionName);
    user.ClickPage("Connection properties");
    user.WaitForWindow("Bidvane Connection Properties");
    user.TypeInto("User Name:", login);
    user.TypeInto("Password:", password);
    user.Click("Next >");
    user.WaitForText("The connection has been tested");
    user.Click("Finish");
    user.WaitForWindowGone("Bidvane Connection Properties");
    user.WaitForPageText("User name\t" + login);
  }
  static std::string Cells(const std::string& file) { return RunPython(SurveyWorkbookCells, {file}); }
  // Every respondent and question of the site-safety survey checked: the first bidder's answer
  // scored 8 of 10 by the only submitted evaluation, the other one unscored.
  static void ReadTheReport(TUser& user) {
    user.ChooseMenu({"Attendees", "Check All"});
    user.ChooseMenu({"Questions", "Check All"});
    user.Click("Weighted Scores");
    user.WaitForPageText("Bea Bidder\tBids Inc\t80%\t80");
    EXPECT_NE(user.PageText().find("Dis Abled\tOff Co\t0%\t0"), std::string::npos) << user.PageText();
    user.Click("Responses");
    user.WaitForPageText("Every new employee takes a two-day induction");
    EXPECT_NE(user.PageText().find("Induction and yearly refreshers."), std::string::npos) << "the evaluator's comment";
  }
};

// The buyer makes a survey from the library's survey template in the properties wizard, adds a
// section of its own weight with two scored questions, saves it and exports it to a workbook
// from the editor; the next session finds it with what was added.
TEST_F(QuestionnaireRoad, ASurveyMadeFromTheLibrarysTemplateGetsAScoredSectionAndIsExported) {
  const std::string workbook = Folder() + "/pipe-survey.xls";
  Session([&](TUser& user) {
    OpenSurveyManagement(user);
    user.Click("Create New Survey. . .");
    user.WaitForWindow("Survey Properties --  Step 1 of 2");
    user.TypeInto("Survey Name:", "Pipe survey");
    // Without a template the step is refused and stays.
    user.Click("Next >");
    user.WaitForText("The following fields are required: ('Survey Template' ).");
    user.Click("OK");
    user.WaitForTextGone("The following fields are required: ('Survey Template' ).");
    user.WaitForWindow("Survey Properties --  Step 1 of 2");
    // The template from the library's survey templates.
    user.Click("...");
    user.WaitForWindow("Document Library");
    user.WaitForRow("Supplier Survey");
    user.ClickRow("Supplier Survey");
    user.Click("Finish");
    user.WaitForWindowGone("Document Library");
    EXPECT_EQ(user.FieldText("Survey Template:"), "Pipe Supply Survey");
    user.Click("Enable Evaluator Due Date");
    user.Click("Next >");
    user.WaitForWindow("Survey Properties --  Step 2 of 2");
    // The bidder is offered the respondents' role and takes part.
    user.WaitForRow("Bea Bidder");
    EXPECT_EQ(user.CellText("Bea Bidder", 3), "Survey Respondent (Disabled)");
    user.ClickRow("Bea Bidder");
    user.Click("Enable");
    EXPECT_EQ(user.CellText("Bea Bidder", 3), "Survey Respondent");
    user.Click("Finish");

    // The editor opens on the new survey with the template's sections.
    user.WaitForWindow("Survey Editor - Pipe survey");
    user.WaitForRow("Pipes");
    user.WaitForRow("2.1. Describe your delivery terms");
    user.ClickRow("Delivery");
    user.Click("New Section");
    user.Type("Coating");
    user.Press("Return");
    user.WaitForRow("Coating");
    user.Click("Custom");
    user.TypeInto("Section Weight:", "40");
    user.Click("New Question");
    user.ClickInto("Question:");
    user.Type("Years of coating experience");
    user.WaitForPageFieldText("Years of coating experience");
    user.Choose("Type:", "Numeric");
    if (!user.IsChecked("Allow evaluators to score this question")) user.Click("Allow evaluators to score this question");
    user.TypeInto("Max Score:", "10");
    // The new question's empty text replaces the last one's in the editor while the user types.
    user.Click("New Question");
    user.ClickInto("Question:");
    user.Type("Describe your coating line");
    user.WaitForPageFieldText("Describe your coating line");
    user.Choose("Type:", "Long Answer");
    user.ChooseMenu({"Save", "Save Survey"});
    user.WaitForRow("3.2. Describe your coating line");
    // The section's preview shows its questions as a respondent sees them.
    user.ClickRow("Coating");
    user.Click("Preview");
    user.WaitForPageText("Describe your coating line");
    EXPECT_NE(user.PageText().find("Years of coating experience"), std::string::npos) << user.PageText();
    user.Click("Design");
    user.ChooseMenu({"Export to Excel", "Export Survey to Excel..."});
    SaveFileAs(user, "Name of Excel file to Export", workbook);
    CloseThroughOverflow(user);
    user.WaitForWindowGone("Survey Editor - Pipe survey");
    user.WaitForRow("Pipe survey");
    user.Click("Finish");
    user.WaitForWindowGone("Survey Management");
  });
  const std::string cells = Cells(workbook);
  for (const char* expected : {"Years of coating experience", "Describe your coating line", "How do you rate your pipe coating?"})
    EXPECT_NE(cells.find(expected), std::string::npos) << expected << " in\n" << cells;

  Session([&](TUser& user) {
    OpenSurveyManagement(user);
    user.WaitForRow("Pipe survey");
    user.ClickRow("Pipe survey");
    user.Click("Edit Survey. . .");
    user.WaitForWindow("Survey Editor - Pipe survey");
    user.WaitForRow("Coating");
    user.ClickRow("3.1. Years of coating experience");
    EXPECT_EQ(user.FieldText("Max Score:"), "10");
    EXPECT_TRUE(user.IsChecked("Allow evaluators to score this question"));
    user.ClickRow("Coating");
    EXPECT_TRUE(user.IsChecked("Custom"));
    EXPECT_EQ(user.FieldText("Section Weight:"), "40");
    // The survey's properties as the wizard left them, its attendees with the bidder taking part.
    user.Click("Survey Properties");
    user.WaitForText("Survey Template:");
    EXPECT_EQ(user.FieldText("Survey Template:"), "Pipe Supply Survey");
    EXPECT_EQ(user.FieldText("Survey Name:"), "Pipe survey");
    EXPECT_TRUE(user.IsChecked("Enable Evaluator Due Date"));
    user.Click("Next >");
    user.WaitForRow("Bea Bidder");
    EXPECT_EQ(user.CellText("Bea Bidder", 3), "Survey Respondent");
    user.Click("Cancel");
    user.WaitForTextGone("Survey Template:");
    CloseThroughOverflow(user);
    user.WaitForWindowGone("Survey Editor - Pipe survey");
    user.Click("Finish");
    user.WaitForWindowGone("Survey Management");
  });
}

// The bidder signs in with the bidder's own login and answers the sample survey: the company's
// name typed in the response editor and saved, then the form exported to a workbook, filled in a
// spreadsheet program, imported and submitted; the bidder's next session shows the submitted
// answers of both.
TEST_F(QuestionnaireRoad, TheBidderAnswersInTheEditorAndByWorkbookAndSubmits) {
  const std::string exported = Folder() + "/qualification.xls";
  const std::string filled = Folder() + "/qualification-filled.xlsx";
  const std::string certificate = Folder() + "/certificate.pdf";
  std::ofstream(certificate) << "%PDF-1.4 certificate\n";
  Session([&](TUser& user) {
    // The buyer publishes the survey to all; then the bidder signs in.
    ShowSurveyPage(user, "Supplier qualification", "Edit Questionnaire");
    user.ClickPage("Edit Questionnaire");
    user.WaitForWindow("Survey Editor - Supplier qualification");
    user.ChooseMenu({"Publish", "Publish to All"});
    user.WaitForText("The survey has been published.");
    user.Click("OK");
    user.WaitForTextGone("The survey has been published.");
    CloseThroughOverflow(user);
    user.WaitForWindowGone("Survey Editor - Supplier qualification");
    SignInAs(user, "bidder", "bidder");
    ShowSurveyPage(user, "Supplier qualification", "Respond to Survey");
    user.ClickPage("Respond to Survey");
    user.WaitForWindow("Survey Response Editor");
    // The blank form out to a workbook, filled in a spreadsheet program, and in as the response.
    user.ChooseOverflowCommand("Export Questionnaire to Excel...");
    SaveFileAs(user, "Name of Excel file to Export", exported);
    // The import's dialog opens once the export has written the workbook.
    user.ChooseOverflowCommand("Import Questionnaire from Excel...");
    user.WaitForWindow("Name of Excel file to Import");
    const std::string cells = Cells(exported);
    for (const char* expected : {"Company!2,1=1.1", "Company!2,2=Registered company name", "Company!5,2=Number of employees"})
      EXPECT_NE(cells.find(expected), std::string::npos) << expected << " in\n" << cells;
    ASSERT_NE(RunPython(FillSurveyWorkbook,
                        {exported, filled, "Company!2,3=Nordstahl Pipes GmbH", "Company!3,3=Yes", "Company!5,3=250"})
                  .find("written"),
              std::string::npos);
    user.TypeInto("File name:", filled);
    user.Press("Return");
    user.WaitForWindowGone("Name of Excel file to Import");
    user.ClickRow("1. Company");
    user.WaitForPageText("Registered company name");
    user.ClickPage("Answer 1.3");
    user.WaitForPageFieldText("250");
    // In the editor the bidder retypes the company's name and answers the quality section, with a
    // certificate attached.
    user.ClickPage("Answer 1.1");
    user.WaitForPageFieldText("Nordstahl Pipes GmbH");
    user.Press("Ctrl+A");
    user.Type("Nordstahl Pipe Works GmbH");
    user.WaitForPageFieldText("Nordstahl Pipe Works GmbH");
    user.ClickRow("2. Quality");
    user.WaitForPageText("Environmental certification");
    user.ClickPage("International");
    user.ClickPage("Attach Files...");
    user.WaitForWindow("Select one or more files to attach");
    user.TypeInto("File name:", certificate);
    user.Press("Return");
    user.WaitForWindowGone("Select one or more files to attach");
    user.WaitForPageText("certificate.pdf (not sent yet)");
    user.Click("Submit Response");
    user.WaitForText("Are you sure you would like to submit your response now?");
    user.Click("OK");
    user.WaitForText("You must first save changes to the response.");
    user.Click("OK");
    user.WaitForText("Your response has been submitted for review.");
    user.Click("OK");
    user.WaitForWindowGone("Survey Response Editor");
  });
  // The bidder's next session signs in with the bidder's login and finds the response submitted.
  Session([&](TUser& user) {
    EXPECT_NE(user.PageText().find("User name\tbidder"), std::string::npos) << user.PageText();
    ShowSurveyPage(user, "Supplier qualification", "Respond to Survey");
    user.ClickPage("Respond to Survey");
    user.WaitForText("This response has already been submitted to the project administrator");
    user.Click("OK");
    user.WaitForWindow("Survey Response Editor");
    user.ClickRow("1. Company");
    user.ClickPage("Answer 1.1");
    user.WaitForPageFieldText("Nordstahl Pipe Works GmbH");
    user.ClickPage("Answer 1.3");
    user.WaitForPageFieldText("250");
    user.ClickRow("2. Quality");
    user.WaitForPageText("certificate.pdf");
    EXPECT_EQ(user.PageText().find("not sent yet"), std::string::npos) << user.PageText();
    EXPECT_FALSE(user.IsEnabled("Submit Response"));
    CloseThroughOverflow(user);
    user.WaitForWindowGone("Survey Response Editor");
  });
}

// The buyer evaluates the site-safety survey, which others answered: a score out of the question's
// range is refused and kept on the page, the corrected scores and a comment saved and the
// evaluation submitted; the next session finds it submitted with its scores and comment.
TEST_F(QuestionnaireRoad, TheBuyerScoresOthersResponsesAndSubmitsTheEvaluation) {
  Session([&](TUser& user) {
    ShowSurveyPage(user, "Site safety", "Evaluate");
    user.ClickPage("Evaluate");
    user.WaitForWindow("Survey Evaluator");
    user.WaitForRow("Bea Bidder");
    user.WaitForRow("Dis Abled");
    EXPECT_FALSE(user.RowShown("Tess Tester")) << "the evaluator is no respondent";
    user.ChooseMenu({"Check Respondents", "Check All"});
    user.ClickRow("1.1. Describe the site's safety training for new staff.");
    user.WaitForPageText("Score from 0 to 10");
    user.ClickPage("Score 1.1 of Bea Bidder (Bids Inc)");
    user.WaitForPageFieldText("8");
    user.Press("Ctrl+A");
    user.Type("9");
    user.WaitForPageFieldText("9");
    user.ClickPage("Score 1.1 of Dis Abled (Off Co)");
    user.Type("12");
    user.WaitForPageFieldText("12");
    user.Click("Save");
    user.WaitForText("Please enter a valid number between 0 and 10 for question 1.1");
    user.Click("OK");
    user.WaitForTextGone("Please enter a valid number between 0 and 10 for question 1.1");
    user.ClickPage("Score 1.1 of Dis Abled (Off Co)");
    user.Press("Ctrl+A");
    user.Type("6.5");
    user.WaitForPageFieldText("6.5");
    // The comment beside the score is found by what it is about, as the score is.
    user.ClickPage("Comment 1.1 of Dis Abled (Off Co)");
    user.Type("Shadowing alone is no induction.");
    user.WaitForPageFieldText("Shadowing alone is no induction.");
    user.Click("Save");
    user.Click("Submit Evaluation");
    user.WaitForText("Are you sure you would like to submit your evaluation now?");
    user.Click("OK");
    user.WaitForText("Your evaluation has been submitted for review.");
    user.Click("OK");
    user.WaitForWindowGone("Survey Evaluator");
  });
  Session([&](TUser& user) {
    ShowSurveyPage(user, "Site safety", "Evaluate");
    user.ClickPage("Evaluate");
    user.WaitForText("This evaluation has already been submitted to the project administrator");
    user.Click("OK");
    user.WaitForWindow("Survey Evaluator");
    user.ChooseMenu({"Check Respondents", "Check All"});
    user.ClickRow("1.1. Describe the site's safety training for new staff.");
    user.ClickPage("Score 1.1 of Bea Bidder (Bids Inc)");
    user.WaitForPageFieldText("9");
    user.ClickPage("Score 1.1 of Dis Abled (Off Co)");
    user.WaitForPageFieldText("6.5");
    user.ClickPage("Comment 1.1 of Dis Abled (Off Co)");
    user.WaitForPageFieldText("Shadowing alone is no induction.");
    EXPECT_FALSE(user.IsEnabled("Submit Evaluation"));
    CloseThroughOverflow(user);
    user.WaitForWindowGone("Survey Evaluator");
  });
}

// The buyer reads the site-safety survey's report in response management: the buyer's saved
// evaluation marked submitted, every respondent and question checked, the weighted scores shown,
// and the library's survey report filled from it in a workbook; the next session reports the same.
TEST_F(QuestionnaireRoad, TheSurveyReportShowsTheWeightedScoresOfTheSubmittedEvaluation) {
  const std::string archive = Folder() + "/site-safety.zip";
  const std::string database = Folder() + "/site-safety.dat";
  Session([&](TUser& user) {
    ShowSurveyPage(user, "Site safety", "View Responses");
    user.ClickPage("View Responses");
    user.WaitForWindow("Survey Response Management");
    user.WaitForRow("Tess Tester");
    EXPECT_EQ(user.CellText("Bea Bidder", 2), "Submitted");
    EXPECT_EQ(user.CellText("Tess Tester", 2), "Not Submitted");
    EXPECT_FALSE(user.IsEnabled("Lock Responses")) << "responses are locked only within a child subdomain";
    user.ClickRow("Tess Tester");
    user.ChooseMenu({"Status", "Submitted"});
    EXPECT_EQ(user.CellText("Tess Tester", 2), "Submitted");
    ReadTheReport(user);
    // The library's survey report, filled from the checked answers and scores, opens as a workbook.
    user.ChooseMenu({"Custom Reports", "View Survey Report"});
    user.WaitForWindow("Document Library");
    user.WaitForRow("Survey Answers and Scores");
    user.ClickRow("Survey Answers and Scores");
    user.Click("Finish");
    user.WaitForWindowGone("Document Library");
    ASSERT_EQ(OpenedFiles(1).size(), 1u) << "the filled workbook is opened";
    // The data as a workbook of its own, opened too.
    user.ChooseMenu({"Export", "Export Data to Excel..."});
    SaveFileAs(user, "Save As", Folder() + "/site-safety.xlsx");
    ASSERT_EQ(OpenedFiles(2).size(), 2u) << "the data's workbook is opened";
    // With the attachments the service makes a zip of the workbook and the files.
    user.ChooseMenu({"Export", "Export Data with Attachments to Excel..."});
    SaveFileAs(user, "Save As", archive);
    user.WaitForText("A zip file has been created containing the survey and all attachments");
    user.Click("OK");
    user.WaitForText("Would you like to launch this zip file now?");
    user.Click("No");
    user.WaitForTextGone("Would you like to launch this zip file now?");
    // The survey's report database.
    user.ChooseMenu({"Custom Reports", "Export Survey"});
    SaveFileAs(user, "Save As", database);
    user.Click("Close");
    user.WaitForWindowGone("Survey Response Management");
  });
  const std::vector<std::string> opened = OpenedFiles();
  ASSERT_EQ(opened.size(), 2u);
  const std::string report = Cells(opened[0]);
  // The template's bands: the questions, each answer by its respondent, each score by its evaluator.
  for (const char* expected : {"Sheet1!1,0=1.1\n", "Sheet1!1,2=Describe the site's safety training for new staff.\n",
                               "Sheet1!5,1=501\nSheet1!5,2=Every new employee takes a two-day induction",
                               "Sheet1!7,1=502\nSheet1!7,2=New staff shadow a supervisor for their first week.\n",
                               "Sheet1!11,1=500\nSheet1!11,2=501\nSheet1!11,3=8\n"})
    EXPECT_NE(report.find(expected), std::string::npos) << expected << " in\n" << report;
  const std::string zipped = RunPython(ZippedWorkbookCells, {archive});
  for (const char* expected : {"Site safety.xlsx:", "=Bea Bidder (Bids Inc)",
                               "=Every new employee takes a two-day induction with a site walk, then a yearly refresher."})
    EXPECT_NE(zipped.find(expected), std::string::npos) << expected << " in\n" << zipped;
  EXPECT_EQ(RunPython("import sqlite3, sys\n"
                      "c = sqlite3.connect(sys.argv[1])\n"
                      "print(c.execute('select q.number, a.text, s.score from Answer a join Question q on q.questionid = "
                      "a.questionid and q.eventattendeeid is null left join EvaluationScore s on s.questionid = "
                      "a.questionid and s.eventattendeeid = a.eventattendeeid where a.eventattendeeid = 501 order by "
                      "q.number').fetchall())\n",
                      {database}),
            "[('1.1', 'Every new employee takes a two-day induction with a site walk, then a yearly refresher.', 8.0), "
            "('1.2', '1', None)]\n");
  const std::string data = Cells(opened[1]);
  for (const char* expected : {"=Site safety", "=Bea Bidder", "=New staff shadow a supervisor for their first week."})
    EXPECT_NE(data.find(expected), std::string::npos) << expected << " in\n" << data;

  Session([&](TUser& user) {
    ShowSurveyPage(user, "Site safety", "View Responses");
    user.ClickPage("View Responses");
    user.WaitForWindow("Survey Response Management");
    user.WaitForRow("Tess Tester");
    EXPECT_EQ(user.CellText("Tess Tester", 2), "Submitted");
    ReadTheReport(user);
    user.Click("Close");
    user.WaitForWindowGone("Survey Response Management");
  });
}

}  // namespace
