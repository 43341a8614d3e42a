#pragma once
// The page and field tree editor of one schema: its pages and placed fields as a tree beside the
// definitions not placed yet. Every edit changes the schema document in memory and sets
// Modified; the host saves. Nodes are found by their element, never by caption.

#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointer>

#include "client/schemas/UnitSchemaLayout.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"
#include "platform/xml/XmlDom.h"

class QLabel;
class TAction;
class TActionList;
class TImageList;
class TListItem;
class TListView;
class TPopupMenu;
class TToolBar;
class TTreeNode;
class TTreeView;

inline constexpr const char* SchemasTreeRootCaption = "Custom Wizard Pages";
inline constexpr const char* SCCMTitleCaption = "_CCMTitleCaption|Contract Type Pages and Custom Fields";
inline constexpr const char* SCSMTitleCaption = "_CSMTitleCaption|Company Profile Pages and Custom Fields";
inline constexpr const char* SCSchemaHeaderCaption =
    "_CSchemaHeaderCaption|Add a new page, then select and include (or drag and drop) custom fields below the page. "
    "If you intend to include many custom fields, consider adding more than one page and grouping the custom fields "
    "logically by page. When a user adds a %s, the pages and fields appear in the order listed below. To change the "
    "order, select a page or field, then click an arrow button to move it up or down in the list.";
inline constexpr const char* SCArraySchemaUsageContract = "_CArraySchemaUsage|contract";
inline constexpr const char* SCArraySchemaUsageProfile = "_CArraySchemaUsage|profile";
inline constexpr const char* SCCaptionNewPage = "_CCaptionNewPage|New Page";
inline constexpr const char* SCPromptDeleteOne =
    "_CPromptDeleteOne|Are you sure you want to delete \"%s\"?  You cannot undo this action!";
inline constexpr const char* SchemaFieldDragMime = "application/x-quarnel-schema-drag";

class TFrameSchemas : public TQuarnelFrame {
  Q_OBJECT

public:
  // Tests hand in a factory that makes a headless browser for the field definition dialog.
  explicit TFrameSchemas(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameSchemas() override;

  void SetSchemaID(const std::string& id) { FLayout.SchemaID = id; }
  void SetSubdomainID(const std::string& id) { FLayout.SubdomainID = id; }
  const std::string& SchemaID() const { return FLayout.SchemaID; }
  const std::string& SubdomainID() const { return FLayout.SubdomainID; }
  void Load();
  std::string GetSchemaXml() const;
  bool Modified() const { return FModified; }
  bool HasFields() const { return FHasFields; }
  void UpdateSchemaTypeSpecificControls();
  void UpdateActions();

  // The commands.
  void ActionNewExecute();
  void ActionEditExecute();
  void ActionDeleteExecute();
  void ActionMoveExecute(bool up);
  void ActionRequiredExecute();
  void ActionPrivateExecute();
  void ActionEditRuleExecute();
  void ActionClearRuleExecute();
  void ActionImportPageExecute();
  void ActionIncludeFieldsExecute();
  void ActionEditFieldDefinitionExecute(bool create);

  // Drag and drop. A drop is accepted over a page or field node, from this frame's tree or list.
  bool AcceptsDrop(const QObject* source, TTreeNode* target) const;
  void DropTreeField(TTreeNode* field, TTreeNode* target);
  void DropListSelection(TTreeNode* target);
  bool TreeDragArmed() const { return FTreeDragArmed; }
  bool ListDragArmed() const { return FListDragArmed; }
  // Accepting an edited page caption.
  void RenameNode(TTreeNode* node, const std::string& caption);

  // Nodes by element (nullptr when the tree does not show it), the root and the current rule.
  TTreeNode* NodeOf(const TXMLNode& element) const;
  TTreeNode* RootNode() const;
  TListItem* ListItemOf(const TXMLNode& definition) const;
  const TXMLNode& CurrentRule() const { return FCurrentRule; }
  const std::string& CurrentRuleId() const { return FCurrentRuleId; }
  TSchemaLayout& Layout() { return FLayout; }

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  TTreeView* TreeView = nullptr;
  TListView* ListView = nullptr;
  TToolBar* ToolBarTree;
  TToolBar* ToolBarList;
  TPopupMenu* PopupMenuTree;
  TImageList* NodeImages;
  TImageList* ActionImages;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;
  TAction* ActionRequired;
  TAction* ActionPrivate;
  TAction* ActionEditRule;
  TAction* ActionClearRule;
  TAction* ActionImportPage;
  TAction* ActionIncludeFields;
  TAction* ActionNew_FieldDefinition;
  TAction* ActionEdit_FieldDefinition;
  TAction* ActionTreeXML;
  TAction* ActionListXML;
  TAction* ActionGlobalXML;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void LoadSavedRules();
  void LoadSchema();
  void BuildTree();
  void FillDefinitionList();
  TTreeNode* AddFieldNode(TTreeNode* pageNode, const TXMLNode& field);
  void PaintNode(TTreeNode* node);
  void SetNodeModified(TTreeNode* node);
  TXMLNode SelectedElement() const;
  int SelectedKind() const;
  // The tree's expanded and selected elements, put back after a rebuild.
  struct TTreeState {
    std::vector<TXMLNode> Expanded;
    TXMLNode Selected;
  };
  TTreeState SaveTreeState() const;
  void RestoreTreeState(const TTreeState& state);
  void SelectElement(const TXMLNode& element);
  void DisarmDrags();
  void FitListColumn();
  void StartDrag(QObject* source);

  TSchemaLayout FLayout;
  TXMLNode FSavedRules;
  TXMLNode FCurrentRule;
  std::string FCurrentRuleId;
  bool FModified = false;
  bool FHasFields = false;
  bool FTreeDragArmed = false;
  bool FListDragArmed = false;
  bool FBuilding = false;
  QPoint FPressPoint;
  TFrameBrowserFactory FBrowserFactory;
};
