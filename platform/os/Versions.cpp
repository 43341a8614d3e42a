/*
 * Reports the versions of the program, the browser engine and the system, and compares dotted
 * version numbers. Program and engine versions start from build constants; the engine's can be
 * replaced at run time through a string shared under a mutex, and the major version and release
 * name are derived from whatever that string gives at the time of the call. The Windows numbers
 * are fixed answers, while the system's descriptive name is read from os-release and uname.
 * Comparison works on digit strings, so a component of any length cannot overflow.
 */
#include "platform/os/Versions.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

#include <sys/utsname.h>

#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

#ifndef QUARNEL_PROGRAM_VERSION
#define QUARNEL_PROGRAM_VERSION "0.0.0.0"
#endif
#ifndef QUARNEL_BROWSER_VERSION
// Stands in when the build supplies no engine version; GetIEMajorVersion reads it as 6.4.
#define QUARNEL_BROWSER_VERSION "6.4.2"
#endif

namespace {

struct TIERelease {
  const char* Build;
  const char* Name;
};

// Build numbers of the old releases, looked up exactly as written.
constexpr TIERelease CIEReleases[] = {
    {"4.70.1155", "3.0"},
    {"4.70.1158", "3.0 (OSR2)"},
    {"4.70.1215", "3.01"},
    {"4.70.1300", "3.02"},
    {"4.71.1008.3", "4.0 Platform Preview 2.0"},
    {"4.71.1712.5", "4.0"},
    {"4.72.2106.7", "4.01"},
    {"4.72.3110.3", "4.01 Service Pack 1"},
    {"4.72.3612.1707", "4.01 Service Pack 2"},
    {"4.72.3711.2900", "4.x"},
    {"5.0.518.5", "5.0 Beta 1"},
    {"5.00.910.1308", "5.0 Beta 2"},
    {"5.00.2014.213", "5.0"},
    {"5.0.2314.1000", "5.0 (Office 2000)"},
    {"5.0.2516.1900", "5.01 (Windows 2000 Beta 3)"},
    {"5.0.2614.3500", "5.0 (Windows 98 Second Edition)"},
    {"5.0.2717.2000", "5.0"},
    {"5.0.2721.1400", "5.0"},
    {"5.0.2723.2900", "5.0"},
    {"5.0.2919.800", "5.01 (Windows 2000 RC1)"},
    {"5.0.2919.3800", "5.01 (Windows 2000 RC2)"},
    {"5.0.2919.6307", "5.01"},
    {"5.0.2919.6400", "5.01"},
    {"5.0.2920.0", "5.01 (Windows 2000)"},
    {"5.0.3103.1000", "5.01 Service Pack 1 (Windows 2000)"},
    {"5.0.3105.106", "5.01 Service Pack 1 (Windows 95/98/NT4)"},
    {"5.0.3314.2100", "5.01 Service Pack 2 (Windows 95/98/NT4)"},
    {"5.0.3315.2879", "5.01 SP2 (Windows 2000)"},
    {"5.50.3825.1300", "5.5 Beta"},
    {"5.50.4030.2400", "5.5 and Internet Tools Beta"},
    {"5.50.4134.100", "5.5 (Windows Me)"},
    {"5.50.4134.600", "5.5"},
    {"5.50.4308.2900", "5.5 Advanced Security Privacy Beta"},
    {"5.50.4522.1800", "5.5 Service Pack 1"},
    {"5.50.4807.2300", "5.5 Service Pack 2"},
    {"6.0.2462.0", "6.0 Public Preview (Beta)"},
    {"6.0.2479.6", "6.0 Public Preview (Beta) Refresh"},
    {"6.0.2600.0", "6.0"},
    {"6.0.2712.300", "6.0"},
    {"6.00.2800.1106", "6.0 Service Pack 1 (Windows XP SP1)"},
    {"6.00.2900.2180", "6.0 Service Pack 2 (Windows XP SP2)"},
    {"6.00.3663.0000", "6.0 (Windows Server 2003 RC1)"},
    {"6.00.3718.0000", "6.0 (Windows Server 2003 RC2)"},
    {"6.00.3790.0000", "6.0 (Windows Server 2003 - released)"},
    {"6.00.3790.1830", "6.0 (Windows Server 2003 SP1 and Windows XP x64)"},
    {"6.00.3790.3959", "6.0 (Windows Server 2003 SP2 and Windows XP x64)"},
    {"7.00.5730.1100", "7.0 (Windows XP and Windows Server 2003)"},
    {"7.00.6000.16386", "7.0 (Windows Vista)"},
    {"7.00.6000.16441", "7.0 (Windows XP SP2 x64)"},
    {"7.0.6001.1800", "7.0 (Windows Server 2008 and Windows Vista SP1)"},
    {"8.0.6001.17184", "8.0 (Beta 1)"},
    {"8.00.6001.18241", "8.0 (Beta 2)"},
};

// Held for every read and write of GBrowserVersion, so that no reader copies the string while
// SetBrowserEngineVersion is replacing it.
std::mutex GBrowserVersionLock;
std::string GBrowserVersion;

// The value of KEY="value" or KEY=value in an os-release file.
std::string OsReleaseValue(const std::string& fileName, const std::string& key) {
  std::ifstream in(fileName);
  std::string line;
  while (std::getline(in, line)) {
    // The "=" is part of the comparison, so a longer key that merely begins with this one does not
    // match. A line shorter than key and "=" compares unequal and is skipped too.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = Trim(line.substr(key.size() + 1));
    // Quotes are removed only as a matching pair; the size test keeps a lone quote character from
    // counting as both ends.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return {};
}

// The next "."-separated component of text from pos on; false when there is none or it is not
// a decimal number. The number comes back without leading zeros, so that it compares by length
// and then by text whatever its size.
bool NextComponent(const std::string& text, size_t& pos, std::string& number) {
  // After the last component pos is one past the size, which is how the end is told from an empty
  // last component. For "1.2" the calls give "1" with pos 2, then "2" with pos 4, and then false
  // because 4 is greater than 3.
  if (pos > text.size()) return false;
  size_t end = text.find('.', pos);
  if (end == std::string::npos) end = text.size();
  std::string_view part(text.data() + pos, end - pos);
  pos = end + 1;
  if (part.empty()) return false;
  for (char c : part)
    if (c < '0' || c > '9') return false;
  // A component of zeros only, "0" or "000", becomes the empty string, which CompareNumbers ranks
  // below any other number because it is shorter.
  size_t first = part.find_first_not_of('0');
  number = first == std::string_view::npos ? std::string() : std::string(part.substr(first));
  return true;
}

// Relies on NextComponent having removed leading zeros: "9" is below "10" by length alone, and
// "45" is below "46" by text at equal length.
int CompareNumbers(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

std::string GetProgramVersion() { return QUARNEL_PROGRAM_VERSION; }

std::string GetFileVersion(const std::string& path) {
  if (path.empty()) return {};
  const std::string self = GetApplicationFileName();
  if (self.empty()) return {};
  std::error_code ec;
  // equivalent compares the files themselves, not the spelling of the paths, so a symbolic link to
  // the running program also gets the version. The error code form makes a path that does not
  // exist give "" instead of an exception.
  if (std::filesystem::equivalent(path, self, ec) && !ec) return GetProgramVersion();
  return {};
}

std::string GetIEVersion() {
  std::lock_guard<std::mutex> guard(GBrowserVersionLock);
  return Trim(GBrowserVersion.empty() ? std::string(QUARNEL_BROWSER_VERSION) : GBrowserVersion);
}

void SetBrowserEngineVersion(const std::string& version) {
  std::lock_guard<std::mutex> guard(GBrowserVersionLock);
  GBrowserVersion = version;
}

std::string IEVersionNameOf(const std::string& version) {
  // The match is on the exact text: "6.0.2600.0" gives "6.0", but "6.0.2800.1106" comes back
  // unchanged, since the table spells that build "6.00.2800.1106".
  for (const TIERelease& release : CIEReleases)
    if (version == release.Build) return release.Name;
  return version;
}

std::string GetIEVersionName() { return IEVersionNameOf(GetIEVersion()); }

double GetIEMajorVersion() {
  const std::string version = GetIEVersion();
  size_t first = version.find('.');
  // For "6.4.2" the dots are at 1 and 3, so "6.4" is converted. With fewer than two dots second is
  // npos and the whole text is converted.
  size_t second = first == std::string::npos ? std::string::npos : version.find('.', first + 1);
  Extended value = 0;
  if (!TryStrToFloatDot(version.substr(0, second), value)) return 0;
  return static_cast<double>(value);
}

int Win32Platform() { return VER_PLATFORM_WIN32_NT; }
int Win32MajorVersion() { return 10; }
int Win32MinorVersion() { return 0; }
int Win32BuildNumber() { return 19045; }

std::string GetWindowsVersionNumber() {
  return Format("%d.%d.%d", {Win32MajorVersion(), Win32MinorVersion(), Win32BuildNumber()});
}

std::string GetWindowsVersionName() {
  // The file under /etc takes precedence; the one under /usr/lib is read only when the first is
  // absent or gives no name.
  std::string distribution = OsReleaseValue("/etc/os-release", "PRETTY_NAME");
  if (distribution.empty()) distribution = OsReleaseValue("/usr/lib/os-release", "PRETTY_NAME");
  std::string kernel;
  utsname names{};
  if (uname(&names) == 0) kernel = Trim(std::string(names.sysname) + " " + names.release);
  if (distribution.empty()) return kernel;
  if (kernel.empty()) return distribution;
  return distribution + " (" + kernel + ")";
}

bool IsVersionNewer(const std::string& a, const std::string& b) {
  size_t posA = 0;
  size_t posB = 0;
  std::string numberA;
  std::string numberB;
  // The first unequal pair decides: for "1.10.0" against "1.9.5" the 1s are equal and 10 exceeds
  // 9, so the answer is true. Equal versions end in false when the components run out.
  for (;;) {
    if (!NextComponent(a, posA, numberA) || !NextComponent(b, posB, numberB)) return false;
    int order = CompareNumbers(numberA, numberB);
    if (order != 0) return order > 0;
  }
}
