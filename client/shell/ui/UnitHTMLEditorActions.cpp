/*
 * Builds the actions, font box and colour button of an HTML editor's toolbar and ties them to a
 * browser editor. Plain commands share one path: the action's tag is the command code, asked for
 * its state on update and executed after the focus has gone back to the editor. Colour and font
 * flow both ways: a choice by the user is written to the editor, and each update reads the
 * editor's value back into the button and the box. Two guard flags keep these directions apart.
 * Keys reach the paste actions and the tab-out callback through an event filter, which works only
 * after InstallKeys.
 */
#include "client/shell/ui/UnitHTMLEditorActions.h"

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QToolButton>
#include <QWidgetAction>
#include <utility>

#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

// The text is measured as a QString, so an arrow of three UTF-8 bytes counts as one character and
// gets 12 pixels; "1." or "A+" gets 10, and anything longer 8, to fit the 16-pixel square.
QIcon GlyphIcon(const std::string& glyph, bool bold) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  QFont font = QApplication::font();
  const QString text = QString::fromStdString(glyph);
  font.setPixelSize(text.size() > 2 ? 8 : (text.size() == 2 ? 10 : 12));
  font.setBold(bold);
  painter.setFont(font);
  painter.setPen(QColor(40, 40, 40));
  painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
  return QIcon(pixmap);
}

// A pushed swatch moves one pixel up and left: its corner goes from (3, 3) to (2, 2). clNone is
// hatched, as there is no colour to fill with.
QIcon ColorSwatchIcon(TColor color, bool pushed) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const int shift = pushed ? 1 : 0;
  QRect square(3 - shift, 3 - shift, 10, 10);
  if (color == clNone)
    painter.fillRect(square, QBrush(Qt::black, Qt::BDiagPattern));
  else
    painter.fillRect(square, ColorToQColor(color));
  painter.setPen(ColorToQColor(clBtnShadow));
  // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
  // height, so the 10 by 10 square is shrunk to 9 by 9 to keep the border on the filled area.
  painter.drawRect(square.adjusted(0, 0, -1, -1));
  return QIcon(pixmap);
}

namespace {

// Drawn pictures for the commands that no single character shows: a clipboard, a chain, a broken
// chain, a struck-out T and a landscape, in the glyphs' grey.
using TPainting = void (*)(QPainter&);

void PaintPaste(QPainter& p) {
  p.drawRoundedRect(QRectF(2.5, 2.5, 9, 12), 1, 1);
  p.fillRect(QRectF(5, 1, 4, 3), QColor(40, 40, 40));
  // The white brush makes the sheet of paper cover the part of the clipboard behind it.
  p.setBrush(Qt::white);
  p.drawRect(QRectF(7.5, 6.5, 7, 8));
  for (int y : {9, 11, 13}) p.drawLine(QPointF(9, y), QPointF(13, y));
}

// Draws the link around its own origin, moved and turned by the painter. The save and restore keep
// these transformations from adding up, otherwise a second link would be placed relative to the
// first.
void PaintChainLink(QPainter& p, QPointF centre) {
  p.save();
  p.translate(centre);
  p.rotate(-45);
  p.drawRoundedRect(QRectF(-4.5, -2.5, 9, 5), 2.5, 2.5);
  p.restore();
}

void PaintLink(QPainter& p) {
  PaintChainLink(p, QPointF(5.5, 10.5));
  PaintChainLink(p, QPointF(10.5, 5.5));
}

void PaintUnlink(QPainter& p) {
  PaintChainLink(p, QPointF(4.5, 11.5));
  PaintChainLink(p, QPointF(11.5, 4.5));
  p.drawLine(QPointF(7, 2), QPointF(7, 4));
  p.drawLine(QPointF(2, 7), QPointF(4, 7));
  p.drawLine(QPointF(9, 14), QPointF(9, 12));
  p.drawLine(QPointF(14, 9), QPointF(12, 9));
}

void PaintRemoveFormat(QPainter& p) {
  QFont font = QApplication::font();
  font.setPixelSize(13);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(0, 0, 14, 16), Qt::AlignCenter, "T");
  // The red pen is set only after the letter is drawn, so the T keeps the grey pen it was given by
  // PaintedIcon.
  p.setPen(QPen(QColor(200, 30, 30), 1.6));
  p.drawLine(QPointF(3, 14), QPointF(14, 3));
}

