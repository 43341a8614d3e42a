/*
 * Builds and checks the request that imports bids, either directly or from spreadsheets, and works
 * out which choices a dialog may offer. Load comes first: it takes the project's XML and maps and
 * sets the availability flags. The choice methods then list maps, freight sheets and bidders, and
 * CheckExcelChoice uses the flags to refuse the spreadsheet import with a reason. Finish writes
 * the selection into the request and validates it.
 */
#include "client/optimization/UnitQVBidOptimizationImportBids.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/optimization/UnitQVBidOptimizationExcelMaps.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

const TQVDataObjectClass TQVBidOptimizationImportBidsBidder::ClassInfo =
    TQVDataObjectClass::Of<TQVBidOptimizationImportBidsBidder>("TQVBidOptimizationImportBidsBidder")
        .WithElementName("qn:bidoptimizationimportbidsbidder");
const TQVDataObjectListClass TQVBidOptimizationImportBidsBidderList::ClassInfo =
    TQVDataObjectListClass::Of<TQVBidOptimizationImportBidsBidderList>("TQVBidOptimizationImportBidsBidderList")
        .WithItemClass(TQVBidOptimizationImportBidsBidder::ClassInfo);
const TQVDataObjectClass TQVBidOptimizationImportBidsBidders::ClassInfo =
    TQVDataObjectClass::Of<TQVBidOptimizationImportBidsBidders>("TQVBidOptimizationImportBidsBidders")
        .WithElementName("qn:bidoptimizationimportbidsbidders")
        .WithList(TQVBidOptimizationImportBidsBidderList::ClassInfo, "qn:bidoptimizationimportbidsbidder");
const TQVDataObjectClass TQVBidOptimizationImportBids::ClassInfo =
    TQVDataObjectClass::Of<TQVBidOptimizationImportBids>("TQVBidOptimizationImportBids")
        .WithElementName("qn:bidoptimizationimportbids");

namespace {

std::string ImportText(const char* literal) { return Translate(BidOptimizationImportBidsNamespace, literal); }

}  // namespace

// The same id is not looked for, so adding it twice gives two entries. The id is set before the
// move, after which the local pointer is empty.
TQVBidOptimizationImportBidsBidder& TQVBidOptimizationImportBidsBidders::AddBidder(const std::string& eventAttendeeId) {
  auto bidder = TQVBidOptimizationImportBidsBidder::CreateNewChild(*this);
  bidder->GetEventAttendeeID().SetAsString(eventAttendeeId);
  const int index = AddItem(std::move(bidder));
  return GetBidders().GetItem(index);
}

TQVBidOptimizationImportBidsBidders& TQVBidOptimizationImportBids::GetBidders() {
  // The list is created on first use and kept until ClearCache, so repeated calls return the same
  // object.
  if (!FBidders) FBidders = TQVBidOptimizationImportBidsBidders::CreateChild(*this);
  return *FBidders;
}

void TQVBidOptimizationImportBids::ClearCache() {
  inherited::ClearCache();
  FBidders.reset();
}

bool TQVBidOptimizationImportBids::Validate() {
  const bool direct = GetImportFromBidManagement().GetAsBoolean();
  const bool excel = GetImportFromExcelBids().GetAsBoolean();
  // Equal flags mean that both sources or neither were chosen, and both cases are refused. A new
  // request passes, as its defaults are true and false.
  if (direct == excel) throw EQuarnelError(ImportText(SErrorOneImportationMustBeSpecified));
  if (excel) {
    // One of the two ids is enough: item bids need a map, freight bids a sheet. A direct import
    // skips these checks and needs no bidders.
    if (GetExcelMapID().GetAsString().empty() && GetFreightSheetID().GetAsString().empty())
      throw EQuarnelError(ImportText(SErrorMustImportItemOrFreightBids));
    if (GetBidders().GetBidders().Count() == 0) throw EQuarnelError(ImportText(SErrorNoBiddersSelected));
  }
  return true;
}

// The request exists from the start, so Request can be called even before Load.
TBidOptimizationImportBids::TBidOptimizationImportBids() : FRequest(TQVBidOptimizationImportBids::Create()) {}
TBidOptimizationImportBids::~TBidOptimizationImportBids() = default;

void TBidOptimizationImportBids::Load(const TXMLNode& eventRoot, TQVBidOptimizationExcelMaps* maps,
                                      bool allowExcelBids) {
  FEvent = eventRoot;
  // The maps are not owned and must outlive their use here, because MapChoices reads them again on
  // each call.
  FMaps = maps;
  // The op prefix must be known before the first query that uses it, which is the freight sheet
  // selection below.
  EnsureSelectionNamespace(FEvent, "op", "xmlns:op='quarnel-optimization-1.0'");
  FFreightSheets.clear();
  for (const TXMLNode& sheet : FEvent.SelectNodes("op:freightsheets/op:freightsheet[not(@deleted)]"))
    FFreightSheets.push_back(sheet);
  FRequest->GetInternalEventID().SetAsString(GetAttribute(FEvent, "internaleventid"));
  FAllowExcelBids = allowExcelBids;
  FFreightModel = GetAttribute(FEvent, "bomodeltypeid") == "1";
  // MapChoices leaves out deleted maps, so a project with nothing but deleted ones counts as
  // having none. This needs FMaps to be set already. The flags are not updated later: a map added
  // afterwards shows in MapChoices, but changes this flag only at the next Load.
  FItemBidMapsAvailable = FAllowExcelBids && !MapChoices().empty();
  // All three conditions must hold: a project with two freight sheets but another model type still
  // has none available.
  FFreightSheetsAvailable = FAllowExcelBids && FFreightModel && !FFreightSheets.empty();
}

