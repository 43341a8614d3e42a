/*
 * Runs the scenario wizard: five pages for name, items, constraints, adjustments and freight, over
 * the data in FScenario. Each of the three middle pages shows a tree of FScenario's nodes beside a
 * browser that draws the selected one; FNodes links the tree items to those nodes. Commands on the
 * trees change FScenario first, and the tree is then refilled or updated from it. FLoading marks
 * the times when code writes to the controls, so handlers ignore the signals. Name, description
 * and freight stay in the controls until ReadFreight copies them, which happens before validation
 * and before the XML is built.
 */
#include "client/optimization/ui/UnitFormBidOptimizationScenarioProperties.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/UnitBidOptimizationAnalysis.h"
#include "client/optimization/ui/UnitBidOptimizationConstraintEditorForms.h"
#include "client/optimization/ui/UnitFormBidOptimizationFreightSelection.h"
#include "client/optimization/UnitOptimizationModel.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"

namespace {

// Indexed by page number, so there must be one entry per page; pages 0 and 1 share a topic.
constexpr int PageHelpContexts[5] = {2100, 2100, 2200, 2400, 2700};
constexpr const char* SCaptionNext = "_CCaptionNext|Next >";
constexpr const char* SCaptionFinish = "_CCaptionFinish|Finish";

Qt::CheckState QtState(TItemCheckState state) {
  switch (state) {
    case TItemCheckState::icsUnchecked: return Qt::Unchecked;
    case TItemCheckState::icsPartial: return Qt::PartiallyChecked;
    case TItemCheckState::icsChecked: break;
  }
  return Qt::Checked;
}

QTreeWidget* NewTree(QWidget* parent, const char* name) {
  auto* tree = new QTreeWidget(parent);
  tree->setObjectName(name);
  tree->setHeaderHidden(true);
  tree->setContextMenuPolicy(Qt::ActionsContextMenu);
  return tree;
}

QWidget* NewBrowserPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  panel->setMinimumWidth(300);
  return panel;
}

}  // namespace

