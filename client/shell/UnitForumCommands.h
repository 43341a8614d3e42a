#pragma once
// The main window's forum and project-attachment commands over the navigation model: the
// checks, the dialogs (the projects module's, through the entry points it sets at start) and
// the updates sent for their results.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TNavigationNode;
class TQuarnelNavigationTree;
class TQuarnelServer;

inline constexpr const char* ForumCommandsNamespace = "TFormTarvixBrowser";
inline constexpr const char* SErrorForumClosed =
    "_CErrorForumClosed|The forum for this project has closed.  If you need to contact the administrator, please do "
    "so by phone or e-mail.  During the live event, you may contact the administrator via the Instant Messenger if "
    "available.";
inline constexpr const char* SErrorCannotSubmitForumQuestion =
    "_CErrorCannotSubmitForumQuestion|You do not have permission to submit a question to the forum at this time.";
inline constexpr const char* SPromptForumQuestionSubmitted =
    "_CPromptForumQuestionSubmitted|Thank you!  Your question has been sent to the project administrator.";
inline constexpr const char* SPromptNoAttachments = "_CPromptNoAttachments|This project does not contain any attachments.";
inline constexpr const char* SPromptLaunchZipFile = "_CPromptLaunchFile|Would you like to launch this zip file now?";
inline constexpr const char* SShellZipFilter = "_CZipFilter|Zip files (*.zip)|*.zip";

class IForumQuestionsDialog {
public:
  virtual ~IForumQuestionsDialog() = default;
  virtual bool Execute(const TXMLNode& projectNode) = 0;
  virtual std::string GetForumXML() = 0;
  virtual void UploadModifiedAttachments() = 0;
};

// The projects module's dialogs; each runs its dialog and, on OK, hands the result on (the
// question dialogs have uploaded their attachments by then).
struct TForumDialogEntryPoints {
  std::function<bool(const TXMLNode& projectRoot, std::string& questionXml)> SubmitQuestion;
  std::function<bool(const std::string& projectXml, const std::string& questionXml, std::string& resultXml)> EditQuestion;
  std::function<std::unique_ptr<IForumQuestionsDialog>()> ForumQuestions;
  std::function<bool(const std::string& attachmentsXml, bool includePrivate, std::string& resultXml)> MultipleAttachments;
  std::function<bool(const std::string& attachmentsXml, const TXMLNode& workflow, std::string& resultXml)> PublishAttachments;
  // The documents module's attachment, upload and document editor dialogs.
  std::function<bool(const std::string& attachmentXml, std::string& resultXml)> AttachmentProperties;
  std::function<bool(std::string& attachmentsXml)> UploadAttachments;
  std::function<bool(const TXMLNode& projectNode, const std::string& documentXml)> DocumentEditor;
  // Opens the current revision of a qn:librarydocument for viewing, or saves it (view false).
  std::function<void(const TXMLNode& libraryDocument, bool view)> OpenLibraryDocument;
};
void SetForumDialogEntryPoints(TForumDialogEntryPoints points);
TForumDialogEntryPoints GetForumDialogEntryPoints();

// The forum's closing time of the project (local); 0 when it has none.
double ForumEndLocalTime(const TXMLNode& project);
// Refuses a closed forum and a bidder without permission 1202, both with their messages.
void CheckCanSubmitForumQuestion(const TXMLNode& project, double nowLocal);
// The qn:eventforum copy (attributes only) holding the changed questions of the forum document;
// empty when nothing changed.
std::string ForumUpdateRequest(const TXMLNode& forumDocument);

// The commands. Each returns true when it sent an update.
bool SubmitForumQuestion(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                         const std::function<void(const std::string& text)>& inform);
bool AdministerForum(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server);
bool EditForumQuestionById(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                           const std::string& questionId);
// The project's Attachments node takes the answer's list (its XML in the project replaced, the
// node refreshed, the selection shown again); nothing without that node.
void ReplaceAttachmentsNode(TQuarnelNavigationTree& tree, TNavigationNode& project, const TXMLNode& answer,
                            const std::function<void()>& showSelectedNode);
