#pragma once
// Contract searches: the contract clause family with its factory, the search that the service
// runs (and the client evaluates), the searches a user keeps under a name, the filters that move
// matching contracts into a folder, and the request that runs filters now. The same search is
// the stored condition of approval rules and clause rules.

#include <memory>
#include <string>

#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractFolders.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/shell/UnitQVCustomSearch.h"

class TQVSchemaFieldDefinitions;
class TQVContractTypes;

inline constexpr const char* SUnknownSearchClauseType = "unknown search clause type";
inline constexpr const char* SErrorNoContractSavedSearchName =
    "_CErrorNoSavedSearchName|No name was specified for the search.  Please try again.";
inline constexpr const char* SErrorNoFilterName = "_CErrorNoFilterName|No name was specified for the filter.  Please try again.";

// Contract search field codes.
inline constexpr int csfContractName = 0;
inline constexpr int csfContractDescription = 1;
inline constexpr int csfContractType = 2;
inline constexpr int csfContractUserMark = 3;
inline constexpr int csfContractUserTag = 4;
inline constexpr int csfContractPartyName = 5;
inline constexpr int csfAttendeeFirstName = 6;
inline constexpr int csfAttendeeLastName = 7;
inline constexpr int csfOwnerFirstName = 8;
inline constexpr int csfOwnerLastName = 9;
inline constexpr int csfFilterFolder = 10;
inline constexpr int csfAccessLevel = 11;
inline constexpr int csfContractState = 12;
inline constexpr int csfAssigneeFirstName = 13;
inline constexpr int csfAssigneeLastName = 14;
inline constexpr int csfAssignedAt = 15;
inline constexpr int csfContractID = 16;

// The display literal of a clause operator 0-14; an empty text for another code.
const char* ContractSearchOperatorLiteral(int code);

class TQVContractSearchFieldProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
};

// The base of the contract clauses. A stored clause of an unknown field loads as this class and
// keeps the code it was stored with.
class TQVContractSearchClause : public TQVCustomSearchClause {
  QV_DATA_OBJECT(TQVContractSearchClause, TQVCustomSearchClause)

public:
  // -1 in the base: no field of its own.
  virtual int SearchFieldCode() const { return -1; }
  virtual std::string DisplayName() const { return {}; }
  // The contractsearchfield property, after the class's own code is written into it.
  TQVContractSearchFieldProperty& GetSearchField();

protected:
  // A new clause carries its field code from the start.
  void InitNewChild(TQVDataObject& parent) override;
};

class TQVContractSearchClauseString : public TQVContractSearchClause {
  QV_DATA_OBJECT(TQVContractSearchClauseString, TQVContractSearchClause)

public:
  TQVStringProperty& GetValue() { return GetPropertyNoDefault<TQVStringProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x1FC3; }
};

class TQVContractSearchClauseInteger : public TQVContractSearchClause {
  QV_DATA_OBJECT(TQVContractSearchClauseInteger, TQVContractSearchClause)

public:
  TQVIntegerProperty& GetValue() { return GetPropertyNoDefault<TQVIntegerProperty>("value"); }
  TQVProperty* ValueProperty() override { return &GetValue(); }
  TSearchOperatorSet AllowedOperators() override { return 0x103F; }
};

class TQVContractSearchClauseDate : public TQVContractSearchClause {
  QV_DATA_OBJECT(TQVContractSearchClauseDate, TQVContractSearchClause)

public:
  TQVDateTimeProperty& GetValue() { return GetPropertyNoDefault<TQVDateTimeProperty>("value"); }
  // The number of days of "within the next / past N days".
  TQVFloatProperty& GetFloatValue() { return GetPropertyNoDefault<TQVFloatProperty>("floatvalue"); }
  TQVProperty* ValueProperty() override;
  TSearchOperatorSet AllowedOperators() override { return 0x703F; }
};

#define QV_CONTRACT_SEARCH_CLAUSE(Name, Kind, Code, Literal)                                 \
  class Name : public Kind {                                                                  \
    QV_DATA_OBJECT(Name, Kind)                                                                \
  public:                                                                                     \
    int SearchFieldCode() const override { return Code; }                                     \
    std::string DisplayName() const override { return Translate(Literal); }                   \
  };

QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseContractName, TQVContractSearchClauseString, csfContractName,
                          "_CDisplayNameContractName|Contract Name")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseContractDescription, TQVContractSearchClauseString,
                          csfContractDescription, "_CDisplayNameContractDescription|Contract Description")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseContractType, TQVContractSearchClauseString, csfContractType,
                          "_CDisplayNameContractType|Contract Type")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseContractUserMark, TQVContractSearchClauseInteger, csfContractUserMark,
                          "_CDisplayNameContractUserMark|Contract User Mark")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseContractUserTag, TQVContractSearchClauseInteger, csfContractUserTag,
                          "_CDisplayNameContractUserTag|Contract User Tag")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseContractPartyName, TQVContractSearchClauseString,
                          csfContractPartyName, "_CDisplayNameContractPartyName|Contract Party Name")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseAttendeeFirstName, TQVContractSearchClauseString,
                          csfAttendeeFirstName, "_CDisplayNameContractAttendeeFirstName|Attendee First Name")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseAttendeeLastName, TQVContractSearchClauseString,
                          csfAttendeeLastName, "_CDisplayNameContractAttendeeLastName|Attendee Last Name")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseOwnerFirstName, TQVContractSearchClauseString, csfOwnerFirstName,
                          "_CDisplayNameContractOwnerFirstName|Owner First Name")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseOwnerLastName, TQVContractSearchClauseString, csfOwnerLastName,
                          "_CDisplayNameContractOwnerLastName|Owner Last Name")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseFilterFolder, TQVContractSearchClauseInteger, csfFilterFolder,
                          "_CDisplayNameContractFilterFolder|Filter Folder")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseAccessLevel, TQVContractSearchClauseInteger, csfAccessLevel,
                          "_CDisplayNameContractAccessLevel|Access Level")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseContractState, TQVContractSearchClauseString, csfContractState,
                          "_CDisplayNameContractStatus|Contract Status")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseAssigneeFirstName, TQVContractSearchClauseString,
                          csfAssigneeFirstName, "_CDisplayNameContractAssigneeFirstName|Assignee First Name")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseAssigneeLastName, TQVContractSearchClauseString,
                          csfAssigneeLastName, "_CDisplayNameContractAssigneeLastName|Assignee Last Name")
QV_CONTRACT_SEARCH_CLAUSE(TQVContractSearchClauseAssignedAt, TQVContractSearchClauseDate, csfAssignedAt,
                          "_CDisplayNameContractAssignedAt|Assigned At")

#undef QV_CONTRACT_SEARCH_CLAUSE

// The internal id: equals only.
class TQVContractSearchClauseContractID : public TQVContractSearchClauseInteger {
  QV_DATA_OBJECT(TQVContractSearchClauseContractID, TQVContractSearchClauseInteger)

public:
  int SearchFieldCode() const override { return csfContractID; }
  std::string DisplayName() const override { return Translate("_CDisplayNameContractID|(internal ID)"); }
  TSearchOperatorSet AllowedOperators() override { return 0x1; }
};

class TQVContractSearchClauseFactory {
public:
  // By contractsearchfield (0 when absent).
  static const TQVDataObjectClass& ClassForNode(const TQVDataParser& node);
  // An unknown code gives the base class.
  static const TQVDataObjectClass& ClassForField(int code);
};

class TQVContractSearch : public TQVCustomSearch {
  QV_DATA_OBJECT(TQVContractSearch, TQVCustomSearch)

public:
  ~TQVContractSearch() override;
  void ClearCache() override;
  // Only the criteria travel: a search never sends its results or statistics.
  std::string GetRequestXML() const override { return GetCriteriaXML(); }
  std::string GetUpdateXML() const override { return GetCriteriaXML(); }

  TQVIntegerProperty& GetContractSearchFolderID() { return GetPropertyNoDefault<TQVIntegerProperty>("contractsearchfolderid"); }
  TQVIntegerProperty& GetSearchFolderID() { return GetPropertyNoDefault<TQVIntegerProperty>("searchfolderid"); }
  TQVBooleanProperty& GetDisplayInDashboard() { return GetProperty<TQVBooleanProperty>("displayindashboard", false); }
  TQVBooleanProperty& GetReturnFullRecords() { return GetProperty<TQVBooleanProperty>("returnfullrecords", false); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }

  // The source's folders, flags and root group; received becomes false.
  void AssignCriteria(TQVContractSearch& source);
  // The XML of a new stand-alone search holding only this search's criteria.
  std::string GetCriteriaXML() const;
  // A new qn:contract under qn:searchresults, added to the results.
  TQVContract& AddResult();
  // qn:searchresults/qn:contract, made on first use.
  TQVContractList& Results();
  TQVContractStatistics& Statistics();
  // The one-line text of the criteria; custom fields are named from the definitions and types
  // from the contract types (either may be null).
  std::string Describe(TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes);

private:
  std::unique_ptr<TQVContractList> FResults;
  std::unique_ptr<TQVContractStatistics> FStatistics;
};

