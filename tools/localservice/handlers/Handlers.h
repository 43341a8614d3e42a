#pragma once
// The stand-in's handlers: what it does for each kind of request (the local name of the
// request's root element), grouped in one module per file of this folder and listed in one
// table (HandlerTable.cpp). A request no handler takes is answered from its fixture.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/xml/XmlDom.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"

// One request as a handler sees it; the envelope is unwrapped and the password checked.
struct TServiceCall {
  TLocalStore& Store;
  const TLocalServiceRequest& Request;  // RequestXml, RootName, the envelope's attributes
  std::string UserId;                   // the signed-in user's id; empty when the login has none
  // The fixture's answer for a root name as it goes on the wire; empty when there is none.
  std::function<std::string(const std::string& rootName)> Fixture;
  // The stand-in's clock (UTC); the machine's when no test has set one.
  std::function<TDateTime()> Clock;
  TDateTime Now() const { return Clock ? Clock() : NowUTC(); }
  // Where sent messages are delivered; empty: nowhere.
  std::string MailboxFolder;
};

struct TServiceAnswer {
  bool Taken = false;   // false: the next handler, then the fixture
  std::string Payload;  // what follows the status head
  std::string Error;    // not empty: an error answer with this text and no payload
};

// A handler may also raise ELocalServiceRefusal (an error answer with its text); the store's
// own transaction is rolled back first.
using TRequestHandler = TServiceAnswer (*)(TServiceCall& call);

struct TServiceModule {
  const char* Name;
  // The kinds of object it keeps: element name and key attribute (empty: one object).
  std::vector<std::pair<std::string, std::string>> Kinds;
  // Edit lock types and the element whose key is the lock's application id.
  std::vector<std::pair<int, std::string>> LockKinds;
  // Fixtures (answers/NAME.xml) stored as objects when the store is first made.
  std::vector<std::string> SeedFixtures;
  // Request kinds it takes; "*" is tried for any request after the named handlers.
  std::vector<std::pair<std::string, TRequestHandler>> Requests;
  // Kinds the client removes by flagging them isdeleted="1"; an update drops the flagged ones.
  std::vector<std::string> FlaggedDeletions = {};
};

const std::vector<TServiceModule>& ServiceModules();

// Registers, once, the client's data-object classes the handlers read searches and stored objects
// through (InitializeLocalService calls it before any request is served).
void RegisterHandlerDataObjects();

// Contract fields flagged deleted in a field-definitions update while a contract type places them
// are refused (contract management's rule, also for the definitions saved on their own).
void RefuseDeletingPlacedContractFields(TServiceCall& call, const TXMLNode& definitions);

// A document template that arrives inside its contract type is stored as the template's own save
// is: flagged items dropped, the client's marks cleared, new items given ids.
void PrepareTemplatesOfContractType(TServiceCall& call, const TXMLNode& contractType);

// The bytes of a sample report template the stand-in makes, by the name a library revision's
// storedworkbook gives; empty for a name it does not know.
std::string SampleReportWorkbook(const std::string& name);

// The modules of this folder, one function per file.
TServiceModule CoreSessionModule();
TServiceModule CoreObjectsModule();
TServiceModule CoreLocksModule();
TServiceModule ProjectsModule();
TServiceModule SuppliersModule();
TServiceModule CompanyImportModule();
TServiceModule SupplierNetworkModule();
TServiceModule OptimizationModule();
TServiceModule LibraryModule();
TServiceModule SchemasModule();
TServiceModule MailModule();
TServiceModule SchemaDocumentsModule();
TServiceModule SchemaSearchRulesModule();
TServiceModule AdminModule();
TServiceModule BidsModule();
TServiceModule DorvikBidsModule();
TServiceModule ProjectDocumentsModule();
TServiceModule ContractDocumentsModule();
TServiceModule ContractsModule();
TServiceModule LiveEventsModule();
TServiceModule ReportsModule();
TServiceModule ExcelBidsModule();
TServiceModule ProjectWizardModule();
TServiceModule UsersModule();
TServiceModule WexelsModule();
TServiceModule AdvancedSettingsModule();
TServiceModule ForumModule();
TServiceModule CustomReportsModule();
TServiceModule BidManagementModule();
TServiceModule AttendeesModule();
TServiceModule ProjectExportsModule();
TServiceModule DeveloperToolsModule();
TServiceModule AttendeeExclusionsModule();
TServiceModule ItemsAndBidsImportModule();
TServiceModule QuestionnairesModule();
TServiceModule WorkflowModule();
TServiceModule PerformanceModule();

