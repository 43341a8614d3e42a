// The reports road as the sample buyer walks it in the composed program over the stand-in: the
// supplier performance tab, the steel scorecard, "Scorecard Reporting...", the report site
// signed in to in the program's browser, a subject's report posted with the results, and
// "Export Page To Excel..." and "Export Page to Word..." with the page's chart as a picture in the
// workbook and the document (read back with openpyxl and python-docx), the page printed to
// a PDF with its header and footer, and "Export Subject Reports..." for both subjects into one
// archive read back with Python's zipfile. A second login shows the reports again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QLocale>
#include <QTabBar>
#include <QTreeWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/performance/UnitScorecardReports.h"
#include "client/performance/ui/UnitFormQVScorecardReports.h"
#include "client/performance/ui/UnitFrameQVSupplierPerformanceManagement.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTreeView.h"
#include "tests/app/RoadTestSupport.h"

namespace {

constexpr const char* SteelScorecardCaption = "SC-2026-01 - Steel supplier performance 2026";

TTreeNode* ReportsRoadChild(TTreeNode* node, const std::string& text) {
  for (int i = 0; node && i < node->Count(); ++i)
    if (node->Item(i)->Text() == text) return node->Item(i);
  return nullptr;
}

bool ReportsRoadWait(const std::function<bool()>& done, int ms) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

void ReportsRoadShot(QWidget& window, const std::string& name, int width = 1400, int height = 900) {
  const char* folder = std::getenv("ROAD_SCREENSHOTS");
  if (!folder) return;
  window.showNormal();
  window.setGeometry(0, 0, width, height);
  ReportsRoadWait([] { return false; }, 1500);
  window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// With ROAD_SCREENSHOTS set, an exported file is kept there to be looked at.
void KeepExportForLook(const std::string& file) {
  if (const char* folder = std::getenv("ROAD_SCREENSHOTS"))
    std::filesystem::copy_file(file, std::filesystem::path(folder) / ("screp-" + std::filesystem::path(file).filename().string()),
                               std::filesystem::copy_options::overwrite_existing);
}

std::string ReportsRoadPython(const std::string& code, const std::string& argument) {
  std::string output;
  if (FILE* pipe = popen(("/usr/bin/python3 -c \"" + code + "\" '" + argument + "' 2>&1").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

class SupplierPerformanceReportsRoad : public road_test::TSuiteServiceRoad {
protected:
  TFrameSupplierPerformanceManagement& OpenScorecard() {
    OpenWindow();
    Window->FrameQuarnelTreeView->SelectNode(Window->FrameQuarnelTreeView->Root()->Child(0));
    QTabBar* bar = Window->PageControl->TabBar();
    for (int i = 0; i < bar->count(); ++i)
      if (bar->tabText(i).trimmed() == "Supplier Performance Management") bar->setCurrentIndex(i);
    auto* frame = dynamic_cast<TFrameSupplierPerformanceManagement*>(Window->SupplierPerformanceFrame());
    if (!frame) throw std::runtime_error("the supplier performance tab holds no scorecard frame");
    TTreeView& tree = *frame->FrameTreeView->TreeView;
    const auto open = [&tree](TTreeNode* node) {
      if (node) {
        node->Expand(false);
        tree.SetSelected(node);
        node->Expand(false);
        QApplication::processEvents();
      }
      return node;
    };
    TTreeNode* scorecard = nullptr;
    for (const char* branch : {"My Scorecards", "All Scorecards"})
      if (!scorecard) scorecard = open(ReportsRoadChild(open(ReportsRoadChild(tree.GetFirstNode(), branch)), SteelScorecardCaption));
    if (!scorecard) throw std::runtime_error("the steel scorecard is not in the tree");
    return *frame;
  }
};

TEST_F(SupplierPerformanceReportsRoad, SubjectReportsOfTwoSubjectsAreZippedAndTheReportsShowAgainNextLogin) {
  TFrameSupplierPerformanceManagement& frame = OpenScorecard();
  ASSERT_TRUE(frame.ActionScorecardReporting->isEnabled());
  const std::string archive = GetTempFolder() + "screp-road-reports.zip";
  DeleteFile(archive);
  Prompt.ExpectModal("TFormQVScorecardReports", [&](IModalForm& modal) -> TModalResult {
    auto& window = dynamic_cast<TFormQVScorecardReports&>(modal);
    EXPECT_EQ(window.Caption(), "Supplier Performance Management Reports");
    EXPECT_EQ(window.TreeView->topLevelItemCount(), 4);
    // The first report is the sign-in's redirect target.
    EXPECT_TRUE(ReportsRoadWait([&] { return window.Site().SignedIn(); }, 30000)) << window.WebBrowser->LocationURL();
    if (!window.Site().SignedIn()) return mrCancel;
    // A subject's report: the results posted to it.
    QTreeWidgetItem* subject = window.TreeView->topLevelItem(1)->child(0);
    if (!subject) {
      ADD_FAILURE() << "no subject under the subject report";
      return mrCancel;
    }
    window.TreeView->setCurrentItem(subject);
    EXPECT_TRUE(ReportsRoadWait([&] { return window.WebBrowser->LocationURL().find("reports/subject.asp") != std::string::npos; },
                                30000))
        << window.WebBrowser->LocationURL();
    std::string page;
    ReportsRoadWait(
        [&] {
          page = window.WebBrowser->GetDocumentHTML();
          return page.find("Nordwerk Components GmbH") != std::string::npos;
        },
        30000);
    EXPECT_NE(page.find("Sheffield Sheet Ltd"), std::string::npos) << page;
    window.PanelFilter->show();
    ReportsRoadShot(window, "screp-reports");

    // "Export Page To Excel..." and "Export Page to Word...": the page's chart reaches the
    // workbook and the document as a picture of its own size, and the service's page is exactly as
    // it was afterwards (the swapped markup is handed to the export, never written into the page).
    std::string body;
    EXPECT_TRUE(ReportsRoadWait(
        [&] {
          body = window.WebBrowser->GetBodyHTML();
          return body.find("<object") != std::string::npos;
        },
        30000))
        << body;
    const std::string document = window.WebBrowser->GetDocumentHTML();
    std::string exported;
    SetDefaultProgramOpener([&](const std::string& path, std::string&) {
      exported = path;
      return true;
    });
    EXPECT_TRUE(window.ActionExportPageToExcel->isEnabled());
    window.ActionExportPageToExcel->trigger();
    const std::string workbook = exported;
    exported.clear();
    EXPECT_EQ(window.WebBrowser->GetDocumentHTML(), document) << "the page is untouched";
    EXPECT_FALSE(workbook.empty()) << "the workbook was not opened";
    // openpyxl's own reading of the sheet's drawing (its image objects need Pillow): one PNG
    // picture at the chart's 480 by 110 pixels (the sheet writer scales by the PNG's stored
    // resolution, which is 96 dots an inch only to a pixel's fraction).
    EXPECT_EQ(ReportsRoadPython("import sys,zipfile,openpyxl\n"
                                "from openpyxl.xml.functions import fromstring\n"
                                "from openpyxl.drawing.spreadsheet_drawing import SpreadsheetDrawing\n"
                                "from openpyxl.reader.drawings import get_rels_path,get_dependents\n"
                                "p=sys.argv[1]; z=zipfile.ZipFile(p); ws=openpyxl.load_workbook(p).active\n"
                                "print(any(c.value=='Nordwerk Components GmbH' for row in ws.iter_rows() for c in row))\n"
                                "for n in sorted(x for x in z.namelist() if x.startswith('xl/drawings/drawing')):\n"
                                "  d=SpreadsheetDrawing.from_tree(fromstring(z.read(n))); deps=get_dependents(z,get_rels_path(n))\n"
                                "  for r in d._blip_rels:\n"
                                "    e=r.anchor.pic.spPr.xfrm.ext\n"
                                "    print('picture',z.read(deps[r.embed].target)[:4]==b'\\x89PNG',round(e.cx/9525),round(e.cy/9525))\n",
                                workbook),
              "True\npicture True 480 110\n");
    {
      TSheetWorkbook read;
      read.LoadFromFile(workbook);
      bool found = false;
      for (const auto& [key, cell] : read.Sheet(0).Cells()) found = found || cell.Text == "Nordwerk Components GmbH";
      EXPECT_TRUE(found) << "the project's reader finds the page's text";
    }
    KeepExportForLook(workbook);
    DeleteFile(workbook);
    EXPECT_TRUE(window.ActionExportPageToWord->isEnabled());
    window.ActionExportPageToWord->trigger();
    SetDefaultProgramOpener({});
    const std::string wordDocument = exported;
    EXPECT_EQ(window.WebBrowser->GetDocumentHTML(), document) << "the page is untouched";
    EXPECT_FALSE(wordDocument.empty()) << "the document was not opened";
    EXPECT_EQ(ReportsRoadPython("import sys,docx\n"
                                "d=docx.Document(sys.argv[1])\n"
                                "for s in d.inline_shapes: print('picture',s.width,s.height)\n"
                                "print(any('Nordwerk Components GmbH' in c.text for t in d.tables for r in t.rows for c in r.cells) or "
                                "any('Nordwerk Components GmbH' in p.text for p in d.paragraphs))\n",
                                wordDocument),
              "picture 4572000 1047750\nTrue\n");
    // The picture is the chart as the page drew it (its first bar's blue), not a blank.
    EXPECT_EQ(ReportsRoadPython("import sys,zipfile\n"
                                "open(sys.argv[1]+'.png','wb').write(zipfile.ZipFile(sys.argv[1]).read('word/media/image1.png'))\n",
                                wordDocument),
              "");
    {
      const QImage picture(QString::fromStdString(wordDocument + ".png"));
      int blue = 0;
      for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
          const QColor colour = picture.pixelColor(x, y);
          blue += std::abs(colour.red() - 0x2f) + std::abs(colour.green() - 0x6d) + std::abs(colour.blue() - 0xb5) < 12;
        }
      EXPECT_EQ(picture.size(), QSize(480, 110));
      EXPECT_GT(blue, 1000) << "the bar of the chart's first subject";
      DeleteFile(wordDocument + ".png");
    }
    KeepExportForLook(wordDocument);
    DeleteFile(wordDocument);

    // Printing: the window's margins and page texts on the page, read back with pdftotext.
    EXPECT_EQ(window.WebBrowser->PrintLayout(), ScorecardReportsPrintLayout());
    const TPrintHeader printed = ScorecardReportsPrintHeader();
    const std::string pdf = GetTempFolder() + "screp-road-report.pdf";
    DeleteFile(pdf);
    EXPECT_TRUE(window.WebBrowser->PrintToPdf(pdf, printed.Header, printed.Footer));
    std::string text;
    if (FILE* pipe = popen(("pdftotext -layout '" + pdf + "' - 2>&1").c_str(), "r")) {
      char buffer[512];
      while (fgets(buffer, sizeof buffer, pipe)) text += buffer;
      pclose(pipe);
    }
    const std::string today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString();
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
    EXPECT_NE(text.find(today), std::string::npos) << today << "\n" << text;
    DeleteFile(pdf);

    Prompt.ExpectModal("TFormQVScorecardExport", [&](IModalForm& dialogModal) -> TModalResult {
      auto& dialog = dynamic_cast<TFormQVScorecardExport&>(dialogModal);
      EXPECT_EQ(dialog.ListView->topLevelItemCount(), 2);
      ReportsRoadShot(dialog, "screp-export", 480, 460);
      dialog.CheckAll(true);
      EXPECT_TRUE(dialog.ExportChecked());
      return mrOk;
    });
    Prompt.ExpectFileName(archive);
    Prompt.ExpectMessageDlg("Would you like to open this file now?", mrNo);
    window.ActionExportSubjectReports->trigger();
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
    return mrCancel;
  });
  frame.ActionScorecardReporting->trigger();
  ASSERT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(ReportsRoadPython("import sys,zipfile; print(sorted(zipfile.ZipFile(sys.argv[1]).namelist()))", archive),
            "['Nordwerk Components GmbH - Scorecard.xlsx', 'Sheffield Sheet Ltd - Scorecard.xlsx']\n");
  EXPECT_EQ(ReportsRoadPython("import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
                              "print(all(z.read(n)[:2]==b'PK' for n in z.namelist()))",
                              archive),
            "True\n");
  DeleteFile(archive);
  Close();

  // A second login: the reports are offered again and the site signs in again.
  TFrameSupplierPerformanceManagement& again = OpenScorecard();
  Prompt.ExpectModal("TFormQVScorecardReports", [&](IModalForm& modal) -> TModalResult {
    auto& window = dynamic_cast<TFormQVScorecardReports&>(modal);
    EXPECT_EQ(window.TreeView->topLevelItemCount(), 4);
    EXPECT_TRUE(ReportsRoadWait([&] { return window.Site().SignedIn(); }, 30000)) << window.WebBrowser->LocationURL();
    return mrCancel;
  });
  again.ActionScorecardReporting->trigger();
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
}

}  // namespace
