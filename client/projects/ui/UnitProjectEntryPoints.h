#pragma once
// Puts the projects module's commands in the places the shell calls them from; the program
// does it once at start-up.

void InstallProjectCommandEntryPoints();
