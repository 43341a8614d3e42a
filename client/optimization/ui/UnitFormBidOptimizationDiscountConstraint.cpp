/*
 * Builds and runs two dialogs: one edits a single discount factor over two pages, the other edits
 * a whole constraint with its bidders and its list of factors. The constraint form passes a factor
 * to the factor dialog as XML text and takes XML back, so a cancelled edit leaves its FEdit as it
 * was. In both forms loading fills the controls under FLoading and clears Modified afterwards,
 * while user input goes through Changed. After a factor is added, edited or deleted the list is
 * rebuilt, because its rows carry factor positions that the change may have shifted.
 */
#include "client/optimization/ui/UnitFormBidOptimizationDiscountConstraint.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "client/optimization/ui/UnitFrameConstraintBidderSelect.h"
#include "client/optimization/ui/UnitFrameConstraintItemSelect.h"
#include "client/optimization/ui/UnitOptimizationDialogParts.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {
constexpr int DiscountHelpContext = 2330;

QString DiscountQ(const std::string& text) { return QString::fromStdString(text); }

// Amounts run from 0 to 2000000000, so the number carries no sign; whether it is a discount or a
// charge is held by the radio buttons. The format shows up to eight decimals and drops unused
// ones, so 2.5 shows as 2.5 and 3 as 3.
TFloatSpinEdit* NewAmountEdit(QWidget* parent, const char* name) {
  auto* edit = new TFloatSpinEdit(parent, name);
  edit->SetFloatFormat("0.########");
  edit->SetIncrement(1);
  edit->SetMinValue(0);
  edit->SetMaxValue(2000000000);
  edit->setMaximumWidth(160);
  return edit;
}
}  // namespace

// ---- Discount factor -----------------------------------------------------------------------------

