// Graph XML from a page through the graph reader: every gr:graph read into its description,
// built into a chart and drawn into an image file. Hostile numbers, angles, colours, dates and
// sizes must neither overflow nor reach the chart unchecked; the files stay in the output
// folder.
//
// Input: the page's text. Graphs larger than 256 pixels a side, and pages of more than two
// graphs, are skipped to keep runs fast (the 4096-pixel limit is unit-tested): drawing is most of
// a run's time.
// Seeds: fuzz/graph/seeds (graphs of the reader's tests).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "client/shell/ui/UnitGraphXMLReader.h"
#include "fuzz/FuzzSupport.h"

namespace {

// True when an attribute width= or height= asks for more than the limit.
bool TooLarge(const std::string& text, size_t limit) {
  for (const char* name : {"width=\"", "height=\""}) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      size_t i = at + std::char_traits<char>::length(name);
      size_t value = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= limit) value = value * 10 + size_t(text[i++] - '0');
      if (value > limit) return true;
    }
  }
  return false;
}

// How often "graph" occurs: a start and an end tag for each graph.
size_t GraphMentions(const std::string& text) {
  size_t count = 0;
  for (size_t at = text.find("graph"); at != std::string::npos; at = text.find("graph", at + 1)) ++count;
  return count;
}

QApplication* GApplication = nullptr;

}  // namespace

// Qt's font database keeps fontconfig's pattern cache for the life of the process; the leak check
// at exit reports it, though nothing of the reader is behind it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  GApplication = new QApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (TooLarge(text, 256) || GraphMentions(text) > 4) return 0;
  const std::string folder = FuzzScratchFolder() + "graphs/";
  TGraphXMLReader reader;
  try {
    reader.LoadFromString(text);
    reader.RenderGraphs(folder);
  } catch (const EQuarnelError&) {
  }
  for (const std::string& file : reader.GeneratedFiles())
    FuzzRequire(file.rfind(folder, 0) == 0 && file.find('/', folder.size()) == std::string::npos &&
                    file.size() > folder.size() && file.substr(folder.size()) != "..",
                "graph files stay in the folder");
  const TGraphDescription& d = reader.Description();
  FuzzRequire(d.Width >= 1 && d.Width <= 4096 && d.Height >= 1 && d.Height <= 4096, "graph size");
  for (const TGraphAxis& axis : d.Axes)
    FuzzRequire(axis.LabelAngle >= 0 && axis.LabelAngle < 360 && axis.TitleAngle >= 0 && axis.TitleAngle < 360,
                "angles");
  reader.DeleteGeneratedFiles();
  // The charts leave objects to a later deletion, which the program's event loop does; without
  // it every run would keep its charts' pieces.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
