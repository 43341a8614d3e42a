#pragma once
// Saving and restoring where a window stands, in the settings store of the current user:
// key "\Software\Quarnel\Forms\<name>" (a given name or the window's class name), created when
// missing, with the value PosLTWHM = "left,top,width,height,maximised" of the window's normal
// (restored) rectangle and 1 or 0. The older values Left, Top, Width, Height and IsMax are read
// where PosLTWHM lacks a field, and are what the older variant reads and writes.
//
// The rules work on IPlacementWindow, so they are tested without a display; the shell adapts its
// windows (client/shell/ui/UnitSMFormUtilities.h).

#include <memory>
#include <string>
#include <vector>

#include "platform/os/Registry.h"

// The accessor of the current user's part of the settings store.
using TQuarnelRegistry = TRegistry;

struct TPlacementRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TPlacementRect&) const = default;
};

class IPlacementWindow {
public:
  virtual ~IPlacementWindow() = default;
  virtual std::string ClassName() const = 0;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetLeft(int value) = 0;
  virtual void SetTop(int value) = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;
  virtual bool Maximized() const = 0;
  virtual void Maximize() = 0;
  // The normal rectangle; raises when the system cannot give it.
  virtual TPlacementRect NormalRect() const = 0;
  virtual bool ShowingModal() const = 0;
  virtual void RemoveMinimizeButton() = 0;
  // The monitors in the system's order, and the desktop that spans them.
  virtual std::vector<TPlacementRect> Monitors() const = 0;
  virtual TPlacementRect Desktop() const = 0;
};

inline constexpr const char* FormPlacementKeyFormat = "\\Software\\Quarnel\\Forms\\%s";
inline constexpr const char* FormPlacementValue = "PosLTWHM";

// Format(FormPlacementKeyFormat, name).
std::string FormPlacementKey(const std::string& name);

// Mode letters: "r" restore (without "N" a window shown modally loses its minimise button),
// else "w" write; "+" keeps the store open and returns it (the caller frees it), otherwise
// nothing is returned. keyName empty: the window's class name. A nil window raises the
// assertion error.
std::unique_ptr<TQuarnelRegistry> SaveRestoreFormPlacement(IPlacementWindow* window,
                                                           const std::string& mode,
                                                           const std::string& keyName = {});

// Whether the store holds a placement (PosLTWHM or the older Left) under the name.
bool HasStoredFormPlacement(const std::string& name);

// The older variant, keyed by the class name: mode words "read" or "write", "w-" and "h-" leave
// the width or height alone, "+" as above.
std::unique_ptr<TQuarnelRegistry> SaveRestoreFormPlacementOld(IPlacementWindow* window,
                                                              const std::string& mode);

// Keeps a restored window reachable: on the first monitor that holds it at least 80 pixels stay
// inside that monitor (and a window above the monitor's top comes down to it); a window no
// monitor holds goes to one twentieth of the desktop's width and height from its corner.
void FitToMonitors(int& left, int& top, int width, const std::vector<TPlacementRect>& monitors,
                   const TPlacementRect& desktop);
void FitWindowToMonitors(IPlacementWindow& window);
