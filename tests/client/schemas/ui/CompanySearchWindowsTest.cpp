// The search rule editor, the saved rules dialog and the visibility rules dialog driven as a user
// drives them, through the scripted prompt, against the stand-in service over HTTP.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>

#include <cstdlib>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/schemas/UnitCompanySearchService.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormCompanySearches.h"
#include "client/schemas/ui/UnitFormSchemaVisibilityRules.h"
#include "client/schemas/ui/UnitFrameCompanySearch.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/schemas/CompanySearchTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include "tests/TestFolders.h"

namespace {

// A rule that has never been saved: it has a rule type but no id and no clauses, so an editor
// opened on it starts with one row.
const std::string SupplierRoot = "<qn:suppliersearch ruletypeid=\"0\" xmlns:qn=\"quarnel-node-2.2\" />";

std::vector<std::string> Items(TComboBox* combo) { return combo->Items(); }

class CompanySearchWindows : public ::testing::Test {
protected:
  // A prompt that was expected but not asked, or asked but not expected, fails the test here even
  // if the checks in its body held.
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << (Prompt.Unexpected.empty() ? "" : Prompt.Unexpected.front());
  }
  static void Flush() { QCoreApplication::processEvents(); }
  // Picks the entry of that caption in the row's field or operator box.
  static void Choose(TComboBox* box, const std::string& caption) {
    // ASSERT_NE leaves just this helper, so after a missing caption the caller goes on with the
    // old selection.
    const std::vector<std::string> items = box->Items();
    const auto found = std::find(items.begin(), items.end(), caption);
    ASSERT_NE(found, items.end()) << caption;
    box->SetItemIndex(static_cast<int>(found - items.begin()));
  }
  // The entry is selected in code and the frame's handler is then called explicitly, here and in
  // the next two helpers, so that the frame takes up the change as it would a user's.
  static void ChooseField(TFrameCompanySearch& frame, int row, const std::string& caption) {
    Choose(frame.RowControls(row).Field, caption);
    frame.FieldChanged(row);
  }
  static void ChooseOperator(TFrameCompanySearch& frame, int row, const std::string& caption) {
    Choose(frame.RowControls(row).Operator, caption);
    frame.OperatorChanged(row);
  }
  static void Type(TFrameCompanySearch& frame, int row, const std::string& text) {
    frame.RowControls(row).Edit->setText(QString::fromStdString(text));
    frame.ValueChanged(row);
  }
  static void Shot(QWidget& widget, const std::string& name) {
    // Pictures are written when this environment variable is set; otherwise the helper does
    // nothing and leaves no files.
    if (std::getenv("SCHSEARCH_SHOTS") == nullptr) return;
    widget.grab().save(QString::fromStdString(TestOutputPath("schsearch-" + name + ".png")));
  }
  // The host widget goes into FFrames, so the frame created inside it stays usable to the end of
  // the test. With an empty catalogue the frame gets its fields from the service; a caller that
  // passes its own catalogue causes no request for field definitions.
  TFrameCompanySearch* NewFrame(const std::string& rule, int mode, const std::string& catalogue = {}) {
    FFrames.push_back(std::make_unique<QWidget>());
    FFrames.back()->resize(760, 360);
    auto* frame = CreateFrame<TFrameCompanySearch>(FFrames.back().get());
    frame->resize(760, 360);
    frame->Setup(catalogue, rule, mode, {});
    return frame;
  }

  // Members are destroyed in reverse order, so the frames go first, while the prompt and the
  // service are still alive. Prompt must also stand before Scope, which is built from it.
  company_search_test::TCompanySearchWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  std::vector<std::unique_ptr<QWidget>> FFrames;
};

