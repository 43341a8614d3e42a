/*
 * Reads and edits the XML of a project's question forum for its dialogs. Attachments are loaded
 * from a question into a separate collection, changed there and written back by
 * SaveQuestionAttachments; until then the question does not show the changes. The question
 * functions look up attendees and questions under the project's root node and turn them into
 * display texts, list rows and a sort order. For notifications, one of the recipient functions
 * picks attendee nodes, and NotifyAttendees checks permission and passes them on to the e-mail
 * form.
 */
#include "client/projects/UnitForumQuestions.h"

#include <algorithm>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/documents/UnitLibraryDocumentRevisions.h"
#include "client/documents/UnitQuarnelEmailMessages.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* AttachmentsElement = "qn:eventforumquestionattachments";
// The two template types are not interchangeable: the first goes into the message built by
// NotificationEmail, the second is handed to the send form.
constexpr int NotificationTemplateType = 3;
constexpr int NotificationComposerTemplateType = 10;
constexpr int PermissionEmailSubdomain = 108;
constexpr int PermissionEmailProject = 606;
constexpr int PermissionBidderForum = 1205;

// Gives the recipient functions one result type, whatever selection the nodes came from; the
// list's order is kept.
std::vector<TXMLNode> ToVector(const TXMLNodeList& list) {
  std::vector<TXMLNode> nodes;
  for (int i = 0; i < list.Length(); ++i) nodes.push_back(list.Item(i));
  return nodes;
}

}  // namespace

// ---- Attachments of one question -------------------------------------------------------------

std::unique_ptr<TQVForumQuestionAttachments> LoadQuestionAttachments(const TXMLNode& question) {
  EnsureQnSelection(question);
  // Loading can change the question: a missing attachments element is created in it here.
  const TXMLNode element = SelectOrCreateNode(question, AttachmentsElement, QuarnelNodeNamespaceURI);
  auto attachments = TQVForumQuestionAttachments::Create();
  attachments->SetXML(element.Xml());
  // Set after the XML is read, so the id is taken from the question even when the element was only
  // just created.
  attachments->GetEventForumQuestionID().SetAsString(question.GetAttribute("eventforumquestionid"));
  return attachments;
}

void SaveQuestionAttachments(const TXMLNode& question, TQVForumQuestionAttachments& attachments) {
  EnsureQnSelection(question);
  // Removing the old elements first leaves exactly one after each save, so repeated saves do not
  // pile up copies.
  RemoveNodes(question, AttachmentsElement);
  const TXMLNode copy = LoadXML(attachments.GetXML());
  AppendNodeCopy(copy, question);
}

