// "Survey Response Editor" offscreen with headless browsers on the stand-in's sample survey and
// the bidder's saved response (no request is sent): the tree and the commands, a number that
// fails its check keeps the page, the pages' "ActionForm" requests run the commands on attached
// files, the preview saves nothing, and closing with changes asks.

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>

#include <QAction>
#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireResponseEditor.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/TestPaths.h"

namespace {

std::string Sample(const std::string& name) {
  std::ifstream file(SourceDir() + "/tools/localservice/data/answers/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The sample survey open for a year more, and the bidder's record with the sample response.
std::string Survey() {
  const TXMLNode wrapper = LoadQuestionnaireXML(Sample("questionnaire-5.xml"));
  wrapper.SetAttribute("duedatetime", "2099-12-20T17:00:00");
  return wrapper.Xml();
}
std::string Record() {
  const TXMLNode record = LoadQuestionnaireXML(
      "<qn:eventquestionnaireattendee xmlns:qn=\"quarnel-node-2.2\" eventquestionnaireattendeeid=\"52\" "
      "publishtypeid=\"1\" revision=\"1\"/>");
  record.AppendChild(record.OwnerDocument().ImportNode(LoadXML(Sample("questionnaireresponse-52.xml")), true));
  return record.Xml();
}

class ResponseEditorWindow : public ::testing::Test {
protected:
  void SetUp() override {
    SetQuestionnaireEditorBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    Server.SetSubdomainAccess(63);
    // The source tree's style sheets are plain data files.
    FSavedDebugXml = GDebugXml;
    GDebugXml = true;
    FSavedXsl = GXslRootFolder;
    FSavedWeb = GWebRootFolder;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    Prompt.OnUnexpected = [](const std::string& problem) { ADD_FAILURE() << problem; };
  }
  void TearDown() override {
    SetQuestionnaireEditorBrowserFactory({});
    GDebugXml = FSavedDebugXml;
    GXslRootFolder = FSavedXsl;
    GWebRootFolder = FSavedWeb;
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
  }
  static QTreeWidgetItem* Item(TFormQuestionnaireResponseEditor& form, const std::string& questionId) {
    for (size_t i = 0; i < form.Model().Nodes().size(); ++i)
      if (form.Model().Nodes()[i].Element.GetAttribute("questionid") == questionId) return form.ItemOf(static_cast<int>(i));
    return nullptr;
  }
  static HeadlessBrowser& Edit(TFormQuestionnaireResponseEditor& form) {
    return dynamic_cast<HeadlessBrowser&>(*form.WebBrowserEdit);
  }
  TQuarnelServer Server{"response-window"};
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  std::string FSavedXsl, FSavedWeb;
  bool FSavedDebugXml = false;
};

// A headless browser that shows its pages as the program's does: later, from the event loop.
class TLaterBrowser : public HeadlessBrowser {
public:
  void LoadHTML(const std::string& html, const std::string& baseUrl) override {
    QTimer::singleShot(0, &FContext, [this, html, baseUrl] { HeadlessBrowser::LoadHTML(html, baseUrl); });
  }

private:
  QObject FContext;
};

// The first page's fields come after Load has returned; Save follows them and what is typed.
TEST_F(ResponseEditorWindow, SaveIsOfferedOnceTheFirstPageHasLoadedAndWhileItIsTypedIn) {
  SetQuestionnaireEditorBrowserFactory([](QWidget*) { return std::make_unique<TLaterBrowser>(); });
  TFormQuestionnaireResponseEditor form(nullptr, &Server);
  form.Load(Survey(), Record(), false, false);
  EXPECT_FALSE(form.Model().Modified());
  for (int i = 0; i < 500 && !Edit(form).HasDocument(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(Edit(form).HasDocument());
  ASSERT_TRUE(Edit(form).SetElementValue("QuestionID=1", "Nordstahl AG")) << Edit(form).GetDocumentHTML();
  EXPECT_TRUE(form.ActionSave->isEnabled()) << "the page's fields hold what the user typed";
  Prompt.ExpectMessageDlg("Would you like to save your changes before closing?", mrNo);
  bool canClose = true;
  form.FormCloseQuery(canClose);
}

TEST_F(ResponseEditorWindow, TheTreeThePagesAndTheCommandsFollowTheResponse) {
  TFormQuestionnaireResponseEditor form(nullptr, &Server);
  form.Load(Survey(), Record(), false, false);
  EXPECT_EQ(form.Caption(), "Survey Response Editor");
  QTreeWidget* tree = form.TreeView;
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2) << "the private section is not shown";
  EXPECT_EQ(Item(form, "5")->text(0).toStdString(), "1.3. Number of employees  (!)");
  EXPECT_EQ(Item(form, "1")->text(0).toStdString(), "1.1. Registered company name  \u2713");
  EXPECT_FALSE(form.Model().Modified());
  EXPECT_TRUE(form.ActionSave->isEnabled()) << "the page's fields may hold what the user types";
  EXPECT_TRUE(form.ActionSubmitResponse->isEnabled());

  // A number that fails its check keeps the page and its node.
  tree->setCurrentItem(Item(form, "5"));
  ASSERT_TRUE(Edit(form).WaitForDocument(5000));
  ASSERT_TRUE(Edit(form).SetElementValue("QuestionID=5", "many")) << Edit(form).GetDocumentHTML();
  Prompt.ExpectMessageDlg(
      "The value \"many\" is not a valid number.  Please use a period as the decimal point, remove all thousand "
      "separators and other non-numeric characters, and try again.",
      mrOk);
  tree->setCurrentItem(Item(form, "9"));
  EXPECT_EQ(tree->currentItem(), Item(form, "5"));
  ASSERT_TRUE(Edit(form).SetElementValue("QuestionID=5", "120"));
  form.ActionNextQuestion->trigger();
  EXPECT_EQ(tree->currentItem(), Item(form, "9")) << "Next Question skips the section";
  EXPECT_EQ(GetNodeText(form.Model().Response(), "eq:answer[@questionid='5']/@text"), "120");
  EXPECT_TRUE(form.Model().Modified()) << "leaving the page read the typed answer";
  EXPECT_TRUE(form.ActionSave->isEnabled());

  form.show();
  QApplication::processEvents();
  EXPECT_EQ(form.width(), 1400);
  EXPECT_EQ(form.height(), 900);
  form.hide();
  // Closing with changes asks; Cancel stays, No closes.
  Prompt.ExpectMessageDlg("Would you like to save your changes before closing?", mrCancel);
  bool canClose = true;
  form.FormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
  Prompt.ExpectMessageDlg("Would you like to save your changes before closing?", mrNo);
  form.FormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
}

// A page that does not answer when its answers are read: the save and the move to another
// question fail with the cause, the user stays on the page with the answer as typed, and nothing
// is taken into the response until the page answers again.
TEST_F(ResponseEditorWindow, AnswersOfAPageThatDoesNotAnswerAreNeitherTakenNorSent) {
  TFormQuestionnaireResponseEditor form(nullptr, &Server);
  form.Load(Survey(), Record(), false, false);
  QTreeWidget* tree = form.TreeView;
  tree->setCurrentItem(Item(form, "5"));
  ASSERT_TRUE(Edit(form).WaitForDocument(5000));
  const std::string before = GetNodeText(form.Model().Response(), "eq:answer[@questionid='5']/@text");
  const bool modifiedBefore = form.Model().Modified();
  ASSERT_TRUE(Edit(form).SetElementValue("QuestionID=5", "120"));
  Edit(form).SetUnresponsive(true);
  Prompt.ExpectMessageDlg("The page did not answer within 5 s.", mrOk);
  form.ActionSave->trigger();
  Prompt.ExpectMessageDlg("The page did not answer within 5 s.", mrOk);
  tree->setCurrentItem(Item(form, "9"));
  EXPECT_EQ(tree->currentItem(), Item(form, "5"));
  EXPECT_EQ(GetNodeText(form.Model().Response(), "eq:answer[@questionid='5']/@text"), before);
  EXPECT_EQ(form.Model().Modified(), modifiedBefore);

  Edit(form).SetUnresponsive(false);
  EXPECT_EQ(Edit(form).GetElementValue("QuestionID=5"), "120") << "the answer as typed";
  tree->setCurrentItem(Item(form, "9"));
  EXPECT_EQ(GetNodeText(form.Model().Response(), "eq:answer[@questionid='5']/@text"), "120");
  Prompt.ExpectMessageDlg("Would you like to save your changes before closing?", mrNo);
  bool canClose = true;
  form.FormCloseQuery(canClose);
}

// The pages run no script: a choice is made by the click on its option alone and read when the
// page is left.
TEST_F(ResponseEditorWindow, AClickOnAnOptionAnswersItsChoiceQuestion) {
  TFormQuestionnaireResponseEditor form(nullptr, &Server);
  form.Load(Survey(), Record(), false, false);
  QTreeWidget* tree = form.TreeView;
  tree->setCurrentItem(Item(form, "2"));
  ASSERT_TRUE(Edit(form).WaitForDocument(5000));
  ASSERT_TRUE(Edit(form).ClickOption("QuestionID=2", "2")) << Edit(form).GetDocumentHTML();
  EXPECT_FALSE(Edit(form).ClickOption("QuestionID=2", "7")) << "no such option";
  tree->setCurrentItem(Item(form, "10"));
  ASSERT_TRUE(Edit(form).WaitForDocument(5000));
  ASSERT_TRUE(Edit(form).ClickOption("QuestionID=10", "4"));
  tree->setCurrentItem(Item(form, "1"));
  const auto choices = [&](const char* questionId) {
    std::string ids;
    for (const TXMLNode& value :
         form.Model().Response().SelectNodes(std::string("eq:answer[@questionid='") + questionId + "']/eq:value"))
      ids += value.GetAttribute("optionid") + ";";
    return ids;
  };
  EXPECT_EQ(choices("2"), "2;") << "the click replaced the earlier choice";
  EXPECT_EQ(choices("10"), "4;");
  EXPECT_TRUE(form.Model().Modified());
  EXPECT_EQ(Item(form, "10")->text(0).toStdString().find("(!)"), std::string::npos) << "answered";
}

TEST_F(ResponseEditorWindow, CtrlVInTheEditPageMarksTheResponseModified) {
  TFormQuestionnaireResponseEditor form(nullptr, &Server);
  form.Load(Survey(), Record(), false, false);
  EXPECT_FALSE(form.Model().Modified());
  // An input widget the browser makes after the page has loaded is watched too.
  auto* input = new QLineEdit(form.PageControl->widget(0));
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(input, &copy);
  QKeyEvent plainV(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier, "v");
  QApplication::sendEvent(input, &plainV);
  EXPECT_FALSE(form.Model().Modified());
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(input, &paste);
  EXPECT_TRUE(form.Model().Modified());
  EXPECT_TRUE(form.ActionSave->isEnabled());
  // The preview changes nothing.
  TFormQuestionnaireResponseEditor preview(nullptr, &Server);
  preview.Load(Survey(), Record(), false, true);
  auto* previewInput = new QLineEdit(preview.PageControl->widget(0));
  QApplication::sendEvent(previewInput, &paste);
  EXPECT_FALSE(preview.Model().Modified());
}

TEST_F(ResponseEditorWindow, ThePagesAskForTheCommandsOnAttachedFiles) {
  const std::string folder = (std::filesystem::temp_directory_path() / "responsewindow-files").string();
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/audit.pdf";
  std::ofstream(file) << "audit";
  // An administrator sees the private attachment question.
  TFormQuestionnaireResponseEditor form(nullptr, &Server);
  form.Load(Survey(), Record(), true, false);
  form.TreeView->setCurrentItem(Item(form, "8"));
  ASSERT_TRUE(Edit(form).HasForm("ActionForm"));
  EXPECT_EQ(Edit(form).GetFormFieldValue("ActionForm", "ActionName").value_or(""), "ActionInsertAttachment");
  Prompt.ExpectFiles({file});
  ASSERT_TRUE(Edit(form).SubmitForm("ActionForm"));
  QApplication::processEvents();
  const TXMLNode attachment = form.Model().TempAttachment(1);
  ASSERT_TRUE(attachment);
  EXPECT_TRUE(FileExists(attachment.GetAttribute("tempfilename")));
  EXPECT_NE(Edit(form).GetDocumentHTML().find("audit.pdf"), std::string::npos) << "the page shows the file";
  // Its Remove form is now the first ActionForm of the page.
  EXPECT_EQ(Edit(form).GetFormFieldValue("ActionForm", "ActionName").value_or(""), "ActionRemoveTempAttachment");
  const std::string copy = attachment.GetAttribute("tempfilename");
  Prompt.ExpectMessageDlg("Are you sure you want to remove \"audit.pdf\" from your response?", mrOk);
  ASSERT_TRUE(Edit(form).SubmitForm("ActionForm"));
  QApplication::processEvents();
  EXPECT_FALSE(FileExists(copy));
  EXPECT_EQ(attachment.GetAttribute("deleted"), "true");
  // A command there is no such command of.
  EXPECT_FALSE(form.RunAction("ActionUnknown", 0));
  std::filesystem::remove_all(folder);
}

TEST_F(ResponseEditorWindow, ThePreviewShowsTheSurveyAndSavesNothing) {
  TFormQuestionnaireResponseEditor form(nullptr, &Server);
  form.Load(Survey(), {}, true, true);
  EXPECT_EQ(form.Caption(), "Survey Preview");
  EXPECT_FALSE(form.PageControl->isTabVisible(0));
  EXPECT_FALSE(form.ActionSave->isVisible() && form.ActionSave->isEnabled());
  EXPECT_FALSE(form.ActionExportQuestionnaireToExcel->isEnabled());
  EXPECT_GT(form.Model().Nodes().size(), 1u);
}

}  // namespace
