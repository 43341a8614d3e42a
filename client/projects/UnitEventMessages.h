#pragma once
// What the project messages dialog edits, without widgets: the qn:messages document, the shown
// messages newest first, writing, editing and deleting one. The dialog binds its list to it.

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* EventMessagesTextNamespace = "TFormEventMessages";
inline constexpr const char* SEditMessageTitle = "_CEditMessageTitle|Create New Message";
inline constexpr const char* SEditMessagePrompt = "_CEditMessagePrompt|Enter the message text:";
inline constexpr const char* SErrorBlankMessage = "_CErrorBlankMessage|The message cannot be blank.  Please try again.";
inline constexpr const char* SPromptDeleteOne = "_CPromptDeleteOne|Are you sure you want to delete the selected message?";
inline constexpr const char* SPromptDeleteMany =
    "_CPromptDeleteMany|Are you sure you want to delete the selected messages?";
inline constexpr const char* EventMessagesRequestFormat =
    "<qn:messages xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"%s\" />";

QUARNEL_DECLARE_ERROR(EEventMessagesError, EQuarnelError)

class TEventMessages {
public:
  // Parses the qn:messages text; Modified is cleared.
  void Load(const std::string& xml);
  // The qn:messages element with every message, deleted and modified ones included.
  std::string GetXML() const;
  const TXMLNode& Root() const { return FRoot; }
  bool Modified() const { return FModified; }

  // The messages not deleted, newest first; messages of the same time keep document order.
  std::vector<TXMLNode> ShownMessages() const;
  // The local time of the message as a date-time (0 when it has none).
  static TDateTime LocalTimeOf(const TXMLNode& message);
  // "m/d h:nn ampm" of the local time.
  static std::string CaptionOf(const TXMLNode& message);
  // The sort key as the hidden column holds it: the local time as a number.
  static std::string SortKeyOf(const TXMLNode& message);

  // Writes the text into the message (a new one, appended, when message is empty) stamped with
  // nowUtc. A blank text raises; the same text as before changes nothing. The message written,
  // or nothing when nothing changed.
  TXMLNode WriteMessage(const TXMLNode& message, const std::string& text, TDateTime nowUtc);
  // Stored messages are flagged deleted and stay in the document; messages written in this
  // dialog and never stored leave it.
  void DeleteMessages(const std::vector<TXMLNode>& messages);
  // The question before deleting that many messages.
  static const char* DeletePrompt(int count) { return count == 1 ? SPromptDeleteOne : SPromptDeleteMany; }

private:
  bool IsNew(const TXMLNode& message) const;

  TXMLNode FRoot;
  std::vector<TXMLNode> FNewMessages;
  bool FModified = false;
};
