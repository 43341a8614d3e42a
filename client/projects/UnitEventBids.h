#pragma once
// What the bid list of a project works on, without widgets: the project document with its bid
// histories, the rows the list shows and their order, the refusals of rights and of a sealed
// project, bids made, edited and deleted in the document (package bids kept in line with their
// lot bids), spreadsheet bids taken in, and the changes to post. Nothing reaches the service
// until the caller posts GetChangesXML, except through the session functions at the end.

#include <memory>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelServer.h"
#include "client/projects/UnitQVProject.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* EventBidsTextNamespace = "TFormEventBids";
inline constexpr int EventBidsHelpContext = 4200;

inline constexpr const char* SEventBidsCaption = "Bid Management";
inline constexpr const char* SEventBidsTitle = "Project Bids";
inline constexpr const char* SDescriptionSealedBid =
    "_CDescriptionSealedBid|With this wizard, you can instantly view, edit, and add new bids for the current project.  "
    "When all sealed bids are in, you may publish them for all to see.  Bids with a green background are unpublished.";
inline constexpr const char* SDescriptionPreliminaryBid =
    "_CDescriptionPreliminaryBid|With this wizard, you can instantly view, edit, and add new bids for the current "
    "project.  When all preliminary bids are in, you may publish them for all to see.  Bids with a green background "
    "are unpublished.";
inline constexpr const char* SCaptionSealedBids = "_CCaptionSealedBids|&Sealed Bids...";
inline constexpr const char* SCaptionPreliminaryBids = "_CCaptionPreliminaryBids|&Preliminary Bids...";
inline constexpr const char* SCaptionPublishBids = "_KCaptionPublishBids|Publis&h Bids";
inline constexpr const char* SCaptionUnpublishBids = "_KCaptionUnpublishBids|Unpublis&h Bids";
inline constexpr const char* SLotDisplayLot = "_CLotDisplayLot|Lot";
inline constexpr const char* SPreliminaryBid = "_CPreliminaryBid|Preliminary Bid";
inline constexpr const char* SSealed = "_CSealed|--- sealed ---";

inline constexpr const char* SErrorNotAuthorizedToCreateBids =
    "_CErrorNotAuthorizedToCreateBids|You do not have permission to create bids.";
inline constexpr const char* SErrorCannotCreateBidsWhileSealed =
    "_CErrorCannotCreateBidsWhileSealed|New bids cannot be created while the project is sealed.";
inline constexpr const char* SErrorNotAuthorizedToEditBids =
    "_CErrorNotAuthorizedToEditBids|You do not have permission to edit bids.";
inline constexpr const char* SErrorCannotEditBidsWhileSealed =
    "_CErrorCannotEditBidsWhileSealed|Bids cannot be edited while the project is sealed.";
inline constexpr const char* SErrorNotAuthorizedToDeleteBids =
    "_CErrorNotAuthorizedToDeleteBids|You do not have permission to delete bids.";
inline constexpr const char* SPromptDeleteBid = "_CPromptDeleteBid|Are you sure you want to delete the selected bid(s)?";
inline constexpr const char* SErrorDeletePackageLot =
    "_CErrorDeletePackageLot|This bid cannot be deleted because it is part of a package bid.  To delete this bid, you "
    "must first delete all of this user's bids on any package lots that contain this lot.";
inline constexpr const char* SErrorNotAuthorizedToEditPreliminaryBids =
    "_CErrorNotAuthorizedToEditPreliminaryBids|You do not have permission to edit bids.";
inline constexpr const char* SErrorCannotEditPreliminaryBidsWhileSealed =
    "_CErrorCannotEditPreliminaryBidsWhileSealed|Bids cannot be edited while the project is sealed.";
inline constexpr const char* SErrorNotAuthorizedToSubmitExcelBids =
    "_CErrorNotAuthorizedToSubmitExcelBids|You do not have permission to submit Excel bids.";
inline constexpr const char* SErrorCannotSubmitExcelBidsWhileSealed =
    "_CErrorCannotSubmitExcelBidsWhileSealed|Bids cannot be submitted while the project is sealed.";
inline constexpr const char* SErrorImportNoBids =
    "_CErrorImportNoBids|The specified Excel file does not contain any valid bids.  Please try again.";
inline constexpr const char* SMessageImportNoBids =
    "_CMessageImportNoBids|The Excel file does not contain any new, valid bids.  The file will still be imported for "
    "the other information it may contain.";
inline constexpr const char* SErrorNotAuthorizedToPublishBids =
    "_CErrorNotAuthorizedToPublishBids|You do not have permission to publish or unpublish bids.";
