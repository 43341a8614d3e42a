#pragma once
// The storage of every installation and settings file of the client (the definition documents,
// users.ini, permissions.ini, the connections file, the subdomain caches, the override files):
// one XML document per file, compressed (LH5 container) and then enciphered with the packet
// cipher as 6-bit text; under the developer switch the plain XML text instead. Paths may use
// "\" or "/"; they go through NormalizePath before a file is opened.
//
// Writing replaces a file atomically (a temporary file in the same folder, renamed over the old
// one), so a failed save never leaves a half-written file behind.

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

// The developer switch ("/debugxml" as the first argument): every data file is plain XML.
extern bool GDebugXml;

// The XPath prefixes every loaded data file gets: qn, qnxsl, qnini, nav, op, xsl, al and zv.
inline constexpr const char* QuarnelMergeFieldNamespaceURI = "quarnel-mergefield-1.0";
inline constexpr const char* QuarnelDataNamespaceDeclarations =
    "xmlns:qn=\"quarnel-node-2.2\" xmlns:qnxsl=\"quarnel-2.2-xsl\" xmlns:qnini=\"quarnel-globalini\" "
    "xmlns:nav=\"loftnine-navigation-1.0\" xmlns:op=\"quarnel-optimization-1.0\" "
    "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" xmlns:al=\"quarnel-audit-log-1.0\" "
    "xmlns:zv=\"quarnel-mergefield-1.0\"";

// ---- Reading --------------------------------------------------------------------------------------

// The text of a data file: deciphered and expanded when enciphered, else the raw bytes. Raises
// EInOutError ("Cannot open file ...") when the file cannot be read, and the cipher's or the
// compression's error when it cannot be deciphered or expanded.
std::string ReadDataFile(const std::string& path, bool enciphered);
// The normal-mode reading path alone: decipher, expand, parse; the root element.
TXMLNode LoadEncryptedXmlFile(const std::string& path, bool freeThreaded = false);
// The root element of a data file read as GDebugXml says. Its document gets the data
// namespaces as XPath prefixes. Parse failures raise EXMLParseError.
TXMLNode LoadDataFile(const std::string& path, bool freeThreaded = false);
// A document parsed from text with the data namespaces as XPath prefixes; its root element.
TXMLNode LoadDataXml(std::string_view xml, bool freeThreaded = false);

// ---- Writing --------------------------------------------------------------------------------------

enum class TDataFileAccess {
  dfaPrivate,   // mode 0600 whatever the file had: per-user files, which hold passwords
  dfaKeepMode,  // an existing file keeps its mode; a new one gets 0600
  dfaShared,    // mode 0644: installation files, read by every user of the machine
};

// The text a data file holds for the XML: compressed and enciphered, or (enciphered false) the
// plain text with every line break as CR LF.
std::string EncodeDataFileText(std::string_view xml, bool enciphered);
// Writes the XML as GDebugXml says. The folder must exist. Raises EInOutError
// ("Cannot create file ...") when the file cannot be written; the old file is then unchanged.
void SaveDataFile(std::string_view xml, const std::string& path,
                  TDataFileAccess access = TDataFileAccess::dfaPrivate);
// Writes bytes as they are, with the same replacement and modes as SaveDataFile.
void WriteFileReplacing(const std::string& path, std::string_view bytes,
                        TDataFileAccess access = TDataFileAccess::dfaPrivate);

// Creates the folder and its missing parents, each new one with mode 0700. Existing folders are
// left as they are. False when the folder does not exist afterwards.
bool ForcePrivateDirectories(const std::string& folder);

// ---- Damaged files and names from outside -----------------------------------------------------

// Moves a file that cannot be read out of the way under a new name in the same folder
// ("connections.ini" becomes "connections.ini.unreadable-20240131-142501", with " (2)" and so on
// when that exists too) and returns the new path; "" when it could not be moved.
std::string KeepUnreadableFileAside(const std::string& path);

// A text from outside (a subdomain, a user name, a language id) made fit to be part of a file
// name: "/", "\", "%", control characters and the dots of ".." become %XX escapes, so that
// different texts give different names and no name leaves its folder. Plain names stay as they
// are.
std::string SafeFileNamePart(std::string_view text);

// ---- Building the installation's data folders ---------------------------------------------------

// Files of the program's own data folder (also under the developer switch): users.ini,
// languages.ini and the override files under locales/. Relative paths with "/".
bool IsProgramFolderDataFile(const std::string& relativePath);
// Files stored as data files (*.ini, *.ovr); every other file is copied as it is.
bool IsDataFileName(const std::string& relativePath);

enum class TDataLayout {
  dlNormal,       // everything in <program>/data/, data files compressed and enciphered
  dlDevelopment,  // plain: program files in <program>/data/, the rest in <program>/../Common/data/
};

// Writes the files under source (plain XML, as the repository holds them) for a program folder.
// Every data file must parse as XML; the first that does not raises its parse error with the
// file name. README files and packet.key are left out. Returns the files written.
std::vector<std::string> WriteInstallationData(const std::string& sourceFolder,
                                               const std::string& programFolder, TDataLayout layout);

// A fresh random packet key of letters and digits, for a build that has no key of its own.
std::string GenerateTestPacketKey();
