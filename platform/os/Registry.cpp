/*
 * Keeps trees of keys and typed values in text files and edits them through TRegistry. A method
 * resolves its key against the open one, and Locate turns root and path into a file and a path
 * inside it. Readers then use CurrentTree, which parses again only when the file's signature has
 * changed; writers use ChangeTree, which locks, reads afresh, edits and replaces the file. GCache
 * is shared by the whole process, so GStoreLock must be held for as long as a tree or a pointer
 * into it is in use.
 */
#include "platform/os/Registry.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Starts with ";", so ParseTree skips it like any other comment line; its text is not checked on
// reading.
constexpr const char* CHeader = "; Quarnel settings store 1";

// ---- The tree of one root -------------------------------------------------------------------

struct TRegValue {
  // Spelled as written; an empty name is the key's default value, stored as "@".
  std::string Name;
  // Selects which of Text and Integer counts. The other one keeps its default, which lets
  // WriteValue compare all three fields.
  bool IsInteger = false;
  std::string Text;
  int32_t Integer = 0;
};

struct TRegKey {
  std::string Path;                         // as first written
  std::map<std::string, TRegValue> Values;  // by folded name
};

struct TRegTree {
  std::map<std::string, TRegKey> Keys;  // by folded path; "" is the root, always present
  bool Damaged = false;                 // the file held lines this store could not read
  TRegTree() { Keys[""]; }
};

// Makes names case-insensitive. The maps are keyed by this form, so a lookup with an unfolded name
// would miss.
std::string Fold(const std::string& s) { return AnsiUpperCase(s); }

bool ValidKeyName(const std::string& component) {
  // A line break in a name would split the "[path]" line, which is written without escapes. The
  // cast matters where char is signed: bytes from 0x80 up would be negative and count as control
  // characters.
  for (char c : component)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// "a\\b\" -> "a\b"; false when a component holds a control character.
bool NormalizeKeyPath(const std::string& path, std::string& result) {
  // Empty components vanish, so "\Soft\\App\" becomes "Soft\App", and "" and "\" both give the
  // empty path of the root. The result is cleared first, so it must not be the same string as
  // path; after a failure it holds only the components read so far.
  result.clear();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    if (!ValidKeyName(component)) return false;
    if (!result.empty()) result += '\\';
    result += component;
  }
  return true;
}

// The pointer stays valid while other keys are added, since a std::map does not move its nodes;
// erasing the key ends it.
TRegKey* FindKey(TRegTree& tree, const std::string& path) {
  auto it = tree.Keys.find(Fold(path));
  return it == tree.Keys.end() ? nullptr : &it->second;
}

const TRegKey* FindKey(const TRegTree& tree, const std::string& path) {
  auto it = tree.Keys.find(Fold(path));
  return it == tree.Keys.end() ? nullptr : &it->second;
}