inline constexpr const char* SErrorCannotPublishBidsWhileSealed =
    "_CErrorCannotPublishBidsWhileSealed|Bids cannot be published while the project is sealed.";
inline constexpr const char* SPromptBeforePublishBids =
    "_CPromptBeforePublish|Once you publish the bids, all qualified bidders will be able to see their rank and, "
    "depending on the project setup, the other bidders' bids.  All of the bidders' best unpublished bids will be "
    "published in Bid Management as \"Preliminary Bids\".  Are you sure you want to publish the bids?";
inline constexpr const char* SPromptBeforeUnpublishBids =
    "_CPromptBeforeUnpublish|By unpublishing the bids, the bidders will no longer see any information about any other "
    "bidders.  All published bids will become unpublished.  Are you sure you want to unpublish the bids?";
inline constexpr const char* SDueDateWarning =
    "_CDueDateWarning|The preliminary bids are not due yet.  Publishing these bids will prevent any other preliminary "
    "bids from being submitted.  Are you sure you want to publish these bids?";
inline constexpr const char* SPromptAfterPublish = "_CPromptAfterPublish|The bids have been published.";
inline constexpr const char* SPromptAfterUnpublish = "_CPromptAfterUnpublish|The bids have been unpublished.";
inline constexpr const char* SErrorNotAuthorizedToUnseal =
    "_CErrorNotAuthorizedToUnseal|You do not have permission to unseal the bids.";
inline constexpr const char* SPromptUnseal =
    "_CPromptUnseal|By unsealing the bids, project stakeholders will now be able to see the submitted bids.  This "
    "should only be done at the designated time, once all bids have been received.  Would you like to unseal the "
    "bids now?";
inline constexpr const char* SErrorNotAuthorizedToReseal =
    "_CErrorNotAuthorizedToReseal|You do not have permission to reseal the bids.";
inline constexpr const char* SPromptReseal =
    "_CPromptReseal|By resealing the bids, project stakeholders will no longer be able to see the submitted bids.  "
    "This should not be done under normal circumstances.  Are you sure you would like to reseal the bids now?";

inline constexpr const char* EventBidsRequestFormat =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"%s\" eventinfo=\"%d\" includeallitembids=\"true\"/>";
inline constexpr int EventBidsInformationLevel = 7;
inline constexpr const char* SLiveEventBidsNotAvailable =
    "_CLiveEventBidsNotAvailable|The bid list of Dutch auctions is not available in this version.";

QUARNEL_DECLARE_ERROR(EEventBidsError, EQuarnelError)

// The rights the list tests; all access, not grant.
struct TEventBidsRights {
  bool CanEditBids = false;  // create, edit, delete, enter preliminary bids, publish, upload
  bool CanUnseal = false;
  bool CanReseal = false;
};
// The current user's rights on the project: in the administrator view the subdomain's 107 and
// 117, otherwise the project's 605 and 618; reseal is always the subdomain's 118.
TEventBidsRights ReadEventBidsRights(int internalEventId, bool administratorView);

// The list's sort keys, as the hidden columns number them.
enum TBidSortKey : unsigned char { bskCompany = 1, bskLot = 4, bskTime = 5, bskAmount = 6 };

// One row of the list: the bid it shows and its texts.
struct TBidRow {
  TXMLNode Bid;
  std::string Caption;  // "Lot 1: name"
  std::string Company;
  std::string Time;
  std::string Amount;
  std::string LotKey;     // the lot's lotid
  std::string TimeKey;    // the raw biddatetime
  std::string AmountKey;  // the amount in the user's number format
  bool Unpublished = false;
};

// What the toolbar offers in the current state.
struct TEventBidsActionStates {
  bool BidPropertiesEnabled = false;
  bool DeleteEnabled = false;
  bool Publishing = true;  // the publish action publishes (else it unpublishes)
  bool PublishEnabled = false;
  bool UploadExcelVisible = false;
  bool UnsealVisible = false;
  bool ResealVisible = false;
};

class TEventBids {
public:
  TEventBids();
  ~TEventBids();
  TEventBids(const TEventBids&) = delete;
  TEventBids& operator=(const TEventBids&) = delete;

  // Takes the project document; the spreadsheet submissions start empty.
  void Load(const std::string& eventXml);
  // A new state of the project (preliminary bids entered, the project fetched again); the
  // spreadsheet submissions stay.
  void ReplaceEvent(const std::string& eventXml);
  const TXMLNode& EventNode() const { return FEventNode; }
  std::string EventId() const;
  bool IsSealedBidProject() const;  // eventtype 1 or 3
  bool HaveBidsPublished() const;

