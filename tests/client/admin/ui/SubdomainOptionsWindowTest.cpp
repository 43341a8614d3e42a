// The subdomain options window offscreen: the page checks, the e-mail rule, status moves and the
// document it hands back, and the whole command against the stand-in.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QAction>
#include <QMenu>
#include <QTabBar>

#include <filesystem>
#include <fstream>
#include <QTreeWidget>

#include "client/admin/ui/UnitFormSubdomainOptions.h"
#include "client/admin/ui/UnitFrameQVSchemaEditor.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelCipher.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/client/admin/AdminTestSupport.h"
#include "tools/localservice/LocalStore.h"
#include <QApplication>

namespace {

using namespace admin_test;

// Tests the subdomain options window in two ways: a form built by the test and fed one of the two
// documents below, and the whole command, which makes its own form and talks to a local service.
// In both, a queued handler plays the user while the dialog is open, changing the form's XML
// document through its controls and pressing Finish. The checks then read that document, the
// recorded requests or the service's store. When a save fails, the command shows the dialog again,
// so one call can use up several handlers in order.
constexpr const char* Options = R"(<qn:subdomaininfo xmlns:qn="quarnel-node-2.2" name="sample" forcepasswordtimeoutseconds="60">
  <qn:subdomainclasses>
    <qn:subdomainclass subdomainclassid="1" name="Region" sortorder="1">
      <qn:subdomaincategory subdomaincategoryid="11" subdomainclassid="1" name="North" sortorder="1"/>
    </qn:subdomainclass>
    <qn:subdomainclass subdomainclassid="2" name="Empty" sortorder="2"/>
  </qn:subdomainclasses>
  <qn:eventstatuses>
    <qn:eventstatus eventstatusid="1" name="Draft" sortorder="1"/>
    <qn:eventstatus eventstatusid="2" name="Open" sortorder="2"/>
    <qn:eventstatus eventstatusid="3" name="Closed" sortorder="3" isclosed="1"/>
  </qn:eventstatuses>
  <qn:subdomainemailsettings subdomainemailfromaddresstypeid="0" useexternalsmtpserver="1"
      externalsmtpservername="smtp.example" externalsmtpserverport="587"/>
</qn:subdomaininfo>)";

// Made for the tree test: Coast lies one level deeper than the other categories, and the second
// class gives a target outside Coast's own class.
constexpr const char* Classes = R"(<qn:subdomaininfo xmlns:qn="quarnel-node-2.2">
  <qn:subdomainclasses>
    <qn:subdomainclass subdomainclassid="1" name="Region">
      <qn:subdomaincategory subdomaincategoryid="11" subdomainclassid="1" name="North">
        <qn:subdomaincategory subdomaincategoryid="111" subdomainclassid="1" parentcategoryid="11" name="Coast"/>
      </qn:subdomaincategory>
      <qn:subdomaincategory subdomaincategoryid="12" subdomainclassid="1" name="South"/>
    </qn:subdomainclass>
    <qn:subdomainclass subdomainclassid="2" name="Trade">
      <qn:subdomaincategory subdomaincategoryid="21" subdomainclassid="2" name="Retail"/>
    </qn:subdomainclass>
  </qn:subdomainclasses>
</qn:subdomaininfo>)";

// Looks at all levels and gives the first exact match, or nullptr. The names in the documents used
// here are unique, so the first is the only one.
QTreeWidgetItem* ItemNamed(QTreeWidget* tree, const std::string& text) {
  const QList<QTreeWidgetItem*> found =
      tree->findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// The dialog the command shows.
TFormSubdomainOptions* ShownForm() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<TFormSubdomainOptions*>(widget)) return form;
  return nullptr;
}

// A tab as the user picks it: the page left is checked and the page chosen loaded.
void ChooseTab(TFormSubdomainOptions& form, TTabSheet* page) {
  QTabBar* bar = form.PageControl->TabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (bar->tabText(i) == page->QtCaption()) bar->setCurrentIndex(i);
}

// World comes first among the members, so the service is there before a test opens a form and is
// the last to go.
class SubdomainOptionsWindow : public ::testing::Test {
protected:
  void TearDown() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " prompts were not asked";
    EXPECT_TRUE(Prompt.Unexpected.empty()) << Prompt.Unexpected.front();
  }
  TAdminWorld World;
  TScriptedQuarnelPrompt Prompt;
  TQuarnelPromptScope Scope{Prompt};
};