TFormBidOptimizationScenarioProperties::TFormBidOptimizationScenarioProperties(QWidget* owner,
                                                                               TScenarioPropertiesServices services,
                                                                               TFrameBrowserFactory browsers)
    : TQuarnelForm(owner),
      FScenario(std::move(services)),
      FBrowsers(std::move(browsers)),
      FDisplay(std::make_unique<TProcessXMLDisplay>(GLocaleDefinitions)) {
  SetName("FormBidOptimizationScenarioProperties");
  SetCaption("Scenario Properties");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  SetWidth(900);
  SetHeight(620);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  PageControl->setObjectName("PageControl");

  auto* bottom = new QVBoxLayout();
  // The five callbacks are, in order, Back and its update, Next and its update, and Help. They ask
  // for PageIndex when they run, so they follow the page then showing.
  const TWizardButtonRow buttons =
      CreateWizardButtonRow(this, bottom, PageHelpContexts[0],
                            {[this] { ActionBackExecute(); }, [this] { ActionBack->SetEnabled(PageIndex() > 0); },
                             [this] { ActionNextExecute(); }, [this] { ActionNextUpdate(); },
                             [this] { ShowContextHelp(PageHelpContexts[PageIndex()]); }});
  // The actions must be stored before the pages are built, because add uses ActionList, and
  // Changed reaches ActionNext when a radio button is checked near the end.
  ActionList = buttons.ActionList;
  ActionBack = buttons.ActionBack;
  ActionNext = buttons.ActionNext;
  ActionHelp = buttons.ActionHelp;
  ButtonBack = buttons.ButtonBack;
  ButtonNext = buttons.ButtonNext;
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;
  // Creates the commands of the tree pages. An exception goes to HandleException rather than into
  // Qt's event loop, and UpdateTreeActions runs after success and failure alike, since the command
  // may have altered the tree or its selection.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) {
      try {
        run();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
      UpdateTreeActions();
    });
  };

  // Page 0: name and description.
  QWidget* body = nullptr;
  // NewPage sets body through its reference parameter, and the block that follows fills it. The
  // order of the addWidget calls fixes the page numbers that ShowPage and the help contexts rely
  // on.
  PageControl->addWidget(NewPage("TabSheetName", "Scenario Name and Description", body));
  {
    auto* form = new QFormLayout(body);
    EditName = new QLineEdit(body);
    EditName->setObjectName("EditName");
    EditName->setMaxLength(ScenarioNameMaxLength);
    auto* label = new QLabel("&Name:", body);
    label->setBuddy(EditName);
    form->addRow(label, EditName);
    MemoDescription = new QPlainTextEdit(body);
    MemoDescription->setObjectName("MemoDescription");
    auto* description = new QLabel("&Description:", body);
    description->setBuddy(MemoDescription);
    form->addRow(description, MemoDescription);
  }

  // Page 1: the individual items.
  PageControl->addWidget(NewPage("TabSheetItems", "Specify Items", body));
  {
    auto* box = new QVBoxLayout(body);
    auto* bar = new QToolBar(body);
    bar->setObjectName("ToolBarItems");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // A new arrangement starts without filter text and with a rebuilt tree. The lambda may name
    // EditFilterItems before it is created, since the member is read only when the action runs.
    ActionArrangeItemsByGroup = add("ActionArrangeItemsByGroup", "Arrange Items By &Group", [this] {
      FScenario.Arrange(true);
      EditFilterItems->clear();
      RebuildItems();
    });
    ActionArrangeItemsByType = add("ActionArrangeItemsByType", "Arrange Items By &Type", [this] {
      FScenario.Arrange(false);
      EditFilterItems->clear();
      RebuildItems();
    });
    // Checking all leaves the tree's structure alone, so the items are kept and only their check
    // marks are brought in line, which preserves the expanded and selected items.
    ActionCheckAllItems = add("ActionCheckAllItems", "Check All", [this] {
      FScenario.CheckAll(true);
      SyncChecks(TreeViewItems->topLevelItem(0));
    });
    ActionUncheckAllItems = add("ActionUncheckAllItems", "Uncheck All", [this] {
      FScenario.CheckAll(false);
      SyncChecks(TreeViewItems->topLevelItem(0));
    });
    ActionFilterItems = add("ActionFilterItems", "Apply", [this] {
      FScenario.ApplyFilter(EditFilterItems->text().toStdString());
      FillTree(TreeViewItems, FScenario.ItemsRoot(), true);
      ActionFilterItems->SetEnabled(false);
    });
    ActionFilterItems->SetEnabled(false);
    for (TAction* action : {ActionArrangeItemsByGroup, ActionArrangeItemsByType, ActionCheckAllItems, ActionUncheckAllItems})
      bar->addAction(action);
    bar->addWidget(new QLabel(" Filter: ", bar));
    EditFilterItems = new QLineEdit(bar);
    EditFilterItems->setObjectName("EditFilterItems");
    EditFilterItems->setMaximumWidth(180);
    bar->addWidget(EditFilterItems);
    connect(EditFilterItems, &QLineEdit::textChanged, this, [this] { ActionFilterItems->SetEnabled(true); });
    connect(EditFilterItems, &QLineEdit::returnPressed, this, [this] { ActionFilterItems->Execute(); });
    box->addWidget(bar);
    auto* split = new QSplitter(body);
    TreeViewItems = NewTree(split, "TreeViewItems");
    for (TAction* action : {ActionArrangeItemsByGroup, ActionArrangeItemsByType, ActionCheckAllItems, ActionUncheckAllItems})
      TreeViewItems->addAction(action);
    QWidget* panel = NewBrowserPanel(split, "PanelBrowserItems");
    // The pointer may be null: ShowNodePage and the destructor both test for it.
    WebBrowserItems = EmbedFrameBrowser(panel, FBrowsers, FOwnedBrowsers[0]);
    split->setStretchFactor(1, 1);
    box->addWidget(split, 1);
    connect(TreeViewItems, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
      if (FLoading) return;
      TScenarioTreeNode* node = NodeOf(item);
      // itemChanged is not limited to clicks on the check box. If the node already has the state
      // shown, there is nothing to toggle; after a click the item reads, say, unchecked while the
      // node is still checked, and the two differ.
      if (!node || QtState(node->State) == item->checkState(0)) return;
      FScenario.Toggle(node);
      // All items are synchronized from the root, because the toggle may also change nodes above
      // and below this one.
      SyncChecks(TreeViewItems->topLevelItem(0));
    });
    connect(TreeViewItems, &QTreeWidget::currentItemChanged, this,
            [this] { if (!FLoading) ShowNodePage(TreeViewItems, WebBrowserItems); });
  }

  // Page 2: constraints.
  PageControl->addWidget(NewPage("TabSheetConstraints", "Constraints", body));
  {
    auto* box = new QVBoxLayout(body);
    auto* bar = new QToolBar(body);
    bar->setObjectName("ToolBarConstraints");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Does nothing by itself; it only carries the menu set below, which InstantPopup opens.
    ActionNewConstraint = add("ActionNewConstraint", "&New Constraint", [] {});
    auto* menu = new QMenu("&New Constraint", this);
    menu->setObjectName("MenuNewConstraint");
    const auto newConstraint = [&](const char* name, const char* caption, int type, const char* shortCut) {
      // type is captured by value, because the command runs long after newConstraint and its
      // arguments are gone. The null node asks for a new constraint.
      TAction* action = add(name, caption, [this, type] { EditConstraintNode(nullptr, type); });
      if (shortCut) action->SetShortCut(shortCut);
      return action;
    };
    // These numbers are passed on to ConstraintEditorBuilt, NewConstraintXml and
    // RunConstraintEditor, so they must agree with the numbering used there. They do not follow
    // the menu order: discount is 8 and exclusion 5.
    menu->addAction(newConstraint("ActionNewAllocationConstraint", "New &Allocation Constraint...", 1, "Ctrl+A"));
    menu->addAction(newConstraint("ActionNewLimitConstraint", "New &Limit Constraint...", 2, "Ctrl+L"));
    menu->addAction(newConstraint("ActionNewQualitativeConstraint", "New &Qualitative Constraint...", 3, nullptr));
    menu->addAction(newConstraint("ActionNewDiscountConstraint", "New &Discount Constraint...", 8, nullptr));
    menu->addAction(newConstraint("ActionNewExclusionConstraint", "New &Exclusion Constraint...", 5, nullptr));
    ActionNewConstraint->setMenu(menu);
    ActionEditConstraintProperties = add("ActionEditConstraintProperties", "&Edit Properties...", [this] {
      TScenarioTreeNode* node = NodeOf(TreeViewConstraints->currentItem());
      EditConstraintNode(node, TBidOptimizationScenarioProperties::ConstraintTypeOfNode(node));
    });
    ActionEditConstraintProperties->SetShortCut("Alt+Return");
    ActionDeleteConstraint = add("ActionDeleteConstraint", "&Delete", [this] {
      // The refill replaces the tree items and their FNodes entries after a deletion; if
      // DeleteConstraint returns false, the tree keeps its selection.
      if (FScenario.DeleteConstraint(NodeOf(TreeViewConstraints->currentItem())))
        FillTree(TreeViewConstraints, FScenario.ConstraintsRoot(), false);
    });
    ActionDeleteConstraint->SetShortCut("Ctrl+Del");
    for (TAction* action : {ActionNewConstraint, ActionEditConstraintProperties, ActionDeleteConstraint}) {
      bar->addAction(action);
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
        if (action == ActionNewConstraint) button->setPopupMode(QToolButton::InstantPopup);
    }
    box->addWidget(bar);
    auto* split = new QSplitter(body);
    TreeViewConstraints = NewTree(split, "TreeViewConstraints");
    for (TAction* action : {ActionNewConstraint, ActionEditConstraintProperties, ActionDeleteConstraint})
      TreeViewConstraints->addAction(action);
    QWidget* panel = NewBrowserPanel(split, "PanelBrowserConstraints");
    WebBrowserConstraints = EmbedFrameBrowser(panel, FBrowsers, FOwnedBrowsers[1]);
    split->setStretchFactor(1, 1);
    box->addWidget(split, 1);
    connect(TreeViewConstraints, &QTreeWidget::currentItemChanged, this, [this] {
      if (FLoading) return;
      UpdateTreeActions();
      ShowNodePage(TreeViewConstraints, WebBrowserConstraints);
    });
    connect(TreeViewConstraints, &QTreeWidget::itemDoubleClicked, this, [this] {
      if (ActionEditConstraintProperties->Enabled()) ActionEditConstraintProperties->Execute();
    });
  }

  // Page 3: adjustments.
  PageControl->addWidget(NewPage("TabSheetAdjustments", "Adjustments", body));
  {
    auto* box = new QVBoxLayout(body);
    auto* bar = new QToolBar(body);
    bar->setObjectName("ToolBarAdjustments");
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ActionNewAdjustment = add("ActionNewAdjustment", "&New Adjustment...", [this] { EditAdjustmentNode(nullptr); });
    ActionEditAdjustmentProperties = add("ActionEditAdjustmentProperties", "&Edit Properties...", [this] {
      TScenarioTreeNode* node = NodeOf(TreeViewAdjustments->currentItem());
      // Only nodes of Kind 1 that have a parent can be edited, the same test that
      // UpdateTreeActions uses; the parent test keeps out the root. Without the null test, an
      // empty selection would reach EditAdjustmentNode and be taken as a request for a new
      // adjustment.
      if (node && node->Kind == 1 && node->Parent) EditAdjustmentNode(node);
    });
    ActionDeleteAdjustment = add("ActionDeleteAdjustment", "&Delete Adjustment", [this] {
      if (FScenario.DeleteAdjustment(NodeOf(TreeViewAdjustments->currentItem())))
        FillTree(TreeViewAdjustments, FScenario.AdjustmentsRoot(), false);
    });
    for (TAction* action : {ActionNewAdjustment, ActionEditAdjustmentProperties, ActionDeleteAdjustment}) bar->addAction(action);
    box->addWidget(bar);
    auto* split = new QSplitter(body);
    TreeViewAdjustments = NewTree(split, "TreeViewAdjustments");
    for (TAction* action : {ActionNewAdjustment, ActionEditAdjustmentProperties, ActionDeleteAdjustment})
      TreeViewAdjustments->addAction(action);
    QWidget* panel = NewBrowserPanel(split, "PanelBrowserAdjustments");
    WebBrowserAdjustments = EmbedFrameBrowser(panel, FBrowsers, FOwnedBrowsers[2]);
    split->setStretchFactor(1, 1);
    box->addWidget(split, 1);
    connect(TreeViewAdjustments, &QTreeWidget::currentItemChanged, this, [this] {
      if (FLoading) return;
      UpdateTreeActions();
      ShowNodePage(TreeViewAdjustments, WebBrowserAdjustments);
    });
    connect(TreeViewAdjustments, &QTreeWidget::itemDoubleClicked, this, [this] {
      if (ActionEditAdjustmentProperties->isEnabled()) ActionEditAdjustmentProperties->Execute();
    });
  }

  // Page 4: freight.
  PageControl->addWidget(NewPage("TabSheetFreight", "Freight Properties", body));
  {
    auto* box = new QVBoxLayout(body);
    // button is a reference to the member, so the new control is stored in the form. The buttons
    // share body as parent, which makes Qt treat them as one exclusive group.
    const auto radio = [&](QRadioButton*& button, const char* name, const char* caption, const char* explanation) {
      button = new QRadioButton(caption, body);
      button->setObjectName(name);
      box->addWidget(button);
      if (explanation) {
        auto* label = new QLabel(explanation, body);
        label->setWordWrap(true);
        label->setContentsMargins(24, 0, 0, 6);
        box->addWidget(label);
      }
      connect(button, &QRadioButton::toggled, this, [this](bool on) {
        // Choosing another button fires toggled twice, once for the one going off; reacting only
        // to on gives one change per choice.
        if (on) Changed();
      });
    };
    radio(RadioButtonFreightConservativeEstimation, "RadioButtonFreightConservativeEstimation",
          "Estimate Freight &Conservatively",
          "Estimates using higher-than-expected freight costs. Use this when you expect many bidders to ship to each "
          "destination, or to account for potential fuel surcharges.");
    radio(RadioButtonFreightAggressiveEstimation, "RadioButtonFreightAggressiveEstimation", "Estimate Freight &Aggressively",
          "Estimates using one bidder shipping to each destination given the current transportation costs.");
    radio(RadioButtonFreightOptimize, "RadioButtonFreightOptimize", "&Optimize Freight",
          "Let the scenario automatically determine the correct freight rates for each bidder to each destination, and "
          "find the minimum cost.  NOTE: depending on the amount of items, bidders, destinations, and freight brackets, "
          "this may take many hours to execute.");
    radio(RadioButtonFreightExclude, "RadioButtonFreightExclude", "&Exclude freight from this scenario", nullptr);
    auto* row = new QHBoxLayout();
    auto* label = new QLabel("&Estimated Number of Shipments:", body);
    EditShipmentCount = new TFloatSpinEdit(body, "EditShipmentCount");
    EditShipmentCount->SetMinValue(1);
    EditShipmentCount->SetMaxValue(9999999);
    EditShipmentCount->SetIncrement(1);
    EditShipmentCount->SetFloatFormat("0.##");
    // Set before the handlers below are attached, so this starting value is not reported as a
    // change.
    EditShipmentCount->SetValue(1);
    EditShipmentCount->setMaximumWidth(140);
    label->setBuddy(EditShipmentCount);
    EditShipmentCount->OnValueChanged = [this](TFloatSpinEdit*) { Changed(); };
    connect(EditShipmentCount, &QLineEdit::textEdited, this, [this] { Changed(); });
    row->addWidget(label);
    row->addWidget(EditShipmentCount);
    row->addStretch();
    ButtonAdvancedFreight = new TButton(body, "ButtonAdvancedFreight", "&Advanced...");
    ButtonAdvancedFreight->OnClick = [this](TButton*) {
      try {
        ActionAdvancedFreightExecute();
      } catch (...) {
        HandleException(this, std::current_exception());
      }
    };
    row->addWidget(ButtonAdvancedFreight);
    box->addLayout(row);
    box->addStretch();
    // This fires toggled and so calls Changed; Load clears Modified again afterwards.
    RadioButtonFreightConservativeEstimation->setChecked(true);
  }
  layout->addWidget(PageControl, 1);
  layout->addLayout(bottom);
  connect(EditName, &QLineEdit::textEdited, this, [this] { Changed(); });
  // Unlike textEdited above, textChanged also fires when Load sets the text; the FLoading test in
  // Changed absorbs that.
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
}

