/*
 * Turns XML documents into bytes on disk and back. Reading goes from ReadWholeFile through
 * DecryptText and ExpandString to the parser; EncodeDataFileText runs the same steps backwards for
 * writing, and WriteFileReplacing puts the bytes in place. GDebugXml is shared by LoadDataFile and
 * SaveDataFile, so it must hold the same value when a file is written and when it is read.
 * WriteInstallationData uses the same encoder but takes the form from its layout argument, not
 * from the switch.
 */
#include "client/core/UnitQuarnelDataFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

bool GDebugXml = false;

namespace {

[[noreturn]] void RaiseOpenError(const std::string& path, int error) {
  throw EInOutError(Format(SFOpenError, {path, std::string(std::strerror(error))}));
}

[[noreturn]] void RaiseCreateError(const std::string& path, int error) {
  throw EInOutError(Format(SFCreateError, {path, std::string(std::strerror(error))}));
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) RaiseOpenError(path, errno);
  std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) RaiseOpenError(path, errno);
  return contents;
}

// Every line break (CR LF, LF or a lone CR) as CR LF.
std::string WithCrLf(std::string_view text) {
  std::string result;
  result.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      result += "\r\n";
      // Swallows the LF of a pair, so CR LF counts as one break; LF followed by CR still gives
      // two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      result += "\r\n";
    } else {
      result += c;
    }
  }
  return result;
}

bool WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      // A signal came before any byte was taken; data and left are unchanged, so the same range is
      // tried again.
      if (errno == EINTR) continue;
      return false;
    }
    // One call may take fewer bytes than asked: of 10 bytes with 4 written, the next round offers
    // the 6 from offset 4.
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------------------------

std::string ReadDataFile(const std::string& path, bool enciphered) {
  const std::string contents = ReadWholeFile(NormalizePath(path));
  if (!enciphered) return contents;
  // Deciphering comes first because EncodeDataFileText compresses before it enciphers.
  return ExpandString(DecryptText(contents, true), true);
}

TXMLNode LoadDataXml(std::string_view xml, bool freeThreaded) {
  TXMLNode root = LoadXML(xml, freeThreaded);
  SetNodeSelectionNamespaces(root, QuarnelDataNamespaceDeclarations);
  return root;
}

TXMLNode LoadEncryptedXmlFile(const std::string& path, bool freeThreaded) {
  return LoadDataXml(ReadDataFile(path, true), freeThreaded);
}

TXMLNode LoadDataFile(const std::string& path, bool freeThreaded) {
  // The form is not detected from the contents; the switch alone decides whether the file is
  // deciphered.
  if (!GDebugXml) return LoadEncryptedXmlFile(path, freeThreaded);
  return LoadDataXml(ReadDataFile(path, false), freeThreaded);
}

// ---- Writing ---------------------------------------------------------------------------------------

std::string EncodeDataFileText(std::string_view xml, bool enciphered) {
  if (!enciphered) return WithCrLf(xml);
  return EncryptText(CompressString(xml, true), true);
}

void WriteFileReplacing(const std::string& path, std::string_view bytes, TDataFileAccess access) {
  const std::string fileName = NormalizePath(path);
  // dfaKeepMode also starts from 0600 and changes it below only when a regular file is already
  // there. A 0640 file stays 0640 under dfaKeepMode and becomes 0600 under dfaPrivate.
  mode_t mode = access == TDataFileAccess::dfaShared ? 0644 : 0600;
  struct stat existing {};
  if (access == TDataFileAccess::dfaKeepMode && ::stat(fileName.c_str(), &existing) == 0 &&
      S_ISREG(existing.st_mode))
    mode = existing.st_mode & 07777;

  // The temporary file must share the target's folder, since a rename works only within one file
  // system. mkostemp replaces the X characters in place, so this string then holds the real name.
  std::string temporary = fileName + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) RaiseCreateError(fileName, errno);
  // The mode is set before the first byte is written, and fsync comes before the rename, so that
  // the final name never points to contents that have not reached the disk.
  bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  // Saved at once, because the close and unlink calls below may overwrite errno.
  int error = ok ? 0 : errno;
  // close can report a late write error; it counts only when no earlier step failed, so the first
  // error is the one raised.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temporary.c_str(), fileName.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    RaiseCreateError(fileName, error);
  }
  // The rename itself reaches the disk with the folder's entry.
  const std::string folder = ExtractFilePath(fileName);
  // A folder that cannot be opened raises nothing: the new file is already in place. An empty
  // folder part means the current directory.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void SaveDataFile(std::string_view xml, const std::string& path, TDataFileAccess access) {
  WriteFileReplacing(path, EncodeDataFileText(xml, !GDebugXml), access);
}

