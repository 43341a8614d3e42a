// The award management wizard offscreen with the headless browser: page moves by Next, Back and
// the page tree (saving, validating forward only, refusals), Finish and Cancel, the summary's
// date text, the details footer, and the attachments and notes pages with their links.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "client/contractdocs/UnitDocxPageExport.h"
#include "client/core/UnitQVPermissions.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitWordDocumentExporter.h"
#include "client/projects/ui/UnitFormQVAwardManagement.h"
#include "client/projects/ui/UnitFrameQVAwardAttachments.h"
#include "client/projects/ui/UnitFrameQVAwardDetails.h"
#include "client/projects/ui/UnitFrameQVAwardSummary.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitFramePageControlTreeView.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitNextGrid.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/client/contractdocs/HtmlToDocxTestSupport.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

using namespace projects_test;
using permission_test::TRole;

// Builds one bidder. The role id in the permissions decides whether the bidder counts as
// qualified, and 900 + id gives bidders 2 and 3 the distinct numbers 902 and 903. The company name
// goes into the XML unescaped, so pass plain text without quotes, ampersands or angle brackets.
std::string AwardAttendee(int id, const char* company, int role) {
  return "<qn:eventattendee eventattendeeid=\"" + IntToStr(id) + "\" companyname=\"" + company +
         "\" firstname=\"F\" lastname=\"L\">" +
         permission_test::PermissionsXml(id, PermissionModuleOfSubModule(11), role, 900 + id, {}, false, false) +
         "</qn:eventattendee>";
}

// Two kinds of attachment: 81 points at library document 5, 82 is an external link. Both carry
// award id 7, the award that Project() builds, and tests look for the names "Contract" and "Terms"
// in the page.
const std::string Documents =
    "<qn:eventawarddocuments eventawardid=\"7\">"
    "<qn:eventawarddocument eventawarddocumentid=\"81\" eventawardid=\"7\" librarydocumentid=\"5\">"
    "<qn:librarydocument librarydocumentid=\"5\" name=\"Contract\"/></qn:eventawarddocument>"
    "<qn:eventawarddocument eventawarddocumentid=\"82\" eventawardid=\"7\" externallinktext=\"Terms\" "
    "externallinkurl=\"https://example.test/terms\"/></qn:eventawarddocuments>";
// Note 61 is escaped twice over: once parsed, its text still holds a br tag and a script tag, so
// tests can see which of them reaches a page as markup. Note 62 is flagged deleted and must not
// appear anywhere.
const std::string Notes =
    "<qn:eventawardnotes eventawardid=\"7\">"
    "<qn:eventawardnote eventawardnoteid=\"61\" eventawardid=\"7\" userid=\"2\" firstname=\"Ann\" "
    "notes=\"line one&lt;br /&gt;&lt;script&gt;bad()&lt;/script&gt;\"/>"
    "<qn:eventawardnote eventawardnoteid=\"62\" eventawardid=\"7\" userid=\"2\" notes=\"gone\" isdeleted=\"1\"/>"
    "</qn:eventawardnotes>";

