#pragma once
// The Word exporter of the page export: the page's XHTML converted with no text styles.

#include <string>

// Converts the XHTML and saves the document as fileName (replacing it); raises on failure.
void SaveXhtmlAsDocx(const std::string& xhtml, const std::string& fileName);
