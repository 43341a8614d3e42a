#pragma once
// "Contract Administration": working copies of the caller's contract field definitions, contract
// types and approval rules, edited on their pages and sent back as one qn:contractadministration
// update; after a save the caller's copies take the result. The pages are the contract fields,
// the contract types and the approvals, each shown to a user holding its right, and the clause
// library page that the contract document windows install.

#include <functional>
#include <memory>
#include <string>

#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QPushButton;
class QTabWidget;
class QWidget;
class TFrameQVContractAdministrationApprovals;
class TFrameQVContractAdministrationContractTypes;
class TFrameQVContractAdministrationFields;

inline constexpr const char* SPromptSaveChanges = "_CPromptSaveChanges|Would you like to save your changes?";
inline constexpr const char* SInvalidTabsheet = "Invalid tabsheet";
// Change the approval rules; the contract types and fields.
inline constexpr int PermissionContractApprovalRules = 311;
inline constexpr int PermissionContractAdministrationTypes = 306;
// Use contract documents: the clause library page shows the library, else that it is not available.
inline constexpr int PermissionContractClauseLibraryPage = 308;

// The "Clause &Library" page: its frame comes from the contract document windows, which live
// above this module and install themselves at start-up. Nothing installed: no such page.
struct TContractClauseLibraryPage {
  // The frame filling parent: the library when available, else the page saying it is not.
  std::function<QWidget*(QWidget* parent, bool available)> Create;
  // Fills a frame Create made, the first time its page is shown.
  std::function<void(QWidget* frame, TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* definitions)> Fill;
  // The help topic of the frame.
  std::function<int(QWidget* frame)> HelpContext;
};
void SetContractClauseLibraryPage(TContractClauseLibraryPage page);
const TContractClauseLibraryPage& GetContractClauseLibraryPage();

class TFormQVContractAdministration : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractAdministration(QWidget* owner = nullptr);
  ~TFormQVContractAdministration() override;

  // Working copies as the service holds them now, the visible pages, then the window, modally.
  void Execute(TQVSchemaFieldDefinitions& definitions, TQVContractTypes& contractTypes, TQVContractApprovalRules& rules);
  // Prepares the window without showing it.
  void Open(TQVSchemaFieldDefinitions& definitions, TQVContractTypes& contractTypes, TQVContractApprovalRules& rules);
  // Sends the three working copies in one update and gives the caller's copies the result.
  void Save();
  void ActionFinishExecute();
  void ActionCancelExecute();
  // Fills the newly active page once.
  void PageControlChange();

  // Whether the signed-in user may see a page's work; by default the permission cache.
  std::function<bool(int permission)> HasPermission;

  QTabWidget* PageControl;
  QWidget* TabSheetFields;
  QWidget* TabSheetContractTypes;
  QWidget* TabSheetApprovals;
  QWidget* TabSheetClauseLibrary;
  // The frame on the clause library page, made when the window opens; null without one.
  QWidget* FrameClauseLibrary = nullptr;
  TFrameQVContractAdministrationFields* FrameFields;
  TFrameQVContractAdministrationContractTypes* FrameContractTypes;
  TFrameQVContractAdministrationApprovals* FrameApprovals;
  // Whether any page reports changes.
  bool Modified() const;
  QPushButton* ButtonFinish;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;
  QPushButton* ButtonBack;

  TQVSchemaFieldDefinitions& WorkingFieldDefinitions() { return *FFieldDefinitions; }
  TQVContractTypes& WorkingContractTypes() { return *FContractTypes; }
  TQVContractApprovalRules& WorkingApprovalRules() { return *FApprovalRules; }

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  TQVSchemaFieldDefinitions* FCallerFieldDefinitions = nullptr;
  TQVContractTypes* FCallerContractTypes = nullptr;
  TQVContractApprovalRules* FCallerApprovalRules = nullptr;
  std::unique_ptr<TQVSchemaFieldDefinitions> FFieldDefinitions;
  std::unique_ptr<TQVContractTypes> FContractTypes;
  std::unique_ptr<TQVContractApprovalRules> FApprovalRules;
  bool FFieldsLoaded = false;
  bool FContractTypesLoaded = false;
  bool FApprovalsLoaded = false;
  bool FClauseLibraryLoaded = false;
};

// The window over the caller's collections.
void ExecuteContractAdministration(TQVSchemaFieldDefinitions& definitions, TQVContractTypes& contractTypes,
                                   TQVContractApprovalRules& rules);
