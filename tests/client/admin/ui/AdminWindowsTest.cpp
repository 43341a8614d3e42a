// The audit-log window and the permissions editor driven as a user drives them, offscreen against
// the stand-in service, with the scripted prompt answering their questions. With
// ADMIN_SCREENSHOT_DIR set the windows are also saved there as pictures (and with
// ADMIN_SCREENSHOT_WEBENGINE set the details pane is the real browser, to see it in them).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusBar>
#include <QThread>

#include <cstdlib>
#include <filesystem>

#include "client/admin/ui/UnitAdminEntryPoints.h"
#include "client/admin/ui/UnitFormPermissions.h"
#include "client/admin/ui/UnitFormQVAuditLog.h"
#include "client/core/UnitQVDateTime.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitDrawGrid.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/admin/AdminTestSupport.h"

namespace {

using namespace admin_test;

// Does nothing unless the folder is set, so a normal run writes no pictures. The result of the
// save is not checked: a picture that cannot be written does not fail a test.
void SaveScreenshot(QWidget& window, const char* name) {
  const char* folder = std::getenv("ADMIN_SCREENSHOT_DIR");
  if (folder == nullptr || !*folder) return;
  // Give a real browser time to render.
  for (int i = 0; i < (std::getenv("ADMIN_SCREENSHOT_WEBENGINE") ? 40 : 1); ++i) {
    // Pending paint and layout events must run before the grab. With the real browser there are 40
    // rounds with a pause of 50 ms each, at least two seconds in all; otherwise one round is
    // enough.
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (std::getenv("ADMIN_SCREENSHOT_WEBENGINE")) QThread::msleep(50);
  }
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name));
}

// Sends a press without a release, for controls that act on the press. sendEvent returns after the
// event is handled, so the effect can be checked on the next line. The position is relative to the
// target, which for a grid is its viewport.
void Click(QWidget* target, const QPoint& position, Qt::MouseButton button = Qt::LeftButton) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(position), target->mapToGlobal(QPointF(position)), button,
                    button, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

class AdminWindows : public ::testing::Test {
protected:
  void SetUp() override {
    // The windows show local times, so a fixed zone makes the expected texts the same on every
    // machine.
    SetLocalTimeZone("UTC");
    if (!std::getenv("ADMIN_SCREENSHOT_WEBENGINE"))
      SetAuditLogBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
  }
  void TearDown() override {
    // Deletes the windows the tests left open, such as those from OpenLog. The loop runs over a
    // copy, so it stays valid if the list of forms changes while they are deleted.
    for (TForm* form : std::vector<TForm*>(TForm::Forms())) delete form;
    SetAuditLogBrowserFactory({});
    SetLocalTimeZone("");
    // Checks both directions: each scripted prompt must have been asked, and none may have come up
    // unplanned. The message with front() is evaluated only on failure, so an empty list is not
    // read.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << Prompt.Unexpected.front();
  }
  // Opens a log window for the given search attributes; with runAtOnce the results are there on
  // return. The form is created with plain new, so AfterConstruction is called by hand, and the
  // window belongs to the test until it closes or TearDown deletes it.
  TFormQVAuditLog* OpenLog(const std::string& attributes, bool runAtOnce) {
    auto search = TQVDataObjectFactory::CreateObjectFromXML<TQVAuditLogSearch>(
        "<qn:auditlogsearch xmlns:qn=\"quarnel-node-2.2\" " + attributes + "/>", true);
    auto* form = new TFormQVAuditLog();
    form->AfterConstruction();
    form->resize(1000, 700);
    form->ShowSearch(*search, runAtOnce);
    return form;
  }
  static std::string DetailsHtml(TFormQVAuditLog& form) { return form.WebBrowserDetails->GetDocumentHTML(); }
  // Counts visible audit-log windows, leaving out other forms and log windows that exist but are
  // hidden.
  static int LogWindows() {
    int count = 0;
    for (TForm* form : TForm::Forms())
      if (dynamic_cast<TFormQVAuditLog*>(form) && form->isVisible()) ++count;
    return count;
  }

  TAdminWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt so that it ends before the prompt it refers to. Both are still in place
  // during TearDown.
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(AdminWindows, AProjectLogRunsAtOnceAndShowsTheDetailsOfOneEntry) {
  // A QPointer turns null when the window is destroyed, which lets the end of the test check that
  // closing really deletes it.
  QPointer<TFormQVAuditLog> form = OpenLog("objecttypeid=\"1\" objectid=\"101\" objectexternalid=\"P-101\"", true);
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->isWindow());
  EXPECT_FALSE(form->isModal());
  EXPECT_FALSE(form->ComboBoxLogType->isEnabled());
  EXPECT_EQ(form->EditObjectID->text().toStdString(), "P-101");
  EXPECT_EQ(form->LabelResults->text().toStdString(), "7 results returned");
  ASSERT_EQ(form->ListViewResults->ItemCount(), 7);
  EXPECT_EQ(form->ListViewResults->Items(0)->Caption(), "Lot 1 proxy bid");
  EXPECT_EQ(form->ListViewResults->Items(0)->SubItem(4), "Tess Tester");
  EXPECT_EQ(form->ListViewResults->Items(0)->SubItem(5), FormatDateTime("c", EncodeDate(2026, 11, 21) + EncodeTime(9, 30, 0, 0)));
  // Printing details needs exactly one selected entry: it is off with none here, on with one and
  // off again with two further down.
  EXPECT_FALSE(form->ActionPrintDetails->Enabled());

  form->ListViewResults->Items(1)->SetSelected(true);
  EXPECT_TRUE(form->ActionPrintDetails->Enabled());
  // A bid of the sealed P-101: its amounts and message are left out, the rest shows.
  EXPECT_NE(DetailsHtml(*form).find("currency"), std::string::npos);
  EXPECT_EQ(DetailsHtml(*form).find("bidamount"), std::string::npos);
  EXPECT_EQ(DetailsHtml(*form).find("Delivery within"), std::string::npos);
  EXPECT_EQ(form->ActionLogSelectedUser->Caption(), "Bea Bidder");
  EXPECT_EQ(form->ActionLogSelectedParent->Caption(), "Project");
  SaveScreenshot(*form, "auditlog.png");

  // Adds to the selection instead of replacing it. With two entries there is no single one to
  // describe, so the details go away and the user action falls back to its neutral caption.
  form->ListViewResults->Items(2)->SetSelected(true);
  EXPECT_EQ(form->ListViewResults->SelectedCount(), 2);
  EXPECT_EQ(DetailsHtml(*form).find("Changes"), std::string::npos);
  EXPECT_FALSE(form->ActionPrintDetails->Enabled());
  EXPECT_EQ(form->ActionLogSelectedUser->Caption(), "(user)");

  // Clicking "Date / Time" sorts oldest first.
  form->ListViewResults->OnColumnClick(form->ListViewResults, 6);
  // Column 6 is the date because column 0 is the caption: SubItem(5), checked above, is the
  // seventh column.
  EXPECT_EQ(form->ListViewResults->Items(0)->Caption(), "P-101");

  form->Close();
  // Close leaves the deletion to a posted event, and no event loop is running that would deliver
  // it. Without this call the pointer would not be null yet.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST_F(AdminWindows, TheExportedWorkbookHasADetailsColumnTheListDoesNotKeep) {
  TFormQVAuditLog* form = OpenLog("objecttypeid=\"4\"", true);
  const std::string file = GDataFolder + "log.xlsx";
  // The answer has to be queued before the action runs, as the file name is asked for while
  // Execute is still working.
  Prompt.ExpectFileName(file);
  form->ActionExport->Execute();
  // The extra column must not stay behind in the window: the list still has its seven columns, a
  // caption and six sub-items for each entry.
  EXPECT_EQ(form->ListViewResults->ColumnCount(), 7);
  EXPECT_EQ(form->ListViewResults->Items(0)->SubItemCount(), 6);
  EXPECT_EQ(World.Opened, std::vector<std::string>({file}));
  TSheetWorkbook book;
  book.LoadFromFile(file);
  const TSheetWorksheet& sheet = book.Sheet(0);
  EXPECT_EQ(sheet.RawText(0, 0), "Audit Log Results for Document");
  // RawText takes the column first, then the row. The list's own columns fill 0 to 6, so the
  // details are in column 7; row 0 holds the title, row 2 the headings and row 3 the first entry.
  EXPECT_EQ(sheet.RawText(7, 2), "Details");
  EXPECT_EQ(sheet.RawText(0, 3), "Terms and Conditions");
  const std::string details = sheet.RawText(7, 3);
  EXPECT_NE(details.find("   Object: Terms and Conditions"), std::string::npos) << details;
  EXPECT_NE(details.find("      revision: 1 to 2"), std::string::npos) << details;
}

