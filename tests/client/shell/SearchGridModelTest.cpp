// The search grid's model: what each field kind allows and accepts, the clause and group
// validation messages, deep copies that re-bind to the copy's own fields, and the rules the
// grid's cells follow (field names, operator lists, the check after a change).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/client/core/CoreTestSupport.h"
#include "client/shell/UnitMediatorSearchGrid.h"
#include "platform/rtl/SysUtils.h"

namespace {


// Compares each field kind with a bit mask, one operator code at a time, so that an operator added
// to or lost from a kind is reported with its code.
TEST(SearchFields, AllowedOperatorsPerKind) {
  struct TCase {
    std::unique_ptr<TSearchField> Field;
    // Bit n stands for operator code n. For example 0x207E has bits 1 to 6 and 13 set, so a number
    // field takes codes 1 to 6 and 13, while 0x2 leaves an ID field with code 1 alone.
    TGridOperatorSet Mask;
  };
  TCase cases[] = {
      {std::make_unique<TSearchFieldText>("t", nullptr), 0x3F86},
      {std::make_unique<TSearchFieldNumber>("n", nullptr), 0x207E},
      {std::make_unique<TSearchFieldID>("i", nullptr), 0x2},
      {std::make_unique<TSearchFieldDate>("d", nullptr), 0xE07E},
      {std::make_unique<TSearchFieldDocumentExpirationDate>("e", nullptr), 0xE07E},
      {std::make_unique<TSearchFieldDocumentFileName>("f", nullptr), 0x3F86},
      {std::make_unique<TSearchFieldBit>("b", nullptr), 0x2006},
      {std::make_unique<TSearchFieldOptionListSingle>("s", nullptr), 0x2006},
      {std::make_unique<TSearchFieldOptionListSingleNoBlank>("s", nullptr), 0x6},
      {std::make_unique<TSearchFieldOptionListMultiple>("m", nullptr), 0x2180},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field->GetName());
    // The range runs past the masks on purpose: code 0 has no bit in these masks and 16 lies
    // beyond the highest one, so both must be refused by each kind. The test op <= 15 keeps 16 out
    // whatever the mask holds.
    for (int op = 0; op <= 16; ++op)
      EXPECT_EQ(c.Field->IsOperatorAllowed(op), op <= 15 && (c.Mask & (1u << op)) != 0) << op;
  }
}

// Covers the two directions of a stored value: which texts a field accepts, and what the grid
// shows for a stored text.
TEST(SearchFields, ValueChecksAndDisplay) {
  TSearchFieldNumber number("Amount", nullptr);
  TSearchFieldDate date("Due", nullptr);
  TSearchFieldBit bit("Flag", nullptr);
  struct TCase {
    // Points to one of the fields above and does not own it.
    const TSearchField* Field;
    const char* Text;
    bool Valid;
  };
  // A number may have leading blanks and an exponent but no trailing blank. A date is stored as
  // its serial day number in text form, and a bit takes 1 or 0 but not the word "true". Empty text
  // fails for numbers and dates.
  const TCase cases[] = {{&number, "12", true},  {&number, "12a", false}, {&number, "", false},
                         {&number, "  -1.5", true}, {&number, "1E3", true}, {&number, "12 ", false},
                         {&date, "45000", true}, {&date, "", false},      {&date, "soon", false},
                         {&bit, "1", true},      {&bit, "0", true},       {&bit, "true", false}};
  for (const TCase& c : cases) EXPECT_EQ(c.Field->IsValidValue(c.Text), c.Valid) << c.Field->GetName() << " " << c.Text;

  // A fraction follows the locale, as the spin editor writes it.
  TFormatSettings comma = FormatSettings();
  comma.DecimalSeparator = ',';
  // The point is made the thousand separator as well, so that "2.5" cannot pass as a fraction
  // under these settings.
  comma.ThousandSeparator = '.';
  {
    // The changed settings are tied to the lifetime of this object. The block ends it before the
    // date checks below, which depend on the format settings too.
    TFormatSettingsScope scope(comma);
    EXPECT_TRUE(number.IsValidValue("2,5"));
    EXPECT_FALSE(number.IsValidValue("2.5"));
  }

  // Text that is not a serial number, empty text included, is shown as an empty cell and raises
  // nothing.
  EXPECT_EQ(date.DisplayValue("", goEquals), "");
  EXPECT_EQ(date.DisplayValue("x", goEquals), "");
  // With this operator the value is a number of days and not a date, so 7 is shown as typed
  // instead of being turned into a calendar date.
  EXPECT_EQ(date.DisplayValue("7", goWithinNextDays), "7");
  EXPECT_EQ(date.DisplayValue(FloatToStr(EncodeDate(2026, 3, 4)), goEquals), DateToStr(EncodeDate(2026, 3, 4)));

  TSearchFieldOptionListSingle options("Colour", nullptr);
  options.AddOption("11", "Red");
  options.AddOption("12", "Blue");
  // Options are stored by value and shown by caption: 12 is stored, "Blue" is displayed. A value
  // without an option gives an empty text.
  EXPECT_EQ(options.DisplayValue("12", goEquals), "Blue");
  EXPECT_EQ(options.DisplayValue("13", goEquals), "");
  // The caption lookup ignores case, so "blue" finds "Blue" and yields 12; an unknown caption
  // yields an empty text.
  EXPECT_EQ(options.OptionValueOfCaption("blue"), "12");
  EXPECT_EQ(options.OptionValueOfCaption("Green"), "");
}