TEST_F(CompanySearchWindows, TheVisibilityDialogNamesItsObjectAndOKReturnsTheEditedRuleWithoutSaving) {
  auto form = CreateForm<TFormSchemaVisibilityRules>();
  // The script is queued before Execute, which then runs the lambda with the dialog open.
  // Returning mrNone leaves the result to the dialog, so the true answer of Execute comes from the
  // OK action and not from the script.
  Prompt.ExpectModal("TFormSchemaVisibilityRules", [&](IModalForm&) {
    EXPECT_EQ(form->Caption(), "Field Visibility Rules");
    EXPECT_EQ(form->LabelTitleCompanyRuleEditor->text().toStdString(), "Field Visibility Rules");
    EXPECT_EQ(form->LabelDescriptionCompanyRuleEditor->text().toStdString(),
              "Set the criteria that must be met for this field to be visible.");
    EXPECT_FALSE(form->FrameCompanySearch->PanelSearchCategory->isVisibleTo(form.get()));
    EXPECT_FALSE(form->FrameCompanySearch->PanelFieldsToInclude->isVisibleTo(form.get()));
    TFrameCompanySearch& frame = *form->FrameCompanySearch;
    // Visibility mode offers only fields that have a field type.
    const std::vector<std::string> fields = Items(frame.RowControls(0).Field);
    EXPECT_EQ(std::find(fields.begin(), fields.end(), "Company Name"), fields.end());
    EXPECT_NE(std::find(fields.begin(), fields.end(), "Company size"), fields.end());
    ChooseField(frame, 0, "Company size");
    ChooseOperator(frame, 0, "isn't");
    frame.RowControls(0).ValueList->SetItemIndex(0);
    frame.ValueChanged(0);
    Shot(*form, "visibility-dialog");
    form->ActionOK->Execute();
    return mrNone;
  });
  ASSERT_TRUE(form->Execute("", SupplierRoot, vokField, {}));
  const TXMLNode rule = permission_test::QnElement(form->GetRuleXml());
  EXPECT_EQ(rule.NodeName(), "qn:suppliersearch");
  EXPECT_FALSE(rule.HasAttribute("ruleid")) << "never saved, so no id";
  EXPECT_EQ(rule.GetAttribute("ruletypeid"), "0");
  EXPECT_EQ(rule.GetAttribute("schematypeid"), "1");
  const TXMLNode clause = rule.SelectSingleNode("qn:search/qn:searchclauses/qn:searchclause");
  // Choices made by caption come back as stored codes: Company size is field 202, isn't becomes
  // the not-equal sign, and the first entry of the value list is option 1031.
  EXPECT_EQ(clause.GetAttribute("fieldid"), "202");
  EXPECT_EQ(clause.GetAttribute("operator"), "<>");
  EXPECT_EQ(clause.GetAttribute("selectedoptionid"), "1031");
  EXPECT_TRUE(World.RequestsOf("update").empty()) << "OK saves nothing";
  for (const char* kind : {"companysubdomaininfo", "schemafielddefinitions"}) {
    ASSERT_EQ(World.RequestsOf(kind).size(), 1u) << kind;
    EXPECT_NE(World.RequestsOf(kind)[0].find("schematypeid=\"1\""), std::string::npos) << kind;
  }

  auto page = CreateForm<TFormSchemaVisibilityRules>();
  // SetUp alone fills the second dialog, without a modal run, so no prompt is queued for it. The
  // request count covers the whole test and therefore stays at one if the first answer is used
  // again.
  page->SetUp("", SupplierRoot, vokPage, {});
  EXPECT_EQ(page->Caption(), "Page Visibility Rules");
  EXPECT_EQ(World.RequestsOf("companysubdomaininfo").size(), 1u) << "the subdomain information is cached";
}