std::string AttachmentNameOfFile(std::string_view path) {
  const std::string name = ExtractFileName(path);
  const size_t dot = name.find('.');
  // Cuts at the first dot, not the last: "offer.v2.pdf" becomes "offer". A name without a dot
  // stays whole, and so does ".profile", which would otherwise end up empty.
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

TQVForumQuestionAttachment& AddAttachmentForFile(TQVForumQuestionAttachments& attachments, const std::string& path) {
  TQVLibraryDocumentRevisionRoutines::RecordChosenFile(path);
  TQVForumQuestionAttachment& attachment = attachments.NewAttachment();
  TQVLibraryDocument& document = attachment.GetLibraryDocument();
  // Without a server object the owner is left unset and the attachment is still created.
  if (GQuarnelServer) document.GetOwnerUserID().SetAsString(GQuarnelServer->UserId());
  document.GetName().SetAsString(AttachmentNameOfFile(path));
  TQVLibraryDocumentRevision& revision = attachment.GetRevision();
  // The path has to be in the URL before the next call, which gets nothing but the revision to
  // find the file by.
  revision.GetURL().SetAsString(path);
  TQVLibraryDocumentRevisionRoutines::FillRevisionFromFile(revision);
  revision.GetIsCurrent().SetAsBoolean(true);
  return attachment;
}

void RemoveAttachment(TQVForumQuestionAttachments& attachments, TQVForumQuestionAttachment& attachment) {
  // An attachment that was never stored can simply leave the list. A stored one has to stay there
  // with its flag so that the deletion is not lost; ShownAttachments then skips it.
  if (attachment.IsNew())
    attachments.GetList().Remove(attachment);
  else
    attachment.GetIsDeleted().SetAsBoolean(true);
}

void UploadAttachmentFiles(TQVForumQuestionAttachments& attachments) {
  TQVForumQuestionAttachmentList& list = attachments.GetList();
  for (int i = 0; i < list.Count(); ++i)
    TQVLibraryDocumentRevisionRoutines::UploadNewRevisionFiles(list.GetItem(i).GetLibraryDocument());
}

std::vector<TQVForumQuestionAttachment*> ShownAttachments(TQVForumQuestionAttachments& attachments) {
  std::vector<TQVForumQuestionAttachment*> shown;
  TQVForumQuestionAttachmentList& list = attachments.GetList();
  // The pointers refer to items of the collection, so they must not be used once an item has left
  // it.
  for (int i = 0; i < list.Count(); ++i)
    if (!list.GetItem(i).GetIsDeleted().GetAsBoolean()) shown.push_back(&list.GetItem(i));
  // The stable sort keeps list order for names that differ only in case: "b", "Plan", "plan" comes
  // out as "b", "Plan", "plan".
  std::stable_sort(shown.begin(), shown.end(), [](TQVForumQuestionAttachment* a, TQVForumQuestionAttachment* b) {
    return CompareText(a->GetLibraryDocument().GetName().GetAsString(),
                       b->GetLibraryDocument().GetName().GetAsString()) < 0;
  });
  return shown;
}

// ---- Questions -------------------------------------------------------------------------------

std::string ForumTextToMemo(std::string_view text) { return ReplaceBr(text, "\n"); }

// CR LF pairs have to be replaced before single LFs. The other way round, the LF of each pair
// would be taken first and its CR would stay behind in the text.
std::string MemoToForumText(std::string_view text) { return ReplaceWithBr(ReplaceWithBr(text, "\r\n"), "\n"); }

std::string ForumTextToLine(std::string_view text) { return ReplaceBr(text, " "); }

std::string CurrentAttendeeID(const TXMLNode& root, bool ownerFallback) {
  EnsureQnSelection(root);
  // The id goes through XPathStringLiteral so that a quote character in it cannot break the
  // expression.
  TXMLNode attendee =
      root.SelectSingleNode("qn:attendees/qn:attendee[@userid = " + XPathStringLiteral(root.GetAttribute("userid")) + "]");
  // Tried only when no attendee has the root's userid. The result can still be empty if no
  // attendee is marked as owner with exactly "1".
  if (!attendee && ownerFallback) attendee = root.SelectSingleNode("qn:attendees/qn:attendee[@isowner = \"1\"]");
  return attendee ? attendee.GetAttribute("eventattendeeid") : std::string();
}

// Gives a null node when no attendee has the id. SubmittedByText and ForumQuestionRow read the
// result through the GetAttribute helper, not through the node's own method.
TXMLNode FindAttendee(const TXMLNode& root, std::string_view eventAttendeeId) {
  EnsureQnSelection(root);
  return root.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = " + XPathStringLiteral(eventAttendeeId) + "]");
}

std::string SubmittedByText(const TXMLNode& root, const TXMLNode& question) {
  const TXMLNode attendee = FindAttendee(root, question.GetAttribute("eventattendeeid"));
  const std::string first = GetAttribute(attendee, "firstname");
  const std::string last = GetAttribute(attendee, "lastname");
  const std::string company = GetAttribute(attendee, "companyname");
  // The personal name is used only when both parts are there: a first name and a company without a
  // last name give just the company, and a single name part without a company gives empty text.
  if (!first.empty() && !last.empty() && !company.empty()) return first + " " + last + " (" + company + ")";
  if (!first.empty() && !last.empty()) return first + " " + last;
  return company;
}

// Returns the literal with its key before the bar, not a translated text; CompareForumRows sorts
// by these literals as they are.
std::string ForumStatusLiteral(int statusType) {
  switch (statusType) {
    case 1: return SStatusUnanswered;
    case 2: return SStatusSubmitterOnly;
    case 3: return SStatusAll;
    default: return {};
  }
}

