// The main window over the stand-in service: the first-show connection, editing, deleting and
// failing connections, the live event on refused selection changes, and the password change
// carried to the connections that share the old password.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QLayout>
#include <QTabBar>
#include <QLabel>
#include <QLineEdit>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitAdminCommandEntryPoints.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitFormAbout.h"
#include "client/shell/ui/UnitFormNavigation.h"
#include "client/shell/ui/UnitFormPortalBrowser.h"
#include "client/shell/ui/UnitFormPulseView.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "client/shell/ui/UnitFormQuarnelTreeView.h"
#include "client/shell/ui/UnitFormTarvixBrowser.h"
#include "client/shell/ui/UnitFormTarvixConnectionWizard.h"
#include "client/shell/ui/UnitFormUserWizard.h"
#include "client/shell/ui/UnitLongLivedForms.h"
#include "client/shell/ui/UnitPasswordDialog.h"
#include "client/shell/ui/UnitShellQuarnelServerUI.h"
#include "platform/browser/qt/QtWebEngineBrowser.h"
#include "platform/os/Folders.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "tests/app/AppTestSupport.h"
#include "tests/client/shell/NavigationTestSupport.h"
#include "tools/localservice/LocalService.h"
#include "tests/TestFolders.h"

namespace {

// Runs the main window inside the test process: a local service answers its requests, and a
// scripted prompt takes the place of its dialogs. A test writes the connections file, may replace
// the service's connection answer, queues the dialogs it expects and then opens the window, in
// that order, since opening can already connect and ask. Results are read from the tree, the
// service's request log, the settings in memory and the file on disk. Two derived fixtures start
// from connections with one shared password and, further, from a local user file. Global state is
// set up and put back around the tests, because they share one process.
class MainWindow : public ::testing::Test {
protected:
  void SetUp() override {
    // The stand-in runs in this process and enciphers with the program's packet key, which the
    // installation data also needs.
    Service = StartTestService(false);
    // A dialog that no test queued becomes a test failure with the prompt's own description, so a
    // test that queues nothing also proves that nothing was asked.
    Prompt.OnUnexpected = [](const std::string& problem) { ADD_FAILURE() << problem; };
    // A process-wide value: a count left over from an earlier test would otherwise be carried into
    // this one.
    RequestsInProgress = 0;
    // WriteConnections writes to this path and the tests read the saved settings back from it, so
    // it has to be set before either happens.
    GConnectionsFile = GetConnectionsFilePath();
  }
  void TearDown() override {
    // Hooks may hold lambdas that refer to locals of the test body, and those locals are gone by
    // now. They are dropped before the window's destruction could call them.
    if (Window) Window->Hooks = {};
    Window.reset();
    // Qt carries out deleteLater only when the deferred-delete events are delivered. No event loop
    // runs between tests, so they are delivered here, while the prompt and the service still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The reverse of OnUnexpected: a queued dialog that never appeared fails the test as well.
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " expected prompt(s) never came";
    // The settings document is global; without this the next test could see this test's
    // connections.
    GSettingsDocument.Clear();
  }

  // A connection to the stand-in with the saved password of tester.
  std::string Connection(const std::string& name, const std::string& extra = {}) const {
    // The namespace is declared on the element itself so that the text parses alone, as
    // AnswerConnection needs, and also inside a settings file. The name goes in unescaped, so it
    // must be valid attribute text, and extra must bring its own leading space.
    return "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"" + name + "\" server=\"" + Service->Host() +
           "\" username=\"tester\" transport=\"XMLHTTP\" encryption=\"Native\" password=\"" +
           EncryptString("secret") + "\" savepassword=\"1\" cansavepasswords=\"1\"" + extra + "/>";
  }
  // Replaces the whole settings file rather than adding to it. Call it before Open, which reads
  // the connections.
  void WriteConnections(const std::string& connections) {
    ForcePrivateDirectories(ExtractFilePath(GConnectionsFile));
    SaveDataFile("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>" + connections +
                     "</qn:connections><qn:options /></qn:settings>",
                 GConnectionsFile);
    // Drops the settings already in memory, so that the next reader has to take them from the file
    // just written.
    GSettingsDocument.Clear();
  }
  // The service's connection answer: the request's attributes with the fixture's own.
  void AnswerConnection(const std::string& name, const std::string& extraChildren = {}) {
    // The reply is built from the fixture, then completed with the attributes of the connection as
    // a session would send it.
    TXMLNode answer = LoadXML(ReadAnswerFixture("navigation-connection.xml"));
    const TXMLNode sent = LoadConnectionXml(Connection(name));
    // Only missing attributes are copied: where the fixture and the request both have one, the
    // fixture's value stays.
    for (const TXMLNode& attribute : sent.Attributes())
      if (!answer.HasAttribute(attribute.NodeName())) answer.SetAttribute(attribute.NodeName(), attribute.NodeValue());
    std::string xml = answer.Xml();
    // The children go in before the last closing tag. The serialised answer must therefore have
    // one: for a self-closed element rfind finds nothing, and insert throws std::out_of_range.
    if (!extraChildren.empty()) xml.insert(xml.rfind("</qn:connection>"), extraChildren);
    Service->SetAnswer("connection", xml);
  }
  // Sets the view up by a direct call, without showing the window. When a window is already open,
  // reset it first: the new one is created before the assignment destroys the old one.
  TFormTarvixBrowser& Open() {
    Window = CreateForm<TFormTarvixBrowser>();
    Window->InitializeView();
    return *Window;
  }
  TFrameQuarnelTreeView& Tree() { return *Window->FrameQuarnelTreeView; }
  TNavigationNode* Root() { return Tree().Root(); }
  std::vector<std::string> RequestRoots() const {
    std::vector<std::string> roots;
    for (const auto& r : Service->Requests()) roots.push_back(r.RootName);
    return roots;
  }
  // Adds the result of each comparison, 1 for a match and 0 otherwise, over the requests logged
  // since the last ClearRequests.
  int Count(const std::string& root) const {
    int n = 0;
    for (const auto& r : Service->Requests()) n += r.RootName == root;
    return n;
  }
  // The wizard opens; script fills it and answers.
  void ExpectWizard(std::function<TModalResult(TFormTarvixConnectionWizard&)> script) {
    // The script is copied into the handler because it runs later, when the wizard opens. Locals
    // it captures by reference must still be alive then, and a form of another class makes the
    // reference cast throw std::bad_cast.
    Prompt.ExpectModal("TFormTarvixConnectionWizard", [script](IModalForm& form) {
      return script(dynamic_cast<TFormTarvixConnectionWizard&>(form));
    });
  }

