// The field definitions frame against the stand-in (columns, mapping permission, delete, remove
// map, a failed update, the report and the page call-backs) and the schema editor page frame on
// a headless browser (address check, GET or POST, the close confirmation, who may close).

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <fpu_control.h>

#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/schemas/UnitSchemaLayout.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormSchemaFieldDefinitionProperties.h"
#include "client/schemas/ui/UnitFrameSchemaEditor.h"
#include "client/schemas/ui/UnitFrameSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/browser/HeadlessBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/schemas/CompanySearchTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/LocalStore.h"
#include "tests/TestFolders.h"
#include "tests/TestPaths.h"

namespace {

// Exercises two frames on the headless browser this factory supplies: the field definitions list,
// backed by a local service, and the schema editor page. Where an action asks the user something,
// the test queues the answer first, calls the action's handler and then checks the frame and, for
// definitions, the service's stored object. TearDown fails a test whose queued prompts were not
// all asked or that raised an unexpected one. Both fixtures change process-wide globals in SetUp
// and put them back in TearDown, so the cases do not depend on their order.
TFrameBrowserFactory Headless() {
  return [](QWidget*) { return std::make_unique<HeadlessBrowser>(); };
}

class SchemaDefinitionFrames : public ::testing::Test {
protected:
  // The members, and with them the signed-in world, already exist when this runs. The XML cache is
  // emptied so that a reply cached by an earlier test cannot answer for this test's service.
  void SetUp() override {
    GSchemaAid->SetSchemaType(1);
    GNamedXMLCache->Clear();
    FSavedWebRoot = GWebRootFolder;
    GWebRootFolder = SourceDir() + "/webroot/";
  }
  void TearDown() override {
    GWebRootFolder = FSavedWebRoot;
    GSchemaAid->SetSchemaType(0);
    // Checks both directions: a queued prompt that never came up fails the test, and so does a
    // prompt nobody queued.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << (Prompt.Unexpected.empty() ? "" : Prompt.Unexpected.front());
  }
  // Builds a frame that has already loaded its list. The permission callback answers yes for 307
  // only, and only if mayMap is set, so every other permission is refused in both variants.
  std::unique_ptr<TFrameSchemaFieldDefinitions> Frame(bool mayMap) {
    auto frame = std::make_unique<TFrameSchemaFieldDefinitions>(nullptr, Headless(),
                                                                [mayMap](int permission) { return permission == 307 && mayMap; });
    frame->resize(900, 400);
    frame->RefreshList();
    return frame;
  }
  // Reads one column from top to bottom. The list keeps column 0 as the item's caption and the
  // rest as sub-items counted from 0, so column 11 is SubItem(10).
  static std::vector<std::string> Column(const TFrameSchemaFieldDefinitions& frame, int column) {
    std::vector<std::string> texts;
    for (int i = 0; i < frame.ListView->ItemCount(); ++i)
      texts.push_back(column == 0 ? frame.ListView->Items(i)->Caption() : frame.ListView->Items(i)->SubItem(column - 1));
    return texts;
  }
  // Sets both the current index and the selected state, then refreshes the actions by hand,
  // because the tests read their enabled state straight afterwards.
  static void Select(TFrameSchemaFieldDefinitions& frame, int row) {
    frame.ListView->SetItemIndex(row);
    frame.ListView->Items(row)->SetSelected(true);
    frame.UpdateActions();
  }
  // Reads the definition from the service's own store, past the frame's copy, so a check on it
  // proves that the change was sent. The id must exist in the store, since the result is
  // dereferenced unchecked.
  TXMLNode Stored(const std::string& id) {
    return LoadXML(*World.Service->Store().ObjectXml({"qn:schemafielddefinition", id}));
  }

