#pragma once
// The base of every frame of the client: translated when it is created, and again when the
// owning form's Translate asks it to.

#include <string>

#include "platform/ui/UnitForms.h"

class TQuarnelFrame : public TFrame {
  Q_OBJECT

public:
  explicit TQuarnelFrame(QWidget* parent = nullptr);

  // The literal's text in the current language, in the namespace of the frame's class.
  virtual void TranslateText(const std::string& literal, std::string& text) const;
  // The page of the frame's class applied to the frame and what it owns.
  virtual void Translate();

  std::string TranslatedText(const std::string& literal) const;

  // Gives a panel the theme's panel colour (frames made by code colour their tool-bar panels).
  static void ApplyBackgroundColor(QWidget* panel);

protected:
  void DoCreate() override;
};