  std::unique_ptr<TLocalService> Service;
  TScriptedQuarnelPrompt Prompt;
  // Constructed from Prompt, so it has to be declared after it. Members are destroyed in reverse
  // order, which ends the scope while the prompt still exists.
  TQuarnelPromptScope Scope{Prompt};
  std::unique_ptr<TFormTarvixBrowser> Window;
};

TEST_F(MainWindow, WithoutConnectionsTheWizardOpensInWelcomeModeOnItsStartPage) {
  WriteConnections("");
  bool welcome = false;
  // The page and panels are examined inside the script, while the wizard is open, and the outcome
  // is kept in a local for the checks after Open.
  ExpectWizard([&](TFormTarvixConnectionWizard& wizard) {
    // isHidden reports the widget's own state, whereas isVisible would also depend on whether the
    // window around it is on screen.
    welcome = wizard.PageControl->ActivePage() == wizard.TabSheetStart &&
              !wizard.PanelBodyWelcomeConnection->isHidden() && wizard.PanelBodyConnection->isHidden();
    return mrCancel;
  });
  Open();
  EXPECT_TRUE(welcome);
  EXPECT_EQ(Root()->Count(), 0);
  // Cancelling the welcome wizard leaves the window without connections, and nothing was sent to
  // the service.
  EXPECT_EQ(Service->RequestCount(), 0u);
}

TEST_F(MainWindow, OneConnectionConnectsAtOnceAndOpensCurrentProjects) {
  WriteConnections(Connection("Local"));
  AnswerConnection("Local");
  Open();
  TNavigationNode* connection = Root()->Child(0);
  EXPECT_EQ(connection->Kind(), nkConnectionConnected);
  EXPECT_EQ(Tree().Selected(), connection);
  EXPECT_EQ(Window->SelectedConnectionNode(), connection);
  // Stops the test here when the answer brought no children, because the next line takes the first
  // one.
  ASSERT_GT(connection->Count(), 0);
  TNavigationNode* current = connection->Child(0);
  EXPECT_EQ(current->Kind(), nkCurrentEvents);
  EXPECT_TRUE(current->Expanded());
  EXPECT_GT(current->Count(), 0);  // the current projects were fetched
  // Exactly one request of each kind: opening the only connection must not fetch the same data
  // twice.
  EXPECT_EQ(Count("connection"), 1);
  EXPECT_EQ(Count("currentevents"), 1);
  ASSERT_FALSE(Prompt.WaitLog.empty());
  EXPECT_EQ(Prompt.WaitLog.front(), "ShowWait Please Wait|Connecting to Local. . .|1|0");
  // The log shows that the wait box appeared; this shows that it was also taken away again.
  EXPECT_FALSE(Prompt.WaitVisible);
  EXPECT_EQ(Window->StatusPanels[0]->text().toStdString(), "Ready");
}

// The service says the password expired: the user changes it, the connection request goes
// again with the new one and the connection loads; the next session signs in with it.
TEST_F(MainWindow, AnExpiredPasswordIsChangedAndTheConnectionLoadsInThisAndTheNextSession) {
  // The session asks through the shell's windows, as in the program.
  IQuarnelServerUI* savedUI = &GQuarnelServer->UI();
  GQuarnelServer->SetUI(&ShellQuarnelServerUI());
  // Puts the earlier UI back when the test leaves, also through a failed ASSERT. The null UI is
  // what stands for no UI at all, so it is restored by passing nullptr.
  struct TRestoreUI {
    IQuarnelServerUI* UI;
    ~TRestoreUI() { GQuarnelServer->SetUI(UI == &NullQuarnelServerUI() ? nullptr : UI); }
  } restoreUI{savedUI};
  WriteConnections(Connection("Local"));
  // Only the next request gets this reply. The first connection request meets it, and the repeated
  // one gets the ordinary answer, hence the two connection requests counted below.
  Service->PushStatusHead(TLocalService::PasswordExpiredHead("Your password has expired."));
  // Queues one password dialog. The entry is captured by value because the dialog opens later, and
  // the OK button is clicked so that the dialog's own handler runs.
  const auto type = [this](const std::string& entry) {
    Prompt.ExpectModal("TPasswordDialog", [entry](IModalForm& form) {
      auto& dialog = dynamic_cast<TPasswordDialog&>(form);
      dialog.EditPassword->setText(QString::fromStdString(entry));
      dialog.ButtonOK->click();
      return mrNone;
    });
  };
  Prompt.ExpectMessageDlg("For security purposes", mrOk);
  // Three dialogs in a fixed order: the old password first, then the new one twice. The ampersand
  // in the new password also tests its way through the XML of the request and the file.
  type("secret");
  type("n3w&secret");
  type("n3w&secret");
  Prompt.ExpectMessageDlg("Thank you, your password has been changed.", mrOk);
  Open();
  TNavigationNode* connection = Root()->Child(0);
  EXPECT_EQ(connection->Kind(), nkConnectionConnected);
  EXPECT_GT(connection->Count(), 0) << "the connection's answer was taken";
  EXPECT_EQ(RequestRoots().front(), "connection");
  EXPECT_EQ(Count("changepassword"), 1);
  EXPECT_EQ(Count("connection"), 2) << "the connection request went again";
  EXPECT_TRUE(Prompt.Done());

  // A fresh window over the same store and connections file: no prompt, the new password.
  Window->Hooks = {};
  // The old window goes before Open creates the next one, so that the second session does not
  // overlap the first.
  Window.reset();
  // From here the log holds the second session alone, so a count of one means that it connected
  // without a retry.
  Service->ClearRequests();
  Open();
  connection = Root()->Child(0);
  EXPECT_EQ(connection->Kind(), nkConnectionConnected);
  EXPECT_GT(connection->Count(), 0);
  EXPECT_EQ(Count("connection"), 1);
  ASSERT_GT(Service->RequestCount(), 0u);
  EXPECT_TRUE(Service->Requests().front().PasswordAccepted);
  // The file keeps the password enciphered, so it is deciphered before it is compared with what
  // was typed.
  EXPECT_EQ(DecryptString(FindConnectionByName(LoadDataFile(GConnectionsFile), "Local").GetAttribute("password")),
            "n3w&secret");
}

// A connection whose answer carries no data is reported, not passed over in silence.
TEST_F(MainWindow, AConnectionAnswerWithoutDataIsReported) {
  WriteConnections(Connection("Local"));
  Service->SetAnswer("connection", "");
  Prompt.ExpectMessageDlg("The server \"Local\" returned no data.", mrOk);
  // The failure is expected as a message box and a failed node; an exception must not leave the
  // opening of the window.
  EXPECT_NO_THROW(Open());
  EXPECT_EQ(Root()->Child(0)->Kind(), nkConnectionFailed);
}

TEST_F(MainWindow, TwoConnectionsWaitForTheUser) {
  WriteConnections(Connection("Local") + Connection("Other"));
  Open();
  EXPECT_EQ(Root()->Count(), 2);
  // Unlike a single connection, which is opened at once, two leave the choice to the user, so
  // neither the service nor the wait box is touched.
  EXPECT_EQ(Service->RequestCount(), 0u);
  EXPECT_TRUE(Prompt.WaitLog.empty());
}

TEST_F(MainWindow, AFailedConnectionShowsTheErrorAndOpensItsProperties) {
  // Nothing listens on port 1.
  WriteConnections("<qn:connection name=\"Gone\" server=\"127.0.0.1:1\" username=\"tester\" transport=\"XMLHTTP\" "
                   "password=\"" + EncryptString("secret") + "\" savepassword=\"1\" cansavepasswords=\"1\"/>");
  // The order of the queue matters: the error box comes first, and the wizard with the failed
  // connection's properties follows it.
  Prompt.ExpectMessageDlg("Click OK to open the Connection Properties.", mrOk);
  bool onConnectionPage = false;
  ExpectWizard([&](TFormTarvixConnectionWizard& wizard) {
    // Both the page and the filled-in name are checked, so a wizard opened for a new connection
    // would not pass.
    onConnectionPage = wizard.PageControl->ActivePage() == wizard.TabSheetConnection &&
                       wizard.EditConnectionName->text() == "Gone";
    return mrCancel;
  });
  // The cancelled wizard leaves the connection failed; the error, shown once, is not raised again
  // (a second box would fail the scripted prompt).
  EXPECT_NO_THROW(Open());
  EXPECT_TRUE(onConnectionPage);
  EXPECT_EQ(Root()->Child(0)->Kind(), nkConnectionFailed);
  EXPECT_FALSE(Prompt.WaitVisible);
}

TEST_F(MainWindow, ANewConnectionIsAddedConnectedAndSavedButNotUnderATakenName) {
  WriteConnections(Connection("Local") + Connection("Other"));
  AnswerConnection("Fresh");
  Open();
  // The name is captured by value, since the handler runs after fill has returned. The service is
  // reached through this, as it belongs to the fixture.
  const auto fill = [this](const std::string& name) {
    ExpectWizard([this, name](TFormTarvixConnectionWizard& wizard) {
      wizard.EditConnectionName->setText(QString::fromStdString(name));
      wizard.EditServerLocation->setText(QString::fromStdString(Service->Host()));
      wizard.EditUserName->setText("tester");
      wizard.EditPassword->setText("secret");
      return mrOk;
    });
  };
  fill("Other");
  // The wizard itself accepts the taken name; it is EditConnection that refuses it afterwards,
  // with an exception and without adding a node.
  EXPECT_THROW(Window->EditConnection(nullptr, false), EQuarnelError);
  EXPECT_EQ(Root()->Count(), 2);

  fill("Fresh");
  ASSERT_TRUE(Window->EditConnection(nullptr, false));
  ASSERT_EQ(Root()->Count(), 3);
  TNavigationNode* fresh = Root()->Child(2);
  EXPECT_EQ(fresh->Caption(), "Fresh");
  EXPECT_EQ(fresh->Kind(), nkConnectionConnected);
  EXPECT_EQ(Tree().Selected(), fresh);
  // Two connections at the start are not opened by themselves, and the refused name sent nothing,
  // so this one request belongs to Fresh.
  EXPECT_EQ(Count("connection"), 1);
  const TXMLNode saved = LoadDataFile(GConnectionsFile);
  EXPECT_TRUE(FindConnectionByName(saved, "Fresh"));

  // Renaming an existing connection to another's name is refused and changes nothing.
  TNavigationNode* local = Root()->Child(0);
  ExpectWizard([](TFormTarvixConnectionWizard& wizard) {
    wizard.EditConnectionName->setText("Other");
    return mrOk;
  });
  // Caught by hand instead of with EXPECT_THROW because the text of the message is checked as
  // well.
  try {
    Window->EditConnection(local, false);
    ADD_FAILURE() << "no error";
  } catch (const EQuarnelError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot change the connection name because a server connection named \"Other\" already exists");
  }
  EXPECT_EQ(local->Caption(), "Local");
  // The settings element behind the tree is checked besides the caption: a refused rename must not
  // have been written into it.
  EXPECT_TRUE(FindConnectionByName(Root()->Element(), "Local"));
}

