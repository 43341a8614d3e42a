// The library document wizard, its dialogs and the templates dialog, and what the library window
// opens for each kind of item, against the stand-in's sample libraries.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <filesystem>
#include <fstream>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/documents/UnitLibraryDocumentWizardRules.h"
#include "client/documents/ui/UnitFormLibraryDocumentAddRevision.h"
#include "client/documents/ui/UnitFormLibraryDocumentProperties.h"
#include "client/documents/ui/UnitFormLibraryDocumentTemplates.h"
#include "client/documents/ui/UnitFormLibraryDocumentWizard.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDrawGrid.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/core/CompanyPickerTestSupport.h"
#include "tests/client/core/ConnectionTestSupport.h"
#include "tests/client/core/QnTestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {
// The signed-in user of these tests. Its userid 42 equals the one OpenWindow puts into the
// connection, so a lock held by user 43 counts as another user's, and the picker's user 42 is
// somebody already listed.
constexpr const char* TesterXml =
    "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"42\" firstname=\"Tess\" lastname=\"Tester\"/>";

using TFakePicker = TFixedCompanyPicker;

// Fixture that replaces what the client would open outside itself with recorders. The replacements
// are global hooks whose lambdas capture this fixture, so whatever SetUp installs TearDown has to
// clear, or a later test would call into a destroyed object.
class LibraryWizard : public connection_test::TConnectionWorldOf<UiTest> {
protected:
  // The base class goes first, and the service, hooks and user follow. No window is made here: a
  // test that needs one calls OpenWindow, and a test of a single dialog can do without the
  // connection.
  void SetUp() override {
    TConnectionWorldOf<UiTest>::SetUp();
    GDebugXml = true;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    GWebRootFolder = SourceDir() + "/webroot/";
    Service = StartTestService(false);
    SetLibraryBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    // The lambda looks into Granted on each call instead of copying it, so a test can insert a
    // permission halfway through and the next check already sees it.
    SetLibraryPermissionTest([this](int permission) { return Granted.count(permission) > 0; });
    // Records the address and reports success without starting anything. The error string is left
    // untouched because the launch never fails here.
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
    // Each editor leaves one line in Editor made of its kind and its id, such as "document 77".
    // Comparing that list shows both which editor was chosen and what it was given.
    TLibraryItemEditors editors;
    editors.DocumentTemplate = [this](int id) { Editor.push_back("document " + std::to_string(id)); };
    editors.EmailTemplate = [this](int id) { Editor.push_back("email " + std::to_string(id)); };
    // A new template adds " new" to the line, so an expected "survey 9001" also proves that the
    // template was opened as an existing one.
    editors.SurveyTemplate = [this](const std::string& xml, bool isNew) {
      Editor.push_back("survey " + LoadXML(xml).GetAttribute("eventquestionnairetemplateid") + (isNew ? " new" : ""));
    };
    // The downloaded template by its first bytes ("PK" begins an .xlsx workbook).
    editors.ReportDesigner = [this](int set, const std::string&, const std::string& file) {
      // Reading the file here shows that it had been downloaded before the designer was called. A
      // line such as "report 0 PK" therefore carries the file type set and a glimpse of the
      // content.
      Editor.push_back("report " + std::to_string(set) + " " + connection_test::ReadRaw(file).substr(0, 2));
    };
    SetLibraryItemEditors(editors);
    User = LoadXML(TesterXml);
  }
  // The window goes first, while the hooks it may still use are in place. Then the hooks are
  // emptied, and the base class is torn down last.
  void TearDown() override {
    Form.reset();
    SetCompanyPickerFactory({});
    SetLibraryItemEditors({});
    SetShellOpenLauncher({});
    SetLibraryPermissionTest({});
    SetLibraryBrowserFactory({});
    TConnectionWorldOf<UiTest>::TearDown();
  }

