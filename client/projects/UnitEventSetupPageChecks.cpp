/*
 * Decides whether the user may leave a page of the project wizard, by running XPath queries over
 * the project XML and comparing page state passed in by the caller. Checks that fail throw
 * EEventSetupError through Raise, while those that put a question to the user can also answer with
 * a bool or dialog result. ValidateLotsPage chains the lots-and-items checks in a fixed order; the
 * settings and attendees checks are separate entry points. Several checks also write to the
 * document as they go, so a later failure leaves earlier edits in place. Dialogs, editors and
 * permission lookups for the lots and survey steps arrive as callbacks, and
 * DefaultSurveyInvitationRights binds the survey ones to the session.
 */
#include "client/projects/UnitEventSetupPageChecks.h"

#include <charconv>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitDocumentsPrompt.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/UnitExcelBidMapper.h"
#include "client/projects/UnitLotItemProperties.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string PageChecksText(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

[[noreturn]] void Raise(const char* literal) { throw EEventSetupError(PageChecksText(literal)); }
// The arguments must match the placeholders of the literal in order and type, for example a count
// for %d and an id or name for %s.
[[noreturn]] void Raise(const char* literal, std::initializer_list<TVarRec> args) {
  throw EEventSetupError(Format(PageChecksText(literal), args));
}

// Prices are stored with "." decimals whatever the locale.
bool ParseXmlNumber(const std::string& text, double& value) {
  // Success needs the whole text consumed, so "12.5" parses, while "12,5" stops at the comma and
  // fails, as do an empty string, a leading blank and trailing characters.
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

TXMLNodeList Select(const TXMLNode& event, const std::string& xpath) {
  EnsureQnSelection(event);
  return event.SelectNodes(xpath);
}

}  // namespace

// ---- Setup page ---------------------------------------------------------------------------------

void CheckRequiredNames(const std::string& eventName, const std::string& longCompanyName,
                        const std::string& shortCompanyName) {
  // Gathers every empty field before raising, so the user sees them in one message: with the
  // project name and the short name empty, the list reads "Project name, Sponsor (short name)".
  // Only a zero-length value counts as missing; a blank passes.
  std::string missing;
  const auto add = [&missing](const char* field) { missing += (missing.empty() ? "" : ", ") + PageChecksText(field); };
  if (eventName.empty()) add(SCEventNameField);
  if (longCompanyName.empty()) add(SCLongCompanyNameField);
  if (shortCompanyName.empty()) add(SCShortCompanyNameField);
  if (!missing.empty()) Raise(SErrorNoEventOrCompanyName, {missing});
}

// ---- Lots-and-items page ------------------------------------------------------------------------

void CheckLotAndItemCount(const TXMLNode& event) {
  // The XPath union counts lots and items together. With 4,000 lots and 6,005 items the count is
  // 10,005 and the message reports an excess of 5; exactly 10,000 passes.
  const int count =
      Select(event, "qn:lotgroups/qn:lotgroup/qn:lot | qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item").Length();
  if (count > MaxLotsAndItems) Raise(SErrorTooManyLotsAndItems, {count - MaxLotsAndItems});
}

// Event types with a live event need at least one lot group that is not flagged deleted;
// EventTypeNoLiveEvent may have none.
void CheckLotGroups(const TXMLNode& event, int eventType) {
  if (eventType != EventTypeNoLiveEvent && Select(event, "qn:lotgroups/qn:lotgroup[not(@deleted)]").Empty())
    Raise(SErrorNoLotGroups);
  // A group whose lots all carry @deleted counts as empty, just like one without lots. Only the
  // first such group is named in the message.
  const TXMLNodeList empty = Select(event, "qn:lotgroups/qn:lotgroup[not(qn:lot[not(@deleted)])]");
  if (!empty.Empty()) Raise(SErrorLotMustContainLot, {GetAttribute(empty[0], "lotgroupid")});
}

// Works in two passes: lots without items first, then lots priced per unit. The first pass can
// raise, in which case the second has not yet touched any perunitpricing attribute.
void CheckLotItemsAndPerUnitPricing(const TXMLNode& event) {
  for (const TXMLNode& lot : Select(event, "qn:lotgroups/qn:lotgroup/qn:lot[not(qn:items/qn:item)]")) {
    // An empty lot is an error only when its type is unset, "1" or "2"; lots of other types may
    // stand without items.
    const std::string type = GetAttribute(lot, "lottypeid");
    if (type.empty() || type == "1" || type == "2") Raise(SErrorLotMustContainItem, {GetAttribute(lot, "lotid")});
  }
  // Called for its effect on the lot; the result is not looked at, so unequal quantities do not
  // keep the user on the page.
  for (const TXMLNode& lot : Select(event, "qn:lotgroups/qn:lotgroup/qn:lot[@perunitpricing = \"1\"]"))
    ItemsHaveEqualQuantity(lot);
}

