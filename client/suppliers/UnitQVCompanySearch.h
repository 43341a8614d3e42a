#pragma once
// Company searches: the three kinds of company clause with the factory that picks the class of
// a stored clause, the company search the service evaluates, and the searches a user keeps
// under a name.

#include <memory>
#include <string>

#include "client/core/UnitQVDataObjectList.h"
#include "client/shell/UnitQVCustomSearch.h"
#include "client/suppliers/UnitQVCompany.h"

inline constexpr const char* SUnknownCompanySearchClauseType = "Unknown company search clause type";
inline constexpr const char* SErrorNoSavedSearchName =
    "_CErrorNoSavedSearchName|No name was specified for the search.  Please try again.";

// Company search field kinds.
inline constexpr int csfCompanyName = 0;
inline constexpr int csfProfileCompletionStatus = 1;
inline constexpr int csfProfileReviewStatus = 2;

class TQVCompanySearchFieldProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

// The base of the company clauses; its own kind and display name are abstract.
class TQVCompanySearchClause : public TQVCustomSearchClause {
  QV_DATA_OBJECT(TQVCompanySearchClause, TQVCustomSearchClause)

public:
  virtual int SearchFieldKind() const;
  virtual std::string GetDisplayName() const;
  // The companysearchfield property, after the class's kind is written into it.
  TQVCompanySearchFieldProperty& GetSearchField();
};

class TQVCompanySearchClauseString : public TQVCompanySearchClause {
  QV_DATA_OBJECT(TQVCompanySearchClauseString, TQVCompanySearchClause)

public:
  TQVStringProperty& GetValue() { return GetPropertyNoDefault<TQVStringProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x1FC3; }
};

class TQVCompanySearchClauseCompanyName : public TQVCompanySearchClauseString {
  QV_DATA_OBJECT(TQVCompanySearchClauseCompanyName, TQVCompanySearchClauseString)

public:
  int SearchFieldKind() const override { return csfCompanyName; }
  std::string GetDisplayName() const override { return Translate("_CDisplayNameCompanyName|Company Name"); }
};

class TQVCompanySearchClauseProfileOptionStatus : public TQVCompanySearchClause {
  QV_DATA_OBJECT(TQVCompanySearchClauseProfileOptionStatus, TQVCompanySearchClause)

public:
  // The profile type (a company profile schema) whose profiles are tested.
  TQVForeignIDProperty& GetSchemaID() { return GetPropertyNoDefault<TQVForeignIDProperty>("schemaid"); }
  TQVEnumerationProperty& GetValue() { return GetPropertyNoDefault<TQVEnumerationProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x3; }
};

// 0 Assigned, 1 Saved, 2 Submitted.
class TQVProfileSearchClauseCompletionStatus : public TQVCompanySearchClauseProfileOptionStatus {
  QV_DATA_OBJECT(TQVProfileSearchClauseCompletionStatus, TQVCompanySearchClauseProfileOptionStatus)

public:
  int SearchFieldKind() const override { return csfProfileCompletionStatus; }
  std::string GetDisplayName() const override { return Translate("_CDisplay|Profile Completion Status"); }
};

// 0 Verified, 1 Unverified, 2 Rejected.
class TQVProfileSearchClauseReviewStatus : public TQVCompanySearchClauseProfileOptionStatus {
  QV_DATA_OBJECT(TQVProfileSearchClauseReviewStatus, TQVCompanySearchClauseProfileOptionStatus)

public:
  int SearchFieldKind() const override { return csfProfileReviewStatus; }
  std::string GetDisplayName() const override { return Translate("_CDisplay|Profile Review Status"); }
};

class TQVCompanySearchClauseFactory {
public:
  // By companysearchfield (0 when absent); another value raises SUnknownCompanySearchClauseType.
  static const TQVDataObjectClass& ClassForNode(const TQVDataParser& node);
};

class TQVCompanySearch : public TQVCustomSearch {
  QV_DATA_OBJECT(TQVCompanySearch, TQVCustomSearch)

public:
  // Only the criteria travel: a search never sends its earlier results.
  std::string GetRequestXML() const override { return GetSearchRequestXml(); }
  std::string GetUpdateXML() const override { return GetSearchRequestXml(); }

  ~TQVCompanySearch() override;
  void ClearCache() override;

  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  // The source's root group replaces this search's; received becomes false.
  void CopyCriteria(TQVCompanySearch& source);
  // The XML of a new stand-alone search holding only this search's criteria.
  std::string GetSearchRequestXml() const;
  // The companies the service found (qn:searchresults/qn:company), made on first use.
  TQVCompanyList& GetResults();

private:
  std::unique_ptr<TQVCompanyList> FResults;
};

class TQVCompanySavedSearch : public TQVDataObject {
  QV_DATA_OBJECT(TQVCompanySavedSearch, TQVDataObject)

public:
  TQVIDProperty* GetIDProperty() override { return &GetCompanySavedSearchID(); }
  void ClearCache() override;
  std::string GetRequestXML() const override { return GetSavedSearchXml(); }
  std::string GetUpdateXML() const override { return GetSavedSearchXml(); }
  // A name is required; then the search's own validation.
  bool Validate() override;

  TQVIDProperty& GetCompanySavedSearchID() { return GetPropertyNoDefault<TQVIDProperty>("companysavedsearchid"); }
  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  // The criteria, made on first use.
  TQVCompanySearch& GetSearch();
  // The saved search with its search reduced to the criteria.
  std::string GetSavedSearchXml() const;

private:
  std::unique_ptr<TQVCompanySearch> FSearch;
};

class TQVCompanySavedSearchList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVCompanySavedSearchList, TQVDataObjectList)

public:
  TQVCompanySavedSearch& GetItem(int index) override { return ItemAs<TQVCompanySavedSearch>(index); }
};

// A user's saved searches: a request names the user.
class TQVCompanySavedSearches : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVCompanySavedSearches, TQVDataObjectListParent)

public:
  TQVCompanySavedSearchList& GetList() { return GetItemsAs<TQVCompanySavedSearchList>(); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVCompanySavedSearch& AddSavedSearch();
};

// The company search classes for the registry and the chooser of qn:companysearchclause (the
// start-up hub calls it).
void RegisterCompanySearchDataObjects();
