#pragma once
// The project wizard's page sequence without widgets: the first page and caption of each mode,
// the pages Next and Back skip, the step captions and the states of the Next and Back buttons.

#include <string>

inline constexpr int PageStart = 0;
inline constexpr int PageEventSetup = 1;
inline constexpr int PageProjectFields = 2;
inline constexpr int PageEventClassification = 3;
inline constexpr int PageEventSettings = 4;
inline constexpr int PageLotsAndItems = 5;
inline constexpr int PageDutchLotsAndItems = 6;
inline constexpr int PageAttendees = 7;
inline constexpr int PageTimeline = 8;
inline constexpr int EventSetupPageCount = 9;

inline constexpr const char* SFormCaptionCreate = "_CFormCaptionCreate|Create New Project Wizard -- Step %d";
inline constexpr const char* SFormCaptionEdit = "_CFormCaptionEdit|Project Properties --  Step %d";
inline constexpr const char* SFormCaptionEventAttendees = "_CFormCaptionEventAttendees|Project Attendee Setup";
inline constexpr const char* SFormCaptionDutchLotsAndItems =
    "_CFormCaptionDutchLotsAndItems|Dutch Lots and Items Setup";
inline constexpr const char* SFormCaptionLotsAndItems = "_CFormCaptionLotsAndItems|Lots and Items Setup";
inline constexpr const char* SFormCaptionTimeline = "_CFormCaptionTimeline|Project Timeline Setup";
inline constexpr const char* SFormCaptionProjectFields = "_CFormCaptionProjectFields|Project Fields Setup";
inline constexpr const char* SNextButtonCaptionFinish = "_CNextButtonCaptionFinish|Finish";
inline constexpr const char* SNextButtonCaptionNext = "_CNextButtonCaptionNext|Next >";

// What the sequence depends on besides the active page.
struct TEventSetupNavigationState {
  unsigned char Mode = 0;
  int EventType = 0;
  bool HasProjectFields = false;
  bool HasWorkflow = false;  // CheckBoxHasWorkflow is checked
  bool Changed = false;
  bool LiveEventModified = false;
};

class TEventSetupNavigation {
public:
  explicit TEventSetupNavigation(const TEventSetupNavigationState& state) : FState(state) {}

  // The page a mode opens on.
  int FirstPage() const;
  // The caption Execute sets for single-page modes (translated); empty for modes 0 and 1.
  std::string ModeCaption() const;
  // The step number of the page in modes 0 and 1; 0 in the other modes.
  int StepNumber(int page) const;
  // The form caption while the page is active: the step caption in modes 0 and 1, else empty.
  std::string StepCaption(int page) const;
  // The page one step away in the direction, the hidden pages skipped.
  int StepPage(int page, bool forward) const;
  // Next finishes on this page.
  bool IsFinishPage(int page) const;
  std::string NextCaption(int page) const;
  bool NextEnabled(int page) const;
  bool BackEnabled(int page) const;

private:
  bool Creating() const { return FState.Mode == 0; }
  bool Stepped() const { return FState.Mode == 0 || FState.Mode == 1; }
  TEventSetupNavigationState FState;
};
