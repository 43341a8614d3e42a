// The stand-in service as a program, for the local run and for tests that start it outside
// their own process. The first line on stdout names the address it listens on.

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "client/core/UnitQuarnelCipher.h"
#include "platform/os/Folders.h"
#include "tools/localservice/LocalService.h"

namespace {

const char Usage[] =
    "usage: localservice [--http | --https --cert FILE --key FILE] [--port N] [--data FOLDER]\n"
    "                    [--uploads FOLDER] [--packet-key-file FILE] [--max-get N]\n"
    "                    [--no-password-check] [--state FILE] [--max-body N]\n"
    "                    [--mailbox FOLDER] [--fault NAME[:VALUE]]...\n"
    "The store of objects, logins, locks and files is kept in the --state file (made and seeded\n"
    "from the data folder when it is new), or in memory without one.\n"
    "With --mailbox, each message sent is also delivered there as a file of its own.\n"
    "Each --fault is met by one of the first requests, in order: delay:MS, drop, malformed, 500,\n"
    "empty, deep[:DEPTH], hugetext[:BYTES], many[:BYTES], wrong, trickle[:MS a byte], cut.\n"
    "POST /_control/fault with \"NAME VALUE\" queues one for the next request while it runs.\n"
    "The packet key comes from --packet-key-file, the environment variable QUARNEL_PACKET_KEY\n"
    "or packet.key in the data folder, in this order.\n";

// Keeps just the first line, so "abc\r\nnote" gives "abc". Bytes past the first 512 are not read.
// False means the file could not be opened; an empty file still returns true, with an empty key.
bool ReadKeyFile(const std::string& path, std::string& key) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  char buffer[512];
  const size_t n = std::fread(buffer, 1, sizeof buffer, file);
  std::fclose(file);
  key.assign(buffer, n);
  const size_t end = key.find_first_of("\r\n");
  if (end != std::string::npos) key.resize(end);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TLocalServiceOptions options;
  std::string keyFile;
  std::vector<std::pair<TLocalServiceFault, int>> faults;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read the value as an
    // option. The next argument is taken as it is, even when it begins with dashes.
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n%s", argument.c_str(), Usage);
        std::exit(2);
      }
      return argv[++i];
    };
    if (argument == "--http") options.Https = false;
    else if (argument == "--https") options.Https = true;
    else if (argument == "--cert") options.CertFile = value();
    else if (argument == "--key") options.KeyFile = value();
    else if (argument == "--port") options.Port = std::atoi(value().c_str());
    else if (argument == "--data") options.DataFolder = value();
    else if (argument == "--uploads") options.UploadFolder = value();
    else if (argument == "--packet-key-file") keyFile = value();
    else if (argument == "--max-get") options.MaxGetTargetLength = std::strtoul(value().c_str(), nullptr, 10);
    else if (argument == "--no-password-check") options.CheckPasswords = false;
    else if (argument == "--state") options.StateFile = value();
    else if (argument == "--mailbox") options.MailboxFolder = value();
    else if (argument == "--max-body") options.MaxBodyLength = std::strtoul(value().c_str(), nullptr, 10);
    else if (argument == "--fault") {
      const std::string text = value();
      // "delay:200" splits into the name "delay" and the number 200. Without a colon, find gives
      // npos, so substr returns the whole text and the number passed on is 0.
      const size_t colon = text.find(':');
      TLocalServiceFault fault;
      if (!LocalServiceFaultOfName(text.substr(0, colon), fault)) {
        std::fprintf(stderr, "unknown fault %s\n%s", text.c_str(), Usage);
        return 2;
      }
      faults.emplace_back(fault, colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1));
    } else {
      std::fprintf(stderr, "unknown argument %s\n%s", argument.c_str(), Usage);
      return 2;
    }
  }
  // Checked after the loop, so --cert and --key may stand before or after --https.
  if (options.Https && (options.CertFile.empty() || options.KeyFile.empty())) {
    std::fprintf(stderr, "--https needs --cert and --key\n%s", Usage);
    return 2;
  }

  try {
    // The client's globals its data objects read: no client start-up runs in this program.
    InitializeLocalService();
    std::string key;
    // A key file named on the command line has to be readable, or the program ends here.
    if (!keyFile.empty()) {
      if (!ReadKeyFile(keyFile, key)) {
        std::fprintf(stderr, "cannot read the packet key file %s\n", keyFile.c_str());
        return 2;
      }
    } else if (const char* fromEnvironment = std::getenv(QuarnelPacketKeyEnvironment); fromEnvironment && *fromEnvironment) {
      // A variable that is set but empty counts as not set, and the search goes on to the data
      // folder.
      key = fromEnvironment;
    } else {
      const std::string dataFolder = options.DataFolder.empty() ? DefaultLocalServiceDataFolder() : options.DataFolder;
      // The result is ignored on purpose of the fallback: without this file the key stays empty,
      // which leads to the warning below and not to an exit.
      ReadKeyFile(dataFolder + "/packet.key", key);
    }
    if (!key.empty()) SetPacketKey(key);
    else std::fprintf(stderr, "localservice: no packet key; enciphered requests and passwords will fail\n");
    SetUsePrivateCipherInstances(true);

    // The signals are taken by sigwait below, on this thread only.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A new thread inherits the mask of its creator, so this has to come before the service is
    // started. Otherwise a signal could reach another thread and end the process by its default
    // action, before Stop runs.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    TLocalService service(options);
    // Queued before Start, so that the very first request can already meet a fault.
    for (const auto& [fault, faultValue] : faults) service.PushFault(fault, faultValue);
    service.Start();
    // Printed after Start has returned, so a program waiting for this line does not read it too
    // early. Output to a pipe is buffered, and main blocks next, so without the flush the line
    // could stay unseen.
    std::printf("listening on %s\n", service.BaseUrl().c_str());
    std::fflush(stdout);

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives. Both lead to the same orderly stop and exit code 0,
    // so the number received is not looked at.
    sigwait(&signals, &received);
    service.Stop();
    // The run's temporary folder (the solver's models) goes with the run.
    ResetTempFolder(true);
  } catch (const std::exception& error) {
    // Exit code 1 stands for an exception during set-up or running, 2 for arguments or a key file
    // that could not be used.
    std::fprintf(stderr, "localservice: %s\n", error.what());
    return 1;
  }
  return 0;
}