  // Builds the connection before the window, since the window works on the global server. The
  // returned reference belongs to Form and ends with it, so a second call would leave an earlier
  // reference dangling.
  TFormLibraryDocuments& OpenWindow(int mode = 0) {
    GQuarnelServer = std::make_unique<TQuarnelServer>("wizard-test");
    GQuarnelServer->SetUI(&UI);
    GQuarnelServer->LoadConnection(LoadDataXml(ConnectionXml(*Service, " userid=\"42\" subdomain=\"sample\"")));
    Form = CreateForm<TFormLibraryDocuments>();
    Form->Open(mode, false);
    return *Form;
  }
  // Walks down the tree from the root, which is the null node, and selects each level before
  // looking for the next caption. A missing caption records a test failure and returns null, so a
  // caller that goes on must check the result before using it. An empty path also gives null.
  TTreeNode* Select(const std::vector<std::string>& path) {
    TTreeNode* node = nullptr;
    for (const std::string& caption : path) {
      node = Form->FindNodeByCaption(node, caption);
      if (!node) {
        ADD_FAILURE() << "no node " << caption;
        return nullptr;
      }
      Form->SelectNode(node);
    }
    return node;
  }
  // Reads an object straight from the service's store, past the window and its tree, so a test
  // sees what was really saved. An unknown object gives an empty node instead of an error. The
  // namespace has to be set on each freshly parsed document, or paths with the qn: prefix would
  // not resolve.
  TXMLNode Stored(const std::string& element, const std::string& id) {
    const std::optional<std::string> xml = Service->Store().ObjectXml({element, id});
    TXMLNode node = xml ? LoadXML(*xml) : TXMLNode();
    if (node) SetDocumentSelectionNamespaces(node.OwnerDocument(), Qn);
    return node;
  }
  std::string LocalFile(const std::string& name, const std::string& content) {
    const std::string path = Root + name;
    // Binary mode keeps zero bytes and line ends as given. The stream is a temporary that is
    // closed at the end of this statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // The wizard, when it comes, runs the script and then its result.
  void ExpectWizard(std::function<TModalResult(TFormLibraryDocumentWizard&)> script) {
    // The expectation is only queued here and runs when the code under test opens the wizard, so
    // it must be set before that call. Scripts that press Finish themselves return mrNone and
    // leave the result to the wizard. The cast to a reference throws if another form turns up.
    Prompt.ExpectModal("TFormLibraryDocumentWizard", [script](IModalForm& form) {
      return script(dynamic_cast<TFormLibraryDocumentWizard&>(form));
    });
  }
  static void SelectRevision(TFormLibraryDocumentWizard& wizard, const std::string& number) {
    // Each row is set either way, so an earlier selection is cleared, and a number that is not
    // listed leaves nothing selected. The actions are refreshed by hand afterwards because their
    // captions and enabled states depend on the selection.
    for (int i = 0; i < wizard.ListViewRevisions->ItemCount(); ++i)
      wizard.ListViewRevisions->Items(i)->SetSelected(wizard.ListViewRevisions->Items(i)->Caption() == number);
    wizard.UpdateRevisionActions();
  }
  // Saves a picture of the widget for a person to look at. Nothing is compared, and the widget is
  // hidden again so that the test goes on as before.
  static void Shoot(QWidget* widget, const std::string& name) {
    widget->show();
    widget->grab().toImage().save(QString::fromStdString(TestOutputPath("libwizard-" + name + ".png")));
    widget->hide();
  }

  // The local service that holds the sample libraries. Stored looks into its store directly.
  std::unique_ptr<TLocalService> Service;
  std::unique_ptr<TFormLibraryDocuments> Form;
  // Permission numbers the tester holds. It starts empty, so a test must insert each permission it
  // relies on.
  std::set<int> Granted;
  // Addresses handed to the shell launcher, in the order they came.
  std::vector<std::string> Opened;
  std::vector<std::string> Editor;
  // The parsed TesterXml, handed to each wizard that a test opens itself.
  TXMLNode User;
};

// ---- The wizard on its own -----------------------------------------------------------------------

TEST_F(LibraryWizard, NavigationFollowsThePageSetAndFinishNeedsAChangeAndARevision) {
  struct TCase {
    int Pages;
    int FirstPage;
    const char* FirstCaption;
    bool FirstEnabled;
  };
  // With both pages the first button reads "Next >" and is enabled at once, because moving on
  // needs no change. With a single page the same button is already Finish and waits for a change.
  // A page set of 0 behaves like the Revisions page alone.
  const TCase cases[] = {
      {WizardPageRevisions, 0, "Finish", false},
      {WizardPagePermissions, 1, "Finish", false},
      {WizardPagesBoth, 0, "Next >", true},
      {0, 0, "Finish", false},
  };
  // One current, undeleted revision without a lock. That is enough to leave the Revisions page,
  // and it lets the test lock, unlock and delete the same revision in turn. The type 0 gives the
  // caption its word "Attachment".
  const std::string item =
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1\" librarydocumenttypeid=\"0\" "
      "userpermissions=\"63\"><qn:librarydocumentrevisions><qn:librarydocumentrevision librarydocumentrevisionid=\"9\" "
      "revision=\"1\" iscurrent=\"1\" isdeleted=\"0\" filename=\"a.pdf\"/></qn:librarydocumentrevisions>"
      "</qn:librarydocument>";
  for (const TCase& c : cases) {
    auto wizard = CreateForm<TFormLibraryDocumentWizard>();
    wizard->Open(item, c.Pages, false, User, TXMLNode(), 2, false);
    EXPECT_EQ(wizard->CurrentPage(), c.FirstPage) << c.Pages;
    EXPECT_EQ(wizard->ButtonNext->text().toStdString(), c.FirstCaption) << c.Pages;
    EXPECT_EQ(wizard->ActionNext->Enabled(), c.FirstEnabled) << c.Pages;
    EXPECT_FALSE(wizard->ActionBack->Enabled());
    EXPECT_EQ(wizard->Caption(), "Attachment Detail Wizard");
  }
  auto wizard = CreateForm<TFormLibraryDocumentWizard>();
  wizard->Open(item, WizardPagesBoth, false, User, TXMLNode(), 2, false);
  // Leaving the first page works although nothing has changed yet. The same action turns into
  // Finish on page 1 and is disabled there.
  wizard->ActionNext->Execute();
  EXPECT_EQ(wizard->CurrentPage(), 1);
  EXPECT_TRUE(wizard->ActionBack->Enabled());
  EXPECT_FALSE(wizard->ActionNext->Enabled()) << "Finish waits for a change";
  wizard->ActionBack->Execute();
  SelectRevision(*wizard, "1");
  ASSERT_TRUE(wizard->ActionLockUnlock->Enabled());
  EXPECT_EQ(wizard->ActionLockUnlock->Caption(), "Lock Revision");
  // Locking alone counts as a change, which is what Finish waits for. The revision is selected
  // again afterwards so that the caption is worked out anew and offers to unlock.
  wizard->ActionLockUnlock->Execute();
  EXPECT_TRUE(wizard->Changed());
  SelectRevision(*wizard, "1");
  EXPECT_EQ(wizard->ActionLockUnlock->Caption(), "Unlock Revision");

  // With every revision deleted the Revisions page cannot be left.
  wizard->ActionLockUnlock->Execute();
  SelectRevision(*wizard, "1");
  // The answer has to be queued before the action runs, since the question is asked from inside
  // Execute.
  Prompt.ExpectMessageDlg("Are you sure you want to delete this revision?", mrOk);
  wizard->ActionDeleteRevision->Execute();
  EXPECT_EQ(wizard->ListViewRevisions->ItemCount(), 0);
  // Calls the handler itself and not the action, so the refusal is tested whatever the enabled
  // state of the button is. The exception must also leave the wizard on page 0.
  EXPECT_THROW(wizard->ActionNextExecute(), EQuarnelError);
  EXPECT_EQ(wizard->CurrentPage(), 0);
}

TEST_F(LibraryWizard, AddingUnderAForeignLockIsRefusedOrAskedAndTheLocksAreReleased) {
  OpenWindow();
  // The only revision is locked by user 43 while the wizard runs for user 42. The first and last
  // name on the revision are what the refusal message shows in brackets.
  const std::string item =
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1\" librarydocumenttypeid=\"0\" "
      "userpermissions=\"63\"><qn:librarydocumentrevisions><qn:librarydocumentrevision librarydocumentrevisionid=\"9\" "
      "revision=\"1\" iscurrent=\"1\" isdeleted=\"0\" filename=\"a.pdf\" lockedbyuserid=\"43\" firstname=\"Bea\" "
      "lastname=\"Bidder\"/></qn:librarydocumentrevisions></qn:librarydocument>";
  auto wizard = CreateForm<TFormLibraryDocumentWizard>();
  wizard->Open(item, WizardPageRevisions, false, User, TXMLNode(), 2, false);
  EXPECT_FALSE(wizard->ActionAddRevision->Enabled());
  try {
    // The action is disabled, but its handler can still be reached by a direct call and must
    // refuse by itself, naming who holds the lock.
    wizard->ActionAddRevisionExecute();
    ADD_FAILURE() << "no refusal";
  } catch (const EQuarnelError& error) {
    EXPECT_NE(std::string(error.what()).find("locked by another user (Bea Bidder)"), std::string::npos) << error.what();
  }

  // With this permission the refusal becomes a question. Cancel is tried first and must leave the
  // single revision alone; OK follows below and goes on to the revision dialog.
  Granted.insert(PermissionTakeOverLocks);
  Prompt.ExpectMessageDlg("Adding a new revision will unlock this user's lock", mrCancel);
  wizard->ActionAddRevisionExecute();
  EXPECT_EQ(wizard->Model().Revisions().size(), 1u);

  const std::string file = LocalFile("offer.pdf", "offer bytes");
  Prompt.ExpectMessageDlg("Adding a new revision will unlock this user's lock", mrOk);
  // The script runs while the wizard waits for the dialog. Finish stays disabled until a file is
  // chosen, and the file name queued below is used up by the Browse click in here.
  Prompt.ExpectModal("TFormLibraryDocumentAddRevision", [file](IModalForm& form) {
    auto& dialog = dynamic_cast<TFormLibraryDocumentAddRevision&>(form);
    EXPECT_FALSE(dialog.ButtonFinish->isEnabled());
    EXPECT_TRUE(dialog.MemoNotes->isEnabled()) << "revision 2 takes notes";
    dialog.ButtonBrowse->Click();
    dialog.MemoNotes->setPlainText("Second\nissue");
    EXPECT_TRUE(dialog.ButtonFinish->isEnabled());
    return mrOk;
  });
  Prompt.ExpectFileName(file);
  wizard->ActionAddRevisionExecute();
  // The listing puts the newest revision first, so index 0 is the added revision 2 and index 1 is
  // the old revision 1. The line break typed into the notes is kept as a br element in the
  // attribute's text.
  const std::vector<TXMLNode> listed = wizard->Model().ListedRevisions();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].GetAttribute("revision"), "2");
  EXPECT_EQ(listed[0].GetAttribute("notes"), "Second<br />issue");
  EXPECT_EQ(listed[0].GetAttribute("updatedfile"), "true");
  EXPECT_FALSE(listed[1].HasAttribute("lockedbyuserid")) << "the other user's lock went";
  EXPECT_TRUE(wizard->ActionAddRevision->Enabled());
  EXPECT_TRUE(wizard->ActionNext->Enabled());
}

