/*
 * Runs a project's forum, attachment and document commands: each reads the project's XML, lets a
 * dialog or a confirmation decide, sends the result to the server and shows the outcome in the
 * navigation tree. The dialogs come from one shared set of entry points, and a command whose entry
 * point is unset returns false, just as when the user cancels. An update's reply is parsed before
 * its result reaches the tree. Publishing, downloading and the submenus refresh the project
 * package first, so that they work on its current lists.
 */
#include "client/shell/UnitForumCommands.h"

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitQuarnelNavigation.h"
#include "client/shell/UnitQuarnelWindowRoutines.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int PermissionSubmitForumQuestion = 1202;
// Either mark counts only when it reads exactly "true". Deleted questions are picked as well, so
// that a deletion is sent like an edit.
constexpr const char* ChangedQuestions = "qn:forumquestion[(@modified = \"true\") or (@deleted = \"true\")]";

// One set for the whole program, built on the first call, so it exists however early
// SetForumDialogEntryPoints runs.
TForumDialogEntryPoints& Points() {
  static TForumDialogEntryPoints points;
  return points;
}

std::string Tr(const char* literal) { return Translate(ForumCommandsNamespace, literal); }

// The forum element's attributes only, with the questions appended.
std::string ShallowForumWith(const TXMLNode& forum, const std::vector<TXMLNode>& questions) {
  // The shallow clone leaves the children behind, so only the given questions are sent. They go in
  // as copies, and the project's own XML keeps its questions.
  const TXMLNode copy = forum.CloneNode(false);
  for (const TXMLNode& question : questions) AppendNodeCopy(question, copy);
  return copy.Xml();
}

// Gives the project's element after EnsureQnSelection has run on it, which the qn: paths selected
// from it rely on.
TXMLNode ProjectXml(TNavigationNode& project) {
  const TXMLNode element = project.Element();
  EnsureQnSelection(element);
  return element;
}

}  // namespace

// Replaces the whole set. A caller that adds only some dialogs must start from
// GetForumDialogEntryPoints, change that copy and set it again, or the other entries are lost.
void SetForumDialogEntryPoints(TForumDialogEntryPoints points) { Points() = std::move(points); }
TForumDialogEntryPoints GetForumDialogEntryPoints() { return Points(); }

// Takes the first date that is present: the forum's own end, then the project's forumenddatetime,
// then the project's starttime.
double ForumEndLocalTime(const TXMLNode& project) {
  EnsureQnSelection(project);
  std::string text = GetNodeText(project, "qn:eventforum/@forumenddatetime");
  if (text.empty()) text = project.GetAttribute("forumenddatetime");
  if (text.empty()) text = project.GetAttribute("starttime");
  const TDateTime utc = ISOToDateTime(text);
  // 0 stands for "no time" and must skip the conversion: shifted by five hours it would become
  // about 0.21 or -0.21 and no longer be recognised.
  return utc == 0 ? 0 : UTCToLocalDateTime(utc);
}

// Throws instead of returning a result. A project with no date has the closing time 0, which any
// present time exceeds, so its forum counts as closed; a question at exactly the closing time
// still passes. Only user type 1 is asked for the permission, under the project's internaleventid,
// or 0 when that is not a number.
void CheckCanSubmitForumQuestion(const TXMLNode& project, double nowLocal) {
  if (nowLocal > ForumEndLocalTime(project)) throw EQuarnelError(Tr(SErrorForumClosed));
  if (GPermissionUserType == 1 &&
      !HasObjectPermission(PermissionSubmitForumQuestion, StrToIntDef(project.GetAttribute("internaleventid"), 0)))
    throw EQuarnelError(Tr(SErrorCannotSubmitForumQuestion));
}

// An empty string means there is nothing to send, and AdministerForum uses it as that test. A
// document without a qn:eventforum gives it too.
std::string ForumUpdateRequest(const TXMLNode& forumDocument) {
  EnsureQnSelection(forumDocument);
  const TXMLNode forum = forumDocument.SelectSingleNode("qn:eventforum");
  if (!forum) return {};
  std::vector<TXMLNode> changed;
  const TXMLNodeList list = forum.SelectNodes(ChangedQuestions);
  for (int i = 0; i < list.Length(); ++i) changed.push_back(list.Item(i));
  // A change to the forum itself is enough: with modified "true" and no changed question, the
  // request is the bare forum element with its attributes.
  if (changed.empty() && forum.GetAttribute("modified") != "true") return {};
  return ShallowForumWith(forum, changed);
}

