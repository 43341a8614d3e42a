#pragma once
// The list-view export: a list view's columns and items, read from its item model, as the XML
// that the export and print style sheets take:
//
//   <listview>
//     <columns><column name="column1" title="Caption"/>...</columns>
//     <listitems><listitem column1="item caption" column2="sub-item 1" .../>...</listitems>
//   </listview>
//
// Column n is model column n - 1; the item caption is column 0 and sub-item n - 2 is column
// n - 1, with every CR LF of a sub-item written as "<br />". Only top-level rows are items. A cell
// without data exports as an empty value.

#include <string>

class QAbstractItemModel;

class TListViewToXML {
public:
  TListViewToXML() = default;
  TListViewToXML(const TListViewToXML&) = delete;
  TListViewToXML& operator=(const TListViewToXML&) = delete;

  std::string Convert(const QAbstractItemModel& listView);
};
