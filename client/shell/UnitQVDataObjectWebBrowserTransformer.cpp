/*
 * Turns a data object into HTML through a style sheet and shows it in a browser. The constructor
 * settles the path, fetches the compiled sheet and creates one processor, which the parameter
 * methods then fill, so parameters must be added before the rendering that needs them. Rendering
 * takes the object's DOM element, transforms it, post-processes the text for display and hands it
 * to the browser with a base address.
 */
#include "client/shell/UnitQVDataObjectWebBrowserTransformer.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/shell/UnitProcessXMLDisplay.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelBrowserOutput.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"

// The parser is cast only for the two DOM-based types; another type, or a cast that gives null,
// ends in the same error.
TXMLNode TQVDataObjectsDataParser::GetXMLNode(const TQVDataObject& dataObject) {
  const int type = dataObject.GetParserType();
  const TQVDataParserMSXML* parser =
      type == ptMSXML || type == ptFreeThreadedMSXML ? AsMSXMLParser(dataObject.Parser()) : nullptr;
  if (parser == nullptr) throw EQuarnelError(SDataObjectNotXML);
  return parser->GetNode();
}

std::string TQVDataObjectTransformer::Transform(const TQVDataObject* dataObject, const TXSLProcessor* processor) {
  if (processor == nullptr || processor->IsEmpty()) return std::string();
  const TXMLNode input =
      dataObject != nullptr ? TQVDataObjectsDataParser::GetXMLNode(*dataObject) : LoadXML("<nodataobject />");
  // The shared cache is optional; without one the processor does the transformation directly.
  if (GMSXMLCache != nullptr) return GMSXMLCache->Transform(input, *processor);
  return processor->Transform(input);
}

TQVDataObjectWebBrowserTransformer::TQVDataObjectWebBrowserTransformer(const std::string& fileName, bool relative,
                                                                       const std::string& folder)
    : FFileName(fileName) {
  // The parts are joined as they stand, so the folder must end in a separator: "styles/" and
  // "a/b.xsl" give "styles/a/b.xsl". A folder passed with relative false is ignored.
  if (relative && !folder.empty())
    FStylesheetPath = folder + fileName;
  else if (relative)
    FStylesheetPath = GXslRootFolder + fileName;
  else
    FStylesheetPath = fileName;
  FTemplate = GetStylesheet(FStylesheetPath);
  FProcessor = FTemplate.CreateProcessor();
}

TQVDataObjectWebBrowserTransformer::~TQVDataObjectWebBrowserTransformer() = default;

void TQVDataObjectWebBrowserTransformer::AddParameter(const std::string& name, const TXSLValue& value) {
  FProcessor.AddParameter(name, value);
}

void TQVDataObjectWebBrowserTransformer::AddStringParameter(const std::string& name, const std::string& value) {
  FProcessor.AddParameter(name, TXSLValue(value));
}

// An object not based on XML raises before the processor is touched, so its parameters stay as
// they were.
void TQVDataObjectWebBrowserTransformer::AddObjectParameter(const std::string& name, const TQVDataObject& dataObject) {
  FProcessor.AddParameter(name, TXSLValue(TQVDataObjectsDataParser::GetXMLNode(dataObject)));
}

std::string TQVDataObjectWebBrowserTransformer::TransformToHTML(const TQVDataObject* dataObject) {
  const std::string output = TQVDataObjectTransformer::Transform(dataObject, &FProcessor);
  TProcessXMLDisplay display(GLocaleDefinitions);
  return display.ProcessText(output, false);
}

// Works on the file name as given, not the resolved path. "reports\view.xsl" becomes
// "reports/view.xsl" and adds "reports/" to the web root; a name without a slash gives the web
// root alone.
std::string TQVDataObjectWebBrowserTransformer::DefaultBaseUrl() const {
  std::string name = FFileName;
  std::replace(name.begin(), name.end(), '\\', '/');
  const size_t slash = name.rfind('/');
  return GWebRootFolder + (slash == std::string::npos ? std::string() : name.substr(0, slash + 1));
}

std::string TQVDataObjectWebBrowserTransformer::Display(const TQVDataObject* dataObject, IWebBrowser& browser,
                                                        bool throughFile, const std::string& baseUrl) {
  std::string html = TransformToHTML(dataObject);
  // An empty baseUrl selects the default, so a caller cannot ask for an empty base address.
  ShowHtmlInBrowser(browser, html, baseUrl.empty() ? DefaultBaseUrl() : baseUrl, throughFile);
  return html;
}