  company_search_test::TCompanySearchWorld World;
  TScriptedQuarnelPrompt Prompt;
  // Declared after Prompt because it is built from it; members are destroyed in reverse order, so
  // the scope ends while the prompt still exists.
  TQuarnelPromptScope Scope{Prompt};
  std::string FSavedWebRoot;
};

TEST_F(SchemaDefinitionFrames, ColumnsAndTheMappingPermission) {
  auto frame = Frame(true);
  ASSERT_EQ(frame->ListView->ColumnCount(), 12);
  EXPECT_EQ(frame->ListView->Column(11).Caption, "Mapped To");
  EXPECT_EQ(Column(*frame, 0), (std::vector<std::string>{"DunsNumber", "CompanySize", "DiverseSupplier", "InsuranceExpiry",
                                                         "InsuranceCertificate"}))
      << "the global field itself is not listed";
  // Row 2 is DiverseSupplier, the definition with id 203, and the only one the tests here use as a
  // mapped field.
  EXPECT_EQ(Column(*frame, 11)[2], "GlobalDiversity");
  EXPECT_EQ(Column(*frame, 1)[0], "Company Profile");
  EXPECT_EQ(Column(*frame, 2)[1], "Dropdown Box");
  EXPECT_EQ(Column(*frame, 2)[4], "Attachment");
  EXPECT_EQ(Column(*frame, 4)[0], "9");
  EXPECT_EQ(frame->UserSubdomain(), "sample");
  // Loading takes two requests, one without and one with the global fields. The second supplies
  // what the Mapped To column shows, although its entries do not become rows. The check comes
  // before the second frame is built, so it sees one load.
  EXPECT_EQ(World.RequestsOf("schemafielddefinitions"),
            (std::vector<std::string>{
                "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" subdomain=\"sample\" schematypeid=\"1\" getglobalfields=\"0\" />",
                "<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" subdomain=\"sample\" schematypeid=\"1\" getglobalfields=\"1\" />"}));
  EXPECT_FALSE(frame->Modified());
  EXPECT_EQ(frame->LabelHeader->text().toStdString(),
            "Create your own custom field definitions for Supplier Management. The list is displayed alphabetically.");
  // With the permission a mapped definition cannot be deleted until its mapping is removed.
  Select(*frame, 2);
  EXPECT_FALSE(frame->ActionDelete->Enabled());
  EXPECT_TRUE(frame->ActionUnmapGlobalField->Enabled());
  frame->show();
  QApplication::processEvents();
  frame->grab().save(QString::fromStdString(TestOutputPath("i45-field-definitions.png")));

  auto plain = Frame(false);
  EXPECT_EQ(plain->ListView->ColumnCount(), 11) << "no Mapped To column";
  // The same mapped row as above: without the permission the mapping no longer blocks the
  // deletion, and the action to remove it stays disabled.
  Select(*plain, 2);
  EXPECT_TRUE(plain->ActionDelete->Enabled());
  EXPECT_FALSE(plain->ActionUnmapGlobalField->Enabled());
}

TEST_F(SchemaDefinitionFrames, RemoveMapAndDeleteKeepTheRowPosition) {
  auto frame = Frame(true);
  Select(*frame, 2);
  // The expected text is only a part of the message. Answering No must leave the stored mapping
  // untouched, which the next check reads from the service.
  Prompt.ExpectMessageDlg("Are you sure you want to remove the mapping of this field", mrNo);
  frame->ActionUnmapGlobalFieldExecute();
  EXPECT_TRUE(Stored("203").HasAttribute("mapfieldid"));
  Prompt.ExpectMessageDlg("remove the mapping", mrYes);
  frame->ActionUnmapGlobalFieldExecute();
  EXPECT_FALSE(Stored("203").HasAttribute("mapfieldid")) << "the service dropped the mapping";
  // The list still points at row 2 after the mapping is gone, so the user does not lose the place.
  EXPECT_EQ(frame->ListView->ItemIndex(), 2);
  EXPECT_EQ(Column(*frame, 11)[2], "");
  EXPECT_TRUE(frame->Modified());

  // Delete asks twice; Cancel at the second stops.
  Select(*frame, 4);
  // The two expectations are met in order: OK to the first question leads to the second, and
  // Cancel there leaves all five rows.
  Prompt.ExpectMessageDlg("in all profile details.\r\nAre you sure", mrOk);
  Prompt.ExpectMessageDlg("completely from Supplier Management", mrCancel);
  frame->ActionDeleteExecute();
  EXPECT_EQ(frame->ListView->ItemCount(), 5);
  Prompt.ExpectMessageDlg("Deleting a field definition", mrOk);
  Prompt.ExpectMessageDlg("You are about to delete", mrOk);
  frame->ActionDeleteExecute();
  EXPECT_EQ(frame->ListView->ItemCount(), 4);
  // Row 4 was the last of five. With four left the highest index is 3, so the selection moves up
  // by one instead of pointing past the end.
  EXPECT_EQ(frame->ListView->ItemIndex(), 3) << "the new last row";
  // The service keeps the deleted definition and marks it, which is why it can still be read here
  // while a fresh load no longer lists it.
  EXPECT_EQ(Stored("205").GetAttribute("isdeleted"), "1");
  // The next load shows the service's state.
  auto again = Frame(true);
  EXPECT_EQ(again->ListView->ItemCount(), 4);
}

TEST_F(SchemaDefinitionFrames, AFailedUpdateReloadsTheDefinitions) {
  auto frame = Frame(true);
  Select(*frame, 0);
  // The handler plays the user's part while the dialog is open. It finishes the dialog first and
  // only then queues the error reply, so the error is left for the update the frame sends
  // afterwards.
  Prompt.ExpectModal("TFormSchemaFieldDefinitionProperties", [&](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormSchemaFieldDefinitionProperties&>(modal);
    dialog.ActionFinishExecute();
    World.Service->PushStatusHead(TLocalService::ErrorHead("The definitions could not be saved"));
    return mrNone;
  });
  Prompt.ExpectMessageDlg("The definitions could not be saved", mrOk);
  // The edit still answers true although the service refused the update. What shows the failure is
  // the message, the cleared Modified state and the reloaded list with the same row selected.
  EXPECT_TRUE(frame->EditFieldDefinition(frame->ListView->Selected()));
  EXPECT_FALSE(frame->Modified());
  EXPECT_EQ(frame->ListView->ItemCount(), 5);
  EXPECT_EQ(frame->ListView->Selected()->Caption(), "DunsNumber");
}

TEST_F(SchemaDefinitionFrames, ReportInputParameterAndPageCallBacks) {
  auto frame = Frame(true);
  frame->BuildReport();
  EXPECT_EQ(frame->ReportInput().GetAttribute("title"), "List of all custom fields");
  EXPECT_FALSE(frame->ReportInput().GetAttribute("currentdatetime").empty());
  EXPECT_EQ(frame->ReportOwner(), "Supplier Management");
  const std::string body = frame->Browser()->GetBodyHTML();
  EXPECT_NE(body.find("DunsNumber"), std::string::npos);
  EXPECT_NE(body.find("Supplier Management"), std::string::npos);
  // The mapped global field's name stays out of the report, even though this frame was built with
  // the mapping permission and shows that column.
  EXPECT_EQ(body.find("GlobalDiversity"), std::string::npos);

  // Only the frame's own actions run; a disabled one says so; data must be an integer.
  struct TCall {
    const char* Name;
    const char* Data;
    bool Message;
  } calls[] = {{"ActionUnmapGlobalField", "", true}, {"ActionNotThere", "", false}, {"ActionUnmapGlobalField", "1; x", false}};
  for (const TCall& call : calls) {
    if (call.Message) Prompt.ExpectMessageDlg("This action is not available at this time.", mrOk);
    // With nothing selected the unmap action is disabled, which the first entry relies on to get
    // its message.
    frame->ListView->clearSelection();
    frame->UpdateActions();
    // A page asks for an action by loading a form whose hidden fields carry the name and the data;
    // the frame reads them from the loaded document.
    ShowHtmlInBrowser(*frame->Browser(),
                      std::string("<html><body><form name=\"F\"><input type=\"hidden\" name=\"ActionName\" value=\"") +
                          call.Name + "\"/><input type=\"hidden\" name=\"ActionData\" value=\"" + call.Data +
                          "\"/></form></body></html>",
                      "", false);
    // Lets queued events run, so the frame has dealt with the page before the field is read.
    QApplication::processEvents();
    // The frame blanks the name once it has handled the call, also when it refused it. The "?"
    // makes a missing form or field fail the comparison instead of passing as empty.
    EXPECT_EQ(frame->Browser()->GetFormFieldValue("F", "ActionName").value_or("?"), "") << call.Name;
  }
}

// ---- The schema editor page frame -----------------------------------------------------------------

class SchemaEditorFrame : public ::testing::Test {
protected:
  // Leaving the masking restores the start-up control word, which the program saves at start.
  void SetUp() override {
    FSavedWord = GSavedFpuControlWord;
    fpu_control_t word = 0;
    // Takes the x87 control word in force now as the start-up one, so restoring it leaves
    // floating-point behaviour in the test process as it was.
    _FPU_GETCW(word);
    GSavedFpuControlWord = static_cast<uint32_t>(word);
  }
  void TearDown() override {
    GSavedFpuControlWord = FSavedWord;
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty());
  }
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  uint32_t FSavedWord = 0;
};

