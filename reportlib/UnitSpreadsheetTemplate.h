#pragma once
// Fills a spreadsheet template (.xls) from the report database. A name "__Set__" marks rows that
// repeat once per record of the data set Set ("__MAIN__" once); ranges of detail data sets lie
// inside their master's rows and repeat per detail record of each master record. Cells with
// "##Set##Field" take the field's value; a row holding "...delete row..." is left out. All other
// cells, styles, widths, heights and merges are written back as the template has them.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/sheet/Workbook.h"
#include "reportlib/UnitSQLiteDataModule.h"
#include "reportlib/UnitTemplateDataSets.h"

inline constexpr const char* STabularyTemplateEditorMissing =
    "Spreadsheet templates cannot be designed with this version of the report library.";
inline constexpr const char* STemplateRangeNoName = "No name is specified.  Please specify a name and try again.";
inline constexpr const char* STemplateRangeNoReference =
    "No range is specified.  Please specifiy a range and try again.";
inline constexpr const char* STemplateFileMissing = "The file \"%s\" does not exist.  Please try again.";

// A value as the report writes it into a cell: text that reads as a whole number becomes an
// integer, text that reads as a number with "." as decimal point a number, the rest unchanged.
void SetTemplateCellValue(TSheetWorksheet& sheet, int col, int row, const TSQLiteValue& value);

// Fills every sheet of the workbook in place (the sheet "__SQL" is kept as it is).
void FillSpreadsheetTemplate(TSheetWorkbook& workbook, TSQLiteDataModule& module);

// Shows the template editor modally over the database (which may be missing).
using TTemplateEditorFunction =
    std::function<void(const std::string& templateFile, TSQLiteDataModule* module)>;

// The busy cursor ExecuteExcelTemplate shows for the rest of its call: a guard whose end puts
// the previous cursor back. The window layer sets it; an empty function shows none.
using TBusyCursorFactory = std::function<std::shared_ptr<void>()>;
void SetTemplateBusyCursor(TBusyCursorFactory factory);

// The entry of both spreadsheet exports: an existing template (when named), then the editor (the
// window layer's function) or the run.
void ExecuteExcelTemplate(const std::string& templateFile, const std::string& outputFile,
                          TSQLiteDataModule* module, bool editMode,
                          const TTemplateEditorFunction& editor);

// Loads the template's data sets from the file, opens every data set again so the run sees
// current results, fills the template and saves the output over an existing file.
void RunSpreadsheetTemplate(const std::string& templateFile, const std::string& outputFile,
                            TSQLiteDataModule& module, TTemplateDataSets& dataSets);

// A name's reference as the editor shows it: ='Sheet1'!$A$1:$C$3 (one cell without ":").
std::string RangeReference(const TSheetWorkbook& workbook, const TSheetDefinedName& name);
// The sheet and range of such a text (quotes, "$" and "=" optional); false when it is none.
bool ParseRangeReference(const TSheetWorkbook& workbook, const std::string& reference,
                         TSheetDefinedName& name);
// "__MAIN__", then "__" + name + "__" for every data set of the module in component order.
std::vector<std::string> RangeNameSuggestions(const TSQLiteDataModule* module);
// The range dialog's message for a missing name or range; empty when both are given.
std::string CheckRangeDialog(const std::string& name, const std::string& reference);
