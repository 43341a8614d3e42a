#pragma once
// What a user sees of the shown page and the navigation tree as lists, for walks that visit
// everything there is instead of a known road: every link and button of the main page, every row
// of the tree. Read only; clicks go through TUser as always.

#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"

namespace user_driver {

// A link or button the main page shows, by the text a user reads on it (or its value, title or
// alt text, as TUser::ClickPage finds it).
struct TPageControl {
  std::string Text;
  // "link" or "button".
  std::string Kind;
  bool Enabled = true;
  // The reason the page gives for a control it offers disabled (its tool tip), if any.
  std::string Reason;
};

// The links and buttons the main page shows now, each text once, in the order of the page; waits
// until the page has finished loading. None while no page is shown (a view of lists in its place).
std::vector<TPageControl> ShownPageControls(TUser& user, TWhere where = TWhere::current());

// Which document the main page shows: the same text until the page is loaded again (a refresh gives
// a new one even where the new page reads as the old), so that a click that reloaded it is told
// from one that did nothing. Empty while no page is shown (a view of lists in its place).
std::string ShownPageIdentity(TUser& user, TWhere where = TWhere::current());

// The rendered text of the page ShownPageControls reads; empty while no page is shown.
std::string ShownPageText(TUser& user, TWhere where = TWhere::current());

// The rows the navigation tree shows now (expanded ones included), top to bottom, by their text.
std::vector<std::string> ShownTreeRows(TUser& user, TWhere where = TWhere::current());

}  // namespace user_driver