TEST_F(SubdomainOptionsWindow, FinishChecksTheClassesAndTheDocumentCarriesEveryTab) {
  TFormSubdomainOptions form;
  form.AfterConstruction();
  Prompt.ExpectModal("TFormSubdomainOptions", [&](IModalForm&) {
    form.resize(720, 520);
    if (const char* folder = std::getenv("ADMIN_SCREENSHOT_DIR"))
      form.grab().save(QString::fromStdString(std::string(folder) + "/subdomainoptions.png"));
    form.ActionFinishExecute();  // the empty class refuses
    EXPECT_EQ(form.ModalResult(), mrNone);
    // The handle is kept across the deletion below, as the same element is examined again
    // afterwards.
    const TXMLNode empty = form.Document().SelectSingleNode("qn:subdomainclasses/qn:subdomainclass[@name = 'Empty']");
    form.SelectElement(empty);
    EXPECT_TRUE(form.ButtonDelete->isEnabled());
    EXPECT_FALSE(form.ButtonMoveDown->isEnabled()) << "the last class";
    // With false the user is asked first; the answer is queued before Execute.
    form.DeleteSelected(false);
    // The element stays in the document and is only marked, so that the service learns of the
    // deletion.
    EXPECT_EQ(empty.GetAttribute("deleted"), "true");

    // Statuses: first and last selected block both moves; a middle one moves up.
    QTreeWidget* list = form.ListViewEventStatuses;
    // Rows 0 and 2 are the ends of a list of three: the first cannot go up and the last cannot go
    // down, so a selection holding both can go nowhere.
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    EXPECT_FALSE(form.ButtonMoveStatusUp->isEnabled());
    EXPECT_FALSE(form.ButtonMoveStatusDown->isEnabled());
    list->clearSelection();
    list->topLevelItem(2)->setSelected(true);
    form.ButtonMoveStatusUp->click();
    EXPECT_EQ(list->topLevelItem(1)->text(0).toStdString(), "Closed");
    // The selection moves along with the row, so the button can be pressed again for the same
    // status.
    EXPECT_TRUE(list->topLevelItem(1)->isSelected());

    // Rewrite empties and disables the external SMTP box and its fields.
    form.RadioButtonEmailFromRewrite->click();
    EXPECT_FALSE(form.CheckBoxEnableExternalSMTPServer->isChecked());
    EXPECT_FALSE(form.CheckBoxEnableExternalSMTPServer->isEnabled());
    // The port was 587 in the document; choosing Rewrite clears it instead of only greying it out.
    EXPECT_TRUE(form.EditSMTPServerPort->text().isEmpty());
    // The three boxes are joined into seconds on Finish: 1 * 3600 + 2 * 60 + 3 = 3723, the value
    // checked on the result.
    form.SpinEditPasswordTimeoutHours->setValue(1);
    form.SpinEditPasswordTimeoutMinutes->setValue(2);
    form.SpinEditPasswordTimeoutSeconds->setValue(3);
    // This second Finish passes because a class marked as deleted is no longer checked for
    // categories.
    form.ActionFinishExecute();
    return mrNone;
  });
  // Both messages are queued before Execute, in the order the handler causes them: first the
  // refused Finish, then the deletion.
  Prompt.ExpectMessageDlg("The class \"Empty\" does not have any categories.", mrOk);
  Prompt.ExpectMessageDlg("Are you sure you want to delete \"Empty\"?", mrOk);
  ASSERT_TRUE(form.Execute(LoadXML(Options)));
  const TXMLNode result = LoadXML(form.GetSubdomainXML());
  // Needed before the selections below, whose paths use the qn prefix on a newly parsed document.
  EnsureQnSelection(result);
  EXPECT_EQ(result.GetAttribute("forcepasswordtimeoutseconds"), "3723");
  const TXMLNode closed = result.SelectSingleNode("qn:eventstatuses/qn:eventstatus[@name = 'Closed']");
  // Closed took second place, so it gets sort order 2 and is marked as modified. Draft kept its
  // place and must not be marked.
  EXPECT_EQ(closed.GetAttribute("sortorder"), "2");
  EXPECT_EQ(closed.GetAttribute("modified"), "true");
  EXPECT_FALSE(result.SelectSingleNode("qn:eventstatuses/qn:eventstatus[@name = 'Draft']").HasAttribute("modified"));
  const TXMLNode email = result.SelectSingleNode("qn:subdomainemailsettings");
  EXPECT_EQ(email.GetAttribute("subdomainemailfromaddresstypeid"), "2");
  EXPECT_EQ(email.GetAttribute("useexternalsmtpserver"), "0");
  // A cleared field drops its attribute altogether instead of sending an empty one.
  EXPECT_FALSE(email.HasAttribute("externalsmtpserverport"));
}