void PaintImage(QPainter& p) {
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(QPointF(5, 6), 1.5, 1.5);
  p.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(7, 8), QPointF(10, 11), QPointF(12, 9), QPointF(14, 13)}));
}

// The names are matched against the glyph argument of Add and AddCommand; a name changed here but
// not there would be drawn as small text instead.
const std::pair<const char*, TPainting> kPaintings[] = {{"paste", PaintPaste},
                                                        {"link", PaintLink},
                                                        {"unlink", PaintUnlink},
                                                        {"removeformat", PaintRemoveFormat},
                                                        {"image", PaintImage}};

// Each painting starts with a thin grey pen, no brush and smooth edges. It may change the painter
// freely, since every icon gets a new one.
QIcon PaintedIcon(TPainting paint) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 40, 40), 1));
  paint(painter);
  return QIcon(pixmap);
}

// The drawn picture of a name in kPaintings, else the glyph as text.
QIcon ActionIcon(const std::string& glyph) {
  // The whole glyph must match, so "T" for the text-only paste falls through and is drawn as a
  // letter.
  for (const auto& [name, paint] : kPaintings)
    if (glyph == name) return PaintedIcon(paint);
  return GlyphIcon(glyph, glyph == "B");
}

// The order is the layout: the first eight colours fill the upper row of the palette and the other
// eight the lower one.
const TColor kPaletteColors[] = {RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0),
                                 RGB(0, 0, 128),   RGB(128, 0, 128), RGB(0, 128, 128), RGB(128, 128, 128),
                                 RGB(192, 192, 192), RGB(255, 0, 0), RGB(0, 255, 0),   RGB(255, 255, 0),
                                 RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

}  // namespace

