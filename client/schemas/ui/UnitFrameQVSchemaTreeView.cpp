/*
 * Shows a schema as a tree in which each node has a helper bound to the schema, page or field
 * object behind it. Edits go through those helpers: they change the in-memory objects, move or add
 * the matching node, and renumbering then writes each node's position back into its object and
 * refreshes its caption. Moving a field replaces both its object and its helper, so pointers to
 * either must not be kept across a move. Drag events reach the frame through an event filter on
 * the tree's viewport, which asks the target's helper for drags within the tree and the owner for
 * drags from elsewhere.
 */
#include "client/schemas/ui/UnitFrameQVSchemaTreeView.h"

#include <QDropEvent>
#include <QVBoxLayout>

#include "client/schemas/UnitSchemaTreeRules.h"
#include "client/shell/ui/UnitCheckBoxImageList.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"

namespace {

// Whether node comes after other in the tree's order (other above it).
bool LiesBelow(TTreeNode* node, TTreeNode* other) {
  // The walk starts after other, so a node is not below itself, and a null other gives false. It
  // crosses parents: a field of the second page lies below every field of the first.
  for (TTreeNode* n = other ? other->GetNext() : nullptr; n; n = n->GetNext())
    if (n == node) return true;
  return false;
}

// Rebinds the existing child nodes in order to the objects and adds nodes for the rest.
template <class Helper, class Object>
void LoadChildNodes(TTreeNodeHelper& parent, const std::vector<Object*>& objects) {
  // Surplus nodes are deleted from the end, so the indexes of those still to be checked stay
  // valid. With five nodes and three objects, nodes 0 to 2 are rebound and nodes 4 and 3 are
  // deleted; with two nodes, the third object gets a new one.
  TTreeNode* node = parent.Node();
  for (size_t i = 0; i < objects.size(); ++i) {
    if (static_cast<int>(i) < node->Count()) {
      parent.HelperFactory().CreateHelper(parent.TreeHelper(), node->Item(static_cast<int>(i)),
                                          TreeNodeHelperClassOf<Helper>(), objects[i]);
    } else {
      parent.AddChild(objects[i], TreeNodeHelperClassOf<Helper>());
    }
  }
  while (node->Count() > static_cast<int>(objects.size())) node->Item(node->Count() - 1)->Delete();
}

// A null before means the end of parent's children, which lets callers pass GetNextSibling() of a
// last node directly.
void MoveNodeBefore(TTreeNode* node, TTreeNode* before, TTreeNode* parent) {
  if (before) {
    node->MoveTo(before, TNodeAttachMode::naInsert);
  } else {
    node->MoveTo(parent, TNodeAttachMode::naAddChild);
  }
}

}  // namespace

// ---- Node helpers ---------------------------------------------------------------------------

void TTreeNodeHelperSchemaBase::Renumber() {
  // The base version numbers only the children, since the schema at the root has no position of
  // its own. Pages and fields override it to store theirs.
  for (int i = 0; i < Node()->Count(); ++i)
    if (auto* child = dynamic_cast<TTreeNodeHelperSchemaBase*>(FromNode(Node()->Item(i)))) child->Renumber();
}

TTreeViewHelperSchema* TTreeNodeHelperSchemaBase::SchemaTreeHelper() const {
  return dynamic_cast<TTreeViewHelperSchema*>(TreeHelper());
}

int TTreeNodeHelperSchema::GetImageIndex() { return SchemaImageSchema; }
std::string TTreeNodeHelperSchema::GetText() { return Schema().GetName().GetAsString(); }
int TTreeNodeHelperSchema::GetStateIndex() { return CBSNONE; }

void TTreeNodeHelperSchema::LoadChildren() {
  LoadChildNodes<TTreeNodeHelperSchemaPage>(*this, SchemaPagesInDisplayOrder(Schema()));
}

// The source object is only copied, so the caller keeps it; the new node is bound to the copy
// inside the schema.
TTreeNode* TTreeNodeHelperSchema::InsertDataObject(TQVDataObject* dataObject, TTreeNode* beforeNode) {
  auto* source = dynamic_cast<TQVSchemaPage*>(dataObject);
  if (!source) return nullptr;
  TQVSchemaPage& page = InsertSchemaPageCopy(Schema(), *source);
  TTreeNode* node = AddChild(&page, TreeNodeHelperClassOf<TTreeNodeHelperSchemaPage>());
  // AddChild appends, so the node is moved into place before Renumber reads its index.
  if (beforeNode) node->MoveTo(beforeNode, TNodeAttachMode::naInsert);
  if (auto* helper = dynamic_cast<TTreeNodeHelperSchemaPage*>(FromNode(node))) helper->Renumber();
  return node;
}