TEST_F(LibraryWizard, TheDialogsEnableFinishAndFilterByWhatTheyEdit) {
  // A stored revision keeps its file; only its notes change.
  TFormLibraryDocumentAddRevision revision;
  // The break is written here as an upper-case BR and must still become a line end in the memo,
  // although the dialogs write it in lower case themselves.
  revision.Open("<qn:librarydocumentrevision xmlns:qn=\"quarnel-node-2.2\" revision=\"2\" filename=\"b.pdf\" "
                "notes=\"One&lt;BR /&gt;two\"/>",
                2, false);
  EXPECT_FALSE(revision.ButtonBrowse->isEnabled());
  EXPECT_EQ(revision.EditFileName->text().toStdString(), "b.pdf");
  EXPECT_EQ(revision.MemoNotes->toPlainText().toStdString(), "One\ntwo");
  EXPECT_FALSE(revision.ButtonFinish->isEnabled());
  EXPECT_FALSE(revision.ButtonBack->isEnabled());
  revision.MemoNotes->setPlainText("One");
  EXPECT_TRUE(revision.ButtonFinish->isEnabled());
  revision.MemoNotes->setPlainText("");
  EXPECT_FALSE(LoadXML(revision.GetRevisionXML()).HasAttribute("notes")) << "empty notes remove the attribute";
  // Opening the same dialog again replaces what it held, so the notes and the file of the earlier
  // revision do not carry over.
  revision.Open("<qn:librarydocumentrevision xmlns:qn=\"quarnel-node-2.2\" revision=\"1\"/>", 2, false);
  EXPECT_FALSE(revision.MemoNotes->isEnabled()) << "the first revision has no notes";

  struct TFilterCase {
    int Set;
    bool Report;
    const char* FilterStart;
    const char* DefaultExt;
  };
  // The set matters only for reports: set 2 gives all files for an ordinary document, but the
  // combined Excel and Fast Report filter for a report. Sets 0 and 1 narrow a report to one of the
  // two.
  const TFilterCase filters[] = {
      {2, false, "All Files (*.*)|*.*", ""},
      {0, true, "Excel Files (*.xls, *xlsx)", "xls"},
      {1, true, "Fast Report Files (*.fr3)", "fr3"},
      {2, true, "Report Files (*.xls, *.fr3)|*.xls;*.fr3|Excel Files", "xls;fr3"},
  };
  for (const TFilterCase& c : filters) {
    revision.Open("<qn:librarydocumentrevision xmlns:qn=\"quarnel-node-2.2\" revision=\"1\"/>", c.Set, c.Report);
    // The file question is cancelled each time, since only the filter and the title it was asked
    // with are of interest. The prompt keeps them in its list of calls.
    Prompt.ExpectFileNameCancel();
    revision.ButtonBrowseClick();
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. The rest of the filter may differ.
    EXPECT_EQ(Prompt.Calls.back().Filter.rfind(c.FilterStart, 0), 0u) << Prompt.Calls.back().Filter;
    EXPECT_EQ(Prompt.Calls.back().Text, "Select File");
  }

  struct TPropertiesCase {
    const char* Type;
    bool Editable;
    const char* Caption;
  };
  // A missing type is not the same as type 0: only an explicit 0 makes an attachment, and both no
  // type and type 4 count as a template.
  const TPropertiesCase properties[] = {
      {" librarydocumenttypeid=\"0\"", true, "Attachment Properties"},
      {"", true, "Template Properties"},
      {" librarydocumenttypeid=\"4\"", false, "Template Properties"},
  };
  for (const TPropertiesCase& c : properties) {
    TFormLibraryDocumentProperties dialog;
    dialog.Open(std::string("<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" name=\"Pipe\"") + c.Type + "/>",
                c.Editable);
    EXPECT_EQ(dialog.Caption(), c.Caption);
    EXPECT_FALSE(dialog.ButtonFinish->isEnabled()) << "nothing modified yet";
    dialog.MemoDescription->setPlainText("Line one\nline two");
    // A change enables Finish only when the document may be edited. The text still reaches the XML
    // in both cases, so the button is what holds back a read-only document.
    EXPECT_EQ(dialog.ButtonFinish->isEnabled(), c.Editable) << c.Caption;
    EXPECT_EQ(LoadXML(dialog.GetDocumentXML()).GetAttribute("description"), "Line one<br />line two");
    // An empty name disables Finish even after a change, because the name is required.
    dialog.EditName->setText("");
    EXPECT_FALSE(dialog.ButtonFinish->isEnabled());
  }
}

