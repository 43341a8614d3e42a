// Roads of the buyer's survey work on the sample subdomain beside making and answering a survey:
// a survey deleted from the project, the survey page's due-date command, the numeric question's
// score ranges and a file attached from the editor, the evaluators' weights of a section, and the
// editor's lock that a crash leaves on the service.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadSteps.h"

namespace {

using road_steps::OpenProject;
using road_steps::ShowSurveyPage;
using user_driver::TUser;

class SurveyEditingRoad : public user_driver::TUserRoad {
protected:
  static void OpenEditor(TUser& user) {
    ShowSurveyPage(user, "Supplier qualification", "Edit Questionnaire");
    user.ClickPage("Edit Questionnaire");
    WaitForEditor(user);
  }
  static void WaitForEditor(TUser& user) {
    user.WaitForWindow("Survey Editor - Supplier qualification");
    user.WaitForRow("Company");
  }
  static void OpenSurveyManagement(TUser& user) {
    OpenProject(user, "P-101 Steel tender", "P-101");
    user.ChooseMenu({"Action", "Surveys..."});
    user.WaitForWindow("Survey Management");
    user.WaitForRow("Site safety");
  }
  static void OpenEvaluatorWeighting(TUser& user) {
    user.ChooseOverflowCommand("Evaluator Weighting...");
    user.WaitForWindow("Survey Evaluator Weighting");
    user.WaitForRow("1. Company");
  }
  // Whether the editor's Add Hyperlink menu offers a link to that attachment.
  static bool OffersLinkTo(TUser& user, const std::string& attachment) {
    for (const TUser::TShownItem& item : user.MenuItems("Add Hyperlink"))
      if (item.Caption == attachment) return true;
    return false;
  }
  // The survey windows' tool bars hold more than the window's width shows.
  static void CloseEditor(TUser& user) {
    user.ChooseOverflowCommand("Close");
    user.WaitForWindowGone("Survey Editor - Supplier qualification");
  }
};

// Deleting a survey asks twice, the second time about its responses; the survey is gone from the
// list at once and from the project for the next session.
TEST_F(SurveyEditingRoad, ASurveyDeletedAfterBothQuestionsIsGoneForTheNextSession) {
  Session([](TUser& user) {
    OpenSurveyManagement(user);
    user.WaitForRow("Supplier qualification");
    user.ClickRow("Supplier qualification");
    user.Click("Delete Survey");
    user.WaitForText("Are you sure you want to delete the survey \"Supplier qualification\"?");
    user.Click("OK");
    user.WaitForText("all responses and evaluations for this survey will be deleted");
    user.Click("OK");
    user.WaitForTextGone("all responses and evaluations for this survey will be deleted");
    // The service deletes it meanwhile.
    user.WaitForTextGone("Supplier qualification");
    EXPECT_TRUE(user.RowShown("Site safety"));
    user.Click("Finish");
    user.WaitForWindowGone("Survey Management");
  });
  Session([](TUser& user) {
    OpenSurveyManagement(user);
    EXPECT_FALSE(user.RowShown("Supplier qualification"));
    user.Click("Finish");
    user.WaitForWindowGone("Survey Management");
    user.ExpandRow("P-101 Steel tender");
    user.ExpandRow("Surveys");
    user.WaitForRow("Site safety");
    EXPECT_FALSE(user.RowShown("Supplier qualification"));
  });
}

// The survey page's due-date command opens only the survey's dates: a respondents' due date past
// the evaluators' moves theirs along, and the page of the next session shows the new date.
TEST_F(SurveyEditingRoad, TheSurveyPagesDueDateCommandMovesTheDueDates) {
  Session([](TUser& user) {
    ShowSurveyPage(user, "Supplier qualification", "Change Due Date");
    user.ClickPage("Change Due Date");
    user.WaitForWindow("Survey Properties");
    user.WaitForText("Respondent Due Date:");
    EXPECT_EQ(user.FieldText("Survey Name:"), "Supplier qualification");
    user.TypeDate("Respondent Due Date:", "1 Feb 2027");
    EXPECT_EQ(user.FieldText("Evaluator Due Date:"), "2 Feb 2027") << "the evaluators' date follows";
    user.Click("Finish");
    user.WaitForTextGone("Respondent Due Date:");
    user.WaitForPageText("2027-02-01");
  });
  Session([](TUser& user) {
    ShowSurveyPage(user, "Supplier qualification", "Change Due Date");
    user.WaitForPageText("2027-02-01");
    user.ClickPage("Change Due Date");
    user.WaitForText("Evaluator Due Date:");
    EXPECT_EQ(user.FieldText("Respondent Due Date:"), "1 Feb 2027");
    EXPECT_EQ(user.FieldText("Evaluator Due Date:"), "2 Feb 2027");
    user.Click("Cancel");
    user.WaitForTextGone("Respondent Due Date:");
  });
}

// The numeric question's open upper range scores 4 instead of 5, and a file attached from the
// editor is linked in the company question's text; the next session's editor shows both.
TEST_F(SurveyEditingRoad, AScoreRangeAndAFileAttachedFromTheEditorAreKept) {
  const std::string file = Folder() + "/Wall thickness table.txt";
  std::ofstream(file) << "DN50 3.9 mm\n";
  Session([&](TUser& user) {
    OpenEditor(user);
    user.ClickRow("1.3. Number of employees");
    user.WaitForRow("> 251");
    EXPECT_EQ(user.CellText("0 - 50", 1), "1");
    EXPECT_EQ(user.CellText("> 251", 1), "5");
    user.ClickRow("> 251");
    user.Click("Edit");
    user.WaitForWindow("Numeric Field Score Range");
    user.TypeInto("Score:", "4");
    user.Click("Finish");
    user.WaitForWindowGone("Numeric Field Score Range");
    EXPECT_EQ(user.CellText("> 251", 1), "4");
    EXPECT_EQ(user.CellText("51 - 250", 1), "3") << "the other ranges stay";

    // The file goes to the project from the question's editor, private to the survey, and its link
    // into the question's text.
    user.ClickRow("1.1. Registered company name");
    user.ChooseMenu({"Add Hyperlink", "Attach File..."});
    user.WaitForWindow("Attachment Properties");
    EXPECT_TRUE(user.IsChecked("Private -- This attachment will only appear within this Survey"));
    user.Click("...");
    user.WaitForWindow("Select Attachment");
    user.WaitForText("File name:");
    user.Type(file);
    user.Press("Return");
    user.WaitForWindowGone("Select Attachment");
    EXPECT_EQ(user.FieldText("Name:"), "Wall thickness table");
    user.Click("Finish");
    user.WaitForWindowGone("Attachment Properties");
    user.WaitForWindow("Enter Link Text");
    user.TypeInto("Please enter the text of the link:", "thickness table");
    user.Click("OK");
    user.WaitForWindowGone("Enter Link Text");
    user.WaitForPageText("thickness table");
    EXPECT_TRUE(OffersLinkTo(user, "Wall thickness table")) << "the new attachment is offered for links";
    user.ChooseMenu({"Save", "Save Survey"});
    user.WaitForText("Survey Editor - Supplier qualification");
    CloseEditor(user);
  });
  Session([](TUser& user) {
    OpenEditor(user);
    user.ClickRow("1.3. Number of employees");
    user.WaitForRow("> 251");
    EXPECT_EQ(user.CellText("> 251", 1), "4");
    // The link's text went in at the caret, ahead of the question's own.
    user.ClickRow("1.1. thickness table Registered company name");
    user.WaitForPageText("thickness table");
    EXPECT_TRUE(OffersLinkTo(user, "Wall thickness table")) << "the project keeps the attachment";
    CloseEditor(user);
  });
}

// A section weighted 0 for the first of the survey's two evaluators leaves all of it to the
// second; the weights are saved with the survey and shown again in the next session.
TEST_F(SurveyEditingRoad, ASectionWeightedZeroForOneEvaluatorIsKept) {
  Session([](TUser& user) {
    OpenEditor(user);
    OpenEvaluatorWeighting(user);
    EXPECT_EQ(user.CellText("1. Company", 1), "auto (50.00%)");
    EXPECT_EQ(user.CellText("1. Company", 2), "auto (50.00%)");
    user.TypeIntoCell("1. Company", 1, "0");
    user.Press("Return");
    user.WaitForText("auto (100.00%)");
    EXPECT_EQ(user.CellText("1. Company", 1), "0%");
    EXPECT_EQ(user.CellText("1. Company", 2), "auto (100.00%)");
    EXPECT_EQ(user.CellText("1. Company", 3), "100");
    user.Click("Finish");
    user.WaitForWindowGone("Survey Evaluator Weighting");
    user.ChooseMenu({"Save", "Save Survey"});
    CloseEditor(user);
  });
  Session([](TUser& user) {
    OpenEditor(user);
    OpenEvaluatorWeighting(user);
    EXPECT_EQ(user.CellText("1. Company", 1), "0%");
    EXPECT_EQ(user.CellText("1. Company", 2), "auto (100.00%)");
    user.Click("Cancel");
    user.WaitForWindowGone("Survey Evaluator Weighting");
    CloseEditor(user);
  });
}

// A crash with the survey open in the editor leaves the editor's lock on the service. At the next
// sign-in the same user is told so and opens the survey read-only; at another desk a second
// administrator is told who holds the lock, takes it over and saves a change; the next session of
// the first user opens the editor without being asked and shows the change.
TEST_F(SurveyEditingRoad, AnEditLockLeftByACrashIsToldAndTakenOverByAnotherUser) {
  const std::string lockedSelf = "You already have a lock on this editor.";
  const std::string lockedByTess = "This is currently being edited by another user (Tess Tester).";
  Session([](TUser& user) {
    OpenEditor(user);
    user.ClickRow("1.1. Registered company name");
    user.Crash();
  });
  Session([&](TUser& user) {
    ShowSurveyPage(user, "Supplier qualification", "Edit Questionnaire");
    user.ClickPage("Edit Questionnaire");
    user.WaitForText(lockedSelf);
    user.Click("Read-Only");
    WaitForEditor(user);
    user.ClickRow("Company");
    EXPECT_FALSE(user.IsEnabled("New Question")) << "read-only";
    CloseEditor(user);
  });
  SessionAs("aquist", "approve", [&](TUser& user) {
    ShowSurveyPage(user, "Supplier qualification", "Edit Questionnaire");
    user.ClickPage("Edit Questionnaire");
    user.WaitForText(lockedByTess);
    EXPECT_FALSE(user.TextShown(lockedSelf));
    user.Click("Take Ownership");
    WaitForEditor(user);
    user.ClickRow("Company");
    EXPECT_TRUE(user.IsEnabled("New Question"));
    user.ClickRow("1.1. Registered company name");
    user.Choose("Type:", "Long Answer");
    user.ChooseMenu({"Save", "Save Survey"});
    CloseEditor(user);
  });
  Session([&](TUser& user) {
    OpenEditor(user);
    EXPECT_FALSE(user.TextShown(lockedSelf));
    EXPECT_FALSE(user.TextShown(lockedByTess));
    user.ClickRow("1.1. Registered company name");
    EXPECT_EQ(user.FieldText("Type:"), "Long Answer");
    CloseEditor(user);
  });
}

}  // namespace
