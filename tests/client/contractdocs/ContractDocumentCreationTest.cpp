// Clauses, templates and revisions without a service: defaults, the identifier rules between a
// placed object and its reference, sort orders, validation, numbering levels and revision numbers.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVUsers.h"
#include "client/documents/UnitQVLibraryDocuments.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace {

// The qn namespace and predictable temporary ids for every case.
using ContractClause = dataobject_test::TDataObjectTest;
using ContractClauseRule = dataobject_test::TDataObjectTest;
using ContractClauseVariation = dataobject_test::TDataObjectTest;
using ContractDocumentCreation = dataobject_test::TDataObjectTest;
using ContractDocumentRevision = dataobject_test::TDataObjectTest;
using ContractDocumentRevisions = dataobject_test::TDataObjectTest;
using ContractDocumentTemplate = dataobject_test::TDataObjectTest;
using ContractSubClause = dataobject_test::TDataObjectTest;

// Parses a fragment after WithQn has been applied to it and hands the object to the caller. The
// element must match the class asked for.
template <class T>
std::unique_ptr<T> Object(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// Gives the text after the first bar, so "x|Text" becomes "Text". Without a bar, find returns
// npos, adding 1 wraps to 0, and the whole literal comes back.
std::string Plain(const char* literal) { return std::string(literal).substr(std::string(literal).find('|') + 1); }

// The element has no attributes, so each value read here is a default of the property itself.
TEST_F(ContractClause, AnEmptyClauseReadsItsDefaults) {
  auto clause = Object<TQVContractClause>("<qn:contractclause/>");
  EXPECT_TRUE(clause->GetIndented().GetAsBoolean());
  EXPECT_TRUE(clause->GetNumbered().GetAsBoolean());
  for (TQVBooleanProperty* flag : {&clause->GetIsOptional(), &clause->GetIsPublic(), &clause->GetIsDeleted(),
                                   &clause->GetReceived()})
    EXPECT_FALSE(flag->GetAsBoolean()) << flag->GetName();
  EXPECT_EQ(clause->GetContractClauseTypeID().GetValue(), cctClause);
  // A clause without a stored id counts as new.
  EXPECT_TRUE(clause->IsNew());
}

// Each level passes its own id on to what is created beneath it: the clause to its lists and the
// new rule, the rule to its list of selected variations and the entries in it.
TEST_F(ContractClause, ChildListsCarryTheClauseId) {
  auto clause = Object<TQVContractClause>("<qn:contractclause contractclauseid=\"7001\"/>");
  EXPECT_EQ(clause->GetSubClauses().GetContractClauseID().GetAsString(), "7001");
  EXPECT_EQ(clause->GetVariations().GetContractClauseID().GetAsString(), "7001");
  EXPECT_EQ(clause->GetRules().GetContractClauseID().GetAsString(), "7001");
  TQVContractClauseRule& rule = clause->GetRules().AddRule();
  EXPECT_EQ(rule.GetContractClauseID().GetAsString(), "7001");
  EXPECT_EQ(rule.GetSelectedVariations().GetContractClauseRuleID().GetAsString(), rule.GetContractClauseRuleID().GetAsString());
  EXPECT_EQ(rule.GetSelectedVariations().AddSelectedVariation().GetContractClauseRuleID().GetAsString(),
            rule.GetContractClauseRuleID().GetAsString());
  // The element keeps what the children wrote after the cache goes.
  clause->ClearCache();
  EXPECT_EQ(clause->GetRules().GetList().Count(), 1);
}

// Variation 11 has the lowest sort order but is deleted. Of the rest, 13 and 14 share order 2, and
// 13 stands first in the list, so "B" is chosen over "A" with order 3.
TEST_F(ContractClause, TheDefaultTextComesFromTheLowestSortOrderLeft) {
  auto clause = Object<TQVContractClause>(
      "<qn:contractclause contractclauseid=\"1\"><qn:contractclausevariations>"
      "<qn:contractclausevariation contractclausevariationid=\"11\" name=\"Old\" sortorder=\"1\" isdeleted=\"1\"/>"
      "<qn:contractclausevariation contractclausevariationid=\"12\" name=\"A\" sortorder=\"3\"/>"
      "<qn:contractclausevariation contractclausevariationid=\"13\" name=\"B\" sortorder=\"2\"/>"
      "<qn:contractclausevariation contractclausevariationid=\"14\" name=\"C\" sortorder=\"2\"/>"
      "</qn:contractclausevariations></qn:contractclause>");
  TQVContractClauseVariation* chosen = clause->GetVariations().GetDefaultVariation();
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->GetName().GetAsString(), "B") << "equal sort orders keep the earlier";
  // The clause's default text is no separate value: writing it changes the text of the default
  // variation, as the next check shows.
  clause->GetDefaultClauseText().SetAsString("<p>Text</p>");
  EXPECT_EQ(chosen->GetClauseText().GetAsString(), "<p>Text</p>");
  // Parser() gives the raw attribute, which differs from the text the property returns. Code that
  // reads the attribute directly would not get the plain text.
  EXPECT_NE(chosen->Parser().GetAttribute("clausetext"), "<p>Text</p>") << "stored compressed";
  // Counts the variations that are not deleted, so 4 in the list minus 1 deleted gives 3.
  EXPECT_EQ(clause->GetVariations().GetActiveCount(), 3);
}

