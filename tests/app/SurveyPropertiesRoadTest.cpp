// The survey properties and evaluator weighting roads as the sample buyer walks them in the
// composed program over the stand-in's sample data: a new survey of project 101 created from
// "&Surveys..." through both steps of the properties wizard, with the bidder taking part, saved
// in the editor and seen with its properties and attendees in a second session; and a section of
// survey 5 weighted 0 for its first evaluator in "Evaluator Weighting...", which leaves all of it
// to the second, saved and seen again.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEvaluatorWeighting.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireManagement.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireProperties.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitQuarnelNodeDisplay.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/RoadTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

namespace {

// Walks the properties wizard and the evaluator weighting through nested window scripts, and
// checks the outcome from two sides: the documents held by the service, read through Stored
// without the client, and the same windows opened again in a second session. An expectation is
// queued before the action that opens its window, so the scripts read from the outside in. Close
// ends a session, while Service and its store last for the whole test.
class SurveyPropertiesRoad : public road_test::TRoad {
protected:
  void SetUp() override {
    Service = StartTestService(false);
    TRoad::SetUp();
    road_test::SaveDemoConnection(Service->Host(), "Local");
  }
  static void Screenshot(QWidget& window, const char* name) {
    // Only runs when ROAD_SCREENSHOTS names a folder. The fixed size keeps the pictures
    // comparable, and the half second of event processing lets the window paint itself.
    if (const char* folder = std::getenv("ROAD_SCREENSHOTS")) {
      window.resize(1400, 900);
      window.show();
      QElapsedTimer timer;
      timer.start();
      while (timer.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 50);
      window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
  }
  // Gives the first row with this caption, or -1. Some callers only test for 0 or more; those that
  // index the list with the result rely on the name being listed.
  static int Row(TListView* list, const std::string& caption) {
    for (int i = 0; i < list->ItemCount(); ++i)
      if (list->Items(i)->Caption() == caption) return i;
    return -1;
  }
  // Replaces the selection as a whole. It does not refresh the actions, so a caller that needs
  // their state calls UpdateActions afterwards.
  static void SelectOnly(TListView* list, const std::string& caption) {
    for (int i = 0; i < list->ItemCount(); ++i) list->Items(i)->SetSelected(list->Items(i)->Caption() == caption);
  }
  // Reads a document straight from the service's store, so a check on it does not depend on
  // anything the client remembers. A missing or empty file gives an empty node, which the callers
  // can test with ASSERT_TRUE. Each call loads the file anew and so sees the latest save.
  TXMLNode Stored(const std::string& file) {
    const std::optional<std::string> text = Service->Store().File(file);
    if (!text || text->empty()) return {};
    return LoadQuestionnaireXML(*text);
  }
  std::unique_ptr<TLocalService> Service;
};

TEST_F(SurveyPropertiesRoad, ANewSurveyIsCreatedThroughBothStepsAndSeenWithItsAttendeesInTheNextSession) {
  OpenCurrentProject("101");
  Prompt.ExpectModal("TFormQuestionnaireManagement", [&](IModalForm& modal) {
    auto& management = dynamic_cast<TFormQuestionnaireManagement&>(modal);
    EXPECT_TRUE(management.ActionCreateNewSurvey->isEnabled());
    Prompt.ExpectModal("TFormQuestionnaireProperties", [&](IModalForm& wizardModal) {
      auto& wizard = dynamic_cast<TFormQuestionnaireProperties&>(wizardModal);
      EXPECT_EQ(wizard.Caption(), "Survey Properties --  Step 1 of 2");
      EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Next >");
      EXPECT_FALSE(wizard.ButtonBack->isEnabled());
      // Without a template the step is refused and nothing moves on.
      wizard.EditName->setText("Pipe survey");
      // The name was filled in just before, so the message lists the template alone. It opens
      // inside the click and is therefore queued first.
      Prompt.ExpectMessageDlg("The following fields are required: ('Survey Template' ).", mrOk);
      wizard.ButtonNext->click();
      EXPECT_EQ(wizard.PageControl->currentIndex(), 0);
      // The template button opens the library's survey templates; the pick is the library's
      // document of template 9001.
      Prompt.ExpectModal("TFormLibraryDocuments", [](IModalForm&) { return mrCancel; });
      wizard.ButtonTemplateName->click();
      // The library window was cancelled, so the pick goes to the model directly. The document
      // names its template only through the current revision's applicationid, 9001; the name
      // checked below is not in this text, so the model has to find it by that id.
      wizard.Model().ChooseTemplate(
          "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1030\"><qn:librarydocumentrevisions>"
          "<qn:librarydocumentrevision iscurrent=\"1\" applicationid=\"9001\"/></qn:librarydocumentrevisions>"
          "</qn:librarydocument>");
      // Because the pick bypassed the window, the edit has to be filled from the model by hand.
      wizard.EditTemplateName->setText(QString::fromStdString(wizard.Model().Values.TemplateName));
      EXPECT_EQ(wizard.EditTemplateName->text().toStdString(), "Pipe Supply Survey");
      // Ticked here in step 1 and checked again twice: as forceevaluatorduedatetime in the stored
      // survey, and as the checked box in the second session.
      wizard.CheckBoxForceEvaluatorDueDate->click();
      Screenshot(wizard, "survey-properties-wizard-1");
      wizard.ButtonNext->click();
      EXPECT_EQ(wizard.PageControl->currentIndex(), 1);
      EXPECT_EQ(wizard.Caption(), "Survey Properties --  Step 2 of 2");
      EXPECT_EQ(wizard.ButtonNext->text().toStdString(), "Finish");
      // Tess owns it; Bea is offered the respondents' role and takes part.
      TListView* list = wizard.ListViewAttendees;
      // The third sub-item holds the role, with "(Disabled)" added for someone who does not take
      // part. Enabling Bea below removes just that suffix.
      EXPECT_EQ(list->Items(Row(list, "Tess Tester"))->SubItem(2), "Survey Author");
      EXPECT_EQ(list->Items(Row(list, "Bea Bidder"))->SubItem(2), "Survey Respondent (Disabled)");
      SelectOnly(list, "Bea Bidder");
      // The same action enables and disables, and its text depends on the selected attendee, so it
      // must be refreshed before the text is read.
      wizard.UpdateActions();
      EXPECT_EQ(wizard.ActionEnableDisable->text().toStdString(), "&Enable");
      wizard.ActionEnableDisable->trigger();
      EXPECT_EQ(list->Items(Row(list, "Bea Bidder"))->SubItem(2), "Survey Respondent");
      Screenshot(wizard, "survey-properties-wizard-2");
      // The button that moved from step 1 to step 2 now finishes the wizard, which shows in the
      // modal result.
      wizard.ButtonNext->click();
      EXPECT_EQ(wizard.ModalResult(), mrOk) << "Finish";
      // Then the editor opens on the new survey.
      Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& editorModal) {
        auto& editor = dynamic_cast<TFormQuestionnaireEditor&>(editorModal);
        EXPECT_EQ(editor.Caption(), "Survey Editor - Pipe survey");
        EXPECT_TRUE(editor.ActionSaveSurvey->isEnabled()) << "a new survey";
        editor.ActionSaveSurvey->trigger();
        EXPECT_FALSE(editor.ActionSaveSurvey->isEnabled()) << "saved";
        return mrOk;
      });
      // The editor had to be queued before this return: the management window opens it as soon as
      // the wizard closes with OK, and the test does not get control in between.
      return mrOk;
    });
    // This one call runs the wizard and then the editor, so the lines after it already see the
    // saved survey in the list.
    management.ActionCreateNewSurvey->trigger();
    EXPECT_TRUE(management.Model().Changed);
    EXPECT_GE(Row(management.ListView, "Pipe survey"), 0);
    return mrOk;
  });
  Command("ActionSkellanManagement").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  Close();