bool ForcePrivateDirectories(const std::string& folder) {
  std::string path = NormalizePath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  if (DirectoryExists(path)) return true;
  const size_t cut = path.find_last_of('/');
  // Recursion ends at a relative name without a slash or directly below the root: for "/data" cut
  // is 0.
  if (cut != std::string::npos && cut > 0 && !ForcePrivateDirectories(path.substr(0, cut)))
    return false;
  // Another process may create the folder between the check and this call, so EEXIST passes. The
  // last test still gives false when a plain file has that name.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return DirectoryExists(path);
}

// ---- Damaged files and names from outside -------------------------------------------------------

std::string KeepUnreadableFileAside(const std::string& path) {
  const std::string fileName = NormalizePath(path);
  const std::string base = fileName + ".unreadable-" + FormatDateTime("yyyymmdd-hhnnss", Now());
  std::string target = base;
  // Each failed try prepares the next name: the plain base first, then " (2)", up to " (998)" when
  // counter is 999. Errors other than EEXIST end the search at once.
  for (int counter = 2; counter < 1000; ++counter) {
    if (RenameFile(fileName, target)) return target;
    if (errno != EEXIST) return {};
    target = base + " (" + IntToStr(counter) + ")";
  }
  return {};
}

std::string SafeFileNamePart(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up are not taken for control characters and kHex gets no
    // negative index.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Neighbours are looked up in the input, not in the result, so both dots of a pair are caught:
    // "a..b" gives "a%2E%2Eb" while "a.b" stays.
    const bool dotOfDotDot =
        c == '.' && ((i + 1 < text.size() && text[i + 1] == '.') || (i > 0 && text[i - 1] == '.'));
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '%' || dotOfDotDot) {
      result += '%';
      result += kHex[c >> 4];
      result += kHex[c & 0x0F];
    } else {
      result += static_cast<char>(c);
    }
  }
  return result;
}

// ---- Building the installation's data folders ---------------------------------------------------

bool IsProgramFolderDataFile(const std::string& relativePath) {
  const std::string name = LowerCase(relativePath);
  return name == "users.ini" || name == "languages.ini" || name.rfind("locales/", 0) == 0;
}

bool IsDataFileName(const std::string& relativePath) {
  const std::string ext = LowerCase(ExtractFileExt(relativePath));
  return ext == ".ini" || ext == ".ovr";
}

std::vector<std::string> WriteInstallationData(const std::string& sourceFolder,
                                               const std::string& programFolder, TDataLayout layout) {
  namespace fs = std::filesystem;
  const fs::path source = fs::path(NormalizePath(sourceFolder));
  const std::string program = AddTrailingBackslash(NormalizePath(programFolder));
  const std::string programData = program + "data/";
  const std::string commonData = NormalizePath(program + "../Common/data/");

  std::vector<std::string> relativeNames;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
    if (!entry.is_regular_file()) continue;
    const std::string relative = entry.path().lexically_relative(source).generic_string();
    const std::string fileName = LowerCase(ExtractFileName(relative));
    if (fileName == "packet.key" || fileName.rfind("readme", 0) == 0) continue;
    relativeNames.push_back(relative);
  }
  // Directory iteration has no fixed order; sorting makes the returned list and the first reported
  // parse error repeatable.
  std::sort(relativeNames.begin(), relativeNames.end());

  std::vector<std::string> written;
  for (const std::string& relative : relativeNames) {
    const std::string sourceFile = (source / relative).string();
    std::string contents = ReadWholeFile(sourceFile);
    const bool dataFile = IsDataFileName(relative);
    if (dataFile) {
      try {
        // Only a check: the parsed document is dropped and the text itself is written. Files
        // sorted earlier have been written by the time one fails.
        LoadXML(contents);
      } catch (const EQuarnelError& e) {
        throw EInOutError(sourceFile + ": " + e.Message());
      }
    }
    const std::string folder =
        layout == TDataLayout::dlNormal || IsProgramFolderDataFile(relative) ? programData : commonData;
    const std::string target = folder + relative;
    if (!ForceDirectories(ExtractFilePath(target))) RaiseCreateError(target, errno);
    if (dataFile) contents = EncodeDataFileText(contents, layout == TDataLayout::dlNormal);
    WriteFileReplacing(target, contents, TDataFileAccess::dfaShared);
    written.push_back(target);
  }
  return written;
}

std::string GenerateTestPacketKey() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  // sizeof counts the closing zero, and both bounds are inclusive: 63 - 2 = 61 is the index of the
  // last of 62 characters.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kAlphabet)) - 2);
  std::string key;
  for (int i = 0; i < 32; ++i) key += kAlphabet[pick(device)];
  return key;
}
