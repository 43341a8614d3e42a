/*
 * Fills a two-level tree from a contract's parties and attendees and finds the way back from a row
 * to its object. Each row stores a bare pointer, from which texts, order, selection and refreshing
 * are worked out, so the objects must outlive their rows. Load builds everything: AddParty adds a
 * party row with its attendee rows, then Sort orders both levels through CompareRows. The second
 * class replaces only the lookup and the access text; as FindRow is virtual, selecting and the
 * other lookups follow it.
 */
#include "client/contracts/ui/UnitContractAttendeesGridHelper.h"

#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "client/contracts/UnitContractAttendeesEditing.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Lies in the range Qt leaves to applications, so the pointer does not collide with the text or
// icon of the same column.
constexpr int AttendeeRowObjectRole = Qt::UserRole + 1;

std::string TrAttendeeGrid(const char* literal) { return Translate(SContractAttendeesNamespace, literal); }
QString QAttendeeGrid(const std::string& text) { return QString::fromStdString(text); }

// A row that sorts by the helper's order.
class TAttendeeGridRow : public QTreeWidgetItem {
public:
  explicit TAttendeeGridRow(TContractAttendeesGridHelper& helper) : FHelper(helper) {}
  bool operator<(const QTreeWidgetItem& other) const override {
    // Qt hands over const rows while CompareRows takes plain pointers; the casts rely on the
    // comparison changing neither row.
    return FHelper.CompareRows(const_cast<TAttendeeGridRow*>(this), const_cast<QTreeWidgetItem*>(&other)) < 0;
  }

private:
  // A reference, so the helper must live as long as its rows can still be sorted.
  TContractAttendeesGridHelper& FHelper;
};

}  // namespace

TContractAttendeesGridHelper::TContractAttendeesGridHelper(QTreeWidget& grid, TContractAttendeesEditor& editor)
    : FGrid(grid), FEditor(editor) {}

// Casts back to TQVDataObject, the very type SetRowObject stored, as a trip through void*
// requires; callers then narrow the result with dynamic_cast. A null row gives null.
TQVDataObject* TContractAttendeesGridHelper::GetRowObject(QTreeWidgetItem* row) {
  return row ? static_cast<TQVDataObject*>(row->data(0, AttendeeRowObjectRole).value<void*>()) : nullptr;
}

void TContractAttendeesGridHelper::SetRowObject(QTreeWidgetItem* row, TQVDataObject* object) {
  row->setData(0, AttendeeRowObjectRole, QVariant::fromValue(static_cast<void*>(object)));
}

// SetRowObject has to come before FillPartyRow, which reads the party back from the row and would
// leave the cells empty without it.
QTreeWidgetItem* TContractAttendeesGridHelper::AddPartyRow(TQVContractParty& party) {
  auto* row = new TAttendeeGridRow(*this);
  FGrid.addTopLevelItem(row);
  SetRowObject(row, &party);
  FillPartyRow(row);
  row->setExpanded(true);
  return row;
}

QTreeWidgetItem* TContractAttendeesGridHelper::AddAttendeeRow(TQVContractPartyAttendee& attendee, QTreeWidgetItem* partyRow) {
  auto* row = new TAttendeeGridRow(*this);
  partyRow->addChild(row);
  SetRowObject(row, &attendee);
  row->setIcon(colAttendeeIcon, FGrid.style()->standardIcon(QStyle::SP_DirHomeIcon));
  row->setText(colAttendeeName, QAttendeeGrid(attendee.GetFullName()));
  FillAccessCell(attendee, row);
  partyRow->setExpanded(true);
  return row;
}

// Compares addresses, a party row first and then its children, so a copy of a shown party or
// attendee is not found and gives null.
QTreeWidgetItem* TContractAttendeesGridHelper::FindRow(TQVDataObject& object) {
  for (int i = 0; i < FGrid.topLevelItemCount(); ++i) {
    QTreeWidgetItem* party = FGrid.topLevelItem(i);
    if (GetRowObject(party) == &object) return party;
    for (int k = 0; k < party->childCount(); ++k)
      if (GetRowObject(party->child(k)) == &object) return party->child(k);
  }
  return nullptr;
}