// Fixture for the wizard and its frames. SetUp points the global style sheet and namespace
// settings at the source tree and puts a headless browser behind the frames; TearDown restores
// them. Tests queue the dialogs they expect on Prompt before the step that raises them.
class AwardForms : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedNs = GQVDataObjectXMLNamespaces;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    FSavedXsl = GXslRootFolder;
    FSavedDebugXml = GDebugXml;
    // The style sheets in the source tree are plain text, which this flag lets the loader accept.
    GDebugXml = true;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    // The frame that asks for a browser owns it; Browsers keeps a bare pointer so that a test can
    // read the page and click in it. Such a pointer is good only while that frame lives. The
    // lambda captures this fixture, so TearDown has to unset the factory.
    SetAwardBrowserFactory([this](QWidget*) {
      auto browser = std::make_unique<HeadlessBrowser>();
      Browsers.push_back(browser.get());
      return browser;
    });
    const int module = PermissionModuleOfSubModule(11);
    // The roles differ in their id and in the rights on submodule 11: role 20 has bit 4 set (value
    // 16), role 30 has none. That difference makes bidder 2 qualified and bidder 3 unqualified.
    // They are stored under the id as text, the form in which Roles() looks them up.
    for (const TRole& r : {TRole{20, module, 1, {{11, 1u << 4}}}, TRole{30, module, 1, {{11, 0}}}})
      FRoles[IntToStr(r.Id)] = TQVDataObjectFactory::CreateObjectFromXML<TQVPermissionRole>(
          permission_test::WithQn(permission_test::RoleXml(r)), true);
  }
  // Undoes what SetUp changed and also drops the revision opener, which a test may have set with a
  // lambda over its own locals.
  void TearDown() override {
    SetAwardBrowserFactory({});
    SetAwardRevisionOpener({});
    GXslRootFolder = FSavedXsl;
    GDebugXml = FSavedDebugXml;
    GQVDataObjectXMLNamespaces = FSavedNs;
    // Without this check a dialog that was expected but never came up would go unnoticed, since
    // its handler and the checks inside it would not have run.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
  }
  // Finds the role by the id in the attendee's permissions and gives null for an id not in FRoles.
  // The map keeps ownership, so the returned pointer and the lookup itself must not outlive the
  // fixture.
  TAttendeeRoleLookup Roles() {
    return [this](TQVEventAttendee& a) -> TQVPermissionRole* {
      auto found = FRoles.find(a.GetPermissions().GetPermissionRoleID().GetAsString());
      return found == FRoles.end() ? nullptr : found->second.get();
    };
  }
  // Qualified bidder 2, unqualified bidder 3 awarded 500; settings and award as given.
  std::unique_ptr<TQVProject> Project(const std::string& settings = "", const std::string& award = "") {
    // The settings text lands inside the eventsettings element and the award text inside the
    // award, after its details. Bidder 2 has no detail row, so the award total starts at the 500
    // of bidder 3.
    return TQVDataObjectFactory::CreateObjectFromXML<TQVProject>(
        "<qn:event " + Qn + " internaleventid=\"101\"><qn:eventsettings>" + settings +
            "</qn:eventsettings><qn:eventattendees>" + AwardAttendee(2, "Zeta", 20) + AwardAttendee(3, "Mid", 30) +
            "</qn:eventattendees><qn:eventaward eventawardid=\"7\" internaleventid=\"101\"><qn:eventawarddetails "
            "eventawardid=\"7\"><qn:eventawarddetail eventawarddetailid=\"70\" eventawardid=\"7\" "
            "eventattendeeid=\"3\" awardamount=\"500\"/></qn:eventawarddetails>" +
            award + "</qn:eventaward></qn:event>",
        true);
  }
  // Gives the details frame its role lookup before a test calls Execute, so the frame can tell
  // qualified bidders from the others when the project is loaded.
  std::unique_ptr<TFormQVAwardManagement> Wizard() {
    auto form = CreateForm<TFormQVAwardManagement>();
    form->FrameAwardDetails->SetRoleLookup(Roles());
    return form;
  }
  // Moves by selecting the page's node, so the move runs through the tree's own selection handling
  // and its validation rules. Setting the page control directly would bypass what the tests want
  // to see.
  static void TreeMove(TFormQVAwardManagement& form, TTabSheet* page) {
    form.FrameTreeView->TreeView->SetSelected(form.FrameTreeView->NodeOfPage(page));
  }
  // Does what the page's script does: it fills the action and parameter fields, then clicks,
  // because the click sends what the fields hold at that moment. The assertion returns from this
  // helper alone, so the calling test goes on after a failed click.
  static void Link(HeadlessBrowser& browser, const std::string& action, const std::string& parameters,
                   const std::string& link) {
    browser.SetElementValue(LinkExecutorActionNameField, action);
    browser.SetElementValue(LinkExecutorParametersField, parameters);
    ASSERT_TRUE(browser.Click(link)) << link;
  }

  // Not owned, in order of creation, so back() is the browser of the frame made last.
  std::vector<HeadlessBrowser*> Browsers;
  std::map<std::string, std::unique_ptr<TQVPermissionRole>> FRoles;
  TScriptedQuarnelPrompt Prompt;
  // Built from Prompt, so it has to stand after it: members are destroyed in reverse order and
  // Prompt thus outlives the scope.
  TQuarnelPromptScope Scope{Prompt};