TEST_F(CompanySearchWindows, RowsAreAddedUpToNineDeletedWhenThePostedCallArrivesAndCheckedOnSave) {
  // A catalogue of the caller's with a number field.
  TFrameCompanySearch& frame = *NewFrame(
      SupplierRoot, csmSearch,
      "<qn:companysearch xmlns:qn=\"quarnel-node-2.2\"><qn:searchfields>"
      "<qn:searchfield id=\"-4\" name=\"Company Name\" type=\"shorttext\" schemafieldtypeid=\"\"/>"
      "<qn:searchfield id=\"206\" name=\"Annual revenue\" type=\"decimal\" schemafieldtypeid=\"6\"/>"
      "</qn:searchfields><qn:schemas/></qn:companysearch>");
  EXPECT_TRUE(World.RequestsOf("schemafielddefinitions").empty());
  EXPECT_EQ(frame.Caption(), "Search Rules Editor");
  EXPECT_TRUE(frame.PanelFieldsToInclude->isVisibleTo(&frame)) << "the user holds permission 1401";
  EXPECT_EQ(frame.RowControls(0).Panel->objectName().toStdString(), "RowPanel_0");
  EXPECT_EQ(frame.RowControls(0).Field->objectName().toStdString(), "ComboBoxSearchTopic_0");
  EXPECT_EQ(frame.RowControls(0).Field->currentText().toStdString(), "Company Name");
  EXPECT_FALSE(frame.ActionSave->Enabled());
  // The first row is already there, so eight additions reach the limit of nine. At the limit the
  // Add button is disabled, and a direct call of AddRowAfter changes nothing either.
  for (int i = 1; i < MaxSearchRows; ++i) frame.AddRowAfter(i - 1);
  EXPECT_EQ(frame.RowCount(), 9);
  EXPECT_FALSE(frame.RowControls(4).Add->isEnabled());
  frame.AddRowAfter(3);
  EXPECT_EQ(frame.RowCount(), 9) << "no tenth row";
  EXPECT_TRUE(frame.ActionSave->Enabled());
  EXPECT_EQ(frame.RowControls(8).Panel->geometry().top(), 8 * SearchRowHeight + 4);
  // DeleteRow just posts the deletion, so the row still counts until events are processed.
  // Afterwards the current index is 7, the last of the eight rows left.
  frame.DeleteRow(8);
  EXPECT_EQ(frame.RowCount(), 9) << "the deletion waits for the posted call";
  Flush();
  EXPECT_EQ(frame.RowCount(), 8);
  EXPECT_EQ(frame.Rule().Rows.Current(), 7);
  EXPECT_TRUE(frame.RowControls(0).Add->isEnabled());
  // Each deletion needs its own Flush; without it the row count would not fall and the loop would
  // not end.
  while (frame.RowCount() > 1) {
    frame.DeleteRow(0);
    Flush();
  }
  frame.DeleteRow(0);
  Flush();
  EXPECT_EQ(frame.RowCount(), 1) << "the only row stays";

  // A number box left with 12a tells so, and the row is incomplete on Save....
  ChooseField(frame, 0, "Annual revenue");
  ChooseOperator(frame, 0, "is less than");
  Type(frame, 0, "12a");
  // An answer must be queued before the call that asks for it. Leaving the box brings the first
  // message; Save then brings the second, because a number that cannot be read leaves the row
  // incomplete.
  Prompt.ExpectMessage("12a is not a valid value");
  frame.NumberEditExit(0);
  Prompt.ExpectMessageDlg("Must fill in all search fields before continuing.  Please, try again.", mrOk);
  frame.ActionSaveExecute();
  // The spaces around the number are accepted and dropped, so the rule holds 12.5.
  Type(frame, 0, " 12.5 ");
  ASSERT_TRUE(frame.BuildRuleXml(true));
  EXPECT_EQ(frame.Rule().Document().SelectSingleNode("qn:search/qn:searchclauses/qn:searchclause").GetAttribute("value"),
            "12.5");
  // Clear asks first while the rule is modified.
  Prompt.ExpectMessageDlg("Discard changes?", mrCancel);
  frame.ActionClearExecute();
  EXPECT_EQ(frame.RowControls(0).Field->currentText().toStdString(), "Annual revenue");
  Prompt.ExpectMessageDlg("Discard changes?", mrOk);
  frame.ActionClearExecute();
  EXPECT_EQ(frame.RowControls(0).Field->currentText().toStdString(), "Company Name");
  // The nine rows took the numbers 0 to 8 and the refused tenth took none, so the row made by
  // Clear is number 9.
  EXPECT_EQ(frame.RowControls(0).Panel->objectName().toStdString(), "RowPanel_9") << "names run on until set up again";
}