TEST_F(SubdomainOptionsWindow, TheCommandSendsTheEditedDocumentAndTheServiceKeepsIt) {
  Prompt.ExpectModal("TFormSubdomainOptions", [&](IModalForm& modal) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* form = dynamic_cast<TFormSubdomainOptions*>(widget)) {
        {
          // A category added and one deleted.
          const TXMLNode cls = form->Document().SelectSingleNode("qn:subdomainclasses/qn:subdomainclass");
          // The selection decides where the new category goes, so the class is selected before
          // adding.
          form->SelectElement(cls);
          form->NewCategory("<qn:subdomaincategory xmlns:qn=\"quarnel-node-2.2\" name=\"Glass\"/>");
          form->SelectElement(cls.SelectSingleNode("qn:subdomaincategory[@name='Metals']"));
          // With true the category goes without a question, so no message is queued for it.
          form->DeleteSelected(true);
        }
        form->SpinEditPasswordMaximumDays->setValue(45);
        // Every class needs a category before Finish.
        for (const TXMLNode& item : ShownChildren(form->Document().SelectSingleNode("qn:subdomainclasses")))
          if (ShownChildren(item).empty()) {
            // New categories go to the selected class. Without this, Finish would be refused with
            // a message the test does not expect.
            form->SelectElement(item);
            form->NewCategory("<qn:subdomaincategory xmlns:qn=\"quarnel-node-2.2\" name=\"Wood\"/>");
          }
        form->ActionFinishExecute();
      }
    // Passes on the result that ActionFinishExecute has set; if Finish had been refused, this
    // would be mrNone.
    return modal.ModalResult();
  });
  ASSERT_TRUE(ExecuteSubdomainOptions());
  bool sent = false;
  // Other updates may be recorded too, so only those carrying the options count, and the last of
  // them decides.
  for (const std::string& update : World.RequestsOf("update"))
    if (update.find("<qn:subdomaininfo") != std::string::npos)
      sent = update.find("forcepasswordchangedays=\"45\"") != std::string::npos;
  EXPECT_TRUE(sent);
  const std::optional<std::string> stored = World.Service->Store().ObjectXml({"qn:subdomaininfo", ""});
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find("forcepasswordchangedays=\"45\""), std::string::npos) << "shown on reopening";
  // Reopened: the deleted category is gone, the new one stored with its ids.
  Prompt.ExpectModal("TFormSubdomainOptions", [&](IModalForm&) {
    const TXMLNode cls = ShownForm()->Document().SelectSingleNode("qn:subdomainclasses/qn:subdomainclass");
    std::vector<std::string> names;
    for (const TXMLNode& category : ShownChildren(cls)) names.push_back(category.GetAttribute("name"));
    // Glass was added last and stands last, and the others keep their order around the gap left by
    // Metals.
    EXPECT_EQ(names, (std::vector<std::string>{"Paper", "Plastics", "Glass"}));
    EXPECT_FALSE(cls.SelectSingleNode("qn:subdomaincategory[@name = 'Metals']"));
    const TXMLNode glass = cls.SelectSingleNode("qn:subdomaincategory[@name = 'Glass']");
    // The category was sent without an id, so a number here must have been given on saving.
    EXPECT_TRUE(IsIntegerText(glass.GetAttribute("subdomaincategoryid")));
    EXPECT_EQ(glass.GetAttribute("subdomainclassid"), "1");
    return mrCancel;
  });
  EXPECT_FALSE(ExecuteSubdomainOptions());
}

