#pragma once
// The checks that guard leaving a page of the project wizard, over the project document and
// what the page's controls hold (no widgets). A check raises EEventSetupError with the
// translated text to keep the user on the page; the few that ask the user answer by their
// result. Nothing a check wrote before it raised is undone.

#include <functional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TEventSetupDocument;

// The required fields by the labels the setup page shows them with.
inline constexpr const char* SCEventNameField = "_CEventNameField|Project name";
inline constexpr const char* SCLongCompanyNameField = "_CLongCompanyNameField|Sponsor (long name)";
inline constexpr const char* SCShortCompanyNameField = "_CShortCompanyNameField|Sponsor (short name)";
inline constexpr const char* SErrorNoEventOrCompanyName =
    "_CErrorNoEventOrCompanyName|The following fields are required: %s.";
inline constexpr const char* SErrorTooManyLotsAndItems =
    "_CErrorTooManyLotsAndItems|You have exceeded the maximum number for lots and items by %d. A project may "
    "contain no more than 10,000 lots and items.  Please correct this error and try again.";
inline constexpr const char* SErrorNoLotGroups =
    "_CErrorNoLotGroups|The project must have at least one lot group.  Please try again.";
inline constexpr const char* SErrorLotMustContainLot =
    "_CErrorLotMustContainLot|Lot Group %s must contain at least one lot and item before continuing.";
inline constexpr const char* SErrorLotMustContainItem =
    "_CErrorLotMustContainItem|Lot %s must contain at least one item before continuing.";
inline constexpr const char* SErrorBadCeilingPrice =
    "_CErrorBadCeilingPrice|At least one item has a ceiling price less than the start price.  This would have "
    "occurred if you changed this project from forward to reverse.  Please verify each item's ceiling price before "
    "continuing.";
inline constexpr const char* SErrorBadFloorPrice =
    "_CErrorBadFloorPrice|At least one item has a floor price greater than the start price.  This would have "
    "occurred if you changed this project from reverse to forward.  Please verify each item's floor price before "
    "continuing.";
inline constexpr const char* SErrorInvalidStartPrice =
    "_CErrorInvalidStartPrice|The lot \"%s\" contains at least one item with a start price and at least one item "
    "without it.  All items in a lot must either have this price specified or not have this price specified at all.";
inline constexpr const char* SErrorInvalidCeilingPrice =
    "_CErrorInvalidCeilingPrice|The lot \"%s\" contains at least one item with a ceiling price and at least one "
    "item without it.  All items in a lot must either have this price specified or not have this price specified at "
    "all.";
inline constexpr const char* SErrorInvalidFloorPrice =
    "_CErrorInvalidFloorPrice|The lot \"%s\" contains at least one item with a floor price and at least one item "
    "without it.  All items in a lot must either have this price specified or not have this price specified at all.";
inline constexpr const char* SErrorInvalidOriginalPrice =
    "_CErrorInvalidOriginalPrice|The lot \"%s\" contains at least one item with an original price and at least one "
    "item without it.  All items in a lot must either have this price specified or not have this price specified at "
    "all.";
inline constexpr const char* SErrorInvalidQualificationPrice =
    "_CErrorInvalidQualificationPrice|The lot \"%s\" contains at least one item with a qualification price and at "
    "least one item without it.  All items in a lot must either have this price specified or not have this price "
    "specified at all.";
inline constexpr const char* SErrorStartTimeAfterPrelimBid =
    "_CErrorStartTimeAfterPrelimBid|The start time for at least one lot group occurs before the preliminary bid due "
    "date.  The preliminary bid due date must occur before or upon the start of the event.  Please adjust the lot "
    "group start times or the preliminary bid due date.";
inline constexpr const char* SErrorForwardEventPakkorLot =
    "_CErrorForwardEventPakkorLot|A forward project cannot contain Pakkor or Lumora lots.  Please remove all Pakkor "
    "and Lumora lots and try again.";
inline constexpr const char* SErrorPackageWithNoMetaLots =
    "_CErrorPackageWithNoMetaLots|At least one Pakkor or Lumora lot does not contain any packaged lots.  Please edit "
    "the Lot Properties of the lot(s) and one or more packaged lots.";
