/*
 * Checks that exact lookups in a TFastStringList keep naming the first matching entry while the
 * list changes. The fixture refills a shared list before each test, and after each kind of change
 * the lookups are compared with a plain linear scan. The tests outside the fixture build their own
 * lists for positions of several digits, entries with line breaks, and sorted insertion.
 */
#include "GLOBAL/FastStringList.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class FastStringListTest : public ::testing::Test {
protected:
  void SetUp() override { Fill(); }

  // Clears first, so a test can call it again midway. "beta" stands at 1 and 3 to show that the
  // first one wins, and the empty entry at 4 must be findable too.
  void Fill() {
    List.Clear();
    for (const char* s : {"alpha", "beta", "gamma", "beta", ""}) List.Add(s);
  }

  // The first exact entry, found the plain way.
  int Reference(const std::string& s) const {
    for (int i = 0; i < List.Count(); ++i)
      if (List[i] == s) return i;
    return -1;
  }

  TFastStringList List;
};

TEST_F(FastStringListTest, FindsTheFirstExactEntry) {
  EXPECT_EQ(List.IndexOf("alpha"), 0);
  EXPECT_EQ(List.IndexOf("beta"), 1);
  EXPECT_EQ(List.IndexOf("gamma"), 2);
  EXPECT_EQ(List.IndexOf(""), 4);
}

TEST_F(FastStringListTest, IsCaseSensitiveAndFindsNoPartsOfEntries) {
  ASSERT_FALSE(List.CaseSensitive());  // the inherited setting does not apply
  for (const char* absent : {"Alpha", "BETA", "alph", "lpha", "et", "alpha\r", "delta", "0",
                             "1\rbeta", "beta\n2"}) {
    EXPECT_EQ(List.IndexOf(absent), -1) << absent;
  }
}

TEST_F(FastStringListTest, FindReportsThePosition) {
  // 99 is neither expected result, so the checks prove that Find writes the index both times, with
  // -1 on failure.
  int index = 99;
  EXPECT_TRUE(List.Find("gamma", index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(List.Find("Gamma", index));
  EXPECT_EQ(index, -1);
}

TEST_F(FastStringListTest, EveryChangeRebuildsTheIndex) {
  const std::vector<std::pair<const char*, std::function<void(TFastStringList&)>>> changes = {
      {"Add", [](TFastStringList& l) { l.Add("delta"); }},
      {"Insert", [](TFastStringList& l) { l.Insert(0, "omega"); }},
      {"Delete", [](TFastStringList& l) { l.Delete(1); }},
      {"Exchange", [](TFastStringList& l) { l.Exchange(0, 2); }},
      {"SetStrings", [](TFastStringList& l) { l.SetStrings(2, "kappa"); }},
      {"Sort", [](TFastStringList& l) { l.Sort(); }},
      {"SetText", [](TFastStringList& l) { l.SetText("x\r\ny\r\nalpha\r\n"); }},
      {"Clear then Add", [](TFastStringList& l) {
         l.Clear();
         l.Add("beta");
       }}};
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    // Starts each change from the same five entries. Delete(1), for example, removes the first
    // "beta", so the lookup must move on to the second, now at 2.
    Fill();
    ASSERT_EQ(List.IndexOf("alpha"), 0);  // the index is built before the change
    change(List);
    for (const char* s : {"alpha", "beta", "gamma", "delta", "omega", "kappa", "x", "y", ""}) {
      EXPECT_EQ(List.IndexOf(s), Reference(s)) << "'" << s << "'";
    }
  }
}

TEST(FastStringList, ReadsPositionsOfSeveralDigits) {
  TFastStringList list;
  for (int i = 0; i < 1500; ++i) list.Add("key" + std::to_string(i * 7));
  for (int i : {0, 9, 10, 99, 100, 999, 1000, 1499}) {
    EXPECT_EQ(list.IndexOf("key" + std::to_string(i * 7)), i);
  }
  // "key1" begins entries such as "key14" but is none itself, as 1 is no multiple of 7.
  EXPECT_EQ(list.IndexOf("key1"), -1);
  list.Delete(0);
  EXPECT_EQ(list.IndexOf("key7"), 0);
  EXPECT_EQ(list.IndexOf("key10493"), 1498);
}

TEST(FastStringList, EntriesWithLineBreaksAreStillFoundExactly) {
  TFastStringList list;
  list.Add("a\n2\rx");  // looks like an index line of its own
  list.Add("x");
  list.Add("x");
  list.Add("b\rc");
  EXPECT_EQ(list.IndexOf("x"), 1);
  EXPECT_EQ(list.IndexOf("a\n2\rx"), 0);
  EXPECT_EQ(list.IndexOf("b\rc"), 3);
  EXPECT_EQ(list.IndexOf("c"), -1);
  EXPECT_EQ(list.IndexOf("2"), -1);
  list.Delete(0);
  // The first Delete has shifted the rest down, so 2 is now "b\rc" and both "x" entries remain.
  list.Delete(2);
  EXPECT_EQ(list.IndexOf("x"), 0);
}

TEST(FastStringList, SortedListStillInsertsInOrder) {
  TFastStringList list;
  // Set before the adds, so each Add has to place its entry in order.
  list.SetSorted(true);
  for (const char* s : {"pear", "apple", "fig"}) list.Add(s);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "apple");
  EXPECT_EQ(list[1], "fig");
  EXPECT_EQ(list[2], "pear");
  EXPECT_EQ(list.IndexOf("fig"), 1);
  EXPECT_EQ(list.IndexOf("FIG"), -1);
}

}  // namespace