TEST_F(SubdomainOptionsWindow, ProjectFieldsLoadOnTheirFirstVisitAndAreSavedAfterTheOptions) {
  int dropped = 0;
  Prompt.ExpectModal("TFormSubdomainOptions", [&](IModalForm& modal) {
    TFormSubdomainOptions* form = ShownForm();
    // The schema is not fetched with the dialog, so opening the options costs no request for a
    // page nobody looks at.
    EXPECT_FALSE(form->ProjectFieldsLoaded());
    ChooseTab(*form, form->TabSheetProjectFields);
    EXPECT_EQ(form->PageControl->ActivePage(), form->TabSheetProjectFields);
    EXPECT_TRUE(form->ProjectFieldsLoaded());
    TTreeView* tree = form->FrameProjectFields->FrameSchemaTreeView->TreeView;
    TTreeNode* schema = tree->GetFirstNode();
    EXPECT_TRUE(schema && schema->Count() >= 1);
    // ASSERT cannot be used here, as it returns nothing while the handler has to return a result.
    // Cancelling ends the dialog instead of going on with a missing node.
    if (!schema || schema->Count() < 1) return mrCancel;
    // This caption belongs to the page; the schema is called "Project details", and the end of the
    // test checks that the caption was not saved as its name.
    EXPECT_EQ(schema->Text(), "Project Fields");
    // No numbers, and fields by their display names.
    EXPECT_EQ(schema->Item(0)->Text(), "Budget");
    EXPECT_EQ(schema->Item(0)->Item(0)->Text(), "Cost centre");
    // An object the inspector does not show, so that applying its edit leaves the change.
    form->ProjectSchema()->GetPages().GetItem(0).GetName().SetAsString("Budget plan");
    if (const char* folder = std::getenv("ADMIN_SCREENSHOT_DIR")) {
      form->grab().save(QString::fromStdString(std::string(folder) + "/subdomainoptions-projectfields.png"));
    }
    form->ActionFinishExecute();
    return modal.ModalResult();
  });
  // The callback runs once when the project fields have been saved, so that the caller can drop
  // its own copy of the schema.
  ASSERT_TRUE(ExecuteSubdomainOptions([&] { ++dropped; }));
  EXPECT_EQ(dropped, 1) << "the main window fetches its project schema again";
  std::unique_ptr<TQVSchema> reloaded = TQVSchema::Create();
  reloaded->GetSchemaID().SetAsString("3");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *reloaded));
  EXPECT_EQ(reloaded->GetPages().GetItem(0).GetName().GetAsString(), "Budget plan");
  EXPECT_EQ(reloaded->GetName().GetAsString(), "Project details") << "the caption is only shown";
}

TEST_F(SubdomainOptionsWindow, AFailedSaveShowsWhyAndTheDialogAgainWithTheEdits) {
  // The options fail first, then the project fields; each time the dialog comes back as left.
  Prompt.ExpectModal("TFormSubdomainOptions", [&](IModalForm& modal) {
    TFormSubdomainOptions* form = ShownForm();
    // The page is loaded before the error is queued below, so that its own requests do not use up
    // the error meant for the save.
    ChooseTab(*form, form->TabSheetProjectFields);
    form->ProjectSchema()->GetPages().GetItem(0).GetName().SetAsString("Budget plan");
    form->SpinEditPasswordMaximumDays->setValue(45);
    // The head is used for one answer only: the first save fails, and the later attempts are
    // answered normally.
    World.Service->PushStatusHead(TLocalService::ErrorHead("The options could not be stored."));
    form->ActionFinishExecute();
    return modal.ModalResult();
  });
  // The prompts are used in the order dialog, message, dialog, message, dialog, all within the
  // single Execute call below.
  Prompt.ExpectMessageDlg("The options could not be stored.", mrOk);
  Prompt.ExpectModal("TFormSubdomainOptions", [&](IModalForm& modal) {
    TFormSubdomainOptions* form = ShownForm();
    // The values come from the dialog as it was left, not from the service, which has refused
    // them.
    EXPECT_EQ(form->SpinEditPasswordMaximumDays->value(), 45);
    EXPECT_EQ(form->ProjectSchema()->GetPages().GetItem(0).GetName().GetAsString(), "Budget plan");
    // The options are kept now; the project fields' save comes back without the object.
    World.Service->SetAnswer("updatedataobject", "<qn:update xmlns:qn=\"quarnel-node-2.2\"/>");
    form->ActionFinishExecute();
    return modal.ModalResult();
  });
  Prompt.ExpectMessageDlg("The server returned no data for the specified object.", mrOk);
  Prompt.ExpectModal("TFormSubdomainOptions", [&](IModalForm& modal) {
    TFormSubdomainOptions* form = ShownForm();
    EXPECT_EQ(form->SpinEditPasswordMaximumDays->value(), 45);
    EXPECT_EQ(form->ProjectSchema()->GetPages().GetItem(0).GetName().GetAsString(), "Budget plan");
    // Takes the prepared answer away, so that the third attempt reaches the service's own handling
    // and is stored.
    World.Service->Reset();
    form->ActionFinishExecute();
    return modal.ModalResult();
  });
  ASSERT_TRUE(ExecuteSubdomainOptions());
  const std::optional<std::string> stored = World.Service->Store().ObjectXml({"qn:subdomaininfo", ""});
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find("forcepasswordchangedays=\"45\""), std::string::npos);
  std::unique_ptr<TQVSchema> reloaded = TQVSchema::Create();
  reloaded->GetSchemaID().SetAsString("3");
  ASSERT_TRUE(RequestDataObject(*GQuarnelServer, *reloaded));
  EXPECT_EQ(reloaded->GetPages().GetItem(0).GetName().GetAsString(), "Budget plan");
}

