#pragma once
// The pages both import wizards share: the white header with title and text, the file section
// (file name, browse button, worksheet list), the delimiter group with its "Other:" edit, the
// start row and the text qualifier, and the file dialog.

#include <functional>
#include <string>

#include "platform/ui/UnitQuarnelFrame.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;
class QPoint;
class QWidget;
class TAction;
class TActionList;
class TButton;
class TListView;
class TComboBox;
class TPageControl;
class TPanel;
class TTabSheet;

inline constexpr const char* SImportOpenDialogTitle = "Import File";
inline constexpr const char* SImportOpenDialogFilter =
    "Microsoft Excel Files (*.xls, *.xlsx)|*.xls;*.xlsx|Delimited Files (*.txt, *.csv)|*.txt;*.csv|All Files "
    "(*.*)|*.*";
inline constexpr const char* SErrorInvalidExcelFile = "_CErrorInvalidExcelFile|(invalid Excel file)";
inline constexpr const char* SErrorFileDoesNotExist =
    "_CErrorFileDoesNotExist|The specified file does not exist.  Please check the location and try again.";
inline constexpr const char* SCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SCaptionNext = "_CCaptionNext|Next >";

// A white panel with a bold title and a word-wrapped text, on top of a page.
TPanel* AddImportPageHeader(QWidget* page, QVBoxLayout* layout, const char* name, const std::string& title,
                            const std::string& text);

struct TImportFileSection {
  QGroupBox* GroupBoxFile;
  QLineEdit* EditFileName;
  TButton* ButtonBrowse;
  TComboBox* ComboBoxWorksheet;
};
// "Select the File to Import" with the file name, "..." and the worksheet list.
TImportFileSection AddImportFileSection(QWidget* page, QVBoxLayout* layout);

struct TImportParamsSection {
  QGroupBox* RadioGroupDelimiter;
  QButtonGroup* DelimiterButtons;
  QLineEdit* EditDelimiter;
  QGroupBox* GroupBoxAdditional;
  QSpinBox* EditStartImport;
  TComboBox* ComboBoxTextQualifier;
};
// The delimiter group (two columns: Comma, Tab, Semicolon, Other: with its edit) and
// "Additional Parameters" (start row 1 to 99999, the text qualifier).
TImportParamsSection AddImportParamsSection(QWidget* page, QVBoxLayout* layout);

// What the pages' controls report.
struct TImportPageEvents {
  std::function<void()> FileNameChange;
  // The delimiter, its edit or the qualifier changed.
  std::function<void()> ParamsChange;
  std::function<void()> StartRowChange;
};
// Wires the controls: "..." asks for the file; choosing a delimiter enables the edit only for
// "Other:" (which then takes the focus) before the change is reported.
void ConnectImportPages(QWidget* owner, const TImportFileSection& file, const TImportParamsSection& params,
                        TImportPageEvents events);

int DelimiterItemIndex(const TImportParamsSection& section);
// Checks the item without raising the change handlers.
void SetDelimiterItemIndex(const TImportParamsSection& section, int index);

// The worksheet list and "Next >" after the file name changed: a workbook's sheets (the first
// selected), invalidText alone in a disabled list for a workbook that cannot be read, an empty,
// disabled list for any other file; "Next >" only for a file that exists and can be read.
void ApplyImportFileChoice(const std::string& fileName, TComboBox* worksheets, TAction* next,
                           const std::string& invalidText);

// Just below the column's header, left-aligned with it whatever the horizontal scrolling, in
// screen coordinates.
QPoint HeaderMenuPosition(TListView* listView, int column);

// Asks for the file to import; the chosen name, or empty when cancelled.
std::string PromptForImportFile(const std::string& current);

// What both import wizards are made of: a page control whose sheets have hidden tabs, the file
// page's controls, the parameters, and the Back, Next, Cancel and Help row. The wizards add their
// own sheets and the behaviour of Next, Help and Cancel.
class TImportWizardFrame : public TQuarnelFrame {
  Q_OBJECT

public:
  // The worksheet list and "Next >" follow the file name.
  void EditFileNameChange();
  void ActionBackExecute();
  virtual void ActionNextExecute() = 0;
  virtual void ActionHelpExecute() = 0;
  virtual void ButtonCancelClick() = 0;
  virtual void GoToPage(int index) = 0;

  TPageControl* PageControl;
  QLineEdit* EditFileName = nullptr;
  TButton* ButtonBrowse = nullptr;
  TComboBox* ComboBoxWorksheet = nullptr;
  TImportParamsSection Params{};
  TActionList* ActionList = nullptr;
  TAction* ActionBack = nullptr;
  TAction* ActionNext = nullptr;
  TAction* ActionHelp = nullptr;
  TButton* ButtonBack = nullptr;
  TButton* ButtonNext = nullptr;
  TButton* ButtonCancel = nullptr;
  TButton* ButtonHelp = nullptr;

protected:
  TImportWizardFrame(QWidget* parent, const std::string& name);
  // A new sheet with the header and the file section; its layout takes what follows.
  QVBoxLayout* AddFilePage(TTabSheet*& sheet, const char* sheetName, const char* headerName,
                           const std::string& title, const std::string& text);
  // A new sheet with the header and the parameters.
  QVBoxLayout* AddParamsPage(TTabSheet*& sheet, const char* sheetName, const char* headerName,
                             const std::string& title, const std::string& text);
  // After the sheets: their tabs hidden, the button row and the controls wired.
  void FinishWizard(int helpContext, std::function<void()> paramsChange, std::function<void()> startRowChange);
  // "Next >" is "Finish" on the last page, "< Back" only beyond page one.
  void UpdateWizardButtons();
  // Activates the page and sets the buttons; "Next >" on page one follows the file.
  void ShowPage(int index);

private:
  QVBoxLayout* FLayout;
};
