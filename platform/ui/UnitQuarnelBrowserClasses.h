#pragma once
// The base of every window of the client: the interface font, the theme's panel colour, the
// scaling of sizeable windows on screens above 96 pixels per inch, and the translation of the
// window's texts when it is created and when the language changes.

#include <string>

#include "platform/ui/UnitForms.h"

class TQuarnelForm : public TForm {
  Q_OBJECT

public:
  explicit TQuarnelForm(QWidget* owner = nullptr);

  virtual void ApplyUiFont();
  virtual void ApplyThemeColors();
  // The literal's text in the current language, in the namespace of the form's class.
  virtual void TranslateText(const std::string& literal, std::string& text) const;
  // The page of the form's class applied to the form and what it owns (not its frames: a form
  // that holds frames translates them in its override).
  virtual void Translate();

  // TranslateText as a result.
  std::string TranslatedText(const std::string& literal) const;

  // Only the font name of the form, and of labels with a font of their own, changes; the same
  // for every control below (not for other windows). Size, style and colour stay.
  static void ApplyFontName(QWidget* control, const std::string& fontName);
  // Forms, frames, panels and page controls showing the button-face colour get the theme's panel
  // colour; the same for every control below. Other colours stay.
  static void ApplyThemeColor(QWidget* control);

  // A sizeable form is scaled to the screen; fixed borders keep their size.
  void ScaleToScreen();
  void SetScaledHeight(int value);
  void SetScaledWidth(int value);
  void SetScaledClientHeight(int value);

protected:
  // The font, colour, scaling and translation passes, then FormCreate.
  void DoCreate() override;
};

class TXMLNode;

// The base of the bid-optimisation constraint dialogs.
class TQuarnelBidOptimizationForm : public TQuarnelForm {
  Q_OBJECT

public:
  using TQuarnelForm::TQuarnelForm;

  // The edited rule element as XML text; called only after EditConstraint answered true.
  virtual std::string GetConstraintXml() = 0;
  // Loads the rule (an empty text: the editor's default element) against the event document
  // and the scenario node, shows the dialog modally and answers true when it closed with OK.
  virtual bool EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml,
                              const TXMLNode& scenarioXml) = 0;
};

// Value scaled to the screen: when pixelsPerInch is above 96, value x pixelsPerInch / 96 to the
// nearest whole number (halves to even); otherwise value itself.
int ScaledValue(int value, int pixelsPerInch);

// The screen's pixels per inch beyond what Qt's own device-pixel scaling covers already (96 when
// Qt scales the whole window), or the value set by OverrideScreenPixelsPerInch (0: the screen's).
int ScreenPixelsPerInch();
void OverrideScreenPixelsPerInch(int pixelsPerInch);

// The interface font: the first of "Segoe UI", "Tahoma", "MS Sans Serif" among the screen's
// fonts, else the desktop's font; chosen once per run.
std::string UiFontName();

// Translate of every form that is a TQuarnelForm: what a language switch runs.
void RefreshAllQuarnelForms();
