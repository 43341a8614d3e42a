// The survey editor's find and replace over sections and questions, its import of questions
// through the import wizard, and its page exports read back by python-docx and openpyxl; the
// import wizard as the user sees it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/contractdocs/UnitDocxPageExport.h"
#include "client/core/UnitWordDocumentExporter.h"
#include "client/documents/ui/UnitDocumentsPromptUI.h"
#include "client/documents/ui/UnitFormFindReplace.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireImportQuestions.h"
#include "client/shell/ui/UnitFrameImport.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"
#include "tests/client/questionnaires/SampleSurvey.h"

namespace {

namespace fs = std::filesystem;

// What an independent reader prints of the file.
std::string PythonOutput(const std::string& script, const std::string& file) {
  // The shell takes the script between single quotes, so a script passed in may use only double
  // quotes. Joining stderr to stdout puts a Python traceback into the returned text.
  const std::string command = "/usr/bin/python3 -c '" + script + "' '" + file + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  // Without a pipe the result is empty, and the callers' searches for expected text fail on it.
  if (!pipe) return {};
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // The pipe has been read to its end by now, so the child cannot be stuck on a full pipe while
  // this waits for it. An exit status other than 0, as after an uncaught Python exception, fails
  // the test and shows what was printed.
  EXPECT_EQ(pclose(pipe), 0) << output;
  return output;
}

// Gives each test a fresh editor holding the sample survey as a new one. A test queues the answers
// to its dialogs first and then triggers an action; TearDown fails it for answers never used and
// for dialogs nobody expected.
class QuestionnaireEditorCommands : public ::testing::Test {
protected:
  void SetUp() override {
    // The factory is set before the editor is built below, so that the editor gets headless
    // browsers.
    SetQuestionnaireEditorBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    InstallDocumentsPrompt();
    Server.SetSubdomainAccess(63);
    // At this version a question's text is in its eq:name element, which the tests read. Below
    // 7.02 it would be the name attribute.
    Server.SetSubdomainVersion(8.3);
    // The process id keeps test processes running at the same time out of each other's folder.
    Folder = fs::temp_directory_path() / ("editor-commands-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    Form = std::make_unique<TFormQuestionnaireEditor>(nullptr, &Server);
    const std::string project = "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"/>";
    // A fatal failure in SetUp skips the test body, so the tests can use Form without checking it.
    ASSERT_TRUE(Form->Load(false, SampleSurveyAsNew(), false, &project));
  }
  void TearDown() override {
    // The editor goes first, while the server and the prompt still exist, and any dialog it asks
    // for on the way out is still counted by the checks below.
    Form.reset();
    SetQuestionnaireEditorBrowserFactory({});
    // The export tests' openers refer to a vector local to the test body, which is already gone
    // here, so none may stay installed.
    SetDefaultProgramOpener({});
    fs::remove_all(Folder);
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    for (const auto& call : Prompt.Unexpected) ADD_FAILURE() << "unexpected prompt: " << call;
  }
  // Returns the first match in the tree's own node list, or null. The tree keeps ownership of the
  // node.
  TSurveyNode* Node(const std::function<bool(TSurveyNode*)>& match) {
    for (TSurveyNode* node : Form->Model().Tree().Nodes())
      if (match(node)) return node;
    return nullptr;
  }
  TSurveyNode* Question(const std::string& id) {
    return Node([&](TSurveyNode* node) { return node->IsItem() && node->Element.GetAttribute("questionid") == id; });
  }
  // The temporary stream closes at the end of its statement, so the text is in the file before the
  // path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = Folder / name;
    std::ofstream(path) << text;
    return path.string();
  }
  TQuarnelServer Server{"editor-commands"};
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt because it is built from it; members are destroyed in reverse order, so
  // the scope ends before the prompt does.
  TQuarnelPromptScope Scope{Prompt};
  fs::path Folder;
  std::unique_ptr<TFormQuestionnaireEditor> Form;
};

TEST_F(QuestionnaireEditorCommands, ReplaceAllReachesSectionNamesAndQuestionsAndCountsTheReplacements) {
  TSurveyNode* remembered = Question("5");
  ASSERT_TRUE(Form->SelectNode(remembered));
  // The handler only runs when the action opens the dialog, so it has to be queued before the
  // trigger. What it returns is the dialog's result.
  Prompt.ExpectModal("TFormFindReplace", [](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormFindReplace&>(modal);
    dialog.EditFind->setText("company");
    dialog.EditReplace->setText("firm");
    dialog.ButtonReplaceAll->Click();
    return dialog.ModalResult();
  });
  Prompt.ExpectMessageDlg("The editor has completed the search and has made 4 replacements.", mrOk);
  Form->ActionFindReplace->trigger();
  EXPECT_EQ(Form->Model().Selected(), remembered) << "the selection comes back";
  TSurveyNode* section = Form->Model().Tree().Root()->Children.front().get();
  // The section was called "Company" and the search was for "company": the match ignores case, and
  // the replacement goes in exactly as typed.
  EXPECT_EQ(section->Element.GetAttribute("name"), "firm");
  EXPECT_EQ(Form->TreeViewSurvey->topLevelItem(0)->child(0)->text(0).toStdString(), "firm");
  // "Registered company name" becomes "Registered firm name"; only the matched word changes.
  const std::string first = GetNodeText(Form->Model().Questionnaire(), ".//eq:question[@questionid='1']/eq:name");
  EXPECT_NE(first.find("firm name"), std::string::npos) << first;
  EXPECT_EQ(first.find("company"), std::string::npos) << first;
  EXPECT_TRUE(Form->Model().Modified());
  EXPECT_TRUE(Form->Model().QuestionsModified());
}

TEST_F(QuestionnaireEditorCommands, NothingFoundSaysSoAndCancellingLeavesTheSearchWhereItStopped) {
  Prompt.ExpectModal("TFormFindReplace", [](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormFindReplace&>(modal);
    dialog.EditFind->setText("zeppelin");
    dialog.ButtonFindNext->Click();
    return dialog.ModalResult();
  });
  Prompt.ExpectMessageDlg("The editor could not find the requested text", mrOk);
  Form->ActionFindReplace->trigger();
  EXPECT_FALSE(Form->Model().Modified());

  // Found in the first question: the dialog shows there, and Cancel stays on it.
  Prompt.ExpectModal("TFormFindReplace", [](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormFindReplace&>(modal);
    // The first section's name, "Company", does not contain "name", so the first hit is question
    // 1, "Registered company name".
    dialog.EditFind->setText("name");
    dialog.ButtonFindNext->Click();
    return dialog.ModalResult();
  });
  // After a hit the dialog opens again for the next step, so a second answer is needed to end the
  // search.
  Prompt.ExpectModal("TFormFindReplace", [](IModalForm& modal) {
    dynamic_cast<TFormFindReplace&>(modal).ButtonCancel->Click();
    return mrCancel;
  });
  Form->ActionFindReplace->trigger();
  EXPECT_EQ(Form->Model().Selected(), Question("1"));
}

TEST_F(QuestionnaireEditorCommands, ImportedQuestionsGoIntoTheSelectedSectionThroughTheWizard) {
  // One heading, two questions and an empty line between them. The empty line makes no question,
  // so the section grows by 2.
  const std::string file = Write("questions.csv", "Question\nPallet size?\n\nPackaging waste?\n");
  TSurveyNode* section = Question("1")->Section();
  const size_t before = section->Children.size();
  // A question is selected, not its section; the import still goes into the section that holds it.
  ASSERT_TRUE(Form->SelectNode(Question("1")));
  Prompt.ExpectModal("TFormQuestionnaireImportQuestions", [&](IModalForm& modal) {
    auto& wizard = dynamic_cast<TFormQuestionnaireImportQuestions&>(modal);
    EXPECT_TRUE(wizard.RadioButtonImportIntoSelectedSection->isEnabled());
    EXPECT_TRUE(wizard.RadioButtonImportIntoSelectedSection->isChecked());
    EXPECT_EQ(wizard.ComboBoxQuestionType->currentText().toStdString(), "Short Answer");
    // A statement takes no answer flags.
    wizard.CheckBoxRequired->setChecked(true);
    wizard.ComboBoxQuestionType->setCurrentIndex(iqtStatement);
    EXPECT_FALSE(wizard.CheckBoxRequired->isEnabled());
    EXPECT_FALSE(wizard.CheckBoxRequired->isChecked());
    // Choosing the statement type cleared the Required flag, so it is ticked again after the
    // change to a type that takes answers. The imported question is expected to carry it.
    wizard.ComboBoxQuestionType->setCurrentIndex(iqtLongAnswer);
    wizard.CheckBoxRequired->setChecked(true);
    wizard.FrameImport->EditFileName->setText(QString::fromStdString(file));
    // Screenshots are written only when this variable names a folder; the checks do not depend on
    // them.
    if (const char* folder = std::getenv("QUESTIONNAIRE_SCREENSHOT_DIR")) {
      wizard.show();
      QApplication::processEvents();
      wizard.grab().save(QString::fromStdString(std::string(folder) + "/import-questions-file.png"));
    }
    wizard.FrameImport->ActionNextExecute();
    EXPECT_FALSE(wizard.PanelCustomOptions->isVisibleTo(&wizard)) << "the options belong to the file page";
    // Row 1 of the file is the heading "Question", so the import starts at row 2.
    wizard.FrameImport->Params.EditStartImport->setValue(2);
    wizard.FrameImport->Model().SetColumnFieldIndex(0, 0);
    wizard.FrameImport->ResetColumnMapping();
    // Set once more after the reset, so that column 0 is mapped to field 0 when the wizard moves
    // on.
    wizard.FrameImport->Model().SetColumnFieldIndex(0, 0);
    if (const char* folder = std::getenv("QUESTIONNAIRE_SCREENSHOT_DIR")) {
      wizard.FrameImport->RefreshPreview();
      QApplication::processEvents();
      wizard.grab().save(QString::fromStdString(std::string(folder) + "/import-questions-columns.png"));
    }
    wizard.FrameImport->ActionNextExecute();
    return wizard.ModalResult();
  });
  Form->ActionImportQuestions->trigger();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  ASSERT_EQ(section->Children.size(), before + 2);
  // The new questions are appended in file order, so the last child is the second one of the file.
  const TXMLNode added = section->Children.back()->Element;
  EXPECT_EQ(added.GetAttribute("type"), "longtext");
  EXPECT_EQ(added.GetAttribute("required"), "1");
  EXPECT_EQ(GetNodeText(added, "eq:name"), "Packaging waste?");
  // A find result of 0 means the label starts with "1.1.", so question 1 is still the current
  // item.
  EXPECT_EQ(Form->TreeViewSurvey->currentItem()->text(0).toStdString().find("1.1."), 0u) << "the selection stays";
  EXPECT_TRUE(Form->Model().QuestionsModified());
}

TEST_F(QuestionnaireEditorCommands, ThePreviewGoesToWordAndExcelFromTheRenderedTabsOnly) {
  const std::string folder = GXslRootFolder;
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  // Puts the global settings back even when an ASSERT leaves the test early. It takes the old
  // GDebugXml before that is switched on, and the old folder from the copy made above.
  struct TRestore {
    std::string Folder;
    bool DebugXml;
    ~TRestore() {
      GXslRootFolder = Folder;
      GDebugXml = DebugXml;
      SetWordDocumentExporter({});
    }
  } restore{folder, GDebugXml};
  // The source tree's style sheets are plain text.
  GDebugXml = true;
  EXPECT_FALSE(Form->ActionExportHTMLToWord->isEnabled()) << "the Design tab";
  ASSERT_TRUE(Form->SelectNode(Form->Model().Tree().Root()->Children.front().get()));
  Form->PageControl->setCurrentIndex(1);
  EXPECT_TRUE(Form->ActionExportHTMLToWord->isEnabled());
  EXPECT_TRUE(Form->ActionExportHTMLToExcel->isEnabled());
  std::vector<std::string> opened;
  // Stands in for starting the user's program: it records the exported file's path and returns
  // true to report success.
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened.push_back(path);
    return true;
  });
  Form->ActionExportHTMLToExcel->trigger();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(fs::path(opened[0]).extension(), ".xlsx");
  // Each row prints as its filled cells joined by "|"; empty cells are dropped, so "A", empty, "B"
  // prints as "A|B".
  const std::string cells = PythonOutput(
      "import openpyxl, sys\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "for sheet in book.worksheets:\n"
      "  for row in sheet.iter_rows(values_only=True):\n"
      "    print(\"|\".join(str(v) for v in row if v is not None))\n",
      opened[0]);
  EXPECT_NE(cells.find("Registered company name"), std::string::npos) << cells;
  fs::remove(opened[0]);

  // The program's Word writer: a .docx that python-docx reads with the questions' texts.
  SetWordDocumentExporter(SaveXhtmlAsDocx);
  Form->ActionExportHTMLToWord->trigger();
  // The list still holds the workbook's path at index 0, so the Word file is at index 1.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(fs::path(opened[1]).extension(), ".docx");
  // The paragraphs of a python-docx document leave out text inside tables, so the tables are
  // printed as well.
  const std::string text = PythonOutput(
      "import docx, sys\n"
      "d = docx.Document(sys.argv[1])\n"
      "for p in d.paragraphs: print(p.text)\n"
      "for t in d.tables:\n"
      "  for r in t.rows: print(\"|\".join(c.text for c in r.cells))\n",
      opened[1]);
  EXPECT_NE(text.find("Registered company name"), std::string::npos) << text;
  fs::remove(opened[1]);
}

