// The permission model without the service: constants, masks and bits, the definitions file,
// permission sets as XML, the editor's cells and the granting rule.

#include <gtest/gtest.h>

#include "PermissionTestSupport.h"

using namespace permission_test;

namespace {

// GoogleTest constructs a new fixture object for each test, so World is built before and destroyed
// after each one. The helpers are static because they take what they need as arguments.
class PermissionModelTest : public ::testing::Test {
protected:
  TPermissionWorld World;

  static TXMLNode Element(const std::string& xml) { return QnElement(xml); }
  static TXMLNode Node(const TXMLNode& set, int subModule) {
    // Only direct children of the set are searched. The match depends on the qn prefix, so a
    // permission node created outside that namespace would not be found by the tests below.
    return set.SelectSingleNode(Format("qn:permission[@permissionsubmoduleid = \"%d\"]", {subModule}));
  }
};

// Turns a raised permission error into its text, so one comparison checks both that the call
// failed and what it said. Only EQuarnelPermissionError is caught; another exception type escapes
// and fails the test.
template <class F>
std::string FailureText(F&& call) {
  try {
    call();
  } catch (const EQuarnelPermissionError& error) {
    return error.Message();
  }
  // Reached when the call returns normally. The text equals none of the expected messages, so a
  // call that should have failed shows up as a readable mismatch.
  return "(no failure)";
}

// ---- Constants ------------------------------------------------------------------------------------

struct TConstCase {
  // The hundreds of a constant are the sub-module plus one and the rest is the enum plus one. For
  // 502 that gives sub-module 5 - 1 = 4 and enum 2 - 1 = 1, whose bit is 1 << 1 = 2.
  int Permission;
  int SubModule;
  int Enum;
  // Unsigned, because enum 31 uses the top bit of the mask and 0x80000000 does not fit in a signed
  // 32-bit integer.
  uint32_t Bit;
  // The module cannot be computed from the constant's digits: sub-module 9 belongs to module 3,
  // but sub-module 11 to module 1. It needs its own column.
  int Module;
};

class PermissionConstTest : public PermissionModelTest, public ::testing::WithParamInterface<TConstCase> {};

// Each row is checked in both directions: the constant is split into sub-module and enum, and the
// pair is joined again. An off-by-one in just one direction therefore cannot pass.
TEST_P(PermissionConstTest, SubModuleKindBitAndModule) {
  const TConstCase c = GetParam();
  EXPECT_EQ(SubModuleFromConst(c.Permission), c.SubModule);
  EXPECT_EQ(PermissionEnumFromConst(c.Permission), c.Enum);
  EXPECT_EQ(PermissionBit(c.Enum), c.Bit);
  EXPECT_EQ(PermissionConstFromEnum(c.SubModule, c.Enum), c.Permission);
  EXPECT_EQ(PermissionModuleOfSubModule(c.SubModule), c.Module);
}

// 1710 shows the last two digits reaching 10, which gives enum 9 and bit 512 instead of running
// into the next sub-module. 1532 is the highest enum a 32-bit mask can hold.
INSTANTIATE_TEST_SUITE_P(Table, PermissionConstTest,
                         ::testing::Values(TConstCase{101, 0, 0, 1, 0}, TConstCase{502, 4, 1, 2, 0},
                                           TConstCase{509, 4, 8, 256, 0}, TConstCase{601, 5, 0, 1, 1},
                                           TConstCase{903, 8, 2, 4, 2}, TConstCase{1005, 9, 4, 16, 3},
                                           TConstCase{1205, 11, 4, 16, 1}, TConstCase{1302, 12, 1, 2, 2},
                                           TConstCase{1601, 15, 0, 1, 3}, TConstCase{1710, 16, 9, 512, 0},
                                           TConstCase{1801, 17, 0, 1, 4}, TConstCase{1910, 18, 9, 512, 4},
                                           TConstCase{1532, 14, 31, 0x80000000u, 0}));

TEST_F(PermissionModelTest, ModulesOfEverySubModule) {
  // The index is the sub-module and the value its module. The values do not rise steadily, so a
  // new sub-module needs an entry here and a higher loop limit below.
  const int expected[] = {0, 0, 0, 0, 0, 1, 1, 1, 2, 3, 0, 1, 2, 0, 0, 3, 0, 4, 4};
  for (int s = 0; s <= 18; ++s) EXPECT_EQ(PermissionModuleOfSubModule(s), expected[s]) << s;
  // 19 and -1 are the direct neighbours of the valid range 0 to 18, so both ends of the range
  // check are covered.
  EXPECT_EQ(FailureText([] { PermissionModuleOfSubModule(19); }), "This permission sub module is not yet supported.");
  EXPECT_EQ(FailureText([] { PermissionModuleOfSubModule(-1); }), "This permission sub module is not yet supported.");
}

TEST_F(PermissionModelTest, BadConstantsRaiseTheirMessages) {
  // Sub-module 1 lists three permissions: 203 is the last, 204 is one past.
  EXPECT_EQ(PermissionEnumFromConst(203), 2);
  EXPECT_EQ(FailureText([] { PermissionEnumFromConst(204); }), "The permission constant 204 is not valid here.");
  // 100 splits into sub-module 0 and enum -1. The last two digits start at 01, so a round hundred
  // is never a permission.
  EXPECT_EQ(FailureText([] { PermissionEnumFromConst(100); }), "The permission constant 100 is not valid here.");
  EXPECT_EQ(FailureText([] { SubModuleFromConst(2001); }), "The sub-module 19 is not valid here.");
  // 99 / 100 is 0, and taking one away gives sub-module -1. The message names the computed
  // sub-module, not the constant that was passed in.
  EXPECT_EQ(FailureText([] { SubModuleFromConst(99); }), "The sub-module -1 is not valid here.");
  // Enum 3 is one past the three permissions of sub-module 1. In this direction the message names
  // the enum, because no constant has been formed yet.
  EXPECT_EQ(FailureText([] { PermissionConstFromEnum(1, 3); }), "The permission enum 3 is not valid here.");
  EXPECT_EQ(FailureText([] { PermissionConstFromEnum(1, -1); }), "The permission enum -1 is not valid here.");
  // The definitions list forty for sub-module 14, but a mask holds 32 bits.
  EXPECT_EQ(FailureText([] { PermissionEnumFromConst(1533); }), "The permission constant 1533 is not valid here.");
  EXPECT_EQ(FailureText([] { PermissionConstFromEnum(14, 32); }), "The permission enum 32 is not valid here.");
  EXPECT_EQ(FailureText([] { PermissionBit(32); }), "The permission enum 32 is not valid here.");
  // The mask has its 32 bits set, so the failure comes from the enum alone. Shifting a 32-bit
  // value by 40 is undefined in C++, which is why the range has to be checked before the bit is
  // formed.
  EXPECT_EQ(FailureText([] { HasPermissionBit(0xFFFFFFFFu, 40); }), "The permission enum 40 is not valid here.");
}

TEST_F(PermissionModelTest, NamesAndCountsComeFromTheDefinitions) {
  EXPECT_EQ(SubModulePermissionCount(4), 10);
  EXPECT_EQ(SubModulePermissionCount(1), 3);
  // The count of an unknown sub-module is 0, while PermissionModuleOfSubModule raises for the same
  // number. Callers of the count cannot rely on an exception to notice a bad sub-module.
  EXPECT_EQ(SubModulePermissionCount(19), 0);
  EXPECT_EQ(SubModuleName(11), "Sub 11");
  EXPECT_EQ(PermissionName(11, 4), "P1205");
  // Sub-module 11 has no enum 10, and the name comes back as empty text instead of an error.
  EXPECT_EQ(PermissionName(11, 10), "");
}

TEST_F(PermissionModelTest, MaskHelpers) {
  // The third argument picks the bits taken from the second; the others stay as in the first. Here
  // 7 is 111 and mask 4 picks bit 2, which is 0 in the second value, leaving 011 = 3.
  EXPECT_EQ(MergeMaskedBits(7, 0, 4), 3u);
  EXPECT_EQ(MergeMaskedBits(0, 0xFFu, 0x0Fu), 0x0Fu);
  // With an empty mask nothing is decided, so the second value is ignored however many bits it
  // has.
  EXPECT_EQ(MergeMaskedBits(0xF0u, 0x0Fu, 0), 0xF0u);
  // The first mask must hold each bit of the second. 7 has the bits 4 and 1 that make up 5, but 5
  // lacks bit 2 of 7, so swapping the arguments changes the answer.
  EXPECT_TRUE(MaskContains(7, 5));
  EXPECT_FALSE(MaskContains(5, 7));
  EXPECT_TRUE(MaskContains(0, 0));
  EXPECT_EQ(SetPermissionBit(0, 31, true), 0x80000000u);
  EXPECT_EQ(SetPermissionBit(7, 1, false), 5u);
  TPermissionConsts consts;
  // The result is the index of the appended constant, so the first call gives 0 and the second 1.
  EXPECT_EQ(AppendPermissionConst(consts, 501), 0);
  EXPECT_EQ(AppendPermissionConst(consts, 502), 1);
  EXPECT_EQ(consts, (TPermissionConsts{501, 502}));
}

TEST_F(PermissionModelTest, MaskTextsReadBothWaysOfBit31AndRefuseOtherText) {
  EXPECT_EQ(ParsePermissionMask(""), 0u);
  EXPECT_EQ(ParsePermissionMask("2147483648"), 0x80000000u);
  // The signed and the unsigned spelling name the same 32 bits, so a mask with bit 31 set is read
  // correctly from either. Writing uses the signed form, as the check on PermissionMaskToText
  // shows.
  EXPECT_EQ(ParsePermissionMask("-2147483648"), 0x80000000u);
  EXPECT_EQ(ParsePermissionMask("4294967295"), 0xFFFFFFFFu);
  EXPECT_EQ(PermissionMaskToText(0x80000000u), "-2147483648");
  // 4294967296 is 2 to the power of 32, one more than the mask can hold. It is refused, not
  // wrapped round to 0.
  EXPECT_THROW(ParsePermissionMask("4294967296"), EConvertError);
  // The text has to be a number as a whole; the leading 7 is not accepted on its own.
  EXPECT_THROW(ParsePermissionMask("7 or 1=1"), EConvertError);
}

TEST_F(PermissionModelTest, XPathLiteralsOfEveryQuoteMix) {
  // After parsing, a holds a double quote, b an apostrophe and c both. XPath 1.0 has no escape
  // inside a string literal, so the value of c cannot be written as one literal and has to be put
  // together from parts.
  const TXMLNode root = Element("<r a='x&quot;y' b=\"it's\" c=\"a&quot;b'c&quot;\"/>");
  for (const char* name : {"a", "b", "c"}) {
    const std::string value = root.GetAttribute(name);
    // The XPath engine judges the literal by finding the element through its own attribute value.
    // The test thus accepts any correct spelling and does not fix how the mixed case is split.
    EXPECT_TRUE(NodeExists(root, std::string("self::r[@") + name + " = " + XPathStringLiteral(value) + "]"))
        << XPathStringLiteral(value);
  }
  EXPECT_EQ(XPathStringLiteral("5"), "\"5\"");
}

// ---- Sets as XML ----------------------------------------------------------------------------------

TEST_F(PermissionModelTest, TestingAMissingSubModuleAddsItWithZeroMasks) {
  const TXMLNode set = Element(SetXml("qn:permissionset", "9", 0, 0, {{4, Bits({1})}}));
  EXPECT_TRUE(TestPermissionNode(set, 502, pmAccess, false));
  EXPECT_FALSE(TestPermissionNode(set, 502, pmGrant, false));
  // 101 belongs to sub-module 0, which this set lacks. The answer is false, but asking also adds a
  // node, so a permission test can change the XML it is given.
  EXPECT_FALSE(TestPermissionNode(set, 101, pmAccess, false));
  const TXMLNode added = Node(set, 0);
  ASSERT_FALSE(added.IsEmpty());
  EXPECT_EQ(added.NamespaceURI(), "quarnel-node-2.2");
  for (const char* name : PermissionAttributeNames) EXPECT_EQ(added.GetAttribute(name), "0") << name;
  // The second lookup has to return the node added by the test above. A duplicate would leave two
  // nodes for one sub-module, and a search for the first match would miss changes made to the
  // other.
  EXPECT_EQ(FindOrAddPermissionNode(set, 0), added) << "added once";
  // 2 is not a valid kind of permission. It raises instead of answering false, so a wrong kind is
  // not mistaken for a denied permission.
  EXPECT_THROW(TestPermissionNode(set, 502, 2, false), EListError);
}

TEST_F(PermissionModelTest, EffectiveSetMergesTheOverrideUnderItsMasks) {
  const TXMLNode role = Element(SetXml("qn:permissionset", "11", 1, 0,
                                       {{5, 7, 3, 0xFF, 0xFF}, {6, Bits({0}), Bits({0})}}));
  // After the sub-module come access, grant, access mask and grant mask. For sub-module 5 the
  // override turns access bit 2 off (value 0, mask 4) and grant bit 4 on (value 16, mask 16).
  const TXMLNode overrideSet = Element(SetXml("qn:permissionset", "ov", 1, 0,
                                              {{5, 0, Bits({4}), 4, Bits({4})}, {7, Bits({2}), 0, 0, 0}}));
  const TXMLNode effective = BuildEffectivePermissionSet(role, overrideSet);
  ASSERT_FALSE(effective.IsEmpty());
  EXPECT_EQ(effective.NodeName(), "qn:effectivepermissionset");
  EXPECT_TRUE(effective.ParentNode().IsEmpty()) << "not attached";
  // The new set belongs to the role's document although it hangs nowhere in its tree, so a caller
  // can insert it there without importing it.
  EXPECT_EQ(effective.OwnerDocument(), role.OwnerDocument());
  EXPECT_EQ(effective.GetAttribute("permissionsetid"), "11");
  EXPECT_EQ(effective.GetAttribute("permissionmoduleid"), "1");

  const TXMLNode merged = Node(effective, 5);
  EXPECT_EQ(merged.GetAttribute("accesspermissions"), "3") << "access 7 with bit 2 decided off";
  EXPECT_EQ(merged.GetAttribute("grantpermissions"), "19") << "grant 3 with bit 4 decided on";
  EXPECT_EQ(merged.GetAttribute("accesspermissionsmask"), "255") << "the role's masks stay";
  EXPECT_EQ(Node(effective, 6).GetAttribute("accesspermissions"), "1");
  // A sub-module the role lacks is taken from the override as it stands.
  EXPECT_EQ(Node(effective, 7).GetAttribute("accesspermissions"), "4");
  EXPECT_FALSE(Node(overrideSet, 7).IsEmpty()) << "the override keeps its node";
  EXPECT_EQ(Node(role, 5).GetAttribute("accesspermissions"), "7") << "the role is unchanged";

  // Without a role there is nothing to build on, and the result is empty even though an override
  // exists. The reverse case, a role without an override, still gives a set with the role's own
  // masks.
  EXPECT_TRUE(BuildEffectivePermissionSet(TXMLNode(), overrideSet).IsEmpty());
  EXPECT_EQ(Node(BuildEffectivePermissionSet(role, TXMLNode()), 5).GetAttribute("accesspermissions"), "7");
}

TEST_F(PermissionModelTest, EffectiveSetWithTheOverrideInTheRolesDocument) {
  // Appending a node that already belongs to the same document moves it in the DOM. With both sets
  // in one document, a build that forgot to copy would take sub-module 3 out of the override,
  // which the last check would notice.
  const TXMLNode parent = Element("<qn:x xmlns:qn=\"quarnel-node-2.2\">" + SetXml("qn:permissionset", "1", 0, 0, {{0, 1}}) +
                                  SetXml("qn:permissionset", "2", 0, 0, {{3, 8}}) + "</qn:x>");
  const TXMLNode role = parent.FirstChild();
  const TXMLNode overrideSet = role.NextSibling();
  const TXMLNode effective = BuildEffectivePermissionSet(role, overrideSet);
  EXPECT_EQ(Node(effective, 3).GetAttribute("accesspermissions"), "8");
  EXPECT_FALSE(Node(overrideSet, 3).IsEmpty());
}

TEST_F(PermissionModelTest, OverrideSubModuleTextIsMatchedLiterallyNeverAsXPath) {
  const TXMLNode role = Element(SetXml("qn:permissionset", "1", 0, 0, {{0, 1}}));
  // The attribute value contains a quote followed by more XPath. Pasted into a path as it stands,
  // it would end the literal early and select other elements.
  const TXMLNode overrideSet = Element(
      "<qn:permissionset xmlns:qn=\"quarnel-node-2.2\" permissionsetid=\"2\"><qn:permission "
      "permissionsubmoduleid=\"0&quot;] | //*[&quot;\" accesspermissions=\"6\" accesspermissionsmask=\"6\"/>"
      "</qn:permissionset>");
  const TXMLNode effective = BuildEffectivePermissionSet(role, overrideSet);
  // Had the role's node been matched, merging access 6 under mask 6 into its 1 would have given 7.
  EXPECT_EQ(Node(effective, 0).GetAttribute("accesspermissions"), "1") << "the role's node is not touched";
  EXPECT_EQ(effective.SelectNodes("qn:permission").Length(), 2) << "appended as a node of its own";
}

// In these rows, states 1 and 2 mean granted and denied where the override decides the bit or no
// override node is given. States 3 and 4 mean the same where an override node exists but leaves
// the bit to the role.
struct TCellCase {
  // Becomes the suffix of the test name, so it must be unique in the table and use only characters
  // GoogleTest allows there.
  const char* Name;
  uint32_t RoleAccess;
  bool WithOverride;
  uint32_t OverrideAccess;
  uint32_t OverrideMask;
  int Enum;
  int State;
};

class PermissionCellTest : public PermissionModelTest, public ::testing::WithParamInterface<TCellCase> {};

TEST_P(PermissionCellTest, State) {
  const TCellCase c = GetParam();
  const TXMLNode role = Element(SetXml("qn:permissionset", "1", 0, 0, {{4, c.RoleAccess}}));
  const TXMLNode over = Element(SetXml("qn:permissionset", "2", 0, 0, {{4, c.OverrideAccess, 0, c.OverrideMask}}));
  // 501 is enum 0 of sub-module 4, so adding the enum gives the constant: enum 3 becomes 504. An
  // empty node stands for a user without an override, which differs from an override node whose
  // masks are 0.
  EXPECT_EQ(GetPermissionCellState(Node(role, 4), c.WithOverride ? Node(over, 4) : TXMLNode(), 501 + c.Enum, pmAccess),
            c.State);
}

// In the last row the role has no access at all, but value 8 under mask 8 switches bit 3 on. The
// override decides that bit, so the state is 1 and not 3.
INSTANTIATE_TEST_SUITE_P(
    Table, PermissionCellTest,
    ::testing::Values(TCellCase{"RoleGrantsNoOverride", 7, false, 0, 0, 1, 1},
                      TCellCase{"RoleDeniesNoOverride", 7, false, 0, 0, 3, 2},
                      // Access mask 4, access 0 over a role access of 7: effective 3.
                      TCellCase{"OverrideDeniesBit2", 7, true, 0, 4, 2, 2},
                      TCellCase{"RoleGrantsBit0UnderOverride", 7, true, 0, 4, 0, 3},
                      TCellCase{"RoleGrantsBit1UnderOverride", 7, true, 0, 4, 1, 3},
                      TCellCase{"RoleDeniesUnderOverride", 7, true, 0, 4, 3, 4},
                      TCellCase{"OverrideGrants", 0, true, 8, 8, 3, 1}),
    [](const ::testing::TestParamInfo<TCellCase>& info) { return std::string(info.param.Name); });

TEST_F(PermissionModelTest, CellWithoutRoleNodeIsState0) {
  EXPECT_EQ(GetPermissionCellState(TXMLNode(), TXMLNode(), 501, pmAccess), 0);
  // Reading answers 0 and writing answers false: without a role node there is nothing to edit,
  // even when a definite state is asked for.
  EXPECT_FALSE(SetPermissionCellState(TXMLNode(), TXMLNode(), 501, 1, pmAccess));
}

TEST_F(PermissionModelTest, SettingCellsWritesTheOverrideOrTheRole) {
  const TXMLNode role = Node(Element(SetXml("qn:permissionset", "1", 0, 0, {{4, 7, 1}})), 4);
  // The masks are given as 0 so that the override exists but decides nothing at first. Each bit
  // found in it later was written by one of the calls below.
  const TXMLNode over = Node(Element(SetXml("qn:permissionset", "2", 0, 0, {{4, 0, 0, 0, 0}})), 4);

  EXPECT_FALSE(SetPermissionCellState(role, over, 502, 0, pmAccess)) << "state 0 changes nothing";
  // Deny bit 1 against the role: decided in the override.
  EXPECT_TRUE(SetPermissionCellState(role, over, 502, 2, pmAccess));
  // A denial is a mask bit without its value bit: mask 2 and access 0 for enum 1. The access value
  // alone could not tell a denial from an undecided bit.
  EXPECT_EQ(over.GetAttribute("accesspermissionsmask"), "2");
  EXPECT_EQ(over.GetAttribute("accesspermissions"), "0");
  EXPECT_EQ(GetPermissionCellState(role, over, 502, pmAccess), 2);
  // Granting it again follows the role: both bits cleared.
  EXPECT_TRUE(SetPermissionCellState(role, over, 502, 3, pmAccess));
  EXPECT_EQ(over.GetAttribute("accesspermissionsmask"), "0");
  EXPECT_EQ(GetPermissionCellState(role, over, 502, pmAccess), 3);
  // Grant bit 3 the role lacks.
  EXPECT_TRUE(SetPermissionCellState(role, over, 504, 1, pmAccess));
  // 504 is enum 3, so its bit is 8. The role's 7 does not contain it, so following the role would
  // not grant it and the override has to hold both value and mask.
  EXPECT_EQ(over.GetAttribute("accesspermissions"), "8");
  EXPECT_EQ(over.GetAttribute("accesspermissionsmask"), "8");
  EXPECT_EQ(role.GetAttribute("accesspermissions"), "7") << "the role is untouched while an override exists";

  // Without an override the role itself is edited, and only when it changes.
  EXPECT_FALSE(SetPermissionCellState(role, TXMLNode(), 501, 1, pmAccess));
  // Without an override, state 4 clears the bit in the role: 7 without bit 0 is 6.
  EXPECT_TRUE(SetPermissionCellState(role, TXMLNode(), 501, 4, pmAccess));
  EXPECT_EQ(role.GetAttribute("accesspermissions"), "6");
  EXPECT_TRUE(SetPermissionCellState(role, TXMLNode(), 502, 1, pmGrant));
  // The grant mask was 1 and gains bit 1, giving 3. Access and grant are edited separately, so the
  // access value of 6 plays no part.
  EXPECT_EQ(role.GetAttribute("grantpermissions"), "3");
}

// ---- Granting and covering ----------------------------------------------------------------------

TEST_F(PermissionModelTest, GrantingLooksAtTheTargetsAccessOnly) {
  // The granter has grant bits 0 and 1 of sub-module 4 but no access itself. What may be handed
  // out is decided by the grant mask, not by what the granter may do.
  const TXMLNode granter = Element(SetXml("qn:permissionset", "g", 0, 0, {{4, 0, Bits({0, 1})}, {5, 0, 0}}));
  const auto target = [&](uint32_t access, uint32_t grant) {
    return Element(SetXml("qn:permissionset", "t", 0, 0, {{4, access, grant}}));
  };
  EXPECT_TRUE(CanGrantPermissionSet(granter, target(Bits({0, 1}), 0)));
  EXPECT_FALSE(CanGrantPermissionSet(granter, target(Bits({2}), 0)));
  // This rule does not ask for the target's grant bits (the cache's CanGrantRole does).
  EXPECT_TRUE(CanGrantPermissionSet(granter, target(Bits({0}), Bits({5, 6}))));
  // A sub-module the granter has no node for grants nothing.
  EXPECT_FALSE(CanGrantPermissionSet(granter, Element(SetXml("qn:permissionset", "t", 0, 0, {{13, 1}}))));
  // Access 0 asks for nothing, and an empty mask is contained in any mask, so the absent granter
  // node does no harm here.
  EXPECT_TRUE(CanGrantPermissionSet(granter, Element(SetXml("qn:permissionset", "t", 0, 0, {{13, 0}}))));
}

TEST_F(PermissionModelTest, BidderGranterGrantsNothingAndBidderTargetsAreAlwaysGrantable) {
  const TXMLNode sponsorWithoutRights = Element(SetXml("qn:permissionset", "g", 0, 0, {}));
  const TXMLNode bidderGranter = Element(SetXml("qn:permissionset", "g", 0, 1, {{10, 0xFF, 0xFF}}));
  const TXMLNode bidderTarget = Element(SetXml("qn:permissionset", "t", 0, 1, {{10, 0xFF, 0xFF}}));
  const TXMLNode sponsorTarget = Element(SetXml("qn:permissionset", "t", 0, 0, {}));
  // The bidder target passes although the granter has no permission nodes, so its masks are not
  // what decides this case.
  EXPECT_TRUE(CanGrantPermissionSet(sponsorWithoutRights, bidderTarget));
  // The same target is refused as soon as the granter is a bidder, even with the same bits in its
  // grant mask. The granter's type outweighs the rule for bidder targets.
  EXPECT_FALSE(CanGrantPermissionSet(bidderGranter, bidderTarget));
  EXPECT_FALSE(CanGrantPermissionSet(bidderGranter, sponsorTarget));
  EXPECT_FALSE(CanGrantPermissionSet(TXMLNode(), bidderTarget));
  // The user types must be numbers.
  EXPECT_THROW(CanGrantPermissionSet(Element("<qn:permissionset xmlns:qn=\"quarnel-node-2.2\"/>"), bidderTarget),
               EConvertError);
}

TEST_F(PermissionModelTest, CoveringComparesAccessAndGrantPerSubModule) {
  const TXMLNode wide = Element(SetXml("qn:permissionset", "a", 1, 0, {{5, 0xF, 0x3}, {6, 1, 0}}));
  EXPECT_TRUE(PermissionSetCovers(wide, Element(SetXml("qn:permissionset", "b", 1, 0, {{5, 0x5, 0x1}}))));
  // Access 5 is within 0xF, but grant 4 is not within 3. Both masks have to be covered for the set
  // to be covered.
  EXPECT_FALSE(PermissionSetCovers(wide, Element(SetXml("qn:permissionset", "b", 1, 0, {{5, 0x5, 0x4}}))));
  // The wide set has no node for sub-module 7, which counts as holding no bits. Access 1 is
  // therefore not covered, while the zero masks in the next check are.
  EXPECT_FALSE(PermissionSetCovers(wide, Element(SetXml("qn:permissionset", "b", 1, 0, {{7, 1, 0}}))));
  EXPECT_TRUE(PermissionSetCovers(wide, Element(SetXml("qn:permissionset", "b", 1, 0, {{7, 0, 0}}))));
  // Node 5 has the wider masks in both access and grant, so only this argument order gives true.
  EXPECT_TRUE(MaskAttributeCovers(Node(wide, 5), Node(wide, 6), 0));
  EXPECT_FALSE(MaskAttributeCovers(Node(wide, 6), Node(wide, 5), 0));
}

}  // namespace

