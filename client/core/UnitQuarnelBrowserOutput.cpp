/*
 * Moves page markup into an embedded browser and out of it again: to a printer, to the browser's
 * copy command, or to files that the desktop's default program opens. Saving and exporting share
 * one path: take the markup, create a new file in the temporary folder through CreateExportFile,
 * fill it and hand its path to OpenWithDefaultProgram. What lasts between calls is the map of view
 * files per browser, guarded by its own mutex, the replaceable opener, and the floating-point mask
 * count and saved control word, which are globals of the utilities unit.
 */
#include "client/core/UnitQuarnelBrowserOutput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

#include "GLOBAL/FastXMLReader.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelSessionHelpers.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/UnitWordDocumentExporter.h"
#include "platform/browser/BrowserUrls.h"
#include "platform/os/Folders.h"
#include "platform/os/Process.h"
#include "platform/rtl/RunFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/sheet/SheetFromHtml.h"

namespace {

// How long a browser may take to show the blank page before the HTML is written anyway.
constexpr int BlankPageTimeoutMs = 5000;

std::string OutputText(const char* literal) { return Translate(QuarnelBrowserUtilitiesNamespace, literal); }

// The size is tested first, so a text shorter than the prefix is a plain no and substr stays
// inside the text.
bool StartsNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(std::string_view(text).substr(0, prefix.size()), prefix);
}

// Only text is lowered, so what must be passed in lower case. Callers use the position as an
// offset into the text they passed, which relies on LowerCase keeping the byte length.
size_t FindNoCase(const std::string& text, std::string_view what) {
  const std::string lower = LowerCase(text);
  return lower.find(what);
}

// Writes bytes into a file that must not exist yet (mode 0600). False with errno EEXIST when it
// does; any other failure raises.
bool WriteNewFile(const std::string& path, const std::string& bytes) {
  const int error = WriteNewFileContent(path, bytes);
  // The result is an errno value, with 0 for success. A taken name is the one failure that callers
  // answer by trying another name, so it is returned and not thrown.
  if (error == EEXIST) return false;
  if (error != 0) throw EInOutError(Format(SFCreateError, {path, std::string(std::strerror(error))}));
  RecordWrittenFile(path);
  return true;
}

// A new file of the temporary folder, created exclusively (never over another file, no link
// followed) with the content, named after the page's title with the extension. The title comes
// from the page: it is reduced to a safe file name, and separators in it are no folders.
std::string CreateExportFile(IWebBrowser& browser, const std::string& extension, const std::string& content) {
  std::string title = Trim(browser.LocationName());
  // A title "Sales 1/2" becomes "Sales 1-2" here, so both parts are still in the text when
  // SafeFileName gets it.
  std::replace(title.begin(), title.end(), '/', '-');
  std::replace(title.begin(), title.end(), '\\', '-');
  const std::string name = (title.empty() ? std::string("page") : SafeFileName(title)) + extension;
  // The proposed name may be taken by the time it is written. Exclusive creation notices that and
  // the loop asks for another name, up to 100 times; other errors leave the loop at once as an
  // exception.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = GetUniqueTempFileName(name);
    if (WriteNewFile(path, content)) return path;
  }
  throw EInOutError(Format(SFCreateError, {GetTempFolder() + name, std::string(std::strerror(EEXIST))}));
}

// Held around each access to ViewFiles(). Both are function statics, built on first use, so they
// do not depend on the order in which units are initialised.
std::mutex& ViewFilesLock() {
  static std::mutex lock;
  return lock;
}
// Keyed by the browser's address, without owning the browser. Call ForgetViewFileOf before a
// browser is destroyed; otherwise a new one at the same address would inherit its entry.
std::map<const IWebBrowser*, std::string>& ViewFiles() {
  static std::map<const IWebBrowser*, std::string> files;
  return files;
}