private:
  std::string FSavedNs, FSavedXsl;
  bool FSavedDebugXml = false;
};

// A contract length setting without its application keys fails validation.
const char* BadSetting = "<qn:eventsetting name=\"contractlength\" eventsettingtypeid=\"3\" settingvalue=\"12\"/>";
// The same text is expected in the tree's error dialog and in the exception from Finish.
const char* BadSettingMessage = "Please specify an application type.";

}  // namespace

// The handler given to ExpectModal does not run here but when Execute opens the form below, so its
// checks see the wizard with the project loaded. The bad setting makes the summary page invalid
// from the start.
TEST_F(AwardForms, PageMovesSaveAndValidateOnlyForward) {
  auto project = Project(BadSetting);
  auto form = Wizard();
  Prompt.ExpectModal("TFormQVAwardManagement", [&](IModalForm&) {
    TPageControl* pages = form->PageControl;
    EXPECT_EQ(pages->ActivePageIndex(), 0);
    EXPECT_FALSE(form->ActionBack->isEnabled());
    // The expected text comes from the model's own formatting, so the check does not depend on the
    // currency or the number format in force.
    EXPECT_EQ(form->FrameAwardDetails->LabelTotalAwardAmountValue->text().toStdString(),
              form->FrameAwardDetails->Helper->Model()->FormatAmount(500));
    // Details ticked on the way to the summary are saved and seen by its suggestion.
    form->FrameAwardDetails->Grid->SetAsBoolean(0, 0, true);
    // Grid calls take the column first: column 0 is the tick, column 4 the amount. Row 0 is bidder
    // 2, as the unqualified bidder 3 is not listed.
    form->FrameAwardDetails->Grid->SetCell(4, 0, "25");
    form->ActionNext->Execute();
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    // The hidden bidder's 500 plus the 25 just typed gives 525, which shows that Next saved the
    // details before the summary worked out its suggestion.
    EXPECT_EQ(form->FrameAwardSummary->PanelSuggestedTotalAward->text().toStdString(),
              TAwardSummaryModel(*form->GetProject(), form->GetProject()->GetCurrencyFormat(TXMLNode())).FormatAmount(525));

    // The moves run in order and each starts on the page where the one before ended, so rows
    // cannot be reordered or removed alone. The first starts on page 1, the summary. Raises tells
    // whether an exception reaches the caller.
    struct TMove {
      const char* What;
      std::function<void()> Move;
      int PageAfter;
      bool Raises;
    } moves[] = {
        {"Next validates the summary", [&] { form->ActionNext->Execute(); }, 1, true},
        {"Back validates too", [&] { form->ActionBack->Execute(); }, 1, true},
        {"the tree moves back without validating", [&] { TreeMove(*form, form->TabSheetDetails); }, 0, false},
        {"forward from Details validates the details", [&] { TreeMove(*form, form->TabSheetAttachments); }, 2, false},
        {"back to the summary", [&] { TreeMove(*form, form->TabSheetSummary); }, 1, false},
    };
    // The jump from page 0 to page 2 passes over the summary, which is still invalid, and raises
    // nothing: a forward move checks the page being left, not those in between.
    for (const TMove& m : moves) {
      EXPECT_EQ(ErrorOf(m.Move).empty(), !m.Raises) << m.What;
      EXPECT_EQ(pages->ActivePageIndex(), m.PageAfter) << m.What;
    }
    // Forward through the tree from the invalid summary: an error dialog, and the page stays.
    Prompt.ExpectMessageDlg(BadSettingMessage, mrOk);
    // Here the refusal arrives as a dialog, whereas the Next and Back buttons let the exception
    // through to the caller. The dialog must be queued before the move, because selecting the node
    // raises it at once.
    TreeMove(*form, form->TabSheetNotes);
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    // Finish validates the active page and stays open.
    EXPECT_EQ(ErrorOf([&] { form->ActionFinish->Execute(); }), BadSettingMessage);
    // mrNone means that no result has been set, so the form is still open; the mrCancel returned
    // next is what ends it.
    EXPECT_EQ(form->ModalResult(), mrNone);
    return mrCancel;
  });
  // The handler above runs inside this call. It ticked bidder 2 and gave 25, so finding no detail
  // for that bidder afterwards shows that the wizard works on a copy.
  EXPECT_FALSE(form->Execute(project.get()));
  EXPECT_EQ(project->GetAward().GetDetails().FindByAttendee(2, false), nullptr) << "the caller's project is untouched";
}