TEST_F(ContractClause, OnlyDeletedVariationsGiveOneNewDefaultVariation) {
  auto clause = Object<TQVContractClause>(
      "<qn:contractclause contractclauseid=\"1\"><qn:contractclausevariations>"
      "<qn:contractclausevariation contractclausevariationid=\"11\" name=\"Old\" sortorder=\"4\" isdeleted=\"1\"/>"
      "</qn:contractclausevariations></qn:contractclause>");
  // Reading the text has a side effect here. No usable variation exists, so the getter adds one
  // and returns its empty text. The list grows from 1 to 2.
  EXPECT_EQ(clause->GetDefaultClauseText().GetAsString(), "");
  TQVContractClauseVariations& variations = clause->GetVariations();
  ASSERT_EQ(variations.GetList().Count(), 2);
  TQVContractClauseVariation& added = variations.GetList().GetItem(1);
  EXPECT_EQ(added.GetName().GetAsString(), "(default)");
  // The highest order in the list is 4, held by the deleted variation, and 4 + 1 = 5. Skipping
  // deleted items would give 1.
  EXPECT_EQ(added.GetSortOrder().GetAsInteger(), 5) << "the deleted variation counts";
  EXPECT_EQ(added.GetContractClauseID().GetAsString(), "1");
  clause->GetDefaultClauseText();
  EXPECT_EQ(variations.GetList().Count(), 2) << "a second call finds the same variation";
}

// The next order is the highest existing one plus 1, starting at 1 for an empty list. It does not
// depend on the number of items: "1 1" gives 2, and "5d 2" gives 6 because the deleted 5 still
// counts.
TEST_F(ContractClause, NextSortOrdersCountEveryItem) {
  const struct {
    const char* Orders;
    int Next;
  } cases[] = {{"", 1}, {"2 3", 4}, {"1 1", 2}, {"5d 2", 6}, {"3 1 2", 4}};
  for (const auto& row : cases) {
    std::string items;
    std::istringstream orders(row.Orders);
    for (std::string order; orders >> order;) {
      // A trailing d marks the item as deleted and is cut off before the number goes into the
      // attribute, so "5d" becomes sortorder 5 with isdeleted set.
      const bool deleted = order.back() == 'd';
      items += "<qn:contractsubclause sortorder=\"" + order.substr(0, deleted ? order.size() - 1 : order.size()) + "\"" +
               (deleted ? " isdeleted=\"1\"" : "") + "/>";
    }
    auto list = Object<TQVContractSubClauses>("<qn:contractsubclauses contractclauseid=\"9\">" + items +
                                              "</qn:contractsubclauses>");
    // Asking for the next order does not use it up; the sub-clause added right after gets the same
    // number.
    EXPECT_EQ(list->NextSortOrder(), row.Next) << row.Orders;
    TQVContractSubClause& added = list->AddSubClause();
    EXPECT_EQ(added.GetSortOrder().GetAsInteger(), row.Next);
    EXPECT_EQ(added.GetContractClauseID().GetAsString(), "9");
  }
}

