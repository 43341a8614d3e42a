/*
 * Fills a table of callbacks that open the forum and attachment dialogs, then hands it over for
 * other code to call. Entries with an output argument share one pattern: create the form, run it,
 * return false on cancel with the output untouched, or else store the resulting XML and return
 * true. The submit and edit entries also upload attachments between closing the dialog and reading
 * its XML.
 */
#include "client/projects/ui/UnitForumEntryPoints.h"

#include "client/documents/ui/UnitFormAttachmentProperties.h"
#include "client/documents/ui/UnitFormDocumentEditor.h"
#include "client/documents/ui/UnitFormUploadAttachments.h"
#include "client/documents/ui/UnitFrameQVLibraryDocumentProperties.h"
#include "client/projects/ui/UnitFormEditForumQuestion.h"
#include "client/projects/ui/UnitFormForumQuestions.h"
#include "client/projects/ui/UnitFormMultipleAttachments.h"
#include "client/projects/ui/UnitFormPublishAttachments.h"
#include "client/projects/ui/UnitFormSubmitForumQuestion.h"
#include "client/shell/UnitForumCommands.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "platform/ui/UnitForms.h"

namespace {

// Keeps one form alive across several calls. The other entries destroy their form on return, but
// here the caller still needs it after Execute, to read the forum XML and upload modified
// attachments.
class TForumQuestionsDialog : public IForumQuestionsDialog {
public:
  TForumQuestionsDialog() : FForm(CreateForm<TFormForumQuestions>()) {}
  bool Execute(const TXMLNode& projectNode) override { return FForm->Execute(projectNode); }
  std::string GetForumXML() override { return FForm->GetForumXML(); }
  void UploadModifiedAttachments() override { FForm->UploadModifiedAttachments(); }

private:
  std::unique_ptr<TFormForumQuestions> FForm;
};

}  // namespace

void InstallForumEntryPoints() {
  TForumDialogEntryPoints points;
  points.SubmitQuestion = [](const TXMLNode& root, std::string& questionXml) {
    auto form = CreateForm<TFormSubmitForumQuestion>();
    // Only root is passed, so this entry starts a new question each time.
    if (!form->Execute(root)) return false;
    // The upload comes before the XML is read, so that the text handed back describes the
    // attachments as they are after it.
    form->UploadAttachments();
    questionXml = form->GetQuestionXML();
    return true;
  };
  points.EditQuestion = [](const std::string& projectXml, const std::string& questionXml, std::string& result) {
    auto form = CreateForm<TFormEditForumQuestion>();
    if (!form->Execute(projectXml, questionXml)) return false;
    form->UploadAttachments();
    result = form->GetQuestionXML();
    return true;
  };
  // Each call builds a new dialog, which the caller owns and which lives until the caller lets go
  // of it.
  points.ForumQuestions = [] { return std::unique_ptr<IForumQuestionsDialog>(new TForumQuestionsDialog()); };
  points.MultipleAttachments = [](const std::string& xml, bool includePrivate, std::string& result) {
    auto form = CreateForm<TFormMultipleAttachments>();
    if (!form->Execute(xml, includePrivate)) return false;
    result = form->GetAttachmentXML();
    return true;
  };
  points.PublishAttachments = [](const std::string& xml, const TXMLNode& workflow, std::string& result) {
    auto form = CreateForm<TFormPublishAttachments>();
    if (!form->Execute(xml, workflow)) return false;
    result = form->GetAttachmentXML();
    return true;
  };
  points.AttachmentProperties = [](const std::string& xml, std::string& result) {
    auto form = CreateForm<TFormAttachmentProperties>();
    if (!form->Execute(xml, false)) return false;
    result = form->GetAttachmentXML();
    return true;
  };
  points.UploadAttachments = [](std::string& result) {
    auto form = CreateForm<TFormUploadAttachments>();
    if (!form->Execute()) return false;
    result = form->GetAttachmentXML();
    return true;
  };
  points.DocumentEditor = [](const TXMLNode& projectNode, const std::string& documentXml) {
    auto form = CreateForm<TFormDocumentEditor>();
    return form->Execute(0, projectNode, documentXml, -1);
  };
  points.OpenLibraryDocument = [](const TXMLNode& element, bool view) {
    // The document is built from the serialised element, so the dialog works on a separate object
    // and not on the caller's node.
    auto document = TQVLibraryDocument::Create();
    document->SetXML(element.Xml());
    TFrameQVLibraryDocumentProperties::OpenCurrentRevision(*document, view, true);
  };
  // The table is moved from here, so an entry assigned after this line would not reach the
  // callers.
  SetForumDialogEntryPoints(std::move(points));
  // Unlike the PublishAttachments entry, which runs the dialog itself, this factory returns the
  // form unshown and leaves running it to the caller.
  SetPublishAttachmentsFormFactory([] { return std::unique_ptr<TQuarnelForm>(CreateForm<TFormPublishAttachments>()); });
}