TFormBidOptimizationScenarioProperties::~TFormBidOptimizationScenarioProperties() {
  // The trees are destroyed later, by the base class, after FNodes and the other members are gone.
  // Disconnecting them first keeps a late currentItemChanged from reaching handlers that use those
  // members.
  for (QTreeWidget* tree : {TreeViewItems, TreeViewConstraints, TreeViewAdjustments}) tree->disconnect(this);
  for (IWebBrowser* browser : {WebBrowserItems, WebBrowserConstraints, WebBrowserAdjustments})
    if (browser) ForgetViewFileOf(*browser);
}

// Builds the header and an empty content widget, which goes back to the caller through body. The
// caller still has to add the returned page to PageControl.
QWidget* TFormBidOptimizationScenarioProperties::NewPage(const char* name, const char* title, QWidget*& body) {
  auto* page = new QWidget(PageControl);
  page->setObjectName(name);
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(0, 0, 0, 0);
  AddOptimizationDialogHeader(page, box, title, "");
  body = new QWidget(page);
  box->addWidget(body, 1);
  return page;
}

bool TFormBidOptimizationScenarioProperties::Execute(const std::string& scenarioXml, const TXMLNode& model) {
  Load(scenarioXml, model);
  return ShowModal() == mrOk;
}

void TFormBidOptimizationScenarioProperties::Load(const std::string& scenarioXml, const TXMLNode& model) {
  FScenario.Load(scenarioXml, model);
  FLoading = true;
  EditName->setText(Q(FScenario.Name));
  MemoDescription->setPlainText(Q(FScenario.Description));
  // 0, 2 and 3 have their own button and anything else falls to conservative. ReadFreight writes 1
  // for that button, so a loaded 7 would come back as 1.
  QRadioButton* choice = FScenario.FreightChoice == 0   ? RadioButtonFreightExclude
                         : FScenario.FreightChoice == 2 ? RadioButtonFreightAggressiveEstimation
                         : FScenario.FreightChoice == 3 ? RadioButtonFreightOptimize
                                                        : RadioButtonFreightConservativeEstimation;
  choice->setChecked(true);
  EditShipmentCount->SetValue(FScenario.ShipmentCount);
  // Cleared before the trees are filled, because FillTree puts back the value it found and
  // ShowNodePage draws nothing while the flag is set.
  FLoading = false;
  FillTree(TreeViewItems, FScenario.ItemsRoot(), true);
  FillTree(TreeViewConstraints, FScenario.ConstraintsRoot(), false);
  FillTree(TreeViewAdjustments, FScenario.AdjustmentsRoot(), false);
  ShowPage(0);
  // Filling and showing must not count as a change, so the flag is reset only now.
  // UpdateTreeActions also waits until the trees are refilled, since it follows FNodes entries to
  // the nodes.
  FScenario.Modified = false;
  UpdateTreeActions();
  ActionNextUpdate();
}

