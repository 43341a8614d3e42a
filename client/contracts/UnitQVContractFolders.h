#pragma once
// The records behind the contract module's view: the two access-level roots (0 the shared
// contracts, 1 the user's own) with their folder trees, folders, the contracts assigned to the
// user, and the statistics the client computes from a list of contracts.
//
// A folder node or root is requested as its own element without its children; the answer is
// loaded back into it.

#include <memory>
#include <string>

#include "client/contracts/ContractFolderRules.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectList.h"
#include "client/core/UnitQVProperties.h"

inline constexpr const char* SNewFolderName = "_CNewFolderName|New Folder";
inline constexpr const char* SErrorEmptyFolderName = "_CErrorEmptyFolderName|Please specify a folder name";
inline constexpr const char* SErrorFolderInvalidChars =
    "_CErrorFolderInvalidChars|The folder contains invalid characters.  Characters allowed are all numbers, letters, "
    "spaces, underscores, and hypens.";
inline constexpr const char* SErrorDuplicateFolderName =
    "_CErrorDuplicateFolderName|There is already a folder with this name.";

// Access levels of the two roots.
inline constexpr int calAllContracts = 0;
inline constexpr int calMyContracts = 1;
// The user tags the important and to-do lists collect.
inline constexpr int cutToDo = 1;
inline constexpr int cutImportant = 2;

// The level an attribute names; 0 (the shared contracts) when it is absent or no number.
int ContractAccessLevelOf(const TQVContractAccessLevelProperty& level);


// ---- Statistics -----------------------------------------------------------------------------------

class TQVContractByType : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractByType, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetContractTypeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("contracttypeid"); }
  TQVIntegerProperty& GetContractCount() { return GetProperty<TQVIntegerProperty>("contractcount", 0); }
};

class TQVContractByTypeList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractByTypeList, TQVDataObjectList)
public:
  TQVContractByType& GetItem(int index) override { return ItemAs<TQVContractByType>(index); }
};

class TQVContractsByType : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractsByType, TQVDataObjectListParent)
public:
  TQVContractByTypeList& GetList() { return GetItemsAs<TQVContractByTypeList>(); }
};

class TQVContractByOwner : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractByOwner, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
  TQVStringProperty& GetFirstName() { return GetProperty<TQVStringProperty>("firstname", ""); }
  TQVStringProperty& GetLastName() { return GetProperty<TQVStringProperty>("lastname", ""); }
  TQVIntegerProperty& GetContractCount() { return GetProperty<TQVIntegerProperty>("contractcount", 0); }
};

class TQVContractByOwnerList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractByOwnerList, TQVDataObjectList)
public:
  TQVContractByOwner& GetItem(int index) override { return ItemAs<TQVContractByOwner>(index); }
};

class TQVContractsByOwner : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractsByOwner, TQVDataObjectListParent)
public:
  TQVContractByOwnerList& GetList() { return GetItemsAs<TQVContractByOwnerList>(); }
};

class TQVContractByState : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractByState, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVContractStateProperty& GetContractStateID() { return GetPropertyNoDefault<TQVContractStateProperty>("contractstateid"); }
  TQVIntegerProperty& GetContractCount() { return GetProperty<TQVIntegerProperty>("contractcount", 0); }
};

class TQVContractByStateList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractByStateList, TQVDataObjectList)
public:
  TQVContractByState& GetItem(int index) override { return ItemAs<TQVContractByState>(index); }
};

class TQVContractsByState : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractsByState, TQVDataObjectListParent)
public:
  TQVContractByStateList& GetList() { return GetItemsAs<TQVContractByStateList>(); }
};

// Copies of the contracts that carry one user tag.
class TQVContractDashboardUserTagContracts : public TQVContracts {
  QV_DATA_OBJECT(TQVContractDashboardUserTagContracts, TQVContracts)
public:
  // The base collects none (EAbstractError).
  virtual int UserTag() const;
};

class TQVImportantContracts : public TQVContractDashboardUserTagContracts {
  QV_DATA_OBJECT(TQVImportantContracts, TQVContractDashboardUserTagContracts)
public:
  int UserTag() const override { return cutImportant; }
};

class TQVToDoContracts : public TQVContractDashboardUserTagContracts {
  QV_DATA_OBJECT(TQVToDoContracts, TQVContractDashboardUserTagContracts)
public:
  int UserTag() const override { return cutToDo; }
};

