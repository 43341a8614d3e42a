/*
 * Keeps two sets of resolved file paths for the life of the process, one for written files and one
 * for chosen ones. Recording, looking up or forgetting a path first turns it into a key and then
 * takes the one lock shared by both sets, so the file system work is done outside the lock. A path
 * that gives no key is not stored, and a lookup of it answers false.
 */
#include "platform/rtl/RunFiles.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace {

struct TRunFiles {
  std::mutex Lock;
  std::set<std::string> Written;
  std::set<std::string> Chosen;
};

TRunFiles& RunFiles() {
  // Built on first use, which the language makes thread-safe, so it also works for calls made
  // during static initialisation.
  static TRunFiles files;
  return files;
}

// The path with its folders and links resolved, so that one file has one key; empty for none.
std::string RunFileKey(const std::string& path) {
  if (path.empty()) return {};
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return {};
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  // When links cannot be resolved, the key is the absolute path with "." and ".." folded by
  // spelling alone.
  return error ? absolute.lexically_normal().string() : resolved.string();
}

// The member pointer picks the set, so both kinds share one key and lock sequence.
void Insert(std::set<std::string> TRunFiles::*kind, const std::string& path) {
  const std::string key = RunFileKey(path);
  if (key.empty()) return;
  TRunFiles& files = RunFiles();
  std::lock_guard<std::mutex> guard(files.Lock);
  (files.*kind).insert(key);
}

}  // namespace

void RecordWrittenFile(const std::string& path) { Insert(&TRunFiles::Written, path); }

void RecordChosenFile(const std::string& path) { Insert(&TRunFiles::Chosen, path); }

bool IsWrittenFile(const std::string& path) {
  const std::string key = RunFileKey(path);
  if (key.empty()) return false;
  TRunFiles& files = RunFiles();
  std::lock_guard<std::mutex> guard(files.Lock);
  return files.Written.count(key) > 0;
}

bool IsRunFile(const std::string& path) {
  const std::string key = RunFileKey(path);
  if (key.empty()) return false;
  TRunFiles& files = RunFiles();
  std::lock_guard<std::mutex> guard(files.Lock);
  return files.Written.count(key) > 0 || files.Chosen.count(key) > 0;
}

void ForgetRunFile(const std::string& path) {
  const std::string key = RunFileKey(path);
  if (key.empty()) return;
  TRunFiles& files = RunFiles();
  std::lock_guard<std::mutex> guard(files.Lock);
  files.Written.erase(key);
  files.Chosen.erase(key);
}

void ForgetWrittenFiles() {
  TRunFiles& files = RunFiles();
  std::lock_guard<std::mutex> guard(files.Lock);
  files.Written.clear();
}

void ClearRunFiles() {
  TRunFiles& files = RunFiles();
  std::lock_guard<std::mutex> guard(files.Lock);
  files.Written.clear();
  files.Chosen.clear();
}