TEST_F(LibraryWizard, TheTemplatesDialogViewsOrMarksTheChosenTemplates) {
  // "beta" comes first in the XML, so finding "Alpha" in the first row shows that the list was
  // sorted. Only "beta" carries the updated mark, which lets the test see that old marks are
  // dropped on opening.
  const std::string templates =
      "<qn:questionnairetemplates xmlns:qn=\"quarnel-node-2.2\" canviewallrevisions=\"true\">"
      "<qn:questionnairetemplate eventquestionnairetemplateid=\"1\" name=\"beta\" updated=\"1\" "
      "lastmodifieddatetime=\"2026-01-02T00:00:00\"/>"
      "<qn:questionnairetemplate eventquestionnairetemplateid=\"2\" name=\"Alpha\" "
      "lastmodifieddatetime=\"2026-03-01T00:00:00\"/></qn:questionnairetemplates>";
  TFormLibraryDocumentTemplates view;
  view.Open(templates, "", false);
  EXPECT_FALSE(view.ButtonCancel->isVisibleTo(&view));
  EXPECT_FALSE(view.ActionSelectAll->Visible());
  EXPECT_TRUE(view.ActionFinish->Enabled());
  EXPECT_NE(view.LabelDescriptionTitle->text().toStdString().find("currently contain a revision"), std::string::npos);
  EXPECT_EQ(view.ListViewTemplates->Items(0)->Caption(), "Alpha") << "sorted without regard to case";
  EXPECT_EQ(LoadXML(view.GetTemplateXML()).SelectNodes("*[@updated]").Count(), 0) << "the service's marks removed";
  view.ActionFinishExecute();
  EXPECT_EQ(view.ModalResult(), mrOk);
  EXPECT_EQ(LoadXML(view.GetTemplateXML()).SelectNodes("*[@updated]").Count(), 0) << "view mode marks nothing";

  TFormLibraryDocumentTemplates update;
  // The last argument turns on update mode. Nothing is chosen at first, so both Finish and Select
  // None are disabled, while view mode allows Finish at once.
  update.Open(templates, "", true);
  EXPECT_EQ(update.LabelTitle->text().toStdString(), "Update Templates");
  EXPECT_EQ(update.ButtonFinish->text().toStdString(), "Finish");
  EXPECT_FALSE(update.ActionFinish->Enabled());
  EXPECT_FALSE(update.ActionSelectNone->Enabled());
  // The list opens already sorted by column 0, so the first click on that column reverses the
  // order.
  update.ListViewTemplatesColumnClick(0);
  EXPECT_EQ(update.ListViewTemplates->Items(0)->Caption(), "beta") << "the same column again reverses";
  update.ActionSelectAll->Execute();
  EXPECT_TRUE(update.ActionFinish->Enabled());
  update.ActionFinish->Execute();
  // Both templates are marked now. The count covers only marks set by Finish, because those that
  // came with the XML were removed on opening.
  EXPECT_EQ(LoadXML(update.GetTemplateXML()).SelectNodes("*[@updated = '1']").Count(), 2);
}