// The right to submit is checked before the dialog opens, so a closed forum or a missing
// permission ends in an exception before the user types anything. The thanks appear only once the
// reply has been parsed.
bool SubmitForumQuestion(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                         const std::function<void(const std::string& text)>& inform) {
  const TXMLNode root = ProjectXml(project);
  CheckCanSubmitForumQuestion(root, Now());
  std::string question;
  if (!Points().SubmitQuestion || !Points().SubmitQuestion(root, question)) return false;
  std::string reply;
  server.SendUpdate(question, reply);
  server.ParseReply(reply, true);
  if (inform) inform(Tr(SPromptForumQuestionSubmitted));
  // The tree is refreshed only when a forum node is selected; with another selection it is left
  // alone.
  if (TNavigationNode* selected = tree.Selected(); selected && selected->Kind() == nkEventForum)
    tree.RefreshNode(selected, true, true);
  return true;
}

// The forum node is refreshed before the dialog, so that editing starts from the current
// questions, and again after the update to show what the server holds.
bool AdministerForum(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server) {
  RefreshForumNode(tree, &project, true);
  if (!Points().ForumQuestions) return false;
  std::unique_ptr<IForumQuestionsDialog> dialog = Points().ForumQuestions();
  if (!dialog->Execute(ProjectXml(project))) return false;
  // Tests for a change before the upload, so that pressing OK without an edit neither uploads nor
  // sends anything.
  if (ForumUpdateRequest(LoadXML(dialog->GetForumXML())).empty()) return false;
  dialog->UploadModifiedAttachments();
  // Built anew from the dialog and not kept from the test above, so that whatever the upload
  // changed in the forum's XML is in the request.
  const std::string request = ForumUpdateRequest(LoadXML(dialog->GetForumXML()));
  std::string reply;
  server.SendUpdate(request, reply);
  server.ParseReply(reply, true);
  RefreshForumNode(tree, &project, true);
  return true;
}

// A questionId that is no number becomes -1 and so ends in the not-found error unless a question
// has that id. The dialog gets the project and the question as text, so its edits reach the
// project's XML only through the refresh after the update.
bool EditForumQuestionById(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                           const std::string& questionId) {
  const TXMLNode root = ProjectXml(project);
  const TXMLNode forum = root.SelectSingleNode("qn:eventforum");
  // Ids reach the query only as integers; one the project lacks is a clear error.
  const TXMLNode question =
      forum ? forum.SelectSingleNode("qn:forumquestion[@eventforumquestionid = \"" +
                                     IntToStr(StrToIntDef(questionId, -1)) + "\"]")
            : TXMLNode();
  if (!question) throw EQuarnelError(Translate(ForumCommandsNamespace, "_CErrorForumQuestionNotFound|The forum question was not found in this project.  Please refresh the project and try again."));
  std::string result;
  if (!Points().EditQuestion || !Points().EditQuestion(root.Xml(), question.Xml(), result)) return false;
  const TXMLNode edited = LoadXML(result);
  // Set here whatever the dialog returned, so the question always goes out marked as changed.
  edited.SetAttribute("modified", "true");
  std::string reply;
  // Sends the forum's attributes with this one question; its other questions stay out of the
  // request.
  server.SendUpdate(ShallowForumWith(forum, {edited}), reply);
  server.ParseReply(reply);
  if (TNavigationNode* selected = tree.Selected()) tree.RefreshNode(selected, true, true);
  return true;
}

// An empty answer is ignored, so callers may pass on a reply without testing it.
void ReplaceAttachmentsNode(TQuarnelNavigationTree& tree, TNavigationNode& project, const TXMLNode& answer,
                            const std::function<void()>& showSelectedNode) {
  TNavigationNode* node = FindProjectSubNode(&project, nkAttachments);
  if (!node || !answer || !node->Element()) return;
  // The tree node must be given the element that ReplaceNode returns, since the one it held has
  // just been replaced in the project's XML. This has to come before the refresh.
  node->Data().SetXmlNode(ReplaceNode(node->Element(), answer));
  tree.RefreshNode(node, false, false);
  if (showSelectedNode) showSelectedNode();
}

