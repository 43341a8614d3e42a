/*
 * Leads the author through the clauses that need a variation picked, with one tree node and one
 * HTML page for each. Open copies the caller's selection into FSelection, fills the tree, shows
 * the first page and sets the buttons. Next, Back and a click in the tree all change the tree's
 * current item, and SelectionChanged does the rest: it stores the old page's answer in the copy,
 * then shows the new page. FFilling mutes that handler while code moves the current item itself.
 * The installed callback hands the choices back only after Finish has found the copy complete.
 */
#include "client/contractdocs/ui/UnitFormQVContractDocumentClauseSelection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/ui/UnitContractClauseWindowParts.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int WizardSelectionRole = Qt::UserRole;
// Keeps the state number beside the icon drawn from it, because StateImage could not read a number
// back out of a QIcon.
constexpr int WizardStateRole = Qt::UserRole + 1;

// A node carries the address of its clause as a plain integer and does not own it. The address is
// good only while FSelection keeps that clause, so the tree has to be refilled whenever the copy
// is assigned anew. A missing node gives nullptr.
TContractClauseVariationSelection* WizardNodeSelection(const QTreeWidgetItem* node) {
  return node ? reinterpret_cast<TContractClauseVariationSelection*>(node->data(0, WizardSelectionRole).value<quintptr>())
              : nullptr;
}

}  // namespace

TFormQVContractDocumentClauseSelection::TFormQVContractDocumentClauseSelection(QWidget* owner,
                                                                             TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner), FBrowserFactory(std::move(browserFactory)) {
  SetName("FormQVContractDocumentClauseSelection");
  SetCaption("Clause Selection");
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  AddClauseWindowHeader(this, layout, "Clause Variation Selection",
                        "This contract template requires some additional information before the document can be "
                        "generated.  Please complete the list of options available for this contract.");
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* treePanel = new QWidget(splitter);
  auto* treeLayout = new QVBoxLayout(treePanel);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->setSpacing(0);
  auto* caption = new QLabel("Clauses and Variations", treePanel);
  caption->setContentsMargins(4, 3, 4, 3);
  treeLayout->addWidget(caption);
  TreeView = new QTreeWidget(treePanel);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setRootIsDecorated(false);
  treeLayout->addWidget(TreeView, 1);
  auto* browserPanel = new QWidget(splitter);
  browserPanel->setObjectName("PanelWebBrowser");
  WebBrowser = EmbedFrameBrowser(browserPanel, FBrowserFactory, FOwnedBrowser);
  WebBrowser->OnContextMenu = [](int, int, bool& handled) { handled = true; };
  splitter->addWidget(treePanel);
  splitter->addWidget(browserPanel);
  // The page column takes the extra width when the window grows; the tree keeps its share of about
  // 280 pixels.
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({280, 620});
  layout->addWidget(splitter, 1);

  auto* buttons = new QHBoxLayout();
  buttons->setContentsMargins(10, 6, 10, 10);
  ButtonBack = new QPushButton("< Back", this);
  ButtonBack->setObjectName("ButtonBack");
  ButtonNext = new QPushButton("Next >", this);
  ButtonNext->setObjectName("ButtonNext");
  ButtonNext->setDefault(true);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonHelp = new QPushButton("Help", this);
  ButtonHelp->setObjectName("ButtonHelp");
  ButtonHelp->setShortcut(QKeySequence(Qt::Key_F1));
  buttons->addStretch(1);
  for (QPushButton* button : {ButtonBack, ButtonNext, ButtonCancel, ButtonHelp}) buttons->addWidget(button);
  layout->addLayout(buttons);
  connect(ButtonNext, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonNextClick(); }); });
  connect(ButtonBack, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ButtonBackClick(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonHelp, &QPushButton::clicked, this, [this] { SafeCall(this, [] { ShowHelpTopic(ClauseSelectionHelpContext); }); });
  // Fires for setCurrentItem calls in code as well as for clicks, which is why Next and Back only
  // need to move the current item.
  connect(TreeView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) { SelectionChanged(current, previous); });
  // Fetched once here and passed to every page by ShowPage; with no server object the fetch is
  // skipped and the pages get the text as it was initialised.
  if (GQuarnelServer) TQVContractClauseUtilities::GetTextStylesCSS(FTextStylesCSS);
  resize(920, 620);
}

// Destroying the tree can still raise a change of current item. With the flag set,
// SelectionChanged returns at once instead of using a browser and a selection that are going away.
TFormQVContractDocumentClauseSelection::~TFormQVContractDocumentClauseSelection() { FFilling = true; }

