#pragma once
// A user's clicks in a search grid: a click on a cell opens its drop-down, a click on a line of
// the list takes it. Programs that include it link Qt6::Test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/shell/ui/UnitFrameSearchGrid.h"
#include "platform/ui/UnitNextGrid.h"
#include "tests/platform/ui/RealInputSupport.h"

// Clicks the cell and, when its list opens, the line (the first line when line is empty).
// Returns the lines the list showed (none when it did not open); lineChosen tells whether the
// line was there and clicked.
inline std::vector<std::string> ChooseInSearchGridCell(TFrameSearchGrid& frame, int column, int row,
                                                       const std::string& line, bool& lineChosen) {
  lineChosen = false;
  TNextGrid* grid = frame.Grid;
  real_input::ClickCell(grid, grid->IndexOf(column, row));
  if (!real_input::WaitFor([] { return real_input::OpenDropDownList() != nullptr; }, 3000)) {
    const QRect rect = grid->visualRect(grid->IndexOf(column, row));
    ADD_FAILURE() << "no list: visible " << grid->isVisible() << " viewport " << grid->viewport()->width() << "x"
                  << grid->viewport()->height() << " cell " << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                  << rect.height() << " editing " << grid->IsEditing() << " current col " << grid->SelectedColumn() << " editor "
                  << (grid->InplaceEditor() ? grid->InplaceEditor()->metaObject()->className() : "none") << " popup "
                  << (QApplication::activePopupWidget() ? QApplication::activePopupWidget()->metaObject()->className() : "none");
    return {};
  }
  const std::vector<std::string> lines = real_input::OpenDropDownLines();
  const std::string chosen = line.empty() && !lines.empty() ? lines.front() : line;
  lineChosen = real_input::ChooseInOpenDropDown(QString::fromStdString(chosen));
  if (lineChosen) real_input::WaitFor([grid] { return !grid->IsEditing(); }, 3000);
  return lines;
}
