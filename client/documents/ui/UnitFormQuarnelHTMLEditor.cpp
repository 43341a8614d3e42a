/*
 * Turns the base HTML editor window into a translated one with its own spell-check rules. The
 * constructor replaces the captions, DoCreate translates the components before the base creation
 * step, and InitializeSpellChecker sets the folders, the user name and a word filter. That filter
 * passes the ancestors of the checker's current range to IgnoreOutsideEditFields, whose answer
 * decides whether the word is skipped.
 */
#include "client/documents/ui/UnitFormQuarnelHTMLEditor.h"

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "client/core/qt/QtTranslationTarget.h"

TFormQuarnelHTMLEditor::TFormQuarnelHTMLEditor(QWidget* owner, TFrameBrowserFactory browserFactory)
    : TFormHTMLEditor(owner, std::move(browserFactory)) {
  auto text = [](const char* literal) { return Translate("UnitFormQuarnelHTMLEditor", literal); };
  CaptionSave = text(SCaptionSaveChanges);
  CaptionExit = text(SCaptionExitWithoutSaving);
  CaptionWithFileName = text(SCaptionWithFileName);
  CaptionWithoutFileName = text(SCaptionWithoutFileName);
}

void TFormQuarnelHTMLEditor::DoCreate() {
  // The window's components are translated on the page of the base window.
  TranslateQObjectAs("TFormHTMLEditor", this);
  TFormHTMLEditor::DoCreate();
}

bool TFormQuarnelHTMLEditor::IgnoreOutsideEditFields(const std::vector<TRangeElement>& ancestors) {
  // The whole class attribute is compared, so "Edit" matches but "edit wide" does not. Ancestors
  // "edit" then "field" give true, "edit" alone gives false, and an empty list gives true.
  bool ignore = true;
  for (const TRangeElement& element : ancestors) {
    const std::string className = LowerCase(element.Attribute("class").value_or(std::string()));
    if (className == "edit") ignore = false;
    if (className == "field") return true;
  }
  return ignore;
}

void TFormQuarnelHTMLEditor::InitializeSpellChecker() {
  SetDictionaryFolder(GDataFolder + "spelling/");
  SpellChecker().SetUserName(GLocalUserName);
  SetUserFolder(GApplicationDataFolder);
  SpellChecker().AddCustomDictionary(GDataFolder + "spelling/bidvane.adu");
  SpellChecker().OnIgnoreWord = [](TGlobalSpellChecker& sender, const std::string&, bool& ignore) {
    // Without a current range, ignore keeps the value the checker passed in.
    if (ITextRange* range = sender.GetCurrentRange()) ignore = IgnoreOutsideEditFields(range->Ancestors());
  };
}
