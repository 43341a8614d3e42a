// Contract searches: the clause family and its stored form, the one-line description, the
// evaluation of a search against loaded contracts (and the stand-in answering the same search
// over its stored contracts with the same result), saved searches and filters over HTTPS in a
// second session, and approval rules applying in their list order.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/contracts/UnitContractSearchEvaluator.h"
#include "client/contracts/UnitQVContractApprovalRules.h"
#include "client/contracts/UnitQVContractDashboard.h"
#include "client/contracts/UnitQVContractSearch.h"
#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "client/core/UnitQVDateTime.h"
#include "platform/rtl/SysUtils.h"
#include "tests/client/contracts/ContractServiceFixture.h"
#include "tools/localservice/LocalStore.h"

namespace {

namespace wf = contract_workflow;
using contract_test::ErrorOf;

// The factory parses the fragment into a T that the caller owns. The XML passes through WithQn
// first, so the fixtures below can use the qn: prefix without declaring it themselves.
template <class T>
std::unique_ptr<T> Make(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(permission_test::WithQn(xml), true);
}

// Both fixtures call this in SetUp, before their first Make. The clause elements in the test XML
// are created by class, so the contract, custom-field and general search families have to be
// registered before any search is loaded.
void RegisterSearches() {
  RegisterSchemaDataObjects();
  RegisterSearchDataObjects();
  RegisterSchemaSearchDataObjects();
  RegisterContractSearchDataObjects();
}

// A search over one root group holding the given clause and group XML.
std::string SearchXml(int op, const std::string& inside) {
  // The group operator is 0 for AND and 1 for OR. The inside text goes in unescaped, so it has to
  // be ready-made XML: at most one block from Clauses, followed by any child groups.
  return "<qn:contractsearch><qn:searchclausegroup operator=\"" + std::to_string(op) + "\">" + inside +
         "</qn:searchclausegroup></qn:contractsearch>";
}

// A group keeps its own clauses inside this wrapper and its child groups beside it, so several
// clauses must be joined into one call rather than wrapped one by one.
std::string Clauses(const std::string& clauses) { return "<qn:searchclauses>" + clauses + "</qn:searchclauses>"; }

// Field codes used in the tests: 0 name, 1 description, 2 type, 3 user mark, 4 user tag, 5 party
// name, 6 and 7 attendee first and last name, 8 and 9 owner first and last name, 10 folder, 12
// state, 13 and 14 assignee first and last name, 15 assigned at, 16 contract id. 17 lies beyond
// the known codes. valueName is changed to floatvalue for a number of days, which a date clause
// keeps apart from its date.
std::string Clause(int field, int op, const std::string& value = {}, const char* valueName = "value") {
  // Operator codes used in the tests: 0 equals, 1 does not equal, 2 below, 4 above, 5 at least, 6
  // contains, 7 does not contain, 8 starts with, 9 does not start with, 10 ends with, 11 does not
  // end with, 12 is blank, 13 within the next days, 14 within the past days.
  return "<qn:contractsearchclause contractsearchfield=\"" + std::to_string(field) + "\" operator=\"" + std::to_string(op) +
         "\" " + valueName + "=\"" + XMLEncode(value) + "\"/>";
}

// A custom clause names its field by definition id and carries the type id along with it. Types
// used here: 0 text, 2 check box, 4 option, 5 integer, 6 decimal, 7 date, 9 check list. It holds
// no display name, so describing it needs the definitions.
std::string Custom(int definition, int type, int op, const std::string& value) {
  return "<qn:schemasearchclause schemafielddefinitionid=\"" + std::to_string(definition) + "\" schemafieldtypeid=\"" +
         std::to_string(type) + "\" operator=\"" + std::to_string(op) + "\" value=\"" + XMLEncode(value) + "\"/>";
}

// Fixture for tests that work on objects in memory, with no service and no session.
class ContractSearchModel : public dataobject_test::TDataObjectTest {
protected:
  void SetUp() override {
    TDataObjectTest::SetUp();
    RegisterSearches();
  }
};

// ---- The stored form ------------------------------------------------------------------------

TEST_F(ContractSearchModel, StoredClausesLoadAsTheClassOfTheirFieldCode) {
  // Each attribute text starts with a space because it is spliced straight after the element name.
  // With no field code the clause loads as the contract name class, the one for code 0. The codes
  // 17 and -3 lie on either side of the known range and fall back to the common base class.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "TQVContractSearchClauseContractName"},
      {" contractsearchfield=\"12\"", "TQVContractSearchClauseContractState"},
      {" contractsearchfield=\"15\"", "TQVContractSearchClauseAssignedAt"},
      {" contractsearchfield=\"16\"", "TQVContractSearchClauseContractID"},
      {" contractsearchfield=\"17\"", "TQVContractSearchClause"},
      {" contractsearchfield=\"-3\"", "TQVContractSearchClause"},
  };
  for (const auto& [attribute, className] : cases) {
    // Operator 0 is used throughout, so the field code is the one thing that differs between the
    // cases.
    auto search = Make<TQVContractSearch>(SearchXml(0, Clauses("<qn:contractsearchclause" + attribute + " operator=\"0\"/>")));
    EXPECT_EQ(search->RootGroup().Clauses().GetClause(0).ClassName(), className) << attribute;
  }
  // An unknown code stays as it was stored.
  auto search = Make<TQVContractSearch>(SearchXml(0, Clauses(Clause(17, 0, "x"))));
  // The cast is to a reference, so a clause of another family would throw here and fail the test
  // instead of giving a null pointer.
  auto& unknown = dynamic_cast<TQVContractSearchClause&>(search->RootGroup().Clauses().GetClause(0));
  EXPECT_EQ(unknown.GetSearchField().GetAsInteger(), 17);
}

