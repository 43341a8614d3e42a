/*
 * Builds, copies, describes and sends contract searches, and manages the saved searches and
 * filters that hold them. A clause node is turned into a field-specific class by its numeric field
 * code, and that class decides the display name, the value property and the allowed operators. A
 * search goes out as a fresh copy of its criteria, without results. Results, statistics and held
 * searches are created on first use and live until ClearCache. RegisterContractSearchDataObjects
 * connects the clause element to the factory, so it has to run before stored clauses are loaded by
 * field.
 */
#include "client/contracts/UnitQVContractSearch.h"

#include "client/contracts/UnitQVContractStateMachine.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/schemas/UnitQVSchemaSearch.h"
#include "platform/rtl/SysUtils.h"

namespace {
using Cls = TQVDataObjectClass;
using ListCls = TQVDataObjectListClass;

// The position in this table is the operator code, so entries must not be reordered. The
// AllowedOperators masks follow the same positions: 0x703F of the date clause sets bits 0 to 5 and
// 12 to 14, which are the comparisons, "is blank" and the two day ranges.
constexpr const char* OperatorLiterals[] = {
    "_CSearchClauseOperators|equals",
    "_CSearchClauseOperators|does not equal",
    "_CSearchClauseOperators|is less than",
    "_CSearchClauseOperators|is less than or equal to",
    "_CSearchClauseOperators|is greater than",
    "_CSearchClauseOperators|is greater than or equal to",
    "_CSearchClauseOperators|contains",
    "_CSearchClauseOperators|does not contain",
    "_CSearchClauseOperators|starts with",
    "_CSearchClauseOperators|does not start with",
    "_CSearchClauseOperators|ends with",
    "_CSearchClauseOperators|does not end with",
    "_CSearchClauseOperators|is blank",
    "_CSearchClauseOperators|is within the next ___ day(s)",
    "_CSearchClauseOperators|is within the past ___ day(s)",
};
}  // namespace

const Cls TQVContractSearchClause::ClassInfo =
    Cls::Of<TQVContractSearchClause>("TQVContractSearchClause").WithElementName("qn:contractsearchclause");
// The clause classes below the base name no element of their own. They share
// qn:contractsearchclause, and the factory picks between them.
const Cls TQVContractSearchClauseString::ClassInfo = Cls::Of<TQVContractSearchClauseString>("TQVContractSearchClauseString");
const Cls TQVContractSearchClauseInteger::ClassInfo =
    Cls::Of<TQVContractSearchClauseInteger>("TQVContractSearchClauseInteger");
const Cls TQVContractSearchClauseDate::ClassInfo = Cls::Of<TQVContractSearchClauseDate>("TQVContractSearchClauseDate");
// The class name is turned into the descriptor's text by the preprocessor, so the two cannot drift
// apart.
#define QV_CLAUSE_CLASS(Name) const Cls Name::ClassInfo = Cls::Of<Name>(#Name);
QV_CLAUSE_CLASS(TQVContractSearchClauseContractName)
QV_CLAUSE_CLASS(TQVContractSearchClauseContractDescription)
QV_CLAUSE_CLASS(TQVContractSearchClauseContractType)
QV_CLAUSE_CLASS(TQVContractSearchClauseContractUserMark)
QV_CLAUSE_CLASS(TQVContractSearchClauseContractUserTag)
QV_CLAUSE_CLASS(TQVContractSearchClauseContractPartyName)
QV_CLAUSE_CLASS(TQVContractSearchClauseAttendeeFirstName)
QV_CLAUSE_CLASS(TQVContractSearchClauseAttendeeLastName)
QV_CLAUSE_CLASS(TQVContractSearchClauseOwnerFirstName)
QV_CLAUSE_CLASS(TQVContractSearchClauseOwnerLastName)
QV_CLAUSE_CLASS(TQVContractSearchClauseFilterFolder)
QV_CLAUSE_CLASS(TQVContractSearchClauseAccessLevel)
QV_CLAUSE_CLASS(TQVContractSearchClauseContractState)
QV_CLAUSE_CLASS(TQVContractSearchClauseAssigneeFirstName)
QV_CLAUSE_CLASS(TQVContractSearchClauseAssigneeLastName)
QV_CLAUSE_CLASS(TQVContractSearchClauseAssignedAt)
QV_CLAUSE_CLASS(TQVContractSearchClauseContractID)
#undef QV_CLAUSE_CLASS

