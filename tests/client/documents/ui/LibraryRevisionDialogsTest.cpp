// The library document properties frame, the upload attachments dialog, the attachment
// properties dialog and the external link dialog, driven through the scripted prompt; library
// documents are chosen in the real library window against the stand-in.

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <filesystem>
#include <fstream>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/ui/UnitFormAttachmentProperties.h"
#include "client/documents/ui/UnitFormExternalLinkDialog.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/documents/ui/UnitFormUploadAttachments.h"
#include "client/documents/ui/UnitFrameQVLibraryDocumentProperties.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/core/QnTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

// Adds to the connection world what the library dialogs reach through globals: the XML namespaces,
// the folders, the browser factory, the permission test and the launcher. The hooks set in SetUp
// are cleared in TearDown, so none of them outlives the test.
class LibraryDialogs : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    GDebugXml = true;
    // Kept so that TearDown can put the namespaces back; other tests in the same process read the
    // same global.
    SavedNamespaces = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    SetLibraryBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    SetLibraryPermissionTest([](int) { return true; });
    // Records the address instead of opening it. The hook captures this, so TearDown has to remove
    // it before the fixture is destroyed.
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
  }
  void TearDown() override {
    SetShellOpenLauncher({});
    SetLibraryPermissionTest({});
    SetLibraryBrowserFactory({});
    Service.reset();
    GQVDataObjectXMLNamespaces = SavedNamespaces;
    TConnectionWorldOf<UiTest>::TearDown();
  }

  // Only tests that open the library window call this. The service has to run first, since the
  // connection XML is made from it, and the server gets its UI before the connection is loaded.
  void SignIn() {
    Service = StartTestService(false);
    GQuarnelServer = std::make_unique<TQuarnelServer>("library-dialogs");
    GQuarnelServer->SetUI(&UI);
    GQuarnelServer->LoadConnection(LoadDataXml(ConnectionXml(*Service, " userid=\"42\" subdomain=\"sample\"")));
  }
  // The library window, when it comes, picks the document under the Attachments root.
  void ExpectLibraryChoice(const std::string& caption) {
    // The caption is captured by value, because the script runs later, when this function has
    // already returned.
    Prompt.ExpectModal("TFormLibraryDocuments", [caption](IModalForm& form) {
      auto& library = dynamic_cast<TFormLibraryDocuments&>(form);
      EXPECT_EQ(library.Mode(), 1);
      TTreeNode* node = nullptr;
      // Walks down from the root: the first step starts from a null node, the second looks for the
      // caption below "Attachments". Each node found is selected before the next step.
      for (const std::string& step : {std::string("Attachments"), caption}) {
        node = library.FindNodeByCaption(node, step);
        if (!node) {
          // An ASSERT cannot be used here because the lambda returns a value. The failure is
          // recorded and the window cancelled, so the test goes on instead of selecting a null
          // node.
          ADD_FAILURE() << "no node " << step;
          return mrCancel;
        }
        library.SelectNode(node);
      }
      library.ActionOKExecute();
      return mrNone;
    });
  }
  // Root and name are joined without a separator, so Root has to end with one. Binary mode keeps
  // the file size equal to the content's length, which the size checks rely on, and the temporary
  // stream closes the file before the path is returned.
  std::string LocalFile(const std::string& name, const std::string& content) {
    const std::string path = Root + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // Saves a picture of the widget for people to look at; nothing is compared. The widget is hidden
  // again so that the test continues as before.
  static void Shoot(QWidget* widget, const std::string& name) {
    widget->show();
    widget->grab().toImage().save(QString::fromStdString(TestOutputPath("librev-" + name + ".png")));
    widget->hide();
  }

  std::unique_ptr<TLocalService> Service;
  std::vector<std::string> Opened;
  std::string SavedNamespaces;
};

// ---- The properties frame ------------------------------------------------------------------------

constexpr const char* FrameDocumentXml =
    "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"77\" name=\"Data Sheet\" "
    "description=\"First line&lt;BR /&gt;second line\"><qn:librarydocumentrevisions librarydocumentid=\"77\">"
    "<qn:librarydocumentrevision librarydocumentrevisionid=\"11\" revision=\"1\" filename=\"a.pdf\" iscurrent=\"1\" "
    "revisedbyfirstname=\"Tess\" revisedbylastname=\"Tester\"/>"
    "<qn:librarydocumentrevision librarydocumentrevisionid=\"13\" revision=\"3\" filename=\"gone.pdf\" isdeleted=\"1\"/>"
    "<qn:librarydocumentrevision librarydocumentrevisionid=\"12\" revision=\"2\" filename=\"b.pdf\" iscurrent=\"0\"/>"
    "</qn:librarydocumentrevisions></qn:librarydocument>";

