/*
 * Lays out a schema as a tree of pages and fields above a list of the definitions not yet placed.
 * FLayout holds the XML, and tree nodes and list rows carry its elements; an action changes
 * FLayout first and then patches the node or rebuilds the tree. The constructor only prepares the
 * controls and the saved rules, so Load has to be called to show a schema. Layout changes stay in
 * memory, raise FModified and are read through GetSchemaXml, whereas an edited field definition is
 * sent to the service at once. FBuilding marks changes made by the program, so the tree does not
 * take them for a rename by the user.
 */
#include "client/schemas/ui/UnitFrameSchemas.h"

#include <algorithm>

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/schemas/UnitCompanySearchService.h"
#include "client/schemas/UnitSchemaFieldDefinitionsList.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormSchemaFieldDefinitionProperties.h"
#include "client/schemas/ui/UnitFormSchemaImportTemplate.h"
#include "client/schemas/ui/UnitFormSchemaVisibilityRules.h"
#include "client/schemas/ui/UnitFrameCompanySearch.h"
#include "client/schemas/ui/UnitSchemaListDrawing.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "client/shell/ui/UnitQuarnelContractManagementUtilities.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelPrompt.h"
#include "platform/ui/UnitTreeView.h"

namespace {

// Type 0 also stands in when there is no schema aid. Type 1 switches on the rule and private
// actions and the profile wording.
int SchemaType() { return GSchemaAid ? GSchemaAid->GetSchemaType() : 0; }

TXMLNode Ask(const std::string& request) { return GQuarnelServer->ParseReply(GQuarnelServer->SendRequest(request)); }

// A parsed answer of its own document, so that later requests never touch it.
TXMLNode Own(const TXMLNode& node) { return node ? LoadXML(node.Xml()) : TXMLNode(); }

}  // namespace

