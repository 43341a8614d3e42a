/*
 * Describes company searches as clauses, runs them as requests that carry criteria only, and keeps
 * named searches for a user. When stored XML is read, the registered chooser maps a clause's field
 * code to its concrete class. On the way out, a search or saved search is first copied and the
 * copy is stripped to its root group, so the live object keeps its results. Results and the nested
 * search are cached children, built on first use and dropped by ClearCache.
 * RegisterCompanySearchDataObjects has to run before clauses can be resolved through the chooser.
 */
#include "client/suppliers/UnitQVCompanySearch.h"

#include "client/core/UnitQVDataObjectRegistry.h"

const TQVDataObjectClass TQVCompanySearchClause::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanySearchClause>("TQVCompanySearchClause").WithElementName("qn:companysearchclause");
const TQVDataObjectClass TQVCompanySearchClauseString::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanySearchClauseString>("TQVCompanySearchClauseString");
const TQVDataObjectClass TQVCompanySearchClauseCompanyName::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanySearchClauseCompanyName>("TQVCompanySearchClauseCompanyName");
const TQVDataObjectClass TQVCompanySearchClauseProfileOptionStatus::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanySearchClauseProfileOptionStatus>("TQVCompanySearchClauseProfileOptionStatus");
const TQVDataObjectClass TQVProfileSearchClauseCompletionStatus::ClassInfo =
    TQVDataObjectClass::Of<TQVProfileSearchClauseCompletionStatus>("TQVProfileSearchClauseCompletionStatus");
const TQVDataObjectClass TQVProfileSearchClauseReviewStatus::ClassInfo =
    TQVDataObjectClass::Of<TQVProfileSearchClauseReviewStatus>("TQVProfileSearchClauseReviewStatus");
const TQVDataObjectClass TQVCompanySearch::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanySearch>("TQVCompanySearch").WithElementName("qn:companysearch");
const TQVDataObjectClass TQVCompanySavedSearch::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanySavedSearch>("TQVCompanySavedSearch").WithElementName("qn:companysavedsearch");
const TQVDataObjectListClass TQVCompanySavedSearchList::ClassInfo =
    TQVDataObjectListClass::Of<TQVCompanySavedSearchList>("TQVCompanySavedSearchList")
        .WithItemClass(TQVCompanySavedSearch::ClassInfo);
const TQVDataObjectClass TQVCompanySavedSearches::ClassInfo =
    TQVDataObjectClass::Of<TQVCompanySavedSearches>("TQVCompanySavedSearches")
        .WithElementName("qn:companysavedsearches")
        .WithList(TQVCompanySavedSearchList::ClassInfo, "qn:companysavedsearch");

// ---- Clauses ----------------------------------------------------------------------------------------

int TQVCompanySearchClause::SearchFieldKind() const { throw EAbstractError(SAbstractError); }

// Concrete clauses must override this and SearchFieldKind; a call that reaches the base raises an
// abstract error.
std::string TQVCompanySearchClause::GetDisplayName() const { throw EAbstractError(SAbstractError); }

TQVCompanySearchFieldProperty& TQVCompanySearchClause::GetSearchField() {
  auto& property = GetPropertyNoDefault<TQVCompanySearchFieldProperty>("companysearchfield");
  // The kind is written on each read, so the property matches the object's class whatever was
  // stored before. Calling this getter therefore changes the clause's data.
  property.SetAsInteger(SearchFieldKind());
  return property;
}

const TQVDataObjectClass& TQVCompanySearchClauseFactory::ClassForNode(const TQVDataParser& node) {
  // The default of 0 equals csfCompanyName, so a node without the attribute becomes a company name
  // clause, while a code such as 3 raises an error. A new field kind needs a case here as well as
  // its class.
  switch (node.GetAttributeAsInteger("companysearchfield", true, 0)) {
    case csfCompanyName: return TQVCompanySearchClauseCompanyName::ClassInfo;
    case csfProfileCompletionStatus: return TQVProfileSearchClauseCompletionStatus::ClassInfo;
    case csfProfileReviewStatus: return TQVProfileSearchClauseReviewStatus::ClassInfo;
    default: throw EQuarnelError(SUnknownCompanySearchClauseType);
  }
}