std::vector<std::string> Captions(TListView* list) {
  std::vector<std::string> captions;
  for (int i = 0; i < list->ItemCount(); ++i) captions.push_back(list->Items(i)->Caption());
  return captions;
}

// Clears the selection first, then selects each row whose caption is in the list. UpdateActions is
// called by hand so that the enabled states read next belong to this selection.
void SelectRows(TFrameQVLibraryDocumentProperties& frame, std::initializer_list<std::string> captions) {
  TListView* list = frame.ListViewRevisions;
  list->SetItemIndex(-1);
  for (int i = 0; i < list->ItemCount(); ++i)
    for (const std::string& caption : captions)
      if (list->Items(i)->Caption() == caption) list->Items(i)->SetSelected(true);
  frame.UpdateActions();
}

// Shows one document with three revisions, listed in the XML as 1, 3 and 2. Revision 3 is deleted
// and 1 is the current one, so the list has to show 2 and then 1.
TEST_F(LibraryDialogs, TheFrameShowsTheDocumentAndEnablesItsCommandsBySelection) {
  // The frame works on this object through a plain pointer. It is declared before the frame so
  // that it is destroyed after it.
  auto document = TQVDataObjectFactory::CreateObjectFromXML<TQVLibraryDocument>(FrameDocumentXml, true);
  TFrameQVLibraryDocumentProperties frame;
  frame.SetDocument(document.get());
  EXPECT_EQ(Str(frame.EditName->text()), "Data Sheet");
  // The break is written "<BR />" in the XML, so reading accepts capitals; writing back further
  // down uses "<br />".
  EXPECT_EQ(Str(frame.MemoDescription->toPlainText()), "First line\nsecond line");
  EXPECT_EQ(Captions(frame.ListViewRevisions), (std::vector<std::string>{"2", "1"})) << "highest first, no deleted";
  EXPECT_EQ(frame.ListViewRevisions->Items(1)->SubItem(0), "a.pdf");
  EXPECT_EQ(frame.ListViewRevisions->Items(1)->SubItem(1), "Tess Tester");
  Shoot(&frame, "frame-library-document-properties");

  // Download and View need exactly one row. Set as Current needs one row that is not the current
  // revision, so "1" leaves it off and "2" turns it on. Remove needs at least one row and stays on
  // even for the current revision, which it refuses only when executed.
  const struct {
    std::initializer_list<std::string> Selected;
    bool Download, SetAsCurrent, Remove;
  } cases[] = {
      {{}, false, false, false},
      {{"1"}, true, false, true},
      {{"2"}, true, true, true},
      {{"1", "2"}, false, false, true},
  };
  for (const auto& c : cases) {
    SelectRows(frame, c.Selected);
    const std::string label = std::to_string(c.Selected.size()) + " selected";
    EXPECT_EQ(frame.ActionDownloadRevision->Enabled(), c.Download) << label;
    EXPECT_EQ(frame.ActionViewRevision->Enabled(), c.Download) << label;
    EXPECT_EQ(frame.ActionSetAsCurrent->Enabled(), c.SetAsCurrent) << label;
    EXPECT_EQ(frame.ActionRemove->Enabled(), c.Remove) << label;
  }

  // The description goes back with "<br />" for each line break.
  frame.EditName->setText("Renamed");
  frame.MemoDescription->setPlainText("one\ntwo\nthree");
  EXPECT_TRUE(frame.ApplyChanges());
  EXPECT_EQ(document->GetName().GetAsString(), "Renamed");
  EXPECT_EQ(document->GetDescription().GetAsString(), "one<br />two<br />three");
  // A document must have a name: with the box empty ApplyChanges throws.
  frame.EditName->clear();
  EXPECT_THROW(frame.ApplyChanges(), EQVDocumentsError);
}

