// The survey response road as the sample buyer walks it (the survey's author answers it too) in the composed program over the stand-in's
// sample data: the sample project's survey page, "Respond to Survey", answers typed into the
// page, the blank form exported to a workbook, the filled form imported as the response, a file
// attached, the response saved, and a second session in which the editor shows the answers.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseEditor.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"

namespace {

namespace fs = std::filesystem;

class SurveyResponseRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    Service = StartTestService(false);
    TRoad::SetUp();
    road_test::SaveDemoConnection(Service->Host(), "Local");
    std::string pattern = (fs::temp_directory_path() / "responseroad.XXXXXX").string();
    Folder = mkdtemp(pattern.data());
    SetShellOpenLauncher([](const std::string&, std::string&) { return true; });
  }
  void TearDown() override {
    TRoad::TearDown();
    SetShellOpenLauncher({});
    fs::remove_all(Folder);
  }
  // The sample project picked and its survey's page shown.
  void ShowSurveyPage() { ASSERT_TRUE(TRoad::ShowSurveyPage("101", "")); }
  static int NodeOf(TFormQuestionnaireResponseEditor& form, const char* sectionName) {
    for (size_t i = 0; i < form.Model().Nodes().size(); ++i)
      if (form.Model().Nodes()[i].Element.GetAttribute("name") == sectionName) return static_cast<int>(i);
    return -1;
  }
  static void Screenshot(QWidget& window, const char* name) {
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      window.show();
      QElapsedTimer timer;
      timer.start();
      while (timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
      window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
  }
  std::unique_ptr<TLocalService> Service;
  std::string Folder;
};

TEST_F(SurveyResponseRoad, AnswersTypedAndImportedAreSavedForTheNextSession) {
  ShowSurveyPage();
  EXPECT_NE(Window->CentralBrowser().GetDocumentHTML().find("qnAction('ActionRespondToQuestionnaire', '5')"),
            std::string::npos);
  const std::string exported = Folder + "/survey.xls";
  const std::string filled = Folder + "/filled.xlsx";
  const std::string attached = Folder + "/certificate.pdf";
  std::ofstream(attached) << "certificate";
  Prompt.ExpectModal("TFormQuestionnaireResponseEditor", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseEditor&>(modal);
    EXPECT_EQ(form.Caption(), "Survey Response Editor");
    // The blank form out, filled in as a respondent would, and back in as the response.
    Prompt.ExpectFileName(exported);
    form.ActionExportQuestionnaireToExcel->trigger();
    TSheetWorkbook book;
    book.LoadFromFile(exported);
    EXPECT_EQ(book.Sheet(0).Name(), "Company");
    book.Sheet(0).SetText(3, 2, "Workbook Steel AG");
    book.Sheet(0).SetText(3, 3, "Yes");
    book.Sheet(0).SetNumber(3, 5, 250);
    book.SaveToFile(filled);
    Prompt.ExpectFileName(filled);
    form.ActionImportQuestionnaireFromExcel->trigger();
    EXPECT_EQ(GetNodeText(form.Model().Response(), "eq:answer[@questionid='5']/@text"), "250");

    // The company's page: a name typed over the imported one.
    form.TreeView->setCurrentItem(form.ItemOf(NodeOf(form, "Company")));
    EXPECT_TRUE(form.WebBrowserEdit->WaitForDocument(20000));
    EXPECT_EQ(form.WebBrowserEdit->GetElementValue("QuestionID=1").value_or("<none>"), "Workbook Steel AG");
    EXPECT_TRUE(form.WebBrowserEdit->SetElementValue("QuestionID=1", "Typed Steel AG"));
    // The quality section, and a file attached to its certification question.
    form.TreeView->setCurrentItem(form.ItemOf(NodeOf(form, "Quality")));
    EXPECT_TRUE(form.WebBrowserEdit->WaitForDocument(20000));
    EXPECT_EQ(GetNodeText(form.Model().Response(), "eq:answer[@questionid='1']/@text"), "Typed Steel AG")
        << "leaving the page read it back";
    Prompt.ExpectFiles({attached});
    EXPECT_TRUE(form.RunAction("ActionInsertAttachment", 10));
    EXPECT_TRUE(form.Model().Modified()) << "the typed answer and the file changed the response";
    EXPECT_TRUE(form.ActionSave->isEnabled());
    Screenshot(form, "survey-response-editor");
    form.ActionSave->trigger();
    EXPECT_FALSE(form.ActionSave->isEnabled()) << "saved";
    EXPECT_FALSE(form.Model().Response().SelectSingleNode("eq:answer/eq:attachment[@tempfilename]"))
        << "the file went up with the response";
    return mrOk;
  });
  Window->NodeDisplay().ExecutePageAction("ActionRespondToQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());
  Close();

  // A second session: the editor shows the response as it was saved.
  ShowSurveyPage();
  Prompt.ExpectModal("TFormQuestionnaireResponseEditor", [&](IModalForm& modal) -> TModalResult {
    auto& form = dynamic_cast<TFormQuestionnaireResponseEditor&>(modal);
    const TXMLNode response = form.Model().Response();
    EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='1']/@text"), "Typed Steel AG") << response.Xml();
    EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='5']/@text"), "250");
    EXPECT_EQ(GetNodeText(response, "eq:answer[@questionid='10']/eq:attachment/@filename"), "certificate.pdf");
    EXPECT_EQ(form.Model().State(), 1);
    form.TreeView->setCurrentItem(form.ItemOf(NodeOf(form, "Company")));
    EXPECT_TRUE(form.WebBrowserEdit->WaitForDocument(20000));
    EXPECT_EQ(form.WebBrowserEdit->GetElementValue("QuestionID=1").value_or("<none>"), "Typed Steel AG");
    Screenshot(form, "survey-response-editor-second-session");
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionRespondToQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());
}

}  // namespace
