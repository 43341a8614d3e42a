// The company import's reading of a file: its bytes decoded and split into rows, the columns
// mapped from the header, and every row built into the import batch. Only the import's own
// errors may come out; a row that fails leaves no company behind, and every user carries its
// company's id.
//
// Input: one flag byte (bit 0: delimiter comma or semicolon, bits 1-2: import type 1 to 3, bit 3:
// user names from e-mail addresses), then the file's bytes.
// Seeds: fuzz/companyimport/seeds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/core/UnitQVDataParser.h"
#include "client/shell/UnitImportFiles.h"
#include "client/suppliers/UnitCompanyImport.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 32 * 1024) return 0;
  static const bool registered = [] {
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterCompanyDataObjects();
    return true;
  }();
  (void)registered;
  const uint8_t flags = data[0];
  const std::vector<std::string> lines =
      FuzzTextLines(DecodeImportText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)));
  TCompanyImportSettings settings;
  settings.ImportType = 1 + ((flags >> 1) & 3) % 3;
  settings.UserNameGenerationType = (flags >> 3) & 1;
  settings.RoleId = "15";
  settings.SubdomainId = "7";
  settings.CompanyId = "9201";
  settings.CompanyName = "Nordwerk";
  TQVImportListModel model;
  BuildCompanyImportFieldList(model.FieldList(), settings.ImportType, {}, nullptr);
  settings.Fields = &model.FieldList();
  model.SetRecords(lines, lines.size() > 1 ? 1 : 0, (flags & 1) ? ";" : ",", "\"");
  model.AutoMapColumns();
  std::unique_ptr<TQVImportCompanies> batch = TQVImportCompanies::Create();
  TCompanyImportBuilder builder(*batch, settings);
  builder.Begin();
  int valid = 0;
  const TQVImportOutcome outcome = model.ImportRows(
      [&](TFrameQVImportRecord& record, bool&) {
        const int before = batch->GetList().Count();
        try {
          builder.ImportRecord(record);
        } catch (const EQuarnelError&) {
          FuzzRequire(batch->GetList().Count() == before, "a failed row adds no company");
          throw;
        }
        ++valid;
      },
      {});
  builder.End();
  FuzzRequire(outcome.ValidCount == valid, "every valid row was taken");
  TQVImportCompanyList& list = batch->GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVImportCompany& company = list.GetItem(i);
    TQVUserList& users = company.GetUsers().GetUserList();
    for (int u = 0; u < users.Count(); ++u)
      FuzzRequire(users.GetItem(u).GetCompanyID().GetAsString() == company.GetCompanyID().GetAsString(),
                  "users carry their company's id");
  }
  return 0;
}
