/*
 * Converts between typed text, its tagged HTML form and the single-line text of a cell, with the
 * opening tag as the sole mark that tells typed text from other HTML.
 */
#include "client/shell/UnitNextPropertyPanelText.h"

#include "GLOBAL/FastXMLReader.h"
#include "platform/rtl/SysUtils.h"

std::string NxPlainTextHTML(const std::string& text) {
  if (text.empty()) return {};
  const std::string encoded =
      StringReplace(XMLEncode(text), "&apos;", "'", rfReplaceAll | rfIgnoreCase);
  return std::string(NxPlainTextOpenTag) + encoded + NxPlainTextCloseTag;
}

bool NxIsPlainTextHTML(const std::string& html) {
  return html.empty() || html.starts_with(NxPlainTextOpenTag);
}

std::string NxUnwrapPlainTextHTML(const std::string& html) {
  if (html.empty() || !html.starts_with(NxPlainTextOpenTag)) return html;
  // The closing tag is cut only when it ends the value, so a value without it loses just the
  // opening tag.
  std::string inner = html.substr(std::string(NxPlainTextOpenTag).size());
  if (inner.ends_with(NxPlainTextCloseTag))
    inner.resize(inner.size() - std::string(NxPlainTextCloseTag).size());
  return inner;
}

std::string NxHTMLCellText(const std::string& html) {
  TFastXMLReader reader;
  // The added root gives the reader one enclosing element, even for bare text or several sibling
  // elements.
  reader.LoadFromString("<html>" + html + "</html>");
  std::string text;
  while (reader.Read()) text += reader.ReadElementText();
  return Trim(text);
}

std::string NxMemoCellText(const std::string& text) {
  return StringReplace(text, "\r\n", " ", rfReplaceAll);
}
