/*
 * Shows a message thread in a window of its own and keeps the list of such windows. The thread's
 * state is in FMessenger; the window sends typed text as a page through FSender and shows both the
 * answer and incoming pages through HandlePage, which also starts the flashing for incoming ones.
 * TInstantMessengers gives each incoming page to the window that takes it, or opens a new one, and
 * tells the windows of an event when it is entered or left. The windows are held as QPointer,
 * because a window deletes itself on closing.
 */
#include "client/liveauction/ui/UnitFormInstantMessenger.h"

#include <fstream>

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Serves as the timer's step and as the length of one task-bar alert, so an alert lasts until the
// next toggle: 1000 ms with the mark, 1000 ms without.
constexpr int FlashIntervalMs = 1000;
constexpr int ThreadMinimumHeight = 80;

// Makes text fit for insertHtml: a name such as "A<B" is shown as written and is not read as a
// tag.
QString Html(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// The program's sender: the page through the global session, its answer's first element.
TXMLNode SendThroughSession(const std::string& pageXml) {
  // Without a server the answer is an empty node, which SendMessage treats as nothing to show.
  if (!GQuarnelServer) return {};
  return GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(pageXml));
}

}  // namespace

// The rights are copied into FRights and then moved into FMessenger. Members are initialized in
// the order of their declaration, so FRights must be declared before FMessenger. An empty sender
// is replaced by the one that uses the global session.
TFormInstantMessenger::TFormInstantMessenger(QWidget* owner, TPageSender sender, TMessengerRights rights)
    : TQuarnelForm(owner), FRights(rights), FMessenger(std::move(rights)),
      FSender(sender ? std::move(sender) : TPageSender(SendThroughSession)) {
  SetName("FormInstantMessenger");
  SetCaption("Send Instant Message");
  SetPosition(TPosition::poScreenCenter);
  // Its own task-bar button: a window of the desktop, not of the main window.
  setWindowFlag(Qt::Window, true);
  setMinimumWidth(450);
  resize(500, 300);

  ActionList = new TActionList(this, "ActionList");
  // The enabled state depends on the text in MemoYourMessage, which is created further down, so
  // the actions must not be updated before that box exists.
  ActionSend = ActionList->AddAction(
      "ActionSend", "Send Message", [this](TAction*) { SendTypedMessage(); },
      [this](TAction* a) { a->SetEnabled(FMessenger.CanSend(MemoYourMessage->toPlainText().toStdString())); });
  ActionSend->SetHint("Send the message in the Your Message text box");
  ActionSaveMessages = ActionList->AddAction(
      "ActionSaveMessages", "Save Messages. . . ", [this](TAction*) { ActionSaveMessagesExecute(); },
      [this](TAction* a) { a->SetEnabled(!FMessenger.Lines().empty()); });
  ActionSaveMessages->SetHint("Save the entire message thread to file");
  ActionSaveMessages->SetShortCut("Ctrl+S");
  ActionClose = ActionList->AddAction("ActionClose", "Close Message Window", [this](TAction*) { Close(); });
  ActionClose->SetHint("Close the instant messenger window");
  ActionClose->SetShortCut("Ctrl+F4");
  ActionHelp = ActionList->AddAction("ActionHelp", "Help",
                                     [](TAction*) { ShowFormHelp(InstantMessengerHelpContext); });
  ActionHelp->SetShortCut("F1");
  // Added to the window itself as well as to the tool bar, so that the shortcuts do not depend on
  // the bar.
  for (TAction* action : {ActionSend, ActionSaveMessages, ActionClose, ActionHelp}) addAction(action);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  ToolBar = new TToolBar(this, "ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addAction(ActionSend);
  ToolBar->addAction(ActionSaveMessages);
  ToolBar->addAction(ActionClose);
  ToolBar->addSeparator();
  ToolBar->addAction(ActionHelp);
  layout->addWidget(ToolBar);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter");
  splitter->setChildrenCollapsible(false);
  auto* yours = new QGroupBox("Your Message", splitter);
  yours->setObjectName("GroupBoxYourMessage");
  auto* yoursLayout = new QVBoxLayout(yours);
  ComboBoxTo = new TComboBox(yours, "ComboBoxTo");
  ComboBoxTo->SetStyle(TComboBoxStyle::csDropDownList);
  auto* to = new QLabel("&To:", yours);
  to->setObjectName("LabelTo");
  to->setBuddy(ComboBoxTo);
  auto* toRow = new QHBoxLayout();
  toRow->addWidget(to);
  toRow->addWidget(ComboBoxTo, 1);
  yoursLayout->addLayout(toRow);
  MemoYourMessage = new QPlainTextEdit(yours);
  MemoYourMessage->setObjectName("MemoYourMessage");
  MemoYourMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Lets eventFilter see the keys of this box first, which is how Enter comes to send the message.
  MemoYourMessage->installEventFilter(this);
  auto* text = new QLabel("&Message Text:", yours);
  text->setObjectName("LabelMessageText");
  text->setBuddy(MemoYourMessage);
  yoursLayout->addWidget(text);
  yoursLayout->addWidget(MemoYourMessage, 1);
  auto* thread = new QGroupBox("Message Thread", splitter);
  thread->setObjectName("GroupBoxMessageThread");
  thread->setMinimumHeight(ThreadMinimumHeight);
  auto* threadLayout = new QVBoxLayout(thread);
  RichEditMessageThread = new QTextEdit(thread);
  RichEditMessageThread->setObjectName("RichEditMessageThread");
  RichEditMessageThread->setReadOnly(true);
  threadLayout->addWidget(RichEditMessageThread);
  splitter->addWidget(yours);
  splitter->addWidget(thread);
  layout->addWidget(splitter, 1);

  TimerFlash = new QTimer(this);
  TimerFlash->setObjectName("TimerFlash");
  TimerFlash->setInterval(FlashIntervalMs);
  QObject::connect(TimerFlash, &QTimer::timeout, this, [this] { ToggleFlash(); });
  // FFilling is set while the form itself changes the selection; without the test that would count
  // as the user choosing a recipient.
  ComboBoxTo->OnChange = [this](TComboBox*) {
    if (!FFilling) FMessenger.ChooseRecipient(ComboBoxTo->currentIndex());
    UpdateControls();
  };
  QObject::connect(MemoYourMessage, &QPlainTextEdit::textChanged, this, [this] { ActionList->UpdateActions(); });
}

// Tells the owner of the list through OnDestroyed. An exception is swallowed here because one
// leaving a destructor would end the program.
TFormInstantMessenger::~TFormInstantMessenger() {
  TimerFlash->stop();
  if (OnDestroyed) try {
      OnDestroyed(this);
    } catch (...) {
    }
}

std::string TFormInstantMessenger::ThreadText() const { return RichEditMessageThread->toPlainText().toStdString(); }

// The messenger must read the event first, since the recipients and the caption come from it.
// Without a server the user id is empty.
void TFormInstantMessenger::Open(const std::string& eventXmlText) {
  FMessenger.Open(eventXmlText, GQuarnelServer ? GQuarnelServer->UserId() : std::string(), GAdministratorView);
  FillRecipientBox();
  SetCaption(FMessenger.Caption());
  Show();
}

// Rebuilds the box in the messenger's order, so that a row index is also the recipient's index.
void TFormInstantMessenger::FillRecipientBox() {
  FFilling = true;
  ComboBoxTo->clear();
  for (const TMessengerRecipient& recipient : FMessenger.Recipients()) ComboBoxTo->AddItem(recipient.Caption);
  ComboBoxTo->SetItemIndex(FMessenger.SelectedIndex());
  FFilling = false;
  UpdateControls();
}

// A disabled messenger blocks typing only: the thread stays readable, and saving depends on its
// lines alone.
void TFormInstantMessenger::UpdateControls() {
  ComboBoxTo->setEnabled(FMessenger.RecipientChoosable());
  MemoYourMessage->setReadOnly(!FMessenger.Enabled());
  MemoYourMessage->setEnabled(FMessenger.Enabled());
  ActionList->UpdateActions();
}

void TFormInstantMessenger::SetEnabled(bool value) {
  FMessenger.SetEnabled(value);
  UpdateControls();
}

void TFormInstantMessenger::HandlePage(const TXMLNode& page, bool outgoing) {
  HandlePage(ReadInstantPage(page), outgoing);
}

// Lets the messenger take in the page, then brings the window in line with it. A page can change
// the number of recipients: if there were 2 and now there are 3, the box is rebuilt; with an equal
// number only the selection is moved.
void TFormInstantMessenger::HandlePage(const TInstantPage& page, bool outgoing) {
  const size_t before = FMessenger.Recipients().size();
  const TMessengerLine line = FMessenger.HandlePage(page, outgoing);
  if (FMessenger.Recipients().size() != before) {
    FillRecipientBox();
  } else {
    FFilling = true;
    ComboBoxTo->SetItemIndex(FMessenger.SelectedIndex());
    FFilling = false;
    UpdateControls();
  }
  SetCaption(FMessenger.Caption());
  AppendLine(line);
  // Only pages from others ask for attention; the answer to the user's own message does not.
  if (!outgoing) StartFlashing();
}

// Writes through a cursor of its own, so the user's selection in the thread is left alone until
// the view is moved on purpose below.
void TFormInstantMessenger::AppendLine(const TMessengerLine& line) {
  const char* colour = line.Outgoing ? "red" : "blue";
  QTextCursor cursor(RichEditMessageThread->document());
  cursor.movePosition(QTextCursor::End);
  // A new block is started only after earlier text; otherwise the thread would begin with an empty
  // line.
  if (!RichEditMessageThread->document()->isEmpty()) cursor.insertBlock();
  cursor.insertHtml(QString("<b><span style=\"color:%1\">%2</span></b> ").arg(colour, Html(line.Prefix())));
  QTextCharFormat plain;
  // The message goes in as plain text, so "<b>" in it appears as typed. The fresh format ends the
  // bold and the colour of the prefix.
  cursor.insertText(QString::fromStdString(line.Text), plain);
  // While the thread has the focus the user may be reading or selecting, so the view is not
  // scrolled away.
  if (!RichEditMessageThread->hasFocus()) {
    RichEditMessageThread->setTextCursor(cursor);
    RichEditMessageThread->ensureCursorVisible();
  }
  // The first line of a thread is what makes Save Messages available.
  ActionList->UpdateActions();
}

// The line in the thread comes from the service's answer, not from the text given here. An empty
// page is not sent, and an empty answer adds nothing.
void TFormInstantMessenger::SendMessage(const std::string& text) {
  const std::string page = FMessenger.BuildPage(text, GSessionId);
  if (page.empty()) return;
  const TXMLNode answer = FSender(page);
  if (answer) HandlePage(answer, true);
}

void TFormInstantMessenger::SendTypedMessage() {
  // The entry box keeps the text when the service refuses the page.
  SendMessage(MemoYourMessage->toPlainText().toStdString());
  // Reached only when SendMessage did not throw.
  MemoYourMessage->clear();
}

void TFormInstantMessenger::ActionSaveMessagesExecute() {
  TFileDialogRequest request;
  request.Save = true;
  request.Title = TranslatedText("_CSaveDialogTitle|Save Messages");
  request.Filter = SMessengerSaveFilter;
  request.DefaultExt = "rtf";
  request.OverwritePrompt = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return;
  // The start-date line is written in front of the thread, never shown in it.
  const std::string content = request.FilterIndex == 2 ? FMessenger.RichText() : FMessenger.PlainText();
  std::ofstream out(request.FileName, std::ios::binary | std::ios::trunc);
  out << content;
  // One test covers opening and writing, because output to a file that did not open leaves the
  // stream failed.
  if (!out) throw EQuarnelError("The file \"" + request.FileName + "\" could not be written.");
}

// The caption is set after the base class has translated the form, so the messenger's text is the
// one that stays. The administrator's entry has a translatable name; changing only its item text
// keeps the selection.
void TFormInstantMessenger::Translate() {
  TQuarnelForm::Translate();
  SetCaption(FMessenger.Caption());
  if (FMessenger.AdministratorRecipient() && FMessenger.HasRecipient())
    ComboBoxTo->setItemText(FMessenger.SelectedIndex(),
                            QString::fromStdString(FMessenger.Translate(SSkeletonKeyName)));
}

// Builds the caption from the messenger each time, so marks cannot pile up: it is "* " plus the
// caption, or the caption alone.
void TFormInstantMessenger::ToggleFlash() {
  FFlashOn = !FFlashOn;
  // The caption and the task-bar button draw attention while on.
  if (FFlashOn) QApplication::alert(this, FlashIntervalMs);
  const std::string caption = FMessenger.Caption();
  SetCaption(FFlashOn ? "* " + caption : caption);
}

// The toggle takes effect at once, while the timer's first one comes 1000 ms later. The timer is
// started only for a window that is not active.
void TFormInstantMessenger::StartFlashing() {
  ToggleFlash();
  if (!isActiveWindow()) TimerFlash->start();
}

// Flashing can end in either phase, so the last toggle happens only when the mark is showing; the
// caption ends up plain both ways.
void TFormInstantMessenger::StopFlashing() {
  TimerFlash->stop();
  if (FFlashOn) ToggleFlash();
}

bool TFormInstantMessenger::Flashing() const { return TimerFlash->isActive(); }

// Closing destroys the window, and its destructor then takes it off the list through OnDestroyed.
void TFormInstantMessenger::FormClose(TCloseAction& action) { action = TCloseAction::caFree; }

// The event comes when the window gains activation and when it loses it; isActiveWindow picks out
// the gain.
void TFormInstantMessenger::changeEvent(QEvent* event) {
  TQuarnelForm::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    StopFlashing();
    raise();
  }
}

