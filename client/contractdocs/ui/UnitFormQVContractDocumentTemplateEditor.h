#pragma once
// "Contract Document Template Editor": in template mode the document template of a contract
// type (the outline, each clause's text and options, numbering, header and footer, a preview in
// the word processor); in clause mode one library clause with its sub-clauses. Every edit stays
// in memory until the caller stores the template (or the clause utilities the clause).

#include <functional>
#include <memory>
#include <string>

#include "client/contractdocs/UnitContractClauseVariationSelection.h"
#include "client/contractdocs/UnitQVContractDocumentCreation.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/ui/UnitQuarnelFrame.h"

class IWebBrowser;
class QLabel;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class TAction;
class TActionList;
class TContractClauseTextEditor;
class TFrameQVContractClauseOptions;
class TFrameQVContractDocumentTreeView;
class TFrameTinyMCE;
class TFunctionWebBrowserActionList;
class TWebBrowserLinkExecutor;
class TMenuItem;
class TQVContract;
class TQVContractType;
class TQVContractTypes;
class TQVSchemaFieldDefinitions;
class TTreeNode;

inline constexpr const char* SErrorCannotEditLocally = "_CErrorCannotEditLocally|This clause cannot be edited locally at this time.";
inline constexpr const char* SErrorCannotEditGlobally =
    "_CErrorCannotEditGlobally|This clause cannot be edited globally at this time.";
inline constexpr const char* SErrorCannotDiscardLocalChanges =
    "_CErrorCannotDiscardLocalChanges|This clause cannot have local changes discarded at this time.";
inline constexpr const char* SErrorCannotPublishClause = "_CErrorCannotPublishClause|This clause cannot be published at this time.";
inline constexpr const char* SErrorCannotEditRulesAndVariations =
    "_CErrorCannotEditRulesAndVariations|The rules and variations cannot be edited for this clause at this time.";
inline constexpr const char* SErrorCannotEditRule =
    "_CErrorCannotEditRule|This rule cannot be edited for this clause at this time.  If a global clause is selected, you "
    "must either edit it locally or globally before editing this rule.";
inline constexpr const char* SErrorRuleNotFoundInClause =
    "_CErrorRuleNotFound|The specified rule was not found within the selected clause.";
inline constexpr const char* SErrorCannotEditVariation =
    "_CErrorCannotEditVariation|This variation cannot be edited for this clause at this time.  If a global clause is "
    "selected, you must either edit it locally or globally before editing this variation.";
inline constexpr const char* SErrorVariationNotFoundInClause =
    "_CErrorVariationNotFound|The specified variation was not found within the selected clause.";
inline constexpr const char* SErrorCannotPreview =
    "_CErrorCannotPreview|The template cannot be previewed because the data is not valid.  Please correct the data "
    "and try again.";
inline constexpr const char* SPromptSaveTemplateChanges = "_CPromptSaveChanges|Would you like to save your changes?";
inline constexpr const char* SCaptionTemplateEditor = "_CCaptionTemplateEditor|Contract Document Template Editor -- %s";
inline constexpr const char* SCaptionClauseEditor = "_CCaptionClauseEditor|Contract Clause Editor -- %s";
inline constexpr const char* STempContractTypePageName = "_CTempContractTypePageName|Fields";
inline constexpr const char* SRulesAndVariationsStyleSheet = "contracts/qvcontractclauserulesandvariations.xsl";
inline constexpr int TemplateEditorHelpContext = 3036;
inline constexpr int ClauseEditorHelpContext = 3032;