QTreeWidgetItem* TContractAttendeesGridHelper::FindPartyRow(TQVContractParty& party) { return FindRow(party); }
QTreeWidgetItem* TContractAttendeesGridHelper::FindAttendeeRow(TQVContractPartyAttendee& attendee) { return FindRow(attendee); }

void TContractAttendeesGridHelper::FillPartyRow(QTreeWidgetItem* row) {
  auto* party = dynamic_cast<TQVContractParty*>(GetRowObject(row));
  if (!party) return;
  // Only the text "0" means internal; any other value, an empty one included, shows as external.
  const bool internal = party->GetPermissionUserTypeID().GetText() == "0";
  row->setText(colLocation, QAttendeeGrid(TrAttendeeGrid(internal ? "_CArrayLocation|Internal" : "_CArrayLocation|External")));
  row->setIcon(colPartyIcon, FGrid.style()->standardIcon(QStyle::SP_DirIcon));
  row->setText(colPartyName, QAttendeeGrid(party->GetName().GetAsString()));
}

void TContractAttendeesGridHelper::FillAccessCell(TQVContractPartyAttendee& attendee, QTreeWidgetItem* row) {
  row->setText(colAccess, QAttendeeGrid(FEditor.AccessText(attendee)));
}

QTreeWidgetItem* TContractAttendeesGridHelper::AddParty(TQVContractParty& party) {
  QTreeWidgetItem* row = AddPartyRow(party);
  TQVContractPartyAttendeeList& attendees = party.GetAttendees();
  // Deleted attendees stay in the party's list but get no row.
  for (int i = 0; i < attendees.Count(); ++i)
    if (!attendees.GetItem(i).GetIsDeleted().GetAsBoolean()) AddAttendeeRow(attendees.GetItem(i), row);
  return row;
}

// Hangs one row under a party that is already shown, where AddParty builds a whole branch. A party
// without a row, such as a deleted one that Load left out, raises. Sort is not called here, so
// ordering the new row is up to the caller.
QTreeWidgetItem* TContractAttendeesGridHelper::AddAttendee(TQVContractParty& party, TQVContractPartyAttendee& attendee) {
  QTreeWidgetItem* partyRow = FindPartyRow(party);
  if (!partyRow) throw EQVContractError(TrAttendeeGrid(SErrorPartyNotInGrid));
  return AddAttendeeRow(attendee, partyRow);
}

// The object in the row decides which cells are rewritten. A null row, or one without an object,
// fails both casts and ends in the exception.
void TContractAttendeesGridHelper::RefreshRow(QTreeWidgetItem* row) {
  TQVDataObject* object = GetRowObject(row);
  if (dynamic_cast<TQVContractParty*>(object)) {
    FillPartyRow(row);
  } else if (auto* attendee = dynamic_cast<TQVContractPartyAttendee*>(object)) {
    row->setText(colAttendeeName, QAttendeeGrid(attendee->GetFullName()));
    FillAccessCell(*attendee, row);
  } else {
    throw EQVContractError(SUnknownDataObjectAtRow);
  }
}

void TContractAttendeesGridHelper::RefreshAllRows() {
  for (int i = 0; i < FGrid.topLevelItemCount(); ++i) {
    QTreeWidgetItem* party = FGrid.topLevelItem(i);
    RefreshRow(party);
    for (int k = 0; k < party->childCount(); ++k) RefreshRow(party->child(k));
  }
}

// An attendee row has no party of its own and is resolved through its parent row. The result is
// null for a null row and for a top-level row that holds no party.
TQVContractParty* TContractAttendeesGridHelper::PartyOfRow(QTreeWidgetItem* row) {
  if (!row) return nullptr;
  if (auto* party = dynamic_cast<TQVContractParty*>(GetRowObject(row))) return party;
  return row->parent() ? dynamic_cast<TQVContractParty*>(GetRowObject(row->parent())) : nullptr;
}