TEST_F(ContractSearchModel, EachKindTakesOnlyItsOperatorsAndDatesKeepDaysApart) {
  auto search = Make<TQVContractSearch>(SearchXml(0, ""));
  // The clauses are added by class, not loaded from XML, so their operator and field code are
  // whatever the class itself starts with.
  auto& number = search->RootGroup().AddClause(TQVContractSearchClauseContractUserTag::ClassInfo);
  EXPECT_THROW(number.SetOperator(soStartsWith), ESearchOperatorError);
  // A refused operator must leave the clause as it was. 0 is the operator a new clause starts
  // with.
  EXPECT_EQ(number.GetOperator(), 0);
  auto& id = search->RootGroup().AddClause(TQVContractSearchClauseContractID::ClassInfo);
  // The contract id takes equality but no ordering, although its values are numbers. The user tag
  // can be ordered: a case further down searches for a tag above 1.
  EXPECT_THROW(id.SetOperator(soLessThan), ESearchOperatorError);
  id.SetOperator(soEquals);
  auto& text = search->RootGroup().AddClause(TQVContractSearchClauseContractName::ClassInfo);
  EXPECT_THROW(text.SetOperator(soLessThan), ESearchOperatorError);
  text.SetOperator(soEndsWith);
  auto& date = dynamic_cast<TQVContractSearchClauseDate&>(search->RootGroup().AddClause(TQVContractSearchClauseAssignedAt::ClassInfo));
  // The operator decides which property holds the operand: a number of days in the float value for
  // the within-days operators, a point in time in the value for comparisons. The checks compare
  // addresses, so they tell the two property objects apart even while both are unset.
  date.SetOperator(soWithinNextDays);
  EXPECT_EQ(date.ValueProperty(), &date.GetFloatValue());
  date.SetOperator(soEquals);
  EXPECT_EQ(date.ValueProperty(), &date.GetValue());
  // A new clause carries its own field code; contract dates carry no time-zone offset.
  const std::string xml = search->GetXML();
  // Nothing in this test sets a field code, so the 15 in the XML can come only from the clause
  // class.
  EXPECT_NE(xml.find("contractsearchfield=\"15\""), std::string::npos) << xml;
  EXPECT_EQ(xml.find("timezoneoffset"), std::string::npos) << xml;
}

TEST_F(ContractSearchModel, SavedSearchesAndFiltersSendOnlyTheirCriteria) {
  // The search is loaded with the parts a service answer brings, results and statistics, next to
  // the parts that define it, the folder id and the root group.
  auto saved = Make<TQVContractSavedSearch>(
      "<qn:contractsavedsearch contractsavedsearchid=\"5\" name=\"Mine\" received=\"1\"><qn:contractsearch received=\"1\" "
      "searchfolderid=\"3\"><qn:searchclausegroup operator=\"1\"/><qn:contractstatistics contractcount=\"1\"/>"
      "<qn:searchresults><qn:contract contractid=\"7001\"/></qn:searchresults></qn:contractsearch></qn:contractsavedsearch>");
  // GetRequestXML builds a reduced form for sending. Results and statistics must drop out of it,
  // while the folder id and even a root group without clauses must stay, since the OR operator is
  // part of the criteria.
  const std::string request = saved->GetRequestXML();
  EXPECT_EQ(request.find("qn:searchresults"), std::string::npos) << request;
  EXPECT_EQ(request.find("qn:contractstatistics"), std::string::npos) << request;
  EXPECT_NE(request.find("searchfolderid=\"3\""), std::string::npos) << request;
  EXPECT_NE(request.find("operator=\"1\""), std::string::npos) << request;
  EXPECT_EQ(saved->GetSearch().Results().Count(), 1) << "the object itself keeps its results";

  auto unnamed = Make<TQVContractSavedSearch>("<qn:contractsavedsearch/>");
  // Validate raises for a missing name and ErrorOf hands back the message. Search and filter
  // differ in one word of the text, so both are checked literally.
  EXPECT_STREQ(ErrorOf([&] { unnamed->Validate(); }).c_str(), "No name was specified for the search.  Please try again.");
  auto filter = Make<TQVContractFilter>("<qn:contractfilter/>");
  EXPECT_STREQ(ErrorOf([&] { filter->Validate(); }).c_str(), "No name was specified for the filter.  Please try again.");
}

TEST_F(ContractSearchModel, RemovingAContractTouchesOnlyReceivedResults) {
  // %R stands for the received flag of the inner search and is filled in by holder for each case.
  const std::string results =
      "<qn:contractsearch received=\"%R\"><qn:searchresults><qn:contract contractid=\"7001\"/><qn:contract "
      "contractid=\"7002\"/></qn:searchresults></qn:contractsearch>";
  // Builds one list item around the shared results: own is the received flag of the item, search
  // the flag of the search within it. The element name makes the same text serve saved searches
  // and filters.
  const auto holder = [&](const char* element, const char* own, const char* search) {
    return std::string("<") + element + " received=\"" + own + "\">" + StringReplace(results, "%R", search, rfReplaceAll) +
           "</" + element + ">";
  };
  // This is a separate object from the contracts in the results, so removing it can work only by
  // its id, not by object identity.
  auto contract = Make<TQVContract>("<qn:contract contractid=\"7001\"/>");
  // The three flags follow the nesting: list, item, search. Each later case clears exactly one of
  // them, which shows that a single level not yet received is enough to leave the results alone.
  struct TCase {
    const char* Name;
    const char* ListReceived;
    const char* ItemReceived;
    const char* SearchReceived;
    // Results left of the two loaded: 1 means 7001 was taken out, 2 means nothing was touched.
    int Left;
  } cases[] = {
      {"all received", "1", "1", "1", 1},
      {"the list never received", "0", "1", "1", 2},
      {"the item not received", "1", "0", "1", 2},
      {"the search not received", "1", "1", "0", 2},
  };
  for (const TCase& c : cases) {
    // Saved searches and filters get the same flags in one dashboard, so a single RemoveContract
    // call has to apply the rule to both lists.
    auto dashboard = Make<TQVContractDashboard>(
        std::string("<qn:contractdashboard><qn:contractsavedsearches received=\"") + c.ListReceived + "\">" +
        holder("qn:contractsavedsearch", c.ItemReceived, c.SearchReceived) + "</qn:contractsavedsearches><qn:contractfilters received=\"" +
        c.ListReceived + "\">" + holder("qn:contractfilter", c.ItemReceived, c.SearchReceived) +
        "</qn:contractfilters></qn:contractdashboard>");
    dashboard->RemoveContract(*contract);
    EXPECT_EQ(dashboard->GetSavedSearches().GetList().GetItem(0).GetSearch().Results().Count(), c.Left) << c.Name;
    EXPECT_EQ(dashboard->GetFilters().GetList().GetItem(0).GetSearch().Results().Count(), c.Left) << c.Name;
  }
}