TEST_F(ContractSubClause, ThePlacedClauseAndItsReferenceStayInStep) {
  // Only the reference is given, so the clause object has to be created on demand and take its id
  // from the reference.
  auto referenced = Object<TQVContractSubClause>("<qn:contractsubclause subclauseid=\"7003\"/>");
  EXPECT_EQ(referenced->GetClause().GetContractClauseID().GetAsString(), "7003");

  auto fresh = Object<TQVContractSubClause>("<qn:contractsubclause/>");
  // Here neither side has an id. Asking for the clause first creates it and its id, and the entry
  // then has to take over that id; otherwise it would point to no clause.
  const std::string id = fresh->GetClause().GetContractClauseID().GetAsString();
  EXPECT_TRUE(fresh->GetClause().IsNew());
  EXPECT_EQ(fresh->GetSubClauseID().GetAsString(), id) << "the reference takes the new clause's temporary id";
}

// Covers both directions: a template without a root gets a new one and records its id, while a
// template that stores a root id passes it to the clause object.
TEST_F(ContractDocumentTemplate, TheRootClauseAndPropertiesFollowTheTemplate) {
  auto blank = Object<TQVContractDocumentTemplate>("<qn:contractdocumenttemplate contractdocumenttemplateid=\"8001\"/>");
  // The call creates the root when there is none. The id read from the template below is correct
  // only after this call.
  TQVContractClause& root = blank->GetRootClause();
  EXPECT_EQ(root.GetContractClauseTypeID().GetValue(), cctDocumentRoot);
  EXPECT_EQ(blank->GetRootClauseID().GetAsString(), root.GetContractClauseID().GetAsString());
  EXPECT_TRUE(root.IsNew());

  auto stored = Object<TQVContractDocumentTemplate>(
      "<qn:contractdocumenttemplate contractdocumenttemplateid=\"8001\" rootclauseid=\"8101\">"
      "<qn:contractdocumenttemplateproperties headersuppressfirstpage=\"1\"/></qn:contractdocumenttemplate>");
  EXPECT_EQ(stored->GetRootClause().GetContractClauseID().GetAsString(), "8101");
  TQVContractDocumentTemplateProperties& properties = stored->GetProperties();
  EXPECT_EQ(properties.GetContractDocumentTemplateID().GetAsString(), "8001");
  // The properties element came without a template id and was given one when it was opened. That
  // fill-in must not count as a change.
  EXPECT_FALSE(properties.IsModified()) << "reading the properties does not mark them changed";
  EXPECT_TRUE(properties.GetHeaderSuppressFirstPage().GetAsBoolean());
  EXPECT_EQ(properties.GetNumberingLevels().GetContractDocumentTemplateID().GetAsString(), "8001");
}

// Starts with only level 3 present and fills up to nine. The existing entry keeps its place and
// its preceding count of 2, while its style, prefix and suffix belong to the defaults.
TEST_F(ContractDocumentTemplate, DefaultLevelsKeepAnExistingPrecedingCount) {
  auto levels = Object<TQVContractDocumentTemplateNumberingLevels>(
      "<qn:contractdocumenttemplatenumberinglevels contractdocumenttemplateid=\"8001\">"
      "<qn:contractdocumenttemplatenumberinglevel level=\"3\" numberinglevelstyleid=\"4\" prefix=\"[\" "
      "includeprecedinglevelcount=\"2\"/></qn:contractdocumenttemplatenumberinglevels>");
  // Adds the eight missing levels behind the existing one, so the list is not in level order
  // afterwards. Levels therefore have to be found with FindByLevel and not by index.
  levels->SetDefaultLevels();
  TQVContractDocumentTemplateNumberingLevelList& list = levels->GetList();
  ASSERT_EQ(list.Count(), 9);
  EXPECT_EQ(list.GetItem(0).GetLevel().GetAsInteger(), 3) << "the existing level stays in place";
  TQVContractDocumentTemplateNumberingLevel* third = levels->FindByLevel(3);
  EXPECT_EQ(third->GetIncludePrecedingLevelCount().GetAsInteger(), 2);
  EXPECT_EQ(third->GetNumberingLevelStyleID().GetValue(), nlsDecimal);
  // The "[" from the XML is overwritten. The default prefix of level 3 is empty, and an empty
  // value is stored as no attribute at all.
  EXPECT_FALSE(third->GetPrefix().HasValue()) << "an empty prefix removes the attribute";
  const struct {
    int Level;
    const char* Prefix;
    TQVNumberingLevelStyle Style;
    const char* Suffix;
  } expected[] = {{1, "", nlsUpperRoman, "."}, {2, "", nlsUpperLetter, "."}, {7, "", nlsLowerRoman, ")"},
                  {8, "(", nlsLowerLetter, ")"}, {9, "(", nlsLowerRoman, ")"}};
  for (const auto& row : expected) {
    TQVContractDocumentTemplateNumberingLevel* level = levels->FindByLevel(row.Level);
    ASSERT_NE(level, nullptr) << row.Level;
    EXPECT_EQ(level->GetPrefix().GetAsString(), row.Prefix);
    EXPECT_EQ(level->GetNumberingLevelStyleID().GetValue(), row.Style);
    EXPECT_EQ(level->GetSuffix().GetAsString(), row.Suffix);
    EXPECT_EQ(level->GetContractDocumentTemplateID().GetAsString(), "8001");
    // The defaults have to pass the level's own validation, including its checks for range and
    // style.
    EXPECT_TRUE(level->Validate());
  }
}

