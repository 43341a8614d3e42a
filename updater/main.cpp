// updrift: waits for the desktop client to end, runs the downloaded installer silently and
// starts the client again.

#include <string>
#include <vector>

#include <QApplication>

#include "updater/UnitFormUpdrift.h"

int main(int argc, char* argv[]) {
  // Taken before QApplication, which removes the arguments it knows.
  std::vector<std::string> arguments(argv + 1, argv + argc);

  QApplication application(argc, argv);
  TFormUpdrift form(std::move(arguments));
  form.OnClosed = [] { QCoreApplication::quit(); };
  form.show();
  return application.exec();
}
