#pragma once
// The upgrade offer: when the service says this version must be replaced (an error answer of
// type "upgrade") or the user's check for updates finds a newer one, the user is asked, the
// installer is downloaded and handed to the update launcher updrift, and the client closes so
// that the launcher can install it and start the client again.
//
// The launcher gets an argument vector (never a shell command line): the package path, then the
// client's own path. It waits for the client's named mutex to go, renames the package to
// update.exe, runs it with /SILENT, deletes it and starts the client.
//
// Only an installer from an https address (the certificate is always verified) that is a
// program this platform can run is handed over; otherwise the user is told why the update
// cannot be installed and the client goes on. The package and the launcher copy live in a
// private folder of the user that outlives the run (the run's temporary folder is removed when
// the client ends, while the launcher still needs them). The client closes only once the
// launcher has really started.

#include <functional>
#include <string>

class TQuarnelServer;

inline constexpr const char* SMessageRequiredUpgrade =
    "_CMessageRequiredUpgrade|This server requires an updated version of the software.  Would you "
    "like to install the update now?";
inline constexpr const char* SMessageOptionalUpgrade =
    "_CMessageOptionalUpgrade|An updated version of the software is available.  Would you like to "
    "install the update now?";
inline constexpr const char* SMessageDownloadingCaption = "_CMessageDownloadingCaption|Please Wait";
inline constexpr const char* SMessageDownloadingText =
    "_CMessageDownloadingText|Downloading the update... Please wait...";
inline constexpr const char* SErrorUpgradeNotSecure =
    "_CErrorUpgradeNotSecure|The update cannot be installed: it is offered at \"%s\", which is not a "
    "secure (https) address.";
inline constexpr const char* SErrorUpgradeNotProgram =
    "_CErrorUpgradeNotProgram|The update cannot be installed: the file downloaded from \"%s\" is not "
    "a program that can run on this computer.";
inline constexpr const char* SErrorUpgradeFolder =
    "_CErrorUpgradeFolder|The update cannot be installed: the folder \"%s\" cannot be used for it.";
inline constexpr const char* SErrorUpgradeLauncher =
    "_CErrorUpgradeLauncher|The update cannot be installed: the update launcher \"%s\" could not be "
    "started.\r\n\r\n%s";

// The wait form translates its texts in its own class's namespace.
inline constexpr const char* WaitFormTextNamespace = "TFormWait";

inline constexpr const char* UpdatePackageFileName = "update.dat";
// The launcher as installed beside the program, and its copy that runs.
inline constexpr const char* UpdaterSourceFileName = "updrift.update";
inline constexpr const char* UpdaterFileName = "updrift";

// True when the file is a program this platform can start: an ELF executable of this machine's
// class, byte order and architecture, or a script whose "#!" line names an executable
// interpreter by its absolute path.
bool IsRunnableProgram(const std::string& path);

class TQuarnelUpgrade {
public:
  // The session's UI asks and shows; its transport downloads.
  explicit TQuarnelUpgrade(TQuarnelServer& server);

  // Offers the update at href (required: the service refuses this version). True only when the
  // user accepted and the launcher runs, in which case the main window is being closed; false
  // when the user declined or the update cannot be installed (the user has been told why).
  // A failed download raises the transport's message; nothing is started.
  bool OfferUpgrade(const std::string& href, bool required);

  // Copies the installed launcher into the update folder, replacing an old copy, and gives it
  // its run permission; returns the copy's path. Raises when it cannot.
  std::string PrepareUpdater();

  // The private folder for the package and the launcher copy, with a trailing "/". Default: the
  // user's data folder + "/Quarnel/Bidvane Desktop/updates/".
  const std::string& UpdateFolder() const { return FUpdateFolder; }
  void SetUpdateFolder(std::string folder);
  // Default: the program's folder + "updrift.update".
  const std::string& UpdaterSource() const { return FUpdaterSource; }
  void SetUpdaterSource(std::string path) { FUpdaterSource = std::move(path); }
  // The program the launcher starts afterwards. Default: the running program.
  const std::string& ClientPath() const { return FClientPath; }
  void SetClientPath(std::string path) { FClientPath = std::move(path); }
  // Closes the main window, which ends the program through its normal close path.
  void SetOnCloseMainWindow(std::function<void()> handler) { FOnCloseMainWindow = std::move(handler); }

private:
  // Makes the update folder (mode 0700, ours, not a link); false when it cannot be used.
  bool PrepareUpdateFolder();
  void Refuse(const std::string& message);

  TQuarnelServer& FServer;
  std::string FUpdateFolder;
  std::string FUpdaterSource;
  std::string FClientPath;
  std::function<void()> FOnCloseMainWindow;
};