TEST_F(QuestionnaireEditorCommands, TheSurveyDesignGoesIntoOneWorkbookWithItsEvaluatorWeightings) {
  const std::string folder = GXslRootFolder;
  GXslRootFolder = SourceDir() + "/xslroot/en/";
  struct TRestore {
    std::string Folder;
    bool DebugXml;
    ~TRestore() {
      GXslRootFolder = Folder;
      GDebugXml = DebugXml;
    }
  } restore{folder, GDebugXml};
  GDebugXml = true;
  std::vector<std::string> opened;
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened.push_back(path);
    return true;
  });
  // Nothing has been selected since Load, which leaves the root as the selected node.
  EXPECT_TRUE(Form->ActionEventQuestionnaireDetailsExport->isEnabled()) << "the survey itself is selected";
  Form->ActionEventQuestionnaireDetailsExport->trigger();
  ASSERT_EQ(opened.size(), 1u);
  // A "== " line with the sheet's title comes before its rows, so the output also shows the order
  // of the sheets.
  const std::string cells = PythonOutput(
      "import openpyxl, sys\n"
      "book = openpyxl.load_workbook(sys.argv[1])\n"
      "for sheet in book.worksheets:\n"
      "  print(\"== \" + sheet.title)\n"
      "  for row in sheet.iter_rows(values_only=True):\n"
      "    print(\"|\".join(str(v) for v in row if v is not None))\n",
      opened[0]);
  // Searching backwards from position 0 can match only at the very start, so this holds only if
  // the weightings are the first sheet.
  EXPECT_EQ(cells.rfind("== Evaluator Weightings\n", 0), 0u) << cells;
  EXPECT_NE(cells.find("\n== Survey Details\n"), std::string::npos) << cells;
  // Cutting the output here keeps rows of the weightings sheet from satisfying the checks below.
  const std::string details = cells.substr(cells.find("== Survey Details"));
  EXPECT_NE(details.find("Number|Item|Type|Private|Required"), std::string::npos) << details;
  // Read against the heading row, the last two cells say that the question is not private and is
  // required.
  EXPECT_NE(details.find("Registered company name|Short Answer|No|Yes"), std::string::npos) << details;
  EXPECT_EQ(details.find("Withdrawn"), std::string::npos) << "deleted options are not questions";
  fs::remove(opened[0]);
}

}  // namespace
