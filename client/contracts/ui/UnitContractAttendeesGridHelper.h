#pragma once
// The two-level grid of a contract's parties and their attendees: a row per party not deleted,
// under it a row per attendee not deleted, in the order internal before external, by party name,
// the owner first. Each row carries its data object. The multi-contract attendee manager uses
// the variant that finds rows by company and user instead of by object.

#include <functional>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;
class TContractAttendeesEditor;
class TQVContractParties;
class TQVContractParty;
class TQVContractPartyAttendee;
class TQVDataObject;

class TContractAttendeesGridHelper {
public:
  enum TColumn { colTreeView = 0, colLocation, colPartyIcon, colPartyName, colAttendeeIcon, colAttendeeName, colAccess, colCount };

  TContractAttendeesGridHelper(QTreeWidget& grid, TContractAttendeesEditor& editor);
  virtual ~TContractAttendeesGridHelper() = default;

  virtual QTreeWidgetItem* AddPartyRow(TQVContractParty& party);
  virtual QTreeWidgetItem* AddAttendeeRow(TQVContractPartyAttendee& attendee, QTreeWidgetItem* partyRow);
  virtual QTreeWidgetItem* FindRow(TQVDataObject& object);
  virtual void SetRowObject(QTreeWidgetItem* row, TQVDataObject* object);
  virtual void FillPartyRow(QTreeWidgetItem* row);
  virtual void FillAccessCell(TQVContractPartyAttendee& attendee, QTreeWidgetItem* row);
  virtual QTreeWidgetItem* AddParty(TQVContractParty& party);
  virtual QTreeWidgetItem* AddAttendee(TQVContractParty& party, TQVContractPartyAttendee& attendee);
  virtual QTreeWidgetItem* FindPartyRow(TQVContractParty& party);
  virtual QTreeWidgetItem* FindAttendeeRow(TQVContractPartyAttendee& attendee);
  virtual void RefreshRow(QTreeWidgetItem* row);
  virtual void RefreshAllRows();
  // The selected row's party (an attendee row's parent party); raises without a selection when
  // asked, else null.
  virtual TQVContractParty* GetSelectedParty(bool raiseErrors);
  // The selected row's object when exactly one row is selected.
  virtual TQVDataObject* GetSelectedObject();
  virtual TQVDataObject* GetRowObject(QTreeWidgetItem* row);
  virtual void Sort();

  // Clears the grid and shows the parties not deleted, sorted.
  void Load(TQVContractParties& parties);
  // Selects the object's row alone.
  void SelectObject(TQVDataObject& object);

  QTreeWidget& Grid() const { return FGrid; }
  // Row order: negative when a comes first.
  int CompareRows(QTreeWidgetItem* a, QTreeWidgetItem* b);

protected:
  TQVContractParty* PartyOfRow(QTreeWidgetItem* row);
  QTreeWidget& FGrid;
  TContractAttendeesEditor& FEditor;
  TQVContractParties* FParties = nullptr;
};

// Rows matched by key: a party row by companyid, an attendee row by userid; an attendee without
// a role shows no access text.
class TContractListAttendeesGridHelper : public TContractAttendeesGridHelper {
public:
  using TContractAttendeesGridHelper::TContractAttendeesGridHelper;
  QTreeWidgetItem* FindRow(TQVDataObject& object) override;
  void FillAccessCell(TQVContractPartyAttendee& attendee, QTreeWidgetItem* row) override;
};