TEST_F(ContractSearchModel, TheDescriptionNamesFieldsTypesStatesAndGroups) {
  // One definition with one option, enough to turn the pair 105 and 1012 into "Governing law" and
  // "New York". Id 999 is left out on purpose, so that it shows as #999.
  auto definitions = Make<TQVSchemaFieldDefinitions>(
      "<qn:schemafielddefinitions schematypeid=\"0\"><qn:schemafielddefinition schemafielddefinitionid=\"105\" "
      "schemafieldtypeid=\"4\" displayname=\"Governing law\"><qn:schemafielddefinitionoption "
      "schemafielddefinitionoptionid=\"1012\" optionvalue=\"New York\"/></qn:schemafielddefinition>"
      "</qn:schemafielddefinitions>");
  // Type 7101 has a name and 7999 has none, so the second case falls back to showing the bare id.
  auto types = Make<TQVContractTypes>(
      "<qn:contracttypes><qn:contracttype contracttypeid=\"7101\" name=\"Master services agreement\"/></qn:contracttypes>");
  // In the second full example the root has operator 1, so its two clauses are joined by OR. Its
  // child group has operator 0, so its own two are joined by AND and put in parentheses. The blank
  // test prints no value, and an empty child group leaves neither parentheses nor a dangling OR.
  struct TCase {
    const char* Name;
    std::string Search;
    std::string Expected;
  } cases[] = {
      {"empty", SearchXml(0, ""), ""},
      {"an empty child group adds nothing", SearchXml(1, "<qn:searchclausegroup operator=\"0\"/>"), ""},
      {"two clauses under OR, a child AND group in parentheses",
       SearchXml(1, Clauses(Clause(0, 6, "film") + Clause(8, 0, "Tess")) +
                        "<qn:searchclausegroup operator=\"0\">" + Clauses(Clause(1, 12) + Clause(9, 8, "T")) +
                        "</qn:searchclausegroup>"),
       "Contract Name contains \"film\" OR Owner First Name equals \"Tess\" OR (Contract Description is blank AND Owner "
       "Last Name starts with \"T\")"},
      {"the state by its name", SearchXml(0, Clauses(Clause(12, 0, "4"))), "Contract Status equals \"Approved\""},
      {"the type by its name", SearchXml(0, Clauses(Clause(2, 0, "7101"))),
       "Contract Type equals \"Master services agreement\""},
      {"an unknown type by its id", SearchXml(0, Clauses(Clause(2, 1, "7999"))), "Contract Type does not equal \"7999\""},
      {"a custom option by its text", SearchXml(0, Clauses(Custom(105, 4, 0, "1012"))), "Governing law equals \"New York\""},
      {"a custom field deleted since", SearchXml(0, Clauses(Custom(999, 0, 12, ""))), "#999 is blank"},
      {"days of a date", SearchXml(0, Clauses(Clause(15, 13, "7", "floatvalue"))),
       "Assigned At is within the next ___ day(s) \"7\""},
  };
  // Each case loads a fresh search, and the same two lookups serve them all.
  for (const TCase& c : cases)
    EXPECT_EQ(Make<TQVContractSearch>(c.Search)->Describe(definitions.get(), types.get()), c.Expected) << c.Name;
  // A clause of another search family has to raise rather than vanish from the text, since a
  // description that leaves out a condition would mislead. Loading also happens inside the lambda,
  // so the check covers loading and describing together.
  EXPECT_STREQ(ErrorOf([&] {
                 Make<TQVContractSearch>(SearchXml(0, "<qn:searchclauses><qn:companysearchclause operator=\"0\"/></qn:searchclauses>"))
                     ->Describe(nullptr, nullptr);
               }).c_str(),
               "unknown search clause type");
}

// ---- Evaluation against fixture contracts ---------------------------------------------------

// Contracts whose values sit at the edges the rules care about.
const char* const FixtureContracts[] = {
    // Capitals in a party's name, a deleted party, custom values of every kind, a date late on a
    // UTC day, the user's marks.
    "<qn:contract contractid=\"9901\" contracttypeid=\"7101\" name=\"Alpha Film Supply\" description=\"Films\" "
    "contractstateid=\"4\" owneruserid=\"42\" ownerfirstname=\"Ann\" ownerlastname=\"Archer\" assigneeid=\"42\" "
    "assigneefirstname=\"Tess\" assigneelastname=\"Tester\" assignedat=\"2026-03-04T23:30:00\" schemainstanceid=\"99901\">"
    "<qn:contractparties contractid=\"9901\"><qn:contractparty contractpartyid=\"99911\" contractid=\"9901\" name=\"ACME CORP\">"
    "<qn:contractpartyattendee contractpartyattendeeid=\"99921\" contractpartyid=\"99911\" firstname=\"Zoe\" lastname=\"Zane\"/>"
    "<qn:contractpartyattendee contractpartyattendeeid=\"99922\" contractpartyid=\"99911\" firstname=\"Gone\" lastname=\"Away\" "
    "isdeleted=\"1\"/></qn:contractparty>"
    "<qn:contractparty contractpartyid=\"99912\" contractid=\"9901\" name=\"Old Party\" isdeleted=\"1\">"
    "<qn:contractpartyattendee contractpartyattendeeid=\"99923\" contractpartyid=\"99912\" firstname=\"Olga\" lastname=\"Old\"/>"
    "</qn:contractparty></qn:contractparties>"
    "<qn:contractusersettings contractusersettingid=\"99931\" contractid=\"9901\" contractusermarkid=\"1\" contractusertagid=\"2\"/>"
    "<qn:schemainstance schemainstanceid=\"99901\">"
    "<qn:schemainstancevalue schemafielddefinitionid=\"101\" schemafieldtypeid=\"0\" shorttextvalue=\"C-100\"/>"
    "<qn:schemainstancevalue schemafielddefinitionid=\"103\" schemafieldtypeid=\"2\" bitvalue=\"1\"/>"
    "<qn:schemainstancevalue schemafielddefinitionid=\"105\" schemafieldtypeid=\"4\" schemafielddefinitionoptionid=\"1012\"/>"
    "<qn:schemainstancevalue schemafielddefinitionid=\"106\" schemafieldtypeid=\"5\" integervalue=\"45\"/>"
    "<qn:schemainstancevalue schemafielddefinitionid=\"107\" schemafieldtypeid=\"6\" decimalvalue=\"12500.5\"/>"
    "<qn:schemainstancevalue schemafielddefinitionid=\"108\" schemafieldtypeid=\"7\" datevalue=\"2026-03-04T23:30:00\"/>"
    "<qn:schemainstancevalue schemafielddefinitionid=\"110\" schemafieldtypeid=\"9\">"
    "<qn:schemainstanceoptionvalue schemafielddefinitionoptionid=\"1022\"/></qn:schemainstancevalue>"
    "</qn:schemainstance></qn:contract>",
    // A "%" in the name, no description, no state, no parties, a date early on the next day.
    "<qn:contract contractid=\"9902\" contracttypeid=\"7102\" name=\"beta 100% cartons\" owneruserid=\"42\" "
    "ownerfirstname=\"ann\" ownerlastname=\"Baker\" assignedat=\"2026-03-05T00:15:00\" schemainstanceid=\"99902\">"
    "<qn:schemainstance schemainstanceid=\"99902\">"
    "<qn:schemainstancevalue schemafielddefinitionid=\"101\" schemafieldtypeid=\"0\" shorttextvalue=\"c-200\"/>"
    "<qn:schemainstancevalue schemafielddefinitionid=\"106\" schemafieldtypeid=\"5\" integervalue=\"5\"/>"
    "<qn:schemainstancevalue schemafielddefinitionid=\"108\" schemafieldtypeid=\"7\" datevalue=\"2026-03-05T00:15:00\"/>"
    "</qn:schemainstance></qn:contract>",
    // Only a deleted party, no custom values, not assigned.
    "<qn:contract contractid=\"9903\" contracttypeid=\"7101\" name=\"Gamma\" description=\"Gamma terms\" contractstateid=\"2\" "
    "owneruserid=\"42\" ownerfirstname=\"Bob\" ownerlastname=\"Archer\">"
    "<qn:contractparties contractid=\"9903\"><qn:contractparty contractpartyid=\"99913\" contractid=\"9903\" name=\"Gamma Ltd\" "
    "isdeleted=\"1\"><qn:contractpartyattendee contractpartyattendeeid=\"99924\" contractpartyid=\"99913\" firstname=\"Gil\" "
    "lastname=\"Gray\"/></qn:contractparty></qn:contractparties></qn:contract>",
};

