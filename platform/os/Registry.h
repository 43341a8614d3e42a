#pragma once
// The settings store that stands in for the registry. Keys are Windows paths
// ("Software\Quarnel\Forms\TFormMain") and, like value names, are compared without regard to
// case. Each root is one text file under the user's configuration folder:
//   $XDG_CONFIG_HOME/Quarnel/registry/HKEY_CURRENT_USER.reg
//   $XDG_CONFIG_HOME/Quarnel/registry/HKEY_LOCAL_MACHINE.reg
// HKEY_CLASSES_ROOT is HKEY_CURRENT_USER's "Software\Classes", as for a user's own classes.
// Every write reads the file again under a lock, changes it and replaces it atomically, so
// several running programs do not undo each other's changes. The folder is read from the
// environment on every call.

#include <cstdint>
#include <string>

#include "platform/rtl/Exceptions.h"

using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr const char* SRegGetDataFailed = "Failed to get data for '%s'";
inline constexpr const char* SRegSetDataFailed = "Failed to set data for '%s'";
inline constexpr const char* SInvalidRegType = "Invalid data type for '%s'";

QUARNEL_DECLARE_ERROR(ERegistryException, EQuarnelError)

// The file that holds a root; "" for a root this store does not keep or when there is no
// configuration folder.
std::string RegistryFileName(HKEY root);

class TRegistry {
public:
  TRegistry() = default;
  explicit TRegistry(HKEY root) : FRootKey(root) {}
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey() const { return FRootKey; }
  // Closes the open key.
  void SetRootKey(HKEY root);

  // A key starting with "\" is taken from the root, any other from the open key (from the root
  // when none is open). OpenKey opens it for reading and writing, creating it and its parents
  // when canCreate is set; false when it does not exist (or cannot be made).
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  // The open key's path without leading "\"; "" when none is open or the root is open.
  const std::string& CurrentPath() const { return FCurrentPath; }
  bool HasOpenKey() const { return FOpen; }

  bool CreateKey(const std::string& key);
  // Deletes the key with all its subkeys and values.
  bool DeleteKey(const std::string& key);
  bool KeyExists(const std::string& key) const;

  // Values of the open key. A missing string reads as ""; reading a missing integer raises
  // SRegGetDataFailed; reading a value of the other kind raises SInvalidRegType; writing without
  // a key open for writing, or when the key has been deleted, raises SRegSetDataFailed.
  bool ValueExists(const std::string& name) const;
  bool DeleteValue(const std::string& name);
  std::string ReadString(const std::string& name) const;
  void WriteString(const std::string& name, const std::string& value);
  int32_t ReadInteger(const std::string& name) const;
  void WriteInteger(const std::string& name, int32_t value);
  bool ReadBool(const std::string& name) const;  // integer not 0
  void WriteBool(const std::string& name, bool value);

private:
  // The absolute key path (no leading "\") of a key argument; false for an invalid name.
  bool Resolve(const std::string& key, std::string& path) const;

  HKEY FRootKey = HKEY_CURRENT_USER;
  bool FOpen = false;
  bool FReadOnly = false;
  std::string FCurrentPath;
};
