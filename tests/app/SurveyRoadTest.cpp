// The survey editor as the sample buyer walks it in the composed program over the stand-in's own
// sample data: a save the service refuses keeps the editor open with its changes, and a file
// attached from the editor is linked in the question for the next session.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/ui/UnitFormAttachmentProperties.h"
#include "client/documents/ui/UnitFormUploadAttachments.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

class SurveyRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    Service = StartTestService(false);
    TRoad::SetUp();
    road_test::SaveDemoConnection(Service->Host(), "Local");
  }
  TNavigationNode& OpenSampleProject() { return OpenCurrentProject("101"); }
  static QTreeWidgetItem* ItemOf(TFormQuestionnaireEditor& form, const std::string& questionId) {
    for (TSurveyNode* node : form.Model().Tree().Nodes())
      if (node->IsItem() && node->Element.GetAttribute("questionid") == questionId) return form.ItemOf(node);
    return nullptr;
  }
  static void Screenshot(QWidget& window, const char* name) {
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      window.show();
      // The question's page loads in the browser meanwhile.
      QElapsedTimer timer;
      timer.start();
      while (timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 50);
      window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
  }
  std::unique_ptr<TLocalService> Service;
};

TEST_F(SurveyRoad, ASaveTheServiceRefusesKeepsTheEditorOpenWithItsChanges) {
  OpenSampleProject();
  Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireEditor&>(modal);
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "5"));
    form.ComboBoxQuestionType->setCurrentIndex(TypeShortAnswer);
    // Another user has taken the survey's edit lock over meanwhile: the service refuses the save.
    Service->Store().Lock("force", 1, "5", "other-session", "43");
    Prompt.ExpectMessageDlg(
        "You cannot save your changes, because another user (Bea Bidder) has taken ownership of this editor and is "
        "currently editing it.  Please contact this user for more information.",
        mrOk);
    form.ActionSaveSurvey->trigger();
    EXPECT_TRUE(form.ActionSaveSurvey->isEnabled()) << "the changes wait for another save";
    EXPECT_TRUE(form.Model().QuestionsModified());
    EXPECT_EQ(form.ComboBoxQuestionType->currentText().toStdString(), "Short Answer");
    // Closing asks, and Cancel keeps the window open.
    Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrCancel);
    EXPECT_FALSE(form.Model().CloseQuery());
    // The window closes when the user lets the changes go.
    Prompt.ExpectMessageDlg("Would you like to save your changes to the survey?", mrNo);
    return mrCancel;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());
}

