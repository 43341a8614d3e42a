#pragma once
// FastReport templates (.fr3) over one loaded report database: the report data sets a template
// addresses by user name, and a run that draws the template's bands (title, page header, master
// and detail data bands, page footer) with their text objects to HTML. Scripts and other objects
// are not drawn; the run lists them.

#include <string>
#include <vector>

#include "reportlib/UnitSQLiteDataModule.h"

inline constexpr const char* SFastReportDesignerMissing = "The report designer is not available in this version.";

struct TFastReportDataSet {
  std::string UserName;
  TSQLiteDataSource* Source = nullptr;
};

struct TFastReportText {
  double Left = 0, Top = 0, Width = 0, Height = 0;
  std::string FontName = "Arial";
  int FontSize = 10;
  int FontStyle = 0;  // 1 bold, 2 italic, 4 underline
  std::string Text;
};

struct TFastReportBand {
  std::string Kind;      // the band's class name, TfrxMasterData ...
  std::string DataSet;   // user name of its data set (data bands)
  double Height = 0;
  std::vector<TFastReportText> Texts;
};

class TFastReportDataModule {
public:
  // Forgets the data sets made before, then one per data source of the module, in order.
  void AttachDatabase(TSQLiteDataModule& module);
  const std::vector<TFastReportDataSet>& DataSets() const { return FDataSets; }
  const TFastReportDataSet* Find(const std::string& userName) const;

  // A missing file leaves an empty report without a file name (false); a file that is no
  // template raises.
  bool LoadFromFile(const std::string& fileName);
  const std::string& FileName() const { return FFileName; }
  const std::vector<TFastReportBand>& Bands() const { return FBands; }
  // What the run does not draw: scripts and objects other than text, by class and name.
  const std::vector<std::string>& NotDrawn() const { return FNotDrawn; }

  // The prepared report as an HTML document.
  std::string PrepareHtml();

private:
  std::string Fill(const std::string& text) const;
  void DrawBand(const TFastReportBand& band, std::string& html) const;

  TSQLiteDataModule* FModule = nullptr;
  std::vector<TFastReportDataSet> FDataSets;
  std::string FFileName;
  std::vector<TFastReportBand> FBands;
  std::vector<std::string> FNotDrawn;
};