class TFrameQVContractDocumentTemplateEditor : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVContractDocumentTemplateEditor(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameQVContractDocumentTemplateEditor() override;

  void EditTemplate(TQVContractDocumentTemplate* documentTemplate, TQVContractType* contractType,
                    TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes);
  void EditClause(TQVContractClause* clause, TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* fieldDefinitions);
  void CommitChanges();
  bool IsModified() const { return true; }
  bool IsTemplateMode() const { return !FOwnsTemplate; }
  TQVContractDocumentTemplate* Template() const { return FTemplate; }
  int HelpContext() const { return FHelpContext; }
  const std::string& Caption() const { return FCaption; }

  void ShowSelectedClause();
  void SaveSelectedClause();
  void UpdateActions();
  void EditLocally();
  void EditGlobally();
  void DiscardLocalChanges();
  void PublishToLibrary();
  // "Rules and Variations..." and "&Edit...": the selected clause in the rules and variations window.
  void RulesAndVariations();
  // The page's links: one rule or variation of the selected clause in its dialog.
  void EditRuleOfPage(const std::string& ruleId);
  void EditVariationOfPage(const std::string& variationId);
  void DocumentProperties();
  void ClauseProperties();
  // Writes the preview document and opens it; the file's name.
  std::string PreviewInWord();
  TQVContract& PreviewContract();
  TContractClauseTextEditor& TextEditor() { return *FTextEditor; }

  // Whether the signed-in user holds a subdomain permission; by default the permission cache.
  std::function<bool(int permission)> HasPermission;
  // The document properties dialog on the template's properties; true on OK.
  std::function<bool(TQVContractDocumentTemplateProperties& properties)> EditDocumentProperties;
  // The trial values dialog: the contract's copy with values into the contract; false on Cancel.
  std::function<bool(TQVContract& contract, TQVContractType& contractType, TQVSchemaFieldDefinitions* definitions)>
      EditPreviewFields;
  std::function<void(QObject* sender)> OnCaptionChanged;

  TFrameQVContractDocumentTreeView* FrameTreeView;
  QSplitter* Splitter;
  QToolBar* Toolbar;
  QWidget* PanelRight;
  QLabel* LabelClauseText;
  QToolBar* ToolbarClauseAdditionalProperties;
  QToolButton* ButtonInsertField;
  QToolButton* ButtonInsertReference;
  TMenuItem* MenuInsertField;
  TMenuItem* MenuInsertReference;
  QStackedWidget* PageControlClauseText;
  QWidget* TabsheetClauseText;
  QWidget* TabsheetRulesAndVariations;
  TFrameTinyMCE* FrameClauseTextEditor;
  QWidget* PanelRulesAndVariations;
  IWebBrowser* WebBrowserRulesAndVariations = nullptr;
  QSplitter* SplitterRight;
  QLabel* LabelAdditionalOptions;
  TFrameQVContractClauseOptions* FrameOptions;
  TActionList* ActionList;
  TAction* ActionDocumentProperties;
  TAction* ActionClauseProperties;
  TAction* ActionPreviewInWord;
  TAction* ActionRulesAndVariations;
  TAction* ActionEditRulesAndVariations;
  TAction* ActionDiscardLocalChanges;
  TAction* ActionEditLocally;
  TAction* ActionEditGlobally;
  TAction* ActionPublishClauseToLibrary;
  TAction* ActionWebBrowserEditRule;
  TAction* ActionWebBrowserEditVariation;

private:
  void SetTemplate(TQVContractDocumentTemplate* documentTemplate, bool owned);
  void BindEditors();
  void UpdateCaption();
  bool IsMultiVariation() const;
  bool RulesAndVariationsAllowed() const;
  void RenderRulesAndVariations();
  void RefreshAfterLibraryOperation(TTreeNode* node);
  void SelectByText(TTreeNode* anchor, const std::string& text);
  void FrameTreeViewChange(TTreeNode* node);
  void FrameTreeViewChanging(TTreeNode* node, bool& allow);
  void FrameTreeViewClauseAdded(TTreeNode* node);

  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TFunctionWebBrowserActionList> FLinkActions;
  std::unique_ptr<TWebBrowserLinkExecutor> FLinkExecutor;
  TQVContractDocumentTemplate* FTemplate = nullptr;
  std::unique_ptr<TQVContractDocumentTemplate> FOwnedTemplate;
  bool FOwnsTemplate = false;
  TQVContractClause* FEditedLibraryClause = nullptr;
  TQVContractType* FContractType = nullptr;
  TQVContractTypes* FContractTypes = nullptr;
  TQVSchemaFieldDefinitions* FFieldDefinitions = nullptr;
  std::unique_ptr<TContractClauseTextEditor> FTextEditor;
  std::unique_ptr<TQVContract> FPreviewContract;
  std::unique_ptr<TQVContractDocumentVariationSelection> FPreviewChoices;
  int FHelpContext = TemplateEditorHelpContext;
  std::string FCaption;
};

class TFormQVContractDocumentTemplateEditor : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVContractDocumentTemplateEditor(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormQVContractDocumentTemplateEditor() override;

  bool EditTemplate(TQVContractDocumentTemplate& documentTemplate, TQVContractType* contractType,
                    TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes);
  bool EditClause(TQVContractClause& clause, TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* fieldDefinitions);
  // Binds without showing (the modal runs of EditTemplate and EditClause start here).
  void OpenTemplate(TQVContractDocumentTemplate& documentTemplate, TQVContractType* contractType,
                    TQVSchemaFieldDefinitions* fieldDefinitions, TQVContractTypes* contractTypes);
  void OpenClause(TQVContractClause& clause, TQVContractTypes* contractTypes, TQVSchemaFieldDefinitions* fieldDefinitions);
  TQVContractDocumentTemplate& Template();
  TQVContractClause& RootClause() { return Template().GetRootClause(); }
  // Commits the frame and validates the template; false (message shown) keeps the window open.
  bool ApplyChanges();
  void ActionFinishExecute();
  void ActionCancelExecute();
  // Closing without Finish asks whether to save.
  void FormCloseQuery(bool& canClose) override;

  TFrameQVContractDocumentTemplateEditor* FrameEditor;
  QPushButton* ButtonBack;
  QPushButton* ButtonFinish;
  QPushButton* ButtonCancel;
  QPushButton* ButtonHelpWizard;

private:
  std::unique_ptr<TQVContractDocumentTemplate> FTemplate;
};

// The template editor behind the clause utilities' clause mode and the contract type editor's
// "&Document Template..." (the start-up hub calls it).
void InstallContractDocumentTemplateEditor();
