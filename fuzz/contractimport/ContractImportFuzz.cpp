// The contract import's reading of a file: its bytes decoded and split into rows, the columns
// mapped from the header, and every row built into a contract of the batch. Only the import's
// own errors may come out; a row that fails adds no contract, and every contract carries its
// type and its owner.
//
// Input: one flag byte (bit 0: delimiter comma or semicolon), then the file's bytes.
// Seeds: fuzz/contractimport/seeds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/contracts/UnitContractImport.h"
#include "client/contracts/UnitQVContract.h"
#include "client/contracts/UnitQVContractType.h"
#include "client/contracts/UnitQVContracts.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQVUsers.h"
#include "client/schemas/UnitQVSchemaFieldDefinitions.h"
#include "client/shell/UnitFrameQVImportData.h"
#include "client/shell/UnitImportFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 32 * 1024) return 0;
  static const bool registered = [] {
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterContractDataObjects();
    return true;
  }();
  (void)registered;
  const uint8_t flags = data[0];
  const std::vector<std::string> lines =
      FuzzTextLines(DecodeImportText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)));
  auto type = TQVDataObjectFactory::CreateObjectFromXML<TQVContractType>(
      "<qn:contracttype xmlns:qn=\"quarnel-node-2.2\" contracttypeid=\"7103\" name=\"Framework purchase agreement\" "
      "received=\"1\"/>",
      true);
  auto definitions = TQVSchemaFieldDefinitions::Create();
  auto user = TQVDataObjectFactory::CreateObjectFromXML<TQVUser>(
      "<qn:user xmlns:qn=\"quarnel-node-2.2\" userid=\"42\" firstname=\"Tess\" lastname=\"Tester\" companyid=\"9\" "
      "companyname=\"Acme\" permissionusertypeid=\"0\"/>",
      true);
  TContractImportOwner owner;
  owner.SetOwner(*user, "31");
  TQVImportListModel model;
  BuildContractImportFieldList(model.FieldList(), *type, *definitions);
  model.SetRecords(lines, lines.size() > 1 ? 1 : 0, (flags & 1) ? ";" : ",", "\"");
  model.AutoMapColumns();
  std::unique_ptr<TQVUpdateContracts> batch = TQVUpdateContracts::Create();
  TContractImportBuilder builder(*batch, *type, owner, model.FieldList(), *definitions);
  // No file named in a cell exists here: attachment cells take the refusing path.
  builder.FileExists = [](const std::string&) { return false; };
  int valid = 0;
  const TQVImportOutcome outcome = model.ImportRows(
      [&](TFrameQVImportRecord& record, bool& accept) {
        const int before = batch->GetList().Count();
        try {
          accept = builder.ImportRecord(record);
        } catch (const EQuarnelError&) {
          FuzzRequire(batch->GetList().Count() == before, "a failed row adds no contract");
          throw;
        }
        if (accept) ++valid;
      },
      {});
  FuzzRequire(outcome.ValidCount == valid, "every valid row was taken");
  FuzzRequire(batch->GetList().Count() == valid, "one contract per valid row");
  TQVContractList& list = batch->GetList();
  for (int i = 0; i < list.Count(); ++i) {
    TQVContract& contract = list.GetItem(i);
    FuzzRequire(contract.GetContractTypeID().GetAsString() == "7103", "the contract has its type");
    FuzzRequire(contract.FindAttendeeByUser("42", false) != nullptr, "the contract has its owner");
  }
  return 0;
}
