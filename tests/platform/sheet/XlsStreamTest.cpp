// The .xls stream reader's cells: in position order whatever order the file gives them, the
// file's last record of a position winning.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sheet/XlsStream.h"

namespace {

std::string Record(uint16_t type, const std::string& body) {
  std::string record;
  for (uint16_t v : {type, static_cast<uint16_t>(body.size())}) {
    record += static_cast<char>(v & 0xFF);
    record += static_cast<char>(v >> 8);
  }
  return record + body;
}

std::string U16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string Number(uint16_t row, uint16_t col, double value) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &value, 8);
  return Record(0x0203, U16(row) + U16(col) + U16(0) + bytes);
}

// Globals naming one worksheet, then the sheet with the given cell records.
std::string Stream(const std::string& cells) {
  const std::string bof = Record(0x0809, U16(0x0600) + std::string(14, '\0'));
  const std::string eof = Record(0x000A, "");
  const auto globals = [&](uint32_t offset) {
    std::string body;
    for (int i = 0; i < 4; ++i) body += static_cast<char>((offset >> (8 * i)) & 0xFF);
    // Visible, a worksheet, the name in 8-bit characters.
    body += std::string("\0\0\x04\0", 4) + "Bids";
    return bof + Record(0x0085, body) + eof;
  };
  const std::string head = globals(0);
  return globals(static_cast<uint32_t>(head.size())) + bof + cells + eof;
}

TEST(XlsStream, CellsComeInPositionOrderAndTheLastOfAPositionWins) {
  struct TCase {
    std::string Cells;
    std::vector<std::pair<std::pair<int, int>, double>> Expected;
  };
  const std::vector<TCase> cases = {
      {Number(0, 0, 1) + Number(0, 1, 2) + Number(1, 0, 3), {{{0, 0}, 1}, {{0, 1}, 2}, {{1, 0}, 3}}},
      {Number(1, 0, 1) + Number(0, 1, 2) + Number(0, 0, 3) + Number(1, 0, 4), {{{0, 0}, 3}, {{0, 1}, 2}, {{1, 0}, 4}}},
      {Number(2, 2, 1) + Number(2, 2, 5), {{{2, 2}, 5}}},
      {"", {}},
  };
  for (const TCase& c : cases) {
    const TXlsStreamInfo info = ParseXlsWorkbookStream(Stream(c.Cells), {});
    ASSERT_EQ(info.Sheets.size(), 1u);
    std::vector<std::pair<std::pair<int, int>, double>> cells;
    for (const auto& [key, cell] : info.Sheets[0].Cells) cells.push_back({key, cell.Number});
    EXPECT_EQ(cells, c.Expected);
  }
}

}  // namespace