const Cls TQVContractSearch::ClassInfo = Cls::Of<TQVContractSearch>("TQVContractSearch").WithElementName("qn:contractsearch");
// The holder has no element name because it serves only as the base of saved searches and filters,
// which bring their own.
const Cls TQVContractSearchHolder::ClassInfo = Cls::Of<TQVContractSearchHolder>("TQVContractSearchHolder");
const Cls TQVContractSavedSearch::ClassInfo =
    Cls::Of<TQVContractSavedSearch>("TQVContractSavedSearch").WithElementName("qn:contractsavedsearch");
const ListCls TQVContractSavedSearchList::ClassInfo =
    ListCls::Of<TQVContractSavedSearchList>("TQVContractSavedSearchList").WithItemClass(TQVContractSavedSearch::ClassInfo);
const Cls TQVContractSavedSearches::ClassInfo = Cls::Of<TQVContractSavedSearches>("TQVContractSavedSearches")
                                                    .WithElementName("qn:contractsavedsearches")
                                                    .WithList(TQVContractSavedSearchList::ClassInfo, "qn:contractsavedsearch");
const Cls TQVContractFilter::ClassInfo = Cls::Of<TQVContractFilter>("TQVContractFilter").WithElementName("qn:contractfilter");
const ListCls TQVContractFilterList::ClassInfo =
    ListCls::Of<TQVContractFilterList>("TQVContractFilterList").WithItemClass(TQVContractFilter::ClassInfo);
const Cls TQVContractFilters::ClassInfo = Cls::Of<TQVContractFilters>("TQVContractFilters")
                                              .WithElementName("qn:contractfilters")
                                              .WithList(TQVContractFilterList::ClassInfo, "qn:contractfilter");
const Cls TQVExecuteContractMoveFilters::ClassInfo = Cls::Of<TQVExecuteContractMoveFilters>("TQVExecuteContractMoveFilters")
                                                         .WithElementName("qn:contractmanagementexecutemovefilters");

// Code 14 gives the last entry; 15 and -1 are outside the table and give the empty text.
const char* ContractSearchOperatorLiteral(int code) {
  return code >= 0 && code < static_cast<int>(std::size(OperatorLiterals)) ? OperatorLiterals[code] : "";
}

// ---- Clauses ----------------------------------------------------------------------------------------

TQVContractSearchFieldProperty& TQVContractSearchClause::GetSearchField() {
  auto& property = GetPropertyNoDefault<TQVContractSearchFieldProperty>("contractsearchfield");
  // This getter also writes: a class with its own field overwrites whatever code was stored. The
  // base class answers -1, so an unknown stored code such as 99 is left as it is.
  if (SearchFieldCode() >= 0) property.SetAsInteger(SearchFieldCode());
  return property;
}

// GetSearchField is called only for its write. Without it a new clause could be saved with no
// code, and ClassForNode would read it back as field 0, the contract name.
void TQVContractSearchClause::InitNewChild(TQVDataObject& parent) {
  TQVCustomSearchClause::InitNewChild(parent);
  GetSearchField();
}

// The property depends on the current operator: the two day-range operators use the day count in
// floatvalue, the others the date in value. Set the operator before writing through this pointer.
TQVProperty* TQVContractSearchClauseDate::ValueProperty() {
  const int op = GetOperator();
  if (op == soWithinNextDays || op == soWithinPastDays) return &GetFloatValue();
  return &GetValue();
}

const TQVDataObjectClass& TQVContractSearchClauseFactory::ClassForNode(const TQVDataParser& node) {
  return ClassForField(node.GetAttributeAsInteger("contractsearchfield", true, 0));
}

