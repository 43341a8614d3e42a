// The list-view export over an item model.

#include <gtest/gtest.h>

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/qt/ListViewToXML.h"

namespace {

// A list view's model: column captions and rows of cells; a row may hold fewer cells than
// there are columns.
class TTableModel : public QAbstractTableModel {
public:
  TTableModel(QStringList captions, std::vector<QStringList> rows)
      : FCaptions(std::move(captions)), FRows(std::move(rows)) {}

  // The model is flat: a valid parent is a cell, and cells have no children, so both counts are 0
  // for it.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(FCaptions.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const QStringList& row = FRows[static_cast<size_t>(index.row())];
    // Cells missing from a short row give an invalid QVariant. For {"short"} under three captions,
    // columns 1 and 2 end here instead of reading past the list.
    if (index.column() >= row.size()) return {};
    return row[index.column()];
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= FCaptions.size()) return {};
    return FCaptions[section];
  }

private:
  QStringList FCaptions;
  std::vector<QStringList> FRows;
};

TEST(ListViewToXML, ColumnsAndItems) {
  TTableModel model({"Name", "Value"}, {{"a", "b"}});
  // The output is parsed before it is checked, so these tests depend on the XML's content and not
  // on its layout or attribute order.
  const TXMLNode root = LoadXML(TListViewToXML().Convert(model));
  ASSERT_EQ(root.NodeName(), "listview");
  const TXMLNodeList columns = root.SelectNodes("columns/column");
  ASSERT_EQ(columns.Length(), 2);
  // Attribute names are numbered from 1 by position, and the caption goes into title. Items use
  // the same numbered names, so a caption such as "A & B", which is no valid XML name, cannot
  // break them.
  EXPECT_EQ(columns.Item(0).GetAttribute("name"), "column1");
  EXPECT_EQ(columns.Item(0).GetAttribute("title"), "Name");
  EXPECT_EQ(columns.Item(1).GetAttribute("name"), "column2");
  EXPECT_EQ(columns.Item(1).GetAttribute("title"), "Value");
  const TXMLNodeList items = root.SelectNodes("listitems/listitem");
  ASSERT_EQ(items.Length(), 1);
  EXPECT_EQ(items.Item(0).GetAttribute("column1"), "a");
  EXPECT_EQ(items.Item(0).GetAttribute("column2"), "b");
}

TEST(ListViewToXML, EscapingBreaksAndShortRows) {
  TTableModel model({"A & B", "Notes", "Third"},
                    {{"x \"1\" <y>", "line 1\r\nline 2", "z"}, {"short"}, {"\xC3\xA9t\xC3\xA9", "", "last"}});
  const std::string xml = TListViewToXML().Convert(model);
  const TXMLNode root = LoadXML(xml);
  EXPECT_EQ(root.SelectSingleNode("columns/column[1]").GetAttribute("title"), "A & B");
  const TXMLNodeList items = root.SelectNodes("listitems/listitem");
  ASSERT_EQ(items.Length(), 3);
  EXPECT_EQ(items.Item(0).GetAttribute("column1"), "x \"1\" <y>");
  // The pair \r\n becomes a single break. The markup is read back as part of the attribute's text,
  // so the export has to escape it on writing.
  EXPECT_EQ(items.Item(0).GetAttribute("column2"), "line 1<br />line 2");
  EXPECT_EQ(items.Item(0).GetAttribute("column3"), "z");
  // Cells the row does not have export empty.
  EXPECT_EQ(items.Item(1).GetAttribute("column1"), "short");
  EXPECT_EQ(items.Item(1).GetAttribute("column2"), "");
  EXPECT_EQ(items.Item(1).GetAttribute("column3"), "");
  // The bytes are UTF-8 and must come back unchanged.
  EXPECT_EQ(items.Item(2).GetAttribute("column1"), "\xC3\xA9t\xC3\xA9");
  // The empty middle cell keeps its place, so "last" stays in column3 and does not move up to
  // column2.
  EXPECT_EQ(items.Item(2).GetAttribute("column3"), "last");
}

TEST(ListViewToXML, EmptyList) {
  // Without captions or rows the export must still be a well-formed document with its root
  // element. The counts are 0 whether or not the container elements are written.
  TTableModel model({}, {});
  const TXMLNode root = LoadXML(TListViewToXML().Convert(model));
  EXPECT_EQ(root.NodeName(), "listview");
  EXPECT_EQ(root.SelectNodes("columns/column").Length(), 0);
  EXPECT_EQ(root.SelectNodes("listitems/listitem").Length(), 0);
}

}  // namespace
