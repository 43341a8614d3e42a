/*
 * Owns the program's shared globals and the hub that fills them at start and clears them at the
 * end. Initialise works in a fixed order because later steps read what earlier ones set: the debug
 * switch decides the folders, the folders decide which definitions and settings are read, and the
 * user settings decide the language. Unreadable settings files mostly lead to a default document
 * and a notice to the user, while unreadable definitions raise EQuarnelInstallationError. Notices
 * wait in a private state object until a handler is installed.
 */
#include "client/core/UnitQuarnelBrowserUtilities.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

#include <iostream>
#include <random>
#include <set>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "GLOBAL/UnitMSXMLCache.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQVSharedDataObjects.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/os/Folders.h"
#include "platform/os/SystemInfo.h"
#include "platform/os/Versions.h"
#include "platform/rtl/SysUtils.h"

std::string GApplicationFolder;
std::string GCommonFolder;
std::string GWebRootFolder;
std::string GDataFolder;
std::string GXslRootFolder;
std::string GApplicationDataFolder;
std::string GConnectionsFile;

std::string GThemeName;
std::string GLocalUserName;
std::string GVersion;
std::string GSessionId;
int GUserType = 4;
int GPermissionUserType = 1;
bool GAdministratorView = false;
bool GWithinListedSubdomain = false;
double GBrowserVersion = 0;

// Null until the last step of Initialise and again after Finalise; SetFpuExceptionMasking tests
// for that.
std::unique_ptr<TWriteCriticalSection> GFpuLock;
int GFpuMaskCount = 0;
// Holds the word to put back while GFpuMaskCount is above zero; each first-level entry overwrites
// it.
uint32_t GSavedFpuControlWord = 0;

TXMLNode GXslDefinitions;
TXMLNode GLocaleDefinitions;
TXMLNode GLanguageDefinitions;

std::unique_ptr<TQuarnelServer> GQuarnelServer;
std::unique_ptr<TQuarnelBrowserUserSettings> GUserSettings;

// The session lives from Initialise to Finalise. Don't keep the reference beyond that, because
// Finalise frees the object.
TQuarnelServer& GlobalSession() {
  if (!GQuarnelServer) throw EQuarnelError("There is no server session.");
  return *GQuarnelServer;
}

std::string GDefaultServer;
std::string GDefaultSubdomain;
std::string GCobrand;
TXMLNode GSettingsDocument;

