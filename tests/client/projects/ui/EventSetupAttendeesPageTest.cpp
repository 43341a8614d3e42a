// The project wizard's attendees page against the stand-in service: the list, tool bar and menus
// with their captions and states, removal checked against the project's surveys and award, and
// attendees added from the picker and edited in the attendee dialog, saved and read back.

#include <gtest/gtest.h>

#include "client/core/UnitCompanyImportEntryPoint.h"

#include <QHeaderView>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitCompanyPickerEntryPoint.h"
#include "client/core/UnitEmailEntryPoints.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitEventSetupDocument.h"
#include "client/projects/ui/UnitEventSetupAttendeesPage.h"
#include "client/projects/ui/UnitEventSetupFlows.h"
#include "client/projects/ui/UnitEventSetupPageCheckHandlers.h"
#include "client/projects/ui/UnitFormAttendeeProperties.h"
#include "client/projects/ui/UnitFormEventSetupWizard.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/core/PermissionTestSupport.h"
#include "tests/client/documents/DocumentsPromptScript.h"
#include "tests/client/projects/ProjectsTestSupport.h"
#include "tests/client/projects/ui/EventSetupWizardTestSupport.h"
#include "tests/TestFolders.h"

namespace {

using projects_test::Qn;

std::string Shown(const char* literal) { return Translate(EventSetupTextNamespace, literal); }

// The picker answers whatever the test put in Answer; the modes it was asked in are kept.
struct TPickerScript {
  std::string Answer;
  std::vector<int> Modes;
};

class TScriptedPicker : public ICompanyPicker {
public:
  explicit TScriptedPicker(TPickerScript& script) : FScript(script) {}
  bool SelectCompaniesOrUsers(int mode, std::string& text) override {
    FScript.Modes.push_back(mode);
    text = FScript.Answer;
    return !text.empty();
  }

private:
  TPickerScript& FScript;
};

// A supplier-database user as the picker hands it on, with the supplier role (15).
std::string PickedSupplier(const std::string& id, const std::string& first, const std::string& last,
                           const std::string& company) {
  return "<qn:user userid=\"" + id + "\" firstname=\"" + first + "\" lastname=\"" + last + "\" companyname=\"" +
         company + "\" email=\"" + first + "@supplier.example\" isenabled=\"1\" iscompanyenabled=\"1\" "
         "permissionusertypeid=\"1\"><qn:permissions objectid=\"7\" permissionmoduleid=\"0\" permissionroleid=\"15\" "
         "userid=\"" + id + "\"/></qn:user>";
}

class EventSetupAttendeesPage : public ::testing::Test {
protected:
  void SetUp() override {
    FSavedAdmin = GAdministratorView;
    GAdministratorView = false;
    event_setup_test::UseProgramPermissionTable();
    SetCompanyPickerFactory([this] { return std::make_unique<TScriptedPicker>(Picker); });
  }
  void TearDown() override {
    SetCompanyPickerFactory({});
    GAdministratorView = FSavedAdmin;
    EXPECT_TRUE(Prompt.Unexpected.empty()) << (Prompt.Unexpected.empty() ? "" : Prompt.Unexpected.front());
  }

  // A wizard on the stored project with its pages installed as the flows do, on the attendees page.
  TEventSetupAttendeesPage& Open(const std::string& projectId) {
    Form = CreateForm<TFormEventSetupWizard>();
    InstallEventSetupChecksAndTimeline(*Form);
    Form->Document().LoadProjectForEdit(LoadXML("<qn:event " + Qn + " internaleventid=\"" + projectId + "\"/>"));
    auto* page = Form->findChild<TEventSetupAttendeesPage*>("FrameAttendees");
    EXPECT_NE(page, nullptr);
    page->EnterAttendeesPage();
    return *page;
  }
  static int RowOfUser(TEventSetupAttendeesPage& page, const std::string& userId) {
    const auto& rows = page.Model().Rows();
    for (size_t i = 0; i < rows.size(); ++i)
      if (GetAttribute(rows[i].Attendee, "userid") == userId) return static_cast<int>(i);
    return -1;
  }
  static void SelectUser(TEventSetupAttendeesPage& page, const std::string& userId) {
    page.ListViewAttendees->clearSelection();
    page.ListViewAttendees->Items(RowOfUser(page, userId))->SetSelected(true);
    page.UpdateActions();
  }
  static std::string Captions(TMenuItem* menu) {
    std::string text;
    for (TMenuItem* item : menu->SubItems()) text += item->Caption() + ";";
    return text;
  }
  static TXMLNode Reload(const std::string& id) {
    TEventSetupDocument document;
    document.LoadProjectForEdit(LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\"/>"));
    return document.EventXML();
  }

