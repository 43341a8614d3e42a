#pragma once
// Fills a spreadsheet template (.xls) from the report database. A name "__Set__" marks rows that
// repeat once per record of the data set Set ("__MAIN__" once); ranges of detail data sets lie
// inside their master's rows and repeat per detail record of each master record. Cells with
// "##Set##Field" take the field's value; a row holding "...delete row..." is left out. All other
// cells, styles, widths, heights and merges are written back as the template has them.

#include <string>

#include "platform/rtl/Exceptions.h"
#include "platform/sheet/Workbook.h"
#include "reportlib/UnitSQLiteDataModule.h"
#include "reportlib/UnitTemplateDataSets.h"

inline constexpr const char* STemplateFileMissing = "The file \"%s\" does not exist.  Please try again.";

// A value as the report writes it into a cell: text that reads as a whole number becomes an
// integer, text that reads as a number with "." as decimal point a number, the rest unchanged.
void SetTemplateCellValue(TSheetWorksheet& sheet, int col, int row, const TSQLiteValue& value);

// Fills every sheet of the workbook in place (the sheet "__SQL" is kept as it is).
void FillSpreadsheetTemplate(TSheetWorkbook& workbook, TSQLiteDataModule& module);

// Loads the template's data sets from the file, opens every data set again so the run sees
// current results, fills the template and saves the output over an existing file.
void RunSpreadsheetTemplate(const std::string& templateFile, const std::string& outputFile,
                            TSQLiteDataModule& module, TTemplateDataSets& dataSets);