TQVContractParty* TContractAttendeesGridHelper::GetSelectedParty(bool raiseErrors) {
  const QList<QTreeWidgetItem*> selected = FGrid.selectedItems();
  // With several rows selected the first one Qt lists decides, whereas GetSelectedObject gives
  // null in that case.
  TQVContractParty* party = selected.isEmpty() ? nullptr : PartyOfRow(selected.front());
  if (!party && raiseErrors) throw EQVContractError(TrAttendeeGrid(SErrorNoPartySelected));
  return party;
}

TQVDataObject* TContractAttendeesGridHelper::GetSelectedObject() {
  const QList<QTreeWidgetItem*> selected = FGrid.selectedItems();
  return selected.size() == 1 ? GetRowObject(selected.front()) : nullptr;
}

// Hands the editor each row's party and, for an attendee row, the attendee; a party row passes
// null there. Rows whose party cannot be found compare as equal, so neither sorts before the
// other.
int TContractAttendeesGridHelper::CompareRows(QTreeWidgetItem* a, QTreeWidgetItem* b) {
  if (a == b) return 0;
  TQVContractParty* partyA = PartyOfRow(a);
  TQVContractParty* partyB = PartyOfRow(b);
  if (!partyA || !partyB) return 0;
  return TContractAttendeesEditor::CompareRows(*partyA, dynamic_cast<TQVContractPartyAttendee*>(GetRowObject(a)), *partyB,
                                               dynamic_cast<TQVContractPartyAttendee*>(GetRowObject(b)));
}

// The column is only there because sortItems asks for one: TAttendeeGridRow ignores it and
// compares whole rows.
void TContractAttendeesGridHelper::Sort() { FGrid.sortItems(colTreeView, Qt::AscendingOrder); }

void TContractAttendeesGridHelper::Load(TQVContractParties& parties) {
  FParties = &parties;
  // Deletes the old rows, so row pointers obtained before a Load must not be used after it.
  FGrid.clear();
  TQVContractPartyList& list = parties.GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) AddParty(list.GetItem(i));
  Sort();
}

void TContractAttendeesGridHelper::SelectObject(TQVDataObject& object) {
  // An object without a row leaves the present selection as it was.
  if (QTreeWidgetItem* row = FindRow(object)) {
    FGrid.clearSelection();
    FGrid.setCurrentItem(row);
    row->setSelected(true);
  }
}

// The object is a party or an attendee, so one cast is null and its branch is skipped. Comparing
// ids lets a record from another contract find the row already shown for the same company or user.
// The first match from the top wins: a user shown under two parties is found under the upper one.
QTreeWidgetItem* TContractListAttendeesGridHelper::FindRow(TQVDataObject& object) {
  auto* party = dynamic_cast<TQVContractParty*>(&object);
  auto* attendee = dynamic_cast<TQVContractPartyAttendee*>(&object);
  for (int i = 0; i < FGrid.topLevelItemCount(); ++i) {
    QTreeWidgetItem* partyRow = FGrid.topLevelItem(i);
    if (party)
      if (auto* shown = dynamic_cast<TQVContractParty*>(GetRowObject(partyRow));
          shown && shown->GetCompanyID().GetAsString() == party->GetCompanyID().GetAsString())
        return partyRow;
    if (attendee)
      for (int k = 0; k < partyRow->childCount(); ++k)
        if (auto* shown = dynamic_cast<TQVContractPartyAttendee*>(GetRowObject(partyRow->child(k)));
            shown && shown->GetUserID().GetAsString() == attendee->GetUserID().GetAsString())
          return partyRow->child(k);
  }
  return nullptr;
}

void TContractListAttendeesGridHelper::FillAccessCell(TQVContractPartyAttendee& attendee, QTreeWidgetItem* row) {
  row->setText(colAccess, QAttendeeGrid(FEditor.AccessText(attendee, true)));
}