  TEventBidsRights Rights;
  // The project's sealed state as the service reports it; without one the project counts as
  // unsealed.
  void SetSealedBidState(std::unique_ptr<TQVProjectSealedBidState> state);
  TQVProjectSealedBidState* SealedBidState() const { return FSealedBidState.get(); }
  bool IsSealed() const;

  std::string CompanyName(const std::string& eventAttendeeId) const;
  // The bids the list shows, in their list order (by lot, then time): every bid not deleted
  // except those on Lumora lots.
  std::vector<TBidRow> Rows() const;
  TBidRow FormatRow(const TXMLNode& bid) const;
  // -1, 0 or 1; numbers for the lot and amount keys, case-insensitive text for the others.
  static int CompareRows(const TBidRow& a, const TBidRow& b, int key);
  // Stable: rows of equal keys keep their order.
  static void SortRows(std::vector<TBidRow>& rows, int key, bool ascending);

  TEventBidsActionStates ActionStates(TDateTime nowLocal, int selectedCount, bool subdomainSealedProjects) const;

  // The refusals: each raises EEventBidsError with its message, or does nothing.
  void CheckCreateBid() const;
  void CheckEditBid() const;
  void CheckDeleteBids() const;
  void CheckPreliminaryBids() const;
  void CheckUploadExcelBid() const;
  void CheckPublish(bool publishing) const;
  void CheckUnseal() const;
  void CheckReseal() const;

  // The bid the bid dialog wrote, flagged modified, in the bid history of its lot in place of
  // oldBid (a new bid, with a new bidguid, without one). The element stored.
  TXMLNode StoreEditedBid(const TXMLNode& oldBid, const std::string& bidXml);
  // False when the bid holds up a Pakkor package bid of its bidder.
  bool CanDeleteBid(const TXMLNode& bid) const;
  // Flags the bid deleted; raises SErrorDeletePackageLot when CanDeleteBid refuses.
  void DeleteBid(const TXMLNode& bid);

  // The publishing date lies ahead: the project's preliminarybidduedate after nowLocal.
  bool PreliminaryBidsDueLater(TDateTime nowLocal) const;

  // The upload request of an imported workbook joins the submissions (isbidmanagement); then each
  // bid of submitBidsXml that differs from its bidder's latest bid on the lot is taken into the
  // lot's history, stamped nowIso. The number of bids taken in; SErrorImportNoBids when the
  // workbook held no bids at all.
  int AddExcelBids(const std::string& uploadRequestXml, const std::string& submitBidsXml, const std::string& nowIso);
  const TXMLNode& StoreExcelFile() const { return FStoreExcelFile; }

  // Package bids in line with the lot bids of each bidder.
  void CompletePackageBids();
  // The qn:bidhistory request holding every bid deleted or modified here.
  std::string GetChangesXML();
  // After the changes were stored: deleted bids leave the document, the rest lose modified.
  void ChangesSaved();
  // The request that fetches the project again at the list's information level.
  std::string ReloadRequestXML();

private:
  TXMLNode LotOf(const TXMLNode& bid) const;
  TXMLNode BidHistoryOf(const TXMLNode& lot);
  void RebuildBidderNames();

  TXMLNode FEventNode;
  TXMLNode FStoreExcelFile;
  std::vector<std::pair<std::string, std::string>> FBidderNames;  // eventattendeeid, companyname
  std::unique_ptr<TQVProjectSealedBidState> FSealedBidState;
};

// ---- With the service --------------------------------------------------------------------------

// The project's sealed state, fetched.
std::unique_ptr<TQVProjectSealedBidState> LoadSealedBidState(TQuarnelServer& server, const std::string& eventId);
// Sets and sends the state.
void SendSealedState(TQuarnelServer& server, TEventBids& bids, bool sealed);
// Posts GetChangesXML and drops the flags.
void SaveEventBidChanges(TQuarnelServer& server, TEventBids& bids);
// Saves, publishes or unpublishes, and fetches the project again.
void PublishEventBids(TQuarnelServer& server, TEventBids& bids, bool publishing);
// The project's spreadsheet cell map.
TXMLNode RequestExcelBidCells(TQuarnelServer& server, const std::string& eventId);
// Every collected qn:submitbids, uploaded with its workbook.
void UploadStoredExcelFiles(TQuarnelServer& server, const TEventBids& bids);
// The main window's command: the project of the tree node fetched at the list's level (a Dutch
// project, whose bids the live-event list shows, is refused), and the changes posted after Finish.
TXMLNode RequestEventForBids(TQuarnelServer& server, const TXMLNode& projectElement);
void PostEventBidChanges(TQuarnelServer& server, const std::string& changesXml);