TEST_F(MainWindow, ANewConnectionGoesAfterTheOthersWhichStayConnectedAndExpanded) {
  WriteConnections(Connection("Local") + Connection("Other"));
  AnswerConnection("Local");
  Open();
  TNavigationNode* local = Root()->Child(0);
  // Expanding the node is what connects it here, because with two connections none is opened at
  // the start.
  Tree().ExpandNode(local);
  ASSERT_EQ(local->Kind(), nkConnectionConnected);
  ASSERT_TRUE(local->Expanded());
  const int localChildren = local->Count();
  ASSERT_GT(localChildren, 0);
  // The node pointers are kept to be compared later, which shows whether the tree was added to or
  // built anew.
  TNavigationNode* other = Root()->Child(1);

  // Replaces the answer prepared for Local, which has already been used, so that the new
  // connection gets a reply under its own name.
  AnswerConnection("Fresh");
  Service->ClearRequests();
  ExpectWizard([this](TFormTarvixConnectionWizard& wizard) {
    wizard.EditConnectionName->setText("Fresh");
    wizard.EditServerLocation->setText(QString::fromStdString(Service->Host()));
    wizard.EditUserName->setText("tester");
    wizard.EditPassword->setText("secret");
    return mrOk;
  });
  ASSERT_TRUE(Window->EditConnection(nullptr, false));
  ASSERT_EQ(Root()->Count(), 3);
  // The same nodes as before, in their state; the new one is the last.
  EXPECT_EQ(Root()->Child(0), local);
  // Compares addresses, not captions: a rebuilt tree could show the same names and yet have lost
  // the state of its nodes.
  EXPECT_EQ(Root()->Child(1), other);
  EXPECT_EQ(Root()->Child(2)->Caption(), "Fresh");
  EXPECT_EQ(local->Kind(), nkConnectionConnected);
  EXPECT_TRUE(local->Expanded());
  EXPECT_EQ(local->Count(), localChildren);
  EXPECT_EQ(Count("connection"), 1);  // only the new connection was asked
}

TEST_F(MainWindow, TheModuleTabsEndWhereTheTitleBarButtonsBegin) {
  WriteConnections(Connection("Local") + Connection("Other"));
  Open();
  // Leaves whatever bounds the window starts with, so that the fixed size set next is the one the
  // layout is measured at.
  Window->RestoreNormalBounds();
  Window->setGeometry(0, 0, 1400, 900);
  Window->show();
  QCoreApplication::processEvents();
  // Every module tab, as for a user of every module.
  for (TTabSheet* sheet : {Window->TabsheetSupplierManagement, Window->TabsheetContractManagement,
                           Window->TabsheetSupplierPerformanceManagement, Window->TabsheetLumivax})
    sheet->SetTabVisible(true);
  // Showing more tabs changes the layout. It is worked out now, because the positions are read
  // directly below without another pass through the event loop.
  Window->PageControl->layout()->activate();
  QTabBar* bar = Window->PageControl->TabBar();
  ASSERT_EQ(bar->count(), 5);
  // The buttons and the tab bar have different parents, so both rectangles are mapped to the
  // window's coordinates before they are compared.
  const QRect buttons(Window->ToolbarSystem->mapTo(Window.get(), QPoint(0, 0)), Window->ToolbarSystem->size());
  EXPECT_TRUE(Window->rect().contains(buttons)) << "the buttons are not cut off";
  const QRect barArea(bar->mapTo(Window.get(), QPoint(0, 0)), bar->size());
  EXPECT_LE(barArea.right(), buttons.left()) << "the tab row stops before the buttons";
  for (int i = 0; i < bar->count(); ++i) {
    // tabRect gives a position inside the bar; its corner is mapped to the window while the size
    // stays as it is.
    const QRect tab(bar->mapTo(Window.get(), bar->tabRect(i).topLeft()), bar->tabRect(i).size());
    EXPECT_FALSE(tab.intersects(buttons)) << bar->tabText(i).toStdString();
  }
  Window->grab().save(QString::fromStdString(TestOutputPath("mends-tabs-1400.png")));
  Window->hide();
}

// The main menu's tool bar: each of its menus (Action among them, filled after its button was
// made) opens at a click.
TEST_F(MainWindow, TheMainMenusOpenAtAClick) {
  WriteConnections(Connection("Local"));
  AnswerConnection("Local");
  Open();
  int menus = 0;
  for (QAction* item : Window->ToolbarMainMenu->actions()) {
    auto* button = qobject_cast<QToolButton*>(Window->ToolbarMainMenu->widgetForAction(item));
    // Entries without a button or a menu, such as separators, are passed over and not counted.
    if (!button || !item->menu<QMenu*>()) continue;
    ++menus;
    // With InstantPopup the menu opens at the press itself. The other modes need a held button or
    // a click on a separate arrow.
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup) << item->text().toStdString();
  }
  EXPECT_GE(menus, 5) << "File, Administration, Action, View, User and Help";
}

TEST_F(MainWindow, ALanguageChangeSetsTheWindowsTextsAgainAndShowsTheNodeAgain) {
  WriteConnections(Connection("Local") + Connection("Other"));
  Open();
  const bool ownCache = !GMSXMLCache;
  // An existing cache is used as it stands; one made here is released again by TRelease, so the
  // global ends as it began.
  if (ownCache) GMSXMLCache = std::make_unique<TMSXMLCache>(true, true);
  struct TRelease {
    bool Own;
    ~TRelease() {
      if (Own) GMSXMLCache.reset();
    }
  } release{ownCache};
  // Puts a compiled sheet under a known name, so that finding the name empty after the switch
  // proves that the cache was cleared.
  GMSXMLCache->GetTemplate("sheet", LoadXML("<xsl:stylesheet version=\"1.0\" "
                                            "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>"));
  ASSERT_FALSE(GMSXMLCache->GetTemplate("sheet").IsEmpty());
  // Texts gone astray come back in the language now chosen.
  const std::string caption = Window->Caption();
  // Each text is spoiled first. A refresh that skipped one would leave the word stale behind,
  // while correct text left from Open would prove nothing.
  Window->SetCaption("stale");
  for (QLabel* panel : Window->StatusPanels) panel->setText("stale");
  TAction* pause = Window->ActionList->FindAction("ActionPauseEvent", true);
  ASSERT_NE(pause, nullptr);
  pause->SetCaption("stale");
  Root()->SetCaption("stale");
  // Set by hand so that its return to false below shows that the node's page was started again.
  Window->DisplayFlags().DocumentComplete = true;

  // What a language switch runs for every window.
  RefreshAllQuarnelForms();
  EXPECT_EQ(Window->Caption(), caption);
  EXPECT_EQ(Window->StatusPanels[0]->text().toStdString(), "Ready");
  EXPECT_NE(Window->StatusPanels[1]->text().toStdString(), "stale");
  EXPECT_EQ(Window->StatusPanels[2]->text().toStdString(), "Sounds Disabled");
  EXPECT_EQ(pause->Caption(), "Pause Event");
  EXPECT_EQ(Root()->Caption(), "Bidvane Server Connections");
  EXPECT_TRUE(GMSXMLCache->GetTemplate("sheet").IsEmpty()) << "the style sheets of the new language are compiled afresh";
  EXPECT_FALSE(Window->DisplayFlags().DocumentComplete) << "the selected node was shown again";
}