// The position in the table is the csf code, so a new field needs its constant and its entry at
// the same number. For example, 12 is csfContractState and picks
// TQVContractSearchClauseContractState. Only addresses of descriptors are stored here.
const TQVDataObjectClass& TQVContractSearchClauseFactory::ClassForField(int code) {
  static const TQVDataObjectClass* const classes[] = {
      &TQVContractSearchClauseContractName::ClassInfo,      &TQVContractSearchClauseContractDescription::ClassInfo,
      &TQVContractSearchClauseContractType::ClassInfo,      &TQVContractSearchClauseContractUserMark::ClassInfo,
      &TQVContractSearchClauseContractUserTag::ClassInfo,   &TQVContractSearchClauseContractPartyName::ClassInfo,
      &TQVContractSearchClauseAttendeeFirstName::ClassInfo, &TQVContractSearchClauseAttendeeLastName::ClassInfo,
      &TQVContractSearchClauseOwnerFirstName::ClassInfo,    &TQVContractSearchClauseOwnerLastName::ClassInfo,
      &TQVContractSearchClauseFilterFolder::ClassInfo,      &TQVContractSearchClauseAccessLevel::ClassInfo,
      &TQVContractSearchClauseContractState::ClassInfo,     &TQVContractSearchClauseAssigneeFirstName::ClassInfo,
      &TQVContractSearchClauseAssigneeLastName::ClassInfo,  &TQVContractSearchClauseAssignedAt::ClassInfo,
      &TQVContractSearchClauseContractID::ClassInfo,
  };
  // With 17 entries, codes 0 to 16 are known. Others load as the base clause instead of failing,
  // which lets the stored code survive.
  if (code < 0 || code >= static_cast<int>(std::size(classes))) return TQVContractSearchClause::ClassInfo;
  return *classes[code];
}

// ---- The search -------------------------------------------------------------------------------------

TQVContractSearch::~TQVContractSearch() = default;

// Results and statistics are released together with the base class's cache, so references to them
// end here.
void TQVContractSearch::ClearCache() {
  TQVCustomSearch::ClearCache();
  FResults.reset();
  FStatistics.reset();
}

// Copies property by property, leaving out results and statistics, so the target can be sent or
// stored without them.
void TQVContractSearch::AssignCriteria(TQVContractSearch& source) {
  for (auto [target, from] : {std::pair{&GetContractSearchFolderID(), &source.GetContractSearchFolderID()},
                              std::pair{&GetSearchFolderID(), &source.GetSearchFolderID()}}) {
    // An absent folder id must stay absent: reading it as a number would turn "no folder" into a
    // value. Clear also removes an id the target held before.
    if (from->HasValue())
      target->SetAsInteger(from->GetAsInteger());
    else
      target->Clear();
  }
  GetDisplayInDashboard().SetAsBoolean(source.GetDisplayInDashboard().GetAsBoolean());
  GetReturnFullRecords().SetAsBoolean(source.GetReturnFullRecords().GetAsBoolean());
  // The results are not copied, so the target must not claim to have received them; RemoveContract
  // in the holder relies on this flag.
  GetReceived().SetAsBoolean(false);
  // The clause tree is copied as XML, so the two searches share no clause objects. The qualified
  // call picks the base GetXML directly, without virtual dispatch.
  RootGroup().SetXML(source.RootGroup().TQVDataObject::GetXML());
}

// Both GetRequestXML and GetUpdateXML end here. The criteria are put into a new search, so this
// one keeps its results.
std::string TQVContractSearch::GetCriteriaXML() const {
  std::unique_ptr<TQVContractSearch> criteria = TQVContractSearch::Create();
  // Reading the root group may add it; that cache is not the data.
  criteria->AssignCriteria(*const_cast<TQVContractSearch*>(this));
  return criteria->GetXML();
}

TQVContractList& TQVContractSearch::Results() {
  if (!FResults) FResults = TQVContractList::Create(*this, lsBuildAll, "qn:searchresults/qn:contract");
  return *FResults;
}

// The new contract is placed under qn:searchresults, the path Results reads. The list is fetched
// first, so a first build happens before the new element exists.
TQVContract& TQVContractSearch::AddResult() {
  TQVContractList& results = Results();
  return results.GetItem(results.Add(TQVContract::CreateNewChildAt(*this, "qn:searchresults")));
}