void TFormBidOptimizationScenarioProperties::Changed() {
  if (FLoading) return;
  FScenario.Modified = true;
  ActionNextUpdate();
}

void TFormBidOptimizationScenarioProperties::ReadFreight() {
  FScenario.Name = EditName->text().toStdString();
  FScenario.Description = MemoDescription->toPlainText().toStdString();
  FScenario.FreightChoice = RadioButtonFreightExclude->isChecked()          ? 0
                            : RadioButtonFreightAggressiveEstimation->isChecked() ? 2
                            : RadioButtonFreightOptimize->isChecked()       ? 3
                                                                            : 1;
  // CommitText may fire OnValueChanged, and its handler would mark the scenario as modified just
  // because the controls were read. The earlier value is restored, not false, so a caller that is
  // loading stays so.
  const bool loading = FLoading;
  FLoading = true;
  EditShipmentCount->CommitText();
  FLoading = loading;
  FScenario.ShipmentCount = EditShipmentCount->Value();
}

std::string TFormBidOptimizationScenarioProperties::GetScenarioXml() {
  // The controls are read once more, so the XML contains what they show at the time of the call.
  ReadFreight();
  return FScenario.GetScenarioXml();
}

// ---- Pages ------------------------------------------------------------------------------------------

int TFormBidOptimizationScenarioProperties::PageIndex() const { return PageControl->currentIndex(); }

