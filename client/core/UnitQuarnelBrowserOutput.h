#pragma once
// Operations on an embedded browser that the windows share: writing generated HTML into it with
// a base address, printing and print preview with the program's page header, copying, saving a
// page for the desktop's default program, navigating with a form post, and the nested masking
// of floating-point exceptions while pages load. Texts are translated in the namespace
// "UnitQuarnelBrowserUtilities".

#include <functional>
#include <string>
#include <vector>

#include "platform/browser/IWebBrowser.h"
#include "platform/rtl/Exceptions.h"

// Raised by the office exports that this build cannot do yet.
QUARNEL_DECLARE_ERROR(EExportNotAvailable, EQuarnelError)

inline constexpr const char* SHeaderPage = "_CHeaderPage|Page";
inline constexpr const char* SHeaderOf = "_CHeaderOf|of";
// %s: "Word" or "Excel".
inline constexpr const char* SErrorExportNotAvailable =
    "_CErrorExportNotAvailable|Copying the page into %s is not available yet.  Use \"Open in the "
    "default program\" to open the page as an HTML file.";
// %s: the temporary folder.
inline constexpr const char* SErrorNoViewFile =
    "_CErrorNoViewFile|No view file could be created in the temporary folder \"%s\".";
// %s: the file, %s: the reason.
inline constexpr const char* SErrorCannotOpenDefaultProgram =
    "_CErrorCannotOpenDefaultProgram|The file \"%s\" could not be opened with the default "
    "program:\r\n\r\n%s";

inline constexpr const char* SWordErrorHelp =
    "_CExcelErrorHelp|Please make sure Word is properly installed and that your system "
    "administrator has granted permission to automate Excel.";
inline constexpr const char* SErrorCannotCreateWordDocument =
    "_CErrorCannotCreateWordDocument|The following error occurred while attempting to create a new "
    "Word document:\r\n\r\n%s\r\n\r\n%s";
inline constexpr const char* SErrorCannotPasteWord =
    "_CErrorCannotPasteWord|The following error occurred while attempting to paste the page into "
    "Word:\r\n\r\n%s\r\n\r\n%s";

inline constexpr const char* SExcelErrorHelp =
    "_CExcelErrorHelp|Please make sure Excel is properly installed and that your system "
    "administrator has granted permission to automate Excel.";
inline constexpr const char* SErrorCannotCreateExcelWorkbook =
    "_CErrorCannotCreateExcelWorkbook|The following error occurred while attempting to create a new "
    "Excel workbook:\r\n\r\n%s\r\n\r\n%s";
inline constexpr const char* SErrorCannotPasteExcel =
    "_CErrorCannotPasteExcel|The following error occurred while attempting to paste the page into "
    "Excel:\r\n\r\n%s\r\n\r\n%s";
inline constexpr const char* SErrorCannotDisplayExcel =
    "_CErrorCannotDisplayExcel|The following error occurred while attempting to display "
    "Excel:\r\n\r\n%s\r\n\r\n%s";
inline constexpr const char* SErrorNoExcel =
    "_CErrorNoExcel|An error occurred while attempting to export to Excel.  This method requires "
    "Excel 2000 or higher to be installed on this computer.";

// The request header of a form post.
inline constexpr const char* FormPostHeaders = "Content-Type: application/x-www-form-urlencoded\r\n";
// How many view-file numbers ShowHtmlInBrowser tries before it reports SErrorNoViewFile.
inline constexpr int MaxViewFileNumber = 1000;

// ---- Writing HTML ------------------------------------------------------------------------------

// Puts html into the browser, with a base element for baseAddress (a folder or an address) when
// it is not empty. A browser that shows a page that is not its own is first sent to the web
// root's blank page. With throughFile the HTML is also saved to the first view file of
// GetTempViewFileName that can be created; the browser serves only its web root, so the page is
// shown from memory either way. A browser's earlier view file is deleted when it gets a new one.
void ShowHtmlInBrowser(IWebBrowser& browser, const std::string& html, const std::string& baseAddress,
                       bool throughFile);
