// The per-user selections of the navigation tree.

#include "client/shell/UnitQuarnelNavigationRules.h"

#include "client/shell/UnitQuarnelNavigation.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Hands the list over as a vector, so that the selections below can be filtered and returned as
// plain values.
std::vector<TXMLNode> ToVector(const TXMLNodeList& list) { return list.Nodes(); }

// An empty parent yields an empty vector, so SelectNodes is never called on a missing element.
std::vector<TXMLNode> Select(const TXMLNode& parent, const std::string& xpath) {
  if (parent.IsEmpty()) return {};
  return ToVector(parent.SelectNodes(xpath));
}

// Text that does not parse counts as 0, and a fraction is cut off toward zero: "2.7" gives 2.
// Surveys therefore treats an unreadable publish type like type 0.
int NumberOr0(const std::string& text) {
  Extended value = 0;
  return TryStrToFloatDot(text, value) ? static_cast<int>(value) : 0;
}

// Below a subdomain node the attendee stays empty, which also switches off the exclusion test in
// the loop. Otherwise the user must be an attendee holding 609, or holding 1203 on a project whose
// havelotspublished is "1"; failing that, no lot is returned.
std::vector<TXMLNode> Lots(const TXMLNode& lotGroups, const TNavigationRuleContext& context) {
  TXMLNode attendee;
  if (!context.InChildSubdomain) {
    const TXMLNode project = context.Project ? context.Project : lotGroups.ParentNode();
    attendee = FindUserAttendee(project, context.UserId);
    if (attendee.IsEmpty()) return {};
    const bool shown = UserHasPermission(attendee, 609) ||
                       (UserHasPermission(attendee, 1203) && project.GetAttribute("havelotspublished") == "1");
    if (!shown) return {};
    // A spectator sees the lots of the attendee it watches.
    const std::string watched = attendee.GetAttribute("spectatorattendeeid");
    // The permissions were tested on the user's own attendee; from here on the variable holds the
    // watched one, so the exclusions applied below are those of the watched attendee. If that
    // attendee is not in the project, nothing is listed.
    if (UserHasPermission(attendee, 1204) && !watched.empty()) {
      attendee = project.SelectSingleNode(
          Format("qn:attendees/qn:attendee[@eventattendeeid = %s]", {XPathStringLiteral(watched)}));
      if (attendee.IsEmpty()) return {};
    }
  }
  std::vector<TXMLNode> lots;
  for (const TXMLNode& lot : Select(lotGroups, "qn:lotgroup/qn:lot[not(@treenode)]")) {
    if (attendee) {
      // Only an exclude entry with view state "0" hides a lot: for lot 12, an entry (12, "0")
      // skips it, while an entry (12, "1") leaves it listed.
      const std::string xpath = Format("qn:exclude[(@internallotid = %s) and (@attendeeviewstate = \"%d\")]",
                                       {XPathStringLiteral(lot.GetAttribute("internallotid")), 0});
      if (attendee.SelectSingleNode(xpath)) continue;
    }
    lots.push_back(lot);
  }
  return lots;
}

// Below a subdomain node, or with 702 on the attendee, every survey without a node is returned.
// Other attendees go through their own assignments one by one, and a user who is no attendee gets
// nothing.
std::vector<TXMLNode> Surveys(const TXMLNode& questionnaires, const TNavigationRuleContext& context) {
  const TXMLNode attendee = context.InChildSubdomain ? TXMLNode() : FindUserAttendee(context.Project, context.UserId);
  if (context.InChildSubdomain || (attendee && UserHasPermission(attendee, 702)))
    return Select(questionnaires, "qn:questionnaire[not(@treenode)]");
  if (attendee.IsEmpty()) return {};
  const std::string attendeeId = attendee.GetAttribute("eventattendeeid");
  std::vector<TXMLNode> surveys;
  // Surveys that already have a node are selected too, because the loop also writes to them; the
  // treenode test comes after that write.
  for (const TXMLNode& survey : Select(questionnaires, "qn:questionnaire")) {
    const TXMLNode assignment = survey.SelectSingleNode(
        Format("qn:questionnaireattendee[(@eventattendeeid = %s)]", {XPathStringLiteral(attendeeId)}));
    if (assignment.IsEmpty()) continue;
    // Writes into the project XML: the survey element takes over the id of this user's assignment.
    // Moving the treenode test above this line would leave surveys with a node without a renewed
    // id.
    SetAttribute(survey, "eventquestionnaireattendeeid", assignment.GetAttribute("eventquestionnaireattendeeid"));
    if (survey.HasAttribute("treenode")) continue;
    const int publishType = NumberOr0(survey.GetAttribute("publishtypeid"));
    // These permissions are read from the assignment, not from the attendee. Type 2 is listed for
    // any assigned attendee, type 1 needs 902, 905 or 908, and type 0 needs 902.
    if (UserHasPermission(assignment, 902) ||
        (publishType != 0 && (UserHasPermission(assignment, 905) || UserHasPermission(assignment, 908))) ||
        publishType == 2)
      surveys.push_back(survey);
  }
  return surveys;
}

}  // namespace

