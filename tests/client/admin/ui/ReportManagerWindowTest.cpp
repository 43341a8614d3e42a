// The report manager's window offscreen against the stand-in service: pages of the roots and of
// a report with its chart, the toolbar's filters on the drawn page, the date dialog and the busy
// refusal. With ADMIN_SCREENSHOT_DIR set the window is saved there as a picture.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/admin/ui/UnitFormReportManager.h"
#include "client/core/UnitQVDateTime.h"
#include "client/shell/ui/UnitGraphXMLReader.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/admin/AdminTestSupport.h"
#include "tests/TestPaths.h"

namespace {

using namespace admin_test;
namespace fs = std::filesystem;

// Drives the report manager form against a local service and checks three things: the HTML it
// draws, how many report requests it sends and which commands it refuses. Each test opens the form
// with Open(), picks tree nodes by a slash-separated path and reads the browser's page straight
// after the selection. SetUp points global settings and folders at test values before a form
// exists, and TearDown deletes the forms before it takes the browser factory and the data folder
// away from them. Dialogs are answered by a scripted prompt, so an expectation has to be queued
// before the action that opens the dialog.
class ReportManagerWindow : public ::testing::Test {
protected:
  void SetUp() override {
    SetLocalTimeZone("UTC");
    // The date captions compared below, such as "2/1/2026", depend on this format: month and day
    // without leading zeros.
    FormatSettings().ShortDateFormat = "m/d/yyyy";
    // Only the variable's presence counts, not its value. Without it the form gets a headless
    // browser, so the page can be read back without a web engine.
    if (!std::getenv("ADMIN_SCREENSHOT_WEBENGINE"))
      SetReportManagerBrowserFactory([](QWidget*) { return std::make_unique<HeadlessBrowser>(); });
    // Overwriting matters because several tests run in one process and the copy of an earlier one
    // may still be there.
    fs::copy_file(SourceDir() + "/data/reports.ini", GDataFolder + "reports.ini",
                  fs::copy_options::overwrite_existing);
    FSavedAppData = GApplicationDataFolder;
    // This has to be a writable array: mkdtemp replaces the six X characters in place.
    char pattern[] = "/tmp/quarnel-reports-XXXXXX";
    // The trailing slash is part of the value, as paths are built by plain string joining.
    FAppData = std::string(mkdtemp(pattern)) + "/";
    GApplicationDataFolder = FAppData;
  }
  void TearDown() override {
    // The loop walks a copy of the list, because deleting a form may change the list it is
    // registered in. The form Open() made is deleted here too.
    for (TForm* form : std::vector<TForm*>(TForm::Forms())) delete form;
    SetReportManagerBrowserFactory({});
    SetLocalTimeZone("");
    GApplicationDataFolder = FSavedAppData;
    fs::remove_all(FAppData);
    // An expected dialog that never came up fails the test here, just as an unplanned one does on
    // the next line.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << Prompt.Unexpected.front();
  }

  // Returns a form that the caller does not delete; TearDown finds it in TForm::Forms().
  TFormReportManager* Open() {
    auto* form = new TFormReportManager();
    form->AfterConstruction();
    form->resize(1100, 700);
    form->Prepare();
    form->show();
    // No event loop runs in a test, so the events posted by show() have to be delivered by hand.
    QApplication::processEvents();
    return form;
  }
  // Walks the tree one level per path part: "My Reports/Project Summary" is first looked up among
  // the top-level items, then among the children of the match. The result is nullptr as soon as
  // one part is missing, which is also the case for children not loaded yet.
  static QTreeWidgetItem* Item(TFormReportManager& form, const std::string& path) {
    QTreeWidgetItem* found = nullptr;
    for (const QString& part : QString::fromStdString(path).split('/')) {
      QTreeWidgetItem* next = nullptr;
      const int count = found ? found->childCount() : form.TreeViewReports->topLevelItemCount();
      for (int i = 0; i < count && !next; ++i) {
        QTreeWidgetItem* item = found ? found->child(i) : form.TreeViewReports->topLevelItem(i);
        if (item->text(0) == part) next = item;
      }
      if (!next) return nullptr;
      found = next;
    }
    return found;
  }
  static std::string Page(TFormReportManager& form) { return form.WebBrowser->GetDocumentHTML(); }
  // A plain case-sensitive search in the page source, so markup such as id="..." can be looked for
  // as well as visible text.
  static bool Shows(TFormReportManager& form, const std::string& text) {
    return Page(form).find(text) != std::string::npos;
  }
  // Counts from the creation of World. As the fixture is new for each test, the tests can compare
  // with absolute numbers.
  size_t Requests() const { return World.RequestsOf("reportmanagerreport").size(); }