bool TTreeNodeHelperSchema::CanAcceptDrop(TTreeNodeHelper* helper) {
  return dynamic_cast<TTreeNodeHelperSchemaPage*>(helper) != nullptr;
}

bool TTreeNodeHelperSchema::AcceptDrop(TTreeNodeHelper* helper) {
  auto* page = dynamic_cast<TTreeNodeHelperSchemaPage*>(helper);
  if (!page) return false;
  // A page dropped on the root becomes the last page. Its object stays the same; only the sort
  // order written by RenumberAll changes.
  page->Node()->MoveTo(Node(), TNodeAttachMode::naAddChild);
  if (auto* tree = SchemaTreeHelper()) tree->RenumberAll();
  return true;
}

// Relies on a page node sitting directly below the schema node. The cast is unchecked, so a page
// helper must not be asked for its schema while its node is anywhere else.
TQVSchema& TTreeNodeHelperSchemaPage::Schema() const {
  return static_cast<TTreeNodeHelperSchema*>(FromNode(Node()->Parent()))->Schema();
}

int TTreeNodeHelperSchemaPage::GetImageIndex() { return SchemaImagePage; }

std::string TTreeNodeHelperSchemaPage::GetText() {
  // Numbers are shown by default when no schema tree helper is attached.
  const bool numbers = SchemaTreeHelper() ? SchemaTreeHelper()->ShowNumbers : true;
  return NumberedSchemaCaption(numbers, SchemaPageNumberText(Schema(), Page()), Page().GetName().GetAsString());
}

int TTreeNodeHelperSchemaPage::GetStateIndex() {
  return Page().GetIsVisible().GetAsBoolean() ? CBSCHECKED : CBSUNCHECKED;
}

void TTreeNodeHelperSchemaPage::LoadChildren() {
  LoadChildNodes<TTreeNodeHelperSchemaField>(*this, SchemaFieldsInDisplayOrder(Page()));
}

// A page cannot nest in a page, so it is handed to the parent schema with this node as the
// position; beforeNode matters only for fields.
TTreeNode* TTreeNodeHelperSchemaPage::InsertDataObject(TQVDataObject* dataObject, TTreeNode* beforeNode) {
  if (dynamic_cast<TQVSchemaPage*>(dataObject)) {
    auto* schema = dynamic_cast<TTreeNodeHelperSchema*>(FromNode(Node()->Parent()));
    return schema ? schema->InsertDataObject(dataObject, Node()) : nullptr;
  }
  if (auto* field = dynamic_cast<TQVSchemaField*>(dataObject)) return InsertField(*field, beforeNode);
  return nullptr;
}

// Copies the field into this page and gives the copy a node. The caller keeps the original, which
// may be a temporary.
TTreeNode* TTreeNodeHelperSchemaPage::InsertField(TQVSchemaField& field, TTreeNode* beforeNode) {
  TQVSchemaField& copy = InsertSchemaFieldCopy(Page(), field, false);
  TTreeNode* node = AddChild(&copy, TreeNodeHelperClassOf<TTreeNodeHelperSchemaField>());
  if (beforeNode) node->MoveTo(beforeNode, TNodeAttachMode::naInsert);
  if (auto* helper = dynamic_cast<TTreeNodeHelperSchemaField*>(FromNode(node))) helper->Renumber();
  // An insertion shifts the rows behind it, so the whole page is renumbered. Inserting before the
  // second of three fields gives the new one row 2 and moves the old rows 2 and 3 to 3 and 4.
  Renumber();
  return node;
}

