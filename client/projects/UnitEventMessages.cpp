/*
 * Edits a list of messages held as an XML tree: Load parses the text into FRoot, the other methods
 * read or change nodes inside that tree, and GetXML serializes it again. FNewMessages remembers
 * the nodes appended since the last Load, because deletion detaches those but flags the others.
 * Load has to come before the first new message, which is appended under FRoot.
 */
#include "client/projects/UnitEventMessages.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelTranslationManager.h"

namespace {

std::string TranslateText(const char* literal) { return Translate(EventMessagesTextNamespace, literal); }

}  // namespace

void TEventMessages::Load(const std::string& xml) {
  FRoot = LoadXML(xml);
  EnsureQnSelection(FRoot);
  FNewMessages.clear();
  FModified = false;
}

std::string TEventMessages::GetXML() const { return FRoot ? FRoot.Xml() : std::string(); }

TDateTime TEventMessages::LocalTimeOf(const TXMLNode& message) {
  const std::string text = GetAttribute(message, "messagedatetime");
  if (text.empty()) return 0;
  const TDateTime utc = ISOToDateTime(text);
  // Zero stands for no time and is passed through unconverted, since a zone shift would turn it
  // into an ordinary-looking time.
  return utc == 0 ? 0 : UTCToLocalDateTime(utc);
}

std::string TEventMessages::CaptionOf(const TXMLNode& message) {
  return FormatDateTime("m/d h:nn ampm", LocalTimeOf(message));
}

std::string TEventMessages::SortKeyOf(const TXMLNode& message) { return FloatToStr(LocalTimeOf(message)); }

std::vector<TXMLNode> TEventMessages::ShownMessages() const {
  std::vector<TXMLNode> shown;
  if (!FRoot) return shown;
  // The test is for the presence of the attribute, whatever its value.
  for (const TXMLNode& message : FRoot.SelectNodes("qn:message[not(@deleted)]")) shown.push_back(message);
  // Newest first by a strict order: equal times keep the order of the document.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const TXMLNode& a, const TXMLNode& b) { return LocalTimeOf(a) > LocalTimeOf(b); });
  return shown;
}

bool TEventMessages::IsNew(const TXMLNode& message) const {
  return std::any_of(FNewMessages.begin(), FNewMessages.end(),
                     [&](const TXMLNode& added) { return SameNode(added, message); });
}

TXMLNode TEventMessages::WriteMessage(const TXMLNode& message, const std::string& text, TDateTime nowUtc) {
  if (text.empty()) throw EEventMessagesError(TranslateText(SErrorBlankMessage));
  // The leading test skips the comparison for a new message, which has no earlier text.
  if (message && GetAttribute(message, "messagetext") == text) return {};
  TXMLNode target = message;
  if (!target) {
    target = AppendElement(FRoot, "qn:message");
    // The entry stays through later edits, so a message written and then rewritten is still
    // detached on deletion.
    FNewMessages.push_back(target);
  }
  target.SetAttribute("messagedatetime", DateTimeToISO(nowUtc));
  target.SetAttribute("messagetext", text);
  target.SetAttribute("modified", "true");
  FModified = true;
  return target;
}

void TEventMessages::DeleteMessages(const std::vector<TXMLNode>& messages) {
  for (const TXMLNode& message : messages) {
    if (IsNew(message)) {
      // The entry goes before the node is detached, so FNewMessages keeps no node that has left
      // the tree.
      FNewMessages.erase(std::remove_if(FNewMessages.begin(), FNewMessages.end(),
                                        [&](const TXMLNode& added) { return SameNode(added, message); }),
                         FNewMessages.end());
      DetachNode(message);
    } else {
      message.SetAttribute("deleted", "true");
    }
  }
  if (!messages.empty()) FModified = true;
}
