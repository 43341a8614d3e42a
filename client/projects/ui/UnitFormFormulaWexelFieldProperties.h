#pragma once
// The two-page editor of one Wexel formula field: its properties, then the grid of its values
// (bidders against lots or items) that can be rearranged and pasted into. The model is
// client/projects/UnitWexelFormulaFields.h.

#include <string>
#include <vector>

#include "client/projects/UnitWexelFormulaFields.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QToolBar;
class TAction;
class TActionList;
class TButton;
class TFloatSpinEdit;

inline constexpr int FormulaWexelsHelpContext = 4604;

class TFormFormulaWexelFieldProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormFormulaWexelFieldProperties(QWidget* owner = nullptr);
  // Empty text: a new field. bidders: WexelBidders of the project unless given.
  bool Execute(const std::string& fieldXml, const TXMLNode& project);
  void LoadField(const std::string& fieldXml, const TXMLNode& project, std::vector<TXMLNode> bidders);
  std::string GetFieldXML() { return FModel.GetFieldXML(); }
  TFormulaWexelFieldProperties& Model() { return FModel; }

  // 0 properties, 1 field data.
  int PageIndex() const;
  void ShowPage(int index);
  void ShowGrid();
  void PasteFromClipboard();
  // Leaving the current cell: false (with the error shown) when its text is no number.
  bool LeaveCell();

  void ActionBackExecute();
  void ActionBackUpdate();
  void ActionNextExecute();
  void ActionNextUpdate();
  void ActionHelpExecute();

  QStackedWidget* PageControl;
  QLineEdit* EditName;
  TFloatSpinEdit* EditDefaultValue;
  QComboBox* ComboBoxAppliesToItems;
  QPlainTextEdit* MemoDescription;
  QToolBar* ToolBar;
  QTableWidget* Grid;
  TAction* ActionMoveRowUp;
  TAction* ActionMoveRowDown;
  TAction* ActionMoveColumnLeft;
  TAction* ActionMoveColumnRight;
  TAction* ActionSwitchRowsAndColumns;
  TAction* ActionPaste;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void Move(bool rows, int delta);
  void StoreGrid();

  TFormulaWexelFieldProperties FModel;
  bool FLoading = false;
  int FLastCol = 1;
  int FLastRow = 1;
};