TEST_F(SubdomainOptionsWindow, ProjectFieldsNotVisitedAreNotSent) {
  Prompt.ExpectModal("TFormSubdomainOptions", [&](IModalForm& modal) {
    ShownForm()->ActionFinishExecute();
    return modal.ModalResult();
  });
  ASSERT_TRUE(ExecuteSubdomainOptions());
  // Goes through every update, since the schema must not slip in beside the options either.
  for (const std::string& update : World.UnpackedRequests("updatedataobject"))
    EXPECT_EQ(update.find("schemaandfielddefinitions"), std::string::npos);
}

TEST_F(SubdomainOptionsWindow, EditsKeepTheNodesTheirExpansionAndTheSelection) {
  TFormSubdomainOptions form;
  form.AfterConstruction();
  Prompt.ExpectModal("TFormSubdomainOptions", [&](IModalForm&) {
    QTreeWidget* tree = form.TreeViewClasses;
    // The item pointers are kept to compare them after the edits: a tree built anew would have
    // other items.
    QTreeWidgetItem* north = ItemNamed(tree, "North");
    QTreeWidgetItem* south = ItemNamed(tree, "South");
    QTreeWidgetItem* trade = ItemNamed(tree, "Trade");
    EXPECT_TRUE(north && south && trade);
    if (!north || !south || !trade) return mrCancel;
    // One node is opened and one closed, so a rebuild that expands or collapses everything would
    // show up in either case.
    north->setExpanded(true);
    trade->setExpanded(false);

    form.SelectElement(form.Document().SelectSingleNode("//qn:subdomaincategory[@name = 'South']"));
    form.ButtonMoveUp->click();
    EXPECT_EQ(ItemNamed(tree, "South"), south) << "the node moved, not made again";
    EXPECT_EQ(ItemNamed(tree, "North"), north);
    // South was second in its class, behind North, and one step up brings it to index 0.
    EXPECT_EQ(south->parent()->indexOfChild(south), 0);
    EXPECT_EQ(tree->currentItem(), south);
    EXPECT_TRUE(north->isExpanded());
    EXPECT_FALSE(trade->isExpanded());

    // Dragging Coast: only into its own class, not where it is.
    form.SelectElement(form.Document().SelectSingleNode("//qn:subdomaincategory[@name = 'Coast']"));
    // Looks the element up anew at each call, by name and whatever its kind, so a result never
    // predates a move.
    const auto element = [&](const char* name) {
      return form.Document().SelectSingleNode(std::string("//*[@name = '") + name + "']");
    };
    // North is Coast's parent already, so dropping there would change nothing and is refused.
    // Retail on the next line belongs to the class Trade.
    EXPECT_FALSE(form.CanDropOn(element("North")));
    EXPECT_FALSE(form.CanDropOn(element("Retail")));
    EXPECT_TRUE(form.DropOn(element("South")));
    EXPECT_EQ(element("Coast").ParentNode().GetAttribute("name"), "South");
    EXPECT_EQ(tree->currentItem()->text(0).toStdString(), "Coast");
    EXPECT_EQ(tree->currentItem()->parent(), south);
    // The target is opened so that the moved node stays visible below it.
    EXPECT_TRUE(south->isExpanded());
    EXPECT_EQ(north->childCount(), 0);

    // A right click selects the node under the mouse; the menu offers what the toolbar does.
    form.PopupAt(tree->visualItemRect(trade).center(), false);
    EXPECT_EQ(tree->currentItem(), trade);
    EXPECT_EQ(form.ClassMenuActions.size(), 8u);
    // The buttons must stand in the same order as the menu's actions, since the loop compares them
    // by index. Places 4 and 5 are Move Up and Move Down.
    const TButton* buttons[] = {form.ButtonNewClass, form.ButtonNewCategory, form.ButtonEdit,     form.ButtonDelete,
                                form.ButtonMoveUp,   form.ButtonMoveDown,    form.ButtonMoveLeft, form.ButtonMoveRight};
    for (size_t i = 0; i < form.ClassMenuActions.size(); ++i)
      EXPECT_EQ(form.ClassMenuActions[i]->isEnabled(), buttons[i]->isEnabled()) << i;
    // Trade is the last class, so at least one of the two directions has to be blocked.
    EXPECT_FALSE(form.ClassMenuActions[4]->isEnabled() && form.ClassMenuActions[5]->isEnabled());
    if (const char* folder = std::getenv("ADMIN_SCREENSHOT_DIR")) {
      form.resize(860, 580);
      form.PopupMenuClasses->popup(tree->viewport()->mapToGlobal(tree->visualItemRect(trade).center()));
      form.grab().save(QString::fromStdString(std::string(folder) + "/subdomainoptions-tree.png"));
      form.PopupMenuClasses->grab().save(QString::fromStdString(std::string(folder) + "/subdomainoptions-menu.png"));
      // The popup is closed again, so that the steps after the picture run the same with and
      // without a screenshot folder.
      form.PopupMenuClasses->hide();
    }

    // Show XML: the node's element, shown and kept in a folder of its own.
    Prompt.ExpectMessage("name=\"Trade\"");
    const std::string path = form.ShowXMLExecute();
    std::ifstream file(path);
    const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Retail is a child of the selected Trade, so finding it shows that the file holds the whole
    // element and not just its own attributes.
    EXPECT_NE(kept.find("name=\"Retail\""), std::string::npos);
    const auto folder = std::filesystem::status(std::filesystem::path(path).parent_path()).permissions();
    EXPECT_EQ(folder & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    return mrCancel;
  });
  EXPECT_FALSE(form.Execute(LoadXML(Classes)));
}

TEST_F(SubdomainOptionsWindow, HelpOpensThePageTopic) {
  TFormSubdomainOptions form;
  form.AfterConstruction();
  // Cancelled at once: the test needs the form filled with a document, not a conversation with it.
  Prompt.ExpectModal("TFormSubdomainOptions", [](IModalForm&) { return mrCancel; });
  form.Execute(LoadXML(Options));
  // Pairs each page with its help number. Project fields has 0, meaning no topic of its own, and
  // the help then opens at the contents.
  const std::pair<TTabSheet*, int> pages[] = {
      {form.TabSheetClassifications, 2600}, {form.TabSheetProjectFields, 0}, {form.TabSheetEventStatuses, 3105},
      {form.TabSheetPasswordPolicies, 2056}, {form.TabSheetEmailSettings, 2058}, {form.TabSheetOther, 3106}};
  for (const auto& [page, context] : pages) EXPECT_EQ(form.PageHelpContext(page), context);
  std::vector<std::string> opened;
  // Catches the pages that would go to the browser, with address and posted data joined into one
  // string, as the topic may stand in either.
  SetPortalBrowserOpener([&](const TPortalPage& page) { opened.push_back(page.Url + " " + page.PostData); });
  // No tab has been chosen yet, so this asks for help on the classifications page, topic 2600.
  form.ActionHelpExecute();
  form.PageControl->SetActivePage(form.TabSheetProjectFields);
  form.ActionHelpExecute();
  // The opener is global and refers to the local list, so it has to be reset before the test ends.
  SetPortalBrowserOpener({});
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_NE(opened[0].find("topic_2600"), std::string::npos) << opened[0] << " | " << opened[1];
  EXPECT_EQ(opened[1].find("topic_"), std::string::npos) << "the contents: " << opened[1];
}

}  // namespace