TEST_F(SchemaEditorFrame, NavigatesHttpOnlyWithGetOrPost) {
  TFrameSchemaEditor frame(nullptr, Headless());
  std::vector<std::pair<std::string, std::string>> seen;
  // Records the address and post data of each navigation that gets as far as the browser.
  frame.Browser()->OnBeforeNavigate = [&](const std::string& url, const std::string& postData, bool&) {
    seen.emplace_back(url, postData);
  };
  // A refused address throws before the browser hears of it: the count of two further down would
  // be higher if one of these four had been passed on. The empty address is refused as well.
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "qv://root/x.html", ""})
    EXPECT_THROW(frame.Navigate(refused, false, ""), EQuarnelError) << refused;
  // The flag says whether the page may close without confirmation, and the last argument is the
  // post data. Empty data gives a GET and any text a POST.
  frame.Navigate("https://127.0.0.1:9/profile.asp?id=1", true, "");
  frame.Navigate("https://127.0.0.1:9/profile.asp", false, "schemaid=5&mode=edit");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, "");
  EXPECT_EQ(seen[1].second, "schemaid=5&mode=edit");
  // The answer follows the latest Navigate, which passed false, and not the earlier one that
  // passed true.
  EXPECT_FALSE(frame.CloseWithoutConfirmation());
  // An origin is the scheme, host and port in lower case, without the path. A missing port is
  // filled in from the scheme, here 443 for https, so that addresses with and without it compare
  // equal.
  EXPECT_EQ(SchemaEditorOrigin("HTTPS://Example.com/a"), "https://example.com:443");
  EXPECT_EQ(SchemaEditorOrigin("http://example.com:8080/a"), "http://example.com:8080");
}

