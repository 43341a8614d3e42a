/*
 * Files instant messages twice: once in the messenger's own list of all messages, and once in the
 * conversation of the two attendees. The main list owns the messages and the conversation lists
 * merely point at them, so filing goes from owner to conversation and clearing goes the other way
 * round. Event messages need no conversation and are simply appended to an owning list.
 */
#include "client/liveauction/LiveEventMessengers.h"

namespace {

// A conversation is keyed by both attendees; a message without one cannot be filed.
void CheckParties(const TLiveEventInstantMessage& message) {
  if (!message.GetFromAttendee() || !message.GetToAttendee())
    throw EQuarnelError(SInstantMessageWithoutParties);
}

}  // namespace

std::string TLiveEventInstantMessageConversationList::Key(const TLiveEventAttendee& a, const TLiveEventAttendee& b) {
  return a.GetId() + "|" + b.GetId();
}

// Scans in filing order and compares without regard to case, so ids that differ only in case share
// a conversation.
TLiveEventInstantMessageList* TLiveEventInstantMessageConversationList::Lookup(const std::string& key) const {
  for (const auto& [k, list] : FConversations)
    if (AnsiSameText(k, key)) return list.get();
  return nullptr;
}

TLiveEventInstantMessageList* TLiveEventInstantMessageConversationList::FindConversation(const TLiveEventAttendee& a,
                                                                                         const TLiveEventAttendee& b,
                                                                                         bool create) {
  // Both orders are tried, so a reply from b to a joins the conversation that a started.
  if (auto* list = Lookup(Key(a, b))) return list;
  if (auto* list = Lookup(Key(b, a))) return list;
  if (!create) return nullptr;
  FConversations.emplace_back(Key(a, b), std::make_unique<TLiveEventInstantMessageList>(false));
  return FConversations.back().second.get();
}

void TLiveEventInstantMessageConversationList::Add(TLiveEventInstantMessage& message) {
  CheckParties(message);
  FindConversation(*message.GetFromAttendee(), *message.GetToAttendee(), true)->Add(message, {});
}

const std::string& TLiveEventInstantMessageConversationList::GetKey(int index) const {
  if (index < 0 || index >= Count()) throw EListError(Format(SListIndexError, {index}));
  return FConversations[static_cast<size_t>(index)].first;
}

int TLiveEventInstantMessenger::Add(std::unique_ptr<TLiveEventInstantMessage> message) {
  CheckParties(*message);  // before anything is filed
  // The reference is taken before the move, which leaves message null; the object itself lives on
  // in FMessages.
  TLiveEventInstantMessage& filed = *message;
  FMessages.Add(std::move(message), {});
  FConversations.Add(filed);
  return FMessages.Count() - 1;
}

void TLiveEventInstantMessenger::Clear() {
  // The conversations only point at the messages; drop them first.
  FConversations.Clear();
  FMessages.Clear();
}

int TLiveEventMessenger::Add(std::unique_ptr<TLiveEventMessage> message) {
  FMessages.Add(std::move(message), {});
  return FMessages.Count() - 1;
}