// Enter sends and Shift+Enter goes on to the box as a line break. Enter is consumed even when
// sending is disabled, so it never leaves an empty line in the text.
bool TFormInstantMessenger::eventFilter(QObject* watched, QEvent* event) {
  if (watched == MemoYourMessage && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      // Brings the action up to date with the current text before its state is read.
      ActionList->UpdateActions();
      if (ActionSend->Enabled()) ActionSend->Execute();
      return true;
    }
  }
  return TQuarnelForm::eventFilter(watched, event);
}

// ---- The main window's list ----------------------------------------------------------------------

namespace {

// Calls back when the whole program becomes active. The watch is the context of its own
// connection, so destroying it ends the calls; without an application object it does nothing.
class TActivationWatch : public QObject {
public:
  explicit TActivationWatch(std::function<void()> activated) : FActivated(std::move(activated)) {
    if (qApp)
      QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) FActivated();
      });
  }

private:
  std::function<void()> FActivated;
};

}  // namespace

// The callback holds this, so the list must stay at the same address while the watch lives.
TInstantMessengers::TInstantMessengers(TPageSender sender, TMessengerRights rights)
    : FSender(std::move(sender)), FRights(std::move(rights)),
      FActivation(std::make_unique<TActivationWatch>([this] { ApplicationActivated(); })) {}

TInstantMessengers::~TInstantMessengers() {
  for (const QPointer<TFormInstantMessenger>& window : FWindows)
    if (window) {
      // Cleared before the delete, as Forget would otherwise erase from FWindows while this loop
      // runs over it.
      window->OnDestroyed = nullptr;
      delete window.data();
    }
}

// The window has no parent and frees itself on closing. The list only observes it, and OnDestroyed
// removes its entry.
TFormInstantMessenger* TInstantMessengers::Create() {
  auto* window = new TFormInstantMessenger(nullptr, FSender, FRights);
  window->AfterConstruction();
  window->OnDestroyed = [this](TFormInstantMessenger* gone) { Forget(gone); };
  FWindows.emplace_back(window);
  return window;
}

void TInstantMessengers::CloseAll() {
  // A copy: a window may leave the list as it closes.
  const std::vector<QPointer<TFormInstantMessenger>> windows = FWindows;
  for (const QPointer<TFormInstantMessenger>& window : windows)
    if (window) window->close();
}

// Called from the window's destructor, when the QPointer is not yet null, so the entry is found by
// address. Entries that are already null go as well.
void TInstantMessengers::Forget(TFormInstantMessenger* window) {
  std::erase_if(FWindows, [window](const QPointer<TFormInstantMessenger>& w) { return !w || w.data() == window; });
}

