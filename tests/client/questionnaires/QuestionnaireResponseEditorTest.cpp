// The survey response editor's model over the stand-in's sample survey 5 and the bidder's saved
// response: pages rendered by the installation's sheet and read back from the headless browser,
// number checks, save and submit rules, attached files and the workbook exchange, each saved
// through HTTPS and read back in a second session.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "client/questionnaires/UnitQuestionnaireResponseEditor.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/sheet/Workbook.h"
#include "tests/TestPaths.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"

namespace {

namespace fs = std::filesystem;

// Tests run against a signed-in world of their own and a temporary folder. The sheet and web root
// folders are process-wide globals, so the fixture borrows them and hands them back; a test that
// left them changed would affect whatever runs after it in the same process.
class ResponseEditor : public projects_test::TDataObjectTest {
protected:
  void SetUp() override {
    projects_test::TDataObjectTest::SetUp();
    World = std::make_unique<permission_test::TSignedInWorld>();
    // The old root folders must be read before the next lines overwrite them, as TearDown has no
    // other source for them.
    FSavedXsl = GXslRootFolder;
    FSavedWeb = GWebRootFolder;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    // Files the model would open on the desktop are recorded in Opened instead. The comma
    // expression appends the address and then yields true, which reports the launch as done. The
    // lambda holds this, so it must not stay installed after the fixture is gone.
    SetShellOpenLauncher([this](const std::string& address, std::string&) { return Opened.push_back(address), true; });
    // mkdtemp replaces the six X characters in the buffer it is given, which is why the pattern is
    // a modifiable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "responseeditor.XXXXXX").string();
    Folder = mkdtemp(pattern.data());
  }
  // Undoes SetUp in reverse: the launcher goes first because it points into this object, and World
  // is destroyed while the base fixture is still set up.
  void TearDown() override {
    SetShellOpenLauncher({});
    GXslRootFolder = FSavedXsl;
    GWebRootFolder = FSavedWeb;
    World.reset();
    fs::remove_all(Folder);
    projects_test::TDataObjectTest::TearDown();
  }
  // The survey (its due date moved a year on, so that the sample is open) and record 52.
  std::unique_ptr<TQuestionnaireResponseEditorModel> Open(TQuarnelServer& server, bool admin = false) {
    // Survey and record are requested anew at every call, so a model opened later in a test starts
    // from what the service holds by then, including earlier saves and submits.
    const TXMLNode survey = RequestQuestionnaire(server, "5");
    survey.SetAttribute("duedatetime", "2099-12-20T17:00:00");
    const TXMLNode attendees = RequestQuestionnaireAttendees(server, "5", true);
    const TXMLNode record = attendees.SelectSingleNode("qn:questionnaireattendee[@eventquestionnaireattendeeid='52']");
    TQuestionnaireResponseEditorModel::TOptions options;
    options.Administrator = admin;
    options.MaySpreadsheet = true;
    return std::make_unique<TQuestionnaireResponseEditorModel>(survey.Xml(), record.Xml(), options);
  }
  // A separate server object over the same connection. Reading through it shows what reached the
  // service and not what the first session keeps in memory. It is given the address of World's UI,
  // so it must be gone before TearDown resets World; the tests hold it in locals.
  std::unique_ptr<TQuarnelServer> SecondSession() {
    auto server = std::make_unique<TQuarnelServer>("second-session");
    server->SetUI(&World->UI);
    server->LoadConnection(World->Connection);
    server->SetRootSubdomain("acme");
    server->SetRootSubdomainId("7");
    return server;
  }
  // Finds the first node with the question id, or, when a section name is given, the first with
  // that name; the id is then ignored and callers pass an empty one. The result is the index that
  // RenderPage, ReadBack and NextQuestion take. It is -1 when nothing matches, which must not be
  // used to index Nodes().
  static int NodeOf(const TQuestionnaireResponseEditorModel& model, const std::string& questionId,
                    const char* section = nullptr) {
    for (size_t i = 0; i < model.Nodes().size(); ++i) {
      const TXMLNode& e = model.Nodes()[i].Element;
      if (section ? e.GetAttribute("name") == section : e.GetAttribute("questionid") == questionId) return static_cast<int>(i);
    }
    return -1;
  }
  // The node's Edit page in the headless browser, with the fields changed as given (text fields
  // by value, options by checking the one of that optionid).
  TBrowserSnapshot Page(TQuestionnaireResponseEditorModel& model, int node,
                        const std::map<std::string, std::string>& values) {
    Browser.SetWebRootFolder(GWebRootFolder);
    Browser.LoadHTML(model.RenderPage(node, true), TQuestionnaireResponseEditorModel::PageBaseFolder());
    EXPECT_TRUE(Browser.WaitForDocument(5000));
    // Changes are made to this snapshot and not to the loaded page, so scripts in the page do not
    // react to them.
    TBrowserSnapshot page = Browser.Snapshot();
    for (TBrowserField& field : page.Fields) {
      // Fields not named in the map keep what the page was rendered with, so a test lists just the
      // answers it changes and the stored ones travel back unchanged.
      const auto it = values.find(field.Name);
      if (it == values.end()) continue;
      // Options of one question share a field name, so the comparison also clears the others: with
      // QuestionID=2 set to "2", the option valued 2 becomes checked and one valued 1 becomes
      // unchecked.
      if (field.Type == "checkbox" || field.Type == "radio")
        field.Checked = field.Value == it->second;
      else
        field.Value = it->second;
    }
    return page;
  }
  // Asks the service again at every call. An unknown record gives an empty string, in which a
  // search for expected text finds nothing, so the calling test fails instead of reading a null
  // node.
  std::string ResponseOf(TQuarnelServer& server, const std::string& recordId = "52") {
    const TXMLNode attendees = RequestQuestionnaireAttendees(server, "5", true);
    const TXMLNode record = attendees.SelectSingleNode("qn:questionnaireattendee[@eventquestionnaireattendeeid='" + recordId + "']");
    return record ? record.Xml() : std::string();
  }
  // Held by pointer so that it can be created after the base SetUp and destroyed before the base
  // TearDown.
  std::unique_ptr<permission_test::TSignedInWorld> World;
  HeadlessBrowser Browser;
  std::vector<std::string> Opened;
  std::string Folder;
  std::string FSavedXsl, FSavedWeb;
};

TEST_F(ResponseEditor, TheTreeShowsWhatIsAnsweredAndPrivateItemsOnlyToAdministrators) {
  auto model = Open(*GQuarnelServer);
  EXPECT_EQ(model->State(), 1);
  EXPECT_TRUE(model->LoadWarning().empty());
  std::vector<std::string> captions;
  // Depth becomes leading spaces, so one comparison covers order, nesting and captions: three
  // spaces before 1.2.1 put it below question 1.2. An extra node, such as a private one, would
  // fail it too.
  for (const TResponseNode& node : model->Nodes()) captions.push_back(std::string(node.Depth, ' ') + node.Caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Supplier qualification", " 1. Company", "  1.1. Registered company name",
                                                "  1.2. Is the company certified to ISO 9001?",
                                                "   1.2.1. Level of the certification", "  1.3. Number of employees",
                                                " 2. Quality", "  2.1. The questions below concern your quality system.",
                                                "  2.2. Environmental certification",
                                                "  2.3. Defect rates of the last two years"}));
  // Answered, required and open, optional and open; a table by its cells.
  EXPECT_EQ(model->Nodes()[NodeOf(*model, "1")].StateImage, 3);
  EXPECT_EQ(model->Nodes()[NodeOf(*model, "5")].StateImage, 2);
  EXPECT_EQ(model->Nodes()[NodeOf(*model, "3")].StateImage, 1);
  // The table is the last node of the list; its cells, such as question 13, have no nodes of their
  // own.
  EXPECT_EQ(model->Nodes()[NodeOf(*model, "12")].Image, 5);
  // The node right after question 5 is the section Quality, so simply adding one to the index
  // would give the wrong answer.
  EXPECT_EQ(model->NextQuestion(NodeOf(*model, "5")), NodeOf(*model, "9")) << "Next Question skips sections";
  EXPECT_EQ(model->NextQuestion(NodeOf(*model, "12")), -1);
  // The same survey and record opened as administrator; the respondent's model stays alive for the
  // comparison in the last line.
  auto admin = Open(*GQuarnelServer, true);
  EXPECT_NE(NodeOf(*admin, "4"), -1);
  EXPECT_NE(NodeOf(*admin, "", "Internal assessment"), -1);
  EXPECT_EQ(NodeOf(*model, "4"), -1);
}

