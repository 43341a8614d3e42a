#pragma once
// "Rules and Variations": one clause with its rules and variations as a tree beside the rendered
// view of the selected node, with adding, editing, deleting and reordering; and the window that
// edits a copy of a clause in it and hands the copy back on OK.

#include <functional>
#include <memory>
#include <string>

#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QPushButton;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TFunctionWebBrowserActionList;
class TQVContractType;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;
class TWebBrowserLinkExecutor;

inline constexpr const char* SClauseVariationsStyleSheet = "contracts/qvcontractclausevariations.xsl";
inline constexpr int ClauseVariationsHelpContext = 3033;
inline constexpr const char* SErrorCannotEdit = "_CErrorCannotEdit|Please select a variation or a rule to edit.";
inline constexpr const char* SErrorCannotEditSelectedVariation =
    "_CErrorCannotEditSelectedVariation|Please select a variation and try again.";
inline constexpr const char* SErrorCannotEditSelectedRule = "_CErrorCannotEditSelectedRule|Please select a rule and try again.";
inline constexpr const char* SErrorCannotDelete = "_CErrorCannotDelete|Please select a variation or a rule to delete.";
inline constexpr const char* SPromptDeleteVariation =
    "_CPromptDeleteVariation|Are you sure you would like to delete the selected variation?";
inline constexpr const char* SPromptDeleteRule = "_CPromptDeleteRule|Are you sure you would like to delete the selected rule?";
inline constexpr const char* SErrorVariationNotFound = "_CErrorVariationNotFound|The specified variation was not found.";
inline constexpr const char* SErrorRuleNotFound = "_CErrorRuleNotFound|The specified rule was not found.";

// What a tree node stands for.
enum class TClauseVariationsNodeKind { Clause, Rules, Rule, Variations, Variation };

class TFrameQVContractClauseVariations : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractClauseVariations(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameQVContractClauseVariations() override;

  void SetClause(TQVContractClause* clause, TQVContractDocumentTemplate* documentTemplate,
                 TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes,
                 TQVContractType* contractType);
  // Rebuilds the tree from the clause and selects the clause node.
  void LoadClause();
  void ShowSelectedNode();
  void UpdateActions();

  void NewVariation();
  void NewRule();
  void EditSelected();
  void DeleteSelected();
  void MoveSelected(int delta);
  // Every rule and variation gets sortorder := its position in its group (from 1).
  void Renumber();
  bool GoToVariation(const std::string& id);
  bool GoToRule(const std::string& id);

  TClauseVariationsNodeKind SelectedKind() const;
  TQVContractClauseVariation* SelectedVariation() const;
  TQVContractClauseRule* SelectedRule() const;
  QTreeWidgetItem* RulesNode() const;
  QTreeWidgetItem* VariationsNode() const;
  const std::string& PageHtml() const { return FPageHtml; }

  // The variation and rule dialogs on a working copy; true on OK, the copy then holding the
  // result. Tests replace them.
  std::function<bool(TQVContractClauseVariation& variation)> EditVariationDialog;
  std::function<bool(TQVContractClauseRule& rule)> EditRuleDialog;

  QToolBar* Toolbar;
  QTreeWidget* TreeView;
  IWebBrowser* WebBrowser = nullptr;
  TActionList* ActionList;
  TAction* ActionNewRule;
  TAction* ActionNewVariation;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionMoveUp;
  TAction* ActionMoveDown;
  TAction* ActionPrint;
  TAction* ActionExportToWord;
  TAction* ActionExportToExcel;
  TAction* ActionHelp;
  TAction* ActionWebBrowserGoToVariation;
  TAction* ActionWebBrowserEditVariation;
  TAction* ActionWebBrowserGoToRule;
  TAction* ActionWebBrowserEditRule;

private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, TClauseVariationsNodeKind kind, TQVDataObject* object);
  void RefreshNode(QTreeWidgetItem* node);
  void EditVariation(TQVContractClauseVariation& variation);
  void EditRule(TQVContractClauseRule& rule);
  std::string LinkParameter(const char* name) const;

  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TFunctionWebBrowserActionList> FLinkActions;
  std::unique_ptr<TWebBrowserLinkExecutor> FLinkExecutor;
  TQVContractClause* FClause = nullptr;
  TQVContractDocumentTemplate* FTemplate = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  TQVContractTypes* FContractTypes = nullptr;
  TQVContractType* FContractType = nullptr;
  std::string FTextStylesCSS;
  std::string FPageHtml;
  bool FLoading = false;
};

class TFormQVContractClauseVariations : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractClauseVariations(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormQVContractClauseVariations() override;

  // A copy of the clause in the frame; true when closed with OK.
  bool Execute(TQVContractClause& clause, TQVContractDocumentTemplate* documentTemplate,
               TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes,
               TQVContractType* contractType);
  void Open(TQVContractClause& clause, TQVContractDocumentTemplate* documentTemplate,
            TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes, TQVContractType* contractType);
  TQVContractClause& GetClause() { return *FClause; }
  // Validates the copy's variations and rules; false (message shown) keeps the window open.
  bool ButtonOKClick();

  TFrameQVContractClauseVariations* Frame;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  std::unique_ptr<TQVContractClause> FClause;
};