// ---- Searches ---------------------------------------------------------------------------------------

TQVCompanySearch::~TQVCompanySearch() = default;

void TQVCompanySearch::ClearCache() {
  // References returned earlier by GetResults end here, since the list is destroyed.
  FResults.reset();
  TQVCustomSearch::ClearCache();
}

TQVCompanyList& TQVCompanySearch::GetResults() {
  // The path reads companies nested inside the qn:searchresults element of this search's own data.
  if (!FResults) FResults = TQVCompanyList::Create(*this, lsBuildAll, "qn:searchresults/qn:company");
  return *FResults;
}

void TQVCompanySearch::CopyCriteria(TQVCompanySearch& source) {
  // The qualified call fixes which GetXML runs, namely the one in TQVDataObject, whatever the
  // group's class overrides.
  RootGroup().SetXML(source.RootGroup().TQVDataObject::GetXML());
  GetReceived().SetAsBoolean(false);
}

std::string TQVCompanySearch::GetSearchRequestXml() const {
  // The criteria go into a fresh search, so nothing else held by this one, such as its results,
  // gets into the returned XML.
  std::unique_ptr<TQVCompanySearch> criteria = TQVCompanySearch::Create();
  // Reading the root group may add it; that cache is not the data.
  criteria->CopyCriteria(*const_cast<TQVCompanySearch*>(this));
  return criteria->GetXML();
}

void TQVCompanySavedSearch::ClearCache() {
  TQVDataObject::ClearCache();
  FSearch.reset();
}

TQVCompanySearch& TQVCompanySavedSearch::GetSearch() {
  if (!FSearch) FSearch = TQVCompanySearch::CreateChild(*this);
  return *FSearch;
}

bool TQVCompanySavedSearch::Validate() {
  // The name is checked first, so an unnamed search raises this error before its criteria are
  // looked at.
  if (!GetName().HasValue()) throw EQuarnelError(Translate(SErrorNoSavedSearchName));
  return GetSearch().Validate();
}

std::string TQVCompanySavedSearch::GetSavedSearchXml() const {
  // Work is done on a copy rebuilt from the XML, which leaves this saved search and its results as
  // they are.
  std::unique_ptr<TQVCompanySavedSearch> copy =
      TQVDataObjectFactory::CreateObjectFromXML<TQVCompanySavedSearch>(TQVDataObject::GetXML(), true);
  TQVCompanySearch& search = copy->GetSearch();
  // The argument is complete text before SetXML starts, so the search can be replaced by its own
  // reduced form.
  search.SetXML(search.GetSearchRequestXml());
  return copy->TQVDataObject::GetXML();
}

TQVCompanySavedSearch& TQVCompanySavedSearches::AddSavedSearch() {
  TQVCompanySavedSearchList& list = GetList();
  // The list owns the new entry; the caller gets a reference to it for filling in the name and
  // criteria.
  return list.GetItem(list.Add(TQVCompanySavedSearch::CreateNewChild(*this)));
}

void RegisterCompanySearchDataObjects() {
  RegisterDataObjectClass(TQVCompanySearchClause::ClassInfo);
  RegisterDataObjectClass(TQVCompanySearch::ClassInfo);
  RegisterDataObjectClass(TQVCompanySavedSearch::ClassInfo);
  RegisterDataObjectClass(TQVCompanySavedSearches::ClassInfo);
  // The concrete clause classes are not registered above; they are reached through this chooser,
  // which picks one for each qn:companysearchclause node.
  TQVSearchClauseFactory::RegisterChooser("qn:companysearchclause", &TQVCompanySearchClauseFactory::ClassForNode);
}
