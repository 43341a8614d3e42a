/*
 * Lets the user maintain the custom fields and formulas of a project, in a list dialog with an
 * HTML preview and an editor for a single formula. The list dialog hands an element's XML to an
 * editor, and only an accepted result is put back into its model and the lists rebuilt. In the
 * formula editor, signals write to FModel and the Show methods redraw from it, with FLoading
 * breaking the loop between them. List rows and tree items carry no link to the model: they are
 * matched by position, so widgets and model must be kept in the same order.
 */
#include "client/projects/ui/UnitFormFormulaWexels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/projects/UnitWexelFormulaFields.h"
#include "client/projects/ui/UnitFormFormulaWexelFieldProperties.h"
#include "client/projects/ui/UnitWexelDialogParts.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// One factory shared by all the forms, created on first use. The TFormFormulaWexels constructor
// reads it when embedding its two browsers, so it has to be set before that form is built.
TFrameBrowserFactory& WexelsBrowserFactory() {
  static TFrameBrowserFactory factory;
  return factory;
}

}  // namespace

void SetFormulaWexelsBrowserFactory(TFrameBrowserFactory factory) { WexelsBrowserFactory() = std::move(factory); }

// The root folder is joined without a separator, so it has to end with one; the same goes for
// FormulaWexelsBaseFolder.
std::string FormulaWexelsStylesheetPath() { return GXslRootFolder + "wizards/formulawexels.xsl"; }

std::string FormulaWexelsBaseFolder() { return GWebRootFolder + "wizards/"; }

// Transforms the given node into the preview's HTML. The project goes in as a stylesheet
// parameter, because the node itself holds only what is to be previewed.
std::string BuildFormulaWexelsPreview(const TXMLNode& node, const TXMLNode& project) {
  TXSLProcessor processor = GetStylesheet(FormulaWexelsStylesheetPath()).CreateProcessor();
  processor.AddParameter("GEvent", TXSLValue(project));
  const TXMLNode roles = GQuarnelPermissions ? GQuarnelPermissions->GetRoles() : TXMLNode();
  // Without a permissions object or roles the parameter is not passed at all, which leaves the
  // stylesheet with its own default for it.
  if (roles) processor.AddParameter("GPermissionsXML", TXSLValue(roles));
  return processor.Transform(node);
}

// ---- TFormFormulaWexelProperties ----------------------------------------------------------------