int ForumStatusType(const TXMLNode& question, int defaultValue) {
  return StrToIntDef(GetAttribute(question, "forumstatustype"), defaultValue);
}

TXMLNode FindForumQuestion(const TXMLNode& root, std::string_view eventForumQuestionId) {
  EnsureQnSelection(root);
  const TXMLNode question = root.SelectSingleNode("qn:eventforum/qn:forumquestion[@eventforumquestionid = " +
                                                  XPathStringLiteral(eventForumQuestionId) + "]");
  // Throws instead of returning a null node, so callers can use the result without testing it.
  if (!question) throw EForumError(Translate(ForumQuestionsNamespace, SErrorForumQuestionNotFound));
  return question;
}

TXMLNode NewForumQuestion(const TXMLNode& root, bool withId, bool ownerFallback) {
  // The question is parsed into a document of its own and is not part of the forum yet; adding it
  // is up to the caller. Its status 1 comes from the template text.
  const TXMLNode question = LoadXML(NewForumQuestionXml);
  EnsureQnSelection(question);
  SetAttribute(question, "internaleventid", GetAttribute(root, "internaleventid"));
  if (withId) question.SetAttribute("eventforumquestionid", NewGuidString());
  // May be empty when the user is not an attendee and the owner is not accepted or not found.
  SetAttribute(question, "eventattendeeid", CurrentAttendeeID(root, ownerFallback));
  return question;
}

TForumQuestionRow ForumQuestionRow(const TXMLNode& root, const TXMLNode& question) {
  TForumQuestionRow row;
  row.ID = question.GetAttribute("questionid");
  const std::string modified = question.GetAttribute("modifiedquestion");
  // A revised text takes precedence over the original; an empty revision counts as none.
  row.Question = ForumTextToLine(modified.empty() ? question.GetAttribute("originalquestion") : modified);
  row.Answer = ForumTextToLine(question.GetAttribute("answer"));
  row.SubmittedBy = GetAttribute(FindAttendee(root, question.GetAttribute("eventattendeeid")), "companyname");
  // A missing or unreadable status is shown as 1, the same status a new question starts with.
  row.StatusType = ForumStatusType(question, 1);
  return row;
}

int CompareForumRows(const TForumQuestionRow& a, const TForumQuestionRow& b, int column, bool flag) {
  int result = 0;
  if (column == 0) {
    // IDs are compared as numbers because as text "10" would come before "9". An ID that is not a
    // number counts as 0. The signs are swapped to put the highest ID first: 10 against 9 gives
    // -1.
    const int x = StrToIntDef(a.ID, 0), y = StrToIntDef(b.ID, 0);
    result = x > y ? -1 : (x < y ? 1 : 0);
  } else {
    const std::string& x = column == 1 ? a.Question : column == 2 ? a.Answer : column == 3 ? a.SubmittedBy : a.ID;
    const std::string& y = column == 1 ? b.Question : column == 2 ? b.Answer : column == 3 ? b.SubmittedBy : b.ID;
    // The order follows the literals, not the type numbers. Their keys are equal, so the English
    // texts decide: "Publish to all" (3), "Publish to submitter only" (2), "Unanswered" (1).
    if (column == 4)
      result = CompareText(ForumStatusLiteral(a.StatusType), ForumStatusLiteral(b.StatusType));
    else
      result = CompareText(x, y);
  }
  // Negating swaps the direction and leaves equal rows equal, so the comparison stays consistent
  // for sorting.
  return flag ? result : -result;
}

// ---- The forum's closing time ----------------------------------------------------------------

std::string ForumCloseTimeText(const TXMLNode& root) {
  EnsureQnSelection(root);
  const TXMLNode forum = root.SelectSingleNode("qn:eventforum");
  // The presence of the attribute decides, not its content: one that is there but empty is
  // returned as empty text, with no fallback to the event's times.
  if (forum && forum.HasAttribute("forumenddatetime")) return forum.GetAttribute("forumenddatetime");
  const std::string type = root.GetAttribute("eventtype");
  // Type "1", for example, takes the end time. A missing type takes the start time, but one that
  // is present and empty takes the end time.
  const bool byStart = !root.HasAttribute("eventtype") || type == "0" || type == "2";
  return root.GetAttribute(byStart ? "starttime" : "endtime");
}