namespace {

// A plain TEST without the fixture, so no TPermissionWorld is created and the masks have to come
// out right without one.
TEST(SubModuleMaskTest, EachUserTypeAndModuleShowsItsSubModules) {
  const auto bits = [](std::initializer_list<int> subModules) {
    int mask = 0;
    // Each sub-module sets the bit of its own number: 5, 6 and 7 give 32 + 64 + 128 = 224.
    for (int subModule : subModules) mask |= 1 << subModule;
    return mask;
  };
  // The closing rows hold an unknown user type, a negative module and module 4, and expect 0
  // instead of an error. Sub-modules 16 to 18 appear in no row, although
  // PermissionModuleOfSubModule knows them.
  const struct {
    int UserType, Module, Mask;
  } cases[] = {{0, 0, bits({0, 1, 2, 3, 4, 13, 14})}, {0, 1, bits({5, 6, 7})}, {0, 2, bits({8})},
               {0, 3, bits({9})}, {1, 0, bits({10})}, {1, 1, bits({11})}, {1, 2, bits({12})},
               {1, 3, bits({15})}, {0, 4, 0}, {1, -1, 0}, {2, 0, 0}, {-1, 1, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(SubModuleMaskForUserType(c.UserType, c.Module), c.Mask) << c.UserType << "/" << c.Module;
}

}  // namespace
