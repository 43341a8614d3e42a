// The document editor and the document properties dialog against the stand-in's sample
// documents: opening, the outline, the preview, saving and reloading, a new document made from a
// template, templates, publishing and unpublishing, foreign and lost locks, closing, the published
// state and the properties dialog's checks. QUARNEL_SCREENSHOT_DIR set: both windows are grabbed.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdlib>
#include <filesystem>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "client/documents/ui/UnitFormDocumentEditor.h"
#include "client/documents/ui/UnitFormDocumentProperties.h"
#include "client/documents/ui/UnitFormFindReplace.h"
#include "client/documents/ui/UnitFormQuarnelHTMLEditor.h"
#include "client/shell/ui/UnitFormSpelling.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tests/TestPaths.h"

namespace {

// The extra x namespace is declared but not used; the opening test checks that it does not reach
// the editor's copy of the project.
constexpr const char* Project =
    "<qn:event xmlns:qn=\"quarnel-node-2.2\" xmlns:x=\"urn:other\" internaleventid=\"101\" eventid=\"P-101\" "
    "name=\"Steel tender\"><qn:lotgroups/></qn:event>";

// Runs the real editor against a local service, with the browser, the template picker and the lock
// question replaced. Prompts are scripted with Prompt.Expect... before the step that shows them,
// because the handlers run inside that step.
class DocumentEditor : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    GDebugXml = true;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    GXslDefinitions = LoadXMLFile(SourceDir() + "/data/xsl.ini");
    // Gives XPath searches on the definitions document the qnxsl prefix, which they need to
    // address its elements.
    SetDocumentSelectionNamespaces(GXslDefinitions.OwnerDocument(), "xmlns:qnxsl=\"quarnel-2.2-xsl\"");
    Service = StartTestService(false);
    SetDocumentEditorBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    // Notes the mode the picker was opened in and answers with Picked; an empty Picked stands for
    // a cancelled choice. The lambda holds this, so TearDown must take it out again before the
    // fixture goes.
    SetDocumentTemplatePicker([this](bool saveMode) {
      PickedSaveMode.push_back(saveMode);
      return Picked;
    });
    // A plain pointer to a member of the fixture, set back to nullptr in TearDown so that it does
    // not dangle into the next test.
    SetQuarnelUserLockUI(&LockUI);
    SignIn("tester");
  }
  void TearDown() override {
    // The editor goes first, while the hooks and the server connection it works with are still
    // there. The globals follow, and the base class comes last.
    Editor.reset();
    SetQuarnelUserLockUI(nullptr);
    SetDocumentTemplatePicker({});
    SetDocumentEditorBrowserFactory({});
    GQuarnelServer.reset();
    GXslDefinitions = TXMLNode();
    TConnectionWorldOf<UiTest>::TearDown();
  }
  // Replaces the global connection with a new one. The user "tester" is id 42, and any other name
  // signs in as id 43, the id that holds the foreign lock in the lost-lock test.
  void SignIn(const std::string& user) {
    GQuarnelServer = std::make_unique<TQuarnelServer>("document-test");
    GQuarnelServer->SetUI(&UI);
    const std::string id = user == "tester" ? "42" : "43";
    GQuarnelServer->LoadConnection(LoadDataXml(ConnectionXml(
        *Service, " userid=\"" + id + "\" subdomain=\"sample\"", user, user == "tester" ? "secret" : user)));
  }
  // Mode 0 opens a document within the project, and the template tests use mode 1, which gets no
  // project. Scripted dialogs must be queued before this call, as opening may show them. A second
  // call destroys the previous editor, so references from the first are then invalid. The check is
  // an EXPECT because an ASSERT cannot be used in a function that returns a value.
  TFormDocumentEditor& Open(const std::string& documentXml, int templateId = -1, int mode = 0) {
    Editor = CreateForm<TFormDocumentEditor>();
    EXPECT_TRUE(Editor->Open(mode, mode == 0 ? LoadXML(Project) : TXMLNode(), documentXml, templateId));
    Editor->Show();
    Editor->UpdateActions();
    return *Editor;
  }
  // Hands over nothing but the id; name, template and content have to come from the service.
  TFormDocumentEditor& OpenDocument(const std::string& id) {
    return Open("<qn:document xmlns:qn=\"quarnel-node-2.2\" eventdocumentid=\"" + id + "\"/>");
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (TOutlineNode* node : Editor->Content().Nodes()) captions.push_back(node->Caption);
    return captions;
  }
  // Looks by title and not by caption, since captions carry numbers that shift when parts are
  // added or excluded. An unknown title is recorded as a failure and gives nullptr, so a mistyped
  // title shows up by name.
  TOutlineNode* Node(const std::string& title) const {
    for (TOutlineNode* node : Editor->Content().Nodes())
      if (node->Element.GetAttribute("title") == title) return node;
    ADD_FAILURE() << "no node " << title;
    return nullptr;
  }
  void Select(const std::string& title) {
    Editor->SelectOutlineNode(Node(title));
    Editor->UpdateActions();
  }
  // Reads the service's own store and not the editor, so it shows what was really saved. A
  // document that is not there gives an empty node.
  TXMLNode StoredDocument(const std::string& id) {
    const std::optional<std::string> xml = Service->Store().ObjectXml({"qn:document", id});
    return xml ? LoadXML(*xml) : TXMLNode();
  }
  // Content is kept apart from the object's attributes, in a file such as content-document-1.xml.
  // A missing file gives an empty string, so checks that look for some text in it fail as they
  // should.
  std::string StoredContent(const std::string& kind, const std::string& id) {
    return Service->Store().File("content-" + kind + "-" + id + ".xml").value_or("");
  }
  // With contains left empty each request of that root name counts, because searching for an empty
  // string succeeds at position 0.
  int CountRequests(const std::string& rootName, const std::string& contains = {}) const {
    int count = 0;
    for (const TLocalServiceRequest& request : Service->Requests())
      if (request.RootName == rootName && request.RequestXml.find(contains) != std::string::npos) ++count;
    return count;
  }
  std::vector<TLocalServiceRequest> Uploads() const {
    std::vector<TLocalServiceRequest> uploads;
    for (const TLocalServiceRequest& request : Service->Requests())
      if (!request.UploadFileName.empty()) uploads.push_back(request);
    return uploads;
  }
  // Without the environment variable this does nothing, so ordinary runs write no pictures.
  void Grab(QWidget* widget, const std::string& name) {
    const char* folder = std::getenv("QUARNEL_SCREENSHOT_DIR");
    if (!folder) return;
    widget->grab().save(QString::fromStdString(std::string(folder) + "/" + name));
  }

  // Declared before Editor, so that even without TearDown the editor would be destroyed first.
  std::unique_ptr<TLocalService> Service;
  std::unique_ptr<TFormDocumentEditor> Editor;
  TScriptedQuarnelUserLockUI LockUI;
  std::string Picked;
  std::vector<bool> PickedSaveMode;
};

