#pragma once
// What the forum dialogs do with the XML of a project's forum: the attachments of one question,
// the texts of the question dialogs and the list, the forum's closing time and the sets of
// attendees a forum update is sent to. The dialogs only bind controls to these.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/projects/UnitQVForum.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* ForumAttachmentsNamespace = "TFrameEventForumQuestionAttachments";
inline constexpr const char* ForumQuestionsNamespace = "TFormForumQuestions";
inline constexpr const char* EditForumQuestionNamespace = "TFormEditForumQuestion";

inline constexpr const char* SPromptRemoveAttachments =
    "_CPromptRemove|Are you sure you want to remove the selected attachment(s)?";
inline constexpr const char* SStatusUnanswered = "_CStatusArray|Unanswered";
inline constexpr const char* SStatusSubmitterOnly = "_CStatusArray|Publish to submitter only";
inline constexpr const char* SStatusAll = "_CStatusArray|Publish to all";
inline constexpr const char* SCaptionRevised = "_CCaptionRevised|Revised:";
inline constexpr const char* SCaptionAnswered = "_CCaptionAnswered|Answered:";
inline constexpr const char* SPromptDeleteQuestion = "_CPromptDeleteQuestion|Are you sure you want to delete the selected question(s)?";
inline constexpr const char* SChangesCancelWarning =
    "_CChangesCancelWarning|Closing this wizard without pressing \"Finish\" will cancel all your changes. Are you sure "
    "you want to close the wizard without saving?";
inline constexpr const char* SErrorCannotEmail =
    "_CErrorCannotEmail|You do not have permission to e-mail the attendees of this project.";
inline constexpr const char* SErrorNoAttendees =
    "_CErrorNoAttendees|There are no specified attendees with e-mail addresses.  Please try again.";
inline constexpr const char* SErrorForumQuestionNotFound =
    "_CErrorForumQuestionNotFound|The forum question was not found in this project.  Please refresh the project and "
    "try again.";

inline constexpr const char* NewForumQuestionXml =
    "<qn:forumquestion xmlns:qn=\"quarnel-node-2.2\" forumstatustype=\"1\" />";

class EForumError : public EQuarnelError {
public:
  using EQuarnelError::EQuarnelError;
};

// ---- Attachments of one question -------------------------------------------------------------

// A stand-alone copy of the question's qn:eventforumquestionattachments (appended to the question
// when missing) carrying the question's id.
std::unique_ptr<TQVForumQuestionAttachments> LoadQuestionAttachments(const TXMLNode& question);
// Every qn:eventforumquestionattachments of the question replaced by the collection's XML.
void SaveQuestionAttachments(const TXMLNode& question, TQVForumQuestionAttachments& attachments);
// The name an attachment of the file gets: the file name cut before its first "." unless the
// name starts with it.
std::string AttachmentNameOfFile(std::string_view path);
// A new attachment of the local file: owned by the signed-in user, its one revision current and
// filled from the file (an unreadable file leaves filesize empty). The file is recorded as one
// the user chose, so that it may be uploaded.
TQVForumQuestionAttachment& AddAttachmentForFile(TQVForumQuestionAttachments& attachments, const std::string& path);
// A new attachment leaves the collection; a stored one is marked deleted.
void RemoveAttachment(TQVForumQuestionAttachments& attachments, TQVForumQuestionAttachment& attachment);
// Uploads the revisions not stored yet of every attachment, deleted ones included.
void UploadAttachmentFiles(TQVForumQuestionAttachments& attachments);
// The attachments not deleted, by name without regard to case.
std::vector<TQVForumQuestionAttachment*> ShownAttachments(TQVForumQuestionAttachments& attachments);

// ---- Questions -------------------------------------------------------------------------------

// "<br />" (any case) to line breaks, and line breaks (CR LF or LF) to "<br />".
std::string ForumTextToMemo(std::string_view text);
std::string MemoToForumText(std::string_view text);
// "<br />" (any case) to blanks, as the list shows a text on one line.
std::string ForumTextToLine(std::string_view text);

// The eventattendeeid of the attendee whose userid is the root's; with ownerFallback, else the
// owner's; empty when none.
std::string CurrentAttendeeID(const TXMLNode& root, bool ownerFallback);
TXMLNode FindAttendee(const TXMLNode& root, std::string_view eventAttendeeId);
// "First Last (Company)", "First Last" or "Company" of the question's attendee.
std::string SubmittedByText(const TXMLNode& root, const TXMLNode& question);
// The status literal of the type; empty outside 1 to 3.
std::string ForumStatusLiteral(int statusType);
// forumstatustype as an integer, defaultValue when absent or not a number.
int ForumStatusType(const TXMLNode& question, int defaultValue);
// The question of the forum with that id; raises SErrorForumQuestionNotFound when there is none.
TXMLNode FindForumQuestion(const TXMLNode& root, std::string_view eventForumQuestionId);

// A new question of the submit dialog (or the edit dialog with withId: a new GUID as its id).
TXMLNode NewForumQuestion(const TXMLNode& root, bool withId, bool ownerFallback);

// The texts of a list row: ID, Question, Answer, Submitted By; the status separately.
struct TForumQuestionRow {
  std::string ID;
  std::string Question;
  std::string Answer;
  std::string SubmittedBy;
  int StatusType = 1;
};
TForumQuestionRow ForumQuestionRow(const TXMLNode& root, const TXMLNode& question);
// The order of two rows: with the flag set ID descending as integers and the other columns
// ascending by text without regard to case; with the flag clear both reversed.
int CompareForumRows(const TForumQuestionRow& a, const TForumQuestionRow& b, int column, bool flag);

// ---- The forum's closing time ----------------------------------------------------------------

// The UTC ISO text the closing time is read from: the forum's forumenddatetime, else by event
// type the root's starttime (0, 2 or none) or endtime; empty when that is absent.
std::string ForumCloseTimeText(const TXMLNode& root);
// Writes a changed closing time (local) on qn:eventforum, created when missing.
void SetForumCloseTime(const TXMLNode& root, double localDateTime);

// ---- Notifications ---------------------------------------------------------------------------

// Every attendee, enabled or not, of user type 1 holding permission 1205.
std::vector<TXMLNode> BidderRecipients(const TXMLNode& root);
std::vector<TXMLNode> AllAttendeeRecipients(const TXMLNode& root);
// Each submitter of the questions once, from a copy of the root's qn:attendees.
std::vector<TXMLNode> SubmitterRecipients(const TXMLNode& root, const std::vector<TXMLNode>& questions);
// The e-mail permission and a non-empty set, then the composer with a blind copy to each
// recipient that has an address. adminView: the subdomain's administrator view.
void NotifyAttendees(const TXMLNode& root, const std::vector<TXMLNode>& recipients, bool adminView);
// The qn:email of a notification (template type 3) to the recipients with an address.
TXMLNode NotificationEmail(const std::vector<TXMLNode>& recipients);
