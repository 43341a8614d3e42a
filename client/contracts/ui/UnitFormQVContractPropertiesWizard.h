#pragma once
// "Contract Properties": the one dialog in which a contract is created or edited. Seven tabs on
// a page control whose tabs are hidden, with the page tree standing for them and Back, Next and
// Finish running it like a wizard. The dialog edits a private working copy and sends nothing:
// after OK its caller uploads the pending files (UploadPendingFiles) and sends GetContract().
// Cancel discards the copy, so the caller's contract stays as it was.

#include <array>
#include <memory>
#include <string>

#include "client/contracts/ui/IContractPropertiesTab.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QLabel;
class TAction;
class TActionList;
class TFramePageControlTreeView;
class TFrameQVContractPropertiesAttendees;
class TFrameQVContractPropertiesFields;
class TFrameQVContractPropertiesGeneral;
class TFrameQVContractPropertiesLocked;
class TFrameQVContractPropertiesNotes;
class TFrameQVContractPropertiesTriggers;
class TPageControl;
class TQVContract;
class TQVContractType;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;
class TTabSheet;
class TTreeNode;

inline constexpr const char* SCaptionContractProperties = "Contract Properties";
inline constexpr const char* SPromptDuplicateTriggers =
    "_CPromptDuplicateTriggers|You have modified one or more date fields that are associated with triggers that have "
    "executed.  Would you like the triggers to execute again based on the newly specified time?";

// The tabs in page order.
enum TContractPropertiesPage : int {
  cppGeneral = 0,
  cppAttendees = 1,
  cppFields = 2,
  cppTriggers = 3,
  cppDocuments = 4,
  cppAttachments = 5,
  cppNotes = 6,
};
inline constexpr int ContractPropertiesPageCount = 7;

// The contract's "Triggers" frame with the banner of its area, under the tab protocol.
class TFrameQVContractPropertiesTriggersTab : public TQuarnelFrame, public IContractPropertiesTab {
  Q_OBJECT

public:
  explicit TFrameQVContractPropertiesTriggersTab(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  void LoadContract(const TContractPropertiesTabLoad& load) override;
  void SaveToContract() override;
  bool ValidateTab(bool raiseErrors) override;
  QWidget* TabWidget() override { return this; }

  TFrameQVContractPropertiesLocked* FrameLocked;
  TFrameQVContractPropertiesTriggers* FrameTriggers;
};

class TFormQVContractPropertiesWizard : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractPropertiesWizard(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormQVContractPropertiesWizard() override;

  // Copies the contract (none: a new one), loads every tab and runs modally; true on OK.
  bool Execute(TQVContract* contract, TQVContractTypes& contractTypes, TQVSchemaFieldDefinitions& fieldDefinitions);
  // Execute's steps before the dialog shows.
  void Prepare(TQVContract* contract, TQVContractTypes& contractTypes, TQVSchemaFieldDefinitions& fieldDefinitions);
  // The working copy (owned by the dialog).
  TQVContract& GetContract() const { return *FContract; }
  void UploadPendingFiles();

  void ActionNextExecute();
  void ActionBackExecute();
  void ActionFinishExecute();
  void ActionHelpExecute();
  // Moves to the page through the page tree, as a click on its node does.
  void SelectPageInTree(int index);

  int ActivePageIndex() const;
  bool Locked() const { return FLocked; }
  bool Loading() const { return FLoading; }
  IContractPropertiesTab& Tab(int index) const { return *FTabs[index]; }
  TTabSheet* Sheet(int index) const { return FSheets[index]; }
  // Whether the page tree shows the page as complete (its validation passes).
  bool PageComplete(int index);
  static bool PageRequired(int index) { return index == cppGeneral || index == cppAttendees || index == cppFields; }

  TPageControl* PageControl;
  TFramePageControlTreeView* FrameTreeView;
  TFrameQVContractPropertiesGeneral* FrameGeneral = nullptr;
  TFrameQVContractPropertiesAttendees* FrameAttendees = nullptr;
  TFrameQVContractPropertiesFields* FrameFields = nullptr;
  TFrameQVContractPropertiesTriggersTab* FrameTriggers = nullptr;
  IContractPropertiesTab* FrameDocuments = nullptr;
  IContractPropertiesTab* FrameAttachments = nullptr;
  TFrameQVContractPropertiesNotes* FrameNotes = nullptr;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionFinish;
  TAction* ActionCancel;
  TAction* ActionHelp;

private:
  void AddTab(int index, const char* sheetName, const char* caption, IContractPropertiesTab* tab);
  TContractPropertiesTabLoad LoadArguments(int index) const;
  void LoadTab(int index);
  void ReloadFields(bool locked);
  void SetActive(int index);
  void UpdateNavigation();
  void PageChanging(bool& allowChange);
  void PageChanged();
  void ContractTypeChanged(TQVContractType* type);
  // Asks whether executed triggers of changed date fields should run again; false stops Finish.
  void RescheduleTriggers();

  TFrameBrowserFactory FBrowserFactory;
  TQVContract* FSource = nullptr;
  std::unique_ptr<TQVContract> FContract;
  TQVContractTypes* FContractTypes = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  std::array<IContractPropertiesTab*, ContractPropertiesPageCount> FTabs{};
  std::array<TTabSheet*, ContractPropertiesPageCount> FSheets{};
  TTreeNode* FTreeTarget = nullptr;
  bool FLocked = true;
  bool FLoading = false;
};
