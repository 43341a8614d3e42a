#pragma once
// The spelling dialog: the unknown word, what to change it to, the suggestions, and Ignore,
// Ignore All, Change, Change All, Add and Cancel.

#include "client/shell/UnitGlobalSpellChecker.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QLineEdit;
class QListWidget;
class TButton;

class TFormSpelling : public TQuarnelForm, public ISpellingDialog {
  Q_OBJECT

public:
  explicit TFormSpelling(QWidget* owner = nullptr);

  TSpellingAnswer Ask(const std::string& word, const std::vector<std::string>& suggestions,
                      std::string& replacement) override;
  void ShowEndMessage(const std::string& text) override;

  // What a button press answers; the dialog closes.
  void Answer(TSpellingAnswer answer);

  QLabel* LabelNotInDictionary;
  QLineEdit* EditWord;
  QLabel* LabelChangeTo;
  QLineEdit* EditChangeTo;
  QLabel* LabelSuggestions;
  QListWidget* ListSuggestions;
  TButton* ButtonIgnore;
  TButton* ButtonIgnoreAll;
  TButton* ButtonChange;
  TButton* ButtonChangeAll;
  TButton* ButtonAdd;
  TButton* ButtonCancel;

private:
  TSpellingAnswer FAnswer = TSpellingAnswer::saCancel;
};
