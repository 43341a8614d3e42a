/*
 * Walks a Qt item model and writes its headers and top-level rows through one TFastXMLWriter.
 * Convert writes the column descriptions first, then the items, and both number their columns from
 * 1, so an item's attribute names match the names listed under columns. Each WriteAttribute
 * follows the WriteNode of the element it belongs to.
 */
#include "client/core/qt/ListViewToXML.h"

#include <QAbstractItemModel>

#include "GLOBAL/FastXMLWriter.h"

namespace {

std::string Utf8(const QVariant& value) { return value.toString().toStdString(); }

std::string CrLfAsBreaks(std::string text) {
  size_t at = 0;
  while ((at = text.find("\r\n", at)) != std::string::npos) {
    text.replace(at, 2, "<br />");
    // Skips the six characters just inserted: in "a\r\nb" the match is at 1 and the search resumes
    // at 7, on the b. A lone CR or LF stays.
    at += 6;
  }
  return text;
}

}  // namespace

std::string TListViewToXML::Convert(const QAbstractItemModel& listView) {
  TFastXMLWriter writer;
  const int columns = listView.columnCount();
  const int rows = listView.rowCount();

  writer.WriteNode(fxStartElement, "listview");
  writer.WriteNode(fxStartElement, "columns");
  for (int c = 0; c < columns; ++c) {
    writer.WriteNode(fxEmptyElement, "column");
    writer.WriteAttribute("name", "column" + std::to_string(c + 1));
    writer.WriteAttribute("title", Utf8(listView.headerData(c, Qt::Horizontal, Qt::DisplayRole)));
  }
  writer.WriteNode(fxEndElement, "columns");

  writer.WriteNode(fxStartElement, "listitems");
  for (int r = 0; r < rows; ++r) {
    writer.WriteNode(fxEmptyElement, "listitem");
    // The caption is written outside the loop because its line breaks are not converted.
    writer.WriteAttribute("column1", Utf8(listView.data(listView.index(r, 0), Qt::DisplayRole)));
    for (int c = 1; c < columns; ++c) {
      writer.WriteAttribute("column" + std::to_string(c + 1),
                            CrLfAsBreaks(Utf8(listView.data(listView.index(r, c), Qt::DisplayRole))));
    }
  }
  writer.WriteNode(fxEndElement, "listitems");
  writer.WriteNode(fxEndElement, "listview");
  return writer.GetXML();
}
