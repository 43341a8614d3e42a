/*
 * Sends e-mail to chosen project attendees, exports attendees to a CSV file, and runs the edit of
 * one attendee from dialog to server. Sending is gated by a permission test that depends on the
 * administrator view. The edit passes XML text to a dialog supplied by the caller, merges the
 * returned attendee into the returned project in a freshly parsed document, and posts that
 * document through the session.
 */
#include "client/projects/UnitAttendeeServices.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int RecipientBcc = 2;
constexpr int ExportKindCsv = 1;
constexpr const char* AttendeeCsvSheet = "export/UserCSV.xsl";
constexpr const char* ShellTextNamespace = "TFormTarvixBrowser";

// Yields an empty node when there is no event, no server object or no attendee with the signed-in
// user's id, so callers must test the result.
TXMLNode CurrentUsersAttendee(const TXMLNode& event) {
  if (!event || !GQuarnelServer) return {};
  EnsureQnSelection(event);
  return event.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(GQuarnelServer->UserId()) +
                                "]");
}

// The administrator view is judged by the subdomain right alone; otherwise the right is read from
// the user's own attendee in this project.
bool MayEmailAttendees(const TXMLNode& event) {
  if (GAdministratorView) return HasSubdomainPermission(PermissionEmailAttendeesSubdomain);
  // Without an attendee of one's own in the project there is no right to test: refused.
  const TXMLNode own = CurrentUsersAttendee(event);
  return own && UserHasPermission(own, PermissionEmailAttendeesProject);
}

// Does not test the project itself, so callers pass a loaded one. An unknown id gives an empty
// node.
TXMLNode AttendeeById(const TXMLNode& project, const std::string& eventAttendeeId) {
  EnsureQnSelection(project);
  return project.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = " +
                                  XPathStringLiteral(eventAttendeeId) + "]");
}

}  // namespace

// ---- E-mail ---------------------------------------------------------------------------------------

bool EmailAttendees(const TXMLNode& event, int templateTypeId, const std::vector<TXMLNode>& attendees) {
  // Tested before the message is built, so a refusal raises without opening the form.
  if (!MayEmailAttendees(event))
    throw EAttendeeServiceError(Translate(EventSetupTextNamespace, SErrorCannotEmailAttendees));
  const TXMLNode email = NewEmailXML(templateTypeId, "", "", "");
  for (const TXMLNode& attendee : attendees)
    AddEmailRecipient(email, RecipientBcc, attendee.GetAttribute("eventattendeeid"), attendee.GetAttribute("email"));
  return ShowSendEmailForm(event, email, EmailTemplateAttendees);
}

std::vector<TXMLNode> ProjectInvitationRecipients(const TXMLNode& event) {
  std::vector<TXMLNode> recipients;
  if (!event) return recipients;
  for (const TXMLNode& attendee :
       SelectAttendeesByTypeAndPermissions(event, {1}, {PermissionInvitedBidder}, true, false))
    recipients.push_back(attendee);
  return recipients;
}

bool EmailProjectInvitation(const TXMLNode& event) {
  return EmailAttendees(event, EmailTemplateProjectInvitation, ProjectInvitationRecipients(event));
}

// ---- CSV export -----------------------------------------------------------------------------------

TXMLNode AttendeeExportXML(const TXMLNode& event, const std::vector<TXMLNode>& attendees) {
  // The root declares the qn prefix itself because it is parsed as a document of its own.
  const TXMLNode root = LoadXML(std::string("<qn:attendees ") + QnNamespaceDeclaration + " />");
  root.SetAttribute("eventid", event.GetAttribute("eventid"));
  for (const TXMLNode& attendee : attendees) AppendNodeCopy(attendee, root, true);
  return root;
}

bool WriteAttendeesCSV(const TXMLNode& event, const std::vector<TXMLNode>& attendees,
                       const std::function<bool(TFileDialogRequest& request)>& chooseFile) {
  const TXMLNode document = AttendeeExportXML(event, attendees);
  TFileDialogRequest request;
  request.Save = true;
  request.Title = TranslateUtilitiesText(SSaveDialogTitleExport);
  request.Filter = ExportFilter(ExportKindCsv);
  request.DefaultExt = ExportDefaultExt(ExportKindCsv);
  request.OverwritePrompt = true;
  // A missing chooser, a cancelled dialog and an empty file name all end here with false, before
  // anything is written.
  if (!chooseFile || !chooseFile(request) || request.FileName.empty()) return false;
  const TXMLNode roles = GQuarnelPermissions ? GQuarnelPermissions->GetRoles() : TXMLNode();
  TStringList lines;
  lines.SetText(ExportXmlText(document, GXslRootFolder + AttendeeCsvSheet, roles));
  lines.SaveToFile(request.FileName);
  // Comes after the save, so a file whose writing raised is not registered.
  RegisterClientWrittenFile(request.FileName);
  return true;
}

// ---- Editing one attendee -------------------------------------------------------------------------

bool EditProjectAttendee(TQuarnelServer& session, const TXMLNode& project, const std::string& eventAttendeeId,
                         const TAttendeeDialog& dialog) {
  // A missing project and an unknown id end in the same error.
  const TXMLNode attendee = project ? AttendeeById(project, eventAttendeeId) : TXMLNode();
  if (!attendee) throw EAttendeeServiceError(Translate(ShellTextNamespace, SErrorNoAttendee));
  // Called for its effect on the node, so it has to precede the Xml() call that produces the
  // dialog's text.
  GetUserNode(attendee);

  TAttendeeDialogResult result;
  if (!dialog(attendee.Xml(), project.Xml(), result)) return false;
  const TXMLNode edited = LoadXML(result.ProjectXml);
  // Looked up again because the earlier node belongs to the caller's document, while the
  // replacement must happen in the newly parsed one.
  const TXMLNode target = AttendeeById(edited, eventAttendeeId);
  if (!target) throw EAttendeeServiceError(Translate(ShellTextNamespace, SErrorNoAttendee));
  ReplaceNode(target, LoadXML(result.AttendeeXml));
  edited.SetAttribute("incrementalmodifications", "true");
  // Runs after the replacement, so exclusions marked deleted inside the edited attendee are found
  // too.
  for (const char* xpath : {"qn:attendees/qn:attendee/qn:exclude[@deleted]", "qn:eventwexels/qn:eventwexel[@deleted]",
                            "qn:eventwexels/qn:eventwexel/qn:attendeewexel[@deleted]"})
    CollectDeletions(edited, xpath);

  std::string reply;
  // True is returned only once the reply has been parsed; an exception from either call reaches
  // the caller.
  session.SendUpdate(edited.Xml(), reply);
  session.ParseReply(reply);
  return true;
}