// Works within one page as well as between pages, because the element is always copied and the old
// one removed. The field argument is dead once the new helper is created, so callers must not
// touch it afterwards. Only the moved field is renumbered here; callers run RenumberAll for the
// gap left behind.
void TTreeNodeHelperSchemaPage::MoveFieldHere(TTreeNodeHelperSchemaField& field, TTreeNode* beforeNode) {
  TTreeNode* node = field.Node();
  TQVSchemaField& old = field.Field();
  // Must be read before the node moves, since PageHelper looks at the node's current parent and
  // would then return the new page.
  TTreeNodeHelperSchemaPage* oldPage = field.PageHelper();
  TQVSchemaField& copy = InsertSchemaFieldCopy(Page(), old, true);
  MoveNodeBefore(node, beforeNode, Node());
  // The node's new helper frees the old one before the old element goes.
  HelperFactory().CreateHelper(TreeHelper(), node, TreeNodeHelperClassOf<TTreeNodeHelperSchemaField>(), &copy);
  if (oldPage) oldPage->Page().GetFields().Remove(old);
  if (auto* helper = dynamic_cast<TTreeNodeHelperSchemaField*>(FromNode(node))) helper->Renumber();
}

bool TTreeNodeHelperSchemaPage::CanAcceptDrop(TTreeNodeHelper* helper) {
  return dynamic_cast<TTreeNodeHelperSchemaPage*>(helper) || dynamic_cast<TTreeNodeHelperSchemaField*>(helper);
}

// The dragged page takes the place of the one it is dropped on. With pages A, B, C, dropping C on
// A gives C, A, B, and dropping A on C gives B, C, A.
bool TTreeNodeHelperSchemaPage::AcceptDrop(TTreeNodeHelper* helper) {
  if (auto* page = dynamic_cast<TTreeNodeHelperSchemaPage*>(helper)) {
    // Moving a page relative to itself has no meaning, so nothing is renumbered.
    if (page == this) return false;
    if (LiesBelow(page->Node(), Node())) {
      page->Node()->MoveTo(Node(), TNodeAttachMode::naInsert);
    } else {
      // The dragged page comes from above, so it goes behind this one; when this is the last page
      // there is no next sibling and it is appended.
      MoveNodeBefore(page->Node(), Node()->GetNextSibling(), Node()->Parent());
    }
  } else if (auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(helper)) {
    // A field dropped on a page goes to its end. The dragged helper is gone after this call.
    MoveFieldHere(*field, nullptr);
  } else {
    return false;
  }
  if (auto* tree = SchemaTreeHelper()) tree->RenumberAll();
  return true;
}

// Unlike a drop, a move to another page puts this one in front of it whichever side it came from.
// Renumbering is left to the caller, as MoveNode does.
bool TTreeNodeHelperSchemaPage::MoveTo(TTreeNode* target) {
  TTreeNodeHelper* helper = FromNode(target);
  if (dynamic_cast<TTreeNodeHelperSchema*>(helper)) {
    Node()->MoveTo(target, TNodeAttachMode::naAddChild);
    return true;
  }
  if (dynamic_cast<TTreeNodeHelperSchemaPage*>(helper) && helper != this) {
    Node()->MoveTo(target, TNodeAttachMode::naInsert);
    return true;
  }
  return false;
}

void TTreeNodeHelperSchemaPage::ToggleCheck() {
  const int state = GetStateIndex();
  if (state == CBSUNCHECKED) Page().GetIsVisible().SetAsBoolean(true);
  else if (state == CBSCHECKED) Page().GetIsVisible().SetAsBoolean(false);
  RefreshNode();
  // The fields' check states depend on the page's visibility, so they must be redrawn although
  // their own flags did not change.
  RefreshChildren();
  RefreshAncestors();
  RefreshSiblings();
}

void TTreeNodeHelperSchemaPage::Renumber() {
  // Index counts from 0 and the stored order from 1, so the first page gets sort order 1.
  Page().GetSortOrder().SetAsInteger(Node()->Index() + 1);
  RefreshNode();
  // Runs after the page's own sort order is set, then gives each field its row number.
  TTreeNodeHelperSchemaBase::Renumber();
}

TTreeNodeHelperSchemaPage* TTreeNodeHelperSchemaField::PageHelper() const {
  return dynamic_cast<TTreeNodeHelperSchemaPage*>(FromNode(Node()->Parent()));
}

// Returns null when there is no tree helper, no definition list or no match; callers must cope
// with that, as GetImageIndex does with its own image.
TQVSchemaFieldDefinition* TTreeNodeHelperSchemaField::Definition() const {
  TTreeViewHelperSchema* tree = SchemaTreeHelper();
  if (!tree || !tree->Definitions) return nullptr;
  return tree->Definitions->FindByID(Field().GetSchemaFieldDefinitionID().GetAsString());
}

