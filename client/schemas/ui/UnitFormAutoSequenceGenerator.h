#pragma once
// "Auto-Sequence Generator": the modal editor of one sequence (prefix, count, suffix,
// separator, enabled) with count steps; also used without showing to start or step a sequence.

#include <string>

#include "client/schemas/UnitAutoSequence.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TAction;
class TActionList;
class TButton;

inline constexpr int AutoSequenceGeneratorHelpContext = 3017;

class TFormAutoSequenceGenerator : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormAutoSequenceGenerator(QWidget* owner = nullptr);

  // An empty xml starts a new sequence of the type; true on OK. Raises the parse error.
  bool Execute(const std::string& xml, int autoSequenceTypeId);
  std::string GetXml();
  // Without showing the form: a new sequence (modified), its text.
  std::string NewSequence(int autoSequenceTypeId);
  // Loads a sequence into the boxes without showing the form.
  void LoadSequence(const std::string& xml, int autoSequenceTypeId);
  // A step of the count in the boxes; the out-of-range error is shown on failure. The sequence
  // text afterwards.
  std::string IncrementSequence();
  std::string DecrementSequence();
  TAutoSequenceGenerator& Generator() { return FGenerator; }
  // The sequence text the form shows.
  std::string SequenceText() const { return FSequenceText; }

  QLabel* LabelPrefix;
  QLineEdit* EditPrefix;
  QLabel* LabelCount;
  QLineEdit* EditCount;
  QLabel* LabelSuffix;
  QLineEdit* EditSuffix;
  QLabel* LabelSeparator;
  QLineEdit* EditSeparator;
  QCheckBox* CheckBoxEnable;
  TButton* ButtonIncrement;
  TButton* ButtonDecrement;
  TActionList* ActionList;
  TAction* ActionOK;
  TAction* ActionCancel;
  TAction* ActionHelp;
  TAction* ActionXML;
  TAction* ActionIncrement;
  TAction* ActionDecrement;
  TButton* ButtonOK;
  TButton* ButtonCancel;
  TButton* ButtonHelp;
  TButton* ButtonXML;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ShowGenerator();
  void ReadBoxes();
  void BoxChanged();
  void CountChanged();
  bool Step(bool up);

  TAutoSequenceGenerator FGenerator;
  std::string FSequenceText;
  bool FLoading = false;
  bool FTyping = false;
};