TEST_F(DocumentEditor, OpensTheSampleDocumentWithItsOutlineAndPreview) {
  TFormDocumentEditor& editor = OpenDocument("1");
  EXPECT_EQ(editor.Caption(), "Document Editor - Internal");
  // Excluded parts show "---" and use up no number, and neither does the page break: Contacts
  // after it is still 1.3.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Internal", "1.0. Introduction", "1.1. Purpose", "1.2. Schedule",
                                                  "(page break)", "1.3. Contacts", "2.0. Commercial terms",
                                                  "2.1. Pricing", "2.2. Payment", "--- Appendix", "--- Glossary"}));
  EXPECT_EQ(editor.TemplateID(), 1);
  ASSERT_TRUE(editor.TemplateElement());
  EXPECT_FALSE(editor.TemplateElement().HasAttribute("templatexml")) << "the template without its content";
  EXPECT_FALSE(editor.DocumentElement().HasAttribute("templatexml"));
  EXPECT_EQ(editor.ProjectCopy().GetAttribute("name"), "Steel tender");
  // Searches the whole copy's XML for the namespace that Project declares.
  EXPECT_EQ(editor.ProjectCopy().Xml().find("urn:other"), std::string::npos) << "namespace declarations stay behind";
  EXPECT_EQ(editor.Lock().ApplicationID(), 1);
  EXPECT_TRUE(editor.ActionSaveDocument->Enabled());
  EXPECT_FALSE(editor.ActionExportToWord->Enabled()) << "only on the Preview tab";

  // Design tab: a section as the outline style sheet shows it, a chapter through the document's own
  // style sheet.
  Select("Pricing");
  // Called by hand so that the browser holds the page of the new selection before it is read.
  editor.RefreshView();
  EXPECT_NE(editor.Browser()->GetBodyHTML().find("Quote unit prices"), std::string::npos);
  Select("Introduction");
  editor.RefreshView();
  const std::string chapter = editor.Browser()->GetBodyHTML();
  EXPECT_NE(chapter.find("Contacts"), std::string::npos) << chapter;
  EXPECT_EQ(chapter.find("Pricing"), std::string::npos) << "only the selected chapter";
  // Preview: the whole document with its cover page and fields, without the excluded chapter.
  editor.TabControl->setCurrentIndex(1);
  editor.UpdateActions();
  EXPECT_TRUE(editor.ActionExportToWord->Enabled());
  const std::string preview = editor.Browser()->GetBodyHTML();
  EXPECT_NE(preview.find("Steel tender (P-101)"), std::string::npos) << preview;
  EXPECT_NE(preview.find("REQUEST FOR QUOTATION"), std::string::npos);
  EXPECT_NE(preview.find("id=\"selected\""), std::string::npos) << "the selected section is marked";
  EXPECT_EQ(preview.find("Glossary"), std::string::npos);
  Grab(&editor, "document-editor.png");
}

