#pragma once
// The hub of the client's process-wide state: the folders of the installation and of the user,
// the developer switch, the XML document cache, the global server session, the translation
// manager, the definition documents of the installation (XSL catalogue, locale definitions,
// language list), the per-user settings and the user's language.
//
// main() makes one TQuarnelBrowserGlobals and calls Initialise before any window exists and
// Finalise (or lets the destructor do it) after the event loop. Nothing here runs from a static
// initialiser: the data-object classes are registered by Initialise, in a fixed order.
//
// Folders are kept with "/" and a trailing "/"; callers append relative paths to them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelSessionHelpers.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQuarnelServer;
class TQuarnelBrowserUserSettings;

QUARNEL_DECLARE_ERROR(EQuarnelInstallationError, EQuarnelError)

// The translation namespace of this unit's texts.
inline constexpr const char* QuarnelBrowserUtilitiesNamespace = "UnitQuarnelBrowserUtilities";

inline constexpr const char* SErrorLoadXslDefinitions =
    "_CError|Cannot load stylesheet definitions.  Please re-install the application.";
inline constexpr const char* SErrorLoadLocaleDefinitions =
    "_CError|Cannot load locale definitions.  Please re-install the application.";
inline constexpr const char* SErrorLoadLanguageDefinitions =
    "_CError|Cannot load language definitions.  Please re-install the application.";
inline constexpr const char* SErrorXslFormDefinition =
    "_CError|The data in the XSL file does not exist. Please re-install the application.";
inline constexpr const char* SErrorNoUserFolder =
    "_CErrorNoUserFolder|The folder for your own files cannot be found: neither XDG_DATA_HOME nor "
    "HOME names one.";
// Told to the user instead of dropping a file that cannot be read.
inline constexpr const char* SNoticeSettingsFileKeptAside =
    "_CNoticeSettingsFileKeptAside|Your settings file \"%s\" could not be read:\r\n\r\n%s\r\n\r\n"
    "It has been kept as \"%s\", and the program starts without the connections it held.";
inline constexpr const char* SNoticeSettingsFileNotMoved =
    "_CNoticeSettingsFileNotMoved|Your settings file \"%s\" could not be read:\r\n\r\n%s\r\n\r\n"
    "It could not be renamed either; the program starts without the connections it held, and "
    "saving your connections will replace the file.";
inline constexpr const char* SNoticeUsersFileUnreadable =
    "_CNoticeUsersFileUnreadable|The installation file \"%s\" could not be read:\r\n\r\n%s\r\n\r\n"
    "The program uses its built-in settings: the standard server and no local users.";
inline constexpr const char* SErrorUsersFileNotWritable =
    "_CErrorUsersFileNotWritable|The local users could not be saved in \"%s\":\r\n\r\n%s\r\n\r\n"
    "The installation folder is not writable for you.  You are logged in, but the choice of user "
    "is not remembered for the next start.  Ask your administrator to make the file writable.";

// The empty per-user settings document and the built-in global settings (users.ini).
inline constexpr const char* QuarnelEmptySettingsXml =
    "<qn:settings xmlns:qn=\"quarnel-node-2.2\"><qn:connections /><qn:options /></qn:settings>";
inline constexpr const char* QuarnelDefaultServer = "service.bidvane.example";
inline constexpr const char* QuarnelDefaultRelativePath = "/Quarnel/Bidvane Desktop/";
inline constexpr const char* QuarnelBuiltInGlobalSettingsXml =
    "<qnini:globalini xmlns:qnini=\"quarnel-globalini\" defaultserver=\"service.bidvane.example\" "
    "defaultsubdomain=\"\" cobrand=\"\"><qnini:applicationdata relativepath=\"/Quarnel/Bidvane "
    "Desktop/\" /><qnini:defaultuser username=\"\" /><qnini:users /></qnini:globalini>";

// ---- Process-wide state ---------------------------------------------------------------------------