// The same ceilingprice attribute acts as a ceiling in reverse projects and as a floor in forward
// ones, so the comparison turns round with the event type. A start of 100 with a limit of 90
// raises in a reverse project and passes in a forward one; equal prices pass in both.
void CheckStartAgainstLimitPrice(const TXMLNode& event, int eventType) {
  const bool forward = IsForwardEventType(eventType);
  for (const TXMLNode& item : Select(event, "qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item")) {
    double start = 0, limit = 0;
    // An item that lacks either price, or holds one that does not parse, has nothing to compare
    // and is skipped.
    if (!ParseXmlNumber(GetAttribute(item, "startprice"), start) ||
        !ParseXmlNumber(GetAttribute(item, "ceilingprice"), limit))
      continue;
    if (!forward && start > limit) Raise(SErrorBadCeilingPrice);
    if (forward && !(start >= limit)) Raise(SErrorBadFloorPrice);
  }
}

// Each price must be given for all items of a lot or for none. A lot with two items that have a
// startprice and a third without it raises, whereas leaving it off all three passes.
void CheckPriceColumnsComplete(const TXMLNode& event, int eventType) {
  const bool forward = IsForwardEventType(eventType);
  const struct {
    const char* Attribute;
    const char* Message;
  } columns[] = {{"startprice", SErrorInvalidStartPrice},
                 {"ceilingprice", forward ? SErrorInvalidFloorPrice : SErrorInvalidCeilingPrice},
                 {"originalprice", SErrorInvalidOriginalPrice},
                 {"qualificationprice", SErrorInvalidQualificationPrice}};
  for (const TXMLNode& lot : Select(event, "qn:lotgroups/qn:lotgroup/qn:lot")) {
    for (const auto& column : columns) {
      const std::string with = std::string("qn:items/qn:item[@") + column.Attribute + "]";
      const std::string without = std::string("qn:items/qn:item[not(@") + column.Attribute + ")]";
      // Presence of the attribute is what counts, not its value, so one item matching each path is
      // enough to prove the lot mixed.
      if (lot.SelectSingleNode(with) && lot.SelectSingleNode(without))
        Raise(column.Message, {GetAttribute(lot, "name")});
    }
  }
}

void CheckPreliminaryBidDueDate(const TXMLNode& event) {
  const std::string due = GetAttribute(event, "preliminarybidduedate");
  if (due.empty()) return;
  for (const TXMLNode& group : Select(event, "qn:lotgroups/qn:lotgroup")) {
    const std::string start = GetAttribute(group, "starttime");
    // The two times are compared as text, which matches time order only while both attributes use
    // the same fixed-width, year-first format. Equal values pass, and a group without a start time
    // is skipped here because CheckLotGroupTimes deals with it later.
    if (!start.empty() && start < due) Raise(SErrorStartTimeAfterPrelimBid);
  }
}

// In a forward project the first lot with package "true" raises whatever it contains; in other
// projects such a lot needs at least one metalot.
void CheckPackagedLots(const TXMLNode& event, int eventType) {
  const bool forward = IsForwardEventType(eventType);
  for (const TXMLNode& lot : Select(event, "qn:lotgroups/qn:lotgroup/qn:lot[@package = \"true\"]")) {
    if (forward) Raise(SErrorForwardEventPakkorLot);
    if (!lot.SelectSingleNode("qn:metalots/qn:metalot")) Raise(SErrorPackageWithNoMetaLots);
  }
}

std::vector<std::string> UnmappedExcelBidLines(const TXMLNode& event, const TXMLNode& excelBidCells) {
  // The mapper's lists hold internal ids, which are looked up again in the event to get the ids
  // and names shown to the user.
  TStringList lots, items;
  ListUnmappedLots(lots, event, excelBidCells);
  ListUnmappedItems(items, event, excelBidCells);
  std::vector<std::string> lines;
  for (int i = 0; i < lots.Count(); ++i) {
    const TXMLNode lot = event.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot[@internallotid = " +
                                                XPathStringLiteral(lots[i]) + "]");
    lines.push_back(Format(PageChecksText(SCheckExcelBidCellsLot), {GetAttribute(lot, "lotid"), GetAttribute(lot, "name")}));
  }
  for (int i = 0; i < items.Count(); ++i) {
    const TXMLNode item = event.SelectSingleNode("qn:lotgroups/qn:lotgroup/qn:lot/qn:items/qn:item[@internalitemid = " +
                                                 XPathStringLiteral(items[i]) + "]");
    // Two steps up from an item lead past its items element to the lot. An id that finds no item
    // gets a null lot instead, so ParentNode is not called on a null node.
    const TXMLNode lot = item ? item.ParentNode().ParentNode() : TXMLNode();
    lines.push_back(Format(PageChecksText(SCheckExcelBidCellsItem),
                           {GetAttribute(lot, "lotid"), GetAttribute(item, "itemid"), GetAttribute(item, "name")}));
  }
  // Ten lines stay as they are; thirteen become the first ten plus the "..." line, eleven in all.
  // As lots are listed first, items are the first to be cut.
  if (static_cast<int>(lines.size()) > MaxUnmappedLines) {
    lines.resize(MaxUnmappedLines);
    lines.push_back(PageChecksText(SUnmappedTextListMore));
  }
  return lines;
}

