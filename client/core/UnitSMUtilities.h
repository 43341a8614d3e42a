#pragma once
// Shared routines of the supplier-management and custom-field windows that need no window: ISO
// dates in local time, attribute helpers, the arithmetic of fitting list-view columns, temporary
// copies of files, the XML text-file aid, and TSupplierManager, the per-session cache of the
// signed-in company and its subdomain. The window placement is in UnitFormPlacement.h, the
// routines on controls in client/shell/ui/UnitSMFormUtilities.h. Texts are translated in the
// namespace "SupplierManagement".

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* SupplierManagementNamespace = "SupplierManagement";

inline constexpr const char* SErrorNoISODateTime = "No ISO date time was specified.";
inline constexpr const char* SErrorCouldNotCopy =
    "_CErrorCouldNotCopy|The file %s could not be copied to a temporary location.  If the file is "
    "open in another application, please close it.  If the file is not open, make sure you have "
    "the necessary disk space.";

// ---- Dates --------------------------------------------------------------------------------------

// The ISO text is UTC; the result is local time. An empty text raises SErrorNoISODateTime.
TDateTime ISOUTCToLocalDateTime(const std::string& isoText);
std::string LocalDateTimeToISOUTC(TDateTime local);

// ---- Attributes ---------------------------------------------------------------------------------

// modified = "true".
void SetXmlModifiedFlag(const TXMLNode& element);
// deleted = "true".
void SetXmlDeletedFlag(const TXMLNode& element);
// modified = "true" when set, removed when not.
void SetXmlModified(const TXMLNode& element, bool modified);
// "old_" + name becomes the attribute's current value.
void KeepOldAttributeValue(const TXMLNode& element, const std::string& name);
// Removes the attributes of a ";"-separated list; names are trimmed, empty ones skipped.
void RemoveXmlAttributes(const TXMLNode& element, const std::string& names);

// ---- List-view columns ----------------------------------------------------------------------------

// The new widths of columns that share available pixels in the proportion of their widths:
// (available * (width * 1000 div total) + 500) div 1000, at least 8, and the last column the rest.
// Columns whose widths add up to 0 share the space equally.
std::vector<int> FitColumnWidths(const std::vector<int>& widths, int available);

// ---- Temporary copies -----------------------------------------------------------------------------

// A folder and the files made in it for a dialog; the files are deleted when it is freed.
class TTempFileRegister {
public:
  // The run's private temporary folder when folder is empty.
  explicit TTempFileRegister(std::string folder = {});
  ~TTempFileRegister();
  TTempFileRegister(const TTempFileRegister&) = delete;
  TTempFileRegister& operator=(const TTempFileRegister&) = delete;

  const std::string& Folder() const { return FFolder; }
  const std::vector<std::string>& Files() const { return FFiles; }
  void AddFile(const std::string& path) { FFiles.push_back(path); }
  // Deletes the listed files and empties the list.
  void DeleteFiles();

private:
  std::string FFolder;
  std::vector<std::string> FFiles;
};

// Copies the file to the register's folder under a new GUID name with the file's extension
// (replacing a file of that name), lists the copy and returns its path; raises SErrorCouldNotCopy
// (translated) with the path when the copy fails.
std::string CopyToTempFolder(TTempFileRegister& files, const std::string& path);

// ---- Developer aid --------------------------------------------------------------------------------

// The path of a developer text file for the name: in the private temporary folder, the name made
// safe, ".txt" appended, never an existing file.
std::string DeveloperTextFilePath(const std::string& name);
// Writes the re-indented XML as lines to DeveloperTextFilePath(name) and opens the file with the
// desktop's program; returns the path.
std::string DumpXmlToTextFile(const std::string& name, const std::string& xml);

// ---- The signed-in company ------------------------------------------------------------------------

class TSupplierManager {
public:
  // Asks the service for the company and its subdomain when the global session has a company id
  // and nothing is cached yet or the session moved to another subdomain.
  void Refresh();

  std::string GetSubdomainName();
  int GetSubdomainID();
  std::string GetSubdomainIDText();

  const std::string& CachedSubdomain() const { return FCachedSubdomain; }
  const std::string& SubdomainDisplayName() const { return FSubdomainName; }
  int CompanyID() const { return FCompanyId; }
  const std::string& CompanyName() const { return FCompanyName; }

private:
  std::string FCachedSubdomain;
  std::string FSubdomainName;
  int FSubdomainId = -666;
  int FCompanyId = -666;
  std::string FCompanyName;
};

// The one instance, made and freed by the start-up hub.
extern std::unique_ptr<TSupplierManager> GSupplierManager;
void InitializeSupplierManager();
void FinalizeSupplierManager();