TEST_F(AdminWindows, ASearchNeedsCriteriaAndAnEmptyResultStillExportsFromTheStatusBar) {
  TFormQVAuditLog* form = OpenLog("", false);
  EXPECT_TRUE(form->ComboBoxLogType->isEnabled());
  // With neither a type nor an object chosen there is nothing to search for, so the action throws
  // instead of fetching everything.
  EXPECT_THROW(form->ActionGetResults->Execute(), EQuarnelError);
  // As the user's choice does.
  form->ComboBoxLogType->SetItemIndex(altPermissionRole);
  form->ComboBoxLogType->OnChange(form->ComboBoxLogType);
  ASSERT_EQ(form->ListViewActions->ItemCount(), 4);
  EXPECT_EQ(form->ListViewActions->Items(0)->Caption(), "All");
  // The list holds "All" and three actions, so index 3 is the last of them. Selecting it writes
  // its id, 902, straight into the search.
  form->ListViewActions->Items(3)->SetSelected(true);
  EXPECT_EQ(form->Mediator()->GetSearch().GetActionTypeID().GetAsInteger(), 902);
  form->CheckBoxDateAfter->setChecked(true);
  EXPECT_TRUE(form->Mediator()->GetSearch().GetRangeStart().HasValue());
  form->CheckBoxDateAfter->setChecked(false);
  form->ActionGetResults->Execute();
  EXPECT_EQ(form->ListViewResults->ItemCount(), 0);
  // The export and print actions are off for an empty result, yet a click on the status bar still
  // exports, which is what the rest of the test checks.
  EXPECT_FALSE(form->ActionExport->Enabled());
  EXPECT_FALSE(form->ActionPrintResultsList->Enabled());
  const std::string file = GDataFolder + "empty.xls";
  Prompt.ExpectFileName(file);
  Click(form->StatusBarResults, QPoint(5, 5));
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(AdminWindows, FollowUpsOpenFurtherWindows) {
  TFormQVAuditLog* form = OpenLog("objecttypeid=\"1\" objectid=\"101\" objectexternalid=\"P-101\"", true);
  form->ListViewResults->Items(1)->SetSelected(true);  // Bea Bidder's bid
  ASSERT_TRUE(form->ActionLogSelectedUser->Enabled());
  form->ActionLogSelectedUser->Execute();
  // The follow-up opens a second window and leaves the first one open.
  EXPECT_EQ(LogWindows(), 2);
  TFormQVAuditLog* user = nullptr;
  // Execute does not return the new window, so it is looked up as the log form that is not the
  // first one. This works while exactly two are open.
  for (TForm* other : TForm::Forms())
    if (other != form && dynamic_cast<TFormQVAuditLog*>(other)) user = static_cast<TFormQVAuditLog*>(other);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->EditObjectID->text().toStdString(), "Bea Bidder");
  EXPECT_EQ(user->ListViewResults->ItemCount(), 5);
  // The main window's node command opens the log of the node's object.
  InstallAdminCommandEntryPoints();
  // The node's XML carries just the document's id, so the title is passed along separately.
  GetAdminCommandEntryPoints().ViewAuditLog(
      LoadXML("<qn:document xmlns:qn=\"quarnel-node-2.2\" eventdocumentid=\"301\"/>"), "Terms and Conditions");
  EXPECT_EQ(LogWindows(), 3);
}

