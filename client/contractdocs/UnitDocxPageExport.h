#pragma once
// The Word exporter of the page export: the page's XHTML converted with no text styles, the
// page's captured charts as pictures.

#include <string>
#include <vector>

// Converts the XHTML and saves the document as fileName (replacing it); an img whose src is one
// of pictureFiles becomes a picture. Raises on failure.
void SaveXhtmlAsDocx(const std::string& xhtml, const std::string& fileName, const std::vector<std::string>& pictureFiles);
