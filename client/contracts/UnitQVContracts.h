#pragma once
// Contracts in lists (qn:contracts), the requests that act on many contracts at once (move into a
// folder, update many, update the attendees of many), a few list elements the service may send,
// and the loader that turns a list of light records into full ones, fetched by id in batches.

#include <memory>
#include <string>
#include <vector>

#include "client/contracts/UnitQVContract.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"

class TQuarnelServer;
class TQVContractSearch;

inline constexpr const char* SErrorInvalidIDs = "_CErrorInvalidIDs|One or more of the specified contract IDs is invalid.";

// 0 the shared contracts, 1 the user's own.
class TQVContractAccessLevelProperty : public TQVEnumerationProperty {
public:
  using TQVEnumerationProperty::TQVEnumerationProperty;
  int GetLevel() const { return GetAsInteger(); }
  void SetLevel(int level) { SetAsInteger(level & 0x7F); }
};

class TQVContracts : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContracts, TQVDataObjectListParent)
public:
  TQVContractAccessLevelProperty& GetAccessLevel() { return GetPropertyNoDefault<TQVContractAccessLevelProperty>("accesslevel"); }
  TQVForeignIDProperty& GetParentContractFolderID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("parentcontractfolderid");
  }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVBooleanProperty& GetReturnFullRecords() { return GetProperty<TQVBooleanProperty>("returnfullrecords", true); }
  TQVContractList& GetList() { return GetItemsAs<TQVContractList>(); }
  TQVContract& AddContract();
  void RemoveContract(TQVContract& contract) { GetList().RemoveContract(contract); }
};

// The full records of the contracts whose ids it names.
class TQVContractsByIDs : public TQVContracts {
  QV_DATA_OBJECT(TQVContractsByIDs, TQVContracts)
public:
  // Comma-separated contract ids.
  TQVStringProperty& GetIDs() { return GetProperty<TQVStringProperty>("ids", ""); }
  bool Validate() override;
};

class TQVMoveContract : public TQVDataObject {
  QV_DATA_OBJECT(TQVMoveContract, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetContractID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractid"); }
  // Empty for the root of the access level.
  TQVForeignIDProperty& GetContractFolderID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contractfolderid"); }
  TQVContractAccessLevelProperty& GetAccessLevel() { return GetPropertyNoDefault<TQVContractAccessLevelProperty>("accesslevel"); }
};

class TQVMoveContractList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVMoveContractList, TQVDataObjectList)
public:
  TQVMoveContract& GetItem(int index) override { return ItemAs<TQVMoveContract>(index); }
};

class TQVMoveContracts : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVMoveContracts, TQVDataObjectListParent)
public:
  TQVMoveContractList& GetList() { return GetItemsAs<TQVMoveContractList>(); }
  TQVMoveContract& AddMove();
};

// Several contracts sent in one update.
class TQVUpdateContracts : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVUpdateContracts, TQVDataObjectListParent)
public:
  TQVContractList& GetList() { return GetItemsAs<TQVContractList>(); }
  TQVContract& AddContract();
};

// Attendee changes of many contracts: the contracts and the parties of each.
class TQVUpdateContractListAttendees : public TQVDataObject {
  QV_DATA_OBJECT(TQVUpdateContractListAttendees, TQVDataObject)
public:
  ~TQVUpdateContractListAttendees() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  // Both lists keep one item object: an item is valid until the next access.
  TQVContractList& GetContracts();
  TQVContractPartiesList& GetPartiesList();

private:
  std::unique_ptr<TQVContractList> FContracts;
  std::unique_ptr<TQVContractPartiesList> FPartiesList;
};

// Registered so that answers holding them load; the client builds none of them.
class TQVContractUpdates : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractUpdates, TQVDataObjectListParent)
public:
  TQVContractList& GetList() { return GetItemsAs<TQVContractList>(); }
};

class TQVContractBySequence : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractBySequence, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractSequenceID(); }
  TQVIDProperty& GetContractSequenceID() { return GetPropertyNoDefault<TQVIDProperty>("contractsequenceid"); }
};

class TQVContractFields : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractFields, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

// The full-record loader.
class TContractPagination {
public:
  static constexpr int BatchSize = 2000;
  // Requests the list with light records when it has not been received, then the full records
  // in batches of BatchSize ids, and loads them into the list once, in the list's order. The
  // session defaults to the global one. A failed request leaves the list's last XML.
  static void LoadContracts(TQVContracts& contracts, TQuarnelServer* server = nullptr);
  // The same for a search: requested (light records) when not received, then its results
  // replaced by their full records, in the results' order; criteria and statistics are kept.
  static void LoadSearchResults(TQVContractSearch& search, TQuarnelServer* server = nullptr);
};
