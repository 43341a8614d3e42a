// Survey items pasted into the survey editor: any program can put any text on the clipboard. The
// text is deciphered, expanded and read; what is not a clipboard document gives the editor's
// message and changes nothing, and a clipboard document is pasted into a small survey (option
// sets merged, ids renumbered, items placed) with the module's errors only. Afterwards the
// survey's question ids are its own and its tree shows every pasted item once.
//
// Input: one byte (bit 0: the rest is the clipboard document's XML, packed as the editor packs
// it; bit 1: a question is selected instead of the section), then the text.
// Seeds: fuzz/surveyclipboard/seeds.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/questionnaires/UnitQuestionnaireClipboard.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

namespace {

constexpr const char* Survey =
    "<qn:questionnaire xmlns:qn=\"quarnel-node-2.2\" significantdigits=\"2\">"
    "<eq:questionnaire xmlns:eq=\"quarnel-questionnaire-1.0\" name=\"Fuzz\"><eq:optionsets>"
    "<eq:optionset optionsetid=\"1\" name=\"Yes / No\"><eq:option optionid=\"1\" name=\"Yes\" defaultscore=\"10\"/>"
    "<eq:option optionid=\"2\" name=\"No\" defaultscore=\"0\"/></eq:optionset></eq:optionsets><eq:sections>"
    "<eq:section name=\"One\"><eq:question questionid=\"1\" optionsetid=\"1\" form=\"radio\"><eq:name>A</eq:name>"
    "</eq:question><eq:question questionid=\"2\" parentquestionid=\"1\" type=\"number\"><eq:name>B</eq:name>"
    "</eq:question><eq:table questionid=\"3\" rowheaders=\"1\" columnheaders=\"1\"><eq:name>T</eq:name><eq:rows>"
    "<eq:row/></eq:rows><eq:columns><eq:column/></eq:columns><eq:cells><eq:cell row=\"1\" col=\"1\" "
    "questionid=\"4\" type=\"smalltext\"/></eq:cells></eq:table></eq:section></eq:sections></eq:questionnaire>"
    "</qn:questionnaire>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keyed = [] {
    SetPacketKey("FuzzKey0123456789abcdefghijklmnop");  // as after a login
    return true;
  }();
  (void)keyed;
  if (size == 0 || size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string payload = (data[0] & 1) ? EncodeSurveyClipboard(text) : text;

  TQuarnelServer server("fuzz");
  server.SetSubdomainAccess(63);
  server.SetSubdomainVersion(8.3);
  TQuestionnaireEditorModel model(server);
  if (!model.Open(false, Survey, false, nullptr, nullptr)) return 0;
  TSurveyNode* section = model.Tree().Root()->Children.front().get();
  model.Select((data[0] & 2) ? section->Children.front().get() : section);
  const std::string before = model.Questionnaire().Xml();
  TQuestionnaireClipboard clipboard(model);
  try {
    (void)DecodeSurveyClipboard(payload);
  } catch (const EClipboardContentError&) {
    try {
      clipboard.PasteFromClipboardText(payload);
      FuzzRequire(false, "a text that does not decode is refused by the paste too");
    } catch (const EClipboardContentError&) {
    }
    FuzzRequire(model.Questionnaire().Xml() == before, "a refused paste changes nothing");
    return 0;
  }
  try {
    clipboard.PasteFromClipboardText(payload);
  } catch (const EQuarnelError&) {
    return 0;
  }
  // The pasted items took new ids of their own.
  std::set<std::string> ids;
  EnsureQuestionnaireSelection(model.Questionnaire());
  for (const TXMLNode& item :
       model.Questionnaire().SelectNodes("eq:sections/eq:section/eq:question | eq:sections/eq:section/eq:table | "
                                         "eq:sections/eq:section/eq:table/eq:cells/eq:cell"))
    FuzzRequire(ids.insert(item.GetAttribute("questionid")).second, "every question id is its own");
  // Copying the survey again works on what was pasted.
  (void)clipboard.CopyNodeToClipboard(*model.Tree().Root());
  return 0;
}
