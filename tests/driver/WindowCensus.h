#pragma once
// The census of the program's windows, on the user's driver: a window opened as a user opens it is
// walked control by control (every edit typed into by keys, every check box of its lists and its own
// clicked on its mark, every drop-down opened and an item picked, every grid cell's editor opened by
// a click, every tab shown), then closed by Cancel. What the window shows is listed to find its
// controls; every action on them is input through the window system.
//
// A watch on the main thread runs meanwhile: a turn of the program's event loop that keeps the
// thread from its queue for longer than the limit is a stall, named with the step it happened in.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/driver/UserDriver.h"

namespace user_driver {

// The time a census or the walk gives the program to show what a step did, scaled up under a
// sanitizer as the watch's limit is: a request and the window it opens take several times as long.
int SanitizerScaled(int ms);

// Watches the program's main thread from a thread of its own. A beat on the main thread marks each
// turn of its event loop; the time between two beats, less the time the thread stood ready but
// without a processor (the machine's load, read from the thread's scheduler figures), is the turn's
// own time. Under a sanitizer the limit is scaled up.
class TMainThreadWatch {
public:
  TMainThreadWatch(TUser& user, int limitMs = 2000);
  ~TMainThreadWatch();
  TMainThreadWatch(const TMainThreadWatch&) = delete;
  TMainThreadWatch& operator=(const TMainThreadWatch&) = delete;

  // The step that what follows belongs to, named in a stall's report.
  void SetStep(const std::string& step);
  // The stalls seen since the last call ("step: N ms").
  std::vector<std::string> TakeStalls();
  int LimitMs() const { return FLimitMs; }
  // The longest turn seen so far, in milliseconds of the program's own time.
  int LongestTurnMs() const { return FLongestMs.load(); }

  struct TBeat;

private:
  void Watch();

  int FLimitMs;
  std::shared_ptr<TBeat> FBeat;
  std::atomic<bool> FStop{false};
  std::atomic<int> FLongestMs{0};
  std::mutex FMutex;
  std::string FStep;
  std::vector<std::string> FStalls;
  std::thread FThread;
};

// What a walk through one window did and found.
struct TWindowFigures {
  int Fields = 0;     // edits typed into
  int Numbers = 0;    // of them, number fields
  int Dates = 0;      // of them, date fields
  int Boxes = 0;      // check boxes clicked (in lists and on their own)
  int DropDowns = 0;  // drop-downs opened and an item picked
  int Cells = 0;      // grid cells whose editor was opened
  int Tabs = 0;       // tabs shown
  int Pages = 0;      // a wizard's pages turned to by its Next button
  // What was wrong: a typed value not shown back, markup from the data, a picked item not taken.
  std::vector<std::string> Faults;
  // What the window answered that is no fault (a refused value's message, a window it opened).
  std::vector<std::string> Notes;
};

// Walks the shown window whose caption contains caption, as above; ends with the window still open.
// With wizardPages, a page walked through is followed by the next one its "Next >" button shows,
// until the button is gone, disabled or keeps the page (a wizard's pages are walked before Cancel).
TWindowFigures WalkWindow(TUser& user, const std::string& caption, TMainThreadWatch& watch, bool wizardPages = false);

// What the window shows of its object: every edit's text, box's state, drop-down's choice, and the
// rows of its lists with their checks, once it has stopped changing (its data has arrived).
std::string WindowState(TUser& user, const std::string& caption);

// Closes the window by its Cancel (else Close, else Escape) and answers a question it asks on the
// way out without saving; what it asked is returned.
std::string CancelWindow(TUser& user, const std::string& caption);

// What the windows a user can reach offer to click now, for a walk that picks among them.
struct TOffered {
  // The enabled items of the main window's menu bar, each as its path of captions.
  std::vector<std::vector<std::string>> MenuPaths;
  // The rows of the main window's trees (Expandable: rows with children not yet shown).
  std::vector<std::string> Rows, Expandable;
  // The tabs of the main window's tab bars.
  std::vector<std::string> Tabs;
  // A window over the main window (a dialog, a message, a window of its own): its caption.
  bool WindowOver = false;
  std::string Over;
};
TOffered Offered(TUser& user);

// Answers the window over the main window: by OK where ok and it has one, else Cancel, Close or
// No, else its title bar's close; then what it opened on the way out the same way, until the
// main window is on top again. What was answered, one line each.
std::vector<std::string> AnswerWindowsOver(TUser& user, bool ok);

// One row of the census's table (tab-separated, a header line first when the file is new).
void AppendCensusRow(const std::string& file, const std::string& window, const std::string& entry,
                     const TWindowFigures& figures);

}  // namespace user_driver