std::string WriteViewFile(const IWebBrowser& browser, const std::string& html) {
  // Numbers are tried from 1 up: with view1.html and view2.html present the page goes to
  // view3.html. The new file is written while the browser's earlier one still exists, so a browser
  // that holds view1.html gets another number, and view1.html is free again afterwards.
  for (int n = 1; n <= MaxViewFileNumber; ++n) {
    const std::string path = GetTempViewFileName(n);
    if (!WriteNewFile(path, html)) continue;
    std::string previous;
    {
      // The lock covers only the swap in the map; writing and deleting files happen outside it.
      // For a browser not seen before, the index operator creates an empty slot, so previous stays
      // empty and nothing is deleted.
      std::lock_guard<std::mutex> lock(ViewFilesLock());
      std::string& slot = ViewFiles()[&browser];
      previous = std::move(slot);
      slot = path;
    }
    if (!previous.empty()) ::unlink(previous.c_str());
    return path;
  }
  throw EInOutError(Format(OutputText(SErrorNoViewFile), {GetTempFolder()}));
}

TDefaultProgramOpener& Opener() {
  static TDefaultProgramOpener opener;
  return opener;
}


#if defined(__x86_64__) || defined(__i386__)
// The x87 control word has 16 bits while the globals keep it in 32, so the cast drops the upper
// half.
void SetFpuControlWord(uint32_t word) {
  fpu_control_t value = static_cast<fpu_control_t>(word);
  _FPU_SETCW(value);
}
#else
// Other processors have no such word. CurrentFpuControlWord returns 0 there, and the nesting count
// in SetFpuExceptionMasking still runs.
void SetFpuControlWord(uint32_t) {}
#endif

}  // namespace

// ---- Writing HTML ------------------------------------------------------------------------------

std::string InsertBaseElement(const std::string& html, const std::string& baseAddress) {
  std::string page = html;
  size_t head = FindNoCase(page, "<head>");
  if (head == std::string::npos) {
    const size_t htmlTag = FindNoCase(page, "<html>");
    if (htmlTag == std::string::npos) return page;
    // Both tags are six characters long, so + 6 is the place right after either one. For
    // "<html><body>" the page becomes "<html><head></head><body>", head is 6, and the base element
    // goes in at 12, inside the new head.
    page.insert(htmlTag + 6, "<head></head>");
    head = htmlTag + 6;
  }
  page.insert(head + 6, "<base href=\"" + XMLEncode(baseAddress) + "\" />");
  return page;
}

std::string GetTempViewFileName(int number) {
  return Format("%s%s%s.html", {GetTempFolder(), std::string("view"), IntToStr(number)});
}

std::string LastViewFileOf(const IWebBrowser& browser) {
  std::lock_guard<std::mutex> lock(ViewFilesLock());
  auto found = ViewFiles().find(&browser);
  return found == ViewFiles().end() ? std::string() : found->second;
}

void ForgetViewFileOf(const IWebBrowser& browser) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(ViewFilesLock());
    auto found = ViewFiles().find(&browser);
    if (found == ViewFiles().end()) return;
    path = std::move(found->second);
    ViewFiles().erase(found);
  }
  // The path was taken out under the lock and the file is deleted after its release. The result of
  // unlink is not looked at, so a file that is already gone ends the same way.
  if (!path.empty()) ::unlink(path.c_str());
}

void ShowHtmlInBrowser(IWebBrowser& browser, const std::string& html, const std::string& baseAddress,
                       bool throughFile) {
  if (browser.Busy()) browser.Stop();
  const std::string location = browser.LocationURL();
  // The blank page, a local file and an address with an empty host count as the program's own. A
  // browser without a document does not, whatever its address says.
  const bool ownPage = browser.HasDocument() &&
                       (SameText(location, "about:blank") || StartsNoCase(location, "file:") ||
                        StartsNoCase(location, "http:///"));
  // Without a web root, or without blank.html in it, this step is skipped and the HTML goes in
  // directly. The file name is appended as it is, so GWebRootFolder must end with its separator.
  if (!ownPage && !GWebRootFolder.empty()) {
    const std::string blank = GWebRootFolder + "blank.html";
    if (FileExists(blank)) {
      browser.Navigate(blank);
      browser.WaitForDocument(BlankPageTimeoutMs);
    }
  }
  const std::string page = baseAddress.empty() ? html : InsertBaseElement(html, baseAddress);
  // LoadHTML gets the text itself and not this file. When no view file can be created, the
  // exception comes before LoadHTML and the new page is not shown.
  if (throughFile) WriteViewFile(browser, page);
  browser.LoadHTML(page, baseAddress);
}

