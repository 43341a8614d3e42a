#pragma once
// Showing a data object through a style sheet in an embedded browser, outside the main window's
// display path: the DOM element behind an object, one transformation of an object with a
// prepared processor, and a transformer that holds one compiled style sheet with its parameters
// and renders objects to HTML into a browser.

#include <string>

#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"

class TQVDataObject;

inline constexpr const char* SDataObjectNotXML = "The specified data object is not based on XML.";

class TQVDataObjectsDataParser {
public:
  // The element the object's parser wraps; raises SDataObjectNotXML for parser types other than
  // 0 and 1.
  static TXMLNode GetXMLNode(const TQVDataObject& dataObject);
};

class TQVDataObjectTransformer {
public:
  // The output of the processor with the object's element as input, or the document
  // "<nodataobject />" without an object; empty without a processor.
  static std::string Transform(const TQVDataObject* dataObject, const TXSLProcessor* processor);
};

class TQVDataObjectWebBrowserTransformer {
public:
  // The style sheet is folder + fileName when a folder is given and relative is set, the
  // language's style-sheet folder (GXslRootFolder) + fileName when relative is set without a
  // folder, and fileName itself otherwise. It comes compiled from GetStylesheet (cached, with
  // includes and imports resolved); loading and compilation errors propagate.
  explicit TQVDataObjectWebBrowserTransformer(const std::string& fileName, bool relative = true,
                                              const std::string& folder = {});
  virtual ~TQVDataObjectWebBrowserTransformer();
  TQVDataObjectWebBrowserTransformer(const TQVDataObjectWebBrowserTransformer&) = delete;
  TQVDataObjectWebBrowserTransformer& operator=(const TQVDataObjectWebBrowserTransformer&) = delete;

  // Parameters of this transformer's processor (empty namespace), kept between renderings.
  void AddParameter(const std::string& name, const TXSLValue& value);
  void AddStringParameter(const std::string& name, const std::string& value);
  // The object's element as a node-set parameter.
  void AddObjectParameter(const std::string& name, const TQVDataObject& dataObject);

  // The transformation, then the display post-processing over the locale definitions.
  std::string TransformToHTML(const TQVDataObject* dataObject);
  // TransformToHTML, then the HTML shown in the browser (ShowHtmlInBrowser) with the base
  // address baseUrl, or else the web root followed by the folder part of the file name as given.
  // Returns the HTML.
  std::string Display(const TQVDataObject* dataObject, IWebBrowser& browser, bool throughFile = false,
                      const std::string& baseUrl = {});

  const std::string& FileName() const { return FFileName; }
  const std::string& StylesheetPath() const { return FStylesheetPath; }
  const TXSLTemplate& Template() const { return FTemplate; }
  const TXSLProcessor& Processor() const { return FProcessor; }
  // The base address Display uses without one given.
  std::string DefaultBaseUrl() const;

private:
  std::string FFileName;
  std::string FStylesheetPath;
  TXSLTemplate FTemplate;
  TXSLProcessor FProcessor;
};
