/*
 * Works out the wizard's first, next and previous page, its captions and step numbers, and whether
 * Next and Back are enabled. The methods compute each answer from FState and the page passed in
 * and remember nothing between calls. StepPage and StepNumber encode the same hidden-page rules
 * separately, so change both together or the numbers will no longer match the pages reached.
 */
#include "client/projects/UnitEventSetupNavigation.h"

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Text(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

}  // namespace

int TEventSetupNavigation::FirstPage() const {
  // The mask drops bit 0x80, so 0x83 selects the same page as 3.
  switch (FState.Mode & 0x7F) {
    case 0: return PageStart;
    case 1: return PageEventSetup;
    case 2: return PageAttendees;
    case 3: return FState.EventType == EventTypeDutch ? PageDutchLotsAndItems : PageLotsAndItems;
    case 4: return PageTimeline;
    case 5: return PageProjectFields;
    default: return PageStart;
  }
}

std::string TEventSetupNavigation::ModeCaption() const {
  switch (FState.Mode & 0x7F) {
    case 2: return Text(SFormCaptionEventAttendees);
    case 3:
      return Text(FState.EventType == EventTypeDutch ? SFormCaptionDutchLotsAndItems : SFormCaptionLotsAndItems);
    case 4: return Text(SFormCaptionTimeline);
    case 5: return Text(SFormCaptionProjectFields);
    default: return {};
  }
}

int TEventSetupNavigation::StepNumber(int page) const {
  if (!Stepped()) return 0;
  // With no hidden page before it, page 2 is step 3 when creating and step 2 otherwise.
  int step = page + (Creating() ? 1 : 0);
  const auto skip = [&](int hidden, bool when) {
    if (when && hidden < page) --step;
  };
  skip(PageLotsAndItems, FState.EventType == EventTypeNoLiveEvent);
  skip(PageProjectFields, !FState.HasProjectFields);
  skip(PageLotsAndItems, FState.EventType == EventTypeDutch);
  skip(PageDutchLotsAndItems, FState.EventType != EventTypeDutch);
  return step;
}

std::string TEventSetupNavigation::StepCaption(int page) const {
  if (!Stepped()) return {};
  return Format(Text(Creating() ? SFormCaptionCreate : SFormCaptionEdit), {StepNumber(page)});
}

int TEventSetupNavigation::StepPage(int page, bool forward) const {
  const int delta = forward ? 1 : -1;
  page += delta;
  if (Stepped() && FState.EventType == EventTypeNoLiveEvent &&
      (page == PageLotsAndItems || page == PageDutchLotsAndItems)) {
    page += delta;
    // Going back, both steps are taken here, because the next test rejects only the Dutch page for
    // this event type.
    if (!forward) page += delta;
  }
  if ((FState.EventType != EventTypeDutch && page == PageDutchLotsAndItems) ||
      (FState.EventType == EventTypeDutch && page == PageLotsAndItems))
    page += delta;
  // Tested after the lots skips, so a skip that lands here is also carried on.
  if (page == PageProjectFields && !FState.HasProjectFields) page += delta;
  if (page < 0) return 0;
  if (page >= EventSetupPageCount) return EventSetupPageCount - 1;
  return page;
}

bool TEventSetupNavigation::IsFinishPage(int page) const {
  return page == PageTimeline || FState.Mode >= 2 ||
         (FState.EventType == EventTypeNoLiveEvent && page == PageAttendees) ||
         (FState.HasWorkflow && page == PageAttendees);
}

std::string TEventSetupNavigation::NextCaption(int page) const {
  return Text(IsFinishPage(page) ? SNextButtonCaptionFinish : SNextButtonCaptionNext);
}

bool TEventSetupNavigation::NextEnabled(int page) const {
  const bool finish = IsFinishPage(page);
  // On this page LiveEventModified alone does not enable Finish.
  if (page == PageLotsAndItems) return !finish || FState.Changed;
  return !finish || FState.Changed || FState.LiveEventModified;
}

bool TEventSetupNavigation::BackEnabled(int page) const {
  // Mode 1 stops at page 1, mode 0 at page 0; other modes have no Back.
  return (FState.Mode == 1 && page > 1) || (FState.Mode == 0 && page > 0);
}
