#pragma once
// What the global session asks of the desktop shell: the password dialog, the busy cursor, the
// shared wait form, message boxes, the upgrade offer, and through the main window its current
// connection node and the connections file.

#include <functional>
#include <string>

#include "client/core/UnitQuarnelServerUI.h"

// The shared wait form with its animation and no progress bar; pending events are processed so
// that it paints before a synchronous request.
void ShowShellWaitForm(const std::string& caption, const std::string& text);
// A message box with one OK button, of the kind's type.
void ShowShellMessage(const std::string& text, TQuarnelMessageKind kind);

class TShellQuarnelServerUI : public IQuarnelServerUI {
public:
  // What only the main window knows; each may be empty (no main window yet).
  struct TMainWindowHooks {
    std::function<TXMLNode()> CurrentConnectionNode;
    std::function<void(const TXMLNode& connection)> ConnectionNodeChanged;
    std::function<void()> SaveConnections;
    // Closes the main window after an accepted upgrade.
    std::function<void()> CloseMainWindow;
  };
  void SetMainWindowHooks(TMainWindowHooks hooks) { FHooks = std::move(hooks); }

  bool PromptPassword(const std::string& prompt, std::string& password, int& saveState) override;
  bool ShowBusyCursor() override;
  void RestoreDefaultCursor() override;
  void ShowWaitForm(const std::string& caption, const std::string& text) override;
  void HideWaitForm() override;
  void ShowMessage(const std::string& text, TQuarnelMessageKind kind) override;
  bool Confirm(const std::string& text) override;
  bool OfferUpgrade(const std::string& href, bool required) override;
  TXMLNode CurrentConnectionNode() override;
  void ConnectionNodeChanged(const TXMLNode& connection) override;
  TXMLNode LoadConnectionsDocument() override;
  void SaveConnections() override;

private:
  TMainWindowHooks FHooks;
};

// The process-wide shell UI.
TShellQuarnelServerUI& ShellQuarnelServerUI();
// Gives the global session the shell UI unless it has a UI of its own already; true when it did.
bool InstallShellQuarnelServerUI();
