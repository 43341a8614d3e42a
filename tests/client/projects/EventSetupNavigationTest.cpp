// The project wizard's page sequence per mode and type: the pages Next visits, the step
// captions, where Next finishes and when Next and Back are enabled.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitEventSetupNavigation.h"

namespace {

// Pages and Steps run side by side: entry n of Steps is the step number expected for entry n of
// Pages, so both lists must have the same length.
struct TSequenceCase {
  const char* Name;
  unsigned char Mode;
  int EventType;
  bool ProjectFields;
  bool Workflow;
  std::vector<int> Pages;  // first page, then each Next until Finish
  std::vector<int> Steps;  // the step number of each page
};

class EventSetupSequence : public ::testing::TestWithParam<TSequenceCase> {};

TEST_P(EventSetupSequence, NextVisitsThePagesAndBackReturns) {
  const TSequenceCase& c = GetParam();
  TEventSetupNavigationState state;
  state.Mode = c.Mode;
  state.EventType = c.EventType;
  state.HasProjectFields = c.ProjectFields;
  state.HasWorkflow = c.Workflow;
  const TEventSetupNavigation navigation(state);

  std::vector<int> pages{navigation.FirstPage()};
  // The limit of 12 stops a broken page order from looping for ever. The longest expected walk has
  // 8 pages, so a correct one is not cut short. In a single-page mode the first page already
  // finishes and the body does not run.
  while (!navigation.IsFinishPage(pages.back()) && pages.size() < 12)
    pages.push_back(navigation.StepPage(pages.back(), true));
  EXPECT_EQ(pages, c.Pages);

  std::vector<int> steps;
  for (int page : pages) steps.push_back(navigation.StepNumber(page));
  EXPECT_EQ(steps, c.Steps);

  // Back walks the same pages in reverse while it is enabled.
  std::vector<int> back{pages.back()};
  // The walk starts on the finish page and ends where Back is disabled, so the comparison below
  // also proves that Back is enabled on the later pages and disabled on the first.
  while (navigation.BackEnabled(back.back()) && back.size() < 12)
    back.push_back(navigation.StepPage(back.back(), false));
  const std::vector<int> reversed(pages.rbegin(), pages.rend());
  EXPECT_EQ(back, reversed);
}

// Mode 1 starts on page 1, project fields add page 2, type 9 takes page 6 in place of 5, type 4
// leaves out 5 and 8, and a workflow leaves out 8. Steps count visited pages, so page 7 is step 6
// in CreateReverse but 5 in CreateNoLiveEvent. The lambda makes Name the test's name, so it must
// be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Modes, EventSetupSequence,
    ::testing::Values(
        TSequenceCase{"CreateReverse", 0, 0, false, false, {0, 1, 3, 4, 5, 7, 8}, {1, 2, 3, 4, 5, 6, 7}},
        TSequenceCase{"CreateWithFields", 0, 0, true, false, {0, 1, 2, 3, 4, 5, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        TSequenceCase{"CreateNoLiveEvent", 0, 4, false, false, {0, 1, 3, 4, 7}, {1, 2, 3, 4, 5}},
        TSequenceCase{"CreateDutch", 0, 9, false, false, {0, 1, 3, 4, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7}},
        TSequenceCase{"CreateWorkflow", 0, 0, false, true, {0, 1, 3, 4, 5, 7}, {1, 2, 3, 4, 5, 6}},
        TSequenceCase{"EditReverse", 1, 0, false, false, {1, 3, 4, 5, 7, 8}, {1, 2, 3, 4, 5, 6}},
        TSequenceCase{"EditDutchWithFields", 1, 9, true, false, {1, 2, 3, 4, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7}},
        TSequenceCase{"EditNoLiveEvent", 1, 4, true, false, {1, 2, 3, 4, 7}, {1, 2, 3, 4, 5}},
        TSequenceCase{"Attendees", 2, 0, false, false, {7}, {0}},
        TSequenceCase{"Lots", 3, 0, false, false, {5}, {0}},
        TSequenceCase{"DutchLots", 3, 9, false, false, {6}, {0}},
        TSequenceCase{"Timeline", 4, 0, false, false, {8}, {0}},
        TSequenceCase{"ProjectFields", 5, 0, true, false, {2}, {0}}),
    [](const ::testing::TestParamInfo<TSequenceCase>& info) { return std::string(info.param.Name); });

// The step in a caption is the page's place in the walk, not its number: mode 0 with type 4 visits
// 0, 1, 3, 4, 7, so page 7 reads Step 5. The edit caption has two spaces after the dashes.
TEST(EventSetupNavigation, CaptionsPerMode) {
  struct TCase {
    unsigned char Mode;
    int EventType;
    int Page;
    const char* Caption;  // the step caption in modes 0 and 1, else Execute's caption
  } cases[] = {
      {0, 0, 0, "Create New Project Wizard -- Step 1"},
      {0, 4, 7, "Create New Project Wizard -- Step 5"},
      {1, 0, 4, "Project Properties --  Step 3"},
      {2, 0, 7, "Project Attendee Setup"},
      {3, 0, 5, "Lots and Items Setup"},
      {3, 9, 6, "Dutch Lots and Items Setup"},
      {4, 0, 8, "Project Timeline Setup"},
      {5, 0, 2, "Project Fields Setup"},
      {6, 0, 0, ""},
  };
  for (const TCase& c : cases) {
    TEventSetupNavigationState state;
    state.Mode = c.Mode;
    state.EventType = c.EventType;
    const TEventSetupNavigation navigation(state);
    const std::string caption = c.Mode <= 1 ? navigation.StepCaption(c.Page) : navigation.ModeCaption();
    // The cast prints the mode as a number; an unsigned char would be streamed as a character.
    EXPECT_EQ(caption, c.Caption) << int(c.Mode);
    if (c.Mode > 1) EXPECT_EQ(navigation.StepCaption(c.Page), "");
  }
}

// In these rows Next is enabled at once before the finish page, but on it needs Changed. Page 6
// also accepts LiveChanged alone, which page 5 does not.
TEST(EventSetupNavigation, NextAndBackStates) {
  struct TCase {
    unsigned char Mode;
    int Page;
    bool Changed;
    bool LiveChanged;
    const char* Next;
    bool NextEnabled;
    bool BackEnabled;
  } cases[] = {
      {0, 0, false, false, "Next >", true, false},
      {0, 1, false, false, "Next >", true, true},
      {0, 8, false, false, "Finish", false, true},
      {0, 8, true, false, "Finish", true, true},
      {1, 1, false, false, "Next >", true, false},
      {1, 3, false, false, "Next >", true, true},
      {3, 5, false, false, "Finish", false, false},
      {3, 5, false, true, "Finish", false, false},  // the lots page waits for its own edits
      {3, 5, true, false, "Finish", true, false},
      {3, 6, false, true, "Finish", true, false},
      {2, 7, false, false, "Finish", false, false},
      {4, 8, true, false, "Finish", true, false},
      {128, 0, false, false, "Finish", false, false},  // mode compared as a whole byte
  };
  for (const TCase& c : cases) {
    TEventSetupNavigationState state;
    state.Mode = c.Mode;
    state.Changed = c.Changed;
    state.LiveEventModified = c.LiveChanged;
    const TEventSetupNavigation navigation(state);
    EXPECT_EQ(navigation.NextCaption(c.Page), c.Next) << int(c.Mode) << "/" << c.Page;
    EXPECT_EQ(navigation.NextEnabled(c.Page), c.NextEnabled) << int(c.Mode) << "/" << c.Page;
    EXPECT_EQ(navigation.BackEnabled(c.Page), c.BackEnabled) << int(c.Mode) << "/" << c.Page;
  }
}

}  // namespace
