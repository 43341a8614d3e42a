#pragma once
// Puts the administration module's windows where the shell calls them from; the program does it
// once at start-up.

void InstallAdminCommandEntryPoints();