// Creates the actions, the image lists, the tree panel and the list panel, and then connects the
// events. Saved rules are loaded before the closing UpdateActions, which looks up the selected
// element's rule among them.
TFrameSchemas::TFrameSchemas(QWidget* parent, TFrameBrowserFactory browserFactory)
    : TQuarnelFrame(parent), FBrowserFactory(std::move(browserFactory)) {
  SetName("FrameSchemas");
  FLayout.SchemaType = SchemaType();

  ActionList = new TActionList(this, "ActionList");
  ActionNew = ActionList->AddAction("ActionNew", "&Add Page", [this](TAction*) { ActionNewExecute(); });
  ActionEdit = ActionList->AddAction("ActionEdit", "&Edit Page", [this](TAction*) { ActionEditExecute(); });
  ActionDelete = ActionList->AddAction("ActionDelete", "&Delete", [this](TAction*) { ActionDeleteExecute(); });
  ActionDelete->SetShortCut("Del");
  ActionMoveUp = ActionList->AddAction("ActionMoveUp", "Move &Up", [this](TAction*) { ActionMoveExecute(true); });
  ActionMoveDown = ActionList->AddAction("ActionMoveDown", "Move &Down", [this](TAction*) { ActionMoveExecute(false); });
  ActionRequired = ActionList->AddAction("ActionRequired", "&Required", [this](TAction*) { ActionRequiredExecute(); });
  ActionPrivate = ActionList->AddAction("ActionPrivate", "&Private", [this](TAction*) { ActionPrivateExecute(); });
  ActionEditRule = ActionList->AddAction("ActionEditRule", "Edit &Visibility", [this](TAction*) { ActionEditRuleExecute(); });
  ActionClearRule = ActionList->AddAction("ActionClearRule", "Re&set Visibilty", [this](TAction*) { ActionClearRuleExecute(); });
  ActionImportPage = ActionList->AddAction("ActionImportPage", "&Import", [this](TAction*) { ActionImportPageExecute(); });
  ActionIncludeFields =
      ActionList->AddAction("ActionIncludeFields", "Include Field(s)", [this](TAction*) { ActionIncludeFieldsExecute(); });
  ActionNew_FieldDefinition = ActionList->AddAction("ActionNew_FieldDefinition", "&New",
                                                    [this](TAction*) { ActionEditFieldDefinitionExecute(true); });
  // This action is on neither tool bar nor in the popup menu; a double click in the list runs it.
  ActionEdit_FieldDefinition = ActionList->AddAction("ActionEdit_FieldDefinition", "&Edit",
                                                     [this](TAction*) { ActionEditFieldDefinitionExecute(false); });
  ActionTreeXML = ActionList->AddAction("ActionTreeXML", "XML", [this](TAction*) {
    ShowXmlAsTextFile("FrameSchemas TreeNode XML", SelectedElement() ? SelectedElement().Xml() : std::string(), true);
  });
  ActionListXML = ActionList->AddAction("ActionListXML", "XML", [this](TAction*) {
    const TXMLNode xml = GetListItemXml(ListView->Selected());
    ShowXmlAsTextFile("FrameSchemas ListItem XML", xml ? xml.Xml() : std::string(), true);
  });
  ActionGlobalXML = ActionList->AddAction("ActionGlobalXML", "Global XML", [this](TAction*) {
    ShowXmlAsTextFile("FrameSchemas FXML", GetSchemaXml(), true);
    ShowXmlAsTextFile("FrameSchemas FFieldDefinitionsXML", FLayout.Definitions ? FLayout.Definitions.Xml() : std::string(),
                      true);
  });
  // The XML actions sit on the tool bars but show only in debug mode.
  for (TAction* action : {ActionTreeXML, ActionListXML, ActionGlobalXML}) action->SetVisible(GDebugXml);

  // Action images: the Required action shows 9 when checked and 10 otherwise.
  ActionImages = new TImageList(this);
  ActionList->SetImages(ActionImages);
  const char* actionGlyphs[] = {"\xE2\x9C\x9A", "\xE2\x9C\x8E", "\xE2\x9C\x95", "\xE2\x96\xB2", "\xE2\x96\xBC", "\xE2\x97\x90",
                                "\xE2\x97\x8E", "\xE2\x86\xBA", "\xE2\xA4\x93", "\xE2\x98\x91", "\xE2\x98\x90", "\xE2\x87\xA5", "X"};
  for (const char* glyph : actionGlyphs) ActionImages->Add(GlyphIcon(glyph));
  // The numbers are positions in actionGlyphs, so a glyph added there belongs at the end or the
  // numbers here must follow. Required starts at 10, its unchecked image.
  const std::pair<TAction*, int> actionImages[] = {
      {ActionNew, 0},        {ActionEdit, 1},       {ActionDelete, 2},      {ActionMoveUp, 3},
      {ActionMoveDown, 4},   {ActionPrivate, 5},    {ActionEditRule, 6},    {ActionClearRule, 7},
      {ActionImportPage, 8}, {ActionRequired, 10},  {ActionIncludeFields, 11}, {ActionNew_FieldDefinition, 0},
      {ActionTreeXML, 12},   {ActionListXML, 12},   {ActionGlobalXML, 12}};
  for (const auto& [action, image] : actionImages) {
    action->SetImageIndex(image);
    action->setToolTip(QString::fromStdString(action->Caption()).remove('&'));
  }

  // Node images: 0 root, 1 page, 2 open page, 3 field, 5 + the field type.
  NodeImages = new TImageList(this);
  // The blank fifth glyph fills position 4, so that the type glyphs added next begin at 5. A field
  // of type 2 thus uses image 7.
  const char* nodeGlyphs[] = {"\xE2\x97\x89", "\xE2\x96\xA4", "\xE2\x96\xA5", "\xE2\x80\xA2", " "};
  for (const char* glyph : nodeGlyphs) NodeImages->Add(GlyphIcon(glyph));
  const char* typeGlyphs[] = {"a", "\xC2\xB6", "\xE2\x98\x91", "\xE2\x97\x89", "\xE2\x96\xBE", "#", "0.0",
                              "\xE2\x97\xB7", "\xE2\x99\xA3", "\xE2\x98\xB0", "\xC2\xA7", "\xE2\x8A\x95", "\xE2\x84\x96"};
  for (const char* glyph : typeGlyphs) NodeImages->Add(GlyphIcon(glyph));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  LabelTitle = new QLabel(this);
  LabelTitle->setObjectName("LabelTitle");
  QFont bold = LabelTitle->font();
  bold.setBold(true);
  LabelTitle->setFont(bold);
  layout->addWidget(LabelTitle);
  LabelDescription = new QLabel(this);
  LabelDescription->setObjectName("LabelDescription");
  LabelDescription->setWordWrap(true);
  layout->addWidget(LabelDescription);

  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("Splitter");
  auto* treePanel = new QWidget(splitter);
  auto* treeLayout = new QVBoxLayout(treePanel);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  ToolBarTree = new TToolBar(treePanel, "ToolBarTree");
  PopupMenuTree = new TPopupMenu(this, "PopupMenuTree");
  for (TAction* action : {ActionNew, ActionEdit, ActionDelete, ActionMoveUp, ActionMoveDown, ActionRequired, ActionPrivate,
                          ActionEditRule, ActionClearRule, ActionImportPage, ActionTreeXML, ActionGlobalXML}) {
    // Each action gets two menu items, one owned by the tool bar and one by the popup menu. Both
    // refer to the same action.
    auto* item = new TMenuItem(this);
    item->SetAction(action);
    ToolBarTree->AddItem(item);
    auto* menuItem = new TMenuItem(this);
    menuItem->SetAction(action);
    PopupMenuTree->Add(menuItem);
  }
  treeLayout->addWidget(ToolBarTree);
  TreeView = new TTreeView(treePanel, "TreeView");
  TreeView->SetImages(NodeImages);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The context menu is suppressed here because eventFilter opens it itself, after it has selected
  // the node under the mouse.
  TreeView->setContextMenuPolicy(Qt::PreventContextMenu);
  TreeView->setAcceptDrops(true);
  TreeView->viewport()->setAcceptDrops(true);
  // An item view receives its mouse and drag events on the viewport, so the filter has to sit
  // there and not on the tree itself.
  TreeView->viewport()->installEventFilter(this);
  TreeView->SetPopupMenu(nullptr);
  treeLayout->addWidget(TreeView, 1);

  auto* listPanel = new QWidget(splitter);
  auto* listLayout = new QVBoxLayout(listPanel);
  listLayout->setContentsMargins(0, 0, 0, 0);
  ToolBarList = new TToolBar(listPanel, "ToolBarList");
  for (TAction* action : {ActionNew_FieldDefinition, ActionIncludeFields, ActionListXML}) {
    auto* item = new TMenuItem(this);
    item->SetAction(action);
    ToolBarList->AddItem(item);
  }
  listLayout->addWidget(ToolBarList);
  ListView = new TListView(listPanel, "ListView");
  ListView->AddColumn("Field Name", 200);
  ListView->header()->hide();
  // Several definitions can be selected and placed with one drop or one Include.
  ListView->SetMultiSelect(true);
  ListView->SetSmallImages(NodeImages);
  ListView->viewport()->installEventFilter(this);
  InstallSchemaRowDrawing(
      ListView,
      [](const TXMLNode& definition) {
        // The mapping is tested first, so a definition that is both mapped and required is drawn
        // as mapped.
        if (HasMapping(definition)) return TSchemaRowLook::srMapped;
        return TSchemaLayout::IsDefinitionRequired(definition) ? TSchemaRowLook::srRequired : TSchemaRowLook::srNormal;
      },
      [](const TXMLNode& definition) { return HtmlToSingleLine(definition.GetAttribute("displayname")); });
  listLayout->addWidget(ListView, 1);
  splitter->addWidget(treePanel);
  splitter->addWidget(listPanel);
  layout->addWidget(splitter, 1);

  // A new selection cancels an armed drag unless the list has the focus, in which case a list drag
  // may be under way. The loop then puts the closed image back on pages that show the open one
  // without being expanded.
  TreeView->OnChange = [this](TTreeView*, TTreeNode*) {
    if (!ListView->hasFocus()) DisarmDrags();
    for (int i = 0; i < TreeView->NodeCount(); ++i) {
      TTreeNode* node = TreeView->Node(i);
      if (SchemaNodeKind(node->ImageIndex()) == skPageExpanded && !node->Expanded()) SetTreeNodeImage(node, skPage);
    }
    UpdateActions();
  };
  connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
    TTreeNode* node = TTreeView::NodeOf(item);
    // The image is also the record of the node's kind, which SchemaNodeKind reads back. Only the
    // closed page image is exchanged, so root and field nodes keep theirs.
    if (node && SchemaNodeKind(node->ImageIndex()) == skPage) SetTreeNodeImage(node, skPageExpanded);
  });
  connect(TreeView, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
    TTreeNode* node = TTreeView::NodeOf(item);
    if (node && SchemaNodeKind(node->ImageIndex()) == skPageExpanded) SetTreeNodeImage(node, skPage);
  });
  // Fires for changes of font, colour and image as well as text. FBuilding filters out the
  // program's own updates, and comparing the caption with the stored name keeps a mere repaint of
  // a page from counting as a rename.
  connect(TreeView, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    if (FBuilding) return;
    TTreeNode* node = TTreeView::NodeOf(item);
    const TXMLNode page = GetTreeNodeXml(node);
    if (TSchemaLayout::IsPage(page) && node->Text() != page.GetAttribute("name")) RenameNode(node, node->Text());
  });
  ListView->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateActions(); };
  ListView->OnDblClick = [this](TListView*) {
    // The first press of a double click may have armed a drag, which must not start while the
    // dialog opens.
    DisarmDrags();
    ActionEdit_FieldDefinition->Execute();
  };

  UpdateSchemaTypeSpecificControls();
  LoadSavedRules();
  FModified = false;
  UpdateActions();
}

