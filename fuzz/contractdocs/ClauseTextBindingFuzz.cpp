// Stored clause HTML through the clause text editors' conversions: references replaced by a
// number, fields normalised, document fields by display name. Never raises; a text without
// placeholder spans and line-break pairs comes back unchanged, and storing twice changes
// nothing more.
//
// Input: the stored HTML.
// Seeds: fuzz/contractdocs/clause-seeds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "client/contractdocs/UnitContractClauseTextBinding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string html(reinterpret_cast<const char*>(data), size);
  const std::string shown = TContractClauseTextBinding::TextForEditor(html, [](const std::string& id) { return "<" + id + ">"; });
  const std::string stored = TContractClauseTextBinding::TextForStorage(shown);
  if (TContractClauseTextBinding::TextForStorage(stored) != stored) std::abort();
  (void)TContractClauseTextBinding::DocumentFieldsForDisplay(html);
  if (html.find("mce_") == std::string::npos && html.find("\r\n") == std::string::npos && shown != html) std::abort();
  return 0;
}
