#pragma once
// The request that copies a project's latest bids into its optimisation model again, either from
// the project's bid management or from the spreadsheets the bidders uploaded (read through a
// spreadsheet bid map and a freight sheet), and what the "Import Bids" dialog decides without
// widgets.

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQVDataObjectList.h"
#include "platform/xml/XmlDom.h"

class TQVBidOptimizationExcelMaps;

inline constexpr const char* BidOptimizationImportBidsNamespace = "TFormBidOptimizationImportBids";
inline constexpr const char* SErrorOneImportationMustBeSpecified =
    "_CErrorOneImportationMustBeSpecified|You must either select whether to import from Bid Management or to import "
    "from the Excel bids.";
inline constexpr const char* SErrorMustImportItemOrFreightBids =
    "_CErrorMustImportItemOrFreightBids|Please specify how to import the bids using the Excel maps.";
inline constexpr const char* SErrorNoBiddersSelected =
    "_CErrorNoBiddersSelected|The importation cannot occur because no bidders have been specified.  Please specify one "
    "or more bidders and try again.";
inline constexpr const char* SErrorExcelBiddingNotEnabled =
    "_CErrorExcelBiddingNotEnabled|You cannot import Excel bids because Excel bidding is not enabled for the project.  "
    "Please enable Excel bidding in the project's Lots and Items setup and try again.";
inline constexpr const char* SErrorCannotImportItemBids =
    "_CErrorCannotImportItemBids|You cannot import Excel bids because an Excel map has not been defined for this "
    "project.  To create an Excel map, go into the optimization Bid Management and click the Excel Bids button.";
inline constexpr const char* SErrorCannotImportItemOrFreightBids =
    "_CErrorCannotImportItemOrFreightBids|You cannot import Excel bids because an Excel map has not been defined for "
    "the item bids or for the freight sheets.  Please create the Excel map(s) and try again.";
inline constexpr const char* SMessageBidsImportedSuccessfully =
    "_CMessageBidsImportedSuccessfully|The bids have been imported successfully.";

class TQVBidOptimizationImportBidsBidder : public TQVDataObject {
  QV_DATA_OBJECT(TQVBidOptimizationImportBidsBidder, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  TQVForeignIDProperty& GetEventAttendeeID() { return GetPropertyNoDefault<TQVForeignIDProperty>("eventattendeeid"); }
};

class TQVBidOptimizationImportBidsBidderList : public TQVDataObjectList {
  QV_DATA_OBJECT_LIST(TQVBidOptimizationImportBidsBidderList, TQVDataObjectList)
public:
  TQVBidOptimizationImportBidsBidder& GetItem(int index) override {
    return ItemAs<TQVBidOptimizationImportBidsBidder>(index);
  }
};

class TQVBidOptimizationImportBidsBidders : public TQVDataObjectListParent {
  QV_DATA_OBJECT(TQVBidOptimizationImportBidsBidders, TQVDataObjectListParent)
public:
  TQVBidOptimizationImportBidsBidderList& GetBidders() { return GetItemsAs<TQVBidOptimizationImportBidsBidderList>(); }
  TQVBidOptimizationImportBidsBidder& AddBidder(const std::string& eventAttendeeId);
};

class TQVBidOptimizationImportBids : public TQVDataObject {
  QV_DATA_OBJECT(TQVBidOptimizationImportBids, TQVDataObject)
public:
  TQVIDProperty* GetIDProperty() override { return nullptr; }
  void ClearCache() override;
  bool Validate() override;
  TQVForeignIDProperty& GetInternalEventID() { return GetPropertyNoDefault<TQVForeignIDProperty>("internaleventid"); }
  TQVBooleanProperty& GetImportFromBidManagement() {
    return GetProperty<TQVBooleanProperty>("importfrombidmanagement", true);
  }
  TQVBooleanProperty& GetImportFromExcelBids() { return GetProperty<TQVBooleanProperty>("importfromexcelbids", false); }
  TQVForeignIDProperty& GetExcelMapID() { return GetPropertyNoDefault<TQVForeignIDProperty>("boexcelmapid"); }
  TQVForeignIDProperty& GetFreightSheetID() { return GetPropertyNoDefault<TQVForeignIDProperty>("bofreightsheetid"); }
  TQVBidOptimizationImportBidsBidders& GetBidders();

private:
  std::unique_ptr<TQVBidOptimizationImportBidsBidders> FBidders;
};

// The dialog's state and rules.
class TBidOptimizationImportBids {
public:
  TBidOptimizationImportBids();
  ~TBidOptimizationImportBids();

  // The project's model, its maps (loaded by the caller) and whether the project allows Excel
  // bidding; copies the project id into the request.
  void Load(const TXMLNode& eventRoot, TQVBidOptimizationExcelMaps* maps, bool allowExcelBids);

  bool AllowExcelBids() const { return FAllowExcelBids; }
  bool FreightModel() const { return FFreightModel; }
  bool ItemBidMapsAvailable() const { return FItemBidMapsAvailable; }
  bool FreightSheetsAvailable() const { return FFreightSheetsAvailable; }
  const std::vector<TXMLNode>& FreightSheets() const { return FFreightSheets; }
  // The map names sorted, with their ids; the sheets as "%s. %s" of id and name.
  struct TChoice {
    std::string Caption;
    std::string Id;
  };
  std::vector<TChoice> MapChoices() const;
  std::vector<TChoice> FreightSheetChoices() const;
  // The project's bidders, sorted by caption.
  std::vector<TChoice> BidderChoices() const;

  // Raises the reason the Excel choice is refused; nothing when it is accepted.
  void CheckExcelChoice() const;

  // Fills and validates the request; an empty id means none was chosen.
  void Finish(bool direct, bool excel, const std::string& mapId, const std::string& freightSheetId,
              const std::vector<std::string>& bidderIds);
  TQVBidOptimizationImportBids& Request() { return *FRequest; }

private:
  TXMLNode FEvent;
  TQVBidOptimizationExcelMaps* FMaps = nullptr;
  std::unique_ptr<TQVBidOptimizationImportBids> FRequest;
  std::vector<TXMLNode> FFreightSheets;
  bool FAllowExcelBids = false, FFreightModel = false, FItemBidMapsAvailable = false, FFreightSheetsAvailable = false;
};

void RegisterBidOptimizationImportBidsDataObjects();