// ---- Printing and copying ----------------------------------------------------------------------

TPrintHeader BuildPrintHeader() {
  TPrintHeader header;
  // Format fills only the two %s and leaves the & codes for the browser's print header. With
  // "Page" and "of" as the texts the result is "&w&bPage &p of &P".
  header.Header = Format("&w&b%s &p %s &P", {OutputText(SHeaderPage), OutputText(SHeaderOf)});
  return header;
}

void PrintBrowser(IWebBrowser& browser, bool withDialog) {
  const TPrintHeader header = BuildPrintHeader();
  browser.Print(withDialog, header.Header, header.Footer);
}

void PrintPreviewBrowser(IWebBrowser& browser) {
  const TPrintHeader header = BuildPrintHeader();
  browser.PrintPreview(header.Header, header.Footer);
}

bool IsBrowserCommandEnabled(IWebBrowser& browser, TBrowserCommand command) {
  // This is an equality and not a bit test: a status with only one of the two bits, or with a
  // further bit set, gives false.
  return browser.CommandStatus(command) == (BrowserCommandSupported | BrowserCommandEnabled);
}

bool CanPrintPreviewBrowser(IWebBrowser& browser) {
  return IsBrowserCommandEnabled(browser, TBrowserCommand::bcPrintPreview);
}

bool CanCopyFromBrowser(IWebBrowser& browser) { return IsBrowserCommandEnabled(browser, TBrowserCommand::bcCopy); }

bool CanPrintBrowser(IWebBrowser& browser) {
  return (browser.CommandStatus(TBrowserCommand::bcPrint) & BrowserCommandEnabled) != 0;
}

void FocusBrowserDocument(IWebBrowser& browser) { browser.SetFocus(); }

void CopyBrowserSelection(IWebBrowser& browser, bool byKeystroke) {
  if (byKeystroke) FocusBrowserDocument(browser);
  browser.Copy();
}

// ---- Pages for other programs ------------------------------------------------------------------

void SetDefaultProgramOpener(TDefaultProgramOpener opener) { Opener() = std::move(opener); }

bool OpenWithDefaultProgram(const std::string& path, std::string& error) {
  if (Opener()) return Opener()(path, error);
  return LaunchDesktopProgram(path, error);
}

std::string SaveBrowserPageAsHtml(IWebBrowser& browser) {
  // Outside the browser a base folder must be a file address for relative images to load.
  std::string html = RewriteBaseElement(
      browser.GetDocumentHTML(), [](const std::string& href) { return NormalizeBrowserAddress(href); }, "");
  // Any "charset" in the markup counts as a declaration and is left alone. Otherwise the meta
  // element goes right after "<head>", so that the opening program need not guess the encoding;
  // without such a head the page is saved unmarked.
  if (FindNoCase(html, "charset") == std::string::npos) {
    const size_t head = FindNoCase(html, "<head>");
    if (head != std::string::npos) html.insert(head + 6, "<meta charset=\"utf-8\" />");
  }
  return CreateExportFile(browser, ".html", html);
}

std::string OpenBrowserPageInDefaultProgram(IWebBrowser& browser) {
  const std::string path = SaveBrowserPageAsHtml(browser);
  std::string error;
  // The saved file stays when no program starts, and the message names its path, so the user can
  // still open it by hand.
  if (!OpenWithDefaultProgram(path, error))
    throw EQuarnelError(Format(OutputText(SErrorCannotOpenDefaultProgram), {path, error}));
  return path;
}

