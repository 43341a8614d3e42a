/*
 * Puts a quantity frame into a dialog with Back, Finish, Cancel and Help buttons. Load and Execute
 * take the same event root and pair of dimensions, and Execute also returns a bool. GetXml returns
 * its string by value, so the caller's copy does not depend on the form.
 */
#pragma once
// "Import Data": the quantity of every item in every item group, typed or pasted into the
// quantity grid.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class TAction;
class TActionList;
class TButton;
class TFrameBidOptimizationDataImportQuantities;

class TFormBidOptimizationDataImportQuantities : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationDataImportQuantities(QWidget* owner = nullptr);

  bool Execute(const TXMLNode& eventRoot, int firstDimension, int secondDimension);
  void Load(const TXMLNode& eventRoot, int firstDimension, int secondDimension);
  std::string GetXml();
  void ActionFinishExecute();
  void ActionFinishUpdate() {}
  void ActionHelpExecute() {}

  TFrameBidOptimizationDataImportQuantities* Frame;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
};
