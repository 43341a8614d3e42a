/*
 * Translates a frame at creation through the virtual Translate, so an override takes part, and
 * looks up single literals under the name of the frame's most derived Q_OBJECT class; colouring
 * ignores a null panel.
 */
#include "platform/ui/UnitQuarnelFrame.h"

#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitTranslationHook.h"

TQuarnelFrame::TQuarnelFrame(QWidget* parent) : TFrame(parent) {}

void TQuarnelFrame::DoCreate() { Translate(); }

void TQuarnelFrame::TranslateText(const std::string& literal, std::string& text) const {
  text = UiTranslateText(metaObject()->className(), literal);
}

std::string TQuarnelFrame::TranslatedText(const std::string& literal) const {
  std::string text;
  TranslateText(literal, text);
  return text;
}

void TQuarnelFrame::Translate() { UiTranslateObject(this); }

void TQuarnelFrame::ApplyBackgroundColor(QWidget* panel) {
  if (panel) SetControlColor(panel, ThemePanelColor());
}
