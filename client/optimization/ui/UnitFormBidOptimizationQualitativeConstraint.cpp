/*
 * Runs a two-page wizard for a constraint on bidder quality: page 0 picks the items, page 1 the
 * bidders, the custom field, the kind of threshold, the name and the two bounds. LoadConstraint
 * fills FEdit and then the controls, and ReadControls copies the controls back into FEdit. Either
 * bound may be absent, which a null control and an empty optional both stand for. FLoading
 * suppresses the handlers while controls are being written, and it has to be false again once
 * loading ends, even by an exception.
 */
#include "client/optimization/ui/UnitFormBidOptimizationQualitativeConstraint.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"

namespace {
constexpr int QualitativeHelpContext = 2320;
}

TFormBidOptimizationQualitativeConstraint::TFormBidOptimizationQualitativeConstraint(QWidget* owner,
                                                                                     TConstraintBidderList bidders)
    : TFormBidOptimizationConstraintWizard(owner), FEdit(bidders) {
  SetUpOptimizationEditor(this, "FormBidOptimizationQualitativeConstraint", "Qualitative Constraint", 700, 640);
  auto* layout = new QVBoxLayout(this);
  PageControl = CreateOptimizationPageControl(this);
  auto* items = new QWidget(PageControl);
  items->setObjectName("TabSheetItemSelect");
  {
    auto* box = new QVBoxLayout(items);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(items, box, "Qualitative Constraint",
                                "A qualitative constraint keeps a minimum or maximum level of quality (a numeric custom "
                                "field of the bidders) in the award.  First specify the items to limit.");
    auto* group = new QGroupBox("Specify the Items to Limit", items);
    auto* inner = new QVBoxLayout(group);
    FrameConstraintItemSelect = new TFrameConstraintItemSelect(group);
    inner->addWidget(FrameConstraintItemSelect);
    box->addWidget(group, 1);
  }
  // Added first, so the items are page 0, the number PageComplete tests for.
  PageControl->addWidget(items);
  auto* options = new QWidget(PageControl);
  options->setObjectName("TabSheetLimit");
  {
    auto* box = new QVBoxLayout(options);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(options, box, "Qualitative Constraint Options",
                                "Specify the bidders, the custom field to use as the quality and its bounds.");
    auto* group = new QGroupBox("Specify the Bidders", options);
    auto* inner = new QVBoxLayout(group);
    FrameConstraintBidderSelect = new TFrameConstraintBidderSelect(group, bidders);
    inner->addWidget(FrameConstraintBidderSelect);
    CheckBoxApplyBidderIndividually = new QCheckBox("A&pply to each bidder individually", group);
    CheckBoxApplyBidderIndividually->setObjectName("CheckBoxApplyBidderIndividually");
    inner->addWidget(CheckBoxApplyBidderIndividually);
    box->addWidget(group, 1);
    auto* limitGroup = new QGroupBox("Specify the Quality Limits", options);
    auto* form = new QFormLayout(limitGroup);
    ComboBoxCustomField = new TComboBox(limitGroup, "ComboBoxCustomField");
    ComboBoxCustomField->SetStyle(TComboBoxStyle::csDropDownList);
    ComboBoxThresholdType = new TComboBox(limitGroup, "ComboBoxThresholdType");
    ComboBoxThresholdType->SetStyle(TComboBoxStyle::csDropDownList);
    // The position becomes FEdit.ThresholdType: 0 for "average", 1 for "absolute".
    ComboBoxThresholdType->SetItems({"average", "absolute"});
    EditName = new QLineEdit(limitGroup);
    EditName->setObjectName("EditName");
    // Builds both bound editors alike. Allowing nulls lets a bound be left out, and ReadControls
    // then stores nullopt.
    const auto bound = [limitGroup](const char* name) {
      auto* edit = new TFloatSpinEdit(limitGroup, name);
      edit->SetFloatFormat("###0.########");
      edit->SetIncrement(1);
      edit->SetMinValue(-1e15);
      edit->SetMaxValue(1e15);
      edit->SetAllowNulls(true);
      edit->setMaximumWidth(160);
      return edit;
    };
    EditMinimum = bound("EditMinimum");
    EditMaximum = bound("EditMaximum");
    const auto row = [form, limitGroup](const char* caption, QWidget* control) {
      auto* label = new QLabel(caption, limitGroup);
      label->setBuddy(control);
      form->addRow(label, control);
    };
    row("Select the &custom field to use as the quality:", ComboBoxCustomField);
    row("Qualitative &limit type:", ComboBoxThresholdType);
    row("&Name:", EditName);
    row("&Minimum value:", EditMinimum);
    row("Ma&ximum value:", EditMaximum);
    box->addWidget(limitGroup);
  }
  PageControl->addWidget(options);
  layout->addWidget(PageControl, 1);
  ActionHelp = AddOptimizationPageButtons(this, layout, QualitativeHelpContext).ActionHelp;

  FrameConstraintItemSelect->OnChange = [this](TFrameConstraintItemSelect*) { SelectionChanged(); };
  FrameConstraintBidderSelect->OnChange = [this](TFrameConstraintBidderSelect*) {
    if (FLoading) return;
    // ReadControls must run first, because RefreshApply works on FEdit, and ShowChecks then shows
    // ApplyEnabled as RefreshApply left it.
    ReadControls();
    FEdit.RefreshApply();
    ShowChecks();
    SelectionChanged();
  };
  // The threshold, the check box and the bounds go this way: their values are read into FEdit at
  // once and then Changed is called. The custom field and the frames report through
  // SelectionChanged instead.
  const auto changed = [this] {
    if (FLoading) return;
    ReadControls();
    Changed();
  };
  connect(CheckBoxApplyBidderIndividually, &QCheckBox::clicked, this, changed);
  ComboBoxThresholdType->OnChange = [changed](TComboBox*) { changed(); };
  ComboBoxCustomField->OnChange = [this](TComboBox*) { SelectionChanged(); };
  for (TFloatSpinEdit* edit : {EditMinimum, EditMaximum}) {
    edit->OnValueChanged = [changed](TFloatSpinEdit*) { changed(); };
    connect(edit, &QLineEdit::textEdited, this, changed);
  }
  ConnectNameEdit();
}