  // What the service keeps: the survey with the template's questions and its attendees.
  const TXMLNode survey = Stored("questionnaire-7.xml");
  // The new survey is expected under number 7, and the page action of the second session addresses
  // it by the same number.
  ASSERT_TRUE(survey);
  EXPECT_EQ(survey.GetAttribute("name"), "Pipe survey");
  EXPECT_EQ(survey.GetAttribute("eventquestionnairetemplateid"), "9001");
  EXPECT_EQ(survey.GetAttribute("forceevaluatorduedatetime"), "1");
  // No section was typed in this test, so "Pipes" can only have come with the template.
  EXPECT_EQ(GetNodeText(survey, "eq:questionnaire/eq:sections/eq:section/@name"), "Pipes");
  const TXMLNode attendees = Stored("questionnaireattendees-7.xml");
  ASSERT_TRUE(attendees);
  // Attendee 500 is Tess, the owner, and 501 is Bea, whose enabling in step 2 must have reached
  // the store together with her role.
  EXPECT_EQ(GetNodeText(attendees, "qn:questionnaireattendee[@eventattendeeid='500']/@isowner"), "1");
  EXPECT_EQ(GetNodeText(attendees, "qn:questionnaireattendee[@eventattendeeid='501']/@isenabled"), "1");
  EXPECT_EQ(GetNodeText(attendees, "qn:questionnaireattendee[@eventattendeeid='501']/qn:permissions/@permissionroleid"),
            "9");
  EXPECT_FALSE(attendees.SelectSingleNode("qn:questionnaireattendee[@eventattendeeid='502']")) << "no role, left out";