// Returns false both when there is nothing to publish, after telling the user, and when the dialog
// is cancelled. The workflow element may be missing; the dialog then gets an empty node.
bool PublishProjectAttachments(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                               const std::function<void(const std::string& text)>& inform,
                               const TReplaceAttachmentsNode& replace) {
  RefreshProjectPackageNode(tree, &project);
  const TXMLNode root = ProjectXml(project);
  const TXMLNode workflow = root.SelectSingleNode("qn:eventworkflow");
  const TXMLNode attachments = root.SelectSingleNode("qn:eventpackage/qn:attachments");
  // An attachments element without a single qn:attachment counts as no attachments.
  if (!attachments || !attachments.SelectSingleNode("qn:attachment")) {
    if (inform) inform(Tr(SPromptNoAttachments));
    return false;
  }
  std::string result;
  if (!Points().PublishAttachments || !Points().PublishAttachments(attachments.Xml(), workflow, result)) return false;
  // The dialog's result is copied whole into this wrapper, which forms the request.
  const TXMLNode request = LoadXML("<qn:publishattachments xmlns:qn=\"quarnel-node-2.2\" />");
  AppendNodeCopy(LoadXML(result), request);
  std::string reply;
  server.SendUpdate(request.Xml(), reply);
  const TXMLNode answer = server.ParseReply(reply);
  if (replace && answer) replace(answer.FirstChild());
  return true;
}

// Only attachments marked selected "true" become qn:file elements; with none chosen the request
// has no files. The event id enters the XML text as an integer, so "12" stays 12 and anything that
// is no number becomes 0.
std::string ArchiveRequest(const std::string& internalEventId, const TXMLNode& attachments, int protocol) {
  const TXMLNode request = LoadXML("<qn:createarchivefile xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" +
                                   IntToStr(StrToIntDef(internalEventId, 0)) + "\"/>");
  EnsureQnSelection(attachments);
  const TXMLNodeList chosen = attachments.SelectNodes("qn:attachment[@selected = \"true\"]");
  for (int i = 0; i < chosen.Length(); ++i) {
    const TXMLNode file = request.OwnerDocument().AppendNewElement(request, "qn:file", QuarnelNodeNamespaceURI);
    // Copies just the attributes that are present: an attachment with attachmentid and filename
    // gives a qn:file with those two and no empty ones.
    for (const char* name : {"attachmentid", "fileid", "filename", "librarydocumentrevisionid"})
      if (chosen.Item(i).HasAttribute(name)) file.SetAttribute(name, chosen.Item(i).GetAttribute(name));
  }
  request.SetAttribute("protocol", IntToStr(protocol));
  return request.Xml();
}

// An empty answer, or one without a child, gives an empty string.
std::string ArchiveAddress(const TXMLNode& answer) {
  const TXMLNode address = answer ? answer.FirstChild() : TXMLNode();
  return address ? Trim(address.Text()) : std::string();
}

// The order is choose attachments, choose file, pack, download; cancelling either choice returns
// false before anything is requested. askFile must be set, while the other two callbacks may be
// empty.
bool DownloadMultipleAttachments(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                                 const std::function<bool(std::string& fileName)>& askFile,
                                 const std::function<void(const std::string& fileName)>& offerLaunch,
                                 const std::function<void(bool on)>& busyCursor) {
  RefreshProjectPackageNode(tree, &project);
  const TXMLNode root = ProjectXml(project);
  const TXMLNode attachments = root.SelectSingleNode("qn:eventpackage/qn:attachments");
  // A project without attachments still opens the dialog, with an empty list.
  const std::string listXml =
      attachments ? attachments.Xml() : std::string("<qn:attachments xmlns:qn=\"quarnel-node-2.2\"/>");
  std::string result;
  if (!Points().MultipleAttachments || !Points().MultipleAttachments(listXml, false, result)) return false;
  const std::string request = ArchiveRequest(root.GetAttribute("internaleventid"), LoadXML(result), server.EncryptionKind());
  std::string fileName;
  if (!askFile(fileName)) return false;
  // The cursor comes back on every path, before the launch question.
  struct TBusy {
    const std::function<void(bool on)>& Cursor;
    explicit TBusy(const std::function<void(bool on)>& cursor) : Cursor(cursor) {
      if (Cursor) Cursor(true);
    }
    ~TBusy() {
      if (Cursor) Cursor(false);
    }
  };
  {
    // The inner block ends the busy state before offerLaunch runs. If the request or the download
    // throws, the destructor turns the cursor back and the launch is never offered.
    TBusy busy(busyCursor);
    const TXMLNode answer = server.ParseReply(server.SendRequest(request), true);
    DownloadToFile(server, ArchiveAddress(answer), fileName);
  }
  if (offerLaunch) offerLaunch(fileName);
  return true;
}