TEST_F(ResponseEditor, AnswersOfEveryKindAreReadBackFromTheRenderedPage) {
  auto model = Open(*GQuarnelServer);
  const int company = NodeOf(*model, "", "Company");
  const std::string html = model->RenderPage(company, true);
  EXPECT_NE(html.find("value=\"Nordstahl Bidding GmbH\""), std::string::npos) << html;
  // Rendering places copies of the answers in the survey for the sheet to read. If they stayed,
  // they would pile up or go stale with the next page.
  EXPECT_EQ(model->Questionnaire().SelectNodes("//eq:answer").Count(), 0) << "the answer copies leave the survey";
  // The blanks around 250 are deliberate: the stored answer is expected without them.
  const TBrowserSnapshot page = Page(*model, company,
                                     {{"QuestionID=1", "Acme Steel"}, {"QuestionID=2", "2"}, {"QuestionID=3", "4"},
                                      {"QuestionID=5", " 250 "}});
  EXPECT_EQ(model->ReadBack(company, page), "");
  // This is a handle on the model's own response, not a copy, so later read-backs show through it
  // and the comment set below reaches the model.
  const TXMLNode response = model->Response();
  EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='1']/@text"), "Acme Steel");
  EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='2']/eq:value/@optionid"), "2");
  // The count catches an earlier choice left standing beside the new one.
  EXPECT_EQ(response.SelectNodes("eq:answer[@questionid='2']/eq:value").Count(), 1);
  EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='3']/eq:value/@optionid"), "4");
  EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='5']/@text"), "250");
  // A comment stored with an answer whose question shows no comment field (comments switched off
  // after it was written) is not the page's to clear.
  response.SelectSingleNode("eq:answer[@questionid='2']").SetAttribute("comment", "Certified since 2019");
  EXPECT_EQ(model->ReadBack(company, Page(*model, company, {{"QuestionID=2", "1"}})), "");
  EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='2']/@comment"), "Certified since 2019");
  EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='2']/eq:value/@optionid"), "1");
  // A field emptied takes its answer out of the response.
  EXPECT_EQ(model->ReadBack(company, Page(*model, company, {{"QuestionID=1", ""}})), "");
  EXPECT_FALSE(response.SelectSingleNode("eq:answer[@questionid='1']"));
  // The table's cell.
  const int table = NodeOf(*model, "12");
  // The table is rendered as one page, but the answer is stored under the cell's question id, 13,
  // and the table's own node then counts as answered.
  EXPECT_EQ(model->ReadBack(table, Page(*model, table, {{"QuestionID=13", "0.5"}})), "");
  EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='13']/@text"), "0.5");
  EXPECT_EQ(model->Nodes()[table].StateImage, 3);
}

