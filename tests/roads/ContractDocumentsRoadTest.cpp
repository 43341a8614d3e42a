// Roads through contract documents on the sample subdomain: a type's first document template
// written in the template editor and a contract's document generated from it, a new contract
// type laid out in the type editor, a library clause's variation renamed and chosen in the supply
// agreement's preview, and a clause published to the library under a text style added from the
// clause editor. Word documents are read back with python-docx.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/driver/UserDriver.h"
#include "tests/roads/RoadReaders.h"

namespace {

using user_driver::TUser;

// The paragraphs of a Word document, one a line, as python-docx reads them.
std::string DocxParagraphs(const std::string& path) {
  return road_readers::RunPython(
      "import sys, docx\n"
      "for p in docx.Document(sys.argv[1]).paragraphs:\n"
      "    print(p.text)\n",
      {path});
}

class ContractDocumentsRoad : public user_driver::TUserRoad {
protected:
  static void OpenAdministration(TUser& user) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
    user.ChooseMenu({"File", "Contract Administration..."});
    user.WaitForWindow("Contract Administration");
  }
  // The type editor on a type of the Contract Types page.
  static void EditType(TUser& user, const std::string& type) {
    OpenAdministration(user);
    user.Click("Contract Types");
    user.ClickRow(type);
    user.Click("Edit");
    user.WaitForWindow("Contract Type Editor");
  }
  // The properties of a draft framework purchase agreement in the shared folder "Cartons and
  // trays", on their Document page.
  static void OpenContractDocuments(TUser& user, const std::string& contract) {
    user.Click("Contract Management");
    user.WaitForRow("My Contracts");
    user.ExpandRow("All Contracts");
    user.ExpandRow("Inbox");
    user.ExpandRow("Packaging");
    user.ClickRow("Cartons and trays");
    user.ClickRow(contract);
    user.ChooseMenu({"Edit", "Edit Contract..."});
    user.WaitForWindow("Contract Properties");
    user.ClickRow("Document");
    user.WaitForText("Contract Document");
  }
};

constexpr const char* InsuranceClause = "The supplier insures the goods until they are delivered.";

// The framework purchase agreement has never had a template: its editor opens an empty one, a
// clause written there is kept with the type, and a contract of that type gets a document that
// holds the clause, previewed, saved as its first revision and opened again the next time.
TEST_F(ContractDocumentsRoad, ATypesFirstTemplateGivesItsContractsTheirDocument) {
  Session([](TUser& user) {
    EditType(user, "Framework purchase agreement");
    user.Click("Document Template...");
    user.WaitForWindow("Contract Document Template Editor -- Framework purchase agreement");
    EXPECT_EQ(user.RowsShowing("(Page Break)"), 0) << "an empty template";
    user.ChooseMenu({"Add Clause", "Local"});
    user.ClickIntoPageEditor();
    user.Type(InsuranceClause);
    user.WaitForPageFieldText(InsuranceClause);
    user.Click("Finish");
    user.WaitForWindowGone("Contract Document Template Editor");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Type Editor");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Administration");
  });
  Session([this](TUser& user) {
    OpenContractDocuments(user, "Reams Ltd - stretch film 2028");
    user.ChooseMenu({"Add Document", "Generate Document..."});
    user.WaitForWindow("Document Generation Checklist");
    user.Click("Preview");
    const std::vector<std::string> opened = OpenedFiles(1);
    ASSERT_EQ(opened.size(), 1u) << "the preview is opened on the desktop";
    EXPECT_NE(DocxParagraphs(opened[0]).find(InsuranceClause), std::string::npos) << DocxParagraphs(opened[0]);
    user.Click("Save Revision");
    user.WaitForWindowGone("Document Generation Checklist");
    user.WaitForRow("1.0");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Properties");
  });
  Session([this](TUser& user) {
    OpenContractDocuments(user, "Reams Ltd - stretch film 2028");
    user.WaitForRow("1.0");
    user.ClickCell("1.0", 3);
    const std::vector<std::string> opened = OpenedFiles(2);
    ASSERT_EQ(opened.size(), 2u) << "the stored revision is opened on the desktop";
    EXPECT_NE(DocxParagraphs(opened[1]).find(InsuranceClause), std::string::npos) << DocxParagraphs(opened[1]);
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Properties");
  });
}

