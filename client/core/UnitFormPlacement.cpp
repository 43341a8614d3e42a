/*
 * Moves a window's bounds between the settings store and an IPlacementWindow, and shifts a
 * restored window back onto a monitor. Both save-restore functions open the key, read or write as
 * the mode text says, and end in Finish, which decides whether the caller receives the store.
 * Restoring sets the stored bounds first and then either maximises the window or fits it, so the
 * fit works on the restored position.
 */
#include "client/core/UnitFormPlacement.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int VisibleMargin = 80;

// A monitor from 0 to 1920 holds a window at left -300 with width 800, because the right edge,
// 500, is inside. One edge inside is required: left -100 with width 2200 passes both sides and
// does not count as held.
bool HoldsHorizontally(const TPlacementRect& monitor, int left, int width) {
  const int right = monitor.Left + monitor.Width;
  const bool leftInside = left >= monitor.Left && left < right;
  const bool rightEdgeInside = left + width > monitor.Left && left + width < right;
  return leftInside || rightEdgeInside;
}

// Values of the wrong kind count as absent: a damaged entry never keeps a window from opening.
bool TryReadInteger(const TQuarnelRegistry& registry, const std::string& name, int& value) {
  if (!registry.ValueExists(name)) return false;
  try {
    value = registry.ReadInteger(name);
    return true;
  } catch (const EQuarnelError&) {
    return false;
  }
}

// Reads the flag through the integer reader, so any non-zero number is true and a wrong kind
// counts as absent here too.
bool TryReadBool(const TQuarnelRegistry& registry, const std::string& name, bool& value) {
  int number = 0;
  if (!TryReadInteger(registry, name, number)) return false;
  value = number != 0;
  return true;
}

// An absent value gives empty text, which SplitFields turns into no fields, so the restore goes on
// to the older values.
std::string ReadPlacementText(const TQuarnelRegistry& registry) {
  if (!registry.ValueExists(FormPlacementValue)) return {};
  try {
    return registry.ReadString(FormPlacementValue);
  } catch (const EQuarnelError&) {
    return {};
  }
}

// Empty parts are kept so that later fields hold their places: "10,,800" gives "10", "" and "800".
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return fields;
}

// The registry object is returned even when the key did not open; callers must test open before
// they read or write.
std::unique_ptr<TQuarnelRegistry> OpenPlacementKey(const std::string& name, bool& open) {
  auto registry = std::make_unique<TQuarnelRegistry>(HKEY_CURRENT_USER);
  open = registry->OpenKey(FormPlacementKey(name), true);
  return registry;
}

// Takes ownership: without "+" the key is closed and the object is freed on return.
std::unique_ptr<TQuarnelRegistry> Finish(std::unique_ptr<TQuarnelRegistry> registry, const std::string& mode) {
  if (mode.find('+') != std::string::npos) return registry;
  registry->CloseKey();
  return nullptr;
}

}  // namespace

std::string FormPlacementKey(const std::string& name) { return Format(FormPlacementKeyFormat, {name}); }

// Opens read-only, so that asking does not create the key as the save-restore functions do.
bool HasStoredFormPlacement(const std::string& name) {
  TQuarnelRegistry registry(HKEY_CURRENT_USER);
  if (!registry.OpenKeyReadOnly(FormPlacementKey(name))) return false;
  return registry.ValueExists(FormPlacementValue) || registry.ValueExists("Left");
}

void FitToMonitors(int& left, int& top, int width, const std::vector<TPlacementRect>& monitors,
                   const TPlacementRect& desktop) {
  const TPlacementRect* holder = nullptr;
  // The first match wins, so the order of the list decides when a window touches two monitors.
  for (const TPlacementRect& monitor : monitors) {
    if (HoldsHorizontally(monitor, left, width) && top >= monitor.Top && top < monitor.Top + monitor.Height) {
      holder = &monitor;
      break;
    }
  }
  // A window whose top lies above every monitor that holds it horizontally comes down to the
  // first such monitor's top, so that its caption can be reached.
  if (!holder) {
    for (const TPlacementRect& monitor : monitors) {
      if (HoldsHorizontally(monitor, left, width) && top < monitor.Top) {
        holder = &monitor;
        top = monitor.Top;
        break;
      }
    }
  }
  // Also reached when the top lies below every monitor that holds the window horizontally. A
  // desktop of 1920 by 1080 at 0,0 gives left 96 and top 54.
  if (!holder) {
    left = desktop.Left + desktop.Width / 20;
    top = desktop.Top + desktop.Height / 20;
    return;
  }
  const TPlacementRect& monitor = *holder;
  // With a monitor from 0 to 1920 and width 800, left -790 becomes -720, which puts the right edge
  // at 80; left 1900 becomes 1840.
  if (left + width < monitor.Left + VisibleMargin) left = monitor.Left - width + VisibleMargin;
  if (monitor.Left + monitor.Width - VisibleMargin < left) left = monitor.Left + monitor.Width - VisibleMargin;
  // Only the lower end needs a limit, because the holder's top is never below the window's top by
  // now.
  if (monitor.Top + monitor.Height - VisibleMargin < top) top = monitor.Top + monitor.Height - VisibleMargin;
}