TEST_F(CompanySearchWindows, StoredOperatorsAndValuesShowPerRowKind) {
  // The six clauses cover a fixed date, a text, a check, a document, a profile and a date relative
  // to today. The rows keep this order, which the indexes below rely on.
  const std::string rule =
      "<qn:suppliersearch xmlns:qn=\"quarnel-node-2.2\" ruletypeid=\"1\"><qn:search searchtype=\"any\"><qn:searchclauses>"
      "<qn:searchclause class=\"1\" fieldid=\"204\" type=\"date\" operator=\"=\" subtype=\"0\" value=\"2026-06-30T22:00:00\"/>"
      "<qn:searchclause class=\"1\" fieldid=\"201\" type=\"shorttext\" operator=\"=\" subtype=\"0\" value=\"x\"/>"
      "<qn:searchclause class=\"1\" fieldid=\"203\" type=\"check\" operator=\"=\" subtype=\"0\" value=\"True\"/>"
      "<qn:searchclause class=\"2\" fieldid=\"205\" type=\"document\" operator=\"=\" subtype=\"1\" value=\"1\"/>"
      "<qn:searchclause class=\"3\" fieldid=\"22\" type=\"profile\" operator=\"&lt;&gt;\" subtype=\"7\" value=\"2\"/>"
      "<qn:searchclause class=\"1\" fieldid=\"204\" type=\"date\" operator=\"DATE After\" subtype=\"0\" value=\"30\"/>"
      "</qn:searchclauses></qn:search></qn:suppliersearch>";
  TFrameCompanySearch& frame = *NewFrame(rule, csmSearch);
  EXPECT_EQ(frame.Caption(), "Custom Search");
  ASSERT_EQ(frame.RowCount(), 6);
  EXPECT_TRUE(frame.RadioButtonMatchAny->isChecked());
  EXPECT_EQ(frame.RowControls(0).Operator->currentText().toStdString(), "is on");
  // The stored moment is 22:00 on 30 June, but the box shows 1 July, so the time is shifted by at
  // least two hours before the day is taken.
  EXPECT_EQ(frame.RowControls(0).Date->date(), QDate(2026, 7, 1));
  EXPECT_EQ(frame.RowControls(1).Operator->currentText().toStdString(), "is");
  EXPECT_EQ(frame.RowControls(2).ValueList->currentText().toStdString(), "True");
  EXPECT_EQ(frame.RowControls(3).SubType->currentText().toStdString(), "exists");
  EXPECT_EQ(frame.RowControls(3).ValueList->currentText().toStdString(), "True");
  EXPECT_EQ(frame.RowControls(4).Field->currentText().toStdString(), "Safety");
  EXPECT_EQ(frame.RowControls(4).Operator->currentText().toStdString(), "isn't");
  EXPECT_EQ(frame.RowControls(4).ValueList->currentText().toStdString(), "rejected");
  // This is field 204 again, as in row 0, but its operator takes a number of days, here 30, and
  // not a date, so the row shows a spin box.
  EXPECT_TRUE(frame.RowControls(5).Spin->isVisibleTo(frame.RowControls(5).Panel));
  EXPECT_EQ(frame.RowControls(5).Operator->currentText().toStdString(), "after ___ day(s) from today");
  EXPECT_FALSE(frame.RowControls(1).SubType->isVisibleTo(frame.RowControls(1).Panel));
  EXPECT_EQ(frame.RowControls(1).Operator->geometry().left(), frame.RowControls(3).SubType->geometry().left())
      << "without a sub-type the operator box takes its column";
  // Making a profile row current hides the fields to include and ticks its class.
  frame.MakeRowCurrent(4);
  EXPECT_TRUE(frame.RadioByProfile->isChecked());
  EXPECT_FALSE(frame.PanelFieldsToInclude->isVisibleTo(&frame));
  frame.MakeRowCurrent(3);
  EXPECT_TRUE(frame.RadioByDocument->isChecked());
  Shot(frame, "rule-editor");

  EXPECT_FALSE(frame.Modified());
  ASSERT_TRUE(frame.BuildRuleXml(true));
  const TXMLNodeList clauses = frame.Rule().Document().SelectNodes("qn:search/qn:searchclauses/qn:searchclause");
  ASSERT_EQ(clauses.Length(), 6);
  const char* const values[] = {"2026-06-30T22:00:00", "x", "True", "1", "2", "30"};
  // Each value must be written back exactly as it was stored. The first is the sharpest case: the
  // box shows 1 July, yet the rule keeps the moment of 30 June.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(clauses[static_cast<size_t>(i)].GetAttribute("value"), values[i]) << i;
  EXPECT_EQ(clauses[4].GetAttribute("type"), "profile");
}

