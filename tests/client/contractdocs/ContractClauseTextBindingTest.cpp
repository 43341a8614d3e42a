// The clause text editors' conversions: stored text to what the editor shows and back, the
// document fields of the header and footer thirds, the insert menus and the variation stamp.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/core/UnitQVUsers.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "tests/client/contractdocs/ClauseTreeTestSupport.h"
#include "tests/client/core/DataObjectTestSupport.h"

namespace {

using namespace clause_tree_test;
using ClauseTextBinding = dataobject_test::TDataObjectTest;
using B = TContractClauseTextBinding;

// Clause 70 has an ampersand in its name to test escaping, 71 is deleted, and 72 is an ordinary
// second clause for the menus.
std::unique_ptr<TQVContractClauseLibrary> Library() {
  return TQVDataObjectFactory::CreateObjectFromXML<TQVContractClauseLibrary>(
      permission_test::WithQn("<qn:contractclauselibrary>"
                              "<qn:contractclause contractclauseid=\"70\" contractclausetypeid=\"0\" name=\"Force &amp; majeure\" ispublic=\"1\" received=\"1\"/>"
                              "<qn:contractclause contractclauseid=\"71\" contractclausetypeid=\"0\" name=\"Retired\" isdeleted=\"1\" received=\"1\"/>"
                              "<qn:contractclause contractclauseid=\"72\" contractclausetypeid=\"0\" name=\"Warranty\" ispublic=\"1\" received=\"1\"/>"
                              "</qn:contractclauselibrary>"),
      true);
}

TEST_F(ClauseTextBinding, StoredTextToEditorAndBack) {
  // Clause 2 is numbered II. in the template, 70 only stands in the library, 71 is deleted, 99 unknown.
  auto documentTemplate = Template({TextClause("1", "<p>a</p>"), TextClause("2", "<p>b</p>")});
  auto library = Library();
  // The conversion only finds the placeholders and asks this callback for their text. The
  // template's number comes first, then the library name in brackets, then the undefined marker.
  // Template and library are captured by reference and must outlive its use.
  const auto reference = [&](const std::string& id) { return B::ReferenceText(id, documentTemplate.get(), library.get()); };
  // Whatever stands inside a reference is replaced, nested markup included. In the fifth case the
  // inner span's end tag must not be taken for the end of the reference, and the self-closed
  // reference is opened up so that it can hold its number.
  struct TCase {
    const char* Name;
    std::string Stored;
    std::string Shown;
  } cases[] = {
      {"reference renumbered",
       "<p>See <span class=\"mce_ClauseReference_2\">I.</span> now.</p>",
       "<p>See <span class=\"mce_ClauseReference_2\">II.</span> now.</p>"},
      {"library clause by name, escaped",
       "<p><span class=\"mceNonEditable mce_ClauseReference_70 x\">old</span></p>",
       "<p><span class=\"mceNonEditable mce_ClauseReference_70 x\">[Force &amp; majeure]</span></p>"},
      {"deleted and unknown clauses undefined",
       "<span class=\"mce_ClauseReference_71\">x</span><span class=\"mce_ClauseReference_99\"><b>y</b></span>",
       "<span class=\"mce_ClauseReference_71\">!UNDEFINED!</span><span class=\"mce_ClauseReference_99\">!UNDEFINED!</span>"},
      {"line break pairs go, blanks between elements stay",
       "<p>a</p>\r\n<p><b>x</b> <i>y</i></p>\r\n",
       "<p>a</p><p><b>x</b> <i>y</i></p>"},
      {"nested spans inside a reference and an empty reference",
       "<span class='mce_ClauseReference_1'><span>1</span>.</span>!<span class=\"mce_ClauseReference_2\"/>",
       "<span class='mce_ClauseReference_1'>I.</span>!<span class=\"mce_ClauseReference_2\">II.</span>"},
      {"fields untouched on load",
       "<span class=\"mce_ContractField_Amount\">%Amount%</span>",
       "<span class=\"mce_ContractField_Amount\">%Amount%</span>"},
  };
  for (const TCase& c : cases) EXPECT_EQ(B::TextForEditor(c.Stored, reference), c.Shown) << c.Name;

  // Saving works the other way round from loading. Field placeholders are reset to their name
  // between percent signs, whatever was typed into them, while references stay untouched because
  // their text is worked out again on the next load.
  struct TSave {
    const char* Name;
    std::string Edited;
    std::string Stored;
  } saves[] = {
      {"edited placeholder normalised",
       "<p>Pay <span class=\"mce_ContractField_Amount\">1 000 EUR</span>.</p>\r\n",
       "<p>Pay <span class=\"mce_ContractField_Amount\">%Amount%</span>.</p>"},
      {"further classes and attributes kept",
       "<span contenteditable=\"false\" class=\"mceNonEditable mce_ContractField_ContractName extra\">x</span>",
       "<span contenteditable=\"false\" class=\"mceNonEditable mce_ContractField_ContractName extra\">%ContractName%</span>"},
      {"unknown field names kept as text",
       "<span class=\"mce_ContractField_Nowhere\">?</span><span class=\"other\">keep</span>",
       "<span class=\"mce_ContractField_Nowhere\">%Nowhere%</span><span class=\"other\">keep</span>"},
      {"references stay as shown",
       "<span class=\"mce_ClauseReference_2\">II.</span>",
       "<span class=\"mce_ClauseReference_2\">II.</span>"},
      {"a span that is no placeholder and text with markup characters",
       "<p>a &lt; b &amp; <span>c</span></p>",
       "<p>a &lt; b &amp; <span>c</span></p>"},
      {"a self-closed placeholder with an unquoted class gets an end tag, its slash no part of the name",
       "<span class=mce_ContractField_Amount/>", "<span class=mce_ContractField_Amount>%Amount%</span>"},
      {"a placeholder closed with two slashes", "<span class=\"mce_ContractField_Amount\" //>",
       "<span class=\"mce_ContractField_Amount\">%Amount%</span>"},
  };
  for (const TSave& c : saves) {
    // The last two cases concern the closing slash. It belongs to the tag even after an unquoted
    // class, so the field is "Amount" and not "Amount/", and an end tag is written for the text
    // put inside.
    EXPECT_EQ(B::TextForStorage(c.Edited), c.Stored) << c.Name;
    EXPECT_EQ(B::TextForStorage(c.Stored), c.Stored) << c.Name << ": storing again changes nothing";
  }
}

TEST_F(ClauseTextBinding, DocumentFieldsShowTheirDisplayNames) {
  // The old content, 7, gives way to the display name in brackets. The line break pair is dropped,
  // but the blank after it stays.
  EXPECT_EQ(B::DocumentFieldsForDisplay("Page <span class=\"mce_DocumentField_PageNumber\">7</span>\r\n of"),
            "Page <span class=\"mce_DocumentField_PageNumber\">[Page Number]</span> of");
  // An empty placeholder is filled as well, and the classes around the field's own are kept. An
  // unknown field shows empty brackets, unlike an unknown contract field, which keeps its name.
  EXPECT_EQ(B::DocumentFieldsForDisplay("<span class=\"a mce_DocumentField_Date b\"></span>"
                                        "<span class=\"mce_DocumentField_Weather\">sun</span>"),
            "<span class=\"a mce_DocumentField_Date b\">[Date]</span><span class=\"mce_DocumentField_Weather\">[]</span>");
  EXPECT_EQ(B::DocumentFieldName(0), "FileName");
  EXPECT_EQ(B::DocumentFieldDisplayName(0), "File Name");
}

TEST_F(ClauseTextBinding, ReferenceMenuOfATemplateAndOfAClause) {
  // Clause 1 has a name and serves as a submenu because of the clause below it. Clauses 11 and 2
  // have text only, so their captions must come from that text.
  auto documentTemplate = Template({Entry("1", "contractclausetypeid=\"0\" name=\"Scope\" ispublic=\"1\"",
                                          {TextClause("11", "<p>The <b>goods</b> listed.</p>"),
                                           Entry("pb", "contractclausetypeid=\"2\"")}),
                                    TextClause("2", "<p>" + std::string(70, 'x') + "</p>")});
  auto library = Library();
  int received = 0;
  // The callback is there to fetch a clause that has not been received. The counter shows that it
  // is not called without need.
  auto entries = InsertReferenceEntries(documentTemplate.get(), library.get(), [&](TQVContractClause&) { ++received; });
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Caption, "Scope");
  EXPECT_TRUE(entries[0].SubMenu);
  ASSERT_EQ(entries[0].Children.size(), 1u) << "the page break is skipped";
  // The caption is the clause's text with the markup taken out, so the bold tags inside the
  // sentence leave no trace.
  EXPECT_EQ(entries[0].Children[0].Caption, "The goods listed.");
  EXPECT_FALSE(entries[0].Children[0].SubMenu);
  // The 70 characters are cut to 57, which with the three points makes 60, the longest caption
  // allowed.
  EXPECT_EQ(entries[1].Caption, std::string(57, 'x') + "...");
  EXPECT_EQ(received, 0) << "every clause was received";
  // Exactly 60 characters pass unchanged. From 61 on the text is shortened, so the result never
  // grows past the limit.
  EXPECT_EQ(B::ShortenCaption(std::string(60, 'y')), std::string(60, 'y'));
  EXPECT_EQ(B::ShortenCaption(std::string(61, 'y')), std::string(57, 'y') + "...");