  permission_test::TSignedInWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
  TScriptedDocumentsPrompt Questions;
  TPickerScript Picker;
  std::unique_ptr<TFormEventSetupWizard> Form;

private:
  bool FSavedAdmin = false;
};

TEST_F(EventSetupAttendeesPage, ListToolBarAndMenusShowTheProjectsAttendees) {
  TEventSetupAttendeesPage& page = Open("101");
  TListView& list = *page.ListViewAttendees;
  ASSERT_EQ(list.ColumnCount(), 4);
  std::string columns;
  for (int i = 0; i < 4; ++i) columns += list.Column(i).Caption + ";";
  EXPECT_EQ(columns, "Name;Company;E-mail;Access;");
  ASSERT_EQ(list.ItemCount(), 4);
  EXPECT_EQ(list.Items(0)->Caption(), "Abled, Dis");
  EXPECT_EQ(list.Items(1)->Caption(), "Bidder, Bea");
  EXPECT_EQ(list.Items(1)->SubItem(0), "Bids Inc");
  EXPECT_EQ(list.Items(1)->SubItem(2), "Bidder") << "the role's name";
  EXPECT_EQ(list.Items(0)->ImageIndex(), AttendeeImageDisabled);

  EXPECT_EQ(Captions(page.MenuItemAttendees),
            "&Add...;&Remove;&Properties;A&ccess;&E-mail Attendee(s);");
  EXPECT_EQ(Captions(page.MenuItemAttendeesPopup),
            "&Add...;&Remove;&Properties;A&ccess;&E-mail Attendee(s);E-mail Project &Invitation;"
            "E&xport Attendees to CSV...;");
  EXPECT_EQ(Captions(page.MenuItemAttendees->Items(0)), "&Find in Companies and Users...;&Import from a File...;");
  EXPECT_EQ(Captions(page.MenuItemAttendees->Items(2)),
            "Edit &Attendee Properties. . .;Edit &User Properties. . .;Edit &Company Properties. . .;");
  // The Access submenu: the three actions, then the project roles, sponsors before bidders.
  EXPECT_EQ(Captions(page.AccessMenus[0]),
            "&Owner;&Message Manager;&Disabled;Project Manager;Project Observer;Project Bidder;Project Spectator;");
  EXPECT_EQ(Captions(page.AccessMenus[1]), Captions(page.AccessMenus[0]));

  // Nothing selected: only adding works; the import and the company editor say why they wait.
  EXPECT_TRUE(page.ActionAddAttendee->Enabled());
  EXPECT_FALSE(page.ActionRemoveAttendee->Enabled());
  EXPECT_FALSE(page.ActionAttendeeProperties->Enabled());
  for (TMenuItem* role : page.RoleItems) EXPECT_FALSE(role->Enabled()) << role->Caption();
  EXPECT_FALSE(page.ActionImportAttendees->Enabled());
  EXPECT_EQ(page.ActionImportAttendees->Hint(), SImportAttendeesLater);
  EXPECT_FALSE(page.ActionCompanyProperties->Enabled());
  EXPECT_EQ(page.ActionCompanyProperties->Hint(), SCompanyPropertiesLater);

  // The signed-in user's own attendee cannot be removed; another one can, and its roles apply.
  SelectUser(page, "42");
  EXPECT_FALSE(page.ActionRemoveAttendee->Enabled());
  EXPECT_TRUE(page.ActionAttendeeProperties->Enabled());
  SelectUser(page, "43");
  EXPECT_TRUE(page.ActionRemoveAttendee->Enabled());
  EXPECT_TRUE(page.ActionAttendeeDisabled->Enabled());
  EXPECT_FALSE(page.ActionAttendeeDisabled->Checked());
  for (TMenuItem* role : page.RoleItems) EXPECT_TRUE(role->Enabled()) << role->Caption();

  Form->resize(760, 520);
  Form->show();
  Form->PageControl->SetActivePageIndex(PageAttendees);
  QApplication::processEvents();
  Form->grab().save(QString::fromStdString(TestOutputPath("attendees-page.png")));

  // E-mail goes to the selected rows with the attendees' template; the export needs a selection.
  EXPECT_TRUE(page.ActionExportAttendeesToCSV->Enabled());
  std::vector<std::string> mails;
  SetEmailEntryPoints({[&mails](const TXMLNode&, const TXMLNode& email, int) {
    mails.push_back(email.Xml());
    return true;
  }});
  page.ActionEmailAttendees->Execute();
  SetEmailEntryPoints({});
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_NE(mails[0].find("\"501\""), std::string::npos) << mails[0];
  page.ListViewAttendees->clearSelection();
  page.UpdateActions();
  EXPECT_TRUE(page.ActionEmailAttendees->Enabled());
  EXPECT_FALSE(page.ActionExportAttendeesToCSV->Enabled());
  SelectUser(page, "43");

  // A role item checks the attendee's user record, which the service hands over: Bea's bidder
  // rights do not reach the spectator role.
  TMenuItem* spectator = page.RoleItems.back();
  ASSERT_EQ(spectator->Caption(), "Project Spectator");
  Prompt.ExpectMessageDlg(Format(Shown(SErrorCannotBeGivenThisRole), {"Bids Inc (Bea Bidder)"}), mrOk);
  spectator->trigger();
  EXPECT_TRUE(Prompt.Done());
  EXPECT_TRUE(World.RequestsOf("user").size() >= 1);
  EXPECT_EQ(list.Items(RowOfUser(page, "43"))->SubItem(2), "Bidder");

  // A double click on one row opens the attendee dialog on it.
  Prompt.ExpectModal("TFormAttendeeProperties", [](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormAttendeeProperties&>(modal);
    EXPECT_EQ(dialog.LabelAttendeeName->text(), "Bea Bidder");
    return mrCancel;
  });
  page.ListViewAttendees->OnDblClick(page.ListViewAttendees);
  EXPECT_TRUE(Prompt.Done());
}