// Goes through the life of a revision: upload, view, make another one current, remove. There is no
// sign-in, so all of this works on the document object and local files without a connection.
TEST_F(LibraryDialogs, TheFrameUploadsSetsCurrentAndRemovesRevisionsWhenEditable) {
  auto document = TQVDataObjectFactory::CreateObjectFromXML<TQVLibraryDocument>(FrameDocumentXml, true);
  TFrameQVLibraryDocumentProperties frame;
  frame.SetDocument(document.get());

  // Not editable: the commands stay on and refuse on use.
  frame.SetRevisionsEditable(false);
  SelectRows(frame, {"2"});
  EXPECT_TRUE(frame.ActionSetAsCurrent->Enabled());
  for (TAction* action : {frame.ActionUploadRevision, frame.ActionSetAsCurrent, frame.ActionRemove}) {
    // Caught by hand rather than with EXPECT_THROW, because the wording of the message is checked
    // as well as its type.
    try {
      action->Execute();
      ADD_FAILURE() << action->Name() << " ran";
    } catch (const EQVDocumentsError& error) {
      EXPECT_STREQ(error.what(), "You do not have permission to modify the revisions of this document.");
    }
  }
  frame.SetRevisionsEditable(true);

  const std::string path = LocalFile("offer.pdf", "offer");
  Prompt.ExpectFileName(path);
  frame.ActionUploadRevision->Execute();
  // The new revision is number 4 although the highest one shown is 2: the deleted revision 3 still
  // uses up its number. The upload also makes the new revision the current one.
  EXPECT_EQ(Captions(frame.ListViewRevisions), (std::vector<std::string>{"4", "2", "1"}));
  EXPECT_TRUE(frame.ListViewRevisions->Items(0)->Selected()) << "the new revision is selected";
  EXPECT_EQ(frame.ListViewRevisions->SelectedCount(), 1);
  EXPECT_EQ(document->GetCurrentRevision()->GetFileName().GetAsString(), "offer.pdf");
  EXPECT_FALSE(frame.ActionSetAsCurrent->Enabled()) << "it is the current one";

  // Viewing it opens the local file; nothing to download.
  frame.ActionViewRevision->Execute();
  EXPECT_EQ(Opened, std::vector<std::string>{path});

  // The uploaded revision must stop being the current one before it can be removed further down.
  SelectRows(frame, {"1"});
  frame.ActionSetAsCurrent->Execute();
  EXPECT_EQ(document->GetCurrentRevision()->GetFileName().GetAsString(), "a.pdf");
  EXPECT_FALSE(frame.ActionSetAsCurrent->Enabled());

  // The current one is refused before any question; a cancelled question keeps the revision.
  EXPECT_THROW(frame.ActionRemove->Execute(), EQVDocumentsError);
  // The same question is answered twice, first with Cancel, which keeps all three rows, then with
  // OK, which brings the list back to 2 and 1.
  SelectRows(frame, {"4"});
  Prompt.ExpectMessageDlg("Are you sure you want to remove the selected revision?", mrCancel);
  frame.ActionRemove->Execute();
  EXPECT_EQ(frame.ListViewRevisions->ItemCount(), 3);
  Prompt.ExpectMessageDlg("Are you sure you want to remove the selected revision?", mrOk);
  frame.ActionRemove->Execute();
  EXPECT_EQ(Captions(frame.ListViewRevisions), (std::vector<std::string>{"2", "1"}));
  EXPECT_EQ(document->GetXML().find("offer.pdf"), std::string::npos) << "an unsent revision leaves no trace";
  // Removing works differently for a revision that came with the document. Its row disappears, but
  // its XML stays, whereas the uploaded one above was dropped from the XML altogether.
  SelectRows(frame, {"2"});
  Prompt.ExpectMessageDlg("remove the selected revision", mrOk);
  frame.ActionRemove->Execute();
  EXPECT_EQ(Captions(frame.ListViewRevisions), std::vector<std::string>{"1"});
  EXPECT_NE(document->GetXML().find("b.pdf"), std::string::npos) << "a stored revision is marked, not dropped";
}

// ---- The attachment properties dialog ------------------------------------------------------------

TXMLNode Result(TFormAttachmentProperties& form) { return LoadXML(form.GetAttachmentXML()); }