TFormFormulaWexelProperties::TFormFormulaWexelProperties(QWidget* owner) : TQuarnelForm(owner) {
  // The widgets are created and filled first and the signals connected last, so that setting up
  // the combo box does not write a level to the model. The wizard button row comes before the
  // check actions, which are created on ActionList.
  SetName("FormFormulaWexelProperties");
  SetCaption("Formula Wexel Properties");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  layout->addWidget(PageControl, 1);

  auto* properties = new QWidget(PageControl);
  properties->setObjectName("TabSheetProperties");
  auto* grid = new QGridLayout(properties);
  EditFormulaName = new QLineEdit(properties);
  EditFormulaName->setObjectName("EditFormulaName");
  EditFormulaName->setMaxLength(255);
  ComboBoxFormulaType = new QComboBox(properties);
  ComboBoxFormulaType->setObjectName("ComboBoxFormulaType");
  // The index of the entry is the level exchanged with the model, 0 for lots and 1 for items, so
  // the order is fixed.
  ComboBoxFormulaType->addItems({"Lots", "Items  (for ItemBid lots only)"});
  MemoDescription = new QPlainTextEdit(properties);
  MemoDescription->setObjectName("MemoDescription");
  MemoDescription->setFixedHeight(56);
  EditFormula = new QLineEdit(properties);
  EditFormula->setObjectName("EditFormula");
  EditFormula->setMaxLength(3000);
  ButtonInsertField = new QToolButton(properties);
  ButtonInsertField->setText("&Insert Field");
  ButtonInsertField->setPopupMode(QToolButton::InstantPopup);
  MenuInsertField = new QMenu(ButtonInsertField);
  ButtonInsertField->setMenu(MenuInsertField);
  LabelFormulaError = new QLabel(properties);
  LabelFormulaError->setObjectName("LabelFormulaError");
  LabelFormulaError->setWordWrap(true);
  GridFormulaTest = new QTableWidget(properties);
  GridFormulaTest->setObjectName("GridFormulaTest");
  GridFormulaTest->setColumnCount(2);
  GridFormulaTest->horizontalHeader()->hide();
  GridFormulaTest->verticalHeader()->hide();
  GridFormulaTest->horizontalHeader()->setStretchLastSection(true);
  GridFormulaTest->setColumnWidth(0, 160);
  GridFormulaTest->setItemDelegate(NewNumberCellDelegate(GridFormulaTest));

  const auto label = [properties](const char* caption, QWidget* buddy) {
    auto* l = new QLabel(caption, properties);
    l->setBuddy(buddy);
    return l;
  };
  grid->addWidget(label("Formula &Name:", EditFormulaName), 0, 0);
  grid->addWidget(EditFormulaName, 0, 1, 1, 2);
  LabelFormulaType = label("&Applies To:", ComboBoxFormulaType);
  grid->addWidget(LabelFormulaType, 1, 0);
  grid->addWidget(ComboBoxFormulaType, 1, 1, 1, 2);
  grid->addWidget(label("&Description:", MemoDescription), 2, 0, Qt::AlignTop);
  grid->addWidget(MemoDescription, 2, 1, 1, 2);
  grid->addWidget(label("&Formula:", EditFormula), 3, 0);
  grid->addWidget(EditFormula, 3, 1);
  grid->addWidget(ButtonInsertField, 3, 2);
  grid->addWidget(LabelFormulaError, 4, 1, 1, 2);
  auto* examples = new QLabel("Examples:", properties);
  grid->addWidget(examples, 5, 0, Qt::AlignTop);
  auto* exampleBox = new QVBoxLayout();
  // Read-only edits rather than labels, so that an example can be selected and copied into the
  // formula.
  for (const char* example : {"%BidAmount% * 1.05", "(%BidAmount% + 1000) * 1.05", "%BidAmount% * %CustomDiscountField%"}) {
    auto* line = new QLineEdit(example, properties);
    line->setReadOnly(true);
    exampleBox->addWidget(line);
  }
  grid->addLayout(exampleBox, 5, 1, 1, 2);
  grid->addWidget(label("&Test Values:", GridFormulaTest), 6, 0, Qt::AlignTop);
  grid->addWidget(GridFormulaTest, 6, 1, 1, 2);
  grid->setRowStretch(6, 1);
  PageControl->addWidget(properties);

  const TWexelPage apply =
      AddWexelPage(PageControl, "TabSheetApplyTo", "Apply the Formula to Bidders and Lots / Items",
                   "Select the bidder(s) and lots / items to which this formula will apply.  Their bids will be "
                   "adjusted accordingly.");
  ToolBarApply = apply.ToolBar;
  auto* split = new QSplitter(apply.Sheet);
  ListViewBidders = new QTreeWidget(split);
  ListViewBidders->setObjectName("ListViewBidders");
  ListViewBidders->setHeaderHidden(true);
  ListViewBidders->setRootIsDecorated(false);
  ListViewBidders->setSelectionMode(QAbstractItemView::ExtendedSelection);
  TreeViewLots = new QTreeWidget(split);
  TreeViewLots->setObjectName("TreeViewLots");
  TreeViewLots->setHeaderHidden(true);
  // A scroll area receives its mouse events on the viewport, so a filter on the tree widget itself
  // would not see the presses that eventFilter looks for.
  TreeViewLots->viewport()->installEventFilter(this);
  apply.Layout->addWidget(split, 1);

  TakeWizardButtonRow(*this, CreateWizardButtonRow(this, layout, FormulaWexelsHelpContext,
                                             {[this] { ActionBackExecute(); }, [this] { ActionBackUpdate(); },
                                              [this] { ActionNextExecute(); }, [this] { ActionNextUpdate(); },
                                              [this] { ActionHelpExecute(); }}));

  auto* selectButton = new QToolButton(ToolBarApply);
  selectButton->setText("Select &Bidders");
  selectButton->setPopupMode(QToolButton::InstantPopup);
  auto* selectMenu = new QMenu(selectButton);
  connect(selectMenu->addAction("Select &All"), &QAction::triggered, this, [this] {
    // The model's selection is changed first and both views are redrawn from it: the list for its
    // highlighting, the tree because its states depend on which bidders are selected.
    FModel.SelectAllBidders(true);
    ShowBidders();
    ShowTree();
  });
  connect(selectMenu->addAction("Select &None"), &QAction::triggered, this, [this] {
    FModel.SelectAllBidders(false);
    ShowBidders();
    ShowTree();
  });
  selectButton->setMenu(selectMenu);
  ToolBarApply->addWidget(selectButton);
  auto* checkButton = new QToolButton(ToolBarApply);
  checkButton->setText("Check Lots / Items");
  checkButton->setPopupMode(QToolButton::InstantPopup);
  auto* checkMenu = new QMenu(checkButton);
  ActionCheckAll = new TAction(ActionList, "ActionCheckAll", "Check &All");
  // CheckAll can throw after some nodes have already been changed. The icons are redrawn in that
  // case too, so that they match the model, and the exception then goes on to be reported.
  ActionCheckAll->OnExecute = [this](TAction*) {
    try {
      FModel.CheckAll();
    } catch (...) {
      ShowStates();
      throw;
    }
    ShowStates();
  };
  ActionCheckNone = new TAction(ActionList, "ActionCheckNone", "Check &None");
  ActionCheckNone->OnExecute = [this](TAction*) {
    FModel.CheckNone();
    ShowStates();
  };
  for (TAction* action : {ActionCheckAll, ActionCheckNone}) {
    // Checks apply to the selected bidders, so with none selected there is nothing to check or
    // clear.
    action->OnUpdate = [this](TAction* a) { a->SetEnabled(FModel.AnyBidderSelected()); };
    checkMenu->addAction(action);
  }
  checkButton->setMenu(checkMenu);
  ToolBarApply->addWidget(checkButton);
  ToolBarApply->addWidget(new QLabel(" Filter Lots and Items:", ToolBarApply));
  EditFilter = new QLineEdit(ToolBarApply);
  EditFilter->setObjectName("EditFilter");
  ToolBarApply->addWidget(EditFilter);
  // The filter is applied on Return, not on each key. It replaces the model's nodes, so the tree
  // has to be rebuilt with ShowTree; ShowStates would only repaint the old items.
  connect(EditFilter, &QLineEdit::returnPressed, this, [this] {
    FModel.FillTree(EditFilter->text().toStdString());
    ShowTree();
  });

  connect(EditFormulaName, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (!FLoading) FModel.SetName(text.toStdString());
    ActionList->UpdateActions();
  });
  // The level affects which fields can be inserted and how the formula is judged, so the menu, the
  // check and the test result are all refreshed after the model has taken it.
  connect(ComboBoxFormulaType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (FLoading) return;
    FModel.SetLevel(index);
    ShowInsertFieldMenu();
    ShowCheck();
    ShowTestResult();
  });
  connect(MemoDescription, &QPlainTextEdit::textChanged, this, [this] {
    if (!FLoading) FModel.SetDescription(MemoDescription->toPlainText().toStdString());
  });
  // Also fires for the text that InsertField puts in, so an inserted field is checked and
  // calculated just like typed text.
  connect(EditFormula, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (FLoading) return;
    FModel.SetFormulaText(text.toStdString());
    ShowCheck();
    ShowTestResult();
  });
  connect(GridFormulaTest, &QTableWidget::cellChanged, this, [this](int row, int column) {
    // Only the value column of the test rows is input. With three test rows, table rows 0 to 2 are
    // accepted, while row 3 holds the result and has no counterpart in TestRows.
    if (FLoading || column != 1 || row >= static_cast<int>(FModel.TestRows().size())) return;
    FModel.SetTestValue(row, GridFormulaTest->item(row, 1)->text().toStdString());
    ShowTestResult();
  });
  connect(ListViewBidders, &QTreeWidget::itemSelectionChanged, this, [this] {
    if (FLoading) return;
    // Writes the state of every bidder, not just the ones that changed, relying on list row i
    // being bidder i of the model.
    for (int i = 0; i < ListViewBidders->topLevelItemCount(); ++i)
      FModel.SelectBidder(i, ListViewBidders->topLevelItem(i)->isSelected());
    ShowStates();
    ActionList->UpdateActions();
  });
  resize(620, 560);
}