void TFormQVContractDocumentClauseSelection::Open(TQVContract& contract, TQVContractDocumentTemplate& documentTemplate,
                                                  TContractDocumentVariationSelection& selection,
                                                  TQVSchemaFieldDefinitions* fieldDefinitions) {
  if (!FSelection)
    FSelection = std::make_unique<TContractDocumentVariationSelection>(&contract, &documentTemplate, fieldDefinitions);
  // Has to come before FillTree, whose nodes point at the clauses of this copy.
  FSelection->Assign(selection);
  FillTree();
  ShowPage();
  UpdateButtons();
}

bool TFormQVContractDocumentClauseSelection::Execute(TQVContract& contract, TQVContractDocumentTemplate& documentTemplate,
                                                     TContractDocumentVariationSelection& selection,
                                                     TQVSchemaFieldDefinitions* fieldDefinitions) {
  Open(contract, documentTemplate, selection, fieldDefinitions);
  return ShowModal() == mrOk;
}

// The flag covers clear() and the first setCurrentItem, since both can raise currentItemChanged
// when there is no page to read an answer from. SelectionChanged therefore shows nothing here, and
// Open calls ShowPage and UpdateButtons itself.
void TFormQVContractDocumentClauseSelection::FillTree() {
  FFilling = true;
  TreeView->clear();
  for (TContractClauseVariationSelection* clause : ClausesNeedingChoice(*FSelection)) {
    auto* node = new QTreeWidgetItem(TreeView);
    node->setData(0, WizardSelectionRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(clause)));
    node->setText(0, QString::fromStdString(clause->Clause() ? ClauseCaption(*clause->Clause()) : std::string()));
  }
  if (TreeView->topLevelItemCount() > 0) TreeView->setCurrentItem(TreeView->topLevelItem(0));
  // A node's state depends on whether it is the current one, so the states are worked out only
  // after the first node has been made current.
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) RefreshState(TreeView->topLevelItem(i));
  FFilling = false;
}

void TFormQVContractDocumentClauseSelection::RefreshState(QTreeWidgetItem* node) {
  if (!node) return;
  TContractClauseVariationSelection* selection = WizardNodeSelection(node);
  const int state = selection ? ClauseSelectionStateImage(*selection, node == TreeView->currentItem()) : 3;
  node->setData(0, WizardStateRole, state);
  // The state is used directly as an index, so it must stay within 0 to 3; a new state needs its
  // own entry here. A node without a clause gets 3, the apply icon.
  const QStyle::StandardPixmap icons[] = {QStyle::SP_FileIcon, QStyle::SP_ArrowRight, QStyle::SP_MessageBoxWarning,
                                          QStyle::SP_DialogApplyButton};
  node->setIcon(0, style()->standardIcon(icons[state]));
}

int TFormQVContractDocumentClauseSelection::NodeCount() const { return TreeView->topLevelItemCount(); }

TContractClauseVariationSelection* TFormQVContractDocumentClauseSelection::NodeSelection(int index) const {
  return WizardNodeSelection(TreeView->topLevelItem(index));
}

// An index outside the tree gives 0, which is also a valid state, so check NodeCount first when
// the difference matters.
int TFormQVContractDocumentClauseSelection::StateImage(int index) const {
  QTreeWidgetItem* node = TreeView->topLevelItem(index);
  return node ? node->data(0, WizardStateRole).toInt() : 0;
}

// Renders the current clause through a temporary data object and the style sheet. With no current
// clause it returns early and leaves the old page and FPageHtml in place.
void TFormQVContractDocumentClauseSelection::ShowPage() {
  TContractClauseVariationSelection* selection = WizardNodeSelection(TreeView->currentItem());
  if (!selection || !WebBrowser) return;
  std::unique_ptr<TQVContractClauseVariationSelection> page = TQVContractClauseVariationSelection::Create();
  page->SaveFrom(*selection);
  TQVDataObjectWebBrowserTransformer transformer(SClauseVariationSelectStyleSheet);
  transformer.AddStringParameter("GTextStylesCSS", FTextStylesCSS);
  FPageHtml = transformer.Display(page.get(), *WebBrowser);
}

