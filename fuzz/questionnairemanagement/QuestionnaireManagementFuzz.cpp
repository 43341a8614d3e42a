// A project's survey list as the service sends it, through the survey management model (rows,
// texts, dates, sorting by every column, the commands' states, a saved survey taken back), and
// the same text as the import frame's rows through the import of questions. Bad text must end in
// an error, never a crash; the list keeps one row per survey it showed.
//
// Seeds: fuzz/questionnairemanagement/seeds (the sample project's list, odd dates and types).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/core/UnitQuarnelServer.h"
#include "client/questionnaires/UnitQuestionnaireImport.h"
#include "client/questionnaires/UnitQuestionnaireManagement.h"
#include "fuzz/FuzzSupport.h"
#include "GLOBAL/GlobalXMLUtilities.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  static TQuarnelServer server("fuzz-session");
  TQuestionnaireManagementModel model(server);
  const std::string project =
      "<qn:event xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"101\"><qn:attendees><qn:attendee "
      "eventattendeeid=\"500\" userid=\"\"/></qn:attendees></qn:event>";
  try {
    model.Load(text, project);
  } catch (const EQuarnelError&) {
    return 0;
  }
  const size_t rows = model.Rows.size();
  for (int column : {0, 1, 2, 3, 3, 1}) {
    model.ColumnClick(column);
    FuzzRequire(model.Rows.size() == rows, "sorting keeps every row");
  }
  std::vector<int> all;
  for (size_t i = 0; i < rows; ++i) all.push_back(static_cast<int>(i));
  (void)model.States(all);
  (void)model.States({0});
  if (rows > 0) {
    try {
      model.TakeSavedSurvey(0, text);
      FuzzRequire(model.Rows.size() == rows, "a saved survey replaces its row");
    } catch (const EQuarnelError&) {
    }
  }

  try {
    const TXMLNode root = LoadXML(text);
    TQuestionImportOptions options;
    options.Sections = root.FirstChild() && root.FirstChild().HasAttribute("section");
    if (ValidateImportedRows(root, [](const std::string&) { return true; })) {
      const std::string imported = ImportedQuestionsXml(root, options);
      if (!imported.empty()) (void)LoadXML(imported);
    }
  } catch (const EQuarnelError&) {
  }
  return 0;
}
