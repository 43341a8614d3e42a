#pragma once
// "Custom Field Properties": the two-page wizard of one custom field: its properties, then its
// data in the custom-field grid; over TBidOptimizationCustomFieldProperties.

#include <string>

#include "client/optimization/UnitBidOptimizationCustomFields.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;
class TFrameBidOptimizationDataImportCustomFields;

class TFormBidOptimizationCustomFieldProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationCustomFieldProperties(QWidget* owner = nullptr);

  // The field's XML (empty for a new one) and the event root; true on Finish.
  bool Execute(const std::string& fieldXml, const TXMLNode& eventRoot);
  void Load(const std::string& fieldXml, const TXMLNode& eventRoot);
  std::string GetXml() const { return FField.GetXml(); }
  TBidOptimizationCustomFieldProperties& Field() { return FField; }

  int PageIndex() const;
  void ActionNextExecute();
  void ActionBackExecute();
  void ActionNextUpdate();
  TCustomFieldValues ShownValues() const;

  QStackedWidget* PageControl;
  QLineEdit* EditName;
  QRadioButton* RadioButtonFieldTypeText;
  QRadioButton* RadioButtonFieldTypeNumeric;
  QLineEdit* EditDefaultValue;
  QComboBox* ComboBoxFirstDimension;
  QComboBox* ComboBoxSecondDimension;
  QPlainTextEdit* MemoDescription;
  TFrameBidOptimizationDataImportCustomFields* FrameData;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionNext;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonNext;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  // Page 1 stored; false when a check or the warning kept it.
  bool StoreProperties();
  void ShowPage(int index);
  TBidOptimizationCustomFieldProperties FField;
  TXMLNode FEvent;
  bool FModified = false;
  bool FLoading = false;
};