bool CheckExcelBidCells(const TXMLNode& event, bool excelBiddingEnabled, const std::function<TXMLNode()>& cells) {
  if (!excelBiddingEnabled) return true;
  // The callback runs only once bidding is known to be enabled. Without a callback, a null node
  // goes to the mapper in place of the map.
  const std::vector<std::string> lines = UnmappedExcelBidLines(event, cells ? cells() : TXMLNode());
  if (lines.empty()) return true;
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  // Refusal is reported as false rather than by an exception, so the caller has to test the result
  // to keep the user on the page.
  return DocumentsMessageDlg(Format(PageChecksText(SWarningCheckExcelBidCells), {joined}), TMsgDlgType::mtWarning,
                             mbOKCancel) == mrOk;
}

std::string LotGroupLabel(const TXMLNode& lotGroup) {
  const std::string name = GetAttribute(lotGroup, "name");
  // Without a name the second placeholder is filled with an empty string, so no empty brackets
  // appear.
  return Format(PageChecksText(SCLotGroupName), {GetAttribute(lotGroup, "lotgroupid"), name.empty() ? "" : "(" + name + ")"});
}

bool CheckLotGroupTimes(const TXMLNode& event, const TEditLotGroupTimes& edit,
                        const std::function<void(const TXMLNode&, const TXMLNode&)>& replaced) {
  // Event type "4" skips the time prompts and reports that nothing changed.
  if (GetAttribute(event, "eventtype") == "4") return false;
  bool changed = false;
  for (const TXMLNode& group : Select(event, "qn:lotgroups/qn:lotgroup")) {
    if (!GetAttribute(group, "starttime").empty() && !GetAttribute(group, "endtime").empty()) continue;
    const std::string label = LotGroupLabel(group);
    DocumentsMessageDlg(Format(PageChecksText(SPromptSetLotGroupTimes), {label}), TMsgDlgType::mtInformation,
                        TMsgDlgButtons{TMsgDlgBtn::mbOK});
    const std::string edited = edit ? edit(group.Xml(), event.Xml()) : std::string();
    // An empty result means Cancel, and a missing editor callback is treated the same way. Groups
    // edited earlier in the loop keep their new times, so the next attempt prompts only for those
    // still lacking one.
    if (edited.empty()) Raise(SErrorNoLotGroupTimes, {label});
    // The edited XML becomes a new element in the group's place. From here on group refers to the
    // old one, so holders of references need the callback to switch to copy.
    const TXMLNode copy = ReplaceNode(group, LoadXML(edited));
    if (replaced) replaced(group, copy);
    changed = true;
  }
  return changed;
}

// The checks that need no answer run first, so the user is not asked about Excel cells or lot
// group times while a plain error would still block the page. The publishing flag comes last and
// is reached only when everything before it has passed.
bool ValidateLotsPage(TEventSetupDocument& document, const TLotsPageCheckHooks& hooks) {
  const TXMLNode& event = document.EventXML();
  const int type = document.EventType();
  CheckLotAndItemCount(event);
  CheckLotGroups(event, type);
  CheckLotItemsAndPerUnitPricing(event);
  CheckStartAgainstLimitPrice(event, type);
  CheckPriceColumnsComplete(event, type);
  CheckPreliminaryBidDueDate(event);
  CheckPackagedLots(event, type);
  if (!CheckExcelBidCells(event, document.ExcelBiddingEnabled(), hooks.ExcelBidCells)) return false;
  CheckLotGroupTimes(event, hooks.EditLotGroupTimes, hooks.LotGroupReplaced);
  // Only an unset flag gets "1"; an existing value is kept.
  if (GetAttribute(event, "havelotspublished").empty()) SetAttribute(event, "havelotspublished", "1");
  return true;
}

