#pragma once
// What the grid does for one edit of a search grid's cell, without an editor: the before-edit
// check, the accept, then the cell and the after-edit. False when either refuses.

#include <string>

#include "platform/ui/UnitNextGrid.h"

inline bool EditSearchGridCell(TNextGrid* grid, int column, int row, std::string value) {
  bool accept = true;
  grid->OnBeforeEdit(grid, column, row, accept);
  if (!accept) return false;
  grid->OnEditAccept(grid, column, row, value, accept);
  if (!accept) return false;
  grid->SetCell(column, row, value);
  grid->OnAfterEdit(grid, column, row);
  return true;
}
