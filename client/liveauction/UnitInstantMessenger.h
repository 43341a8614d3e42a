#pragma once
// One instant-messenger conversation of a live event without its window: who may be paged (a
// user whose attendee neither holds permission 610 nor is a message manager pages only the
// event's message manager), the qn:page sent for a typed text, and the lines of the thread as
// pages come back from the service or arrive in the polls' qn:pages block.

#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* InstantMessengerTextNamespace = "TFormInstantMessenger";
inline constexpr const char* SCaptionFormSend = "_CCaptionFormSend|Send Instant Message";
inline constexpr const char* SSkeletonKeyName = "_KSkeletonKeyName|Subdomain Administrator";
inline constexpr const char* SEnteredEvent = "_CEnteredEvent|(entered event)";
inline constexpr const char* SLeftEvent = "_CLeftEvent|(left event)";
inline constexpr const char* SMessageStartDate = "_CMessageStartDate|Message Start Date: %s";
// The notices the client sends itself when its user enters or leaves the event's view.
inline constexpr const char* EnteredEventNotice = "(entered event)";
inline constexpr const char* LeftEventNotice = "(left event)";
inline constexpr const char* AdministratorAttendeeId = "admin";

inline constexpr int PermissionPageAnyone = 610;
inline constexpr int PermissionEventObserver = 1204;
inline constexpr int PermissionEventBidder = 1205;

// One page as the service sends it; absent attributes read as empty.
struct TInstantPage {
  std::string ThreadId;
  std::string Responded;
  std::string ToId;
  std::string ToAttendee;
  std::string FromId;
  std::string FromAttendee;
  std::string MessageText;
  std::string DateTime;  // ISO, UTC
  std::string InternalEventId;
};

TInstantPage ReadInstantPage(const TXMLNode& page);
// The qn:page children of a qn:pages block in document order; anything else is skipped.
std::vector<TInstantPage> ReadInstantPages(const TXMLNode& pages);
// The same from the block's text; text that is no XML raises the parser's error.
std::vector<TInstantPage> ReadInstantPagesXml(const std::string& pagesXml);

// What the recipient rules ask of an attendee; the program's answer comes from the user's role.
struct TMessengerRights {
  std::function<int(const TXMLNode& attendee)> UserType;
  std::function<bool(const TXMLNode& attendee, int permission)> Has;
  static TMessengerRights Program();
};

struct TMessengerRecipient {
  std::string AttendeeId;  // "admin" for the subdomain administrator
  std::string Caption;
  TXMLNode Attendee;       // none for the administrator
};

struct TMessengerLine {
  std::string Name;
  std::string Time;
  std::string Text;
  bool Outgoing = false;
  // "name (time): text"
  std::string Line() const;
  // "name (time):", the part drawn bold
  std::string Prefix() const;
};

class TInstantMessenger {
public:
  explicit TInstantMessenger(TMessengerRights rights = TMessengerRights::Program());

  // Parses the event document, keeps its internaleventid and fills the recipients.
  void Open(const std::string& eventXmlText, const std::string& sessionUserId, bool administratorView);
  const TXMLNode& EventXml() const { return FEventXml; }
  const std::string& InternalEventId() const { return FInternalEventId; }
  const std::string& OwnAttendeeId() const { return FOwnAttendeeId; }
  const std::string& OwnCompanyName() const { return FOwnCompanyName; }
  const std::string& MessageManagerId() const { return FMessageManagerId; }
  bool Restricted() const { return FRestricted; }

  // Sorted by caption, as the recipient box shows them.
  const std::vector<TMessengerRecipient>& Recipients() const { return FRecipients; }
  int SelectedIndex() const { return FSelected; }
  bool HasRecipient() const { return FSelected >= 0 && FSelected < static_cast<int>(FRecipients.size()); }
  // The user's choice in the box; ignored once the recipient is fixed.
  void ChooseRecipient(int index);
  // Fixes the recipient: an attendee id or "admin". An id the event does not know leaves none.
  void SelectRecipient(const std::string& attendeeId);
  // Whether the recipient box takes a choice.
  bool RecipientChoosable() const { return FEnabled && FLines.empty() && !FRecipientFixed; }
  bool AdministratorRecipient() const { return FAdministrator; }
  const std::string& RecipientName() const { return FRecipientName; }
  std::string Caption() const;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  bool CanSend(const std::string& text) const;

  // The qn:page for the text; empty without a recipient or a text.
  std::string BuildPage(const std::string& text, const std::string& sessionId) const;
  // Takes the page's thread, sender or addressee, and returns the line to show.
  TMessengerLine HandlePage(const TXMLNode& page, bool outgoing);
  TMessengerLine HandlePage(const TInstantPage& page, bool outgoing);
  // An incoming page of this conversation: the same thread, and not from this side.
  bool TakesPage(const TInstantPage& page) const;

  const std::vector<TMessengerLine>& Lines() const { return FLines; }
  const std::string& ThreadId() const { return FThreadId; }
  const std::string& ToId() const { return FToId; }
  bool StartedHere() const { return FStartedHere; }
  const std::string& StartTime() const { return FStartTime; }
  // The start-date line written in front of a saved thread.
  std::string StartDateLine() const;
  // The thread as plain text, start-date line first.
  std::string PlainText() const;
  // The same as rich text: each line's prefix bold, red for outgoing and blue for incoming lines.
  std::string RichText() const;

  std::string Translate(const char* literal) const;

private:
  void FillRecipients(const std::string& sessionUserId, bool administratorView);
  int IndexOfAttendee(const std::string& attendeeId) const;

  TMessengerRights FRights;
  TXMLNode FEventXml;
  std::string FInternalEventId;
  std::string FOwnAttendeeId;
  std::string FOwnCompanyName;
  std::string FMessageManagerId;
  bool FRestricted = false;
  std::vector<TMessengerRecipient> FRecipients;
  int FSelected = -1;
  bool FRecipientFixed = false;
  bool FAdministrator = false;
  std::string FRecipientName;
  std::string FRecipientCompany;
  std::string FToId;
  std::string FThreadId;
  std::string FResponded;
  bool FEnabled = true;
  bool FStartedHere = true;
  std::string FStartTime;
  std::vector<TMessengerLine> FLines;
};