// Provides a search with one context and four fields. The fields belong to the context inside
// Search; the members are plain pointers to them and are valid as long as Search is.
class SearchClauses : public ::testing::Test {
protected:
  SearchClauses() : Search(ggoMatchAny) {
    TSearchContext& context = Search.Contexts().AddContext("Company");
    // The address is kept while more fields are added, so the fixture relies on AddField returning
    // references that later additions do not move.
    Text = &context.Fields().AddField(std::make_unique<TSearchFieldText>("Name", nullptr));
    Number = &context.Fields().AddField(std::make_unique<TSearchFieldNumber>("Amount", nullptr));
    Number2 = &context.Fields().AddField(std::make_unique<TSearchFieldNumber>("Count", nullptr));
    Date = &context.Fields().AddField(std::make_unique<TSearchFieldDate>("Due", nullptr));
    Context = &context;
  }
  // The field is set before the operator and the value because their setters check against the
  // current field. In the reverse order both would be stored unchecked, as they are for a clause
  // without a field. The clause stays owned by the root group.
  TSearchClause& NewClause(TSearchField* field, int op, const std::string& value) {
    TSearchClause& clause = Search.RootGroup().AddClause();
    clause.SetContext(Context);
    clause.SetField(field);
    clause.SetOperator(op);
    clause.SetValue(value);
    return clause;
  }

  TSearch Search;
  TSearchContext* Context;
  TSearchField* Text;
  TSearchField* Number;
  TSearchField* Number2;
  TSearchField* Date;
};

// Validate reports one problem at a time, in the order context, field, operator, value.
TEST_F(SearchClauses, ValidationMessagesInOrder) {
  struct TCase {
    std::function<void(TSearchClause&)> Setup;
    std::string Message;
  };
  // The first four rows each supply one more part than the row before, and the message moves on to
  // the next missing part. An empty value passes in the last two rows: "is blank" needs no value,
  // and a text field accepts an empty one. The empty message stands for no error.
  const TCase cases[] = {
      {[](TSearchClause&) {}, SErrorNoSearchContext},
      {[&](TSearchClause& c) { c.SetContext(Context); }, SErrorNoSearchField},
      {[&](TSearchClause& c) { c.SetContext(Context); c.SetField(Number); }, SErrorNoOperator},
      {[&](TSearchClause& c) { c.SetContext(Context); c.SetField(Number); c.SetOperator(goEquals); },
       "The value \"\" is invalid for the field \"Amount\". Please correct the value and try again."},
      {[&](TSearchClause& c) { c.SetContext(Context); c.SetField(Date); c.SetOperator(3); },
       "The value \"\" is invalid for the field \"Due\". Please correct the value and try again."},
      {[&](TSearchClause& c) { c.SetContext(Context); c.SetField(Number); c.SetOperator(goIsBlank); }, ""},
      {[&](TSearchClause& c) { c.SetContext(Context); c.SetField(Text); c.SetOperator(goEquals); }, ""},
  };
  for (const TCase& c : cases) {
    // A new clause for each row, so that no setting carries over from the previous one.
    TSearchClause clause;
    c.Setup(clause);
    EXPECT_EQ(ErrorOf([&] { clause.Validate(); }), c.Message);
  }

  TSearchClauseGroup empty(ggoMatchAny);
  EXPECT_EQ(ErrorOf([&] { empty.Validate(); }), SErrorGroupHasNoChildren);
  // Child groups are checked before the group's own clauses.
  TSearchClauseGroup group(ggoMatchAny);
  // This clause is invalid too and would report the missing context. Getting the message about
  // missing children instead proves that the child group was looked at first.
  group.AddClause();
  group.AddGroup();
  EXPECT_EQ(ErrorOf([&] { group.Validate(); }), SErrorGroupHasNoChildren);
}

