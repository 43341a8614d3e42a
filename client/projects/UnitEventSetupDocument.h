#pragma once
// The project document the project wizard edits (one qn:event element in memory) and what the
// wizard does to it without widgets: loading with its time locks, the finished XML with the
// exchange-rate rescale, the revision check, the creator's role, statuses, deletions, the type
// switch to and from Dutch and the confirmations of Finish. The wizard window only binds its
// controls to this object.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/shell/UnitQuestionnaireCommandEntryPoints.h"  // SErrorNoLongerInvited
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;
class TQuarnelUserLock;

inline constexpr const char* EventSetupTextNamespace = "TFormEventSetupWizard";
inline constexpr const char* EmptyEventXML = "<qn:event xmlns:qn=\"quarnel-node-2.2\" />";
inline constexpr const char* NewEventRequestXML = "<qn:newevent xmlns:qn=\"quarnel-node-2.2\" />";

inline constexpr const char* SErrorEventNoLongerExists =
    "_CErrorEventNoLongerExists|This project no longer exists.  It must have been deleted by another user.";
inline constexpr const char* SErrorCannotGrantAnyRoleForCurrentUser =
    "_CErrorCannotGrantAnyRoleForCurrentUser|You do not have permission to be granted any role in a new project.  "
    "Please contact your system administrator.";
inline constexpr const char* SErrorProjectNotStored =
    "_CErrorProjectNotStored|The service did not confirm that the project was saved.";
inline constexpr const char* SErrorSwitchBackToDutch =
    "If you want to switch back to a Dutch Auction, you should either cancel your current changes or complete the "
    "current wizard and re-edit the event and then switch to a Dutch Auction.";
inline constexpr const char* SWarningDeleteLotSetup =
    "This change will delete your current lot setup. Are you sure you want to continue?";
inline constexpr const char* SWarningDutchIncompatible =
    "WARNING: Dutch auction lot structures are not compatible with other auction types, therefore, this action will "
    "delete all existing lots, items and bids. THIS ACTION CANNOT BE UNDONE! Are you sure you want to continue?";
inline constexpr const char* SWarningKZAStart =
    "_CWarningKZAStart|This project has been edited within the Corrano E-Sourcing site.  Changes you make here may "
    "not be compatible with Corrano and cause problems with this project. Also, changes you make here will no longer "
    "be able to be edited on the Corrano site.  Are you sure you want to continue?";
inline constexpr const char* SWarningKZAFinish =
    "_CWarningKZAFinish|This project has been edited in Corrano E-Sourcing.  Any changes you have made here may not "
    "be compatible with Corrano and cause problems with this project. Also, changes you have made here will no "
    "longer be able to be edited on the Corrano site.  Are you sure you want to continue?";
inline constexpr const char* SWarningOverwriteChanges =
    "_CWarningOverwriteChanges|WARNING: This project has been modified since the time you entered this wizard.  "
    "Another project administrator may have made changes, or a bidder may have placed a bid.  If another "
    "administrator modified this project, continuing will overwrite their changes.  Bids will not be affected.  Are "
    "you sure you want to save your changes?";
inline constexpr const char* SPromptMustUnpublishBids =
    "_CPromptMustUnpublishBids|You have switched this project to a sealed bid after the bids have been published.  "
    "Doing so will unpublish the bids.  Are you sure you want to continue?";
inline constexpr const char* SPromptPublishingEvent =
    "_CPromptPublishingEvent|You have selected to publish this project.  Would you like to send an e-mail to the "
    "bidders to notify them of the event?";
inline constexpr const char* SPromptPublishedEventNoEmail =
    "_CPromptPublishedEventNoEmail|You have chosen not to e-mail the bidders at this time.  When the project is "
    "ready, you may quickly notify them through E-mail Management.";
inline constexpr const char* SPromptBeforeClose =
    "_CPromptBeforeClose|Closing this wizard without pressing \"Finish\" will cancel all your changes.  Are you sure "
    "you want to close the wizard without saving?";
inline constexpr const char* SCPublished = "_CPublished|Published ";
inline constexpr const char* SCNotPublished = "_CNotPublished|Not Published ";
inline constexpr const char* SCClosed = "_CClosed|/ Closed";
inline constexpr const char* SCNotClosed = "_CNotClosed|/ Not Closed";