  // A second session: the page's due-date command changes the survey's dates in its properties.
  OpenCurrentProject("101");
  Prompt.ExpectModal("TFormQuestionnaireProperties", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormQuestionnaireProperties&>(modal);
    EXPECT_EQ(dialog.Caption(), "Survey Properties");
    // The same form has a single step here, so its button reads "Finish" from the start, unlike in
    // the wizard.
    EXPECT_EQ(dialog.ButtonNext->text().toStdString(), "Finish");
    EXPECT_FALSE(dialog.EditName->isEnabled()) << "only the dates change here";
    EXPECT_EQ(dialog.EditName->text().toStdString(), "Pipe survey");
    // Only the due date is set. The evaluators' date is expected to move by itself to the day
    // after, February 2 for February 1.
    dialog.EditDueDate->setDate(QDate(2027, 2, 1));
    EXPECT_EQ(dialog.EditEvaluatorDueDate->date(), QDate(2027, 2, 2)) << "the evaluators' date follows";
    dialog.ButtonNext->click();
    EXPECT_EQ(dialog.ModalResult(), mrOk);
    return mrOk;
  });
  // The survey is addressed by its id as text, and the call returns once the dialog has closed, so
  // the store can be read right below.
  Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaireDueDate", "7");
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  // The first eleven characters are the date and the "T" after it; the time of day is left out of
  // the comparison.
  EXPECT_EQ(GetAttribute(Stored("questionnaire-7.xml"), "duedatetime").substr(0, 11), "2027-02-01T");
  EXPECT_EQ(GetAttribute(Stored("questionnaire-7.xml"), "evaluatorduedatetime").substr(0, 11), "2027-02-02T");
  // Guards against a save of the dates that would write the survey back without its sections.
  EXPECT_EQ(GetNodeText(Stored("questionnaire-7.xml"), "eq:questionnaire/eq:sections/eq:section/@name"), "Pipes")
      << "the questions stay";

  // Its properties and attendees open again from the editor.
  Prompt.ExpectModal("TFormQuestionnaireManagement", [&](IModalForm& modal) {
    auto& management = dynamic_cast<TFormQuestionnaireManagement&>(modal);
    EXPECT_GE(Row(management.ListView, "Pipe survey"), 0);
    // The properties action works on the selected survey, so the new one is selected and the
    // actions refreshed before it is triggered.
    SelectOnly(management.ListView, "Pipe survey");
    management.UpdateActions();
    Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& editorModal) {
      auto& editor = dynamic_cast<TFormQuestionnaireEditor&>(editorModal);
      EXPECT_TRUE(editor.ActionSurveyProperties->isEnabled());
      Prompt.ExpectModal("TFormQuestionnaireProperties", [&](IModalForm& wizardModal) {
        auto& wizard = dynamic_cast<TFormQuestionnaireProperties&>(wizardModal);
        EXPECT_EQ(wizard.EditName->text().toStdString(), "Pipe survey");
        EXPECT_EQ(wizard.EditTemplateName->text().toStdString(), "Pipe Supply Survey");
        EXPECT_TRUE(wizard.CheckBoxForceEvaluatorDueDate->isChecked());
        TListView* list = wizard.ListViewAttendees;
        EXPECT_EQ(list->Items(Row(list, "Bea Bidder"))->SubItem(2), "Survey Respondent");
        EXPECT_EQ(list->Items(Row(list, "Tess Tester"))->ImageIndex(), 0) << "the owner";
        // Cancel leaves the properties as they are, and the editor then closes without a save.
        return mrCancel;
      });
      editor.ActionSurveyProperties->trigger();
      return mrOk;
    });
    management.ActionSurveyProperties->trigger();
    return mrOk;
  });
  Command("ActionSkellanManagement").Execute();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

