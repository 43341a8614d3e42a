#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcutEvent>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <vector>

#include "UiTestSupport.h"
#include "platform/rtl/MainLoop.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitMenus.h"

namespace {

// A shown window with one action list.
class ActionsTest : public UiTest {
protected:
  ActionsTest() : Form(std::make_unique<TForm>()) {
    Form->SetName("FormActions");
    List = new TActionList(Form.get(), "ActionList");
    Refresh = List->AddAction("ActionRefresh", "&Refresh");
    Refresh->OnUpdate = [this](TAction* sender) {
      ++Updates;
      sender->SetEnabled(Allowed);
    };
    Refresh->OnExecute = [this](TAction*) { ++Executions; };
    Form->resize(200, 100);
    Form->show();
  }

  std::unique_ptr<TForm> Form;
  TActionList* List;
  TAction* Refresh;
  bool Allowed = true;
  int Updates = 0;
  int Executions = 0;
};

}  // namespace

TEST_F(ActionsTest, ExecuteRunsTheUpdateFirstAndRefusesADisabledAction) {
  Allowed = false;
  EXPECT_FALSE(Refresh->Execute());
  EXPECT_EQ(Updates, 1);
  EXPECT_EQ(Executions, 0);
  EXPECT_FALSE(Refresh->Enabled());

  // Enabled from outside, but the update disables it again before it could run.
  Refresh->SetEnabled(true);
  EXPECT_FALSE(Refresh->Execute());
  EXPECT_EQ(Executions, 0);

  Allowed = true;
  EXPECT_TRUE(Refresh->Execute());
  EXPECT_EQ(Executions, 1);
  EXPECT_EQ(Updates, 3);
}

TEST_F(ActionsTest, WithoutAnExecuteHandlerNothingRuns) {
  TAction* empty = List->AddAction("ActionEmpty");
  EXPECT_FALSE(empty->Execute());
  EXPECT_FALSE(empty->Update());
}

TEST_F(ActionsTest, AutoCheckTogglesOnlyAnActionThatRuns) {
  Refresh->SetAutoCheck(true);
  EXPECT_TRUE(Refresh->Execute());
  EXPECT_TRUE(Refresh->Checked());
  Allowed = false;
  EXPECT_FALSE(Refresh->Execute());
  EXPECT_TRUE(Refresh->Checked());
  Allowed = true;
  EXPECT_TRUE(Refresh->Execute());
  EXPECT_FALSE(Refresh->Checked());
}

TEST_F(ActionsTest, TriggeringKeepsCheckedUnderTheActionsControl) {
  Refresh->SetChecked(true);
  // A checkable QAction toggles itself on a trigger; the action's own rule wins.
  Refresh->trigger();
  EXPECT_EQ(Executions, 1);
  EXPECT_TRUE(Refresh->Checked());
  EXPECT_TRUE(Refresh->isChecked());
}

TEST_F(ActionsTest, IdleUpdatesTheListsOfShownWindowsOnly) {
  TForm hidden;
  auto* hiddenList = new TActionList(&hidden, "ActionListHidden");
  int hiddenUpdates = 0;
  hiddenList->AddAction("ActionHidden")->OnUpdate = [&](TAction*) { ++hiddenUpdates; };
  // A list without a window gets no idle updates either.
  TActionList orphan(nullptr, "ActionListOrphan");
  int orphanUpdates = 0;
  orphan.AddAction("ActionOrphan")->OnUpdate = [&](TAction*) { ++orphanUpdates; };

  Allowed = false;
  Application()->Idle();
  EXPECT_EQ(Updates, 1);
  EXPECT_FALSE(Refresh->Enabled());
  EXPECT_EQ(hiddenUpdates, 0);
  EXPECT_EQ(orphanUpdates, 0);

  hidden.show();
  Application()->Idle();
  EXPECT_EQ(hiddenUpdates, 1);
  EXPECT_EQ(Updates, 2);
}