TEST_F(DocumentEditor, OutlineCommandsFollowTheSelection) {
  TFormDocumentEditor& editor = OpenDocument("1");
  // Introduction is the first chapter, so it cannot move up and takes no page break. Purpose is
  // the first section of the first chapter and cannot move up either. Payment may move down
  // although it is last in its chapter, because another chapter follows; Glossary is the very last
  // part and may not.
  const struct {
    const char* Selected;  // nullptr: the root
    bool Section, PageBreak, MoveUp, MoveDown, Rename, Delete;
  } cases[] = {
      {nullptr, false, false, false, false, false, false},
      {"Introduction", true, false, false, true, true, true},
      {"Purpose", true, true, false, true, true, true},
      {"Payment", true, true, true, true, true, true},
      {"Glossary", true, true, true, false, true, true},
  };
  for (const auto& c : cases) {
    if (c.Selected)
      Select(c.Selected);
    else {
      editor.SelectOutlineNode(editor.Content().RootNode());
      editor.UpdateActions();
    }
    const std::string at = c.Selected ? c.Selected : "(root)";
    EXPECT_EQ(editor.ActionCreateSection->Enabled(), c.Section) << at;
    EXPECT_EQ(editor.ActionInsertPageBreak->Enabled(), c.PageBreak) << at;
    EXPECT_EQ(editor.ActionMoveUp->Enabled(), c.MoveUp) << at;
    EXPECT_EQ(editor.ActionMoveDown->Enabled(), c.MoveDown) << at;
    EXPECT_EQ(editor.ActionRename->Enabled(), c.Rename) << at;
    EXPECT_EQ(editor.ActionDelete->Enabled(), c.Delete) << at;
    // Both columns are true only for sections: a chapter allows a new section but no page break,
    // and the root allows neither. So the expression says that only a section's text can be
    // edited.
    EXPECT_EQ(editor.ActionEditSection->Enabled(), c.Section && c.PageBreak) << at;
  }
  Select("Introduction");
  EXPECT_FALSE(editor.ActionInsertPageBreak->Hint().empty()) << "says why";
}

TEST_F(DocumentEditor, SavedChangesComeBackOnReload) {
  TFormDocumentEditor& editor = OpenDocument("1");
  Select("Payment");
  // With Payment selected the new chapter goes in before the chapter that holds it: Delivery
  // becomes 2.0 and Commercial terms moves to 3.0.
  Prompt.ExpectInputQuery("Enter the title:", true, "Delivery");
  editor.ActionCreateChapter->Execute();
  Select("Purpose");
  // Toggling excludes the section. After reloading it shows as "--- Purpose" and its number 1.1
  // passes to Schedule.
  editor.ToggleCheck(Node("Purpose"));
  EXPECT_TRUE(editor.Modified());
  // Renaming onto the title of a section in another chapter is refused.
  Select("Contacts");
  Prompt.ExpectInputQuery("Enter the title:", true, "Payment");
  EXPECT_THROW(editor.ActionRename->Execute(), EQuarnelError);
  ASSERT_TRUE(editor.SaveDocument());
  EXPECT_FALSE(editor.Modified());
  EXPECT_TRUE(editor.Saved());
  EXPECT_NE(StoredContent("document", "1").find("title=\"Delivery\""), std::string::npos);

  // Dropping the editor and opening anew makes the captions below come from the service and not
  // from memory.
  Editor.reset();
  OpenDocument("1");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Internal", "1.0. Introduction", "--- Purpose", "1.1. Schedule",
                                                  "(page break)", "1.2. Contacts", "2.0. Delivery",
                                                  "3.0. Commercial terms", "3.1. Pricing", "3.2. Payment",
                                                  "--- Appendix", "--- Glossary"}));
}