TEST_F(SurveyPropertiesRoad, ASectionWeightedZeroForTheEvaluatorIsSavedWithTheSurvey) {
  OpenCurrentProject("101");
  // Both sessions take the same way: open survey 5 in the editor, open the weighting, run the
  // given script, and save only if something changed. The script holds just what differs between
  // the two.
  const auto weighting = [&](const std::function<void(TFormQuestionnaireEvaluatorWeighting&)>& script) {
    Prompt.ExpectModal("TFormQuestionnaireEditor", [&](IModalForm& modal) {
      auto& editor = dynamic_cast<TFormQuestionnaireEditor&>(modal);
      EXPECT_TRUE(editor.ActionEvaluatorWeighting->isEnabled());
      Prompt.ExpectModal("TFormQuestionnaireEvaluatorWeighting", [&](IModalForm& dialogModal) {
        auto& dialog = dynamic_cast<TFormQuestionnaireEvaluatorWeighting&>(dialogModal);
        EXPECT_EQ(dialog.Caption(), "Survey Evaluator Weighting");
        script(dialog);
        // The script decides the outcome. The first one ends with the dialog's result at mrOk, so
        // its change is taken over; the second leaves the result alone, and the dialog is
        // cancelled.
        return dialog.ModalResult() == mrOk ? mrOk : mrCancel;
      });
      editor.ActionEvaluatorWeighting->trigger();
      // After a cancelled dialog there is nothing to save and the action is off, so it is
      // triggered only when enabled. Either way the editor must end up unmodified.
      if (editor.ActionSaveSurvey->isEnabled()) editor.ActionSaveSurvey->trigger();
      EXPECT_FALSE(editor.Model().AnyModified());
      return mrOk;
    });
    Window->NodeDisplay().ExecutePageAction("ActionEditQuestionnaire", "5");
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  };
  weighting([&](TFormQuestionnaireEvaluatorWeighting& dialog) {
    QTableWidget* grid = dialog.StringGrid;
    // The two evaluators of survey 5 share each section automatically.
    if (grid->columnCount() != 4) {
      ADD_FAILURE() << "columns " << grid->columnCount();
      return;
    }
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text().toStdString(), "Tess Tester");
    EXPECT_EQ(grid->horizontalHeaderItem(2)->text().toStdString(), "Dis Abled");
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text().toStdString(), "Total");
    EXPECT_EQ(grid->item(0, 1)->text().toStdString(), "auto (50.00%)");
    EXPECT_EQ(grid->item(0, 2)->text().toStdString(), "auto (50.00%)");
    EXPECT_TRUE(dialog.ButtonFinish->isEnabled());
    // Section 1 hidden from the first evaluator: the second one weighs all of it.
    grid->item(0, 1)->setText("0");
    EXPECT_EQ(grid->item(0, 1)->text().toStdString(), "0%");
    EXPECT_EQ(grid->item(0, 2)->text().toStdString(), "auto (100.00%)");
    EXPECT_EQ(grid->item(0, 3)->text().toStdString(), "100");
    EXPECT_TRUE(dialog.ButtonFinish->isEnabled());
    Screenshot(dialog, "survey-evaluator-weighting");
    // Cancel asks to keep the change; Yes closes with the OK result.
    Prompt.ExpectMessageDlg("Would you like to save your changes before closing?", mrYes);
    dialog.SetModalResult(mrCancel);
    bool canClose = true;
    // The close query is called directly, with the result set to cancel beforehand as the Cancel
    // button would leave it. Answering Yes has to turn that into mrOk, which the helper reads once
    // this script returns.
    dialog.FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
  });
  // The helper has already saved the survey, so the session can end before the store is read.
  Close();
  const TXMLNode stored = Stored("questionnaire-5.xml");
  ASSERT_TRUE(stored);
  // XPath counts sections from 1, so section[1] is row 0 of the grid, and attendee 500 is Tess in
  // column 1. The stored weight is the bare number, without the percent sign shown in the cell.
  EXPECT_EQ(GetNodeText(stored, "eq:questionnaire/eq:sections/eq:section[1]/eq:weights/eq:weight[@eventattendeeid='500']/@value"),
            "0");

  // A second session shows the weight.
  OpenCurrentProject("101");
  weighting([&](TFormQuestionnaireEvaluatorWeighting& dialog) {
    EXPECT_EQ(dialog.StringGrid->item(0, 1)->text().toStdString(), "0%");
    EXPECT_EQ(dialog.StringGrid->item(0, 2)->text().toStdString(), "auto (100.00%)");
    // Showing a stored weight must not count as an edit; otherwise merely opening the dialog would
    // call for another save.
    EXPECT_FALSE(dialog.Model().Modified());
  });
}

}  // namespace