namespace {

// Builds the items of both submenus; path is relative to the project's element and idName is the
// attribute that becomes the Tag.
std::vector<TProjectFileMenuItem> FileMenuItems(TQuarnelNavigationTree& tree, TNavigationNode& project,
                                                const char* path, const char* idName, int image,
                                                const char* emptyCaption) {
  RefreshProjectPackageNode(tree, &project);
  std::vector<TProjectFileMenuItem> items;
  // Without an element there is nothing to select from, and the menu falls through to the disabled
  // item.
  const TXMLNode root = project.Element() ? ProjectXml(project) : TXMLNode();
  if (root) {
    const TXMLNodeList nodes = root.SelectNodes(path);
    for (int i = 0; i < nodes.Length(); ++i)
      items.push_back({nodes.Item(i).GetAttribute("name"), StrToIntDef(nodes.Item(i).GetAttribute(idName), 0), image, true});
  }
  // The placeholder is disabled and has Tag 0 and no image, so the submenu is never empty.
  if (items.empty()) items.push_back({Tr(emptyCaption), 0, -1, false});
  return items;
}

// Ids reach the query only as integers.
TXMLNode FileOfItem(TNavigationNode& project, const std::string& path, const char* idName, int tag) {
  // With the tag 5 the attachment query ends in qn:attachment[@attachmentid = "5"]. A project
  // without XML gives an empty node.
  const TXMLNode root = project.Element() ? ProjectXml(project) : TXMLNode();
  return root ? root.SelectSingleNode(path + "[@" + idName + " = \"" + IntToStr(tag) + "\"]") : TXMLNode();
}

}  // namespace

std::vector<TProjectFileMenuItem> ProjectAttachmentMenuItems(TQuarnelNavigationTree& tree, TNavigationNode& project) {
  return FileMenuItems(tree, project, "qn:eventpackage/qn:attachments/qn:attachment[@isprivate = \"0\"]",
                       "attachmentid", AttachmentMenuImage, SCaptionNoAttachments);
}

std::vector<TProjectFileMenuItem> ProjectDocumentMenuItems(TQuarnelNavigationTree& tree, TNavigationNode& project) {
  return FileMenuItems(tree, project, "qn:eventpackage/qn:documents/qn:document", "eventdocumentid",
                       DocumentMenuImage, SCaptionNoDocuments);
}

// The path does not filter on isprivate as the menu's does, so an item is still found if its
// attachment became private after the menu was built.
TXMLNode ProjectAttachmentOfItem(TNavigationNode& project, int tag) {
  return FileOfItem(project, "qn:eventpackage/qn:attachments/qn:attachment", "attachmentid", tag);
}

TXMLNode ProjectDocumentOfItem(TNavigationNode& project, int tag) {
  return FileOfItem(project, "qn:eventpackage/qn:documents/qn:document", "eventdocumentid", tag);
}

// Writes the project's internaleventid into the caller's attachment node before sending. A new
// file goes through UploadAttachment; changed properties alone, or a library revision even with
// updatedfile "true", go as a plain update. Either way the reply is parsed here.
TXMLNode SaveProjectAttachment(TQuarnelServer& server, const TXMLNode& project, const TXMLNode& attachment) {
  attachment.SetAttribute("internaleventid", project.GetAttribute("internaleventid"));
  std::string reply;
  // A library document's revision is stored already: never uploaded.
  if (attachment.GetAttribute("updatedfile") == "true" && attachment.GetAttribute("librarydocumentrevisionid").empty())
    UploadAttachment(server, attachment, reply);
  else
    server.SendUpdate(attachment.Xml(), reply);
  return server.ParseReply(reply);
}