TEST_F(MainWindow, SoundsShowInPanelTwoAndADoubleClickTurnsThemOverAndSaves) {
  GUserSettings = std::make_unique<TQuarnelBrowserUserSettings>();
  // Frees the settings object when the test ends, also after a failed check, so that later tests
  // do not find it.
  struct TReset {
    ~TReset() { GUserSettings.reset(); }
  } reset;
  WriteConnections(Connection("Local") + Connection("Other"));
  Open();
  QLabel* panel = Window->StatusPanels[2];
  EXPECT_EQ(panel->text().toStdString(), "Sounds Disabled");
  EXPECT_EQ(panel->toolTip().toStdString(), "Double-click to enable sounds");
  const auto doubleClick = [panel] {
    // The event is made and sent to the label directly, which works without the window being on
    // screen.
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &event);
  };
  doubleClick();
  EXPECT_EQ(panel->text().toStdString(), "Sounds Enabled");
  EXPECT_EQ(panel->toolTip().toStdString(), "Double-click to disable sounds");
  EXPECT_EQ(GUserSettings->Sounds(), 1);
  // Read from the file straight after the double-click: the choice is saved at once and not only
  // when the window closes.
  EXPECT_EQ(SelectNode(LoadDataFile(GConnectionsFile), "qn:options").GetAttribute("sounds"), "1");
  doubleClick();
  EXPECT_EQ(panel->text().toStdString(), "Sounds Disabled");
  EXPECT_EQ(SelectNode(LoadDataFile(GConnectionsFile), "qn:options").GetAttribute("sounds"), "0");
}

