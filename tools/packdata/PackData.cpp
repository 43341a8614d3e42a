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
//
//   packdata stylesheets normal|development <source> <target folder> <program folder>
//       a folder of style sheets (xslroot/): every *.xsl file stored as a data file of the
//       layout (packed with the key of <program folder> in the normal one, plain in the
//       development one), any other file copied as it is

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "platform/rtl/SysUtils.h"

namespace {

int Usage() {
  std::cerr << "usage: packdata normal <source folder> <program folder> [--make-test-key]\n"
               "       packdata development <source folder> <program folder>\n"
               "       packdata stylesheets normal|development <source> <target folder> <program folder>\n";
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

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The style sheets are read through the data-file path (includes resolved by the client), so in
// the normal layout they are packed like every other data file.
int WriteStylesheetFolder(const std::string& mode, const std::string& source, const std::string& target,
                          const std::string& program) {
  namespace fs = std::filesystem;
  const bool normal = mode == "normal";
  if (!normal && mode != "development") return Usage();
  if (normal && !LoadPacketKey(IncludeTrailingPathDelimiter(program))) {
    std::cerr << "packdata: no packet key for " << program << "\n";
    return 1;
  }
  const fs::path root(source);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(root);
    const fs::path out = fs::path(target) / relative;
    fs::create_directories(out.parent_path());
    std::string contents = ReadBytes(entry.path());
    if (LowerCase(relative.extension().string()) == ".xsl") {
      try {
        LoadDataXml(contents);
      } catch (const EQuarnelError& e) {
        throw EInOutError(entry.path().string() + ": " + e.Message());
      }
      contents = EncodeDataFileText(contents, normal);
    }
    WriteFileReplacing(out.string(), contents, TDataFileAccess::dfaShared);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  try {
    if (mode == "stylesheets") {
      if (argc != 6) return Usage();
      return WriteStylesheetFolder(argv[2], argv[3], argv[4], argv[5]);
    }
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
