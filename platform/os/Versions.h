#pragma once
// Versions of the program, the browser engine and the system, and dotted version comparison.

#include <string>

// The program's version from the build: four decimal numbers joined by "." ("1.0.0.0").
std::string GetProgramVersion();

// The version of a file as four dotted numbers. Only the program files of this build carry a
// version: the running program file gives GetProgramVersion(); any other file gives "".
std::string GetFileVersion(const std::string& path);

// The browser engine's version: what SetBrowserEngineVersion gave, else the build's constant
// (the Qt WebEngine version the build found). Callers compare it with "5.5" both as a number
// and as text, so an engine version of the form major.minor... at or above 5.5 is expected.
std::string GetIEVersion();
// Lets the browser layer report the engine it runs; "" goes back to the build's constant.
void SetBrowserEngineVersion(const std::string& version);
// GetIEVersion mapped through the table of old releases; the raw version when not in it.
std::string GetIEVersionName();
// The text before the second "." of GetIEVersion read as a number (6.4); 0 when that fails.
double GetIEMajorVersion();
// The release name of a build number text from the table; the text itself when not in it.
std::string IEVersionNameOf(const std::string& version);

// The Windows version numbers the client branches on answer as a current Windows would, so
// that every such branch takes its modern path.
inline constexpr int VER_PLATFORM_WIN32s = 0;
inline constexpr int VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr int VER_PLATFORM_WIN32_NT = 2;
int Win32Platform();      // VER_PLATFORM_WIN32_NT
int Win32MajorVersion();  // 10
int Win32MinorVersion();  // 0
int Win32BuildNumber();   // 19045
// "%d.%d.%d" of the three numbers above: "10.0.19045".
std::string GetWindowsVersionNumber();
// The system the program really runs on: the distribution's name and the kernel,
// "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)"; "" when the system tells nothing.
std::string GetWindowsVersionName();

// True when a is newer than b, comparing the "."-separated decimal components from the left;
// false as soon as either side runs out of components (or has one that is no decimal number).
bool IsVersionNewer(const std::string& a, const std::string& b);
