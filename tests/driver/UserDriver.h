#pragma once
// The user's driver of the road tests: the program used only as a user can use it.
//
// A road (TUserRoad) owns a throwaway folder with the user's XDG folders, a certificate made for
// the run, the stand-in service as its own process over HTTPS on a fresh store of the sample
// subdomain, and the demo user's saved connection to it (seeded as scripts/run seeds it).
//
// Each Session() is one run of the program, in a process of its own forked from the test: the
// program's real start-up (RunTarvixBrowser, the function main() runs) with the real Qt event
// loop and its idle pass on that process's main thread, the main window shown and the demo user
// signed in. The walk runs on a script thread meanwhile; every step is a short call into the main
// thread that finds what a user sees and posts input through the window system (mouse at the
// place of what is clicked, keys to the focused window), so a click that opens a modal dialog
// never blocks the script. When the walk ends the user leaves through File > Exit and the process
// ends. A second Session() is therefore a restart of the program that sees only what the stand-in
// and the user's folders kept: that is the "second session" of a road.
//
// A step waits as a user does: a query runs once the input posted before it has been delivered;
// a click waits (up to WaitMs) until what it clicks is shown and enabled, and a page link until
// the pages have finished loading. A step that cannot be done (nothing of that caption is shown,
// a wait runs out) fails the test at the walk's line, writes a screenshot of every visible window
// to the build folder (road-shots/) and ends the walk; the session's failures are reported by the
// test process. Input the program never took is named in the failure.
//
// Only what a user does and sees is offered; scripts/check-roads fails a road that goes below it.
// The offscreen platform serves (menus, popups, modal dialogs and the QtWebEngine pages all take
// the posted input there).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <sys/types.h>
#include <vector>

class QAbstractButton;
class QPoint;
class QRect;
class QWidget;

namespace user_driver {

using TWhere = std::source_location;

// The stand-in service as its own process over HTTPS, on a store in its folder.
class TStandIn {
public:
  // Folder holds the certificate, the store and the service's output.
  explicit TStandIn(std::string folder);
  ~TStandIn();
  TStandIn(const TStandIn&) = delete;
  TStandIn& operator=(const TStandIn&) = delete;

  // The first start takes a free port; a later one the same port, over the same store.
  void Start();
  void Stop();
  bool Running() const { return FPid > 0; }
  // "127.0.0.1:PORT", as a connection's server.
  std::string Host() const;
  const std::string& CertFile() const { return FCertFile; }
  // The recipients' mailbox: each message the program sent through the stand-in is delivered
  // there as a file of its own, 1.eml, 2.eml, ... in the order they were sent.
  const std::string& Mailbox() const { return FMailbox; }
  // The next request the running stand-in gets meets the fault, named as its --fault option
  // names them ("deep", "hugetext", "many", "wrong", "trickle", "cut", "500", ...), with its
  // value (0: the fault's default); told by a control request.
  void QueueFault(const std::string& fault, int value = 0);

private:
  std::string FFolder;
  std::string FCertFile;
  std::string FKeyFile;
  std::string FStore;
  std::string FMailbox;
  int FPort = 0;
  pid_t FPid = -1;
};

// What a user does and sees in one session. Only valid inside the walk given to Session().
// Captions are compared without "&" markers and surrounding blanks; a caption matches a control's
// text, accessible name or tooltip. Only what the topmost window a user can reach shows is
// considered: an open menu, else a modal dialog, else every other shown window.
class TUser {
public:
  // Default for waits, in milliseconds; generous, as a wait ends as soon as its condition holds.
  static constexpr int WaitMs = 30000;

  // --- Controls
  // Clicks a button, check box, radio button, tool button or tab by its caption.
  void Click(const std::string& caption, TWhere where = TWhere::current());
  void DoubleClick(const std::string& caption, TWhere where = TWhere::current());
  // Clicks into the edit (line edit, text box, spin box, editable combo) beside or below the
  // label of that text, selects what it holds and types text key by key.
  void TypeInto(const std::string& label, const std::string& text, TWhere where = TWhere::current());
  // Types a date or time into the date or time edit beside that label as a user does there: a click
  // into it, Home and the first section selected (a date edit takes no typing over all of its
  // text), then the text key by key, its separators moving on section by section.
  void TypeDate(const std::string& label, const std::string& text, TWhere where = TWhere::current());
  // Clicks into the edit beside that label (near its start) and waits until it has the focus, for
  // keys that follow (Up and Down step a date edit's section).
  void ClickInto(const std::string& label, TWhere where = TWhere::current());
  // Clicks into the one edit of the group box of that title (a memo framed by its caption), selects
  // what it holds and types text key by key ("\n" as Return).
  void TypeIntoBox(const std::string& group, const std::string& text, TWhere where = TWhere::current());
  // What the edit beside that label shows.
  std::string FieldText(const std::string& label, TWhere where = TWhere::current());
  bool IsChecked(const std::string& caption, TWhere where = TWhere::current());
  bool IsEnabled(const std::string& caption, TWhere where = TWhere::current());
  // Whether a button, tool button or tab of that caption is shown now (one the window shows only
  // when it lacks room, such as a tab bar's scroll arrows).
  bool ControlShown(const std::string& caption);
  // Opens the drop-down beside that label by a click and picks the item of that text by a click.
  void Choose(const std::string& label, const std::string& item, TWhere where = TWhere::current());