// Fills the editors with their signals muted, so the menu, check, test grid, bidders and tree have
// to be brought up to date by hand afterwards. Changed is cleared once the editors are filled and
// before ShowPage updates the actions, which leaves Finish disabled until the user edits
// something.
void TFormFormulaWexelProperties::LoadFormula(const std::string& formulaXml, const TXMLNode& formulas,
                                              const TXMLNode& project, std::vector<TXMLNode> bidders) {
  FLoading = true;
  FModel.Load(formulaXml, formulas, project, std::move(bidders));
  EditFormulaName->setText(Q(FModel.Name()));
  ComboBoxFormulaType->setCurrentIndex(FModel.Level());
  // Where the model fixes the level, the choice is greyed together with its label but still shows
  // the level in force.
  ComboBoxFormulaType->setEnabled(!FModel.LevelFixed());
  LabelFormulaType->setEnabled(!FModel.LevelFixed());
  MemoDescription->setPlainText(Q(FModel.Description()));
  EditFormula->setText(Q(FModel.FormulaText()));
  FLoading = false;
  FModel.SetChanged(false);
  ShowInsertFieldMenu();
  ShowCheck();
  ShowTestGrid();
  ShowBidders();
  ShowTree();
  ShowPage(0);
}

bool TFormFormulaWexelProperties::Execute(const std::string& formulaXml, const TXMLNode& formulas,
                                          const TXMLNode& project) {
  // The caller reads the edited formula after a true result; on Cancel nothing has been written to
  // the formulas passed in.
  LoadFormula(formulaXml, formulas, project, WexelBidders(project));
  return ShowModal() == mrOk;
}

