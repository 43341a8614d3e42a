/*
 * Holds one side of a paged conversation about an event. Open reads the event and lists the
 * attendees that can be paged; HandlePage turns a sent or received page into a line and remembers
 * its thread and the other side, which BuildPage puts into the next page. TakesPage tells whether
 * a page belongs to this thread. The lines collect in the order they were handled and are written
 * out as plain text or RTF.
 */
#include "client/liveauction/UnitInstantMessenger.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

constexpr const char* QuarnelNamespace = "quarnel-node-2.2";

// RTF text: the control characters escaped, everything beyond ASCII as \uN? of its UTF-16 units.
std::string RtfText(const std::string& text) {
  std::string out;
  const auto unit = [&out](unsigned value) {
    out += "\\u" + std::to_string(static_cast<int>(static_cast<short>(value))) + "?";
  };
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\\' || c == '{' || c == '}') out += '\\';
      if (c == '\n') out += "\\line ";
      else if (c != '\r') out += static_cast<char>(c);
      ++i;
      continue;
    }
    const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // The mask strips the length bits from the lead byte: E2 82 AC has length 3, keeps 2 from E2,
    // then grows to 0x82 and to 0x20AC. A continuation byte in the lead position becomes the
    // replacement character.
    unsigned code = length == 1 ? 0xFFFD : c & (0x3F >> (length - 1));
    for (int k = 1; k < length; ++k) {
      const unsigned char next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
      if ((next & 0xC0) != 0x80) {
        code = 0xFFFD;
        break;
      }
      code = (code << 6) | (next & 0x3F);
    }
    i += length;
    // A code beyond 16 bits needs a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which gives
    // 0xD800 + 0x3D and 0xDC00 + 0x200.
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
  }
  return out;
}

}  // namespace

TInstantPage ReadInstantPage(const TXMLNode& page) {
  TInstantPage read;
  read.ThreadId = GetAttribute(page, "threadid");
  read.Responded = GetAttribute(page, "responded");
  read.ToId = GetAttribute(page, "toid");
  read.ToAttendee = GetAttribute(page, "toattendee");
  read.FromId = GetAttribute(page, "fromid");
  read.FromAttendee = GetAttribute(page, "fromattendee");
  read.MessageText = GetAttribute(page, "messagetext");
  read.DateTime = GetAttribute(page, "datetime");
  read.InternalEventId = GetAttribute(page, "internaleventid");
  return read;
}

std::vector<TInstantPage> ReadInstantPages(const TXMLNode& pages) {
  std::vector<TInstantPage> read;
  if (!pages) return read;
  for (TXMLNode child = pages.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.BaseName() == "page" && child.NamespaceURI() == QuarnelNamespace)
      read.push_back(ReadInstantPage(child));
  return read;
}

std::vector<TInstantPage> ReadInstantPagesXml(const std::string& pagesXml) {
  if (pagesXml.empty()) return {};
  return ReadInstantPages(LoadXML(pagesXml));
}

TMessengerRights TMessengerRights::Program() {
  return {[](const TXMLNode& attendee) { return GetUserPermissionUserType(attendee); },
          [](const TXMLNode& attendee, int permission) { return UserHasPermission(attendee, permission); }};
}

std::string TMessengerLine::Prefix() const { return Name + " (" + Time + "):"; }

std::string TMessengerLine::Line() const { return Prefix() + " " + Text; }

TInstantMessenger::TInstantMessenger(TMessengerRights rights) : FRights(std::move(rights)) {}

std::string TInstantMessenger::Translate(const char* literal) const {
  return ::Translate(InstantMessengerTextNamespace, literal);
}

void TInstantMessenger::Open(const std::string& eventXmlText, const std::string& sessionUserId,
                             bool administratorView) {
  FRecipientName.clear();
  FRecipientCompany.clear();
  FAdministrator = false;
  FEventXml = LoadXML(eventXmlText);
  EnsureQnSelection(FEventXml);
  FInternalEventId = GetAttribute(FEventXml, "internaleventid");
  FillRecipients(sessionUserId, administratorView);
}

