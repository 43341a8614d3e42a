#pragma once
// What the road tests share: one start-up of the program per test program, over throwaway user
// folders, and the demo user's one saved connection to a stand-in.

#include <string>

class TTarvixBrowserStartup;

namespace road_test {

// The user folders' parent, made fresh for this test program and removed at its end.
const std::string& Folder();
// The program's start-up, run once before the first test.
TTarvixBrowserStartup& Startup();
// Saves the connection settings with one connection, name, signing on as demo/demo at host with
// the password kept; returns the connection's XML.
std::string SaveDemoConnection(const std::string& host, const std::string& name);

}  // namespace road_test