TQVContractStatistics& TQVContractSearch::Statistics() {
  if (!FStatistics) FStatistics = TQVContractStatistics::CreateChild(*this);
  return *FStatistics;
}

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Gives field name, operator and quoted value, such as: Contract Name contains "lease". Contract
// clauses take their name from the class, schema clauses from the field definition. Both lookup
// arguments may be null, and the raw value is then shown.
std::string DescribeClause(TQVContractSearch& search, TQVCustomSearchClause& clause,
                           TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes) {
  const int op = clause.GetOperator();
  const std::string opText = search.Translate(ContractSearchOperatorLiteral(op));
  TQVProperty* value = clause.ValueProperty();
  // A clause without a value property is described with an empty value.
  const std::string valueText = value ? value->GetDisplayText() : std::string();
  if (auto* contractClause = dynamic_cast<TQVContractSearchClause*>(&clause)) {
    std::string text = contractClause->DisplayName() + " " + opText;
    // "is blank" compares with nothing, so a value left over from an earlier operator is not
    // shown.
    if (op == soIsBlank) return text;
    std::string shown = valueText;
    // A contract type clause stores the type's id, so the name is looked up in the list. If no
    // type matches, the stored id stays visible.
    if (contractClause->SearchFieldCode() == csfContractType && contractTypes) {
      TQVContractTypeList& types = contractTypes->GetList();
      for (int i = 0; i < types.Count(); ++i)
        if (types.GetItem(i).GetContractTypeID().GetAsString() == valueText) {
          shown = types.GetItem(i).GetName().GetAsString();
          break;
        }
    } else if (contractClause->SearchFieldCode() == csfContractState) {
      // The state is stored as a number in text form; text that is not a number is passed on as
      // -1.
      shown = TQVContractStateProperty::StateDisplayText(StrToIntDef(valueText, -1));
    }
    return text + " " + Quoted(shown);
  }
  if (auto* schemaClause = dynamic_cast<TQVSchemaSearchClause*>(&clause)) {
    const std::string id = schemaClause->GetSchemaFieldDefinitionID().GetText();
    // Without definitions, or when the id is not found, the pointer is null and the name becomes
    // the id, for example "#42".
    TQVSchemaFieldDefinition* definition = fieldDefinitions ? fieldDefinitions->FindByID(id) : nullptr;
    // A field deleted since the search was saved still shows which clause it was.
    std::string text = (definition ? definition->GetDisplayName().GetAsString() : "#" + id) + " " + opText;
    if (op == soIsBlank) return text;
    std::string shown = valueText;
    // Formatting needs the definition, and an empty value is left empty.
    if (!shown.empty() && definition) shown = definition->FormatValue(shown);
    return text + " " + Quoted(shown);
  }
  // Reached by a clause that is neither a contract nor a schema clause; a new clause family needs
  // its own branch above.
  throw EQuarnelError(SUnknownSearchClauseType);
}

// Lists the group's own clauses first, then calls itself for each child group. An AND root with
// clauses A and B and an OR child holding C and D reads: A AND B AND (C OR D).
std::string DescribeGroup(TQVContractSearch& search, TQVSearchClauseGroup& group, bool parenthesise,
                          TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes) {
  // Only sgoOr gives OR; every other operator value reads as AND.
  const std::string joiner =
      search.Translate(group.GetOperator() == sgoOr ? "_CArrayOperator|OR" : "_CArrayOperator|AND");
  std::string text;
  const auto append = [&](const std::string& part) {
    // The joiner goes in front of a part only when text already exists, so the first part has
    // none.
    if (!text.empty()) text += " " + joiner + " ";
    text += part;
  };
  TQVSearchClauseList& clauses = group.Clauses();
  for (int i = 0; i < clauses.Count(); ++i)
    append(DescribeClause(search, clauses.GetClause(i), fieldDefinitions, contractTypes));
  TQVSearchClauseGroupList& children = group.ChildGroups();
  for (int i = 0; i < children.Count(); ++i)
    append(DescribeGroup(search, children.GetGroup(i), true, fieldDefinitions, contractTypes));
  if (parenthesise && !text.empty()) return "(" + text + ")";
  return text;
}

}  // namespace

// The root group is described without parentheses; a search with no clauses and no child groups
// gives an empty text.
std::string TQVContractSearch::Describe(TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes) {
  return DescribeGroup(*this, RootGroup(), false, fieldDefinitions, contractTypes);
}

// ---- Saved searches and filters ---------------------------------------------------------------------