inline constexpr const char* SCheckExcelBidCellsLot = "_CCheckExcelBidCellsLot|Lot %s: %s";
inline constexpr const char* SCheckExcelBidCellsItem = "_CCheckExcelBidCellsItem|Lot %s, Item %s: %s";
inline constexpr const char* SUnmappedTextListMore = "_CUnmappedTextListMore|...";
inline constexpr const char* SWarningCheckExcelBidCells =
    "_CWarningCheckExcelBidCells|The following lots and items do not have a corresponding Excel cell:\r\n\r\n%s\r\n"
    "Without being mapped to cells, bidders cannot bid on these lots and items.  Are you sure you want to continue?";
inline constexpr const char* SCLotGroupName = "_CLotGroupName|Lot Group %s %s";
inline constexpr const char* SPromptSetLotGroupTimes =
    "_CPromptSetLotGroupTimes|The start and end times for %s have not been set. ";
inline constexpr const char* SErrorNoLotGroupTimes =
    "_CErrorNoLotGroupTimes|You have cancelled before setting the start and end times for %s. You must set these "
    "times before continuing.";
inline constexpr const char* SWarningFormulasWithFactors =
    "_CWarningFormulasWithFactors|You have enabled Wexel Formulas, but this project already contains Wexel Factors.  "
    "You cannot have both formulas and factors in the same project.  If you continue with Wexel Formulas enabled, "
    "your Wexel Factors will be deleted.  Are you sure you would like to enable Wexel Formulas?";
inline constexpr const char* SWarningFormulasDisabled =
    "_CWarningFormulasDisabled|You have disabled Wexel Formulas for this project, but this project already contains "
    "formulas.  If you continue, these formulas will be deleted.  Are you sure you would like to disable Wexel "
    "Formulas?";
inline constexpr const char* SErrorItemLevelFormulasRequireRankOnly =
    "_CErrorItemLevelFormulasRequireRankOnly|This project has item-level formulas, which require the bid display to "
    "be \"rank only\".  Please set the bid display type accordingly.";
inline constexpr const char* SErrorCannotSelectOrdellaAndWinningRankType =
    "_CErrorCannotSelectOrdellaAndWinningRankType|The Ordella option requires the bidder ranks to be displayed.  "
    "Please either turn off the Ordella option or set the Bid Rank option to show ranks.";
inline constexpr const char* SErrorCannotShowBidderNames =
    "_CErrorCannotShowBidderNames|You do not have permission to allow bidders to see the names of other bidders.  "
    "Please select a different competitor display type and try again.";
inline constexpr const char* SErrorOnlyOneEventCreator =
    "_CErrorOnlyOneEventCreator|There must be one and only one owner of this project.  Please set the owner and try "
    "again.";
inline constexpr const char* SErrorCreatorCannotBeDisabled =
    "_CErrorCreatorCannotBeDisabled|The project owner cannot be disabled.  Please enable the owner or select a "
    "different owner.";
inline constexpr const char* SErrorOneMessageManager =
    "_CErrorOneMessageManager|Multiple attendees are currently set up as the message manager.  Please select only "
    "one message manager and try again.";
inline constexpr const char* SErrorMessageManagerCannotBeDisabled =
    "_CErrorMessageManagerCannotBeDisabled|The message manager cannot be disabled.  Please enable the message "
    "manager or select a different message manager.";
inline constexpr const char* SPromptBidders =
    "_CPromptBidders|You have invited %d new bidder(s) to the project.  Would you like to invite these bidders to all "
    "survey(s) in this project that you can edit?";
inline constexpr const char* SPromptSponsors =
    "_CPromptSponsors|You have invited %d new sponsor(s) to the project.  Would you like to invite these sponsors to "
    "all survey(s) in this project that you can edit?";
inline constexpr const char* SErrorCannotSetQuestionnaireRole =
    "_CErrorCannotSetQuestionnaireRole|You cannot set any survey role for \"%s\".  Therefore, none of the attendees "
    "will be granted a survey role at this time. You may set their roles directly in the Survey Properties for each "
    "survey.";

inline constexpr int MaxLotsAndItems = 10000;
inline constexpr int MaxUnmappedLines = 10;

// ---- Setup page ---------------------------------------------------------------------------------
void CheckRequiredNames(const std::string& eventName, const std::string& longCompanyName,
                        const std::string& shortCompanyName);

