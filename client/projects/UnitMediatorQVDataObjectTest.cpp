/*
 * Keeps a selection of a project's lots and moves lots through the clipboard. The selection and
 * the cut marks are plain pointers to the project's lots, so Paste and RefreshFromServer clear
 * both before lots can be freed. Cut takes nothing out of the project: it copies the selection and
 * raises FCutPending, and Paste does the removing. Paste finds the cut lots by number, since the
 * objects it gets from the clipboard are new ones with other addresses.
 */
#include "client/projects/UnitMediatorQVDataObjectTest.h"

#include <algorithm>

#include "client/core/UnitQVDataObjectRequests.h"
#include "client/projects/UnitQVLot.h"
#include "client/projects/UnitQVProject.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

TMediatorQVDataObjectTest::TMediatorQVDataObjectTest(TQVProject& project, IQVClipboard& clipboard)
    : FProject(&project), FClipboard(std::make_unique<TQVDataObjectClipboard>(clipboard)) {}

TMediatorQVDataObjectTest::~TMediatorQVDataObjectTest() = default;

TQVLotList& TMediatorQVDataObjectTest::Lots() const { return FProject->GetLots().GetList(); }

void TMediatorQVDataObjectTest::SelectLot(TQVLot& lot) {
  // A lot held twice would also be copied twice, so a repeat is ignored.
  if (!IsSelected(lot)) FSelection.push_back(&lot);
}

void TMediatorQVDataObjectTest::UnselectLot(TQVLot& lot) {
  FSelection.erase(std::remove(FSelection.begin(), FSelection.end(), &lot), FSelection.end());
}

bool TMediatorQVDataObjectTest::IsSelected(const TQVLot& lot) const {
  return std::find(FSelection.begin(), FSelection.end(), &lot) != FSelection.end();
}

bool TMediatorQVDataObjectTest::AllSelectedCanOpen() const {
  // all_of is true for an empty range, so an empty selection has to be answered first.
  if (FSelection.empty()) return false;
  return std::all_of(FSelection.begin(), FSelection.end(), [](TQVLot* lot) { return lot->GetCanOpen().GetAsBoolean(); });
}

void TMediatorQVDataObjectTest::SetSelectionCanOpen(bool canOpen) {
  for (TQVLot* lot : FSelection) lot->GetCanOpen().SetAsBoolean(canOpen);
}

void TMediatorQVDataObjectTest::SetLotNumber(TQVLot& lot, const std::string& text) {
  int number = 0;
  // Refused before the lot is touched: " 12 " becomes 12, while "12a" raises with the text as it
  // was typed.
  if (!TryStrToInt(Trim(text), number)) throw EConvertError("'" + text + "' is not a valid integer value");
  lot.GetLotID().SetAsInteger(number);
}

void TMediatorQVDataObjectTest::CopySelection() {
  TQVClipboardData data;
  for (TQVLot* lot : FSelection) data.Add(lot);
  FClipboard->Copy(data);
}

void TMediatorQVDataObjectTest::Copy() {
  CopySelection();
  FCutPending = false;
  FCut.clear();
}

void TMediatorQVDataObjectTest::Cut() {
  CopySelection();
  FCutPending = true;
  FCut.assign(FSelection.begin(), FSelection.end());
}

bool TMediatorQVDataObjectTest::IsMarkedCut(const TQVLot& lot) const {
  return std::find(FCut.begin(), FCut.end(), &lot) != FCut.end();
}

void TMediatorQVDataObjectTest::Paste() {
  const bool cut = FCutPending && FClipboard->IsOwnData();
  TQVClipboardData data;
  FClipboard->Paste(data);
  std::vector<std::unique_ptr<TQVDataObject>> pasted;
  for (int i = 0; i < data.Count(); ++i)
    if (&data.GetItemClass(i) == &TQVLot::ClassInfo) pasted.push_back(data.CreateObject(i));
  // Lots may be freed below: nothing may point at them any more.
  FSelection.clear();
  FCut.clear();
  TQVLots& lots = FProject->GetLots();
  TQVLotList& list = lots.GetList();
  if (cut) {
    for (const auto& object : pasted) {
      // Numbers stay as they are until RenumberLots runs at the end. With lots 1 to 4 and 2 and 3
      // cut, lot 3 is still found as 3 after lot 2 has gone.
      const std::string number = static_cast<TQVLot&>(*object).GetLotID().GetText();
      for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i).GetLotID().GetText() == number) {
          // The list shrinks here; leaving the loop at once removes one lot for each pasted one
          // and keeps i from running on over shifted items.
          list.Remove(list.GetItem(i));
          break;
        }
    }
  }
  const std::string projectId = FProject->GetInternalEventID().GetText();
  for (const auto& object : pasted) {
    // Made in the lot list's own element, so that the list holds it where it stands.
    std::unique_ptr<TQVLot> lot = TQVLot::CreateNewChild(lots);
    lot->Replace(*object);
    TQVLot& added = list.GetItem(list.Add(std::move(lot)));
    // The new lot must not keep the id of the lot it was copied from. Its project id becomes this
    // project's, or 0 when that is no integer.
    added.GetInternalLotID().Clear();
    added.GetInternalEventID().SetAsInteger(StrToIntDef(projectId, 0));
  }
  RenumberLots();
  // A cut is used up by one paste; pasting again adds copies.
  FCutPending = false;
}

void TMediatorQVDataObjectTest::ClearClipboard() {
  FClipboard->ClearClipboard();
  FCutPending = false;
  FCut.clear();
}

bool TMediatorQVDataObjectTest::HasClipboardData() { return FClipboard->HasData(); }

void TMediatorQVDataObjectTest::RefreshFromServer(TQuarnelServer& server) {
  FSelection.clear();
  FCut.clear();
  RequestDataObject(server, *FProject);
}

void TMediatorQVDataObjectTest::RenumberLots() {
  TQVLotList& list = Lots();
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i).GetLotID().SetAsInteger(i + 1);
}
