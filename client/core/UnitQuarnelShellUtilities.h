#pragma once
// The shared routines of the shell that need no window: packing XML into enciphered CDATA, text
// and file-name rules, spreadsheet column letters, user and company look-ups with their
// authorised editors, attachment links and file names, the export text, the profile wizard
// driven by the XSL catalogue, and opening an address with the desktop's default program.
// The routines that show a window (the shared wait form, the export dialog) are in
// client/shell/ui/UnitQuarnelShellUtilitiesUI.h. Messages are translated in the namespace
// "UnitQuarnelBrowserUtilities".

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

QUARNEL_DECLARE_ERROR(EShellOpenError, EQuarnelError)

inline constexpr const char* SErrorCannotEditCompany =
    "_CErrorCannotEditCompany|You are not authorized to view or edit this company.";
inline constexpr const char* SErrorNotAuthorized =
    "_CErrorNotAuthorized|You are not authorized to view or edit this user.";
inline constexpr const char* SSaveDialogTitleExport = "_CSaveDialogTitle|Export";
inline constexpr const char* SExportFilterXml =
    "_CExportFilter|XML Files (*.xml)|*.xml|All Files (*.*)|*.*";
inline constexpr const char* SExportFilterCsv =
    "_CExportFilter|CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";
// Opening addresses: only web pages, e-mail addresses and files this program wrote.
inline constexpr const char* SErrorAddressNotOpened =
    "_CErrorAddressNotOpened|The address \"%s\" is not opened: only web pages (http, https), "
    "e-mail addresses (mailto) and files this program wrote itself are opened with the "
    "desktop's programs.";
inline constexpr const char* SErrorOpenFailed =
    "_CErrorOpenFailed|\"%s\" could not be opened with the desktop's program: %s";
// Reasons of SErrorOpenFailed. %s: what the system said.
inline constexpr const char* SErrorNoDesktopOpener =
    "_CErrorNoDesktopOpener|the desktop's opener (xdg-open, of the package xdg-utils) could not be "
    "started (%s). The file was kept; open it from its folder.";
// %s: the opener's exit code.
inline constexpr const char* SErrorNoDesktopProgram =
    "_CErrorNoDesktopProgram|the desktop has no program for this kind of file (xdg-open ended with "
    "code %s). The file was kept; open it from its folder.";

// The namespace URI of the questionnaire vocabulary (prefix eq).
inline constexpr const char* QuarnelQuestionnaireNamespaceURI = "quarnel-questionnaire-1.0";

// ---- XML packing ----------------------------------------------------------------------------

// Compresses the text, enciphers it as 6-bit text (private instances) and appends the result to
// the element as a CDATA section.
void AppendPackedCData(const TXMLNode& element, const std::string& text);
// The reverse of AppendPackedCData for the node holding the packed text (the CDATA section or
// its element): the text is deciphered, expanded and parsed, the parsed element takes the node's
// place in its parent, and is returned.
TXMLNode UnpackNodeXml(const TXMLNode& node);
// When the attribute's value is not empty it is parsed as XML and appended to the element as a
// child (the attribute is removed when remove is set), and the child returned; nothing otherwise.
TXMLNode AppendXmlFromAttribute(const TXMLNode& element, const std::string& attributeName,
                                bool remove);

// ---- Text and file names --------------------------------------------------------------------

std::string TextBeforeSlash(std::string_view text);
std::string TextAfterSlash(std::string_view text);
// Spreadsheet column letters in bijective base 26: 1 A, 26 Z, 27 AA, 702 ZZ, 703 AAA; "" below 1.
std::string ColumnLetters(int n, bool upperCase = true);
// Every occurrence of pattern, ignoring case, becomes "<br />".
std::string ReplaceWithBr(std::string_view text, std::string_view pattern);
// Every "<br />", ignoring case, becomes replacement.
std::string ReplaceBr(std::string_view text, std::string_view replacement);
// A text longer than n characters becomes its first n - 3 characters and "...".
std::string EllipsizeText(std::string_view text, int n);
// " * / : < > ? \ | become "_"; control characters are removed, and every ".." too, so the result
// names a file in the folder it is put in. Nothing usable left gives "_".
std::string SanitizeFileName(std::string_view text);
// A name longer than 255 bytes keeps its extension and as much of the rest as fits, cut on a
// character boundary.
std::string LimitFileNameLength(std::string_view name);
// SanitizeFileName, then LimitFileNameLength.
std::string MakeSafeFileName(std::string_view name);
std::string SlashesToBackslashes(std::string_view text);
// The plain text of the HTML on one line: line breaks become blanks, doubled blanks collapse,
// trimmed.
std::string HtmlToSingleLine(std::string_view html);
// The trimmed text when its scheme (the part before the first ":", any case) is http, https,
// mailto, ftp, about, javascript or file; otherwise "http://" and the text as given. It only
// builds link texts; what may be opened is IsOpenableAddress's rule.
std::string EnsureUrlScheme(std::string_view text);
// A new random GUID as text without braces (upper-case hexadecimal).
std::string NewGuidString();
// "company (first last)".
std::string FormatUserDisplayName(const std::string& company, const std::string& firstName,
                                  const std::string& lastName);
