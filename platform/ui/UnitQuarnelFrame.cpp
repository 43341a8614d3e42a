#include "platform/ui/UnitQuarnelFrame.h"

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/core/qt/QtTranslationTarget.h"
#include "platform/ui/UnitControls.h"

TQuarnelFrame::TQuarnelFrame(QWidget* parent) : TFrame(parent) {}

void TQuarnelFrame::DoCreate() { Translate(); }

void TQuarnelFrame::TranslateText(const std::string& literal, std::string& text) const {
  text = ::Translate(metaObject()->className(), literal);
}

std::string TQuarnelFrame::TranslatedText(const std::string& literal) const {
  std::string text;
  TranslateText(literal, text);
  return text;
}

void TQuarnelFrame::Translate() { TranslateQObject(this); }

void TQuarnelFrame::ApplyBackgroundColor(QWidget* panel) {
  if (panel) SetControlColor(panel, ThemePanelColor());
}