// ---- The scorecard evaluation pages (Performance.cpp) ----
// The pages a browser reaches under /scorecards/: the sign-in post, the evaluation page (shown,
// and posted back to save or submit), the sign-out, the scorecard editor's preview and the report
// pages (the scorecard or the results posted to them). Answered outside the envelope road.
inline constexpr const char* ScorecardPagesPattern =
    "/scorecards/(login|logout|evaluation|preview|reports/summary|reports/subject|reports/metric|reports/subjectmetric)\\.asp";
struct TScorecardPageRequest {
  std::string Method;  // GET or POST
  std::string Path;
  std::string Origin;  // scheme and host the browser reached, "https://127.0.0.1:4430"
  std::vector<std::pair<std::string, std::string>> Params;  // query and form fields
  std::string Cookie;  // the Cookie header
  std::string Param(const std::string& name) const {
    for (const auto& [key, value] : Params)
      if (key == name) return value;
    return {};
  }
};
struct TScorecardPageAnswer {
  int Status = 200;
  std::string Body;
  std::string Location;   // a redirect's target
  std::string SetCookie;  // a Set-Cookie value
};
TScorecardPageAnswer ScorecardPage(TLocalStore& store, const TScorecardPageRequest& request, TDateTime now);

// ---- Profile documents (Suppliers.cpp) ----
// A blank profile of the older kind filled from the subdomain's profile list: the type's name and,
// where the type names a schema, the schema's description, pages and questions.
void FillProfileQuestions(TServiceCall& call, const TXMLNode& profile);

// ---- The company profile editor page (ProfileEditor.cpp) ----
// The page the address request (qn:url with a company profile) leads to: GET ?ticket=T shows the
// profile's fields with the company's answers, a POST of the form saves or submits them (edit
// mode) or the review status (review mode). Answered outside the envelope road, with the
// request and answer shapes of the scorecard pages.
inline constexpr const char* ProfileEditorPath = "/profileeditor";
// A ticket for the page: the profile, the editor mode (0 edit, 1 view, 4 review) and the user.
std::string NewProfileEditorTicket(TServiceCall& call, const std::string& profileId, int mode);
TScorecardPageAnswer ProfileEditorPage(TServiceCall& call, const TScorecardPageRequest& request);