// FormatUserDisplayName of the node's companyname, firstname and lastname.
std::string GetUserDisplayName(const TXMLNode& node);
// The attachment's href, or "linkbaseurl/attachmentid?fileid=..&internaleventid=..&userid=.."
// with the global session's user id (withUserId) or -1.
std::string GetAttachmentLinkUrl(const TXMLNode& attachment, bool withUserId);

// ---- Users and companies ----------------------------------------------------------------------

// The node's qn:user child; when it has none the user is asked of the service (by the node's
// userid), appended to the node and returned.
TXMLNode GetUserNode(const TXMLNode& node);
// The same for qn:company.
TXMLNode GetCompanyNode(const TXMLNode& node);
// The node's company after the company editor saved it (the element replaced by a copy of the
// saved one, which is returned); nothing when nothing was saved. Raises SErrorCannotEditCompany
// without the subdomain permission for the company's user type (501 sponsor, 502 bidder).
TXMLNode GetAuthorizedCompanyCopy(const TXMLNode& node);
// The same for the user with the user editor; the current user must also be able to grant the
// user's permissions, otherwise SErrorNotAuthorized.
TXMLNode GetAuthorizedUserCopy(const TXMLNode& node);

// ---- Export -----------------------------------------------------------------------------------

// What ExportXmlToFile writes: the node transformed by the style sheet at stylesheetPath (with
// the parameter GPermissionsXML when permissions is given), or the node's XML without a sheet.
std::string ExportXmlText(const TXMLNode& node, const std::string& stylesheetPath,
                          const TXMLNode& permissions);
// The save dialog's filter and default extension of an export kind (0 XML, 1 CSV).
std::string ExportFilter(int kind);
std::string ExportDefaultExt(int kind);

// ---- Questionnaire attachments ------------------------------------------------------------------

// A new eq:attachments document with a shallow copy of every attachment that the responses give
// to the questionnaire's selected questions, tables and table cells, file names made unique;
// its XML.
std::string CollectQuestionAttachments(const TXMLNode& questionnaireRoot,
                                       const std::vector<TXMLNode>& responses);
// Renames attachments (eq:attachment children of the document's root) whose file name occurs
// more than once, ignoring case: a.pdf three times becomes a_3.pdf, a_2.pdf, a.pdf. Its XML.
std::string MakeAttachmentFileNamesUnique(const TXMLNode& attachments);

// ---- Profiles -----------------------------------------------------------------------------------

TXMLNode RequestProfile(int profileId, const std::string& companyId, const std::string& userId);
// Converts the profile to a wizard document through the catalogue's style sheets, runs the
// profile wizard on it and converts the result back; true with the new profile text, false
// (profile unchanged) when the wizard was cancelled.
bool RunProfileWizard(std::string& profileXml);
// Called when a connection is edited and before the profile wizard runs; does nothing.
void ProfileConnectionHook();
// Whether the navigation tree must refresh profiles: never.
bool ProfilesNeedRefresh();

// ---- Opening with the desktop's programs ------------------------------------------------------

// Files this run wrote itself (saved exports, viewer files, temporary copies) may be opened.
// Paths are kept resolved. Thread-safe.
void RegisterClientWrittenFile(const std::string& path);
bool IsClientWrittenFile(const std::string& path);
void ForgetClientWrittenFiles();
// http, https and mailto addresses, and files this run wrote (a path or a file:// address).
bool IsOpenableAddress(const std::string& address);
// Opens the address with the desktop's default program (xdg-open with an argument vector).
// Raises SErrorAddressNotOpened for any other address and SErrorOpenFailed when the program
// cannot be started.
void ShellOpen(const std::string& address);
// Tests put their own launcher in place (an empty function puts xdg-open back). The launcher
// returns false with a reason when it cannot start.
using TShellOpenLauncher = std::function<bool(const std::string& address, std::string& error)>;
void SetShellOpenLauncher(TShellOpenLauncher launcher);
// The one way the program hands a target to the desktop (ShellOpen and the page exports use it):
// the tests' launcher, else xdg-open. False with the reason when the opener cannot be started.
// xdg-open that ends with a failure later (no program for that kind of file) is watched from the
// main loop, which then tells the user which file could not be opened.
bool LaunchDesktopProgram(const std::string& target, std::string& error);