// ---- From the library window ---------------------------------------------------------------------

TEST_F(LibraryWizard, OpenItemChoosesTheEditorByKindPagesAndRevisionsRequest) {
  Granted.insert(PermissionCustomReports);
  OpenWindow();
  struct TCase {
    std::vector<std::string> Path;
    int Pages;
    bool RevisionsRequest;
    const char* Opened;  // empty: the wizard
  };
  // The same item can lead to different places. "Award Letter" opens its editor when both pages
  // are asked for, but the wizard when only permissions are. "Bid Sheet" goes to the report
  // designer unless its revisions are asked for. An attachment has no editor and gets the wizard.
  const TCase cases[] = {
      {{"Document Templates", "Letters", "Award Letter"}, WizardPagesBoth, false, "document 77"},
      {{"Document Templates", "Letters", "Award Letter"}, WizardPagePermissions, false, ""},
      {{"E-mail Templates", "Invitation"}, WizardPagesBoth, false, "email -1"},
      {{"Survey Templates", "Supplier Survey"}, WizardPageRevisions, false, "survey 9001"},
      {{"Project Report Templates", "Bid Sheet"}, WizardPagesBoth, false, "report 0 PK"},
      {{"Project Report Templates", "Bid Sheet"}, WizardPageRevisions, true, ""},
      {{"Attachments", "Company Profile"}, WizardPagesBoth, false, ""},
  };
  for (const TCase& c : cases) {
    Editor.clear();
    TTreeNode* node = Select(c.Path);
    ASSERT_NE(node, nullptr);
    bool wizardCame = false;
    // An empty Opened string begins with its terminating zero, so this tests for the wizard cases.
    // Expectations are queued for those cases only.
    if (!*c.Opened) {
      ExpectWizard([](TFormLibraryDocumentWizard& wizard) {
        wizard.ActionAddRevision->Execute();
        return mrCancel;
      });
      // The flag is set in the inner dialog, so it proves both that the wizard came and that its
      // Add action led on. Both are cancelled, which leaves the sample item unchanged for the next
      // case.
      Prompt.ExpectModal("TFormLibraryDocumentAddRevision", [&wizardCame](IModalForm&) {
        wizardCame = true;
        return mrCancel;
      });
    }
    EXPECT_TRUE(Form->OpenItem(node, node->Parent(), c.Pages, c.RevisionsRequest));
    if (*c.Opened) {
      // The whole list is compared, so a second editor call would fail the test as well.
      EXPECT_EQ(Editor, (std::vector<std::string>{c.Opened})) << c.Path.back();
    } else {
      EXPECT_TRUE(Editor.empty()) << c.Path.back();
      EXPECT_TRUE(wizardCame) << c.Path.back() << ": the wizard and its revision dialog came";
    }
  }

  // A report template of no known type: downloaded, then refused.
  TTreeNode* sheet = Select({"Project Report Templates", "Bid Sheet"});
  // This changes the XML held by the tree node, which OpenItem reads, and not the stored object.
  GetTreeNodeXml(sheet).RemoveAttribute("librarydocumentfiletypesetid");
  Editor.clear();
  EXPECT_THROW(Form->OpenItem(sheet, sheet->Parent(), WizardPagesBoth, false), EQuarnelError);
  EXPECT_TRUE(Editor.empty());

  // Without a survey editor in this version its templates say so.
  SetLibraryItemEditors({});
  TTreeNode* survey = Select({"Survey Templates", "Supplier Survey"});
  try {
    Form->OpenItem(survey, survey->Parent(), WizardPageRevisions, false);
    ADD_FAILURE() << "no answer";
  } catch (const EQuarnelError& error) {
    EXPECT_STREQ(error.what(), SErrorSurveyEditorMissing);
  }
}

