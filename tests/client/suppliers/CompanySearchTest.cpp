// Company searches: the clause class picked from companysearchfield, the kind a clause always
// carries, what each kind allows, the criteria-only request, and saved searches.

#include <gtest/gtest.h>

#include <string>

#include "tests/client/core/CoreTestSupport.h"
#include "client/core/UnitQVDataParser.h"
#include "client/suppliers/UnitCompanySearchConverters.h"
#include "client/suppliers/UnitQVCompanySearch.h"
#include "tests/client/suppliers/SupplierTestTexts.h"

namespace {

// Checks company searches at the level of their XML: fragments are loaded into data objects,
// changed through their methods, and read back as attributes or request text. The namespace
// declarations used for new objects are a global, so SetUp saves and replaces them and TearDown
// puts them back; the classes are registered before a test creates objects from XML. The last test
// goes further and converts a grid search into a stored company search and back, with the same
// field contexts on both sides.
class CompanySearch : public ::testing::Test {
protected:
  void SetUp() override {
    FSaved = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = Qn;
    // Runs before each test, so registration has to bear being repeated when the tests share a
    // process.
    RegisterCompanySearchDataObjects();
  }
  void TearDown() override { GQVDataObjectXMLNamespaces = FSaved; }
  static std::unique_ptr<TQVCompanySearch> Load(const std::string& inner, const std::string& attributes = {}) {
    return TQVDataObjectFactory::CreateObjectFromXML<TQVCompanySearch>(
        std::string("<qn:companysearch ") + Qn + attributes + ">" + inner + "</qn:companysearch>", true);
  }
  // Wraps clauses in the root group's two elements, the place where RootGroup().Clauses() finds
  // them.
  static std::string Clauses(const std::string& clauses) {
    return "<qn:searchclausegroup><qn:searchclauses>" + clauses + "</qn:searchclauses></qn:searchclausegroup>";
  }

private:
  std::string FSaved;
};

TEST_F(CompanySearch, TheClauseClassComesFromTheSearchField) {
  std::unique_ptr<TQVCompanySearch> search =
      Load(Clauses("<qn:companysearchclause value=\"Acme\"/><qn:companysearchclause companysearchfield=\"1\" schemaid=\"4\"/>"
                   "<qn:companysearchclause companysearchfield=\"2\"/>"));
  TQVSearchClauseList& clauses = search->RootGroup().Clauses();
  // Comparing ClassInfo addresses demands the exact class, where a dynamic_cast would also accept
  // a derived one. The first clause has no companysearchfield at all and still becomes a company
  // name clause.
  EXPECT_EQ(&clauses.GetClause(0).ClassType(), &TQVCompanySearchClauseCompanyName::ClassInfo);
  EXPECT_EQ(&clauses.GetClause(1).ClassType(), &TQVProfileSearchClauseCompletionStatus::ClassInfo);
  EXPECT_EQ(&clauses.GetClause(2).ClassType(), &TQVProfileSearchClauseReviewStatus::ClassInfo);
  EXPECT_EQ(dynamic_cast<TQVCompanySearchClauseProfileOptionStatus&>(clauses.GetClause(1)).GetSchemaID().GetAsString(), "4");

  std::unique_ptr<TQVCompanySearch> unknown = Load(Clauses("<qn:companysearchclause companysearchfield=\"3\"/>"));
  // Field 3 does not stop the search from loading; the error comes when the clause is fetched.
  EXPECT_EQ(ErrorOf([&] { unknown->RootGroup().Clauses().GetClause(0); }), SUnknownCompanySearchClauseType);
}

TEST_F(CompanySearch, ClausesCarryTheirKindAndAllowTheirOperators) {
  std::unique_ptr<TQVCompanySearch> search = Load("");
  struct TCase {
    const TQVDataObjectClass* Class;
    const char* Kind;
    TSearchOperatorSet Allowed;
  };
  // As bits, 0x1FC3 is 0, 1 and 6 to 12, while 0x3 is only 0 and 1, so the status clauses allow a
  // small part of what the name clause allows.
  const TCase cases[] = {{&TQVCompanySearchClauseCompanyName::ClassInfo, "0", 0x1FC3},
                         {&TQVProfileSearchClauseCompletionStatus::ClassInfo, "1", 0x3},
                         {&TQVProfileSearchClauseReviewStatus::ClassInfo, "2", 0x3}};
  for (const TCase& c : cases) {
    auto& clause = dynamic_cast<TQVCompanySearchClause&>(search->RootGroup().AddClause(*c.Class));
    // The kind is not yet in the XML of a fresh clause. Reading GetSearchField writes it, so this
    // check has to come before that call.
    EXPECT_EQ(clause.Parser().GetAttribute("companysearchfield"), "");
    clause.GetSearchField();
    EXPECT_EQ(clause.Parser().GetAttribute("companysearchfield"), c.Kind);
    EXPECT_EQ(clause.AllowedOperators(), c.Allowed);
  }
  // The search started empty and clauses were added in table order, so position 2 is the review
  // status clause.
  TQVCustomSearchClause& review = search->RootGroup().Clauses().GetClause(2);
  review.SetOperator(soNotEquals);
  EXPECT_EQ(ErrorOf([&] { review.SetOperator(soContains); }), SOperatorNotAvailable);
  // A refused operator must leave the earlier one in place, not a half-made change.
  EXPECT_EQ(review.GetOperator(), soNotEquals);
  EXPECT_EQ(dynamic_cast<TQVCompanySearchClause&>(search->RootGroup().Clauses().GetClause(0)).GetDisplayName(),
            "Company Name");
}

TEST_F(CompanySearch, RequestsCarryOnlyTheCriteria) {
  std::unique_ptr<TQVCompanySearch> search =
      Load(Clauses("<qn:companysearchclause operator=\"6\" value=\"Ac\"/>") +
               "<qn:searchresults><qn:company companyid=\"7\" name=\"Acme\"/></qn:searchresults>",
           " received=\"1\"");
  // All three request forms must drop the results and the received mark but keep the clause, or
  // the server would be sent its own answer back.
  for (const std::string& xml : {search->GetRequestXML(), search->GetUpdateXML(), search->GetSearchRequestXml()}) {
    EXPECT_EQ(xml.find("searchresults"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("received=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("value=\"Ac\""), std::string::npos) << xml;
  }
  // The search itself keeps its results, and a new answer brings its own.
  EXPECT_NE(search->Parser().GetXML().find("searchresults"), std::string::npos);
  // Building the requests must work on something other than the live XML, since the results are
  // still here afterwards.
  ASSERT_EQ(search->GetResults().Count(), 1);
  EXPECT_EQ(search->GetResults().GetItem(0).GetName().GetText(), "Acme");

  std::unique_ptr<TQVCompanySearch> copy = Load("");
  // The source is marked as received, but the copy takes only the clause and so still counts as
  // not received.
  copy->CopyCriteria(*search);
  EXPECT_EQ(copy->RootGroup().Clauses().Count(), 1);
  EXPECT_FALSE(copy->GetReceived().GetAsBoolean());

  search->SetXML(std::string("<qn:companysearch ") + Qn +
                 "><qn:searchresults><qn:company companyid=\"8\" name=\"B\"/><qn:company companyid=\"9\" name=\"C\"/>"
                 "</qn:searchresults></qn:companysearch>");
  // Two and not three: the new answer replaces the old result list instead of adding to it.
  ASSERT_EQ(search->GetResults().Count(), 2);
  EXPECT_EQ(search->GetResults().GetItem(1).GetCompanyID().GetText(), "9");
}

TEST_F(CompanySearch, SavedSearchesNeedANameAndSendOnlyTheirCriteria) {
  std::unique_ptr<TQVCompanySavedSearch> saved = TQVCompanySavedSearch::Create();
  // Without a name Validate raises an error rather than returning false; with one it returns true.
  EXPECT_EQ(ErrorOf([&] { saved->Validate(); }), "No name was specified for the search.  Please try again.");
  saved->GetName().SetAsString("Big suppliers");
  EXPECT_TRUE(saved->Validate());
  // The nested search is filled like a received answer, to show that saving strips the results one
  // level down as well.
  saved->GetSearch().SetXML(std::string("<qn:companysearch ") + Qn + " received=\"1\">" +
                            Clauses("<qn:companysearchclause value=\"Big\"/>") +
                            "<qn:searchresults><qn:company companyid=\"1\"/></qn:searchresults></qn:companysearch>");
  const std::string xml = saved->GetUpdateXML();
  EXPECT_EQ(xml, saved->GetRequestXML());
  EXPECT_NE(xml.find("name=\"Big suppliers\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("value=\"Big\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("searchresults"), std::string::npos) << xml;

  std::unique_ptr<TQVCompanySavedSearches> list = TQVCompanySavedSearches::Create();
  list->GetUserID().SetAsString("12");
  list->AddSavedSearch().GetName().SetAsString("One");
  EXPECT_EQ(list->GetList().Count(), 1);
}

TEST_F(CompanySearch, StoredCompanyClausesMatchGridFieldsByKindAndSchema) {
  // Declared before the grid and therefore destroyed after it, so the raw pointers handed to the
  // fields stay valid as long as the grid lives.
  auto name = TQVCompanySearchClauseCompanyName::Create();
  auto statusA = TQVProfileSearchClauseCompletionStatus::Create();
  statusA->GetSchemaID().SetAsString("4");
  auto statusB = TQVProfileSearchClauseCompletionStatus::Create();
  // The two status clauses have the same class and kind and differ only in schema, 4 against 5. A
  // is added first, so a match on kind alone could end at A instead of B.
  statusB->GetSchemaID().SetAsString("5");
  TSearch grid(ggoMatchAll);
  TSearchContext& context = grid.Contexts().AddContext("Company");
  context.Fields().AddField(std::make_unique<TSearchFieldOptionListSingleNoBlank>("A", statusA.get()));
  context.Fields().AddField(std::make_unique<TSearchFieldOptionListSingleNoBlank>("B", statusB.get()));
  context.Fields().AddField(std::make_unique<TSearchFieldText>("Company Name", name.get()));
  TSearchClause& clause = grid.RootGroup().AddClause();
  clause.SetContext(&context);
  clause.SetField(context.Fields().FieldByName("B"));
  // Grid operators have their own numbering: 2 here is stored as "1" below.
  clause.SetOperator(2);
  clause.SetValue("1");
  TSearchClause& byName = grid.RootGroup().AddClause();
  byName.SetContext(&context);
  byName.SetField(context.Fields().FieldByName("Company Name"));
  byName.SetOperator(9);
  byName.SetValue("Ac");

  std::unique_ptr<TQVCustomSearch> stored = TGridSearchToQVCompanySearch().Convert(grid);
  // Convert returns the base type, so the cast proves that a company search was made; ASSERT stops
  // the test before stored is used if it was not.
  ASSERT_NE(dynamic_cast<TQVCompanySearch*>(stored.get()), nullptr);
  TQVCustomSearchClause& status = stored->RootGroup().Clauses().GetClause(0);
  EXPECT_EQ(status.Parser().GetAttribute("companysearchfield"), "1");
  EXPECT_EQ(status.Parser().GetAttribute("schemaid"), "5");
  EXPECT_EQ(status.Parser().GetAttribute("operator"), "1");
  EXPECT_EQ(status.Parser().GetAttribute("value"), "1");
  EXPECT_EQ(stored->RootGroup().Clauses().GetClause(1).Parser().GetAttribute("companysearchfield"), "0");

  TSearch back(ggoMatchAll);
  // The way back needs the same contexts, because the stored clauses name a kind and a schema, not
  // a field; the field names must be found here.
  back.Contexts().Assign(grid.Contexts());
  TQVCompanySearchToGridSearch().Convert(*stored, back);
  // Kind 1 with schema 5 leads back to B.
  EXPECT_EQ(back.RootGroup().Clause(0).FieldName(), "B");
  EXPECT_EQ(back.RootGroup().Clause(0).Value(), "1");
  EXPECT_EQ(back.RootGroup().Clause(1).FieldName(), "Company Name");
  // The name clause's operator returns as 9, so the numbering is translated in both directions.
  EXPECT_EQ(back.RootGroup().Clause(1).Operator(), 9);
}

}  // namespace