// Creates the key and its parents; true when anything was added.
bool CreateKeyPath(TRegTree& tree, const std::string& path) {
  // Expects a normalized path. "A\B\C" tries "A", "A\B" and "A\B\C" in turn; a key already there
  // keeps its spelling and values. The empty path adds nothing because the root is always present.
  bool added = false;
  size_t pos = 0;
  while (!path.empty()) {
    size_t end = path.find('\\', pos);
    std::string prefix = end == std::string::npos ? path : path.substr(0, end);
    auto [it, inserted] = tree.Keys.try_emplace(Fold(prefix));
    if (inserted) {
      it->second.Path = prefix;
      added = true;
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return added;
}

bool DeleteKeyPath(TRegTree& tree, const std::string& path) {
  // The root has to stay: ParseTree and FindKey count on its entry.
  if (path.empty()) return false;
  const std::string folded = Fold(path);
  // The added backslash keeps the deletion of "A" from taking "AB" along.
  const std::string below = folded + "\\";
  bool removed = false;
  // Scans the whole map because a key and its subkeys need not be neighbours: "A B" sorts between
  // "A" and "A\B".
  for (auto it = tree.Keys.begin(); it != tree.Keys.end();) {
    if (it->first == folded || it->first.compare(0, below.size(), below) == 0) {
      it = tree.Keys.erase(it);
      removed = true;
    } else {
      ++it;
    }
  }
  return removed;
}

// ---- Text form ------------------------------------------------------------------------------

std::string Quote(const std::string& s) {
  // Escapes keep a value on one line whatever it contains, and Unquote reverses each of them.
  // Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable in the file.
  std::string out = "\"";
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20 || u == 0x7F) {
          // Room for the backslash, the x, two digits and the closing null.
          char buffer[5];
          std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at line[pos]; pos ends after the closing quote.
bool Unquote(const std::string& line, size_t& pos, std::string& out) {
  // On failure out may hold part of the text and pos may stand anywhere, so callers must drop
  // both.
  out.clear();
  if (pos >= line.size() || line[pos] != '"') return false;
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++pos >= line.size()) return false;
    switch (line[pos]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        // Both digits must lie inside the line. "\x1B" gives 1 * 16 + 11 = 27, and pos is left on
        // the second digit for the loop to step past.
        if (pos + 2 >= line.size()) return false;
        int high = HexDigit(line[pos + 1]);
        int low = HexDigit(line[pos + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        pos += 2;
        break;
      }
      default: return false;
    }
  }
  return false;
}

bool ParseValueLine(const std::string& line, TRegValue& value) {
  // The line must not be empty, which ParseTree sees to. Accepted forms are "Name"="text",
  // "Name"=dword:0000000A, and the same with @ in place of the quoted name.
  size_t pos = 0;
  if (line[0] == '@') {
    value.Name.clear();
    pos = 1;
  } else if (!Unquote(line, pos, value.Name)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  ++pos;
  if (line.compare(pos, 6, "dword:") == 0) {
    std::string hex = line.substr(pos + 6);
    // Exactly eight digits fill 32 bits, so the sum below cannot overflow. FFFFFFFF comes back as
    // -1.
    if (hex.size() != 8) return false;
    uint32_t number = 0;
    for (char c : hex) {
      int digit = HexDigit(c);
      if (digit < 0) return false;
      number = number * 16 + static_cast<uint32_t>(digit);
    }
    value.IsInteger = true;
    value.Integer = static_cast<int32_t>(number);
    return true;
  }
  value.IsInteger = false;
  // Anything after the closing quote makes the line unreadable.
  return Unquote(line, pos, value.Text) && pos == line.size();
}

TRegTree ParseTree(const std::string& text) {
  // Parsing does not fail as a whole: an unreadable line sets Damaged and is skipped, and the rest
  // of the file still counts.
  TRegTree tree;
  // Values ahead of the first "[path]" line belong to the root.
  TRegKey* current = &tree.Keys[""];
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[' && line.back() == ']') {
      std::string path;
      // One character cannot be both brackets, so the line has at least two and the length cannot
      // wrap around.
      if (!NormalizeKeyPath(line.substr(1, line.size() - 2), path)) {
        tree.Damaged = true;
        // Without a current key, the values below an unreadable header are skipped too, rather
        // than landing in the key before it.
        current = nullptr;
        continue;
      }
      CreateKeyPath(tree, path);
      current = FindKey(tree, path);
      continue;
    }
    TRegValue value;
    if (current == nullptr || (line[0] != '"' && line[0] != '@') ||
        !ParseValueLine(line, value)) {
      tree.Damaged = true;
      continue;
    }
    // A later line with the same folded name replaces the earlier one, spelling included.
    current->Values[Fold(value.Name)] = value;
  }
  return tree;
}

std::string FormatTree(const TRegTree& tree) {
  std::string out = std::string(CHeader) + "\n";
  for (const auto& [folded, key] : tree.Keys) {
    // Other keys are written even without values, because otherwise an empty key would be gone at
    // the next read.
    if (folded.empty() && key.Values.empty()) continue;
    // Needs no escapes: the path holds no control characters, and the parser takes the last
    // character of the line as the closing bracket, so a "]" within a name does no harm.
    out += "\n[" + key.Path + "]\n";
    for (const auto& [foldedName, value] : key.Values) {
      out += value.Name.empty() ? std::string("@") : Quote(value.Name);
      out += '=';
      if (value.IsInteger) {
        char buffer[16];
        // Goes through uint32_t so that -1 is written as FFFFFFFF, in the eight digits
        // ParseValueLine insists on.
        std::snprintf(buffer, sizeof buffer, "dword:%08X", static_cast<uint32_t>(value.Integer));
        out += buffer;
      } else {
        out += Quote(value.Text);
      }
      out += '\n';
    }
  }
  return out;
}

// ---- Files ----------------------------------------------------------------------------------

struct TSignature {
  // Device and inode reveal a file that was replaced by a rename, size and time one that was
  // edited in place.
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  timespec Modified{};
  bool operator==(const TSignature& o) const {
    return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
           Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec;
  }
};

TSignature SignatureOf(const std::string& file) {
  TSignature signature;
  struct stat st {};
  // A missing file gets a signature as well, with Exists false, so its empty tree can be cached
  // like any other.
  if (stat(file.c_str(), &st) != 0) return signature;
  signature.Exists = true;
  signature.Device = st.st_dev;
  signature.Inode = st.st_ino;
  signature.Size = st.st_size;
  signature.Modified = st.st_mtim;
  return signature;
}

// False when the file exists but cannot be read.
bool ReadWholeFile(const std::string& file, std::string& text) {
  text.clear();
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file reads as empty text, which is how the first write starts from an empty tree.
  if (fd < 0) return errno == ENOENT;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    // A write may take fewer bytes than offered; the next round goes on from done.
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes a temporary file beside the target and renames it over the target.
bool ReplaceFile(const std::string& file, const std::string& text) {
  // The temporary file shares the target's folder because rename works only within one file
  // system. Readers then find either the old file or the complete new one.
  std::string pattern = file + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // The data is synced before the rename, so that the final name does not come to stand for
  // contents still on their way to disk.
  bool ok = fchmod(fd, 0600) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  // close comes first in the expression so that it runs even after an earlier step failed.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(name.data(), file.c_str()) == 0;
  if (!ok) unlink(name.data());
  return ok;
}

bool MakePrivateFolder(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) == 0) return true;
  struct stat st {};
  // errno is tested before stat can overwrite it. A folder that is already there is accepted as it
  // is.
  return errno == EEXIST && stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsureStoreFolder(const std::string& file) {
  std::filesystem::path registryFolder = std::filesystem::path(file).parent_path();
  std::filesystem::path quarnelFolder = registryFolder.parent_path();
  std::error_code ec;
  // The levels above the two private folders get the ordinary mode. An error here needs no check,
  // since the mkdir calls that follow fail when a parent is missing.
  std::filesystem::create_directories(quarnelFolder.parent_path(), ec);
  return MakePrivateFolder(quarnelFolder.string()) && MakePrivateFolder(registryFolder.string());
}

struct TCachedTree {
  TSignature Signature;
  TRegTree Tree;
};

// Keeps the threads of this process apart; the flock in ChangeTree does the same between
// processes.
std::mutex GStoreLock;
std::map<std::string, TCachedTree> GCache;  // by file name

// The current tree of a file, from the cache when the file has not changed. Call with
// GStoreLock held.
const TRegTree& CurrentTree(const std::string& file) {
  static const TRegTree empty;
  if (file.empty()) return empty;
  // Taken before the file is read: if the file changes in between, the stored signature is the
  // older one and the next call reads again.
  TSignature signature = SignatureOf(file);
  auto it = GCache.find(file);
  if (it != GCache.end() && it->second.Signature == signature) return it->second.Tree;
  std::string text;
  TCachedTree entry;
  entry.Signature = signature;
  if (ReadWholeFile(file, text)) entry.Tree = ParseTree(text);
  return (GCache[file] = std::move(entry)).Tree;
}

// Reads the file under the store's lock, lets change alter the tree and, when it says it did,
// writes the file back. False when the file could not be read or written.
bool ChangeTree(const std::string& file, const std::function<bool(TRegTree&)>& change,
                bool& changed) {
  // Set before any early return, so callers can look at it whatever the result.
  changed = false;
  if (file.empty() || !EnsureStoreFolder(file)) return false;
  // The lock needs a file of its own. ReplaceFile puts a new file under the store's name, and a
  // lock on the old one would no longer hold off anybody who opens the new one.
  const std::string lockFile = file + ".lock";
  int lockFd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return false;
  while (flock(lockFd, LOCK_EX) != 0)
    if (errno != EINTR) {
      close(lockFd);
      return false;
    }
  bool ok = false;
  std::string text;
  // Reads from disk, not from GCache, so that changes another process saved before this lock was
  // granted are kept.
  if (ReadWholeFile(file, text)) {
    TRegTree tree = ParseTree(text);
    changed = change(tree);
    // Having nothing to change is a success too, and then the file is not touched.
    ok = true;
    if (changed) {
      // Keep what could not be read rather than dropping it silently.
      if (tree.Damaged) {
        // Copied before the replacement, while the file still holds the unreadable lines; an
        // earlier copy is overwritten.
        std::error_code ec;
        std::filesystem::copy_file(file, file + ".damaged",
                                   std::filesystem::copy_options::overwrite_existing, ec);
        tree.Damaged = false;
      }
      ok = ReplaceFile(file, FormatTree(tree));
      // Caches the tree just written, which spares the next reader a parse. The signature is taken
      // with the file lock still held.
      if (ok) GCache[file] = TCachedTree{SignatureOf(file), std::move(tree)};
    }
  }
  close(lockFd);  // releases the lock
  return ok;
}

// Where a key of a root lives: the file and the key's path inside it.
bool Locate(HKEY root, const std::string& path, std::string& file, std::string& storePath) {
  switch (root) {
    case HKEY_CURRENT_USER:
    case HKEY_LOCAL_MACHINE:
      storePath = path;
      break;
    case HKEY_CLASSES_ROOT:
      // Classes are a branch of the current user's store: ".txt" becomes "Software\Classes\.txt"
      // in the file RegistryFileName gives for both roots.
      storePath = path.empty() ? std::string("Software\\Classes") : "Software\\Classes\\" + path;
      break;
    default:
      return false;
  }
  file = RegistryFileName(root);
  return !file.empty();
}

}  // namespace

