// TarvixBrowser: the start-up hub, the long-lived windows, then the event loop.

#include <string>

#include "app/UnitTarvixBrowserMain.h"
#include "platform/rtl/SysUtils.h"

namespace {

// The switches of the program's automation server. The program registers no class object, so
// registering and unregistering have nothing to do and end the program at once.
bool IsRegistrationSwitch(const char* argument) {
  if (argument == nullptr || (argument[0] != '-' && argument[0] != '/')) return false;
  const std::string name = LowerCase(std::string(argument + 1));
  return name == "regserver" || name == "unregserver";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (IsRegistrationSwitch(argv[i])) return 0;

  return RunTarvixBrowser(argc, argv);
}