TEST_F(ActionsTest, TheEventLoopRunsTheUpdatesWhenItGoesIdle) {
  QEventLoop loop;
  bool timedOut = false;
  Refresh->OnUpdate = [&](TAction*) { loop.quit(); };
  // Only a broken idle hook lets this fire.
  QTimer::singleShot(10000, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  QTimer::singleShot(0, [] {});  // some activity before the loop waits
  loop.exec();
  EXPECT_FALSE(timedOut);
}

// Runs the real event loop for a while, with the idle pass as the program has it.
void RunLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST_F(ActionsTest, TheIdlePassSleepsAfterWhatItsOwnUpdatesCause) {
  // An update that changes what is shown each time (caption, enabled, a button that shows the
  // action): the repaints and action changes it causes earn no further pass.
  auto* button = new QToolButton(Form.get());
  button->setDefaultAction(Refresh);
  int flips = 0;
  Refresh->OnUpdate = [&](TAction* sender) {
    ++Updates;
    sender->SetCaption(++flips % 2 ? "Refresh" : "Refresh now");
    sender->SetEnabled(flips % 2 == 0);
  };
  RunLoopFor(50);
  const uint64_t before = Application()->IdlePassCount();
  const int updatesBefore = Updates;
  RunLoopFor(600);
  // The loop's own quit timer is one outside event; nothing else came.
  EXPECT_LE(Application()->IdlePassCount() - before, 2u);
  EXPECT_LE(Updates - updatesBefore, 2);
}

TEST_F(ActionsTest, AnUpdateThatSetsWhatTheActionHasChangesNothingShown) {
  Refresh->SetImageIndex(3);
  Refresh->SetCaption("&Refresh");
  Refresh->SetEnabled(true);
  int changes = 0;
  QObject::connect(Refresh, &QAction::changed, [&changes] { ++changes; });
  Refresh->SetImageIndex(3);
  Refresh->SetCaption("&Refresh");
  Refresh->SetEnabled(true);
  Refresh->SetChecked(false);
  EXPECT_EQ(changes, 0) << "every change repaints the action's buttons and items";
  Refresh->SetImageIndex(4);
  EXPECT_EQ(changes, 1);
}

TEST_F(ActionsTest, AnOutsideEventEarnsOnePassAfterItsBurst) {
  RunLoopFor(50);
  const uint64_t before = Application()->IdlePassCount();
  // A burst: several posted calls, one after the other.
  for (int i = 0; i < 5; ++i) QTimer::singleShot(0, [] {});
  RunLoopFor(300);
  const uint64_t passes = Application()->IdlePassCount() - before;
  EXPECT_GE(passes, 1u);
  EXPECT_LE(passes, 3u);
}

// A browser engine's own work comes as a stream of timers a few milliseconds apart while a page
// loads; a pass after each would run every update hundreds of times per page.
TEST_F(ActionsTest, AStreamOfBackgroundEventsEarnsFewPassesAndInputOneAtOnce) {
  // Long after the form was shown: what follows the user's own input is hers.
  RunLoopFor(700);
  uint64_t before = Application()->IdlePassCount();
  QTimer stream;
  stream.setInterval(3);
  stream.start();
  RunLoopFor(500);
  stream.stop();
  RunLoopFor(300);
  const uint64_t passes = Application()->IdlePassCount() - before;
  EXPECT_GE(passes, 1u);
  EXPECT_LE(passes, 5u) << "one pass per background event";

  // A key is the user's: its pass comes without waiting for the background to settle.
  before = Application()->IdlePassCount();
  QCoreApplication::postEvent(Form.get(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
  RunLoopFor(20);
  EXPECT_GE(Application()->IdlePassCount() - before, 1u);
  // And so is what the key set going: a call it posted gets its pass without waiting either.
  before = Application()->IdlePassCount();
  QTimer::singleShot(0, [] {});
  RunLoopFor(20);
  EXPECT_GE(Application()->IdlePassCount() - before, 1u);
}

TEST_F(ActionsTest, HandlersOfOneRoundShareItsNumberAndNeverWaitOnTheNetwork) {
  std::vector<uint64_t> rounds;
  std::vector<bool> banned;
  const auto record = [&](TAction*) {
    rounds.push_back(TActionList::CurrentUpdateRound());
    banned.push_back(NetworkWaitsBanned());
  };
  Refresh->OnUpdate = record;
  List->AddAction("ActionOther")->OnUpdate = record;
  Application()->Idle();
  ASSERT_EQ(rounds.size(), 2u);
  EXPECT_NE(rounds[0], 0u);
  EXPECT_EQ(rounds[0], rounds[1]);
  List->UpdateActions();
  ASSERT_EQ(rounds.size(), 4u);
  EXPECT_EQ(rounds[2], rounds[3]);
  EXPECT_NE(rounds[2], rounds[0]) << "every round its own number";
  Refresh->Update();
  EXPECT_EQ(rounds.back(), 0u) << "a single update is no round";
  EXPECT_EQ(banned, std::vector<bool>(5, true));
  EXPECT_FALSE(NetworkWaitsBanned());
}

TEST_F(ActionsTest, AnUpdateHandlerThatRaisesIsShownAndTheOthersStillRun) {
  TAction* failing = List->AddAction("ActionFailing");
  failing->OnUpdate = [](TAction*) { throw EQuarnelError("Update failed"); };
  int laterUpdates = 0;
  List->AddAction("ActionLater")->OnUpdate = [&](TAction*) { ++laterUpdates; };
  Prompt.ExpectMessageDlg("Update failed", mrOk);
  Application()->Idle();
  EXPECT_EQ(laterUpdates, 1);
}

TEST_F(ActionsTest, FindsActionsByNameWithOrWithoutCase) {
  EXPECT_EQ(List->FindAction("ActionRefresh", true), Refresh);
  EXPECT_EQ(List->FindAction("actionrefresh", true), nullptr);
  EXPECT_EQ(List->FindAction("actionrefresh", false), Refresh);
  EXPECT_EQ(List->FindAction("ActionMissing", false), nullptr);
  Refresh->SetName("ActionReload");
  EXPECT_EQ(List->FindAction("ActionRefresh", false), nullptr) << "found by its new name only";
  EXPECT_EQ(List->FindAction("ActionReload", true), Refresh);
  EXPECT_EQ(List->ActionCount(), 1);
  delete Refresh;
  EXPECT_EQ(List->ActionCount(), 0);
  EXPECT_EQ(List->FindAction("ActionReload", false), nullptr);
}

TEST(ShortCut, ReadsTheOriginalKeyNames) {
  const struct {
    const char* Text;
    QKeySequence Expected;
  } cases[] = {
      {"Ctrl+Insert", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
      {"Ctrl+Ins", QKeySequence(Qt::CTRL | Qt::Key_Insert)},
      {"Alt+F4", QKeySequence(Qt::ALT | Qt::Key_F4)},
      {"Alt+Enter", QKeySequence(Qt::ALT | Qt::Key_Return)},
      {"Ctrl+Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
      {"Del", QKeySequence(Qt::Key_Delete)},
      {"F5", QKeySequence(Qt::Key_F5)},
      {"Ctrl+P", QKeySequence(Qt::CTRL | Qt::Key_P)},
      {"Shift+Ctrl+BkSp", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Backspace)},
      {"", QKeySequence()},
      {"Hyper+X", QKeySequence()},
  };
  for (const auto& c : cases) EXPECT_EQ(TextToShortCut(c.Text), c.Expected) << c.Text;
}

TEST_F(ActionsTest, AShortcutSharedByTwoActionsRunsTheFirstEnabledOne) {
  TAction* properties = List->AddAction("ActionProperties");
  TAction* editEvent = List->AddAction("ActionEditEventProperties");
  int propertiesRuns = 0;
  int editRuns = 0;
  properties->SetShortCut("Alt+Enter");
  editEvent->SetShortCut("Alt+Enter");
  properties->OnUpdate = [&](TAction* sender) { sender->SetEnabled(Allowed); };
  properties->OnExecute = [&](TAction*) { ++propertiesRuns; };
  editEvent->OnExecute = [&](TAction*) { ++editRuns; };

  // The number pad's Enter is the same key.
  EXPECT_EQ(properties->shortcuts().size(), 2);
  QShortcutEvent ambiguous(QKeySequence(Qt::ALT | Qt::Key_Return), 0, true);
  QCoreApplication::sendEvent(editEvent, &ambiguous);
  EXPECT_EQ(propertiesRuns, 1);
  EXPECT_EQ(editRuns, 0);
  Allowed = false;
  QCoreApplication::sendEvent(editEvent, &ambiguous);
  EXPECT_EQ(propertiesRuns, 1);
  EXPECT_EQ(editRuns, 1);
}

// A frame shown in the window binds the key of one of the window's own commands: the frame's
// command runs (also when it is off, nothing else does), and the window's once the frame is hidden.
TEST_F(ActionsTest, AKeyOfAShownFrameAndItsWindowRunsTheFramesCommand) {
  TAction* windowProperties = List->AddAction("ActionProperties");
  windowProperties->SetShortCut("Alt+Enter");
  int windowRuns = 0, frameRuns = 0;
  windowProperties->OnExecute = [&](TAction*) { ++windowRuns; };
  auto* frame = new QWidget(Form.get());
  frame->show();
  auto* frameList = new TActionList(frame, "FrameActionList");
  TAction* frameProperties = frameList->AddAction("ActionEditProperties");
  frameProperties->SetShortCut("Alt+Return");
  frameProperties->OnExecute = [&](TAction*) { ++frameRuns; };
  QShortcutEvent ambiguous(QKeySequence(Qt::ALT | Qt::Key_Return), 0, true);
  // Qt hands the ambiguous key to either action.
  for (TAction* receiver : {windowProperties, frameProperties}) QCoreApplication::sendEvent(receiver, &ambiguous);
  EXPECT_EQ(frameRuns, 2);
  EXPECT_EQ(windowRuns, 0);
  frameProperties->SetEnabled(false);
  QCoreApplication::sendEvent(windowProperties, &ambiguous);
  EXPECT_EQ(frameRuns, 2);
  EXPECT_EQ(windowRuns, 0) << "the frame's key, off for now";
  frameProperties->SetEnabled(true);
  frame->hide();
  for (TAction* receiver : {windowProperties, frameProperties}) QCoreApplication::sendEvent(receiver, &ambiguous);
  EXPECT_EQ(frameRuns, 2);
  EXPECT_EQ(windowRuns, 2);
}

TEST_F(ActionsTest, WhatAHandlerRaisesIsShownOverItsWindowAndAnAbortStaysSilent) {
  Refresh->OnExecute = [](TAction*) { throw EQuarnelError("The server did not answer"); };
  QWidget* owner = nullptr;
  Prompt.OnPrompt = [&](const TPromptCall&) { owner = CurrentPromptOwner(); };
  Prompt.ExpectMessageDlg("The server did not answer", mrOk);
  Refresh->trigger();
  ASSERT_EQ(Prompt.Calls.size(), 1u);
  EXPECT_EQ(Prompt.Calls[0].Type, TMsgDlgType::mtError);
  EXPECT_EQ(Prompt.Calls[0].Buttons, TMsgDlgButtons({TMsgDlgBtn::mbOK}));
  EXPECT_EQ(owner, Form.get());
  EXPECT_EQ(CurrentPromptOwner(), nullptr);

  Refresh->OnExecute = [](TAction*) { throw EAbort(); };
  Refresh->trigger();
  EXPECT_EQ(Prompt.Calls.size(), 1u);

  // Executed from code, the exception reaches the caller.
  Refresh->OnExecute = [](TAction*) { throw EQuarnelError("From code"); };
  EXPECT_THROW(Refresh->Execute(), EQuarnelError);
}

TEST_F(ActionsTest, TheApplicationsHandlerTakesThePlaceOfTheErrorBox) {
  std::string shown;
  QObject* from = nullptr;
  Application()->OnException = [&](QObject* sender, const std::exception& error) {
    from = sender;
    shown = error.what();
  };
  auto* button = new TButton(Form.get(), "ButtonGo", "Go");
  button->OnClick = [](TButton*) { throw EQuarnelError("Cannot go"); };
  button->click();
  Application()->OnException = nullptr;
  EXPECT_EQ(shown, "Cannot go");
  EXPECT_EQ(from, button);
}

// ---- Menus --------------------------------------------------------------------------------------

TEST_F(ActionsTest, MenuItemsMirrorTheirActionAndHideOnTheirOwn) {
  Refresh->SetHint("Refresh the data of the selected item");
  Refresh->SetShortCut("F5");
  auto* menu = new TPopupMenu(Form.get(), "PopupMenuTree");
  auto* toolBar = new TToolBar(Form.get(), "Toolbar", "Toolbar");
  auto* inMenu = menu->Add(new TMenuItem(nullptr, "MenuItemRefresh"));
  auto* onBar = toolBar->AddItem(new TMenuItem(nullptr, "ButtonRefresh"));
  inMenu->SetAction(Refresh);
  onBar->SetAction(Refresh);

  EXPECT_EQ(inMenu->Caption(), "&Refresh");
  EXPECT_EQ(Str(inMenu->text()), "&Refresh\tF5");
  EXPECT_TRUE(inMenu->shortcut().isEmpty());  // the key stays the action's
  EXPECT_EQ(Str(inMenu->toolTip()), "Refresh the data of the selected item");

  inMenu->SetVisible(false);
  EXPECT_FALSE(inMenu->isVisible());
  EXPECT_TRUE(onBar->isVisible());
  Refresh->SetVisible(false);
  EXPECT_FALSE(onBar->isVisible());
  Refresh->SetVisible(true);
  EXPECT_TRUE(onBar->isVisible());
  EXPECT_FALSE(inMenu->isVisible());

  Refresh->SetEnabled(false);
  EXPECT_FALSE(onBar->isEnabled());
  Refresh->SetCaption("&Reload");
  EXPECT_EQ(onBar->Caption(), "&Reload");
  // Its button shows the caption alone: the shortcut is the menu's column, not the button's text.
  auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(onBar));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Str(button->text()), "Reload");
  auto* own = toolBar->AddItem(new TMenuItem(nullptr, "ButtonOwn", "&Edit Properties. . ."));
  EXPECT_EQ(Str(qobject_cast<QToolButton*>(toolBar->widgetForAction(own))->text()), "Edit Properties. . .");
}

TEST_F(ActionsTest, AClickOnAnItemExecutesItsActionUnlessTheUpdateRefuses) {
  auto* item = new TMenuItem(Form.get(), "MenuItemRefresh");
  item->SetAction(Refresh);
  item->trigger();
  EXPECT_EQ(Executions, 1);
  // Enabled when clicked, disabled by the update that runs first.
  Allowed = false;
  item->Click();
  EXPECT_EQ(Executions, 1);

  auto* plain = new TMenuItem(Form.get(), "MenuItemPlain", "Plain");
  int clicks = 0;
  plain->OnClick = [&](TMenuItem*) { ++clicks; };
  plain->trigger();
  EXPECT_EQ(clicks, 1);
}

TEST_F(ActionsTest, SubmenusUpdateTheirActionsAndLinksShareTheItems) {
  auto* root = new TMenuItem(Form.get(), "MainMenuAction", "&Action");
  auto* item = root->AddNew("MenuItemRefresh", {}, Refresh);
  root->AddNew("MenuItemOther", "Other");
  int popups = 0;
  root->OnPopup = [&](TMenuItem*) { ++popups; };
  emit root->SubMenu()->aboutToShow();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(Updates, 1);
  EXPECT_EQ(root->Count(), 2);

  // The tree's popup shows the same items, read when it opens.
  auto* popup = new TPopupMenu(Form.get(), "PopupMenuTreeView");
  popup->SetLinkSubitems(root);
  emit popup->aboutToShow();
  EXPECT_EQ(popups, 2);
  EXPECT_TRUE(popup->actions().contains(item));
  item->SetVisible(false);  // hidden in both: they are the same item
  EXPECT_FALSE(item->isVisible());

  // A tool bar linked to the group.
  auto* toolBar = new TToolBar(Form.get(), "ToolbarEvent", "Project");
  toolBar->AddLink(root);
  EXPECT_TRUE(toolBar->actions().contains(item));

  root->Clear();
  EXPECT_EQ(root->Count(), 0);
  EXPECT_TRUE(popup->actions().isEmpty() || !popup->actions().contains(item));
}

// A menu on a tool bar opens at a click, whether its items came before or after the button.
TEST_F(ActionsTest, AToolBarsMenuItemOpensItsMenuAtAClick) {
  auto* toolBar = new TToolBar(Form.get(), "ToolbarMainMenu", "Main Menu");
  auto* filled = new TMenuItem(Form.get(), "MainMenuItemFile", "&File");
  filled->AddNew("MenuItemExit", "E&xit");
  toolBar->AddItem(filled);
  auto* later = toolBar->AddItem(new TMenuItem(Form.get(), "MainMenuItemAction", "&Action"));
  later->AddNew("MenuItemRefresh", {}, Refresh);
  Form->show();
  for (TMenuItem* item : {filled, later}) {
    auto* button = qobject_cast<QToolButton*>(toolBar->widgetForAction(item));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup) << item->Caption();
    bool shown = false;
    QTimer::singleShot(0, item->SubMenu(), [&shown, menu = item->SubMenu()] {
      shown = menu->isVisible();
      menu->close();
    });
    button->click();
    EXPECT_TRUE(shown) << item->Caption() << ": a click opens the menu";
  }
}

namespace {

// A control whose own event handler raises.
class TThrowingWidget : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void keyPressEvent(QKeyEvent*) override { throw EQuarnelError("Key handler failed"); }
};

}  // namespace

TEST_F(ActionsTest, TheApplicationCatchesWhatAnEventHandlerRaises) {
  auto* control = new TThrowingWidget(Form.get());
  QWidget* owner = nullptr;
  Prompt.OnPrompt = [&](const TPromptCall&) { owner = CurrentPromptOwner(); };
  Prompt.ExpectMessageDlg("Key handler failed", mrOk);
  SendKey(control, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(owner, Form.get());
}