// Step of ShowHtmlInBrowser: the base element inserted right after "<head>" (found without
// regard to case); without a head but with "<html>", "<head></head>" is inserted after that
// first; HTML with neither comes back unchanged. The address is escaped for the attribute.
std::string InsertBaseElement(const std::string& html, const std::string& baseAddress);
// The temporary folder + "view" + number + ".html".
std::string GetTempViewFileName(int number);
// The view file ShowHtmlInBrowser last wrote for the browser; empty when none.
std::string LastViewFileOf(const IWebBrowser& browser);
// Forgets (and deletes) the browser's view file; for a browser that is going away.
void ForgetViewFileOf(const IWebBrowser& browser);

// ---- Printing and copying ----------------------------------------------------------------------

struct TPrintHeader {
  std::string Header;
  std::string Footer;
};
// "&w&b<Page> &p <of> &P" and an empty footer.
TPrintHeader BuildPrintHeader();
void PrintBrowser(IWebBrowser& browser, bool withDialog);
void PrintPreviewBrowser(IWebBrowser& browser);
// True only when the command is both supported and enabled.
bool IsBrowserCommandEnabled(IWebBrowser& browser, TBrowserCommand command);
bool CanPrintPreviewBrowser(IWebBrowser& browser);
bool CanCopyFromBrowser(IWebBrowser& browser);
// Only the enabled bit of the print command.
bool CanPrintBrowser(IWebBrowser& browser);
void FocusBrowserDocument(IWebBrowser& browser);
// The browser's copy command; byKeystroke focuses the document first, as a Ctrl+C would need.
void CopyBrowserSelection(IWebBrowser& browser, bool byKeystroke);

// ---- Pages for other programs ------------------------------------------------------------------

// Opens a file with the desktop's default program (LaunchDesktopProgram); false with a reason when
// it cannot be started. Tests replace it; an empty function restores the default.
using TDefaultProgramOpener = std::function<bool(const std::string& path, std::string& error)>;
void SetDefaultProgramOpener(TDefaultProgramOpener opener);
bool OpenWithDefaultProgram(const std::string& path, std::string& error);

// The shown page as an HTML file of the temporary folder (UTF-8, with its base address as a file
// address so that images still load), created exclusively; returns the path.
std::string SaveBrowserPageAsHtml(IWebBrowser& browser);
// SaveBrowserPageAsHtml, then the file opened with the default program; a program that cannot
// be started raises SErrorCannotOpenDefaultProgram.
std::string OpenBrowserPageInDefaultProgram(IWebBrowser& browser);
// A page as an office export takes it: its markup, and the image files of its charts that the
// caller captured. An img of the markup becomes a picture only when its src is one of them; the
// page's other images stay out, so a page cannot make the export read other files.
struct TExportPage {
  std::string Html;
  std::vector<std::string> PictureFiles;
};
// The page's body (PageHtmlToXhtml) written by the installed Word exporter into a .docx of the
// temporary folder named after the page title, created exclusively, which opens in the default
// program. EExportNotAvailable without an exporter; the messages below for the other failures.
void ExportBrowserToWord(IWebBrowser& browser);
// The same for the given markup of the browser's page (named after the browser's page title).
void ExportPageToWord(IWebBrowser& browser, const TExportPage& page);
// The page (or each page, one sheet per browser with its given name) converted into a .xlsx
// workbook of the temporary folder, which opens in the default program: a row per table row, a
// cell per td/th (spans merged, th bold, numbers as numbers), text outside tables a row per
// block. Failures raise the messages below. Returns nothing; the file stays for the program.
void ExportBrowserToExcel(IWebBrowser& browser);
// The same for the given markup of the browser's page, its captured charts as pictures of the
// sheet.
void ExportPageToExcel(IWebBrowser& browser, const TExportPage& page);
void ExportBrowsersToExcelSheets(const std::vector<IWebBrowser*>& browsers, const std::vector<std::string>& sheetNames);

// ---- Navigation ---------------------------------------------------------------------------------

// Navigates with the form data posted as application/x-www-form-urlencoded.
void NavigateBrowserWithPost(IWebBrowser& browser, const std::string& address, const std::string& formData);
// Copies a query text and URL-encodes only the values (from each "=" to the next "&"): letters,
// digits and ! $ ' ( ) * - . @ _ stay, a blank becomes "+", every other byte "%XX".
std::string UrlEncodeQueryValues(const std::string& query);

// ---- Floating-point exceptions while pages load -------------------------------------------------

// Entering (leave false) counts up and masks every floating-point exception at the first level;
// leaving counts down and restores the control word of start-up at the last. Guarded by
// GFpuLock when it exists.
void SetFpuExceptionMasking(bool leave);
