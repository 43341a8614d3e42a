/*
 * Lets a user edit a contract document template, or a single library clause, as an outline beside
 * a text editor, with option fields and a rendered page for clauses that have several variations.
 * The frame keeps outline, text and options in step: leaving a node saves its edits, entering one
 * shows its clause, and CommitChanges gathers everything into the template. EditTemplate or
 * EditClause has to run before the frame is used, because they set the template that the other
 * methods read. The modal window wraps the frame around a copy of the caller's data and adds
 * validation and the save prompt. The caller's object is replaced only after the window returns
 * mrOk, by the functions that InstallContractDocumentTemplateEditor registers.
 */
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplateEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/contractdocs/UnitContractClauseTextBinding.h"
#include "client/contractdocs/UnitContractDocumentTemplatePreview.h"
#include "client/contractdocs/UnitContractToDocxConverter.h"
#include "client/contractdocs/UnitQVContractClauseUtilities.h"
#include "client/contractdocs/UnitContractClauseRulesEditing.h"
#include "client/contractdocs/ui/UnitContractClauseTextEditor.h"
#include "client/contractdocs/ui/UnitContractClauseWindowParts.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseRuleProperties.h"
#include "client/contractdocs/ui/UnitFormQVContractClauseVariationProperties.h"
#include "client/contractdocs/ui/UnitFrameQVContractClauseVariations.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplatePreviewFields.h"
#include "client/contractdocs/ui/UnitFormQVContractDocumentTemplateProperties.h"
#include "client/contractdocs/ui/UnitFrameQVContractClauseOptions.h"
#include "client/contractdocs/ui/UnitFrameQVContractDocumentTreeView.h"
#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitContractTypeEditing.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelQVPermissionsCache.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"
#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "client/shell/ui/UnitTarvixBrowserActions.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/contractdocs/UnitQVTextStyle.h"

namespace {

// Answers false while no permissions cache exists, so actions that depend on a permission stay
// hidden until one is set.
bool TemplateEditorPermission(int permission) { return GQVPermissionsCache && GQVPermissionsCache->HasPermission(permission, 0); }

// Turns a missing session into an exception, so callers can use the reference without a null test.
TQuarnelServer& TemplateEditorServer() {
  if (!GQuarnelServer) throw EQuarnelError("No server session");
  return *GQuarnelServer;
}

QLabel* TitleLabel(QWidget* parent, const char* name, const char* text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  label->setContentsMargins(4, 3, 4, 3);
  return label;
}

// A clause's tree as the preview and the finish check it: every clause, variation and rule.
void ValidateClauseTree(TQVContractClause& clause) {
  clause.Validate();
  // Only ordinary clauses have their variations and rules checked. The links below are followed
  // for every clause type, so a clause of another type still has its subtree checked.
  if (clause.GetContractClauseTypeID().GetAsInteger() == cctClause) {
    TQVContractClauseVariationList& variations = clause.GetVariations().GetList();
    for (int i = 0; i < variations.Count(); ++i)
      if (!variations.GetItem(i).GetIsDeleted().GetAsBoolean()) variations.GetItem(i).Validate();
    TQVContractClauseRuleList& rules = clause.GetRules().GetList();
    for (int i = 0; i < rules.Count(); ++i)
      if (!rules.GetItem(i).GetIsDeleted().GetAsBoolean()) rules.GetItem(i).Validate();
  }
  // The recursion goes through the links. A deleted link therefore takes its whole subtree out of
  // the check, even where clauses under it are not marked deleted themselves.
  TQVContractSubClauseList& links = clause.GetSubClauses().GetList();
  for (int i = 0; i < links.Count(); ++i)
    if (!links.GetItem(i).GetIsDeleted().GetAsBoolean()) ValidateClauseTree(links.GetItem(i).GetClause());
}

// Checks the numbering levels first and then the clause tree from the root. A failing Validate
// ends the run with its exception, so the user hears about one problem at a time.
void ValidateTemplate(TQVContractDocumentTemplate& documentTemplate) {
  TQVContractDocumentTemplateNumberingLevelList& levels = documentTemplate.GetProperties().GetNumberingLevels().GetList();
  for (int i = 0; i < levels.Count(); ++i) levels.GetItem(i).Validate();
  ValidateClauseTree(documentTemplate.GetRootClause());
}

TTreeNodeHelperContractClauseBase* HelperOf(TTreeNode* node) { return TFrameQVContractDocumentTreeView::NodeHelper(node); }

}  // namespace

// ---- Frame ------------------------------------------------------------------------------------