TFormBidOptimizationDiscountFactorProperties::TFormBidOptimizationDiscountFactorProperties(QWidget* owner)
    : TFormBidOptimizationConstraintWizard(owner) {
  SetUpOptimizationEditor(this, "FormBidOptimizationDiscountFactorProperties", "Discount Factor Properties", 700, 600);
  auto* layout = new QVBoxLayout(this);
  PageControl = CreateOptimizationPageControl(this);
  auto* items = new QWidget(PageControl);
  items->setObjectName("TabSheetItems");
  {
    auto* box = new QVBoxLayout(items);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(items, box, "Discount Factor Items", "Specify the items this discount factor concerns.");
    FrameConstraintItemSelect = new TFrameConstraintItemSelect(items);
    FrameConstraintItemSelect->SetApplyIndividuallyVisible(false);
    box->addWidget(FrameConstraintItemSelect, 1);
  }
  PageControl->addWidget(items);
  auto* properties = new QWidget(PageControl);
  properties->setObjectName("TabSheetProperties");
  {
    auto* box = new QVBoxLayout(properties);
    box->setContentsMargins(0, 0, 0, 0);
    AddOptimizationDialogHeader(properties, box, "Discount Factor Properties",
                                "Specify the discount or additional cost and the minimum required amount.");
    const auto radio = [](QWidget* parent, const char* name, const char* caption) {
      auto* button = new QRadioButton(caption, parent);
      button->setObjectName(name);
      return button;
    };
    auto* amountGroup = new QGroupBox("Discount / Additional Cost", properties);
    auto* amountBox = new QVBoxLayout(amountGroup);
    // Radio buttons with the same parent exclude each other. The sign pair and the units pair each
    // get a panel of their own; placed straight in amountGroup, all four would form one group and
    // picking Percent would clear Discount.
    auto* signPanel = new QWidget(amountGroup);
    auto* signBox = new QVBoxLayout(signPanel);
    signBox->setContentsMargins(0, 0, 0, 0);
    RadioButtonDiscount = radio(signPanel, "RadioButtonDiscount",
                                "&Discount:  The specified items will be discounted if the requirements are met");
    RadioButtonAdditionalCost = radio(signPanel, "RadioButtonAdditionalCost",
                                      "Additional &Cost:  The specified items will have an additional charge if the requirements are met");
    signBox->addWidget(RadioButtonDiscount);
    signBox->addWidget(RadioButtonAdditionalCost);
    amountBox->addWidget(signPanel);
    auto* amountForm = new QFormLayout();
    EditDiscountAmount = NewAmountEdit(amountGroup, "EditDiscountAmount");
    auto* amountLabel = new QLabel("Discount &Amount:", amountGroup);
    amountLabel->setBuddy(EditDiscountAmount);
    amountForm->addRow(amountLabel, EditDiscountAmount);
    amountBox->addLayout(amountForm);
    auto* unitsPanel = new QWidget(amountGroup);
    auto* unitsBox = new QVBoxLayout(unitsPanel);
    unitsBox->setContentsMargins(0, 0, 0, 0);
    RadioButtonMonetary = radio(unitsPanel, "RadioButtonMonetary", "&Monetary:  The specified discount / cost is a fixed monetary cost");
    RadioButtonPercent = radio(unitsPanel, "RadioButtonPercent", "&Percent:  The specified discount / cost is a percentage of the items' cost");
    unitsBox->addWidget(RadioButtonMonetary);
    unitsBox->addWidget(RadioButtonPercent);
    amountBox->addWidget(unitsPanel);
    box->addWidget(amountGroup);
    auto* minimumGroup = new QGroupBox("Minimum Requirement", properties);
    auto* minimumBox = new QVBoxLayout(minimumGroup);
    auto* minimumForm = new QFormLayout();
    EditMinimum = NewAmountEdit(minimumGroup, "EditMinimum");
    auto* minimumLabel = new QLabel("Minimum &Required Amount:", minimumGroup);
    minimumLabel->setBuddy(EditMinimum);
    minimumForm->addRow(minimumLabel, EditMinimum);
    minimumBox->addLayout(minimumForm);
    RadioButtonMinimumMonetary = radio(minimumGroup, "RadioButtonMinimumMonetary", "M&onetary:  The minimum is based on the award value");
    RadioButtonUnits = radio(minimumGroup, "RadioButtonUnits", "&Units:  The minimum is based on the number of units awarded");
    minimumBox->addWidget(RadioButtonMinimumMonetary);
    minimumBox->addWidget(RadioButtonUnits);
    box->addWidget(minimumGroup);
    box->addStretch(1);
  }
  PageControl->addWidget(properties);
  layout->addWidget(PageControl, 1);
  AddOptimizationPageButtons(this, layout, DiscountHelpContext);
  RadioButtonDiscount->setChecked(true);
  RadioButtonPercent->setChecked(true);
  RadioButtonUnits->setChecked(true);

  FrameConstraintItemSelect->OnChange = [this](TFrameConstraintItemSelect*) { Changed(); };
  // The clicked signal is emitted for user clicks but not for setChecked, so LoadConstraint can
  // set the buttons without marking the factor as changed.
  for (QRadioButton* button : {RadioButtonDiscount, RadioButtonAdditionalCost, RadioButtonMonetary, RadioButtonPercent,
                               RadioButtonMinimumMonetary, RadioButtonUnits})
    connect(button, &QRadioButton::clicked, this, [this] { Changed(); });
  // A typed number may not be committed as the value yet, so textEdited reports the keystrokes in
  // addition to OnValueChanged. ReadControls commits the text later, before it reads Value.
  for (TFloatSpinEdit* edit : {EditDiscountAmount, EditMinimum}) {
    edit->OnValueChanged = [this](TFloatSpinEdit*) { Changed(); };
    connect(edit, &QLineEdit::textEdited, this, [this] { Changed(); });
  }
}

// FEdit parses the XML first, then the frame is filled from FEdit.Factor and its selection is read
// back, so that FEdit.Items matches what the page shows. With Amount 5, Discount false and
// Monetary true, the form shows 5 with Additional Cost and Monetary checked.
void TFormBidOptimizationDiscountFactorProperties::LoadConstraint(const std::string& factorXml, const TXMLNode& model,
                                                              const TXMLNode& scenario) {
  FLoading = true;
  FEdit.Load(factorXml, model, scenario);
  FrameConstraintItemSelect->LoadSelection(FEdit.Factor, model, scenario);
  FrameConstraintItemSelect->SetBidTypeVisible(false);
  FEdit.Items = FrameConstraintItemSelect->Selection();
  EditDiscountAmount->SetValue(FEdit.Amount);
  (FEdit.Discount ? RadioButtonDiscount : RadioButtonAdditionalCost)->setChecked(true);
  (FEdit.Monetary ? RadioButtonMonetary : RadioButtonPercent)->setChecked(true);
  EditMinimum->SetValue(FEdit.Minimum);
  (FEdit.MinimumMonetary ? RadioButtonMinimumMonetary : RadioButtonUnits)->setChecked(true);
  // Loading ends before the first page is shown, and Modified is cleared after both, so the factor
  // starts as unmodified whatever those steps set, and UpdateButtons works from that state.
  FLoading = false;
  ShowPage(0);
  FEdit.Modified = false;
  UpdateButtons();
}