TEST_F(ContractDocumentTemplate, NumberingLevelsValidateInOrder) {
  // The rows fix the order of the checks: a level is present, it lies between 1 and 9, the
  // preceding count fits, a style is set. Level 1 has nothing before it, so a count of 1 is too
  // high, while level 9 may include 8 and then fails only for its missing style. Level 0 counts as
  // given but out of range.
  const struct {
    const char* Attributes;
    std::string Error;
  } cases[] = {
      {"numberinglevelstyleid=\"0\"", Plain(SErrorNoLevelSpecified)},
      {"level=\"10\"", "The specified level is out of range.  Levels must be between 1 and 9."},
      {"level=\"0\" numberinglevelstyleid=\"0\"", "The specified level is out of range.  Levels must be between 1 and 9."},
      {"level=\"1\" includeprecedinglevelcount=\"1\"", Plain(SErrorPrecedingLevelCountOutOfRange)},
      {"level=\"9\" includeprecedinglevelcount=\"8\"", Plain(SErrorNoNumberingLevelStyleSpecified)},
      {"level=\"9\" includeprecedinglevelcount=\"8\" numberinglevelstyleid=\"3\"", ""},
  };
  for (const auto& row : cases) {
    auto level = Object<TQVContractDocumentTemplateNumberingLevel>(
        std::string("<qn:contractdocumenttemplatenumberinglevel ") + row.Attributes + "/>");
    // A level that passes gives an empty error text, as the last row expects.
    EXPECT_EQ(ErrorOf([&] { level->Validate(); }), row.Error) << row.Attributes;
  }
}

TEST_F(ContractClause, ValidationMessagesInTheirOrder) {
  // Rows with more than one fault show which is reported first: a public clause without type and
  // name complains about the type. Deleted entries do not count, so a list with only a deleted
  // variation, or a rule with only a deleted selection, is treated as empty. The message for an
  // empty rule depends on whether it allows several variations.
  const struct {
    const char* Xml;
    std::string Error;
  } cases[] = {
      {"<qn:contractclause ispublic=\"1\"/>", Plain(SErrorNoContractClauseType)},
      {"<qn:contractclause contractclausetypeid=\"0\" ispublic=\"1\"/>", Plain(SErrorPublicClausesRequireName)},
      {"<qn:contractclause contractclausetypeid=\"0\"/>", ""},
      {"<qn:contractclausevariation/>", Plain(SErrorVariationRequiresName)},
      {"<qn:contractclausevariations><qn:contractclausevariation name=\"A\" isdeleted=\"1\"/></qn:contractclausevariations>",
       "Please specify at least one variation for this clause."},
      {"<qn:contractclauserule><qn:contractclauseruleselectedvariations><qn:contractclauseruleselectedvariation "
       "isdeleted=\"1\"/></qn:contractclauseruleselectedvariations></qn:contractclauserule>",
       "Please specify a variation to use for this rule."},
      {"<qn:contractclauserule allowmultiple=\"1\"/>", "Please select one or more variations."},
      {"<qn:contractclauserule><qn:contractclauseruleselectedvariations><qn:contractclauseruleselectedvariation "
       "contractclausevariationid=\"5\"/></qn:contractclauseruleselectedvariations></qn:contractclauserule>",
       ""},
  };
  // The loop finds each class through the registry, so the classes have to be registered before it
  // starts.
  RegisterContractDocumentDataObjects();
  for (const auto& row : cases) {
    // The registry picks each class by its element.
    auto parser = TQVDataObjectFactory::CreateParserFromXML(permission_test::WithQn(row.Xml), true);
    // The class must be looked up while the parser is still held here, because the next line moves
    // the parser into the new object.
    const TQVDataObjectClass& cls = QVDataObjectRegistry().GetClassForParser(*parser);
    std::unique_ptr<TQVDataObject> object = cls.CreateFromParser(std::move(parser));
    // Validation is called through the base class, so the same loop covers clauses, variations,
    // rules and lists.
    EXPECT_EQ(ErrorOf([&] { object->Validate(); }), row.Error) << row.Xml;
  }
}