TEST_F(AdminWindows, ThePermissionsEditorTogglesInEditModeAndFinishSaves) {
  TFormPermissions* form = nullptr;
  // Runs in place of the modal loop, while EditRoles is waiting. By then the form pointer,
  // captured by reference, has been set, though it is still null when the script is queued.
  Prompt.ExpectModal("TFormPermissions", [&](IModalForm&) {
    QApplication::processEvents();
    TPermissionsEditor& editor = form->Editor();
    int buyer = -1;
    // Finds the role by its heading, so the test does not depend on the order of the columns.
    // Column 0 is skipped because it holds the row labels.
    for (int c = 1; c < editor.ColCount(); ++c)
      if (editor.Cell(c, 0) == "Buyer") buyer = c;
    const int row = 2;  // the first permission of the first sub-module
    // The cell text is a pair of states, access first and grant second. A click on the access
    // picture changes the first number: "1,1" becomes "2,1" below.
    EXPECT_EQ(editor.Cell(buyer, row), "1,1");
    const QRect rect = form->Grid->CellRect(buyer, row);
    EXPECT_FALSE(rect.isEmpty());
    const int half = rect.width() / 2;
    // Aims at the middle of the cell's left half, where access is shown. In a cell 40 pixels wide
    // that is 10 pixels from the left edge.
    const QPoint access(rect.left() + half / 2, rect.top() + rect.height() / 2);
    SaveScreenshot(*form, "permissions.png");
    Click(form->Grid->viewport(), access);  // refused: not in edit mode
    EXPECT_EQ(editor.Cell(buyer, row), "1,1");
    EXPECT_FALSE(form->ActionFinish->Enabled());
    // Asks the second scripted question; edit mode comes on even though that is answered with No.
    form->ActionEditMode->Execute();
    EXPECT_TRUE(editor.EditMode());
    Click(form->Grid->viewport(), QPoint(rect.left() + 2, rect.top() + 2));  // outside the pictures
    EXPECT_EQ(editor.Cell(buyer, row), "1,1");
    Click(form->Grid->viewport(), access);
    EXPECT_EQ(editor.Cell(buyer, row), "2,1");
    // Brings the actions up to date by hand, so that the next line sees the state after the click
    // and not the one before it.
    form->ActionList->UpdateActions();
    EXPECT_TRUE(form->ActionFinish->Enabled());
    // The sponsor's projects tab.
    form->TabControlPermissionModule->setCurrentIndex(1);
    EXPECT_EQ(editor.Module(), 1);
    EXPECT_EQ(editor.Cell(1, 0), "Project Manager");
    form->ActionFinish->Execute();
    // Finish has already set the outcome: EditRoles returns true below although the script itself
    // returns mrNone.
    return mrNone;
  });
  // Queued in the order in which they come up: first the refused click, then the switch to edit
  // mode.
  Prompt.ExpectMessageDlg("To make any changes, you must first be in edit mode.", mrOk);
  Prompt.ExpectMessageDlg("Before making any changes, it is recommended", mrNo);
  auto owned = CreateForm<TFormPermissions>();
  form = owned.get();
  EXPECT_TRUE(form->EditRoles());
  // One update for the one role that was edited; the roles that were merely shown are not sent.
  EXPECT_EQ(World.RequestsOf("update").size(), 1u);
  EXPECT_NE(World.RequestsOf("update").front().find("name=\"Buyer\""), std::string::npos);
}

TEST_F(AdminWindows, OverrideModeEditsOneColumnWithoutTabs) {
  TFormPermissions* form = nullptr;
  Prompt.ExpectModal("TFormPermissions", [&](IModalForm&) {
    QApplication::processEvents();
    TPermissionsEditor& editor = form->Editor();
    EXPECT_FALSE(form->TabControlUserType->isVisible());
    EXPECT_FALSE(form->TabControlPermissionModule->isVisible());
    EXPECT_FALSE(form->ActionNewPermissionRole->isVisible());
    EXPECT_EQ(editor.ColCount(), 2);
    EXPECT_EQ(editor.Cell(0, 0), "Pat Doe");
    EXPECT_EQ(editor.Cell(1, 2), "3,4");  // the role grants access to the first right, not grant
    const QRect rect = form->Grid->CellRect(1, 2);
    SaveScreenshot(*form, "overrides.png");
    // A quarter of the width is again the access half of the cell. No edit mode is needed here,
    // and just the first number changes, from "3,4" to "2,4".
    Click(form->Grid->viewport(), QPoint(rect.left() + rect.width() / 4, rect.top() + rect.height() / 2));
    EXPECT_EQ(editor.Cell(1, 2), "2,4");
    form->ActionFinish->Execute();
    return mrNone;
  });
  auto owned = CreateForm<TFormPermissions>();
  form = owned.get();
  // Set before the editor opens, because the name is shown as the heading in the first cell.
  form->SetOverrideUserName("Pat Doe");
  EXPECT_TRUE(form->EditPermissionSet(
      permission_test::WithQn(permission_test::SetXml("qn:permissionset", "30", 0, 0, {{0, 1}})), ""));
  const TXMLNode set = LoadXML(form->GetPermissionSetXML());
  EnsureQnSelection(set);
  // Mask 1 marks the lowest bit, the first right of sub-module 0, as overridden. This is the cell
  // that was clicked.
  EXPECT_EQ(set.SelectSingleNode("qn:permission[@permissionsubmoduleid = 0]").GetAttribute("accesspermissionsmask"), "1");
  // Override mode hands the set back through GetPermissionSetXML and sends no update itself;
  // saving it is left to the caller.
  EXPECT_TRUE(World.RequestsOf("update").empty());
}

}  // namespace
