#pragma once
// Puts the forum and project-attachment dialogs where the main window's commands reach them;
// the program does it once at start-up.

void InstallForumEntryPoints();
