/*
 * Converts one XHTML page into a Word file, giving the converter its picture list before the
 * conversion starts.
 */
#include "client/contractdocs/UnitDocxPageExport.h"

#include "client/contractdocs/UnitHtmlToDocx.h"

void SaveXhtmlAsDocx(const std::string& xhtml, const std::string& fileName, const std::vector<std::string>& pictureFiles) {
  THtmlToDocxConverter converter;
  converter.PictureFiles = pictureFiles;
  converter.ConvertHtml(xhtml);
  converter.SaveToFile(fileName);
}
