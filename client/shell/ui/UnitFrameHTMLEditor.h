#pragma once
// A ready HTML editor frame: tool bars, pop-up menu, colour and font pickers, hyperlinks and the
// browser in design mode. The frame is read-only until its owner calls SetReadOnly(false).

#include <memory>
#include <string>

#include "client/shell/UnitGlobalSpellChecker.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitQuarnelFrame.h"

class QWidget;
class TAction;
class TFormSpelling;
class TActionList;
class THTMLEditorActions;
class TPopupMenu;
class TToolBar;

inline constexpr const char* STitleExternalURL = "_CTitleExternalURL|External URL";
inline constexpr const char* SPromptExternalURL =
    "_CPromptExternalURL|Please enter the URL of the link, for example http://www.example.com:";
inline constexpr const char* STitleCreateHyperlink = "_CTitleCreateHyperlink|Enter Link Text";
inline constexpr const char* SPromptCreateHyperlink = "_CPromptCreateHyperlink|Please enter the text of the link:";
inline constexpr const char* SPromptSpellCheckComplete = "_CPromptSpellCheckComplete|Spell check is complete.";

// What the editors ask through the program's prompt: input boxes, the save dialog for HTML
// files, information boxes.
IWebBrowserEditorPrompt& QuarnelEditorPrompt();

class TFrameHTMLEditor : public TQuarnelFrame {
  Q_OBJECT

public:
  // Tests hand in a factory that makes a headless browser.
  explicit TFrameHTMLEditor(QWidget* parent = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFrameHTMLEditor() override;

  // The default page around a body text.
  static std::string WrapHTML(const std::string& body);
  // A non-empty text is the whole document; an empty one the default page with an empty body.
  void SetHTML(const std::string& text);
  // The body only.
  std::string GetHTML();
  void SetReadOnly(bool readOnly);
  void FocusEditor();
  // Spell-checks the page; false when the user cancelled.
  bool CheckSpelling(bool showEndMessage);
  // The spell check with "Spell check is complete." at its end.
  void ActionCheckSpellingExecute();
  // A template field such as %FirstName% is never reported: the word's range widened by one
  // character on each side reads the word inside percent signs.
  static void IgnoreTemplateFieldWord(TGlobalSpellChecker& sender, const std::string& word, bool& ignore);
  TGlobalSpellCheckerMSHTML& SpellChecker() { return *FSpellChecker; }
  TFormSpelling* SpellingDialog() const { return FSpellingDialog; }

  TWebBrowserEditor& Editor() { return *FEditor; }
  IWebBrowser* Browser() const { return FBrowser; }
  THTMLEditorActions& Actions() { return *FActions; }

  // Where Tab and Shift+Tab leave the editor to (controls of the owner).
  QWidget* PreviousControl = nullptr;
  QWidget* NextControl = nullptr;

  TActionList* ActionList;
  TAction* ActionSelectAll;
  TAction* ActionSpellCheck;
  TToolBar* ToolBarClipboard;
  TToolBar* ToolBarStyle;
  TToolBar* ToolBarFormat;
  TToolBar* ToolBarExtras;
  TPopupMenu* PopupMenu;

protected:
  void DoCreate() override;
  void focusInEvent(QFocusEvent* event) override;

private:
  void InsertHyperlink();

  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  IWebBrowser* FBrowser = nullptr;
  std::unique_ptr<TGlobalSpellCheckerMSHTML> FSpellChecker;
  TFormSpelling* FSpellingDialog = nullptr;
  std::unique_ptr<TWebBrowserEditor> FEditor;
  THTMLEditorActions* FActions = nullptr;
  QWidget* FBrowserHost = nullptr;
};