// What a saved search and a filter share: a name, the owner, and the search they keep.
class TQVContractSearchHolder : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractSearchHolder, TQVDataObject)

public:
  ~TQVContractSearchHolder() override;
  void ClearCache() override;
  // A copy whose search carries only its criteria.
  std::string GetRequestXML() const override;
  std::string GetUpdateXML() const override { return GetRequestXML(); }

  TQVStringProperty& GetName() { return GetPropertyNoDefault<TQVStringProperty>("name"); }
  TQVBooleanProperty& GetIsPublic() { return GetProperty<TQVBooleanProperty>("ispublic", false); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVForeignIDProperty& GetSubdomainID() { return GetPropertyNoDefault<TQVForeignIDProperty>("subdomainid"); }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVContractSearch& GetSearch();
  // Drops the contract from the search's results once both were received.
  void RemoveContract(TQVContract& contract);

protected:
  // Without a name raises the literal (translated), else the search's own validation.
  bool ValidateNamed(const char* missingNameLiteral);

private:
  std::unique_ptr<TQVContractSearch> FSearch;
};

class TQVContractSavedSearch : public TQVContractSearchHolder {
  QV_DATA_OBJECT(TQVContractSavedSearch, TQVContractSearchHolder)

public:
  TQVIDProperty* GetIDProperty() override { return &GetContractSavedSearchID(); }
  bool Validate() override { return ValidateNamed(SErrorNoContractSavedSearchName); }

  TQVIDProperty& GetContractSavedSearchID() { return GetPropertyNoDefault<TQVIDProperty>("contractsavedsearchid"); }
  TQVBooleanProperty& GetDisplayInDashboard() { return GetProperty<TQVBooleanProperty>("displayindashboard", false); }
};

class TQVContractSavedSearchList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractSavedSearchList, TQVDataObjectList)

public:
  TQVContractSavedSearch& GetItem(int index) override { return ItemAs<TQVContractSavedSearch>(index); }
};

class TQVContractSavedSearches : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractSavedSearches, TQVDataObjectListParent)

public:
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVContractSavedSearchList& GetList() { return GetItemsAs<TQVContractSavedSearchList>(); }
  TQVContractSavedSearch& AddNew();
  void RemoveContract(TQVContract& contract);
};

class TQVContractFilter : public TQVContractSearchHolder {
  QV_DATA_OBJECT(TQVContractFilter, TQVContractSearchHolder)

public:
  TQVIDProperty* GetIDProperty() override { return &GetContractFilterID(); }
  bool Validate() override { return ValidateNamed(SErrorNoFilterName); }

  TQVIDProperty& GetContractFilterID() { return GetPropertyNoDefault<TQVIDProperty>("contractfilterid"); }
  TQVForeignIDProperty& GetMoveToContractFolderID() { return GetPropertyNoDefault<TQVForeignIDProperty>("movetocontractfolderid"); }
  TQVContractAccessLevelProperty& GetMoveToAccessLevel() {
    return GetPropertyNoDefault<TQVContractAccessLevelProperty>("movetoaccesslevel");
  }
  bool HasMoveToAccessLevel() { return GetMoveToAccessLevel().HasValue(); }
};

class TQVContractFilterList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractFilterList, TQVDataObjectList)

public:
  TQVContractFilter& GetItem(int index) override { return ItemAs<TQVContractFilter>(index); }
};

class TQVContractFilters : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractFilters, TQVDataObjectListParent)

public:
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVContractFilterList& GetList() { return GetItemsAs<TQVContractFilterList>(); }
  TQVContractFilter& AddNew();
  void RemoveContract(TQVContract& contract);
};

// Asks the service to apply the filters it names now.
class TQVExecuteContractMoveFilters : public TQVDataObject {
  QV_DATA_OBJECT(TQVExecuteContractMoveFilters, TQVDataObject)

public:
  ~TQVExecuteContractMoveFilters() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVContractFilters& Filters();
  // A qn:contractfilter carrying only the id.
  void AddFilter(const std::string& contractFilterId);

private:
  std::unique_ptr<TQVContractFilters> FFilters;
};

// The search classes for the registry and the chooser of qn:contractsearchclause.
void RegisterContractSearchDataObjects();