void TInstantMessenger::FillRecipients(const std::string& sessionUserId, bool administratorView) {
  if (administratorView) FOwnAttendeeId = AdministratorAttendeeId;
  FRecipients.clear();
  FSelected = -1;
  FMessageManagerId.clear();
  FRestricted = false;
  for (const TXMLNode& attendee : FEventXml.SelectNodes("qn:attendees/qn:attendee[@isenabled = 1]")) {
    // Of the users with a role other than the sponsor's, only bidders and observers are paged.
    if (FRights.UserType(attendee) != 0 && !FRights.Has(attendee, PermissionEventBidder) &&
        !FRights.Has(attendee, PermissionEventObserver))
      continue;
    const std::string id = GetAttribute(attendee, "eventattendeeid");
    // The session user's own attendee is left out of the recipients; it supplies the sender's id
    // and company instead.
    if (GetAttribute(attendee, "userid") != sessionUserId) {
      FRecipients.push_back({id, GetUserDisplayName(attendee), attendee});
      if (GetAttribute(attendee, "ismessagemanager") == "1") FMessageManagerId = id;
    } else {
      FOwnAttendeeId = id;
      FOwnCompanyName = GetAttribute(attendee, "companyname");
      // A user who may not page anyone and is not the message manager is tied to the manager, who
      // is selected below once the whole list is known.
      FRestricted = !FRights.Has(attendee, PermissionPageAnyone) && GetAttribute(attendee, "ismessagemanager") != "1";
    }
  }
  // Sorted before the manager is selected, because FSelected is a position in this list.
  std::stable_sort(FRecipients.begin(), FRecipients.end(),
                   [](const TMessengerRecipient& a, const TMessengerRecipient& b) { return a.Caption < b.Caption; });
  if (FRestricted) SelectRecipient(FMessageManagerId);
}

int TInstantMessenger::IndexOfAttendee(const std::string& attendeeId) const {
  for (size_t i = 0; i < FRecipients.size(); ++i)
    if (FRecipients[i].AttendeeId == attendeeId) return static_cast<int>(i);
  return -1;
}

void TInstantMessenger::ChooseRecipient(int index) {
  if (!RecipientChoosable()) return;
  FSelected = index >= 0 && index < static_cast<int>(FRecipients.size()) ? index : -1;
}

// The administrator is taken even when a recipient is already fixed. Another attendee counts only
// until then, and each call ends by fixing the recipient; an empty or unknown id on such a call
// leaves nobody selected.
void TInstantMessenger::SelectRecipient(const std::string& attendeeId) {
  if (attendeeId == AdministratorAttendeeId) {
    FAdministrator = true;
    FRecipientName = FRecipientCompany = Translate(SSkeletonKeyName);
    int index = IndexOfAttendee(AdministratorAttendeeId);
    if (index < 0) {
      // Appended behind the existing entries, so their positions do not shift; there is no
      // attendee node behind this one.
      FRecipients.push_back({AdministratorAttendeeId, FRecipientName, TXMLNode()});
      index = static_cast<int>(FRecipients.size()) - 1;
    }
    FSelected = index;
  } else if (!FRecipientFixed) {
    const int index = attendeeId.empty() ? -1 : IndexOfAttendee(attendeeId);
    if (index >= 0) {
      FRecipientName = FRecipients[index].Caption;
      FRecipientCompany = GetAttribute(FRecipients[index].Attendee, "companyname");
    } else {
      FRecipientName.clear();
      FRecipientCompany.clear();
    }
    FSelected = index;
  }
  FRecipientFixed = true;
}

std::string TInstantMessenger::Caption() const {
  const std::string send = Translate(SCaptionFormSend);
  return FRecipientName.empty() ? send : FRecipientName + " -- " + send;
}

bool TInstantMessenger::CanSend(const std::string& text) const { return FEnabled && HasRecipient() && !text.empty(); }