TEST_F(DocumentEditor, ANewDocumentIsMadeFromTheChosenTemplate) {
  // The template is found through the current revision: its applicationid 1 is the
  // eventdocumenttemplateid that the stored document carries in the end.
  Picked =
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"Standard RFQ\"><qn:librarydocumentrevisions>"
      "<qn:librarydocumentrevision iscurrent=\"1\" applicationid=\"1\"/></qn:librarydocumentrevisions></qn:librarydocument>";
  // The handler runs while Open is still working, which is why it is queued before. It returns
  // mrNone because ActionFinish has already given the dialog its result.
  Prompt.ExpectModal("TFormDocumentProperties", [this](IModalForm& form) {
    auto& dialog = dynamic_cast<TFormDocumentProperties&>(form);
    EXPECT_EQ(dialog.EditTitle->text().toStdString(), "REQUEST FOR QUOTATION");
    // The enabled state is worked out only in Update, so it is called before each look at Enabled.
    dialog.ActionFinish->Update();
    EXPECT_FALSE(dialog.ActionFinish->Enabled()) << "no template, no name";
    dialog.ButtonTemplateNameClick();
    EXPECT_EQ(dialog.EditTemplateName->text().toStdString(), "Standard RFQ");
    dialog.EditName->setText("Round 2");
    dialog.MemoDescription->setPlainText("first\nsecond");
    dialog.ActionFinish->Update();
    EXPECT_TRUE(dialog.ActionFinish->Enabled());
    dialog.ActionFinish->Execute();
    return mrNone;
  });
  TFormDocumentEditor& editor = Open("");
  // The picker was opened once, and for choosing, not for saving.
  EXPECT_EQ(PickedSaveMode, std::vector<bool>{false});
  EXPECT_EQ(editor.Caption(), "Document Editor - Round 2");
  EXPECT_EQ(Captions().size(), 11u) << "the template's content";
  EXPECT_EQ(editor.Lock().ApplicationID(), NoLockApplicationID) << "nothing to lock before the first save";
  ASSERT_TRUE(editor.SaveDocument());
  const std::string id = editor.DocumentElement().GetAttribute("eventdocumentid");
  ASSERT_FALSE(id.empty());
  // The id is given by the service at the first save, so the lock can be taken only then, under
  // that new number.
  EXPECT_EQ(editor.Lock().ApplicationID(), std::stoi(id)) << "bound and taken after the first save";
  EXPECT_TRUE(editor.Lock().Locked());
  const TXMLNode stored = StoredDocument(id);
  EXPECT_EQ(stored.GetAttribute("internaleventid"), "101");
  // The two lines typed in the dialog are stored with a br tag in place of the line break.
  EXPECT_EQ(stored.GetAttribute("description"), "first<br />second");
  EXPECT_EQ(stored.GetAttribute("eventdocumenttemplateid"), "1");
  // Fails only when the document is still flagged newtemplate and has no stored content; either
  // one alone is accepted.
  EXPECT_FALSE(stored.HasAttribute("newtemplate") && stored.GetAttribute("newtemplate") == "true" &&
               StoredContent("document", id).empty());
  EXPECT_NE(StoredContent("document", id).find("Commercial terms"), std::string::npos);
}

TEST_F(DocumentEditor, CancelledPropertiesShowNoWindow) {
  Prompt.ExpectModal("TFormDocumentProperties", [](IModalForm&) { return mrCancel; });
  Editor = CreateForm<TFormDocumentEditor>();
  // Cancelling the dialog makes Open return false, which a caller must check before showing the
  // form.
  EXPECT_FALSE(Editor->Open(0, LoadXML(Project), "", -1));
}

TEST_F(DocumentEditor, PublishingSendsTheAsciiPageAndUnpublishingNoFile) {
  TFormDocumentEditor& editor = OpenDocument("1");
  Select("Purpose");
  Prompt.ExpectMessage("being published");
  editor.ActionSubmitForApproval->Execute();
  Prompt.ExpectMessage("being published");
  editor.ActionSubmitForApproval->Execute();
  // Two publish requests and two uploads, since each publication sends its page anew.
  EXPECT_EQ(CountRequests("update", "qn:publishdocument"), 2) << "state 1 may be published again";
  // The trailing space keeps longer element names that begin the same way out of the count.
  EXPECT_EQ(CountRequests("update", "<qn:document "), 0) << "nothing unsaved, nothing saved";
  const std::vector<TLocalServiceRequest> uploads = Uploads();
  ASSERT_EQ(uploads.size(), 2u);
  // The stored document names the file it was published as; the page is read back under that name
  // from the service's files.
  const std::string published = Service->Store().File(LoadXML(StoredDocument("1").Xml()).GetAttribute("publishedfile")).value_or("");
  EXPECT_NE(published.find("Steel tender (P-101)"), std::string::npos);
  EXPECT_EQ(published.find("<meta"), std::string::npos);
  EXPECT_EQ(published.find("id=\"selected\""), std::string::npos) << "no preview marks";
  // The cast matters: where char is signed, a byte above 0x7F is negative and would pass the
  // comparison.
  for (char c : published) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "pure ASCII";
  EXPECT_NE(published.find("&#160;"), std::string::npos) << "the no-break space as a reference";
  EXPECT_EQ(StoredDocument("1").GetAttribute("filename"), "rfq.html");
  EXPECT_EQ(editor.PublishState(), 1);
  EXPECT_TRUE(editor.ActionUnpublish->Enabled());

  // A modified document asks first; Cancel publishes nothing.
  editor.ToggleCheck(Node("Purpose"));
  // Cancel leaves the document modified, so the final publication below has to ask about saving
  // again.
  Prompt.ExpectMessageDlg("You must save your changes before publishing", mrCancel);
  editor.ActionSubmitForApproval->Execute();
  EXPECT_EQ(CountRequests("update", "qn:publishdocument"), 2);
  // Final publication asks, saves and locks the editing.
  Prompt.ExpectMessageDlg("Are you sure you want to publish it?", mrOk);
  Prompt.ExpectMessageDlg("You must save your changes before publishing", mrOk);
  Prompt.ExpectMessage("being published");
  editor.ActionFinalPublish->Execute();
  // This is the first save of the document in the test, made by the final publication itself.
  EXPECT_EQ(CountRequests("update", "<qn:document "), 1);
  EXPECT_EQ(StoredDocument("1").GetAttribute("publishtypeid"), "2");
  editor.UpdateActions();
  EXPECT_FALSE(editor.ActionCreateChapter->Enabled());
  EXPECT_FALSE(editor.ActionFinalPublish->Enabled());
  // Called past the disabled action on purpose: after final publication the method itself must
  // refuse, not only the button.
  EXPECT_THROW(editor.ActionEditSectionExecute(), EQuarnelError);
  EXPECT_THROW(editor.ToggleCheck(Node("Schedule")), EQuarnelError);

  editor.ActionUnpublish->Execute();
  EXPECT_EQ(editor.PublishState(), 0);
  EXPECT_EQ(StoredDocument("1").GetAttribute("publishtypeid"), "0");
  // Two uploads from the first publications and one from the final one; unpublishing adds none.
  EXPECT_EQ(Uploads().size(), 3u) << "unpublishing sends no file";
  EXPECT_TRUE(editor.Saved());
  // Every published file and its folder are gone.
  for (const auto& entry : std::filesystem::directory_iterator(GetTempFolder()))
    EXPECT_EQ(entry.path().filename().string().rfind("publish-", 0), std::string::npos) << entry.path();
}