// Takes one form through a series of changes: untouched, same library document, local file,
// missing file, library document again, and finally a new attachment. The steps build on each
// other, so the order matters: the second Open starts from the same XML, and what follows works on
// the state left by the step before.
TEST_F(LibraryDialogs, AttachmentPropertiesReportWhatChangedAndRefuseAMissingFile) {
  SignIn();
  // It already links revision 5005, the one that choosing "Company Profile" gives, and it is
  // private. Both facts are needed by the steps below.
  const std::string existing = std::string("<qn:attachment ") + Qn +
                               " filename=\"old.pdf\" name=\"Old\" description=\"a&lt;br /&gt;b\" isprivate=\"1\" "
                               "librarydocumentrevisionid=\"5005\"/>";
  auto form = CreateForm<TFormAttachmentProperties>();

  // Untouched: no file change, nothing asked; outside survey mode always public.
  form->Open(existing, false);
  EXPECT_FALSE(form->RadioButtonPrivate->isEnabled());
  EXPECT_EQ(Str(form->MemoDescription->toPlainText()), "a\nb");
  form->ButtonFinishClick();
  EXPECT_EQ(form->ModalResult(), mrOk);
  TXMLNode result = Result(*form);
  EXPECT_EQ(result.GetAttribute("updatedfile"), "false");
  // The source says private, but with survey mode off the result is turned to public.
  EXPECT_EQ(result.GetAttribute("isprivate"), "0");
  EXPECT_EQ(result.GetAttribute("ispublished"), "1") << "absent counts as published";
  EXPECT_EQ(result.GetAttribute("description"), "a<br />b");
  Shoot(form.get(), "form-attachment-properties");

  // The revision it already links is no change.
  form->SetModalResult(mrNone);
  form->Open(existing, true);
  EXPECT_TRUE(form->RadioButtonPrivate->isChecked());
  EXPECT_FALSE(form->RadioButtonPublished->isEnabled()) << "private attachments have no status";
  Shoot(form.get(), "form-attachment-properties-survey");
  ExpectLibraryChoice("Company Profile");
  form->ButtonLibraryClick();
  // A change is judged by the linked revision, not by the shown file name: the box goes from
  // "old.pdf" to "profile.pdf", yet 5005 is still 5005.
  EXPECT_FALSE(form->FileChanged());
  EXPECT_EQ(Str(form->EditFileName->text()), "profile.pdf");

  // Another local file drops the link; a file that is gone is refused and the dialog stays.
  const std::string path = LocalFile("new offer.pdf", "1234567");
  Prompt.ExpectFileName(path);
  form->ButtonBrowseClick();
  EXPECT_TRUE(form->FileChanged());
  EXPECT_TRUE(form->FileNameModified());
  EXPECT_FALSE(form->Element().HasAttribute("librarydocumentrevisionid"));
  // A name is taken from the file only when there is none yet, as the new attachment further down
  // shows.
  EXPECT_EQ(Str(form->EditName->text()), "Old") << "a name stays";
  Prompt.ExpectMessageDlg("overwrite the existing file", mrCancel);
  form->ButtonFinishClick();
  EXPECT_EQ(form->ModalResult(), mrNone) << "Cancel keeps the dialog open";
  // The file is deleted after it was chosen, so only a check made on Finish can notice. That check
  // comes after the overwrite question, which is why OK has to be queued first.
  std::filesystem::remove(path);
  Prompt.ExpectMessageDlg("overwrite the existing file", mrOk);
  try {
    form->ButtonFinishClick();
    ADD_FAILURE() << "a missing file passed";
  } catch (const EQVDocumentsError& error) {
    EXPECT_STREQ(error.what(), "The specified file does not exist.  Please select a valid file.");
  }
  EXPECT_EQ(form->ModalResult(), mrNone);

  // Back to a library document: the link returns and no local file is needed.
  ExpectLibraryChoice("Company Profile");
  form->ButtonLibraryClick();
  EXPECT_EQ(form->Element().GetAttribute("librarydocumentrevisionid"), "5005");
  // The link is 5005 again, as at the start, but the detour over a local file still counts as a
  // change. The question is therefore asked and "updatedfile" comes out as "true".
  Prompt.ExpectMessageDlg("overwrite the existing file", mrOk);
  form->ButtonFinishClick();
  EXPECT_EQ(form->ModalResult(), mrOk);
  result = Result(*form);
  EXPECT_EQ(result.GetAttribute("updatedfile"), "true");
  EXPECT_EQ(result.GetAttribute("isprivate"), "1");

  // A new attachment takes its name from the file, without extension; survey mode with no
  // isprivate is private.
  form->SetModalResult(mrNone);
  form->Open("", true);
  EXPECT_FALSE(form->ButtonFinish->isEnabled());
  EXPECT_TRUE(form->RadioButtonPrivate->isChecked());
  // Quotes and an apostrophe in the name show that it gets through the attachment XML unharmed.
  const std::string quote = LocalFile("it's \"q\".txt", "q");
  Prompt.ExpectFileName(quote);
  form->ButtonBrowseClick();
  EXPECT_EQ(Str(form->EditName->text()), "it's \"q\"");
  EXPECT_TRUE(form->ButtonFinish->isEnabled());
  form->ButtonFinishClick();
  EXPECT_EQ(form->ModalResult(), mrOk) << "a new attachment asks nothing";
  // The file holds the single character "q", so its size is 1.
  EXPECT_EQ(Result(*form).GetAttribute("filesize"), "1");
}

