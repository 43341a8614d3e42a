#pragma once
// The import list view: the lines of a delimited text as rows, a target field per column chosen
// from the menu under the column header, and the import that hands every row's record to the
// owner and asks whether to go on when some rows cannot be imported. The rows are owner data:
// each line is split once when its row is made, and its texts are given when it is shown.

#include <functional>
#include <string>
#include <vector>

#include "client/shell/UnitFrameQVImportData.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QActionGroup;
class TListView;
struct TVirtualListRow;

// A mapping menu item: the field it maps to (empty for "< Ignore >").
class TImportMenuTBXItem : public TMenuItem {
  Q_OBJECT

public:
  TImportMenuTBXItem(QObject* owner, const std::string& name, const std::string& caption, std::string fieldName,
                     bool required);
  const std::string& FieldName() const { return FFieldName; }
  // Drawn in maroon.
  bool Required() const { return FRequired; }

private:
  std::string FFieldName;
  bool FRequired;
};

class TFrameQVImportListView : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFrameQVImportListView(QWidget* parent = nullptr);
  ~TFrameQVImportListView() override;

  // Copies the lines without the empty ones, keeps the settings, rebuilds the rows and the menu
  // and guesses the mapping from the header line.
  void SetRecords(const std::vector<std::string>& lines, int startIndex, const std::string& delimiter,
                  const std::string& qualifier);
  // Adds or removes rows at the top; raises the out-of-bounds message outside 0 to the line count.
  void SetStartIndex(int index);
  void RebuildItems();
  void RebuildColumnMenu();
  void AutoMapColumns();
  // Raises the first mapping fault.
  void ValidateMapping();
  // Hands each row's record to OnImportRecord under a wait form; true when the import may go on.
  bool Import();

  static std::vector<std::string> SplitLine(const std::string& line, const std::string& delimiter,
                                            const std::string& qualifier) {
    return ::SplitLine(line, delimiter, qualifier);
  }

  TQVImportListModel& Model() { return FModel; }
  TFrameQVImportFieldList& FieldList() { return FModel.FieldList(); }
  int StartIndex() const { return FModel.StartIndex(); }
  bool AutoMapHeader() const { return FModel.AutoMapHeader; }
  void SetAutoMapHeader(bool value) { FModel.AutoMapHeader = value; }
  // The column's field name; empty for "< Ignore >".
  std::string ColumnField(int column) const { return FModel.ColumnField(column); }
  void SetColumnField(int column, const std::string& fieldName);

  // Handlers.
  void ListViewColumnClick(int column);
  void ListViewCustomDrawItem(TVirtualListRow& row);
  // Maps the clicked column to the item's field.
  void MenuItemClick(TImportMenuTBXItem* item);
  // Where the menu opened last, in screen coordinates, and for which column.
  QPoint LastMenuPosition() const { return FLastMenuPosition; }
  int ClickedColumn() const { return FClickedColumn; }

  std::function<void(TFrameQVImportListView* sender)> OnBeginImport;
  std::function<void(TFrameQVImportListView* sender, TFrameQVImportRecord& record, bool& accept)> OnImportRecord;
  std::function<void(TFrameQVImportListView* sender)> OnEndImport;

  TListView* ListView;
  TPopupMenu* PopupMenuListViewParamColumns;

private:
  // The list view's columns and row count follow the model.
  void SyncColumns();
  void UpdateColumnCaptions();

  TQVImportListModel FModel;
  QActionGroup* FMenuGroup;
  int FClickedColumn = -1;
  QPoint FLastMenuPosition;
};