int TTreeNodeHelperSchemaField::GetImageIndex() {
  TQVSchemaFieldDefinition* definition = Definition();
  return definition ? SchemaFieldTypeImageIndex(definition->GetSchemaFieldTypeID().GetAsInteger())
                    : SchemaImageFieldWithoutDefinition;
}

std::string TTreeNodeHelperSchemaField::GetText() {
  TTreeViewHelperSchema* tree = SchemaTreeHelper();
  TTreeNodeHelperSchemaPage* page = PageHelper();
  std::string number = SHiddenSchemaNumber;
  // Only a field shown as checked gets a real number. One that is hidden, or sits on a hidden
  // page, shows the hidden mark instead.
  if (page && GetStateIndex() == CBSCHECKED) number = SchemaFieldNumberText(page->Schema(), page->Page(), Field());
  return NumberedSchemaCaption(tree ? tree->ShowNumbers : true, number,
                               SchemaFieldCaptionName(Field(), tree ? tree->Definitions : nullptr,
                                                      tree && tree->ShowDisplayNames));
}

int TTreeNodeHelperSchemaField::GetStateIndex() {
  TTreeNodeHelperSchemaPage* page = PageHelper();
  // A hidden page overrides the field's own flag without changing it, so a visible field turns
  // grey with its page and is checked again once the page is shown.
  if (page && !page->Page().GetIsVisible().GetAsBoolean()) return CBSGRAYUNCHECKED;
  return Field().GetIsVisible().GetAsBoolean() ? CBSCHECKED : CBSUNCHECKED;
}

// The position argument is ignored: the new field always goes in front of this one.
TTreeNode* TTreeNodeHelperSchemaField::InsertDataObject(TQVDataObject* dataObject, TTreeNode*) {
  auto* field = dynamic_cast<TQVSchemaField*>(dataObject);
  TTreeNodeHelperSchemaPage* page = PageHelper();
  if (!field || !page) return nullptr;
  return page->InsertField(*field, Node());
}

bool TTreeNodeHelperSchemaField::CanAcceptDrop(TTreeNodeHelper* helper) {
  return dynamic_cast<TTreeNodeHelperSchemaField*>(helper) != nullptr;
}

// The dragged field takes this one's place, in the same page or another. With fields a, b, c,
// dropping c on a gives c, a, b, and dropping a on c gives b, c, a. A field from an earlier page
// lands behind this one.
bool TTreeNodeHelperSchemaField::AcceptDrop(TTreeNodeHelper* helper) {
  auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(helper);
  TTreeNodeHelperSchemaPage* page = PageHelper();
  if (!field || field == this || !page) return false;
  // Worked out before the move, since the relative order of the two nodes is lost afterwards.
  TTreeNode* before = LiesBelow(field->Node(), Node()) ? Node() : Node()->GetNextSibling();
  TTreeViewHelperSchema* tree = SchemaTreeHelper();
  page->MoveFieldHere(*field, before);
  if (tree) tree->RenumberAll();
  return true;
}

// Pasting on a page appends the field; pasting on another field puts it in front. After
// MoveFieldHere this object no longer exists, so both branches return without touching a member.
bool TTreeNodeHelperSchemaField::MoveTo(TTreeNode* target) {
  TTreeNodeHelper* helper = FromNode(target);
  if (auto* page = dynamic_cast<TTreeNodeHelperSchemaPage*>(helper)) {
    // This helper is gone after the move.
    page->MoveFieldHere(*this, nullptr);
    return true;
  }
  if (auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(helper); field && field != this) {
    if (TTreeNodeHelperSchemaPage* page = field->PageHelper()) {
      page->MoveFieldHere(*this, target);
      return true;
    }
  }
  return false;
}

void TTreeNodeHelperSchemaField::ToggleCheck() {
  const int state = GetStateIndex();
  // A grey box reflects the page's state, so clicking it must not alter the field's stored flag.
  if (state == CBSGRAYUNCHECKED) return;
  Field().GetIsVisible().SetAsBoolean(state == CBSUNCHECKED);
  RefreshNode();
  RefreshAncestors();
  RefreshSiblings();
}

void TTreeNodeHelperSchemaField::Renumber() {
  // Rows count from 1 within the page, while Index counts from 0. Fields have no numbered
  // children, so there is nothing to pass on.
  Field().GetRowNumber().SetAsInteger(Node()->Index() + 1);
  RefreshNode();
}