TEST_F(ContractClauseRule, ExpandedSearchDataStandsInTheRule) {
  auto rule = Object<TQVContractClauseRule>("<qn:contractclauserule contractclauseruleid=\"1\"/>");
  // Even without a condition this adds an empty search element, so whoever reads the rule's XML
  // finds one in either case.
  rule->ExpandSearchData();
  TXMLNodeList children = permission_test::QnElement(rule->GetXML()).SelectNodes("qn:contractsearch");
  ASSERT_EQ(children.Length(), 1) << "an empty search without search data";
  EXPECT_EQ(children.Item(0).FirstChild(), TXMLNode());

  const std::string search =
      "<qn:contractsearch xmlns:qn=\"quarnel-node-2.2\"><qn:searchclausegroup operator=\"1\"/></qn:contractsearch>";
  rule->GetSearchData().SetAsString(search);
  // The second call has to remove the empty element left by the first. Otherwise two would stand
  // side by side and a single-node lookup could return the empty one.
  rule->ExpandSearchData();
  const TXMLNode element = permission_test::QnElement(rule->GetXML());
  ASSERT_EQ(element.SelectNodes("qn:contractsearch").Length(), 1) << "the expanded search replaces the empty one";
  EXPECT_EQ(element.SelectSingleNode("qn:contractsearch/qn:searchclausegroup").GetAttribute("operator"), "1");
  // GetText returns the stored, packed form, while GetAsString unpacks it. Expanding adds a
  // readable copy to the rule and leaves the stored condition as it was.
  EXPECT_NE(rule->GetSearchData().GetText(), search) << "the condition stays packed";
  EXPECT_EQ(rule->GetSearchData().GetAsString(), search);
}

TEST_F(ContractClauseRule, SelectedVariationsAreFoundDeletedOrNot) {
  auto list = Object<TQVContractClauseRuleSelectedVariations>(
      "<qn:contractclauseruleselectedvariations contractclauseruleid=\"3\">"
      "<qn:contractclauseruleselectedvariation contractclausevariationid=\"7\" isdeleted=\"1\"/>"
      "<qn:contractclauseruleselectedvariation contractclausevariationid=\"8\"/>"
      "</qn:contractclauseruleselectedvariations>");
  // The lookup includes deleted entries, so a caller has to check the flag itself. The active
  // count leaves them out.
  ASSERT_NE(list->FindByVariationID("7"), nullptr);
  EXPECT_TRUE(list->FindByVariationID("7")->GetIsDeleted().GetAsBoolean());
  // Id 70 begins with 7 but must not match it: ids are compared as a whole.
  EXPECT_EQ(list->FindByVariationID("70"), nullptr);
  EXPECT_EQ(list->GetActiveCount(), 1);
}

TEST_F(ContractClauseVariation, RevisedByCopiesTheUser) {
  auto user = Object<TQVUser>("<qn:user userid=\"42\" firstname=\"Dana\" lastname=\"Whitfield\" companyname=\"Harrowgate\"/>");
  auto variation = Object<TQVContractClauseVariation>("<qn:contractclausevariation/>");
  // Copies the user's id, both names and the company into the variation's own fields.
  variation->SetRevisedBy(*user);
  EXPECT_EQ(variation->GetRevisedByUserID().GetAsString(), "42");
  EXPECT_EQ(variation->GetRevisedByFirstName().GetAsString() + " " + variation->GetRevisedByLastName().GetAsString() +
                " " + variation->GetRevisedByCompanyName().GetAsString(),
            "Dana Whitfield Harrowgate");
}