TEST_F(AwardForms, FinishValidatesTheAwardAndKeepsTheCopy) {
  auto project = Project("", "");
  auto form = Wizard();
  Prompt.ExpectModal("TFormQVAwardManagement", [&](IModalForm&) {
    // Three moves lead from page 0 to page 3, the last one, where Next has nowhere to go and is
    // disabled.
    for (int i = 0; i < 3; ++i) form->ActionNext->Execute();
    EXPECT_FALSE(form->ActionNext->isEnabled());
    EXPECT_TRUE(form->ActionFinish->Execute());
    // Finish has already set the form's result, so the handler adds none of its own, and Execute
    // returns true.
    return mrNone;
  });
  EXPECT_TRUE(form->Execute(project.get()));
  // The edited copy stays with the form and can be read after Execute has returned.
  EXPECT_EQ(form->GetProject()->GetInternalEventID().GetAsString(), "101");

  // An award without its project id fails Finish.
  auto bare = TQVDataObjectFactory::CreateObjectFromXML<TQVProject>("<qn:event " + Qn + "/>", true);
  Prompt.ExpectModal("TFormQVAwardManagement", [&](IModalForm&) {
    // The id is cleared on the form's copy, which exists only once Execute has loaded the project,
    // hence inside the handler. The same form object serves for this second run.
    form->GetProject()->GetAward().GetInternalEventID().Clear();
    EXPECT_EQ(ErrorOf([&] { form->ActionFinish->Execute(); }), "Please specify an internal event ID.");
    return mrCancel;
  });
  EXPECT_FALSE(form->Execute(bare.get()));
}

// Covers both states of the award date: not chosen, when the picker shows a prompt and saving
// writes nothing, and chosen, when the date survives a save and a reload.
TEST_F(AwardForms, SummaryDateTextAndSave) {
  auto project = Project();
  QWidget host;
  auto* frame = CreateFrame<TFrameQVAwardSummary>(&host);
  frame->SetProject(project.get());
  EXPECT_EQ(frame->DateTimePickerAwardDate->text().toStdString(), "Select an Award Date");
  EXPECT_FALSE(frame->ActionAcceptImplementedSavings->isEnabled()) << "no originalvalue";
  // Saving with no date chosen must leave the award date null rather than store some default of
  // the picker.
  frame->Save();
  EXPECT_FALSE(project->GetAward().GetAwardDate().HasValue());
  frame->AcceptSuggestedAwardDate();
  frame->EditContractLength->setText("24");
  frame->Save();
  // The whole part of a date-time value is the day, so the casts compare days and ignore the time.
  EXPECT_EQ(static_cast<int>(project->GetAward().GetAwardDate().GetAsDateTime()), static_cast<int>(Date()));
  // Project() was called without settings, so Save had to create the contractlength setting.
  EXPECT_EQ(project->GetSettings().FindByName("contractlength")->GetSettingValue().GetAsString(), "24");
  // Loading the project again fills the frame from the saved data, which shows that the values
  // came back from the project and were not just left in the controls.
  frame->SetProject(project.get());
  EXPECT_TRUE(frame->AwardDateChosen());
  EXPECT_EQ(frame->EditContractLength->Value(), 24);
}

