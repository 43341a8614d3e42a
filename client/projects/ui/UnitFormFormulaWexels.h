/*
 * Declares two wizard-style forms, each a view over a model it holds by value. XML comes in
 * through Execute or the matching Load method, and the XML getters simply forward to the model.
 * Pages, lists and previews are refreshed through the separate Show methods, and the wizard
 * buttons work through pairs of Execute and Update handlers. Widgets and actions are public raw
 * pointers, nearly all without an initial value, so they must not be read before the constructor
 * has assigned them.
 */
#pragma once
// The Wexel formula dialogs: the two-page list of a project's custom fields and formulas with
// their preview, and the two-page editor of one formula (its text with a live check and a test
// calculator, then the bidders and lots or items it applies to). The models are in
// client/projects/UnitWexelFormulas.h.

#include <memory>
#include <string>
#include <vector>

#include "client/projects/UnitWexelFormulas.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;

// The browsers of the list dialog's previews; empty: the WebEngine browser.
void SetFormulaWexelsBrowserFactory(TFrameBrowserFactory factory);
// The preview style sheet and the folder its pages resolve against.
std::string FormulaWexelsStylesheetPath();
std::string FormulaWexelsBaseFolder();
// The preview page of a field, a formula or their container.
std::string BuildFormulaWexelsPreview(const TXMLNode& node, const TXMLNode& project);

class TFormFormulaWexelProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormFormulaWexelProperties(QWidget* owner = nullptr);
  // Takes no bidder list, unlike LoadFormula, which needs one handed in by the caller.
  bool Execute(const std::string& formulaXml, const TXMLNode& formulas, const TXMLNode& project);
  // The bidders vector is passed by value, so the caller's own vector keeps its elements whatever
  // the form does with its copy.
  void LoadFormula(const std::string& formulaXml, const TXMLNode& formulas, const TXMLNode& project,
                   std::vector<TXMLNode> bidders);
  std::string GetFormulaXML() { return FModel.GetFormulaXML(); }
  // Hands out the live model, not a copy. A change made through it does not pass through the
  // widgets, and the reference is valid only as long as the form exists.
  TFormulaWexelProperties& Model() { return FModel; }

  int PageIndex() const;
  void ShowPage(int index);
  void InsertField(const std::string& name);
  void ShowBidders();
  void ShowTree();
  void ShowStates();
  void PressTreeNode(int node);

  void ActionBackExecute();
  void ActionBackUpdate();
  void ActionNextExecute();
  void ActionNextUpdate();
  void ActionHelpExecute();

  QStackedWidget* PageControl;
  QLineEdit* EditFormulaName;
  QLabel* LabelFormulaType;
  QComboBox* ComboBoxFormulaType;
  QPlainTextEdit* MemoDescription;
  QLineEdit* EditFormula;
  QToolButton* ButtonInsertField;
  QMenu* MenuInsertField;
  QLabel* LabelFormulaError;
  QTableWidget* GridFormulaTest;
  // A QTreeWidget despite its name, so its rows are QTreeWidgetItem objects and not list items.
  QTreeWidget* ListViewBidders;
  QTreeWidget* TreeViewLots;
  QLineEdit* EditFilter;
  QToolBar* ToolBarApply;
  TAction* ActionCheckAll;
  TAction* ActionCheckNone;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  // Qt calls this only for objects on which the form was installed as an event filter. Returning
  // true stops the event from reaching the watched object.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ShowInsertFieldMenu();
  void ShowCheck();
  void ShowTestGrid();
  void ShowTestResult();

  TFormulaWexelProperties FModel;
  bool FLoading = false;
};

class TFormFormulaWexels : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormFormulaWexels(QWidget* owner = nullptr);
  // Must be defined in a source file that includes the full IWebBrowser class. The class is only
  // forward declared here, and the unique_ptr members need the complete type to delete it.
  ~TFormFormulaWexels() override;
  bool Execute(const std::string& formulasXml, const TXMLNode& project);
  void LoadFormulas(const std::string& formulasXml, const TXMLNode& project);
  std::string GetFormulasXML() const { return FModel.GetFormulasXML(); }
  TFormulaWexels& Model() { return FModel; }

  int PageIndex() const;
  void ShowPage(int index);
  void ShowLists();
  void ShowPreview();

  void ActionNewCustomFieldExecute();
  void ActionEditCustomFieldExecute();
  void ActionDeleteCustomFieldExecute();
  void ActionNewFormulaExecute();
  void ActionEditFormulaExecute();
  void ActionDeleteFormulaExecute();
  void ActionBackExecute();
  void ActionBackUpdate();
  void ActionNextExecute();
  void ActionNextUpdate();
  void ActionHelpExecute();

  QStackedWidget* PageControl;
  QListWidget* ListViewFields;
  QListWidget* ListViewFormulas;
  QWidget* PanelFieldsBrowser;
  QWidget* PanelFormulasBrowser;
  // Unlike the other widget pointers, the two browser pointers start as null, so they can be
  // tested before use.
  IWebBrowser* FieldsBrowser = nullptr;
  IWebBrowser* FormulasBrowser = nullptr;
  TAction* ActionNewCustomField;
  TAction* ActionEditCustomField;
  TAction* ActionDeleteCustomField;
  TAction* ActionNewFormula;
  TAction* ActionEditFormula;
  TAction* ActionDeleteFormula;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  // Takes the list as a parameter, as DeleteSelected does, so one body can serve both the fields
  // and the formulas.
  std::vector<TXMLNode> Selected(QListWidget* list) const;
  void EditField(const TXMLNode& old);
  void EditFormula(const TXMLNode& old);
  void DeleteSelected(QListWidget* list, const char* prompt);

  TFormulaWexels FModel;
  std::vector<TXMLNode> FFieldNodes;
  std::vector<TXMLNode> FFormulaNodes;
  // Members are destroyed before the form's base class, so browsers owned here are deleted before
  // Qt deletes the form's remaining child widgets.
  std::unique_ptr<IWebBrowser> FOwnedFieldsBrowser;
  std::unique_ptr<IWebBrowser> FOwnedFormulasBrowser;
};