std::string RegistryFileName(HKEY root) {
  const char* name = nullptr;
  switch (root) {
    case HKEY_CLASSES_ROOT:
    case HKEY_CURRENT_USER: name = "HKEY_CURRENT_USER"; break;
    case HKEY_LOCAL_MACHINE: name = "HKEY_LOCAL_MACHINE"; break;
    default: return {};
  }
  const std::string config = GetSpecialFolder(TSpecialFolder::sfConfig);
  // An empty name means there is no store, and Locate reports it as a failure.
  if (config.empty()) return {};
  return config + "/Quarnel/registry/" + name + ".reg";
}

// ---- TRegistry ------------------------------------------------------------------------------

void TRegistry::SetRootKey(HKEY root) {
  // The open path belongs to the old root and would mean another key under the new one.
  CloseKey();
  FRootKey = root;
}

bool TRegistry::Resolve(const std::string& key, std::string& path) const {
  std::string full;
  // A leading backslash starts from the root. With "Software\App" open, "Window" gives
  // "Software\App\Window" and "\Window" gives "Window"; an empty key gives the open key itself.
  if (!key.empty() && key[0] == '\\')
    full = key;
  else if (FOpen && !FCurrentPath.empty())
    full = FCurrentPath + "\\" + key;
  else
    full = key;
  return NormalizeKeyPath(full, path);
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  std::string path, file, storePath;
  if (!Resolve(key, path) || !Locate(FRootKey, path, file, storePath)) return false;
  bool exists;
  if (canCreate) {
    bool changed;
    std::lock_guard<std::mutex> guard(GStoreLock);
    // True also when the key was there already, so changed is not looked at.
    exists = ChangeTree(
        file, [&](TRegTree& tree) { return CreateKeyPath(tree, storePath); }, changed);
  } else {
    std::lock_guard<std::mutex> guard(GStoreLock);
    exists = FindKey(CurrentTree(file), storePath) != nullptr;
  }
  if (!exists) return false;
  // The state changes only after success, so a failed call leaves the key opened before in place.
  FOpen = true;
  FReadOnly = false;
  // Kept without the "Software\Classes" prefix, which Locate adds at each access; storing
  // storePath here would add it twice.
  FCurrentPath = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;
  // Has to follow OpenKey, which clears the flag.
  FReadOnly = true;
  return true;
}

