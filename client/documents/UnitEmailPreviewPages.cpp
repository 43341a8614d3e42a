/*
 * Load replaces the stored messages with the visible ones of a batch, and the other methods turn a
 * requested number or typed text into a valid position in that list, with 0 standing for no page.
 */
#include "client/documents/UnitEmailPreviewPages.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"

void TEmailPreviewPages::Load(const std::string& batchXml) {
  FPages.clear();
  const TXMLNode batch = LoadXML(batchXml);
  EnsureQnSelection(batch);
  for (const TXMLNode& email : batch.SelectNodes("descendant-or-self::qn:email"))
    if (email.GetAttribute("hidepreview") != "1") FPages.push_back(email.Xml());
}

int TEmailPreviewPages::Clamp(int n) const {
  if (FPages.empty()) return 0;
  if (n < 1) return 1;
  return n > Count() ? Count() : n;
}

std::string TEmailPreviewPages::Page(int n) const {
  const int page = Clamp(n);
  return page == 0 ? std::string() : FPages[page - 1];
}

int TEmailPreviewPages::ParsePageNumber(const std::string& text) const {
  const std::string trimmed = Trim(text);
  // At most nine digits are taken, so the largest entry, 999999999, still fits an int.
  if (trimmed.empty() || trimmed.size() > 9) return 0;
  for (char c : trimmed)
    if (c < '0' || c > '9') return 0;
  const int n = StrToIntDef(trimmed, 0);
  return n >= 1 && n <= Count() ? n : 0;
}