QUARNEL_DECLARE_ERROR(EEventSetupError, EQuarnelError)

// Event type codes.
inline constexpr int EventTypeReverse = 0;
inline constexpr int EventTypeSealedReverse = 1;
inline constexpr int EventTypeForward = 2;
inline constexpr int EventTypeSealedForward = 3;
inline constexpr int EventTypeNoLiveEvent = 4;
inline constexpr int EventTypeDutch = 9;

// The type code of a ComboBoxEventType index, and back (6 for a code outside the table).
int EventTypeCode(int index);
int EventTypeIndex(int code);
inline bool IsSealedEventType(int code) { return code == 1 || code == 3; }
inline bool IsForwardEventType(int code) { return code == 2 || code == 3; }

// The wizard's view of the live event of a Dutch project. The live-auction module supplies the
// implementation (a TQVLiveEvent) through SetEventSetupLiveEventFactory.
class IEventSetupLiveEvent {
public:
  virtual ~IEventSetupLiveEvent() = default;
  virtual std::string LiveEventID() = 0;
  virtual void SetLiveEventID(const std::string& id) = 0;
  virtual void SetSubdomainID(const std::string& id) = 0;
  // Loads the live event of the id set from the service.
  virtual void RequestFromService(TQuarnelServer& server) = 0;
  virtual void ApplyToEventXML(const TXMLNode& eventNode) = 0;
  virtual void SetIsDeleted(bool value) = 0;
  virtual void SetInstantMessengerEnabled(bool value) = 0;
  // Unsaved changes of the live event.
  virtual bool Modified() = 0;
  virtual std::string Xml() = 0;
};
using TEventSetupLiveEventFactory = std::function<std::unique_ptr<IEventSetupLiveEvent>()>;
void SetEventSetupLiveEventFactory(TEventSetupLiveEventFactory factory);
const TEventSetupLiveEventFactory& GetEventSetupLiveEventFactory();

// One entry of the status list.
struct TEventStatusEntry {
  std::string Name;
  std::string StatusID;
};

// What the settings page enables and shows, by type, rights and the subdomain.
struct TEventSettingsRules {
  bool DisplayControlsEnabled = true;   // competitor display, bid display, rank type
  bool LoadDisplayValues = true;        // false: preselect or clear (sealed, bids not published)
  int PresetCompanyDisplayIndex = -1;   // used when not LoadDisplayValues or for Dutch
  int PresetBidDisplayIndex = -1;
  int PresetBidRankIndex = -1;
  bool RankTypeHighest = false;         // second rank entry names "highest" (forward types)
  bool WexelFormulasVisible = false;
  bool WexelFormulasForcedOn = false;   // checked and disabled (Dutch)
  bool OrdellaEnabled = true;
  bool OrdellaForcedOff = false;
  bool InstantMessengerEnabled = true;  // a disabled box is unchecked
  bool WorkflowEnabled = false;         // checked only when enabled
};

// Marks a node deleted for the service, with the key of what it belongs to: an exclusion its
// attendee's eventattendeeid, a meta lot its package's internallotid (internallotpackageid), an
// attendee's Wexel factor its eventwexelid.
void FlagDeleted(const TXMLNode& node);
// Every node the XPath selects under the project, in document order, flagged and moved into the
// project's qn:deletions (made when missing).
void CollectDeletions(const TXMLNode& project, const std::string& xpath);

class TEventSetupDocument {
public:
  TEventSetupDocument();
  ~TEventSetupDocument();
  TEventSetupDocument(const TEventSetupDocument&) = delete;
  TEventSetupDocument& operator=(const TEventSetupDocument&) = delete;

  // The session the requests go through; GlobalSession() when not set.
  void SetServer(TQuarnelServer* server) { FServer = server; }
  TQuarnelServer& Server() const;

  // The subdomain information (statuses, project schema) and the default type it implies.
  void SetSubdomainInfo(const TXMLNode& info);
  const TXMLNode& SubdomainInfo() const { return FSubdomainInfo; }