// ---- Lots-and-items page ------------------------------------------------------------------------
void CheckLotAndItemCount(const TXMLNode& event);
void CheckLotGroups(const TXMLNode& event, int eventType);
// Also clears perunitpricing of lots whose items differ in quantity.
void CheckLotItemsAndPerUnitPricing(const TXMLNode& event);
void CheckStartAgainstLimitPrice(const TXMLNode& event, int eventType);
void CheckPriceColumnsComplete(const TXMLNode& event, int eventType);
void CheckPreliminaryBidDueDate(const TXMLNode& event);
void CheckPackagedLots(const TXMLNode& event, int eventType);
// The warning's lines for the lots and items the map leaves out: lots first, at most ten lines
// and then "...".
std::vector<std::string> UnmappedExcelBidLines(const TXMLNode& event, const TXMLNode& excelBidCells);
// True when spreadsheet bidding is off, everything is mapped, or the user goes on at the warning.
// cells gives the project's map (asked only when bidding is on).
bool CheckExcelBidCells(const TXMLNode& event, bool excelBiddingEnabled, const std::function<TXMLNode()>& cells);
// The label of a lot group in the time prompts: "Lot Group 3 (Steel)".
std::string LotGroupLabel(const TXMLNode& lotGroup);
// Opens the lot group properties on the group's XML; the new group XML, or empty on Cancel.
using TEditLotGroupTimes = std::function<std::string(const std::string& groupXml, const std::string& eventXml)>;
// For every group in document order that lacks a start or end time (not for projects without a
// live event): asks, edits and puts the edited element in place. replaced is told of each
// (old, new) element so that the page can rebind its tree; returns whether anything changed.
bool CheckLotGroupTimes(const TXMLNode& event, const TEditLotGroupTimes& edit,
                        const std::function<void(const TXMLNode& oldGroup, const TXMLNode& newGroup)>& replaced = {});

// The lots page's checks in their order, then havelotspublished when unset; false when the user
// refused at the map warning.
struct TLotsPageCheckHooks {
  std::function<TXMLNode()> ExcelBidCells;
  TEditLotGroupTimes EditLotGroupTimes;
  std::function<void(const TXMLNode& oldGroup, const TXMLNode& newGroup)> LotGroupReplaced;
};
bool ValidateLotsPage(TEventSetupDocument& document, const TLotsPageCheckHooks& hooks);

// ---- Settings page ------------------------------------------------------------------------------
struct TEventSettingsPageState {
  bool WexelFormulasEnabled = false;
  int BidDisplayIndex = 0;          // 2: "Do not show any bid values"
  int BidRankIndex = 0;             // 1: only winning or not winning
  bool Ordella = false;
  bool CompetitorDisplayChanged = false;
  int CompanyDisplayIndex = -1;     // 0: bidder names
};
void CheckWexelFormulas(TEventSetupDocument& document, const TEventSettingsPageState& state);
void CheckOrdellaRankType(const TEventSettingsPageState& state, int eventType);
void CheckCompetitorDisplayPermission(const TEventSettingsPageState& state, bool mayShowBidderNames);

// ---- Attendees page -----------------------------------------------------------------------------
void CheckOwner(const TXMLNode& event);
void CheckMessageManager(const TXMLNode& event);

// What the survey invitations need of the rights; DefaultSurveyInvitationRights fills it from
// the session and the subdomain's permissions.
struct TSurveyInvitationRights {
  bool AdministratorView = false;
  std::string CurrentUserID;
  std::function<bool(int permission)> HasSubdomainPermission;
  std::function<int(const TXMLNode& attendee)> UserType;
  std::function<bool(const TXMLNode& node, int permission)> HasPermission;
  // The role id for the attendee's user under the granter, -1 when none.
  std::function<int(const TXMLNode& attendee, const TXMLNode& granter, int userType)> FindRole;
  std::function<std::string(const TXMLNode& attendee)> DisplayName;
  // Yes, No or Cancel.
  std::function<int(const std::string& prompt)> Confirm;
};
TSurveyInvitationRights DefaultSurveyInvitationRights();

// Writes invitations for the ids to the surveys the user may edit; the dialog result (6 when it
// asked nothing).
int InviteToSurveys(const TXMLNode& event, const std::vector<std::string>& ids, const char* prompt, int userType,
                    const TSurveyInvitationRights& rights);
// False keeps the user on the attendees page.
bool OfferSurveyInvitations(const TXMLNode& event, const TSurveyInvitationRights& rights);