  // The same for the drop-down to the right of the button of that caption (a radio button or check
  // box that names the list beside it).
  void ChooseBeside(const std::string& caption, const std::string& item, TWhere where = TWhere::current());

  // --- Menus
  // Opens a menu by a click on its caption in a menu bar or a tool bar, then each following item
  // by a click in the popup that opened; the last item is clicked.
  void ChooseMenu(const std::vector<std::string>& path, TWhere where = TWhere::current());
  // Opens the menu of that caption by a click and returns its shown items (separators left out);
  // the menu is then closed with Escape.
  struct TShownItem {
    std::string Caption;
    bool Enabled = true;
  };
  std::vector<TShownItem> MenuItems(const std::string& menu, TWhere where = TWhere::current());
  // The items of the popup menu shown now (empty when none is shown).
  std::vector<TShownItem> OpenMenuItems();
  // A tool bar command that does not fit its window: a click on the tool bar's ">>" button, then
  // on the command in the menu that opens (or on the tool bar, where it widens instead).
  void ChooseOverflowCommand(const std::string& caption, TWhere where = TWhere::current());
  // Clicks the item of that caption in the popup menu shown now.
  void ChooseOpenMenuItem(const std::string& item, TWhere where = TWhere::current());

  // --- Trees, lists and grids (rows found by the text of any of their shown cells)
  void ClickRow(const std::string& caption, TWhere where = TWhere::current());
  void DoubleClickRow(const std::string& caption, TWhere where = TWhere::current());
  void RightClickRow(const std::string& caption, TWhere where = TWhere::current());
  // Expands a tree row by a click on its arrow and waits until its children are shown.
  void ExpandRow(const std::string& caption, TWhere where = TWhere::current());
  // Clicks the check box the row shows in that column, on its check rectangle.
  void ClickRowCheck(const std::string& caption, int column = 0, TWhere where = TWhere::current());
  bool RowShown(const std::string& caption);
  // How many rows show that caption in one of their cells, in every view shown (a row counts once).
  int RowsShowing(const std::string& caption, TWhere where = TWhere::current());
  // Whether the row is shown highlighted (selected).
  bool RowHighlighted(const std::string& caption, TWhere where = TWhere::current());
  // Whether the check box the row shows in that column is checked.
  bool RowChecked(const std::string& caption, int column = 0, TWhere where = TWhere::current());
  // Clicks the cell of a grid (table) at its row and column (0-based, as shown).
  void ClickCell(int row, int column, TWhere where = TWhere::current());
  std::string CellText(int row, int column, TWhere where = TWhere::current());
  // The same for the cell in that column of the row found by its caption (as ClickRow finds it).
  void ClickCell(const std::string& rowCaption, int column, TWhere where = TWhere::current());
  std::string CellText(const std::string& rowCaption, int column, TWhere where = TWhere::current());
  // Drawn tables (a grid that paints its cells and tells them to assistive technology as a
  // table): the cell in the row whose row header shows rowCaption and the column whose column
  // header shows columnCaption; with part, the picture of that name drawn in the cell (the caption
  // it stands under, such as "Access"), clicked in its middle.
  void ClickTableCell(const std::string& rowCaption, const std::string& columnCaption, const std::string& part = {},
                      TWhere where = TWhere::current());
  // What that cell, or that picture in it, shows in words.
  std::string TableCellText(const std::string& rowCaption, const std::string& columnCaption,
                            const std::string& part = {}, TWhere where = TWhere::current());
  // Clicks the column header of that caption of a shown list or grid (the occurrence-th of that
  // caption, from 0, where several columns show it).
  void ClickHeader(const std::string& caption, int occurrence = 0, TWhere where = TWhere::current());
  // Clicks the column header of that caption with the right mouse button (its context menu).
  void RightClickHeader(const std::string& caption, TWhere where = TWhere::current());
  // Clicks the cell in that column of the row found by its caption, waits until the cell's editor
  // is open there (a grid may open it a moment after the click), selects what it holds and types
  // text key by key; the user's next key (Tab, Return) ends the edit.
  void TypeIntoCell(const std::string& rowCaption, int column, const std::string& text, TWhere where = TWhere::current());
  // Picks an item in the open drop-down list (a combo box's popup) by a click.
  void ChooseListItem(const std::string& item, TWhere where = TWhere::current());