// Works on the tree's current node, so that node must be the one whose page is on display. A
// refused answer leaves here as an exception.
void TFormQVContractDocumentClauseSelection::ReadChoice() {
  TContractClauseVariationSelection* selection = WizardNodeSelection(TreeView->currentItem());
  if (!selection || !WebBrowser) return;
  // String() turns whatever the page function returns into text, and a script without a result
  // becomes an empty answer; ApplyVariationAnswer decides what either means.
  const std::string answer = WebBrowser->EvaluateScript("String(GetSelectedVariationID())").value_or(std::string());
  ApplyVariationAnswer(*selection, answer);
}

void TFormQVContractDocumentClauseSelection::SelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (FFilling) return;
  // The page still shows the clause that was current: its answer belongs there.
  if (previous) {
    // ReadChoice looks at the current item, so the tree steps back for a moment. Going from the
    // first clause to the third, it returns to the first, stores that answer, then moves to the
    // third; the flag keeps these two moves from calling this handler again.
    FFilling = true;
    TreeView->setCurrentItem(previous);
    try {
      ReadChoice();
    } catch (const std::exception& e) {
      // The author stays on the clause whose answer was refused.
      FFilling = false;
      // The tree is already back on the previous node and its page was never replaced, so the two
      // still match. Returning here skips ShowPage, which would otherwise load the page again and
      // lose what was entered.
      MessageDlg(e.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
      RefreshState(previous);
      RefreshState(current);
      UpdateButtons();
      return;
    }
    TreeView->setCurrentItem(current);
    FFilling = false;
  }
  RefreshState(previous);
  RefreshState(current);
  SafeCall(this, [this] { ShowPage(); });
  UpdateButtons();
}

void TFormQVContractDocumentClauseSelection::UpdateButtons() {
  QTreeWidgetItem* node = TreeView->currentItem();
  const int index = node ? TreeView->indexOfTopLevelItem(node) : -1;
  // With three clauses, index 1 gives 2 < 3 and the button reads Next; index 2 gives 3 < 3, which
  // fails, so it reads Finish. An empty tree also shows Finish.
  const bool hasNext = node && index + 1 < TreeView->topLevelItemCount();
  ButtonNext->setText(QString::fromStdString(TranslatedText(hasNext ? SCaptionNext : SCaptionFinish)));
  ButtonBack->setEnabled(node && index > 0);
}

void TFormQVContractDocumentClauseSelection::ButtonNextClick() {
  QTreeWidgetItem* node = TreeView->currentItem();
  const int index = node ? TreeView->indexOfTopLevelItem(node) : -1;
  if (node && index + 1 < TreeView->topLevelItemCount()) {
    // SelectionChanged reads the answer during this call and may put the tree back if the answer
    // is refused.
    TreeView->setCurrentItem(TreeView->topLevelItem(index + 1));
    return;
  }
  // On the last clause the current item does not change, so SelectionChanged never runs and the
  // answer has to be read here. With an empty tree this does nothing, and IsComplete alone
  // decides.
  ReadChoice();
  RefreshState(node);
  if (!FSelection->IsComplete()) {
    // Every icon is redrawn before raising, so the tree reflects the current choices. The
    // exception leaves before SetModalResult, and the window stays open.
    for (int i = 0; i < TreeView->topLevelItemCount(); ++i) RefreshState(TreeView->topLevelItem(i));
    throw EQuarnelError(TranslatedText(SErrorSelectionRequired));
  }
  SetModalResult(mrOk);
}

void TFormQVContractDocumentClauseSelection::ButtonBackClick() {
  QTreeWidgetItem* node = TreeView->currentItem();
  const int index = node ? TreeView->indexOfTopLevelItem(node) : -1;
  // Moving back stores the page's answer just as Next does, so a refused answer blocks this way
  // too. The first clause and an empty tree (index -1) are ignored.
  if (index > 0) TreeView->setCurrentItem(TreeView->topLevelItem(index - 1));
}

void InstallContractDocumentClauseSelection() {
  SetContractClauseSelectionWizard([](TQVContract& contract, TQVContractDocumentTemplate& documentTemplate,
                                      TContractDocumentVariationSelection& selection,
                                      TQVSchemaFieldDefinitions* fieldDefinitions) {
    std::unique_ptr<TFormQVContractDocumentClauseSelection> wizard =
        CreateForm<TFormQVContractDocumentClauseSelection>(nullptr);
    if (!wizard->Execute(contract, documentTemplate, selection, fieldDefinitions)) return false;
    // The wizard and its copy are destroyed when the callback returns, so the choices must be
    // copied out now. After a cancel the caller's selection has not been touched.
    selection.Assign(wizard->GetSelection());
    return true;
  });
}