namespace {

// A new, exclusively created (empty) file for the document that is written over it.
std::string NewExportFileName(IWebBrowser& browser, const char* extension) {
  // The name is reserved before the content exists, so whatever writes the document must accept a
  // path that already has an empty file.
  return CreateExportFile(browser, extension, {});
}

// A failed step of an office export: what went wrong and the program's help text.
[[noreturn]] void RaiseExportStep(const char* message, const char* help, const std::exception& error) {
  // Each message passed here has two %s, first the reason and then the help text; a new message
  // must keep that order.
  throw EQuarnelError(Format(OutputText(message), {std::string(error.what()), OutputText(help)}));
}

[[noreturn]] void RaiseWordStep(const char* message, const std::exception& error) {
  RaiseExportStep(message, SWordErrorHelp, error);
}

}  // namespace

// The picture list is empty, so by the rule of TExportPage none of the page's images is embedded.
void ExportBrowserToWord(IWebBrowser& browser) { ExportPageToWord(browser, {browser.GetDocumentHTML(), {}}); }

void ExportPageToWord(IWebBrowser& browser, const TExportPage& page) {
  const TWordDocumentExporter& exporter = WordDocumentExporter();
  // Tested before the file is created, so a program without an exporter leaves no empty .docx
  // behind.
  if (!exporter) throw EExportNotAvailable(Format(OutputText(SErrorExportNotAvailable), {std::string("Word")}));
  std::string path;
  try {
    path = NewExportFileName(browser, ".docx");
  } catch (const std::exception& e) {
    RaiseWordStep(SErrorCannotCreateWordDocument, e);
  }
  // Converting the markup and writing the document share one handler: whichever throws, the
  // reserved file is removed and no half-written document stays.
  try {
    exporter(PageHtmlToXhtml(page.Html, page.PictureFiles), path, page.PictureFiles);
  } catch (const std::exception& e) {
    std::remove(path.c_str());
    RaiseWordStep(SErrorCannotPasteWord, e);
  }
  std::string error;
  // The document is complete at this point, so a failed open does not remove it.
  if (!OpenWithDefaultProgram(path, error))
    throw EQuarnelError(Format(OutputText(SErrorCannotOpenDefaultProgram), {path, error}));
}

namespace {

[[noreturn]] void RaiseExcelStep(const char* message, const std::exception& error) {
  RaiseExportStep(message, SExcelErrorHelp, error);
}

}  // namespace

void ExportBrowserToExcel(IWebBrowser& browser) { ExportPageToExcel(browser, {browser.GetDocumentHTML(), {}}); }

void ExportPageToExcel(IWebBrowser& browser, const TExportPage& page) {
  const std::vector<std::string>& pictureFiles = page.PictureFiles;
  TSheetWorkbook workbook;
  std::string path;
  try {
    path = NewExportFileName(browser, ".xlsx");
  } catch (const std::exception& e) {
    RaiseExcelStep(SErrorCannotCreateExcelWorkbook, e);
  }
  try {
    // Tells for an image's src whether the caller captured it. The comparison is exact, so a src
    // must be spelled just as it stands in PictureFiles.
    HtmlToWorksheet(page.Html, workbook.Sheet(0), [&pictureFiles](const std::string& src) {
      return std::find(pictureFiles.begin(), pictureFiles.end(), src) != pictureFiles.end();
    });
    workbook.SaveToFile(path);
  } catch (const std::exception& e) {
    std::remove(path.c_str());
    RaiseExcelStep(SErrorCannotPasteExcel, e);
  }
  std::string error;
  // The messages are nested: the open error with path and reason becomes the first %s of
  // SErrorCannotDisplayExcel, and the Excel help follows as the second.
  if (!OpenWithDefaultProgram(path, error))
    RaiseExcelStep(SErrorCannotDisplayExcel,
                   EQuarnelError(Format(OutputText(SErrorCannotOpenDefaultProgram), {path, error})));
}