// Images must exist before the first Add, which stores icons in it. The update handlers use
// ColorButton and FontBox, which are made near the end, so no action may be updated before the
// constructor is done.
THTMLEditorActions::THTMLEditorActions(QWidget* owner, TActionList* list, TWebBrowserEditor& editor,
                                       THTMLEditorActionOptions options)
    : QObject(owner), FList(list), FEditor(editor), FOptions(std::move(options)), FPaletteColor(clBlack) {
  Images = new TImageList(this);
  list->SetImages(Images);
  ActionBold = AddCommand("ActionBold", "&Bold", "Ctrl+B", ecBold, "B");
  ActionItalic = AddCommand("ActionItalic", "&Italic", "Ctrl+I", ecItalic, "I");
  ActionUnderline = AddCommand("ActionUnderline", "&Underline", "Ctrl+U", ecUnderline, "U");
  ActionRemoveFormat = AddCommand("ActionRemoveFormat", "&Remove Format", "", ecRemoveFormat, "removeformat");
  ActionLeftJustify = AddCommand("ActionLeftJustify", "&Left Justify", "", ecJustifyLeft, "\xE2\x87\xA4");
  ActionCenter = AddCommand("ActionCenter", "&Center", "", ecJustifyCenter, "\xE2\x86\x94");
  ActionRightJustify = AddCommand("ActionRightJustify", "&Right Justify", "", ecJustifyRight, "\xE2\x87\xA5");
  ActionIndent = AddCommand("ActionIndent", "&Indent", "", ecIndent, "\xE2\x86\x92");
  ActionOutdent = AddCommand("ActionOutdent", "Re&move Indent", "", ecOutdent, "\xE2\x86\x90");
  ActionBullet = AddCommand("ActionBullet", "&Bullets", "", ecInsertUnorderedList, "\xE2\x80\xA2");
  ActionNumber = AddCommand("ActionNumber", "&Numbers", "", ecInsertOrderedList, "1.");
  ActionCut = AddCommand("ActionCut", "Cu&t", "Ctrl+X", ecCut, "\xE2\x9C\x82");
  ActionCopy = AddCommand("ActionCopy", "&Copy", "Ctrl+C", ecCopy, "\xE2\x9D\x90");
  ActionPaste = AddCommand("ActionPaste", "&Paste", "Ctrl+V", ecPaste, "paste");
  // Only the execution is replaced when the options bring their own paste; the enabled state still
  // follows ecPaste through the handler set by AddCommand.
  if (FOptions.Paste) ActionPaste->OnExecute = [this](TAction*) {
      FocusEditor();
      FOptions.Paste();
    };
  // Tagged ecPaste so that it is enabled whenever a normal paste is; its own OnExecute then
  // replaces the normal paste.
  ActionPasteTextOnly = AddCommand("ActionPasteTextOnly", "Paste &Text Only", "Ctrl+T", ecPaste, "T");
  ActionPasteTextOnly->OnExecute = [this](TAction*) {
    FocusEditor();
    FEditor.PasteTextOnly();
  };
  ActionUndo = AddCommand("ActionUndo", "&Undo", "Ctrl+Z", ecUndo, "\xE2\x86\xB6");
  ActionRedo = AddCommand("ActionRedo", "&Redo", "Ctrl+Y", ecRedo, "\xE2\x86\xB7");
  ActionHyperlink = AddCommand("ActionHyperlink", "Insert &Hyperlink", "", ecCreateLink, "link");
  ActionUnlink = AddCommand("ActionUnlink", "Unlin&k", "", ecUnlink, "unlink");
  ActionImage = AddCommand("ActionImage", "&Insert Image. . .", "", ecInsertImage, "image");

  // For actions without a command state of their own. ActionBold is refreshed first because its
  // Enabled value may date from an earlier update.
  auto likeBold = [this](TAction* action) {
    UpdateCommandAction(ActionBold);
    action->SetEnabled(ActionBold->Enabled());
  };
  // Without a callback the action stays a plain ecCreateLink command with that command's state.
  if (FOptions.Hyperlink) {
    ActionHyperlink->OnExecute = [this](TAction*) {
      FocusEditor();
      FOptions.Hyperlink();
    };
    ActionHyperlink->OnUpdate = likeBold;
  }
  ActionIncreaseSize = Add("ActionIncreaseSize", "Increase &Size", "", "A+");
  ActionIncreaseSize->OnExecute = [this](TAction*) {
    FocusEditor();
    FEditor.SetFontSize(FEditor.GetFontSize() + 1);
  };
  ActionIncreaseSize->OnUpdate = likeBold;
  ActionDecreaseSize = Add("ActionDecreaseSize", "Decrease Si&ze", "", "A-");
  ActionDecreaseSize->OnExecute = [this](TAction*) {
    FocusEditor();
    FEditor.SetFontSize(FEditor.GetFontSize() - 1);
  };
  ActionDecreaseSize->OnUpdate = likeBold;

  ActionColor = Add("ActionColor", "", "", "");
  ActionColor->SetHint("Set the color of the currently selected text");
  ActionColor->OnExecute = [](TAction*) {};  // the button opens the palette
  ActionColor->OnUpdate = [this](TAction*) { UpdateColor(); };
  ActionDefaultColor = Add("ActionDefaultColor", "&Default", "", "");
  ActionDefaultColor->OnExecute = [this](TAction*) { ChoosePaletteColor(clBlack); };
  ActionMoreColors = Add("ActionMoreColors", "&More Colors. . .", "", "");
  ActionMoreColors->OnExecute = [this](TAction*) {
    // The prompt needs a real colour to start from, so clNone becomes black. When the prompt
    // returns false, neither the palette colour nor the text changes.
    TColor color = FPaletteColor == clNone ? clBlack : FPaletteColor;
    if (QuarnelPrompt().PromptForColor(color)) ChoosePaletteColor(color);
  };
  ActionFontName = Add("ActionFontName", "Font Name", "", "");
  ActionFontName->OnExecute = [](TAction*) {};
  ActionFontName->OnUpdate = [this](TAction*) { UpdateFontName(); };

  FontBox = new QComboBox(owner);
  FontBox->setObjectName("ComboBoxFontName");
  FontBox->setEditable(false);
  FontBox->addItems(QFontDatabase::families());
  FontBox->setMinimumWidth(150);
  // The activated signal comes only from a choice by the user, not from setCurrentIndex, so the
  // refresh in UpdateFontName doesn't write a font back into the document.
  connect(FontBox, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) ChooseFont(FontBox->itemText(index).toStdString());
  });

  ColorButton = new QToolButton(owner);
  ColorButton->setObjectName("ToolButtonColor");
  ColorButton->setToolTip("Set the color of the currently selected text");
  ColorButton->setPopupMode(QToolButton::InstantPopup);
  auto* palette = new QMenu(ColorButton);
  auto* grid = new QWidget(palette);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  int cell = 0;
  for (TColor color : kPaletteColors) {
    auto* swatch = new QToolButton(grid);
    swatch->setIcon(ColorSwatchIcon(color, false));
    swatch->setAutoRaise(true);
    // A click on a widget embedded in a menu doesn't close the menu, so it is closed here, before
    // ChoosePaletteColor moves the focus to the editor.
    connect(swatch, &QToolButton::clicked, this, [this, color, palette] {
      palette->close();
      ChoosePaletteColor(color);
    });
    // Eight swatches to a row: cell 10 lands in row 1, column 2.
    layout->addWidget(swatch, cell / 8, cell % 8);
    ++cell;
  }
  auto* gridAction = new QWidgetAction(palette);
  gridAction->setDefaultWidget(grid);
  palette->addAction(gridAction);
  palette->addSeparator();
  palette->addAction(ActionDefaultColor);
  palette->addAction(ActionMoreColors);
  ColorButton->setMenu(palette);
  ColorButton->setIcon(ColorSwatchIcon(FPaletteColor, false));
  // FPaletteColor is read when the button is pressed, so the icon shows the current colour and not
  // the one at construction.
  connect(ColorButton, &QToolButton::pressed, this, [this] { ColorButton->setIcon(ColorSwatchIcon(FPaletteColor, true)); });
  connect(ColorButton, &QToolButton::released, this, [this] { ColorButton->setIcon(ColorSwatchIcon(FPaletteColor, false)); });
}