// ---- Settings page ------------------------------------------------------------------------------

void CheckWexelFormulas(TEventSetupDocument& document, const TEventSettingsPageState& state) {
  const TXMLNode& event = document.EventXML();
  // The formulas window flags a stored formula it deletes with isdeleted; both flags mean gone.
  const char* formulas = "qn:wexelformulas/qn:formulas/qn:formula[not(@deleted) and not(@isdeleted = \"1\")]";
  if (state.WexelFormulasEnabled) {
    if (!Select(event, "qn:eventwexels/qn:eventwexel").Empty() &&
        DocumentsMessageDlg(PageChecksText(SWarningFormulasWithFactors), TMsgDlgType::mtWarning, mbOKCancel) == mrOk)
      document.MoveNodesToDeletions("qn:eventwexels/qn:eventwexel");
  } else if (!Select(event, formulas).Empty() &&
             DocumentsMessageDlg(PageChecksText(SWarningFormulasDisabled), TMsgDlgType::mtWarning, mbOKCancel) == mrOk) {
    for (const TXMLNode& formula : Select(event, formulas)) SetAttribute(formula, "deleted", "true");
  }
  // Runs after the dialogs so that formulas just flagged as deleted no longer match. The extra
  // predicate narrows the same path to live formulas of type "1", which are allowed only with bid
  // display index 2.
  if (state.BidDisplayIndex != 2 &&
      !Select(event, std::string(formulas) + "[@wexelformulatypeid = \"1\"]").Empty())
    Raise(SErrorItemLevelFormulasRequireRankOnly);
}

// The conflict exists only in forward projects, and only with rank index 1; the same choices pass
// in a reverse one.
void CheckOrdellaRankType(const TEventSettingsPageState& state, int eventType) {
  if (IsForwardEventType(eventType) && state.BidRankIndex == 1 && state.Ordella)
    Raise(SErrorCannotSelectOrdellaAndWinningRankType);
}

void CheckCompetitorDisplayPermission(const TEventSettingsPageState& state, bool mayShowBidderNames) {
  // Only a changed setting is tested, so a user without the permission can still pass the page
  // when bidder names were already displayed.
  if (state.CompetitorDisplayChanged && state.CompanyDisplayIndex == 0 && !mayShowBidderNames)
    Raise(SErrorCannotShowBidderNames);
}

// ---- Attendees page -----------------------------------------------------------------------------

void CheckOwner(const TXMLNode& event) {
  // No owner and two owners both fail. Once exactly one is certain, the next query tests that
  // owner; a missing isenabled attribute does not count as disabled.
  if (Select(event, "qn:attendees/qn:attendee[@isowner = \"1\"]").Length() != 1) Raise(SErrorOnlyOneEventCreator);
  if (!Select(event, "qn:attendees/qn:attendee[(@isowner = \"1\") and (@isenabled = \"0\")]").Empty())
    Raise(SErrorCreatorCannotBeDisabled);
}

void CheckMessageManager(const TXMLNode& event) {
  // Unlike the owner, a message manager is optional: zero or one passes, and attendees flagged
  // deleted are left out of this count.
  if (Select(event, "qn:attendees/qn:attendee[(@ismessagemanager = \"1\") and (not(@deleted))]").Length() > 1)
    Raise(SErrorOneMessageManager);
  if (!Select(event, "qn:attendees/qn:attendee[(@ismessagemanager = \"1\") and (@isenabled = \"0\")]").Empty())
    Raise(SErrorMessageManagerCannotBeDisabled);
}

// The view flag and user id are read once, here, while the callbacks look up permissions when they
// are called. Without a server object the user id stays empty.
TSurveyInvitationRights DefaultSurveyInvitationRights() {
  TSurveyInvitationRights rights;
  rights.AdministratorView = GAdministratorView;
  rights.CurrentUserID = GQuarnelServer ? GQuarnelServer->UserId() : std::string();
  rights.HasSubdomainPermission = [](int permission) { return HasSubdomainPermission(permission); };
  rights.UserType = [](const TXMLNode& attendee) { return GetUserPermissionUserType(attendee); };
  rights.HasPermission = [](const TXMLNode& node, int permission) { return UserHasPermission(node, permission); };
  rights.FindRole = [](const TXMLNode& attendee, const TXMLNode& granter, int userType) {
    return FindMatchingRole(GetUserNode(attendee), granter, 2, userType, true, true);
  };
  rights.DisplayName = [](const TXMLNode& attendee) { return GetUserDisplayName(attendee); };
  rights.Confirm = [](const std::string& prompt) {
    return static_cast<int>(DocumentsMessageDlg(prompt, TMsgDlgType::mtConfirmation, mbYesNoCancel));
  };
  return rights;
}