void TFormBidOptimizationDiscountFactorProperties::ReadControls() {
  FEdit.Items = FrameConstraintItemSelect->Selection();
  // CommitText may change a value and so fire OnValueChanged, which is why FLoading is held true
  // meanwhile. The earlier value is put back rather than false, so a call made during loading does
  // not end the loading state.
  const bool loading = FLoading;
  FLoading = true;
  EditDiscountAmount->CommitText();
  EditMinimum->CommitText();
  FLoading = loading;
  FEdit.Amount = EditDiscountAmount->Value();
  FEdit.Minimum = EditMinimum->Value();
  FEdit.Discount = RadioButtonDiscount->isChecked();
  FEdit.Monetary = RadioButtonMonetary->isChecked();
  FEdit.MinimumMonetary = RadioButtonMinimumMonetary->isChecked();
}

// Page 0 needs a valid item selection. The properties page needs an edit, so a factor that was
// opened and left untouched is not complete there, as LoadConstraint resets Modified.
bool TFormBidOptimizationDiscountFactorProperties::PageComplete(int page) {
  return page == 0 ? FrameConstraintItemSelect->IsSelectionValid() : FEdit.Modified;
}

// ---- Discount constraint -------------------------------------------------------------------------

TFormBidOptimizationDiscountConstraint::TFormBidOptimizationDiscountConstraint(QWidget* owner, TConstraintBidderList bidders)
    : TQuarnelBidOptimizationForm(owner), FEdit(bidders) {
  SetUpOptimizationEditor(this, "FormBidOptimizationDiscountConstraint", "Discount / Fixed Cost Constraint", 720, 680);
  auto* layout = new QVBoxLayout(this);
  AddOptimizationDialogHeader(this, layout, "Discount / Fixed Cost Constraint",
                              "Specify the bidder(s) to which this discount or fixed cost applies, then create discount "
                              "factors to select the discounted items and the minimum requirements to obtain the discount.");
  auto* nameRow = new QFormLayout();
  EditName = new QLineEdit(this);
  EditName->setObjectName("EditName");
  auto* nameLabel = new QLabel("Constraint &Name:", this);
  nameLabel->setBuddy(EditName);
  nameRow->addRow(nameLabel, EditName);
  layout->addLayout(nameRow);
  auto* bidderGroup = new QGroupBox("Specify the Bidders to Apply the Discount", this);
  auto* bidderBox = new QVBoxLayout(bidderGroup);
  FrameConstraintBidderSelect = new TFrameConstraintBidderSelect(bidderGroup, bidders);
  bidderBox->addWidget(FrameConstraintBidderSelect);
  CheckBoxApplyBidderIndividually = new QCheckBox("A&pply to each bidder individually", bidderGroup);
  CheckBoxApplyBidderIndividually->setObjectName("CheckBoxApplyBidderIndividually");
  bidderBox->addWidget(CheckBoxApplyBidderIndividually);
  layout->addWidget(bidderGroup);
  auto* factorGroup = new QGroupBox("Specify the Discount Factors and Minimum Requirements", this);
  auto* factorBox = new QVBoxLayout(factorGroup);
  auto* toolbar = new QToolBar(factorGroup);
  toolbar->setObjectName("ToolBar");
  toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  factorBox->addWidget(toolbar);
  ListView = new QTreeWidget(factorGroup);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setHeaderLabels({"Items", "Discount", "Minimum"});
  ListView->setColumnWidth(0, 340);
  ListView->setColumnWidth(1, 100);
  ListView->setColumnWidth(2, 100);
  ListView->setContextMenuPolicy(Qt::ActionsContextMenu);
  factorBox->addWidget(ListView, 1);
  layout->addWidget(factorGroup, 1);
  // The shared wizard buttons serve a dialog with one page: the Next action is recaptioned as
  // Finish and runs ActionFinishExecute, and Back has nowhere to go, so it stays disabled.
  const TWizardButtonRow buttons =
      CreateWizardButtonRow(this, layout, DiscountHelpContext,
                            {[] {}, [] {}, [this] { ActionFinishExecute(); }, [this] { UpdateButtons(); },
                             [] { ShowContextHelp(DiscountHelpContext); }});
  ActionList = buttons.ActionList;
  ActionFinish = buttons.ActionNext;
  ActionFinish->SetCaption(TranslatedText(SConstraintCaptionFinish));
  buttons.ActionBack->SetEnabled(false);
  buttons.ActionBack->OnUpdate = [](TAction* action) { action->SetEnabled(false); };
  ButtonBack = buttons.ButtonBack;
  ButtonFinish = buttons.ButtonNext;
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;
  ActionAddDiscountFactor = ActionList->AddAction("ActionAddDiscountFactor", "&Add Discount Factor...",
                                                  [this](TAction*) { ActionAddDiscountFactorExecute(); });
  // Editing works on one factor at a time, so it needs exactly one selected row, while Delete
  // accepts several. UpdateButtons applies the same two conditions; keep them in step.
  ActionEditDiscountFactor = ActionList->AddAction(
      "ActionEditDiscountFactor", "&Edit Properties...", [this](TAction*) { ActionEditDiscountFactorExecute(); },
      [this](TAction* action) { action->SetEnabled(SelectedRows().size() == 1); });
  ActionDeleteDiscountFactor = ActionList->AddAction(
      "ActionDeleteDiscountFactor", "&Delete", [this](TAction*) { ActionDeleteDiscountFactorExecute(); },
      [this](TAction* action) { action->SetEnabled(!SelectedRows().empty()); });
  for (TAction* action : {ActionAddDiscountFactor, ActionEditDiscountFactor, ActionDeleteDiscountFactor}) {
    toolbar->addAction(action);
    ListView->addAction(action);
  }
  connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (SelectedRows().size() == 1) ActionEditDiscountFactorExecute();
  });
  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });

  // The order matters: Bidders is stored first, RefreshApply then updates the individual option
  // from the new state, and the check box and name follow. It returns at once while loading,
  // because LoadConstraint does these steps itself.
  FrameConstraintBidderSelect->OnChange = [this](TFrameConstraintBidderSelect*) {
    if (FLoading) return;
    FEdit.Bidders = FrameConstraintBidderSelect->Selection();
    // The box is read only if it was enabled before this change; a disabled box does not hold a
    // choice the user can make.
    if (FEdit.ApplyEnabled) FEdit.ApplyBidderIndividually = CheckBoxApplyBidderIndividually->isChecked();
    FEdit.RefreshApply();
    {
      const QSignalBlocker blocker(CheckBoxApplyBidderIndividually);
      CheckBoxApplyBidderIndividually->setEnabled(FEdit.ApplyEnabled);
      CheckBoxApplyBidderIndividually->setChecked(FEdit.ApplyBidderIndividually);
    }
    FEdit.RefreshName();
    ShowName();
    Changed();
  };
  connect(CheckBoxApplyBidderIndividually, &QCheckBox::clicked, this, [this](bool checked) {
    FEdit.ApplyBidderIndividually = checked;
    Changed();
  });
  // The textEdited signal fires for typing but not for setText, so this handler sets NameTyped
  // when the user enters a name, not when code displays one.
  connect(EditName, &QLineEdit::textEdited, this, [this](const QString& text) {
    FEdit.Name = text.toStdString();
    FEdit.NameTyped = true;
    Changed();
  });
}

