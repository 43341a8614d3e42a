/*
 * Each of the two windows holds its working data in an edit object by value and gives the result
 * back as XML text. The wizard hands that data to its base class through small private overrides,
 * so the shared wizard steps can change the name and the flags without knowing the constraint's
 * type. The portion dialog does not derive from the wizard: it is loaded with one portion's XML
 * and with the event, scenario and constraint around it, and GetAllocationXml gives the portion
 * back.
 */
#pragma once
// "Allocation Constraint": the items whose award is divided, then the portions with their
// bidders, the pie of the shares, the name, what the shares measure and the tolerance; and
// "Allocation Properties" for one portion. Over TAllocationConstraintEdit and
// TAllocationPortionEdit.

#include <string>

#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "client/optimization/ui/UnitFormBidOptimizationConstraintWizard.h"
#include "platform/ui/UnitQuarnelBrowserClasses.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class TAction;
class TActionList;
class TButton;
class TComboBox;
class TFloatSpinEdit;
class TFrameConstraintBidderSelect;
class TFrameConstraintItemSelect;
class TAllocationPie;

class TFormBidOptimizationAllocationConstraint : public TFormBidOptimizationConstraintWizard {
  Q_OBJECT

public:
  // The bidder list is passed by value, and the default argument is evaluated anew for each call
  // that leaves it out.
  explicit TFormBidOptimizationAllocationConstraint(QWidget* owner = nullptr,
                                                    TConstraintBidderList bidders = DefaultConstraintBidderList());

  void LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml) override;
  // Gives the live member and not a copy, so a change made through it goes straight into the edit
  // data, and the reference lasts only as long as the form.
  TAllocationConstraintEdit& Edit() { return FEdit; }

  // Add (no row) or Edit (the selected row) through the allocation dialog.
  void EditAllocation(bool add);
  void ActionDeleteAllocationExecute();

  TFrameConstraintItemSelect* FrameConstraintItemSelect;
  QTreeWidget* ListView;
  TAllocationPie* Chart;
  TComboBox* ComboBoxAllocateUnits;
  TFloatSpinEdit* EditTolerance;
  TAction* ActionAddAllocation;
  TAction* ActionEditAllocation;
  TAction* ActionDeleteAllocation;

private:
  void ReadControls() override;
  void RefreshName() override { FEdit.RefreshName(); }
  // Returned by reference, like the two flags below, so that the base class can assign to the
  // field inside FEdit.
  std::string& EditedName() override { return FEdit.Name; }
  bool& NameTyped() override { return FEdit.NameTyped; }
  bool& Modified() override { return FEdit.Modified; }
  bool PageComplete(int page) override;
  void UpdateOwnActions() override;
  std::string EditedXml() override { return FEdit.GetConstraintXml(); }
  void FillList();

  TAllocationConstraintEdit FEdit;
  TConstraintBidderList FBidders;
};

class TFormBidOptimizationAllocationProperties : public TQuarnelForm {
  Q_OBJECT

public:
  explicit TFormBidOptimizationAllocationProperties(QWidget* owner = nullptr,
                                                    TConstraintBidderList bidders = DefaultConstraintBidderList());

  bool EditAllocation(const std::string& allocationXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml,
                      const TXMLNode& constraintElement);
  void LoadAllocation(const std::string& allocationXml, const TXMLNode& eventXml, const TXMLNode& scenarioXml,
                      const TXMLNode& constraintElement);
  std::string GetAllocationXml();
  // The reference points into the form and must not outlive it.
  TAllocationPortionEdit& Edit() { return FEdit; }
  void UpdateControls();

  TFloatSpinEdit* EditPercent;
  TFrameConstraintBidderSelect* FrameConstraintBidderSelect;
  QRadioButton* RadioButtonBidderCountAny;
  QRadioButton* RadioButtonBidderCountSpecify;
  TComboBox* ComboBoxBidderCount;
  QLineEdit* EditBidderCount;
  TActionList* ActionList;
  TAction* ActionBack;
  TAction* ActionFinish;
  TAction* ActionHelp;
  TButton* ButtonBack;
  TButton* ButtonFinish;
  TButton* ButtonCancel;
  TButton* ButtonHelp;

private:
  void ReadControls();
  void ShowCount();

  TAllocationPortionEdit FEdit;
  bool FLoading = false;
};
