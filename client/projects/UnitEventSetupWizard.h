#pragma once
// What the project wizard's frame does between its pages, without widgets: the start of
// Execute (lock, first page, creator's role, the other-site warning), Next and Back with the
// page hooks, the type switch on leaving the setup page, the finish sequence and the close
// prompt. The window holds one of these and gives it its page hooks.

#include <functional>
#include <string>

#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitEventSetupNavigation.h"

// The pages' own work; a hook not set does nothing (pages of later issues).
struct TEventSetupPageHooks {
  // Fills the page that became active.
  std::function<void(int page)> Enter;
  // Stores the page into the document and runs its checks; false keeps the user on the page.
  std::function<bool(int page, bool forward)> Validate;
  // The type chosen on the setup page (ComboBoxEventType's code).
  std::function<int()> ChosenEventType;
  std::function<bool()> HasWorkflow;
  std::function<bool()> HasProjectFields;
};

class TEventSetupWizard {
public:
  explicit TEventSetupWizard(TEventSetupDocument& document) : FDocument(document) {}

  TEventSetupPageHooks Hooks;

  // Execute before the form shows; false when it must not show (lock refused, the other-site
  // warning declined). Raises the creator-role message.
  bool Start(unsigned char mode, bool administratorView);
  // The page change handler (also what FormShow runs): caption and the entry hook, which never
  // counts as an edit.
  void PageChanged();
  // Next: true when the wizard finished and the form closes with OK.
  bool Next();
  void Back();
  // A cancel: true when the form may close.
  bool ConfirmClose();

  TEventSetupNavigation Navigation() const;
  std::string Caption() const { return FCaption; }
  int ActivePage() const { return FActivePage; }
  unsigned char Mode() const { return FMode; }
  bool Creating() const { return FCreating; }
  bool ReadOnly() const { return FReadOnly; }
  bool Changed() const { return FChanged; }
  void SetChanged(bool value = true) { FChanged = value; }
  bool CompetitorDisplayChanged() const { return FCompetitorDisplayChanged; }
  void SetCompetitorDisplayChanged() { FChanged = FCompetitorDisplayChanged = true; }
  bool Closing() const { return FClosing; }
  void SetClosing() { FClosing = true; }
  TEventSetupDocument& Document() { return FDocument; }

private:
  void StepPage(bool forward);

  TEventSetupDocument& FDocument;
  unsigned char FMode = 0;
  bool FCreating = false;
  bool FReadOnly = false;
  bool FChanged = false;
  bool FCompetitorDisplayChanged = false;
  bool FClosing = false;
  int FActivePage = PageStart;
  std::string FCaption;
};