// Folders (see the layout in data/README.md). GDebugXml is declared in UnitQuarnelDataFiles.h.
extern std::string GApplicationFolder;      // the folder of the running program file
extern std::string GCommonFolder;           // GApplicationFolder + "../Common/"
extern std::string GWebRootFolder;          // root + "webroot/"
extern std::string GDataFolder;             // root + "data/"
extern std::string GXslRootFolder;          // root + "xslroot/" + language + "/"
extern std::string GApplicationDataFolder;  // the user's data folder + users.ini's relative path
extern std::string GConnectionsFile;        // + "data/connections.ini" (or connections_debug.ini)

extern std::string GThemeName;       // "default": the key into the XSL catalogue
extern std::string GLocalUserName;   // the system user, then the chosen local user
extern std::string GVersion;         // the program's file version, set by the main window
extern std::string GSessionId;       // a GUID text without braces, made once per run
extern int GUserType;                // 4 until the main window sets it
extern int GPermissionUserType;      // 1 until the main window sets it (0 sponsor, 1 bidder)
extern bool GAdministratorView;
extern bool GWithinListedSubdomain;
extern double GBrowserVersion;       // the browser engine's major.minor

// The floating-point masking around page downloads: its lock, nesting count and the control word
// in force at start-up.
extern std::unique_ptr<TWriteCriticalSection> GFpuLock;
extern int GFpuMaskCount;
extern uint32_t GSavedFpuControlWord;
uint32_t CurrentFpuControlWord();

// Root elements of the definition documents.
extern TXMLNode GXslDefinitions;
extern TXMLNode GLocaleDefinitions;
extern TXMLNode GLanguageDefinitions;

extern std::unique_ptr<TQuarnelServer> GQuarnelServer;  // the global server session
// The global session; EQuarnelError "There is no server session." while there is none.
TQuarnelServer& GlobalSession();
extern std::unique_ptr<TQuarnelBrowserUserSettings> GUserSettings;

// From users.ini, by LoadGlobalSettings.
extern std::string GDefaultServer;
extern std::string GDefaultSubdomain;
extern std::string GCobrand;
// The per-user settings document (root qn:settings), by LoadGlobalSettings.
extern TXMLNode GSettingsDocument;

// ---- The user settings --------------------------------------------------------------------------

// The user's options: element qn:options (attributes sounds, defaultlanguage) of the per-user
// settings file.
class TQuarnelBrowserUserSettings {
public:
  int32_t Sounds() const { return FSounds; }
  void SetSounds(int32_t value) { FSounds = value; }
  const std::string& DefaultLanguage() const { return FDefaultLanguage; }
  void SetDefaultLanguage(std::string value) { FDefaultLanguage = std::move(value); }

  // The file as a data file when it exists, else the empty settings document. A file that cannot
  // be read is kept aside under a new name and the user is told (PostUserNotice).
  void LoadFromFile(const std::string& path);
  // sounds (0 when not a number) and defaultlanguage: a known language id, "en" for an unknown
  // one, the language of the user's locale when empty. A language list that cannot be read
  // raises EQuarnelInstallationError with the language re-install text.
  void LoadFromXml(const TXMLNode& root);
  void SaveToXml(const TXMLNode& root) const;
  // Reads the existing file (a missing or unreadable file raises), writes the options into it
  // and saves it back.
  void SaveToFile(const std::string& path) const;
  // qn:options of the root, appended when missing.
  static TXMLNode GetOptionsNode(const TXMLNode& root);

private:
  int32_t FSounds = 0;
  std::string FDefaultLanguage;
};

// ---- Notices for the user -----------------------------------------------------------------------

// A message for the user about something start-up or a file operation did on its own. Every
// notice also goes to the standard error stream. Without a handler (before any window exists)
// notices are kept until one is set.
using TUserNoticeHandler = std::function<void(const std::string& text)>;
void PostUserNotice(const std::string& text);
// Shows the kept notices through the handler at once; an empty handler keeps them again.
void SetUserNoticeHandler(TUserNoticeHandler handler);
// The kept notices, which are then forgotten.
std::vector<std::string> TakePendingUserNotices();