TFrameSchemas::~TFrameSchemas() = default;

// Sets title, description and the visibility of the rule and private actions from the schema type.
// These actions are shown for type 1 only.
void TFrameSchemas::UpdateSchemaTypeSpecificControls() {
  const int type = SchemaType();
  FLayout.SchemaType = type;
  LabelTitle->setText(QString::fromStdString(TranslatedText(type == 1 ? SCSMTitleCaption : SCCMTitleCaption)));
  const std::string usage = TranslatedText(type == 1 ? SCArraySchemaUsageProfile : SCArraySchemaUsageContract);
  LabelDescription->setText(QString::fromStdString(Format(TranslatedText(SCSchemaHeaderCaption), {usage})));
  for (TAction* action : {ActionEditRule, ActionClearRule, ActionPrivate}) action->SetVisible(type == 1);
}

// Without a schema aid, a rules key or a server the saved rules stay empty, and UpdateActions then
// finds no rule for any id.
void TFrameSchemas::LoadSavedRules() {
  if (!GSchemaAid || GSchemaAid->GetSearchRulesDomainKey().empty() || !GQuarnelServer) return;
  FSavedRules = CompanySearchSavedRules("0");
}

// Fetches definitions and schema, builds both views and starts with a clean FModified. The tree
// comes before the list, because BuildTree marks the placed definitions as in use before
// FillDefinitionList asks for the unplaced ones.
void TFrameSchemas::Load() {
  FLayout.SchemaType = SchemaType();
  FLayout.Definitions = Own(Ask("<qn:schemafielddefinitions xmlns:qn=\"quarnel-node-2.2\" subdomainid=\"" +
                                XMLEncode(FLayout.SubdomainID) + "\" schematypeid=\"" + IntToStr(FLayout.SchemaType) +
                                "\" getglobalfields=\"0\" />"));
  LoadSchema();
  // The ids in the schema win over those held before. Attributes that are missing, as they may be
  // on a new schema, leave the held values alone.
  if (FLayout.Schema.HasAttribute("schemaid")) FLayout.SchemaID = FLayout.Schema.GetAttribute("schemaid");
  if (FLayout.Schema.HasAttribute("subdomainid")) FLayout.SubdomainID = FLayout.Schema.GetAttribute("subdomainid");
  BuildTree();
  FillDefinitionList();
  TTreeNode* root = RootNode();
  if (root != nullptr) {
    // The root opens by one level and each page completely. Scrolling to the first page brings the
    // top of the tree into view.
    root->Expand(false);
    for (int i = 0; i < root->Count(); ++i) root->Item(i)->Expand(true);
    if (root->Count() > 0) TreeView->scrollToItem(root->Item(0));
  }
  FModified = false;
  UpdateActions();
}

// With no schema id, or when the service gives no usable answer, a new schema is started, so the
// code after it has something to work on.
void TFrameSchemas::LoadSchema() {
  FLayout.Schema = {};
  if (!FLayout.SchemaID.empty())
    FLayout.Schema = Own(Ask("<qn:schema xmlns:qn=\"quarnel-node-2.2\" schemaid=\"" + XMLEncode(FLayout.SchemaID) + "\" />"));
  if (!FLayout.Schema) FLayout.NewSchema();
  FHasFields = FLayout.HasFields();
}