// One table drives both sides of the comparison: the evaluator on the client and the search
// answered by the service.
struct TSearchCase {
  const char* Name;
  // Kept as XML and not as an object, because each side builds its own search from it and the
  // service request writes results into the object it is given.
  std::string Search;
  std::set<std::string> Expected;  // among the fixture contracts
};

// In the UTC day 2026-03-04 and at 01:00 Berlin time of 2026-03-05 (00:00 UTC).
const std::vector<TSearchCase>& SearchCases() {
  // Cases where a missing value matters come in pairs. 9903 is not assigned, so even "does not
  // equal" is false for it and only 9902 is found. For parties a negative operator still needs a
  // live party: "lacks zzz" finds 9901 alone, as 9902 has no party and the one of 9903 is deleted.
  // With "a%a", a wildcard reading would match all three names, so the empty result shows that the
  // sign is plain text.
  static const std::vector<TSearchCase> cases = {
      {"an empty root matches every contract", SearchXml(0, ""), {"9901", "9902", "9903"}},
      {"name equals, in other letters", SearchXml(0, Clauses(Clause(0, 0, "ALPHA FILM SUPPLY"))), {"9901"}},
      {"name does not equal", SearchXml(0, Clauses(Clause(0, 1, "gamma"))), {"9901", "9902"}},
      {"name contains", SearchXml(0, Clauses(Clause(0, 6, "film"))), {"9901"}},
      {"name does not contain", SearchXml(0, Clauses(Clause(0, 7, "film"))), {"9902", "9903"}},
      {"a percent sign is matched as itself", SearchXml(0, Clauses(Clause(0, 6, "100%"))), {"9902"}},
      {"a percent sign is no wildcard", SearchXml(0, Clauses(Clause(0, 6, "a%a"))), {}},
      {"name starts with", SearchXml(0, Clauses(Clause(0, 8, "Beta"))), {"9902"}},
      {"name does not start with", SearchXml(0, Clauses(Clause(0, 9, "beta"))), {"9901", "9903"}},
      {"name ends with", SearchXml(0, Clauses(Clause(0, 10, "MMA"))), {"9903"}},
      {"name does not end with", SearchXml(0, Clauses(Clause(0, 11, "mma"))), {"9901", "9902"}},
      {"an empty value occurs nowhere", SearchXml(0, Clauses(Clause(0, 6, ""))), {}},
      {"an empty value: not contained anywhere", SearchXml(0, Clauses(Clause(0, 7, ""))), {"9901", "9902", "9903"}},
      {"an empty value ends every text", SearchXml(0, Clauses(Clause(0, 10, ""))), {"9901", "9902", "9903"}},
      {"description is blank when absent", SearchXml(0, Clauses(Clause(1, 12))), {"9902"}},
      {"type by its id", SearchXml(0, Clauses(Clause(2, 0, "7101"))), {"9901", "9903"}},
      {"state 4 is Approved", SearchXml(0, Clauses(Clause(12, 0, "4"))), {"9901"}},
      {"no state is blank", SearchXml(0, Clauses(Clause(12, 12))), {"9902"}},
      {"user mark equals", SearchXml(0, Clauses(Clause(3, 0, "1"))), {"9901"}},
      {"user tag above 1", SearchXml(0, Clauses(Clause(4, 4, "1"))), {"9901"}},
      {"no user settings: the mark is blank", SearchXml(0, Clauses(Clause(3, 12))), {"9902", "9903"}},
      {"a party's capitals match small letters", SearchXml(0, Clauses(Clause(5, 0, "acme corp"))), {"9901"}},
      {"a deleted party does not count", SearchXml(0, Clauses(Clause(5, 0, "old party"))), {}},
      {"some party's name lacks the text", SearchXml(0, Clauses(Clause(5, 7, "zzz"))), {"9901"}},
      {"without parties no attendee is even blank", SearchXml(0, Clauses(Clause(6, 12))), {}},
      {"an attendee's first name", SearchXml(0, Clauses(Clause(6, 0, "zoe"))), {"9901"}},
      {"deleted attendees and parties do not count", SearchXml(1, Clauses(Clause(7, 0, "away") + Clause(7, 0, "old") +
                                                                         Clause(7, 0, "gray"))),
       {}},
      {"owner names", SearchXml(0, Clauses(Clause(8, 0, "ANN") + Clause(9, 0, "archer"))), {"9901"}},
      {"owner last name sorts before", SearchXml(0, Clauses(Clause(9, 2, "archer"))), {}},
      {"owner last name sorts after or equals", SearchXml(0, Clauses(Clause(9, 5, "b"))), {"9902"}},
      {"assignee names", SearchXml(0, Clauses(Clause(13, 0, "tess") + Clause(14, 6, "test"))), {"9901"}},
      {"unassigned is blank", SearchXml(0, Clauses(Clause(13, 12))), {"9902", "9903"}},
      {"assigned before the next UTC day", SearchXml(0, Clauses(Clause(15, 2, "2026-03-05T00:00:00"))), {"9901"}},
      {"assigned at or after the next UTC day", SearchXml(0, Clauses(Clause(15, 5, "2026-03-05T00:00:00"))), {"9902"}},
      {"assigned at exactly", SearchXml(0, Clauses(Clause(15, 0, "2026-03-04T23:30:00"))), {"9901"}},
      {"no assignment: every operator but blank is false", SearchXml(1, Clauses(Clause(15, 1, "2026-03-04T23:30:00"))),
       {"9902"}},
      {"assigned within the past 2 days", SearchXml(0, Clauses(Clause(15, 14, "2", "floatvalue"))), {"9901"}},
      {"assigned within the next day: a quarter of an hour ahead", SearchXml(0, Clauses(Clause(15, 13, "1", "floatvalue"))),
       {"9902"}},
      {"the internal id", SearchXml(0, Clauses(Clause(16, 0, "9903"))), {"9903"}},
      {"custom text", SearchXml(0, Clauses(Custom(101, 0, 8, "C-"))), {"9901", "9902"}},
      {"custom text missing is blank", SearchXml(0, Clauses(Custom(101, 0, 12, ""))), {"9903"}},
      {"custom check box", SearchXml(0, Clauses(Custom(103, 2, 0, "1"))), {"9901"}},
      {"custom option by its text", SearchXml(0, Clauses(Custom(105, 4, 0, "1012"))), {"9901"}},
      {"custom integer below", SearchXml(0, Clauses(Custom(106, 5, 2, "10"))), {"9902"}},
      {"custom integer missing: not even does-not-equal", SearchXml(0, Clauses(Custom(106, 5, 1, "45"))), {"9902"}},
      {"custom integer as text", SearchXml(0, Clauses(Custom(106, 5, 6, "4"))), {"9901"}},
      {"custom decimal at least", SearchXml(0, Clauses(Custom(107, 6, 5, "12500.5"))), {"9901"}},
      {"custom date before the next UTC day",
       SearchXml(0, Clauses("<qn:schemasearchclause schemafielddefinitionid=\"108\" schemafieldtypeid=\"7\" operator=\"2\" "
                            "value=\"2026-03-05T00:00:00\" timezoneoffset=\"0\"/>")),
       {"9901"}},
      {"custom check list holds", SearchXml(0, Clauses(Custom(110, 9, 6, "1022"))), {"9901"}},
      {"AND of OR groups", SearchXml(0, "<qn:searchclausegroup operator=\"1\">" +
                                            Clauses(Clause(0, 8, "alpha") + Clause(0, 8, "beta")) +
                                            "</qn:searchclausegroup><qn:searchclausegroup operator=\"1\">" +
                                            Clauses(Clause(8, 0, "ann") + Clause(12, 0, "2")) + "</qn:searchclausegroup>"),
       {"9901", "9902"}},
      {"OR of a clause and a nested AND", SearchXml(1, Clauses(Clause(16, 0, "9903")) + "<qn:searchclausegroup operator=\"0\">" +
                                                           Clauses(Clause(2, 0, "7101") + Clause(12, 0, "4")) +
                                                           "</qn:searchclausegroup>"),
       {"9901", "9903"}},
  };
  // The table is built once and lives until the program ends, so the reference stays valid for
  // callers.
  return cases;
}

