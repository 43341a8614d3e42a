/*
 * Declares a form that owns its import object and also answers that object's questions while it
 * finishes. A caller runs Execute and, if it returns true, reads the lots and groups through the
 * getters, which ask the same import object.
 */
#pragma once
// "Import Items": a two-page wizard that reads a workbook sheet or a delimited file, lets the
// user map columns to fields, and builds lots, items and lot groups through TItemImport.

#include <memory>
#include <string>

#include "client/projects/UnitItemImport.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QWidget;
class TAction;
class TActionList;
class TButton;

inline constexpr int ImportItemsFileHelpContext = 0;
inline constexpr int ImportItemsParamsHelpContext = 0;

// The private base lets the form pass itself to the import without offering ConfirmWarning to its
// callers.
class TFormImportItems : public TQuarnelForm, private IItemImportQuestions {
  Q_OBJECT

public:
  explicit TFormImportItems(QWidget* owner = nullptr);

  bool Execute(const std::string& currentLotXml, int eventType, bool noLotGroup);
  // Execute without showing the form.
  void Prepare(const std::string& currentLotXml, int eventType, bool noLotGroup);
  // The results belong to the current import object and last until the next Prepare or Execute
  // replaces it.
  std::string GetLotsXML() const { return FImport->GetLotsXML(); }
  std::string GetLotGroupsXML() const { return FImport->GetLotGroupsXML(); }
  bool IsImportIntoCurrentLot() const { return FImport->IsImportIntoCurrentLot(); }

  // The reference, too, holds only until the next Prepare.
  TItemImport& Import() { return *FImport; }
  void EditFileNameChange();
  void ButtonFileNameClick();
  void ModeClick();
  void ParamsChange();
  // The column menu's choice for a column.
  void SetColumnField(int column, int code);
  void ShowColumnMenu(int column);
  void ActionBackExecute();
  void ActionNextExecute();
  void ActionNextUpdate();
  void ActionHelpExecute();

  QStackedWidget* PageControl;
  QWidget* TabSheetFile;
  QWidget* TabSheetParams;
  QLineEdit* EditFileName;
  QPushButton* ButtonFileName;
  QComboBox* ComboBoxWorksheet;
  QRadioButton* RadioButtonImportIntoOneLot;
  QRadioButton* RadioButtonImportIntoIndividualLots;
  QRadioButton* RadioButtonImportIntoCurrentLot;
  QRadioButton* RadioButtonImportLotsAndItems;
  QRadioButton* RadioButtonImportIntoOneLotGroup;
  QRadioButton* RadioButtonStandardLot;
  QRadioButton* RadioButtonItemBidLot;
  QButtonGroup* RadioGroupDelimiter;
  QLineEdit* EditDelimiter;
  QComboBox* ComboBoxTextQualifier;
  QSpinBox* EditStartImport;
  QTableWidget* ListViewPreview;
  QMenu* PopupMenuListViewParamColumns;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  bool ConfirmWarning(const std::string& text) override;
  TItemImportMode ChosenMode() const;
  void UpdateLotTypes();
  void RebuildPreview();
  void LoadLines();

  // Set from construction on, so the inline getters need no null test.
  std::unique_ptr<TItemImport> FImport;
  // False only while the named Excel file can't be read; it then blocks Next.
  bool FWorkbookValid = true;
  // Whether the lot type buttons are now cleared for the current lot mode.
  bool FInCurrentLotState = false;
  // The lot type to restore on leaving that mode: true for ItemBid.
  bool FRememberedItemBid = false;
  // True while Prepare sets controls; ModeClick and ParamsChange then do nothing.
  bool FLoading = false;
};
