#pragma once
// The seam through which the Word export of a page reaches the document writer, which lives in
// a module above this layer: the start-up hub installs it.

#include <functional>
#include <string>
#include <vector>

// Writes a Word document of the XHTML fragment to fileName, replacing what the file holds;
// raises on failure. An img becomes a picture of the document only when its src is one of
// pictureFiles (the page's charts its caller captured).
using TWordDocumentExporter = std::function<void(const std::string& xhtml, const std::string& fileName,
                                                 const std::vector<std::string>& pictureFiles)>;

// An empty function removes the exporter.
void SetWordDocumentExporter(TWordDocumentExporter exporter);
bool HasWordDocumentExporter();
const TWordDocumentExporter& WordDocumentExporter();

// The content of the page's body as well-formed XHTML without the head, scripts, styles and
// images, header cells (th) as cells (td) with bold content. An img whose src is one of
// keptPictures stays, with only its src, width and height. HTML without a body gives its content
// outside the head. Raises EQuarnelError for HTML the HTML check refuses (HtmlMarkupRefusal).
std::string PageHtmlToXhtml(const std::string& html, const std::vector<std::string>& keptPictures = {});