// A TDateTime counts days, with the time of day as the fraction. 9902, assigned at 00:15, lies
// 15/1440 or about 0.01 day ahead of this moment, and 9901, assigned at 23:30, lies 30/1440 or
// about 0.02 day behind it. That is why "next 1 day" finds the first and "past 2 days" the second.
constexpr TDateTime FixtureNow = 46086.0;  // 2026-03-05T00:00:00 UTC

// Runs searches against the service with the fixture contracts added to its store, under a fixed
// clock and time zone.
class ContractSearchEvaluation : public contract_test::ContractService {
protected:
  void SetUp() override {
    // The base comes first because it provides the Service whose store is filled below and the
    // sessions used after that.
    ContractService::SetUp();
    RegisterSearches();
    // Berlin is one hour ahead of UTC on these dates, so 23:30 and 00:15 UTC become 00:30 and
    // 01:15 on the same local day. Comparing by local days would no longer separate 9901 from
    // 9902, and the UTC cases would fail.
    SetLocalTimeZone("Europe/Berlin");
    // The within-days cases depend on the current time. The fixed clock keeps their expected
    // contracts the same whenever the tests run.
    SetSchemaSearchClock([] { return FixtureNow; });
    // The contracts go straight into the store, not through a session, so values such as the
    // deleted flags and the assignment times are stored exactly as written above.
    for (const char* contract : FixtureContracts) Service->Store().PutObject(LoadXML(permission_test::WithQn(contract)));
    Definitions = Make<TQVSchemaFieldDefinitions>("<qn:schemafielddefinitions schematypeid=\"0\"/>");
    // The definitions are fetched from the service rather than written here, so the custom field
    // ids in the fixtures, 101 to 110, have to match those the service holds.
    RequestDataObject(*Session(), *Definitions);
  }
  // The clock and the time zone are set through free functions and would outlast this fixture, so
  // both are reset before the next test can see them.
  void TearDown() override {
    SetSchemaSearchClock({});
    SetLocalTimeZone("");
    ContractService::TearDown();
  }

  // The fixture contracts as the client loads them, custom values flattened.
  std::vector<std::unique_ptr<TQVContract>> LoadedFixtures(TQuarnelServer& session) {
    // The caller owns the loaded contracts. They come in the order of the ids, so index 0 is 9901,
    // which the failure test relies on.
    std::vector<std::unique_ptr<TQVContract>> loaded;
    for (const char* id : {"9901", "9902", "9903"}) {
      loaded.push_back(Contract(session, id));
      // This needs the definitions, so the helper can be used only after SetUp has loaded them.
      loaded.back()->UpdateQuickSchemaInstance(*Definitions);
    }
    return loaded;
  }

  // Evaluators receive this as a plain pointer. As a member it outlives each evaluator created in
  // a test body.
  std::unique_ptr<TQVSchemaFieldDefinitions> Definitions;
};

TEST_F(ContractSearchEvaluation, TheClientAndTheServiceFindTheSameContracts) {
  auto session = Session();
  // Loaded once and used for all cases, so evaluating a contract must not change it in a way a
  // later case would notice.
  const auto contracts = LoadedFixtures(*session);
  for (const TSearchCase& c : SearchCases()) {
    auto search = Make<TQVContractSearch>(c.Search);
    // The evaluator is given the search by reference. Declaring it after the search in the same
    // scope means it is destroyed first.
    TContractSearchEvaluator evaluator(*search, Definitions.get());
    std::set<std::string> onClient;
    for (const auto& contract : contracts)
      if (evaluator.EvaluateContract(*contract)) onClient.insert(contract->GetContractID().GetAsString());
    // Comparing sets leaves the order of the results out of the test and reports missing and
    // surplus contracts alike.
    EXPECT_EQ(onClient, c.Expected) << c.Name;

    // The service answers over every stored contract; the fixtures among them must agree.
    auto asked = Make<TQVContractSearch>(c.Search);
    // The request fills the results into the object it is given, which is why a second search is
    // built from the same XML and the first stays as it was evaluated.
    RequestDataObject(*session, *asked);
    std::set<std::string> onService;
    for (int i = 0; i < asked->Results().Count(); ++i) {
      const std::string id = asked->Results().GetItem(i).GetContractID().GetAsString();
      // True for ids that begin with 99, the prefix of the fixture ids 9901 to 9903. The sample
      // contracts also answer these searches, the empty root above all, and must not count. A new
      // sample contract with an id starting with 99 would break the expected sets.
      if (id.rfind("99", 0) == 0) onService.insert(id);
    }
    EXPECT_EQ(onService, c.Expected) << c.Name << " (stand-in)";
    // The flag is checked for each case, including those that find nothing, so an empty answer
    // still counts as received.
    EXPECT_TRUE(asked->GetReceived().GetAsBoolean()) << c.Name;
  }
}