// The permissions are read from the class information, so no object has to be created.
TEST_F(ContractDocumentCreation, PermissionsFollowTheBases) {
  using P = TPermissionConsts;
  EXPECT_EQ(TQVContractClause::ClassInfo.GetViewPermissionConsts(), P({308}));
  EXPECT_EQ(TQVContractClause::ClassInfo.GetDeletePermissionConsts(), P({308}));
  EXPECT_EQ(TQVContractDocumentTemplate::ClassInfo.GetViewPermissionConsts(), P({308}));
  EXPECT_EQ(TQVContractDocumentTemplate::ClassInfo.GetEditPermissionConsts(), P({308, 310}));
  EXPECT_EQ(TQVContractDocumentTemplateNumberingLevel::ClassInfo.GetCreatePermissionConsts(), P({308, 310}));
  EXPECT_EQ(TQVContractDocumentTemplateProperties::ClassInfo.GetDeletePermissionConsts(), P({308, 310}));
  // The list of levels needs only 308 for editing, although creating a single level needs 308 and
  // 310. Item and list do not share one set.
  EXPECT_EQ(TQVContractDocumentTemplateNumberingLevels::ClassInfo.GetEditPermissionConsts(), P({308}));
  EXPECT_EQ(TQVContractClauseLibrary::ClassInfo.GetEditPermissionConsts(), P({308, 309}));
  // For the library, creating needs less than editing: 309 is required only for the edit.
  EXPECT_EQ(TQVContractClauseLibrary::ClassInfo.GetCreatePermissionConsts(), P({308}));
  EXPECT_TRUE(TQVContractClause::ClassInfo.GetObjectEditPermissionConsts().empty());
}

TEST_F(ContractDocumentCreation, RegistrationLeavesTheBareClauseListOut) {
  RegisterContractDocumentDataObjects();
  for (const char* name : {"qn:contractclause", "qn:contractclauselibrary", "qn:contractdocumenttemplate",
                           "qn:contractclauserecursioncheck", "qn:contractclauseruleselectedvariations"})
    EXPECT_GE(QVDataObjectRegistry().IndexOf(name), 0) << name;
  // The registry reports an unknown element with a negative index, which is why the names above
  // are checked for 0 or more.
  EXPECT_LT(QVDataObjectRegistry().IndexOf("qn:contractclauses"), 0);
}

// ---- Revisions ----

std::unique_ptr<TQVContractDocumentRevisions> Revisions(std::initializer_list<const char*> numbers) {
  // Turns short texts into revisions: "2.0" is major 2 and minor 0, and a trailing f marks the
  // final revision. For "1.3f" the size is 4 and the dot stands at 1, so the minor part has 4 - 1
  // - 2 = 1 character, the "3". Each text needs a dot and must not be empty.
  std::string items;
  for (const char* number : numbers) {
    const std::string text = number;
    const bool final = text.back() == 'f';
    const size_t dot = text.find('.');
    items += "<qn:contractdocumentrevision majorversionnumber=\"" + text.substr(0, dot) + "\" minorversionnumber=\"" +
             text.substr(dot + 1, final ? text.size() - dot - 2 : std::string::npos) + "\"" +
             (final ? " isfinalrevision=\"1\"" : "") + "/>";
  }
  return Object<TQVContractDocumentRevisions>("<qn:contractdocumentrevisions contractid=\"9301\">" + items +
                                              "</qn:contractdocumentrevisions>");
}

// Turns a revision into comparable text. A null pointer becomes "none", so the tables can also
// expect that no revision was found.
std::string Number(TQVContractDocumentRevision* revision) {
  if (revision == nullptr) return "none";
  return std::to_string(revision->GetMajorVersionNumber().GetAsInteger()) + "." +
         std::to_string(revision->GetMinorVersionNumber().GetAsInteger());
}

TEST_F(ContractDocumentRevisions, NumbersAreOneAboveTheHighest) {
  // From an empty list the first major revision is 1.0, and a minor number of 0 is what makes it a
  // major one. Its first minor revision is 1.1.
  auto none = Revisions({});
  EXPECT_EQ(Number(&none->AddMajorRevision()), "1.0");
  EXPECT_TRUE(none->GetList().GetItem(0).IsMajorRevision());
  EXPECT_EQ(none->GetList().GetItem(0).GetContractID().GetAsString(), "9301");
  EXPECT_EQ(Number(&none->AddMinorRevision(none->GetList().GetItem(0))), "1.1");

  auto three = Revisions({"1.0", "1.1", "2.0"});
  // The minor number is counted within the major version of the revision passed in. For 1.0 the
  // highest is 1.1, so the result is 1.2 even though 2.0 exists.
  EXPECT_EQ(Number(&three->AddMinorRevision(three->GetList().GetItem(0))), "1.2");
  // The major number is counted over the whole list: the highest is 2, and the 1.2 just added does
  // not change that, so 3.0 follows.
  EXPECT_EQ(Number(&three->AddMajorRevision()), "3.0");
  EXPECT_FALSE(three->GetList().GetItem(1).IsMajorRevision());
}

