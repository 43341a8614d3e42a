#pragma once
// Folders and files of the user, the program and the run. Paths use "/"; paths the installation
// writes with "\" become "/" through NormalizePath. Every function reads the environment when it
// is called, so tests can point the XDG variables and TMPDIR at a folder of their own.

#include <string>
#include <string_view>

// Appends "/" unless the path already ends with "/" or "\"; the empty path becomes "/".
std::string AddTrailingBackslash(const std::string& path);

// The private temporary folder of this run, with a trailing "/": made on first use with mode
// 0700 (mkdtemp) under $TMPDIR when that is an absolute folder, else under /tmp, and made again
// when it has disappeared. Raises EOSError when no folder can be made, so that nothing falls
// back to the current folder.
std::string GetTempFolder();
// Forgets the folder of the run and, when removeFolder is set, deletes it with its contents.
// For tests and for the end of the run.
void ResetTempFolder(bool removeFolder);

// The folder of the running program file, with a trailing "/"; empty when it cannot be found.
std::string GetApplicationFolder();
// The running program file itself; empty when it cannot be found.
std::string GetApplicationFileName();

enum class TSpecialFolder {
  sfAppData,       // the user's application-data folder: $XDG_DATA_HOME or ~/.local/share
  sfLocalAppData,  // the same folder: this platform has no separate per-machine profile part
  sfConfig,        // the user's configuration folder: $XDG_CONFIG_HOME or ~/.config
};
// The folder without trailing separator; empty when neither the variable (absolute paths only,
// as XDG asks) nor a home folder is known. The folder need not exist.
std::string GetSpecialFolder(TSpecialFolder folder);

// The path rule of the whole client: "\" becomes "/", doubled separators and "." segments
// collapse, ".." removes the segment before it (at the root it is dropped, at the start of a
// relative path it stays). A path that ended with a separator keeps one; "" stays "".
std::string NormalizePath(const std::string& path);

// A name from outside (the service, a page, a file) reduced to a plain file name: the part after
// the last "/" or "\", without control characters, at most 255 bytes (the extension kept); "_"
// when nothing usable is left or the name is "." or "..".
std::string SafeFileName(const std::string& name);

// The temporary folder plus the (reduced) name; when that exists, "%s - %d%s" of the name without
// extension, a counter from 1 and the extension, until the path is free. Creates nothing.
std::string GetUniqueTempFileName(const std::string& fileName);
// The same name, taken: the file is made empty and exclusively (mode 0600), so nothing else gets
// it between the choice and the write. Raises EOSError when it cannot be made.
std::string ReserveUniqueTempFile(const std::string& fileName);

// True when the file exists and cannot be opened for exclusive use: it cannot be opened for
// reading and writing, or another open file holds a lock on it (a POSIX record lock, an
// open-file-description lock or a flock). False for a missing file.
bool IsFileLocked(const std::string& path);

// Creates the file, which must not exist yet (no link followed), with mode 0600 and writes the
// content. 0, or the error number of the failure (EEXIST: the file exists); a file that was
// created but could not be written is removed.
int WriteNewFileContent(const std::string& path, std::string_view content);
// The same, raising EOSError on a failure.
void WriteNewPrivateFile(const std::string& path, std::string_view content);
// A new folder of its own (mode 0700) inside the temporary folder of the run, with a trailing
// "/"; the prefix starts its name. Raises EOSError.
std::string MakePrivateTempSubfolder(const std::string& prefix);
