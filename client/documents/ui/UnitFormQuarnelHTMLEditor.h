#pragma once
// The product's HTML editor window: translated captions and its spell-check set-up, in which
// only text inside an element of class "edit" and outside any element of class "field" is
// checked.

#include "client/documents/ui/UnitHTMLEditor.h"

inline constexpr const char* SCaptionSaveChanges = "_CCaptionSave|Save Changes and Exit";
inline constexpr const char* SCaptionExitWithoutSaving = "_CCaptionExit|Exit without Saving Changes";
inline constexpr const char* SCaptionWithFileName = "_CCaptionWithFileName|Editor -- ";
inline constexpr const char* SCaptionWithoutFileName = "_CCaptionWithoutFileName|Editor";

class TFormQuarnelHTMLEditor : public TFormHTMLEditor {
  Q_OBJECT

public:
  explicit TFormQuarnelHTMLEditor(QWidget* owner = nullptr, TFrameBrowserFactory browserFactory = {});

  // The rule of the set-up: ignored unless inside "edit" and outside "field" (walking up from
  // the word: "edit" asks for a check and the walk goes on; the first "field" ignores and ends it).
  static bool IgnoreOutsideEditFields(const std::vector<TRangeElement>& ancestors);

protected:
  void InitializeSpellChecker() override;
  void DoCreate() override;
};
