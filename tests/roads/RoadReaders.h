#pragma once
// The independent readers the roads check written files with: a Python program of the system's
// own Python (openpyxl, xlrd, email, sqlite3), its arguments passed as they are, no shell between.

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace road_readers {

// What the program printed (standard output and errors together).
inline std::string RunPython(const std::string& program, const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> words = {"/usr/bin/python3", "-c", program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string output;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  return output;
}

}  // namespace road_readers
