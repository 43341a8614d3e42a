#pragma once
// The pivot grid: the fields of the pivot document in their areas (rows, columns, data, filter
// and the hidden ones), moved by dragging them between the lists or from a field's menu, a
// field's values filtered from its menu, and the pivot they make in a table. Printing and the
// exports go through the same laid-out grid.

#include <memory>
#include <string>

#include <QAbstractTableModel>

#include "client/optimization/UnitPivotGridData.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QListWidget;
class QListWidgetItem;
class QPrinter;
class QTableView;

class TPivotGridModel : public QAbstractTableModel {
  Q_OBJECT

public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetLayout(TPivotLayout layout);
  const TPivotLayout& Layout() const { return FLayout; }
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  TPivotLayout FLayout;
};

class TFramePivotGrid : public TQuarnelFrame {
  Q_OBJECT

public:
  explicit TFramePivotGrid(QWidget* parent = nullptr);
  ~TFramePivotGrid() override;

  void LoadFromText(const std::string& text);
  void SetReportTitle(const std::string& title) { FReportTitle = title; }
  const std::string& ReportTitle() const { return FReportTitle; }

  void PageSetup();
  void Print();
  void Preview();
  void ExportToExcel(const std::string& fileName) const;
  void ExportToHTML(const std::string& fileName) const;
  void ExportToXML(const std::string& fileName) const;

  TPivotGridData& Data() { return FData; }
  // Moves a field to an area as a drop would, and shows the new pivot.
  void MoveField(const std::string& name, TPivotArea area);
  // Leaves the values out of the pivot (empty: every value in again).
  void SetExcludedValues(const std::string& name, const std::set<std::string>& values);
  // Lays the pivot out again from the fields' areas.
  void Relayout();

  QTableView* PivotGrid;
  TPivotGridModel* Model;
  QListWidget* ListOf(TPivotArea area) const;

private:
  void FillFieldLists();
  void ReadFieldLists();
  void FieldMenu(QListWidget* list, const QPoint& position);
  void ChooseFilter(int field);
  void RenderTo(QPrinter& printer) const;

  TPivotGridData FData;
  std::string FReportTitle;
  std::unique_ptr<QPrinter> FPrinter;
  QListWidget* FLists[5] = {};
  bool FFilling = false;
  bool FReadPending = false;
};
