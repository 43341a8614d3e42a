#pragma once
// "Text Styles": the subdomain's stored text styles in a grid (name, font, size, bold, italic,
// underline, the default marked), fetched when the window opens and stored when it closes with
// OK. A store that fails keeps the window open with the edits.

#include <memory>
#include <string>

#include "client/contractdocs/UnitQVTextStyle.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TAction;
class TActionList;
class TPopupMenu;
class TToolBar;

inline constexpr const char* SNoTextStyleToRefreshRow =
    "_CNoTextStyleToRefreshRow|The row %d cannot be refreshed because there is no text style associated with it.";
inline constexpr const char* SNewTextStyleName = "_CNewTextStyle|NewTextStyle";
inline constexpr const char* SErrorNoRowSelectedForDeletion =
    "_CErrorNoRowSelectedForDeletion|No row is selected for deletion.  Please try again.";
inline constexpr const char* SPromptDeleteTextStyle =
    "_CPromptDelete|Are you sure you would like to delete the text style \"%s\"?\r\nWARNING: This will affect all "
    "documents and templates using this style.";
inline constexpr const char* SPromptSaveTextStyles = "_CPromptSaveChanges|Would you like to save your changes?";

// The grid's columns.
enum TTextStylesColumn : int {
  tscDefault = 0, tscIcon, tscName, tscFontName, tscSize, tscBold, tscItalic, tscUnderline, tscCount
};

class TFormQVTextStyles : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormQVTextStyles(QWidget* owner = nullptr);
  ~TFormQVTextStyles() override;

  // Fetches the styles, shows the window; true when closed with OK (the styles then stored).
  bool Execute();
  // Fetches and fills without showing (tests, and Execute's first step).
  void Open();
  TQVTextStyles& Styles() { return *FStyles; }

  void FillGrid();
  void RefreshRow(int row);
  TQVTextStyle* RowStyle(int row) const;
  int SelectedRow() const;
  // The grid's cells into the styles.
  void SaveGrid();
  void UpdateActions();
  void ActionAddExecute();
  void ActionDeleteExecute();
  void ActionSetAsDefaultExecute();
  // Saves the grid, validates and stores; false (message shown) keeps the window open.
  bool ButtonOKClick();
  bool HasChanges();
  // The close question as a close other than OK asks it.
  void CloseQueryForTest(bool& canClose) { FormCloseQuery(canClose); }
  // The size cell's text as the spin edit starts from, and what its value leaves in the cell.
  static int SizeEditValue(const std::string& text);
  static std::string SizeCellText(int value);

  QLabel* LabelHeader;
  QLabel* LabelHeaderText;
  TActionList* ActionList;
  TAction* ActionAdd;
  TAction* ActionDelete;
  TAction* ActionSetAsDefault;
  TAction* ActionHelp;
  TAction* ActionOK;
  TAction* ActionCancel;
  TToolBar* ToolBar;
  TPopupMenu* PopupMenu;
  QTableWidget* Grid;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  std::unique_ptr<TQVTextStyles> FStyles;
  std::string FLoadedXML;
  bool FStored = false;
};

// The window over the subdomain's styles; true when the user stored them.
bool ExecuteTextStyles();