// ---- Helpers for handlers (HandlerSupport.cpp) ----
inline constexpr const char* QnDeclaration = "xmlns:qn=\"quarnel-node-2.2\"";
// A new element of the qn namespace (name "qn:..."), in a document of its own, with these
// attributes set through the DOM, so that any value is escaped as it must be.
TXMLNode NewElement(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes = {});
// The request's root element; ELocalServiceRefusal when the request is not well-formed XML.
TXMLNode ParseRequest(const TServiceCall& call);
// The object text packed as data-object requests carry it (compressed, 6-bit text), and back.
std::string PackObjectText(const std::string& xml);
std::string UnpackObjectText(const std::string& packed);
// The packed text inside a data-object request; ELocalServiceRefusal when there is none or it
// cannot be unpacked or parsed.
TXMLNode UnpackedObject(const TXMLNode& request);
// An answer carrying one object packed in a CDATA section (empty: no object, which the client
// reports as deleted).
std::string PackedObjectAnswer(const std::string& objectXml);
// The stored object parsed, children put back; a null node when the store has none.
TXMLNode StoredObject(TLocalStore& store, const TStoreKey& key);
// An update of the stored project carrying a copy of its qn:eventpackage without the objects
// inside (which stay as stored), given as package for the caller to change; a project without a
// package gets an empty one.
TXMLNode ProjectPackageUpdate(TServiceCall& call, const std::string& eventId, TXMLNode& package);
// A zip archive of the named entries (name, bytes), in order.
std::string ZipArchive(const std::vector<std::pair<std::string, std::string>>& entries);
// The subdomain's id, as the connection's answer gives it (the id of its rights' object).
std::string SubdomainId(TServiceCall& call);
// The signed-in user's object (qn:user with its qn:permissions); nothing when unknown.
TXMLNode SignedInUser(TServiceCall& call);
// A user's display name ("first last") from the store; the id when the store has no such user.
std::string UserDisplayName(TLocalStore& store, const std::string& userId);
// The address a stored file is downloaded from, as the client reaches this service (its Host
// header, https under /ssl), up to the file name; QueryEscape makes a name fit to follow it.
std::string DownloadBase(const TServiceCall& call);
std::string QueryEscape(const std::string& text);
// Lists a stored project with the current projects (as a placeholder of its id and name), so that
// the Current Projects node shows it; returns that placeholder.
TXMLNode ListWithCurrentProjects(TServiceCall& call, const std::string& projectId, const std::string& name);
// The scheme and host the client reaches this service at, as its pages' addresses begin.
std::string ServiceAddress(const TServiceCall& call);
// The bid project (answers/bidproject.xml), listed with the current projects, joins the store on first use rather than at seeding,
// so that the ids the other fixtures' tests expect for new lots and attendees stay as they are.
inline constexpr const char* BidProjectId = "610";
void EnsureBidProject(TServiceCall& call);
// The sample Dutch auction (answers/dutchproject.xml) likewise; EnsureLazyProject seeds
// whichever of them the id names.
inline constexpr const char* DutchProjectId = "620";
// The sample live auction (answers/liveauction.xml), polled with a scripted bidder.
inline constexpr const char* LiveAuctionProjectId = "630";
// A second polled live auction, taking spreadsheet bids (answers/spreadsheetauction.xml).
inline constexpr const char* SpreadsheetAuctionProjectId = "640";
void EnsureLazyProject(TServiceCall& call, const std::string& projectId);
// The sample's live events and the projects they run were written for one moment, SampleMoment
// (UTC). Their times move by one shift of whole minutes that makes this moment the stand-in's
// now when the shift is fixed: once per store, at the first request answered (or when a test
// asks for a sample time), from the stand-in's clock. The live events already stored move then;
// the lazy projects move as they join the store. Returns the shift in days.
inline constexpr const char* SampleMoment = "2026-10-01T09:01:00";
double FixSampleClock(TLocalStore& store, TDateTime now);
// Moves every date-time attribute of element and of the elements inside it by shift days.
void ShiftSampleTimes(const TXMLNode& element, double shift);
// A UTC time as the service writes it: yyyy-mm-ddThh:nn:ss.
std::string UTCText(TDateTime time);
// The live-event page asks its live event's state at this path (GET ?liveeventid=N) and finds
// the address in the live event's qn:url, which AppendLivePageAddress writes into a qn:liveevent2
// node and into the qn:liveevent2 children of a project. LiveEventState: {"liveeventid":N,"paused":0|1}; nothing for an
// unknown live event.
inline constexpr const char* LiveEventStatePath = "/live/liveevent2/state";
void AppendLivePageAddress(TServiceCall& call, const TXMLNode& node);
std::optional<std::string> LiveEventState(TLocalStore& store, const std::string& liveEventId);
// A stored bid changes the project: pollers that hold an older revision get it whole.
void RaiseProjectRevision(TServiceCall& call, const std::string& internalEventId);
// Why the sample live auction refuses a bid on its lot (it must undercut the lowest bid by the
// lot's decrement); empty for other projects and for a bid it takes.
std::string LiveAuctionBidRefusal(TServiceCall& call, const std::string& eventId, const std::string& lotId,
                                  long double amount);

// ---- The supplier database (Suppliers.cpp) ----
// The directory of companies with their users as the folder and company commands left it.
TXMLNode SupplierDirectory(TServiceCall& call);
void SaveSupplierDirectory(TServiceCall& call, const TXMLNode& directory);

// ---- Surveys (Questionnaires.cpp) ----
// The signed-in user's entry (qn:permissions) on a survey: that of its record among the survey's
// attendees; nothing when it has none.
TXMLNode SurveyPermissions(TServiceCall& call, const std::string& surveyId);

// ---- What the mail module kept (Mail.cpp) ----
struct TSentMail {
  std::string RequestXml;  // the qn:sentmail record: the request's attributes and the sender
  std::string Message;     // the uploaded message as it came
};
// Every message sent, oldest first.
std::vector<TSentMail> SentMails(TLocalStore& store);