namespace {

// State of this unit that is not part of the documented globals.
struct TUtilitiesState {
  // True while one hub is initialised; Initialise of a second hub then returns without doing
  // anything.
  bool HubActive = false;
  std::function<bool(std::string&)> LocalLogin;
  TUserNoticeHandler NoticeHandler;
  // Notices posted while no handler was set, in the order they came.
  std::vector<std::string> PendingNotices;
  // Paths already reported as unreadable, so that a file that is read many times gives one notice.
  std::set<std::string> UnreadableGlobalSettingsReported;
};

TUtilitiesState& State() {
  static TUtilitiesState state;
  return state;
}

// The core's own data-object classes, in link order; the modules' follow through the options.
void RegisterCoreDataObjects() {
  RegisterSharedDataObjects();
}

// GApplicationFolder is empty before the folders step of Initialise and after Finalise; the system
// is asked for the folder in that time.
std::string ProgramFolder() {
  if (!GApplicationFolder.empty()) return GApplicationFolder;
  return GetApplicationFolder();
}

// The root of the data and web folders: the sibling development folder under the switch.
std::string LayoutRoot() { return GDebugXml ? GCommonFolder : ProgramFolder(); }

std::string NewGUIDText() {
  std::random_device device;
  std::seed_seq seed{device(), device(), device(), device()};
  std::mt19937_64 engine(seed);
  uint64_t high = engine();
  uint64_t low = engine();
  // Sets the four version bits to 4, and the next line sets the two variant bits to binary 10. The
  // third group of the text therefore starts with 4 and the fourth with 8, 9, A or B, as in a
  // random GUID.
  high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
  low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  // Appends the lowest count hex digits of value, highest first and with leading zeros: put(0x4A,
  // 4) gives "004A".
  auto put = [&](uint64_t value, int count) {
    for (int shift = (count - 1) * 4; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  };
  put(high >> 32, 8);
  text += '-';
  put((high >> 16) & 0xFFFF, 4);
  text += '-';
  put(high & 0xFFFF, 4);
  text += '-';
  put(low >> 48, 4);
  text += '-';
  put(low & 0xFFFFFFFFFFFFull, 12);
  return text;
}


// A per-user settings file that exists: its root, or nothing after keeping an unreadable file
// aside and telling the user. Without a packet key the file is not at fault, so that error
// goes to the caller and the file stays where it is.
TXMLNode LoadSettingsFileOrKeepAside(const std::string& path) {
  if (!GDebugXml && !PacketKeyIsSet()) return LoadDataFile(path);
  try {
    return LoadDataFile(path);
  } catch (const EQuarnelError& e) {
    const std::string fileName = NormalizePath(path);
    // An empty result means that the file could not be moved, and the notice then says so;
    // otherwise the notice also gives the new name.
    const std::string aside = KeepUnreadableFileAside(fileName);
    if (aside.empty())
      PostUserNotice(Format(TranslateUtilitiesText(SNoticeSettingsFileNotMoved), {fileName, e.Message()}));
    else
      PostUserNotice(Format(TranslateUtilitiesText(SNoticeSettingsFileKeptAside), {fileName, e.Message(), aside}));
    // An empty node instead of an exception lets LoadFromFile and LoadGlobalSettings go on with
    // the empty settings document.
    return {};
  }
}

TXMLNode EmptySettingsDocument() { return LoadDataXml(QuarnelEmptySettingsXml); }

}  // namespace

uint32_t CurrentFpuControlWord() {
#if defined(__x86_64__) || defined(__i386__)
  fpu_control_t word = 0;
  _FPU_GETCW(word);
  return static_cast<uint32_t>(word);
#else
  return 0;
#endif
}

// ---- Notices ---------------------------------------------------------------------------------------

void PostUserNotice(const std::string& text) {
  // The text goes to standard error in either case, so it can be seen even when no window ever
  // takes the queue.
  std::cerr << text << std::endl;
  TUtilitiesState& state = State();
  if (state.NoticeHandler)
    state.NoticeHandler(text);
  else
    state.PendingNotices.push_back(text);
}

void SetUserNoticeHandler(TUserNoticeHandler handler) {
  TUtilitiesState& state = State();
  state.NoticeHandler = std::move(handler);
  // An empty handler removes the current one. Later notices then queue up again, and those already
  // waiting stay.
  if (!state.NoticeHandler) return;
  // The queue is emptied before the handler runs. A notice that the handler itself posts goes
  // straight to the handler and does not change the list being walked.
  std::vector<std::string> pending = std::move(state.PendingNotices);
  state.PendingNotices.clear();
  for (const std::string& text : pending) state.NoticeHandler(text);
}

std::vector<std::string> TakePendingUserNotices() {
  std::vector<std::string> pending = std::move(State().PendingNotices);
  State().PendingNotices.clear();
  return pending;
}

// ---- The user settings -------------------------------------------------------------------------

TXMLNode TQuarnelBrowserUserSettings::GetOptionsNode(const TXMLNode& root) {
  TXMLNode options = SelectNode(root, "qn:options");
  // Creating the element on demand lets SaveToXml write into a document that has no options yet.
  if (!options) options = AppendElement(root, "qn:options");
  return options;
}

void TQuarnelBrowserUserSettings::LoadFromFile(const std::string& path) {
  TXMLNode root;
  if (FileExists(NormalizePath(path))) root = LoadSettingsFileOrKeepAside(path);
  // A missing file and one that was kept aside both end here, so LoadFromXml gets a real root and
  // fills in the defaults.
  if (!root) root = EmptySettingsDocument();
  LoadFromXml(root);
}

void TQuarnelBrowserUserSettings::LoadFromXml(const TXMLNode& root) {
  const TXMLNode options = SelectNode(root, "qn:options");
  // A value that is missing or not a number gives 0.
  FSounds = StrToIntDef(GetAttribute(options, "sounds"), 0);
  const std::string language = GetAttribute(options, "defaultlanguage");
  TQuarnelTranslationManager* manager = TranslationManager();
  // Without a translation manager there is no language list to check against, so the stored code
  // is taken as it stands, or "en" when there is none.
  if (!manager) {
    FDefaultLanguage = language.empty() ? "en" : language;
    return;
  }
  // Both read the language list; without it the installation is incomplete.
  try {
    FDefaultLanguage = language.empty() ? manager->GetDefaultLanguage() : manager->FindLanguage(language);
  } catch (const EQuarnelError&) {
    throw EQuarnelInstallationError(TranslateUtilitiesText(SErrorLoadLanguageDefinitions));
  }
}

void TQuarnelBrowserUserSettings::SaveToXml(const TXMLNode& root) const {
  const TXMLNode options = GetOptionsNode(root);
  SetAttribute(options, "sounds", IntToStr(FSounds));
  SetAttribute(options, "defaultlanguage", FDefaultLanguage);
}

void TQuarnelBrowserUserSettings::SaveToFile(const std::string& path) const {
  // The file is read again and only the two option attributes change, so the connections stored in
  // the same file are kept.
  const TXMLNode root = LoadDataFile(path);
  SaveToXml(root);
  SaveDataFile(root.Xml(), path);
}

// ---- Installation data -------------------------------------------------------------------------

std::string TranslateUtilitiesText(const std::string& literal) {
  return Translate(QuarnelBrowserUtilitiesNamespace, literal);
}

namespace {

// Turns a data file that cannot be read into the error type for a broken installation, with a text
// that names the kind of definitions.
TXMLNode LoadDefinitions(const std::string& path, const char* message) {
  try {
    return LoadDataFile(path);
  } catch (const EQuarnelError&) {
    throw EQuarnelInstallationError(TranslateUtilitiesText(message));
  }
}

}  // namespace

TXMLNode LoadXslDefinitions() { return LoadDefinitions(GDataFolder + "xsl.ini", SErrorLoadXslDefinitions); }

TXMLNode LoadLocaleDefinitions() {
  return LoadDefinitions(GDataFolder + "locale.ini", SErrorLoadLocaleDefinitions);
}

TXMLNode LoadLanguageDefinitions() {
  // Taken from the program folder and not from GDataFolder, which lies under the common folder
  // when the debug switch is on.
  return LoadDefinitions(ProgramFolder() + "data/languages.ini", SErrorLoadLanguageDefinitions);
}

TXMLNode GetXslFormDefinition(const std::string& formName) {
  TXMLNode form;
  // The definitions are empty before Initialise loads them and after Finalise, which ends in the
  // same error as an unknown form. The name goes into the XPath text as it is, so it must not
  // contain a double quote.
  if (GXslDefinitions)
    form = SelectNode(GXslDefinitions, Format("qnxsl:forms/qnxsl:form[@name=\"%s\"]", {formName}));
  if (!form) throw EQuarnelInstallationError(TranslateUtilitiesText(SErrorXslFormDefinition));
  return form;
}

std::string GetApplicationDataFolder() {
  const TXMLNode settings = LoadGlobalSettingsDocument();
  std::string relativePath = GetAttribute(SelectNode(settings, "qnini:applicationdata"), "relativepath");
  if (relativePath.empty()) relativePath = QuarnelDefaultRelativePath;
  const std::string userFolder = GetSpecialFolder(TSpecialFolder::sfAppData);
  if (userFolder.empty()) throw EInOutError(TranslateUtilitiesText(SErrorNoUserFolder));
  const std::string base = AddTrailingBackslash(NormalizePath(userFolder));
  // Both sides are compared normalised and with their trailing separator: "/home/u/data/" is then
  // no prefix of "/home/u/data2/x/", which it would be without the separator. A result equal to
  // the user's folder itself is replaced by the default as well.
  std::string folder = AddTrailingBackslash(NormalizePath(base + relativePath));
  // The installation's relative path stays inside the user's folder.
  if (folder.rfind(base, 0) != 0 || folder == base)
    folder = AddTrailingBackslash(NormalizePath(base + QuarnelDefaultRelativePath));
  return folder;
}

// The result depends on GCurrentLanguage, so the LanguageChanged callback set in Initialise
// computes it again after a switch.
std::string GetXslRootFolder() {
  return AddTrailingBackslash(NormalizePath(LayoutRoot() + "xslroot/" + SafeFileNamePart(GCurrentLanguage) + "/"));
}

// Needs GApplicationDataFolder to be set. Debug and normal runs use separate files in the same
// folder.
std::string GetConnectionsFilePath() {
  return NormalizePath(GApplicationDataFolder +
                       (GDebugXml ? "data/connections_debug.ini" : "data/connections.ini"));
}

std::string GlobalSettingsFilePath() { return ProgramFolder() + "data/users.ini"; }

TXMLNode LoadGlobalSettingsDocument() {
  const std::string path = GlobalSettingsFilePath();
  // A missing file is normal and gives the built-in settings without a word; an unreadable one
  // gives the same settings with a notice.
  if (!FileExists(path)) return LoadDataXml(QuarnelBuiltInGlobalSettingsXml);
  try {
    return LoadDataFile(path);
  } catch (const EQuarnelError& e) {
    // The second member of the result is true only when the path was not in the set before, so
    // later calls stay quiet. Finalise empties the set, and the next start reports again.
    if (State().UnreadableGlobalSettingsReported.insert(path).second)
      PostUserNotice(Format(TranslateUtilitiesText(SNoticeUsersFileUnreadable), {path, e.Message()}));
    return LoadDataXml(QuarnelBuiltInGlobalSettingsXml);
  }
}

bool SaveGlobalSettingsDocument(const TXMLNode& root) {
  const std::string path = GlobalSettingsFilePath();
  try {
    SaveDataFile(root.Xml(), path, TDataFileAccess::dfaKeepMode);
    return true;
  } catch (const EInOutError& e) {
    PostUserNotice(Format(TranslateUtilitiesText(SErrorUsersFileNotWritable), {path, e.Message()}));
    return false;
  }
}

// False when no login was supplied or the login reported failure. GLocalUserName changes only on
// success, and LoadGlobalSettings then uses it to find the legacy file.
bool ShowLocalLogin() {
  const auto& login = State().LocalLogin;
  if (!login) return false;
  std::string userName;
  if (!login(userName)) return false;
  GLocalUserName = userName;
  return true;
}

std::string LegacyConnectionsFilePath(const std::string& userName) {
  return ProgramFolder() + "data/connections_" + SafeFileNamePart(userName) + ".ini";
}

bool DeleteLegacyConnectionsFile(const std::string& userName) {
  const std::string path = LegacyConnectionsFilePath(userName);
  // False covers both a file that does not exist and one that could not be deleted.
  return FileExists(path) && DeleteFile(path);
}

// Reads the installation's settings into globals and then the user's file into GSettingsDocument,
// first taking over a legacy file if there is one. GConnectionsFile must be set, so call it after
// Initialise.
void LoadGlobalSettings() {
  const TXMLNode globalSettings = LoadGlobalSettingsDocument();
  GDefaultServer = GetAttribute(globalSettings, "defaultserver");
  GDefaultSubdomain = GetAttribute(globalSettings, "defaultsubdomain");
  GCobrand = GetAttribute(globalSettings, "cobrand");
  // Initialise creates the session before this value has been read, so the session is told here.
  if (GQuarnelServer) GQuarnelServer->SetCobrand(GCobrand);

  const std::string path = GConnectionsFile;
  TXMLNode settings;
  try {
    bool migrated = false;
    // The file is tested first, so the login appears only while there is no current connections
    // file.
    if (!FileExists(path) && ShowLocalLogin()) {
      const std::string legacy = LegacyConnectionsFilePath(GLocalUserName);
      if (FileExists(legacy)) {
        ForcePrivateDirectories(ExtractFilePath(path));
        // The content is copied and the legacy file stays; DeleteLegacyConnectionsFile removes it
        // separately.
        WriteFileReplacing(path, ReadDataFile(legacy, false));
        migrated = true;
      }
    }
    if (FileExists(path)) settings = LoadSettingsFileOrKeepAside(path);
    // migrated is true only in the run that made the copy, so a savepassword value the user
    // changes later is not overwritten at the next start.
    if (settings && migrated) {
      for (const TXMLNode& connection : settings.SelectNodes("qn:connections/qn:connection"))
        SetAttribute(connection, "savepassword", "1");
      SaveDataFile(settings.Xml(), path);
    }
  } catch (const std::exception&) {
    // An error in the login, the copying or the reading ends in empty settings and does not reach
    // the caller.
    settings.Clear();
  }
  GSettingsDocument = settings ? settings : EmptySettingsDocument();
}

std::string SubdomainInfoCachePath() {
  const std::string subdomain = GQuarnelServer ? GQuarnelServer->Subdomain() : std::string();
  // The subdomain is part of the name, so each one has its own cache.
  return GApplicationDataFolder + "data/subdomain_" + SafeFileNamePart(subdomain) + ".ini";
}

TXMLNode GetSubdomainInfo() {
  // Without a session or a named connection the result is empty and no request is sent.
  if (!GQuarnelServer || GQuarnelServer->ConnectionName().empty()) return {};
  const std::string path = SubdomainInfoCachePath();
  TXMLNode info;
  if (FileExists(path)) {
    // A damaged cache is only a cache: it is fetched again.
    try {
      info = LoadDataFile(path);
    } catch (const EQuarnelError&) {
      info.Clear();
    }
  }
  if (info) {
    // Asks only for the revision, which is a small request. A current cache costs this one
    // request, a stale one costs two, and a missing or damaged one costs just the full request
    // below.
    const TXMLNode answer = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest("<qn:getsubdomaininforevision xmlns:qn=\"quarnel-node-2.2\" />"));
    // Revisions are compared as texts, so any difference discards the cache, not only a higher
    // number.
    if (GetAttribute(answer, "subdomaininforevision") != GetAttribute(info, "subdomaininforevision"))
      info.Clear();
  }
  if (!info) {
    info = GQuarnelServer->ParseReply(
        GQuarnelServer->SendRequest("<qn:subdomaininfo xmlns:qn=\"quarnel-node-2.2\" />"));
    // An empty reply is returned but not stored, so it does not replace an existing cache file.
    if (info) SaveSubdomainInfoCache(info.Xml());
  }
  return info;
}