// index must be 0 to 4, as it is also used on PageHelpContexts without a check.
void TFormBidOptimizationScenarioProperties::ShowPage(int index) {
  PageControl->setCurrentIndex(index);
  ActionHelp->SetHelpContext(PageHelpContexts[index]);
  ActionBack->SetEnabled(index > 0);
  ActionNext->SetCaption(TranslatedText(index == FScenario.LastPage() ? SCaptionFinish : SCaptionNext));
  if (index == 0) EditName->setFocus();
  if (index == 1) TreeViewItems->setFocus();
  // The browser is redrawn when the page is shown, so it can reflect what was changed on another
  // page in the meantime.
  if (index == 1) ShowNodePage(TreeViewItems, WebBrowserItems);
  if (index == 2) ShowNodePage(TreeViewConstraints, WebBrowserConstraints);
  if (index == 3) ShowNodePage(TreeViewAdjustments, WebBrowserAdjustments);
  ActionNextUpdate();
}

void TFormBidOptimizationScenarioProperties::ActionNextExecute() {
  const int page = PageIndex();
  // ValidatePage checks FScenario, not the controls, so they have to be copied first.
  ReadFreight();
  try {
    const THourglass hourglass;
    FScenario.ValidatePage(page);
  } catch (...) {
    // A problem on page 0 puts the cursor in the name box; the exception then goes on to the
    // caller and the page stays.
    if (page == 0) EditName->setFocus();
    throw;
  }
  if (page == FScenario.LastPage())
    SetModalResult(mrOk);
  else
    ShowPage(page + 1);
}

