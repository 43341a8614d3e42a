#pragma once
// "Award Management": a wizard over the form's own copy of a project, with the pages Details,
// Summary, Attachments and Notes, reached with Next and Back or through the page tree.

#include <memory>
#include <string>

#include "client/projects/UnitQVProject.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class TAction;
class TActionList;
class TButton;
class TFramePageControlTreeView;
class TFrameQVAwardAttachments;
class TFrameQVAwardDetails;
class TFrameQVAwardNotes;
class TFrameQVAwardSummary;
class TPageControl;
class TTabSheet;
class TTreeNode;

class TFormQVAwardManagement : public TQuarnelForm {
  Q_OBJECT

public:
  static constexpr int HelpContexts[4] = {4103, 4102, 4104, 4106};

  explicit TFormQVAwardManagement(QWidget* owner = nullptr);
  ~TFormQVAwardManagement() override;

  // Works on a copy of the project (an empty one for nullptr); true when closed with Finish.
  bool Execute(TQVProject* project);
  TQVProject* GetProject() const { return FProject.get(); }
  void UploadAttachmentFiles();

  // The first page shown without running modally (Execute does this first).
  void ShowFirstPage();
  void GoToPage(int index);
  void LoadActivePage();
  void SaveActivePage();
  void ValidateActivePage();
  void EnableActionLists();
  void ActionFinishExecute();
  void ActionHelpExecute();

  TPageControl* PageControl;
  TTabSheet* TabSheetDetails;
  TTabSheet* TabSheetSummary;
  TTabSheet* TabSheetAttachments;
  TTabSheet* TabSheetNotes;
  TFrameQVAwardDetails* FrameAwardDetails;
  TFrameQVAwardSummary* FrameAwardSummary;
  TFrameQVAwardAttachments* FrameAwardAttachments;
  TFrameQVAwardNotes* FrameAwardNotes;
  TFramePageControlTreeView* FrameTreeView;
  TActionList* ActionList;
  TAction* ActionCancel;
  TAction* ActionHelp;
  TAction* ActionFinish;
  TAction* ActionBack;
  TAction* ActionNext;

private:
  void PageChanging(QObject* sender, bool& allowChange);

  std::unique_ptr<TQVProject> FProject;
  TTreeNode* FTreeTarget = nullptr;
};
