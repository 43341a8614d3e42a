// The string lists beside the session, the tree-node payload and the critical section.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelSessionHelpers.h"

namespace {

using TRefList = TInterfaceStringList<std::shared_ptr<int>>;

std::shared_ptr<int> Ref(int value) { return std::make_shared<int>(value); }

// Every string "sN" must still carry the reference N.
void ExpectPaired(const TRefList& list) {
  for (int i = 0; i < list.Count(); ++i) {
    const auto& ref = list.GetInterface(i);
    // Strings that came in through Add or Insert have a null reference and are passed over, so
    // this check says nothing about them.
    if (!ref) continue;
    EXPECT_EQ(list.Strings(i), "s" + std::to_string(*ref)) << "at " << i;
  }
}

TEST(InterfaceStringList, ReferencesStayWithTheirStrings) {
  TRefList list;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.AddInterface("s" + std::to_string(i), Ref(i)), i);

  // Removing "s2" leaves s0, s1, s3, s4; the references have to move down with the strings, or
  // index 2 would pair "s3" with 2.
  list.Delete(2);
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(2), "s3");
  ExpectPaired(list);

  list.Exchange(0, 3);
  EXPECT_EQ(list.Strings(0), "s4");
  ExpectPaired(list);

  // After the exchange the list reads s4, s1, s3, s0. The insertion makes that five entries, so
  // the next Add returns index 5.
  list.Insert(1, "new");
  EXPECT_EQ(list.GetInterface(1), nullptr);
  EXPECT_EQ(list.Add("tail"), 5);
  EXPECT_EQ(list.GetInterface(5), nullptr);
  ExpectPaired(list);

  list.SetInterface(1, Ref(99));
  EXPECT_EQ(*list.GetInterface(1), 99);

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_THROW(list.GetInterface(0), EStringListError);
}

TEST(InterfaceStringList, IndexErrorsAndWholeReplacements) {
  TInterfaceStringList<TXMLNode> list;
  const TXMLNode node = LoadXML("<a/>");
  list.AddInterface("a", node);
  EXPECT_EQ(list.GetInterface(0), node);
  // Written as try and catch because the message is compared too: it carries the rejected index in
  // parentheses.
  try {
    list.SetInterface(3, node);
    FAIL() << "no index error";
  } catch (const EStringListError& error) {
    EXPECT_STREQ(error.what(), "List index out of bounds (3)");
  }
  // With one entry, index 1 is the first invalid one; the failed call must leave the list as it
  // was.
  EXPECT_THROW(list.Delete(1), EStringListError);
  EXPECT_EQ(list.Count(), 1);

  // The base's own replacements still leave one reference per string.
  list.SetText("x\r\ny\r\nz");
  // The text is split at CR LF into three entries that replace "a"; the node that belonged to
  // index 0 must go with it.
  ASSERT_EQ(list.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(list.GetInterface(i).IsEmpty());
  list.SetValues("k", "v");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_TRUE(list.GetInterface(3).IsEmpty());
}

TEST(SearchStringList, SearchTextAndExactMatches) {
  TSearchStringList list;
  list.Add("red");
  list.Add("green");
  // Each entry is written as its index, an equals sign and the string, between bars. A look-up has
  // to match a whole entry, not a piece such as "re".
  list.RebuildSearchText();
  EXPECT_EQ(list.SearchText(), "|0=red|1=green|");
  EXPECT_FALSE(list.Stale());

  EXPECT_EQ(list.IndexOf("Red"), -1) << "case-sensitive, unlike the plain list";
  EXPECT_EQ(list.IndexOf("red"), 0);
  EXPECT_EQ(list.IndexOf("re"), -1);
  EXPECT_EQ(list.IndexOf("ed"), -1);
  EXPECT_EQ(list.IndexOf("green"), 1);

  list.Add("Red");
  EXPECT_TRUE(list.Stale());
  EXPECT_EQ(list.IndexOf("Red"), 2) << "found at once after Add";

  list.Add("red");
  EXPECT_EQ(list.IndexOf("red"), 0) << "the lower of two equal strings";

  // Four strings are there already (red, green, Red, red), so n0 lands at 4 and n11 at 15;
  // deleting the first entry moves it to 14.
  for (int i = 0; i < 15; ++i) list.Add("n" + std::to_string(i));
  EXPECT_EQ(list.IndexOf("n11"), 15) << "indexes of more than one digit";
  list.Delete(0);
  EXPECT_EQ(list.IndexOf("n11"), 14);
  list.Exchange(0, 1);
  EXPECT_EQ(list.IndexOf("green"), 1);
  list.Insert(0, "first");
  EXPECT_EQ(list.IndexOf("first"), 0);
  list.SetStrings(0, "renamed");
  EXPECT_EQ(list.IndexOf("first"), -1);
  EXPECT_EQ(list.IndexOf("renamed"), 0);
  list.Clear();
  EXPECT_EQ(list.IndexOf("renamed"), -1);
  EXPECT_EQ(list.IndexOf(""), -1);
}

TEST(SearchStringList, StringsTheSearchTextCannotHold) {
  TSearchStringList list;
  // Written into the search text, this string looks like two entries, so a hit in the text alone
  // does not prove a match.
  list.Add("a|1=b");
  list.Add("b");
  list.Add("c=d");
  list.Add("");
  EXPECT_EQ(list.IndexOf("b"), 1);
  EXPECT_EQ(list.IndexOf("a|1=b"), 0);
  EXPECT_EQ(list.IndexOf("c=d"), 2);
  EXPECT_EQ(list.IndexOf("c"), -1);
  EXPECT_EQ(list.IndexOf(""), 3);

  TSearchStringList plain;
  plain.Add("x");
  plain.Add("y");
  EXPECT_EQ(plain.IndexOf("x|1=y"), -1) << "a search text spanning two entries";
  EXPECT_EQ(plain.IndexOf("x\r\n"), -1);
}

TEST(SearchStringList, WithoutAutomaticRebuild) {
  TSearchStringList list;
  list.SetAutoRebuild(false);
  list.Add("one");
  EXPECT_EQ(list.IndexOf("one"), -1) << "stale until rebuilt";
  list.RebuildSearchText();
  EXPECT_EQ(list.IndexOf("one"), 0);
  list.Clear();
  EXPECT_EQ(list.IndexOf("one"), -1) << "a stale entry beyond the end is not returned";
}

TEST(QuarnelTreeNodeData, StartsEmptyAndSharesTheNode) {
  TQuarnelTreeNodeData data;
  EXPECT_TRUE(data.XmlNode().IsEmpty());
  EXPECT_EQ(data.OwnerLevel(), 0);
  EXPECT_EQ(data.DataPath(), "");
  const TXMLNode node = LoadXML("<qn:project xmlns:qn=\"quarnel-node-2.2\"/>");
  data.SetXmlNode(node);
  // The change made through the first handle has to be visible through the one kept in data.
  node.SetAttribute("name", "shared");
  EXPECT_EQ(data.XmlNode().GetAttribute("name"), "shared");
}

TEST(WriteCriticalSection, GuardsACounterAndMayBeEnteredAgain) {
  TWriteCriticalSection lock;
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      // The guard holds the section when Enter takes it again, so a lock that is not recursive
      // would hang here. Each Enter needs its Leave, or the other thread never gets in.
      std::lock_guard<TWriteCriticalSection> guard(lock);
      lock.Enter();  // the same thread again
      ++counter;
      lock.Leave();
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
