// Auto-sequences and numeric field formats without windows: the count steps, the typed-count
// filter, sequence texts, the generator and the frame's holder (deletion against the stand-in),
// the format preview and its XML.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/schemas/UnitAutoSequence.h"
#include "client/schemas/UnitNumericFieldFormat.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tools/localservice/LocalStore.h"

namespace {

// Works upward from plain text functions to the objects built on them. Free functions step, bound,
// filter and join counts. The generator adds fields, a Changed flag and XML, and the holder takes
// that XML and decides which actions are open. One holder test signs in, because there the request
// log and the store show what reached the service. The last two tests cover the numeric format,
// whose pattern drives the preview and whose fields gate OK. Within a test the statements build on
// each other's state, so their order matters.
TEST(AutoSequenceCount, StepsKeepEveryPositionInItsClass) {
  const struct {
    const char* Count;
    bool Up;
    std::optional<std::string> Result;
  } cases[] = {
      {"999", true, std::nullopt},   {"000", false, std::nullopt}, {"0Z9", true, "1A0"},
      {"AA09", true, "AA10"},        {"Az", true, "Ba"},           {"B00", false, "A99"},
      {"A9", true, "B0"},            {"Az9", true, "Ba0"},         {"0Zz", true, "1Aa"},
      {"zz", true, std::nullopt},    {"", true, std::nullopt},     {"", false, std::nullopt},
      {"000001", false, "000000"},   {"000000", true, "000001"},
      // Characters of no class stay and the carry skips them; none classed is out of range.
      {"A-9", true, "B-0"},          {"9-9", true, std::nullopt},  {"1-0", false, "0-9"},
      {"--", true, std::nullopt},    {"7 ", true, "8 "},
  };
  // The step runs from the right and carries. "Az9" up turns 9 into 0, z into a and A into B,
  // which gives "Ba0". When the carry leaves the leftmost classed position, as with "999", there
  // is no result at all rather than a longer count.
  for (const auto& c : cases)
    EXPECT_EQ(StepAutoSequenceCount(c.Count, c.Up), c.Result) << "'" << c.Count << "' " << (c.Up ? "up" : "down");
}

TEST(AutoSequenceCount, BoundsTypingFilterAndSequenceTexts) {
  // Each classed position goes to the end of its own class, so a lower-case z becomes a or stays
  // z, and never turns into a capital or a digit.
  EXPECT_EQ(LowestAutoSequenceCount("Az9-"), "Aa0-");
  EXPECT_EQ(HighestAutoSequenceCount("Az9-"), "Zz9-");
  EXPECT_EQ(FilterAutoSequenceCount("12-3 4"), "1234");
  // The literal is split because a hex escape takes in all following hex digits, and the b would
  // be read as part of it.
  EXPECT_EQ(FilterAutoSequenceCount("\xC3\xA4" "b_C"), "bC") << "letters outside A-Z are dropped too";
  const struct {
    const char *Prefix, *Count, *Suffix, *Separator, *Text;
  } texts[] = {{"", "007", "X", "/", "007/X"},
               {"CT", "0042", "", "-", "CT-0042"},
               {"P", "1", "S", ".", "P.1.S"},
               {"", "5", "", "-", "5"},
               {"A", "", "B", "", "AB"}};
  // The separator stands only beside a part that has text: an empty prefix with 007, X and a slash
  // gives 007/X, without a leading slash.
  for (const auto& t : texts) EXPECT_EQ(AutoSequenceText(t.Prefix, t.Count, t.Suffix, t.Separator), t.Text);
}

TEST(AutoSequenceGenerator, LoadsDefaultsStepsAndWritesItsBoxes) {
  TAutoSequenceGenerator generator;
  generator.Load("<qn:autosequence xmlns:qn=\"quarnel-node-2.2\" autosequenceid=\"9\" prefix=\"P\" count=\"\"/>", 0);
  // An empty count cannot be stepped, so loading puts six zeros in its place.
  EXPECT_EQ(generator.Count, "000000") << "a loaded empty count";
  EXPECT_TRUE(generator.Enabled) << "absent isenabled";
  EXPECT_FALSE(generator.Changed);

  generator.Count = "999";
  EXPECT_FALSE(generator.Step(true));
  EXPECT_EQ(generator.Count, "999");
  EXPECT_FALSE(generator.Changed) << "a failed step changes nothing";
  EXPECT_TRUE(generator.Step(false));
  EXPECT_TRUE(generator.Changed);
  generator.Enabled = false;
  generator.Separator = "-";
  // Parsing the written text again shows that the id from the first Load survives although no
  // field was set for it. Note the two spellings of a flag: isenabled is "0" while modified is
  // "true".
  const TXMLNode written = LoadXML(generator.GetXml());
  EXPECT_EQ(written.GetAttribute("autosequenceid"), "9");
  EXPECT_EQ(written.GetAttribute("count"), "998");
  EXPECT_EQ(written.GetAttribute("isenabled"), "0");
  EXPECT_EQ(written.GetAttribute("modified"), "true");
  EXPECT_EQ(generator.SequenceText(), "P-998");

  // An empty node starts a new sequence, and the second argument becomes its type id. The
  // generator is reused on purpose: the "-" set above must not reach the new element.
  generator.Load({}, 3);
  EXPECT_EQ(generator.Element().GetAttribute("autosequencetypeid"), "3");
  EXPECT_EQ(generator.Element().GetAttribute("received"), "true");
  EXPECT_EQ(generator.Element().GetAttribute("isdeleted"), "0");
  EXPECT_FALSE(generator.Element().HasAttribute("separator")) << "a new sequence starts without one";
  generator.SetTypedCount("12-3 4");
  EXPECT_EQ(generator.Count, "1234");
  EXPECT_TRUE(generator.Changed);
}

// Compares action by action, so a failure names the action that differs and the moment it was
// checked.
void ExpectStates(const TAutoSequenceHolder& holder, TAutoSequenceActionStates expected, const char* when) {
  const TAutoSequenceActionStates s = holder.ActionStates();
  EXPECT_EQ(s.Add, expected.Add) << when;
  EXPECT_EQ(s.Edit, expected.Edit) << when;
  EXPECT_EQ(s.Delete, expected.Delete) << when;
  EXPECT_EQ(s.Increment, expected.Increment) << when;
  EXPECT_EQ(s.Decrement, expected.Decrement) << when;
}

TEST(AutoSequenceHolder, ActionStatesAfterAddEditAndAFirstIncrement) {
  TAutoSequenceHolder holder;
  ExpectStates(holder, {true, false, false, false, false}, "nothing held");
  TAutoSequenceGenerator generator;
  // The holder has no element yet, so this step has to create one. 000001 is one step above the
  // default of six zeros.
  ASSERT_TRUE(holder.Step(generator, true));
  EXPECT_EQ(holder.SequenceValue, "000001") << "the first increment of a frame without a sequence";
  EXPECT_EQ(holder.Element().GetAttribute("modified"), "true");
  EXPECT_TRUE(holder.Changed);

  TAutoSequenceHolder added;
  generator.Load({}, 0);
  generator.Prefix = "INV";
  generator.Count = "0100";
  // The holder is given XML text, not the generator, so prefix, count and enabled state must all
  // travel as attributes.
  added.Accept(generator.GetXml());
  EXPECT_EQ(added.SequenceValue, "INV0100");
  EXPECT_TRUE(added.SequenceEnabled);
  ExpectStates(added, {false, true, false, true, true}, "added, not stored: no delete");
  // Setting the id is enough to open Delete: an id is what marks a sequence as stored.
  added.AutoSequenceId = "77";
  ExpectStates(added, {false, true, true, true, true}, "stored");
  ASSERT_TRUE(added.ToggleEnabled());
  EXPECT_EQ(added.Element().GetAttribute("isenabled"), "0");
  ExpectStates(added, {false, false, false, false, false}, "disabled sequence");
  EXPECT_FALSE(TAutoSequenceHolder().ToggleEnabled()) << "nothing held";
}

TEST(AutoSequenceHolder, LoadsAndDeletesAStoredSequenceAtTheService) {
  permission_test::TSignedInWorld world;
  TAutoSequenceHolder holder;
  holder.AutoSequenceId = "601";
  // The id must be set first, since it is what the sequence is looked up by.
  holder.LoadSequence(GQuarnelServer.get());
  holder.SequenceValue = AutoSequenceText(holder.Element());
  holder.SequenceEnabled = true;
  EXPECT_EQ(holder.SequenceValue, "CT-0042");
  ExpectStates(holder, {false, true, true, true, true}, "loaded");

  // Deletion is sent as an ordinary update with the element marked as deleted, so it is looked for
  // among the update requests.
  holder.Delete(*GQuarnelServer);
  const std::vector<std::string> updates = world.RequestsOf("update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_NE(updates[0].find("isdeleted=\"1\""), std::string::npos);
  EXPECT_FALSE(world.Service->Store().HasObject({"qn:autosequence", "601"}));
  EXPECT_TRUE(holder.Changed);
  EXPECT_TRUE(holder.AutoSequenceId.empty());
  EXPECT_TRUE(holder.Element()) << "a local element without id";
  // Unlike a fresh holder, one that has just deleted its sequence does not offer Add.
  ExpectStates(holder, {false, false, false, false, false}, "after deletion");

