/*
 * Drives the project wizard from page to page on behalf of a window that supplies the page work as
 * hooks. Start takes the edit lock and picks the first page; Next and Back validate the active
 * page and go through StepPage, which ends in PageChanged. Navigation is rebuilt from the current
 * state for each decision, because the event type and the change flags can alter the page order.
 */
#include "client/projects/UnitEventSetupWizard.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/documents/UnitDocumentsPrompt.h"

bool TEventSetupWizard::Start(unsigned char mode, bool administratorView) {
  FClosing = false;
  FCreating = mode == 0;
  if (!FDocument.Loaded()) FDocument.LoadEventXML(EmptyEventXML);
  // 0 allows editing and 2 opens read-only; another result stops here, before mode, page and
  // caption are set.
  const int lock = FDocument.EditLock().Lock();
  if (lock == 0)
    FReadOnly = false;
  else if (lock == 2)
    FReadOnly = true;
  else
    return false;
  FMode = mode;
  // Needs FMode, so it comes after the assignment above.
  const TEventSetupNavigation navigation = Navigation();
  FActivePage = navigation.FirstPage();
  FCaption = navigation.ModeCaption();
  FChanged = false;
  FCompetitorDisplayChanged = false;
  if (FCreating && !administratorView) FDocument.GrantCreatorRole();
  return FDocument.ConfirmKZAStart();
}

TEventSetupNavigation TEventSetupWizard::Navigation() const {
  TEventSetupNavigationState state;
  state.Mode = FMode;
  state.EventType = FDocument.EventType();
  state.HasProjectFields = Hooks.HasProjectFields && Hooks.HasProjectFields();
  state.HasWorkflow = Hooks.HasWorkflow && Hooks.HasWorkflow();
  state.Changed = FChanged;
  state.LiveEventModified = FDocument.LiveEventModified();
  return TEventSetupNavigation(state);
}

void TEventSetupWizard::PageChanged() {
  const TEventSetupNavigation navigation = Navigation();
  if (FMode == 0 || FMode == 1) FCaption = navigation.StepCaption(FActivePage);
  // Filling a page's controls may set the change flags, so they are saved here and put back, also
  // when the hook throws.
  const bool changed = FChanged;
  const bool competitorDisplayChanged = FCompetitorDisplayChanged;
  try {
    if (Hooks.Enter) Hooks.Enter(FActivePage);
  } catch (...) {
    FChanged = changed;
    FCompetitorDisplayChanged = competitorDisplayChanged;
    throw;
  }
  FChanged = changed;
  FCompetitorDisplayChanged = competitorDisplayChanged;
}

// The live event is updated first, while FActivePage is still the page being left.
void TEventSetupWizard::StepPage(bool forward) {
  IEventSetupLiveEvent* live = FDocument.LiveEvent();
  if (forward && FActivePage == PageDutchLotsAndItems && live) live->ApplyToEventXML(FDocument.EventXML());
  if (forward && FActivePage == PageEventSettings && FDocument.EventType() == EventTypeDutch && live)
    live->SetInstantMessengerEnabled(GetAttribute(FDocument.EventXML(), "isinstantmessengerenabled") == "1");
  FActivePage = Navigation().StepPage(FActivePage, forward);
  PageChanged();
}

// False also means that the wizard merely moved on a page.
bool TEventSetupWizard::Next() {
  if (Hooks.Validate && !Hooks.Validate(FActivePage, true)) return false;
  if (FActivePage == PageEventSetup) {
    const int newType = Hooks.ChosenEventType ? Hooks.ChosenEventType() : FDocument.EventType();
    if (!FDocument.ApplySetupEventType(newType, FCreating)) return false;
  }
  // Asked after the type switch, since the navigation depends on the event type.
  if (!Navigation().IsFinishPage(FActivePage)) {
    StepPage(true);
    return false;
  }
  return FDocument.ConfirmFinish();
}

void TEventSetupWizard::Back() {
  if (Hooks.Validate && !Hooks.Validate(FActivePage, false)) return;
  StepPage(false);
}

bool TEventSetupWizard::ConfirmClose() {
  if (!FChanged && !FDocument.LiveEventModified()) return true;
  return DocumentsMessageDlg(Translate(EventSetupTextNamespace, SPromptBeforeClose), TMsgDlgType::mtConfirmation,
                             mbOKCancel) == mrOk;
}
