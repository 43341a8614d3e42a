#pragma once
// The main window's contract tab. For now it carries the module's "Contract Administration..."
// command over the subdomain's contract field definitions, contract types and approval rules,
// which it loads when the tab is first shown; the folder tree, grid and search come with their
// own windows.

#include <functional>
#include <memory>

#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitModuleFrames.h"

class QToolBar;
class TAction;
class TActionList;

class TFrameContractManagement : public TFrameQVContractManagement {
  Q_OBJECT

public:
  explicit TFrameContractManagement(QWidget* parent = nullptr);
  ~TFrameContractManagement() override;

  void ShowDashboard() override;
  // Opens contract administration over the frame's collections.
  void ActionContractAdministrationExecute();
  void UpdateActions();

  // Whether the signed-in user holds a permission; by default the permission cache.
  std::function<bool(int permission)> HasPermission;
  // The administration window; tests replace it.
  std::function<void(TQVSchemaFieldDefinitions&, TQVContractTypes&, TQVContractApprovalRules&)> OpenAdministration;

  QToolBar* ToolBar;
  TActionList* ActionList;
  TAction* ActionContractAdministration;

  TQVSchemaFieldDefinitions& FieldDefinitions() { return *FFieldDefinitions; }
  TQVContractTypes& ContractTypes() { return *FContractTypes; }
  TQVContractApprovalRules& ApprovalRules() { return *FApprovalRules; }

private:
  std::unique_ptr<TQVSchemaFieldDefinitions> FFieldDefinitions;
  std::unique_ptr<TQVContractTypes> FContractTypes;
  std::unique_ptr<TQVContractApprovalRules> FApprovalRules;
  bool FLoaded = false;
};

// Puts the tab's frame factory in place (the start-up hub calls it).
void InstallContractManagementFrame();