TEST_F(DocumentEditor, AnotherUsersLockOpensReadOnly) {
  // Has to be set before the document is opened, since the question about the other user's lock is
  // asked while opening.
  LockUI.Answers = {lcReadOnly};
  TFormDocumentEditor& editor = OpenDocument("2");
  EXPECT_TRUE(editor.ReadOnly());
  EXPECT_FALSE(editor.ActionSaveDocument->Enabled());
  EXPECT_TRUE(editor.ActionCreateChapter->Enabled()) << "everything else as usual";
}

TEST_F(DocumentEditor, ALostLockSendsNothingAndClosingStillCloses) {
  TFormDocumentEditor& editor = OpenDocument("1");
  // Takes the lock over directly in the store for user 43, so the editor learns of it only when it
  // next asks.
  Service->Store().Lock("force", ultDocument, "1", "elsewhere", "43");
  editor.ToggleCheck(Node("Purpose"));
  // The count before saving separates two outcomes: the editor must have asked the service
  // something, yet no update may have been among it.
  const size_t before = Service->Requests().size();
  EXPECT_FALSE(editor.SaveDocument());
  EXPECT_EQ(CountRequests("update"), 0);
  EXPECT_GT(Service->Requests().size(), before) << "the lock was checked";
  // Saving fails once more because the lock is gone, but the window closes all the same, as it
  // could never be saved from here. A service error, in the next test, keeps it open.
  Prompt.ExpectMessageDlg("Would you like to save the changes", mrYes);
  editor.Close();
  EXPECT_FALSE(editor.isVisible());
}

TEST_F(DocumentEditor, ASaveThatFailsWhileClosingKeepsTheWindowOpen) {
  TFormDocumentEditor& editor = OpenDocument("1");
  editor.ToggleCheck(Node("Purpose"));
  // The refusal is queued for the save that closing starts. The user first answers Yes, then sees
  // the error, and the window and the changes stay.
  Service->PushStatusHead(TLocalService::ErrorHead("The service is being maintained."));
  Prompt.ExpectMessageDlg("Would you like to save the changes", mrYes);
  Prompt.ExpectMessageDlg("The service is being maintained.", mrOk);
  editor.Close();
  EXPECT_TRUE(editor.isVisible());
  EXPECT_TRUE(editor.Modified());
  // Cancel keeps the window too; only No closes it and gives the changes up.
  Prompt.ExpectMessageDlg("Would you like to save the changes", mrCancel);
  editor.Close();
  EXPECT_TRUE(editor.isVisible());
  Prompt.ExpectMessageDlg("Would you like to save the changes", mrNo);
  editor.Close();
  EXPECT_FALSE(editor.isVisible());
}

