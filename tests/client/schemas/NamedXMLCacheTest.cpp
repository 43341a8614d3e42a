// The named XML cache (lifetimes, tags, replacement, slots) and the schema aid's keys.

#include <gtest/gtest.h>

#include "SchemaTestSupport.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/schemas/UnitSchemaUtilities.h"

using namespace schema_test;

namespace {

// The cache asks for the time through a function, which here reads the fixture's own clock. Tests
// move that clock by hand and so cover 100 days without waiting.
class NamedXMLCache : public ::testing::Test {
protected:
  TXMLDocument Doc(const char* xml) { return LoadXML(xml, true).OwnerDocument(); }
  // The clock counts in days, so seconds are divided by the 86400 in a day.
  void Seconds(double s) { Clock += s / 86400.0; }

  // Declared before the cache, so it has its value before the cache could first ask for the time.
  TDateTime Clock = 46000.0;
  TNamedXMLCache Cache{[this] { return Clock; }};
};

// The last argument of Assign has several meanings: -2 is the default of 1200 seconds, -1 is 100
// days, zero or more is a number of seconds, and a value from NewTag marks the entry with that
// tag.
TEST_F(NamedXMLCache, LifetimesAndTags) {
  TXMLDocument out;
  Cache.Assign("default", Doc("<a/>"), out, -2);
  Cache.Assign("long", Doc("<b/>"), out, -1);
  Cache.Assign("zero", Doc("<c/>"), out, 0);
  Cache.Assign("ten", Doc("<d/>"), out, 10);
  // Tags count down from -1001, which keeps them apart from the special lifetimes -1 and -2 in the
  // same argument.
  const int tag = Cache.NewTag();
  EXPECT_EQ(tag, -1001);
  EXPECT_EQ(Cache.NewTag(), -1002);
  Cache.Assign("b-tagged", Doc("<e/>"), out, tag);
  Cache.Assign("a-tagged", Doc("<f/>"), out, tag);
  Cache.Assign("other-tag", Doc("<g/>"), out, -1002);

  Cache.PurgeExpired();
  EXPECT_FALSE(Cache.Contains("zero")) << "lifetime 0 goes at the next purge";
  EXPECT_TRUE(Cache.Contains("TEN")) << "names compare without case";
  Seconds(10);
  Cache.PurgeExpired();
  EXPECT_FALSE(Cache.Contains("ten"));
  // The clock now stands at 1199 seconds, one short of the default lifetime. One more second
  // removes the entry, so an entry whose time is exactly up is not kept.
  Seconds(1189);
  Cache.PurgeExpired();
  EXPECT_TRUE(Cache.Contains("default"));
  Seconds(1);
  Cache.PurgeExpired();
  EXPECT_FALSE(Cache.Contains("default")) << "1200 seconds";

  // Removal by tag ignores the expiry and leaves entries with another tag alone.
  Cache.RemoveTag(tag);
  EXPECT_FALSE(Cache.Contains("a-tagged"));
  EXPECT_FALSE(Cache.Contains("b-tagged"));
  EXPECT_TRUE(Cache.Contains("other-tag"));
  // Together with the 1200 seconds already passed, this makes 8639900, which is 100 seconds short
  // of 100 days.
  Seconds(8640000 - 1300);
  Cache.PurgeExpired();
  EXPECT_TRUE(Cache.Contains("long"));
  Seconds(100);
  Cache.PurgeExpired();
  EXPECT_FALSE(Cache.Contains("long")) << "100 days";
  EXPECT_FALSE(Cache.Contains("other-tag")) << "tagged entries also keep 100 days";
}

TEST_F(NamedXMLCache, AssignReplacesKeepingExpiryAndTag) {
  TXMLDocument out;
  const int tag = Cache.NewTag();
  Cache.Assign("x", Doc("<old/>"), out, tag);
  const TDateTime expiry = Cache.GetItemAt(0)->Expiry();
  Seconds(50);
  // The name is found without regard to case, so this replaces the document. The new lifetime of 5
  // seconds is ignored, and the first expiry and tag stay.
  Cache.Assign("X", Doc("<new/>"), out, 5);
  EXPECT_EQ(out.DocumentElement().NodeName(), "new");
  EXPECT_EQ(Cache.Get("x").DocumentElement().NodeName(), "new");
  EXPECT_EQ(Cache.GetItemAt(0)->Expiry(), expiry);
  EXPECT_EQ(Cache.GetItemAt(0)->Tag(), tag);
  EXPECT_EQ(Cache.Count(), 1);

  // Unlike Assign, AssignNew refuses a name already present and leaves the old document in place.
  EXPECT_EQ(MessageOf([&] { Cache.AssignNew("x", Doc("<other/>"), out, -2); }), "AssignNew(x): already assigned");
  EXPECT_EQ(Cache.Get("x").DocumentElement().NodeName(), "new");
  Cache.AssignNew("y", Doc("<y/>"), out, -2);
  EXPECT_TRUE(Cache.Contains("y"));

  // Empty text is not a parse error: it makes an entry that holds an empty document. Broken XML
  // raises and adds no entry.
  Cache.AssignXml("empty", "", out, -2);
  EXPECT_TRUE(Cache.Contains("empty"));
  EXPECT_TRUE(Cache.Get("empty").IsEmpty());
  EXPECT_THROW(Cache.AssignXml("broken", "<a>", out, -2), EQuarnelError);
  EXPECT_FALSE(Cache.Contains("broken"));
  Cache.AssignXml("parsed", "<qn:z xmlns:qn=\"quarnel-node-2.2\"/>", out, -2);
  EXPECT_EQ(Cache.Get("parsed").DocumentElement().NodeName(), "qn:z");

  // A name that clashes only once trimmed raises and takes no slot.
  const int count = Cache.Count();
  // The lookup doesn't match the padded name with y, so the call goes on to add it, and the clash
  // appears only there.
  EXPECT_THROW(Cache.Assign(" y ", Doc("<q/>"), out, -2), EStringListError);
  EXPECT_EQ(Cache.Count(), count);
  // Four entries are held at this point, so a fifth fits without growth only if the failed call
  // left its free slot behind.
  const int slots = Cache.SlotCount();
  Cache.Insert("fresh", Doc("<f/>"), -2);
  EXPECT_EQ(Cache.SlotCount(), slots) << "the slot stayed free for the next entry";
}

TEST_F(NamedXMLCache, SlotsGrowAndAreReused) {
  std::vector<int> growth;
  for (int i = 0; i < 20; ++i) {
    Cache.Insert("n" + std::to_string(i), Doc("<a/>"), -2);
    if (growth.empty() || growth.back() != Cache.SlotCount()) growth.push_back(Cache.SlotCount());
  }
  // Growth comes in steps of 4, 4, 5, 6 and 7, so 20 entries end up in 26 slots.
  EXPECT_EQ(growth, (std::vector<int>{4, 8, 13, 19, 26}));
  Cache.Remove("n3");
  Cache.Insert("again", Doc("<a/>"), -2);
  EXPECT_EQ(Cache.SlotCount(), 26);
  TXMLDocument document;
  const int position = Cache.Find("again", document);
  ASSERT_GE(position, 0);
  // The list position and the slot are separate numbers. The entry n3 was the fourth one added and
  // held slot 3, which is taken again before the unused slots at the end.
  EXPECT_EQ(Cache.GetItemAt(position)->SlotIndex(), 3) << "the freed slot comes first";
  // A position past the end gives null and doesn't raise.
  EXPECT_EQ(Cache.GetItemAt(Cache.Count()), nullptr);
  Cache.Clear();
  EXPECT_EQ(Cache.SlotCount(), 0);
  EXPECT_EQ(Cache.Count(), 0);
}

// The keys combine an element name with the name of the schema type, such as contract for 0 and
// company for 1. A type that has no such key gives an empty text.
TEST(SchemaAid, KeysByType) {
  TSchemaAid aid;
  EXPECT_EQ(aid.GetSchemaTypeText(), "0");
  EXPECT_EQ(aid.GetFieldDefinitionsKey(), "qn:schemafielddefinitions.contract");
  EXPECT_EQ(aid.GetSearchWindowKey(), "qn:searchwindow.contract");
  EXPECT_EQ(aid.GetSubdomainInfoKey(), "qn:contractsubdomaininfo.contract");
  aid.SetSchemaType(1);
  EXPECT_EQ(aid.GetSearchRulesUserKey(), "qn:searchrules.companyuser");
  EXPECT_EQ(aid.GetSearchRulesDomainKey(), "qn:searchrules.companydomain");
  EXPECT_EQ(aid.GetSearchWindowKey(), "");
  EXPECT_EQ(aid.GetFieldDefinitionsKey(), "qn:schemafielddefinitions.company");
  aid.SetSchemaType(3);
  EXPECT_EQ(aid.GetSubdomainInfoKey(), "");
  EXPECT_THROW(aid.SetSchemaType(4), EAssertionFailed);
  // The refused type 4 changed nothing; the last valid type is still set.
  EXPECT_EQ(aid.GetSchemaType(), 3);
}

TEST(SchemaAid, StartUpMakesBothAndShutDownFreesThem) {
  InitializeSchemaUtilities();
  ASSERT_NE(GNamedXMLCache, nullptr);
  ASSERT_NE(GSchemaAid, nullptr);
  EXPECT_EQ(GSchemaAid->GetSchemaType(), 0);
  // The two objects are global, so they must be freed here to leave nothing behind for other tests
  // in the same process.
  FinalizeSchemaUtilities();
  EXPECT_EQ(GNamedXMLCache, nullptr);
  EXPECT_EQ(GSchemaAid, nullptr);
}

}  // namespace
