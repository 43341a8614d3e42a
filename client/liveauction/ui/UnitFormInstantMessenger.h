#pragma once
// The instant-messenger window of one conversation of a live event (not modal, a task-bar button
// of its own), and the main window's list of them: a new window per "Send Instant Message",
// incoming pages of the polls handed to the window of their thread (a new one when none is
// open), and the notices sent when the user enters or leaves the event's view.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "client/liveauction/UnitInstantMessenger.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QPlainTextEdit;
class QTextEdit;
class QTimer;
class TAction;
class TActionList;
class TComboBox;
class TToolBar;

inline constexpr int InstantMessengerHelpContext = 4314;
inline constexpr const char* SMessengerSaveFilter =
    "Plain Text Files (*.txt)|*.txt|Rich Text Files (*.rtf)|*.rtf|All Files (*.*)|*.*";

// How the window reaches the service: the answer element of a sent page; raises the session's
// error when the service refuses it.
using TPageSender = std::function<TXMLNode(const std::string& pageXml)>;

class TFormInstantMessenger : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormInstantMessenger(QWidget* owner = nullptr, TPageSender sender = {},
                                 TMessengerRights rights = TMessengerRights::Program());
  ~TFormInstantMessenger() override;

  // Parses the event, fills the recipients and shows the window.
  void Open(const std::string& eventXmlText);
  void HandlePage(const TInstantPage& page, bool outgoing);
  void HandlePage(const TXMLNode& page, bool outgoing);
  // Sends one page and shows the service's answer; nothing without a recipient or a text.
  void SendMessage(const std::string& text);
  void SetEnabled(bool value);
  void StartFlashing();
  void StopFlashing();
  bool Flashing() const;

  const TInstantMessenger& Messenger() const { return FMessenger; }
  // The thread box's plain text (as shown).
  std::string ThreadText() const;

  TToolBar* ToolBar = nullptr;
  TComboBox* ComboBoxTo = nullptr;
  QPlainTextEdit* MemoYourMessage = nullptr;
  QTextEdit* RichEditMessageThread = nullptr;
  QTimer* TimerFlash = nullptr;
  TActionList* ActionList = nullptr;
  TAction* ActionSend = nullptr;
  TAction* ActionSaveMessages = nullptr;
  TAction* ActionClose = nullptr;
  TAction* ActionHelp = nullptr;

  void SendTypedMessage();
  void ActionSaveMessagesExecute();
  void Translate() override;

  // Called when the window goes (also by the list to forget it).
  std::function<void(TFormInstantMessenger*)> OnDestroyed;

protected:
  void FormClose(TCloseAction& action) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void FillRecipientBox();
  void UpdateControls();
  void AppendLine(const TMessengerLine& line);
  void ToggleFlash();

  TMessengerRights FRights;
  TInstantMessenger FMessenger;
  TPageSender FSender;
  bool FFlashOn = false;
  bool FFilling = false;
};

// The main window's messenger windows; they free themselves when closed.
class TInstantMessengers {
public:
  explicit TInstantMessengers(TPageSender sender = {}, TMessengerRights rights = TMessengerRights::Program());
  ~TInstantMessengers();
  TInstantMessengers(const TInstantMessengers&) = delete;
  TInstantMessengers& operator=(const TInstantMessengers&) = delete;

  // "Send Instant Message": another window on the event node's XML.
  TFormInstantMessenger* OpenNew(const std::string& eventXmlText);
  // The pages of a poll: each to the window of its thread, a new one on the event when none is open.
  void HandlePages(const TXMLNode& pages, const TXMLNode& eventXml);
  // The user entered or left the event's view: its windows send the notice, and are enabled or disabled.
  void EnteredEvent(const std::string& internalEventId);
  void LeftEvent(const std::string& internalEventId);
  // Every window closed, as the program ends.
  void CloseAll();
  // The application became active: the active window stops flashing.
  void ApplicationActivated();

  const std::vector<QPointer<TFormInstantMessenger>>& Windows() const { return FWindows; }

private:
  TFormInstantMessenger* Create();
  void Forget(TFormInstantMessenger* window);
  void Notify(const std::string& internalEventId, const char* notice, bool enable);

  TPageSender FSender;
  TMessengerRights FRights;
  std::vector<QPointer<TFormInstantMessenger>> FWindows;
  std::unique_ptr<QObject> FActivation;
};