bool TFormBidOptimizationDiscountConstraint::EditConstraint(const std::string& constraintXml, const TXMLNode& eventXml,
                                                            const TXMLNode& scenarioXml) {
  LoadConstraint(constraintXml, eventXml, scenarioXml);
  return ShowModal() == mrOk;
}

// FLoading is set before anything else, since filling the bidder frame can call OnChange, which
// would otherwise overwrite FEdit halfway through and mark it as modified.
void TFormBidOptimizationDiscountConstraint::LoadConstraint(const std::string& constraintXml, const TXMLNode& eventXml,
                                                            const TXMLNode& scenarioXml) {
  FLoading = true;
  FEdit.Load(constraintXml, eventXml, scenarioXml);
  FrameConstraintBidderSelect->LoadSelection(FEdit.Constraint, eventXml, scenarioXml);
  FEdit.Bidders = FrameConstraintBidderSelect->Selection();
  // ApplyEnabled is cleared so that a value from an earlier load cannot carry over into
  // RefreshApply. Only the attribute text 1 means true; other text, such as 0, means false.
  FEdit.ApplyEnabled = false;
  FEdit.ApplyBidderIndividually = FEdit.Constraint.GetAttribute("applybidderindividually") == "1";
  FEdit.RefreshApply();
  CheckBoxApplyBidderIndividually->setEnabled(FEdit.ApplyEnabled);
  CheckBoxApplyBidderIndividually->setChecked(FEdit.ApplyBidderIndividually);
  FEdit.RefreshName();
  ShowName();
  // QLineEdit clears its modified flag when setText is called, so the flag is set after ShowName,
  // to tell a typed name from one that was not typed.
  EditName->setModified(FEdit.NameTyped);
  FillList();
  FLoading = false;
  FEdit.Modified = false;
  UpdateButtons();
}

