#pragma once
// The shell's shared routines that show a window: the one shared wait form, nested, and the
// export of XML to a file the user chooses.

#include <string>

#include "platform/xml/XmlDom.h"

// The shared wait form as its users drive it (through the prompt, so tests see every call).
class TSharedWaitForm {
public:
  void SetMessageText(const std::string& text);
  void SetProgressMin(int value);
  void SetProgressMax(int value);
  void SetProgressPosition(int value);
};

// How many ShowWaitForm calls are still open.
extern int GWaitFormCount;

// Nested use of the one wait form: the first call makes it; every call shows its arguments
// (animation by number, 0 none) and counts one more level.
TSharedWaitForm& ShowWaitForm(const std::string& caption, const std::string& text,
                              bool progressBar = false, int animation = 0);
// One level less; the form goes with the last one.
void HideWaitForm();
// Closes every level still open.
void HideWaitFormCompletely();

// The shared wait form for a scope: shown when the scope begins, one level less however it ends.
class TWaitFormScope {
public:
  TWaitFormScope(const std::string& caption, const std::string& text, bool progressBar = false, int animation = 0) {
    ShowWaitForm(caption, text, progressBar, animation);
  }
  ~TWaitFormScope() { HideWaitForm(); }
  TWaitFormScope(const TWaitFormScope&) = delete;
  TWaitFormScope& operator=(const TWaitFormScope&) = delete;
};

// Asks for a file ("Export", XML or CSV filter by kind 0 or 1) and writes the node's export text
// (ExportXmlText) to it as lines; true when a file was written.
bool ExportXmlToFile(const TXMLNode& node, const std::string& stylesheetPath, int kind,
                     const TXMLNode& permissions = {});