std::string TFrameSchemas::GetSchemaXml() const { return FLayout.Schema ? FLayout.Schema.Xml() : std::string(); }

// Caption and image both come from FLayout, and the node carries the field element, through which
// later actions reach the XML. The element must be set before PaintNode, which reads it.
TTreeNode* TFrameSchemas::AddFieldNode(TTreeNode* pageNode, const TXMLNode& field) {
  TTreeNode* node = TreeView->AddChild(pageNode, FLayout.FieldCaption(field));
  SetTreeNodeImage(node, FLayout.FieldImage(field));
  SetTreeNodeXml(node, field);
  PaintNode(node);
  return node;
}

// Bold blue marks a field whose first child element has a mapping, and red one with isrequired set
// to 1; the mapping wins when both hold. Other nodes get the plain font and colour, so a repaint
// also takes an old mark away.
void TFrameSchemas::PaintNode(TTreeNode* node) {
  const TXMLNode element = GetTreeNodeXml(node);
  QFont font = TreeView->font();
  QBrush brush = TreeView->palette().brush(QPalette::Text);
  if (element && HasMapping(FirstChildElement(element))) {
    font.setBold(true);
    brush = QBrush(Qt::blue);
  } else if (element && element.GetAttribute("isrequired") == "1") {
    brush = QBrush(Qt::red);
  }
  node->setFont(0, font);
  node->setForeground(0, brush);
}

// Rebuilds the whole tree from FLayout and leaves the root selected with the nodes collapsed.
// Callers that want to keep the view save it with SaveTreeState before and restore it after, by
// element, as the old node pointers are gone.
void TFrameSchemas::BuildTree() {
  FBuilding = true;
  TreeView->setUpdatesEnabled(false);
  {
    TTreeView::TForcedChange forced(TreeView);
    TreeView->ClearNodes();
    TTreeNode* root = TreeView->AddChild(nullptr, SchemasTreeRootCaption);
    SetTreeNodeImage(root, skRoot);
    for (const TXMLNode& page : FLayout.ShownPages()) {
      TTreeNode* pageNode = TreeView->AddChild(root, page.GetAttribute("name"));
      SetTreeNodeImage(pageNode, skPage);
      SetTreeNodeXml(pageNode, page);
      // Only page nodes become editable, since the caption of a field comes from its definition.
      pageNode->setFlags(pageNode->flags() | Qt::ItemIsEditable);
      for (const TXMLNode& field : FLayout.ShownFields(page)) AddFieldNode(pageNode, field);
    }
    // Done once the nodes stand, so that the list filled afterwards can leave out what the tree
    // already shows.
    FLayout.MarkPlacedInUse();
    FHasFields = FLayout.HasFields();
    TreeView->SetSelected(root);
  }
  TreeView->setUpdatesEnabled(true);
  FBuilding = false;
}

void TFrameSchemas::FillDefinitionList() {
  ListView->BeginUpdate();
  ListView->ClearItems();
  for (const TXMLNode& definition : FLayout.UnplacedDefinitions()) {
    TListItem* item = ListView->AddItem(TSchemaLayout::DefinitionCaption(definition));
    // An unreadable type counts as type 0 and still gets a type image.
    item->SetImageIndex(FieldImageBase + StrToIntDef(definition.GetAttribute("schemafieldtypeid"), 0));
    SetListItemXml(item, definition);
  }
  ListView->EndUpdate();
  // The width is fitted after filling, because the new number of rows decides whether a scroll bar
  // takes up space.
  FitListColumn();
  UpdateActions();
}

TTreeNode* TFrameSchemas::RootNode() const { return TreeView->GetFirstNode(); }

// Searches all nodes for the one carrying this very element. It is how a selection is found again
// after a rebuild. An empty element finds nothing, so the root, which has no element, is never
// returned.
TTreeNode* TFrameSchemas::NodeOf(const TXMLNode& element) const {
  if (!element) return nullptr;
  for (int i = 0; i < TreeView->NodeCount(); ++i)
    if (GetTreeNodeXml(TreeView->Node(i)) == element) return TreeView->Node(i);
  return nullptr;
}

TListItem* TFrameSchemas::ListItemOf(const TXMLNode& definition) const {
  for (int i = 0; i < ListView->ItemCount(); ++i)
    if (GetListItemXml(ListView->Items(i)) == definition) return ListView->Items(i);
  return nullptr;
}

TXMLNode TFrameSchemas::SelectedElement() const { return GetTreeNodeXml(TreeView->Selected()); }

// Gives -1 without a selection.
int TFrameSchemas::SelectedKind() const {
  TTreeNode* node = TreeView->Selected();
  return node ? SchemaNodeKind(node->ImageIndex()) : -1;
}