void ExportBrowsersToExcelSheets(const std::vector<IWebBrowser*>& browsers, const std::vector<std::string>& sheetNames) {
  std::string path;
  bool saved = false;
  try {
    // The throw lands in the handler below, so the caller sees SErrorNoExcel and not this text.
    // The test also keeps browsers.front() and sheetNames[i] within bounds.
    if (browsers.empty() || browsers.size() != sheetNames.size()) throw EQuarnelError("no pages");
    // Exactly one sheet per browser, in order, with its given name.
    TSheetWorkbook workbook;
    for (size_t i = 0; i < browsers.size(); ++i) {
      // A new workbook already has Sheet(0), which takes the first page. Three browsers therefore
      // need two added sheets, each made under a provisional name and renamed on the next line.
      TSheetWorksheet& sheet = i == 0 ? workbook.Sheet(0) : workbook.AddSheet(workbook.NewSheetName());
      sheet.SetName(sheetNames[i]);
      HtmlToWorksheet(browsers[i]->GetDocumentHTML(), sheet);
    }
    // The file is created only after all pages are converted, so a page that fails leaves nothing
    // on disk.
    path = NewExportFileName(*browsers.front(), ".xlsx");
    workbook.SaveToFile(path);
    saved = true;
  } catch (const std::exception&) {
    // An empty path means that the failure came before a file was created.
    if (!path.empty() && !saved) std::remove(path.c_str());
    throw EQuarnelError(OutputText(SErrorNoExcel));
  }
  // The workbook is written: a failed open names it.
  std::string error;
  if (!OpenWithDefaultProgram(path, error))
    throw EQuarnelError(Format(OutputText(SErrorCannotOpenDefaultProgram), {path, error}));
}

// ---- Navigation ---------------------------------------------------------------------------------

void NavigateBrowserWithPost(IWebBrowser& browser, const std::string& address, const std::string& formData) {
  browser.Navigate(address, formData, FormPostHeaders);
}

// "a b=c d&e=f=g" becomes "a b=c+d&e=f%3Dg": keys are copied as they are, and a second "=" belongs
// to the value. Pass raw values once only, since "%20" would become "%2520". An "&" inside a value
// cannot be told from a separator and ends it.
std::string UrlEncodeQueryValues(const std::string& query) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(query.size() + query.size() / 4);
  bool inValue = false;
  for (const char ch : query) {
    // A byte above 127 may be negative as a plain char, which would spoil the index into digits
    // below.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '&') {
      out += '&';
      inValue = false;
    } else if (!inValue) {
      out += ch;
      if (c == '=') inValue = true;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               (c != 0 && std::strchr("!$'()*-.@_", c) != nullptr)) {
      // The test for zero is there because strchr also finds the terminating null of its list;
      // without it a null byte would be kept instead of becoming "%00".
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// ---- Floating-point exceptions while pages load -------------------------------------------------

void SetFpuExceptionMasking(bool leave) {
  // A default-constructed lock owns nothing, so without GFpuLock the function runs unguarded.
  // Otherwise the lock is held until the function returns.
  std::unique_lock<TWriteCriticalSection> lock;
  if (GFpuLock) lock = std::unique_lock<TWriteCriticalSection>(*GFpuLock);
  if (!leave) {
    // Enter, enter, leave, leave takes the count through 1, 2, 1, 0: the word is saved and
    // replaced at the first call and put back at the last.
    if (GFpuMaskCount++ == 0) {
      // Restore what was in force before, not a word saved at start (zero where no start ran).
      GSavedFpuControlWord = CurrentFpuControlWord();
      // The six low bits of the x87 control word are its exception masks, and this value has all
      // six set.
      SetFpuControlWord(0x133F);
    }
  } else if (GFpuMaskCount > 0) {
    // An unmatched leave is ignored rather than counted below zero.
    if (--GFpuMaskCount == 0) SetFpuControlWord(GSavedFpuControlWord);
  }
}
