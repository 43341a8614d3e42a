#pragma once
// Named mutexes between processes of one user. A named mutex is a lock file in the user's
// runtime folder: every process that "holds" the mutex keeps a shared flock on the file through
// a close-on-exec descriptor, so several holders may run at once and the lock disappears with the
// last of them (also when a holder crashes). Whether the mutex "exists" is answered by a
// non-blocking exclusive lock that is released at once.

#include <string>

// The mutex the desktop client holds for its whole run; the update launcher waits for it.
inline constexpr const char* CClientMutexName = "quarnel Tarvix Browser";

// The folder of the lock files: $XDG_RUNTIME_DIR when it is set to an absolute path, otherwise
// /tmp/quarnel-<uid>, created with mode 0700. Empty when the fallback folder cannot be made or
// is not a private folder of this user (a folder of another user, a symbolic link).
std::string NamedMutexFolder();

// The lock file of a name inside NamedMutexFolder(); empty for an empty name or when there is
// no usable folder. A "/" in the name becomes "_".
std::string NamedMutexPath(const std::string& name);

// Makes sure path is a private folder of the calling user: creates it with mode 0700 when it is
// missing, narrows the mode of an own folder to 0700, and refuses anything else (a link, a file,
// another user's folder). Used for the fallback folder.
bool EnsurePrivateFolder(const std::string& path);

// The holder's side: opens (creating when needed) the lock file and takes a shared lock on it.
// The lock lasts as long as the object.
class TNamedMutex {
public:
  explicit TNamedMutex(const std::string& name);
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;

  bool Held() const { return FHandle >= 0; }
  // Gives up the lock before the object ends.
  void Release();

private:
  int FHandle = -1;
};

// Creates the named mutex and holds it until the process ends (the descriptor is never closed).
// False when it could not be created; callers that ignore the result may do so.
bool CreateNamedMutex(const std::string& name);

// The tester's side: true when some process holds the named mutex. False for an empty name, a
// missing lock file or a lock nobody holds. Creates no lock file.
bool MutexExists(const std::string& name);
