#pragma once
// The contract field definitions as a list sorted by field name: the Contract Fields page of
// contract administration and the type editor's "Available Fields". New, Edit and Delete change
// the collection in place through the "Contract Field" dialog; the callers send it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QTreeWidget;
class QTreeWidgetItem;

inline constexpr const char* SPromptDeleteFieldDefinition =
    "_CPromptDeleteField|Deleting a field definition will delete all information already entered for the field "
    "definition in all contracts.\r\nAre you sure you want to delete the selected field?";

class TFrameQVContractFieldDefinitionsTreeView : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractFieldDefinitionsTreeView(QWidget* owner = nullptr);
  ~TFrameQVContractFieldDefinitionsTreeView() override;

  // Not owned.
  void SetDefinitions(TQVSchemaFieldDefinitions* definitions);
  TQVSchemaFieldDefinitions* Definitions() const { return FDefinitions; }
  // One node per definition not flagged deleted, by field name; the first one selected.
  void Rebuild();

  TQVSchemaFieldDefinition* SelectedDefinition() const;
  // The selected nodes' definitions in tree order.
  std::vector<TQVSchemaFieldDefinition*> SelectedDefinitions() const;
  QTreeWidgetItem* SelectedNode() const;
  TQVSchemaFieldDefinition* DefinitionOf(QTreeWidgetItem* node) const;
  // The shown field names in tree order.
  std::vector<std::string> Captions() const;

  bool CanNew() const { return FDefinitions != nullptr; }
  bool CanEdit() const { return SelectedNode() != nullptr; }
  bool CanDelete() const { return SelectedNode() != nullptr; }
  bool New() { return EditDefinition(nullptr); }
  bool Edit() { return SelectedNode() && EditDefinition(SelectedNode()); }
  bool Delete(bool confirm) { return SelectedNode() && DeleteDefinition(SelectedNode(), confirm); }
  // The "Contract Field" dialog over the node's definition (a new one without a node); on OK
  // the collection holds the result in place of the old object.
  bool EditDefinition(QTreeWidgetItem* node);
  bool DeleteDefinition(QTreeWidgetItem* node, bool confirm);

  void RemoveDefinitionNode(const std::string& definitionId);
  // The node of the definition, added (sorted) when it has none; nothing when the collection
  // holds no such definition.
  QTreeWidgetItem* EnsureDefinitionNode(const std::string& definitionId);
  // The nodes of every definition the schema places leave the list.
  void RemoveSchemaDefinitions(TQVSchema& schema);

  void SetDragEnabled(bool value);
  void SetHideSelection(bool value);
  void SetMultiSelect(bool value);
  void BeginUpdate();
  void EndUpdate();

  // The dialog; by default "Contract Field". Returns the result's XML through resultXml.
  std::function<bool(TQVSchemaFieldDefinition* definition, TQVSchemaFieldDefinitions& definitions, std::string& resultXml)>
      EditDialog;

  std::function<void(QObject* sender)> OnChange;
  std::function<void(QObject* sender)> OnDblClick;

  QTreeWidget* TreeView;

private:
  QTreeWidgetItem* AddNode(TQVSchemaFieldDefinition& definition);
  void Sort();
  void TreeViewChange();

  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  int FUpdating = 0;
};