// ---- The upload attachments dialog ---------------------------------------------------------------

std::vector<std::string> Column(TFormUploadAttachments& form, int column) {
  // Column 0 is the row's caption and column n is its subitem n - 1, so column 3 reads SubItem(2).
  std::vector<std::string> texts;
  for (int i = 0; i < form.ListViewAttachments->ItemCount(); ++i) {
    TListItem* item = form.ListViewAttachments->Items(i);
    texts.push_back(column == 0 ? item->Caption() : item->SubItem(column - 1));
  }
  return texts;
}

// Selects every row that has one of the names, so a name that occurs twice selects both. The old
// selection is dropped first and the actions are brought up to date afterwards.
void SelectNamed(TFormUploadAttachments& form, std::initializer_list<std::string> names) {
  form.SelectAllAttachments(false);
  for (int i = 0; i < form.ListViewAttachments->ItemCount(); ++i)
    for (const std::string& name : names)
      if (form.ListViewAttachments->Items(i)->Caption() == name) form.ListViewAttachments->Items(i)->SetSelected(true);
  form.UpdateActions();
}

// Collects files and library documents in one list, then sorts, publishes, edits and removes them.
// The later steps rely on the five rows built at the start: three files of 100, 20 and 1 bytes and
// the same library document twice.
TEST_F(LibraryDialogs, UploadAttachmentsCollectsFilesAndDocumentsAndEnablesByTheSelection) {
  SignIn();
  auto form = CreateForm<TFormUploadAttachments>();
  const std::string big = LocalFile("big.bin", std::string(100, 'b'));
  const std::string small = LocalFile("small.bin", std::string(20, 's'));
  const std::string quoted = LocalFile("it's \"q\".txt", "q");
  Prompt.ExpectFiles({big, small, quoted});
  form->ActionAddAttachment->Execute();
  // Two of the three files are chosen a second time and must not give new rows. Library documents
  // differ: adding the same one twice below gives two rows.
  Prompt.ExpectFiles({big, quoted});
  form->ActionAddAttachment->Execute();
  EXPECT_EQ(Column(*form, 0), (std::vector<std::string>{"big", "it's \"q\"", "small"})) << "one each, by name";
  EXPECT_TRUE(IsUploadFileAllowed(quoted));
  ExpectLibraryChoice("Company Profile");
  form->ActionAddDocument->Execute();
  ExpectLibraryChoice("Company Profile");
  form->ActionAddDocument->Execute();
  // "Company Profile" stands after "big", so the order by name takes no notice of capitals; by
  // character code the capital C would come first.
  EXPECT_EQ(Column(*form, 0), (std::vector<std::string>{"big", "Company Profile", "Company Profile", "it's \"q\"", "small"}));
  const TXMLNode attachments = LoadXML(form->GetAttachmentXML());
  // The XPath queries below use the qn prefix, which the document has to know before it can be
  // searched.
  SetDocumentSelectionNamespaces(attachments.OwnerDocument(), Qn);
  const TXMLNode linked = attachments.SelectSingleNode("qn:attachment[@name = 'Company Profile']");
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked.GetAttribute("librarydocumentrevisionid"), "5005");
  EXPECT_EQ(linked.GetAttribute("filesize"), "15");
  EXPECT_EQ(linked.GetAttribute("updatedfile"), "true");
  // All five entries count: three files and two library documents, each marked as updated and
  // published.
  EXPECT_EQ(attachments.SelectNodes("qn:attachment[@updatedfile = 'true' and @ispublished = '1']").Count(), 5);

  // Sizes sort as numbers.
  form->ListViewAttachmentsColumnClick(3);
  // Sorted as text, "100" would come right after "1" and before "15".
  EXPECT_EQ(Column(*form, 3), (std::vector<std::string>{"1", "15", "15", "20", "100"}));
  form->ListViewAttachmentsColumnClick(3);
  EXPECT_EQ(Column(*form, 3).front(), "100") << "a second click turns the order";
  // Back to the order by name, so that "big" is the first row again. The check on the first row's
  // status after unpublishing depends on it.
  form->ListViewAttachmentsColumnClick(0);
  Shoot(form.get(), "form-upload-attachments");

  // Publish and unpublish by the selection.
  SelectNamed(*form, {"big"});
  EXPECT_FALSE(form->ActionPublish->Enabled());
  EXPECT_TRUE(form->ActionUnpublish->Enabled());
  form->ActionUnpublish->Execute();
  EXPECT_EQ(Column(*form, 4).front(), "Unpublished");
  // "big" is now unpublished and "small" still published, so neither command fits the whole
  // selection. Edit needs a single row, while Remove takes several.
  SelectNamed(*form, {"big", "small"});
  EXPECT_FALSE(form->ActionPublish->Enabled()) << "mixed";
  EXPECT_FALSE(form->ActionUnpublish->Enabled()) << "mixed";
  EXPECT_FALSE(form->ActionEditAttachment->Enabled());
  EXPECT_TRUE(form->ActionRemoveAttachment->Enabled());
  form->SelectAllAttachments(false);
  EXPECT_FALSE(form->ActionSelectNone->Enabled());
  EXPECT_FALSE(form->ActionRemoveAttachment->Enabled());
  form->ActionSelectAll->Execute();
  EXPECT_EQ(form->ListViewAttachments->SelectedCount(), 5);

  // Edit: from a file to a library document and back.
  SelectNamed(*form, {"small"});
  // The expectations inside are queued while the script runs, each just before the click that uses
  // it up.
  Prompt.ExpectModal("TFormAttachmentProperties", [&](IModalForm& dialog) {
    auto& properties = dynamic_cast<TFormAttachmentProperties&>(dialog);
    EXPECT_FALSE(properties.SurveyMode());
    ExpectLibraryChoice("Company Profile");
    properties.ButtonLibraryClick();
    properties.EditName->setText("Profile link");
    Prompt.ExpectMessageDlg("overwrite the existing file", mrOk);
    properties.ButtonFinishClick();
    return mrNone;
  });
  form->ActionEditAttachment->Execute();
  // The row has to be looked up by its new name, since editing changed its caption. The size is
  // now 15, that of the library document, instead of 20.
  SelectNamed(*form, {"Profile link"});
  ASSERT_EQ(form->ListViewAttachments->SelectedCount(), 1);
  TXMLNode edited = TFormUploadAttachments::ElementOfItem(form->ListViewAttachments->Selected());
  EXPECT_EQ(edited.GetAttribute("librarydocumentrevisionid"), "5005");
  EXPECT_EQ(edited.GetAttribute("filename"), "profile.pdf");
  EXPECT_EQ(edited.GetAttribute("filesize"), "15");
  Prompt.ExpectModal("TFormAttachmentProperties", [&](IModalForm& dialog) {
    auto& properties = dynamic_cast<TFormAttachmentProperties&>(dialog);
    Prompt.ExpectFileName(small);
    properties.ButtonBrowseClick();
    Prompt.ExpectMessageDlg("overwrite the existing file", mrOk);
    properties.ButtonFinishClick();
    return mrNone;
  });
  form->ActionEditAttachment->Execute();
  SelectNamed(*form, {"Profile link"});
  edited = TFormUploadAttachments::ElementOfItem(form->ListViewAttachments->Selected());
  EXPECT_FALSE(edited.HasAttribute("librarydocumentrevisionid")) << "a local file again: it is uploaded";
  // A local file is kept with its full path, whereas a library document gives only the bare name
  // "profile.pdf".
  EXPECT_EQ(edited.GetAttribute("filename"), small);
  EXPECT_EQ(edited.GetAttribute("filesize"), "20");
  EXPECT_EQ(edited.GetAttribute("updatedfile"), "true");

  // The edited row is still the selected one, so five rows become four.
  form->ActionRemoveAttachment->Execute();
  EXPECT_EQ(form->ListViewAttachments->ItemCount(), 4);

  // Execute starts afresh; Cancel returns false and what was collected stays readable.
  Prompt.ExpectModal("TFormUploadAttachments", [&](IModalForm&) {
    // The four rows left from before are gone when the dialog opens, because Execute clears the
    // list first.
    EXPECT_EQ(form->ListViewAttachments->ItemCount(), 0);
    Prompt.ExpectFiles({big});
    form->ActionAddAttachment->Execute();
    return mrCancel;
  });
  EXPECT_FALSE(form->Execute());
  EXPECT_EQ(LoadXML(form->GetAttachmentXML()).ChildNodes().Count(), 1);
}

