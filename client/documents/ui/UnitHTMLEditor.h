#pragma once
// The stand-alone HTML editing window: a browser in design mode with menus and tool bars for
// formatting, clipboard, links, images, colours, fonts, printing, saving and spell checking. In
// prompt mode it is a modal edit-and-return dialog (Execute).

#include <functional>
#include <memory>
#include <string>

#include "client/shell/UnitGlobalSpellChecker.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitForms.h"

class TAction;
class TFormSpelling;
class TActionList;
class THTMLEditorActions;
class TMainMenu;
class TMenuItem;
class TPopupMenu;
class TToolBar;

class TFormHTMLEditor : public TForm {
  Q_OBJECT

public:
  explicit TFormHTMLEditor(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});
  ~TFormHTMLEditor() override;

  // Prompt mode, shown modally; true when closed with Save.
  bool Execute();
  void SetPromptMode();
  bool PromptMode() const { return FPromptMode; }
  std::string GetBodyHTML();
  void SetBodyHTML(const std::string& html);
  // Navigates, focuses the editor and shows the address as the file name.
  void Open(const std::string& address);
  const std::string& FileName() const { return FFileName; }
  void SetDictionaryFolder(const std::string& folder);
  void SetUserFolder(const std::string& folder);
  // Spell-checks the page; false when the user cancelled.
  bool CheckSpelling(bool showEndMessage);
  TGlobalSpellCheckerMSHTML& SpellChecker() { return *FSpellChecker; }
  TFormSpelling* SpellingDialog() const { return FSpellingDialog; }
  static std::string WrapPasteData(const std::string& html, const std::string& tagName) {
    return TWebBrowserEditor::WrapPasteData(html, tagName);
  }

  TWebBrowserEditor& Editor() { return *FEditor; }
  IWebBrowser* Browser() const { return FBrowser; }
  THTMLEditorActions& EditActions() { return *FActions; }

  // The caller's Help Contents; ActionHelpContents is enabled only with one.
  std::function<void()> OnHelpContents;

  // The captions (the subclass translates them).
  static std::string CaptionWithFileName;
  static std::string CaptionWithoutFileName;
  static std::string CaptionSave;
  static std::string CaptionExit;

  TActionList* ActionList;
  TAction *ActionPrint, *ActionPrintPreview, *ActionPageSetup, *ActionProperties, *ActionFind, *ActionSave,
      *ActionSaveAs, *ActionExit, *ActionDesignMode, *ActionExportToWord, *ActionSpellCheck, *ActionHelpContents;
  TMainMenu* MainMenu;
  TToolBar* ToolBarDocument;
  TToolBar* ToolBarClipboard;
  TToolBar* ToolBarStyle;
  TToolBar* ToolBarFormat;
  TPopupMenu* PopupMenu;

  void ActionSaveExecute();

protected:
  // The subclass's spell-check set-up, called at the end of creation.
  virtual void InitializeSpellChecker() {}
  void FormCreate() override;
  void FormShow() override;

  std::string FDictionaryFolder;
  std::string FUserFolder;

private:
  void SetFileName(const std::string& name);
  TMenuItem* Item(TAction* action);

  TFrameBrowserFactory FBrowserFactory;
  std::unique_ptr<IWebBrowser> FOwnedBrowser;
  IWebBrowser* FBrowser = nullptr;
  std::unique_ptr<TGlobalSpellCheckerMSHTML> FSpellChecker;
  TFormSpelling* FSpellingDialog = nullptr;
  std::unique_ptr<TWebBrowserEditor> FEditor;
  THTMLEditorActions* FActions = nullptr;
  QWidget* FBrowserHost = nullptr;
  std::string FFileName;
  bool FPromptMode = false;
};