TEST_F(ContractDocumentRevisions, TheCurrentRevisionIsTheFinalOrTheHighest) {
  // A final revision is current even when a higher number exists, so 1.3f wins over 2.0. Without
  // one, the highest number counts and not the position: in 2.1, 2.4, 2.2 the middle one is
  // current. An empty list gives null for both.
  const struct {
    std::initializer_list<const char*> Numbers;
    const char* Current;
    const char* Final;
  } cases[] = {{{}, "none", "none"},
               {{"1.0", "2.0", "1.3"}, "2.0", "none"},
               {{"1.0", "2.0", "1.3f"}, "1.3", "1.3"},
               {{"2.1", "2.4", "2.2"}, "2.4", "none"}};
  for (const auto& row : cases) {
    auto revisions = Revisions(row.Numbers);
    EXPECT_EQ(Number(revisions->GetCurrentRevision()), row.Current);
    EXPECT_EQ(Number(revisions->GetFinalRevision()), row.Final);
  }
}

TEST_F(ContractDocumentRevision, TheLibraryDocumentAndItsRevisionFollowTheRevision) {
  auto revision = Object<TQVContractDocumentRevision>("<qn:contractdocumentrevision/>");
  // The getter creates the library document and writes its id back into the revision, so the two
  // agree from the first access on.
  TQVLibraryDocument& document = revision->GetLibraryDocument();
  EXPECT_EQ(document.GetLibraryDocumentTypeID().GetAsInteger(), 3);
  EXPECT_EQ(revision->GetLibraryDocumentID().GetAsString(), document.GetLibraryDocumentID().GetAsString());
  // The file revision is linked twice: its id goes into the contract revision, and it carries the
  // id of the library document created above.
  TQVLibraryDocumentRevision& file = revision->GetLibraryDocumentRevision();
  EXPECT_EQ(revision->GetLibraryDocumentRevisionID().GetAsString(), file.GetLibraryDocumentRevisionID().GetAsString());
  EXPECT_EQ(file.GetLibraryDocumentID().GetAsString(), document.GetLibraryDocumentID().GetAsString());

  // A stored id set on the revision wins.
  revision->GetLibraryDocumentID().SetAsString("501");
  revision->GetLibraryDocumentRevisionID().SetAsString("601");
  EXPECT_EQ(revision->GetLibraryDocument().GetLibraryDocumentID().GetAsString(), "501");
  EXPECT_EQ(revision->GetLibraryDocumentRevision().GetLibraryDocumentRevisionID().GetAsString(), "601");
  revision->GetLibraryDocumentRevision().GetFileName().SetAsString("contract.docx");
  EXPECT_TRUE(revision->Validate());
  EXPECT_TRUE(TQVContractDocumentRevision::IsValidFileType("anything.exe"));
}

// A contract type's template: a new one names its type without being marked changed; a stored
// one is left as it came.
TEST_F(ContractDocumentTemplate, OpeningATypesNewTemplateNamesTheTypeWithoutMarkingItChanged) {
  RegisterContractDocumentDataObjects();
  auto type = Object<TQVContractType>("<qn:contracttype contracttypeid=\"7101\"/>");
  // The getter returns a more general type, so the cast gives null unless a contract document
  // template was really created.
  auto* fresh = dynamic_cast<TQVContractDocumentTemplate*>(&type->GetDocumentTemplate());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetContractTypeID().GetAsString(), "7101");
  // The type id was filled in by opening the template. Counting that as a change would make an
  // untouched template look edited.
  EXPECT_FALSE(fresh->IsModified());
  // The stored template names type 9 and not 7101 and is already marked modified. Both must
  // survive, which shows that the fill-in applies only to a newly created template.
  auto stored = Object<TQVContractType>(
      "<qn:contracttype contracttypeid=\"7101\"><qn:contractdocumenttemplate contractdocumenttemplateid=\"8001\" "
      "contracttypeid=\"9\" modified=\"1\"/></qn:contracttype>");
  auto* kept = dynamic_cast<TQVContractDocumentTemplate*>(&stored->GetDocumentTemplate());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetContractTypeID().GetAsString(), "9");
  EXPECT_TRUE(kept->IsModified());
}

}  // namespace