int TFormFormulaWexelProperties::PageIndex() const { return PageControl->currentIndex(); }

void TFormFormulaWexelProperties::ShowPage(int index) {
  PageControl->setCurrentIndex(index);
  ActionList->UpdateActions();
}

void TFormFormulaWexelProperties::ShowInsertFieldMenu() {
  MenuInsertField->clear();
  // The name is captured by value because the action is triggered long after the loop variable has
  // gone.
  for (const std::string& name : FModel.InsertFieldNames())
    connect(MenuInsertField->addAction(Q(name)), &QAction::triggered, this, [this, name] { InsertField(name); });
}

// Inserts at the cursor, replacing any selected text. The edit's textChanged signal then updates
// the model, the check and the test result, so none of that is repeated here. The focus goes back
// to the formula so that typing can continue.
void TFormFormulaWexelProperties::InsertField(const std::string& name) {
  EditFormula->insert(Q(TFormulaWexelProperties::VariableToken(name)));
  EditFormula->setFocus();
}

// Shows the model's last check as a message and as the background of the edit, green for valid and
// red otherwise. It reads a stored result, so the model must have the new text or level before
// this is called.
void TFormFormulaWexelProperties::ShowCheck() {
  const TFormulaCheck& check = FModel.Check();
  LabelFormulaError->setText(Q(check.Error));
  QPalette palette = EditFormula->palette();
  palette.setColor(QPalette::Base, check.Valid ? QColor(204, 255, 204) : QColor(255, 204, 204));
  EditFormula->setPalette(palette);
}

// Lays out one row for each test value and a last one for the adjusted value: two test values give
// three rows, with the result in row 2. Names and the result caption are enabled but not editable.
void TFormFormulaWexelProperties::ShowTestGrid() {
  FLoading = true;
  const auto& rows = FModel.TestRows();
  GridFormulaTest->setRowCount(static_cast<int>(rows.size()) + 1);
  for (size_t i = 0; i < rows.size(); ++i) {
    auto* name = new QTableWidgetItem(Q(rows[i].Name));
    name->setFlags(Qt::ItemIsEnabled);
    GridFormulaTest->setItem(static_cast<int>(i), 0, name);
    GridFormulaTest->setItem(static_cast<int>(i), 1, new QTableWidgetItem(Q(rows[i].Value)));
  }
  auto* caption = new QTableWidgetItem(Q(::Translate(FormulaWexelPropertiesTextNamespace, SCCaptionAdjustedValue)));
  QFont bold = caption->font();
  bold.setBold(true);
  caption->setFont(bold);
  caption->setFlags(Qt::ItemIsEnabled);
  GridFormulaTest->setItem(static_cast<int>(rows.size()), 0, caption);
  // FLoading is a plain flag, not a counter, and ShowTestResult clears it on its way out. It is
  // therefore called after this block and not inside it, where it would end the muting early.
  FLoading = false;
  ShowTestResult();
}

// Replaces the result cell in the row after the last test value, which ShowTestGrid must have
// created. The table owns its items and deletes the previous one in setItem.
void TFormFormulaWexelProperties::ShowTestResult() {
  FLoading = true;
  auto* result = new QTableWidgetItem(Q(FModel.TestResult()));
  QFont bold = result->font();
  bold.setBold(true);
  result->setFont(bold);
  result->setFlags(Qt::ItemIsEnabled);
  result->setToolTip(Q(FModel.TestResult()));
  GridFormulaTest->setItem(static_cast<int>(FModel.TestRows().size()), 1, result);
  FLoading = false;
}

