#pragma once
// "Import Items" and "Import Item Groups": the shared import frame reads an Excel or delimited
// text file; items come alone or with their item groups and quantities.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QGroupBox;
class QRadioButton;
class TFrameImport;

class TFormBidOptimizationImportItems : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationImportItems(QWidget* owner = nullptr);

  bool Execute();
  // What Execute does before the window shows.
  void Prepare();
  // The op:import element's text; empty when nothing was built.
  std::string GetXml() const { return FResult; }
  // The target fields for the chosen mode (forced, or when the mode changed).
  void DefineFields(bool force);
  // The frame's finish: true when the result was built.
  bool Finish();

  TFrameImport* FrameImport;
  QGroupBox* PanelAdditionalOptions;
  QRadioButton* RadioButtonImportItems;
  QRadioButton* RadioButtonImportItemGroups;

private:
  bool FGroupMode = false;
  bool FDefined = false;
  std::string FResult;
};

class TFormBidOptimizationImportItemGroups : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationImportItemGroups(QWidget* owner = nullptr);

  bool Execute();
  void Prepare();
  std::string GetXml() const { return FResult; }
  bool Finish();

  TFrameImport* FrameImport;

private:
  std::string FResult;
};
