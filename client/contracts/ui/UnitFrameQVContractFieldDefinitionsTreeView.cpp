/*
 * Shows field definitions as a flat, name-sorted list whose nodes carry raw pointers into a
 * collection owned elsewhere. An edit comes back from the dialog as XML, is rebuilt in the class
 * for its field type, put into the collection and given a fresh node. Because nodes point straight
 * at definitions, a node has to go when its object is replaced or deleted. The update counter
 * mutes OnChange during bulk changes and does not replay what was missed, so code that wants a
 * notification afterwards raises it itself.
 */
#include "client/contracts/ui/UnitFrameQVContractFieldDefinitionsTreeView.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/contracts/UnitContractTypeEditing.h"
#include "client/contracts/ui/UnitFormQVContractFieldDefinitionProperties.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// Item data slot for the definition's address, stored as void*. AddNode writes it and DefinitionOf
// casts it back, so both must agree on the pointer type.
constexpr int DefinitionRole = Qt::UserRole + 1;

bool EditInContractFieldDialog(TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions& definitions,
                               std::string& resultXml) {
  TFormQVContractFieldDefinitionProperties form;
  if (!form.Execute(definition, definitions)) return false;
  // The form is destroyed on return, so the result is handed over as XML rather than as a pointer
  // into it.
  resultXml = form.Definition()->GetXML();
  return true;
}

}  // namespace

TFrameQVContractFieldDefinitionsTreeView::TFrameQVContractFieldDefinitionsTreeView(QWidget* owner) : TQuarnelFrame(owner) {
  setObjectName("FrameQVContractFieldDefinitionsTreeView");
  EditDialog = EditInContractFieldDialog;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TreeView = new QTreeWidget(this);
  TreeView->setObjectName("TreeView");
  TreeView->setHeaderHidden(true);
  TreeView->setRootIsDecorated(false);
  TreeView->setFrameShape(QFrame::NoFrame);
  TreeView->setIndentation(19);
  TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(TreeView);
  connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] { TreeViewChange(); });
  connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (OnDblClick) SafeCall(this, [this] { OnDblClick(this); });
  });
}

// A nonzero count keeps TreeViewChange from calling OnChange while the tree is torn down.
TFrameQVContractFieldDefinitionsTreeView::~TFrameQVContractFieldDefinitionsTreeView() { FUpdating = 1; }

void TFrameQVContractFieldDefinitionsTreeView::TreeViewChange() {
  if (FUpdating == 0 && OnChange) SafeCall(this, [this] { OnChange(this); });
}

void TFrameQVContractFieldDefinitionsTreeView::SetDefinitions(TQVSchemaFieldDefinitions* definitions) {
  FDefinitions = definitions;
  Rebuild();
}

// Calls nest: after two BeginUpdate calls the first EndUpdate leaves the count at 1 and OnChange
// still muted.
void TFrameQVContractFieldDefinitionsTreeView::BeginUpdate() { ++FUpdating; }
void TFrameQVContractFieldDefinitionsTreeView::EndUpdate() {
  // An unmatched call is ignored; a count of -1 would fail the test for 0 and leave OnChange
  // muted.
  if (FUpdating > 0) --FUpdating;
}

void TFrameQVContractFieldDefinitionsTreeView::Rebuild() {
  BeginUpdate();
  TreeView->clear();
  if (FDefinitions)
    for (TQVSchemaFieldDefinition* definition : ListedFieldDefinitions(*FDefinitions)) AddNode(*definition);
  Sort();
  if (TreeView->topLevelItemCount() > 0) TreeView->setCurrentItem(TreeView->topLevelItem(0));
  EndUpdate();
}

QTreeWidgetItem* TFrameQVContractFieldDefinitionsTreeView::AddNode(TQVSchemaFieldDefinition& definition) {
  auto* node = new QTreeWidgetItem(TreeView);
  node->setText(0, QString::fromStdString(definition.GetFieldName().GetAsString()));
  node->setData(0, DefinitionRole, QVariant::fromValue(static_cast<void*>(&definition)));
  return node;
}

void TFrameQVContractFieldDefinitionsTreeView::Sort() {
  std::vector<QTreeWidgetItem*> nodes;
  // Taking the items out of the tree loses its current item and selection, so both are remembered
  // here and restored once the nodes are back. Signals raised on the way reach OnChange unless the
  // caller holds an update.
  QTreeWidgetItem* current = TreeView->currentItem();
  std::vector<QTreeWidgetItem*> selected;
  for (QTreeWidgetItem* node : TreeView->selectedItems()) selected.push_back(node);
  while (TreeView->topLevelItemCount() > 0) nodes.push_back(TreeView->takeTopLevelItem(0));
  // The sort is stable, so fields whose names compare equal keep their previous order.
  std::stable_sort(nodes.begin(), nodes.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return CompareText(a->text(0).toStdString(), b->text(0).toStdString()) < 0;
  });
  for (QTreeWidgetItem* node : nodes) TreeView->addTopLevelItem(node);
  if (current) TreeView->setCurrentItem(current);
  for (QTreeWidgetItem* node : selected) node->setSelected(true);
}

QTreeWidgetItem* TFrameQVContractFieldDefinitionsTreeView::SelectedNode() const {
  QTreeWidgetItem* current = TreeView->currentItem();
  // With multiple selection the current item can be unselected, for instance after Ctrl+click
  // switches it off; the first selected item is used then.
  if (current && current->isSelected()) return current;
  const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

TQVSchemaFieldDefinition* TFrameQVContractFieldDefinitionsTreeView::DefinitionOf(QTreeWidgetItem* node) const {
  return node ? static_cast<TQVSchemaFieldDefinition*>(node->data(0, DefinitionRole).value<void*>()) : nullptr;
}

TQVSchemaFieldDefinition* TFrameQVContractFieldDefinitionsTreeView::SelectedDefinition() const {
  return DefinitionOf(SelectedNode());
}

std::vector<TQVSchemaFieldDefinition*> TFrameQVContractFieldDefinitionsTreeView::SelectedDefinitions() const {
  std::vector<TQVSchemaFieldDefinition*> definitions;
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i)
    if (TreeView->topLevelItem(i)->isSelected()) definitions.push_back(DefinitionOf(TreeView->topLevelItem(i)));
  return definitions;
}