// Moves the window but never resizes it, and calls a setter only for a coordinate that changed.
void FitWindowToMonitors(IPlacementWindow& window) {
  int left = window.Left();
  int top = window.Top();
  FitToMonitors(left, top, window.Width(), window.Monitors(), window.Desktop());
  if (left != window.Left()) window.SetLeft(left);
  if (top != window.Top()) window.SetTop(top);
}

std::unique_ptr<TQuarnelRegistry> SaveRestoreFormPlacement(IPlacementWindow* window, const std::string& mode,
                                                           const std::string& keyName) {
  if (!window) throw EAssertionFailed(SAssertionFailed);
  bool open = false;
  auto registry = OpenPlacementKey(keyName.empty() ? window->ClassName() : keyName, open);
  if (mode.find('r') != std::string::npos) {
    if (mode.find('N') == std::string::npos && window->ShowingModal()) window->RemoveMinimizeButton();
    if (open) {
      const std::vector<std::string> fields = SplitFields(ReadPlacementText(*registry));
      // The names and current bounds cover fields 0 to 3; index 4 is the maximised flag, so i < 4
      // guards both arrays.
      static const char* const names[] = {"Left", "Top", "Width", "Height"};
      const int current[] = {window->Left(), window->Top(), window->Width(), window->Height()};
      int values[5] = {};
      for (int i = 0; i < 5; ++i) {
        int value = 0;
        // Each field is resolved on its own: the combined value, then the older value, then the
        // current bound, or 0 for the flag. From "10,,800" come Left 10 and Width 800, while Top
        // and Height use the later sources.
        if (i < static_cast<int>(fields.size()) && TryStrToInt(fields[static_cast<size_t>(i)], value)) {
          values[i] = value;
        } else if (i < 4 && TryReadInteger(*registry, names[i], value)) {
          values[i] = value;
        } else if (bool flag = false; i == 4 && TryReadBool(*registry, "IsMax", flag)) {
          values[i] = flag ? 1 : 0;
        } else {
          values[i] = i < 4 ? current[i] : 0;
        }
      }
      window->SetLeft(values[0]);
      window->SetTop(values[1]);
      window->SetWidth(values[2]);
      window->SetHeight(values[3]);
      if (values[4] > 0) {
        window->Maximize();
      } else {
        FitWindowToMonitors(*window);
      }
    }
  } else if (mode.find('w') != std::string::npos && open) {
    // Writes the normal rectangle instead of the current bounds, so a maximised window keeps the
    // size it returns to.
    const TPlacementRect normal = window->NormalRect();
    registry->WriteString(FormPlacementValue,
                          Format("%d,%d,%d,%d,%d", {normal.Left, normal.Top, normal.Width, normal.Height,
                                                    window->Maximized() ? 1 : 0}));
  }
  return Finish(std::move(registry), mode);
}

std::unique_ptr<TQuarnelRegistry> SaveRestoreFormPlacementOld(IPlacementWindow* window, const std::string& mode) {
  if (!window) throw EAssertionFailed(SAssertionFailed);
  bool open = false;
  auto registry = OpenPlacementKey(window->ClassName(), open);
  // Mode words are found by substring search, so their order does not matter: "write w- +" stores
  // all but the width and returns the open store.
  const bool keepWidth = mode.find("w-") != std::string::npos;
  const bool keepHeight = mode.find("h-") != std::string::npos;
  if (mode.find("read") != std::string::npos) {
    if (open) {
      int value = 0;
      // An absent value leaves that bound as the window has it.
      if (TryReadInteger(*registry, "Left", value)) window->SetLeft(value);
      if (TryReadInteger(*registry, "Top", value)) window->SetTop(value);
      if (!keepWidth && TryReadInteger(*registry, "Width", value)) window->SetWidth(value);
      if (!keepHeight && TryReadInteger(*registry, "Height", value)) window->SetHeight(value);
      bool maximised = false;
      if (TryReadBool(*registry, "IsMax", maximised) && maximised) {
        window->Maximize();
      } else {
        FitWindowToMonitors(*window);
      }
    }
  } else if (mode.find("write") != std::string::npos && open) {
    const TPlacementRect normal = window->NormalRect();
    registry->WriteBool("IsMax", window->Maximized());
    registry->WriteInteger("Left", normal.Left);
    registry->WriteInteger("Top", normal.Top);
    if (!keepWidth) registry->WriteInteger("Width", normal.Width);
    if (!keepHeight) registry->WriteInteger("Height", normal.Height);
  }
  return Finish(std::move(registry), mode);
}