// An empty shortcut or glyph leaves that property unset. Pass "" and not a null pointer, as the
// first character is read without a check.
TAction* THTMLEditorActions::Add(const char* name, const char* caption, const char* shortCut, const char* glyph) {
  TAction* action = FList->AddAction(name, caption);
  if (*shortCut) action->SetShortCut(shortCut);
  if (*glyph) action->SetImageIndex(Images->Add(ActionIcon(glyph)));
  return action;
}

// The tag serves both the execution and the state query, and is read from the sender at that
// moment. Callers may replace either handler afterwards.
TAction* THTMLEditorActions::AddCommand(const char* name, const char* caption, const char* shortCut, int tag,
                                        const char* glyph) {
  TAction* action = Add(name, caption, shortCut, glyph);
  action->SetTag(tag);
  action->OnExecute = [this](TAction* sender) {
    FocusEditor();
    FEditor.ExecCommand(sender->Tag());
  };
  action->OnUpdate = [this](TAction* sender) { UpdateCommandAction(sender); };
  return action;
}

// When design mode isn't required this is true in any state of the editor, and the command state
// alone decides.
bool THTMLEditorActions::Editing() const { return !FOptions.RequireDesignMode || FEditor.IsDesignMode(); }

void THTMLEditorActions::UpdateCommandAction(TAction* action) {
  const int state = FEditor.GetCommandState(action->Tag());
  const bool enabled = Editing() && (state == CommandStateEnabled || state == CommandStateLatched);
  action->SetEnabled(enabled);
  // A disabled action keeps its last check mark; it is corrected at the next update that finds the
  // command enabled.
  if (enabled) action->SetChecked(state == CommandStateLatched);
}

void THTMLEditorActions::FocusEditor() { FEditor.SetFocus(); }

// Changes only the remembered colour and the button's icon; the document is left alone, so
// UpdateColor can use it to follow the selection.
void THTMLEditorActions::SetPaletteColor(TColor color) {
  FPaletteColor = color;
  ColorButton->setIcon(ColorSwatchIcon(color, false));
}

// The guard makes a nested call return at once and stops an UpdateColor that runs meanwhile from
// putting the selection's old colour back on the button.
void THTMLEditorActions::ChoosePaletteColor(TColor color) {
  if (FColorGuard) return;
  FColorGuard = true;
  SetPaletteColor(color);
  FocusEditor();
  try {
    FEditor.SetForeColor(color);
  } catch (...) {
    FColorGuard = false;
    throw;
  }
  FColorGuard = false;
}

