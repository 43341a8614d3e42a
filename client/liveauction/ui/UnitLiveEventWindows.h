#pragma once
// The live-auction windows the program puts in place at start: the poller's bid graph window and
// the main window's live-event view with its bid confirmation.

void InstallLiveEventWindows();