  // --- Keys
  // A key or shortcut in QKeySequence's portable form: "Return", "Ctrl+S", "Alt+F4", "Down".
  void Press(const std::string& keys, TWhere where = TWhere::current());
  // Text typed key by key into what has the focus.
  void Type(const std::string& text, TWhere where = TWhere::current());

  // --- Pages in the embedded browsers (the main window's central page, its navigation panel, a
  // dialog's page)
  // Clicks a link, button or clickable element whose text (or value, title, alt) is that text,
  // by a mouse click at its place in the browser view; the main page is searched first.
  void ClickPage(const std::string& text, TWhere where = TWhere::current());
  // Clicks into the writing area of the shown page a user writes in (an editor's page in design
  // mode, or a rich-text editor's body) near its start, and waits until it has the keyboard focus.
  void ClickIntoPageEditor(TWhere where = TWhere::current());
  // The same as ClickPage in the page shown in the docked or floating panel of that caption
  // ("ItemBids") only, where the main page shows the same text.
  void ClickPanelPage(const std::string& panel, const std::string& text, TWhere where = TWhere::current());
  // The main page's rendered text.
  std::string PageText(TWhere where = TWhere::current());
  // The rendered text of the page shown in the docked panel of that caption ("Navigation").
  std::string PanelPageText(const std::string& panel, TWhere where = TWhere::current());
  // The width and height, in CSS pixels, in which the main page is shown.
  std::pair<int, int> PageViewSize(TWhere where = TWhere::current());
  // The table headers of the shown pages that their page does not show whole: cut by their cell
  // or lying past the right edge of the page's view, as a user sees "Star Pric" for "Start Price".
  std::vector<std::string> CutPageHeaders(TWhere where = TWhere::current());
  // The natural width and height of the page's images whose address contains part.
  std::vector<std::pair<int, int>> PageImageSizes(const std::string& part, TWhere where = TWhere::current());

  // --- Seeing and waiting
  // Until a shown page's rendered text contains the text.
  void WaitForPageText(const std::string& text, int ms = WaitMs, TWhere where = TWhere::current());
  // Until the field that has the focus in a shown page shows the text, as a user sees what they
  // typed before going on: keys reach the page later than the program's own controls.
  void WaitForPageFieldText(const std::string& text, int ms = WaitMs, TWhere where = TWhere::current());
  // Until the check box or radio button of a shown page that the text labels is shown checked,
  // as a user sees their choice taken before going on: clicks reach the page later than the
  // program's own controls.
  void WaitForPageChecked(const std::string& label, int ms = WaitMs, TWhere where = TWhere::current());
  // A window whose caption contains the text.
  void WaitForWindow(const std::string& caption, int ms = WaitMs, TWhere where = TWhere::current());
  void WaitForWindowGone(const std::string& caption, int ms = WaitMs, TWhere where = TWhere::current());
  // Any text shown in a window: captions, labels, buttons, edits, rows, cells, tabs.
  void WaitForText(const std::string& text, int ms = WaitMs, TWhere where = TWhere::current());
  void WaitForTextGone(const std::string& text, int ms = WaitMs, TWhere where = TWhere::current());
  void WaitForRow(const std::string& caption, int ms = WaitMs, TWhere where = TWhere::current());
  // Until the cell in that column of the row found by its caption shows the text, as a user sees a
  // row redrawn once the program has done what a click in it started.
  void WaitForCellText(const std::string& rowCaption, int column, const std::string& text, int ms = WaitMs,
                       TWhere where = TWhere::current());
  void WaitForStatusText(const std::string& text, int ms = WaitMs, TWhere where = TWhere::current());
  std::vector<std::string> WindowCaptions();
  std::string StatusText();
  // Closes the shown window whose caption contains the text as its title bar's close button does:
  // the window system asks the window to close.
  void CloseWindow(const std::string& caption, TWhere where = TWhere::current());

  // --- What the program did, for the tests of a program at rest (not something a user reads)
  struct TRestFigures {
    uint64_t IdlePasses = 0;   // idle passes run so far
    int64_t RequestsSent = 0;  // requests sent to any server so far
    double CpuSeconds = 0;     // the program's own CPU time (user and system) so far
  };
  TRestFigures RestFigures();
  // True when the text is shown in a window now.
  bool TextShown(const std::string& text);
  // The captions of the column headers of the lists and grids shown now, in the order shown.
  std::vector<std::string> ColumnCaptions();
  // The whole of the first text shown in a window that contains part ("" when none does): a
  // message's full wording, as the user reads it, of which the road knows a part.
  std::string ShownTextContaining(const std::string& part);

