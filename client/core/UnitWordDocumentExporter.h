#pragma once
// The seam through which the Word export of a page reaches the document writer, which lives in
// a module above this layer: the start-up hub installs it.

#include <functional>
#include <string>

// Writes a Word document of the XHTML fragment to fileName, replacing what the file holds;
// raises on failure.
using TWordDocumentExporter = std::function<void(const std::string& xhtml, const std::string& fileName)>;

// An empty function removes the exporter.
void SetWordDocumentExporter(TWordDocumentExporter exporter);
bool HasWordDocumentExporter();
const TWordDocumentExporter& WordDocumentExporter();

// The content of the page's body as well-formed XHTML without the head, scripts, styles and
// images (the Word package carries no media), header cells (th) as cells (td) with bold content.
// HTML without a body gives its content outside the head. Raises EQuarnelError for HTML the
// HTML check refuses (HtmlMarkupRefusal).
std::string PageHtmlToXhtml(const std::string& html);