// Copies of the contracts assigned to the user it names.
class TQVContractDashboardMyAssignedContracts : public TQVContracts {
  QV_DATA_OBJECT(TQVContractDashboardMyAssignedContracts, TQVContracts)
public:
  TQVForeignIDProperty& GetUserID() { return GetPropertyNoDefault<TQVForeignIDProperty>("userid"); }
};

class TQVContractStatistics : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractStatistics, TQVDataObject)
public:
  ~TQVContractStatistics() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVBooleanProperty& GetAreStatisticsAvailable() { return GetProperty<TQVBooleanProperty>("arestatisticsavailable", false); }
  TQVIntegerProperty& GetContractCount() { return GetProperty<TQVIntegerProperty>("contractcount", 0); }
  TQVIntegerProperty& GetUnreadCount() { return GetProperty<TQVIntegerProperty>("unreadcount", 0); }
  TQVContractsByType& GetContractsByType();
  TQVContractsByOwner& GetContractsByOwner();
  TQVContractsByState& GetContractsByState();
  TQVImportantContracts& GetImportantContracts();
  TQVToDoContracts& GetToDoContracts();
  TQVContractDashboardMyAssignedContracts& GetMyAssignedContracts();

  // Counts by type, owner and state (largest group first, ties in the order first seen), the
  // unread count, copies of the labelled and of the assigned contracts.
  void Compute(TQVContractList& contracts);
  void ComputeFromContracts(TQVContracts& contracts) { Compute(contracts.GetList()); }

private:
  std::unique_ptr<TQVContractsByType> FByType;
  std::unique_ptr<TQVContractsByOwner> FByOwner;
  std::unique_ptr<TQVContractsByState> FByState;
  std::unique_ptr<TQVImportantContracts> FImportant;
  std::unique_ptr<TQVToDoContracts> FToDo;
  std::unique_ptr<TQVContractDashboardMyAssignedContracts> FAssigned;
};

class TQVContractDashboardRootStatistics : public TQVContractStatistics {
  QV_DATA_OBJECT(TQVContractDashboardRootStatistics, TQVContractStatistics)
};

// ---- Folders --------------------------------------------------------------------------------------

class TQVContractFolders;

// A node of a folder tree: the root of an access level or a folder.
class TQVContractFolderBase : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractFolderBase, TQVDataObject)
public:
  ~TQVContractFolderBase() override;
  void ClearCache() override;
  // The node's own element without its sub-folders, contracts and statistics.
  std::string GetRequestXML() const override;

  // The node's contents have been loaded.
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVBooleanProperty& GetReturnFullRecords() { return GetProperty<TQVBooleanProperty>("returnfullrecords", true); }

  virtual TQVContractFolders& GetFolders();
  virtual TQVContracts& GetContracts();
  // The base has neither (EAbstractError); a root's folder id is empty.
  virtual int AccessLevel();
  virtual std::string FolderID();
  TQVContractStatistics& GetStatistics();

  // A received node marks its contract lists, its own and its sub-folders', as not received.
  void InvalidateContracts();
  // A received node drops the contract from its list and from its sub-folders'.
  void RemoveContract(TQVContract& contract);

private:
  std::unique_ptr<TQVContractFolders> FFolders;
  std::unique_ptr<TQVContracts> FContracts;
  std::unique_ptr<TQVContractStatistics> FStatistics;
};

class TQVContractRootFolder : public TQVContractFolderBase {
  QV_DATA_OBJECT(TQVContractRootFolder, TQVContractFolderBase)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVContractAccessLevelProperty& GetAccessLevel() { return GetPropertyNoDefault<TQVContractAccessLevelProperty>("accesslevel"); }
  int AccessLevel() override { return ContractAccessLevelOf(GetAccessLevel()); }
  std::string FolderID() override { return {}; }
};

class TQVContractFolder : public TQVContractFolderBase {
  QV_DATA_OBJECT(TQVContractFolder, TQVContractFolderBase)
public:
  TQVIDProperty* GetIDProperty() override { return &GetContractFolderID(); }
  TQVIDProperty& GetContractFolderID() { return GetPropertyNoDefault<TQVIDProperty>("contractfolderid"); }
  TQVStringProperty& GetName() { return GetProperty<TQVStringProperty>("name", ""); }
  TQVForeignIDProperty& GetParentContractFolderID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("parentcontractfolderid");
  }
  TQVContractAccessLevelProperty& GetAccessLevel() { return GetPropertyNoDefault<TQVContractAccessLevelProperty>("accesslevel"); }
  TQVBooleanProperty& GetIsDeleted() { return GetProperty<TQVBooleanProperty>("isdeleted", false); }
  int AccessLevel() override { return ContractAccessLevelOf(GetAccessLevel()); }
  std::string FolderID() override { return GetContractFolderID().GetAsString(); }

  // "New Folder", or with the first number that no sub-folder of the parent has taken.
  static std::string MakeNewFolderName(TQVContractFolderBase& parent);
  // The name is not empty, of allowed characters and no other sub-folder of the parent has it.
  void ValidateInFolder(TQVContractFolderBase& parent);
};

