// The data-file chain as a file on disk meets it: ReadDataFile (decipher, expand), the XML
// load, and the readers of what it yields: the global settings (users.ini: the default server
// and the per-user folder, which must stay inside the user's folder), the connections file
// (every connection's values, and a session loading it) and the user's options.
//
// Input: one flag byte, then the file. Bit 0: the rest is plain XML that the harness stores as
// the program stores a data file (compressed and enciphered), so that the readers behind the
// decipherer get inputs worth reading; otherwise the rest is the file's bytes as they stand.
// Seeds: fuzz/datafiles/seeds (the installation's data files and connection elements).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelConnections.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "fuzz/FuzzSupport.h"
#include "platform/os/Folders.h"
#include "tests/client/core/QuarnelServerTestSupport.h"

namespace {

std::string GProgramFolder;
std::string GUserFolder;

void ReadConnections(const TXMLNode& root) {
  TQuarnelBrowserUserSettings options;
  options.LoadFromXml(root);
  int count = 0;
  for (const TXMLNode& connection : ConnectionElements(root)) {
    if (++count > 16) break;
    (void)ConnectionServerLocation(connection);
    const int transport = ConnectionTransportKind(connection);
    FuzzRequire(transport >= 0 && transport <= 2, "transport kind");
    const int encryption = ConnectionEncryptionKind(connection);
    FuzzRequire(encryption == 0 || encryption == 1, "encryption kind");
    (void)ConnectionProxyPort(connection);
    (void)ConnectionProxySafe(connection);
    (void)ConnectionCanSavePasswords(connection);
    (void)ConnectionSavesPassword(connection);
    (void)FindConnectionByName(root, GetAttribute(connection, "name"));
    // A session loading the connection asks the service only through the scripted transport.
    TQuarnelServer session("fuzz-session");
    session.SetTransportKind(0);
    session.SetTransport(std::make_unique<quarnel_server_test::TFakeTransport>());
    try {
      session.LoadConnection(connection);
    } catch (const EQuarnelError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPacketKey(quarnel_server_test::TestPacketKey);
  GProgramFolder = FuzzScratchFolder() + "program/";
  GUserFolder = FuzzScratchFolder() + "user";
  ForcePrivateDirectories(GProgramFolder + "data");
  ForcePrivateDirectories(GUserFolder);
  setenv("XDG_DATA_HOME", GUserFolder.c_str(), 1);
  GApplicationFolder = GProgramFolder;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string file;
  if (data[0] & 1) {
    try {
      file = EncodeDataFileText(rest, true);
    } catch (const EQuarnelError&) {
      return 0;
    }
  } else {
    file = rest;
  }
  const std::string path = GlobalSettingsFilePath();
  FuzzWriteFile(path, file);

  TXMLNode root;
  try {
    (void)ReadDataFile(path, true);
    root = LoadDataFile(path);
  } catch (const EQuarnelError&) {
  }
  if (root) {
    try {
      ReadConnections(root);
    } catch (const EQuarnelError&) {
    }
  }
  // users.ini as start-up reads it: an unreadable file gives the built-in settings.
  const TXMLNode settings = LoadGlobalSettingsDocument();
  FuzzRequire(static_cast<bool>(settings), "global settings");
  (void)GetAttribute(settings, "defaultserver");
  try {
    const std::string folder = GetApplicationDataFolder();
    const std::string base = AddTrailingBackslash(NormalizePath(GUserFolder));
    FuzzRequire(folder.rfind(base, 0) == 0 && folder != base, "the per-user folder stays inside the user's folder");
  } catch (const EQuarnelError&) {
  }
  TakePendingUserNotices();
  return 0;
}