void SaveSubdomainInfoCache(const std::string& xml) {
  const std::string path = SubdomainInfoCachePath();
  ForcePrivateDirectories(ExtractFilePath(path));
  SaveDataFile(xml, path);
}

// Names are matched in their exact case: "xmlhttp" gives 2, like an empty or unknown name.
int TransportKindFromName(const std::string& name) {
  if (name == "XMLHTTP") return 0;
  if (name == "Legacy") return 1;
  return 2;
}

int EncryptionKindFromName(const std::string& name) { return name == "Native" ? 1 : 0; }

int GetAutomationObjectCount() { return 0; }

// ---- The hub -----------------------------------------------------------------------------------

TQuarnelBrowserGlobals::~TQuarnelBrowserGlobals() {
  // An exception that leaves a destructor ends the program, so an error from Finalise, for example
  // out of the step callback, is dropped here.
  try {
    Finalise();
  } catch (...) {
  }
}

void TQuarnelBrowserGlobals::Step(const std::string& name) {
  // Runs before the work it names, so the last name reported shows where a start broke off.
  if (FOnStep) FOnStep(name);
}

void TQuarnelBrowserGlobals::Initialise(int argc, const char* const* argv, TQuarnelStartupOptions options) {
  TUtilitiesState& state = State();
  if (FInitialised || state.HubActive) return;
  state.HubActive = true;
  // Set before the work begins, so that Finalise also cleans up after a start that threw half-way.
  FInitialised = true;
  FOnStep = std::move(options.OnStep);
  state.LocalLogin = std::move(options.LocalLogin);
  const std::string programFolder =
      AddTrailingBackslash(NormalizePath(options.ApplicationFolder.empty() ? GetApplicationFolder()
                                                                           : options.ApplicationFolder));

  // What the units before this one set up.
  Step("register data objects");
  RegisterCoreDataObjects();
  for (const auto& registration : options.DataObjectRegistrations)
    if (registration) registration();
  Step("packet key");
  // Uses the local programFolder because GApplicationFolder is not set until the folders step. A
  // key that was set earlier is kept.
  if (!PacketKeyIsSet()) LoadPacketKey(programFolder);
  Step("provisional translation manager");
  if (GCurrentLanguage.empty()) GCurrentLanguage = "en";
  // Gives the steps before the real manager something to translate with, such as the error that
  // GetApplicationDataFolder may raise. A language that was already set is kept.
  InitializeTranslation();

  // 1. This platform has no COM apartments to enter.
  Step("COM");
  // 2.
  Step("developer switch");
  // Only the first argument counts, in any mix of upper and lower case. It must be known before
  // the folders step, because LayoutRoot and GetConnectionsFilePath depend on it.
  GDebugXml = argc > 1 && argv != nullptr && argv[1] != nullptr && LowerCase(argv[1]) == "/debugxml";
  // 3.
  Step("XML document cache");
  GMSXMLCache = std::make_unique<TMSXMLCache>(true, true);
  // 4. The session id does not exist yet, so the global session's session XML carries an empty one.
  Step("global server session");
  GQuarnelServer = std::make_unique<TQuarnelServer>(GSessionId);
  // 5.
  Step("names");
  GLocalUserName = GetLoggedOnUserName();
  GThemeName = "default";
  GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
  // 6.
  Step("folders");
  // Comes first because GetApplicationDataFolder reads the global settings below this folder.
  // GCommonFolder in turn must be set before the three folders after it, which go through
  // LayoutRoot.
  GApplicationFolder = programFolder;
  GApplicationDataFolder = GetApplicationDataFolder();
  GCommonFolder = GApplicationFolder + "../Common/";
  GXslRootFolder = GetXslRootFolder();
  GWebRootFolder = AddTrailingBackslash(NormalizePath(LayoutRoot() + "webroot/"));
  GDataFolder = AddTrailingBackslash(NormalizePath(LayoutRoot() + "data/"));
  // 7.
  Step("translation manager");
  SetTranslationManager(std::make_unique<TQuarnelTranslationManager>(GApplicationFolder, !GDebugXml));
  TLanguageSwitchCallbacks callbacks = std::move(options.ShellLanguageCallbacks);
  // The lambda takes the shell's callback over before the member is overwritten. The XSL folder is
  // updated first, so the shell already sees the folder of the new language when it is called.
  callbacks.LanguageChanged = [shell = std::move(callbacks.LanguageChanged)](const std::string& language) {
    GXslRootFolder = GetXslRootFolder();
    if (shell) shell(language);
  };
  callbacks.StoreUserLanguage = [shell = std::move(callbacks.StoreUserLanguage)](const std::string& language,
                                                                                   bool save) {
    // Null until the user settings step and after Finalise frees them; a language switch at such a
    // time only reaches the shell.
    if (GUserSettings) {
      GUserSettings->SetDefaultLanguage(language);
      // Without save the new language holds for this run only, as far as this file is concerned.
      if (save) GUserSettings->SaveToFile(GConnectionsFile);
    }
    if (shell) shell(language, save);
  };
  SetLanguageSwitchCallbacks(std::move(callbacks));
  // 8.
  Step("definitions");
  GXslDefinitions = LoadXslDefinitions();
  GLocaleDefinitions = LoadLocaleDefinitions();
  // 9.
  Step("settings file path");
  GConnectionsFile = GetConnectionsFilePath();
  // 10.
  Step("user settings");
  GUserSettings = std::make_unique<TQuarnelBrowserUserSettings>();
  // Needs the path from step 9 and the translation manager from step 7, which checks the stored
  // language or supplies the default one.
  GUserSettings->LoadFromFile(GConnectionsFile);
  // 11.
  Step("language");
  GLanguageDefinitions = LoadLanguageDefinitions();
  // Must follow the loading of the user settings, which hold the language to start with.
  InitLanguage(GUserSettings->DefaultLanguage());
  // 12.
  Step("private cipher instances");
  SetUsePrivateCipherInstances(true);
  // 13.
  Step("session id");
  GSessionId = NewGUIDText();
  // 14.
  Step("user types");
  GUserType = 4;
  GPermissionUserType = 1;
  RequestsInProgress = 0;
  // 15.
  Step("browser version");
  GBrowserVersion = GetIEMajorVersion();
  // 16.
  Step("floating-point lock");
  GFpuLock = std::make_unique<TWriteCriticalSection>();
  GFpuMaskCount = 0;
  GSavedFpuControlWord = CurrentFpuControlWord();
}