TEST_F(SurveyRoad, AFileAttachedFromTheEditorIsLinkedInTheQuestionForTheNextSession) {
  const std::string path = road_test::Folder() + "/Wall thickness table.txt";
  {
    std::ofstream file(path);
    file << "DN50 3.9 mm\n";
  }
  const std::string flanges = road_test::Folder() + "/Flange sizes.txt";
  const std::string gaskets = road_test::Folder() + "/Gasket grades.txt";
  std::ofstream(flanges) << "PN16\n";
  std::ofstream(gaskets) << "EPDM\n";
  OpenSampleProject();
  std::string attachmentId;
  Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireEditor&>(modal);
    const size_t before = form.Model().AttachmentItems().size();
    form.TreeViewSurvey->setCurrentItem(ItemOf(form, "1"));
    EXPECT_TRUE(form.ActionAddHyperlink->isEnabled());
    // The dialog's new attachment is private to this survey by default.
    Prompt.ExpectModal("TFormAttachmentProperties", [&](IModalForm& dialog) {
      auto& properties = dynamic_cast<TFormAttachmentProperties&>(dialog);
      EXPECT_TRUE(properties.RadioButtonPrivate->isChecked());
      properties.ButtonBrowseClick();
      EXPECT_EQ(properties.EditName->text().toStdString(), "Wall thickness table");
      Screenshot(properties, "survey-editor-attach-file");
      properties.ButtonFinishClick();
      return mrNone;
    });
    Prompt.ExpectFileName(path);
    Prompt.ExpectInputQuery("", true, "thickness table");
    form.ActionAttachFile->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    // The project's list of the answer: the new one is offered in the link menu, and linked.
    const std::vector<TSurveyAttachmentItem> items = form.Model().AttachmentItems();
    EXPECT_EQ(items.size(), before + 1);
    if (items.empty()) return mrCancel;
    attachmentId = items.back().AttachmentId;
    EXPECT_EQ(items.back().Name, "Wall thickness table");
    const TXMLNode added = form.Model().Event().SelectSingleNode(
        "qn:eventpackage/qn:attachments/qn:attachment[@attachmentid = '" + attachmentId + "']");
    EXPECT_EQ(added.GetAttribute("eventquestionnaireid"), "5");
    EXPECT_EQ(added.GetAttribute("filename"), "Wall thickness table.txt");
    bool offered = false;
    for (QAction* a : form.MenuAddHyperlink->actions()) offered |= a->text() == "Wall thickness table";
    EXPECT_TRUE(offered);
    EXPECT_TRUE(form.Model().QuestionsModified());
    Screenshot(*form.MenuAddHyperlink, "survey-editor-add-hyperlink");
    form.MenuAddHyperlink->hide();

    // Several files at once go to the project as well and join the menu; no link is inserted.
    const std::string text = form.WebBrowserQuestion->GetHTML();
    Prompt.ExpectModal("TFormUploadAttachments", [&](IModalForm& dialog) {
      auto& upload = dynamic_cast<TFormUploadAttachments&>(dialog);
      upload.ActionAddAttachmentExecute();
      Screenshot(upload, "survey-editor-upload-multiple");
      return mrOk;
    });
    Prompt.ExpectFiles({flanges, gaskets});
    form.ActionUploadMultipleFiles->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    std::vector<std::string> names;
    for (const TSurveyAttachmentItem& item : form.Model().AttachmentItems()) names.push_back(item.Name);
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"Wall thickness table", "Flange sizes", "Gasket grades"}));
    EXPECT_EQ(form.WebBrowserQuestion->GetHTML(), text);
    form.ActionSaveSurvey->trigger();
    EXPECT_FALSE(form.ActionSaveSurvey->isEnabled()) << "saved";
    return mrOk;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());
  Close();
  ASSERT_FALSE(attachmentId.empty());

  // A second session: the question keeps the link and the project the attachment, with its file.
  OpenSampleProject();
  Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
    auto& form = dynamic_cast<TFormQuestionnaireEditor&>(modal);
    const std::string text =
        GetNodeText(form.Model().Questionnaire(), ".//eq:question[@questionid='1']/eq:name");
    EXPECT_NE(text.find("title=\"Wall thickness table.txt\""), std::string::npos) << text;
    EXPECT_NE(text.find(">thickness table</a>"), std::string::npos) << text;
    // The link names the stored file of the attachment the project lists.
    const TXMLNode attachment = form.Model().Event().SelectSingleNode(
        "qn:eventpackage/qn:attachments/qn:attachment[@attachmentid = '" + attachmentId + "']");
    EXPECT_TRUE(attachment) << "the project keeps the attachment";
    if (!attachment) return mrOk;
    EXPECT_FALSE(attachment.GetAttribute("fileid").empty());
    EXPECT_NE(text.find("href=\"/" + attachmentId + "?fileid=" + attachment.GetAttribute("fileid") + "&amp;"),
              std::string::npos)
        << text;
    bool offered = false;
    for (const TSurveyAttachmentItem& item : form.Model().AttachmentItems()) offered |= item.AttachmentId == attachmentId;
    EXPECT_TRUE(offered) << "this survey's attachment is in the link menu";
    return mrOk;
  });
  Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaire", "5");
  EXPECT_TRUE(Prompt.Done());
}

}  // namespace