TEST_F(LibraryWizard, OnlyAFileChosenInTheRevisionDialogIsUploaded) {
  OpenWindow();
  // The XML claims a changed file and names one that really exists, so the upload cannot fail
  // merely because the file is missing. What is absent is a choice made in the revision dialog.
  const std::string item =
      "<qn:librarydocument xmlns:qn=\"quarnel-node-2.2\" librarydocumentid=\"1\" librarydocumenttypeid=\"0\" "
      "userpermissions=\"63\"><qn:librarydocumentrevisions><qn:librarydocumentrevision revision=\"1\" "
      "iscurrent=\"1\" isdeleted=\"0\" updatedfile=\"true\" filename=\"" + LocalFile("secret.txt", "private") +
      "\"/></qn:librarydocumentrevisions></qn:librarydocument>";
  auto wizard = CreateForm<TFormLibraryDocumentWizard>();
  wizard->Open(item, WizardPageRevisions, false, User, TXMLNode(), 2, false);
  EXPECT_THROW(wizard->UploadChangedRevisions(), EQuarnelUploadError) << "a file name from the XML alone is not sent";
  // The refusal must not clear the mark, or the revision would look as if its file had been sent.
  EXPECT_EQ(wizard->Model().Revisions().front().GetAttribute("updatedfile"), "true") << "left as it was";
}

TEST_F(LibraryWizard, PageActionsRunByExactNameWithIntegerDataAndViewTwiceMakesANewName) {
  OpenWindow();
  Select({"Attachments", "Datasheets", "Steel", "Pipe Datasheet"});
  auto* browser = dynamic_cast<HeadlessBrowser*>(Form->WebBrowser);
  ASSERT_NE(browser, nullptr);
  // Plays the page's part: it fills the two fields of the form and then reports a finished
  // download, which makes the window read them. The fields must be empty afterwards even when the
  // request was refused, so that the same request cannot run twice. The "?" makes a missing field
  // fail instead of passing as an empty one.
  const auto ask = [&](const std::string& name, const std::string& data) {
    ASSERT_TRUE(browser->SetFormFieldValue("ActionForm", "ActionName", name));
    ASSERT_TRUE(browser->SetFormFieldValue("ActionForm", "ActionData", data));
    Form->WebBrowserDownloadComplete();
    EXPECT_EQ(browser->GetFormFieldValue("ActionForm", "ActionName").value_or("?"), "") << "the fields are cleared";
  };
  ask("ActionNoSuchThing", "5002");
  ask("actionviewrevision", "5002");  // names match exactly
  // The data must be a whole number. A conversion that stopped at the first wrong character would
  // take this for 5002 and open the file.
  ask("ActionViewRevision", "5002x");
  EXPECT_TRUE(Opened.empty());

  ask("ActionViewRevision", "5002");
  // The first copy still exists and is read-only, so the second view cannot write over it and
  // takes the name with " - 1" before the extension.
  ask("ActionViewRevision", "5002");
  ASSERT_EQ(Opened.size(), 2u);
  EXPECT_EQ(Opened[0], GetTempFolder() + "pipe-drawing.pdf");
  EXPECT_EQ(Opened[1], GetTempFolder() + "pipe-drawing - 1.pdf");
  EXPECT_EQ(connection_test::ReadRaw(Opened[1]), "Revision 2 of Pipe Datasheet\n");
  EXPECT_TRUE(IsClientWrittenFile(Opened[1]));
  for (const std::string& path : Opened)
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none)
        << "a read-only copy: " << path;
  // The temporary folder outlives the test. Copies left there would make the next run start at a
  // higher number and miss the expected names.
  for (const std::string& path : Opened) std::filesystem::remove(path);

  EXPECT_THROW(Form->FindRevision(4711), EQuarnelError);
  Form->ActionViewRevision->SetEnabled(false);
  // The update handler is replaced too, since the action's own one could enable it again before
  // the request is checked. The request must then end in the message, with no third file opened.
  Form->ActionViewRevision->OnUpdate = [](TAction* action) { action->SetEnabled(false); };
  Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
  ask("ActionViewRevision", "5002");
  EXPECT_EQ(Opened.size(), 2u);
}