  // The member order matters: Scope refers to Prompt, so it is built after it and destroyed before
  // it, and World outlives both.
  TAdminWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  std::string FAppData;
  std::string FSavedAppData;
};

TEST_F(ReportManagerWindow, RootsShowTheIntroAndAReportItsDataAndChart) {
  TFormReportManager* form = Open();
  EXPECT_EQ(form->Caption(), "Report Manager");
  ASSERT_NE(Item(*form, "My Reports"), nullptr);
  form->TreeViewReports->setCurrentItem(Item(*form, "My Reports"));
  EXPECT_TRUE(Shows(*form, "ReportIntro"));
  // A root is drawn from what the client has already; no report data is fetched for it.
  EXPECT_EQ(Requests(), 0u);

  form->TreeViewReports->setCurrentItem(Item(*form, "My Reports/Project Summary"));
  // The request is made inside setCurrentItem, so it can be counted without processing events.
  EXPECT_EQ(Requests(), 1u);
  EXPECT_TRUE(Shows(*form, "id=\"ProjectSummary\""));
  EXPECT_TRUE(Shows(*form, "RFQ-2026-014"));
  EXPECT_FALSE(Shows(*form, "RFP-2026-003"));  // another owner's
  // Drawing the report also leaves its chart as a picture in the folder below the temporary
  // application data.
  EXPECT_TRUE(fs::exists(GraphImagesFolder(GApplicationDataFolder) + "projectsummary.png"));
  // Back to the root and again to the report: the kept data is drawn again.
  form->TreeViewReports->setCurrentItem(Item(*form, "My Reports"));
  form->TreeViewReports->setCurrentItem(Item(*form, "My Reports/Project Summary"));
  EXPECT_EQ(Requests(), 1u);
  EXPECT_TRUE(Shows(*form, "RFQ-2026-014"));

  // A category of the classification report, loaded on expansion.
  QTreeWidgetItem* report = Item(*form, "My Reports/Savings by Category");
  ASSERT_NE(report, nullptr);
  // Expanding is what creates the child items, so each level must be expanded before the next one
  // can be found by Item().
  report->setExpanded(true);
  ASSERT_NE(Item(*form, "My Reports/Savings by Category/Raw materials"), nullptr);
  Item(*form, "My Reports/Savings by Category/Raw materials")->setExpanded(true);
  QTreeWidgetItem* paper = Item(*form, "My Reports/Savings by Category/Raw materials/Paper");
  ASSERT_NE(paper, nullptr);
  form->TreeViewReports->setCurrentItem(paper);
  EXPECT_TRUE(Shows(*form, "id=\"SavingsByCategory\""));
  EXPECT_TRUE(Shows(*form, "Paper"));
  EXPECT_TRUE(Shows(*form, "Office paper 2026"));
  // The Paper page is limited to its own category; the aluminium project belongs elsewhere and
  // must not leak in.
  EXPECT_FALSE(Shows(*form, "Aluminium sheet"));
  if (const char* folder = std::getenv("ADMIN_SCREENSHOT_DIR")) {
    // Selected after the last check, so taking a picture cannot influence the result.
    form->TreeViewReports->setCurrentItem(Item(*form, "Subdomain Reports/Projects by Owner"));
    // Give a real browser time to render.
    for (int i = 0; i < (std::getenv("ADMIN_SCREENSHOT_WEBENGINE") ? 40 : 1); ++i) {
      // With the web engine there are 40 rounds, each with up to 50 ms of events and a 50 ms
      // sleep, so at least two seconds pass before the grab. The headless page needs one round.
      QApplication::processEvents(QEventLoop::AllEvents, 50);
      if (std::getenv("ADMIN_SCREENSHOT_WEBENGINE")) QThread::msleep(50);
    }
    form->grab().save(QString::fromStdString(std::string(folder) + "/reportmanager.png"));
  }
}

TEST_F(ReportManagerWindow, FiltersTakeEffectOnRefresh) {
  TFormReportManager* form = Open();
  form->TreeViewReports->setCurrentItem(Item(*form, "My Reports/Project Summary"));
  // The baseline: without this project on the page at first, its disappearance below would prove
  // nothing.
  ASSERT_TRUE(Shows(*form, "Aluminium sheet"));  // not closed

  form->ActionClosedStatusClosed->Execute();
  // The status actions exclude each other: checking Closed unchecks Any.
  EXPECT_TRUE(form->ActionClosedStatusClosed->Checked());
  EXPECT_FALSE(form->ActionClosedStatusAny->Checked());
  EXPECT_TRUE(Shows(*form, "Aluminium sheet"));  // not before the refresh
  form->ActionRefresh->Execute();
  EXPECT_FALSE(Shows(*form, "Aluminium sheet"));
  EXPECT_TRUE(Shows(*form, "Office paper 2026"));

  // Created after 2/1/2026, picked in the date dialog.
  form->ActionDateFilters[2]->Execute();
  Prompt.ExpectModal("TFormDateSelect", [](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormDateSelect&>(modal);
    EXPECT_EQ(dialog.Caption(), "Select Date");
    // The bound is the first of February, which lies between the creation dates of the two
    // projects compared further down.
    dialog.MonthCalendar->setSelectedDate(QDate(2026, 2, 1));
    if (const char* folder = std::getenv("ADMIN_SCREENSHOT_DIR")) {
      dialog.show();
      QApplication::processEvents();
      dialog.grab().save(QString::fromStdString(std::string(folder) + "/dateselect.png"));
    }
    return static_cast<int>(mrOk);
  });
  form->ActionOccurredAfterSelect->Execute();
  EXPECT_EQ(form->ActionDateFilters[2]->Caption(), "Created: > 2/1/2026");
  // Cancelling the second dialog must leave the filter as it was, without an upper bound.
  Prompt.ExpectModal("TFormDateSelect", [](IModalForm&) { return static_cast<int>(mrCancel); });
  form->ActionOccurredBeforeSelect->Execute();
  EXPECT_EQ(form->ActionDateFilters[2]->Caption(), "Created: > 2/1/2026");
  // The closed filter is lifted first, so that the creation date alone decides which of the two
  // projects is shown.
  form->ActionClosedStatusAny->Execute();
  form->ActionRefresh->Execute();
  EXPECT_FALSE(Shows(*form, "Office paper 2026"));  // created in January
  EXPECT_TRUE(Shows(*form, "Aluminium sheet"));

  // Project types: choosing one drops All Project Types.
  form->ActionEventTypes[0]->Execute();
  EXPECT_FALSE(form->ActionEventAllEventsType->Checked());
  EXPECT_TRUE(form->ActionEventTypes[0]->Checked());
  form->ActionRefresh->Execute();
  EXPECT_FALSE(Shows(*form, "Aluminium sheet"));  // sealed bid
}

TEST_F(ReportManagerWindow, WhileBusyTheSelectionAndRefreshAreRefused) {
  TFormReportManager* form = Open();
  QTreeWidgetItem* summary = Item(*form, "My Reports/Project Summary");
  form->TreeViewReports->setCurrentItem(summary);
  ASSERT_EQ(Requests(), 1u);
  {
    // Busy lasts as long as this object lives; the inner block ends it before the final refresh.
    const TReportManager::TBusyScope busy(form->Manager());
    form->TreeViewReports->setCurrentItem(Item(*form, "My Reports"));
    // The tree does not just ignore the new item, it goes back to the old one, so that tree and
    // page still agree.
    EXPECT_EQ(form->TreeViewReports->currentItem(), summary);
    form->ActionRefresh->Execute();
    EXPECT_EQ(Requests(), 1u);
    // The enabled states are worked out in UpdateActions, so the test calls it before reading
    // them.
    form->UpdateActions();
    EXPECT_FALSE(form->ActionExportToExcel->Enabled());
  }
  form->ActionRefresh->Execute();
  // A refresh asks the service again, whereas selecting the same report again would use the kept
  // data.
  EXPECT_EQ(Requests(), 2u);
  form->UpdateActions();
  EXPECT_TRUE(form->ActionExportToExcel->Enabled());
}

TEST_F(ReportManagerWindow, ShowXmlWritesTheNodesXmlIntoAPrivateFolder) {
  TFormReportManager* form = Open();
  ASSERT_TRUE(form->ButtonShowXML->isVisibleTo(form));  // the developer switch is on
  form->TreeViewReports->setCurrentItem(Item(*form, "My Reports/Project Summary"));
  // Queued first, since the message comes up while ActionShowXMLExecute is still running.
  Prompt.ExpectMessage();
  const fs::path file = form->ActionShowXMLExecute();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(file.filename(), "event.xml");
  // Masks out the owner's bits: a folder with mode 0700 gives 0700 & 0077 = 0, while 0755 would
  // leave 0055 and fail.
  EXPECT_EQ(fs::status(file.parent_path()).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("RFQ-2026-014"), std::string::npos);
  fs::remove_all(file.parent_path());
}

}  // namespace