TEST_F(CompanySearchWindows, LoadingASavedRuleFillsTheRowsAndSavingSendsTheDocument) {
  TFrameCompanySearch& frame = *NewFrame(SupplierRoot, csmVisibility);
  TFormCompanySearches* dialog = nullptr;
  // The lambda runs inside ActionLoadExecute further down. Prompts that the dialog itself causes
  // are queued from within it, just before the step that asks them.
  Prompt.ExpectModal("TFormCompanySearches", [&](IModalForm& form) {
    dialog = dynamic_cast<TFormCompanySearches*>(&form);
    EXPECT_EQ(dialog->Caption(), "Load Visibility Rule");
    EXPECT_EQ(Items(dialog->ComboSearchGroup),
              (std::vector<std::string>{"<All Groups>", "<No Group Assigned>", "Banking", "Compliance"}));
    EXPECT_EQ(dialog->ListViewSearches->ItemCount(), 3) << "the deleted rule is not listed";
    EXPECT_FALSE(dialog->ButtonOK->isEnabled());
    // A rename to a name in use is refused and the item keeps its caption.
    std::string text = "Old rule";
    // The deleted rule is not listed but still blocks its name. ListViewEdited takes the text by
    // reference and, on refusal, puts the old caption back into it.
    Prompt.ExpectMessageDlg("Name is already being used by a deleted search rule", mrOk);
    dialog->ListViewEdited(0, text);
    EXPECT_EQ(text, "Large diverse suppliers");
    // Index 3 is Compliance, after the two fixed entries and Banking; FillList then narrows the
    // list to that group.
    dialog->ComboSearchGroup->SetItemIndex(3);
    dialog->FillList();
    EXPECT_EQ(dialog->ListViewSearches->ItemCount(), 1);
    // EXPECT_EQ does not stop the lambda, so this check keeps Items(0) from being read on an empty
    // list and closes the dialog instead.
    if (dialog->ListViewSearches->ItemCount() != 1) return mrCancel;
    dialog->ListViewSearches->Items(0)->SetSelected(true);
    EXPECT_TRUE(dialog->ButtonOK->isEnabled());
    Shot(*dialog, "rules-dialog-load");
    dialog->ButtonOK->Click();
    return mrNone;
  });
  frame.ActionLoadExecute();
  ASSERT_EQ(frame.RowCount(), 2);
  EXPECT_EQ(frame.RowControls(0).Field->currentText().toStdString(), "Company size");
  EXPECT_EQ(frame.RowControls(0).ValueList->currentText().toStdString(), "More than 500");
  EXPECT_EQ(frame.RowControls(1).ValueList->currentText().toStdString(), "True");
  EXPECT_FALSE(frame.Modified());
  EXPECT_EQ(permission_test::QnElement(frame.GetRuleXml()).GetAttribute("ruleid"), "1");

  // Save under a new name in a new group.
  ChooseOperator(frame, 0, "isn't");
  Prompt.ExpectModal("TFormCompanySearches", [&](IModalForm& form) {
    dialog = dynamic_cast<TFormCompanySearches*>(&form);
    EXPECT_EQ(dialog->Caption(), "Save Visibility Rule");
    EXPECT_EQ(dialog->LabelOldName->text().toStdString(), "Large diverse suppliers");
    EXPECT_EQ(dialog->ComboSaveGroup->currentText().toStdString(), "Compliance");
    dialog->EditNewName->setText("Not large");
    // The first try gives a group name that exists and is refused with a message; the second adds
    // Tier and selects it in the box. Both answers for the first click are queued together, since
    // one click asks for both.
    Prompt.ExpectInputQuery("Name", true, "Banking");
    Prompt.ExpectMessageDlg("Name is already in use.", mrOk);
    dialog->ButtonAddGroupClick();
    Prompt.ExpectInputQuery("Name", true, "Tier");
    dialog->ButtonAddGroupClick();
    EXPECT_EQ(dialog->ComboSaveGroup->currentText().toStdString(), "Tier");
    Shot(*dialog, "rules-dialog-save");
    dialog->ButtonOK->Click();
    return mrNone;
  });
  frame.ActionSaveExecute();
  ASSERT_EQ(World.RequestsOf("update").size(), 1u);
  const TXMLNode rule = permission_test::QnElement(frame.GetRuleXml());
  EXPECT_EQ(rule.GetAttribute("name"), "Not large");
  // Saving under a new name makes a new rule, so the id must differ from the 1 of the loaded one.
  // The group added in the dialog must have an integer id without a minus sign; the integer test
  // comes first, so front() is not reached for a text that is no number.
  EXPECT_TRUE(IsIntegerText(rule.GetAttribute("ruleid")) && rule.GetAttribute("ruleid") != "1");
  EXPECT_TRUE(IsIntegerText(rule.GetAttribute("rulegroupid")) && rule.GetAttribute("rulegroupid").front() != '-');
  // The frame holds the renewed document: both rules are there.
  EXPECT_EQ(frame.SavedRules().SelectNodes("qn:searchrule[@isdeleted='0']").Length(), 4);
}