// A new type laid out in the type editor: its name and two named sections typed into the
// inspector, fields taken from Available Fields into each; closing the administration window by
// its close box asks to save, and the next session lists the type with its sections and fields.
TEST_F(ContractDocumentsRoad, ANewTypeLaidOutInTheTypeEditorIsSavedWhenTheAdministrationCloses) {
  Session([](TUser& user) {
    OpenAdministration(user);
    user.Click("Contract Types");
    user.WaitForRow("Non-disclosure agreement");
    user.Click("New");
    user.WaitForWindow("Contract Type Editor");
    user.TypeIntoCell("Name", 1, "Logistics services agreement");
    user.Press("Return");
    const auto section = [&user](const std::string& name, const std::vector<std::string>& fields) {
      user.Click("New Section");
      // The inspector is on the Design page; the last field's details may still be shown.
      user.Click("Design");
      user.TypeIntoCell("Name", 1, name);
      user.Press("Return");
      user.WaitForRow(name);
      for (const std::string& field : fields) {
        user.ClickRow(name);
        user.ClickRow(field);
        user.Click("Include");
      }
    };
    section("Services", {"ScopeOfWork", "Regions"});
    section("Terms", {"ExpiryDate"});
    user.Click("Finish");
    user.WaitForWindowGone("Contract Type Editor");
    user.WaitForRow("Logistics services agreement");
    user.CloseWindow("Contract Administration");
    user.WaitForText("Would you like to save your changes?");
    user.Click("Yes");
    user.WaitForWindowGone("Contract Administration");
  });
  Session([](TUser& user) {
    OpenAdministration(user);
    user.Click("Contract Types");
    user.ClickRow("Logistics services agreement");
    for (const char* shown : {"Services", "Scope of work", "Regions covered", "Terms", "Expiry date"})
      user.WaitForPageText(shown);
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Administration");
  });
}

// A variation of a library clause renamed in its rules and variations is stored with the library
// at once; the next session sees the name in the library and in the supply agreement's template,
// whose preview asks for the clauses whose rules leave a choice and writes the chosen wording.
TEST_F(ContractDocumentsRoad, AVariationRenamedInTheLibraryIsChosenInTheTemplatesPreview) {
  Session([](TUser& user) {
    OpenAdministration(user);
    user.Click("Clause Library");
    user.ClickRow("Payment terms");
    user.Click("Edit");
    user.WaitForWindow("Contract Clause Editor -- Payment terms");
    user.Click("Edit...");
    user.WaitForWindow("Rules and Variations");
    user.ClickRow("Net 60");
    user.Click("Edit...");
    user.WaitForWindow("Clause Variation");
    EXPECT_EQ(user.FieldText("Name"), "Net 60");
    user.TypeInto("Name", "Net 45");
    user.Click("OK");
    user.WaitForWindowGone("Clause Variation");
    user.WaitForRow("Net 45");
    user.Click("OK");
    user.WaitForWindowGone("Rules and Variations");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Clause Editor");
    user.WaitForPageText("Net 45");
    user.CloseWindow("Contract Administration");
    user.WaitForWindowGone("Contract Administration");
  });
  Session([this](TUser& user) {
    OpenAdministration(user);
    user.Click("Clause Library");
    user.ClickRow("Payment terms");
    user.WaitForPageText("Net 45");
    user.Click("Contract Types");
    user.ClickRow("Supply agreement");
    user.Click("Edit");
    user.WaitForWindow("Contract Type Editor");
    user.Click("Document Template...");
    user.WaitForWindow("Contract Document Template Editor -- Supply agreement");
    user.WaitForRow("(Page Break)");
    user.WaitForRow("(Restart Numbering)");
    user.ClickRow("Payment terms");
    user.WaitForPageText("Net 45");
    user.Click("Preview in Word...");
    user.WaitForWindow("Select Contract Fields");
    user.Click("OK");
    user.WaitForWindow("Clause Selection");
    // One page for each clause whose rules leave a choice, in the template's order.
    user.WaitForPageText("Keeping each other's information private.");
    user.ClickPage("Standard");
    user.WaitForPageChecked("Standard");
    user.Click("Next >");
    user.WaitForPageText("When invoices fall due.");
    user.ClickPage("Net 45");
    user.WaitForPageChecked("Net 45");
    user.Click("Next >");
    user.WaitForPageText("Ending the agreement early.");
    user.ClickPage("Ninety days' notice");
    user.WaitForPageChecked("Ninety days' notice");
    user.Click("Finish");
    user.WaitForWindowGone("Clause Selection");
    const std::vector<std::string> opened = OpenedFiles(1);
    ASSERT_EQ(opened.size(), 1u) << "the preview is opened on the desktop";
    const std::string text = DocxParagraphs(opened[0]);
    for (const char* chosen : {"for two years after the end of this agreement", "payable within sixty days of receipt",
                               "ninety days' written notice"})
      EXPECT_NE(text.find(chosen), std::string::npos) << text;
    // Closing the editor asks about its changes; none are kept.
    user.Click("Cancel");
    user.WaitForText("Would you like to save your changes?");
    user.Click("No");
    user.WaitForWindowGone("Contract Document Template Editor");
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Type Editor");
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Administration");
  });
}

