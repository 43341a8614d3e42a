#pragma once
// Address, form-data and print-header rules that both browsers share, so that the headless one
// reports exactly what the real one does.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/browser/IWebBrowser.h"

// "&", "<", ">" and the double quote as character references: the text reads as typed inside an
// element or a double-quoted attribute, never as markup.
std::string HtmlEscape(std::string_view text);

// The scheme in lower case without ":"; empty when the text has none.
std::string UrlScheme(const std::string& url);
std::string StripUrlFragment(const std::string& url);
bool HasUrlFragment(const std::string& url);

// "%41" -> "A"; "+" stays "+".
std::string PercentDecode(const std::string& text);
// "/a b/c.html" -> "file:///a%20b/c.html".
std::string PathToFileUrl(const std::string& path);
// The local path of a file address, decoded, without query and fragment; absent for any other
// address or a file address on another host.
std::optional<std::string> FileUrlToPath(const std::string& url);
// A local path becomes its file address; anything else stays as it is.
std::string NormalizeBrowserAddress(const std::string& address);
// The base address of a page given as a folder: a local path becomes its file address, with a
// trailing "/" when it names an existing folder.
std::string NormalizeBaseAddress(const std::string& baseUrl);
// A reference resolved against a base address the way a browser's parser does it (RFC 3986,
// with backslashes as slashes and blanks and the like escaped). Against a base that is not
// hierarchical ("about:blank") only a fragment resolves; any other reference stays as written.
std::string ResolveUrl(const std::string& reference, const std::string& base);

// Form data as application/x-www-form-urlencoded in UTF-8 (what a page's form posts): names and
// values with their line breaks made CR LF, letters, digits and "*-._" kept, a blank as "+",
// every other byte as "%" and two upper-case hexadecimal digits.
using TFormPairs = std::vector<std::pair<std::string, std::string>>;
std::string EncodeFormData(const TFormPairs& pairs);
// The address with its query replaced (a form sent with GET); the fragment stays.
std::string ReplaceUrlQuery(const std::string& url, const std::string& query);

// The canonical path of an existing regular file that lies inside folder (after resolving "..",
// symbolic links and the like); absent otherwise.
std::optional<std::string> ContainedFilePath(const std::string& folder, const std::string& path);
bool IsImageFileName(const std::string& path);

// Gives the HTML's base element the address mapHref returns for its href; without a base
// element and with a non-empty defaultBase, puts one with that address into the head (making a
// head after "<html>" when there is none, or in front of everything).
std::string RewriteBaseElement(const std::string& html,
                               const std::function<std::string(const std::string&)>& mapHref,
                               const std::string& defaultBase);
// The href of the HTML's first base element, with &amp; and the like decoded; absent when none.
std::optional<std::string> FindBaseHref(const std::string& html);

// A page header or footer in the platform's codes, expanded for one page.
struct TPrintHeaderParts {
  std::string Left;
  std::string Center;
  std::string Right;
};
TPrintHeaderParts ExpandPrintHeader(const std::string& codes, const std::string& title,
                                    const std::string& url, int page, int pageCount,
                                    const std::string& date = {});

// A print layout's margins in a printer's units: millimetres, or dots at a resolution (rounded).
struct TPrintMargins {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TPrintMargins&) const = default;
};
TPrintMargins PrintMarginsInMillimetres(const TBrowserPrintLayout& layout);
TPrintMargins PrintMarginsInDots(const TBrowserPrintLayout& layout, int dotsPerInch);

// A random token of 32 hexadecimal digits from the system's random source.
std::string NewRenderingToken();