// The answer's attachment list replaces the project's Attachments node, when it has one.
using TReplaceAttachmentsNode = std::function<void(const TXMLNode& answer)>;
bool PublishProjectAttachments(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                               const std::function<void(const std::string& text)>& inform,
                               const TReplaceAttachmentsNode& replace);
inline constexpr const char* SAttachmentsWaitCaption = "_CWaitCaption|Please Wait";
inline constexpr const char* SWaitUploadingFiles = "_CWaitUploadingFiles|Uploading file(\"%s\")";
inline constexpr const char* SPromptDeleteAttachment = "_CPromptDeleteAttachment|Are you sure you want to delete this attachment?";
inline constexpr const char* SPromptDeleteDocument = "_CPromptDeleteDocument|Are you sure you want to delete this document?";
// confirm: asked before a deletion (nothing asked when empty).
// Sends one attachment of the project: uploaded with its file when updatedfile is "true" and it
// is not a library document's revision, else as an update. The answer's first element (the
// project's attachment list).
TXMLNode SaveProjectAttachment(TQuarnelServer& server, const TXMLNode& project, const TXMLNode& attachment);
bool EditProjectAttachment(TNavigationNode& project, TQuarnelServer& server, const std::string& attachmentXml,
                           const TReplaceAttachmentsNode& replace);
class IQuarnelPrompt;
// The wait form shows through the prompt while the attachments go up.
bool AddProjectAttachments(TNavigationNode& project, TQuarnelServer& server, IQuarnelPrompt& prompt,
                           const TReplaceAttachmentsNode& replace);
bool DeleteProjectAttachment(TNavigationNode& project, TQuarnelServer& server, const TXMLNode& attachment,
                             const std::function<bool(const std::string& question)>& confirm,
                             const TReplaceAttachmentsNode& replace);
bool EditProjectDocument(TQuarnelNavigationTree& tree, TNavigationNode& project, const std::string& documentXml,
                         const std::function<void()>& showSelectedNode);
bool DeleteProjectDocument(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                           const TXMLNode& document,
                           const std::function<bool(const std::string& question)>& confirm,
                           const std::function<void()>& showSelectedNode);
// The qn:createarchivefile request of the chosen attachments.
std::string ArchiveRequest(const std::string& internalEventId, const TXMLNode& attachments, int protocol);
// The archive's address in the service's answer: the text of the answer's first child.
std::string ArchiveAddress(const TXMLNode& answer);
// Asks for the zip file, has the service pack it and downloads it; false when cancelled.
// busyCursor(true) once the file is chosen, busyCursor(false) on every path after it.
bool DownloadMultipleAttachments(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                                 const std::function<bool(std::string& fileName)>& askFile,
                                 const std::function<void(const std::string& fileName)>& offerLaunch,
                                 const std::function<void(bool on)>& busyCursor = {});

// The items of the "Edit Project A&ttachment" and "Edit Project Documen&t" submenus, built when
// they open: the project's public attachments, or all its documents, after the package node is
// brought up to date; one disabled item when there are none.
inline constexpr const char* SCaptionNoAttachments = "_CCaptionNoAttachments|(no attachments)";
inline constexpr const char* SCaptionNoDocuments = "_CCaptionNoDocuments|(no documents)";
inline constexpr int AttachmentMenuImage = 26;
inline constexpr int DocumentMenuImage = 29;
struct TProjectFileMenuItem {
  std::string Caption;
  int Tag = 0;  // the attachment's or document's id; 0 when not a number
  int ImageIndex = -1;
  bool Enabled = true;
};
std::vector<TProjectFileMenuItem> ProjectAttachmentMenuItems(TQuarnelNavigationTree& tree, TNavigationNode& project);
std::vector<TProjectFileMenuItem> ProjectDocumentMenuItems(TQuarnelNavigationTree& tree, TNavigationNode& project);
// The attachment or document of a clicked item in the project XML; empty when it is gone.
TXMLNode ProjectAttachmentOfItem(TNavigationNode& project, int tag);
TXMLNode ProjectDocumentOfItem(TNavigationNode& project, int tag);
