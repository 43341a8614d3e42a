/*
 * Lists the font families in plain character order, from a replaceable source function when one is
 * set and from Qt's font database otherwise.
 */
#include "client/contractdocs/ui/UnitScreenFonts.h"

#include <QFontDatabase>

#include <algorithm>
#include <QStringList>

namespace {

std::function<std::vector<std::string>()>& Source() {
  static std::function<std::vector<std::string>()> source;
  return source;
}

}  // namespace

std::vector<std::string> ScreenFontNames() {
  std::vector<std::string> names;
  if (Source()) {
    names = Source()();
  } else {
    for (const QString& family : QFontDatabase::families()) names.push_back(family.toStdString());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An empty function brings Qt's fonts back, since ScreenFontNames tests the source before calling
// it.
void SetScreenFontNames(std::function<std::vector<std::string>()> source) { Source() = std::move(source); }