void TFormBidOptimizationScenarioProperties::ActionBackExecute() {
  if (PageIndex() > 0) ShowPage(PageIndex() - 1);
}

void TFormBidOptimizationScenarioProperties::ActionNextUpdate() {
  if (!ActionNext) return;
  // Pages 0 to 3 always enable the button, but page 4 needs a change: with an unmodified scenario
  // it is on at page 3 and off at page 4.
  ActionNext->SetEnabled(PageIndex() < 4 || FScenario.Modified);
}

void TFormBidOptimizationScenarioProperties::ActionAdvancedFreightExecute() {
  // The dialog is given ShipmentCount and FreightChoice from FScenario, so values still waiting in
  // the controls must be copied first.
  ReadFreight();
  // The dialog has this form as owner, but the unique_ptr deletes it on return, so dialogs do not
  // pile up until the form is destroyed.
  auto dialog = std::make_unique<TFormBidOptimizationFreightSelection>(this);
  dialog->AfterConstruction();
  if (!dialog->EditFreightSelection(FScenario.FreightOverridesXml(), FScenario.Model(), FScenario.Scenario(),
                                    FScenario.ShipmentCount, FScenario.FreightChoice))
    return;
  FScenario.SetFreightOverrides(dialog->GetFreightOverridesXml());
  ActionNextUpdate();
}

