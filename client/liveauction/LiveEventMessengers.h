#pragma once
// The event's messages for its attendees, and the instant messages attendees exchange, grouped
// into conversations between two attendees.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/liveauction/LiveEvent.h"

inline constexpr const char* SInstantMessageWithoutParties = "An instant message needs a sender and a recipient.";

class TLiveEventInstantMessage : public TLiveEventObject {
public:
  TLiveEventInstantMessage(std::string id, TLiveEventAttendee* fromAttendee, TLiveEventAttendee* toAttendee,
                           TDateTime messageTime, std::string text, int revision)
      : FId(std::move(id)), FFromAttendee(fromAttendee), FToAttendee(toAttendee), FMessageTime(messageTime),
        FText(std::move(text)), FRevision(revision) {}

  const std::string& GetId() const { return FId; }
  TLiveEventAttendee* GetFromAttendee() const { return FFromAttendee; }
  TLiveEventAttendee* GetToAttendee() const { return FToAttendee; }
  TDateTime GetMessageTime() const { return FMessageTime; }
  const std::string& GetText() const { return FText; }
  int GetRevision() const { return FRevision; }

private:
  std::string FId;
  TLiveEventAttendee* FFromAttendee;
  TLiveEventAttendee* FToAttendee;
  TDateTime FMessageTime;
  std::string FText;
  int FRevision;
};

// Items are added without keys.
class TLiveEventInstantMessageList : public TTypedIndexList<TLiveEventInstantMessage> {
public:
  using TTypedIndexList::TTypedIndexList;
};

class TLiveEventInstantMessageConversationList {
public:
  TLiveEventInstantMessageConversationList() = default;

  // "<Id of a>|<Id of b>".
  static std::string Key(const TLiveEventAttendee& a, const TLiveEventAttendee& b);
  // The conversation of a and b whichever way round; when there is none and create is true, a
  // new one filed under the key of (a, b).
  TLiveEventInstantMessageList* FindConversation(const TLiveEventAttendee& a, const TLiveEventAttendee& b,
                                                 bool create);
  void Add(TLiveEventInstantMessage& message);
  int Count() const { return static_cast<int>(FConversations.size()); }
  const std::string& GetKey(int index) const;
  // Frees the conversation lists, not the messages.
  void Clear() { FConversations.clear(); }

private:
  TLiveEventInstantMessageList* Lookup(const std::string& key) const;

  std::vector<std::pair<std::string, std::unique_ptr<TLiveEventInstantMessageList>>> FConversations;
};

class TLiveEventInstantMessenger {
public:
  TLiveEventInstantMessenger() = default;
  ~TLiveEventInstantMessenger() { Clear(); }

  // Files the message among all messages and in its conversation; its index among all.
  int Add(std::unique_ptr<TLiveEventInstantMessage> message);
  TLiveEventInstantMessageList& GetMessages() { return FMessages; }
  TLiveEventInstantMessageConversationList& GetConversations() { return FConversations; }
  void Clear();

private:
  TLiveEventInstantMessageList FMessages{true};
  TLiveEventInstantMessageConversationList FConversations;
};

class TLiveEventMessage : public TLiveEventObject {
public:
  TLiveEventMessage(int messageId, TLiveEventAttendee* attendee, TDateTime messageTime, std::string text)
      : FMessageId(messageId), FAttendee(attendee), FMessageTime(messageTime), FText(std::move(text)) {}

  int GetMessageId() const { return FMessageId; }
  TLiveEventAttendee* GetAttendee() const { return FAttendee; }
  TDateTime GetMessageTime() const { return FMessageTime; }
  const std::string& GetText() const { return FText; }

private:
  int FMessageId;
  TLiveEventAttendee* FAttendee;
  TDateTime FMessageTime;
  std::string FText;
};

class TLiveEventMessageList : public TTypedIndexList<TLiveEventMessage> {
public:
  using TTypedIndexList::TTypedIndexList;
};

class TLiveEventMessenger {
public:
  TLiveEventMessenger() = default;

  int Add(std::unique_ptr<TLiveEventMessage> message);
  TLiveEventMessageList& GetMessages() { return FMessages; }
  void Clear() { FMessages.Clear(); }

private:
  TLiveEventMessageList FMessages{true};
};