// A clause written in the master services agreement's new template is published to the library
// under its own name, after a text style is added from the clause editor's "Text Styles...";
// the next session finds the clause in the library and the style among the subdomain's styles.
TEST_F(ContractDocumentsRoad, AClauseWrittenInATemplateIsPublishedUnderANewTextStyle) {
  Session([](TUser& user) {
    EditType(user, "Master services agreement");
    user.Click("Document Template...");
    user.WaitForWindow("Contract Document Template Editor -- Master services agreement");
    user.ChooseMenu({"Add Clause", "Local"});
    user.ClickIntoPageEditor();
    user.Type(InsuranceClause);
    user.WaitForPageFieldText(InsuranceClause);
    user.Click("Text Styles...");
    user.WaitForWindow("Text Styles");
    user.WaitForRow("Heading1");
    // The new style's name opens for typing.
    user.Click("Add Text Style");
    user.Press("Ctrl+A");
    user.Type("Signature");
    user.Press("Return");
    user.WaitForRow("Signature");
    user.ClickRowCheck("Signature", 6);
    EXPECT_TRUE(user.RowChecked("Signature", 6)) << "italic";
    user.Click("OK");
    user.WaitForWindowGone("Text Styles");
    // The editor shows the text again in the new styles.
    user.WaitForPageText(InsuranceClause);
    user.Click("Publish to Library...");
    user.WaitForWindow("Contract Clause Properties");
    user.TypeInto("Name", "Insurance");
    user.Click("OK");
    user.WaitForWindowGone("Contract Clause Properties");
    user.WaitForRow("Insurance");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Document Template Editor");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Type Editor");
    user.Click("Finish");
    user.WaitForWindowGone("Contract Administration");
  });
  Session([](TUser& user) {
    OpenAdministration(user);
    user.Click("Clause Library");
    user.ClickRow("Insurance");
    user.WaitForPageText("(default)");
    user.Click("Edit");
    user.WaitForWindow("Contract Clause Editor -- Insurance");
    user.WaitForPageText(InsuranceClause);
    user.Click("Text Styles...");
    user.WaitForWindow("Text Styles");
    user.WaitForRow("Signature");
    EXPECT_TRUE(user.RowChecked("Signature", 6)) << "italic";
    user.Click("Cancel");
    user.WaitForWindowGone("Text Styles");
    user.Click("Cancel");
    user.WaitForText("Would you like to save your changes?");
    user.Click("No");
    user.WaitForWindowGone("Contract Clause Editor");
    user.Click("Cancel");
    user.WaitForWindowGone("Contract Administration");
  });
}

}  // namespace
