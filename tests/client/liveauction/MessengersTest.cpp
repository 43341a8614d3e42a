/*
 * Checks that a live event's messengers keep messages in load order, file instant messages under
 * the pair of attendees who exchange them, and free each message exactly once. The instant
 * messenger takes ownership through a unique pointer and also files the message in a conversation,
 * so a message class that counts its deletions reveals a double or missed one. The fixture
 * supplies an event with three attendees for the messages to refer to.
 */
#include <gtest/gtest.h>

#include "client/liveauction/LiveEventMessengers.h"
#include "tests/client/liveauction/LiveAuctionTestSupport.h"

namespace {

// Counts how often it is freed.
class TCountedMessage : public TLiveEventInstantMessage {
public:
  TCountedMessage(int& freed, const std::string& id, TLiveEventAttendee* from, TLiveEventAttendee* to)
      : TLiveEventInstantMessage(id, from, to, 45000.0, "text " + id, 1), FFreed(freed) {}
  ~TCountedMessage() override { ++FFreed; }

private:
  int& FFreed;
};

class Messengers : public ::testing::Test {
protected:
  Messengers() {
    // The ids are added out of sorted order, so a key such as 7|3 shows that keys follow the
    // attendees as given.
    seven = AddAttendee(event, "7");
    nine = AddAttendee(event, "9");
    three = AddAttendee(event, "3");
  }
  TLiveEvent event;
  TLiveEventAttendee* seven;
  TLiveEventAttendee* nine;
  TLiveEventAttendee* three;
  int freed = 0;
};

TEST_F(Messengers, AConversationIsFoundEitherWayRound) {
  TLiveEventInstantMessenger& messenger = event.GetInstantMessenger();
  EXPECT_EQ(messenger.Add(std::make_unique<TCountedMessage>(freed, "m1", seven, nine)), 0);
  EXPECT_EQ(messenger.Add(std::make_unique<TCountedMessage>(freed, "m2", nine, seven)), 1);
  messenger.Add(std::make_unique<TCountedMessage>(freed, "m3", three, nine));

  TLiveEventInstantMessageConversationList& conversations = messenger.GetConversations();
  ASSERT_EQ(conversations.Count(), 2);
  // The first message names the conversation, sender first: m1 from 7 to 9 makes 7|9, and the
  // reply m2 joins it instead of making 9|7.
  EXPECT_EQ(conversations.GetKey(0), "7|9");
  EXPECT_EQ(conversations.GetKey(1), "3|9");
  for (auto [a, b] : {std::pair{seven, nine}, std::pair{nine, seven}}) {
    TLiveEventInstantMessageList* both = conversations.FindConversation(*a, *b, false);
    ASSERT_NE(both, nullptr);
    ASSERT_EQ(both->Count(), 2);
    EXPECT_EQ(both->GetItem(0)->GetId(), "m1");
    EXPECT_EQ(both->GetItem(1)->GetId(), "m2");
  }
  // Two who never wrote to each other: nothing found, nothing made.
  EXPECT_EQ(conversations.FindConversation(*seven, *three, false), nullptr);
  EXPECT_EQ(conversations.Count(), 2);
  // With true the missing conversation is made, at the next index and with its key in argument
  // order.
  EXPECT_NE(conversations.FindConversation(*seven, *three, true), nullptr);
  EXPECT_EQ(conversations.GetKey(2), "7|3");
  EXPECT_EQ(freed, 0);
}

TEST_F(Messengers, ClearingFreesEachMessageOnce) {
  {
    // The inner block ends this event's life before the last count, so what its destructor frees
    // is counted too.
    TLiveEvent other;
    TLiveEventAttendee* a = AddAttendee(other, "a");
    TLiveEventAttendee* b = AddAttendee(other, "b");
    other.GetInstantMessenger().Add(std::make_unique<TCountedMessage>(freed, "m1", a, b));
    other.GetInstantMessenger().Add(std::make_unique<TCountedMessage>(freed, "m2", b, a));
    other.GetInstantMessenger().Clear();
    // Clear empties messages and conversations together; a count of 2 rather than 4 shows that
    // only one of them deletes.
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(other.GetInstantMessenger().GetConversations().Count(), 0);
    other.GetInstantMessenger().Add(std::make_unique<TCountedMessage>(freed, "m3", a, b));
  }
  EXPECT_EQ(freed, 3);  // the event freed the rest with itself
}

TEST_F(Messengers, AMessageWithoutRecipientIsRefusedWhole) {
  TLiveEventInstantMessenger& messenger = event.GetInstantMessenger();
  EXPECT_EQ(MessageOf<EQuarnelError>(
                [&] { messenger.Add(std::make_unique<TCountedMessage>(freed, "m1", seven, nullptr)); }),
            SInstantMessageWithoutParties);
  EXPECT_EQ(messenger.GetMessages().Count(), 0);
  EXPECT_EQ(messenger.GetConversations().Count(), 0);
  // The refused message had already been handed over, so it is freed rather than left in either
  // list.
  EXPECT_EQ(freed, 1);
}

TEST_F(Messengers, EventMessagesInLoadOrder) {
  TLiveEventMessenger& messenger = event.GetMessenger();
  // The result is the position in the list: the message made with 4 comes before the one made with
  // 2 because it was added first.
  EXPECT_EQ(messenger.Add(std::make_unique<TLiveEventMessage>(4, seven, 45000.5, "first")), 0);
  EXPECT_EQ(messenger.Add(std::make_unique<TLiveEventMessage>(2, nullptr, 45000.6, "to all")), 1);
  EXPECT_EQ(messenger.GetMessages().GetItem(0)->GetText(), "first");
  EXPECT_EQ(messenger.GetMessages().GetItem(1)->GetAttendee(), nullptr);
  messenger.Clear();
  EXPECT_EQ(messenger.GetMessages().Count(), 0);
}

}  // namespace
