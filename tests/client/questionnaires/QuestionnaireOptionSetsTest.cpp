// The custom types of a survey copy: option edits and their checks, the override question when
// default scores change, deleting sets that questions use, and the two forms of the result.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client//questionnaires/UnitQuestionnaireOptionSets.h"
#include <deque>

namespace {

// Answers the model's messages in order; a text is expected to contain the given part.
struct TScript {
  // Each pair holds a part of the message text and the answer to give. The front one is the next
  // message expected.
  std::deque<std::pair<std::string, TModalResult>> Expected;
  // Messages that did not match are kept here, so that the fixture can report their text at the
  // end.
  std::vector<std::string> Unexpected;
  TScript& ExpectMessageDlg(std::string part, TModalResult answer) {
    Expected.emplace_back(std::move(part), answer);
    return *this;
  }
  // An unexpected message makes this false even when all the expected ones were answered.
  bool Done() const { return Expected.empty() && Unexpected.empty(); }
  // A message that does not match the front entry gets mrCancel, so the model gives up the action
  // instead of going on. The entry stays in the queue, and the mismatch therefore shows up in both
  // lists.
  TModalResult Answer(const std::string& text) {
    if (Expected.empty() || text.find(Expected.front().first) == std::string::npos) {
      Unexpected.push_back(text);
      return mrCancel;
    }
    const TModalResult answer = Expected.front().second;
    Expected.pop_front();
    return answer;
  }
  // The callback keeps a pointer to this script, so the script must live as long as the model may
  // ask. One script can serve several models, and their messages then share one queue.
  void Attach(TQuestionnaireOptionSetsModel& model) {
    model.OnMessageDlg = [this](const std::string& text, TMsgDlgType, TMsgDlgButtons) { return Answer(text); };
  }
};

// Set 1 is used by two questions: question 1 overrides the score of option 1 with 4, and question
// 2 has no overrides. Set 2 is used by a table cell alone. The originalscore of 3 on "High" is a
// leftover that loading has to replace.
const std::string Questionnaire =
    "<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:optionsets>"
    "<eq:optionset optionsetid=\"1\" name=\"Rating\"><eq:option optionid=\"1\" name=\"Low\" defaultscore=\"0\"/>"
    "<eq:option optionid=\"2\" name=\"High\" defaultscore=\"10\" originalscore=\"3\"/></eq:optionset>"
    "<eq:optionset optionsetid=\"2\" name=\"Yes/No\"><eq:option optionid=\"1\" name=\"Yes\" defaultscore=\"1\"/></eq:optionset>"
    "</eq:optionsets><eq:sections><eq:section name=\"S\">"
    "<eq:question questionid=\"1\" optionsetid=\"1\" form=\"radio\"><eq:scores><eq:score optionid=\"1\" score=\"4\"/></eq:scores></eq:question>"
    "<eq:question questionid=\"2\" optionsetid=\"1\" form=\"check\"/>"
    "<eq:table questionid=\"3\"><eq:cells><eq:cell questionid=\"4\" optionsetid=\"2\" form=\"radio\"/></eq:cells></eq:table>"
    "</eq:section></eq:sections></eq:questionnaire>";

struct OptionSets : ::testing::Test {
  // The script is attached before Load, so a message during loading would be caught as well. The
  // override callback reads choice when it is called, so a test can set the answer after
  // construction.
  OptionSets() {
    prompt.Attach(model);
    model.Load(Questionnaire, 2);
    model.OnAskOverride = [this] {
      ++asked;
      return choice;
    };
  }
  // Reports unexpected messages alone. A test that must prove its expected messages were asked
  // checks Done() itself.
  void TearDown() override {
    for (const std::string& text : prompt.Unexpected) ADD_FAILURE() << "unexpected message: " << text;
  }
  // Searches eq:question elements, so the table cell with id 4 is not found this way.
  TXMLNode Question(const char* id) const {
    return model.Questionnaire().SelectSingleNode(std::string(".//eq:question[@questionid='") + id + "']");
  }
  // Declared before model, so it is destroyed after it and the callback's pointer stays valid.
  TScript prompt;
  TQuestionnaireOptionSetsModel model;
  TOverrideScoresChoice choice = TOverrideScoresChoice::Cancel;
  int asked = 0;
};

TEST_F(OptionSets, LoadingDropsOriginalScoresAndRefusesASetWithoutOptions) {
  // Loading selects the first set, "Rating", and remembers a starting score for both of its
  // options. The option of "Yes/No" gets none until that set is selected.
  EXPECT_EQ(model.Questionnaire().SelectNodes(".//@originalscore").Count(), 2) << "remembered for the selected set only";
  EXPECT_EQ(GetAttribute(model.Options()[1], "originalscore"), "10") << "the stale one was replaced";
  TQuestionnaireOptionSetsModel empty;
  try {
    // The set's one option is marked deleted, so it counts as having no options.
    empty.Load("<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\"><eq:optionsets><eq:optionset optionsetid=\"1\" "
               "name=\"Bare\"><eq:option optionid=\"1\" deleted=\"1\"/></eq:optionset></eq:optionsets></eq:questionnaire>",
               2);
    FAIL() << "a set without options opened";
  } catch (const EOptionSetsError& error) {
    EXPECT_NE(std::string(error.what()).find("The custom type \"Bare\" does not have any options."), std::string::npos);
  }
}

TEST_F(OptionSets, BlankAndDuplicateOptionNamesKeepTheSelection) {
  const TXMLNode rating = model.SelectedSet();
  model.SelectOption(model.Options()[1]);
  // The edit itself raises no message. The names are checked when the user leaves the set or
  // saves, which is why the expected message is scripted just before SelectSet.
  model.EditOptionName("Low");
  prompt.ExpectMessageDlg("More than one option has the same name", mrOk);
  EXPECT_FALSE(model.SelectSet(model.Sets()[1]));
  // The refused change leaves "Rating" selected, with its second option still the target of the
  // next edit.
  EXPECT_TRUE(model.SelectedSet().IsSameNode(rating));
  model.EditOptionName("  ");
  prompt.ExpectMessageDlg("Options cannot have a blank name.", mrOk);
  EXPECT_FALSE(model.Save());
  EXPECT_TRUE(prompt.Done());
}

TEST_F(OptionSets, ChangedDefaultsAskHowOverridingQuestionsFollow) {
  struct TCase {
    TOverrideScoresChoice Choice;
    bool Accepted;
    const char* Question1Scores;  // the optionid=score pairs of question 1 afterwards
    const char* Question2Scores;
  } cases[] = {
      {TOverrideScoresChoice::Cancel, false, "1=4", ""},
      {TOverrideScoresChoice::ResetAll, true, "", ""},
      {TOverrideScoresChoice::KeepOverridden, true, "1=4", ""},
      {TOverrideScoresChoice::UntouchedQuestionsOnly, true, "1=4 2=10", ""},
  };
  for (const TCase& c : cases) {
    // A new model for each choice, since an accepted choice can change the questions and would
    // distort the next case.
    TQuestionnaireOptionSetsModel fresh;
    fresh.Load(Questionnaire, 2);
    fresh.OnAskOverride = [&] { return c.Choice; };
    fresh.SelectOption(fresh.Options()[1]);
    // Changes the default of "High" from 10 to 7.13. Question 1 overrides option 1 alone, so until
    // now it used 10 for "High".
    fresh.EditOptionScore(7.125);
    EXPECT_EQ(GetAttribute(fresh.Options()[1], "defaultscore"), "7.13");
    // The question about overrides comes when the set is left. Cancel keeps the set selected and
    // the questions as they were.
    EXPECT_EQ(fresh.SelectSet(fresh.Sets()[1]), c.Accepted);
    std::string scores[2];
    for (int q = 0; q < 2; ++q)
      for (const TXMLNode& score : fresh.Questionnaire().SelectNodes(
               ".//eq:question[@questionid='" + std::to_string(q + 1) + "']/eq:scores/eq:score"))
        scores[q] += (scores[q].empty() ? "" : " ") + score.GetAttribute("optionid") + "=" + score.GetAttribute("score");
    EXPECT_EQ(scores[0], c.Question1Scores) << static_cast<int>(c.Choice);
    EXPECT_EQ(scores[1], c.Question2Scores) << "a question without overrides is not asked about";
    // KeepOverridden leaves the question elements as they were, because missing entries take the
    // new default by themselves, so it does not count as a change.
    EXPECT_EQ(fresh.QuestionsChanged(), c.Choice == TOverrideScoresChoice::ResetAll ||
                                            c.Choice == TOverrideScoresChoice::UntouchedQuestionsOnly);
  }
}

TEST_F(OptionSets, SavingTwiceAfterOneDefaultChangeAsksTwiceAndAnUnusedChangeAsksNothing) {
  choice = TOverrideScoresChoice::KeepOverridden;
  model.SelectOption(model.Options()[0]);
  model.EditOptionScore(2);
  EXPECT_TRUE(model.Save());
  // Saving does not take the new default as the starting point, so the second save finds the same
  // difference and asks again.
  EXPECT_TRUE(model.Save());
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(model.SelectSet(model.Sets()[1]));
  EXPECT_EQ(asked, 3) << "the defaults stay changed until another set is selected";
  model.SelectOption(model.Options()[0]);
  // "Yes" goes from 1 to 5, but no eq:question uses this set, so leaving it asks nothing and the
  // count stays at 3.
  model.EditOptionScore(5);
  ASSERT_TRUE(model.SelectSet(model.Sets()[0])) << "only table cells use this set";
  EXPECT_EQ(asked, 3);
}

TEST_F(OptionSets, DeletingAUsedSetMakesItsQuestionsShortAnswersButNotTableCells) {
  // A set that questions use needs two confirmations. The second set below is used by a cell alone
  // and gets just the first.
  prompt.ExpectMessageDlg("Are you sure you want to delete the option set \"Rating\"?", mrOk)
      .ExpectMessageDlg("WARNING: Some questions within this survey are using this option set.", mrOk);
  ASSERT_TRUE(model.DeleteSet(model.Sets()[0]));
  EXPECT_EQ(Question("1").GetAttribute("type"), "smalltext");
  EXPECT_FALSE(Question("1").HasAttribute("optionsetid"));
  EXPECT_FALSE(Question("2").HasAttribute("form"));
  EXPECT_TRUE(model.QuestionsChanged());
  // Sets() leaves out the deleted set, so index 0 now means "Yes/No" in the lines below.
  EXPECT_EQ(model.Sets().size(), 1u);

  prompt.ExpectMessageDlg("Are you sure you want to delete the option set \"Yes/No\"?", mrOk);
  ASSERT_TRUE(model.DeleteSet(model.Sets()[0]));
  EXPECT_EQ(GetNodeText(model.Questionnaire(), ".//eq:cell/@optionsetid"), "2") << "cells keep their set";

  TQuestionnaireOptionSetsModel declined;
  prompt.Attach(declined);
  // Loaded from the untouched source, because the fixture's model has already lost both sets.
  declined.Load(Questionnaire, 2);
  prompt.ExpectMessageDlg("delete the option set", mrOk).ExpectMessageDlg("WARNING", mrCancel);
  EXPECT_FALSE(declined.DeleteSet(declined.Sets()[0]));
  // The source has no deleted attribute, so a count of 0 shows that the cancelled deletion marked
  // nothing.
  EXPECT_EQ(declined.Questionnaire().SelectNodes(".//*[@deleted]").Count(), 0);
  EXPECT_TRUE(prompt.Done());
}

TEST_F(OptionSets, NewSetsAndOptionsTakeTheNextIdentifiersAndNamesAreChecked) {
  const TXMLNode set = model.NewOptionSet();
  // The sets in use are 1 and 2, so the next id is 3. Option ids are counted within their own set,
  // so the first option of the new set gets 1 although "Rating" also has an option 1.
  EXPECT_EQ(set.GetAttribute("optionsetid"), "3");
  EXPECT_EQ(set.GetAttribute("name"), "New Option Set");
  const TXMLNode option = model.NewOption();
  EXPECT_EQ(option.GetAttribute("optionid"), "1");
  prompt.ExpectMessageDlg("This option set name is already in use.", mrOk).ExpectMessageDlg("Please enter a name", mrOk);
  // A refused name leaves the set as it is, so the same set can be tried again with the next name.
  EXPECT_FALSE(model.RenameSet(set, "Rating"));
  EXPECT_FALSE(model.RenameSet(set, " "));
  EXPECT_TRUE(model.RenameSet(set, "rating")) << "names compare exactly";
  // The new set is last of three at index 2, and moving it up puts it at index 1. The first set
  // has nowhere to go, so the last move returns false.
  EXPECT_TRUE(model.MoveSet(set, true));
  EXPECT_EQ(model.Sets()[1].GetAttribute("optionsetid"), "3");
  EXPECT_FALSE(model.MoveSet(model.Sets()[0], true));
}

TEST_F(OptionSets, TheLengthQuestionStartsAbove255CharactersAndTheResultsHaveBothForms) {
  model.SelectOption(model.Options()[0]);
  model.EditOptionName(std::string(251, 'a') + ",");  // 252 + "High" = 256
  prompt.ExpectMessageDlg("has a combined length that exceeds 255 characters", mrCancel);
  EXPECT_FALSE(model.Save());
  // 251 characters and the 4 of "High" make 255, which is still allowed, so this save asks
  // nothing.
  model.EditOptionName(std::string(251, 'a'));  // 255
  ASSERT_TRUE(model.Save());
  EXPECT_TRUE(prompt.Done());
  EXPECT_TRUE(model.Saved());
  EXPECT_FALSE(model.Modified());
  // The starting scores are working data of the model and must not reach the saved text.
  EXPECT_EQ(model.OptionSetsXML().find("originalscore"), std::string::npos);
  // Searching backwards from position 0 can match nowhere but at the start, so this checks that
  // the text begins with the option sets element.
  EXPECT_EQ(model.OptionSetsXML().rfind("<eq:optionsets", 0), 0u);
  EXPECT_EQ(LoadQuestionnaireXML(model.QuestionnaireXML()).NodeName(), "eq:questionnaire");
}

}  // namespace

namespace {

// The spell check visits every set's name and then its options' names; corrections are written
// back and a cancel stops where it is.
TEST_F(OptionSets, SpellingVisitsSetsAndTheirOptionsAndTakesTheCorrections) {
  std::vector<std::string> seen;
  // The callback gets each name by reference and corrects it in place. Returning true goes on to
  // the next name, and false ends the check and makes CheckSpelling return false.
  EXPECT_TRUE(model.CheckSpelling([&](std::string& text) {
    seen.push_back(text);
    if (text == "Hihg" || text == "High") text = "Highest";
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"Rating", "Low", "High", "Yes/No", "Yes"}));
  EXPECT_EQ(GetNodeText(model.Questionnaire(), "eq:optionsets/eq:optionset[1]/eq:option[2]/@name"), "Highest");
  EXPECT_TRUE(model.Modified());
  seen.clear();
  // Stopping at "Low" means the names after it are not visited, so "Highest" does not appear in
  // the list.
  EXPECT_FALSE(model.CheckSpelling([&](std::string& text) {
    seen.push_back(text);
    return text != "Low";
  }));
  EXPECT_EQ(seen, (std::vector<std::string>{"Rating", "Low"}));
}

}  // namespace