// ---- The external link dialog --------------------------------------------------------------------

TEST_F(LibraryDialogs, TheLinkDialogNeedsBothBoxesAndGivesAddressesAScheme) {
  // One form serves all the calls below. Execute fills both boxes from its arguments, so nothing
  // typed earlier is left over.
  auto form = CreateForm<TFormExternalLink>();
  const struct {
    const char* Typed;
    const char* Returned;
  } addresses[] = {
      {"www.example.com/terms.pdf", "http://www.example.com/terms.pdf"},
      {"https://example.com/a", "https://example.com/a"},
      {"ftp://files.example.com/b", "ftp://files.example.com/b"},
      {"mailto:legal@example.com", "mailto:legal@example.com"},
      {"  https://example.com/c \t", "https://example.com/c"},
      {" intranet.example:8080/d", "http://intranet.example:8080/d"},
  };
  for (const auto& a : addresses) {
    Prompt.ExpectModal("TFormExternalLink", [&](IModalForm&) {
      // The box shows the address just as it was passed in, blanks included; only GetLinkURL
      // returns the tidied form.
      EXPECT_EQ(Str(form->EditLinkURL->text()), a.Typed);
      EXPECT_TRUE(form->ButtonFinish->isEnabled());
      form->ButtonFinish->click();
      return mrNone;
    });
    EXPECT_TRUE(form->Execute("Terms", a.Typed));
    EXPECT_EQ(form->GetLinkURL(), a.Returned) << a.Typed;
  }
  Shoot(form.get(), "form-external-link");

  // A script, data, file or other address is refused on Finish, and the dialog keeps what was typed.
  for (const char* refused : {"javascript:alert(1)", " JavaScript:alert(1)", "data:text/html,<b>x</b>",
                              "file:///etc/passwd", "vbscript:x", "news:comp.lang"}) {
    // Neither a leading blank nor mixed capitals get a script address past the check. The message
    // closes without ending the dialog, so the script has to cancel it, and Execute returns false.
    Prompt.ExpectModal("TFormExternalLink", [&](IModalForm&) {
      Prompt.ExpectMessageDlg("A link may lead to a web, e-mail or FTP address only.", mrOk);
      form->ButtonFinish->click();
      // Lets waiting events run before the checks, so that anything the click left in the queue
      // has taken effect.
      QCoreApplication::processEvents();
      EXPECT_EQ(Str(form->EditLinkURL->text()), refused);
      EXPECT_EQ(form->ModalResult(), mrNone) << refused;
      return mrCancel;
    });
    EXPECT_FALSE(form->Execute("Terms", refused)) << refused;
  }

  // Finish needs a name and an address that are more than blanks. The script ends with mrOk
  // itself, without pressing Finish, and Execute returns true for that as well.
  Prompt.ExpectModal("TFormExternalLink", [&](IModalForm&) {
    EXPECT_FALSE(form->ButtonFinish->isEnabled()) << "empty boxes";
    form->EditLinkName->setText("   ");
    form->EditLinkURL->setText("example.com");
    EXPECT_FALSE(form->ButtonFinish->isEnabled()) << "a name of blanks";
    form->EditLinkName->setText("  Terms  ");
    EXPECT_TRUE(form->ButtonFinish->isEnabled());
    return mrOk;
  });
  EXPECT_TRUE(form->Execute("", ""));
  // The name comes back with its blanks, unlike the address, which is trimmed.
  EXPECT_EQ(form->GetLinkName(), "  Terms  ");
  Prompt.ExpectModal("TFormExternalLink", [](IModalForm&) { return mrCancel; });
  EXPECT_FALSE(form->Execute("Terms", "example.com"));
}

}  // namespace