// Here no expected ids are written down: the client result is the measure for the service, so the
// test survives changes to the sample data as long as each search still finds something.
TEST_F(ContractSearchEvaluation, SampleContractsAgreeToo) {
  // The sample contracts as the client loads them, against a few searches over their values.
  auto session = Session();
  auto all = Make<TQVContractsByAccessLevel>("<qn:contractsbyaccesslevel accesslevel=\"0\"/>");
  RequestDataObject(*session, *all);
  // The searches use built-in fields only, so the contracts need no flattened custom values. The
  // last one reads: type 7101 AND (description contains "iberia" OR no assignee first name).
  const std::vector<std::string> searches = {
      SearchXml(0, Clauses(Clause(0, 6, "packaging"))),
      SearchXml(1, Clauses(Clause(12, 0, "2") + Clause(12, 0, "5"))),
      SearchXml(0, Clauses(Clause(2, 0, "7101")) + "<qn:searchclausegroup operator=\"1\">" +
                       Clauses(Clause(1, 6, "iberia") + Clause(13, 12)) + "</qn:searchclausegroup>"),
  };
  for (const std::string& xml : searches) {
    auto search = Make<TQVContractSearch>(xml);
    TContractSearchEvaluator evaluator(*search, Definitions.get());
    std::set<std::string> onClient;
    TQVContractList& list = all->GetList();
    for (int i = 0; i < list.Count(); ++i)
      if (evaluator.EvaluateContract(list.GetItem(i))) onClient.insert(list.GetItem(i).GetContractID().GetAsString());
    auto asked = Make<TQVContractSearch>(xml);
    RequestDataObject(*session, *asked);
    std::set<std::string> onService;
    // The service may find contracts that the access-level list did not contain. Those are
    // skipped, since the client never had the chance to evaluate them.
    for (int i = 0; i < asked->Results().Count(); ++i) {
      const std::string id = asked->Results().GetItem(i).GetContractID().GetAsString();
      // Only the shared ones were loaded on the client.
      if (all->GetList().FindByKey(id)) onService.insert(id);
    }
    // Without this, two empty sets would agree and the comparison below would prove nothing.
    EXPECT_FALSE(onClient.empty()) << xml;
    EXPECT_EQ(onService, onClient) << xml;
  }
}

TEST_F(ContractSearchEvaluation, FailuresNameTheirCause) {
  auto session = Session();
  auto contracts = LoadedFixtures(*session);
  // One exact error text serves both sides, so the service has to pass the cause on unchanged
  // instead of wrapping it in a message of its own.
  struct TCase {
    const char* Name;
    std::string Search;
    std::string Error;
  } cases[] = {
      {"a text clause under a date operator", SearchXml(0, Clauses(Clause(0, 13, "1"))),
       "The operator is not available for this data type"},
      {"a clause of an unknown field", SearchXml(0, Clauses(Clause(17, 0, "1"))),
       "Unknown contract search clause class: TQVContractSearchClause"},
      {"a custom field deleted since", SearchXml(0, Clauses(Custom(999, 0, 0, "x"))),
       "The field 999 of this search no longer exists.  The search cannot be evaluated."},
  };
  for (const TCase& c : cases) {
    auto search = Make<TQVContractSearch>(c.Search);
    // The evaluator is built outside ErrorOf, so creating one for a bad search must not raise. The
    // failure belongs to the evaluation.
    TContractSearchEvaluator evaluator(*search, Definitions.get());
    EXPECT_EQ(ErrorOf([&] { evaluator.EvaluateContract(*contracts[0]); }), c.Error) << c.Name;
    // The evaluator keeps no state a failure spoils.
    auto empty = Make<TQVContractSearch>(SearchXml(0, ""));
    // A new evaluator over an empty root has to accept the same contract straight after the
    // failure.
    EXPECT_TRUE(TContractSearchEvaluator(*empty, Definitions.get()).EvaluateContract(*contracts[0]));
    auto asked = Make<TQVContractSearch>(c.Search);
    // The session is shared by all cases, so a failed request must also leave it usable for the
    // next one.
    EXPECT_EQ(ErrorOf([&] { RequestDataObject(*session, *asked); }), c.Error) << c.Name << " (stand-in)";
  }
}

TEST_F(ContractSearchModel, TheRegistryKeepsTheFirstRegistrationAndFindsOnlyTheExactClass) {
  // A registry local to the test, so the experiments here do not reach the shared one checked at
  // the end.
  TContractSearchClauseEvaluatorRegistry registry;
  const auto& classes = ContractSearchClauseEvaluatorClasses();
  registry.Register(classes[0]);
  TContractSearchClauseEvaluatorClass other = classes[1];
  // The copy keeps the name of the second entry but takes the clause class of the first. Both then
  // compete for one key, and the name tells which of them was kept.
  other.ClauseClass = classes[0].ClauseClass;
  registry.Register(other);
  EXPECT_EQ(registry.Count(), 1);
  // The lookup is by the class of the clause object. This works only while the first entry of the
  // table is the one for the contract name.
  auto name = TQVContractSearchClauseContractName::Create();
  // An assertion that stops the test, because the next line dereferences the result.
  ASSERT_NE(registry.FindForClause(*name), nullptr);
  EXPECT_STREQ(registry.FindForClause(*name)->Name, classes[0].Name);
  // The string clause is a base of the contract name clause. Finding nothing for it shows that the
  // lookup does not stretch a registration to related classes.
  auto string = TQVContractSearchClauseString::Create();
  EXPECT_EQ(registry.FindForClause(*string), nullptr) << "the base of a registered class";
  // Since a second registration for the same class is dropped, equal counts also prove that no two
  // entries of the table share a clause class.
  EXPECT_EQ(ContractSearchClauseEvaluatorRegistry().Count(), static_cast<int>(classes.size()));
}