TEST_F(LibraryWizard, ANewAttachmentMadeInTheWizardIsStoredWithItsRevisionAndDownloadsTheSameBytes) {
  OpenWindow();
  TTreeNode* steel = Select({"Attachments", "Datasheets", "Steel"});
  // The length is given because the content holds a zero byte. Without it the string would end
  // after the 12 characters before that byte, and with it all 19 are kept.
  const std::string file = LocalFile("flange drawing.pdf", std::string("%PDF flange \0 bytes", 19));
  ExpectWizard([this](TFormLibraryDocumentWizard& wizard) {
    EXPECT_TRUE(wizard.Model().IsNew());
    EXPECT_FALSE(wizard.ActionNext->Enabled() && wizard.Model().HasUndeletedRevision());
    // Opens the revision dialog from inside the wizard, so the expectations for that dialog and
    // for its file name must be queued before the window's action starts the whole chain.
    wizard.ActionAddRevision->Execute();
    Shoot(&wizard, "revisions");
    wizard.ActionNext->Execute();
    EXPECT_EQ(wizard.CurrentPage(), 1);
    EXPECT_FALSE(wizard.StringGridPermissions->isEnabled()) << "inherited";
    // User rows start at 4, below the header and the fixed rows. Cells are addressed by column and
    // then row, and a value of 3 means checked and read-only while 1 means checked and editable.
    EXPECT_EQ(wizard.PermissionRowCaption(4), "Bidder, Bea") << "the root's user";
    EXPECT_EQ(wizard.PermissionCell(1, 4), 3) << "checked, read-only";
    Shoot(&wizard, "permissions");
    wizard.ActionNext->Execute();
    return mrNone;
  });
  Prompt.ExpectModal("TFormLibraryDocumentAddRevision", [](IModalForm& form) {
    auto& dialog = dynamic_cast<TFormLibraryDocumentAddRevision&>(form);
    EXPECT_FALSE(dialog.MemoNotes->isEnabled());
    dialog.ButtonBrowse->Click();
    Shoot(&dialog, "addrevision");
    // Accepts the dialog only if choosing the file enabled Finish. Otherwise it cancels, no
    // document is made, and the checks below fail.
    return dialog.ButtonFinish->isEnabled() ? mrOk : mrCancel;
  });
  Prompt.ExpectFileName(file);
  ASSERT_TRUE(Form->ActionNewDocument->Enabled());
  Form->ActionNewDocument->Execute();

  TTreeNode* added = Form->FindNodeByCaption(steel, "flange drawing.pdf");
  ASSERT_NE(added, nullptr) << "named after its first file";
  Form->SelectNode(added);
  Form->LoadNode(added, true);
  const TXMLNode document = GetTreeNodeXml(added);
  // Needed before the path below, whose qn: prefix is unknown to the document until then.
  SetDocumentSelectionNamespaces(document.OwnerDocument(), Qn);
  const TXMLNode revision = document.SelectSingleNode("qn:librarydocumentrevisions/qn:librarydocumentrevision");
  ASSERT_TRUE(revision);
  EXPECT_EQ(revision.GetAttribute("filename"), "flange drawing.pdf");
  EXPECT_EQ(revision.GetAttribute("iscurrent"), "1");
  EXPECT_EQ(document.GetAttribute("hascustompermissions"), "0");
  const std::string target = Root + "copy.pdf";
  Prompt.ExpectFileName(target);
  EXPECT_TRUE(SaveRevisionAs(revision, false));
  // Compares the saved copy with the source byte for byte, so a loss at the zero byte on the way
  // up or down would show.
  EXPECT_EQ(connection_test::ReadRaw(target), connection_test::ReadRaw(file));
}

TEST_F(LibraryWizard, SetAsCurrentAsksToUpdateTheTemplatesAndTheMarkedOnesTakeTheRevision) {
  OpenWindow();
  TTreeNode* pipe = Select({"Attachments", "Datasheets", "Steel", "Pipe Datasheet"});
  // Revision 1 is not the current one, so it can be made current. With only the Revisions page
  // open, the Next action is Finish, and the question and the templates dialog queued below follow
  // from it.
  ExpectWizard([](TFormLibraryDocumentWizard& wizard) {
    SelectRevision(wizard, "1");
    EXPECT_TRUE(wizard.ActionCurrentRevision->Enabled());
    wizard.ActionCurrentRevision->Execute();
    wizard.ActionNext->Execute();
    return mrNone;
  });
  Prompt.ExpectMessageDlg("Do you want to update the templates", mrYes);
  Prompt.ExpectModal("TFormLibraryDocumentTemplates", [](IModalForm& form) {
    auto& dialog = dynamic_cast<TFormLibraryDocumentTemplates&>(form);
    EXPECT_TRUE(dialog.UpdateMode());
    EXPECT_EQ(dialog.ListViewTemplates->ItemCount(), 2) << "every revision's templates";
    Shoot(&dialog, "templates");
    dialog.ActionSelectAll->Execute();
    dialog.ActionFinish->Execute();
    return mrNone;
  });
  Form->OpenItem(pipe, pipe->Parent(), WizardPageRevisions, true);
  const TXMLNode stored = Stored("qn:librarydocument", "1001");
  // 5001 is the id of revision number 1, while 5002 belongs to revision 2. The mark must be on the
  // older one now.
  EXPECT_EQ(stored.SelectSingleNode("*/*[@librarydocumentrevisionid = '5001']").GetAttribute("iscurrent"), "1");
  EXPECT_FALSE(stored.SelectSingleNode("qn:questionnairetemplates")) << "the list is not stored with the document";
  // The chosen template now points to the same revision, which shows that the marks set in the
  // dialog were acted on.
  EXPECT_EQ(Stored("qn:questionnairetemplate", "9002").SelectSingleNode("*").GetAttribute("librarydocumentrevisionid"),
            "5001");

  // View Templates of the window: the templates of every revision, only looked at.
  Prompt.ExpectModal("TFormLibraryDocumentTemplates", [](IModalForm& form) {
    auto& dialog = dynamic_cast<TFormLibraryDocumentTemplates&>(form);
    EXPECT_FALSE(dialog.UpdateMode());
    EXPECT_NE(dialog.LabelDescriptionTitle->text().toStdString().find("currently contain a revision"),
              std::string::npos);
    return mrOk;
  });
  Form->ActionViewTemplatesExecute();
  // The caption shows that the wait window came up, and the next check shows that it was taken
  // down again.
  EXPECT_EQ(Prompt.WaitCaption, "Please Wait");
  EXPECT_FALSE(Prompt.WaitVisible);
  Select({"Attachments", "Company Profile"});
  // With no templates to show, the window gives a plain message and opens no dialog.
  Prompt.ExpectMessage("No templates currently contain a revision");
  Form->ActionViewTemplatesExecute();
}

