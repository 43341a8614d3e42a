#pragma once
// Style sheets of the installation, loaded with their xsl:include and xsl:import references
// resolved by the client itself (the sheets are data files, not plain files libxslt could read),
// spliced into one document and compiled once into the template cache.
//
// Included top-level nodes take the place of the xsl:include element; imported definitions are
// added only where the importing sheet has none of the same identity, so the importing sheet's
// own definitions win. References resolve against the folder of the file that makes them. A
// sheet that includes or imports itself, directly or through others, raises
// EStylesheetCycleError naming the chain.

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlXslt.h"

QUARNEL_DECLARE_ERROR(EStylesheetCycleError, EQuarnelError)

inline constexpr const char* QuarnelStyleSheetsNamespace = "UnitQuarnelStyleSheets";
// %s: the chain of files, each followed by the one it references, ending with the repeated one.
inline constexpr const char* SErrorStylesheetCycle =
    "_CErrorStylesheetCycle|The style sheets include or import each other in a circle: %s";

inline constexpr const char* XSLTNamespaceURI = "http://www.w3.org/1999/XSL/Transform";

// The compiled template of the path from the template cache; on a miss the sheet is loaded with
// LoadStylesheetResolved and compiled into the cache under the path. Nothing is cached when the
// load or the compilation fails. Without a cache (GMSXMLCache not created) the sheet is compiled
// on every call.
TXSLTemplate GetStylesheet(const std::string& path);

// The template of a transformation that starts in the mode: a small wrapper sheet that imports
// the sheet at path (with the import rules above) and whose root template applies the sheet's
// templates to the root in that mode. Cached like GetStylesheet, one entry per path and mode.
TXSLTemplate GetStylesheetInMode(const std::string& path, const std::string& mode);

// The wrapper sheet's document element for a mode, with an xsl:import of href and nothing
// resolved yet.
TXMLNode BuildModeWrapperStylesheet(const std::string& href, const std::string& mode);

// The root element of the sheet at path (a data file, read free-threaded) with every include
// and import resolved, depth first. Raises the data-file error for a missing or unreadable sheet
// at any depth, EStylesheetCycleError for a cycle.
TXMLNode LoadStylesheetResolved(const std::string& path);

// Moves the included root's children into root just before includeElement, then removes
// includeElement. The included root element itself is dropped; the namespace prefixes it
// declared stay declared on the moved elements, so their XPath expressions keep their meaning.
void InlineIncludedStylesheet(const TXMLNode& root, const TXMLNode& included,
                              const TXMLNode& includeElement);

// Adds the imported root's children to root before importElement where root has no definition
// of the same identity (xsl:param and xsl:variable by name, named templates by name, other
// templates by match and mode, xsl:output as such); children without an identity (comments,
// text, other elements) are always added. Then removes importElement.
void MergeImportedStylesheet(const TXMLNode& root, const TXMLNode& imported,
                             const TXMLNode& importElement);