// Inside the central browser, while a dashboard is shown, the right button and F5 stay out of
// the page; F5 refreshes the node instead. Elsewhere, and for other nodes, events pass.
TEST_F(MainWindow, TheDashboardKeepsTheRightButtonAndF5FromThePage) {
  WriteConnections(Connection("Local"));
  AnswerConnection("Local");
  Open();
  ASSERT_EQ(Tree().Selected()->Kind(), nkConnectionConnected);
  int refreshes = 0;
  TAction* refresh = Window->ActionList->FindAction("ActionRefresh", true);
  ASSERT_NE(refresh, nullptr);
  // The command's routine is replaced by a counter, so that F5 can be observed without a real
  // refresh of the node.
  refresh->OnExecute = [&refreshes](TAction*) { ++refreshes; };
  refresh->SetEnabled(true);
  // The web view passes its input to an inner widget, which is its focus proxy. That widget is the
  // receiver to test; the view itself serves only when there is no proxy.
  QWidget* page = Window->WebBrowser->focusProxy() ? Window->WebBrowser->focusProxy() : Window->WebBrowser;
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  QMouseEvent rightDouble(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
  QMouseEvent left(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  // Each row names the state, the receiver and the event, then the expected outcome. For example,
  // F5 on the page of a dashboard is handled and gives one refresh, while the same key without a
  // dashboard is left alone and gives none.
  struct {
    bool Dashboard;
    QObject* Receiver;
    QEvent* Event;
    bool Handled;
    int Refreshes;
  } cases[] = {
      {true, page, &right, true, 0},          {true, page, &rightDouble, true, 0},
      {true, page, &f5, true, 1},             {true, page, &left, false, 0},
      {true, page, &other, false, 0},         {true, Window->StatusPanels[0], &right, false, 0},
      {false, page, &right, false, 0},        {false, page, &f5, false, 0},
  };
  for (const auto& c : cases) {
    // The user type decides whether the selected connection shows as a dashboard, 0 for yes and 1
    // for no in this table; the version is the same for both.
    GPermissionUserType = c.Dashboard ? 0 : 1;
    GQuarnelServer->SetSubdomainVersion(8.4);
    refreshes = 0;
    bool handled = false;
    Window->ApplicationEventsMessage(c.Receiver, c.Event, handled);
    EXPECT_EQ(handled, c.Handled) << c.Event->type() << " dashboard " << c.Dashboard;
    EXPECT_EQ(refreshes, c.Refreshes) << c.Event->type();
  }
  // The application hands every event to it.
  GPermissionUserType = 0;
  // The last row of the table left the user type at 1. It has just been set back to 0, so the
  // event sent below meets a dashboard again.
  refreshes = 0;
  QKeyEvent sent(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
  // Goes through Qt's normal delivery instead of a direct call, which proves that the window
  // really listens to the application's events.
  QCoreApplication::sendEvent(page, &sent);
  EXPECT_EQ(refreshes, 1);
}

TEST_F(MainWindow, DeletingAConnectionAsksFirst) {
  WriteConnections(Connection("Local") + Connection("Other"));
  Open();
  Prompt.ExpectMessageDlg("Are you sure you want to delete the connection \"Other\"?", mrNo);
  EXPECT_FALSE(Window->DeleteConnection(Root()->Child(1), true));
  EXPECT_EQ(Root()->Count(), 2);

  // A part of the message is enough for the scripted prompt; the full wording was already checked
  // above.
  Prompt.ExpectMessageDlg("\"Other\"", mrYes);
  EXPECT_TRUE(Window->DeleteConnection(Root()->Child(1), true));
  EXPECT_EQ(Root()->Count(), 1);
  // The deleted node can no longer be selected, so the selection has moved to the root.
  EXPECT_EQ(Tree().Selected(), Root());
  EXPECT_FALSE(FindConnectionByName(Root()->Element(), "Other"));
  // The saved file must agree with the tree: one connection is left, and it is not the deleted
  // one.
  const TXMLNode saved = LoadDataFile(GConnectionsFile);
  EXPECT_EQ(ConnectionElements(saved).size(), 1u);
  EXPECT_FALSE(FindConnectionByName(saved, "Other"));
}

TEST_F(MainWindow, OnlyAnAllowedSelectionChangeStopsTheLiveEvent) {
  WriteConnections(Connection("Local"));
  AnswerConnection("Local", "<qn:praxels><qn:praxel name=\"Demo auction\"/></qn:praxels>");
  Open();
  TNavigationNode* connection = Root()->Child(0);
  TNavigationNode* praxels = nullptr;
  for (int i = 0; i < connection->Count(); ++i)
    if (connection->Child(i)->Kind() == nkPraxels) praxels = connection->Child(i);
  ASSERT_NE(praxels, nullptr);
  Tree().ExpandNode(praxels);
  ASSERT_GT(praxels->Count(), 0);
  TNavigationNode* praxel = praxels->Child(0);
  int stops = 0;
  // Counts the stops. The hook refers to a local of this test, which is why TearDown drops the
  // hooks before the window.
  Window->Hooks.StopLiveEvent = [&] { ++stops; };
  Tree().SelectNode(praxel);
  ASSERT_EQ(Tree().Selected(), praxel);
  EXPECT_TRUE(Window->DisplayFlags().ForceFullRedisplay);
  // Its data was fetched on selection, which stops the event before the data is replaced.
  const int before = stops;

  // A change the tree refuses keeps the event running.
  bool allow = false;
  // Calls the handler as the tree does, with the change already refused. It must leave the refusal
  // as it is and must not stop the event.
  Window->TreeViewChanging(connection, allow);
  EXPECT_FALSE(allow);
  EXPECT_EQ(stops, before);

  Tree().SelectNode(connection);
  EXPECT_EQ(Tree().Selected(), connection);
  // Compared with the count taken after the first selection, so only the stop caused by this
  // allowed change is measured.
  EXPECT_EQ(stops, before + 1);
}

// The main road: connect, pick a project, its page in the central browser, a page call-back
// running a window command, and the connections saved on close.
TEST_F(MainWindow, AProjectsPageShowsAndItsCallBackRunsAWindowCommand) {
  WriteConnections(Connection("Local"));
  AnswerConnection("Local");
  Open();
  TNavigationNode* connection = Root()->Child(0);
  ASSERT_EQ(connection->Kind(), nkConnectionConnected);
  QtWebEngineBrowser& browser = *Window->WebBrowser;
  // The browser loads asynchronously; reading the title without this wait could still meet the
  // previous page.
  ASSERT_TRUE(browser.WaitForDocument(20000));
  EXPECT_EQ(browser.EvaluateScript("document.title").value_or("(none)"), "Local");

  TNavigationNode* current = connection->Child(0);
  ASSERT_EQ(current->Kind(), nkCurrentEvents);
  ASSERT_GT(current->Count(), 0);
  TNavigationNode* project = current->Child(0);
  Tree().SelectNode(project);
  ASSERT_EQ(Tree().Selected(), project);
  ASSERT_TRUE(browser.WaitForDocument(20000));
  EXPECT_EQ(browser.EvaluateScript("document.title").value_or("(none)"), "P-101 Steel tender");
  // The other views follow the selection.
  EXPECT_EQ(Window->FrameNavigation->CurrentNode(), project->Element());
  EXPECT_EQ(Window->FrameEventSearch->SearchAllowed(), true);
  EXPECT_FALSE(Window->TabsheetContractManagement->TabVisible());

  // The page asks for the node one level up.
  Window->NodeDisplay().ExecutePageAction("ActionNavigateTreeNodeParent", "1");
  EXPECT_EQ(Tree().Selected(), current);
  EXPECT_EQ(Window->ActionList->FindAction("ActionNavigateTreeNodeParent", true)->Tag(), 1);

  // An unknown command of a page changes nothing.
  Window->NodeDisplay().ExecutePageAction("ActionNoSuchCommand", "");
  EXPECT_EQ(Tree().Selected(), current);

  // Links run the browser list's commands through the link executor, nothing else.
  ASSERT_NE(Window->LinkExecutor(), nullptr);
  EXPECT_TRUE(Window->LinkExecutor()->ExecuteAction("ActionLoadEvent", "internaleventid=102"));
  // The link's text is split into named parameters, so internaleventid=102 can be read back as 102
  // under its name.
  EXPECT_EQ(Window->LinkExecutor()->Params().Values("internaleventid"), "102");
  // The same command has just worked as a page action, but a link may not run it, so the executor
  // answers false and the selection stays.
  EXPECT_FALSE(Window->LinkExecutor()->ExecuteAction("ActionNavigateTreeNodeParent", "levels=1"));
  EXPECT_EQ(Tree().Selected(), current);

  // Closing the window writes the connections and its layout to the file, which is read back to
  // check both.
  Window->Close();
  const TXMLNode saved = LoadDataFile(GConnectionsFile);
  EXPECT_TRUE(FindConnectionByName(saved, "Local"));
  const TXMLNode layout = saved.SelectSingleNode("qn:formtarvixbrowser");
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout.GetAttribute("connectionsvisible"), "1");
}

// The window's commands reach the routines they stand for.
TEST_F(MainWindow, WindowCommandsRunTheirRoutines) {
  WriteConnections(Connection("Local") + Connection("Other"));
  Open();
  ASSERT_EQ(Root()->Count(), 2);
  // The delete command takes no argument: it works on the selected connection, so Other has to be
  // selected first.
  Tree().SelectNode(Root()->Child(1));
  Prompt.ExpectMessageDlg("Are you sure you want to delete the connection \"Other\"?", mrYes);
  Window->ExecuteAction("ActionDeleteConnection");
  EXPECT_EQ(Root()->Count(), 1);

  // The panel commands hide a shown panel and show a hidden one (the window itself is not shown).
  TAction* navigation = Window->ActionList->FindAction("ActionShowNavigation", true);
  const bool shown = !Window->PanelNavigation->isHidden();
  // The command decides by its checked state whether to show or hide. The state is first matched
  // to the panel, and then the panel must end up the opposite way.
  navigation->SetChecked(shown);
  navigation->OnExecute(navigation);
  EXPECT_EQ(Window->PanelNavigation->isHidden(), shown);

  // The heartbeat panel's commands are the window's own: shown, then hidden and blanked.
  TAction* pulse = Window->ActionList->FindAction("ActionShowPulseView", true);
  TAction* hidePulse = Window->ActionList->FindAction("ActionHidePulseView", true);
  ASSERT_NE(pulse, nullptr);
  ASSERT_NE(hidePulse, nullptr);
  EXPECT_FALSE(IsUnavailableCommand(pulse));
  EXPECT_FALSE(IsUnavailableCommand(hidePulse));
  ASSERT_TRUE(Window->PanelPulseView->isHidden());
  pulse->SetChecked(false);
  pulse->OnExecute(pulse);
  EXPECT_FALSE(Window->PanelPulseView->isHidden());
  pulse->SetChecked(true);
  pulse->OnExecute(pulse);
  EXPECT_TRUE(Window->PanelPulseView->isHidden());
  ASSERT_NE(Window->FramePulseView->WebBrowser, nullptr);
  // The blank page is loaded asynchronously like any other, so its address is waited for instead
  // of being read once.
  EXPECT_TRUE(app_test::WaitFor([&] { return Window->FramePulseView->WebBrowser->LocationURL() == "about:blank"; }, 20000))
      << Window->FramePulseView->WebBrowser->LocationURL();
}

// Three connections share the old password; the new user keeps the name tester.
class SamePasswordUpdate : public MainWindow {
protected:
  void SetUp() override {
    MainWindow::SetUp();
    // The service takes any password here: the sessions carry the old one.
    TLocalServiceOptions options;
    options.CheckPasswords = false;
    // Replaces the service that the base SetUp started. It has to happen before the connections
    // are written, because Same puts the new service's host into them.
    Service = StartTestService(false, options);
    // The old password holds an ampersand, a quote and a less-than sign, characters that would
    // break the XML if they were sent unescaped.
    const std::string old = " password=\"" + EncryptString("old&\"<pw") + "\"";
    // The fourth connection differs in server, user and password, and serves to show that
    // unrelated connections are neither asked about nor changed.
    WriteConnections(Same("One", old) + Same("Two", old) + Same("Three", old) +
                     "<qn:connection name=\"Else\" server=\"s.example\" username=\"x\" password=\"" +
                     EncryptString("other") + "\"/>");
    // With four connections in the file none is opened by itself, so the tests below start without
    // connection requests of the window.
    Open();
    NewUser = LoadXML("<qnini:user xmlns:qnini=\"quarnel-globalini\" username=\"tester\" password=\"" +
                      EncryptString("n3w&pw") + "\"/>");
  }
  std::string Same(const std::string& name, const std::string& password) const {
    return "<qn:connection name=\"" + name + "\" server=\"" + Service->Host() +
           "\" subdomain=\"acme\" username=\"tester\" transport=\"XMLHTTP\" encryption=\"Native\"" + password +
           " savepassword=\"1\" cansavepasswords=\"1\"/>";
  }
  // Reads the settings in memory, not the file; a test that wants to know what was saved loads the
  // file itself.
  std::string PasswordOf(const std::string& name) {
    return FindConnectionByName(GSettingsDocument, name).GetAttribute("password");
  }
  TXMLNode NewUser;
};

TEST_F(SamePasswordUpdate, YesNoAndCancelDecidePerConnection) {
  // A result of 2 means that the questions were answered to the end, even with No three times, and
  // 0 that the user cancelled. In the last case the Yes given first has no effect either, so
  // nothing may be changed before the answers are complete.
  struct {
    std::vector<TModalResult> Answers;
    int Result;
    std::vector<bool> Changed;  // One, Two, Three
  } cases[] = {
      {{mrYes, mrNo, mrYes}, 2, {true, false, true}},
      {{mrNo, mrNo, mrNo}, 2, {false, false, false}},
      {{mrYes, mrCancel}, 0, {false, false, false}},
  };
  for (const auto& c : cases) {
    const std::string old = EncryptString("old&\"<pw");
    // The cases share one window, so each of them first gets the old password back on the three
    // connections.
    for (const char* name : {"One", "Two", "Three"}) FindConnectionByName(GSettingsDocument, name).SetAttribute("password", old);
    Service->ClearRequests();
    for (TModalResult answer : c.Answers)
      Prompt.ExpectMessageDlg("Server: " + Service->Host() + "/acme\r\nUser Name: tester", answer);
    EXPECT_EQ(Window->UpdateConnectionsWithSamePassword(NewUser, "old&\"<pw"), c.Result);
    int changed = 0;
    const char* names[] = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i) {
      // The enciphered texts are compared directly, which relies on EncryptString giving the same
      // result for the same input.
      EXPECT_EQ(PasswordOf(names[i]) == NewUser.GetAttribute("password"), c.Changed[i]) << names[i];
      changed += c.Changed[i];
    }
    // One request for each connection that was changed: Yes, No, Yes gives two, and the cancelled
    // case gives none.
    EXPECT_EQ(Count("changepassword"), changed);
    EXPECT_EQ(PasswordOf("Else"), EncryptString("other"));
  }
  // Both passwords reach the service as they were typed.
  Prompt.ExpectMessageDlg("", mrYes).ExpectMessageDlg("", mrNo).ExpectMessageDlg("", mrNo);
  const std::string old = EncryptString("old&\"<pw");
  for (const char* name : {"One", "Two", "Three"}) FindConnectionByName(GSettingsDocument, name).SetAttribute("password", old);
  Service->ClearRequests();
  Window->UpdateConnectionsWithSamePassword(NewUser, "old&\"<pw");
  ASSERT_EQ(Service->RequestCount(), 1u);
  // The request is parsed before it is compared, so the escaped characters are read back as the
  // plain text that was typed.
  const TXMLNode request = LoadXML(Service->LastRequest().RequestXml);
  EXPECT_EQ(request.GetAttribute("oldpassword"), "old&\"<pw");
  EXPECT_EQ(request.GetAttribute("newpassword"), "n3w&pw");
  // The file holds the new password of the changed connection.
  EXPECT_EQ(FindConnectionByName(LoadDataFile(GConnectionsFile), "One").GetAttribute("password"),
            NewUser.GetAttribute("password"));
}

TEST_F(SamePasswordUpdate, AServerThatRefusesIsShownAndTheOthersAreStillChanged) {
  // The next request gets this error. Connections are handled in the order of the file, so it
  // meets the change for One.
  Service->PushStatusHead(TLocalService::ErrorHead("Password rules not met"));
  Prompt.ExpectMessageDlg("", mrYes).ExpectMessageDlg("", mrYes).ExpectMessageDlg("", mrNo);
  Prompt.ExpectMessageDlg("Password rules not met", mrOk);
  // The result 1 stands for a partial failure, apart from 2 for a full run and 0 for a cancel. One
  // keeps its old password, while Two, sent after it, takes the new one.
  EXPECT_EQ(Window->UpdateConnectionsWithSamePassword(NewUser, "old&\"<pw"), 1);
  EXPECT_NE(PasswordOf("One"), NewUser.GetAttribute("password"));
  EXPECT_EQ(PasswordOf("Two"), NewUser.GetAttribute("password"));
}

TEST_F(SamePasswordUpdate, TheOnlyConnectionOfTheSameUserIsTakenWithoutAsking) {
  // Replaces only the settings in memory, which the update works on; the window's tree still shows
  // the earlier connections.
  GSettingsDocument = LoadDataXml("<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections>" +
                                  Same("Solo", " password=\"" + EncryptString("old&\"<pw") + "\"") +
                                  "</qn:connections></qn:settings>");
  // No question is queued, so one asked here would fail the test through the unexpected-prompt
  // handler.
  EXPECT_EQ(Window->UpdateConnectionsWithSamePassword(NewUser, "old&\"<pw"), 2);
  EXPECT_EQ(PasswordOf("Solo"), NewUser.GetAttribute("password"));
  EXPECT_EQ(Count("changepassword"), 1);
}

// The local password change over a program folder of its own, whose users.ini holds tester.
class LocalPasswordChange : public SamePasswordUpdate {
protected:
  void SetUp() override {
    SamePasswordUpdate::SetUp();
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/quarnel-localpw-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    Folder = std::string(folder) + "/";
    std::filesystem::create_directories(Folder + "data");
    // Both globals are kept before they are changed, so that TearDown can give them back to the
    // tests that follow.
    SavedFolder = GApplicationFolder;
    SavedUser = GLocalUserName;
    GApplicationFolder = Folder;
    GLocalUserName = "tester";
    // Written only after the program folder has been switched, so that the settings path leads
    // into the temporary folder and not into the real one.
    SaveDataFile("<qnini:globalini xmlns:qnini=\"quarnel-globalini\"><qnini:users><qnini:user username=\"tester\" "
                 "password=\"" + EncryptString("old&\"<pw") + "\" theme=\"default\"/></qnini:users></qnini:globalini>",
                 GlobalSettingsFilePath());
  }
  void TearDown() override {
    GApplicationFolder = SavedFolder;
    GLocalUserName = SavedUser;
    std::filesystem::remove_all(Folder);
    // Takes and discards what the test left in the list of notices, which is global and would
    // otherwise reach the next test.
    TakePendingUserNotices();
    // The base goes last: it closes the window and checks that the queued dialogs were used up.
    SamePasswordUpdate::TearDown();
  }
  // The old password, then the wizard gives the new one; during lets the test act before the
  // connections are asked about.
  void ExpectDialogs(std::function<void()> during = {}) {
    Prompt.ExpectModal("TPasswordDialog", [](IModalForm& form) {
      auto& dialog = dynamic_cast<TPasswordDialog&>(form);
      dialog.EditPassword->setText("old&\"<pw");
      dialog.ButtonOK->click();
      return mrNone;
    });
    // The callback is copied into the handler, since the wizard opens long after ExpectDialogs has
    // returned.
    Prompt.ExpectModal("TFormUserWizard", [during](IModalForm& form) {
      auto& wizard = dynamic_cast<TFormUserWizard&>(form);
      wizard.EditPassword->setText("n3w&pw");
      wizard.EditConfirmPassword->setText("n3w&pw");
      wizard.ButtonNext->click();
      // Runs after the wizard has been completed but before it closes, so a test can change the
      // disk between the user's entry and the saving.
      if (during) during();
      return mrNone;
    });
  }
  std::string LocalPassword() {
    // Takes the first user in the file, which is enough here because SetUp writes only one.
    const TXMLNode user = SelectNode(LoadDataFile(GlobalSettingsFilePath()), "qnini:users/qnini:user");
    return DecryptString(user.GetAttribute("password"));
  }
  std::string Folder, SavedFolder, SavedUser;
};

TEST_F(LocalPasswordChange, TheLocalFileAndTheConnectionsTakeTheNewPassword) {
  ExpectDialogs();
  // The questions about One, Two and Three follow the two local dialogs. Only the first is
  // answered Yes, which is why one request is counted below.
  Prompt.ExpectMessageDlg("Server: ", mrYes).ExpectMessageDlg("Server: ", mrNo).ExpectMessageDlg("Server: ", mrNo);
  Prompt.ExpectMessageDlg("Your local password has been changed.", mrOk);
  EXPECT_TRUE(Window->ChangeLocalPassword());
  EXPECT_EQ(LocalPassword(), "n3w&pw");
  EXPECT_EQ(PasswordOf("One"), EncryptString("n3w&pw"));
  EXPECT_EQ(Count("changepassword"), 1);
}

TEST_F(LocalPasswordChange, AFileThatCannotBeWrittenFailsBeforeTheServiceIsTouched) {
  // The installation's data folder goes away while the wizard is open (root ignores modes).
  ExpectDialogs([this] { std::filesystem::remove_all(Folder + "data"); });
  Service->ClearRequests();
  // No connection questions and no success message are queued, so this also shows that the change
  // stops before either.
  EXPECT_FALSE(Window->ChangeLocalPassword());
  EXPECT_EQ(Count("changepassword"), 0);
  EXPECT_EQ(PasswordOf("One"), EncryptString("old&\"<pw"));
  // Taking the notices empties the list, so the failure is checked here and does not linger.
  const std::vector<std::string> notices = TakePendingUserNotices();
  ASSERT_EQ(notices.size(), 1u);
  // The notice has to name the file that could not be written, so that the user knows where to
  // look.
  EXPECT_NE(notices[0].find(GlobalSettingsFilePath()), std::string::npos) << notices[0];
}

TEST(LongLivedFormsTest, SevenHiddenWindowsInTheirOrder) {
  TScriptedQuarnelPrompt prompt;
  TQuarnelPromptScope scope(prompt);
  {
    // Lives in an inner block so that its destruction can be checked while the prompt is still in
    // place.
    TLongLivedForms forms;
    std::vector<std::string> names;
    for (TQuarnelForm* form : forms.Forms()) {
      // The meta object gives the class the form was created as, even though the list holds base
      // pointers.
      names.push_back(form->metaObject()->className());
      EXPECT_FALSE(form->isVisible());
    }
    const std::vector<std::string> expected = {
        "TQuarnelForm", "TQuarnelForm", "TQuarnelForm", "TQuarnelForm",
        "TFormSchemaDocAdd", "TFormSchemaDocProperties", "TQuarnelForm"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(FormLibraryDocumentTemplates->Name(), "FormLibraryDocumentTemplates");  // the stand-in
    // The global pointers lead to the same objects as the list, here its third entry, so the order
    // of creation matters to them.
    EXPECT_EQ(FormFindReplace, forms.Forms()[2]);
    EXPECT_EQ(FormFindReplace->Name(), "FormFindReplace");  // the stand-in without the documents module
    EXPECT_EQ(FormExternalLink, forms.Forms()[3]);
    EXPECT_EQ(FormExternalLink->Name(), "FormExternalLink");
    EXPECT_EQ(FormDutchProxyBidProperties->Name(), "FormDutchProxyBidProperties");  // without the live-auction module
  }
  // When the owner goes, its global pointers are reset, so later code finds null instead of a
  // destroyed window.
  EXPECT_EQ(FormDutchProxyBidProperties, nullptr);
  EXPECT_TRUE(prompt.Calls.empty());
}

TEST(ShellServerUITest, InstalledOnlyWhenTheSessionHasNoUI) {
  ASSERT_TRUE(GQuarnelServer);
  IQuarnelServerUI* saved = &GQuarnelServer->UI();
  TScriptedQuarnelServerUI own;
  GQuarnelServer->SetUI(&own);
  // A UI that is already set is respected: the call reports false and leaves it in place.
  EXPECT_FALSE(InstallShellQuarnelServerUI());
  EXPECT_EQ(&GQuarnelServer->UI(), &own);
  GQuarnelServer->SetUI(nullptr);
  EXPECT_TRUE(InstallShellQuarnelServerUI());
  EXPECT_EQ(&GQuarnelServer->UI(), &ShellQuarnelServerUI());
  // As in the password test, the null UI is restored by passing nullptr, and any other by its
  // address.
  GQuarnelServer->SetUI(saved == &NullQuarnelServerUI() ? nullptr : saved);
}

}  // namespace

namespace {

// The project commands on the selected project: the XML and CSV exports written where the save
// dialog says and read back, and the deletion sent only after both boxes said OK.
TEST_F(MainWindow, ProjectCommandsExportTheProjectAndDeleteItAfterBothBoxes) {
  WriteConnections(Connection("Local"));
  AnswerConnection("Local");
  Open();
  TNavigationNode* current = Root()->Child(0)->Child(0);
  ASSERT_EQ(current->Kind(), nkCurrentEvents);
  // The fixed number of projects in the sample data is the base for the checks below, six before
  // the deletion and five after it.
  ASSERT_EQ(current->Count(), 6);
  TNavigationNode* project = current->Child(1);
  ASSERT_EQ(project->Element().GetAttribute("internaleventid"), "102");
  Tree().SelectNode(project);
  // An ASSERT returns only from the lambda, which must therefore return void. A missing command is
  // reported, but the test itself goes on.
  const auto run = [this](const char* name) {
    TAction* action = Window->ActionList->FindAction(name, true);
    ASSERT_NE(action, nullptr);
    action->OnExecute(action);
  };

  const std::string folder = MakePrivateTempSubfolder("projectcommands-");
  // Answers the save dialog before the command opens it, so the export writes into the test's own
  // folder.
  Prompt.ExpectFileName(folder + "project.xml");
  run("ActionExportToXML");
  const TXMLNode exported = LoadXMLFile(folder + "project.xml");
  EXPECT_EQ(exported.NodeName(), "qn:event");
  EXPECT_EQ(exported.GetAttribute("internaleventid"), "102");
  Prompt.ExpectFileName(folder + "bids.csv");
  run("ActionExportToCSV");
  std::ifstream csv(folder + "bids.csv");
  std::string header;
  std::getline(csv, header);
  // Written as lines: CR LF.
  EXPECT_EQ(header, "\"Lot ID\",\"Lot Name\",\"Company\",\"First Name\",\"Last Name\",\"Best Bid\",\"Bid Date\"\r");

  Prompt.ExpectMessageDlg("Are you sure you want to delete this project?", mrOk);
  Prompt.ExpectMessageDlg("YOU CANNOT UNDO THIS ACTION!", mrCancel);
  run("ActionDeleteEvent");
  // Cancelling the second box is as good as cancelling the first: nothing is sent, and the list
  // keeps its six projects.
  EXPECT_EQ(Count("update"), 0);
  EXPECT_EQ(current->Count(), 6);

  Prompt.ExpectMessageDlg("Are you sure you want to delete this project?", mrOk);
  Prompt.ExpectMessageDlg("YOU CANNOT UNDO THIS ACTION!", mrOk);
  run("ActionDeleteEvent");
  EXPECT_EQ(Count("update"), 1);
  ASSERT_EQ(current->Count(), 5);
  // The deleted project was the second in the list, so the one above it has index 0.
  EXPECT_EQ(Tree().Selected(), current->Child(0)) << "the project above is selected";
  // Fetches the list from the service again; otherwise the five nodes might only show what the
  // window removed for itself.
  Window->NavigationTree().RefreshNode(current, true, true);
  ASSERT_EQ(current->Count(), 5);
  EXPECT_EQ(current->Child(0)->Element().GetAttribute("internaleventid"), "101") << "gone after a reload";
  std::error_code ignored;
  // The overload with an error code does not throw, so a failed removal of the folder cannot fail
  // the test.
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

namespace {

// Gives the first match in the order of the walk, or null when there is none. The walk is not cut
// short, so the check of found keeps later matches from replacing it.
TNavigationNode* FindNode(TFrameQuarnelTreeView& tree, const std::function<bool(TNavigationNode&)>& match) {
  TNavigationNode* found = nullptr;
  tree.Tree().ForEachNode([&](TNavigationNode& node) {
    if (!found && match(node)) found = &node;
  });
  return found;
}

// The toolbar's Resource Library: the sign-on post leads to the stand-in's library page, in a
// window that the user can close from inside.
TEST_F(MainWindow, TheResourceLibraryShowsTheServicesPageInAWindowThatCloses) {
  InstallPortalBrowser();
  // Undoes the installation even if a check ends the test early, and delivers the deferred
  // deletions so that no portal window outlives the test.
  struct TRelease {
    ~TRelease() {
      ReleasePortalBrowser();
      SetPortalBrowserOpener({});
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  } release;
  WriteConnections(Connection("Local"));
  Open();
  TAction* library = Window->ActionList->FindAction("ActionResourceLibrary", true);
  ASSERT_NE(library, nullptr);
  // Its enabling follows the subdomain rights (508), which the sample user's session may lack:
  // the command runs as the toolbar button runs it.
  library->OnExecute(library);
  TFormPortalBrowser* portal = PortalBrowserWindow();
  ASSERT_NE(portal, nullptr);
  auto* browser = dynamic_cast<QtWebEngineBrowser*>(&portal->Browser());
  ASSERT_NE(browser, nullptr);
  // The sign-on leads on to another page, so the title is polled until the library's own appears
  // instead of waiting for the first document.
  EXPECT_TRUE(app_test::WaitFor([&] { return browser->EvaluateScript("document.title").value_or("") == "Resource Library"; },
                                20000))
      << browser->EvaluateScript("location.href").value_or("");
  portal->ButtonClose->click();
  // The closed window is deleted later through Qt's event queue; after this delivery the accessor
  // must give null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(PortalBrowserWindow(), nullptr);
}

// What a new user sees first: the navigation pane below the tree is tall enough for its links,
// the language box is a list, and the About box names the program as the title bar does, with
// its version.
TEST_F(MainWindow, TheLayoutAndTheProgramsNameAsANewUserSeesThem) {
  WriteConnections(Connection("Local"));
  // Shown as the program shows it: the first show connects.
  Window = CreateForm<TFormTarvixBrowser>();
  Window->RestoreNormalBounds();
  Window->setGeometry(0, 0, 1400, 900);
  // Open is not used here because it calls the set-up directly; this test needs the first show
  // itself to do the connecting.
  Window->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(Root()->Child(0)->Kind(), nkConnectionConnected);
  EXPECT_GE(Window->PanelNavigation->widget()->height(), 150);
  EXPECT_FALSE(Window->ComboBoxLanguage->isEditable());
  Window->grab().save(QString::fromStdString(TestOutputPath("main-window-first-show.png")));
  EXPECT_GE(Window->PanelTreeView->width(), 240) << "the tree's names are not cut off";
  Window->PanelNavigation->grab().save(QString::fromStdString(TestOutputPath("main-window-navigation.png")));

  const std::string html = BuildAboutPageHtml();
  EXPECT_NE(html.find("<h1>" + GetApplicationTitle() + "</h1>"), std::string::npos) << html;
  ASSERT_FALSE(GVersion.empty());
  EXPECT_NE(html.find(GVersion), std::string::npos) << html;
  // rfind with position 0 can match only at the start, so a result of 0 means that the caption
  // begins with the name and the version.
  EXPECT_EQ(Window->Caption().rfind(GetApplicationTitle() + " " + GVersion, 0), 0u) << Window->Caption();
  InstallAboutBrowser();
  struct TReset {
    ~TReset() { SetAboutBrowserFactory({}); }
  } reset;
  auto about = CreateForm<TFormAbout>(Window.get());
  auto* browser = dynamic_cast<QtWebEngineBrowser*>(about->WebBrowser);
  ASSERT_NE(browser, nullptr);
  about->Show();
  ASSERT_TRUE(browser->WaitForDocument(20000));
  EXPECT_TRUE(app_test::WaitFor([&] { return browser->GetBodyText().find(GVersion) != std::string::npos; }, 20000));
  // The condition is never true, so this is simply a pause of 1500 milliseconds; its result is
  // ignored on purpose.
  app_test::WaitFor([] { return false; }, 1500);  // the page paints before the picture is taken
  about->grab().save(QString::fromStdString(TestOutputPath("main-window-about.png")));
  about->Close();
  Window->hide();
}

// "Report Manager..." runs the administration module's window on the connection, a project and
// the project's Reports node alike.
TEST_F(MainWindow, TheReportManagerIsAvailableOnTheConnectionAProjectAndItsReports) {
  const TAdminCommandEntryPoints saved = GetAdminCommandEntryPoints();
  // The entry points are global. The saved copy goes back on leaving, because the replacement
  // refers to a local counter of this test.
  struct TRestore {
    TAdminCommandEntryPoints Points;
    ~TRestore() { SetAdminCommandEntryPoints(Points); }
  } restore{saved};
  int opened = 0;
  TAdminCommandEntryPoints points = saved;
  // Stands in for the administration module's window, so the command's route can be counted
  // without opening anything.
  points.ReportManager = [&opened] { ++opened; };
  SetAdminCommandEntryPoints(points);
  WriteConnections(Connection("Local"));
  Open();
  TAction* reports = Window->ActionList->FindAction("ActionReportManager", true);
  ASSERT_NE(reports, nullptr);
  TNavigationNode* current = FindNode(Tree(), [](TNavigationNode& node) { return node.Kind() == nkCurrentEvents; });
  ASSERT_NE(current, nullptr);
  Tree().ExpandNode(current);
  ASSERT_GT(current->Count(), 0);
  TNavigationNode* project = current->Child(0);
  Tree().ExpandNode(project);
  // The ancestor is checked as well as the kind, so that a Reports node elsewhere in the tree is
  // not taken for this project's.
  TNavigationNode* reportsNode = FindNode(Tree(), [project](TNavigationNode& node) {
    return node.Kind() == nkReports && node.HasAncestor(project);
  });
  ASSERT_NE(reportsNode, nullptr);
  for (TNavigationNode* node : {Root()->Child(0), project, reportsNode}) {
    Tree().SelectNode(node);
    ASSERT_EQ(Tree().Selected(), node);
    EXPECT_TRUE(reports->Enabled()) << node->Caption();
  }
  // The loop only checked that the command is enabled; it is run once here, with the Reports node
  // still selected.
  Window->ExecuteAction("ActionReportManager");
  EXPECT_EQ(opened, 1);
}

// On the stand-in's own tree: a project picked in the tree is fetched and shown, also after the
// folder above it was refreshed, and the tree's highlight follows a project a page's link opens.
TEST_F(MainWindow, PickedAndLinkedProjectsLoadAndTheTreeShowsWhichIsOpen) {
  WriteConnections(Connection("Local"));
  Open();
  TNavigationNode* current = FindNode(Tree(), [](TNavigationNode& node) { return node.Kind() == nkCurrentEvents; });
  ASSERT_NE(current, nullptr);
  Tree().ExpandNode(current);
  ASSERT_GE(current->Count(), 2);
  Tree().SelectNode(current);
  // Fetches the folder again. The project pointers are taken only afterwards, since a refresh may
  // replace the nodes below.
  Window->ExecuteAction("ActionRefresh");
  ASSERT_GE(current->Count(), 2);
  TNavigationNode* project = current->Child(0);
  // The precondition of the test: the list brought the project without its data, so selecting it
  // must fetch that data.
  ASSERT_EQ(project->Element().GetAttribute("received"), "false");
  Service->ClearRequests();
  Tree().SelectNode(project);
  ASSERT_EQ(Tree().Selected(), project);
  EXPECT_EQ(Count("event"), 1) << "the picked project was fetched";
  EXPECT_NE(project->Element().GetAttribute("received"), "false");
  QtWebEngineBrowser& browser = *Window->WebBrowser;
  ASSERT_TRUE(browser.WaitForDocument(20000));
  EXPECT_EQ(browser.GetBodyText().find("The project has not been fetched yet."), std::string::npos);

  // A link to the other project: the model and the tree widget both select it.
  TNavigationNode* other = current->Child(1);
  // The link names the project by its id alone; the window has to find the matching node in the
  // tree by itself.
  ASSERT_TRUE(Window->LinkExecutor()->ExecuteAction(
      "ActionLoadEvent", "internaleventid=" + other->Element().GetAttribute("internaleventid")));
  EXPECT_EQ(Tree().Selected(), other);
  // The model and the widget each keep a selection. TreeNodeOf maps the model's node to the
  // widget's, so a highlight left on the old project would show up here.
  EXPECT_EQ(Tree().TreeView->Selected(), Tree().TreeNodeOf(other));
  // A node without children cannot be expanded, so that case is allowed instead of tying the test
  // to the sample data.
  EXPECT_TRUE(Tree().TreeNodeOf(other)->Expanded() || !other->HasChildren());
  // And a page's "one level up".
  Window->NodeDisplay().ExecutePageAction("ActionNavigateTreeNodeParent", "1");
  EXPECT_EQ(Tree().TreeView->Selected(), Tree().TreeNodeOf(current));
}

}  // namespace
