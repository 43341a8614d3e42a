// The global-field dialogs' models against the stand-in: rights on subdomain and private fields,
// the name checks, saves that send only the changes and read back, and the wizard's steps.

#include <gtest/gtest.h>

#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/documents/UnitEmailGlobalFields.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tools/localservice/LocalStore.h"

namespace {

using permission_test::TSignedInWorld;

// The level is compared as well as the name, because one name can exist at two levels: "Signature"
// is there at level 0 and at level 2. Without a match the result is -1, so a caller that indexes
// Rows() with it needs a match first.
int RowOf(const TEmailGlobalFieldList& list, const std::string& name, int level) {
  for (size_t i = 0; i < list.Rows().size(); ++i)
    if (list.Rows()[i].Name == name && list.Rows()[i].ImageIndex == level) return static_cast<int>(i);
  return -1;
}

// Runs once with the right to manage subdomain fields and once without it. The rows are the same
// in both rounds; only what may be done with the level 0 rows differs.
TEST(EmailGlobalFieldList, RowsOrderAndRights) {
  TSignedInWorld world;
  for (bool manager : {true, false}) {
    TEmailGlobalFieldList list(*GQuarnelServer, manager);
    list.Load();
    std::vector<std::string> rows;
    // Putting the level before the name lets one comparison check levels, names and order
    // together: "0:Signature" comes before "2:Signature", and within level 2 the names are
    // alphabetical.
    for (const TGlobalFieldRow& row : list.Rows()) rows.push_back(std::to_string(row.ImageIndex) + ":" + row.Name);
    EXPECT_EQ(rows, (std::vector<std::string>{"0:CompanyAddress", "0:Signature", "2:Signature", "2:Telephone"}))
        << "the subdomain's and the user's own fields, by level and then name";
    EXPECT_EQ(list.Rows()[0].Value, "Buyer Ltd 1 Market Street Springfield");
    const int subdomain = RowOf(list, "CompanyAddress", 0);
    const int required = RowOf(list, "Signature", 0);  // candelete 0
    const int own = RowOf(list, "Telephone", 2);
    // At level 0 editing and deleting follow the manager flag. The user's own level 2 field
    // further down can be changed in both rounds.
    EXPECT_EQ(list.CanEdit(subdomain), manager);
    EXPECT_EQ(list.CanDelete(subdomain), manager);
    // A field with candelete 0 cannot be deleted even by a manager, so this holds in both rounds.
    EXPECT_FALSE(list.CanDelete(required));
    EXPECT_TRUE(list.CanEdit(own));
    EXPECT_TRUE(list.CanDelete(own));
  }
}

// candelete is optional on the wire: missing reads as "1", only "0" keeps a field.
TEST(EmailGlobalFieldList, AFieldWithoutCanDeleteCanBeDeleted) {
  TSignedInWorld world;
  // The answer has to be in place before Load asks for it. Both fields are private, so the missing
  // manager right cannot be what decides the outcome; candelete is the one difference that
  // matters.
  world.Service->SetAnswer("emailglobalfields",
                           "<qn:emailglobalfields xmlns:qn=\"quarnel-node-2.2\">"
                           "<qn:emailglobalfield emailglobalfieldid=\"8\" name=\"Bare\" applicationtypeid=\"2\" applicationid=\"42\"/>"
                           "<qn:emailglobalfield emailglobalfieldid=\"9\" name=\"Kept\" applicationtypeid=\"2\" applicationid=\"42\" "
                           "candelete=\"0\"/></qn:emailglobalfields>");
  TEmailGlobalFieldList list(*GQuarnelServer, false);
  list.Load();
  EXPECT_TRUE(list.CanDelete(RowOf(list, "Bare", 2)));
  EXPECT_FALSE(list.CanDelete(RowOf(list, "Kept", 2)));
}

TEST(EmailGlobalFieldEditor, NamesLevelsAndRequired) {
  // Two names at level 2 and one at level 0 are enough to test duplicates within a level and
  // across levels.
  const TXMLNode list = LoadXML(
      "<qn:emailglobalfields xmlns:qn=\"quarnel-node-2.2\">"
      "<qn:emailglobalfield emailglobalfieldid=\"1\" name=\"Phone\" applicationtypeid=\"2\"/>"
      "<qn:emailglobalfield emailglobalfieldid=\"2\" name=\"Fax\" applicationtypeid=\"2\"/>"
      "<qn:emailglobalfield emailglobalfieldid=\"3\" name=\"Office\" applicationtypeid=\"0\"/>"
      "</qn:emailglobalfields>");
  // The qn prefix must be known to the document before a path below uses it.
  EnsureQnSelection(list);
  const std::string phone = list.SelectSingleNode("qn:emailglobalfield[@name = 'Phone']").Xml();
  // An empty Field stands for a new field, and an empty Error for a name that must pass. The other
  // Error texts are fragments that the message has to contain.
  const struct {
    const char* Name;
    std::string Field;
    int Level;
    const char* NewName;
    const char* Error;
  } cases[] = {
      {"own name in other case", phone, 2, "PHONE", ""},
      {"another field's name in other case", phone, 2, "fax", "already exists at this access level"},
      {"same name at the other level", phone, 0, "Fax", ""},
      {"empty", "", 2, "", "Please enter a field name."},
      {"blank", "", 2, "My Field", "only contain letters and numbers"},
      {"underscore", "", 2, "My_Field", "only contain letters and numbers"},
      {"accented letter", "", 2, "Caf\xC3\xA9", "only contain letters and numbers"},
      {"too long", "", 2, "A123456789012345678901234567890123456789012345678901", "not be longer than 50"},
      {"new with a subdomain name", "", 0, "office", "already exists"},
  };
  for (const auto& c : cases) {
    // The editor gets the whole list to compare names with, ignoring case, but leaves out the
    // field being edited: "PHONE" passes for Phone itself, while "fax" meets Fax at level 2. Moved
    // to level 0, the same field may be called Fax, because names need to be unique only within a
    // level.
    TEmailGlobalFieldEditor editor(c.Field, list, true);
    editor.SetLevel(c.Level);
    editor.SetName(c.NewName);
    std::string message;
    // The message stays empty when Validate accepts the name. An exception of another type is not
    // caught and fails the test.
    try {
      editor.Validate();
    } catch (const EEmailGlobalFieldError& error) {
      message = error.what();
    }
    if (*c.Error) EXPECT_NE(message.find(c.Error), std::string::npos) << c.Name << ": " << message;
    else EXPECT_EQ(message, "") << c.Name;
  }

  // Without the permission a new field stays private and never required.
  TEmailGlobalFieldEditor limited("", list, false);
  EXPECT_FALSE(limited.AccessEnabled());
  // Both setters are ignored rather than refused with an exception: the level stays 2 and required
  // stays false, so a dialog may call them without checking the permission first.
  limited.SetLevel(0);
  limited.SetRequired(true);
  EXPECT_EQ(limited.Level(), 2);
  EXPECT_FALSE(limited.Required());
  EXPECT_TRUE(limited.Modified()) << "a new field";

  // Three lines are stored with two breaks; the private level drops required.
  TEmailGlobalFieldEditor editor("", list, true);
  // The level is set before the required flag because required is not available at level 2.
  editor.SetLevel(0);
  editor.SetRequired(true);
  editor.SetName("Address");
  editor.SetValue("a\r\nb\r\nc");
  TXMLNode field = LoadXML(editor.GetFieldXML());
  // Each CR LF becomes one break and nothing is added after the last line. The attribute is read
  // through the parser, so the comparison sees the decoded text.
  EXPECT_EQ(field.GetAttribute("fieldvalue"), "a<br />b<br />c");
  EXPECT_EQ(field.GetAttribute("isrequired"), "1");
  EXPECT_EQ(field.GetAttribute("candelete"), "1");
  EXPECT_EQ(field.GetAttribute("groupname"), "subdomain");
  // Moving the field to the private level takes back a flag that was already set. The XML has to
  // be fetched again afterwards, since the parsed node is a snapshot of the earlier state.
  editor.SetLevel(2);
  EXPECT_FALSE(editor.RequiredEnabled());
  field = LoadXML(editor.GetFieldXML());
  EXPECT_EQ(field.GetAttribute("isrequired"), "0");
  EXPECT_EQ(field.GetAttribute("applicationtypeid"), "2");

  TEmailGlobalFieldEditor existing(phone, list, true);
  // A field opened from its stored XML starts unmodified, unlike the new one above, which counts
  // as modified at once.
  EXPECT_FALSE(existing.Modified());
  bool ok = false;
  EXPECT_TRUE(existing.CloseQuery(ok)) << "nothing changed: closes without asking";
}

TEST(EmailGlobalFieldList, SavesSendOnlyChangesAndReadBack) {
  TSignedInWorld world;
  // Each expected dialog is queued with a piece of its text and the button to answer with, so the
  // expectation must come before the call that shows the dialog.
  TScriptedDocumentsPrompt prompt;
  TEmailGlobalFieldList list(*GQuarnelServer, true);
  list.Load();

  // Added and deleted again before saving: modified, but nothing to send.
  const int added = list.ApplyEdit(-1, "<qn:emailglobalfield xmlns:qn=\"quarnel-node-2.2\" name=\"Temp\" applicationtypeid=\"2\" "
                                       "fieldvalue=\"x\" candelete=\"1\"/>");
  // Index -1 adds a row and the result is its position, which the delete below needs.
  ASSERT_GE(added, 0);
  prompt.ExpectMessageDlg("delete the user field \"Temp\"?", mrOk);
  EXPECT_TRUE(list.Delete(added));
  EXPECT_TRUE(list.Modified());
  // The request log is emptied here, so the update requests counted from now on come from the
  // saves in this test.
  world.Service->ClearRequests();
  list.Save();
  EXPECT_TRUE(world.RequestsOf("update").empty());
  EXPECT_FALSE(list.Modified());

  // A change, a new field and a delete (of a subdomain field, with its warning) in one save.
  const int phone = RowOf(list, "Telephone", 2);
  // The editor works on a copy of the row's XML. Nothing changes in the list until ApplyEdit is
  // called with the row's index, which replaces that row instead of adding one.
  TEmailGlobalFieldEditor editor(list.Rows()[phone].Field.Xml(), list.ListNode(), true);
  editor.SetValue("+1 555 0123");
  list.ApplyEdit(phone, editor.GetFieldXML());
  list.ApplyEdit(-1, "<qn:emailglobalfield xmlns:qn=\"quarnel-node-2.2\" groupname=\"user\" name=\"Mobile\" "
                     "applicationtypeid=\"2\" fieldvalue=\"+1 555 0999\" candelete=\"1\"/>");
  prompt.ExpectMessageDlg("WARNING: Other users in this subdomain may be using this field!", mrOk);
  // The row is looked up now rather than before the two edits, because an index is only good for
  // the rows as they stand.
  EXPECT_TRUE(list.Delete(RowOf(list, "CompanyAddress", 0)));
  prompt.ExpectMessageDlg("save your changes to the global fields?", mrYes);
  bool saved = false;
  // Answering yes makes CloseQuery save. Its result says whether the dialog may close, and the
  // argument whether a save took place.
  EXPECT_TRUE(list.CloseQuery(saved));
  EXPECT_TRUE(saved);
  // The edit, the addition and the delete travel in a single update. The save before this one sent
  // none, so the count is exactly one; the assertion also protects the index below.
  ASSERT_EQ(world.RequestsOf("update").size(), 1u);
  EXPECT_EQ(world.RequestsOf("update")[0].find("Signature"), std::string::npos) << "unchanged fields stay home";
  EXPECT_TRUE(prompt.Done());

  // A second list is loaded from the service, so the checks see what was stored and not what the
  // first list still holds in memory.
  TEmailGlobalFieldList again(*GQuarnelServer, true);
  again.Load();
  EXPECT_EQ(RowOf(again, "CompanyAddress", 0), -1);
  ASSERT_GE(RowOf(again, "Mobile", 2), 0);
  EXPECT_TRUE(IsIntegerText(again.Rows()[RowOf(again, "Mobile", 2)].ID)) << "the service gave it an id";
  EXPECT_EQ(again.Rows()[RowOf(again, "Telephone", 2)].Value, "+1 555 0123");
  // The new and modified marks belong to unsaved edits; none may come back from the service.
  EXPECT_FALSE(again.ListNode().SelectSingleNode("qn:emailglobalfield[@new or @modified]"));

  // A failed save stays modified.
  again.ApplyEdit(-1, "<qn:emailglobalfield xmlns:qn=\"quarnel-node-2.2\" name=\"Other\" applicationtypeid=\"2\"/>");
  // The error is queued for the next answer, so it has to stand directly before Save. The edit
  // remains in the list afterwards and can be saved again.
  world.Service->PushStatusHead(TLocalService::ErrorHead("The fields cannot be saved now."));
  EXPECT_ANY_THROW(again.Save());
  EXPECT_TRUE(again.Modified());
}

TEST(EmailGlobalFieldWizard, StepsCaptionsAndResult) {
  // One field is the edge case where the first step is also the last, so its button says "Finish"
  // straight away.
  for (int count : {1, 3}) {
    std::string xml = "<qn:emailglobalfields xmlns:qn=\"quarnel-node-2.2\">";
    for (int i = 0; i < count; ++i)
      xml += "<qn:emailglobalfield name=\"F" + std::to_string(i) + "\" applicationtypeid=\"0\" isrequired=\"1\"/>";
    TEmailGlobalFieldWizard wizard(xml + "</qn:emailglobalfields>");
    std::vector<std::string> captions;
    while (!wizard.Finished()) {
      // The caption is read before Advance because it belongs to the step being shown. If an empty
      // value did move the wizard on, steps would be skipped and too few captions collected.
      captions.push_back(wizard.MainButtonCaption());
      EXPECT_FALSE(wizard.MainButtonEnabled(""));
      EXPECT_FALSE(wizard.Advance("")) << "an empty value does not advance";
      wizard.Advance("line1\r\nline2");
    }
    // Three fields give "Next >" twice and then "Finish"; one field gives no "Next >" at all.
    std::vector<std::string> expected(count - 1, "Next >");
    expected.push_back("Finish");
    EXPECT_EQ(captions, expected);
    const TXMLNode result = LoadXML(wizard.GetResultXML());
    EnsureQnSelection(result);
    // One path checks every property at once, and its count must equal the number of fields. The
    // level 0 templates come back as new private fields with the entered value, its line break
    // stored as a break tag.
    EXPECT_EQ(result.SelectNodes("qn:emailglobalfield[@new = 'true' and @applicationtypeid = '2' and "
                                 "@fieldvalue = 'line1<br />line2']").Count(), count);
  }
}

}  // namespace