// A refused call must leave the clause as it was, so each error is followed by a check of the old
// operator or value.
TEST_F(SearchClauses, SetOperatorAndSetValueRefuseWhatTheFieldRejects) {
  TSearchClause& clause = NewClause(Number, goEquals, "12");
  // Code 7 is not in the number field's set, which holds 1 to 6 and 13.
  EXPECT_EQ(ErrorOf([&] { clause.SetOperator(7); }), SErrorInvalidOperatorForField);
  EXPECT_EQ(clause.Operator(), goEquals);
  // The setter's message ends here; the request to correct the value is added by Validate alone.
  EXPECT_EQ(ErrorOf([&] { clause.SetValue("12a"); }), "The value \"12a\" is invalid for the field \"Amount\".");
  EXPECT_EQ(clause.Value(), "12");
  // The setter lets an empty value through even though a number field does not count it as valid,
  // so a value can be cleared first and entered later. Validate is where the gap is reported.
  clause.SetValue("");
  EXPECT_EQ(clause.Value(), "");
  EXPECT_EQ(ErrorOf([&] { clause.Validate(); }),
            "The value \"\" is invalid for the field \"Amount\". Please correct the value and try again.");
  // Without a field anything is taken.
  TSearchClause loose;
  loose.SetOperator(9);
  loose.SetValue("x");
  EXPECT_EQ(loose.Operator(), 9);
}

TEST_F(SearchClauses, CopiesBindToTheirOwnContextsAndDropMissingFields) {
  NewClause(Number, 4, "3");
  TSearchClauseGroup& child = Search.RootGroup().AddGroup();
  // A clause one level down shows that re-binding also reaches nested groups.
  TSearchClause& nested = child.AddClause();
  nested.SetContext(Context);
  nested.SetField(Text);

  TSearch copy(ggoMatchAll);
  // Assign replaces the group operator as well: the copy starts as match all and ends as match
  // any, like its source.
  copy.Assign(Search);
  EXPECT_EQ(copy.RootGroup().Operator(), ggoMatchAny);
  const TSearchClause& first = copy.RootGroup().Clause(0);
  EXPECT_EQ(first.Context(), &copy.Contexts().ContextAt(0));
  // The copied clause refers to the field of the same name in the copy's own context. A pointer to
  // the source's field would dangle once the source is gone.
  EXPECT_EQ(first.Field(), copy.Contexts().ContextAt(0).Fields().FieldByName("Amount"));
  EXPECT_NE(first.Field(), Number);
  EXPECT_EQ(first.Value(), "3");
  // The lower-case name still finds the field "Name", as the lookup ignores case.
  EXPECT_EQ(copy.RootGroup().Group(0).Clause(0).Field(), copy.Contexts().ContextAt(0).Fields().FieldByName("name"));

  // A clause without context or field stays without them.
  Search.RootGroup().AddClause();
  TSearch again(ggoMatchAny);
  again.Assign(Search);
  // Index 1 is the bare clause just added: NewClause made clause 0, and the child group is not
  // counted among the clauses.
  const TSearchClause& empty = again.RootGroup().Clause(1);
  EXPECT_EQ(empty.Context(), nullptr);
  EXPECT_EQ(empty.Field(), nullptr);
  EXPECT_EQ(empty.FieldName(), "");
}

// A new group takes the operator the search was created with, not the current operator of its
// parent.
TEST(SearchGroups, ChildGroupsTakeTheCreatingDefault) {
  for (int root : {ggoMatchAny, ggoMatchAll}) {
    TSearch search(root);
    // Switches the root to the other operator, which relies on the two codes being 0 and 1.
    // Without the switch, the parent's operator and the creating default would be equal and the
    // test could not tell them apart.
    search.RootGroup().SetOperator(1 - root);
    TSearchClauseGroup& child = search.RootGroup().AddGroup();
    EXPECT_EQ(child.Operator(), root);
    EXPECT_EQ(child.AddGroup().Operator(), root);
  }
}

// Two contexts are needed here because the grid offers the fields of both in one list, and
// choosing a field may move a clause from one context to the other.
class SearchGridRules : public ::testing::Test {
protected:
  SearchGridRules() {
    TSearchContext& company = Mediator.Contexts().AddContext("Company");
    company.Fields().AddField(std::make_unique<TSearchFieldText>("Company Name", nullptr));
    company.Fields().AddField(std::make_unique<TSearchFieldNumber>("Amount", nullptr));
    TSearchContext& custom = Mediator.Contexts().AddContext("Custom Fields");
    custom.Fields().AddField(std::make_unique<TSearchFieldText>("Name", nullptr));
    custom.Fields().AddField(std::make_unique<TSearchFieldNumber>("Count", nullptr));
    custom.Fields().AddField(std::make_unique<TSearchFieldText>("NAME2", nullptr));
  }
  TMediatorSearchGrid Mediator;
};