TEST_F(ContractSearchModel, AndAndOrStopAtTheFirstDecidingClause) {
  auto contract = Make<TQVContract>("<qn:contract contractid=\"1\" name=\"x\"/>");
  // A clause that cannot be evaluated raises; a group that stops before it does not.
  const std::string bad = Clause(0, 13, "1");
  // Under AND the name "x" fails against "y", so neither the second clause nor the child group may
  // be reached. Both contain the probe and would raise. The temporary search lives until the end
  // of the full expression, long enough for the evaluator that refers to it.
  EXPECT_FALSE(TContractSearchEvaluator(*Make<TQVContractSearch>(SearchXml(0, Clauses(Clause(0, 0, "y") + bad) +
                                                                                  "<qn:searchclausegroup>" + Clauses(bad) +
                                                                                  "</qn:searchclausegroup>")),
                                        nullptr)
                   .EvaluateContract(*contract));
  // Under OR the first clause is true and decides the group, so the probe is not reached.
  EXPECT_TRUE(TContractSearchEvaluator(*Make<TQVContractSearch>(SearchXml(1, Clauses(Clause(0, 0, "x") + bad))), nullptr)
                  .EvaluateContract(*contract));
  // The counter-check: under OR a false first clause decides nothing, so the evaluation goes on to
  // the probe and raises. Without it, the two results above could also come from a probe that
  // never raises.
  EXPECT_THROW(TContractSearchEvaluator(*Make<TQVContractSearch>(SearchXml(1, Clauses(Clause(0, 0, "y") + bad))), nullptr)
                   .EvaluateContract(*contract),
               EQuarnelError);
}

// ---- Approval rules ---------------------------------------------------------------------------

void AddRule(TQVContractApprovalRules& rules, const std::string& id, int sortOrder, const std::string& criteria) {
  // The rule is added to the list first and filled through the reference, so the order of the
  // calls is the list order.
  TQVContractApprovalRule& rule = rules.AddRule();
  rule.GetContractApprovalRuleID().SetAsString(id);
  rule.GetApproverID().SetAsString("42");
  rule.GetSortOrder().SetAsInteger(sortOrder);
  // The criteria are stored as XML text inside a property and parsed on their own later, so the
  // text needs its own namespace treatment. Empty criteria leave the property unset, which is the
  // case of a rule without conditions.
  if (!criteria.empty()) rule.GetRuleCriteria().SetAsString(permission_test::WithQn(criteria));
}

TEST_F(ContractSearchModel, MatchingRulesComeInListOrderWhateverTheirSortOrder) {
  auto contract = Make<TQVContract>("<qn:contract contractid=\"1\" contracttypeid=\"7101\" name=\"Carton supply\"/>");
  auto rules = Make<TQVContractApprovalRules>("<qn:contractapprovalrules/>");
  // The sort orders run against the list order on purpose: sorted by them, rule 4 (0) would come
  // before 3 (1) and 1 (5).
  AddRule(*rules, "1", 5, SearchXml(0, Clauses(Clause(2, 0, "7101"))));
  AddRule(*rules, "2", 0, SearchXml(0, Clauses(Clause(0, 6, "film"))));
  AddRule(*rules, "3", 1, "");
  AddRule(*rules, "4", 0, SearchXml(1, Clauses(Clause(0, 8, "carton"))));
  // The null entry shows that the output is cleared before it is filled. If matches were appended
  // instead, the loop below would dereference the null.
  std::vector<TQVContractApprovalRule*> matching{nullptr};
  // Rule 1 matches by type, rule 3 has no conditions and rule 4 matches the start of "Carton
  // supply" in small letters. Rule 2 drops out because the name has no "film". The returned count
  // equals the size of the output.
  EXPECT_EQ(rules->GetMatchingRules(*contract, nullptr, matching), 3);
  std::vector<std::string> ids;
  // The pointers refer to rules inside the list, so the list has to outlive them.
  for (TQVContractApprovalRule* rule : matching) ids.push_back(rule->GetContractApprovalRuleID().GetAsString());
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "3", "4"})) << "a rule without conditions matches every contract";
  // Without a list of types the description falls back to the id 7101.
  EXPECT_EQ(rules->GetList().GetItem(0).GetCriteriaDescription(nullptr, nullptr), "Contract Type equals \"7101\"");

  auto none = Make<TQVContractApprovalRules>("<qn:contractapprovalrules/>");
  // The vector still holds three matches from before, so a list without rules must also empty it.
  EXPECT_EQ(none->GetMatchingRules(*contract, nullptr, matching), 0);
  EXPECT_TRUE(matching.empty());
}

// ---- Through the stand-in, in a second session --------------------------------------------

using ContractSearchService = ContractSearchEvaluation;

// Each call loads a new dashboard, so what it shows comes from the service and not from objects
// changed earlier in the test.
std::unique_ptr<TQVContractDashboard> Dashboard(TQuarnelServer& session) {
  auto dashboard = Make<TQVContractDashboard>("<qn:contractdashboard/>");
  RequestDataObject(session, *dashboard);
  return dashboard;
}

// Returns the first saved search with exactly this name, or null. The pointer refers into the
// dashboard and is valid only as long as the dashboard lives.
TQVContractSavedSearch* SavedNamed(TQVContractDashboard& dashboard, const std::string& name) {
  TQVContractSavedSearchList& list = dashboard.GetSavedSearches().GetList();
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i).GetName().GetAsString() == name) return &list.GetItem(i);
  return nullptr;
}

// The ids come back as a sorted set, which the subset check in the filter test depends on.
std::set<std::string> ResultIds(TQVContractSearch& search) {
  std::set<std::string> ids;
  for (int i = 0; i < search.Results().Count(); ++i) ids.insert(search.Results().GetItem(i).GetContractID().GetAsString());
  return ids;
}

