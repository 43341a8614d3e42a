#pragma once
// Where tests find the source tree and what the build made for them. Both come from generated
// units (the source tree from one library, the built paths from one unit per test program), not
// from compile definitions: an absolute path on every unit's command line would keep a compiler
// cache from serving a clone of the tree in another folder.

#include <string>
#include <string_view>

namespace test_paths {

// The source tree, without a trailing slash.
std::string SourceDir();

// What the CMakeLists named `name` for this test program with quarnel_test_paths(): a program,
// a library or a folder of the build. Throws std::logic_error for a name it did not give.
const char* BuiltPath(std::string_view name);

}  // namespace test_paths

using test_paths::BuiltPath;
using test_paths::SourceDir;