// Rebuilds the list in the model's order, which the selection handler and ShowStates rely on.
// FLoading keeps the selection changes made here from being written back to the model.
void TFormFormulaWexelProperties::ShowBidders() {
  FLoading = true;
  ListViewBidders->clear();
  for (const TFormulaBidderRow& row : FModel.Bidders()) {
    auto* item = new QTreeWidgetItem(ListViewBidders, {Q(row.Caption)});
    // Only state 4 has an icon of its own in this list; every other state is drawn with icon 0.
    item->setIcon(0, WexelStateIcon(row.State == 4 ? 4 : 0));
    item->setSelected(row.Selected);
  }
  FLoading = false;
}

// Builds the tree in a single pass, with items[i] being the widget item of model node i. A parent
// must therefore come before its children: with Parent values -1, 0, 0 the first node becomes a
// top-level item and the other two its children.
void TFormFormulaWexelProperties::ShowTree() {
  TreeViewLots->clear();
  std::vector<QTreeWidgetItem*> items;
  for (const TFormulaTreeNode& node : FModel.Tree()) {
    QTreeWidgetItem* item = node.Parent < 0 ? new QTreeWidgetItem(TreeViewLots, {Q(node.Caption)})
                                            : new QTreeWidgetItem(items[node.Parent], {Q(node.Caption)});
    // States 2 and 1 are drawn with icons 1 and 0, and any other state with the icon of its own
    // number, so 3 gives icon 3. ShowStates repeats this mapping and has to be kept in step.
    item->setIcon(0, WexelStateIcon(node.State == 2 ? 1 : node.State == 1 ? 0 : node.State));
    items.push_back(item);
  }
  TreeViewLots->expandAll();
}

// Repaints only the icons, so the selection, the scroll position and collapsed branches survive,
// unlike with ShowTree. The iterator visits a parent, then its children, then the next parent, so
// the model's nodes must be in that order too. For a lot, its item and a second lot that means
// positions 0, 1 and 2; with the item listed last, it and the second lot would get each other's
// icons.
void TFormFormulaWexelProperties::ShowStates() {
  QTreeWidgetItemIterator it(TreeViewLots);
  for (const TFormulaTreeNode& node : FModel.Tree()) {
    if (!*it) break;
    (*it)->setIcon(0, WexelStateIcon(node.State == 2 ? 1 : node.State == 1 ? 0 : node.State));
    ++it;
  }
  // Both bounds are tested because the list and the model's bidders are separate sequences that
  // are matched only by index.
  for (int i = 0; i < ListViewBidders->topLevelItemCount() && i < static_cast<int>(FModel.Bidders().size()); ++i)
    ListViewBidders->topLevelItem(i)->setIcon(0, WexelStateIcon(FModel.Bidders()[i].State == 4 ? 4 : 0));
}

// Takes the node's index in the model's tree. A press that throws may already have changed some
// states, so the icons are redrawn before the exception is passed on.
void TFormFormulaWexelProperties::PressTreeNode(int node) {
  try {
    FModel.PressNode(node);
  } catch (...) {
    ShowStates();
    throw;
  }
  ShowStates();
  ActionList->UpdateActions();
}

// Turns a press on a tree item's icon into a state change. The event still goes to the base class
// afterwards, so the tree handles the click as usual.
bool TFormFormulaWexelProperties::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeViewLots->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (QTreeWidgetItem* item = TreeViewLots->itemAt(pos)) {
      const QRect rect = TreeViewLots->visualItemRect(item);
      // The item's rectangle starts after its indentation, and 8 pixels are allowed beyond the
      // icon. With the rectangle at 20 and an icon 16 wide, a press at 43 counts and one at 44 is
      // left to the tree as an ordinary click on the text.
      if (pos.x() < rect.left() + TreeViewLots->iconSize().width() + 8) {
        int index = 0;
        // Counts the items ahead of the pressed one in the iterator's order, the same numbering
        // that ShowStates uses to match items with model nodes.
        for (QTreeWidgetItemIterator it(TreeViewLots); *it && *it != item; ++it) ++index;
        // PressTreeNode rethrows what the model raises, and Qt does not support exceptions passing
        // through its event handling, hence the wrapper.
        SafeCall(this, [&] { PressTreeNode(index); });
      }
    }
  }
  return TQuarnelForm::eventFilter(watched, event);
}

// Nothing is stored on the way back: selections and checks went into the model as they were made.
void TFormFormulaWexelProperties::ActionBackExecute() { ShowPage(0); }

void TFormFormulaWexelProperties::ActionBackUpdate() { ActionBack->SetEnabled(PageIndex() > 0); }