// The edited attachment is sent even if the user changed nothing before OK.
bool EditProjectAttachment(TNavigationNode& project, TQuarnelServer& server, const std::string& attachmentXml,
                           const TReplaceAttachmentsNode& replace) {
  std::string result;
  if (!Points().AttachmentProperties || !Points().AttachmentProperties(attachmentXml, result)) return false;
  const TXMLNode answer = SaveProjectAttachment(server, ProjectXml(project), LoadXML(result));
  if (replace) replace(answer);
  return true;
}

// Sends the attachments one after another, each with its own reply. Returns false when the dialog
// is cancelled or its list holds no attachment.
bool AddProjectAttachments(TNavigationNode& project, TQuarnelServer& server, IQuarnelPrompt& prompt,
                           const TReplaceAttachmentsNode& replace) {
  std::string result;
  if (!Points().UploadAttachments || !Points().UploadAttachments(result)) return false;
  const TXMLNode list = LoadXML(result);
  EnsureQnSelection(list);
  const TXMLNodeList attachments = list.SelectNodes("qn:attachment");
  prompt.ShowWait(Tr(SAttachmentsWaitCaption), "", 4, true);
  prompt.SetWaitProgressMin(0);
  prompt.SetWaitProgressMax(attachments.Length());
  // Each answer overwrites the one before, so the tree is updated once, from the list returned
  // after the last upload.
  TXMLNode last;
  try {
    for (int i = 0; i < attachments.Length(); ++i) {
      // The position counts finished files: three attachments show 0, 1 and 2 of 3.
      prompt.SetWaitProgressPosition(i);
      prompt.SetWaitText(Format(Tr(SWaitUploadingFiles), {attachments.Item(i).GetAttribute("name")}));
      last = SaveProjectAttachment(server, ProjectXml(project), attachments.Item(i));
    }
  } catch (...) {
    // The wait form must also go when an upload fails; the exception then travels on to the
    // caller.
    prompt.HideWait();
    throw;
  }
  prompt.HideWait();
  if (last && replace) replace(last);
  return static_cast<bool>(last);
}

// The request names the attachment by the project's internaleventid and its own attachmentid; the
// answer goes to replace as the new list.
bool DeleteProjectAttachment(TNavigationNode& project, TQuarnelServer& server, const TXMLNode& attachment,
                             const std::function<bool(const std::string& question)>& confirm,
                             const TReplaceAttachmentsNode& replace) {
  if (confirm && !confirm(Tr(SPromptDeleteAttachment))) return false;
  const TXMLNode request = LoadXML("<qn:deleteattachment xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("internaleventid", ProjectXml(project).GetAttribute("internaleventid"));
  request.SetAttribute("attachmentid", GetAttribute(attachment, "attachmentid"));
  std::string reply;
  server.SendUpdate(request.Xml(), reply);
  const TXMLNode answer = server.ParseReply(reply);
  if (replace) replace(answer);
  return true;
}

// Sends nothing itself: once the editor reports success, the documents node is refreshed to show
// the result.
bool EditProjectDocument(TQuarnelNavigationTree& tree, TNavigationNode& project, const std::string& documentXml,
                         const std::function<void()>& showSelectedNode) {
  if (!Points().DocumentEditor || !Points().DocumentEditor(ProjectXml(project), documentXml)) return false;
  RefreshDocumentsNode(tree, &project, showSelectedNode);
  return true;
}

// The reply is parsed but its content is not used; unlike the attachment commands, the list is
// brought up to date by refreshing the documents node.
bool DeleteProjectDocument(TQuarnelNavigationTree& tree, TNavigationNode& project, TQuarnelServer& server,
                           const TXMLNode& document,
                           const std::function<bool(const std::string& question)>& confirm,
                           const std::function<void()>& showSelectedNode) {
  if (confirm && !confirm(Tr(SPromptDeleteDocument))) return false;
  const TXMLNode request = LoadXML("<qn:deletedocument xmlns:qn=\"quarnel-node-2.2\" />");
  request.SetAttribute("eventdocumentid", GetAttribute(document, "eventdocumentid"));
  std::string reply;
  server.SendUpdate(request.Xml(), reply);
  server.ParseReply(reply);
  RefreshDocumentsNode(tree, &project, showSelectedNode);
  return true;
}