TEST_F(ResponseEditor, NumbersAreCheckedWhenThePageIsReadBack) {
  auto model = Open(*GQuarnelServer);
  const int table = NodeOf(*model, "12");
  const int employees = NodeOf(*model, "5");
  // An empty Message means that the value is accepted.
  struct TCase {
    int Node;
    std::string Field, Value, Message;
  } cases[] = {
      {table, "QuestionID=13", "1,5",
       "The value \"1,5\" is not a valid number.  Please use a period as the decimal point, remove all thousand "
       "separators and other non-numeric characters, and try again."},
      {table, "QuestionID=13", "1.50", "Please enter a maximum of 1 significant digit(s) for this question."},
      {employees, "QuestionID=5", "-3", "Please enter a minimum value of 0."},
      {employees, "QuestionID=5", "12", ""},
  };
  // The valid value comes last, after a refusal of the same field, so it also shows that a refusal
  // does not linger.
  for (const TCase& c : cases) {
    std::string failed;
    // The message is compared whole, double spaces included. On a refusal the name of the
    // offending field comes back through the last argument; on success the string stays empty.
    EXPECT_EQ(model->ReadBack(c.Node, Page(*model, c.Node, {{c.Field, c.Value}}), &failed), c.Message) << c.Value;
    EXPECT_EQ(failed, c.Message.empty() ? "" : c.Field);
  }
}