void TQuarnelBrowserGlobals::Finalise() {
  if (!FInitialised) return;
  // Cleared first, so a second call, such as the destructor's after an explicit one, does nothing.
  FInitialised = false;
  Step("free user settings");
  GUserSettings.reset();
  Step("free global server session");
  GQuarnelServer.reset();
  Step("free XML document cache");
  GMSXMLCache.reset();
  Step("release definitions");
  GXslDefinitions.Clear();
  GLocaleDefinitions.Clear();
  GLanguageDefinitions.Clear();
  GSettingsDocument.Clear();
  Step("COM");
  Step("free floating-point lock");
  GFpuLock.reset();
  GFpuMaskCount = 0;
  Step("clear globals");
  // A later Initialise in the same process relies on these being empty: it builds its session from
  // GSessionId before it makes a new id, and ProgramFolder would return the old folder until the
  // folders step.
  for (std::string* text : {&GApplicationFolder, &GCommonFolder, &GWebRootFolder, &GDataFolder,
                            &GXslRootFolder, &GApplicationDataFolder, &GConnectionsFile, &GThemeName,
                            &GLocalUserName, &GVersion, &GSessionId, &GDefaultServer,
                            &GDefaultSubdomain, &GCobrand, &GQVDataObjectXMLNamespaces})
    text->clear();
  GDebugXml = false;
  GUserType = 4;
  GPermissionUserType = 1;
  GAdministratorView = false;
  GWithinListedSubdomain = false;
  GBrowserVersion = 0;
  SetUsePrivateCipherInstances(false);
  // The callbacks hold functions of the shell; dropping them keeps a later language switch from
  // calling into it.
  SetLanguageSwitchCallbacks({});

  // The translation unit finalises after this one.
  Step("free translation manager");
  FinalizeTranslation();

  TUtilitiesState& state = State();
  state.LocalLogin = nullptr;
  state.UnreadableGlobalSettingsReported.clear();
  // Reset only after everything is released, so no other hub can start in between. The notice
  // handler and the waiting notices are left alone and outlive the hub.
  state.HubActive = false;
  // Dropped last because the steps above still report through it.
  FOnStep = nullptr;
}
