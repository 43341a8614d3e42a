#pragma once
// The editor of one e-mail global field: access level, required, name and value.

#include <memory>
#include <string>

#include "client/documents/UnitEmailGlobalFields.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class TButton;

class TFormEmailGlobalFieldEditor : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormEmailGlobalFieldEditor(QWidget* owner = nullptr);
  ~TFormEmailGlobalFieldEditor() override;

  // Empty fieldXml: a new field. listNode is the whole list, for the uniqueness check.
  bool Execute(const std::string& fieldXml, const TXMLNode& listNode);
  // Execute's load without the window (tests).
  void Load(const std::string& fieldXml, const TXMLNode& listNode);
  std::string GetFieldXML() const;
  TEmailGlobalFieldEditor& Editor() { return *FEditor; }
  void ButtonFinishClick();
  void UpdateControls();

  QRadioButton *RadioButtonSubdomain, *RadioButtonPrivate;
  QCheckBox* CheckBoxRequired;
  QLabel *LabelName, *LabelValue;
  QLineEdit* EditName;
  QPlainTextEdit* MemoValue;
  TButton *ButtonFinish, *ButtonCancel, *ButtonHelp;

protected:
  void FormCloseQuery(bool& canClose) override;

private:
  std::unique_ptr<TEmailGlobalFieldEditor> FEditor;
  bool FLoading = false;
};