TEST_F(DocumentEditor, TemplatesSaveInPlaceAndUnderANewName) {
  // Mode 1 with template id 1: no project and no document XML, only the template itself. That is
  // why Save Document is disabled.
  TFormDocumentEditor& editor = Open("", 1, 1);
  EXPECT_EQ(editor.Caption(), "Document Editor - Standard RFQ");
  EXPECT_FALSE(editor.ActionSaveDocument->Enabled());
  Select("Payment");
  Prompt.ExpectInputQuery("Enter the title:", true, "Warranty");
  editor.ActionCreateSection->Execute();
  // Saving a template in place asks before overwriting, and the stored content of template 1
  // changes.
  Prompt.ExpectMessageDlg("overwrite the existing template", mrOk);
  editor.ActionSaveTemplate->Execute();
  EXPECT_FALSE(editor.Modified());
  EXPECT_NE(StoredContent("template", "1").find("title=\"Warranty\""), std::string::npos);

  // Into a new library document: sent without an id, the service's new id comes back.
  Picked = "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"Steel RFQ\" librarydocumentid=\"\" "
           "librarydocumentfolderid=\"70\" librarydocumentrootid=\"7\" librarydocumenttypeid=\"4\"/>";
  editor.ActionSaveTemplateAs->Execute();
  // Only Save Template As opened the picker, in save mode; the save in place before it did not.
  EXPECT_EQ(PickedSaveMode, std::vector<bool>{true});
  const std::vector<TLocalServiceRequest> requests = Service->Requests();
  TXMLNode sent;
  // Finds the update that names the new library document; its first child is the template as sent.
  for (const TLocalServiceRequest& request : requests)
    if (request.RootName == "update" && request.RequestXml.find("Steel RFQ") != std::string::npos)
      sent = LoadXML(request.RequestXml).FirstChild();
  ASSERT_TRUE(sent);
  // Leaving the id out is what makes the service create a new template. Were the old one sent,
  // template 1 would be overwritten.
  EXPECT_FALSE(sent.HasAttribute("eventdocumenttemplateid"));
  EXPECT_GT(editor.TemplateID(), 2);
  EXPECT_EQ(editor.Caption(), "Document Editor - Steel RFQ");
  EXPECT_NE(StoredContent("template", std::to_string(editor.TemplateID())).find("title=\"Steel RFQ\""), std::string::npos);
}

// A new library template starts from a chosen base but is never saved over it: Save Template
// asks where, as Save Template As does; a cancelled choice saves nothing and closing stays open.
TEST_F(DocumentEditor, ANewTemplateFromABaseIsSavedAsAndNeverOverTheBase) {
  Picked = "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"Standard RFQ\"><qn:librarydocumentrevisions>"
           "<qn:librarydocumentrevision iscurrent=\"1\" applicationid=\"1\"/></qn:librarydocumentrevisions></qn:librarydocument>";
  Prompt.ExpectModal("TFormDocumentProperties", [](IModalForm& form) {
    auto& dialog = dynamic_cast<TFormDocumentProperties&>(form);
    dialog.ButtonTemplateNameClick();
    dialog.EditName->setText("Coil RFQ");
    dialog.ActionFinish->Update();
    dialog.ActionFinish->Execute();
    return mrNone;
  });
  TFormDocumentEditor& editor = Open("", -1, 1);
  // Kept from before the first change, to be compared with the store at the very end.
  const std::string base = StoredContent("template", "1");
  ASSERT_FALSE(base.empty());
  EXPECT_TRUE(editor.NewTemplate());
  EXPECT_TRUE(editor.ActionSaveTemplate->Enabled());
  Select("Payment");
  Prompt.ExpectInputQuery("Enter the title:", true, "Warranty");
  editor.ActionCreateSection->Execute();

  // An empty answer from the picker: Save Template has opened it in save mode, as the second entry
  // in PickedSaveMode shows, but without a place nothing is written.
  Picked.clear();  // the library choice cancelled
  editor.ActionSaveTemplate->Execute();
  EXPECT_FALSE(editor.Saved());
  EXPECT_TRUE(editor.Modified());
  EXPECT_EQ(PickedSaveMode, (std::vector<bool>{false, true}));
  // The user says Yes to saving, the choice of a place is still cancelled, and so closing must not
  // go through.
  Prompt.ExpectMessageDlg("save the changes to your document", mrYes);
  editor.close();
  EXPECT_TRUE(editor.isVisible()) << "nothing was saved: the window stays";

  Picked = "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"Coil RFQ\" librarydocumentid=\"\" "
           "librarydocumentfolderid=\"70\" librarydocumentrootid=\"7\" librarydocumenttypeid=\"4\"/>";
  editor.ActionSaveTemplate->Execute();
  EXPECT_TRUE(editor.Saved());
  // Once saved under its own id it counts as an ordinary template; the flag must fall, or the next
  // save would ask for a place again.
  EXPECT_FALSE(editor.NewTemplate());
  EXPECT_GT(editor.TemplateID(), 2);
  EXPECT_NE(StoredContent("template", std::to_string(editor.TemplateID())).find("title=\"Warranty\""), std::string::npos);
  EXPECT_EQ(StoredContent("template", "1"), base) << "the base template is untouched";
}

TEST_F(DocumentEditor, ATemplateSaveAnsweredWithNothingIsAnErrorAndAFailedFetchIsReported) {
  TFormDocumentEditor& editor = Open("", 1, 1);
  // Makes the service answer the update with an empty text. Saving must not take that for success,
  // so it raises and Saved stays false.
  Service->SetAnswer("update", "");
  Prompt.ExpectMessageDlg("overwrite the existing template", mrOk);
  EXPECT_THROW(editor.ActionSaveTemplate->Execute(), EQuarnelError);
  EXPECT_FALSE(editor.Saved());

  // No template of that id: an empty answer, the editor goes on; a failing request is raised.
  Editor.reset();
  Editor = CreateForm<TFormDocumentEditor>();
  // An id the service does not know is an error of its own kind, apart from the failing request
  // tested below.
  EXPECT_THROW(Editor->Open(1, TXMLNode(), "", 4711), EQuarnelError) << "the missing template is named as such";
  Service->PushFault(TLocalServiceFault::lsfStatus500);
  Editor = CreateForm<TFormDocumentEditor>();
  EXPECT_ANY_THROW(Editor->Open(1, TXMLNode(), "", 1));
}