void TRegistry::CloseKey() {
  FOpen = false;
  FReadOnly = false;
  FCurrentPath.clear();
}

bool TRegistry::CreateKey(const std::string& key) {
  std::string path, file, storePath;
  if (!Resolve(key, path) || !Locate(FRootKey, path, file, storePath)) return false;
  bool changed;
  std::lock_guard<std::mutex> guard(GStoreLock);
  return ChangeTree(
      file, [&](TRegTree& tree) { return CreateKeyPath(tree, storePath); }, changed);
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::string path, file, storePath;
  // The check for an empty path also covers HKEY_CLASSES_ROOT, whose root becomes
  // "Software\Classes" in the store and would get past the check in DeleteKeyPath.
  if (!Resolve(key, path) || path.empty() || !Locate(FRootKey, path, file, storePath))
    return false;
  bool changed;
  std::lock_guard<std::mutex> guard(GStoreLock);
  // changed is read after ChangeTree has set it, so deleting a key that does not exist returns
  // false.
  return ChangeTree(
             file, [&](TRegTree& tree) { return DeleteKeyPath(tree, storePath); }, changed) &&
         changed;
}

bool TRegistry::KeyExists(const std::string& key) const {
  std::string path, file, storePath;
  if (!Resolve(key, path) || !Locate(FRootKey, path, file, storePath)) return false;
  std::lock_guard<std::mutex> guard(GStoreLock);
  return FindKey(CurrentTree(file), storePath) != nullptr;
}

