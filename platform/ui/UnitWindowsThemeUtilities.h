#pragma once
// The repair of themed controls that some Windows versions need after a keyboard-cue change.
// Qt repaints its own widgets, so on this platform the object does nothing: it keeps the
// interface the main window creates and frees.

class TApplicationEvents;

class TWindowsThemeUtilities {
public:
  explicit TWindowsThemeUtilities(TApplicationEvents* applicationEvents)
      : FApplicationEvents(applicationEvents) {}

  // Never: the repair concerns Windows with visual themes only.
  bool IsActive() const { return false; }
  TApplicationEvents* ApplicationEvents() const { return FApplicationEvents; }

private:
  TApplicationEvents* FApplicationEvents;
};
