/*
 * Declares a dialog that edits its own TAttributePropertiesEdit and hands the result back as XML.
 * The usual order is EditAttribute, then GetAttributeXml if it returned true; LoadAttribute does
 * the filling alone, without showing the window.
 */
#pragma once
// "Ruroredi Vivevirivora Attribute Properties": one attribute of a scenario, its name, type,
// description and the members checked in the "Applies To" list; over TAttributePropertiesEdit.

#include "client/optimization/UnitBidOptimizationRuleEditors.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;
class TComboBox;

class TFormBidOptimizationAttributeProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationAttributeProperties(QWidget* owner = nullptr,
                                                   TConstraintBidderList bidders = TAttributePropertiesEdit::DefaultBidders());
  bool EditAttribute(const std::string& attributeXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml);
  void LoadAttribute(const std::string& attributeXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml);
  // Reads the current state of FEdit. Cancelling does not roll edits back, so the text is meant
  // for use only after EditAttribute returned true.
  std::string GetAttributeXml();
  TAttributePropertiesEdit& Edit() { return FEdit; }

  void ActionFinishExecute();
  void ApplyFilter();
  void UpdateButtons();

  QLineEdit* EditName;
  TComboBox* ComboBoxAttributeType;
  QPlainTextEdit* MemoDescription;
  QLineEdit* EditFilter;
  QTreeWidget* ListViewAppliesTo;
  TActionList* ActionList;
  TAction* ActionFinish;
  TAction* ActionCheckAll;
  TAction* ActionUncheckAll;
  TAction* ActionCopyText;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void FillList();

  TAttributePropertiesEdit FEdit;
  // True while code fills the widgets; the handlers for checks, description and type then return
  // at once.
  bool FLoading = false;
};