  // Clause mode: the root by name, a separator, then the other library clauses.
  auto clauseMode = TQVDataObjectFactory::CreateObjectFromXML<TQVContractDocumentTemplate>(
      permission_test::WithQn("<qn:contractdocumenttemplate rootclauseid=\"70\" received=\"1\"><qn:contractclause "
                              "contractclauseid=\"70\" contractclausetypeid=\"0\" name=\"Own\" received=\"1\"/>"
                              "</qn:contractdocumenttemplate>"),
      true);
  clauseMode->GetRootClause().GetContractClauseTypeID().SetValue(cctClause);  // as the clause editor has it
  // No callback is passed this time, which works because the root and the library clauses are all
  // marked as received.
  entries = InsertReferenceEntries(clauseMode.get(), library.get(), {});
  // Library clause 70 is not offered a second time, as it is the root being edited. That leaves
  // the root, the separator and one further clause.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Caption, "Own");
  EXPECT_TRUE(entries[1].Separator);
  EXPECT_EQ(entries[2].Caption, "Warranty") << "the deleted library clause is left out";
}

TEST_F(ClauseTextBinding, FieldMenuSortsEachGroup) {
  auto definitions = TQVDataObjectFactory::CreateObjectFromXML<TQVSchemaFieldDefinitions>(
      permission_test::WithQn("<qn:schemafielddefinitions>"
                              "<qn:schemafielddefinition schemafielddefinitionid=\"5\" schemafieldtypeid=\"1\" fieldname=\"Region\" displayname=\"region\"/>"
                              "<qn:schemafielddefinition schemafielddefinitionid=\"6\" schemafieldtypeid=\"1\" fieldname=\"Amount\" displayname=\"Amount\"/>"
                              "<qn:schemafielddefinition schemafielddefinitionid=\"7\" schemafieldtypeid=\"1\" fieldname=\"Gone\" displayname=\"Gone\" isdeleted=\"1\"/>"
                              "</qn:schemafielddefinitions>"),
      true);
  // The first group holds the fixed contract fields and the second the schema's own. Field 7 is
  // deleted and must not appear.
  auto entries = InsertFieldEntries(nullptr, definitions.get());
  std::vector<std::string> captions;
  // Each entry is reduced to its caption and field name, and a separator to a minus sign, so a
  // single comparison covers order, grouping and the name that is inserted.
  for (const auto& entry : entries) captions.push_back(entry.Separator ? "-" : entry.Caption + "=" + entry.FieldName);
  EXPECT_EQ(captions, (std::vector<std::string>{"Contract Name=ContractName", "Contract Owner=ContractOwner",
                                                "External Parties=ExternalParties", "Internal Parties=InternalParties", "-",
                                                "Amount=Amount", "region=Region"}));
}

