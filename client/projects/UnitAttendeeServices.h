#pragma once
// What the attendees page, the project flows and the main window do with a project's attendees
// beyond editing them on the page: e-mail them through the composer, invite the bidders, export
// them as CSV, and edit one attendee of a stored project from the navigation tree. The event is
// the project's qn:event element.

#include <functional>
#include <string>
#include <vector>

#include "client/projects/UnitEventSetupDocument.h"
#include "platform/rtl/Exceptions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;

QUARNEL_DECLARE_ERROR(EAttendeeServiceError, EQuarnelError)

inline constexpr const char* SErrorCannotEmailAttendees =
    "_CErrorCannotEmailAttendees|You do not have permission to e-mail the attendees of this project.";
inline constexpr const char* SErrorNoAttendee =
    "_CErrorNoAttendee|The specified attendee does not exist.  Please try again.";

inline constexpr int EmailTemplateAttendees = 10;
inline constexpr int EmailTemplateProjectInvitation = 2;
inline constexpr int PermissionEmailAttendeesSubdomain = 108;
inline constexpr int PermissionEmailAttendeesProject = 606;
inline constexpr int PermissionInvitedBidder = 1205;

// Opens the composer with every given attendee as a bcc recipient (none: no recipients); true
// when the mail was sent. Refuses without the right to e-mail attendees: subdomain permission
// 108 in the administrator view, else 606 in the current user's own attendee of the project.
bool EmailAttendees(const TXMLNode& event, int templateTypeId, const std::vector<TXMLNode>& attendees);

// The enabled bidder attendees holding permission 1205, in document order.
std::vector<TXMLNode> ProjectInvitationRecipients(const TXMLNode& event);
// EmailAttendees with the invitation template and ProjectInvitationRecipients.
bool EmailProjectInvitation(const TXMLNode& event);

// The export document: qn:attendees with the project's eventid and a deep copy of each attendee.
TXMLNode AttendeeExportXML(const TXMLNode& event, const std::vector<TXMLNode>& attendees);
// Asks chooseFile for a CSV file and writes the attendees to it through export/UserCSV.xsl, with
// the subdomain's roles as GPermissionsXML; false (nothing written) when no file was chosen.
bool WriteAttendeesCSV(const TXMLNode& event, const std::vector<TXMLNode>& attendees,
                       const std::function<bool(TFileDialogRequest& request)>& chooseFile);
// WriteAttendeesCSV with the program's save dialog (defined with the module's windows).
void ExportAttendeesToCSV(const TXMLNode& event, const std::vector<TXMLNode>& attendees);

// ---- Editing one attendee of a stored project ----------------------------------------------------

// The deletions an edit collects: FlagDeleted and CollectDeletions of UnitEventSetupDocument.h.

// The attendee dialog: shown on the attendee's and the project's texts; on OK the edited texts.
struct TAttendeeDialogResult {
  std::string AttendeeXml;
  std::string ProjectXml;
};
using TAttendeeDialog = std::function<bool(const std::string& attendeeXml, const std::string& projectXml,
                                           TAttendeeDialogResult& result)>;

// On the project's data as just requested: finds the attendee by id (SErrorNoAttendee when it is
// gone), fetches its user when missing, shows the dialog and sends the edited project as an
// incremental update with the removed exclusions and Wexel factors in its deletions. True when
// the update was sent; false when the dialog was cancelled.
bool EditProjectAttendee(TQuarnelServer& session, const TXMLNode& project, const std::string& eventAttendeeId,
                         const TAttendeeDialog& dialog);
