#pragma once
// "Bid Optimization Setup Wizard": the items bought, the item groups (destinations in a freight
// model) with their quantities and, for a freight model, the freight sheets, on its own copy of
// the event document, under the project's optimisation setup lock; over
// TBidOptimizationSetupWizard.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "client/optimization/UnitBidOptimizationSetupWizard.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QRadioButton;
class QStackedWidget;
class QToolBar;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;
class TQuarnelUserLock;

class TFormBidOptimizationSetupWizard : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationSetupWizard(QWidget* owner = nullptr);
  ~TFormBidOptimizationSetupWizard() override;

  // Loads the document, takes the lock and shows the wizard; true when it was finished.
  bool Execute(const std::string& eventXml, const std::set<int>& pages);
  // Execute's steps before the lock: the document and the lists.
  void Load(const std::string& eventXml, const std::set<int>& pages);
  std::string GetUpdateXml();
  // Sends the update on Finish, while the wizard still holds its lock; a refusal it raises keeps
  // the wizard open with every edit.
  std::function<void(const std::string& updateXml)> OnSave;
  TBidOptimizationSetupWizard& Wizard() { return FWizard; }
  TQuarnelUserLock& UserLock() { return *FUserLock; }

  int PageIndex() const;
  void ActionNextExecute();
  void ActionBackExecute();
  void UpdateButtons();
  void UpdateActions();
  QTreeWidget* ListOf(TSetupList list) const;
  std::vector<int> SelectedRows(TSetupList list) const;
  void SelectRow(TSetupList list, int row);
  // The list's commands.
  void NewElement(TSetupList list);
  void EditElement(TSetupList list);
  void DeleteElements(TSetupList list);
  void MoveElement(TSetupList list, bool up);
  void ActionImportItemsExecute();
  void ActionImportItemGroupsExecute();
  void ActionImportItemGroupQuantitiesExecute();
  void ModelTypeClick(int type);

  QStackedWidget* PageControl;
  QLabel* LabelHeader;
  QLabel* LabelDescription;
  QTreeWidget* ListViewItems;
  QTreeWidget* ListViewItemGroups;
  QTreeWidget* ListViewFreightSheets;
  QRadioButton* RadioButtonModelTypeSimple;
  QRadioButton* RadioButtonModelTypeFreight;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TAction* ActionNewItem;
  TAction* ActionEditItemProperties;
  TAction* ActionDeleteItem;
  TAction* ActionMoveItemUp;
  TAction* ActionMoveItemDown;
  TAction* ActionImportItems;
  TAction* ActionNewItemGroup;
  TAction* ActionEditItemGroupProperties;
  TAction* ActionDeleteItemGroup;
  TAction* ActionMoveItemGroupUp;
  TAction* ActionMoveItemGroupDown;
  TAction* ActionImportItemGroupInformation;
  TAction* ActionImportItemGroups;
  TAction* ActionImportItemGroupQuantities;
  TAction* ActionNewFreightSheet;
  TAction* ActionEditFreightSheetProperties;
  TAction* ActionDeleteFreightSheet;
  TAction* ActionMoveFreightSheetUp;
  TAction* ActionMoveFreightSheetDown;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillList(TSetupList list);
  void ShowPage(int page);
  void ApplyModelType();
  TAction* ListAction(TSetupList list, int command) const;

  TBidOptimizationSetupWizard FWizard;
  std::unique_ptr<TQuarnelUserLock> FUserLock;
  bool FFilling = false;
};