TEST_F(ClauseTextBinding, SavingAVariationStampsIt) {
  auto clause = TQVDataObjectFactory::CreateObjectFromXML<TQVContractClause>(
      permission_test::WithQn("<qn:contractclause contractclauseid=\"1\" contractclausetypeid=\"0\" received=\"1\">"
                              "<qn:contractclausevariations><qn:contractclausevariation contractclausevariationid=\"v1\" sortorder=\"2\"/>"
                              "<qn:contractclausevariation contractclausevariationid=\"v2\" sortorder=\"1\"/>"
                              "</qn:contractclausevariations></qn:contractclause>"),
      true);
  EXPECT_FALSE(B::CanEditClauseText(clause.get())) << "two variations";
  // Item 0 is v1, the first in the XML, although v2 has the lower sort order. With v1 flagged, one
  // live variation is left and the text can be edited directly.
  clause->GetVariations().GetList().GetItem(0).GetIsDeleted().SetAsBoolean(true);
  EXPECT_TRUE(B::CanEditClauseText(clause.get()));
  // The deleted variation is passed over, so the text goes to v2, the only one still in use.
  TQVContractClauseVariation& variation = B::CurrentVariation(*clause);
  EXPECT_EQ(variation.GetContractClauseVariationID().GetAsString(), "v2");
  auto user = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(
      permission_test::WithQn("<qn:user userid=\"42\" firstname=\"Dana\" lastname=\"Whitfield\" companyname=\"Harrowgate\"/>"), true);
  // The text passed equals the stored empty one. The call still returns true, because the
  // variation carries no reviser or date yet.
  EXPECT_TRUE(B::SaveVariationText(variation, "", user.get(), 46000.5)) << "an unchanged text never stamped is stamped";
  EXPECT_EQ(variation.GetRevisedByUserID().GetAsString(), "42");
  // The same text again, now with a stamp present, changes nothing. The later date is ignored, and
  // the next line finds the first one still in place.
  EXPECT_FALSE(B::SaveVariationText(variation, "", user.get(), 46001.0));
  EXPECT_DOUBLE_EQ(variation.GetRevisionDateTime().GetAsDateTime(), 46000.5);
  // A text that differs from the stored one is saved even though the variation was stamped before.
  EXPECT_TRUE(B::SaveVariationText(variation, "<p>new</p>", user.get(), 46002.0));
  EXPECT_EQ(variation.GetClauseText().GetAsString(), "<p>new</p>");
}

}  // namespace