TEST_F(CompanySearchWindows, ChangesInTheLoadListStayPendingAfterCancel) {
  TFrameCompanySearch& frame = *NewFrame(SupplierRoot, csmVisibility);
  Prompt.ExpectModal("TFormCompanySearches", [&](IModalForm& form) {
    auto* dialog = dynamic_cast<TFormCompanySearches*>(&form);
    // The spaces around the new name are there to be trimmed; the result comes back through the
    // same string.
    std::string text = " Renamed rule ";
    dialog->ListViewEdited(0, text);
    EXPECT_EQ(text, "Renamed rule");
    dialog->ListViewSearches->Items(1)->SetSelected(true);
    // The confirmation is queued before DeleteSelected asks for it. The list drops from three
    // items to two, yet the rule stays in the document, where it is counted as modified below.
    Prompt.ExpectMessageDlg("Confirm Deletion (cannot be undone)", mrOk);
    dialog->DeleteSelected();
    EXPECT_EQ(dialog->ListViewSearches->ItemCount(), 2);
    return mrCancel;
  });
  frame.ActionLoadExecute();
  EXPECT_TRUE(World.RequestsOf("update").empty());
  // Cancel closes the dialog without undoing either change: the rules fetched here still carry the
  // rename and the deletion, although nothing has been sent to the service.
  const TXMLNode rules = CompanySearchSavedRules("0");
  EXPECT_EQ(rules.SelectNodes("qn:searchrule[@modified='true']").Length(), 2) << "both wait for the next save";
  EXPECT_EQ(rules.SelectSingleNode("qn:searchrule[@ruleid='1']").GetAttribute("name"), "Renamed rule");
}

}  // namespace