void THTMLEditorActions::UpdateColor() {
  const int state = FEditor.GetCommandState(ecForeColor);
  const bool enabled = Editing() && (state == CommandStateEnabled || state == CommandStateLatched);
  ActionColor->SetEnabled(enabled);
  ColorButton->setEnabled(enabled);
  if (enabled && !FColorGuard) {
    const TColor current = FEditor.GetForeColor();
    // The icon is redrawn only when the selection's colour differs from the one shown, as updates
    // may come often.
    if (current != FPaletteColor) {
      FColorGuard = true;
      SetPaletteColor(current);
      FColorGuard = false;
    }
  }
  UpdateFontName();
}

void THTMLEditorActions::UpdateFontName() {
  UpdateCommandAction(ActionBold);
  const bool enabled = ActionBold->Enabled();
  ActionFontName->SetEnabled(enabled);
  FontBox->setEnabled(enabled);
  FFontGuard = true;
  if (enabled) {
    // MatchFixedString ignores case, so "arial" finds "Arial". A font that isn't in the list gives
    // -1, which leaves the box without a selection.
    const int index = FontBox->findText(QString::fromStdString(FEditor.GetFontName()), Qt::MatchFixedString);
    if (index != FontBox->currentIndex()) FontBox->setCurrentIndex(index);
  } else {
    FontBox->setCurrentIndex(-1);
  }
  FFontGuard = false;
}

// The font is set even while the box is being refreshed; only the move of the focus is held back
// then, so a refresh can't pull the focus into the editor.
void THTMLEditorActions::ChooseFont(const std::string& name) {
  FEditor.SetFontName(name);
  if (!FFontGuard) FocusEditor();
}

// Covers the widget and all descendants that exist now; direct children added later are picked up
// in eventFilter. With a null widget the callback is stored but no filter is installed. An empty
// tabOut leaves the Tab key to the browser.
void THTMLEditorActions::InstallKeys(QWidget* browserWidget, std::function<void(bool backwards)> tabOut) {
  FTabOut = std::move(tabOut);
  FBrowserWidget = browserWidget;
  if (browserWidget == nullptr) return;
  browserWidget->installEventFilter(this);
  for (QWidget* child : browserWidget->findChildren<QWidget*>()) child->installEventFilter(this);
}

// Does nothing while the editor has no document, so call it once there is one. The handler keeps
// the bare menu pointer, so the menu must live as long as the handler can be called.
void THTMLEditorActions::ReplaceContextMenu(QMenu* menu) {
  IWebBrowser* browser = FEditor.GetDocument();
  if (browser == nullptr) return;
  browser->OnContextMenu = [menu](int x, int y, bool& handled) {
    menu->popup(QPoint(x, y));
    handled = true;
  };
}

// A handled key passes through twice: the ShortcutOverride is accepted so that Qt sends it on as a
// key press, and the key press then runs the action. Returning true keeps both from the browser;
// all other events go through untouched.
bool THTMLEditorActions::eventFilter(QObject* watched, QEvent* event) {
  // The browser makes its input widget when it first shows a page.
  if (event->type() == QEvent::ChildAdded && watched == FBrowserWidget) {
    // Children that aren't widgets give a null cast and are skipped.
    if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) child->installEventFilter(this);
    return false;
  }
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  // Only Ctrl is tested, so Ctrl+Shift+V pastes as Ctrl+V does.
  const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
  TAction* action = nullptr;
  if (ctrl && key->key() == Qt::Key_V) action = ActionPaste;
  if (ctrl && key->key() == Qt::Key_T) action = ActionPasteTextOnly;
  const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && FTabOut;
  if (action == nullptr && !tab) return false;
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();  // the key comes as a key press, not as the browser's shortcut
    return true;
  }
  // Shift+Tab usually arrives as Key_Backtab, but Key_Tab with Shift held also counts as
  // backwards. If it isn't a tab, action can't be null here, because of the return above.
  if (tab)
    FTabOut(key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) != 0);
  else
    action->Execute();
  return true;
}
