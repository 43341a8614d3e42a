#pragma once
// The record of this run's own files: the ones the program wrote and the ones the user picked in
// a file dialog. The client sends only these local files to the service (a path that only outside
// data names is not among them), and opens only the ones it wrote with the desktop's programs.
// Entries are keyed by the resolved path, so a file reached through another spelling or a link is
// the same entry. Thread-safe.

#include <string>

// A file the program wrote (created or replaced) in this run.
void RecordWrittenFile(const std::string& path);
bool IsWrittenFile(const std::string& path);
// A file the user picked in a file dialog.
void RecordChosenFile(const std::string& path);
// Written or chosen: a file the client may send.
bool IsRunFile(const std::string& path);
// Removes the path from both kinds.
void ForgetRunFile(const std::string& path);
void ForgetWrittenFiles();
void ClearRunFiles();
