// Schema search clauses: the class of each field type, their allowed operators and value
// properties, the attachment clause's search field, and the time-zone offsets written when a
// search's text is made.

#include <gtest/gtest.h>

#include <string>

#include "client/core/UnitQVDateTime.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "tests/client/schemas/SchemaTestSupport.h"

namespace {

using schema_test::MessageOf;

// Parses small search documents through the data-object factory and checks the clause objects that
// come out. The factory picks a clause's class from its field type; the class, and for some the
// search field or operator, then decides which operators are accepted and which property holds the
// value. The last test follows the clock and the local time zone into the text GetXML makes. Both
// are set through free functions, so TearDown sets them again after each test.
class SchemaSearch : public ::testing::Test {
protected:
  // Namespaces is built before SetUp runs, so the general schema classes are registered ahead of
  // the search classes.
  void SetUp() override { RegisterSchemaSearchDataObjects(); }
  void TearDown() override {
    // Drops the test's clock, a lambda that refers to a local variable of a test body that has
    // already ended. This runs after a failed ASSERT too.
    SetSchemaSearchClock({});
    SetLocalTimeZone("");
  }
  // Puts the clauses into the root group in the order given. Keep the returned search alive while
  // using clause references taken from it.
  std::unique_ptr<TQVSchemaSearch> Load(const std::string& clauses) {
    return schema_test::Make<TQVSchemaSearch>("<qn:schemasearch><qn:searchclausegroup><qn:searchclauses>" + clauses +
                                              "</qn:searchclauses></qn:searchclausegroup></qn:schemasearch>");
  }
  schema_test::TNamespaceScope Namespaces;
};

TEST_F(SchemaSearch, StoredClausesGetTheClassAndOperatorsOfTheirFieldType) {
  struct TCase {
    const char* Type;  // the schemafieldtypeid attribute; nullptr: absent
    const TQVDataObjectClass* Class;
    TSearchOperatorSet Allowed;
  };
  // Types 3 and 4 share a class; 8, 10 and 40 get the base class; an absent type is treated like
  // 0. Type 11 has its own test, as its operators depend on more than the type.
  const TCase cases[] = {
      {"0", &TQVSchemaSearchClauseShortText::ClassInfo, 0x1FC3},
      {"1", &TQVSchemaSearchClauseLongText::ClassInfo, 0x1FC3},
      {"2", &TQVSchemaSearchClauseBit::ClassInfo, 0x1003},
      {"3", &TQVSchemaSearchClauseOptionID::ClassInfo, 0x1003},
      {"4", &TQVSchemaSearchClauseOptionID::ClassInfo, 0x1003},
      {"5", &TQVSchemaSearchClauseInteger::ClassInfo, 0x103F},
      {"6", &TQVSchemaSearchClauseDecimal::ClassInfo, 0x10FF},
      {"7", &TQVSchemaSearchClauseDate::ClassInfo, 0x703F},
      {"8", &TQVSchemaSearchClause::ClassInfo, 0x10FF},
      {"9", &TQVSchemaSearchClauseCheckList::ClassInfo, 0x10C0},
      {"10", &TQVSchemaSearchClause::ClassInfo, 0x10FF},
      {"12", &TQVSchemaSearchClauseSequence::ClassInfo, 0x1FC3},
      {"40", &TQVSchemaSearchClause::ClassInfo, 0x10FF},
      {nullptr, &TQVSchemaSearchClauseShortText::ClassInfo, 0x1FC3},
  };
  std::string clauses;
  // One document holds the whole table, so clause i belongs to cases[i].
  for (const TCase& c : cases)
    clauses += c.Type ? std::string("<qn:schemasearchclause schemafieldtypeid=\"") + c.Type + "\"/>"
                      : std::string("<qn:schemasearchclause/>");
  std::unique_ptr<TQVSchemaSearch> search = Load(clauses);
  TQVSearchClauseList& list = search->RootGroup().Clauses();
  // Has to stop the test: the loop runs to list.Count() and would read past cases if there were
  // more clauses.
  ASSERT_EQ(list.Count(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < list.Count(); ++i) {
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Type ? c.Type : "absent");
    TQVCustomSearchClause& clause = list.GetClause(i);
    EXPECT_EQ(&clause.ClassType(), c.Class);
    EXPECT_EQ(clause.AllowedOperators(), c.Allowed);
    // The base class has no value; every other one keeps it in "value".
    if (c.Class == &TQVSchemaSearchClause::ClassInfo) {
      EXPECT_EQ(clause.ValueProperty(), nullptr);
    } else {
      ASSERT_NE(clause.ValueProperty(), nullptr);
      EXPECT_EQ(clause.ValueProperty()->GetName(), "value");
    }
  }
  auto definition = schema_test::Make<TQVSchemaFieldDefinition>(
      "<qn:schemafielddefinition schemafielddefinitionid=\"5\" schemafieldtypeid=\"7\"/>");
  EXPECT_EQ(&TQVSchemaSearchClauseFactory::GetClassForDefinition(*definition), &TQVSchemaSearchClauseDate::ClassInfo);
}

TEST_F(SchemaSearch, TheDateClauseValueFollowsTheOperator) {
  std::unique_ptr<TQVSchemaSearch> search =
      Load("<qn:schemasearchclause schemafieldtypeid=\"7\" operator=\"13\" value=\"2026-01-05T00:00:00\" floatvalue=\"7\"/>");
  auto& clause = dynamic_cast<TQVSchemaSearchClauseDate&>(search->RootGroup().Clauses().GetClause(0));
  // With operator 13 the value is floatvalue, 7 here, and not the date stored beside it.
  EXPECT_EQ(clause.ValueProperty(), &clause.GetFloatValue());
  clause.SetOperator(soLessThan);
  EXPECT_EQ(clause.ValueProperty(), &clause.GetValue());
  // A new operator only changes which property is used; the 7 stays stored.
  EXPECT_TRUE(clause.GetFloatValue().HasValue());
  EXPECT_EQ(MessageOf([&] { clause.SetOperator(soContains); }), SOperatorNotAvailable);
}

TEST_F(SchemaSearch, TheAttachmentClauseNeedsItsSearchField) {
  std::unique_ptr<TQVSchemaSearch> search = Load("<qn:schemasearchclause schemafieldtypeid=\"11\"/>");
  auto& clause = dynamic_cast<TQVSchemaSearchClauseDocument&>(search->RootGroup().Clauses().GetClause(0));
  // Until a search field is chosen the set is empty, so even soEquals is refused, which the
  // effective date accepts below.
  EXPECT_EQ(clause.AllowedOperators(), 0);
  EXPECT_EQ(MessageOf([&] { clause.SetOperator(soEquals); }), SOperatorNotAvailable);
  struct TCase {
    int Field;
    int Operator;
    TSearchOperatorSet Allowed;
    const char* ValueName;
  };
  // The value property depends on field and operator together: sdfExpirationDate gives
  // expirationdate with soGreaterThan but effectivedatedays with soWithinPastDays.
  const TCase cases[] = {{sdfEffectiveDate, soEquals, 0x703F, "effectivedate"},
                         {sdfExpirationDate, soGreaterThan, 0x703F, "expirationdate"},
                         {sdfExpirationDate, soWithinPastDays, 0x703F, "effectivedatedays"},
                         {sdfFileName, soEndsWith, 0x1FC3, "filename"}};
  for (const TCase& c : cases) {
    // The field goes first, because it decides the set that SetOperator checks against.
    clause.GetSearchField().SetValue(c.Field);
    EXPECT_EQ(clause.AllowedOperators(), c.Allowed);
    clause.SetOperator(c.Operator);
    EXPECT_EQ(clause.ValueProperty()->GetName(), c.ValueName) << c.Field << " " << c.Operator;
  }
  // An unknown field raises as soon as the set is asked for, while a missing one gives an empty
  // set.
  clause.GetSearchField().SetValue(3);
  EXPECT_EQ(MessageOf([&] { clause.AllowedOperators(); }), SUnknownSearchFieldType);
}

TEST_F(SchemaSearch, MakingTheTextWritesTheOffsetOfThatMomentIntoEveryDateClause) {
  SetLocalTimeZone("Europe/Berlin");
  // Summer time begins in Berlin at 01:00 UTC on 2026-03-29: half an hour before and after.
  TDateTime now = EncodeDateTime(2026, 3, 29, 0, 30, 0, 0);
  // The capture is by reference, so assigning now further down moves the clock.
  SetSchemaSearchClock([&] { return now; });
  // The stored -300 must be overwritten, the text clause must stay without an offset, and the
  // nested group shows that child groups are reached too.
  std::unique_ptr<TQVSchemaSearch> search =
      schema_test::Make<TQVSchemaSearch>("<qn:schemasearch><qn:searchclausegroup><qn:searchclauses>"
                                         "<qn:schemasearchclause schemafieldtypeid=\"7\" timezoneoffset=\"-300\"/>"
                                         "<qn:schemasearchclause schemafieldtypeid=\"0\" value=\"x\"/>"
                                         "</qn:searchclauses><qn:searchclausegroup><qn:searchclauses>"
                                         "<qn:schemasearchclause schemafieldtypeid=\"7\"/>"
                                         "</qn:searchclauses></qn:searchclausegroup></qn:searchclausegroup></qn:schemasearch>");
  // Reads raw attributes from the reparsed text, because GetTimeZoneOffset would work out an
  // offset even where none was written.
  auto offsets = [&] {
    std::unique_ptr<TQVSchemaSearch> sent = schema_test::Make<TQVSchemaSearch>(search->GetXML());
    TQVSearchClauseGroup& root = sent->RootGroup();
    return std::vector<std::string>{root.Clauses().GetClause(0).Parser().GetAttribute("timezoneoffset"),
                                    root.Clauses().GetClause(1).Parser().GetAttribute("timezoneoffset"),
                                    root.ChildGroups().GetGroup(0).Clauses().GetClause(0).Parser().GetAttribute("timezoneoffset")};
  };
  EXPECT_EQ(offsets(), (std::vector<std::string>{"60", "", "60"}));
  now = EncodeDateTime(2026, 3, 29, 1, 30, 0, 0);
  // One hour later Berlin is at UTC+2, so the 60 written before gives way to 120.
  EXPECT_EQ(offsets(), (std::vector<std::string>{"120", "", "120"}));

  // A clause that never had one reads the offset of the moment.
  std::unique_ptr<TQVSchemaSearch> fresh = Load("<qn:schemasearchclause schemafieldtypeid=\"7\"/>");
  auto& date = dynamic_cast<TQVSchemaSearchClauseDate&>(fresh->RootGroup().Clauses().GetClause(0));
  EXPECT_EQ(date.GetTimeZoneOffset().GetAsInteger(), 120);
  SetLocalTimeZone("America/New_York");
  // New York is on summer time, UTC-4, at that moment. The same object answered 120 before, so the
  // offset is worked out at each read.
  EXPECT_EQ(date.GetTimeZoneOffset().GetAsInteger(), -240);

  // Without date clauses the text is left as it was.
  std::unique_ptr<TQVSchemaSearch> plain = Load("<qn:schemasearchclause schemafieldtypeid=\"0\" value=\"x\"/>");
  EXPECT_EQ(plain->GetXML(), plain->Parser().GetXML());
}

}  // namespace
