/*
 * Runs the spelling question for one word at a time. Ask loads the word, the suggestions and the
 * proposed replacement into the form and shows it modally; a button calls Answer, which stores the
 * answer and ends the modal run, and Ask then reads the edited replacement back. The widgets and
 * FAnswer are reused between calls, so Ask sets them anew each time.
 */
#include "client/shell/ui/UnitFormSpelling.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

TFormSpelling::TFormSpelling(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormSpelling");
  SetCaption("Spelling");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  auto* layout = new QGridLayout(this);
  LabelNotInDictionary = new QLabel("Not in dictionary:", this);
  LabelNotInDictionary->setObjectName("LabelNotInDictionary");
  EditWord = new QLineEdit(this);
  EditWord->setObjectName("EditWord");
  EditWord->setReadOnly(true);
  LabelChangeTo = new QLabel("C&hange to:", this);
  LabelChangeTo->setObjectName("LabelChangeTo");
  EditChangeTo = new QLineEdit(this);
  EditChangeTo->setObjectName("EditChangeTo");
  // The buddy link lets the label's Alt+H move the focus to the edit field; the suggestions label
  // does the same with Alt+N.
  LabelChangeTo->setBuddy(EditChangeTo);
  LabelSuggestions = new QLabel("Suggestio&ns:", this);
  LabelSuggestions->setObjectName("LabelSuggestions");
  ListSuggestions = new QListWidget(this);
  ListSuggestions->setObjectName("ListSuggestions");
  LabelSuggestions->setBuddy(ListSuggestions);
  // Selecting a suggestion overwrites whatever is in the edit field, which is why the order of the
  // steps in Ask matters.
  connect(ListSuggestions, &QListWidget::currentTextChanged, EditChangeTo, &QLineEdit::setText);
  layout->addWidget(LabelNotInDictionary, 0, 0);
  layout->addWidget(EditWord, 0, 1);
  layout->addWidget(LabelChangeTo, 1, 0);
  layout->addWidget(EditChangeTo, 1, 1);
  layout->addWidget(LabelSuggestions, 2, 0, Qt::AlignTop);
  layout->addWidget(ListSuggestions, 2, 1);

  auto* buttons = new QVBoxLayout();
  auto button = [&](const char* name, const char* caption, TSpellingAnswer answer) {
    auto* b = new TButton(this, name, caption);
    // The answer is captured by value because the handler runs long after this helper's parameters
    // are gone.
    b->OnClick = [this, answer](TButton*) { Answer(answer); };
    buttons->addWidget(b);
    return b;
  };
  // The underlined letters I, G, C, L and A, with H and N on the labels, are all different; a new
  // caption needs a free one.
  ButtonIgnore = button("ButtonIgnore", "&Ignore", TSpellingAnswer::saIgnore);
  ButtonIgnoreAll = button("ButtonIgnoreAll", "I&gnore All", TSpellingAnswer::saIgnoreAll);
  ButtonChange = button("ButtonChange", "&Change", TSpellingAnswer::saChange);
  ButtonChange->SetDefault(true);
  ButtonChangeAll = button("ButtonChangeAll", "Change A&ll", TSpellingAnswer::saChangeAll);
  ButtonAdd = button("ButtonAdd", "&Add", TSpellingAnswer::saAdd);
  ButtonCancel = button("ButtonCancel", "Cancel", TSpellingAnswer::saCancel);
  ButtonCancel->SetCancel(true);
  buttons->addStretch();
  layout->addLayout(buttons, 0, 2, 3, 1);
}

void TFormSpelling::Answer(TSpellingAnswer answer) {
  FAnswer = answer;
  // Ask takes mrOk as a sign that FAnswer holds a real answer, so only saCancel maps to mrCancel.
  SetModalResult(answer == TSpellingAnswer::saCancel ? mrCancel : mrOk);
}

TSpellingAnswer TFormSpelling::Ask(const std::string& word, const std::vector<std::string>& suggestions,
                                   std::string& replacement) {
  EditWord->setText(QString::fromStdString(word));
  ListSuggestions->clear();
  for (const std::string& suggestion : suggestions) ListSuggestions->addItem(QString::fromStdString(suggestion));
  // Set after the list is cleared, since clearing can send an empty text to this field. The first
  // suggestion then replaces it: with "teh" passed in and "the" listed first, the field shows
  // "the"; with no suggestions it keeps "teh".
  EditChangeTo->setText(QString::fromStdString(replacement));
  if (!suggestions.empty()) ListSuggestions->setCurrentRow(0);
  FAnswer = TSpellingAnswer::saCancel;
  if (ShowModal() != mrOk) return TSpellingAnswer::saCancel;
  // The caller's string is written for every answer but cancel, Ignore included; after a cancel it
  // is as it was passed in.
  replacement = EditChangeTo->text().toStdString();
  // An empty replacement would delete the word: keep it instead.
  if (replacement.empty() && (FAnswer == TSpellingAnswer::saChange || FAnswer == TSpellingAnswer::saChangeAll))
    return TSpellingAnswer::saIgnore;
  return FAnswer;
}

void TFormSpelling::ShowEndMessage(const std::string& text) {
  MessageDlg(text, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}