bool TRegistry::ValueExists(const std::string& name) const {
  std::string file, storePath;
  if (!FOpen || !Locate(FRootKey, FCurrentPath, file, storePath)) return false;
  std::lock_guard<std::mutex> guard(GStoreLock);
  const TRegKey* regKey = FindKey(CurrentTree(file), storePath);
  return regKey != nullptr && regKey->Values.count(Fold(name)) > 0;
}

bool TRegistry::DeleteValue(const std::string& name) {
  std::string file, storePath;
  if (!FOpen || FReadOnly || !Locate(FRootKey, FCurrentPath, file, storePath)) return false;
  bool changed;
  std::lock_guard<std::mutex> guard(GStoreLock);
  return ChangeTree(
             file,
             [&](TRegTree& tree) {
               // Looked up again in the fresh tree, since the key may have been deleted after it
               // was opened.
               TRegKey* regKey = FindKey(tree, storePath);
               return regKey != nullptr && regKey->Values.erase(Fold(name)) > 0;
             },
             changed) &&
         changed;
}

std::string TRegistry::ReadString(const std::string& name) const {
  std::string file, storePath;
  if (!FOpen || !Locate(FRootKey, FCurrentPath, file, storePath)) return {};
  std::lock_guard<std::mutex> guard(GStoreLock);
  const TRegKey* regKey = FindKey(CurrentTree(file), storePath);
  // A missing key or value reads as empty text, unlike in ReadInteger, which throws; a value of
  // the other type throws in both.
  if (regKey == nullptr) return {};
  auto it = regKey->Values.find(Fold(name));
  if (it == regKey->Values.end()) return {};
  if (it->second.IsInteger) throw ERegistryException(Format(SInvalidRegType, {name}));
  // The text is copied before the guard releases the lock, so the caller keeps nothing that points
  // into the cache.
  return it->second.Text;
}

int32_t TRegistry::ReadInteger(const std::string& name) const {
  std::string file, storePath;
  if (!FOpen || !Locate(FRootKey, FCurrentPath, file, storePath))
    throw ERegistryException(Format(SRegGetDataFailed, {name}));
  std::lock_guard<std::mutex> guard(GStoreLock);
  const TRegKey* regKey = FindKey(CurrentTree(file), storePath);
  if (regKey == nullptr) throw ERegistryException(Format(SRegGetDataFailed, {name}));
  auto it = regKey->Values.find(Fold(name));
  if (it == regKey->Values.end()) throw ERegistryException(Format(SRegGetDataFailed, {name}));
  if (!it->second.IsInteger) throw ERegistryException(Format(SInvalidRegType, {name}));
  return it->second.Integer;
}

// A missing or text value throws, as in ReadInteger; any number but 0 is true.
bool TRegistry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

namespace {

void WriteValue(HKEY root, bool open, bool readOnly, const std::string& currentPath,
                const TRegValue& value) {
  std::string file, storePath;
  bool ok = open && !readOnly && Locate(root, currentPath, file, storePath);
  if (ok) {
    bool changed;
    // Tells a key that is gone from a value that is already right: the change returns false for
    // both, but only the first is an error.
    bool keyFound = false;
    std::lock_guard<std::mutex> guard(GStoreLock);
    ok = ChangeTree(
        file,
        [&](TRegTree& tree) {
          TRegKey* regKey = FindKey(tree, storePath);
          if (regKey == nullptr) return false;  // deleted since it was opened
          keyFound = true;
          auto [it, inserted] = regKey->Values.try_emplace(Fold(value.Name), value);
          if (inserted) return true;
          TRegValue& stored = it->second;
          // Writing the same value again leaves the file alone, so the cached trees of other
          // processes stay valid.
          if (stored.IsInteger == value.IsInteger && stored.Text == value.Text &&
              stored.Integer == value.Integer)
            return false;
          // Name is left as first written. Copying all three fields also clears the old text when
          // a string becomes an integer.
          stored.IsInteger = value.IsInteger;
          stored.Text = value.Text;
          stored.Integer = value.Integer;
          return true;
        },
        changed);
    ok = ok && keyFound;
  }
  if (!ok) throw ERegistryException(Format(SRegSetDataFailed, {value.Name}));
}

}  // namespace

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  TRegValue regValue;
  regValue.Name = name;
  // Integer stays 0 here, as it does for text values read from the file, so equal strings compare
  // as equal.
  regValue.Text = value;
  WriteValue(FRootKey, FOpen, FReadOnly, FCurrentPath, regValue);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  TRegValue regValue;
  regValue.Name = name;
  regValue.IsInteger = true;
  regValue.Integer = value;
  WriteValue(FRootKey, FOpen, FReadOnly, FCurrentPath, regValue);
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }
