// The messenger window's own keys and timer: Enter sends (Shift+Enter breaks the line), the entry
// keeps its text when the service refuses the page, and an incoming page flashes the window until
// it is activated.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/liveauction/ui/UnitFormInstantMessenger.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

namespace {

// These tests drive a real messenger window with a lambda standing in for the service, so no
// network is involved. Opening the window on this one-attendee event fills the recipient list;
// typed text then travels from the entry through the send lambda, whose answer updates the thread.
// The second test goes the other way and hands a page straight to the window.
constexpr const char* Event =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"630\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"81\" userid=\"501\" isenabled=\"1\" companyname=\"Northwind\" firstname=\"Nora\" lastname=\"North\"/>"
    "</qn:attendees></qn:event>";

// No page is held back by rights here, because the second check answers true for whatever it is
// given.
TMessengerRights Everyone() {
  return {[](const TXMLNode&) { return 0; }, [](const TXMLNode&, int) { return true; }};
}

void Press(QWidget* target, Qt::KeyboardModifiers modifiers) {
  // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, modifiers, "\r");
  QCoreApplication::sendEvent(target, &press);
}

TEST(InstantMessengerWindow, EnterSendsAndARefusedPageKeepsTheText) {
  std::vector<std::string> sent;
  bool refuse = false;
  TFormInstantMessenger window(nullptr, [&](const std::string& pageXml) {
    // Throwing before the push keeps refused pages out of the sent list.
    if (refuse) throw EQuarnelError("The message could not be delivered.");
    sent.push_back(pageXml);
    // The answer is the page itself plus a thread id and a time; that id is what ThreadId()
    // reports afterwards.
    const TXMLNode answer = LoadXML(pageXml);
    answer.SetAttribute("threadid", "5");
    answer.SetAttribute("datetime", "2026-12-15T09:00:00");
    return answer;
  }, Everyone());
  window.AfterConstruction();
  window.Open(Event);
  window.ComboBoxTo->SetItemIndex(0);
  window.ComboBoxTo->OnChange(window.ComboBoxTo);
  window.MemoYourMessage->setPlainText("first line");
  Press(window.MemoYourMessage, Qt::ShiftModifier);
  EXPECT_TRUE(sent.empty()) << "Shift+Enter only breaks the line";
  Press(window.MemoYourMessage, Qt::NoModifier);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(window.MemoYourMessage->toPlainText().isEmpty());
  EXPECT_EQ(window.Messenger().ThreadId(), "5");

  refuse = true;
  window.MemoYourMessage->setPlainText("second");
  window.ActionList->UpdateActions();
  // Called directly rather than by a key press, since Qt does not support exceptions passing
  // through its event delivery.
  EXPECT_THROW(window.SendTypedMessage(), EQuarnelError);
  EXPECT_EQ(window.MemoYourMessage->toPlainText().toStdString(), "second");
  EXPECT_EQ(window.Messenger().Lines().size(), 1u) << "the thread stays as it was";
  window.close();
}

TEST(InstantMessengerWindow, AnIncomingPageFlashesAnInactiveWindowUntilItStops) {
  TFormInstantMessenger window(nullptr, [](const std::string&) { return TXMLNode(); }, Everyone());
  window.AfterConstruction();
  window.Open(Event);
  window.HandlePage(LoadXML("<qn:page xmlns:qn=\"quarnel-node-2.2\" threadid=\"7\" fromid=\"S-B\" fromattendee=\"81\" "
                            "messagetext=\"Hello\" datetime=\"2026-12-15T09:00:00\"/>"),
                    false);
  // Whether the window is active depends on the platform running the test, so flashing is asserted
  // only when it is not.
  if (!window.isActiveWindow()) EXPECT_TRUE(window.Flashing());
  EXPECT_EQ(window.TimerFlash->interval(), 1000);
  window.StopFlashing();
  EXPECT_FALSE(window.Flashing());
  EXPECT_EQ(window.Caption(), "Northwind (Nora North) -- Send Instant Message") << "the caption shows no flash mark";
  window.close();
}

}  // namespace