// The awarded bidder 3 is unqualified and hidden at first, yet counts in the total. Showing the
// row must leave the total at 500, not raise it to 1000.
TEST_F(AwardForms, DetailsToggleListsHiddenBiddersAndCountsThemOnce) {
  auto project = Project();
  QWidget host;
  auto* frame = CreateFrame<TFrameQVAwardDetails>(&host);
  frame->SetRoleLookup(Roles());
  frame->SetProject(project.get());
  const std::string total = frame->Helper->Model()->FormatAmount(500);
  EXPECT_EQ(frame->Grid->RowCount(), 1);
  EXPECT_EQ(frame->LabelTotalAwardAmountValue->text().toStdString(), total);
  frame->ActionToggleQualifiedBidders->Execute();
  EXPECT_EQ(frame->Grid->RowCount(), 2);
  EXPECT_EQ(frame->LabelTotalAwardAmountValue->text().toStdString(), total);
  EXPECT_EQ(frame->Grid->Cell(1, 0), "Mid") << "sorted by company";
  EXPECT_TRUE(frame->Grid->AsBoolean(0, 0));
  // A click on the Amount header orders by amount: the empty one first, the ticked row with it.
  emit frame->Grid->header()->sectionClicked(4);
  // Before the click row 0 was Mid with its tick. Zeta has no amount and sorts ahead of 500, so
  // the rows swap, and the tick has to follow Mid to row 1 instead of staying at row 0.
  EXPECT_EQ(frame->Grid->Cell(1, 0), "Zeta");
  EXPECT_FALSE(frame->Grid->AsBoolean(0, 0));
  EXPECT_EQ(frame->Grid->Cell(1, 1), "Mid");
  EXPECT_TRUE(frame->Grid->AsBoolean(0, 1));
}

