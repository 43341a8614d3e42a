#pragma once
// Asks the user's own value for each required subdomain field the user has none for.

#include <memory>
#include <string>

#include "client/documents/UnitEmailGlobalFields.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLabel;
class QPlainTextEdit;
class TButton;

class TFormEmailGlobalFieldRequiredWizard : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormEmailGlobalFieldRequiredWizard(QWidget* owner = nullptr);
  ~TFormEmailGlobalFieldRequiredWizard() override;

  // fieldsXml: a qn:emailglobalfields element; true when every field was completed.
  bool Execute(const std::string& fieldsXml);
  void Load(const std::string& fieldsXml);
  std::string GetResultXML() const;
  void ButtonNextClick();
  void ShowStep();

  QLabel *LabelIntro, *LabelFieldName;
  QPlainTextEdit* MemoValue;
  TButton *ButtonNext, *ButtonCancel;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  std::unique_ptr<TEmailGlobalFieldWizard> FWizard;
};
