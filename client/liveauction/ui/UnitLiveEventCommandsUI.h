#pragma once
// Puts the live-event commands where the main window calls them (pause and resume, bid
// management of a Dutch project, the proxy bid) and the proxy-bid window among the run's
// long-lived windows.

void InstallLiveEventCommandEntryPoints();
