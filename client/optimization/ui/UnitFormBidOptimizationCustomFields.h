/*
 * Declares a dialog form that keeps its field data by value in FFields and the event node beside
 * it in FEvent. GetUpdateXml goes straight to FFields, so a caller collects the result from the
 * form itself, while the form still exists.
 */
#pragma once
// "Custom Fields": the list of a project's optimisation custom fields with new, edit and delete;
// over TBidOptimizationCustomFields.

#include <string>
#include <vector>

#include "client/optimization/UnitBidOptimizationCustomFields.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QTreeWidget;
class TAction;
class TActionList;
class TButton;

inline constexpr int BidOptimizationCustomFieldsHelpContext = 2522;

class TFormBidOptimizationCustomFields : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationCustomFields(QWidget* owner = nullptr);

  // The model's op:customfields and the event root; true on Finish.
  bool Execute(const std::string& customFieldsXml, const TXMLNode& eventRoot);
  void Load(const std::string& customFieldsXml, const TXMLNode& eventRoot);
  std::string GetUpdateXml() const { return FFields.GetUpdateXml(); }
  // Hands out a reference into the form, so it must not outlive the form, and changes made through
  // it alter the same data that GetUpdateXml reads.
  TBidOptimizationCustomFields& Fields() { return FFields; }
  std::vector<int> SelectedRows() const;
  void EditField(bool isNew);
  void ActionDeleteExecute();
  void ActionFinishExecute();
  void ActionFinishUpdate();
  void ActionHelpExecute();

  QTreeWidget* ListView;
  TActionList* ActionList;
  TAction* ActionNew;
  TAction* ActionEdit;
  TAction* ActionDelete;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillList();
  void UpdateActions();
  TBidOptimizationCustomFields FFields;
  TXMLNode FEvent;
};
