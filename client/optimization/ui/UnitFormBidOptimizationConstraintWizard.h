#pragma once
// What the paged rule editors share: the page control and its Back, Next/Finish, Cancel and Help
// row, page turning, the name box with its default name, the modified flag and the rule's XML.
// Each editor adds only its pages, what it reads from its controls and what its pages require.

#include <string>

#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QLineEdit;
class QStackedWidget;
class TAction;
class TActionList;
class TButton;

class TFormBidOptimizationConstraintWizard : public TQuarnelBidOptimizationForm {
  Q_OBJECT

public:
  using TQuarnelBidOptimizationForm::TQuarnelBidOptimizationForm;

  std::string GetConstraintXml() override;
  bool EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  // What EditConstraint does before the dialog shows.
  virtual void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) = 0;

  int PageIndex() const;
  // The next page, or on the last one the editor's own check and OK.
  void ActionNextExecute();
  void ActionBackExecute();
  void UpdateButtons();

  QStackedWidget* PageControl = nullptr;
  QLineEdit* EditName = nullptr;
  TActionList* ActionList = nullptr;
  TAction* ActionBack = nullptr;
  TAction* ActionNext = nullptr;
  TAction* ActionHelp = nullptr;
  TButton* ButtonBack = nullptr;
  TButton* ButtonFinish = nullptr;
  TButton* ButtonCancel = nullptr;
  TButton* ButtonHelp = nullptr;

protected:
  void ShowPage(int index);
  // A change of what the default name is made of: the controls are read before the name is made,
  // so that it is the name of the change just made.
  void SelectionChanged();
  void Changed();
  void ShowName();
  // Typing into the name box keeps what is typed as the name.
  void ConnectNameEdit();

  // The editor's model as its controls show it.
  virtual void ReadControls() {}
  // The default name, unless one was typed.
  virtual void RefreshName() {}
  virtual std::string& EditedName() = 0;
  virtual bool& NameTyped() = 0;
  virtual bool& Modified() = 0;
  // Whether Next (Finish on the last page) may be pressed on that page.
  virtual bool PageComplete(int page) = 0;
  virtual void PageShown(int /*page*/) {}
  // Raises what keeps the rule from being saved.
  virtual void Validate() {}
  virtual void UpdateOwnActions() {}
  virtual std::string EditedXml() = 0;

  bool FLoading = false;
};
