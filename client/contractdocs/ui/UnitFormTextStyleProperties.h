#pragma once
// "Text Style": one style record (name, optional font and size, bold, italic, underline) edited
// on a copy. A plain window: its texts are shown as they are.

#include <memory>

#include "client/contractdocs/UnitTextStyles.h"
#include "platform/ui/UnitForms.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

class TFormTextStyleProperties : public TForm {
  Q_OBJECT

public:
  explicit TFormTextStyleProperties(QWidget* owner = nullptr);

  // The working copy becomes a copy of the style (an empty one for nullptr); true on OK.
  bool Execute(const TTextStyle* style);
  void Load(const TTextStyle* style);
  // The working copy, read by the caller after OK.
  TTextStyle& Style() { return FStyle; }
  // Takes the controls into the copy and validates it; false (message shown) keeps the window.
  bool ButtonOKClick();
  void UpdateControlStates();

  QLineEdit* EditStyleName;
  QCheckBox* CheckBoxFontName;
  QComboBox* ComboBoxFontName;
  QCheckBox* CheckBoxFontSize;
  QSpinBox* EditFontSize;
  QCheckBox* CheckBoxBold;
  QCheckBox* CheckBoxItalic;
  QCheckBox* CheckBoxUnderline;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

private:
  TTextStyle FStyle;
};