TTreeNodeHelperClass TTreeNodeHelperFactorySchema::HelperClassFor(TQVDataObject* dataObject) const {
  if (dynamic_cast<TQVSchema*>(dataObject)) return TreeNodeHelperClassOf<TTreeNodeHelperSchema>();
  if (dynamic_cast<TQVSchemaPage*>(dataObject)) return TreeNodeHelperClassOf<TTreeNodeHelperSchemaPage>();
  if (dynamic_cast<TQVSchemaField*>(dataObject)) return TreeNodeHelperClassOf<TTreeNodeHelperSchemaField>();
  // Other object types fall back to the base factory's choice.
  return TTreeNodeHelperFactory::HelperClassFor(dataObject);
}

const TTreeNodeHelperFactorySchema& TTreeNodeHelperFactorySchema::Instance() {
  // One shared instance is enough because the factory holds no state; it is built on first use.
  static const TTreeNodeHelperFactorySchema factory;
  return factory;
}

// ---- Tree helper ----------------------------------------------------------------------------

bool TTreeViewHelperSchema::MoveNode(TTreeNode* source, TTreeNode* target) {
  TTreeNodeHelper* helper = NodeHelper(source);
  if (!helper || !target || source == target) return false;
  // The helper may be freed by a successful move, so only the returned flag is used after this.
  const bool moved = helper->MoveTo(target);
  if (moved) RenumberAll();
  return moved;
}

void TTreeViewHelperSchema::RenumberAll() {
  // An empty tree has no root helper and is left alone. The root is refreshed separately because
  // its Renumber handles only its children.
  if (auto* root = FindRootHelper<TTreeNodeHelperSchema>()) {
    root->RefreshNode();
    root->Renumber();
  }
}

// ---- Frame ----------------------------------------------------------------------------------

TFrameQVSchemaTreeView::TFrameQVSchemaTreeView(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameQVSchemaTreeView");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new TTreeView(this, "TreeView");
  TreeView->setFrameShape(QFrame::NoFrame);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(TreeView);

  ImageListSchemaTreeView = new TImageList(this);
  // A glyph's position is its image index, so the order must match the SchemaImage constants the
  // helpers return. Raising SchemaImageCount without adding a glyph leaves a null pointer at the
  // end of the array.
  static const char* const Glyphs[SchemaImageCount] = {
      "\xE2\x96\xA6", "\xE2\x96\xA4", "?", "a", "\xC2\xB6", "\xE2\x98\x91", "\xE2\x97\x89", "\xE2\x96\xBE",
      "#", "\xE2\x97\xB7", "\xE2\x98\xB0", "\xE2\x80\x9D", "@", " ", "\xE2\x84\x96"};
  for (const char* glyph : Glyphs) ImageListSchemaTreeView->Add(GlyphIcon(glyph));
  TreeView->SetImages(ImageListSchemaTreeView);

  // The tree's own notifications, hooked before the helper chains its handlers in front.
  TreeView->OnChanging = [this](TTreeView*, TTreeNode* node, bool& allowChange) {
    // Owners hear nothing while the frame is being torn down, when selection changes would reach
    // them with dying nodes.
    if (!FDestroying && OnChanging) OnChanging(this, node, allowChange);
  };
  TreeView->OnChange = [this](TTreeView*, TTreeNode* node) {
    if (!FDestroying && OnChange) OnChange(this, node);
  };
  FHelper = std::make_unique<TTreeViewHelperSchema>(TreeView);
  FHelper->SetCheckBoxes(true);
  FHelper->SetDragEnabled(true);
  FHelper->OnCheckStateChanged = [this](TTreeViewHelper*, TTreeNode* node) {
    if (OnCheckBoxStateChanged) OnCheckBoxStateChanged(this, node);
  };
  TreeView->setAcceptDrops(true);
  TreeView->viewport()->setAcceptDrops(true);
  // Drag events arrive at the viewport, not at the tree widget, so the filter has to sit there.
  TreeView->viewport()->installEventFilter(this);
}

TFrameQVSchemaTreeView::~TFrameQVSchemaTreeView() {
  // Set first so that changes caused by the teardown below stay silent. The helper is then
  // released while the tree it works on still exists.
  FDestroying = true;
  TreeView->viewport()->removeEventFilter(this);
  FHelper.reset();
}

