#pragma once
// The "Parties and Attendees *" tab: the contract's parties and attendees in a two-level grid,
// edited directly in the working copy (add parties and attendees through the company picker,
// rename, remove, access roles, owner). Every command asks the banner first, so a locked area
// refuses with the state's message.

#include <functional>
#include <memory>

#include "client/contracts/ui/IContractPropertiesTab.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QMenu;
class QTreeWidget;
class TAction;
class TActionList;
class TContractAttendeesEditor;
class TContractAttendeesGridHelper;
class TFrameQVContractPropertiesLocked;
class IContractAttendeeRights;
class TQVPermissionRole;

class TFrameQVContractPropertiesAttendees : public TQuarnelFrame, public IContractPropertiesTab {
  Q_OBJECT

public:
  explicit TFrameQVContractPropertiesAttendees(QWidget* parent = nullptr);
  ~TFrameQVContractPropertiesAttendees() override;

  void LoadContract(const TContractPropertiesTabLoad& load) override;
  void SaveToContract() override {}
  bool ValidateTab(bool raiseErrors) override;
  QWidget* TabWidget() override { return this; }

  void ActionAddPartyExecute();
  void ActionAddAttendeeExecute();
  void ActionRenameExecute();
  void ActionRemoveExecute();
  void ActionOwnerExecute();
  void RoleChosen(TQVPermissionRole& role);
  void UpdateActions();

  TContractAttendeesEditor& Editor() const { return *FEditor; }
  TContractAttendeesGridHelper& GridHelper() const { return *FHelper; }

  // The rights the commands ask about; by default the viewed subdomain's permission cache.
  // Tests put their own in place before the first load.
  std::function<std::unique_ptr<IContractAttendeeRights>()> CreateRights;
  // Whether the main window shows a child subdomain (no first owner then).
  std::function<bool()> ChildSubdomainViewed;

  TFrameQVContractPropertiesLocked* FrameLocked;
  QTreeWidget* Grid;
  QMenu* MenuAccess;
  TActionList* ActionList;
  TAction* ActionAddParty;
  TAction* ActionAddAttendee;
  TAction* ActionRename;
  TAction* ActionAccess;
  TAction* ActionOwner;
  TAction* ActionRemove;
  TAction* ActionHelp;

private:
  void Run(const std::function<void()>& command);
  void BuildRoleMenu();
  void EnsureEditor();

  TQVContract* FContract = nullptr;
  std::unique_ptr<IContractAttendeeRights> FRights;
  std::unique_ptr<TContractAttendeesEditor> FEditor;
  std::unique_ptr<TContractAttendeesGridHelper> FHelper;
};
