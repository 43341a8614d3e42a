#pragma once
// The editing actions both HTML editor windows carry (the editor frame and the stand-alone
// editor window): commands by number with their states, paste text only, font size, the
// colour palette and the font box, the keys the browser must not keep (Ctrl+V, Ctrl+T, Tab),
// and the pop-up menu in place of the browser's.

#include <functional>
#include <string>

#include <QObject>

#include "client/shell/UnitWebBrowserEditor.h"
#include "platform/ui/UiTypes.h"

class QComboBox;
class QIcon;
class QMenu;
class QToolButton;
class QWidget;
class TAction;
class TActionList;
class TImageList;

struct THTMLEditorActionOptions {
  // Commands are enabled only while the page is in design mode.
  bool RequireDesignMode = false;
  // ActionPaste's own execution; without one the Paste command.
  std::function<void()> Paste;
  // ActionHyperlink's own execution (then enabled like Bold); without one the CreateLink command.
  std::function<void()> Hyperlink;
};

class THTMLEditorActions : public QObject {
  Q_OBJECT

public:
  // The actions join the list; the font box and the colour button are made on owner.
  THTMLEditorActions(QWidget* owner, TActionList* list, TWebBrowserEditor& editor, THTMLEditorActionOptions options);

  // Focuses the browser and its document's body.
  void FocusEditor();
  // A command action's update: enabled for states 2 and 3 (and design mode when required),
  // checked for 3.
  void UpdateCommandAction(TAction* action);

  // The palette's colour (clNone: none).
  TColor PaletteColor() const { return FPaletteColor; }
  // A colour chosen by the user: applied to the selection.
  void ChoosePaletteColor(TColor color);
  // The font box's choice: applied, and the focus goes back to the page.
  void ChooseFont(const std::string& name);

  // Ctrl+V and Ctrl+T run the paste actions, Tab (Shift+Tab) calls tabOut (true: backwards); on
  // the browser's widget and what it holds.
  void InstallKeys(QWidget* browserWidget, std::function<void(bool backwards)> tabOut);
  // The browser's context menu becomes menu.
  void ReplaceContextMenu(QMenu* menu);

  TAction *ActionBold, *ActionItalic, *ActionUnderline, *ActionRemoveFormat, *ActionLeftJustify, *ActionCenter,
      *ActionRightJustify, *ActionIndent, *ActionOutdent, *ActionBullet, *ActionNumber, *ActionCut, *ActionCopy,
      *ActionPaste, *ActionPasteTextOnly, *ActionUndo, *ActionRedo, *ActionHyperlink, *ActionUnlink, *ActionImage,
      *ActionIncreaseSize, *ActionDecreaseSize, *ActionColor, *ActionDefaultColor, *ActionMoreColors, *ActionFontName;
  QComboBox* FontBox;
  QToolButton* ColorButton;
  TImageList* Images;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TAction* AddCommand(const char* name, const char* caption, const char* shortCut, int tag, const char* glyph);
  TAction* Add(const char* name, const char* caption, const char* shortCut, const char* glyph);
  bool Editing() const;
  void UpdateColor();
  void UpdateFontName();
  void SetPaletteColor(TColor color);

  TActionList* FList;
  TWebBrowserEditor& FEditor;
  THTMLEditorActionOptions FOptions;
  TColor FPaletteColor;
  bool FColorGuard = false;
  bool FFontGuard = false;
  std::function<void(bool)> FTabOut;
  QWidget* FBrowserWidget = nullptr;
};

// A small icon showing a glyph ("B", "I", "≡" ...), for tool-bar buttons.
QIcon GlyphIcon(const std::string& glyph, bool bold = false);
// The colour button's image: the colour as a square inset by 3 pixels (one more up and left
// while pushed), framed in the button-shadow colour; a hatched square when there is no colour.
QIcon ColorSwatchIcon(TColor color, bool pushed);