// Finish only closes the dialog, since the model is already up to date. Next checks the first
// page, asks about the warning if it applies, and then refills the second page, as the level may
// have changed since it was last shown.
void TFormFormulaWexelProperties::ActionNextExecute() {
  if (PageIndex() == 1) {
    SetModalResult(mrOk);
    return;
  }
  // Its result is not used, so it can hold the user on this page only by throwing.
  FModel.CheckFirstPage();
  // The prompt appears only when the model asks for it, and anything but OK stays on the first
  // page with the second one untouched.
  if (FModel.NeedsRankOnlyWarning() &&
      MessageDlg(::Translate(FormulaWexelPropertiesTextNamespace, SWarningRankOnly), TMsgDlgType::mtWarning,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  // The model's bidders and nodes must be filled before the two Show calls, which only draw what
  // it holds. The filter text is passed again so that the tree agrees with what the filter box
  // shows.
  FModel.FillBidders();
  FModel.FillTree(EditFilter->text().toStdString());
  ShowBidders();
  ShowTree();
  ShowPage(1);
}

void TFormFormulaWexelProperties::ActionNextUpdate() {
  const bool last = PageIndex() == 1;
  ActionNext->SetCaption(::Translate(FormulaWexelPropertiesTextNamespace, last ? SCCaptionFinish : SCCaptionNext));
  // Finish needs a change in the model; Next is not held back here, because ActionNextExecute does
  // the checking.
  ActionNext->SetEnabled(!last || FModel.Changed());
}

void TFormFormulaWexelProperties::ActionHelpExecute() { ShowFormHelp(FormulaWexelsHelpContext); }

// ---- TFormFormulaWexels -------------------------------------------------------------------------

TFormFormulaWexels::TFormFormulaWexels(QWidget* owner) : TQuarnelForm(owner) {
  // The order of construction matters: the button row comes before the actions, which are created
  // on ActionList, the actions before the pages that put them on their toolbars, and the pages
  // before the browsers, which need the panels.
  SetName("FormFormulaWexels");
  SetCaption("Formula Wexels");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  PageControl = new QStackedWidget(this);
  layout->addWidget(PageControl, 1);
  TakeWizardButtonRow(*this, CreateWizardButtonRow(this, layout, FormulaWexelsHelpContext,
                                             {[this] { ActionBackExecute(); }, [this] { ActionBackUpdate(); },
                                              [this] { ActionNextExecute(); }, [this] { ActionNextUpdate(); },
                                              [this] { ActionHelpExecute(); }}));

  // Builds one page with a toolbar, a list and a browser panel beside it. The list and panel are
  // passed as references to the form's pointers, which are assigned here, so those members are not
  // usable before their page has been built.
  const auto page = [this](const char* name, const char* title, const char* text, QListWidget*& list,
                           QWidget*& browserPanel, std::initializer_list<TAction*> actions) {
    const TWexelPage sheet = AddWexelPage(PageControl, name, title, text);
    for (TAction* action : actions) sheet.ToolBar->addAction(action);
    auto* split = new QSplitter(sheet.Sheet);
    list = new QListWidget(split);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    browserPanel = new QWidget(split);
    split->setStretchFactor(1, 2);
    sheet.Layout->addWidget(split, 1);
    // Captures only the form: the parameter references are gone by the time the signal fires, and
    // ShowPreview finds the right list from the current page.
    connect(list, &QListWidget::itemSelectionChanged, this, [this] {
      ShowPreview();
      ActionList->UpdateActions();
    });
  };
  const auto action = [this](const char* name, const char* caption, void (TFormFormulaWexels::*execute)()) {
    auto* a = new TAction(ActionList, name, caption);
    a->OnExecute = [this, execute](TAction*) { (this->*execute)(); };
    return a;
  };
  ActionNewCustomField = action("ActionNewCustomField", "&New Custom Field...", &TFormFormulaWexels::ActionNewCustomFieldExecute);
  ActionEditCustomField = action("ActionEditCustomField", "&Edit Properties...", &TFormFormulaWexels::ActionEditCustomFieldExecute);
  ActionDeleteCustomField = action("ActionDeleteCustomField", "&Delete Field", &TFormFormulaWexels::ActionDeleteCustomFieldExecute);
  ActionNewFormula = action("ActionNewFormula", "&New Formula...", &TFormFormulaWexels::ActionNewFormulaExecute);
  ActionEditFormula = action("ActionEditFormula", "&Edit Properties...", &TFormFormulaWexels::ActionEditFormulaExecute);
  ActionDeleteFormula = action("ActionDeleteFormula", "&Delete Formula", &TFormFormulaWexels::ActionDeleteFormulaExecute);
  page("TabSheetCustomFields", "Custom Fields",
       "Define custom fields that can be used as variables in the formulas.  These can be different values for each "
       "bidder on each lot or item.",
       ListViewFields, PanelFieldsBrowser, {ActionNewCustomField, ActionEditCustomField, ActionDeleteCustomField});
  page("TabSheetFormulas", "Formulas",
       "Create formulas that will be used to adjust a bidder's bid(s).  Specify the formula and to which bidders, "
       "lots, and items it will be applied.",
       ListViewFormulas, PanelFormulasBrowser, {ActionNewFormula, ActionEditFormula, ActionDeleteFormula});
  ListViewFields->setObjectName("ListViewFields");
  ListViewFormulas->setObjectName("ListViewFormulas");
  // An editor handles one element at a time, so Edit needs exactly one selected row, while Delete
  // accepts several.
  ActionEditCustomField->OnUpdate = [this](TAction* a) { a->SetEnabled(ListViewFields->selectedItems().size() == 1); };
  ActionDeleteCustomField->OnUpdate = [this](TAction* a) { a->SetEnabled(!ListViewFields->selectedItems().isEmpty()); };
  ActionEditFormula->OnUpdate = [this](TAction* a) { a->SetEnabled(ListViewFormulas->selectedItems().size() == 1); };
  ActionDeleteFormula->OnUpdate = [this](TAction* a) { a->SetEnabled(!ListViewFormulas->selectedItems().isEmpty()); };
  // A double click runs the same action as the toolbar button. It is wrapped because an error from
  // the editor or the model must not leave through Qt's signal delivery.
  connect(ListViewFields, &QListWidget::itemDoubleClicked, this,
          [this] { SafeCall(this, [&] { ActionEditCustomField->Execute(); }); });
  connect(ListViewFormulas, &QListWidget::itemDoubleClicked, this,
          [this] { SafeCall(this, [&] { ActionEditFormula->Execute(); }); });
  FieldsBrowser = EmbedFrameBrowser(PanelFieldsBrowser, WexelsBrowserFactory(), FOwnedFieldsBrowser);
  FormulasBrowser = EmbedFrameBrowser(PanelFormulasBrowser, WexelsBrowserFactory(), FOwnedFormulasBrowser);
  resize(640, 460);
}

TFormFormulaWexels::~TFormFormulaWexels() = default;

// Changed is cleared last, so the actions have to be updated once more: the update made inside
// ShowPage may have seen the flag still set.
void TFormFormulaWexels::LoadFormulas(const std::string& formulasXml, const TXMLNode& project) {
  FModel.Load(formulasXml, project);
  ShowLists();
  ShowPage(0);
  FModel.SetChanged(false);
  ActionList->UpdateActions();
}

bool TFormFormulaWexels::Execute(const std::string& formulasXml, const TXMLNode& project) {
  LoadFormulas(formulasXml, project);
  return ShowModal() == mrOk;
}

int TFormFormulaWexels::PageIndex() const { return PageControl->currentIndex(); }

void TFormFormulaWexels::ShowPage(int index) {
  PageControl->setCurrentIndex(index);
  ShowPreview();
  ActionList->UpdateActions();
}

// Refills each list together with its vector of nodes, so that row i always stands for nodes[i],
// which is what Selected depends on. Rebuilding drops the user's selection.
void TFormFormulaWexels::ShowLists() {
  const auto fill = [](QListWidget* list, std::vector<TXMLNode>& nodes, std::vector<TXMLNode> source) {
    // Keeps the clearing from triggering a preview while the list and its nodes disagree; one
    // preview is drawn at the end instead.
    QSignalBlocker block(list);
    list->clear();
    nodes = std::move(source);
    for (const TXMLNode& node : nodes) list->addItem(Q(GetAttribute(node, "name")));
  };
  fill(ListViewFields, FFieldNodes, FModel.Fields());
  fill(ListViewFormulas, FFormulaNodes, FModel.Formulas());
  ShowPreview();
}

// Translates selected rows into nodes by their index, in list order. Any list other than
// ListViewFields is taken to be the formulas, so a third list would need its own case here.
std::vector<TXMLNode> TFormFormulaWexels::Selected(QListWidget* list) const {
  const std::vector<TXMLNode>& nodes = list == ListViewFields ? FFieldNodes : FFormulaNodes;
  std::vector<TXMLNode> selected;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected() && i < static_cast<int>(nodes.size())) selected.push_back(nodes[i]);
  return selected;
}

void TFormFormulaWexels::ShowPreview() {
  const bool formulas = PageIndex() == 1;
  IWebBrowser* browser = formulas ? FormulasBrowser : FieldsBrowser;
  // The preview can be asked for before there is anything to show, or without a browser; in both
  // cases nothing is drawn.
  if (!browser || !FModel.Root()) return;
  // The preview is redrawn on every selection change, so an error in the stylesheet is dealt with
  // here and does not break off the caller, such as ShowLists after an edit.
  SafeCall(this, [&] {
    const TXMLNode node = FModel.PreviewNode(formulas, Selected(formulas ? ListViewFormulas : ListViewFields));
    ShowHtmlInBrowser(*browser, BuildFormulaWexelsPreview(node, FModel.Project()), FormulaWexelsBaseFolder(), false);
  });
}

// An empty node stands for a new field: the editor then starts from empty text, and PutField
// receives the same empty node in place of one to replace. On Cancel the model is left as it was.
void TFormFormulaWexels::EditField(const TXMLNode& old) {
  TFormFormulaWexelFieldProperties editor(this);
  if (!editor.Execute(old ? old.Xml() : std::string(), FModel.Project())) return;
  FModel.PutField(old, editor.GetFieldXML());
  // The stored nodes must be fetched again after the model has changed, since FFieldNodes still
  // reflects the list before the edit.
  ShowLists();
  ActionList->UpdateActions();
}

// Works like EditField, but the editor is also given the root of all the formulas, which it loads
// along with the formula being edited.
void TFormFormulaWexels::EditFormula(const TXMLNode& old) {
  TFormFormulaWexelProperties editor(this);
  if (!editor.Execute(old ? old.Xml() : std::string(), FModel.Root(), FModel.Project())) return;
  FModel.PutFormula(old, editor.GetFormulaXML());
  ShowLists();
  ActionList->UpdateActions();
}

// The nodes are collected once, before the prompt, so what is deleted is what was selected when
// the command was given. With nothing selected there is no prompt.
void TFormFormulaWexels::DeleteSelected(QListWidget* list, const char* prompt) {
  const std::vector<TXMLNode> selected = Selected(list);
  if (selected.empty()) return;
  if (MessageDlg(::Translate(FormulaWexelsTextNamespace, prompt), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FModel.DeleteElements(selected);
  ShowLists();
  ActionList->UpdateActions();
}

void TFormFormulaWexels::ActionNewCustomFieldExecute() { EditField({}); }

void TFormFormulaWexels::ActionEditCustomFieldExecute() {
  const std::vector<TXMLNode> selected = Selected(ListViewFields);
  // Tests the count itself and does not rely on the action being disabled, because front() on an
  // empty vector is undefined.
  if (selected.size() == 1) EditField(selected.front());
}

void TFormFormulaWexels::ActionDeleteCustomFieldExecute() { DeleteSelected(ListViewFields, SPromptDeleteCustomField); }

void TFormFormulaWexels::ActionNewFormulaExecute() { EditFormula({}); }

void TFormFormulaWexels::ActionEditFormulaExecute() {
  const std::vector<TXMLNode> selected = Selected(ListViewFormulas);
  if (selected.size() == 1) EditFormula(selected.front());
}

void TFormFormulaWexels::ActionDeleteFormulaExecute() { DeleteSelected(ListViewFormulas, SPromptDeleteFormula); }

void TFormFormulaWexels::ActionBackExecute() {
  if (PageIndex() > 0) ShowPage(PageIndex() - 1);
}

void TFormFormulaWexels::ActionBackUpdate() { ActionBack->SetEnabled(PageIndex() > 0); }

void TFormFormulaWexels::ActionNextExecute() {
  if (PageIndex() == 1) {
    // There is nothing to store here: each accepted edit or deletion has already been made in
    // FModel.
    SetModalResult(mrOk);
    return;
  }
  ShowPage(1);
}

void TFormFormulaWexels::ActionNextUpdate() {
  const bool last = PageIndex() == 1;
  ActionNext->SetCaption(::Translate(FormulaWexelsTextNamespace, last ? SCCaptionFinish : SCCaptionNext));
  // Finish becomes available only after a field or formula has been changed; moving on to the
  // second page is always allowed.
  ActionNext->SetEnabled(!last || FModel.Changed());
}

void TFormFormulaWexels::ActionHelpExecute() { ShowFormHelp(FormulaWexelsHelpContext); }