TEST_F(SchemaEditorFrame, CloseAsksUnlessToldNotToAndOnlyTheLoadedServerMayClose) {
  TFrameSchemaEditor frame(nullptr, Headless());
  int closed = 0;
  frame.Navigate("https://127.0.0.1:9/profile.asp", false, "");
  // The question comes up even while no close handler is set; Yes then simply has nothing to call.
  Prompt.ExpectMessageDlg("Any unsaved work will not be saved.", mrYes);
  frame.ActionCloseExecute();  // without a handler nothing closes
  frame.OnClose = [&](TFrameSchemaEditor*) { ++closed; };
  Prompt.ExpectMessageDlg("Are you sure you want to close?", mrNo);
  frame.ActionCloseExecute();
  EXPECT_EQ(closed, 0);
  Prompt.ExpectMessageDlg("Are you sure you want to close?", mrYes);
  frame.ActionCloseExecute();
  EXPECT_EQ(closed, 1);
  // Navigating again with the flag set turns the confirmation off. No answer is queued for the
  // close that follows, so a question would fail the test in TearDown.
  frame.Navigate("https://127.0.0.1:9/profile.asp", true, "");
  frame.ActionCloseExecute();
  EXPECT_EQ(closed, 2);
  // The caller's origin is compared with that of the loaded page. The first call differs in host,
  // the second only in scheme, since host and port 9 are the same.
  frame.ExternalClose("https://evil.example/page.html");
  frame.ExternalClose("http://127.0.0.1:9/profile.asp");
  EXPECT_EQ(closed, 2) << "another server or scheme";
  // Another page of the same origin may close the frame, because the path plays no part in the
  // comparison.
  frame.ExternalClose("https://127.0.0.1:9/other.asp");
  EXPECT_EQ(closed, 3);
}

}  // namespace