void TFrameQVSchemaTreeView::SetSchema(TQVSchema* schema, TQVSchemaFieldDefinitions* definitions) {
  FSchema = schema;
  FDefinitions = definitions;
  // Must be set before the rebuild, because field captions and images look up their definitions
  // while nodes are made.
  FHelper->Definitions = definitions;
  Rebuild();
}

TTreeNode* TFrameQVSchemaTreeView::RootNode() const { return TreeView->GetFirstNode(); }

// Discards all nodes and helpers, so any helper pointer obtained earlier is invalid afterwards. A
// null schema leaves the tree empty.
void TFrameQVSchemaTreeView::Rebuild() {
  BeginUpdate();
  try {
    TreeView->ClearNodes();
    if (FSchema) {
      FHelper->AddRootNode(FSchema, TreeNodeHelperClassOf<TTreeNodeHelperSchema>());
      // This also writes to the schema: sort orders of 10, 20 and 40 become 1, 2 and 3.
      FHelper->RenumberAll();
    }
  } catch (...) {
    // Painting is switched back on before the exception leaves; otherwise the tree would stay
    // frozen.
    EndUpdate();
    throw;
  }
  EndUpdate();
  TreeView->setIndentation(19);
  TreeView->expandAll();
}

TTreeNodeHelperSchemaPage* TFrameQVSchemaTreeView::AddPage() {
  auto* root = dynamic_cast<TTreeNodeHelperSchema*>(NodeHelper(RootNode()));
  if (!root) return nullptr;
  std::unique_ptr<TQVSchemaPage> page = TQVSchemaPage::Create();
  // The temporary page is copied into the schema and dies on return; the helper returned belongs
  // to the copy.
  TTreeNode* node = root->InsertDataObject(page.get(), nullptr);
  return dynamic_cast<TTreeNodeHelperSchemaPage*>(NodeHelper(node));
}

TTreeNodeHelperSchemaField* TFrameQVSchemaTreeView::AddField(TQVSchemaFieldDefinition& definition, TTreeNode* node) {
  if (!node) node = TreeView->Selected();
  TTreeNodeHelper* helper = NodeHelper(node);
  TTreeNodeHelperSchemaPage* page = nullptr;
  TTreeNode* before = nullptr;
  if (auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(helper)) {
    page = field->PageHelper();
    before = node;
  } else {
    page = dynamic_cast<TTreeNodeHelperSchemaPage*>(helper);
  }
  // Happens when the root or nothing usable is selected, since a field needs a page to live in.
  if (!page) return nullptr;
  std::unique_ptr<TQVSchemaField> field = NewSchemaFieldFor(definition);
  TTreeNode* added = page->InsertField(*field, before);
  return dynamic_cast<TTreeNodeHelperSchemaField*>(NodeHelper(added));
}

bool TFrameQVSchemaTreeView::IsPageSelected() const {
  // A selected field counts too, because the search climbs from it to its page.
  TTreeNodeHelper* helper = SelectedHelper();
  return helper && helper->FindAncestor<TTreeNodeHelperSchemaPage>() != nullptr;
}

void TFrameQVSchemaTreeView::DeleteField(TTreeNodeHelperSchemaField* fieldHelper) {
  if (!fieldHelper) return;
  TQVSchemaField& field = fieldHelper->Field();
  field.GetIsDeleted().SetAsBoolean(true);
  // Everything needed later is read now, because deleting the node also ends the helper. A stored
  // field stays in its page, marked as deleted.
  const bool isNew = field.IsNew();
  TTreeNodeHelperSchemaPage* page = fieldHelper->PageHelper();
  TQVSchemaPage* pageObject = page ? &page->Page() : nullptr;
  FHelper->DeleteNode(fieldHelper);
  // A placement never stored leaves nothing to send.
  if (isNew && pageObject) pageObject->GetFields().Remove(field);
  FHelper->RenumberAll();
}

void TFrameQVSchemaTreeView::DeletePage(TTreeNodeHelperSchemaPage* pageHelper) {
  if (!pageHelper || !FSchema) return;
  TQVSchemaPage& page = pageHelper->Page();
  page.GetIsDeleted().SetAsBoolean(true);
  const bool isNew = page.IsNew();
  // The nodes go before the object does, so no helper is left bound to a removed page. This also
  // ends pageHelper, which is why page and isNew were taken first.
  Rebuild();
  if (isNew) FSchema->GetPages().Remove(page);
  FHelper->RenumberAll();
}

