#include "client/contractdocs/UnitDocxPageExport.h"

#include "client/contractdocs/UnitHtmlToDocx.h"

void SaveXhtmlAsDocx(const std::string& xhtml, const std::string& fileName) {
  THtmlToDocxConverter converter;
  converter.ConvertHtml(xhtml);
  converter.SaveToFile(fileName);
}