TEST_F(SearchGridRules, FieldNamesOperatorListsAndTheTypedFilter) {
  // The list follows the contexts in order and, within each, the fields in the order they were
  // added.
  EXPECT_EQ(Mediator.FieldNames(), (std::vector<std::string>{"Company Name", "Amount", "Name", "Count", "NAME2"}));
  // The filter matches anywhere in the name and ignores case, so "nam" finds "Company Name" as
  // well as "NAME2".
  EXPECT_EQ(Mediator.FieldNamesContaining("nam"), (std::vector<std::string>{"Company Name", "Name", "NAME2"}));
  EXPECT_TRUE(Mediator.FieldNamesContaining("zzz").empty());

  TSearchClause& clause = Mediator.AddClause(Mediator.RootGroup());
  // A new clause starts in the first context, before any field is chosen; without a field there
  // are no operators to offer.
  EXPECT_EQ(clause.Context(), &Mediator.Contexts().ContextAt(0));
  EXPECT_TRUE(TMediatorSearchGrid::OperatorCaptionsFor(clause).empty());
  ASSERT_TRUE(Mediator.SelectField(clause, "count"));
  // "Count" belongs to the second context, so selecting it by name moved the clause there.
  EXPECT_EQ(clause.Context(), &Mediator.Contexts().ContextAt(1));
  // These seven captions correspond to the seven bits of the number field's mask, 1 to 6 and 13,
  // in ascending order.
  EXPECT_EQ(TMediatorSearchGrid::OperatorCaptionsFor(clause),
            (std::vector<std::string>{"equals", "does not equal", "is less than", "is less than or equal to",
                                      "is greater than", "is greater than or equal to", "is blank"}));
  EXPECT_FALSE(Mediator.SelectField(clause, "Missing"));
  EXPECT_EQ(TMediatorSearchGrid::OperatorOfCaption("is blank"), goIsBlank);
  // A caption that is not known maps to goNone and raises no error, so typed text can be looked up
  // as it is.
  EXPECT_EQ(TMediatorSearchGrid::OperatorOfCaption("nonsense"), goNone);
}

// After a new field is chosen, operator and value are judged separately: each stays if the new
// field accepts it.
TEST_F(SearchGridRules, AFieldChangeClearsOrKeepsOperatorAndValue) {
  struct TCase {
    const char* From;
    int Operator;
    const char* Value;
    const char* To;
    bool ClearOperator;
    bool ClearValue;
  };
  // Code 7 is open to text fields but not to number fields, so it goes on a change to a number;
  // codes 1 and 4 are both in the number set. "abc" is no number and is cleared, while "12"
  // survives.
  const TCase cases[] = {
      {"Company Name", 7, "abc", "Amount", true, true},  // text to number: "contains" and abc go
      {"Amount", 4, "12", "Count", false, false},        // number to number: both stay
      {"Company Name", 1, "12", "Amount", false, false}, // "equals" and a number survive
      {"Name", 7, "12", "Count", true, false},           // the operator goes, the number stays
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.From) + " -> " + c.To);
    TSearchClause& clause = Mediator.AddClause(Mediator.RootGroup());
    ASSERT_TRUE(Mediator.SelectField(clause, c.From));
    clause.SetOperator(c.Operator);
    clause.SetValue(c.Value);
    // Taken before the field changes, as the grid's value cell still shows the old text at the
    // moment of the check.
    const std::string valueCell = clause.DisplayValue();
    ASSERT_TRUE(Mediator.SelectField(clause, c.To));
    const auto check = TMediatorSearchGrid::CheckClause(clause, clause.OperatorCaption(), valueCell);
    EXPECT_FALSE(check.ClearField);
    EXPECT_EQ(check.ClearOperator, c.ClearOperator);
    EXPECT_EQ(check.ClearValue, c.ClearValue);
    // The check's answer is not enough: the clause itself must end up without the refused operator
    // or value.
    EXPECT_EQ(clause.Operator(), c.ClearOperator ? goNone : c.Operator);
    EXPECT_EQ(clause.Value(), c.ClearValue ? "" : c.Value);
  }

  // A context change away from the field's own context drops the field and the operator.
  TSearchClause& clause = Mediator.AddClause(Mediator.RootGroup());
  ASSERT_TRUE(Mediator.SelectField(clause, "Amount"));
  clause.SetOperator(goEquals);
  // "Amount" belongs to the first context, so after this change the clause's field no longer fits
  // its context.
  clause.SetContext(&Mediator.Contexts().ContextAt(1));
  const auto check = TMediatorSearchGrid::CheckClause(clause, "equals", "");
  EXPECT_TRUE(check.ClearField);
  EXPECT_TRUE(check.ClearOperator);
  EXPECT_EQ(clause.Field(), nullptr);
}

}  // namespace