TFormInstantMessenger* TInstantMessengers::OpenNew(const std::string& eventXmlText) {
  TFormInstantMessenger* window = Create();
  try {
    window->Open(eventXmlText);
  } catch (...) {
    // Deleting the half-opened window also takes it off the list, through OnDestroyed.
    delete window;
    throw;
  }
  return window;
}

// Hands each page to a window that takes it; if several do, the last in the list gets it. A page
// without a taker opens a window from the event XML, or is dropped when there is none. That window
// is in the list at once, so later pages of the same batch can reach it.
void TInstantMessengers::HandlePages(const TXMLNode& pages, const TXMLNode& eventXml) {
  for (const TInstantPage& page : ReadInstantPages(pages)) {
    TFormInstantMessenger* target = nullptr;
    for (const QPointer<TFormInstantMessenger>& window : FWindows)
      if (window && window->Messenger().TakesPage(page)) target = window.data();
    if (!target) {
      if (!eventXml) continue;
      target = OpenNew(eventXml.Xml());
    }
    target->HandlePage(page, false);
  }
}

void TInstantMessengers::Notify(const std::string& internalEventId, const char* notice, bool enable) {
  // An empty id would match the windows that have no event id.
  if (internalEventId.empty()) return;
  // Works on a copy, since a window destroyed during a send changes FWindows.
  const std::vector<QPointer<TFormInstantMessenger>> windows = FWindows;
  for (const QPointer<TFormInstantMessenger>& window : windows) {
    if (!window || window->Messenger().InternalEventId() != internalEventId) continue;
    // Entering enables the window before the notice is sent, and leaving disables it only
    // afterwards, so the notice goes out from an enabled window both times.
    if (enable) window->SetEnabled(true);
    // A notice the service refuses must not keep the others from going.
    try {
      window->SendMessage(notice);
    } catch (const std::exception&) {
    }
    // Tested again because the window may have gone while the notice was being sent.
    if (!enable && window) window->SetEnabled(false);
  }
}

void TInstantMessengers::EnteredEvent(const std::string& internalEventId) {
  Notify(internalEventId, EnteredEventNotice, true);
}

void TInstantMessengers::LeftEvent(const std::string& internalEventId) { Notify(internalEventId, LeftEventNotice, false); }

// Covers the return to the program with a messenger as its active window; changeEvent covers
// switching between windows.
void TInstantMessengers::ApplicationActivated() {
  for (const QPointer<TFormInstantMessenger>& window : FWindows)
    if (window && window->isActiveWindow()) window->StopFlashing();
}