  // A sequence the service no longer has: the error passes on, the holder keeps its values.
  TAutoSequenceHolder gone;
  gone.AutoSequenceId = "601";
  gone.SequenceValue = "CT-0042";
  // 601 was deleted above in the same world, so the lookup has to fail, and it must do so before
  // the fields are overwritten.
  EXPECT_THROW(gone.LoadSequence(GQuarnelServer.get()), EQuarnelError);
  EXPECT_EQ(gone.AutoSequenceId, "601");
  EXPECT_EQ(gone.SequenceValue, "CT-0042");
}

TEST(NumericFieldFormat, PreviewOfEachExampleAndOfAnEmptyPattern) {
  TNumericFieldFormat format;
  format.Load({});
  // Ten digits before the point and eight after make the 18 significant ones; the last two zeros
  // only fill up.
  EXPECT_EQ(format.BeforeText(), "1234567890.0987654300") << "twenty wide, from 18 significant digits";
  // General format keeps 15 significant digits here: ten before the point and five after, so
  // .098765 rounds to .09877.
  EXPECT_EQ(format.AfterText(), "1234567890.09877") << "an empty pattern: general format";
  const struct {
    const char* Entry;
    const char* Pattern;
    const char* After;
  } examples[] = {{"# (Integer)", "#", "1234567890"},
                  {"#.00 'USD' (Currency)", "#.00 'USD'", "1234567890.10 USD"},
                  {"$#.00 (Currency)", "$#.00", "$1234567890.10"},
                  {"$,#.00 (Currency)", "$,#.00", "$1,234,567,890.10"},
                  {",0.### (Decimal)", ",0.###", "1,234,567,890.099"},
                  {"00000-0000 (US Zipcode)", "00000-0000", "123456-7890"}};
  // The sizes are compared first because the loop indexes both lists. A new example needs a row
  // here too.
  ASSERT_EQ(std::size(examples), NumericFormatExamples.size());
  for (size_t i = 0; i < std::size(examples); ++i) {
    EXPECT_EQ(NumericFormatExamples[i], std::string(examples[i].Entry));
    format.Load({});
    // The pattern is the entry without its bracketed name. Blanks and quotes inside the pattern
    // stay, as in the USD entry.
    format.ChooseExample(examples[i].Entry);
    EXPECT_EQ(format.Filter, examples[i].Pattern);
    EXPECT_TRUE(format.Changed);
    // The pattern sets the rounding: .0987 becomes .10 with two places and .099 with three. The
    // zip pattern fills from the right, so 7890 follows the hyphen and the surplus digits stay in
    // front.
    EXPECT_EQ(format.AfterText(), examples[i].After) << examples[i].Entry;
  }
}