// Switches most selection-dependent actions off and then enables those that suit the selected
// node. It also sets FCurrentRuleId and FCurrentRule, which ActionEditRuleExecute relies on, so it
// must run after a change of selection or rule.
void TFrameSchemas::UpdateActions() {
  ActionNew->SetEnabled(true);
  for (TAction* action : {ActionEdit, ActionDelete, ActionMoveUp, ActionMoveDown, ActionRequired, ActionPrivate,
                          ActionIncludeFields})
    action->SetEnabled(false);
  TTreeNode* node = TreeView->Selected();
  if (node == nullptr) {
    ActionEditRule->SetEnabled(false);
    ActionClearRule->SetEnabled(false);
    return;
  }
  const int kind = SchemaNodeKind(node->ImageIndex());
  // A page has two kinds, closed and expanded, and both must be tested.
  const bool isPage = kind == skPage || kind == skPageExpanded;
  const TXMLNode element = GetTreeNodeXml(node);
  ActionEdit->SetEnabled(isPage);
  ActionDelete->SetEnabled(kind != skRoot);
  ActionMoveUp->SetEnabled(kind != skRoot && FLayout.CanMoveUp(element));
  ActionMoveDown->SetEnabled(kind != skRoot && FLayout.CanMoveDown(element));
  if (kind == skField) {
    ActionRequired->SetEnabled(true);
    const bool required = FLayout.IsRequired(element);
    ActionRequired->SetChecked(required);
    ActionRequired->SetImageIndex(required ? 9 : 10);
    ActionPrivate->SetEnabled(true);
    ActionPrivate->SetChecked(element.GetAttribute("isprivate") == "1");
  }
  FCurrentRuleId = element ? element.GetAttribute("ruleid") : std::string();
  FCurrentRule = {};
  // The element stores only the rule's id, and the rule itself is looked up among the saved ones.
  // If several share the id, the last one is taken; if none does, FCurrentRule stays empty.
  if (!FCurrentRuleId.empty())
    for (const TXMLNode& rule : ChildElementsNamed(FSavedRules, "qn:searchrule"))
      if (SameSchemaId(rule.GetAttribute("ruleid"), FCurrentRuleId)) FCurrentRule = rule;
  // The id alone is enough for clearing, so a reference to a rule that is no longer among the
  // saved ones can still be removed.
  ActionClearRule->SetEnabled(!FCurrentRuleId.empty());
  ActionEditRule->SetEnabled(isPage || kind == skField);
  // Including needs both a target in the tree and something selected in the list.
  ActionIncludeFields->SetEnabled(kind != skRoot && ListView->Selected() != nullptr);
}

// Flags the element itself as well as the frame, then repaints the node, since the change may
// alter its colour. The node must carry an element.
void TFrameSchemas::SetNodeModified(TTreeNode* node) {
  FModified = true;
  const TXMLNode element = GetTreeNodeXml(node);
  element.SetAttribute("modified", "true");
  SetTreeNodeXml(node, element);
  PaintNode(node);
  TreeView->viewport()->update();
}

// Adds the page to FLayout and a node for it, and opens the caption for typing at once. The page
// counts as added even if the user keeps the proposed name.
void TFrameSchemas::ActionNewExecute() {
  const TXMLNode page = FLayout.AddPage(TranslatedText(SCCaptionNewPage));
  TTreeNode* root = RootNode();
  if (root == nullptr) {
    BuildTree();
    root = RootNode();
  }
  // Setting up the node raises item changes that are not renames.
  FBuilding = true;
  TTreeNode* node = TreeView->AddChild(root, page.GetAttribute("name"));
  SetTreeNodeImage(node, skPage);
  SetTreeNodeXml(node, page);
  node->setFlags(node->flags() | Qt::ItemIsEditable);
  FBuilding = false;
  root->Expand(false);
  FModified = true;
  TreeView->setFocus();
  TreeView->SetSelected(node);
  UpdateActions();
  ActionEditExecute();
}

// Only opens the editor in the tree. The typed text comes back through the itemChanged handler,
// which calls RenameNode.
void TFrameSchemas::ActionEditExecute() {
  TTreeNode* node = TreeView->Selected();
  if (node != nullptr && TSchemaLayout::IsPage(GetTreeNodeXml(node))) TreeView->editItem(node, 0);
}

// Puts the caption in the tree and the name in the page. If RenamePage throws, the old caption is
// put back and the exception passes on, so the tree and the XML do not drift apart.
void TFrameSchemas::RenameNode(TTreeNode* node, const std::string& caption) {
  const TXMLNode page = GetTreeNodeXml(node);
  if (!TSchemaLayout::IsPage(page)) return;
  const std::string old = page.GetAttribute("name");
  try {
    // SetText raises itemChanged again while page still has its old name. Without the flag the
    // handler would call RenameNode from within itself.
    FBuilding = true;
    node->SetText(caption);
    FBuilding = false;
    FLayout.RenamePage(page, caption);
    SetTreeNodeXml(node, page);
  } catch (...) {
    FBuilding = true;
    node->SetText(old);
    FBuilding = false;
    throw;
  }
  UpdateActions();
  FModified = true;
}

