/*
 * Pairs a frame that holds a merged tree grid of parties and attendees with the dialog that hosts
 * it. Both take the update object by non-const reference, so the caller owns it and must keep it
 * alive while the dialog is in use; the contract window passes in one object and sends its
 * contents when OnSave runs. The frame owns its manager and keeps a table that ties grid items to
 * data objects.
 */
#pragma once
// "Manage Attendees (Multiple Contracts)": the parties and attendees of the selected contracts
// in one merged grid; each command changes every contract's own parties at once. The module
// frame's OnSave sends the update object as OK closes the dialog.

#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractsAttendeeManager.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLabel;
class TAction;
class TActionList;

class TFrameQVContractsAttendeeManager : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractsAttendeeManager(QWidget* parent = nullptr);
  ~TFrameQVContractsAttendeeManager() override;

  void LoadContracts(TQVUpdateContractListAttendees& update);
  // Dereferences the owned manager without a check, so it may be called only while FManager is
  // set.
  TContractsAttendeeManager& Manager() const { return *FManager; }
  void FillGrid();
  void UpdateActions();
  TQVContractParty* SelectedParty() const;
  TQVContractPartyAttendee* SelectedAttendee() const;
  std::vector<TQVContractPartyAttendee*> SelectedAttendees() const;
  void SelectObject(TQVDataObject* object);

  void ActionAddPartyExecute();
  void ActionAddAttendeeExecute();
  void ActionRenameExecute();
  void ActionRemoveExecute();
  void ActionOwnerExecute();
  void ActionRoleExecute(const std::string& roleId);

  QLabel* LabelTitle;
  QLabel* LabelDescriptionTitle;
  QTreeWidget* Grid;
  TActionList* ActionList;
  TAction* ActionAddParty;
  TAction* ActionAddAttendee;
  TAction* ActionRename;
  TAction* ActionAccess;
  TAction* ActionOwner;
  TAction* ActionRemove;
  QMenu* MenuAccess;

private:
  void BuildRoleMenu();
  TQVDataObject* ObjectOf(QTreeWidgetItem* item) const;
  void RefreshRow(QTreeWidgetItem* item);
  std::string RoleName(TQVContractPartyAttendee& attendee) const;
  void ShowMessages(const std::string& caption, const std::string& text, const std::vector<std::string>& messages);

  std::unique_ptr<TContractsAttendeeManager> FManager;
  // Plain pointers that own neither side: a pair is good only while both its grid item and its
  // data object exist, so a rebuild of the grid has to replace the pairs too.
  std::vector<std::pair<QTreeWidgetItem*, TQVDataObject*>> FRows;
  std::vector<TAction*> FRoleActions;
  bool FFilling = false;
};

class TFormQVContractsAttendeeManager : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractsAttendeeManager(QWidget* owner = nullptr);
  ~TFormQVContractsAttendeeManager() override;

  bool Execute(TQVUpdateContractListAttendees& update);
  void Open(TQVUpdateContractListAttendees& update);

  TFrameQVContractsAttendeeManager* Frame;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelp;
};
