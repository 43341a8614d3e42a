#pragma once
// The data-object test's model: the lots of a project, the lots the user selected, and cutting,
// copying and pasting lots through the program's data-object clipboard. A cut counts only while
// the clipboard still holds what this program instance put there; anything else pastes as a copy.

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVClipboard.h"
#include "client/core/UnitQVMediator.h"

class TQVLot;
class TQVLotList;
class TQVProject;
class TQuarnelServer;

class TMediatorQVDataObjectTest : public TQVMediator {
public:
  // Neither the project nor the clipboard is owned.
  TMediatorQVDataObjectTest(TQVProject& project, IQVClipboard& clipboard);
  ~TMediatorQVDataObjectTest() override;
  std::string_view ClassName() const override { return "TMediatorQVDataObjectTest"; }

  TQVProject& Project() const { return *FProject; }
  TQVLotList& Lots() const;

  void SelectLot(TQVLot& lot);
  void UnselectLot(TQVLot& lot);
  void ClearSelection() { FSelection.clear(); }
  bool HasSelection() const { return !FSelection.empty(); }
  bool IsSelected(const TQVLot& lot) const;
  const std::vector<TQVLot*>& Selection() const { return FSelection; }
  // True with a selection whose every lot can open.
  bool AllSelectedCanOpen() const;
  void SetSelectionCanOpen(bool canOpen);
  // A row's caption edited: the lot number as a whole number (other text is refused).
  void SetLotNumber(TQVLot& lot, const std::string& text);

  void Copy();
  void Cut();
  // Pastes the clipboard's lots as new lots of the project, all renumbered; after a cut of this
  // instance the cut lots (by number) give way first. The selection is cleared: lots may be gone.
  void Paste();
  void ClearClipboard();
  bool HasClipboardData();
  bool CutPending() const { return FCutPending; }
  // The rows shown as cut: the selection at the last cut.
  bool IsMarkedCut(const TQVLot& lot) const;

  // The project as the service has it now; the selection is cleared.
  void RefreshFromServer(TQuarnelServer& server);
  // lotid 1, 2, 3... in list order.
  void RenumberLots();

private:
  void CopySelection();

  TQVProject* FProject;
  std::vector<TQVLot*> FSelection;
  std::vector<const TQVLot*> FCut;
  std::unique_ptr<TQVDataObjectClipboard> FClipboard;
  bool FCutPending = false;
};