// Deletes the selected field or page after a confirmation. The root carries no element and ends
// the method early.
void TFrameSchemas::ActionDeleteExecute() {
  TTreeNode* node = TreeView->Selected();
  const TXMLNode element = GetTreeNodeXml(node);
  if (!element) return;
  if (MessageDlg(Format(TranslatedText(SCPromptDeleteOne), {node->Text()}), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  if (TSchemaLayout::IsField(element))
    FLayout.DeleteField(element);
  else
    FLayout.DeletePage(element);
  {
    TTreeView::TForcedChange forced(TreeView);
    // The element goes from FLayout first and its node second, which spares a rebuild of the tree.
    // The list is refilled afterwards, as definitions may have become free for placing again.
    node->Delete();
  }
  FillDefinitionList();
  UpdateActions();
  FModified = true;
  FHasFields = FLayout.HasFields();
}

// Remembers XML elements instead of tree nodes, because BuildTree destroys the nodes while the
// elements live on in FLayout.
TFrameSchemas::TTreeState TFrameSchemas::SaveTreeState() const {
  TTreeState state;
  for (int i = 0; i < TreeView->NodeCount(); ++i) {
    TTreeNode* node = TreeView->Node(i);
    if (node->Expanded()) state.Expanded.push_back(GetTreeNodeXml(node));
  }
  state.Selected = SelectedElement();
  return state;
}

void TFrameSchemas::RestoreTreeState(const TTreeState& state) {
  for (int i = 0; i < TreeView->NodeCount(); ++i) {
    TTreeNode* node = TreeView->Node(i);
    const TXMLNode element = GetTreeNodeXml(node);
    // Opens one level only, so child nodes that were closed stay closed.
    if (std::find(state.Expanded.begin(), state.Expanded.end(), element) != state.Expanded.end()) node->Expand(false);
  }
  // The root has no element: it stays open when it was.
  if (RootNode() != nullptr) RootNode()->Expand(false);
  if (state.Selected) SelectElement(state.Selected);
}

// Opens the parent and the node, then selects it and scrolls to it. An element that is no longer
// in the tree changes nothing.
void TFrameSchemas::SelectElement(const TXMLNode& element) {
  TTreeNode* node = NodeOf(element);
  if (node == nullptr) return;
  if (node->Parent() != nullptr) node->Parent()->Expand(false);
  node->Expand(false);
  TreeView->SetSelected(node);
  TreeView->scrollToItem(node);
}

// Moves the element among the XML nodes and rebuilds the tree, then restores the open nodes and
// the selection. When FLayout reports no move, the tree is rebuilt all the same but FModified is
// left alone.
void TFrameSchemas::ActionMoveExecute(bool up) {
  const TXMLNode element = SelectedElement();
  if (!element) return;
  TreeView->setUpdatesEnabled(false);
  // Taken before BuildTree, while the tree still shows the old nodes.
  const TTreeState state = SaveTreeState();
  const bool moved = FLayout.Move(element, up);
  BuildTree();
  RestoreTreeState(state);
  SelectElement(element);
  if (moved) FModified = true;
  TreeView->setUpdatesEnabled(true);
  UpdateActions();
}

// Flips the required flag of the selected field and brings button, caption and colour into line
// with it. The new value comes from the action's checked state, which UpdateActions sets from the
// field at each selection.
void TFrameSchemas::ActionRequiredExecute() {
  TTreeNode* node = TreeView->Selected();
  const TXMLNode field = GetTreeNodeXml(node);
  if (!TSchemaLayout::IsField(field)) return;
  // The focus goes to the tree for the change and then back to the control that had it, if any.
  QWidget* focused = QApplication::focusWidget();
  TreeView->setFocus();
  const bool required = !ActionRequired->Checked();
  ActionRequired->SetChecked(required);
  ActionRequired->SetImageIndex(required ? 9 : 10);
  FLayout.SetRequired(field, required);
  FBuilding = true;
  // The caption is asked for again, as FieldCaption may give a different text for the new state.
  node->SetText(FLayout.FieldCaption(field));
  FBuilding = false;
  SetNodeModified(node);
  if (focused != nullptr) focused->setFocus();
}

void TFrameSchemas::ActionPrivateExecute() {
  TTreeNode* node = TreeView->Selected();
  const TXMLNode field = GetTreeNodeXml(node);
  if (!TSchemaLayout::IsField(field)) return;
  // TogglePrivate changes the field and returns the new state, so button and XML agree without a
  // second look-up.
  ActionPrivate->SetChecked(FLayout.TogglePrivate(field));
  SetNodeModified(node);
}

// Opens the visibility dialog on the element's current rule and stores the id of the chosen rule
// on the element. The rules kept in the dialog are saved separately from that choice.
void TFrameSchemas::ActionEditRuleExecute() {
  TTreeNode* node = TreeView->Selected();
  const TXMLNode element = GetTreeNodeXml(node);
  if (!element) return;
  std::string ruleXml = FCurrentRule ? FCurrentRule.Xml() : std::string();
  // Without a current rule the dialog starts from an empty search, a supplier search for type 1
  // and a contract search otherwise.
  if (ruleXml.empty())
    ruleXml = SchemaType() == 1 ? "<qn:suppliersearch ruletypeid=\"0\" xmlns:qn=\"quarnel-node-2.2\" />"
                                : "<qn:contractsearch ruletypeid=\"0\" xmlns:qn=\"quarnel-node-2.2\" />";
  auto dialog = CreateForm<TFormSchemaVisibilityRules>();
  TXMLNode subdomainInfo;
  TXMLDocument cachedInfo;
  // Only the cache is consulted. If the subdomain info is not in it, the dialog receives an empty
  // node.
  if (GSchemaAid && GNamedXMLCache && GNamedXMLCache->Get(GSchemaAid->GetSubdomainInfoKey(), cachedInfo))
    subdomainInfo = cachedInfo.DocumentElement();
  dialog->FrameCompanySearch->SetSavedRules(CompanySearchSavedRules("0"));
  bool ok = false;
  try {
    ok = dialog->Execute({}, ruleXml, TSchemaLayout::IsField(element) ? vokField : vokPage, subdomainInfo);
  } catch (...) {
    // The same saving as after a normal return: rules stored in the dialog are kept after OK,
    // after Cancel and when Execute throws. Skipping it here would lose them on an error.
    if (dialog->FrameCompanySearch->SavedRules())
      FSavedRules = StoreCompanySearchSavedRules("0", dialog->FrameCompanySearch->SavedRules());
    throw;
  }
  if (dialog->FrameCompanySearch->SavedRules())
    FSavedRules = StoreCompanySearchSavedRules("0", dialog->FrameCompanySearch->SavedRules());
  if (!ok) return;
  const TXMLNode rule = LoadXML(dialog->GetRuleXml());
  // Only the rule's id is written to the element. FSavedRules was refreshed above, so
  // UpdateActions can find the rule by that id.
  FLayout.SetRule(element, rule.GetAttribute("ruleid"));
  SetNodeModified(node);
  UpdateActions();
}

// Clears the remembered rule together with the one on the element; otherwise the next Edit
// Visibility would still open with the old rule.
void TFrameSchemas::ActionClearRuleExecute() {
  TTreeNode* node = TreeView->Selected();
  const TXMLNode element = GetTreeNodeXml(node);
  if (!element) return;
  FCurrentRule = {};
  FCurrentRuleId.clear();
  TSchemaLayout::SetRule(element, {});
  SetNodeModified(node);
  ActionClearRule->SetEnabled(false);
}

// Imports pages or fields from another schema and selects the first imported element. With the
// root or nothing selected, page is empty and the dialog is told that there is no target page.
void TFrameSchemas::ActionImportPageExecute() {
  const TXMLNode selected = SelectedElement();
  const TXMLNode page = TSchemaLayout::PageOf(selected);
  if (!FLayout.Schema) FLayout.NewSchema();
  auto dialog = CreateForm<TFormSchemaImportTemplate>();
  // The sources are the schemas of the edited schema's subdomain.
  dialog->SubdomainId = FLayout.SubdomainID;
  if (!dialog->Execute(FLayout.Schema, static_cast<bool>(page))) return;
  const TXMLNode first = FLayout.Import(dialog->Result(), page);
  // An import can add many nodes, so the tree is rebuilt as a whole, and the list is refilled for
  // the definitions that were placed.
  BuildTree();
  if (RootNode() != nullptr) RootNode()->Expand(false);
  SelectElement(first);
  FillDefinitionList();
  FModified = true;
  UpdateActions();
}

// Accepts a drop only from this frame's own tree or list, and only onto a page or a field, not the
// root. The widget and its viewport both count as source. A null target is refused, which covers
// empty space in the tree.
bool TFrameSchemas::AcceptsDrop(const QObject* source, TTreeNode* target) const {
  if (target == nullptr || (source != TreeView && source != ListView && source != TreeView->viewport() &&
                            source != ListView->viewport()))
    return false;
  const int kind = SchemaNodeKind(target->ImageIndex());
  return kind == skPage || kind == skPageExpanded || kind == skField;
}

// Moves a field within the tree. Only when DropField reports a change is the tree rebuilt and
// FModified raised; the open nodes are saved just before the rebuild, while the old tree still
// stands.
void TFrameSchemas::DropTreeField(TTreeNode* field, TTreeNode* target) {
  if (!AcceptsDrop(TreeView, target)) return;
  const TXMLNode element = GetTreeNodeXml(field);
  TreeView->setUpdatesEnabled(false);
  if (FLayout.DropField(element, GetTreeNodeXml(target))) {
    const TTreeState state = SaveTreeState();
    BuildTree();
    RestoreTreeState(state);
    FModified = true;
    SelectElement(element);
  }
  FHasFields = FLayout.HasFields();
  TreeView->setUpdatesEnabled(true);
  UpdateActions();
}

void TFrameSchemas::DropListSelection(TTreeNode* target) {
  if (!AcceptsDrop(ListView, target)) return;
  std::vector<TXMLNode> definitions;
  // The definitions are collected before anything changes, because FillDefinitionList clears the
  // rows they are read from.
  for (int index : ListView->SelectedIndexes()) definitions.push_back(GetListItemXml(ListView->Items(index)));
  if (definitions.empty()) return;
  const TXMLNode last = FLayout.DropDefinitions(definitions, GetTreeNodeXml(target));
  // An empty result means that nothing was placed, so tree, list and FModified remain as they are.
  if (!last) return;
  const TTreeState state = SaveTreeState();
  BuildTree();
  RestoreTreeState(state);
  FillDefinitionList();
  FModified = true;
  SelectElement(last);
  FHasFields = FLayout.HasFields();
  UpdateActions();
}

// Does the same as dropping the list selection onto the selected node, including the check of the
// target.
void TFrameSchemas::ActionIncludeFieldsExecute() { DropListSelection(TreeView->Selected()); }

// Creates a definition, or edits the selected one, and sends the whole definitions document to the
// service. Without a selected row an edit starts from an empty definition, just as a new one does.
void TFrameSchemas::ActionEditFieldDefinitionExecute(bool create) {
  TListItem* item = create ? nullptr : ListView->Selected();
  const TXMLNode info = Own(Ask("<qn:schemainfo xmlns:qn=\"quarnel-node-2.2\" />"));
  auto dialog = CreateForm<TFormSchemaFieldDefinitionProperties>(nullptr, FBrowserFactory);
  const TXMLNode old = GetListItemXml(item);
  try {
    if (dialog->Execute(old ? old.Xml() : std::string(), info, false, false, false)) {
      // The dialog's text is parsed into a separate document, so its node must be imported before
      // it can replace the old one or be appended.
      const TXMLNode edited = FLayout.Definitions.OwnerDocument().ImportNode(LoadXML(dialog->GetDefinitionXml()), true);
      TXMLNode placed;
      if (old && old.ParentNode())
        placed = ReplaceNode(old, edited);
      else
        placed = FLayout.Definitions.AppendChild(edited);
      placed.SetAttribute("modified", "true");
      FLayout.Definitions.SetAttribute("getglobalfields", "0");
      std::string reply;
      GQuarnelServer->SendUpdate(FLayout.Definitions.Xml(), reply);
      // The reply becomes the new definitions document. List rows still hold nodes of the old one,
      // so both views are rebuilt directly after it.
      FLayout.Definitions = Own(GQuarnelServer->ParseReply(reply));
      BuildTree();
      FillDefinitionList();
      FModified = true;
    }
  } catch (...) {
    // The actions are brought up to date on failure too, and the exception then passes on to the
    // caller.
    UpdateActions();
    throw;
  }
  UpdateActions();
}

// Both flags are cleared together, so a press made in one view cannot start a drag after attention
// has moved to the other.
void TFrameSchemas::DisarmDrags() {
  FTreeDragArmed = false;
  FListDragArmed = false;
}

void TFrameSchemas::StartDrag(QObject* source) {
  // The widget, not its viewport, is named as the drag source, because the drop handler compares
  // the source with TreeView to tell a moved field from list definitions.
  auto* drag = new QDrag(source == TreeView->viewport() ? static_cast<QObject*>(TreeView) : ListView);
  auto* data = new QMimeData;
  // The data is a mere marker for the format. What is dragged is read from the selection when it
  // is dropped.
  data->setData(SchemaFieldDragMime, QByteArray("1"));
  drag->setMimeData(data);
  drag->exec(Qt::MoveAction);
}

// Handles right clicks, the start of drags and drops for both viewports. Returning true keeps an
// event from the view; the other cases fall through to the base class, so normal selection goes on
// working.
bool TFrameSchemas::eventFilter(QObject* watched, QEvent* event) {
  // The tree's filter is installed before the list is created, so events can arrive here while the
  // constructor is still at work.
  if (TreeView == nullptr || ListView == nullptr) return TQuarnelFrame::eventFilter(watched, event);
  const bool inTree = watched == TreeView->viewport();
  const bool inList = watched == ListView->viewport();
  if (!inTree && !inList) return TQuarnelFrame::eventFilter(watched, event);
  if (inList && event->type() == QEvent::Resize) FitListColumn();
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      FPressPoint = mouse->position().toPoint();
      if (inTree) {
        TTreeNode* node = TTreeView::NodeOf(TreeView->itemAt(FPressPoint));
        if (mouse->button() == Qt::RightButton && node != nullptr) {
          // The node is selected first, so that the menu's actions are enabled for it and act on
          // it. The press is then consumed.
          TreeView->SetSelected(node);
          UpdateActions();
          const QPoint global = mouse->globalPosition().toPoint();
          PopupMenuTree->Popup(global.x(), global.y());
          return true;
        }
        // A drag starts only from a field that was selected before the press.
        FTreeDragArmed = mouse->button() == Qt::LeftButton && node != nullptr && node == TreeView->Selected() &&
                         SchemaNodeKind(node->ImageIndex()) == skField;
      } else if (mouse->button() == Qt::LeftButton) {
        // The first press arms; the next press may drag.
        if (!FListDragArmed) {
          // The filter sees the press before the list does. The zero timer waits until the list
          // has processed it, so the count includes the row just clicked.
          QTimer::singleShot(0, this, [this] { FListDragArmed = ListView->SelectedCount() > 0; });
        }
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!(mouse->buttons() & Qt::LeftButton)) break;
      // Small movements during a click are not a drag. A shift of 1 right and 1 down adds up to 2
      // and is ignored, while 2 right and 1 down makes 3 and starts the drag.
      if ((mouse->position().toPoint() - FPressPoint).manhattanLength() < 3) break;
      if ((inTree && FTreeDragArmed) || (inList && FListDragArmed && ListView->SelectedCount() > 0)) {
        StartDrag(watched);
        return true;
      }
      break;
    }
    case QEvent::Leave:
      if (inTree) DisarmDrags();
      break;
    case QEvent::MouseButtonDblClick:
      if (inList) DisarmDrags();
      break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Enter and move events both derive from QDropEvent, so one cast serves the two cases. Over
      // the list node stays null, and the drop is refused there.
      auto* drag = static_cast<QDropEvent*>(event);
      TTreeNode* node = inTree ? TTreeView::NodeOf(TreeView->itemAt(drag->position().toPoint())) : nullptr;
      if (drag->mimeData()->hasFormat(SchemaFieldDragMime) && AcceptsDrop(drag->source(), node))
        drag->acceptProposedAction();
      else
        drag->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      TTreeNode* node = inTree ? TTreeView::NodeOf(TreeView->itemAt(drop->position().toPoint())) : nullptr;
      if (!drop->mimeData()->hasFormat(SchemaFieldDragMime) || !AcceptsDrop(drop->source(), node)) {
        drop->ignore();
        return true;
      }
      drop->acceptProposedAction();
      QObject* source = drop->source();
      // The work waits until the drop event is finished, because it rebuilds the tree in which the
      // event is being handled. The elements are captured instead of nodes and looked up again
      // when the timer fires; if the target has gone by then, NodeOf gives null and AcceptsDrop
      // refuses it.
      QTimer::singleShot(0, this, [this, source, dragged = SelectedElement(), element = GetTreeNodeXml(node)] {
        TTreeNode* target = NodeOf(element);
        if (source == TreeView)
          DropTreeField(NodeOf(dragged), target);
        else
          DropListSelection(target);
      });
      DisarmDrags();
      return true;
    }
    default:
      break;
  }
  return TQuarnelFrame::eventFilter(watched, event);
}

// Fits the single column to the list, leaving 5 pixels of margin and 23 more when the scroll bar
// shows, but never below 20. A list 300 wide gets a column of 295, or 272 with a scroll bar, and
// one 40 wide with a scroll bar gets 20 instead of 12.
void TFrameSchemas::FitListColumn() {
  const bool scrolls = ListView->verticalScrollBar()->isVisible();
  ListView->SetColumnWidth(0, std::max(20, ListView->width() - 5 - (scrolls ? 23 : 0)));
}

void TFrameSchemas::resizeEvent(QResizeEvent* event) {
  TQuarnelFrame::resizeEvent(event);
  FitListColumn();
}