// The empty user id is turned away first, since the XPath would otherwise match an attendee whose
// userid attribute is empty.
TXMLNode FindUserAttendee(const TXMLNode& project, const std::string& userId) {
  if (project.IsEmpty() || userId.empty()) return {};
  return project.SelectSingleNode(Format("qn:attendees/qn:attendee[@userid = %s]", {XPathStringLiteral(userId)}));
}

// Keep these kinds in step with the cases of SelectNavigationChildren: a kind named here without a
// case there gets an empty list.
bool HasNavigationRule(int kind) {
  switch (kind) {
    case nkLot: case nkAttendees: case nkAttendee: case nkDocuments: case nkDocument: case nkAttachments:
    case nkAttachment: case nkQuestionnaires: case nkQuestionnaire: case nkCompanyProfiles: case nkCompanyProfile:
      return true;
    default:
      return false;
  }
}

// The kind is that of the children to be made, not of the parent; which element the parent must be
// follows from the kind, such as the project for nkDocuments and the documents element for
// nkDocument.
std::vector<TXMLNode> SelectNavigationChildren(int kind, const TXMLNode& parent, const TNavigationRuleContext& context) {
  if (parent.IsEmpty()) return {};
  switch (kind) {
    case nkLot:
      return Lots(parent, context);
    case nkAttendees: {
      // A missing or unreadable event id is checked as object 0.
      if (!context.InChildSubdomain &&
          !HasObjectPermission(604, StrToIntDef(parent.GetAttribute("internaleventid"), 0)))
        return {};
      return Select(parent, "qn:attendees[not(@treenode)]");
    }
    case nkAttendee: {
      // The attendees element's parent is the project.
      const TXMLNode project = parent.ParentNode();
      std::vector<TXMLNode> attendees;
      // SelectBiddingAttendees is not told about tree nodes, so elements that already have one are
      // dropped here.
      for (const TXMLNode& attendee : SelectBiddingAttendees(project, false, false, true))
        if (!attendee.HasAttribute("treenode")) attendees.push_back(attendee);
      return attendees;
    }
    case nkDocuments:
      return Select(parent, "qn:eventpackage/qn:documents[(not(@treenode))]");
    case nkAttachments:
      return Select(parent, "qn:eventpackage/qn:attachments[(not(@treenode))]");
    case nkQuestionnaires:
      return Select(parent, "qn:eventpackage/qn:questionnaires[(not(@treenode))]");
    case nkDocument: {
      // The lowest publish type listed: 0 below a subdomain node or with 602, 1 for an attendee of
      // user type 0 without 602, and 2 for other attendees and for users who are none. A document
      // without publishtypeid is left out even at 0, because number() gives NaN and NaN >= 0 is
      // false.
      int threshold = 0;
      if (!context.InChildSubdomain) {
        const TXMLNode attendee = FindUserAttendee(context.Project, context.UserId);
        if (attendee.IsEmpty() || !UserHasPermission(attendee, 602))
          threshold = attendee.IsEmpty() || GetUserPermissionUserType(attendee) != 0 ? 2 : 1;
      }
      return Select(parent, Format("qn:document[(not(@treenode)) and (number(@publishtypeid) >= %d)]", {threshold}));
    }
    case nkAttachment: {
      const TXMLNode attendee = context.InChildSubdomain ? TXMLNode() : FindUserAttendee(context.Project, context.UserId);
      // This branch leaves out the ispublished condition, so unpublished attachments are listed
      // too; private ones stay hidden in both branches.
      if (context.InChildSubdomain || (attendee && GetUserPermissionUserType(attendee) == 0))
        return Select(parent, "qn:attachment[(@isprivate = \"0\") and (not(@treenode))]");
      return Select(parent, Format("qn:attachment[(@isprivate = \"0\") and (not(@treenode)) and (@ispublished = %s)]",
                                   {std::string("1")}));
    }
    case nkQuestionnaire:
      return Surveys(parent, context);
    case nkCompanyProfiles:
      return Select(parent, "qn:companyprofiles[(not(@treenode))]");
    case nkCompanyProfile:
      // A profile without an uptodate attribute is listed whatever its schemas; one that has the
      // attribute, with any value, needs at least one schema whose isdeleted is 0.
      return Select(parent, Format("qn:companyprofile[(not(@treenode)) and (not(@uptodate) or qn:schema[@isdeleted = %d])]",
                                   {0}));
    default:
      return {};
  }
}
