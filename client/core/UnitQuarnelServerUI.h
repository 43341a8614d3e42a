#pragma once
// What the server session asks of the desktop shell: the password prompt, the busy cursor, the
// wait form, message boxes, the upgrade offer, the main window's current connection node and
// the connections file. The shell implements the interface; sessions that must never touch a
// window (copies for worker threads) use the null implementation, and tests use the scripted
// fake, which answers from queues and records every call.

#include <deque>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

// Save states of the password prompt.
inline constexpr int PasswordSaveStateNotSaved = 0;
inline constexpr int PasswordSaveStateSaved = 1;
inline constexpr int PasswordSaveStateNotOffered = 2;

enum class TQuarnelMessageKind { mkInformation, mkWarning, mkError };

class IQuarnelServerUI {
public:
  virtual ~IQuarnelServerUI() = default;

  // The password dialog with its label set to prompt. The edit starts with password; the save
  // box follows saveState (2: not offered). True on OK, with the entry in password and the new
  // save state in saveState.
  virtual bool PromptPassword(const std::string& prompt, std::string& password, int& saveState) = 0;

  // Shows the application-starting cursor when the screen cursor is the default one; true when
  // it did (and RestoreDefaultCursor must follow).
  virtual bool ShowBusyCursor() = 0;
  virtual void RestoreDefaultCursor() = 0;

  // The shared wait form, nested.
  virtual void ShowWaitForm(const std::string& caption, const std::string& text) = 0;
  virtual void HideWaitForm() = 0;

  // A message box with an OK button.
  virtual void ShowMessage(const std::string& text, TQuarnelMessageKind kind) = 0;
  // A confirmation box with OK and Cancel; true on OK.
  virtual bool Confirm(const std::string& text) = 0;

  // Offers the update at href (required: the service refuses this version); true when the user
  // accepted, in which case the program is closing.
  virtual bool OfferUpgrade(const std::string& href, bool required) = 0;

  // The XML element of the main window's current connection node; nothing when there is none.
  virtual TXMLNode CurrentConnectionNode() = 0;
  // The current connection node's element was changed: attach it to its tree node again.
  virtual void ConnectionNodeChanged(const TXMLNode& connection) = 0;

  // The root element (qn:settings) of the connections file read as a data file; nothing when
  // there is no file or it cannot be read.
  virtual TXMLNode LoadConnectionsDocument() = 0;
  // Rebuilds and writes the connections file from the navigation tree.
  virtual void SaveConnections() = 0;
};

// Answers every question with "no" and shows nothing. Stateless, so one instance serves every
// thread.
class TNullQuarnelServerUI : public IQuarnelServerUI {
public:
  bool PromptPassword(const std::string&, std::string&, int&) override { return false; }
  bool ShowBusyCursor() override { return false; }
  void RestoreDefaultCursor() override {}
  void ShowWaitForm(const std::string&, const std::string&) override {}
  void HideWaitForm() override {}
  void ShowMessage(const std::string&, TQuarnelMessageKind) override {}
  bool Confirm(const std::string&) override { return false; }
  bool OfferUpgrade(const std::string&, bool) override { return false; }
  TXMLNode CurrentConnectionNode() override { return {}; }
  void ConnectionNodeChanged(const TXMLNode&) override {}
  TXMLNode LoadConnectionsDocument() override { return {}; }
  void SaveConnections() override {}
};

// The process-wide null implementation.
IQuarnelServerUI& NullQuarnelServerUI();

// A fake for tests: answers come from queues (an empty queue answers "no"), every call is
// recorded as one line in Calls ("PromptPassword <prompt> <saveState>", "ShowMessage <text>",
// "OfferUpgrade <href> <required>", "SaveConnections", ...).
class TScriptedQuarnelServerUI : public IQuarnelServerUI {
public:
  struct TPasswordAnswer {
    bool Ok = false;
    std::string Password;
    int SaveState = PasswordSaveStateNotSaved;
  };

  std::deque<TPasswordAnswer> PasswordAnswers;
  std::deque<bool> ConfirmAnswers;
  std::deque<bool> UpgradeAnswers;
  // Whether the screen cursor counts as the default one when a busy cursor is asked for.
  bool CursorIsDefault = true;
  TXMLNode CurrentConnection;
  TXMLNode ConnectionsDocument;

  std::vector<std::string> Calls;
  // The save states the prompts were called with, in order.
  std::vector<int> PromptSaveStates;
  bool BusyCursorShown = false;
  int BusyCursorShows = 0;
  int SaveConnectionsCount = 0;
  int ConnectionNodeChangedCount = 0;
  int WaitFormDepth = 0;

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

  // How many recorded calls start with the text.
  int CountCalls(const std::string& prefix) const;
};
