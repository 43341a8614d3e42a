#pragma once
// "Scenario Properties": the wizard in which a scenario is made or edited: name and description,
// the individual items it includes, its constraints, its adjustments and, in a freight model,
// how freight is calculated; over TBidOptimizationScenarioProperties.

#include <map>
#include <memory>
#include <string>

#include "client/optimization/UnitBidOptimizationScenarioProperties.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class IWebBrowser;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;
class TProcessXMLDisplay;

class TFormBidOptimizationScenarioProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationScenarioProperties(QWidget* owner = nullptr,
                                                  TScenarioPropertiesServices services = DefaultScenarioPropertiesServices(),
                                                  TFrameBrowserFactory browsers = {});
  ~TFormBidOptimizationScenarioProperties() override;

  // The scenario's XML (empty for a new one) and the model (op:event); true on Finish.
  bool Execute(const std::string& scenarioXml, const TXMLNode& model);
  // What Execute does before the dialog shows.
  void Load(const std::string& scenarioXml, const TXMLNode& model);
  std::string GetScenarioXml();
  TBidOptimizationScenarioProperties& Scenario() { return FScenario; }

  int PageIndex() const;
  void ActionNextExecute();
  void ActionBackExecute();
  void ActionNextUpdate();
  // The node of a tree item, and the item of a node.
  TScenarioTreeNode* NodeOf(const QTreeWidgetItem* item) const;
  QTreeWidgetItem* ItemOf(const TScenarioTreeNode* node) const;
  void ActionAdvancedFreightExecute();
  // A new rule of the type (node nullptr) or the node's rule, through its editor.
  void EditAdjustmentNode(TScenarioTreeNode* node);
  void EditConstraintNode(TScenarioTreeNode* node, int type);

  QStackedWidget* PageControl;
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  QTreeWidget* TreeViewItems;
  QLineEdit* EditFilterItems;
  QTreeWidget* TreeViewConstraints;
  QTreeWidget* TreeViewAdjustments;
  IWebBrowser* WebBrowserItems = nullptr;
  IWebBrowser* WebBrowserConstraints = nullptr;
  IWebBrowser* WebBrowserAdjustments = nullptr;
  QRadioButton* RadioButtonFreightConservativeEstimation;
  QRadioButton* RadioButtonFreightAggressiveEstimation;
  QRadioButton* RadioButtonFreightOptimize;
  QRadioButton* RadioButtonFreightExclude;
  TFloatSpinEdit* EditShipmentCount;
  TButton* ButtonAdvancedFreight;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TAction* ActionArrangeItemsByGroup;
  TAction* ActionArrangeItemsByType;
  TAction* ActionCheckAllItems;
  TAction* ActionUncheckAllItems;
  TAction* ActionFilterItems;
  TAction* ActionNewConstraint;
  TAction* ActionEditConstraintProperties;
  TAction* ActionDeleteConstraint;
  TAction* ActionNewAdjustment;
  TAction* ActionEditAdjustmentProperties;
  TAction* ActionDeleteAdjustment;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  QWidget* NewPage(const char* name, const char* title, QWidget*& body);
  void ShowPage(int index);
  void FillTree(QTreeWidget* tree, TScenarioTreeNode* root, bool checks);
  void FillItem(QTreeWidgetItem* item, TScenarioTreeNode* node, bool checks);
  void SyncChecks(QTreeWidgetItem* item);
  void RebuildItems();
  void ShowNodePage(QTreeWidget* tree, IWebBrowser* browser);
  void UpdateTreeActions();
  void ReadFreight();
  void Changed();

  TBidOptimizationScenarioProperties FScenario;
  TFrameBrowserFactory FBrowsers;
  std::unique_ptr<TProcessXMLDisplay> FDisplay;
  std::unique_ptr<IWebBrowser> FOwnedBrowsers[3];
  std::map<const QTreeWidgetItem*, TScenarioTreeNode*> FNodes;
  bool FLoading = false;
};
