/*
 * Runs the openssl command to make a one-day self-signed certificate and hands out the paths of
 * its files. MakeTestCertificate creates a private folder first, then has openssl write the key
 * and the certificate into it; a folder that cannot be made or a failing openssl raises
 * std::runtime_error. SharedTestCertificate does this once and removes the folder when static
 * objects are destroyed, whereas a direct caller of MakeTestCertificate has to remove the folder
 * itself.
 */
#include "tools/localservice/TestCertificate.h"

#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace {

std::string MakePrivateFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quarnel-cert-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) throw std::runtime_error("cannot create a folder for the test certificate");
  return buffer.data();
}

void RunOpenssl(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers refer to the strings in arguments, which outlive the spawn.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // openssl reports its progress on stderr; the tests do not need it.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot run openssl to make a test certificate");
  int status = 0;
  // A signal can interrupt the wait, so EINTR alone is tried again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for openssl");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("openssl failed to make a test certificate");
  }
}

}  // namespace

TTestCertificate MakeTestCertificate() {
  TTestCertificate certificate;
  certificate.Folder = MakePrivateFolder();
  certificate.CertFile = certificate.Folder + "/cert.pem";
  certificate.KeyFile = certificate.Folder + "/key.pem";
  RunOpenssl({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", certificate.KeyFile,
              "-out", certificate.CertFile, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext",
              "subjectAltName=IP:127.0.0.1"});
  return certificate;
}

const TTestCertificate& SharedTestCertificate() {
  struct THolder {
    TTestCertificate Certificate = MakeTestCertificate();
    ~THolder() {
      std::error_code ignored;
      std::filesystem::remove_all(Certificate.Folder, ignored);
    }
  };
  // Concurrent first calls still build one holder; if making it throws, the next call tries again.
  static THolder holder;
  return holder.Certificate;
}
