#pragma once
// "Numeric Field Format": the modal editor of a numeric display format (name, description,
// pattern, enabled) with a live preview of the pattern on a sample number.

#include <string>

#include "client/schemas/UnitNumericFieldFormat.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TAction;
class TActionList;
class TButton;

inline constexpr int NumericFieldFormatHelpContext = 3016;

class TFormNumericFieldFormat : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormNumericFieldFormat(QWidget* owner = nullptr);

  // An empty xml starts a new format; true on OK. Raises the parse error before showing.
  bool Execute(const std::string& xml);
  // Fills the boxes without showing the form.
  void LoadFormat(const std::string& xml);
  std::string GetXml();
  TNumericFieldFormat& Format() { return FFormat; }
  void ComboBoxExamplesChange(int index);

  QLabel* LabelName;
  QLineEdit* EditName;
  QLabel* LabelDescription;
  QPlainTextEdit* MemoDescription;
  QLabel* LabelExamples;
  QComboBox* ComboBoxExamples;
  QLabel* LabelFilter;
  QLineEdit* EditFilter;
  QCheckBox* CheckBoxEnabled;
  QLabel* LabelBefore;
  QLabel* LabelBeforeValue;
  QLabel* LabelAfter;
  QLabel* LabelAfterValue;
  TActionList* ActionList;
  TAction* ActionOK;
  TAction* ActionCancel;
  TAction* ActionHelp;
  TAction* ActionXML;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TButton* ButtonXML;

private:
  void ReadBoxes();
  void Changed();
  void ShowPreview();

  TNumericFieldFormat FFormat;
  bool FLoading = false;
};