// ---- Trees ------------------------------------------------------------------------------------------

TScenarioTreeNode* TFormBidOptimizationScenarioProperties::NodeOf(const QTreeWidgetItem* item) const {
  // An item not in the map, or a null current item, gives null, so callers can pass currentItem
  // without checking for an empty selection.
  const auto found = FNodes.find(item);
  return found == FNodes.end() ? nullptr : found->second;
}

QTreeWidgetItem* TFormBidOptimizationScenarioProperties::ItemOf(const TScenarioTreeNode* node) const {
  // The map is keyed by item, so the way back from a node is a linear search.
  for (const auto& [item, n] : FNodes)
    if (n == node) return const_cast<QTreeWidgetItem*>(item);
  return nullptr;
}

void TFormBidOptimizationScenarioProperties::FillItem(QTreeWidgetItem* item, TScenarioTreeNode* node, bool checks) {
  // The map holds the raw pointer, so the entry is valid only as long as FScenario keeps this
  // node.
  FNodes[item] = node;
  item->setText(0, Q(node->Caption));
  if (checks) {
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, QtState(node->State));
  }
  for (auto& child : node->Children) FillItem(new QTreeWidgetItem(item), child.get(), checks);
}

void TFormBidOptimizationScenarioProperties::FillTree(QTreeWidget* tree, TScenarioTreeNode* root, bool checks) {
  const bool loading = FLoading;
  FLoading = true;
  {
    const QSignalBlocker blocker(tree);
    // FNodes is shared by the three trees, so only this tree's entries are removed. They must go
    // before tree->clear deletes the items, because the loop calls treeWidget on each key and
    // would touch freed memory afterwards.
    for (auto it = FNodes.begin(); it != FNodes.end();) {
      if (it->first->treeWidget() == tree)
        it = FNodes.erase(it);
      else
        ++it;
    }
    tree->clear();
    if (root) {
      auto* item = new QTreeWidgetItem(tree);
      FillItem(item, root, checks);
      tree->expandAll();
      // The signals are blocked, so selecting the root does not draw its page; the calls at the
      // end do.
      tree->setCurrentItem(item);
      tree->scrollToItem(item);
    }
  }
  // Restored first, because ShowNodePage returns at once while FLoading is set. If the caller was
  // already loading, nothing is drawn here.
  FLoading = loading;
  if (tree == TreeViewItems) ShowNodePage(TreeViewItems, WebBrowserItems);
  if (tree == TreeViewConstraints) ShowNodePage(TreeViewConstraints, WebBrowserConstraints);
  if (tree == TreeViewAdjustments) ShowNodePage(TreeViewAdjustments, WebBrowserAdjustments);
}

void TFormBidOptimizationScenarioProperties::SyncChecks(QTreeWidgetItem* item) {
  if (!item) return;
  const bool loading = FLoading;
  // Keeps the itemChanged handler out while the walk writes the states; the nodes are already
  // right and must not be toggled.
  FLoading = true;
  const std::function<void(QTreeWidgetItem*)> sync = [&](QTreeWidgetItem* at) {
    if (TScenarioTreeNode* node = NodeOf(at)) at->setCheckState(0, QtState(node->State));
    for (int i = 0; i < at->childCount(); ++i) sync(at->child(i));
  };
  sync(item);
  FLoading = loading;
  ActionNextUpdate();
  ShowNodePage(TreeViewItems, WebBrowserItems);
}