// "&Import from a File...": supplier management's import hands over the users to use, who join
// the attendees as picked ones do.
TEST_F(EventSetupAttendeesPage, ImportedUsersJoinTheAttendees) {
  int runs = 0;
  SetCompanyImportForProject([&runs](std::string& users) {
    ++runs;
    users = "<qn:users " + std::string(Qn) + ">" +
            PickedSupplier("601", "Jonas", "Keller", "Nordwerk Components GmbH") + "</qn:users>";
    return true;
  });
  TEventSetupAttendeesPage& page = Open("101");
  page.UpdateActions();
  EXPECT_TRUE(page.ActionImportAttendees->Enabled());
  const int before = page.ListViewAttendees->ItemCount();
  page.ActionImportAttendees->Execute();
  SetCompanyImportForProject({});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(page.ListViewAttendees->ItemCount(), before + 1);
  EXPECT_GE(RowOfUser(page, "601"), 0);
}

TEST_F(EventSetupAttendeesPage, RemovalAsksTheServiceForSurveysAndTheAward) {
  TEventSetupAttendeesPage& page = Open("101");
  // Bea answers the project's survey: the service's package says so, and Cancel keeps her.
  SelectUser(page, "43");
  Prompt.ExpectMessageDlg(Shown(SPromptDeleteAttendee), mrOk);
  Prompt.ExpectMessageDlg(Format(Shown(SPromptDeleteAttendeeWithSurveyResponse), {"Bids Inc (Bea Bidder)"}), mrCancel);
  page.ActionRemoveAttendee->Execute();
  EXPECT_TRUE(Prompt.Done());
  const std::vector<std::string> requests = World.RequestsOf("eventpackage");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("internaleventid=\"101\""), std::string::npos);
  EXPECT_NE(RowOfUser(page, "43"), -1);
  // Dis answered "Site safety": OK lets his response go with him to the deletions.
  SelectUser(page, "44");
  Prompt.ExpectMessageDlg(Shown(SPromptDeleteAttendee), mrOk);
  Prompt.ExpectMessageDlg(Format(Shown(SPromptDeleteAttendeeWithSurveyResponse), {"Off Co (Dis Abled)"}), mrOk);
  page.ActionRemoveAttendee->Execute();
  EXPECT_EQ(RowOfUser(page, "44"), -1);
  EXPECT_EQ(page.ListViewAttendees->ItemCount(), 3);
  EXPECT_TRUE(Form->Document().EventXML().SelectSingleNode("qn:deletions/qn:attendee[@eventattendeeid = \"502\"]"));

  // On the sample project Paula was awarded business.
  TEventSetupAttendeesPage& sample = Open("102");
  SelectUser(sample, "505");
  Prompt.ExpectMessageDlg(Shown(SPromptDeleteAttendee), mrOk);
  EXPECT_EQ(projects_test::ErrorOf([&sample] { sample.ActionRemoveAttendee->Execute(); }),
            Format(Shown(SErrorCannotDeleteAttendeeWithAward), {"Paper Co (Paula Paper)"}));
  EXPECT_TRUE(Prompt.Done());
  EXPECT_NE(RowOfUser(sample, "505"), -1);
}