// ---- Installation data --------------------------------------------------------------------------

std::string TranslateUtilitiesText(const std::string& literal);

// The definition documents; failures raise EQuarnelInstallationError with the re-install text.
TXMLNode LoadXslDefinitions();
TXMLNode LoadLocaleDefinitions();
TXMLNode LoadLanguageDefinitions();
// "qnxsl:forms/qnxsl:form[@name=...]" of GXslDefinitions; raises the XSL-file text when missing.
TXMLNode GetXslFormDefinition(const std::string& formName);

std::string GetApplicationDataFolder();
std::string GetXslRootFolder();
std::string GetConnectionsFilePath();

// users.ini of the program folder: its root, or the built-in document when the file is missing
// (silently) or unreadable (the user is told once per run).
std::string GlobalSettingsFilePath();
TXMLNode LoadGlobalSettingsDocument();
// Writes users.ini back (the local login remembers its user). When the program folder is not
// writable the user is told so and false is returned; nothing else fails.
bool SaveGlobalSettingsDocument(const TXMLNode& root);

// Reads users.ini and the per-user settings document (see the .cpp for the steps). Shows the
// local login when the settings file does not exist yet.
void LoadGlobalSettings();
// The local login form through the shell's call-back; GLocalUserName becomes the chosen name.
bool ShowLocalLogin();
// The earlier layout's per-user file in the program folder, and its removal.
std::string LegacyConnectionsFilePath(const std::string& userName);
bool DeleteLegacyConnectionsFile(const std::string& userName);

// The service's subdomain information for the global session's subdomain, from the per-user
// cache when its revision is current; nothing without a connection.
TXMLNode GetSubdomainInfo();
std::string SubdomainInfoCachePath();
void SaveSubdomainInfoCache(const std::string& xml);

// "XMLHTTP" 0, "Legacy" 1, anything else 2; "Native" 1, anything else 0 ("SSL").
int TransportKindFromName(const std::string& name);
int EncryptionKindFromName(const std::string& name);

// Live objects of the program's own automation server: it registers none, so always 0.
int GetAutomationObjectCount();

// ---- The hub ------------------------------------------------------------------------------------

struct TQuarnelStartupOptions {
  // The program folder; empty: the folder of the running program file.
  std::string ApplicationFolder;
  // The RegisterXxxDataObjects functions of the modules, in link order; they run after the core's
  // own. A class registered twice keeps its first registration.
  std::vector<std::function<void()>> DataObjectRegistrations;
  // The shell's part of a language switch (cursor, forms, title); the hub adds the style-sheet
  // folder and the user setting.
  TLanguageSwitchCallbacks ShellLanguageCallbacks;
  // Shows the local login form; true with the chosen user name when the user logged in.
  std::function<bool(std::string& userName)> LocalLogin;
  // Called with the name of every step of start-up and shut-down as it runs.
  std::function<void(const std::string& step)> OnStep;
};

class TQuarnelBrowserGlobals {
public:
  TQuarnelBrowserGlobals() = default;
  ~TQuarnelBrowserGlobals();
  TQuarnelBrowserGlobals(const TQuarnelBrowserGlobals&) = delete;
  TQuarnelBrowserGlobals& operator=(const TQuarnelBrowserGlobals&) = delete;

  // Creates the global state. A second call, or a call while another hub is initialised, does
  // nothing. A failure (the re-install messages) raises; Finalise then frees what was made.
  void Initialise(int argc, const char* const* argv, TQuarnelStartupOptions options = {});
  // Frees the global state in its order, the translation manager last. Runs once.
  void Finalise();
  bool Initialised() const { return FInitialised; }

private:
  void Step(const std::string& name);

  bool FInitialised = false;
  bool FOwnsState = false;
  std::function<void(const std::string&)> FOnStep;
};