// Compares definition IDs, not objects, and returns the first match from the top of the tree.
TTreeNodeHelperSchemaField* TFrameQVSchemaTreeView::FindFieldNode(TQVSchemaFieldDefinition& definition) const {
  const std::string id = definition.GetSchemaFieldDefinitionID().GetAsString();
  for (TTreeNode* node = TreeView->GetFirstNode(); node; node = node->GetNext())
    if (auto* field = dynamic_cast<TTreeNodeHelperSchemaField*>(NodeHelper(node)))
      if (field->Field().GetSchemaFieldDefinitionID().GetAsString() == id) return field;
  return nullptr;
}

TTreeNodeHelper* TFrameQVSchemaTreeView::SelectedHelper() const { return NodeHelper(TreeView->Selected()); }

void TFrameQVSchemaTreeView::SetShowNumbers(bool flag) {
  FHelper->ShowNumbers = flag;
  // The renumbering serves to redraw every caption; the stored positions come out the same.
  FHelper->RenumberAll();
}

void TFrameQVSchemaTreeView::SetShowDisplayNames(bool flag) {
  FHelper->ShowDisplayNames = flag;
  FHelper->RenumberAll();
}

// A switch, not a counter: the first EndUpdate turns painting on again, including the one inside
// Rebuild.
void TFrameQVSchemaTreeView::BeginUpdate() { TreeView->setUpdatesEnabled(false); }
void TFrameQVSchemaTreeView::EndUpdate() { TreeView->setUpdatesEnabled(true); }

// Within the tree the dragged node is taken to be the selected one, and empty space or the node
// itself refuses it. For other sources the owner decides, and without a handler the answer is no.
bool TFrameQVSchemaTreeView::TreeViewDragOver(QObject* source, int x, int y) {
  if (source == TreeView) {
    TTreeNode* node = TTreeView::NodeOf(TreeView->itemAt(x, y));
    TTreeNode* selected = TreeView->Selected();
    TTreeNodeHelper* target = NodeHelper(node);
    return node && node != selected && target && target->CanAcceptDrop(NodeHelper(selected));
  }
  bool accept = false;
  if (OnExternalDragOver) OnExternalDragOver(this, source, x, y, accept);
  return accept;
}

void TFrameQVSchemaTreeView::TreeViewDragDrop(QObject* source, int x, int y) {
  if (source != TreeView) {
    if (OnExternalDragDrop) OnExternalDragDrop(this, source, x, y);
    return;
  }
  TTreeNode* selected = TreeView->Selected();
  TTreeNodeHelper* target = NodeHelper(TTreeView::NodeOf(TreeView->itemAt(x, y)));
  TTreeNodeHelper* dragged = NodeHelper(selected);
  if (!target || !dragged || target == dragged) return;
  bool allow = true;
  // A drop changes the layout under the selection, so the owner may veto it just like a selection
  // change.
  if (OnChanging) OnChanging(this, selected, allow);
  if (!allow) return;
  target->AcceptDrop(dragged);
  // Selected is asked again because the drop may have replaced the dragged field's helper and
  // object.
  if (OnChange) OnChange(this, TreeView->Selected());
}

bool TFrameQVSchemaTreeView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView->viewport() &&
      (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
    // Valid for all three types, since Qt derives its drag enter and drag move events from
    // QDropEvent.
    auto* drop = static_cast<QDropEvent*>(event);
    const QPoint at = drop->position().toPoint();
    if (event->type() == QEvent::DragEnter) {
      // Accepted wherever the pointer enters, because Qt sends no move events to a widget that
      // ignored the enter. The moves then decide place by place.
      drop->acceptProposedAction();
    } else if (event->type() == QEvent::DragMove) {
      if (TreeViewDragOver(drop->source(), at.x(), at.y())) drop->acceptProposedAction();
      else drop->ignore();
    } else {
      // Reports that no move took place; with a move action Qt's item view would remove the
      // dragged rows itself after the helpers have already placed them.
      drop->setDropAction(Qt::IgnoreAction);
      drop->accept();
      if (TreeViewDragOver(drop->source(), at.x(), at.y())) TreeViewDragDrop(drop->source(), at.x(), at.y());
    }
    // Keeps the event from the tree's own drop handling, which would move items without their
    // objects.
    return true;
  }
  return TQuarnelFrame::eventFilter(watched, event);
}