TEST_F(DocumentEditor, EditedSectionTextIsStoredWithItsPastedPart) {
  TFormDocumentEditor& editor = OpenDocument("1");
  Select("Pricing");
  Prompt.ExpectModal("TFormQuarnelHTMLEditor", [](IModalForm& form) {
    auto& html = dynamic_cast<TFormQuarnelHTMLEditor&>(form);
    const std::string body = html.GetBodyHTML();
    EXPECT_NE(body.find("Quote unit prices"), std::string::npos) << body;
    // The markup is broken on purpose: the b element is never closed, and a lone table cell stands
    // in the pasted part. The edited part has to come back well-formed, while the pasted part is
    // kept as it is.
    html.SetBodyHTML("<div class=\"edit\"><p>New <b>terms</p></div><wb:pastedata><td>loose</wb:pastedata>");
    return mrOk;
  });
  editor.ActionEditSection->Execute();
  EXPECT_TRUE(editor.Modified());
  const TXMLNode section = Node("Pricing")->Element;
  // Needed for the bp prefix in the searches below.
  SetNodeSelectionNamespaces(section, DocumentSelectionNamespaces);
  // Finding the text at p/b shows that the open b element was closed inside its paragraph.
  EXPECT_EQ(section.SelectSingleNode("bp:text/p/b").Text(), "terms") << section.Xml();
  // The browser may close the pasted cell; the part stays pasted HTML, not elements.
  EXPECT_EQ(section.SelectSingleNode("bp:cdata").Text().rfind("<td>loose", 0), 0u);
  // Kept as a CDATA section, the pasted HTML need not be well-formed and cannot break the
  // document's XML.
  EXPECT_EQ(section.SelectSingleNode("bp:cdata").FirstChild().NodeType(), NODE_CDATA_SECTION);
  EXPECT_EQ(section.GetAttribute("title"), "Pricing");
}

// The section editor's page does not answer when the user clicks OK: the save fails with the
// cause, the section keeps its stored text, and the editor opens again on what the user typed.
TEST_F(DocumentEditor, ASectionWhosePageDoesNotAnswerIsNotStoredAndTheUsersTextStays) {
  TFormDocumentEditor& editor = OpenDocument("1");
  Select("Pricing");
  const std::string stored = Node("Pricing")->Element.Xml();
  // Captured by reference: the first handler fills it in, and the second one uses it to wake the
  // same page up again.
  HeadlessBrowser* page = nullptr;
  Prompt.ExpectModal("TFormQuarnelHTMLEditor", [&](IModalForm& form) {
    auto& html = dynamic_cast<TFormQuarnelHTMLEditor&>(form);
    page = dynamic_cast<HeadlessBrowser*>(html.Browser());
    html.SetBodyHTML("<div class=\"edit\"><p>typed by the user</p></div>");
    // Done after the text is set and before OK is returned, so the page stops answering exactly
    // when the editor wants to read it.
    page->SetUnresponsive(true);
    return mrOk;
  });
  Prompt.ExpectMessageDlg("The page did not answer within 5 s.", mrOk);
  std::string shownAgain;
  Prompt.ExpectModal("TFormQuarnelHTMLEditor", [&](IModalForm&) {
    // The page has to answer again before its text can be read here.
    page->SetUnresponsive(false);
    shownAgain = page->GetBodyHTML();
    return mrCancel;
  });
  // This single call runs through all three prompts: the editor, the error message, and the editor
  // opened again.
  editor.ActionEditSection->Execute();
  EXPECT_EQ(shownAgain, "<div class=\"edit\"><p>typed by the user</p></div>");
  // Compares the whole element, so any change to the section would show, not only one to its text.
  EXPECT_EQ(Node("Pricing")->Element.Xml(), stored);
  EXPECT_FALSE(editor.Modified());
}

TEST_F(DocumentEditor, ReplaceAllWalksEveryPartRestartingOnce) {
  TFormDocumentEditor& editor = OpenDocument("1");
  // Counts how often the dialog is shown: Replace All must go through all the parts in one go and
  // not come back for each of them.
  int shown = 0;
  Prompt.ExpectModal("TFormFindReplace", [&](IModalForm& form) {
    ++shown;
    auto& dialog = dynamic_cast<TFormFindReplace&>(form);
    dialog.EditFind->setText("Quotations");
    dialog.EditReplace->setText("Offers");
    dialog.ButtonReplaceAll->Click();
    return mrNone;
  });
  Prompt.ExpectMessage("has made 1 replacements");
  editor.ActionFindReplace->Execute();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(editor.Modified());
  // The only match lies in Schedule, which was not selected first; the search is not bound to the
  // selection.
  const std::string text = Node("Schedule")->Element.Xml();
  EXPECT_NE(text.find("Offers are due"), std::string::npos) << text;
  EXPECT_NE(text.find("xsl:stylesheet"), std::string::npos) << "the section keeps its database field";
}

