#pragma once
// "Pivot Grid": one solved scenario's flat table pivoted in the frame, with the tool bar's page
// setup, print preview, print and exports. Made by the analysis window for one display.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QStatusBar;
class QToolBar;
class TAction;
class TActionList;
class TFramePivotGrid;

inline constexpr int PivotGridHelpContext = 2670;

class TFormPivotGrid : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormPivotGrid(QWidget* owner = nullptr);
  ~TFormPivotGrid() override;

  // Loads the pivot document, then shows the window modally.
  void Show(const std::string& text, const std::string& title);
  // The frame's loading without showing (what Show does first).
  void Load(const std::string& text, const std::string& title);
  void SetTitle(const std::string& title);

  TFramePivotGrid* FramePivotGrid;
  QToolBar* Toolbar;
  QStatusBar* StatusBar;
  TActionList* ActionList;
  TAction* ActionDesignReport;
  TAction* ActionPageSetup;
  TAction* ActionPrintPreview;
  TAction* ActionPrint;
  TAction* ActionExport;
  TAction* ActionExportToExcel;
  TAction* ActionExportToHTML;
  TAction* ActionExportToXML;
  TAction* ActionHelpContents;

private:
  // The save dialog of one export; the frame writes the chosen file.
  void Export(const char* filter, const char* extension, void (TFramePivotGrid::*write)(const std::string&) const);
};
