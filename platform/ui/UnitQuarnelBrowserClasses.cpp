/*
 * Prepares each window of the client as it is created: font, panel colours, size and texts are set
 * in that order before the form's own creation step runs. The font and colour passes walk the
 * widget tree down from the form and leave out child widgets that are windows themselves. Scaling
 * takes the screen's resolution, or the override when one is set. A language switch repeats only
 * the translation pass, over the listed forms of this base class.
 */
#include "platform/ui/UnitQuarnelBrowserClasses.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "platform/os/SystemInfo.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitTranslationHook.h"

namespace {

int GPixelsPerInchOverride = 0;

bool IsFamilyOnScreen(const std::string& family) {
  const QString wanted = QString::fromStdString(family);
  for (const QString& installed : QFontDatabase::families())
    if (installed.compare(wanted, Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

int ScaledValue(int value, int pixelsPerInch) {
  // The cast to Extended comes before the multiplication, so the product is not formed in int. At
  // 120 pixels per inch 100 becomes 125, and 2 gives 2.5, which rounds to the even 2.
  if (pixelsPerInch <= 96) return value;
  return static_cast<int>(Round(static_cast<Extended>(value) * pixelsPerInch / 96));
}

int ScreenPixelsPerInch() {
  if (GPixelsPerInchOverride > 0) return GPixelsPerInchOverride;
  QScreen* screen = QGuiApplication::primaryScreen();
  // With Qt's scaling active the logical resolution is the base one (96), so a window is never
  // scaled twice; without it this is the screen's own resolution.
  return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

void OverrideScreenPixelsPerInch(int pixelsPerInch) { GPixelsPerInchOverride = pixelsPerInch; }

std::string UiFontName() {
  // Filled at the first call, so the QApplication must exist by then: the callbacks ask Qt for its
  // fonts.
  static const std::string name = ChooseUiFontName(
      IsFamilyOnScreen, [] { return QApplication::font().family().toStdString(); });
  return name;
}

void RefreshAllQuarnelForms() {
  // The list is copied because a Translate override may open or close forms during the loop. A
  // form deleted meanwhile reads as null here and the cast skips it.
  const std::vector<QPointer<TForm>> forms(TForm::Forms().begin(), TForm::Forms().end());
  for (const QPointer<TForm>& form : forms) {
    if (auto* quarnelForm = qobject_cast<TQuarnelForm*>(form.data())) quarnelForm->Translate();
  }
}

// ---- TQuarnelForm -----------------------------------------------------------------------------

TQuarnelForm::TQuarnelForm(QWidget* owner) : TForm(owner) {}

void TQuarnelForm::DoCreate() {
  // Run from here and not from the constructor, where a derived class's overrides and its
  // metaObject() name would not be in effect yet.
  ApplyUiFont();
  ApplyThemeColors();
  ScaleToScreen();
  Translate();
  TForm::DoCreate();
}

void TQuarnelForm::ApplyUiFont() { ApplyFontName(this, UiFontName()); }

void TQuarnelForm::ApplyFontName(QWidget* control, const std::string& fontName) {
  if (!control) return;
  const QString family = QString::fromStdString(fontName);
  const bool isForm = qobject_cast<TForm*>(control) != nullptr;
  // A label that has a font of its own keeps it, except for the name.
  const bool isOwnFontLabel =
      qobject_cast<QLabel*>(control) && control->testAttribute(Qt::WA_SetFont);
  // Other widgets are not touched: those without a font of their own take the family from the form
  // through Qt's font inheritance.
  if (isForm || isOwnFontLabel) {
    QFont font = control->font();
    font.setFamily(family);
    control->setFont(font);
  }
  for (QObject* child : control->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && !widget->isWindow()) ApplyFontName(widget, fontName);
  }
}

void TQuarnelForm::ApplyThemeColors() { ApplyThemeColor(this); }

void TQuarnelForm::ApplyThemeColor(QWidget* control) {
  if (!control) return;
  const bool themed = qobject_cast<TForm*>(control) || qobject_cast<TFrame*>(control) ||
                      qobject_cast<TPanel*>(control) || qobject_cast<TPageControl*>(control);
  if (themed && ControlColor(control) == clBtnFace) SetControlColor(control, ThemePanelColor());
  for (QObject* child : control->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && !widget->isWindow()) ApplyThemeColor(widget);
  }
}

void TQuarnelForm::ScaleToScreen() {
  if (BorderStyle() != TFormBorderStyle::bsSizeable) return;
  // Scales the current size, so a second call would scale again: at 120 pixels per inch a width of
  // 800 becomes 1000, then 1250.
  SetScaledWidth(Width());
  SetScaledHeight(Height());
}

void TQuarnelForm::SetScaledHeight(int value) { SetHeight(ScaledValue(value, ScreenPixelsPerInch())); }

// The children are laid out by Qt (layouts, or fixed places without one), so they keep their
// place without the anchor juggling the original platform needed.
void TQuarnelForm::SetScaledWidth(int value) { SetWidth(ScaledValue(value, ScreenPixelsPerInch())); }

void TQuarnelForm::SetScaledClientHeight(int value) {
  SetClientHeight(ScaledValue(value, ScreenPixelsPerInch()));
}

void TQuarnelForm::TranslateText(const std::string& literal, std::string& text) const {
  text = UiTranslateText(metaObject()->className(), literal);
}

std::string TQuarnelForm::TranslatedText(const std::string& literal) const {
  std::string text;
  TranslateText(literal, text);
  return text;
}

void TQuarnelForm::Translate() { UiTranslateObject(this); }