// Four parts in order: save in the first session, read and run in the second, try as another user,
// then confirm that the refused change left no trace.
TEST_F(ContractSearchService, ASavedSearchIsSeenAndRunInTheNextSessionAndOnlyItsOwnerChangesIt) {
  auto first = Session();
  auto dashboard = Dashboard(*first);
  ASSERT_NE(SavedNamed(*dashboard, "Master services agreements"), nullptr) << "the sample's public search";
  // The new search belongs to the dashboard's list, so the dashboard must stay alive while the
  // reference is in use.
  TQVContractSavedSearch& added = dashboard->GetSavedSearches().AddNew();
  added.GetName().SetAsString("Film contracts of Ann");
  added.GetDisplayInDashboard().SetAsBoolean(true);
  added.GetSearch().SetXML(permission_test::WithQn(SearchXml(0, Clauses(Clause(0, 6, "film") + Clause(8, 0, "ann")))));
  added.GetSearch().AddResult().GetContractID().SetAsString("7001");  // a stale result does not travel
  // Checks the name on the client before sending. The nameless case further down skips this step
  // on purpose.
  added.Validate();
  UpdateDataObject(*first, added);

  auto second = Session();
  auto again = Dashboard(*second);
  TQVContractSavedSearch* saved = SavedNamed(*again, "Film contracts of Ann");
  // The assertion stops the test here, because the pointer is used in the lines that follow.
  ASSERT_NE(saved, nullptr);
  EXPECT_TRUE(saved->GetDisplayInDashboard().GetAsBoolean());
  // The test never set a user id on the new search, yet it comes back with that of the saving
  // user.
  EXPECT_EQ(saved->GetUserID().GetAsString(), "42");
  EXPECT_EQ(saved->GetSearch().Describe(nullptr, nullptr),
            "Contract Name contains \"film\" AND Owner First Name equals \"ann\"");
  // Requesting the saved search itself runs it: its search comes back with results, whereas the
  // dashboard served to find and describe it.
  RequestDataObject(*second, *saved);
  EXPECT_TRUE(saved->GetReceived().GetAsBoolean());
  // No filtering by the 99 prefix here, so the search must find 9901 and nothing else in the whole
  // store. Its name contains "Film" and its owner is "Ann", both matched regardless of case.
  EXPECT_EQ(ResultIds(saved->GetSearch()), (std::set<std::string>{"9901"}));

  // Someone else sees neither the private search nor may change the public one.
  auto bidder = Session("bidder", "bidder");
  auto theirs = Dashboard(*bidder);
  EXPECT_EQ(SavedNamed(*theirs, "Film contracts of Ann"), nullptr);
  TQVContractSavedSearch* shared = SavedNamed(*theirs, "Master services agreements");
  ASSERT_NE(shared, nullptr);
  // The new name is set on the bidder's copy only. The refusal comes when the copy is sent.
  shared->GetName().SetAsString("Taken over");
  EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*bidder, *shared); }), "Only the owner of a saved search may change it.");
  auto nameless = Make<TQVContractSavedSearch>("<qn:contractsavedsearch contractsavedsearchid=\"-1\"/>");
  nameless->GetSearch();
  // Validate is not called here, so this shows that sending a nameless search fails with the same
  // text as the check on the client.
  EXPECT_EQ(ErrorOf([&] { UpdateDataObject(*first, *nameless); }), "No name was specified for the search.  Please try again.");
  // A fresh session still finds the public search under its old name, so the refused rename did
  // not reach the store.
  EXPECT_NE(SavedNamed(*Dashboard(*Session()), "Master services agreements"), nullptr);
}

TEST_F(ContractSearchService, AFilterRunNowMovesWhatItFinds) {
  auto session = Session();
  auto dashboard = Dashboard(*session);
  // Checked with an assertion, since the next line takes item 0 without looking.
  ASSERT_EQ(dashboard->GetFilters().GetList().Count(), 1);
  TQVContractFilter& filter = dashboard->GetFilters().GetList().GetItem(0);
  EXPECT_EQ(filter.GetMoveToContractFolderID().GetAsString(), "7404");
  auto run = TQVExecuteContractMoveFilters::Create();
  // The run names the filter by its id alone; criteria and target folder are not repeated here.
  run->AddFilter(filter.GetContractFilterID().GetAsString());
  UpdateDataObject(*session, *run);

  // The folder search of the next session finds each of them in the filter's folder.
  auto inFolder = Make<TQVContractSearch>(SearchXml(0, Clauses(Clause(10, 0, "7404"))));
  RequestDataObject(*Session(), *inFolder);
  // Stands in for the filter's criteria: each contract with "film" in its name is expected to have
  // been moved.
  auto films = Make<TQVContractSearch>(SearchXml(0, Clauses(Clause(0, 6, "film"))));
  RequestDataObject(*Session(), *films);
  const std::set<std::string> found = ResultIds(*films), moved = ResultIds(*inFolder);
  // An empty set is included in any other, so without this line the subset check could pass with
  // nothing found.
  EXPECT_FALSE(found.empty());
  // Inclusion and not equality, because the folder may hold contracts that were there before the
  // run, such as 7017. std::includes needs both ranges sorted the same way, which the two sets
  // guarantee.
  EXPECT_TRUE(std::includes(moved.begin(), moved.end(), found.begin(), found.end()));
  EXPECT_TRUE(moved.count("7017")) << "a contract that stood there already stays";
}

TEST_F(ContractSearchService, SubmittingAContractAsksForTheApprovalsOfTheRulesItMeets) {
  auto tester = Session();
  // The sample rules over type 7101, as the administration shows them.
  auto administration = Make<TQVContractAdministration>("<qn:contractadministration/>");
  RequestDataObject(*tester, *administration);
  TQVContractApprovalRuleList& rules = administration->GetApprovalRules().GetList();
  // Fixes the number of sample rules before their texts are compared.
  ASSERT_EQ(rules.Count(), 2);
  std::vector<std::string> texts;
  for (int i = 0; i < rules.Count(); ++i)
    texts.push_back(rules.GetItem(i).GetCriteriaDescription(&administration->GetContractTypes(),
                                                            &administration->GetFieldDefinitions()));
  // The name in the text shows that the list of types was used; without it the text would carry
  // 7101 instead.
  for (const std::string& text : texts) EXPECT_NE(text.find("Master services agreement"), std::string::npos) << text;

  auto contract = Contract(*tester, "7001");
  // The submit below starts from the drafting state, so a change to the sample contract is
  // reported here and not as a confusing failure later.
  ASSERT_EQ(contract->GetContractStateID().GetState(), wf::csDrafting);
  // Done before the rules are matched, so that a rule on a custom field finds its value in the
  // contract.
  contract->UpdateQuickSchemaInstance(administration->GetFieldDefinitions());
  std::vector<TQVContractApprovalRule*> expected;
  // The client works out the matching rules before the submit, on the contract as it stood while
  // drafting. The service then makes its own choice, and the two are compared at the end.
  administration->GetApprovalRules().GetMatchingRules(*contract, &administration->GetFieldDefinitions(), expected);
  ASSERT_FALSE(expected.empty()) << "the sample rules name contracts like 7001";
  // The transition is sent by itself, not the whole contract.
  UpdateDataObject(*tester, contract->GetStateTransitions().AddTransition(wf::caSubmit));

  auto approvals = Make<TQVContractApprovals>("<qn:contractapprovals contractid=\"7001\"/>");
  // Read in a new session, so the approvals come from the store and not from anything the
  // submitting session holds.
  RequestDataObject(*Session(), *approvals);
  const TXMLNode element = LoadXML(approvals->GetXML());
  std::vector<std::string> ruleIds;
  // The approvals are read from the XML in document order, which carries the order the service
  // gave them.
  for (const TXMLNode& approval : ChildElements(element)) {
    ruleIds.push_back(approval.GetAttribute("contractapprovalruleid"));
    // Just after the submit no approval has been decided, so each is still in state 0.
    EXPECT_EQ(approval.GetAttribute("approvalstateid"), "0");
    EXPECT_EQ(approval.GetAttribute("approverid"), "42");
  }
  std::vector<std::string> expectedIds;
  for (TQVContractApprovalRule* rule : expected) expectedIds.push_back(rule->GetContractApprovalRuleID().GetAsString());
  // Vectors are compared, not sets, so a wrong order, a duplicate or a missing approval each fails
  // the test.
  EXPECT_EQ(ruleIds, expectedIds);
}

}  // namespace
