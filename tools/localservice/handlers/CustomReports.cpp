// Custom reports: a sample Excel template in the document library's project report root, with a
// band of the project's lots and one of its bids, so that a report runs on any project; and one
// in the survey report root with a survey's questions, answers and scores. The
// template's revision is downloaded like every library file; the library module answers the
// node loads. The library's own sample "Bid Sheet" is made here too (SampleReportWorkbook).

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/sheet/Workbook.h"
#include "tools/localservice/handlers/Handlers.h"

namespace {

constexpr const char* SeedPart = "custom report templates";
constexpr const char* SurveySeedPart = "survey report templates";

// A workbook's bytes, through a file of its own (the extension decides the format).
std::string WorkbookBytes(TSheetWorkbook& workbook, const char* extension = ".xls") {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("customreport-seed-" + std::to_string(::getpid()) + extension);
  workbook.SaveToFile(file.string());
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  in.close();
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  return bytes.str();
}

// Bands of a survey's questions, its answers and its evaluation scores.
std::string SurveyTemplate() {
  TSheetWorkbook workbook;
  TSheetWorksheet& sheet = workbook.Sheet(0);
  const char* heads[][4] = {{"Question", "Section", "Text", "Type"},
                            {"Question id", "Respondent", "Answer", "Comment"},
                            {"Question id", "Evaluator", "Respondent", "Score"}};
  const char* tags[][4] = {{"##Question##number", "##Question##sectionnumber", "##Question##name", "##Question##type"},
                           {"##Answer##questionid", "##Answer##eventattendeeid", "##Answer##text", "##Answer##comment"},
                           {"##EvaluationScore##questionid", "##EvaluationScore##evaluatorid",
                            "##EvaluationScore##eventattendeeid", "##EvaluationScore##score"}};
  for (int band = 0; band < 3; ++band)
    for (int col = 0; col < 4; ++col) {
      sheet.SetText(col, band * 3, heads[band][col]);
      sheet.SetText(col, band * 3 + 1, tags[band][col]);
    }
  workbook.DefinedNames() = {
      {"__Question__", 0, {0, 1, 3, 1}}, {"__Answer__", 0, {0, 4, 3, 4}}, {"__EvaluationScore__", 0, {0, 7, 3, 7}}};
  return WorkbookBytes(workbook);
}

// The template's workbook as bytes: tags name the report database's tables and columns, the
// defined names mark each band's rows.
std::string LotsAndBidsTemplate() {
  TSheetWorkbook workbook;
  TSheetWorksheet& sheet = workbook.Sheet(0);
  sheet.SetText(0, 0, "Lot");
  sheet.SetText(1, 0, "Name");
  sheet.SetText(2, 0, "Currency");
  sheet.SetText(0, 1, "##Lot##lotid");
  sheet.SetText(1, 1, "##Lot##name");
  sheet.SetText(2, 1, "##Lot##currencycode");
  sheet.SetText(0, 3, "Bid");
  sheet.SetText(1, 3, "Lot id");
  sheet.SetText(2, 3, "Bidder");
  sheet.SetText(3, 3, "Amount");
  sheet.SetText(0, 4, "##Bid##bidid");
  sheet.SetText(1, 4, "##Bid##internallotid");
  sheet.SetText(2, 4, "##Bid##eventattendeeid");
  sheet.SetText(3, 4, "##Bid##bidamount");
  workbook.DefinedNames() = {{"__Lot__", 0, {0, 1, 2, 1}}, {"__Bid__", 0, {0, 4, 3, 4}}};
  return WorkbookBytes(workbook);
}

// The library's "Bid Sheet" (.xlsx): the project's id and name, then each bid with its lot's and
// its bidder's names, through a query of the template's own.
std::string BidSheetTemplate() {
  TSheetWorkbook workbook;
  TSheetWorksheet& sheet = workbook.Sheet(0);
  sheet.SetName("Bid Sheet");
  sheet.SetText(0, 0, "Project");
  sheet.SetText(1, 0, "##Project##eventid");
  sheet.SetText(2, 0, "##Project##name");
  sheet.SetText(0, 2, "Lot");
  sheet.SetText(1, 2, "Bidder");
  sheet.SetText(2, 2, "Amount");
  sheet.SetText(0, 3, "##BidSheet##lot");
  sheet.SetText(1, 3, "##BidSheet##bidder");
  sheet.SetText(2, 3, "##BidSheet##amount");
  TSheetWorksheet& queries = workbook.AddSheet("__SQL");
  queries.SetText(0, 0, "BidSheet");
  queries.SetText(1, 0,
                  "SELECT Lot.name AS lot, Attendee.companyname AS bidder, Bid.bidamount AS amount FROM Bid "
                  "JOIN Lot ON Lot.internallotid = Bid.internallotid "
                  "JOIN Attendee ON Attendee.eventattendeeid = Bid.eventattendeeid "
                  "ORDER BY Lot.lotid, Bid.bidamount");
  workbook.DefinedNames() = {{"__Project__", 0, {0, 0, 2, 0}}, {"__BidSheet__", 0, {0, 3, 2, 3}}};
  return WorkbookBytes(workbook, ".xlsx");
}

// The fixture's template document in its report root, its revisions holding the workbook; once.
void SeedTemplate(TServiceCall& call, const char* part, const char* fixture, const char* root,
                  std::string (*workbook)()) {
  if (call.Store.IsSeeded(part)) return;
  const std::string text = call.Fixture(fixture);
  call.Store.Transaction([&] {
    call.Store.MarkSeeded(part);
    if (text.empty()) return;
    const TXMLNode document = LoadXML(text);
    document.SetAttribute("librarydocumentrootid", root);
    document.SetAttribute("librarydocumenttypeid", "11");
    for (const TXMLNode& revision : document.SelectNodes(".//*[@storedfile]"))
      call.Store.PutFile(revision.GetAttribute("storedfile"), workbook(), "42");
    call.Store.PutObject(document);
  });
}

// Seeds before the library module answers its first node load; passes every request on.
TServiceAnswer Seed(TServiceCall& call) {
  SeedTemplate(call, SeedPart, "customreportseed", "6", LotsAndBidsTemplate);
  SeedTemplate(call, SurveySeedPart, "customreportsurveyseed", "9", SurveyTemplate);
  return {};
}

}  // namespace

std::string SampleReportWorkbook(const std::string& name) {
  if (name == "bidsheet") return BidSheetTemplate();
  return {};
}

TServiceModule CustomReportsModule() {
  return {"custom reports", {}, {}, {}, {{"*", Seed}}};
}
