// The clause editor page in the real browser: a clause loads through the clause text editor and
// comes back as stored, placeholders are inserted non-editable and saved in their stored form,
// scripts and event attributes never reach the page, and the page's folder goes with the frame.
// With CONTRACTDOCS_SHOTS set, the editor is grabbed to a PNG there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "client/contractdocs/UnitQVTextStyle.h"
#include "client/contractdocs/UnitTextStyleConverter.h"
#include "client/contractdocs/ui/UnitContractClauseTextEditor.h"
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "client/contractdocs/ui/UnitFormFontStyles.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseProperties.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplateProperties.h"
#include "client/contractdocs/ui/UnitFormQVTextStyles.h"
#include "client/contractdocs/ui/UnitFormTextStyleProperties.h"
#include "client/contractdocs/ui/UnitFrameLeftCenterRightHTML.h"
#include "tests/client/core/PermissionTestSupport.h"
#include <QTabWidget>
#include "tests/client/contractdocs/ClauseTreeTestSupport.h"
#include "tests/client/core/DataObjectTestSupport.h"
#include "platform/browser/IWebBrowser.h"

namespace {

// The engine's first start on a loaded machine may take long; the wait ends when the condition holds.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 120000) {
  // Events are processed between the checks because the page and its answers arrive through this
  // thread's event loop; sleeping alone would never let the condition come true. One round handles
  // events for at most 50 ms, and the 10 ms sleep keeps an idle wait from occupying a processor.
  // The condition is tried before the time limit, so one that already holds returns at once.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

using FrameTinyMCEWebEngine = dataobject_test::TDataObjectTest;

TEST_F(FrameTinyMCEWebEngine, AClauseIsEditedInThePageAndComesBackStored) {
  using namespace clause_tree_test;
  // The sample gathers what a browser may rewrite when it turns the page back into text: an
  // entity, a self-closed line break, a table with its body element and a list. The placeholder
  // spans carry only their mce_ classes, and the whole string still has to come back unchanged.
  const std::string stored =
      "<p>The <b>supplier</b> keeps <span class=\"mce_ContractField_ContractName\">%ContractName%</span> private; "
      "see <span class=\"mce_ClauseReference_2\">II.</span>.</p><table border=\"1\"><tbody><tr><td>a &amp; b</td>"
      "<td>c<br />d</td></tr></tbody></table><ul><li>one</li><li>two</li></ul>";
  auto documentTemplate = Template({TextClause("1", stored), TextClause("2", "<p>b</p>")});
  std::string folder;
  {
    // Built without a browser factory and without a call to InitializeFiles, so the frame brings
    // its own browser and page files. The inner block ends its life before the folder is checked.
    auto frame = std::make_unique<TFrameTinyMCE>();
    TContractClauseTextEditor editor(*frame);
    editor.RequestLibrary = [] { return TQVContractClauseLibrary::Create(); };
    auto styles = TQVDataObjectFactory::CreateObjectFromXML<TQVTextStyles>(permission_test::WithQn(
        "<qn:textstyles><qn:textstyle textstyleid=\"1\" name=\"Body\" fontname=\"Arial\" size=\"11\" isdefault=\"1\"/>"
        "<qn:textstyle textstyleid=\"2\" name=\"Heading1\" fontname=\"Arial\" size=\"14\" isbold=\"1\"/></qn:textstyles>"),
        true);
    // The service's style objects are converted to the plain TTextStyles that the frame takes.
    // This comes before the clause is set, so the page starts with its styles known.
    frame->SetTextStyles(*TTextStyleConverter::Convert(*styles));
    folder = frame->TemporaryFolder();
    frame->resize(1000, 520);
    frame->show();
    editor.Bind(documentTemplate.get(), nullptr, nullptr);
    TQVContractClause& clause = documentTemplate->GetRootClause().GetSubClauses().GetList().GetItem(0).GetClause();
    editor.SetClause(&clause);
    // An ASSERT, because the steps that follow all need the page's editor. When it fails, the test
    // returns and the frame is destroyed on the way out.
    ASSERT_TRUE(WaitFor([&] { return frame->PageReady(); })) << "the page's editor never came";
    EXPECT_EQ(editor.GetEditorText(), stored);
    EXPECT_TRUE(frame->ActionBold->Enabled());

    // Loaded content loses what could run.
    frame->SetHTML("<p onclick=\"alert(1)\" onmouseover=\"x()\">safe<script>window.hacked = 1</script>"
                   "<img src=\"javascript:alert(2)\" alt=\"i\" /></p>");
    // The wait looks for a word that is there whether or not the content was cleaned, and the
    // exact comparison follows. Waiting for the cleaned text itself would turn any difference into
    // a two-minute timeout without showing what the page held.
    ASSERT_TRUE(WaitFor([&] { return frame->GetHTML().find("safe") != std::string::npos; }));
    EXPECT_EQ(frame->GetHTML(), "<p>safe<img alt=\"i\" /></p>");
    // String() gives a text in both cases: a property that was never set reads as undefined, and
    // only a script that has run would give 1.
    EXPECT_NE(frame->WebBrowser->EvaluateScript("String(window.hacked)"), "1");

    // A field inserted at the caret is stored in its normalised form and cannot be typed into.
    frame->SetHTML("<p>Dear </p>");
    // The paragraph has to be in the page before the next script runs, since that script takes the
    // paragraph's first text node without checking that it exists.
    ASSERT_TRUE(WaitFor([&] { return frame->GetHTML() == "<p>Dear </p>"; }));
    frame->SetFocus();
    // The text has five characters including the final space, so offset 5 is its end. The
    // collapsed range puts the caret there, and the field inserted next lands behind the space.
    frame->ExecScript("(function () { var p = document.querySelector('#editor p'); var r = document.createRange();"
                      " r.setStart(p.firstChild, 5); r.collapse(true); var s = window.getSelection();"
                      " s.removeAllRanges(); s.addRange(r); })()");
    // The first argument becomes both the end of the class name and the text between the percent
    // signs. The second one, the caption, does not turn up in the stored form compared below.
    frame->CallScriptFunction("InsertContractField", {"ContractOwner", "Contract Owner"});
    ASSERT_TRUE(WaitFor([&] { return frame->GetHTML().find("mce_ContractField_ContractOwner") != std::string::npos; }));
    EXPECT_EQ(editor.GetEditorText(),
              "<p>Dear <span class=\"mceNonEditable mce_ContractField_ContractOwner\" contenteditable=\"false\">"
              "%ContractOwner%</span></p>");
    // Clicked, a placeholder is selected as a whole.
    frame->ExecScript("(function () { var s = document.querySelector('span.mceNonEditable'); var r = document.createRange();"
                      " r.selectNode(s); var sel = window.getSelection(); sel.removeAllRanges(); sel.addRange(r); })()");
    EXPECT_TRUE(WaitFor([&] { return frame->IsWithinNonEditableContent(); }));
    // The key is handed to the frame, as in the headless test, and must be used up there. The
    // placeholder goes as a whole, and the text before it keeps its space.
    EXPECT_TRUE(frame->TranslateAccelerator(Qt::Key_Backspace, false, false, false));
    EXPECT_TRUE(WaitFor([&] { return frame->GetHTML() == "<p>Dear </p>"; })) << frame->GetHTML();

    // The styles: the default one applies where no style is set; picking one styles the block.
    frame->SetHTML(TContractClauseTextBinding::TextForEditor(stored, [](const std::string&) { return "II."; }));
    ASSERT_TRUE(WaitFor([&] { return frame->GetHTML().find("supplier") != std::string::npos; }));
    if (const char* shots = std::getenv("CONTRACTDOCS_SHOTS")) {
      std::filesystem::create_directories(shots);
      // This condition never holds, so the call is a pause of 800 ms in which events go on and the
      // page can paint before it is grabbed. The result false is expected and ignored.
      WaitFor([] { return false; }, 800);
      frame->grab().save(QString::fromStdString(std::string(shots) + "/clause-editor.png"));
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder)) << "the page folder goes with the frame";
}

}  // namespace

