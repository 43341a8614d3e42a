// Writes the installation data of a program folder from the plain XML files of the repository:
//
//   packdata normal <source> <program folder> [--make-test-key]
//       data files compressed and enciphered, everything in <program folder>/data/
//   packdata development <source> <program folder>
//       plain XML: users.ini, languages.ini and locales/ in <program folder>/data/, the other
//       files in <program folder>/../Common/data/
//
// The normal layout is packed with the key the program itself will read from that folder:
// QUARNEL_PACKET_KEY when it is set, else <program folder>/data/packet.key. With
// --make-test-key a random key file is made there when neither exists; an existing key file is
// never replaced, so files enciphered with it stay readable.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "platform/rtl/SysUtils.h"

namespace {

int Usage() {
  std::cerr << "usage: packdata normal <source folder> <program folder> [--make-test-key]\n"
               "       packdata development <source folder> <program folder>\n";
  return 2;
}

// Creates the key file exclusively, so that an existing key (and every file packed with it) is
// never replaced.
int MakeKeyFile(const std::string& path) {
  if (FileExists(path)) return 0;
  ForceDirectories(ExtractFilePath(path));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return 0;
    std::cerr << "packdata: cannot create " << path << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  const std::string line = GenerateTestPacketKey() + "\n";
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    std::cerr << "packdata: cannot write " << path << "\n";
    return 1;
  }
  std::cout << "packdata: made a test packet key in " << path << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  try {
    const bool makeTestKey = argc == 5 && std::string(argv[4]) == "--make-test-key";
    if (mode == "normal" ? (argc != 4 && !makeTestKey) : (mode != "development" || argc != 4))
      return Usage();
    const std::string source = argv[2];
    const std::string program = IncludeTrailingPathDelimiter(argv[3]);
    const TDataLayout layout = mode == "normal" ? TDataLayout::dlNormal : TDataLayout::dlDevelopment;
    if (layout == TDataLayout::dlNormal && !LoadPacketKey(program) && makeTestKey) {
      if (MakeKeyFile(program + QuarnelPacketKeyFile) != 0) return 1;
    }
    if (layout == TDataLayout::dlNormal && !LoadPacketKey(program)) {
      std::cerr << "packdata: no packet key: set " << QuarnelPacketKeyEnvironment << " or write "
                << program << "/" << QuarnelPacketKeyFile << "\n";
      return 1;
    }
    WriteInstallationData(source, program, layout);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "packdata: " << e.what() << "\n";
    return 1;
  }
}