  // A screenshot of every visible window, named after the test and label, in road-shots/.
  void Screenshot(const std::string& label);
  // Fails the walk at where with the message (and a screenshot); never returns.
  [[noreturn]] void Fail(const std::string& message, TWhere where);

  // Leaves the program through File > Exit and waits until it has ended. Session() does it after
  // the walk when the walk did not.
  void Exit(TWhere where = TWhere::current());
  bool ProgramEnded() const;
  // The desktop ends the program, as a logout or `kill` does: the signal to the program, then a
  // wait until it has ended. Needs the fixture's EndsOnTerminationSignals.
  void EndBySignal(int signal, TWhere where = TWhere::current());

  // The program goes down where it stands, as a crash or a power cut takes it: nothing is closed,
  // saved or given back on the way (the service keeps what the program held, such as an edit
  // lock). The walk ends there; the next Session() is the restart after the crash.
  [[noreturn]] void Crash(TWhere where = TWhere::current());

  // --- For the censuses (tests/driver/WindowCensus.h), which list what a shown window holds before
  // acting on it through the input below: runs look on the main thread once the input posted before
  // it has been delivered, and raises what look raised. A look reads; it never acts.
  void LookAtShown(const std::function<void()>& look);

  class TImpl;
  explicit TUser(TImpl& impl) : FImpl(impl) {}

private:
  TImpl& FImpl;
};

// A road's fixture: folder, stand-in and saved connection; sessions of the program.
class TUserRoad : public ::testing::Test {
protected:
  static constexpr const char* ConnectionName = "Local stand-in";

  void SetUp() override;
  void TearDown() override;

  // Set before SetUp (in the fixture's constructor): the connection keeps no password, so each
  // session signs in by typing it into the prompt the program shows.
  bool KeepsPassword = true;
  // The program ends on SIGTERM and SIGINT as it does outside the tests (EndBySignal); off, the
  // driver's own clean-up ends a session that hangs without it.
  bool EndsOnTerminationSignals = false;
  // Set before SetUp: the program ends an answer that stalls (under 10 bytes a second) after that
  // many seconds instead of 60 (0: the program's own limit).
  int StallSeconds = 0;

  // One run of the program with the user signed in (the connection's page shown); walk does the
  // rest. A walk may stop and start the stand-in (StandIn()) as the service going away and coming
  // back; the next session finds it running. Skipped when the test has failed already. The session's failures are the test's.
  void Session(const std::function<void(TUser&)>& walk);
  // The same at another user's desk: a run of the program in that user's own folders, whose saved
  // connection to the same stand-in signs in with their login and password (kept, as scripts/run
  // seeds the demo user's). The road's own folders are the demo user's again afterwards.
  void SessionAs(const std::string& login, const std::string& password, const std::function<void(TUser&)>& walk);
  TStandIn& StandIn() { return *FStandIn; }
  // The service goes away and comes back, as a server restarted under a running program does:
  // stops the stand-in, or starts it again on the same port and store. Inside a walk the test's
  // process (which owns the stand-in) does it while the session waits; raises when it could not.
  void StopStandIn();
  void RestartStandIn();
  const std::string& Folder() const { return FFolder; }
  // The user's connections file.
  std::string ConnectionsFile() const;
  // What the program handed to the desktop's default program (xdg-open) so far: a copy of each
  // file as it was when opened, in the order opened (a web address is listed as itself). The
  // desktop's program runs on its own: this waits up to ms until at least count are there.
  std::vector<std::string> OpenedFiles(size_t count = 0, int ms = TUser::WaitMs) const;

private:
  std::string FFolder;
  std::unique_ptr<TStandIn> FStandIn;
  int FSessions = 0;
  // True in a session's process, whose walk asks the test's process to stop or start the stand-in.
  bool FInSession = false;
  void SetStandInRunning(bool running);
  void AnswerStandInRequest();
};

// Input through the window system for the censuses, as the steps above post it (main thread only,
// inside a look): a click at a place of a widget, a key or shortcut in QKeySequence's portable form,
// text key by key, each delivered later by the event loop.
namespace shown_input {
void Click(QWidget* widget, QPoint at, int clicks = 1);
void Shortcut(const std::string& keys);
void Text(const std::string& text);
// Where a user clicks a button: a check box or radio button on its mark, any other in its middle.
QRect ButtonClickRect(QAbstractButton* button);
// The windows a user can reach now: an open popup, else a modal dialog, else every shown window.
std::vector<QWidget*> ReachableWindows();
// Every text a window shows, as a user reads it (captions, labels, buttons, rows, cells, tabs).
std::vector<std::string> ShownTexts(QWidget* window);
}  // namespace shown_input

}  // namespace user_driver
