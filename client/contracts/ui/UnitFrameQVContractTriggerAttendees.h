#pragma once
// Whom a contract trigger addresses: attendee groups of the contract and, for e-mail triggers,
// individual contract attendees and added addresses. Writes into the dialog's copy.

#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitContractTriggerEditing.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QCheckBox;
class QLabel;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TAction;
class TActionList;

// The rows of the Individual Attendees list.
class TListViewHelperContractTriggerAttendees {
public:
  void Fill(QTreeWidget& list, TQVContractTrigger& trigger, TQVContract& contract);
  void Redraw(QTreeWidget& list);
  std::vector<std::unique_ptr<TListItemHelperContractTriggerAttendee>>& Items() { return FItems; }

private:
  std::vector<std::unique_ptr<TListItemHelperContractTriggerAttendee>> FItems;
};

class TFrameQVContractTriggerAttendees : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractTriggerAttendees(QWidget* parent = nullptr);

  // Raises SUnknownTriggerClass for a field-change trigger.
  void Load(TQVContractTrigger& trigger, TQVContract& contract);
  void Save();
  void SetCaption(const std::string& text);
  void AddRecipient();
  void RemoveRecipient();
  // A click on the row's state image.
  void ToggleItem(int row);
  void UpdateActions();
  TListItemHelperContractTriggerAttendee* SelectedItem();
  TListViewHelperContractTriggerAttendees& ListHelper() { return FHelper; }

  QLabel* LabelCaption;
  QTabWidget* PageControl;
  QWidget* TabSheetGroups;
  QWidget* TabSheetIndividuals;
  QCheckBox* CheckBoxOwner;
  QCheckBox* CheckBoxAll;
  QCheckBox* CheckBoxInternal;
  QCheckBox* CheckBoxExternal;
  QTreeWidget* ListViewAttendees;
  TActionList* ActionList;
  TAction* ActionAddRecipient;
  TAction* ActionRemoveRecipient;

private:
  void SaveGroups();
  void SaveIndividuals();
  void FillList();

  TQVContractTrigger* FTrigger = nullptr;
  TQVContract* FContract = nullptr;
  TListViewHelperContractTriggerAttendees FHelper;
  int FActivePage = 0;
  bool FFilling = false;
};