TFrameQVContractDocumentTemplateEditor::TFrameQVContractDocumentTemplateEditor(QWidget* owner,
                                                                               TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(owner), FBrowserFactory(std::move(browserFactory)) {
  setObjectName("FrameQVContractDocumentTemplateEditor");
  // The permission test is a replaceable hook. UpdateActions also copes with an empty one and then
  // treats the library permission as not granted.
  HasPermission = TemplateEditorPermission;
  // The dialog's own properties are copied back only after it was confirmed. On cancel the
  // template's properties are not written here, and the result tells the caller which case it was.
  EditDocumentProperties = [this](TQVContractDocumentTemplateProperties& properties) {
    std::unique_ptr<TFormQVContractDocumentTemplateProperties> dialog =
        CreateForm<TFormQVContractDocumentTemplateProperties>(this, FBrowserFactory);
    if (!dialog->Execute(&properties)) return false;
    properties.SetXML(dialog->Properties().GetXML());
    return true;
  };
  // Works like the hook above, but for the field values of the preview contract. SetXML replaces
  // the whole contract content, which is why PreviewInWord sets the contract type ID again
  // afterwards.
  EditPreviewFields = [this](TQVContract& contract, TQVContractType& contractType, TQVSchemaFieldDefinitions* definitions) {
    std::unique_ptr<TFormQVContractDocumentTemplatePreviewFields> dialog =
        CreateForm<TFormQVContractDocumentTemplatePreviewFields>(this);
    if (!dialog->Execute(contract, contractType, definitions)) return false;
    contract.SetXML(dialog->GetContract().GetXML());
    return true;
  };

  ActionList = new TActionList(this, "ActionList");
  // Each action runs its command and then refreshes the action states. The refresh is a guarded
  // call of its own, so it does not depend on the command reaching its end. The inner lambda holds
  // a copy of run because it outlives this constructor.
  const auto add = [this](const char* name, const char* caption, std::function<void()> run) {
    return ActionList->AddAction(name, caption, [this, run](TAction*) {
      SafeCall(this, run);
      SafeCall(this, [this] { UpdateActions(); });
    });
  };
  ActionDocumentProperties = add("ActionDocumentProperties", "Document Properties...", [this] { DocumentProperties(); });
  ActionClauseProperties = add("ActionClauseProperties", "Clause Properties...", [this] { ClauseProperties(); });
  ActionPreviewInWord = add("ActionPreviewInWord", "Preview in Word...", [this] { PreviewInWord(); });
  ActionRulesAndVariations = add("ActionRulesAndVariations", "Rules and Variations...", [this] { RulesAndVariations(); });
  // Runs the same method as the action before it. UpdateActions shows at most one of the two,
  // depending on whether the clause has more than one active variation.
  ActionEditRulesAndVariations = add("ActionEditRulesAndVariations", "&Edit...", [this] { RulesAndVariations(); });
  // Reached through a link in the rendered rules page, not from a toolbar, hence the empty
  // caption. The ID comes from the link's parameters and is empty while no link executor exists.
  ActionWebBrowserEditRule = add("ActionWebBrowserEditRule", "", [this] {
    EditRuleOfPage(FLinkExecutor ? FLinkExecutor->Params().Values("contractclauseruleid") : std::string());
  });
  ActionWebBrowserEditVariation = add("ActionWebBrowserEditVariation", "", [this] {
    EditVariationOfPage(FLinkExecutor ? FLinkExecutor->Params().Values("contractclausevariationid") : std::string());
  });
  ActionDiscardLocalChanges = add("ActionDiscardLocalChanges", "Discard Local Changes", [this] { DiscardLocalChanges(); });
  ActionEditLocally = add("ActionEditLocally", "Edit Locally", [this] { EditLocally(); });
  ActionEditGlobally = add("ActionEditGlobally", "Edit Globally...", [this] { EditGlobally(); });
  ActionPublishClauseToLibrary =
      add("ActionPublishClauseToLibrary", "Publish to Library...", [this] { PublishToLibrary(); });

  // Tool buttons show the captions with their dots.
  for (TAction* action : ActionList->AllActions()) action->setIconText(action->text());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  Toolbar = new QToolBar(this);
  Toolbar->setObjectName("Toolbar");
  Toolbar->setMovable(false);
  Toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Toolbar->addAction(ActionDocumentProperties);
  Toolbar->addAction(ActionClauseProperties);
  Toolbar->addAction(ActionPreviewInWord);
  layout->addWidget(Toolbar);

  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->setObjectName("Splitter");
  FrameTreeView = new TFrameQVContractDocumentTreeView(Splitter);
  FrameTreeView->setObjectName("FrameTreeView");
  PanelRight = new QWidget(Splitter);
  PanelRight->setObjectName("PanelRight");
  auto* rightLayout = new QVBoxLayout(PanelRight);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  SplitterRight = new QSplitter(Qt::Vertical, PanelRight);
  SplitterRight->setObjectName("SplitterRight");
  rightLayout->addWidget(SplitterRight);

  auto* textPanel = new QWidget(SplitterRight);
  auto* textLayout = new QVBoxLayout(textPanel);
  textLayout->setContentsMargins(0, 0, 0, 0);
  textLayout->setSpacing(0);
  LabelClauseText = TitleLabel(textPanel, "LabelClauseText", "Clause Text");
  textLayout->addWidget(LabelClauseText);
  ToolbarClauseAdditionalProperties = new QToolBar(textPanel);
  ToolbarClauseAdditionalProperties->setObjectName("ToolbarClauseAdditionalProperties");
  ToolbarClauseAdditionalProperties->setToolButtonStyle(Qt::ToolButtonTextOnly);
  MenuInsertField = new TMenuItem(this, "MenuInsertField", "Insert Field");
  MenuInsertReference = new TMenuItem(this, "MenuInsertReference", "Insert Reference");
  ButtonInsertField = new QToolButton(ToolbarClauseAdditionalProperties);
  ButtonInsertField->setObjectName("ButtonInsertField");
  ButtonInsertField->setText("Insert Field");
  ButtonInsertField->setPopupMode(QToolButton::InstantPopup);
  ButtonInsertField->setMenu(MenuInsertField->SubMenu());
  ButtonInsertReference = new QToolButton(ToolbarClauseAdditionalProperties);
  ButtonInsertReference->setObjectName("ButtonInsertReference");
  ButtonInsertReference->setText("Insert Reference");
  ButtonInsertReference->setPopupMode(QToolButton::InstantPopup);
  ButtonInsertReference->setMenu(MenuInsertReference->SubMenu());
  // The drop-downs follow their menu items, which the clause text editor shows only where the
  // text may be edited (never on a locked library clause).
  for (auto [button, item] : {std::pair{ButtonInsertField, MenuInsertField}, std::pair{ButtonInsertReference, MenuInsertReference}}) {
    // A widget inside a QToolBar is shown or hidden through the QAction that addWidget returns.
    // Calling setVisible on the button itself would not work reliably, so the slot action is kept
    // for the lambda below.
    QAction* slot = ToolbarClauseAdditionalProperties->addWidget(button);
    const auto follow = [slot, button, item = item] {
      slot->setVisible(item->isVisible());
      button->setEnabled(item->isVisible() && item->isEnabled());
    };
    connect(item, &QAction::changed, button, follow);
    // The changed signal reports later changes only, so the first state has to be applied by hand.
    follow();
  }
  ToolbarClauseAdditionalProperties->addAction(ActionRulesAndVariations);
  ToolbarClauseAdditionalProperties->addAction(ActionEditRulesAndVariations);
  ToolbarClauseAdditionalProperties->addSeparator();
  ToolbarClauseAdditionalProperties->addAction(ActionDiscardLocalChanges);
  ToolbarClauseAdditionalProperties->addAction(ActionEditLocally);
  ToolbarClauseAdditionalProperties->addAction(ActionEditGlobally);
  ToolbarClauseAdditionalProperties->addAction(ActionPublishClauseToLibrary);
  textLayout->addWidget(ToolbarClauseAdditionalProperties);
  // Two stacked pages share this place: the text editor for a clause with a single variation, and
  // the rendered rules and variations for one with several. ShowSelectedClause chooses between
  // them.
  PageControlClauseText = new QStackedWidget(textPanel);
  PageControlClauseText->setObjectName("PageControlClauseText");
  TabsheetClauseText = new QWidget(PageControlClauseText);
  TabsheetClauseText->setObjectName("TabsheetClauseText");
  auto* clauseTextLayout = new QVBoxLayout(TabsheetClauseText);
  clauseTextLayout->setContentsMargins(0, 0, 0, 0);
  FrameClauseTextEditor = new TFrameTinyMCE(TabsheetClauseText, FBrowserFactory);
  FrameClauseTextEditor->setObjectName("FrameClauseTextEditor");
  clauseTextLayout->addWidget(FrameClauseTextEditor);
  TabsheetRulesAndVariations = new QWidget(PageControlClauseText);
  TabsheetRulesAndVariations->setObjectName("TabsheetRulesAndVariations");
  auto* rulesLayout = new QVBoxLayout(TabsheetRulesAndVariations);
  rulesLayout->setContentsMargins(0, 0, 0, 0);
  // Stays empty until RenderRulesAndVariations embeds its browser here, so no second browser is
  // created for a template that never needs one.
  PanelRulesAndVariations = new QWidget(TabsheetRulesAndVariations);
  rulesLayout->addWidget(PanelRulesAndVariations);
  PageControlClauseText->addWidget(TabsheetClauseText);
  PageControlClauseText->addWidget(TabsheetRulesAndVariations);
  textLayout->addWidget(PageControlClauseText, 1);

  auto* optionsPanel = new QWidget(SplitterRight);
  auto* optionsLayout = new QVBoxLayout(optionsPanel);
  optionsLayout->setContentsMargins(0, 0, 0, 0);
  optionsLayout->setSpacing(0);
  LabelAdditionalOptions = TitleLabel(optionsPanel, "LabelAdditionalOptions", "Additional Options");
  optionsLayout->addWidget(LabelAdditionalOptions);
  FrameOptions = new TFrameQVContractClauseOptions(optionsPanel);
  FrameOptions->setObjectName("FrameOptions");
  optionsLayout->addWidget(FrameOptions, 1);
  SplitterRight->addWidget(textPanel);
  SplitterRight->addWidget(optionsPanel);
  // Extra height goes to the text panel at index 0, while the options panel keeps about its 110
  // pixels when the window grows.
  SplitterRight->setStretchFactor(0, 1);
  SplitterRight->setSizes({560, 110});
  Splitter->addWidget(FrameTreeView);
  Splitter->addWidget(PanelRight);
  // Index 1 is the right side, so widening the window gives the space to the text and leaves the
  // outline near its 440 pixels.
  Splitter->setStretchFactor(1, 1);
  Splitter->setSizes({440, 860});
  layout->addWidget(Splitter, 1);

  // Holds a reference to the text frame, so that widget has to exist first, and the destructor
  // releases this object before the child widgets go.
  FTextEditor = std::make_unique<TContractClauseTextEditor>(*FrameClauseTextEditor);
  // The references follow the outline as it is when the list opens.
  MenuInsertReference->OnPopup = [this](TMenuItem*) {
    SafeCall(this, [this] {
      FrameTreeView->CommitTree();
      FTextEditor->FillInsertReferenceMenu(MenuInsertReference);
    });
  };
  // OnChanging runs while the old node is still selected and saves it; OnChange runs once the new
  // node is selected and shows it. Loading the new clause without the save before it would lose
  // what was typed for the old one.
  FrameTreeView->OnChange = [this](QObject*, TTreeNode* node) { FrameTreeViewChange(node); };
  FrameTreeView->OnChanging = [this](QObject*, TTreeNode* node, bool& allow) { FrameTreeViewChanging(node, allow); };
  FrameTreeView->OnClauseAdded = [this](QObject*, TTreeNode* node) { FrameTreeViewClauseAdded(node); };
  // Moving a node can rebuild it without an ordinary selection change, so the selected clause is
  // saved before the move and shown again after it. Other nodes have nothing pending in the
  // editors and need neither step.
  FrameTreeView->SetOnBeforeReparent([this](TTreeViewHelperContractClause*, TTreeNode* node) {
    if (node == FrameTreeView->TreeView->Selected()) SaveSelectedClause();
  });
  FrameTreeView->SetOnAfterReparent([this](TTreeViewHelperContractClause*, TTreeNode* node) {
    if (node == FrameTreeView->TreeView->Selected()) ShowSelectedClause();
  });
}

// The link executor goes first because it works on the browser and on the link actions, which are
// released later. The tree's handlers are cleared before the text editor goes: a selection change
// raised during teardown would otherwise reach ShowSelectedClause and use FTextEditor after its
// release.
TFrameQVContractDocumentTemplateEditor::~TFrameQVContractDocumentTemplateEditor() {
  FLinkExecutor.reset();
  FrameTreeView->OnChange = nullptr;
  FrameTreeView->OnChanging = nullptr;
  FTextEditor.reset();
}

// Keeps only the pointer; the flag records ownership but frees nothing. The template must stay
// alive for as long as the frame edits it, held either by the caller or by FOwnedTemplate.
void TFrameQVContractDocumentTemplateEditor::SetTemplate(TQVContractDocumentTemplate* documentTemplate, bool owned) {
  FTemplate = documentTemplate;
  FOwnsTemplate = owned;
  // A template without numbering levels gets the default ones. A single existing level is enough
  // to leave the list as it is.
  if (FTemplate->GetProperties().GetNumberingLevels().GetList().Count() == 0)
    FTemplate->GetProperties().GetNumberingLevels().SetDefaultLevels();
  // Without a server session the clause tree is used exactly as it was passed in.
  if (GQuarnelServer) TQVContractClauseUtilities::LoadClauseTree(FTemplate->GetRootClause(), false);
}

// Edits the given template in place, with no copy made here. It must not be the frame's own
// template from an earlier EditClause, since the reset frees that one before the pointer is used.
// BindEditors comes last because it reads all the fields set before it.
void TFrameQVContractDocumentTemplateEditor::EditTemplate(TQVContractDocumentTemplate* documentTemplate,
                                                          TQVContractType* contractType,
                                                          TQVSchemaFieldDefinitions* fieldDefinitions,
                                                          TQVContractTypes* contractTypes) {
  FOwnedTemplate.reset();
  SetTemplate(documentTemplate, false);
  FEditedLibraryClause = nullptr;
  FContractType = contractType;
  FFieldDefinitions = fieldDefinitions;
  FContractTypes = contractTypes;
  FHelpContext = TemplateEditorHelpContext;
  BindEditors();
}

// Edits a copy of the clause, placed as the root of a template made for this purpose. The given
// clause is written only by CommitChanges, through FEditedLibraryClause, so it must outlive the
// editing. It must also not belong to the frame's previous template, because the first assignment
// frees that before the clause's XML is read.
void TFrameQVContractDocumentTemplateEditor::EditClause(TQVContractClause* clause, TQVContractTypes* contractTypes,
                                                        TQVSchemaFieldDefinitions* fieldDefinitions) {
  FOwnedTemplate = TQVContractDocumentTemplate::Create();
  FOwnedTemplate->GetRootClause().SetXML(clause->GetXML());
  SetTemplate(FOwnedTemplate.get(), true);
  FEditedLibraryClause = clause;
  // A library clause belongs to no contract type. PreviewInWord therefore builds a temporary one
  // from the fields in use.
  FContractType = nullptr;
  FFieldDefinitions = fieldDefinitions;
  FContractTypes = contractTypes;
  FHelpContext = ClauseEditorHelpContext;
  BindEditors();
}

// The text editor is bound before the tree, because a selection change raised by the tree leads to
// ShowSelectedClause, which hands the clause to the text editor. The final call shows the starting
// selection whether or not the tree raised such a change.
void TFrameQVContractDocumentTemplateEditor::BindEditors() {
  FTextEditor->Bind(FTemplate, FContractType, FFieldDefinitions);
  FTextEditor->FillInsertFieldMenu(MenuInsertField);
  FTextEditor->FillInsertReferenceMenu(MenuInsertReference);
  FrameTreeView->Bind(&FTemplate->GetRootClause(), FContractType, FFieldDefinitions, FContractTypes);
  UpdateCaption();
  ShowSelectedClause();
}

// The caption names the contract type in template mode and the root clause in clause mode. A
// template without a contract type gets an empty name in the text. The window learns of the change
// through OnCaptionChanged.
void TFrameQVContractDocumentTemplateEditor::UpdateCaption() {
  if (IsTemplateMode())
    FCaption = Format(TranslatedText(SCaptionTemplateEditor), {FContractType ? FContractType->GetName().GetAsString() : std::string()});
  else
    FCaption = Format(TranslatedText(SCaptionClauseEditor), {FTemplate->GetRootClause().GetName().GetAsString()});
  if (OnCaptionChanged) OnCaptionChanged(this);
}

// Counts active variations only. An active count of 1 keeps the clause in the text editor, while 2
// or more switch it to the rendered page, because the editor shows a single text.
bool TFrameQVContractDocumentTemplateEditor::IsMultiVariation() const {
  TQVContractClause* clause = FrameTreeView->SelectedClause();
  return clause && clause->GetContractClauseTypeID().GetAsInteger() == cctClause &&
         clause->GetVariations().GetActiveCount() > 1;
}

// Inside a clause that came from the library, the anchor decides: rules may be edited only if it
// is a local modification and not public. Outside the library any ordinary clause qualifies, and
// with nothing selected the answer is false.
bool TFrameQVContractDocumentTemplateEditor::RulesAndVariationsAllowed() const {
  TTreeNodeHelperContractClauseBase* anchor = FrameTreeView->SelectedLibraryAnchor();
  if (anchor) return anchor->Clause().GetModifiedFromLibraryClauseID().HasValue() && !anchor->Clause().GetIsPublic().GetAsBoolean();
  TQVContractClause* clause = FrameTreeView->SelectedClause();
  return clause && clause->GetContractClauseTypeID().GetAsInteger() == cctClause;
}

// Brings text, options and actions in line with the selection, and is called again after any
// change to the selected clause. It overwrites what the editors show, so pending edits have to be
// saved first. A missing selection is passed on as a null clause.
void TFrameQVContractDocumentTemplateEditor::ShowSelectedClause() {
  TQVContractClause* clause = FrameTreeView->SelectedClause();
  TTreeNodeHelperContractClauseBase* anchor = FrameTreeView->SelectedLibraryAnchor();
  // A public anchor locks everything below it too, so a sub-clause of a library clause cannot be
  // changed apart from its library clause.
  const bool locked = anchor && anchor->Clause().GetIsPublic().GetAsBoolean();
  const bool multiVariation = IsMultiVariation();
  if (multiVariation) {
    PageControlClauseText->setCurrentWidget(TabsheetRulesAndVariations);
    RenderRulesAndVariations();
  } else {
    PageControlClauseText->setCurrentWidget(TabsheetClauseText);
  }
  FTextEditor->SetClause(clause);
  // With several variations the text editor is hidden behind the rendered page and is made
  // read-only, since changes then go through the rule and variation dialogs.
  FTextEditor->SetReadOnly(locked || multiVariation);
  FrameOptions->Bind(clause, locked);
  UpdateActions();
}

// Builds the page for the selected clause from a copy and displays it. The page is a snapshot, so
// each edit of a rule or variation has to end in ShowSelectedClause to become visible.
void TFrameQVContractDocumentTemplateEditor::RenderRulesAndVariations() {
  TQVContractClause* clause = FrameTreeView->SelectedClause();
  if (!clause) return;
  // The browser, its link actions and the executor are made once and reused for every later
  // clause. The executor keeps a plain pointer to the link actions, so they must not be replaced
  // while it lives.
  if (!WebBrowserRulesAndVariations) {
    WebBrowserRulesAndVariations = EmbedFrameBrowser(PanelRulesAndVariations, FBrowserFactory, FOwnedBrowser);
    // Reporting the event as handled suppresses the browser's own context menu.
    WebBrowserRulesAndVariations->OnContextMenu = [](int, int, bool& handled) { handled = true; };
    FLinkActions = ClauseWindowLinkActions(ActionList);
    FLinkExecutor = std::make_unique<TWebBrowserLinkExecutor>(WebBrowserRulesAndVariations, FLinkActions.get());
  }
  // Expanding the search data changes the rules, so it is done on a copy. On the clause itself the
  // expanded data would end up in the saved template.
  std::unique_ptr<TQVContractClause> shown = TQVContractClause::CreateCopy(*clause);
  shown->GetRules().ExpandSearchData();
  TQVDataObjectWebBrowserTransformer transformer(SRulesAndVariationsStyleSheet);
  transformer.AddStringParameter("GTextStylesCSS", FTextEditor->GetTextStylesCSS());
  // Both lists are optional. The transformer gets a parameter only for one that is present, never
  // a null object.
  if (FFieldDefinitions) transformer.AddObjectParameter("GFieldDefinitions", *FFieldDefinitions);
  if (FContractTypes) transformer.AddObjectParameter("GContractTypes", *FContractTypes);
  transformer.Display(shown.get(), *WebBrowserRulesAndVariations);
}

void TFrameQVContractDocumentTemplateEditor::SaveSelectedClause() {
  // A page still loading has no content yet: reading it would empty the clause.
  if (FrameClauseTextEditor->PageReady()) FTextEditor->SaveText();
  // The options are saved in either case, because they do not depend on the browser page having
  // loaded.
  FrameOptions->Save();
}

// Derives every action's state from the current selection. The library commands call it first and
// then test Enabled, so these conditions are also their preconditions; a changed condition here
// changes what those commands accept.
void TFrameQVContractDocumentTemplateEditor::UpdateActions() {
  TQVContractClause* clause = FrameTreeView->SelectedClause();
  TTreeNodeHelperContractClauseBase* anchor = FrameTreeView->SelectedLibraryAnchor();
  const bool anchorPublic = anchor && anchor->Clause().GetIsPublic().GetAsBoolean();
  const bool anchorLocal = anchor && anchor->Clause().GetModifiedFromLibraryClauseID().HasValue();
  // An empty permission hook counts as no permission, which hides global editing and publishing.
  const bool library = HasPermission && HasPermission(PermissionContractClauseLibrary);
  const auto show = [](TAction* action, bool available) {
    action->SetVisible(available);
    action->SetEnabled(available);
  };
  // A local copy only makes sense inside a template. In clause mode the edited clause is the
  // library entry itself, so the action is hidden even with a public anchor.
  show(ActionEditLocally, IsTemplateMode() && anchorPublic);
  show(ActionEditGlobally, library && anchorPublic);
  show(ActionDiscardLocalChanges, anchorLocal);
  TTreeNodeHelperContractClauseBase* root = FrameTreeView->RootHelper();
  // Publishing needs the permission and an ordinary clause that is not public yet. The ID
  // comparison excludes the root, which stands for the whole document and is not offered as a
  // library clause.
  show(ActionPublishClauseToLibrary,
       library && clause && clause->GetContractClauseTypeID().GetAsInteger() == cctClause &&
           !clause->GetIsPublic().GetAsBoolean() && root &&
           clause->GetContractClauseID().GetAsString() != root->Clause().GetContractClauseID().GetAsString());
  show(ActionDocumentProperties, IsTemplateMode());
  show(ActionClauseProperties, !IsTemplateMode());
  const bool rules = RulesAndVariationsAllowed();
  // The two actions exclude each other. With rules allowed and 3 active variations only the Edit
  // action appears, with 1 only the other, and with rules not allowed neither does.
  ActionRulesAndVariations->SetVisible(rules && !IsMultiVariation());
  ActionEditRulesAndVariations->SetVisible(rules && IsMultiVariation());
  ActionRulesAndVariations->SetEnabled(rules && !IsMultiVariation());
  ActionEditRulesAndVariations->SetEnabled(rules && IsMultiVariation());
  FrameTreeView->UpdateActions();
}

void TFrameQVContractDocumentTemplateEditor::FrameTreeViewChange(TTreeNode*) { ShowSelectedClause(); }

// Runs before the selection moves, so the selected helper is still the node being left. The allow
// argument is not used: leaving a node is not refused here.
void TFrameQVContractDocumentTemplateEditor::FrameTreeViewChanging(TTreeNode*, bool&) {
  TTreeNodeHelperContractClauseBase* helper = FrameTreeView->SelectedHelper();
  if (!helper) return;
  // Read before saving, because saving can change it. If a clause goes from numbered to unnumbered
  // or back, the tree is committed again, since that affects the numbering of the clauses around
  // it; an unchanged flag spares that work.
  const bool numbered = helper->Clause().GetNumbered().GetAsBoolean();
  SaveSelectedClause();
  if (numbered != helper->Clause().GetNumbered().GetAsBoolean()) FrameTreeView->CommitTree();
  helper->RefreshNode();
}

// Moves the cursor into the text of a new clause so that typing can start at once. Nothing happens
// while the rendered page is in front or the editor is disabled or read-only, where the focus
// would be of no use.
void TFrameQVContractDocumentTemplateEditor::FrameTreeViewClauseAdded(TTreeNode*) {
  if (PageControlClauseText->currentWidget() == TabsheetClauseText && FrameClauseTextEditor->isEnabled() &&
      !FrameClauseTextEditor->ReadOnly())
    FrameClauseTextEditor->setFocus();
}

// The order matters: editor contents go into the selected clause, then the outline goes into the
// template, and only then is the root's ID and XML read. Reading earlier would miss the latest
// edits.
void TFrameQVContractDocumentTemplateEditor::CommitChanges() {
  SaveSelectedClause();
  FrameTreeView->CommitTree();
  if (TTreeNodeHelperContractClauseBase* helper = FrameTreeView->SelectedHelper()) helper->RefreshNode();
  FTemplate->GetRootClauseID().SetAsString(FTemplate->GetRootClause().GetContractClauseID().GetAsString());
  // Set on every commit, without comparing contents. PreviewInWord commits as well, so a preview
  // also marks the template as modified.
  FTemplate->SetModified(true);
  // In clause mode this carries the work back to the clause given to EditClause. Its whole content
  // is replaced, so references into its earlier lists should not be kept across a commit.
  if (FEditedLibraryClause) FEditedLibraryClause->SetXML(FTemplate->GetRootClause().GetXML());
}

// Call this after a clause's content was replaced as a whole. The children are loaded again, so
// child nodes and helpers obtained before the call should not be used after it; the callers keep
// only the node passed in. A node without a helper skips the reload, but the tree is still
// committed and shown.
void TFrameQVContractDocumentTemplateEditor::RefreshAfterLibraryOperation(TTreeNode* node) {
  if (TTreeNodeHelperContractClauseBase* helper = HelperOf(node)) {
    helper->RefreshNode();
    helper->LoadChildren();
    node->Expand(false);
  }
  FrameTreeView->CommitTree();
  ShowSelectedClause();
}

// Finds a clause again after its nodes were rebuilt, when neither pointers nor nodes from before
// can be relied on. The first match in outline order wins, so of two clauses with the same text
// the upper one is selected. If none matches, the selection stays as it is.
void TFrameQVContractDocumentTemplateEditor::SelectByText(TTreeNode* anchor, const std::string& text) {
  for (TTreeNode* node = anchor; node; node = node->GetNext()) {
    if (node != anchor) {
      bool inside = false;
      // Climbs the parents to see whether the node is still below the anchor. With anchor A,
      // children B and C and a following sibling D, the walk visits A, B and C, finds that D's
      // parents do not include A, and stops.
      for (TTreeNode* p = node->Parent(); p && !inside; p = p->Parent()) inside = p == anchor;
      if (!inside) break;
    }
    TTreeNodeHelperContractClauseBase* helper = HelperOf(node);
    // Only clauses carry texts; asking a page break for one would give it a variation.
    if (helper && helper->IsOrdinaryClause() &&
        TContractClauseTextBinding::CurrentVariation(helper->Clause()).GetClauseText().GetAsString() == text) {
      FrameTreeView->TreeView->SetSelected(node);
      return;
    }
  }
}

// Replaces a linked library clause with a copy that belongs to this template. It acts on the
// anchor, not on the selected sub-clause, because the library clause is copied as a whole.
void TFrameQVContractDocumentTemplateEditor::EditLocally() {
  // Brings Enabled up to date with the present selection before it is tested, since the command
  // can also be called without going through its action.
  UpdateActions();
  TTreeNodeHelperContractClauseBase* anchor = FrameTreeView->SelectedLibraryAnchor();
  if (!ActionEditLocally->Enabled() || !anchor || !anchor->SubClauseLink())
    throw EQuarnelError(TranslatedText(SErrorCannotEditLocally));
  TQVContractClause* clause = FrameTreeView->SelectedClause();
  // The text is remembered because the selected node may be a child that the reload replaces.
  // SelectByText later uses it to find the matching clause in the new copy.
  const std::string text = TContractClauseTextBinding::CurrentVariation(*clause).GetClauseText().GetAsString();
  TTreeNode* node = anchor->Node();
  // Selecting the anchor makes OnChanging save the clause being left, and moves the selection off
  // a child that is about to be rebuilt. The clause pointer read above is not used after this
  // point.
  FrameTreeView->TreeView->SetSelected(node);
  TQVContractClauseUtilities::MakeLocalCopy(*anchor->SubClauseLink());
  RefreshAfterLibraryOperation(node);
  SelectByText(node, text);
  ShowSelectedClause();
}

// Edits the library entry itself, so the change reaches beyond this template. All work happens on
// a copy: cancelling the editor returns before anything is stored or the outline is touched.
void TFrameQVContractDocumentTemplateEditor::EditGlobally() {
  UpdateActions();
  TTreeNodeHelperContractClauseBase* helper = FrameTreeView->SelectedHelper();
  if (!ActionEditGlobally->Enabled() || !helper) throw EQuarnelError(TranslatedText(SErrorCannotEditGlobally));
  std::unique_ptr<TQVContractClause> copy = TQVContractClause::CreateCopy(helper->Clause());
  TQVContractClauseUtilities::LoadClauseTree(*copy, true);
  // A public clause is shown locked, so the flag is switched off while the copy is being edited
  // and on again before it is stored.
  copy->GetIsPublic().SetAsBoolean(false);
  if (!TQVContractClauseUtilities::EditClause(*copy, FContractTypes, FFieldDefinitions)) return;
  copy->GetIsPublic().SetAsBoolean(true);
  // The server is updated before the outline. If storing fails, the exception leaves the clause in
  // this template as it was, and the two do not drift apart.
  UpdateDataObject(TemplateEditorServer(), *copy);
  TQVContractClauseUtilities::LoadClauseTree(*copy, false);
  helper->Clause().SetXML(copy->GetXML());
  RefreshAfterLibraryOperation(helper->Node());
}

// The counterpart of EditLocally: the link is pointed back to the library clause and the local
// version is dropped from the outline. If the selected text had been changed locally, the library
// clause may hold no equal text, and the selection then stays on the anchor.
void TFrameQVContractDocumentTemplateEditor::DiscardLocalChanges() {
  UpdateActions();
  TTreeNodeHelperContractClauseBase* anchor = FrameTreeView->SelectedLibraryAnchor();
  if (!ActionDiscardLocalChanges->Enabled() || !anchor || !anchor->SubClauseLink())
    throw EQuarnelError(TranslatedText(SErrorCannotDiscardLocalChanges));
  TQVContractClause* clause = FrameTreeView->SelectedClause();
  const std::string text = TContractClauseTextBinding::CurrentVariation(*clause).GetClauseText().GetAsString();
  TTreeNode* node = anchor->Node();
  FrameTreeView->TreeView->SetSelected(node);
  TQVContractClauseUtilities::RelinkClause(*anchor->SubClauseLink());
  RefreshAfterLibraryOperation(node);
  SelectByText(node, text);
  ShowSelectedClause();
}

// Publishes a separate clause filled from the outline, so declining leaves the clause in the
// template as it was. The save comes first, because WriteTo would otherwise miss text still in the
// editor.
void TFrameQVContractDocumentTemplateEditor::PublishToLibrary() {
  UpdateActions();
  TTreeNodeHelperContractClauseBase* helper = FrameTreeView->SelectedHelper();
  if (!ActionPublishClauseToLibrary->Enabled() || !helper) throw EQuarnelError(TranslatedText(SErrorCannotPublishClause));
  SaveSelectedClause();
  std::unique_ptr<TQVContractClause> published = TQVContractClause::Create();
  helper->WriteTo(*published);
  if (!TQVContractClauseUtilities::PublishClause(*published)) return;
  // The published clause may carry another ID than before. Clause and link both take it over, as a
  // link that kept the earlier ID would no longer name the clause it holds.
  helper->Clause().SetXML(published->GetXML());
  if (TQVContractSubClause* link = helper->SubClauseLink())
    link->GetSubClauseID().SetAsString(published->GetContractClauseID().GetAsString());
  RefreshAfterLibraryOperation(helper->Node());
}

// Opens the window for all rules and variations of the selected clause. The window's result is
// taken over as XML after confirmation; a cancelled window changes nothing in the clause.
void TFrameQVContractDocumentTemplateEditor::RulesAndVariations() {
  TTreeNodeHelperContractClauseBase* helper = FrameTreeView->SelectedHelper();
  if (!helper || !RulesAndVariationsAllowed()) throw EQuarnelError(TranslatedText(SErrorCannotEditRulesAndVariations));
  SaveSelectedClause();
  TQVContractClause& clause = helper->Clause();
  // The root's caption in the window is its name, which only a public clause shows.
  const bool root = helper == FrameTreeView->RootHelper();
  // Remembered so that the borrowed flag can be put back. This happens on the exception path as
  // well as on the normal one; without it a failing window would leave the root public, and
  // ShowSelectedClause would lock it.
  const bool wasPublic = clause.GetIsPublic().GetAsBoolean();
  if (root) clause.GetIsPublic().SetAsBoolean(true);
  bool confirmed = false;
  std::string edited;
  try {
    std::unique_ptr<TFormQVContractClauseVariations> window = CreateForm<TFormQVContractClauseVariations>(this, FBrowserFactory);
    confirmed = window->Execute(clause, FTemplate, FFieldDefinitions, FContractTypes, FContractType);
    // The XML is fetched here because the window, and the clause it holds, end with this block.
    if (confirmed) edited = window->GetClause().GetXML();
  } catch (...) {
    if (root) clause.GetIsPublic().SetAsBoolean(wasPublic);
    throw;
  }
  if (confirmed) {
    clause.SetXML(edited);
    // Set after the XML, so the clause remains an ordinary one whatever type the window's copy
    // carried.
    clause.GetContractClauseTypeID().SetValue(cctClause);
  }
  // Has to follow SetXML, because the edited XML brings along the temporary public flag of the
  // root.
  if (root) clause.GetIsPublic().SetAsBoolean(wasPublic);
  if (!confirmed) return;
  // The clause's lists were replaced with its XML: the outline binds its children again.
  RefreshAfterLibraryOperation(helper->Node());
}

// Opens one rule from a link in the rendered page. An ID that the clause does not contain,
// including an empty one, ends in an error rather than a new rule.
void TFrameQVContractDocumentTemplateEditor::EditRuleOfPage(const std::string& ruleId) {
  TQVContractClause* clause = FrameTreeView->SelectedClause();
  if (!clause || !RulesAndVariationsAllowed()) throw EQuarnelError(TranslatedText(SErrorCannotEditRule));
  // Saving comes before the lookup, so the rule pointer is taken from the lists as they stand
  // after the save.
  SaveSelectedClause();
  TQVContractClauseRule* rule = clause->GetRules().GetList().FindByKeyAs<TQVContractClauseRule>(ruleId);
  if (!rule) throw EQuarnelError(TranslatedText(SErrorRuleNotFoundInClause));
  std::unique_ptr<TFormQVContractClauseRuleProperties> dialog = CreateForm<TFormQVContractClauseRuleProperties>(this);
  if (!dialog->Execute(rule, *clause, FContractTypes, FFieldDefinitions)) return;
  // The rule is updated in place after confirmation and keeps its position in the list. The page
  // is then rendered again, as it still shows the old rule.
  rule->SetXML(dialog->GetRule().GetXML());
  ShowSelectedClause();
}

// Does for a variation what EditRuleOfPage does for a rule: save, look up by ID, edit in a dialog,
// take over on confirmation and render again. The variation dialog also needs the template, for
// the text it edits.
void TFrameQVContractDocumentTemplateEditor::EditVariationOfPage(const std::string& variationId) {
  TQVContractClause* clause = FrameTreeView->SelectedClause();
  if (!clause || !RulesAndVariationsAllowed()) throw EQuarnelError(TranslatedText(SErrorCannotEditVariation));
  SaveSelectedClause();
  TQVContractClauseVariation* variation =
      clause->GetVariations().GetList().FindByKeyAs<TQVContractClauseVariation>(variationId);
  if (!variation) throw EQuarnelError(TranslatedText(SErrorVariationNotFoundInClause));
  std::unique_ptr<TFormQVContractClauseVariationProperties> dialog =
      CreateForm<TFormQVContractClauseVariationProperties>(this, FBrowserFactory);
  if (!dialog->Execute(variation, FTemplate, FFieldDefinitions, FContractType)) return;
  variation->SetXML(dialog->GetVariation().GetXML());
  ShowSelectedClause();
}

void TFrameQVContractDocumentTemplateEditor::DocumentProperties() {
  if (!IsTemplateMode() || !EditDocumentProperties) return;
  // The result can be ignored, because the hook writes the properties itself when its dialog is
  // confirmed.
  EditDocumentProperties(FTemplate->GetProperties());
}

// The clause mode counterpart of DocumentProperties. The new name also appears in the window
// caption, so UpdateCaption has to follow a confirmed edit.
void TFrameQVContractDocumentTemplateEditor::ClauseProperties() {
  if (IsTemplateMode()) return;
  TQVContractClause& root = FTemplate->GetRootClause();
  if (!TQVContractClauseUtilities::EditClauseProperties(root)) return;
  // Name and description are passed to the outline's root as well, so that its node shows them and
  // a later CommitTree does not bring back old values.
  if (TTreeNodeHelperContractClauseBase* helper = FrameTreeView->RootHelper()) {
    helper->Clause().GetName().SetAsString(root.GetName().GetAsString());
    helper->Clause().GetDescription().SetAsString(root.GetDescription().GetAsString());
    helper->RefreshNode();
  }
  UpdateCaption();
}

// Made on first use and kept for the life of the frame, so field values entered for one preview
// are offered again for the next.
TQVContract& TFrameQVContractDocumentTemplateEditor::PreviewContract() {
  if (!FPreviewContract) FPreviewContract = TQVContract::Create();
  return *FPreviewContract;
}

// Commits and validates, asks for field values and open choices, then writes a document and opens
// it. Cancelling either question raises EAbort before any file is created. The returned name is
// that of the file written.
std::string TFrameQVContractDocumentTemplateEditor::PreviewInWord() {
  CommitChanges();
  try {
    ValidateTemplate(*FTemplate);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    throw EQuarnelError(TranslatedText(SErrorCannotPreview));
  }
  // A separate contract type is used, so nothing done for the preview reaches the type being
  // edited.
  std::unique_ptr<TQVContractType> contractType = TQVContractType::Create();
  TQVContract& contract = PreviewContract();
  TContractDocumentVariationSelection selection(&contract, FTemplate, FFieldDefinitions);
  // Only a template with a known contract type can use a real one. In clause mode, or without a
  // type, one is put together from the fields that the clauses ask for.
  if (IsTemplateMode() && FContractType) {
    contractType->SetXML(FContractType->GetXML());
  } else {
    TContractDocumentTemplatePreview::FillClauseModeContractType(*contractType, selection, FFieldDefinitions,
                                                                TranslatedText(STempContractTypePageName));
  }
  contract.GetContractTypeID().SetAsString(contractType->GetContractTypeID().GetAsString());
  // With no field to show, the dialog is skipped and the preview goes on directly. Otherwise a
  // missing hook counts as a cancelled dialog.
  if (TContractDocumentTemplatePreview::CountShownFields(*contractType) > 0) {
    if (!EditPreviewFields || !EditPreviewFields(contract, *contractType, FFieldDefinitions)) throw EAbort();
    // The confirmed dialog replaced the contract's whole XML, so the link to the preview type is
    // set once more.
    contract.GetContractTypeID().SetAsString(contractType->GetContractTypeID().GetAsString());
  }
  if (!FPreviewChoices) FPreviewChoices = TQVContractDocumentVariationSelection::Create();
  // Earlier choices are loaded before the test below, so a preview repeated without changes does
  // not have to ask for them again.
  selection.LoadFrom(*FPreviewChoices);
  // The author chooses where the rules leave a choice; the choices are kept for the next preview.
  if (selection.NeedsAnyChoice() && !ChooseClauseVariations(contract, *FTemplate, selection, FFieldDefinitions))
    throw EAbort();
  // Reached only when nothing needed choosing or the choices were confirmed. A cancelled choice
  // leaves the earlier ones in place.
  FPreviewChoices->SaveFrom(selection);
  const std::string fileName = TContractDocumentTemplatePreview::CreatePreviewFile(GetTempFolder());
  {
    // The surrounding block ends the converter's life before the file is marked read-only and
    // handed to another program.
    TContractToDocxConverter converter;
    converter.Initialize(&contract, IsTemplateMode() ? contractType.get() : nullptr, FTemplate, FFieldDefinitions,
                         &selection);
    converter.SaveToFile(fileName);
  }
  // Has to follow the save, which needs a writable file. It keeps edits made in the opened preview
  // from being stored there, where the template would never see them.
  TContractDocumentTemplatePreview::SetReadOnly(fileName);
  std::string error;
  // Failing to open the file is only reported. The document exists by then, so its name is still
  // returned.
  if (!OpenWithDefaultProgram(fileName, error)) ShowMessage(error);
  return fileName;
}

// ---- Window -----------------------------------------------------------------------------------

TFormQVContractDocumentTemplateEditor::TFormQVContractDocumentTemplateEditor(QWidget* owner,
                                                                             TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner) {
  SetName("FormQVContractDocumentTemplateEditor");
  SetCaption("Contract Document Template Editor");
  SetPosition(TPosition::poScreenCenter);
  // Sets the window flags explicitly to add a maximize button, which a dialog does not have by
  // default on every platform.
  setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  FrameEditor = new TFrameQVContractDocumentTemplateEditor(this, std::move(browserFactory));
  FrameEditor->setObjectName("FrameEditor");
  // Connected before a template or clause is opened, because BindEditors already reports the first
  // caption.
  FrameEditor->OnCaptionChanged = [this](QObject*) { SetCaption(FrameEditor->Caption()); };
  layout->addWidget(FrameEditor, 1);
  auto* buttons = new QHBoxLayout();
  ButtonBack = new QPushButton("< Back", this);
  ButtonBack->setObjectName("ButtonBack");
  // Never enabled in this window, which has a single page.
  ButtonBack->setEnabled(false);
  ButtonFinish = new QPushButton("Finish", this);
  ButtonFinish->setObjectName("ButtonFinish");
  ButtonFinish->setDefault(true);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonHelpWizard = new QPushButton("Help", this);
  ButtonHelpWizard->setObjectName("ButtonHelpWizard");
  ButtonHelpWizard->setShortcut(QKeySequence(Qt::Key_F1));
  buttons->addStretch(1);
  buttons->addWidget(ButtonBack);
  buttons->addWidget(ButtonFinish);
  buttons->addWidget(ButtonCancel);
  buttons->addWidget(ButtonHelpWizard);
  layout->addLayout(buttons);
  // Finish and Help can throw, and an exception must not leave a Qt slot, so both are wrapped in
  // SafeCall. Cancel only sets the modal result.
  connect(ButtonFinish, &QPushButton::clicked, this, [this] { SafeCall(this, [this] { ActionFinishExecute(); }); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ActionCancelExecute(); });
  connect(ButtonHelpWizard, &QPushButton::clicked, this,
          [this] { SafeCall(this, [this] { ShowHelpTopic(FrameEditor->HelpContext()); }); });
  resize(1300, 820);
}

TFormQVContractDocumentTemplateEditor::~TFormQVContractDocumentTemplateEditor() = default;

// The window's working copy, made on first use. Callers read the result from here after mrOk, so
// they have to do so while the window still exists.
TQVContractDocumentTemplate& TFormQVContractDocumentTemplateEditor::Template() {
  if (!FTemplate) FTemplate = TQVContractDocumentTemplate::Create();
  return *FTemplate;
}

// Works on a copy, so the caller's template does not change while the window is open. The content
// is requested from the service only if type and template were both saved before, the template was
// not received yet and a session exists.
void TFormQVContractDocumentTemplateEditor::OpenTemplate(TQVContractDocumentTemplate& documentTemplate,
                                                         TQVContractType* contractType,
                                                         TQVSchemaFieldDefinitions* fieldDefinitions,
                                                         TQVContractTypes* contractTypes) {
  Template().SetXML(documentTemplate.GetXML());
  // A type whose template was never saved has nothing to ask the service for: it opens empty.
  if (contractType && !contractType->IsNew() && !Template().IsNew() && !Template().GetReceived().GetAsBoolean() &&
      GQuarnelServer)
    RequestDataObject(*GQuarnelServer, Template());
  FrameEditor->EditTemplate(&Template(), contractType, fieldDefinitions, contractTypes);
}

// Two copies are involved: one in this window's template and another that the frame makes for
// itself. CommitChanges writes from the frame's copy into the window's, and the caller takes it
// from there after mrOk.
void TFormQVContractDocumentTemplateEditor::OpenClause(TQVContractClause& clause, TQVContractTypes* contractTypes,
                                                       TQVSchemaFieldDefinitions* fieldDefinitions) {
  Template().GetRootClause().SetXML(clause.GetXML());
  FrameEditor->EditClause(&Template().GetRootClause(), contractTypes, fieldDefinitions);
}

// True means the changes were committed and passed validation. The given template is still
// unchanged at that point, and copying the result is left to the caller.
bool TFormQVContractDocumentTemplateEditor::EditTemplate(TQVContractDocumentTemplate& documentTemplate,
                                                         TQVContractType* contractType,
                                                         TQVSchemaFieldDefinitions* fieldDefinitions,
                                                         TQVContractTypes* contractTypes) {
  OpenTemplate(documentTemplate, contractType, fieldDefinitions, contractTypes);
  return ShowModal() == mrOk;
}

bool TFormQVContractDocumentTemplateEditor::EditClause(TQVContractClause& clause, TQVContractTypes* contractTypes,
                                                       TQVSchemaFieldDefinitions* fieldDefinitions) {
  OpenClause(clause, contractTypes, fieldDefinitions);
  return ShowModal() == mrOk;
}

// Commits before validating, as the checks read the template and not the editors. After a failed
// check the changes stay in the working copy, where the user can correct them and try again; the
// caller's data is not affected.
bool TFormQVContractDocumentTemplateEditor::ApplyChanges() {
  try {
    FrameEditor->CommitChanges();
    ValidateTemplate(*FrameEditor->Template());
  } catch (const EAbort&) {
    // A cancellation gets no message; the window just stays open.
    return false;
  } catch (const std::exception& error) {
    ShowMessage(error.what());
    return false;
  }
  return true;
}

void TFormQVContractDocumentTemplateEditor::ActionFinishExecute() {
  // A failed check leaves the modal result unset, which keeps the window open.
  if (ApplyChanges()) SetModalResult(mrOk);
}

void TFormQVContractDocumentTemplateEditor::ActionCancelExecute() { SetModalResult(mrCancel); }

// After mrOk the changes were already applied by Finish, so nothing is asked, and the same holds
// for an unmodified template. Otherwise Yes applies the changes and closes only if that succeeds,
// No closes without mrOk so that the caller drops the copy, and any other answer keeps the window
// open.
void TFormQVContractDocumentTemplateEditor::FormCloseQuery(bool& canClose) {
  if (ModalResult() == mrOk || !FrameEditor->IsModified()) return;
  switch (QuarnelPrompt().MessageDlg(TranslatedText(SPromptSaveTemplateChanges), TMsgDlgType::mtConfirmation,
                                     mbYesNoCancel)) {
    case mrYes:
      if (ApplyChanges())
        SetModalResult(mrOk);
      else
        canClose = false;
      break;
    case mrNo:
      break;
    default:
      canClose = false;
      break;
  }
}

// Registers the window as the editor for clauses and templates, so other code can open it without
// depending on this class. It has to run before anything asks for those editors.
void InstallContractDocumentTemplateEditor() {
  // Starts from the editors already registered and replaces one of them. Setting a fresh structure
  // would drop the others.
  TContractClauseEditors editors = GetContractClauseEditors();
  editors.EditClause = [](TQVContractClause& clause, TQVContractTypes* contractTypes,
                          TQVSchemaFieldDefinitions* fieldDefinitions) {
    std::unique_ptr<TFormQVContractDocumentTemplateEditor> editor = CreateForm<TFormQVContractDocumentTemplateEditor>(nullptr);
    if (!editor->EditClause(clause, contractTypes, fieldDefinitions)) return false;
    // The clause is overwritten only after confirmation, and while the editor that owns the result
    // is still alive.
    clause.SetXML(editor->RootClause().GetXML());
    return true;
  };
  SetContractClauseEditors(std::move(editors));
  SetContractDocumentTemplateEditor([](TQVContractType& contractType, TQVContractTypes* contractTypes,
                                       TQVSchemaFieldDefinitions* fieldDefinitions) {
    // The contract type hands out its template under a more general type. If it is of another
    // kind, the editor does not open and the result is false, just as after a cancel.
    auto* documentTemplate = dynamic_cast<TQVContractDocumentTemplate*>(&contractType.GetDocumentTemplate());
    if (!documentTemplate) return false;
    std::unique_ptr<TFormQVContractDocumentTemplateEditor> editor = CreateForm<TFormQVContractDocumentTemplateEditor>(nullptr);
    if (!editor->EditTemplate(*documentTemplate, &contractType, fieldDefinitions, contractTypes)) return false;
    documentTemplate->SetXML(editor->Template().GetXML());
    // Both objects are marked after the XML was taken over: the template for its new content, and
    // the contract type so that the change in the template it holds is noticed when the type is
    // saved.
    documentTemplate->SetModified(true);
    contractType.SetModified(true);
    return true;
  });
}