TEST_F(EventSetupAttendeesPage, AttendeesAddedAndEditedAreSavedAndReadBack) {
  // A new project through the creation flow first.
  std::string id;
  const auto walk = [this](const std::function<void(TFormEventSetupWizard&)>& edit) {
    Prompt.ExpectModal("TFormEventSetupWizard", [edit](IModalForm& modal) {
      auto& form = dynamic_cast<TFormEventSetupWizard&>(modal);
      form.PageControlChange();
      for (int step = 0; step < 12 && form.ModalResult() != mrOk; ++step) {
        if (form.PageControl->ActivePageIndex() == PageEventSetup) {
          event_setup_test::FillRequiredProjectField(form);
          form.EditEventName->setText("Nickel tender");
          // The template's sponsor lets the names be edited.
          EXPECT_TRUE(form.EditLongCompanyName->isEnabled());
          form.EditLongCompanyName->setText("Hollis Metals Ltd");
          form.EditShortCompanyName->setText("Hollis");
          form.EditEventNameChange();
        }
        edit(form);
        form.ActionNextExecute();
      }
      return mrNone;
    });
  };
  walk([](TFormEventSetupWizard&) {});
  ASSERT_TRUE(CreateProjectInWizard([&id](const TXMLNode& project) { id = project.GetAttribute("internaleventid"); }));
  ASSERT_FALSE(id.empty());

  // The attendees mode: two suppliers from the picker, the first disabled in the attendee dialog.
  Picker.Answer = "<qn:users " + Qn + ">" + PickedSupplier("601", "Jonas", "Keller", "Nordwerk Components GmbH") +
                  PickedSupplier("611", "Rosa", "Atlas", "Atlas Freight") + "</qn:users>";
  walk([this](TFormEventSetupWizard& form) {
    if (form.PageControl->ActivePageIndex() != PageAttendees) return;
    auto* page = form.findChild<TEventSetupAttendeesPage*>("FrameAttendees");
    if (page->ListViewAttendees->ItemCount() > 1) return;
    page->ActionAddAttendee->Execute();
    EXPECT_EQ(page->ListViewAttendees->ItemCount(), 3);
    // No caption or text is cut ("Project Manager (Owner)" the longest): each column is as wide
    // as its widest text and its caption.
    TListView& list = *page->ListViewAttendees;
    for (int i = 0; i < list.ColumnCount(); ++i) {
      const QAbstractItemView& view = list;
      EXPECT_GE(list.ColumnWidth(i), view.sizeHintForColumn(i)) << list.Column(i).Caption;
      EXPECT_GE(list.ColumnWidth(i), list.header()->sectionSizeHint(i)) << list.Column(i).Caption;
    }
    SelectUser(*page, "601");
    page->ActionAttendeeProperties->Execute();
    // The row now holds the attendee the dialog gave back.
    const TXMLNode bound = page->Model().Rows()[static_cast<size_t>(RowOfUser(*page, "601"))].Attendee;
    EXPECT_EQ(GetAttribute(bound, "isenabled"), "0");
    EXPECT_EQ(bound.ParentNode(), form.Document().EventXML().SelectSingleNode("qn:attendees"));
    EXPECT_EQ(page->ListViewAttendees->Items(RowOfUser(*page, "601"))->ImageIndex(), AttendeeImageDisabled);
  });
  Prompt.ExpectModal("TFormAttendeeProperties", [](IModalForm& modal) {
    auto& dialog = dynamic_cast<TFormAttendeeProperties&>(modal);
    EXPECT_EQ(dialog.LabelAttendeeName->text(), "Jonas Keller");
    dialog.CheckBoxDisabled->click();
    dialog.ActionList->UpdateActions();
    dialog.ActionFinish->Execute();
    return mrNone;
  });
  const TXMLNode project = LoadXML("<qn:event " + Qn + " internaleventid=\"" + id + "\"/>");
  ASSERT_TRUE(EditProjectInWizard(project, 2, [](const std::string& xml) {
    std::string reply;
    GQuarnelServer->SendUpdate(xml, reply);
    GQuarnelServer->ParseReply(reply);
  }));
  EXPECT_TRUE(Prompt.Done()) << Prompt.Pending();
  EXPECT_EQ(Picker.Modes, std::vector<int>{cpmPickUsers});

  const TXMLNode stored = Reload(id);
  const TXMLNode jonas = stored.SelectSingleNode("qn:attendees/qn:attendee[@userid = \"601\"]");
  const TXMLNode rosa = stored.SelectSingleNode("qn:attendees/qn:attendee[@userid = \"611\"]");
  ASSERT_TRUE(jonas);
  ASSERT_TRUE(rosa);
  EXPECT_EQ(GetAttribute(jonas, "isenabled"), "0");
  EXPECT_EQ(GetAttribute(rosa, "isenabled"), "1");
  EXPECT_EQ(GetAttribute(jonas, "lastname"), "Keller");
  EXPECT_EQ(GetAttribute(rosa.SelectSingleNode("qn:permissions"), "permissionroleid"), "7") << "the default bidder role";
  EXPECT_EQ(GetAttribute(stored.SelectSingleNode("qn:attendees/qn:attendee[@userid = \"42\"]"), "isowner"), "1");
}

}  // namespace
