#pragma once
// The four small dialogs of the subdomain options: a class, a category, a project status and the
// advanced password settings. Each takes an element's XML text (empty: a new element) and hands
// back the edited element's text; the values and rules are in UnitSubdomainOptions.

#include <string>

#include "client/admin/UnitSubdomainOptions.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QVBoxLayout;
class TButton;

// The header, the Finish and Cancel buttons and the changed flag the four share.
class TFormSubdomainElementDialog : public TQuarnelForm {
  Q_OBJECT

public:
  TFormSubdomainElementDialog(QWidget* owner, const char* name, const char* caption, const char* title,
                              const char* description, int helpContext);
  // Fills the controls, clears the changed flag and shows the dialog; true on Finish.
  bool Execute(const std::string& xml);
  const std::string& GetXML() const { return FResult; }
  bool Changed() const { return FChanged; }
  void ButtonFinishClick();

  QLabel* LabelTitle;
  QLabel* LabelDescription;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

protected:
  virtual void LoadFields(const std::string& xml) = 0;
  // The edited element's text; raises to keep the dialog open.
  virtual std::string SaveFields(const std::string& xml) = 0;
  virtual std::string NameText() const { return "x"; }
  virtual bool UsesChangedFlag() const { return true; }
  void SetChanged();
  void UpdateFinish();
  QVBoxLayout* Body;

private:
  std::string FXml;
  std::string FResult;
  bool FChanged = false;
  bool FLoading = false;
  int FHelpContext;
};

class TFormSubdomainClassProperties : public TFormSubdomainElementDialog {
  Q_OBJECT
public:
  explicit TFormSubdomainClassProperties(QWidget* owner = nullptr);
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;
  QComboBox* ComboBoxAdminSetting;
  QComboBox* ComboBoxBidderSetting;
  QComboBox* ComboBoxEventSetting;

protected:
  void LoadFields(const std::string& xml) override;
  std::string SaveFields(const std::string& xml) override;
  std::string NameText() const override;
};

class TFormSubdomainCategoryProperties : public TFormSubdomainElementDialog {
  Q_OBJECT
public:
  explicit TFormSubdomainCategoryProperties(QWidget* owner = nullptr);
  QLineEdit* EditName;
  QPlainTextEdit* MemoDescription;

protected:
  void LoadFields(const std::string& xml) override;
  std::string SaveFields(const std::string& xml) override;
  std::string NameText() const override;
};

class TFormEventStatusProperties : public TFormSubdomainElementDialog {
  Q_OBJECT
public:
  explicit TFormEventStatusProperties(QWidget* owner = nullptr);
  QLineEdit* EditName;
  QCheckBox* CheckBoxIsPublished;
  QCheckBox* CheckBoxIsClosed;

protected:
  void LoadFields(const std::string& xml) override;
  std::string SaveFields(const std::string& xml) override;
  std::string NameText() const override;
};

class TFormAdvancedPasswordSettings : public TFormSubdomainElementDialog {
  Q_OBJECT
public:
  explicit TFormAdvancedPasswordSettings(QWidget* owner = nullptr);
  QSpinBox* SpinEditPasswordMinimumLength;
  QSpinBox* SpinEditPasswordHistory;
  QCheckBox* CheckBoxSOX;
  QComboBox* ComboBoxUsernameGenerationType;
  QComboBox* ComboBoxPasswordGenerationType;

protected:
  void LoadFields(const std::string& xml) override;
  std::string SaveFields(const std::string& xml) override;
  bool UsesChangedFlag() const override { return false; }
};