// Gives an empty string when there is no recipient or no text, so a caller has to test the result
// before sending it.
std::string TInstantMessenger::BuildPage(const std::string& text, const std::string& sessionId) const {
  if (!HasRecipient() || text.empty()) return {};
  const TXMLNode page = LoadXML(std::string("<qn:page xmlns:qn=\"") + QuarnelNamespace + "\"/>");
  page.SetAttribute("fromid", sessionId);
  page.SetAttribute("fromattendee", FOwnAttendeeId.empty() ? std::string(AdministratorAttendeeId) : FOwnAttendeeId);
  page.SetAttribute("internaleventid", FInternalEventId);
  if (!FThreadId.empty()) page.SetAttribute("threadid", FThreadId);
  page.SetAttribute("messagetext", text);
  if (!FResponded.empty()) page.SetAttribute("responded", FResponded);
  // Once a page has brought the other side's session id, the answer goes to that session: after an
  // incoming page with fromid 7 it carries toid 7 and no toattendee.
  if (!FToId.empty())
    page.SetAttribute("toid", FToId);
  else
    page.SetAttribute("toattendee", FRecipients[FSelected].AttendeeId);
  return page.Xml();
}

TMessengerLine TInstantMessenger::HandlePage(const TXMLNode& page, bool outgoing) {
  return HandlePage(ReadInstantPage(page), outgoing);
}

TMessengerLine TInstantMessenger::HandlePage(const TInstantPage& page, bool outgoing) {
  FThreadId = page.ThreadId;
  FResponded = page.Responded;
  // The first line decides who started the conversation, so this has to run before the line is
  // added.
  if (FLines.empty()) FStartedHere = outgoing;
  // The other side is the addressee of an outgoing page and the sender of an incoming one. It is
  // selected before the line is built, because an incoming line takes its name from
  // FRecipientCompany, which SelectRecipient sets.
  if (outgoing) {
    FToId = page.ToId;
    SelectRecipient(page.ToAttendee);
  } else {
    FToId = page.FromId;
    SelectRecipient(page.FromAttendee);
  }
  TMessengerLine line;
  line.Outgoing = outgoing;
  line.Name = outgoing ? FOwnCompanyName : FRecipientCompany;
  if (page.MessageText == EnteredEventNotice)
    line.Text = Translate(SEnteredEvent);
  else if (page.MessageText == LeftEventNotice)
    line.Text = Translate(SLeftEvent);
  else
    line.Text = page.MessageText;
  // A missing or zero date leaves the time empty; otherwise the UTC value is shown in local time.
  const TDateTime utc = page.DateTime.empty() ? 0 : ISOToDateTime(page.DateTime);
  if (utc != 0)
    line.Time = FormatDateTime(FormatSettings().LongTimeFormat, UTCToLocalDateTime(utc));
  if (FLines.empty()) FStartTime = line.Time;
  FLines.push_back(line);
  return line;
}

// While no thread is known no page is taken; afterwards a page of the same thread is, unless this
// attendee sent it.
bool TInstantMessenger::TakesPage(const TInstantPage& page) const {
  return !FThreadId.empty() && page.ThreadId == FThreadId && FOwnAttendeeId != page.FromAttendee;
}

std::string TInstantMessenger::StartDateLine() const { return Format(Translate(SMessageStartDate), {FStartTime}); }

std::string TInstantMessenger::PlainText() const {
  std::string text = StartDateLine() + "\r\n";
  for (const TMessengerLine& line : FLines) text += line.Line() + "\r\n";
  return text;
}

std::string TInstantMessenger::RichText() const {
  // Entry 0 of the colour table is the empty one before the first semicolon, so \cf1 gives red for
  // outgoing prefixes and \cf2 blue for incoming ones.
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n";
  rtf += RtfText(StartDateLine()) + "\\par\r\n";
  for (const TMessengerLine& line : FLines)
    rtf += std::string("{\\b\\cf") + (line.Outgoing ? "1 " : "2 ") + RtfText(line.Prefix()) + "} " + RtfText(line.Text) +
           "\\par\r\n";
  return rtf + "}\r\n";
}