std::vector<std::string> TFrameQVContractFieldDefinitionsTreeView::Captions() const {
  std::vector<std::string> captions;
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) captions.push_back(TreeView->topLevelItem(i)->text(0).toStdString());
  return captions;
}

bool TFrameQVContractFieldDefinitionsTreeView::EditDefinition(QTreeWidgetItem* node) {
  if (!FDefinitions) return false;
  // New passes no node, so this is null and the dialog works on a new definition.
  TQVSchemaFieldDefinition* old = DefinitionOf(node);
  std::string resultXml;
  if (!EditDialog(old, *FDefinitions, resultXml)) return false;
  // The dialog's XML in an object of its own field type's class.
  std::unique_ptr<TQVSchemaFieldDefinition> result = TQVSchemaFieldDefinition::Create();
  // The first parse, in the base class, serves to read the field type; the class chosen for that
  // type then parses the same XML again. A missing type is looked up as 0.
  result->SetXML(resultXml);
  std::unique_ptr<TQVSchemaFieldDefinition> typed =
      TQVDataObject::As<TQVSchemaFieldDefinition>(TQVSchemaFieldDefinitionFactory::GetClassForFieldType(
          result->GetSchemaFieldTypeID().HasValue() ? result->GetSchemaFieldTypeID().GetAsInteger() : 0).Create());
  typed->SetXML(resultXml);
  BeginUpdate();
  // The node points at the old object, so it goes before PutFieldDefinition replaces that object.
  // The new node is built on the placed definition, not on the local one, which does not outlive
  // this method.
  if (node) delete node;
  TQVSchemaFieldDefinition& placed = PutFieldDefinition(*FDefinitions, old, *typed);
  QTreeWidgetItem* added = AddNode(placed);
  Sort();
  TreeView->clearSelection();
  TreeView->setCurrentItem(added);
  added->setSelected(true);
  TreeView->scrollToItem(added);
  EndUpdate();
  // One notification stands in for the signals muted above. It has to follow EndUpdate, or the
  // counter would swallow it too.
  TreeViewChange();
  return true;
}

bool TFrameQVContractFieldDefinitionsTreeView::DeleteDefinition(QTreeWidgetItem* node, bool confirm) {
  TQVSchemaFieldDefinition* definition = DefinitionOf(node);
  if (!definition || !FDefinitions) return false;
  if (confirm && QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteFieldDefinition), TMsgDlgType::mtConfirmation,
                                            mbOKCancel) != mrOk)
    return false;
  DeleteFieldDefinition(*FDefinitions, *definition);
  delete node;
  TreeViewChange();
  return true;
}

void TFrameQVContractFieldDefinitionsTreeView::RemoveDefinitionNode(const std::string& definitionId) {
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = TreeView->topLevelItem(i);
    TQVSchemaFieldDefinition* definition = DefinitionOf(node);
    if (definition && definition->GetSchemaFieldDefinitionID().GetAsString() == definitionId) {
      // Returning at once matters because the deletion shifts the indexes of the items after it.
      // The definition itself stays in the collection.
      delete node;
      return;
    }
  }
}

QTreeWidgetItem* TFrameQVContractFieldDefinitionsTreeView::EnsureDefinitionNode(const std::string& definitionId) {
  for (int i = 0; i < TreeView->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = TreeView->topLevelItem(i);
    TQVSchemaFieldDefinition* definition = DefinitionOf(node);
    if (definition && definition->GetSchemaFieldDefinitionID().GetAsString() == definitionId) return node;
  }
  // A placed field whose definition the collection lacks has nothing to offer again.
  TQVSchemaFieldDefinition* definition = FDefinitions ? FDefinitions->FindByID(definitionId) : nullptr;
  // A definition flagged deleted is treated like a missing one, so it cannot come back into the
  // list this way.
  if (!definition || definition->GetIsDeleted().GetAsBoolean()) return nullptr;
  QTreeWidgetItem* node = AddNode(*definition);
  Sort();
  return node;
}

void TFrameQVContractFieldDefinitionsTreeView::RemoveSchemaDefinitions(TQVSchema& schema) {
  BeginUpdate();
  // The removals are muted and no notification follows, so the caller refreshes whatever depends
  // on the selection.
  for (const std::string& id : PlacedDefinitionIDs(schema)) RemoveDefinitionNode(id);
  EndUpdate();
}

void TFrameQVContractFieldDefinitionsTreeView::SetDragEnabled(bool value) {
  TreeView->setDragEnabled(value);
  TreeView->setDragDropMode(value ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

void TFrameQVContractFieldDefinitionsTreeView::SetHideSelection(bool value) {
  QPalette palette = TreeView->palette();
  // Just the inactive colour group changes. With the Base and Text colours a selected row looks
  // like an unselected one whenever the tree is drawn inactive; the other branch copies the active
  // highlight, so the selection looks the same in both states.
  if (value) {
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Inactive, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Inactive, QPalette::Text));
  } else {
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::HighlightedText));
  }
  TreeView->setPalette(palette);
}

void TFrameQVContractFieldDefinitionsTreeView::SetMultiSelect(bool value) {
  TreeView->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}