std::vector<TBidOptimizationImportBids::TChoice> TBidOptimizationImportBids::MapChoices() const {
  std::vector<TChoice> choices;
  if (!FMaps) return choices;
  TQVBidOptimizationExcelMapList& maps = FMaps->GetMaps();
  // A map deleted in bid management reads no bids any more.
  for (int i = 0; i < maps.Count(); ++i)
    if (!maps.GetItem(i).GetIsDeleted().GetAsBoolean())
      choices.push_back({maps.GetItem(i).GetName().GetAsString(), maps.GetItem(i).GetExcelMapID().GetAsString()});
  // Maps with equal captions keep their order from the list, so the choices do not change places
  // between calls.
  std::stable_sort(choices.begin(), choices.end(),
                   [](const TChoice& a, const TChoice& b) { return AnsiCompareText(a.Caption, b.Caption) < 0; });
  return choices;
}

std::vector<TBidOptimizationImportBids::TChoice> TBidOptimizationImportBids::FreightSheetChoices() const {
  std::vector<TChoice> choices;
  // Two different attributes are used: id is the number shown and bofreightsheetid the key
  // returned. A sheet with id 2 and name Road shows as "2. Road". The order is that of the
  // document, without sorting.
  for (const TXMLNode& sheet : FFreightSheets)
    choices.push_back({GetAttribute(sheet, "id") + ". " + GetAttribute(sheet, "name"), GetAttribute(sheet, "bofreightsheetid")});
  return choices;
}

std::vector<TBidOptimizationImportBids::TChoice> TBidOptimizationImportBids::BidderChoices() const {
  std::vector<TChoice> choices;
  // Before Load there is no project to read, so the list is empty.
  if (!FEvent) return choices;
  for (const TXMLNode& attendee : SelectBiddingAttendees(FEvent, false, false, false, "op:attendees/op:attendee"))
    choices.push_back({GetUserDisplayName(attendee), GetAttribute(attendee, "eventattendeeid")});
  std::stable_sort(choices.begin(), choices.end(),
                   [](const TChoice& a, const TChoice& b) { return AnsiCompareText(a.Caption, b.Caption) < 0; });
  return choices;
}

void TBidOptimizationImportBids::CheckExcelChoice() const {
  // The order of the tests picks the message. Load clears both availability flags when Excel bids
  // are not allowed, so this reason must come first or one of the others would hide it.
  if (!FAllowExcelBids) throw EQuarnelError(ImportText(SErrorExcelBiddingNotEnabled));
  // Without a map, a model that has no freight can only be told about item bids. A freight model
  // goes on to the next test and is refused only if it has no sheets either.
  if (!FItemBidMapsAvailable && !FFreightModel) throw EQuarnelError(ImportText(SErrorCannotImportItemBids));
  if (!FItemBidMapsAvailable && !FFreightSheetsAvailable) throw EQuarnelError(ImportText(SErrorCannotImportItemOrFreightBids));
}

void TBidOptimizationImportBids::Finish(bool direct, bool excel, const std::string& mapId,
                                        const std::string& freightSheetId, const std::vector<std::string>& bidderIds) {
  FRequest->GetImportFromBidManagement().SetAsBoolean(direct);
  FRequest->GetImportFromExcelBids().SetAsBoolean(excel);
  // An empty id clears the property, so a choice from an earlier call does not stay in the
  // request.
  if (mapId.empty()) FRequest->GetExcelMapID().Clear();
  else FRequest->GetExcelMapID().SetAsString(mapId);
  if (freightSheetId.empty()) FRequest->GetFreightSheetID().Clear();
  else FRequest->GetFreightSheetID().SetAsString(freightSheetId);
  TQVBidOptimizationImportBidsBidders& bidders = FRequest->GetBidders();
  // Finish can run again after a failed attempt; without clearing, the bidders of both calls would
  // add up.
  bidders.GetBidders().Clear();
  for (const std::string& id : bidderIds) bidders.AddBidder(id);
  // Validation comes last because it reads the values set above. When it throws, the request keeps
  // them, and the next Finish overwrites them all.
  FRequest->Validate();
}

void RegisterBidOptimizationImportBidsDataObjects() {
  for (const TQVDataObjectClass* cls :
       {&TQVBidOptimizationImportBids::ClassInfo, &TQVBidOptimizationImportBidsBidders::ClassInfo,
        &TQVBidOptimizationImportBidsBidder::ClassInfo})
    RegisterDataObjectClass(*cls);
}