TEST_F(AwardForms, AmountEditorOnACommaLocaleRefusesWhatWouldNotConvert) {
  auto project = Project();
  const TFormatSettings saved = FormatSettings();
  // Puts the global format settings back on every way out, including the early return of a failed
  // ASSERT, so that later tests do not run with a decimal comma.
  struct TRestore {
    TFormatSettings Saved;
    ~TRestore() { FormatSettings() = Saved; }
  } restore{saved};
  // Set before the frame is created, so whatever it formats or parses uses the comma as decimal
  // sign and the point for thousands.
  FormatSettings().DecimalSeparator = ',';
  FormatSettings().ThousandSeparator = '.';
  QWidget host;
  host.resize(800, 400);
  auto* frame = CreateFrame<TFrameQVAwardDetails>(&host);
  frame->SetRoleLookup(Roles());
  frame->SetProject(project.get());
  host.show();
  frame->Grid->SelectCell(4, 0);
  frame->Grid->edit(frame->Grid->IndexOf(4, 0));
  auto* editor = qobject_cast<QLineEdit*>(frame->Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  editor->clear();
  // Sent as single key presses so that each character meets the editor's filter. The point, the
  // second comma, the space and the letters are dropped; 1234, the first comma, 5 and 0 remain,
  // which gives 1234,50.
  for (char ch : std::string("1.234,5,0 EUR")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
    QApplication::sendEvent(editor, &press);
  }
  EXPECT_EQ(editor->text().toStdString(), "1234,50");
  // Pasted text is taken as it is and read after the edit: digits and the separator only.
  editor->setText("1.234,50 EUR");
  frame->Grid->EndEditing();
  EXPECT_TRUE(frame->Grid->AsBoolean(0, 0)) << "an amount ticks the row";
  // The pasted "1.234,50 EUR" reduces to 1234,50 and so to the number 1234.5. The expected text is
  // formatted under the same comma settings.
  EXPECT_EQ(frame->Grid->Cell(4, 0), frame->Helper->Model()->FormatAmount(1234.5));
}

// Checks that the Return key alone commits an edit: the amount is stored, the row ticked, the
// total updated and the editor closed.
TEST_F(AwardForms, ReturnInTheAmountEditorCommitsTheAmountAndTheTotal) {
  auto project = Project();
  QWidget host;
  host.resize(800, 400);
  auto* frame = CreateFrame<TFrameQVAwardDetails>(&host);
  frame->SetRoleLookup(Roles());
  frame->SetProject(project.get());
  host.show();
  frame->Grid->SelectCell(4, 0);
  frame->Grid->edit(frame->Grid->IndexOf(4, 0));
  auto* editor = qobject_cast<QLineEdit*>(frame->Grid->InplaceEditor());
  ASSERT_NE(editor, nullptr);
  editor->setText("25");
  // Read after the text is in the editor but before Return, so the change found below comes from
  // the commit and not from typing.
  const std::string totalBefore = frame->LabelTotalAwardAmountValue->text().toStdString();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"));
  QApplication::sendEvent(editor, &press);
  QApplication::processEvents();  // the view closes its editor through a queued call
  EXPECT_EQ(frame->Grid->InplaceEditor(), nullptr) << "Return ends the edit";
  EXPECT_TRUE(frame->Grid->AsBoolean(0, 0)) << "an amount ticks the row";
  EXPECT_EQ(frame->Grid->Cell(4, 0), frame->Helper->Model()->FormatAmount(25));
  EXPECT_TRUE(frame->Grid->IndexOf(4, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight)
      << "amounts stand at the right";
  EXPECT_NE(frame->LabelTotalAwardAmountValue->text().toStdString(), totalBefore) << "the total follows the amount";
}

// The selection drives both the page and the actions. The test then goes through opening a
// document, a refused and an accepted rename, and a removal, all on the same award, so later steps
// rely on earlier ones.
TEST_F(AwardForms, AttachmentsPageFollowsTheSelectionAndOpensLinkedDocuments) {
  auto project = Project("", Documents);
  QWidget host;
  auto* frame = CreateFrame<TFrameQVAwardAttachments>(&host);
  frame->SetAward(&project->GetAward());
  // Stops here if the frame made no browser, because back() on an empty vector is undefined.
  ASSERT_FALSE(Browsers.empty());
  HeadlessBrowser& browser = *Browsers.back();
  ASSERT_EQ(frame->ListView->ItemCount(), 2);
  // With nothing selected the page shows both attachments and neither action is enabled. One
  // selected row narrows the page to it and allows both actions; two rows allow Remove but not
  // Rename, which needs a single target.
  struct TCase {
    std::vector<int> Selected;
    bool Contract, Terms;
    bool Rename, Remove;
  } cases[] = {{{}, true, true, false, false}, {{0}, true, false, true, true}, {{0, 1}, true, true, false, true}};
  for (const TCase& c : cases) {
    // SetSelected adds to the selection, so rows of the previous case have to be cleared first.
    frame->ListView->clearSelection();
    for (int row : c.Selected) frame->ListView->Items(row)->SetSelected(true);
    const std::string text = browser.GetBodyText();
    EXPECT_EQ(text.find("Contract") != std::string::npos, c.Contract) << c.Selected.size();
    EXPECT_EQ(text.find("Terms") != std::string::npos, c.Terms) << c.Selected.size();
    EXPECT_EQ(frame->ActionRename->isEnabled(), c.Rename) << c.Selected.size();
    EXPECT_EQ(frame->ActionRemove->isEnabled(), c.Remove) << c.Selected.size();
  }
  frame->ListView->clearSelection();
  std::string opened;
  // Stands in for opening the document and records its name and mode; viewonly=1 in the link is
  // expected to arrive as view. It refers to a local string, and TearDown unsets it.
  SetAwardRevisionOpener([&](TQVLibraryDocument& d, bool view) {
    opened = d.GetName().GetAsString() + (view ? ":view" : ":save");
    return true;
  });
  Link(browser, "ActionWebBrowserGetDocument", "eventawarddocumentid=81&viewonly=1", "view-81");
  EXPECT_EQ(opened, "Contract:view");

  // An empty rename is refused with its message; the caption comes back.
  Prompt.ExpectMessageDlg("Please specify a name for this attachment.", mrOk);
  QAbstractItemModel* model = frame->ListView->model();
  // Writing the edit role through the model is the path an in-place caption edit takes, so the
  // frame's rename check runs as it does for a user.
  model->setData(model->index(0, 0), QString(), Qt::EditRole);
  EXPECT_EQ(frame->ListView->Items(0)->Caption(), "Contract");
  // A typed name is taken.
  model->setData(model->index(0, 0), QString("Signed contract"), Qt::EditRole);
  EXPECT_EQ(frame->ListView->Items(0)->Caption(), "Signed contract");
  // The new name has to reach the award's data, not just the caption in the list.
  EXPECT_EQ(FindAwardDocument(project->GetAward(), "81").GetDisplayNameProperty().GetAsString(), "Signed contract");
  // Removing the stored document asks first and then marks it deleted.
  frame->ListView->Items(0)->SetSelected(true);
  Prompt.ExpectMessageDlg("Are you sure you want to remove the selected attachment(s)?", mrOk);
  frame->ActionRemove->Execute();
  // The document stays in the award with its deleted flag set and can still be found by id, while
  // the list drops from two rows to one.
  EXPECT_TRUE(FindAwardDocument(project->GetAward(), "81").GetIsDeleted().GetAsBoolean());
  EXPECT_EQ(frame->ListView->ItemCount(), 1);
}

// Runs the real export to a file and reads that back. The program opener is replaced, so Word is
// not started and the path of the document is caught instead.
TEST_F(AwardForms, NotesPageExportsToWordWithTheNotesAsText) {
  docx_test::RegisterAllHtmlNodeClasses();
  SetWordDocumentExporter(SaveXhtmlAsDocx);
  std::string opened;
  SetDefaultProgramOpener([&](const std::string& path, std::string&) {
    opened = path;
    return true;
  });
  auto project = Project("", Notes);
  QWidget host;
  auto* frame = CreateFrame<TFrameQVAwardNotes>(&host);
  frame->SetAward(&project->GetAward());
  const bool ran = frame->ActionExportToWord->Execute();
  // Both hooks are unset before the first ASSERT, which is why the outcome is kept in a variable:
  // a failed ASSERT leaves the test at once, TearDown does not reset these two, and the opener
  // refers to a local string.
  SetWordDocumentExporter({});
  SetDefaultProgramOpener({});
  ASSERT_TRUE(ran);
  ASSERT_FALSE(opened.empty()) << "the document opens in Word";
  EXPECT_EQ(ExtractFileExt(opened), ".docx");
  std::string all;
  for (const std::string& line : docx_test::PythonDocxFacts(opened)) all += line + "\n";
  // The file is deleted as soon as its text has been collected, so failing checks below do not
  // leave it behind.
  std::filesystem::remove(opened);
  EXPECT_NE(all.find("line one"), std::string::npos) << all;
  // The note's markup is text in the page and stays text in the document.
  EXPECT_NE(all.find("<script>bad()</script>"), std::string::npos) << all;
  EXPECT_EQ(all.find("gone"), std::string::npos) << "deleted notes are not exported" << all;
}

TEST_F(AwardForms, NotesPageWritesTextOnlyAndDeletesAfterYes) {
  auto project = Project("", Notes);
  QWidget host;
  auto* frame = CreateFrame<TFrameQVAwardNotes>(&host);
  frame->SetAward(&project->GetAward());
  HeadlessBrowser& browser = *Browsers.back();
  // The stored br tag turns into a real line break, while other markup in the note, such as the
  // script tag, is shown as text.
  EXPECT_NE(frame->PageHtml.find("line one<br>"), std::string::npos) << frame->PageHtml;
  EXPECT_EQ(frame->PageHtml.find("<script>bad"), std::string::npos) << "note text is never markup";
  EXPECT_EQ(frame->PageHtml.find("gone"), std::string::npos) << "deleted notes are not offered" << frame->PageHtml;

  // The same link is used twice: after No the note must be unchanged, and after Yes it is flagged
  // as deleted.
  Prompt.ExpectMessageDlg("Are you sure you want to delete this note?", mrNo);
  Link(browser, "ActionDeleteAwardNote", "eventawardnoteid=61", "delete-61");
  EXPECT_FALSE(FindAwardNote(project->GetAward(), "61")->GetIsDeleted().GetAsBoolean());
  Prompt.ExpectMessageDlg("Are you sure you want to delete this note?", mrYes);
  Link(browser, "ActionDeleteAwardNote", "eventawardnoteid=61", "delete-61");
  EXPECT_TRUE(FindAwardNote(project->GetAward(), "61")->GetIsDeleted().GetAsBoolean());

  // Add Note: the editor's text becomes a new note of the award.
  Prompt.ExpectModal("TFormQVAwardNoteEditor", [&](IModalForm& form) {
    // The handler gets the general modal interface; casting to a reference throws if another form
    // was opened, rather than giving a null to trip over.
    auto& editor = dynamic_cast<TFormQVAwardNoteEditor&>(form);
    editor.MemoNotes->setPlainText("first\nsecond");
    editor.GetNote().GetUserID().SetAsString("9");
    editor.ActionFinish->Execute();
    return mrNone;
  });
  frame->ActionAddAwardNote->Execute();
  // Two notes from the fixture and the new one make 3. The deleted ones still count, since
  // deleting sets a flag and does not take them out of the list.
  ASSERT_EQ(project->GetAward().GetNotes().GetList().Count(), 3);
  // The line feed is stored as a br tag, which the XML then escapes, the same form that note 61
  // has in the fixture.
  EXPECT_NE(project->GetAward().GetXML().find("first&lt;br /&gt;second"), std::string::npos);
}

namespace {

// Offscreen pictures of the summary and attachments pages, for looking at them.
TEST_F(AwardForms, Screenshot) {
  // Nothing is compared here; the pictures are meant for the eye.
  auto project = Project("", Documents);
  for (const char* name : {"summary", "attachments"}) {
    // A fresh host for each page, so one picture does not contain the other page.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    QWidget* page = nullptr;
    if (std::string(name) == "summary") {
      auto* frame = CreateFrame<TFrameQVAwardSummary>(&host);
      frame->SetProject(project.get());
      page = frame;
    } else {
      auto* frame = CreateFrame<TFrameQVAwardAttachments>(&host);
      frame->SetAward(&project->GetAward());
      // Selects the first attachment so that the picture shows a selected row with its actions
      // enabled.
      frame->ListView->Items(0)->SetSelected(true);
      page = frame;
    }
    layout->addWidget(page);
    host.resize(760, 520);
    host.show();
    // Lets pending layout and paint events run before the widget is grabbed.
    QCoreApplication::processEvents();
    // Writes award-summary.png and award-attachments.png to the test output folder.
    host.grab().save(QString::fromStdString(TestOutputPath(QString("award-%1.png").arg(name).toStdString())));
  }
}

}  // namespace
