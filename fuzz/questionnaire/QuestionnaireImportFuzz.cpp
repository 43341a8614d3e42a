// A workbook the user picks, read back as a survey response: damaged or foreign files must end
// in the module's error (or no response), never a crash, and a response is always an eq:response
// holding only eq:answer elements.
//
// Seeds: fuzz/questionnaire/import-seeds (blank and filled workbooks of that survey, .xls and .xlsx, and a foreign one).

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "client/questionnaires/UnitEventQuestionnaireImporter.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "fuzz/FuzzSupport.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:gsf_infile_msole_new\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {

// Every kind of answer and a table, as the seeds were exported from (the exchange test's survey).
const char* const Survey = R"(<eq:questionnaire xmlns:eq="quarnel-questionnaire-1.0" name="Every kind">
  <eq:optionsets>
    <eq:optionset optionsetid="1" name="Answer"><eq:option optionid="11" name="Yes, with changes"/><eq:option optionid="12" name="No"/><eq:option optionid="13" name="Old" deleted="1"/></eq:optionset>
    <eq:optionset optionsetid="2" name="Letters"><eq:option optionid="21" name="A"/><eq:option optionid="22" name="B"/><eq:option optionid="23" name="C"/></eq:optionset>
  </eq:optionsets>
  <eq:sections>
    <eq:section name="Costs: 2024/25" number="1">
      <eq:question questionid="1" number="1.1" type="smalltext" required="1" maxlength="50" allowcomment="1" name="Company &lt;b&gt;name&lt;/b&gt;"/>
      <eq:question questionid="2" number="1.2" type="longtext"><eq:name><![CDATA[<p>Describe</p>]]></eq:name></eq:question>
      <eq:question questionid="3" number="1.3" type="number" required="1" minvalue="1" maxvalue="100" significantdigits="2" units="kg" name="Weight"/>
      <eq:question questionid="4" number="1.4" optionsetid="1" form="dropdown" name="Agree?"/>
      <eq:question questionid="5" number="1.5" optionsetid="1" form="radio" name="Radio"/>
      <eq:question questionid="6" number="1.6" optionsetid="2" form="check" name="Letters"/>
      <eq:question questionid="7" number="1.7" type="statement" name="Read this"/>
      <eq:question questionid="8" number="1.8" type="attachment" allowcomment="1" name="Attach"/>
      <eq:question questionid="9" number="1.9" type="comment" name="Remarks"/>
      <eq:question questionid="40" number="1.x" type="smalltext" enabled="0" name="Off"/>
      <eq:question questionid="41" number="1.y" type="smalltext" deleted="1" name="Gone"/>
      <eq:question questionid="42" number="1.z" type="smalltext" private="1" name="Ours"/>
      <eq:table questionid="20" number="1.10" name="Grid">
        <eq:rows><eq:row text="First"/><eq:row text="Second"/></eq:rows>
        <eq:columns><eq:column text="Text"/><eq:column text="Number"/><eq:column text="Pick"/></eq:columns>
        <eq:cells>
          <eq:cell row="1" col="1" questionid="21" type="smalltext"/>
          <eq:cell row="1" col="2" questionid="22" type="number"/>
          <eq:cell row="1" col="3" questionid="25" optionsetid="2" form="check"/>
          <eq:cell row="2" col="1" questionid="23" optionsetid="1" form="dropdown"/>
          <eq:cell row="2" col="2" questionid="24" type="statement" name="Fixed text"/>
          <eq:cell row="2" col="3" questionid="26" optionsetid="1" form="dropdown"/>
        </eq:cells>
      </eq:table>
    </eq:section>
    <eq:section name="Private" number="A" private="1"><eq:question questionid="50" type="smalltext" name="x"/></eq:section>
    <eq:section name="Abcdefghijklmnopqrstuvwxyz01" number="3" private="0">
      <eq:question questionid="30" number="3.1" optionsetid="2" form="check" name="Again"/>
    </eq:section>
  </eq:sections>
</eq:questionnaire>)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 512 * 1024) return 0;
  // The first byte picks the name the file is given; the reader looks at the content.
  const std::string file = FuzzScratchFolder() + (data[0] & 1 ? "import.xlsx" : "import.xls");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  }
  TEventQuestionnaireImporter importer([&](const std::string&) { return (data[0] & 2) != 0; });
  try {
    const TXMLNode response = importer.Import(Survey, file, "5", "7");
    if (!response) return 0;
    FuzzRequire(response.NodeName() == "eq:response", "a response");
    for (const TXMLNode& child : ChildElementsNamed(response))
      FuzzRequire(child.NodeName() == "eq:answer", "answers only");
  } catch (const EQuestionnaireError&) {
  }
  return 0;
}