namespace {

// Works for both lists because their items derive from TQVContractSearchHolder, whose
// RemoveContract checks each item's own received flags.
template <class TList>
void RemoveFromItems(TList& list, TQVContract& contract) {
  for (int i = 0; i < list.Count(); ++i) list.GetItem(i).RemoveContract(contract);
}

}  // namespace

TQVContractSearchHolder::~TQVContractSearchHolder() = default;

void TQVContractSearchHolder::ClearCache() {
  TQVDataObject::ClearCache();
  FSearch.reset();
}

TQVContractSearch& TQVContractSearchHolder::GetSearch() {
  if (!FSearch) FSearch = TQVContractSearch::CreateChild(*this);
  return *FSearch;
}

// The reduction is done on a copy made from this object's XML, so the live search keeps its
// results. The cast relies on the copy being created with this object's own class.
std::string TQVContractSearchHolder::GetRequestXML() const {
  std::unique_ptr<TQVDataObject> copy = TQVDataObjectFactory::CreateObjectFromXML(ClassType(), TQVDataObject::GetXML(), true);
  TQVContractSearch& search = static_cast<TQVContractSearchHolder&>(*copy).GetSearch();
  // The criteria text is complete before SetXML replaces the copied search with it.
  search.SetXML(search.GetCriteriaXML());
  return copy->TQVDataObject::GetXML();
}

// A missing name and an empty one are treated alike and raise an error instead of returning false.
// The search is validated only after the name has passed.
bool TQVContractSearchHolder::ValidateNamed(const char* missingNameLiteral) {
  if (!GetName().HasValue() || GetName().GetAsString().empty()) throw EQuarnelError(Translate(missingNameLiteral));
  return GetSearch().Validate();
}

void TQVContractSearchHolder::RemoveContract(TQVContract& contract) {
  // Leaving here avoids creating the search object for a holder whose data has not arrived; the
  // second flag does the same for the result list.
  if (!GetReceived().GetAsBoolean()) return;
  TQVContractSearch& search = GetSearch();
  if (search.GetReceived().GetAsBoolean()) search.Results().RemoveContract(contract);
}

TQVContractSavedSearch& TQVContractSavedSearches::AddNew() {
  return GetList().GetItem(AddItem(TQVContractSavedSearch::CreateNewChild(*this)));
}

// The list is walked only after it was received; each saved search then decides for itself whether
// it has results to change.
void TQVContractSavedSearches::RemoveContract(TQVContract& contract) {
  if (GetReceived().GetAsBoolean()) RemoveFromItems(GetList(), contract);
}

TQVContractFilter& TQVContractFilters::AddNew() {
  return GetList().GetItem(AddItem(TQVContractFilter::CreateNewChild(*this)));
}

void TQVContractFilters::RemoveContract(TQVContract& contract) {
  if (GetReceived().GetAsBoolean()) RemoveFromItems(GetList(), contract);
}

TQVExecuteContractMoveFilters::~TQVExecuteContractMoveFilters() = default;

void TQVExecuteContractMoveFilters::ClearCache() {
  TQVDataObject::ClearCache();
  FFilters.reset();
}

TQVContractFilters& TQVExecuteContractMoveFilters::Filters() {
  if (!FFilters) FFilters = TQVContractFilters::CreateChild(*this);
  return *FFilters;
}

// Only the id is set. The name stays unset, so such an entry would not pass the filter's own
// Validate.
void TQVExecuteContractMoveFilters::AddFilter(const std::string& contractFilterId) {
  Filters().AddNew().GetContractFilterID().SetAsString(contractFilterId);
}

// Registers the classes that carry an element name. The field-specific clauses are absent because
// the chooser supplies them.
void RegisterContractSearchDataObjects() {
  for (const TQVDataObjectClass* cls :
       {&TQVContractSearchClause::ClassInfo, &TQVContractSearch::ClassInfo, &TQVContractSavedSearch::ClassInfo,
        &TQVContractSavedSearches::ClassInfo, &TQVContractFilter::ClassInfo, &TQVContractFilters::ClassInfo,
        &TQVExecuteContractMoveFilters::ClassInfo})
    RegisterDataObjectClass(*cls);
  // From here on, a qn:contractsearchclause node gets its class from its contractsearchfield
  // attribute.
  TQVSearchClauseFactory::RegisterChooser("qn:contractsearchclause", &TQVContractSearchClauseFactory::ClassForNode);
}