TEST(NumericFieldFormat, BreaksRoundTripAndOkNeedsAChangeANameAndAPattern) {
  TNumericFieldFormat format;
  format.Load("<qn:numericfieldformat xmlns:qn=\"quarnel-node-2.2\" numericfieldformatid=\"5\" name=\"N\" "
              "description=\"one&lt;BR /&gt;two\" filter=\"#\"/>");
  // A stored break is read in upper case here and written in lower case below, so loading has to
  // accept both spellings.
  EXPECT_EQ(format.Description, "one\r\ntwo");
  EXPECT_TRUE(format.Enabled) << "absent isenabled";
  EXPECT_FALSE(format.OkEnabled()) << "nothing changed";
  format.Description = "first\r\nsecond";
  format.Changed = true;
  EXPECT_TRUE(format.OkEnabled());
  const TXMLNode written = LoadXML(format.GetXml());
  EXPECT_EQ(written.GetAttribute("description"), "first<br />second");
  EXPECT_EQ(written.GetAttribute("numericfieldformatid"), "5");
  format.Load(written.Xml());
  EXPECT_EQ(format.Description, "first\r\nsecond");

  const struct {
    const char *Name, *Filter;
    bool Ok;
  } gates[] = {{"N", "", false}, {"", "#", false}, {"N", "#", true}};
  // Changed is set in each round, so only an empty name or an empty pattern can keep OK closed.
  for (const auto& g : gates) {
    format.Name = g.Name;
    format.Filter = g.Filter;
    format.Changed = true;
    EXPECT_EQ(format.OkEnabled(), g.Ok) << "'" << g.Name << "' '" << g.Filter << "'";
  }
  EXPECT_THROW(format.Load("<broken"), EXMLParseError);
}

}  // namespace