void TFormBidOptimizationQualitativeConstraint::LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml,
                                                               const TXMLNode& scenarioXml) {
  FLoading = true;
  try {
    FEdit.Load(constraintXml, eventXml, scenarioXml);
    FrameConstraintItemSelect->LoadSelection(FEdit.Constraint, eventXml, scenarioXml);
    FrameConstraintItemSelect->SetBidTypeVisible(false);
    FrameConstraintBidderSelect->LoadSelection(FEdit.Constraint, eventXml, scenarioXml);
    FEdit.Items = FrameConstraintItemSelect->Selection();
    FEdit.Bidders = FrameConstraintBidderSelect->Selection();
    // The list has to be filled before the index is set, because the index refers to a position in
    // FieldNames.
    ComboBoxCustomField->SetItems(FEdit.FieldNames);
    ComboBoxCustomField->SetItemIndex(FEdit.FieldIndex);
    ComboBoxThresholdType->SetItemIndex(FEdit.ThresholdType);
    // A bound without a value is shown as null, not as 0, since 0 is a bound in its own right.
    // With Minimum 3.5 and no Maximum, the first editor gets 3.5 and the second becomes null.
    for (auto [edit, value] : {std::pair{EditMinimum, FEdit.Minimum}, std::pair{EditMaximum, FEdit.Maximum}}) {
      if (value)
        edit->SetValue(*value);
      else
        edit->SetNull(true);
    }
    ShowChecks();
    FEdit.RefreshName();
    ShowName();
    // Set after ShowName, since setting a QLineEdit's text clears the modified flag.
    EditName->setModified(FEdit.NameTyped);
  } catch (...) {
    // Left set, the flag would make the handlers ignore the user from then on, so it is cleared
    // before the exception goes on to the caller.
    FLoading = false;
    throw;
  }
  FLoading = false;
  ShowPage(0);
  // Comes after ShowPage, so nothing done while loading and showing counts as a change.
  FEdit.Modified = false;
  UpdateButtons();
}

void TFormBidOptimizationQualitativeConstraint::ReadControls() {
  FEdit.Items = FrameConstraintItemSelect->Selection();
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  FEdit.FieldIndex = ComboBoxCustomField->ItemIndex();
  // Anything but position 1 counts as 0, including a negative index.
  FEdit.ThresholdType = ComboBoxThresholdType->ItemIndex() == 1 ? 1 : 0;
  const bool loading = FLoading;
  // CommitText may fire OnValueChanged, whose handler calls ReadControls again; the flag breaks
  // that loop, and restoring the old value keeps it set during loading.
  FLoading = true;
  // Pairs each editor with the address of its optional, so the assignments in the loop land in
  // FEdit and not in a copy.
  for (auto [edit, target] : {std::pair{EditMinimum, &FEdit.Minimum}, std::pair{EditMaximum, &FEdit.Maximum}}) {
    if (edit->IsNull()) {
      *target = std::nullopt;
    } else {
      edit->CommitText();
      *target = edit->Value();
    }
  }
  FLoading = loading;
  // The box is read only while enabled; otherwise FEdit's own value stands.
  if (FEdit.ApplyEnabled) FEdit.ApplyBidderIndividually = CheckBoxApplyBidderIndividually->isChecked();
}

void TFormBidOptimizationQualitativeConstraint::ShowChecks() {
  const QSignalBlocker blocker(CheckBoxApplyBidderIndividually);
  CheckBoxApplyBidderIndividually->setEnabled(FEdit.ApplyEnabled);
  CheckBoxApplyBidderIndividually->setChecked(FEdit.ApplyBidderIndividually);
}

void TFormBidOptimizationQualitativeConstraint::PageShown(int) {
  if (FLoading) return;
  ReadControls();
  FEdit.RefreshName();
  ShowName();
}

bool TFormBidOptimizationQualitativeConstraint::PageComplete(int page) {
  // The first page needs only valid items. The second also needs Modified, which LoadConstraint
  // leaves false, so a loaded constraint is not complete until something changes.
  return page == 0 ? FrameConstraintItemSelect->IsSelectionValid()
                   : FEdit.Modified && FrameConstraintBidderSelect->IsSelectionValid();
}