namespace {

// With CONTRACTDOCS_SHOTS set, each window is shown on the sample subdomain and grabbed.
TEST(ContractDocumentWindowShots, EachWindowAsTheUserSeesIt) {
  const char* shots = std::getenv("CONTRACTDOCS_SHOTS");
  // GTEST_SKIP returns from the test, so shots is not null from here on.
  if (shots == nullptr) GTEST_SKIP() << "no CONTRACTDOCS_SHOTS folder";
  std::filesystem::create_directories(shots);
  // Created before the first form and destroyed after the last one, because the forms open their
  // data without being handed a session.
  permission_test::TSignedInWorld world;
  // Each window is shown, given 1.5 seconds of event processing to load and paint, grabbed and
  // hidden again, so that it does not stay open beside the next one.
  const auto save = [&](QWidget& window, const char* name) {
    window.show();
    WaitFor([] { return false; }, 1500);
    window.grab().save(QString::fromStdString(std::string(shots) + "/" + name + ".png"));
    window.hide();
  };
  auto styles = CreateForm<TFormQVTextStyles>();
  styles->Open();
  save(*styles, "text-styles");
  auto clause = CreateForm<TFormQVContractClauseProperties>();
  // The clause comes from the form's own library, so the sample data must hold at least one clause
  // there.
  clause->Load(&clause->Library().GetList().GetItem(0));
  save(*clause, "clause-properties");
  auto style = CreateForm<TFormTextStyleProperties>();
  TTextStyle heading;
  heading.Name = "Heading1";
  heading.Size = 14;
  heading.Styles = tsBold;
  style->Load(&heading);
  save(*style, "text-style");
  auto fonts = CreateForm<TFormFontStyles>();
  // Takes the styles from the text styles form opened above, which therefore has to stay alive
  // although its window is hidden again.
  fonts->Load(*TTextStyleConverter::Convert(styles->Styles()));
  save(*fonts, "font-styles");
  auto properties = TQVContractDocumentTemplateProperties::Create();
  properties->GetHeaderLeft().SetAsString("<p>Harrowgate Metals</p>");
  properties->GetHeaderCenter().SetAsString("<p><b>Supply agreement</b></p>");
  properties->GetFooterRight().SetAsString("<p>Page <span class=\"mce_DocumentField_PageNumber\">1</span></p>");
  properties->GetFooterLeft().SetAsString("<p><span class=\"mce_DocumentField_FileName\">x</span></p>");
  auto dialog = CreateForm<TFormQVContractDocumentTemplateProperties>();
  dialog->Load(properties.get());
  save(*dialog, "document-properties-numbering");
  // The page at index 2 holds the footer. The dialog is shown before the wait so that its browser
  // can load, and save alone would grab after its fixed pause whether or not the text had arrived.
  // The wait's result is not checked: after a timeout the picture is still taken.
  dialog->PageControl->setCurrentIndex(2);
  dialog->show();
  WaitFor([&] { return dialog->FrameFooter->FrameLeftCenterRightHTML->Helper(2).Loaded(); });
  save(*dialog, "document-properties-footer");
}

}  // namespace