// Runs in three stages: settle whether the user may edit all surveys, ask once for the whole
// group, then write one invitation for each attendee and editable survey. The prompt's placeholder
// receives the number of ids.
int InviteToSurveys(const TXMLNode& event, const std::vector<std::string>& ids, const char* prompt, int userType,
                    const TSurveyInvitationRights& rights) {
  // An empty group answers Yes without a dialog, so the caller carries on.
  if (ids.empty()) return mrYes;
  const TXMLNode self =
      event.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(rights.CurrentUserID) + "]");
  bool mayEditAll = false;
  if (rights.AdministratorView) {
    mayEditAll = rights.HasSubdomainPermission(203);
    // In the administrator view the subdomain permission is the only way in; without it the step
    // is passed over silently and counts as Yes.
    if (!mayEditAll) return mrYes;
  } else {
    // The null test on self must come first, since the user need not be an attendee of the
    // project.
    mayEditAll = (self && rights.HasPermission(self, 703)) || rights.HasSubdomainPermission(203);
  }
  const int answer = rights.Confirm(Format(PageChecksText(prompt), {static_cast<int>(ids.size())}));
  if (answer != mrYes) return answer;
  const std::string selfId = GetAttribute(self, "eventattendeeid");
  const TXMLNodeList questionnaires = Select(event, "qn:eventpackage/qn:questionnaires/qn:questionnaire");
  for (const std::string& id : ids) {
    const TXMLNode attendee =
        event.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = " + XPathStringLiteral(id) + "]");
    if (!attendee) continue;
    for (const TXMLNode& questionnaire : questionnaires) {
      const TXMLNode entry =
          self ? questionnaire.SelectSingleNode("qn:questionnaireattendee[(@eventattendeeid = " +
                                                XPathStringLiteral(selfId) + ") and (@isenabled = 1)]")
               : TXMLNode();
      // Without the general right, a survey is open only through the user's own enabled entry in
      // it, and that entry must carry permission 902. Other surveys are skipped, not reported.
      if (!mayEditAll && !(entry && rights.HasPermission(entry, 902))) continue;
      const std::string surveyId = GetAttribute(questionnaire, "eventquestionnaireid");
      // An invitation already present for this survey is reused, so an attendee never gets a
      // second one here and only the role is overwritten.
      TXMLNode invitation = attendee.SelectSingleNode("qn:invitetoquestionnaire[@eventquestionnaireid = " +
                                                      XPathStringLiteral(surveyId) + "]");
      if (!invitation) {
        invitation = AppendElement(attendee, "qn:invitetoquestionnaire");
        SetAttribute(invitation, "eventquestionnaireid", surveyId);
      }
      // The entry serves as the granter and can be null when mayEditAll is set, so FindRole has to
      // accept a null node. A negative result means no role fits and ends the whole run.
      const int role = rights.FindRole(attendee, entry, userType);
      if (role < 0) Raise(SErrorCannotSetQuestionnaireRole, {rights.DisplayName(attendee)});
      SetAttribute(invitation, "permissionroleid", std::to_string(role));
    }
  }
  return answer;
}

bool OfferSurveyInvitations(const TXMLNode& event, const TSurveyInvitationRights& rights) {
  // Old invitations go first, including any from an earlier pass over this page, so the result
  // reflects only the answers given now.
  for (const TXMLNode& old : Select(event, "qn:attendees/qn:attendee/qn:invitetoquestionnaire")) DetachNode(old);
  if (Select(event, "qn:eventpackage/qn:questionnaires/qn:questionnaire").Empty()) return true;
  std::vector<std::string> bidders, sponsors;
  for (const TXMLNode& attendee : Select(event, "qn:attendees/qn:attendee[@new]")) {
    // Only attendees marked new are considered, and those holding permission 1204 are left out of
    // both groups.
    if (rights.HasPermission(attendee, 1204)) continue;
    const int type = rights.UserType(attendee);
    // User types other than 1 and 0 fall into neither list and receive no invitation.
    if (type == 1) bidders.push_back(GetAttribute(attendee, "eventattendeeid"));
    if (type == 0) sponsors.push_back(GetAttribute(attendee, "eventattendeeid"));
  }
  // Only Cancel keeps the user on the page, and here it also skips the sponsor prompt. No moves on
  // to the sponsors without inviting the bidders.
  if (InviteToSurveys(event, bidders, SPromptBidders, 1, rights) == mrCancel) return false;
  return InviteToSurveys(event, sponsors, SPromptSponsors, 0, rights) != mrCancel;
}