TEST_F(DocumentEditor, CancellingOnAMatchOpensThatSection) {
  TFormDocumentEditor& editor = OpenDocument("1");
  // The first dialog only starts the search. The second one is the same form shown again at the
  // match, and cancelling there opens the section editor.
  Prompt.ExpectModal("TFormFindReplace", [](IModalForm& form) {
    auto& dialog = dynamic_cast<TFormFindReplace&>(form);
    dialog.EditFind->setText("Payment");
    dialog.ButtonFindNext->Click();
    return mrNone;
  });
  // Found in the title of the section Payment: the dialog shows there and is cancelled.
  Prompt.ExpectModal("TFormFindReplace", [](IModalForm& form) {
    dynamic_cast<TFormFindReplace&>(form).ButtonCancel->Click();
    return mrNone;
  });
  std::string opened;
  Prompt.ExpectModal("TFormQuarnelHTMLEditor", [&](IModalForm& form) {
    opened = dynamic_cast<TFormQuarnelHTMLEditor&>(form).Caption();
    return mrCancel;
  });
  editor.ActionFindReplace->Execute();
  EXPECT_EQ(opened, "2.2. Payment");
  // The outline follows the match, although the test never selected Payment itself.
  EXPECT_EQ(editor.SelectedNode(), Node("Payment"));
  EXPECT_FALSE(editor.Modified());
}

TEST_F(DocumentEditor, SpellCheckSkipsExcludedParts) {
  TFormDocumentEditor& editor = OpenDocument("1");
  const std::string bp = std::string("xmlns:bp=\"") + DocumentNamespaceURI + "\"";
  // Puts a misspelt word into one included and one excluded section. In the second element
  // checked="true" is what marks the part as excluded.
  editor.Content().ReplaceElement(
      Node("Purpose"), LoadXML("<bp:section " + bp + " title=\"Purpose\"><bp:text><p>A wrold here.</p></bp:text></bp:section>"));
  editor.Content().ReplaceElement(
      Node("Glossary"), LoadXML("<bp:section " + bp + " title=\"Glossary\" checked=\"true\"><bp:text><p>Anothr wrold.</p></bp:text></bp:section>"));
  std::vector<std::string> asked;
  // Notes which section the editor shows when the spelling dialog comes up, then ignores the word
  // so that the check goes on.
  Prompt.ExpectModal("TFormSpelling", [&](IModalForm&) {
    asked.push_back(editor.GetHTMLEditor()->Caption());
    editor.GetHTMLEditor()->SpellingDialog()->ButtonIgnore->Click();
    return mrNone;
  });
  Prompt.ExpectMessage("Spell check is complete.");
  editor.ActionSpellCheck->Execute();
  EXPECT_EQ(asked, std::vector<std::string>{"1.1. Purpose"}) << "the excluded chapter's section is not checked";
  // The editor used for the check must be hidden again when it is over.
  EXPECT_FALSE(editor.GetHTMLEditor()->isVisible());
}

TEST_F(DocumentEditor, PropertiesDialogRefusesBadNames) {
  auto dialog = CreateForm<TFormDocumentProperties>();
  // The dialog is used here without an editor and gets only the template's id; name and title have
  // to be fetched through it.
  dialog->LoadDocumentXML("<qn:document xmlns:qn=\"quarnel-node-2.2\" name=\"RFQ\" eventdocumenttemplateid=\"1\"/>");
  EXPECT_EQ(dialog->EditTemplateName->text().toStdString(), "Standard RFQ") << "asked for by id";
  EXPECT_EQ(dialog->EditTitle->text().toStdString(), "REQUEST FOR QUOTATION");
  dialog->show();
  Grab(dialog.get(), "document-properties.png");
  // One name for each of two forbidden characters, the slash and the colon.
  for (const char* name : {"Steel/Coils", "Q3: Coils"}) {
    dialog->EditName->setText(name);
    // Caught by hand because the message is checked too: it has to list the characters that are
    // not allowed.
    try {
      dialog->ActionFinishExecute();
      ADD_FAILURE() << name;
    } catch (const EQuarnelError& e) {
      EXPECT_NE(std::string(e.what()).find("not permitted in the document name: \r\n\\ / :"), std::string::npos);
    }
  }
  // A hyphen with spaces is fine, so the same dialog finishes now; the refusals before have not
  // left it stuck.
  dialog->EditName->setText("Steel - Coils");
  dialog->ActionFinishExecute();
  EXPECT_EQ(dialog->ModalResult(), mrOk);
}

}  // namespace
