/*
 * Converts UTC texts to local time and back, sets marks on XML elements, shares out column widths
 * and makes temporary file copies. The date, attribute and width routines keep no state.
 * CopyToTempFolder lists its copies in a TTempFileRegister, which deletes them when it is
 * destroyed. TSupplierManager caches the session's company and subdomain: its subdomain getters
 * run Refresh first, which sends requests only while the cache is unfilled or the session's
 * subdomain has changed. InitializeSupplierManager must run before GSupplierManager is used.
 */
#include "client/core/UnitSMUtilities.h"

#include <filesystem>
#include <system_error>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/os/Folders.h"
#include "platform/rtl/Classes.h"

namespace fs = std::filesystem;

std::unique_ptr<TSupplierManager> GSupplierManager;

namespace {

std::string Tr(const char* literal) { return Translate(SupplierManagementNamespace, literal); }

}  // namespace

// ---- Dates --------------------------------------------------------------------------------------

TDateTime ISOUTCToLocalDateTime(const std::string& isoText) {
  // Checked before parsing, so that an empty text gets its own translated message.
  if (isoText.empty()) throw EQuarnelError(Tr(SErrorNoISODateTime));
  return UTCToLocalDateTime(ISOToDateTime(isoText));
}

std::string LocalDateTimeToISOUTC(TDateTime local) { return DateTimeToISO(LocalToUTCDateTime(local)); }

// ---- Attributes ---------------------------------------------------------------------------------

void SetXmlModifiedFlag(const TXMLNode& element) { element.SetAttribute("modified", "true"); }
void SetXmlDeletedFlag(const TXMLNode& element) { element.SetAttribute("deleted", "true"); }

void SetXmlModified(const TXMLNode& element, bool modified) {
  if (modified) {
    element.SetAttribute("modified", "true");
  } else {
    element.RemoveAttribute("modified");
  }
}

// Call this before writing the new value. A second call overwrites the kept value with whatever
// the attribute holds by then.
void KeepOldAttributeValue(const TXMLNode& element, const std::string& name) {
  element.SetAttribute("old_" + name, element.GetAttribute(name));
}