// Rebuilds the list from FEdit.Factors. Clearing it drops the selection, so UpdateButtons is
// called at the end to disable Edit and Delete again.
void TFormBidOptimizationDiscountConstraint::FillList() {
  ListView->clear();
  int index = 0;
  for (const TXMLNode& factor : FEdit.Factors()) {
    const TDiscountFactorRow row = FEdit.FactorRow(factor);
    auto* item = new QTreeWidgetItem(ListView, {DiscountQ(row.Items), DiscountQ(row.Discount), DiscountQ(row.Minimum)});
    // Each item remembers the position of its factor, counted from 0 in the order of Factors.
    // SelectedRows returns these numbers, and EditFactor and DeleteFactors take them. After the
    // first of three factors is deleted, old 1 and 2 become 0 and 1, so stale items would point at
    // the wrong factor.
    item->setData(0, Qt::UserRole, index++);
  }
  UpdateButtons();
}

std::vector<int> TFormBidOptimizationDiscountConstraint::SelectedRows() const {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : ListView->selectedItems()) rows.push_back(item->data(0, Qt::UserRole).toInt());
  return rows;
}

// Edits the factor at index, or creates one when index is -1. The dialog works on a copy in text
// form; FEdit changes only in ApplyFactor, after the dialog was accepted.
void TFormBidOptimizationDiscountConstraint::EditFactor(int index) {
  auto dialog = CreateForm<TFormBidOptimizationDiscountFactorProperties>(this);
  const TXMLNodeList factors = FEdit.Factors();
  // An index of -1 gives an empty factor element. It declares the op prefix itself because the
  // text is loaded on its own, outside the constraint's XML.
  const std::string text = index >= 0 && index < factors.Length()
                               ? factors[index].Xml()
                               : std::string("<op:factor xmlns:op=\"quarnel-optimization-1.0\" />");
  if (!dialog->Execute(text, FEdit.Event, FEdit.Scenario)) return;
  FEdit.ApplyFactor(index, dialog->GetFactorXml());
  FillList();
  Changed();
}

void TFormBidOptimizationDiscountConstraint::ActionAddDiscountFactorExecute() { EditFactor(-1); }

void TFormBidOptimizationDiscountConstraint::ActionEditDiscountFactorExecute() {
  const std::vector<int> rows = SelectedRows();
  if (rows.size() == 1) EditFactor(rows[0]);
}

// Deletes all selected factors in one DeleteFactors call, so the positions gathered before the
// prompt still fit the list. Separate calls would shift the later positions after each deletion.
void TFormBidOptimizationDiscountConstraint::ActionDeleteDiscountFactorExecute() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  if (QuarnelPrompt().MessageDlg(TranslatedText(SPromptDeleteFactor), TMsgDlgType::mtConfirmation,
                                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FEdit.DeleteFactors(rows);
  FillList();
  Changed();
}

// The modal result is set only when Validate returns, so an exception from it leaves the dialog
// open.
void TFormBidOptimizationDiscountConstraint::ActionFinishExecute() {
  FEdit.Validate();
  SetModalResult(mrOk);
}

void TFormBidOptimizationDiscountConstraint::UpdateButtons() {
  if (!ActionFinish) return;
  ActionFinish->SetEnabled(FEdit.CanFinish());
  ActionEditDiscountFactor->SetEnabled(SelectedRows().size() == 1);
  ActionDeleteDiscountFactor->SetEnabled(!SelectedRows().empty());
}

void TFormBidOptimizationDiscountConstraint::ShowName() {
  ShowOptimizationName(EditName, FEdit.Name);
}

// Marks FEdit as modified and refreshes the buttons after a user change. While loading it does
// nothing, so values set by code do not count as edits.
void TFormBidOptimizationDiscountConstraint::Changed() {
  if (FLoading) return;
  FEdit.Modified = true;
  UpdateButtons();
}

// The check box is read once more before the XML is built, but only while the option is enabled,
// so a disabled box does not overwrite what RefreshApply left in FEdit.
std::string TFormBidOptimizationDiscountConstraint::GetConstraintXml() {
  if (FEdit.ApplyEnabled) FEdit.ApplyBidderIndividually = CheckBoxApplyBidderIndividually->isChecked();
  return FEdit.GetConstraintXml();
}
