#pragma once
// The survey editor's "Table Editor" panel: the grid of the selected table question in an
// embedded page with its toolbar (counts, headers, Copy Cell, inserting, deleting and moving rows
// and columns, widths), the table-question commands of the tree, and "Copy Table Cells". The page
// asks for the editor's actions through its "ActionForm".

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "client/questionnaires/UnitQuestionnaireTables.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class IWebBrowser;
class QAction;
class QCheckBox;
class QMenu;
class QSpinBox;
class QToolButton;
class TButton;
class TDockablePanel;
class TPageActionFormExecutor;

class TFrameQuestionnaireTableEditor : public QWidget {
  Q_OBJECT
public:
  // The actions belong to the editor window, whose action list the page's requests name.
  TFrameQuestionnaireTableEditor(QWidget* editor, TQuestionnaireEditorModel& model);
  ~TFrameQuestionnaireTableEditor() override;

  // Shows or hides the panel for the selected node and renders the grid page.
  void ShowTableEditor();
  void UpdateActions();
  // A request of the page: an action of the editor's list by its exact name.
  void ExecutePageAction(const std::string& name, const std::string& data);
  // The page's headers and widths; nothing when the page cannot be read.
  std::optional<TTablePage> ReadPage() const;
  // The tree got the focus while a table is selected: the table's own settings are shown.
  void TreeViewEnter();
  // Runs the command; a failure is shown and the page rendered again.
  void Run(const std::function<void()>& command);

  TQuestionnaireTableEditor Tables;
  std::function<void()> OnChanged;
  TDockablePanel* PanelTableEditor = nullptr;  // set by the editor

  IWebBrowser* WebBrowserTableEditor;
  QSpinBox* EditRowCount;
  QSpinBox* EditColumnCount;
  QToolButton* ButtonTableColumnWidths;
  QMenu* MenuTableColumnWidths;
  QAction* ActionNewTableQuestion;
  QAction* ActionInsertTableQuestion;
  QAction* ActionNewTableSubQuestion;
  QAction* ActionTableEditorSelectCell;
  QAction* ActionTableEditorProperties;
  QAction* ActionCopyTableCell;
  QAction* ActionInsertTableCell;
  QAction* ActionInsertTableRow;
  QAction* ActionInsertTableColumn;
  QAction* ActionDeleteTableCell;
  QAction* ActionDeleteTableRow;
  QAction* ActionDeleteTableColumn;
  QAction* ActionMoveTableRowUp;
  QAction* ActionMoveTableRowDown;
  QAction* ActionMoveTableColumnLeft;
  QAction* ActionMoveTableColumnRight;
  QAction* ActionTableHeaders;
  QAction* ActionTableRowHeaders;
  QAction* ActionTableColumnHeaders;
  // The data of the last page request, as the action's tag.
  int PageActionTag = 0;

private:
  void FillWidthsMenu();
  void ShowCounts();
  void Changed();
  void Confirmed(const char* prompt, const std::function<void()>& command);
  void CopyCell();
  std::string Tr(const char* literal) const;

  QWidget* FEditor;
  TQuestionnaireEditorModel& FModel;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  std::unique_ptr<TPageActionFormExecutor> FPageLinks;
  int FLoading = 0;
};

// "Copy Table Cells": the table's grid; the toggled cells take the highlighted cell's settings.
class TFormQuestionnaireCopyTableCells : public TQuarnelForm {
  Q_OBJECT
public:
  explicit TFormQuestionnaireCopyTableCells(QWidget* owner = nullptr);
  ~TFormQuestionnaireCopyTableCells() override;
  bool Execute(const std::string& tableXml, const std::string& surveyXml);
  // The toggled cells of the page as (row, column).
  std::vector<std::pair<int, int>> ToggledCells() const;
  std::string GetTableXML() const;

  IWebBrowser* WebBrowser;
  TButton* ButtonFinish;
  TButton* ButtonCancel;

private:
  std::string FTableXml;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
};