void TFormBidOptimizationScenarioProperties::RebuildItems() { FillTree(TreeViewItems, FScenario.ItemsRoot(), true); }

void TFormBidOptimizationScenarioProperties::ShowNodePage(QTreeWidget* tree, IWebBrowser* browser) {
  if (!browser || FLoading) return;
  TScenarioTreeNode* node = NodeOf(tree->currentItem());
  if (!node) return;
  try {
    // SaveExclusions comes before PageHtml, so the item page is drawn after the current exclusions
    // have been saved.
    if (tree == TreeViewItems) FScenario.SaveExclusions();
    const std::string html = FDisplay->ProcessText(FScenario.PageHtml(node), false);
    ShowHtmlInBrowser(*browser, html, GWebRootFolder + OptimizationViewsFolder, false);
  } catch (const std::exception&) {
    // A page that cannot be drawn leaves the browser as it was; the wizard goes on.
  }
}

void TFormBidOptimizationScenarioProperties::UpdateTreeActions() {
  const TScenarioTreeNode* constraint = NodeOf(TreeViewConstraints->currentItem());
  ActionDeleteConstraint->SetEnabled(constraint && TBidOptimizationScenarioProperties::IsConstraintKind(constraint->Kind));
  const TScenarioTreeNode* adjustment = NodeOf(TreeViewAdjustments->currentItem());
  ActionDeleteAdjustment->SetEnabled(adjustment && adjustment->Kind == 1 && adjustment->Parent);
  // ConstraintTypeOfNode gets null when nothing is selected, so it has to accept that. Edit is on
  // only for types that have an editor, a test that EditConstraintNode repeats.
  ActionEditConstraintProperties->SetEnabled(
      ConstraintEditorBuilt(TBidOptimizationScenarioProperties::ConstraintTypeOfNode(constraint)));
  ActionNewAdjustment->SetEnabled(true);
  ActionEditAdjustmentProperties->SetEnabled(adjustment && adjustment->Kind == 1 && adjustment->Parent);
}

void TFormBidOptimizationScenarioProperties::EditAdjustmentNode(TScenarioTreeNode* node) {
  std::string result;
  // A null node starts the editor with empty text, an existing one with its own XML. If the editor
  // returns false, PutAdjustment has not run yet, so returning here is enough to cancel.
  if (!RunAdjustmentEditor(this, node ? node->Element.Xml() : std::string(), FScenario.Model(), FScenario.Scenario(), result))
    return;
  FScenario.PutAdjustment(node, result);
  // An existing node keeps its tree item, so only the caption is renewed, after PutAdjustment has
  // run, and the selection stays. A new node has no item yet, and the refill that creates it moves
  // the selection to the root.
  if (node) {
    if (QTreeWidgetItem* item = ItemOf(node)) item->setText(0, Q(node->Caption));
    ShowNodePage(TreeViewAdjustments, WebBrowserAdjustments);
  } else {
    FillTree(TreeViewAdjustments, FScenario.AdjustmentsRoot(), false);
  }
  Changed();
}

void TFormBidOptimizationScenarioProperties::EditConstraintNode(TScenarioTreeNode* node, int type) {
  if (!ConstraintEditorBuilt(type)) return;
  // A new constraint needs starting XML, unlike a new adjustment, and gets a fresh GUID; an
  // existing one is edited from its own text.
  const std::string text = node ? node->Element.Xml() : NewConstraintXml(type, NewGuidString());
  std::string result;
  if (!RunConstraintEditor(type, this, text, FScenario.Model(), FScenario.Scenario(), result)) return;
  FScenario.PutConstraint(node, result);
  if (node) {
    if (QTreeWidgetItem* item = ItemOf(node)) item->setText(0, Q(node->Caption));
    ShowNodePage(TreeViewConstraints, WebBrowserConstraints);
  } else {
    FillTree(TreeViewConstraints, FScenario.ConstraintsRoot(), false);
  }
  // Reached only when the editor returned true, so a cancelled edit does not mark the scenario as
  // modified.
  Changed();
}