TEST_F(ResponseEditor, SavedAndSubmittedResponsesAreSeenByASecondSession) {
  auto model = Open(*GQuarnelServer);
  const int company = NodeOf(*model, "", "Company");
  EXPECT_FALSE(model->CanSave());
  ASSERT_EQ(model->ReadBack(company, Page(*model, company, {{"QuestionID=1", "Acme Steel"}})), "");
  EXPECT_TRUE(model->Modified()) << "the answer read back changed the response";
  EXPECT_TRUE(model->CanSave());
  // A required question is still open.
  EXPECT_NE(model->SubmitRefusal().find("you must first complete all required fields"), std::string::npos);
  model->Save(*GQuarnelServer);
  EXPECT_FALSE(model->Modified());
  // Saving also updates the record held by the model, so the later save and submit start from the
  // new revision.
  EXPECT_EQ(model->Record().GetAttribute("revision"), "2");
  auto second = SecondSession();
  const std::string saved = ResponseOf(*second);
  EXPECT_NE(saved.find("text=\"Acme Steel\""), std::string::npos) << saved;

  // Every required answer given: submitted, and a respondent cannot save any more.
  ASSERT_EQ(model->ReadBack(company, Page(*model, company, {{"QuestionID=5", "250"}})), "");
  const int quality = NodeOf(*model, "", "Quality");
  ASSERT_EQ(model->ReadBack(quality, Page(*model, quality, {{"QuestionID=10", "4"}})), "");
  EXPECT_EQ(model->SubmitRefusal(), "");
  model->Save(*GQuarnelServer);
  // The answers were saved just before, so this step is left with the change of state, seen as
  // State 2 in the model and as publishtypeid 2 on the service.
  model->Submit(*GQuarnelServer);
  EXPECT_EQ(model->State(), 2);
  EXPECT_NE(ResponseOf(*second).find("publishtypeid=\"2\""), std::string::npos);
  auto again = Open(*second);
  EXPECT_EQ(again->State(), 2);
  EXPECT_NE(again->LoadWarning().find("already been submitted"), std::string::npos);
  // An unmodified model cannot be saved either, as the start of this test shows. Marking it
  // modified makes sure that the refusal comes from the submitted state.
  again->SetModified(true);
  EXPECT_FALSE(again->CanSave());
  EXPECT_FALSE(again->CanSubmit());
  EXPECT_EQ(GetNodeText(again->Response(), "eq:answer[@questionid='10']/eq:value/@optionid"), "4");
}

TEST_F(ResponseEditor, AttachedFilesAreCopiesUntilSavedThenUploadedAndRemovedOnTheService) {
  const std::string a = Folder + "/offer.pdf", b = Folder + "/prices.xlsx";
  // The temporary stream is closed at the end of the statement, so the content is on disk before
  // the file is attached.
  std::ofstream(a) << "pdf";
  std::ofstream(b) << "sheet";
  auto model = Open(*GQuarnelServer);
  model->InsertAttachments("9", {a, b});
  const TXMLNode response = model->Response();
  ASSERT_EQ(response.SelectNodes("eq:answer[@questionid='9']").Count(), 1);
  // Attachments not yet sent are numbered from 1 in the order they were inserted.
  const TXMLNode first = model->TempAttachment(1), second = model->TempAttachment(2);
  ASSERT_TRUE(first && second);
  // The paths are taken as strings now because removal and saving drop the nodes or attributes
  // that hold them, while the tests on the files come afterwards.
  const std::string firstCopy = first.GetAttribute("tempfilename"), secondCopy = second.GetAttribute("tempfilename");
  EXPECT_TRUE(FileExists(firstCopy) && FileExists(secondCopy));
  EXPECT_EQ(ExtractFileExt(secondCopy), ".xlsx");
  // Removed before it was sent: its copy goes at once and nothing reaches the service for it.
  model->RemoveAttachment(first);
  EXPECT_FALSE(FileExists(firstCopy));
  // Requests and UI calls recorded so far are dropped, so the checks below see the save alone.
  World->Service->ClearRequests();
  World->UI.Calls.clear();
  model->Save(*GQuarnelServer);
  EXPECT_EQ(World->Service->Requests().size() >= 2, true);
  // A wait form names the file while it uploads, and none is left shown.
  EXPECT_EQ(World->UI.CountCalls("ShowWaitForm Please Wait Uploading prices.xlsx"), 1);
  EXPECT_EQ(World->UI.WaitFormDepth, 0);
  EXPECT_FALSE(FileExists(secondCopy)) << "the copy goes once it is uploaded";
  const TXMLNode uploaded = response.SelectSingleNode("eq:answer/eq:attachment");
  ASSERT_TRUE(uploaded);
  EXPECT_EQ(response.SelectNodes("eq:answer/eq:attachment").Count(), 1) << "the removed one left the response";
  EXPECT_EQ(uploaded.GetAttribute("filename"), "prices.xlsx");
  // The file was written with the text "sheet", which is five bytes.
  EXPECT_EQ(uploaded.GetAttribute("filesize"), "5");
  EXPECT_FALSE(uploaded.HasAttribute("tempattachmentid") || uploaded.HasAttribute("tempfilename"));
  // Once uploaded, the file is known by the service's id in place of its temporary number, and
  // UploadedAttachment looks it up by that id.
  const std::string id = uploaded.GetAttribute("eventquestionnaireattachmentid");
  EXPECT_NE(ResponseOf(*SecondSession()).find("eventquestionnaireattachmentid=\"" + id + "\""), std::string::npos);

  // Removing the uploaded one sends one delete at the next save.
  model->RemoveAttachment(model->UploadedAttachment(id));
  // Cleared after the removal and before the save: a delete sent at the moment of removal would be
  // missing from the count below.
  World->Service->ClearRequests();
  model->Save(*GQuarnelServer);
  size_t deletes = 0;
  // The space at the end of the searched text ends the element name, so a longer name beginning
  // the same way is not counted. Each match adds 1.
  for (const TLocalServiceRequest& request : World->Service->Requests())
    deletes += request.RequestXml.find("deletequestionnaireattachment ") != std::string::npos;
  EXPECT_EQ(deletes, 1u);
  EXPECT_FALSE(response.SelectSingleNode("eq:answer/eq:attachment"));

  // Closing without saving deletes the copies not sent.
  model->InsertAttachments("9", {a});
  // Numbering goes on after a removal and a save: 1 and 2 were used above, so this one is 3.
  const std::string unsent = model->TempAttachment(3).GetAttribute("tempfilename");
  EXPECT_TRUE(FileExists(unsent));
  model.reset();
  EXPECT_FALSE(FileExists(unsent));
  // A file that cannot be copied.
  auto again = Open(*GQuarnelServer);
  EXPECT_THROW(again->InsertAttachments("9", {Folder + "/missing.pdf"}), EQuestionnaireError);
}