TEST_F(LibraryWizard, PermissionsGoCustomWithTheInheritedUsersAndAPickedOneAndAreStored) {
  OpenWindow();
  TTreeNode* datasheets = Select({"Attachments", "Datasheets"});
  // The picker returns a new user and the tester, who is already there as owner. Only Carl may
  // therefore get a row, and row 6 stays empty.
  SetCompanyPickerFactory([] {
    return std::make_unique<TFakePicker>(
        "<qn:users xmlns:qn=\"quarnel-node-2.2\"><qn:user userid=\"44\" firstname=\"Carl\" lastname=\"Clerk\"/>"
        "<qn:user userid=\"42\" firstname=\"Tess\" lastname=\"Tester\"/></qn:users>");
  });
  ExpectWizard([](TFormLibraryDocumentWizard& wizard) {
    EXPECT_EQ(wizard.CurrentPage(), 1);
    EXPECT_FALSE(wizard.ActionAddPermissions->Enabled());
    wizard.RadioButtonCustomPermissions->click();
    EXPECT_TRUE(wizard.StringGridPermissions->isEnabled());
    EXPECT_EQ(wizard.PermissionRowCaption(4), "Bidder, Bea") << "copied from the root";
    EXPECT_EQ(wizard.PermissionCell(1, 1), 3) << "full control stays read-only";
    // Column 4 is Delete and row 4 is Bea. The click on the full control row that follows has to
    // change nothing.
    wizard.ClickPermissionCell(4, 4);  // Bea gets Delete
    EXPECT_EQ(wizard.PermissionCell(4, 4), 1);
    wizard.ClickPermissionCell(1, 1);
    EXPECT_EQ(wizard.PermissionCell(1, 1), 3);
    wizard.ActionAddPermissions->Execute();
    EXPECT_EQ(wizard.PermissionRowCaption(5), "Clerk, Carl") << "the owner is not added";
    EXPECT_EQ(wizard.PermissionRowCaption(6), "");
    // By the mouse: a press on Carl's Modify cell checks it and makes his row current.
    wizard.show();
    // Sends a real press to the grid's viewport, which is the widget that receives mouse events in
    // a Qt scroll area. This covers the path from a point on the screen to a cell, which
    // ClickPermissionCell does not need.
    const auto press = [&wizard](int col, int row) {
      const QPoint at = wizard.StringGridPermissions->CellRect(col, row).center();
      QMouseEvent event(QEvent::MouseButtonPress, at, wizard.StringGridPermissions->viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(wizard.StringGridPermissions->viewport(), &event);
    };
    press(3, 5);
    EXPECT_EQ(wizard.PermissionCell(3, 5), 1);
    EXPECT_TRUE(wizard.ActionDeletePermissions->Enabled());
    // Row 3 is the owner. The press still moves the current row there, which is why Delete becomes
    // disabled although Carl's row had enabled it.
    press(3, 3);
    EXPECT_EQ(wizard.PermissionCell(3, 3), 3) << "the owner's cells do not change";
    EXPECT_FALSE(wizard.ActionDeletePermissions->Enabled()) << "the owner is no user row";
    Shoot(&wizard, "custompermissions");
    wizard.ActionNext->Execute();
    return mrNone;
  });
  Form->OpenItem(datasheets, datasheets->Parent(), WizardPagePermissions, false);
  const TXMLNode stored = Stored("qn:librarydocumentfolder", "101");
  EXPECT_EQ(stored.GetAttribute("hascustompermissions"), "1");
  // Each column stands for one bit. Bea, checked up to Delete in column 4, has 1 + 2 + 4 + 8 = 15,
  // and Carl, checked up to Modify in column 3, has 1 + 2 + 4 = 7.
  EXPECT_EQ(stored.SelectSingleNode("qn:attendees/qn:attendee[@userid = '43']").GetAttribute("permissions"), "15");
  EXPECT_EQ(stored.SelectSingleNode("qn:attendees/qn:attendee[@userid = '44']").GetAttribute("permissions"), "7");

  // Back to inherited: the users are marked deleted and the stand-in drops them.
  ExpectWizard([](TFormLibraryDocumentWizard& wizard) {
    // The wizard opens in custom mode this time, which shows that the stored setting was read
    // back.
    EXPECT_TRUE(wizard.CustomPermissions());
    wizard.RadioButtonDefaultPermissions->click();
    EXPECT_FALSE(wizard.CustomPermissions());
    wizard.ActionNext->Execute();
    return mrNone;
  });
  // Going back to inherited permissions discards the users entered above, so it has to be
  // confirmed. The answer is queued before OpenItem because the script runs inside that call.
  Prompt.ExpectMessageDlg("you will lose any custom permissions", mrOk);
  Form->OpenItem(datasheets, datasheets->Parent(), WizardPagePermissions, false);
  const TXMLNode reset = Stored("qn:librarydocumentfolder", "101");
  EXPECT_EQ(reset.GetAttribute("hascustompermissions"), "0");
  EXPECT_FALSE(reset.SelectSingleNode("qn:attendees/qn:attendee")) << reset.Xml();
}

}  // namespace