void RemoveXmlAttributes(const TXMLNode& element, const std::string& names) {
  size_t start = 0;
  // The bound includes names.size() because substr accepts that position: "a;b;" yields "a", "b"
  // and a last empty name, which is skipped.
  while (start <= names.size()) {
    const size_t semicolon = names.find(';', start);
    const std::string name =
        Trim(names.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
    if (!name.empty()) element.RemoveAttribute(name);
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
}

// ---- List-view columns ----------------------------------------------------------------------------

std::vector<int> FitColumnWidths(const std::vector<int>& widths, int available) {
  std::vector<int> result(widths.size());
  if (widths.empty()) return result;
  long long total = 0;
  for (int width : widths) total += width > 0 ? width : 0;
  int used = 0;
  for (size_t i = 0; i < widths.size(); ++i) {
    // The last column takes the remainder, so rounding in the others is absorbed and the sum is
    // exactly available; a single column gets all of it.
    if (i + 1 == widths.size()) {
      result[i] = available - used;
      break;
    }
    long long share;
    if (total > 0) {
      // Three columns of width 1 in 100 pixels: 1000 / 3 gives 333, (33300 + 500) / 1000 gives 33
      // for the first two, and the last gets 100 - 66 = 34. The long long keeps the products from
      // overflowing int, and negative widths count as 0.
      const long long permille = (static_cast<long long>(widths[i] > 0 ? widths[i] : 0) * 1000) / total;
      share = (static_cast<long long>(available) * permille + 500) / 1000;
    } else {
      share = available / static_cast<long long>(widths.size());
    }
    // The raised width is what goes into used, so the last column pays for it: widths 1 and 999 in
    // 200 pixels become 8 and 192.
    result[i] = static_cast<int>(share < 8 ? 8 : share);
    used += result[i];
  }
  return result;
}

// ---- Temporary copies -----------------------------------------------------------------------------

TTempFileRegister::TTempFileRegister(std::string folder)
    : FFolder(folder.empty() ? GetTempFolder() : AddTrailingBackslash(folder)) {}

TTempFileRegister::~TTempFileRegister() { DeleteFiles(); }

void TTempFileRegister::DeleteFiles() {
  for (const std::string& file : FFiles) {
    std::error_code error;
    // The error_code overload reports a failed deletion without throwing, which matters because
    // the destructor runs this loop. A file that is already gone does not stop the rest.
    fs::remove(file, error);
  }
  FFiles.clear();
}

std::string CopyToTempFolder(TTempFileRegister& files, const std::string& path) {
  // The leading x gives SafeFileName a whole name to work on and is cut off again, so only the
  // extension follows the GUID.
  const std::string copy = files.Folder() + NewGuidString() + SafeFileName("x" + ExtractFileExt(path)).substr(1);
  std::error_code error;
  // With error codes in place of filesystem exceptions, a missing source, a folder and a failed
  // copy all end in the same EQuarnelError.
  const bool copied = fs::is_regular_file(path, error) &&
                      fs::copy_file(path, copy, fs::copy_options::overwrite_existing, error) && !error;
  if (!copied) throw EQuarnelError(Format(Tr(SErrorCouldNotCopy), {path}));
  // Listed only after a successful copy; from here on the copy lives no longer than the register's
  // list.
  files.AddFile(copy);
  RegisterClientWrittenFile(copy);
  return copy;
}

// ---- Developer aid --------------------------------------------------------------------------------

std::string DeveloperTextFilePath(const std::string& name) { return GetUniqueTempFileName(name + ".txt"); }

std::string DumpXmlToTextFile(const std::string& name, const std::string& xml) {
  // Asked for once and reused, since a second call after saving would give a different path.
  const std::string path = DeveloperTextFilePath(name);
  TStringList lines;
  lines.SetText(IndentXMLText(xml));
  lines.SaveToFile(path);
  RegisterClientWrittenFile(path);
  ShellOpen(path);
  return path;
}

// ---- The signed-in company ------------------------------------------------------------------------

void TSupplierManager::Refresh() {
  if (!GQuarnelServer) return;
  TQuarnelServer& session = *GQuarnelServer;
  if (session.CompanyId().empty()) return;
  // The initial -666 is negative, so an unfilled cache never passes this test.
  if (FCompanyId >= 0 && FCachedSubdomain == session.Subdomain()) return;
  FCachedSubdomain = session.Subdomain();
  const TXMLNode company =
      session.ParseReply(session.SendRequest("<qn:companyinfo xmlns:qn=\"quarnel-node-2.2\" />"));
  // A reply for another company is dropped before it can change the company fields.
  if (!company || company.GetAttribute("companyid") != session.CompanyId()) return;
  FCompanyId = StrToIntDef(company.GetAttribute("companyid"), -666);
  FCompanyName = company.GetAttribute("name");
  // A session without a subdomain falls back to the one named in the company reply.
  const std::string subdomain = session.Subdomain().empty() ? company.GetAttribute("subdomain") : session.Subdomain();
  const TXMLNode answer = session.ParseReply(session.SendRequest(
      Format("<qn:subdomain xmlns:qn=\"quarnel-node-2.2\" received=\"false\" name=\"%s\" />",
             {QuarnelEscapeAttribute(subdomain)})));
  if (!answer) return;
  FSubdomainName = answer.GetAttribute("name");
  FSubdomainId = StrToIntDef(answer.GetAttribute("subdomainid"), -666);
}

// Unlike the plain accessors, this may send requests to the service before it returns.
std::string TSupplierManager::GetSubdomainName() {
  Refresh();
  return FSubdomainName;
}

int TSupplierManager::GetSubdomainID() {
  Refresh();
  return FSubdomainId;
}

std::string TSupplierManager::GetSubdomainIDText() {
  Refresh();
  return IntToStr(FSubdomainId);
}

// A repeated call keeps the existing instance and its cache.
void InitializeSupplierManager() {
  if (!GSupplierManager) GSupplierManager = std::make_unique<TSupplierManager>();
}

void FinalizeSupplierManager() { GSupplierManager.reset(); }