void SetForumCloseTime(const TXMLNode& root, double localDateTime) {
  EnsureQnSelection(root);
  const TXMLNode forum = SelectOrCreateNode(root, "qn:eventforum", QuarnelNodeNamespaceURI);
  // Both marks are set on each call, without comparing with the old time, so call this only for a
  // real change.
  forum.SetAttribute("modified", "true");
  forum.SetAttribute("modifiedendtime", "true");
  // A forum element created just above has no event id yet.
  SetAttribute(forum, "internaleventid", root.GetAttribute("internaleventid"));
  // Stored in UTC, the form ForumCloseTimeText hands back; from now on this value takes precedence
  // over the event's start and end times.
  forum.SetAttribute("forumenddatetime", DateTimeToISO(LocalToUTCDateTime(localDateTime)));
}

// ---- Notifications ---------------------------------------------------------------------------

std::vector<TXMLNode> BidderRecipients(const TXMLNode& root) {
  return ToVector(SelectAttendeesByTypeAndPermissions(root, {1}, {PermissionBidderForum}, true, true));
}

std::vector<TXMLNode> AllAttendeeRecipients(const TXMLNode& root) {
  EnsureQnSelection(root);
  // These are nodes of the root's own document, unlike those of SubmitterRecipients, so a change
  // to one changes the project.
  return ToVector(root.SelectNodes("qn:attendees/qn:attendee"));
}

std::vector<TXMLNode> SubmitterRecipients(const TXMLNode& root, const std::vector<TXMLNode>& questions) {
  EnsureQnSelection(root);
  const TXMLNode attendees = root.SelectSingleNode("qn:attendees");
  // The attendees are copied under a wrapper element so that the selection marks set below stay
  // out of the project's XML. A root without attendees gives an empty wrapper and thus an empty
  // result.
  const TXMLNode copy = LoadXML(std::string("<qn:selectedattendees xmlns:qn=\"quarnel-node-2.2\">") +
                                (attendees ? attendees.Xml() : std::string()) + "</qn:selectedattendees>");
  EnsureQnSelection(copy);
  for (const TXMLNode& question : questions) {
    const TXMLNode attendee = copy.SelectSingleNode("qn:attendees/qn:attendee[@eventattendeeid = " +
                                                    XPathStringLiteral(question.GetAttribute("eventattendeeid")) + "]");
    // Marking instead of collecting removes duplicates: three questions by one attendee mark one
    // node. The result follows the order of the attendees, not of the questions, and questions
    // whose submitter is not found are passed over.
    if (attendee) attendee.SetAttribute("isselected", "true");
  }
  return ToVector(copy.SelectNodes("qn:attendees/qn:attendee[@isselected = \"true\"]"));
}

TXMLNode NotificationEmail(const std::vector<TXMLNode>& recipients) {
  const TXMLNode email = NewEmailXML(NotificationTemplateType, "", "", "");
  for (const TXMLNode& attendee : recipients) {
    const std::string address = attendee.GetAttribute("email");
    // Attendees without an address are left out silently, so the message can have fewer recipients
    // than the vector has entries.
    if (!address.empty()) AddEmailRecipient(email, 2, attendee.GetAttribute("eventattendeeid"), address);
  }
  return email;
}

void NotifyAttendees(const TXMLNode& root, const std::vector<TXMLNode>& recipients, bool adminView) {
  // An event id that is not a number becomes 0, and the permission is then checked for event 0.
  const int eventId = StrToIntDef(GetAttribute(root, "internaleventid"), 0);
  // Permission is checked before the recipients, so a user without it gets that error even when
  // the set is empty.
  if (!HasPermission(PermissionEmailSubdomain, PermissionEmailProject, eventId, pmAccess, adminView))
    throw EForumError(Translate(ForumQuestionsNamespace, SErrorCannotEmail));
  if (recipients.empty()) throw EForumError(Translate(ForumQuestionsNamespace, SErrorNoAttendees));
  ShowSendEmailForm(root, NotificationEmail(recipients), NotificationComposerTemplateType);
}
