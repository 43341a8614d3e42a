#pragma once
// The spreadsheet bidding window: the project's spreadsheet bid maps, created, edited and deleted;
// each saved or deleted map goes to the service at once.

#include <string>
#include <vector>

#include "platform/ui/UnitQuarnelBrowserClasses.h"
#include "platform/xml/XmlDom.h"

class QTreeWidget;
class TAction;
class TActionList;
class TQVBidOptimizationExcelMap;
class TQVBidOptimizationExcelMaps;

inline constexpr const char* SPromptDeleteExcelMaps =
    "_CPromptDelete|Are you sure you want to delete the selected Excel map(s)?";

class TFormBidOptimizationExcelBidding : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationExcelBidding(QWidget* owner = nullptr);

  // The collection (the caller's) and the model; true when a map was saved or deleted.
  bool Execute(TQVBidOptimizationExcelMaps& maps, const TXMLNode& model);
  void Load(TQVBidOptimizationExcelMaps& maps, const TXMLNode& model);
  bool Changed() const { return FChanged; }
  std::vector<TQVBidOptimizationExcelMap*> SelectedMaps() const;

  void EditMap(bool isNew);
  void ActionDeleteExcelMapExecute();
  void UpdateActions();

  QTreeWidget* ListView;
  TActionList* ActionList;
  TAction* ActionNewExcelMap;
  TAction* ActionEditExcelMap;
  TAction* ActionDeleteExcelMap;
  TAction* ActionHelp;
  TAction* ActionClose;

private:
  void FillList();

  TQVBidOptimizationExcelMaps* FMaps = nullptr;
  TXMLNode FModel;
  std::vector<TQVBidOptimizationExcelMap*> FRows;
  bool FChanged = false;
};