class TQVContractFolderList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractFolderList, TQVDataObjectList)
public:
  TQVContractFolder& GetItem(int index) override { return ItemAs<TQVContractFolder>(index); }
};

class TQVContractFolders : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractFolders, TQVDataObjectListParent)
public:
  TQVForeignIDProperty& GetParentContractFolderID() {
    return GetPropertyNoDefault<TQVForeignIDProperty>("parentcontractfolderid");
  }
  TQVContractAccessLevelProperty& GetAccessLevel() { return GetPropertyNoDefault<TQVContractAccessLevelProperty>("accesslevel"); }
  TQVContractFolderList& GetList() { return GetItemsAs<TQVContractFolderList>(); }
  // A new folder under the list's parent, in its access level.
  TQVContractFolder& AddFolder();
  void RemoveContract(TQVContract& contract);
};

// ---- Roots ----------------------------------------------------------------------------------------

// The flat list of all contracts of one access level.
class TQVContractsByAccessLevel : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractsByAccessLevel, TQVDataObjectListParent)
public:
  TQVContractAccessLevelProperty& GetAccessLevel() { return GetPropertyNoDefault<TQVContractAccessLevelProperty>("accesslevel"); }
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVContractList& GetList() { return GetItemsAs<TQVContractList>(); }
};

// The root of one access level: its root folder and statistics.
class TQVContractDashboardRoot : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractDashboardRoot, TQVDataObject)
public:
  ~TQVContractDashboardRoot() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  // The root's own element without its root folder and statistics.
  std::string GetRequestXML() const override;
  // The base has none (EAbstractError).
  virtual int AccessLevel() const;

  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVContractRootFolder& GetRootFolder();
  TQVContractDashboardRootStatistics& GetStatistics();
  void InvalidateContracts() { GetRootFolder().InvalidateContracts(); }
  void RemoveContract(TQVContract& contract) { GetRootFolder().RemoveContract(contract); }

private:
  std::unique_ptr<TQVContractRootFolder> FRootFolder;
  std::unique_ptr<TQVContractDashboardRootStatistics> FStatistics;
};

class TQVAccessLevelContracts : public TQVContractDashboardRoot {
  QV_DATA_OBJECT(TQVAccessLevelContracts, TQVContractDashboardRoot)
public:
  ~TQVAccessLevelContracts() override;
  // A stand-alone list (its own document) of the level's contracts.
  TQVContractsByAccessLevel& GetContractsByAccessLevel();

private:
  std::unique_ptr<TQVContractsByAccessLevel> FContractsByAccessLevel;
};

class TQVMyContracts : public TQVAccessLevelContracts {
  QV_DATA_OBJECT(TQVMyContracts, TQVAccessLevelContracts)
public:
  int AccessLevel() const override { return calMyContracts; }
};

class TQVAllContracts : public TQVAccessLevelContracts {
  QV_DATA_OBJECT(TQVAllContracts, TQVAccessLevelContracts)
public:
  int AccessLevel() const override { return calAllContracts; }
};

class TQVMyAssignedContracts : public TQVDataObject {
  QV_DATA_OBJECT(TQVMyAssignedContracts, TQVDataObject)
public:
  ~TQVMyAssignedContracts() override;
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  TQVBooleanProperty& GetReceived() { return GetProperty<TQVBooleanProperty>("received", false); }
  TQVContracts& GetContracts();

private:
  std::unique_ptr<TQVContracts> FContracts;
};

// Registered so that answers holding them load.
class TQVContractSavedSearchCount : public TQVDataObject {
  QV_DATA_OBJECT(TQVContractSavedSearchCount, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
};

class TQVContractSavedSearchCountList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVContractSavedSearchCountList, TQVDataObjectList)
public:
  TQVContractSavedSearchCount& GetItem(int index) override { return ItemAs<TQVContractSavedSearchCount>(index); }
};

class TQVContractSavedSearchCounts : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVContractSavedSearchCounts, TQVDataObjectListParent)
public:
  TQVContractSavedSearchCountList& GetList() { return GetItemsAs<TQVContractSavedSearchCountList>(); }
};