TEST_F(ResponseEditor, TheBlankFormGoesOutAndTheFilledFormComesBackAsTheResponse) {
  auto model = Open(*GQuarnelServer);
  // Export refuses the .xlsx extension, while the import below accepts a workbook of that kind.
  EXPECT_THROW(model->ExportQuestionnaire(*GQuarnelServer, Folder + "/answers.xlsx"), EQuestionnaireError);
  // The upper-case extension shows that the check ignores case.
  const std::string file = Folder + "/answers.XLS";
  ASSERT_TRUE(model->ExportQuestionnaire(*GQuarnelServer, file));
  EXPECT_EQ(Opened, std::vector<std::string>{file});
  EXPECT_EQ(model->Survey().GetAttribute("excelexportrevision"), "1");
  // The export number is stored on the service too, where a later import can be compared with it
  // from any session.
  EXPECT_EQ(RequestQuestionnaire(*SecondSession(), "5").GetAttribute("excelexportrevision"), "1");
  // Filled in and imported right after: no warning; the response is replaced.
  TSheetWorkbook book;
  book.LoadFromFile(file);
  // Cell (3, 2) comes back as the answer to question 1 and cell (3, 5) as that to question 5. The
  // latter is written as a number and must return as "77", without decimals.
  book.Sheet(0).SetText(3, 2, "Imported Steel AG");
  book.Sheet(0).SetNumber(3, 5, 77);
  const std::string filled = Folder + "/filled.xlsx";
  book.SaveToFile(filled);
  int asked = 0;
  // The callback counts how often the user would be asked. It would agree, so only the count of 0
  // proves that no warning was raised.
  ASSERT_TRUE(model->ImportQuestionnaire(filled, [&](const std::string&) { return ++asked, true; }));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(model->Modified());
  EXPECT_EQ(GetNodeText(model->Response(), "eq:answer[@questionid='1']/@text"), "Imported Steel AG");
  EXPECT_EQ(GetNodeText(model->Response(), "eq:answer[@questionid='5']/@text"), "77");
  EXPECT_FALSE(model->Response().SelectSingleNode("eq:answer[@questionid='2']")) << "the old answers are replaced";
  // A workbook of an export before the last one warns; No keeps the response.
  ASSERT_TRUE(model->ExportQuestionnaire(*GQuarnelServer, Folder + "/newer.xls"));
  EXPECT_FALSE(model->ImportQuestionnaire(filled, [&](const std::string&) { return ++asked, false; }));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(GetNodeText(model->Response(), "eq:answer[@questionid='1']/@text"), "Imported Steel AG");
  // An empty callback is enough here, because the missing file is reported before anything could
  // be asked.
  EXPECT_THROW(model->ImportQuestionnaire(Folder + "/none.xls", {}), EQuestionnaireError);
}

}  // namespace
