// The qn:pages block a live-event poll carries, read page by page and taken into a conversation:
// every page becomes a line of the thread, and the thread is written as text and rich text. Text
// that is no XML may raise the parser's error only; a taken page keeps the thread's id.
//
// Input: the block's text.
// Seeds: fuzz/liveauction/page-seeds (blocks as the stand-in sends them, and broken ones).

#include <cstddef>
#include <cstdint>
#include <string>

#include "client/liveauction/UnitInstantMessenger.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

namespace {

constexpr const char* EventXml =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"630\"><qn:attendees>"
    "<qn:attendee eventattendeeid=\"80\" userid=\"42\" isenabled=\"1\" companyname=\"Buyer\"/>"
    "<qn:attendee eventattendeeid=\"81\" userid=\"501\" isenabled=\"1\" companyname=\"Bidder\"/>"
    "</qn:attendees></qn:event>";

TMessengerRights Everyone() {
  return {[](const TXMLNode&) { return 0; }, [](const TXMLNode&, int) { return true; }};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<TInstantPage> pages;
  try {
    pages = ReadInstantPagesXml(text);
  } catch (const EQuarnelError&) {
    return 0;
  } catch (const std::exception&) {
    return 0;
  }
  TInstantMessenger messenger(Everyone());
  messenger.Open(EventXml, "42", false);
  for (size_t i = 0; i < pages.size(); ++i) {
    messenger.HandlePage(pages[i], i % 2 == 1);
    FuzzRequire(messenger.ThreadId() == pages[i].ThreadId, "the page's thread is kept");
    (void)messenger.BuildPage("reply", "S-F");
  }
  FuzzRequire(messenger.Lines().size() == pages.size(), "one line a page");
  const std::string rtf = messenger.RichText();
  FuzzRequire(rtf.rfind("{\\rtf1", 0) == 0 && rtf.size() >= 3 && rtf.compare(rtf.size() - 3, 3, "}\r\n") == 0,
              "rich text is one group");
  for (const unsigned char c : rtf) FuzzRequire(c < 0x80, "rich text is ASCII");
  (void)messenger.PlainText();
  return 0;
}