  // Replaces the document by the parsed text; reads type, lock object and status at load and
  // sets or clears the time locks.
  void LoadEventXML(const std::string& text);
  bool Loaded() const { return static_cast<bool>(FEventXML); }
  const TXMLNode& EventXML() const { return FEventXML; }
  // Replaces the document by another element (the advanced settings' answer).
  void ReplaceEventXML(const std::string& text);

  // The finished document: one qn:event, followed by the live event for Dutch projects and
  // projects switched away from Dutch.
  std::string GetEventXML();
  // Once per document: amounts of lots and items whose exchange rate changed are rescaled.
  void RescaleExchangeRates();
  // The lots page's stamps that let the rescale see a changed rate later.
  void StampLotExchangeRates();

  // False when the service holds another revision; a new project needs no request.
  bool IsRevisionCurrent();
  // The creator's attendee in a template gets the first sponsor role within the user's rights.
  void GrantCreatorRole();

  bool IsStatusPublished(const std::string& statusId) const;
  bool IsStatusClosed(const std::string& statusId) const;
  // The status list (the current status stays even when deleted) and the entry to select; a
  // status not in the list selects the first and becomes the status at load.
  std::vector<TEventStatusEntry> StatusEntries(int& selected);
  // A chosen status: publish and close times follow it.
  void ChangeStatus(const std::string& statusId, const std::string& nowISO);
  std::string StatusDescription(const std::string& statusId) const;

  void MoveNodeToDeletions(const TXMLNode& node);
  void MoveNodesToDeletions(const std::string& xpath);

  // Makes sure the live event exists and holds the project's live event from the service.
  void EnsureLiveEvent();
  IEventSetupLiveEvent* LiveEvent() const { return FLiveEvent.get(); }
  bool LiveEventModified() const { return FLiveEvent && FLiveEvent->Modified(); }
  // Leaving the setup page forward with the type chosen there; false when the user refused the
  // lot deletion. Raises when switching back to Dutch in the same wizard.
  bool ApplySetupEventType(int newType, bool creating);

  // The confirmations of Finish, in order.
  bool ConfirmUnpublishBids();
  bool ConfirmKZAFinish();
  bool ConfirmRevision();
  bool ConfirmPublishing();
  // All of them and the lock check; true when the wizard may close with OK.
  bool ConfirmFinish();
  // The start warning for projects edited on the other site; true to go on.
  bool ConfirmKZAStart();

  TEventSettingsRules SettingsRules(int setupChosenType, bool administratorView, bool userHasSubdomainPermission113,
                                    bool projectManagementAccess);

  // The edit lock over the project (-1: a new project, no locking).
  TQuarnelUserLock& EditLock();

  int EventType() const { return FEventType; }
  void SetEventType(int value) { FEventType = value; }
  int SetupEventType() const { return FSetupEventType; }
  void SetSetupEventType(int value) { FSetupEventType = value; }
  const std::string& StatusAtLoad() const { return FStatusAtLoad; }
  bool ExcelBiddingEnabled() const { return FExcelBiddingEnabled; }
  void SetExcelBidding(bool enabled) { FExcelBiddingEnabled = enabled; }
  bool PublishEmailRequested() const { return FPublishEmailRequested; }
  bool IsNewProject() const;

  // The flows' requests. The template of a new project, loaded.
  void LoadNewEventTemplate();
  // The project as the service holds it now, by its shallow element; the root's td becomes
  // servertime.
  void LoadProjectForEdit(const TXMLNode& projectNode);
  // Sends the finished document as an update and loads the stored project; the answer element.
  // A failure raises and leaves the document as it was; so does an answer to a new project that
  // holds no stored project (one with its id).
  TXMLNode SendFinishedDocument();

private:
  void ApplyTimeLocks();
  std::string UserAttendeeXPath() const;

  TQuarnelServer* FServer = nullptr;
  TXMLNode FEventXML;
  TXMLNode FSubdomainInfo;
  int FEventType = 0;
  int FSetupEventType = 0;
  std::string FStatusAtLoad;
  bool FExcelBiddingEnabled = false;
  bool FPublishEmailRequested = false;
  std::unique_ptr<IEventSetupLiveEvent> FLiveEvent;
  std::unique_ptr<TQuarnelUserLock> FEditLock;
};
