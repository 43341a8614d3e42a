#pragma once
// The layout of one custom-field schema as a tree: the schema at the root, its pages below it and
// each page's fields below the page, numbered as users see them. Pages and fields are added,
// deleted, hidden, shown and reordered in memory; the owner saves the schema. Owners drop field
// definitions from a list of their own through OnExternalDragOver and OnExternalDragDrop.

#include <functional>
#include <memory>
#include <string>

#include "client/schemas/UnitQVSchema.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/ui/UnitTreeViewHelper.h"
#include "platform/ui/UnitQuarnelFrame.h"

class TTreeViewHelperSchema;
class TTreeNodeHelperSchemaPage;
class TTreeNodeHelperSchemaField;

class TTreeNodeHelperSchemaBase : public TTreeNodeHelper {
public:
  // Renumbers every child node's helper in node order.
  virtual void Renumber();
  TTreeViewHelperSchema* SchemaTreeHelper() const;
};

class TTreeNodeHelperSchema : public TTreeNodeHelperSchemaBase {
public:
  TQVSchema& Schema() const { return static_cast<TQVSchema&>(*DataObject()); }
  int GetImageIndex() override;
  std::string GetText() override;
  int GetStateIndex() override;
  void LoadChildren() override;
  // Takes a page (a copy, before beforeNode when given); anything else is ignored.
  TTreeNode* InsertDataObject(TQVDataObject* dataObject, TTreeNode* beforeNode) override;
  bool CanAcceptDrop(TTreeNodeHelper* helper) override;
  bool AcceptDrop(TTreeNodeHelper* helper) override;
};

class TTreeNodeHelperSchemaPage : public TTreeNodeHelperSchemaBase {
public:
  TQVSchemaPage& Page() const { return static_cast<TQVSchemaPage&>(*DataObject()); }
  TQVSchema& Schema() const;
  int GetImageIndex() override;
  std::string GetText() override;
  int GetStateIndex() override;
  void LoadChildren() override;
  // A page goes in front of this page; a field is copied into this page (before beforeNode).
  TTreeNode* InsertDataObject(TQVDataObject* dataObject, TTreeNode* beforeNode) override;
  bool CanAcceptDrop(TTreeNodeHelper* helper) override;
  bool AcceptDrop(TTreeNodeHelper* helper) override;
  bool MoveTo(TTreeNode* target) override;
  void ToggleCheck() override;
  void Renumber() override;
  // The field's node in this page, in front of beforeNode (at the end without one).
  TTreeNode* InsertField(TQVSchemaField& field, TTreeNode* beforeNode);
  // Moves the field's node and a copy of its element into this page.
  void MoveFieldHere(TTreeNodeHelperSchemaField& field, TTreeNode* beforeNode);
};

class TTreeNodeHelperSchemaField : public TTreeNodeHelperSchemaBase {
public:
  TQVSchemaField& Field() const { return static_cast<TQVSchemaField&>(*DataObject()); }
  TTreeNodeHelperSchemaPage* PageHelper() const;
  TQVSchemaFieldDefinition* Definition() const;
  int GetImageIndex() override;
  std::string GetText() override;
  int GetStateIndex() override;
  // A field goes in front of this field.
  TTreeNode* InsertDataObject(TQVDataObject* dataObject, TTreeNode* beforeNode) override;
  bool CanAcceptDrop(TTreeNodeHelper* helper) override;
  bool AcceptDrop(TTreeNodeHelper* helper) override;
  bool MoveTo(TTreeNode* target) override;
  void ToggleCheck() override;
  void Renumber() override;
};

class TTreeNodeHelperFactorySchema : public TTreeNodeHelperFactory {
public:
  TTreeNodeHelperClass HelperClassFor(TQVDataObject* dataObject) const override;
  static const TTreeNodeHelperFactorySchema& Instance();
};

class TTreeViewHelperSchema : public TTreeViewHelper {
  Q_OBJECT

public:
  using TTreeViewHelper::TTreeViewHelper;
  const TTreeNodeHelperFactory& HelperFactory() const override { return TTreeNodeHelperFactorySchema::Instance(); }
  // A cut node pasted onto another: the node helper's move; everything is renumbered after it.
  bool MoveNode(TTreeNode* source, TTreeNode* target) override;
  // Renumbers from the root (which refreshes every caption).
  void RenumberAll();

  bool ShowNumbers = true;
  bool ShowDisplayNames = false;
  TQVSchemaFieldDefinitions* Definitions = nullptr;
};

class TFrameQVSchemaTreeView : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVSchemaTreeView(QWidget* owner = nullptr);
  ~TFrameQVSchemaTreeView() override;

  // Neither is owned; both must outlive the tree's use of them.
  void SetSchema(TQVSchema* schema, TQVSchemaFieldDefinitions* definitions);
  void Rebuild();
  // A new empty page at the end; nullptr when the tree has no root.
  TTreeNodeHelperSchemaPage* AddPage();
  // A field for the definition in the page of node (the selected node when nil): before a field
  // node, at the end of a page node; nullptr when there is no page.
  TTreeNodeHelperSchemaField* AddField(TQVSchemaFieldDefinition& definition, TTreeNode* node = nullptr);
  bool IsPageSelected() const;
  void DeleteField(TTreeNodeHelperSchemaField* fieldHelper);
  void DeletePage(TTreeNodeHelperSchemaPage* pageHelper);
  TTreeNodeHelperSchemaField* FindFieldNode(TQVSchemaFieldDefinition& definition) const;
  TTreeNodeHelper* SelectedHelper() const;
  static TTreeNodeHelper* NodeHelper(TTreeNode* node) { return TTreeViewHelper::NodeHelper(node); }
  void SetShowNumbers(bool flag);
  void SetShowDisplayNames(bool flag);
  void BeginUpdate();
  void EndUpdate();

  // The drag handlers of the tree: source is the widget the drag came from (the tree itself for
  // its own nodes), x and y are viewport coordinates.
  bool TreeViewDragOver(QObject* source, int x, int y);
  void TreeViewDragDrop(QObject* source, int x, int y);

  TQVSchema* Schema() const { return FSchema; }
  TQVSchemaFieldDefinitions* Definitions() const { return FDefinitions; }
  TTreeViewHelperSchema& Helper() const { return *FHelper; }

  std::function<void(QObject* sender, TTreeNode* node, bool& allowChange)> OnChanging;
  std::function<void(QObject* sender, TTreeNode* node)> OnChange;
  std::function<void(QObject* sender, TTreeNode* node)> OnCheckBoxStateChanged;
  std::function<void(QObject* sender, QObject* source, int x, int y, bool& accept)> OnExternalDragOver;
  std::function<void(QObject* sender, QObject* source, int x, int y)> OnExternalDragDrop;

  TTreeView* TreeView;
  TImageList* ImageListSchemaTreeView;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TTreeNode* RootNode() const;

  TQVSchema* FSchema = nullptr;
  TQVSchemaFieldDefinitions* FDefinitions = nullptr;
  std::unique_ptr<TTreeViewHelperSchema> FHelper;
  bool FDestroying = false;
};
