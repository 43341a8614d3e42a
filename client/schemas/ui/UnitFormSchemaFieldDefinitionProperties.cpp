/*
 * Lets the user define one custom field: names, type, range, default, options and, in profile
 * mode, an HTML display prompt edited in an embedded browser. Open loads the definition into
 * FProperties and ShowLoaded copies it to the controls, after which the chosen type decides what
 * is visible. Option edits and the numeric format go to FProperties at once; the other inputs wait
 * in the controls until Finish gathers them with Values, has them checked and stores them.
 * FLoading keeps code that fills controls from marking the definition modified, and FBrowserActive
 * tells the prompt's commands whether the prompt is the active control. DoCreate must have
 * attached the browser before the prompt is used, and Open and Finish need GQuarnelServer.
 */
#include "client/schemas/ui/UnitFormSchemaFieldDefinitionProperties.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/documents/ui/UnitFormLibraryDocuments.h"
#include "client/schemas/UnitPromptLinks.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormNumericFieldFormat.h"
#include "client/schemas/ui/UnitFrameAutoSequenceGenerator.h"
#include "client/schemas/ui/UnitSchemaDialogParts.h"
#include "client/shell/ui/UnitFormSpelling.h"
#include "client/shell/ui/UnitFrameHTMLEditor.h"
#include "client/shell/ui/UnitHTMLEditorActions.h"
#include "client/shell/ui/UnitQuarnelContractManagementUtilities.h"
#include "client/shell/ui/UnitQuarnelControlHelpers.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/TypeCheckExemption.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// DoCreate places this between single quotes inside a script, so the style must not contain a
// single quote itself.
const char kPromptBodyStyle[] = "font-family: Tahoma, Verdana, Arial, Helvetica; font-size: 8pt; margin: 4px;";

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, QWidget* buddy = nullptr) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  if (buddy != nullptr) label->setBuddy(buddy);
  return label;
}

QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

// Sets the colour along with the state, so a disabled box takes the button face colour instead of
// looking like an empty input.
void ShowEnabled(QWidget* box, bool enabled) {
  box->setEnabled(enabled);
  SetControlColor(box, enabled ? clWindow : clBtnFace);
}

// Keeps the calendar date and drops the time of day. DateOfPicker is the way back.
QDate PickerDate(TDateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return QDate(year, month, day);
}

TDateTime DateOfPicker(const QDate& date) { return EncodeDate(date.year(), date.month(), date.day()); }

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

// Builds the controls, actions and signal connections, but no browser. The editor object is made
// in the initializer list because BuildPrompt hands it to the formatting actions long before
// DoCreate attaches a browser to it.
TFormSchemaFieldDefinitionProperties::TFormSchemaFieldDefinitionProperties(QWidget* owner,
                                                                           TFrameBrowserFactory browserFactory)
    : TQuarnelForm(owner), FBrowserFactory(std::move(browserFactory)), FEditor(std::make_unique<TWebBrowserEditor>()) {
  SetName("FormSchemaFieldDefinitionProperties");
  SetCaption(TranslatedText(SFormFieldDefinitionProperties));
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  resize(620, 640);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(CreateDialogHeader(this, TranslatedText(SFormFieldDefinitionProperties),
                                       "Define the custom field properties and options."));

  // ---- The display prompt (profile mode) ----
  PanelPrompt = new QWidget(this);
  PanelPrompt->setObjectName("PanelPrompt");
  auto* prompt = new QVBoxLayout(PanelPrompt);
  prompt->setContentsMargins(8, 4, 8, 0);
  QLabel* promptLabel = NewLabel(PanelPrompt, "LabelPrompt", "&Display Name:");
  prompt->addWidget(promptLabel);
  // Creates FBrowserHost, so it has to run before the label takes that panel as its buddy and
  // before the panel joins the layout.
  BuildPrompt();
  promptLabel->setBuddy(FBrowserHost);
  prompt->addWidget(FBrowserHost, 1);
  PanelPrompt->setMinimumHeight(170);
  layout->addWidget(PanelPrompt, 1);

  // ---- The field ----
  PanelField = new QWidget(this);
  PanelField->setObjectName("PanelField");
  auto* grid = new QGridLayout(PanelField);
  grid->setContentsMargins(8, 4, 8, 4);
  EditDisplayName = NewEdit(PanelField, "EditDisplayName");
  LabelDisplayName = NewLabel(PanelField, "LabelDisplayName", "&Display Name:", EditDisplayName);
  EditFieldName = NewEdit(PanelField, "EditFieldName");
  LabelFieldName = NewLabel(PanelField, "LabelFieldName", "Field &Name:", EditFieldName);
  ComboBoxFieldType = new QComboBox(PanelField);
  ComboBoxFieldType->setObjectName("ComboBoxFieldType");
  LabelFieldType = NewLabel(PanelField, "LabelFieldType", "&Field Type:", ComboBoxFieldType);
  EditMinimum = NewEdit(PanelField, "EditMinimum");
  LabelMinimum = NewLabel(PanelField, "LabelMinimum", "&Minimum:", EditMinimum);
  EditMaximum = NewEdit(PanelField, "EditMaximum");
  LabelMaximum = NewLabel(PanelField, "LabelMaximum", "Ma&ximum:", EditMaximum);
  EditFieldWidth = new TSpinEdit(PanelField);
  EditFieldWidth->setObjectName("EditFieldWidth");
  EditFieldWidth->setRange(0, 255);
  LabelFieldWidth = NewLabel(PanelField, "LabelFieldWidth", "Field &Width:", EditFieldWidth);
  for (QLineEdit* box : {EditMinimum, EditMaximum}) box->setMaximumWidth(110);

  auto* ranges = new QHBoxLayout();
  ranges->addWidget(EditMinimum);
  ranges->addStretch(1);
  ranges->addWidget(LabelMaximum);
  ranges->addWidget(EditMaximum);
  ranges->addStretch(1);
  ranges->addWidget(LabelFieldWidth);
  ranges->addWidget(EditFieldWidth);

  // The default controls share one row; the type shows one of them.
  auto* defaults = new QHBoxLayout();
  EditDefaultValue = NewEdit(PanelField, "EditDefaultValue");
  ComboBoxDefaultValue = new QComboBox(PanelField);
  ComboBoxDefaultValue->setObjectName("ComboBoxDefaultValue");
  // Lets eventFilter turn Backspace and Delete into "no default", which a list that cannot be
  // typed in would not offer otherwise.
  ComboBoxDefaultValue->installEventFilter(this);
  RadioButtonTrue = new QRadioButton("True", PanelField);
  RadioButtonTrue->setObjectName("RadioButtonTrue");
  RadioButtonFalse = new QRadioButton("False", PanelField);
  RadioButtonFalse->setObjectName("RadioButtonFalse");
  CheckBoxDate = new QCheckBox("&Date:", PanelField);
  CheckBoxDate->setObjectName("CheckBoxDate");
  DateTimePickerDefault = new QDateEdit(PanelField);
  DateTimePickerDefault->setObjectName("DateTimePickerDefault");
  DateTimePickerDefault->setCalendarPopup(true);
  LabelNoDefault = NewLabel(PanelField, "LabelNoDefault", SNoDefaultValueNeeded);
  LabelDefaultValue = NewLabel(PanelField, "LabelDefaultValue", "Default &Value:", EditDefaultValue);
  PanelNumericFormat = new QWidget(PanelField);
  PanelNumericFormat->setObjectName("PanelNumericFormat");
  auto* numeric = new QHBoxLayout(PanelNumericFormat);
  numeric->setContentsMargins(0, 0, 0, 0);
  // Made here because the numeric format button below is the first to need an action; the option
  // and XML actions join the same list later.
  ActionList = new TActionList(this, "ActionList");
  ActionNumericFormat = ActionList->AddAction("ActionNumericFormat", "Numeric Format",
                                              [this](TAction*) { ActionNumericFormatExecute(); });
  ButtonNumericFormat = CreateActionButton(PanelNumericFormat, "ButtonNumericFormat", ActionNumericFormat);
  CheckBoxNumericFormat = new QCheckBox(PanelNumericFormat);
  CheckBoxNumericFormat->setObjectName("CheckBoxNumericFormat");
  LabelNumericFormat = NewLabel(PanelNumericFormat, "LabelNumericFormat", "");
  numeric->addWidget(CheckBoxNumericFormat);
  numeric->addWidget(LabelNumericFormat);
  numeric->addWidget(ButtonNumericFormat);
  defaults->addWidget(EditDefaultValue, 1);
  defaults->addWidget(ComboBoxDefaultValue, 1);
  defaults->addWidget(RadioButtonTrue);
  defaults->addWidget(RadioButtonFalse);
  defaults->addWidget(CheckBoxDate);
  defaults->addWidget(DateTimePickerDefault);
  defaults->addWidget(LabelNoDefault, 1);
  defaults->addWidget(PanelNumericFormat);

  EditMaxAttachment = new TDoubleSpinEdit(PanelField);
  EditMaxAttachment->setObjectName("EditMaxAttachment");
  EditMaxAttachment->setRange(0, 1000);
  EditMaxAttachment->setDecimals(3);
  EditMaxAttachment->setValue(1);
  LabelMaxAttachment = NewLabel(PanelField, "LabelMaxAttachment", "Ma&x. Attachment:", EditMaxAttachment);
  FrameAutoSequence = CreateFrame<TFrameAutoSequenceGenerator>(PanelField);
  // The frame is given the address of the sequence held by FProperties and works on that object.
  // Values therefore collects no sequence settings.
  FrameAutoSequence->AttachHolder(&FProperties.Sequence());
  // The check box is kept disabled here and wherever the frame is refreshed: in this dialog the
  // field type decides whether the sequence frame is shown.
  FrameAutoSequence->CheckBoxSequence->setEnabled(false);
  CheckBoxRequired = new QCheckBox("This field is &required by default", PanelField);
  CheckBoxRequired->setObjectName("CheckBoxRequired");
  CheckBoxPrivate = new QCheckBox("This field is &Private by default", PanelField);
  CheckBoxPrivate->setObjectName("CheckBoxPrivate");
  LabelContractNote = NewLabel(PanelField, "LabelContractNote",
                               "Note: Contract Name and Description fields are automatically provided for every "
                               "contract type.");
  LabelContractNote->setWordWrap(true);

  // The row number is raised by the last widget placed in each row, so a new row must keep its
  // row++ on its final entry.
  int row = 0;
  grid->addWidget(LabelDisplayName, row, 0);
  grid->addWidget(EditDisplayName, row++, 1);
  grid->addWidget(LabelFieldName, row, 0);
  grid->addWidget(EditFieldName, row++, 1);
  grid->addWidget(LabelFieldType, row, 0);
  grid->addWidget(ComboBoxFieldType, row++, 1);
  grid->addWidget(LabelMinimum, row, 0);
  grid->addLayout(ranges, row++, 1);
  grid->addWidget(FrameAutoSequence, row++, 0, 1, 2);
  grid->addWidget(LabelDefaultValue, row, 0);
  grid->addLayout(defaults, row++, 1);
  grid->addWidget(LabelMaxAttachment, row, 0);
  grid->addWidget(EditMaxAttachment, row++, 1, Qt::AlignLeft);
  grid->addWidget(CheckBoxRequired, row++, 0, 1, 2);
  grid->addWidget(CheckBoxPrivate, row++, 0, 1, 2);
  grid->addWidget(LabelContractNote, row++, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  layout->addWidget(PanelField);

  // ---- The options ----
  PanelOptions = new QGroupBox("Field Options", this);
  PanelOptions->setObjectName("PanelOptions");
  auto* options = new QHBoxLayout(PanelOptions);
  ListViewOptions = new TListView(PanelOptions, "ListViewOptions");
  ListViewOptions->setObjectName("ListViewOptions");
  ListViewOptions->SetViewStyle(TViewStyle::vsReport);
  ListViewOptions->AddColumn("Option Name", 300);
  ListViewOptions->SetReadOnly(false);
  ListViewOptions->setMinimumHeight(90);
  options->addWidget(ListViewOptions, 1);
  auto* optionButtons = new QVBoxLayout();
  ActionNew = ActionList->AddAction("ActionNew", "&New", [this](TAction*) { ActionNewOptionExecute(); });
  // Only opens the in-place editor. The new text arrives later through OnEdited and OptionEdited.
  ActionEdit = ActionList->AddAction("ActionEdit", "&Edit", [this](TAction*) {
    const int index = ListViewOptions->ItemIndex();
    if (index >= 0) ListViewOptions->edit(ListViewOptions->model()->index(index, 0));
  });
  ActionDelete = ActionList->AddAction("ActionDelete", "&Delete ", [this](TAction*) { ActionDeleteOptionExecute(); });
  ActionMoveUp = ActionList->AddAction("ActionMoveUp", "Move &Up", [this](TAction*) { ActionMoveOptionExecute(true); });
  ActionMoveDown = ActionList->AddAction("ActionMoveDown", "Move &Down", [this](TAction*) { ActionMoveOptionExecute(false); });
  const std::pair<TAction*, const char*> hints[] = {
      {ActionNew, "_CButtonHintNew|Add a new option value"},
      {ActionEdit, "_CButtonHintEdit|Edit the currently selected option value"},
      {ActionDelete, "_CButtonHintDelete|Delete the currently selected option value"},
      {ActionMoveUp, "_CButtonHintMoveUp|Move the selected option value up one level"},
      {ActionMoveDown, "_CButtonHintMoveDown|Move the selected option value down one level"}};
  for (const auto& [action, hint] : hints) {
    action->SetHint(TranslatedText(hint));
    // One update sets the state of all five option actions together, so it does not matter which
    // of them is updated first.
    action->OnUpdate = [this](TAction*) { UpdateOptionActions(); };
    // Cuts the six letters of "Action" off the name, so ActionMoveUp gets a button called
    // ButtonMoveUp. An action added to this table needs that prefix.
    const std::string name = "Button" + action->Name().substr(6);
    optionButtons->addWidget(CreateActionButton(PanelOptions, name.c_str(), action));
  }
  optionButtons->addStretch(1);
  options->addLayout(optionButtons);
  ListViewOptions->setToolTip(QString::fromStdString(
      TranslatedText("_CListViewHint|The list of all the avaliable options to show up in the drop-down box")));
  ListViewOptions->OnSelectItem = [this](TListView*, TListItem*, bool) { UpdateOptionActions(); };
  // The list row is used directly as the option row. That holds because FillOptions adds the items
  // in the order of the options.
  ListViewOptions->OnEdited = [this](TListView*, TListItem* item, std::string& text) { OptionEdited(item->Index(), text); };
  layout->addWidget(PanelOptions, 1);

  // ---- Buttons ----
  auto* bottom = new QHBoxLayout();
  bottom->setContentsMargins(8, 0, 8, 0);
  // Shows the definition as it would be with the finished or current control values, while Whole
  // XML below shows the one FProperties holds at the moment.
  ActionXML = ActionList->AddAction("ActionXML", "XML", [this](TAction*) { ShowXmlAsTextFile("FXML", GetDefinitionXml(), true); });
  ActionWholeXML = ActionList->AddAction("ActionWholeXML", "Whole XML",
                                         [this](TAction*) { ShowXmlAsTextFile("FXML", FProperties.Definition().Xml(), true); });
  ActionAllXML = ActionList->AddAction("ActionAllXML", "All XML", [this](TAction*) {
    ShowXmlAsTextFile("FDuplicatesXML", FProperties.AllDefinitions() ? FProperties.AllDefinitions().Xml() : "", true);
  });
  ActionOneXML = ActionList->AddAction("ActionOneXML", "One XML", [this](TAction*) {
    const int index = ListViewOptions->ItemIndex();
    if (index >= 0) ShowXmlAsTextFile("Selected XML", FProperties.Options().Row(index).Xml(), true);
  });
  for (TAction* action : {ActionXML, ActionAllXML, ActionWholeXML, ActionOneXML}) {
    TButton* button = CreateActionButton(this, ("Button" + action->Name().substr(6)).c_str(), action);
    // The flag is read once, while the dialog is built; changing it later does not show or hide
    // these buttons.
    button->setVisible(GDebugXml);
    bottom->addWidget(button);
  }
  layout->addLayout(bottom);
  // The handlers go by position: Back and its update, Finish and its update, then Help. There is
  // no earlier page, so Back does nothing and its update keeps it disabled. The row's Next button
  // serves as Finish and is renamed below.
  const TWizardButtonRow buttons = CreateWizardButtonRow(
      this, layout, FieldDefinitionHelpContext,
      {[] {}, [this] { ActionBack->SetEnabled(false); }, [this] { ActionFinishExecute(); },
       [this] { ActionFinishUpdate(); },
       [this] { ShowFormHelp(FProperties.HtmlDisplayName() ? FieldDefinitionProfileHelpContext : FieldDefinitionHelpContext); }});
  ActionBack = buttons.ActionBack;
  ActionFinish = buttons.ActionNext;
  ActionFinish->setObjectName("ActionFinish");
  ActionFinish->SetCaption(TranslatedText(SCaptionFinish));
  ActionHelp = buttons.ActionHelp;
  ButtonBack = buttons.ButtonBack;
  ButtonFinish = buttons.ButtonNext;
  ButtonFinish->setObjectName("ButtonFinish");
  ButtonCancel = buttons.ButtonCancel;
  ButtonHelp = buttons.ButtonHelp;
  // The wizard row has its own list; the dialog's actions are updated with it.
  buttons.ActionList->AddAction("ActionUpdateDialog", "", {}, [this](TAction*) {
    ActionList->UpdateActions();
    UpdateOptionActions();
  });

  // ---- Hints ----
  const std::pair<QWidget*, const char*> controlHints[] = {
      {EditDisplayName, "_CHintDisplayName|This is the field name that is actually displayed on the screen and seen by a user."},
      {FBrowserHost, "_CHintDisplayName|This is the field name that is actually displayed on the screen and seen by a user."},
      {EditFieldName, "_CHintFieldName|A field name will be provided for you by the system. This is the name of the field "
                      "for background purposes only; it will not be seen by a user."},
      {ComboBoxFieldType, "_CHintCustomFieldTypeName|The specific type of the new field; for example, checkbox, radio group, "
                          "short text, etc."},
      {EditMinimum, "_CHintMinimum|These determine the minimum character dimensions of the new field."},
      {EditMaximum, "_CHintMaximum|These determine the maximum character dimensions of the new field."},
      {EditFieldWidth, "_CHintFieldWidth|These determine the width dimension of the new field."},
      {ComboBoxDefaultValue, "_CHintDefaultValueCombocBox|This is the text that will display if the field is left blank by a "
                             "user.  To remove this item, hit the back-space or delete key"},
      {LabelDefaultValue, "_CHintDefaultValue|This is the text that will display if the field is left blank by a user."},
      {CheckBoxRequired, "_CHintRequire|This field is required by default: Select the checkbox if the field will be required "
                         "to be dealt with by a user. If selected, the field will appear with a red asterisk beside it, "
                         "indicating its status of \"required\" to a user."}};
  for (const auto& [control, hint] : controlHints) control->setToolTip(QString::fromStdString(TranslatedText(hint)));

  // ---- Changes ----
  connect(EditDisplayName, &QLineEdit::textEdited, this, [this] { DisplayNameEdited(); });
  // The display name above listens to textEdited, which fires only for typing, so loading a
  // definition does not generate a new field name. The boxes from here on use signals that code
  // sets off too, and depend on FLoading to stay quiet during a load.
  connect(EditFieldName, &QLineEdit::textChanged, this, [this] { SetModified(); });
  // Fires while ShowLoaded clears and refills the list as well. TypeChanged then still applies the
  // layout, and only the modified mark is held back.
  connect(ComboBoxFieldType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { TypeChanged(); });
  for (QLineEdit* box : {EditMinimum, EditMaximum})
    connect(box, &QLineEdit::textChanged, this, [this, box] { RangeChanged(box); });
  connect(EditFieldWidth, qOverload<int>(&QSpinBox::valueChanged), this, [this] { SetModified(); });
  connect(EditMaxAttachment, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] { SetModified(); });
  connect(EditDefaultValue, &QLineEdit::textChanged, this, [this] { SetModified(); });
  connect(ComboBoxDefaultValue, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { SetModified(); });
  for (QRadioButton* radio : {RadioButtonTrue, RadioButtonFalse})
    connect(radio, &QRadioButton::toggled, this, [this] {
      // Changing the choice toggles both buttons and so runs this twice. Reading RadioButtonTrue
      // both times leaves the same text, "1" for True and "0" for False.
      FHiddenDefault = RadioButtonTrue->isChecked() ? "1" : "0";
      SetModified();
    });
  connect(CheckBoxDate, &QCheckBox::toggled, this, [this](bool on) {
    DateTimePickerDefault->setEnabled(on);
    // The hidden default carries the date as text only while the box is checked; an unchecked box
    // means an empty default, whatever day the picker shows.
    FHiddenDefault = on ? DateToStr(DateOfPicker(DateTimePickerDefault->date())) : std::string();
    SetModified();
  });
  connect(DateTimePickerDefault, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    // With the box unchecked a new day changes the picker alone, and the hidden default stays
    // empty.
    if (CheckBoxDate->isChecked()) FHiddenDefault = DateToStr(DateOfPicker(date));
    SetModified();
  });
  for (QCheckBox* box : {CheckBoxRequired, CheckBoxPrivate}) connect(box, &QCheckBox::toggled, this, [this] { SetModified(); });
  connect(CheckBoxNumericFormat, &QCheckBox::clicked, this, [this](bool on) {
    // FProperties can refuse the change, in which case the tick is taken back. Because clicked
    // answers only to the user, this setChecked does not call the handler again.
    if (!FProperties.SetNumericFormatEnabled(on)) CheckBoxNumericFormat->setChecked(false);
  });
  // The signal covers the whole application, so ControlFocused has to sort out the widgets of
  // other windows.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { ControlFocused(now); });
}

// The dialog can be destroyed while it is still the active window, when no deactivation has taken
// the application-wide filter off. It is removed first, so that no event reaches a half-destroyed
// form.
TFormSchemaFieldDefinitionProperties::~TFormSchemaFieldDefinitionProperties() {
  qApp->removeEventFilter(this);
  // The editor gives the browser its handler back while the browser is still there.
  FEditor.reset();
}

// Makes the prompt's actions, toolbars, context menu and an empty host panel. It touches no
// document: the actions only keep a reference to the editor, which gets its browser in DoCreate.
void TFormSchemaFieldDefinitionProperties::BuildPrompt() {
  THTMLEditorActionOptions options;
  options.RequireDesignMode = true;
  FActions = new THTMLEditorActions(this, new TActionList(this, "ActionListPrompt"), *FEditor, std::move(options));
  THTMLEditorActions& a = *FActions;
  // The formatting commands work only while the prompt is the active control.
  for (TAction* action : {a.ActionBold, a.ActionItalic, a.ActionUnderline, a.ActionRemoveFormat, a.ActionLeftJustify,
                          a.ActionCenter, a.ActionRightJustify, a.ActionIndent, a.ActionOutdent, a.ActionBullet,
                          a.ActionNumber, a.ActionCut, a.ActionCopy, a.ActionPaste, a.ActionUndo, a.ActionRedo,
                          a.ActionIncreaseSize, a.ActionDecreaseSize, a.ActionColor, a.ActionFontName}) {
    // The existing handler is copied before it is replaced, so the new one can call it without
    // calling itself. The original test runs first and the added one can only switch the action
    // off, never on.
    const TAction::TNotifyEvent update = action->OnUpdate;
    action->OnUpdate = [this, update](TAction* sender) {
      if (update) update(sender);
      if (!FBrowserActive || !FProperties.HtmlDisplayName()) sender->SetEnabled(false);
    };
    const TAction::TNotifyEvent execute = action->OnExecute;
    // Wrapped in the same way, so that a command marks the definition modified after it has run.
    // The mark is set even when the command changed nothing in the text.
    action->OnExecute = [this, execute](TAction* sender) {
      if (execute) execute(sender);
      SetModified();
    };
  }
  // The link and spelling actions join the list the formatting actions already belong to.
  TActionList* list = a.ActionBold->ActionList();
  ActionExternalURL = list->AddAction("ActionExternalURL", "External &URL...", [this](TAction*) { ActionExternalUrlExecute(); });
  ActionLibraryLink =
      list->AddAction("ActionLibraryLink", "Document Library File...", [this](TAction*) { ActionLibraryLinkExecute(); });
  // Links follow the state of Bold: where the text cannot be formatted, no link can be inserted
  // either.
  for (TAction* action : {ActionExternalURL, ActionLibraryLink})
    action->OnUpdate = [this](TAction* sender) { sender->SetEnabled(FBrowserActive && FActions->ActionBold->Enabled()); };
  ActionSpellCheck = list->AddAction("ActionSpellCheck", "Check Spelling", [this](TAction*) { ActionSpellCheckExecute(); });
  ActionSpellCheck->SetImageIndex(a.Images->Add(GlyphIcon("\xE2\x9C\x93")));

  // Each call makes a new menu item, so one action can stand in a toolbar and in the popup menu at
  // the same time.
  auto item = [this](TAction* action) {
    auto* menuItem = new TMenuItem(this);
    menuItem->SetAction(action);
    return menuItem;
  };
  MenuItemHyperlink = new TMenuItem(this, "MenuItemHyperlink", "Add Hyperlink");
  MenuItemHyperlink->Add(item(ActionExternalURL));
  MenuItemHyperlink->Add(item(ActionLibraryLink));
  TToolBarRows bars(PanelPrompt);
  ToolBarStyle = bars.Add("ToolBarStyle", "Style",
                          {item(a.ActionBold), item(a.ActionItalic), item(a.ActionUnderline), item(a.ActionRemoveFormat),
                           item(a.ActionIncreaseSize), item(a.ActionDecreaseSize)});
  ToolBarStyle->addWidget(a.ColorButton);
  ToolBarStyle->addWidget(a.FontBox);
  bars.NextRow();
  ToolBarFormat = bars.Add("ToolBarFormat", "Format",
                           {item(a.ActionLeftJustify), item(a.ActionCenter), item(a.ActionRightJustify), item(a.ActionIndent),
                            item(a.ActionOutdent), item(a.ActionBullet), item(a.ActionNumber), item(a.ActionCut),
                            item(a.ActionCopy), item(a.ActionPaste), item(a.ActionUndo), item(a.ActionRedo),
                            MenuItemHyperlink, item(ActionSpellCheck)});
  bars.Finish();
  // The toolbars enter the layout here and the constructor adds the browser host afterwards, which
  // places them between the label and the prompt.
  PanelPrompt->layout()->addWidget(bars.Panel());

  PopupMenu = new TPopupMenu(this, "PopupMenu");
  auto* style = new TMenuItem(this, "MenuItemFontStyle", "Font St&yle");
  for (TAction* action : {a.ActionBold, a.ActionItalic, a.ActionUnderline, a.ActionRemoveFormat}) style->Add(item(action));
  PopupMenu->Add(style);
  for (TAction* action : {a.ActionLeftJustify, a.ActionCenter, a.ActionRightJustify, a.ActionIndent, a.ActionOutdent,
                          a.ActionBullet, a.ActionNumber})
    PopupMenu->Add(item(action));

  // This panel stays empty until DoCreate embeds the browser. IsBrowserWidget also accepts the
  // panel itself as part of the prompt.
  FBrowserHost = new QWidget(PanelPrompt);
  FBrowserHost->setObjectName("PanelBrowser");
}

// Finishes what the constructor had to leave open, in a fixed order: spell checker, browser,
// editor, blank page, design mode, body style. Anything that reads or writes the prompt's HTML has
// to come after this.
void TFormSchemaFieldDefinitionProperties::DoCreate() {
  TQuarnelForm::DoCreate();
  FSpellChecker = std::make_unique<TGlobalSpellCheckerMSHTML>();
  ConfigureProgramSpellChecker(*FSpellChecker);
  FSpellingDialog = CreateForm<TFormSpelling>(this).release();
  FSpellChecker->SetDialog(FSpellingDialog);
  FBrowser = EmbedFrameBrowser(FBrowserHost, FBrowserFactory, FOwnedBrowser);
  FEditor->AttachBrowser(FBrowser);
  FEditor->SetPrompt(&QuarnelEditorPrompt());
  FEditor->Navigate("about:blank");
  FEditor->SetDesignMode(true);
  // The script below reads document.body, which is there only once the blank page has loaded.
  FEditor->WaitForDocument();
  FBrowser->ExecScript(std::string("document.body.setAttribute('style', '") + kPromptBodyStyle +
                       "'); document.body.style.backgroundColor = 'window';");
  // A picker set before the form is created is kept; this one is only the default. A picker
  // returns the chosen document's XML, or an empty string when nothing was chosen, which
  // ActionLibraryLinkExecute takes as a cancel.
  if (!PickLibraryDocument)
    PickLibraryDocument = [this] {
      auto form = CreateForm<TFormLibraryDocuments>(this);
      // Taken out of the smart pointer because the form is disposed of with deleteLater, which
      // waits for the event loop. The XML is copied out before that.
      TFormLibraryDocuments* library = form.release();
      const std::string xml = library->Execute(1, false) ? library->GetSelectedDocumentXML() : std::string();
      library->deleteLater();
      return xml;
    };
}

// Any object of the application comes here: the focus and the events of the browser's own.
QUARNEL_ANY_QOBJECT bool TFormSchemaFieldDefinitionProperties::IsBrowserWidget(QObject* object) const {
  // The browser is held through an interface and need not be a widget. The cast then gives null,
  // which no object in the loop equals, and only the host panel can match.
  const auto* browserWidget = dynamic_cast<const QWidget*>(FBrowser);
  // Focus and input usually land on an inner child of the browser, so the search climbs the
  // parents until it meets the browser or its host.
  for (QObject* o = object; o != nullptr; o = o->parent())
    if (o == browserWidget || o == FBrowserHost) return true;
  return false;
}

bool TFormSchemaFieldDefinitionProperties::event(QEvent* event) {
  // While the dialog is the active window its filter sees the browser's input.
  if (event->type() == QEvent::WindowActivate) qApp->installEventFilter(this);
  // Off while another window is active, so input meant for other forms does not pass through
  // eventFilter. Activating again does not stack filters, since Qt keeps a single entry for each
  // filter object.
  if (event->type() == QEvent::WindowDeactivate) qApp->removeEventFilter(this);
  return TQuarnelForm::event(event);
}

// Serves two sources: the default value list, where it was installed directly, and the whole
// application while the dialog is active. Whatever is neither that list nor part of the prompt
// goes on to the base class.
bool TFormSchemaFieldDefinitionProperties::eventFilter(QObject* watched, QEvent* event) {
  // Backspace and Delete set the list to -1, no default. The key is swallowed so that the list
  // does not handle it too.
  if (watched == ComboBoxDefaultValue && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
      ComboBoxDefaultValue->setCurrentIndex(-1);
      return true;
    }
  }
  if (FFiltering || !IsBrowserWidget(watched)) return TQuarnelForm::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress) {
    const auto button = static_cast<QMouseEvent*>(event)->button();
    // Gives the prompt the focus on a press but does not consume the event, so the browser still
    // places its caret or opens its menu.
    if (button == Qt::LeftButton || button == Qt::RightButton) FocusPrompt();
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab leaves the prompt for the type list instead of typing a tab into the HTML. It is
    // swallowed even when the type list is locked, so nothing happens then. Shift+Tab arrives as a
    // different key in Qt and is passed on.
    if (key->key() == Qt::Key_Tab) {
      if (ComboBoxFieldType->isEnabled()) ComboBoxFieldType->setFocus(Qt::TabFocusReason);
      return true;
    }
    // Arrow, Shift and function keys carry no text and so do not count as a change. This is how
    // typing is noticed, since the prompt has no change signal connected as the edit boxes do.
    if (FBrowserActive && !key->text().isEmpty()) SetModified();
  }
  return TQuarnelForm::eventFilter(watched, event);
}

void TFormSchemaFieldDefinitionProperties::ControlFocused(QWidget* now) {
  // A null widget means that the application lost the focus. That and focus in another window
  // leave the flag alone, so the prompt still counts as active while a link or spelling dialog is
  // open. Only a control of this dialog can change it.
  if (now == nullptr || now->window() != this) return;
  FBrowserActive = IsBrowserWidget(now);
}

void TFormSchemaFieldDefinitionProperties::FocusPrompt() {
  // The browser sits in its host panel (a headless one has no widget of its own).
  if (FBrowser == nullptr || !FBrowserHost->isEnabled() || !FEditor->IsDesignMode()) return;
  // Set by hand, because a browser without a widget of its own brings no focus change that
  // ControlFocused could react to.
  FBrowserActive = true;
  FEditor->SetFocus();
}

std::string TFormSchemaFieldDefinitionProperties::PromptHtml() { return FEditor->GetBodyInnerHTML(); }

// ---- Opening ------------------------------------------------------------------------------------

void TFormSchemaFieldDefinitionProperties::Open(const std::string& xml, const TXMLNode& schemaInfo,
                                                bool globalFieldMode, bool instanceOfGlobalField,
                                                bool preselectSequence) {
  // Without a schema aid the type is taken as 0. This comes before the layout because
  // ApplyModeLayout and ShowLoaded both ask FProperties whether the display name is HTML.
  FProperties.ApplySchemaType(GSchemaAid ? GSchemaAid->GetSchemaType() : 0);
  ApplyModeLayout();
  FProperties.Open(*GQuarnelServer, GNamedXMLCache.get(), xml, schemaInfo, globalFieldMode, instanceOfGlobalField);
  ShowLoaded();
  if (preselectSequence) {
    // If the list does not offer the sequence type, the loaded type stays selected. Otherwise the
    // index change runs TypeChanged, which brings the layout along.
    const int index = ComboBoxFieldType->findText(QString::fromStdString(FieldDefinitionTypeName(fdtSequence)));
    if (index >= 0) ComboBoxFieldType->setCurrentIndex(index);
  }
  // A stored definition keeps its field name: generating it again from the display name would
  // rename a field the service already holds values for.
  if (!FProperties.EditingExisting()) DisplayNameEdited();
  // Set only now, because selecting the type and generating the name above run with FLoading off
  // and would leave the definition marked as modified. An instance of a global field starts as
  // modified, others as unmodified.
  FProperties.Modified = instanceOfGlobalField;
  // Forgets the values of an earlier finish, which GetDefinitionXml would otherwise keep returning
  // for the newly opened definition.
  FFinished.reset();
  ActionBack->SetEnabled(false);
  ActionFinishUpdate();
  ActionList->UpdateActions();
}

bool TFormSchemaFieldDefinitionProperties::Execute(const std::string& xml, const TXMLNode& schemaInfo,
                                                   bool globalFieldMode, bool instanceOfGlobalField,
                                                   bool preselectSequence) {
  Open(xml, schemaInfo, globalFieldMode, instanceOfGlobalField, preselectSequence);
  return ShowModal() == mrOk;
}

void TFormSchemaFieldDefinitionProperties::ApplyModeLayout() {
  const bool profile = FProperties.HtmlDisplayName();
  PanelPrompt->setVisible(profile);
  LabelDisplayName->setVisible(!profile);
  EditDisplayName->setVisible(!profile);
  // In profile mode the field name is typed by hand; otherwise DisplayNameEdited generates it and
  // the box is only for reading.
  EditFieldName->setReadOnly(!profile);
  CheckBoxPrivate->setVisible(profile);
  LabelContractNote->setVisible(!profile);
  if (profile)
    FActions->ReplaceContextMenu(PopupMenu);
}

// Copies the loaded values into the controls, and the order counts: options and type first,
// because they set the layout, the range limits and the list of default choices, then the values
// that depend on them.
void TFormSchemaFieldDefinitionProperties::ShowLoaded() {
  FLoading = true;
  const TFieldDefinitionValues& v = FProperties.LoadedValues();
  EditFieldName->setText(QString::fromStdString(v.FieldName));
  if (FProperties.HtmlDisplayName()) {
    FEditor->SetBodyHTML(v.DisplayName);
    EditDisplayName->clear();
  } else {
    EditDisplayName->setText(QString::fromStdString(v.DisplayName));
  }
  ComboBoxFieldType->clear();
  for (int type : FProperties.TypeList()) ComboBoxFieldType->addItem(QString::fromStdString(FieldDefinitionTypeName(type)));
  const int typeIndex =
      v.TypeId < 0 ? -1 : ComboBoxFieldType->findText(QString::fromStdString(FieldDefinitionTypeName(v.TypeId)));
  // The row is -1, nothing selected, when the definition has no type or its type is not among
  // those offered.
  ComboBoxFieldType->setCurrentIndex(typeIndex);
  EditMaxAttachment->setValue(v.AttachmentSize);
  // Fills the option list and, through RefillDefaultChoices, the default choices that the chosen
  // row below is an index into. The -1 selects no option.
  FillOptions(-1);
  FTypeId = -1;
  // Called by hand because setting the index emits nothing when it does not change, for instance
  // from -1 to -1, and the layout must be applied in any case.
  TypeChanged();
  // RangeChanged clamps by the current type even while loading, so FTypeId has to be right before
  // these texts go in.
  EditMinimum->setText(QString::fromStdString(v.Minimum));
  EditMaximum->setText(QString::fromStdString(v.Maximum));
  // Comes after the layout, which may have set the width to 0. A stored text that is not a number
  // also gives 0.
  EditFieldWidth->setValue(StrToIntDef(v.FieldWidth, 0));
  CheckBoxRequired->setChecked(v.Required);
  CheckBoxPrivate->setChecked(v.Private);
  DateTimePickerDefault->setDate(PickerDate(v.Date));
  // Setting the picker above can write its date here if the date box is still checked from an
  // earlier definition, so the text is cleared only now.
  FHiddenDefault.clear();
  if (IsOptionFieldType(v.TypeId)) {
    ComboBoxDefaultValue->setCurrentIndex(v.DefaultChoice);
  } else if (v.TypeId == fdtCheckBox) {
    // Anything other than "1" is shown as False.
    FHiddenDefault = v.DefaultText;
    (v.DefaultText == "1" ? RadioButtonTrue : RadioButtonFalse)->setChecked(true);
  } else if (v.TypeId == fdtDateTime) {
    CheckBoxDate->setChecked(v.DateChecked);
    // Set directly as well, because the check box reports only a change, and its state may already
    // have been the right one.
    DateTimePickerDefault->setEnabled(v.DateChecked);
    // Checking the box can fill this with the picker's date, so the stored text is put in
    // afterwards.
    FHiddenDefault = v.DefaultText;
  } else {
    EditDefaultValue->setText(QString::fromStdString(v.DefaultText));
  }
  const TXMLNode& d = FProperties.Definition();
  CheckBoxNumericFormat->setChecked(GetAttribute(d, "isnumericfieldformatenabled") == "1");
  LabelNumericFormat->setText(QString::fromStdString(FProperties.NumericFormatCaption()));
  FrameAutoSequence->ShowHolder();
  FrameAutoSequence->CheckBoxSequence->setEnabled(false);
  FLoading = false;
}

// ---- Types and layout ---------------------------------------------------------------------------

void TFormSchemaFieldDefinitionProperties::SelectType(int typeId) {
  // Goes through the combo box, so a real change of row reaches TypeChanged by its signal. A
  // negative type, or one the list does not offer, clears the selection.
  ComboBoxFieldType->setCurrentIndex(
      typeId < 0 ? -1 : ComboBoxFieldType->findText(QString::fromStdString(FieldDefinitionTypeName(typeId))));
}

void TFormSchemaFieldDefinitionProperties::TypeChanged() {
  const int index = ComboBoxFieldType->currentIndex();
  // The list holds only type names, so the number is looked up by name. With no selection the type
  // is -1, which the layout and Values then work with.
  FTypeId = index < 0 ? -1 : FProperties.TypeIdOfName(ComboBoxFieldType->currentText().toStdString());
  ApplyLayout();
  UpdateOptionActions();
  SetModified();
}

// Turns the layout record of the current type into visible and enabled controls. It also rebuilds
// the default choices and decides whether the type may still be changed, so it may ask the server.
void TFormSchemaFieldDefinitionProperties::ApplyLayout() {
  const TFieldTypeLayout layout = FieldTypeLayout(FTypeId);
  for (QWidget* w : {static_cast<QWidget*>(LabelMinimum), static_cast<QWidget*>(EditMinimum),
                     static_cast<QWidget*>(LabelMaximum), static_cast<QWidget*>(EditMaximum)})
    w->setVisible(layout.RangeVisible);
  for (QWidget* w : {static_cast<QWidget*>(LabelFieldWidth), static_cast<QWidget*>(EditFieldWidth)})
    w->setVisible(layout.WidthVisible);
  ShowEnabled(EditMinimum, layout.RangeEnabled);
  ShowEnabled(EditMaximum, layout.RangeEnabled);
  ShowEnabled(EditFieldWidth, layout.WidthEnabled);
  // Long text has no width of its own here. While a definition is loading, ShowLoaded puts the
  // stored width in after this.
  if (FTypeId == fdtLongText) EditFieldWidth->setValue(0);
  // At most one kind of default control is shown. For dcNone a note takes its place beside the
  // label, while dcHidden hides the label too.
  const TDefaultControl control = layout.Default;
  EditDefaultValue->setVisible(control == TDefaultControl::dcText);
  ComboBoxDefaultValue->setVisible(control == TDefaultControl::dcOptions);
  RadioButtonTrue->setVisible(control == TDefaultControl::dcTrueFalse);
  RadioButtonFalse->setVisible(control == TDefaultControl::dcTrueFalse);
  CheckBoxDate->setVisible(control == TDefaultControl::dcDate);
  DateTimePickerDefault->setVisible(control == TDefaultControl::dcDate);
  // Visibility follows the type but the state follows the check box, so switching to a date type
  // does not open the picker while its box is unchecked.
  DateTimePickerDefault->setEnabled(CheckBoxDate->isChecked());
  LabelNoDefault->setVisible(control == TDefaultControl::dcNone);
  LabelDefaultValue->setVisible(control != TDefaultControl::dcHidden);
  PanelNumericFormat->setVisible(layout.NumericFormatRow);
  LabelMaxAttachment->setVisible(layout.AttachmentBox);
  EditMaxAttachment->setVisible(layout.AttachmentBox);
  FrameAutoSequence->setVisible(layout.SequenceFrame);
  FrameAutoSequence->CheckBoxSequence->setEnabled(false);
  CheckBoxRequired->setEnabled(layout.RequiredEnabled);
  PanelOptions->setEnabled(layout.OptionsEnabled);
  ListViewOptions->SetColor(layout.OptionsEnabled ? clWindow : clBtnFace);
  RefillDefaultChoices();
  // The server is asked only for a definition that already exists; a new field, or running without
  // a server, counts as not in use. The answer then goes into the decision whether the type list
  // is locked.
  const bool inUse = GQuarnelServer && FProperties.EditingExisting() && FProperties.AskInUse(*GQuarnelServer);
  ComboBoxFieldType->setEnabled(!FProperties.TypeListLocked(inUse));
}

void TFormSchemaFieldDefinitionProperties::RangeChanged(QLineEdit* box) {
  // ClampRange returns a text only when the input has to be replaced. Setting it fires textChanged
  // and comes back here; that second pass finds nothing to clamp and marks the change, which is
  // why this one returns.
  if (const std::optional<std::string> clamped = TSchemaFieldDefinitionProperties::ClampRange(FTypeId, Text(box))) {
    box->setText(QString::fromStdString(*clamped));
    return;
  }
  SetModified();
}

void TFormSchemaFieldDefinitionProperties::DisplayNameEdited() {
  // The HTML prompt yields no field name, so in profile mode only the change is noted. Otherwise a
  // new field name replaces the old one with each edit.
  if (FProperties.HtmlDisplayName()) {
    SetModified();
    return;
  }
  EditFieldName->setText(QString::fromStdString(FProperties.GenerateFieldName(Text(EditDisplayName))));
  SetModified();
}

void TFormSchemaFieldDefinitionProperties::SetModified() {
  // The one place where FLoading stops the modified mark, so handlers can call this without a test
  // of their own.
  if (FLoading) return;
  FProperties.Modified = true;
}

// ---- Options ------------------------------------------------------------------------------------

void TFormSchemaFieldDefinitionProperties::FillOptions(int select) {
  // Rebuilds the list from the options, so that list row i is option row i. Code that receives a
  // list row depends on this match.
  ListViewOptions->BeginUpdate();
  ListViewOptions->ClearItems();
  TSchemaFieldDefinitionOptions& options = FProperties.Options();
  for (int i = 0; i < options.Count(); ++i) {
    TListItem* item = ListViewOptions->AddItem(options.Caption(i));
    SetListItemXml(item, options.Row(i));
  }
  ListViewOptions->EndUpdate();
  // A negative or too large row leaves the list without a selection.
  if (select >= 0 && select < ListViewOptions->ItemCount()) ListViewOptions->SetItemIndex(select);
  RefillDefaultChoices();
}

void TFormSchemaFieldDefinitionProperties::RefillDefaultChoices() {
  // The choice is remembered by its text, not its row, so it survives a changed order. With A, B,
  // C and B chosen, deleting A moves B from row 1 to row 0 and B stays chosen; deleting B itself
  // leaves -1, no default.
  const QString chosen = ComboBoxDefaultValue->currentText();
  // This also runs in the middle of ShowLoaded. Restoring the earlier value, instead of setting
  // false, keeps the rest of that load quiet.
  const bool wasLoading = FLoading;
  FLoading = true;
  ComboBoxDefaultValue->clear();
  for (const std::string& caption : FProperties.Options().Captions())
    ComboBoxDefaultValue->addItem(QString::fromStdString(caption));
  ComboBoxDefaultValue->setCurrentIndex(chosen.isEmpty() ? -1 : ComboBoxDefaultValue->findText(chosen));
  FLoading = wasLoading;
}

void TFormSchemaFieldDefinitionProperties::UpdateOptionActions() {
  const bool enabled = PanelOptions->isEnabled();
  // No selection gives -1, which leaves New as the only action that can be enabled. With three
  // options, row 0 can only move down, as 0 < 2, and row 2 can only move up, as 2 < 2 fails.
  const int index = ListViewOptions->ItemIndex();
  const int count = ListViewOptions->ItemCount();
  ActionNew->SetEnabled(enabled);
  ActionEdit->SetEnabled(enabled && index >= 0);
  ActionDelete->SetEnabled(enabled && index >= 0);
  ActionMoveUp->SetEnabled(enabled && index > 0);
  ActionMoveDown->SetEnabled(enabled && index >= 0 && index < count - 1);
}

void TFormSchemaFieldDefinitionProperties::ActionNewOptionExecute() {
  // The option is in the model before its editor opens, so leaving the editor with Escape keeps it
  // under the proposed caption.
  const int row = FProperties.Options().New(TranslatedText(SCaptionNewFieldDefinitionOption));
  // The refill must come first, because the editor needs the new row to be in the list.
  FillOptions(row);
  SetModified();
  ListViewOptions->edit(ListViewOptions->model()->index(row, 0));
  UpdateOptionActions();
}

void TFormSchemaFieldDefinitionProperties::OptionEdited(int row, const std::string& text) {
  // The row comes from the list control; one outside the options is ignored.
  if (row < 0 || row >= FProperties.Options().Count()) return;
  FProperties.Options().Edit(row, text);
  // The caption is changed in place, without a refill, so the row stays where it is and keeps its
  // selection.
  ListViewOptions->Items(row)->SetCaption(text);
  const bool wasLoading = FLoading;
  FLoading = true;
  // Renaming the entry keeps its row chosen. RefillDefaultChoices would look for the old caption,
  // not find it, and drop the default whenever the renamed option was the chosen one.
  ComboBoxDefaultValue->setItemText(row, QString::fromStdString(text));
  FLoading = wasLoading;
  SetModified();
}

void TFormSchemaFieldDefinitionProperties::ActionDeleteOptionExecute() {
  const int row = ListViewOptions->ItemIndex();
  if (row < 0) return;
  const std::string caption = FProperties.Options().Caption(row);
  if (MessageDlg(Format(TranslatedText(SPromptDeleteOption), {caption}), TMsgDlgType::mtConfirmation,
                 TMsgDlgButtons{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FProperties.Options().Delete(row);
  // Leaves no option selected, so a second Delete needs a new choice. If the removed option was
  // the default, the default becomes empty as well.
  FillOptions(-1);
  SetModified();
  UpdateOptionActions();
}

void TFormSchemaFieldDefinitionProperties::ActionMoveOptionExecute(bool up) {
  const int row = ListViewOptions->ItemIndex();
  if (row < 0) return;
  // Move returns the option's new row, or a negative number when it did not move, and then nothing
  // is marked as changed.
  const int target = FProperties.Options().Move(row, up);
  if (target < 0) return;
  const std::string stored = GetAttribute(FProperties.Definition(), "defaultvalue");
  // Selects the option at its new place, so pressing the button again moves the same one further.
  FillOptions(target);
  const int chosen = FProperties.Options().DefaultRow(stored);
  if (chosen >= 0) ComboBoxDefaultValue->setCurrentIndex(chosen);
  SetModified();
  UpdateOptionActions();
}

// ---- Numeric format -----------------------------------------------------------------------------

void TFormSchemaFieldDefinitionProperties::ActionNumericFormatExecute() {
  auto form = CreateForm<TFormNumericFieldFormat>();
  // The editor gets the stored format, and an empty text starts a new one. After Cancel the
  // definition keeps what it had.
  if (!form->Execute(FProperties.NumericFormatXml())) return;
  // The format goes into the definition at once and does not wait for Finish. The label and the
  // check box below are then read back from the definition instead of being taken from the editor.
  FProperties.ApplyNumericFormat(form->GetXml());
  LabelNumericFormat->setText(QString::fromStdString(FProperties.NumericFormatCaption()));
  CheckBoxNumericFormat->setChecked(GetAttribute(FProperties.Definition(), "isnumericfieldformatenabled") == "1");
}

// ---- Links and spelling -------------------------------------------------------------------------

void TFormSchemaFieldDefinitionProperties::InsertLink(const std::string& address, const std::string& proposedText) {
  // Gives the address to use, or nothing when the input is not accepted as a link. The test comes
  // first, so the user is not asked for a text for a link that cannot be made.
  const std::optional<std::string> href = PromptLinkAddress(address);
  if (!href) {
    MessageDlg(TranslatedText(SErrorPromptLinkScheme), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return;
  }
  // The range is taken before a question box can open, so the link goes where the selection was
  // when the command started. Without a range nothing is inserted.
  std::unique_ptr<ITextRange> range = FBrowser->CreateTextRange(TTextRangeSource::trSelection);
  if (!range) return;
  // Selected text becomes the text of the link. With an empty selection the user is asked,
  // starting from the proposed text, and asked again until something is entered or the box is
  // cancelled.
  std::string text = range->Text();
  if (text.empty()) {
    text = proposedText;
    do {
      if (!InputQuery(TranslatedText(STitleCreateHyperlink), TranslatedText(SPromptCreateHyperlink), text)) return;
    } while (text.empty());
  }
  // Replaces the selected text, or inserts at the caret when nothing was selected.
  range->PasteHTML(PromptLinkHtml(*href, text));
  SetModified();
}

void TFormSchemaFieldDefinitionProperties::ActionExternalUrlExecute() {
  // Puts the focus in the prompt before the question opens, so that InsertLink finds a selection
  // there.
  FocusPrompt();
  std::string address;
  if (!InputQuery(TranslatedText(STitleExternalURL), TranslatedText(SPromptExternalURL), address)) return;
  InsertLink(address, {});
}

void TFormSchemaFieldDefinitionProperties::ActionLibraryLinkExecute() {
  const std::string xml = PickLibraryDocument ? PickLibraryDocument() : std::string();
  if (xml.empty()) return;
  const TXMLNode revision = CurrentLibraryRevision(LoadXML(xml));
  // A document without a current revision, or one whose revision has no address, ends the command
  // without a message.
  if (!revision || revision.GetAttribute("href").empty()) return;
  // The picker had the focus until now, so the prompt gets it back before its selection is read.
  // The file name is proposed as the link's text.
  FocusPrompt();
  InsertLink(revision.GetAttribute("href"), revision.GetAttribute("filename"));
}

void TFormSchemaFieldDefinitionProperties::ActionSpellCheckExecute() {
  // The HTML is compared before and after, so a check that corrects nothing does not mark the
  // definition as modified.
  const std::string before = FEditor->GetBodyInnerHTML();
  FSpellChecker->CheckWebBrowser(*FBrowser);
  if (FEditor->GetBodyInnerHTML() != before) SetModified();
}

// ---- Finish -------------------------------------------------------------------------------------

TFieldDefinitionValues TFormSchemaFieldDefinitionProperties::Values() {
  // Takes a snapshot of the controls and changes nothing, since ActionFinishUpdate calls it on
  // each update of the Finish button. Texts are passed on as typed; checking them is left to
  // FProperties.
  TFieldDefinitionValues v;
  v.FieldName = Text(EditFieldName);
  v.DisplayName = FProperties.HtmlDisplayName() ? FEditor->GetBodyInnerHTML() : Text(EditDisplayName);
  v.TypeId = FTypeId;
  v.Minimum = Text(EditMinimum);
  v.Maximum = Text(EditMaximum);
  v.FieldWidth = IntToStr(EditFieldWidth->value());
  const TDefaultControl control = FieldTypeLayout(FTypeId).Default;
  // Only the default control belonging to the type counts, so text left in a hidden box is not
  // passed on. Check box and date defaults come from the hidden text, for instance "1" for True or
  // an empty text for an unchecked date.
  v.DefaultText = control == TDefaultControl::dcText ? Text(EditDefaultValue)
                  : control == TDefaultControl::dcTrueFalse || control == TDefaultControl::dcDate ? FHiddenDefault
                                                                                                   : std::string();
  // An option default is handed over as a row, with the text left empty. For other types, or with
  // nothing chosen, the row is -1.
  v.DefaultChoice = control == TDefaultControl::dcOptions ? ComboBoxDefaultValue->currentIndex() : -1;
  v.DateChecked = CheckBoxDate->isChecked();
  v.Date = DateOfPicker(DateTimePickerDefault->date());
  v.AttachmentSize = EditMaxAttachment->value();
  v.Required = CheckBoxRequired->isChecked();
  v.Private = CheckBoxPrivate->isChecked();
  return v;
}

void TFormSchemaFieldDefinitionProperties::FocusControl(TFieldDefinitionControl control) {
  switch (control) {
    case TFieldDefinitionControl::fcFieldName: EditFieldName->setFocus(); break;
    case TFieldDefinitionControl::fcType: ComboBoxFieldType->setFocus(); break;
    // The display name has two controls, of which the mode shows one, so the focus must go to the
    // visible one.
    case TFieldDefinitionControl::fcDisplayName:
      if (FProperties.HtmlDisplayName())
        FocusPrompt();
      else
        EditDisplayName->setFocus();
      break;
    case TFieldDefinitionControl::fcDefault: EditDefaultValue->setFocus(); break;
    case TFieldDefinitionControl::fcSequence: FrameAutoSequence->EditAutoSequenceValue->setFocus(); break;
    case TFieldDefinitionControl::fcNone: break;
  }
}

// Checks, stores, then closes. Any refusal leaves before SetModalResult, so the dialog stays open
// with the user's input and the focus on the control at fault.
void TFormSchemaFieldDefinitionProperties::ActionFinishExecute() {
  TFieldDefinitionValues values = Values();
  if (const std::optional<TFinishRefusal> refusal = FProperties.CheckFinish(values)) {
    // The focus moves before the message appears, so it is in place for each kind of refusal,
    // including the one that leaves by an exception.
    FocusControl(refusal->Control);
    switch (refusal->Kind) {
      case TFinishRefusal::TKind::fkRaise: throw EFieldDefinitionError(refusal->Message);
      case TFinishRefusal::TKind::fkErrorBox:
        MessageDlg(refusal->Message, TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return;
      case TFinishRefusal::TKind::fkInformationBox:
        MessageDlg(refusal->Message, TMsgDlgType::mtInformation, TMsgDlgButtons{TMsgDlgBtn::mbOK});
        return;
    }
  }
  if (FTypeId == fdtNumeric && !FProperties.HtmlDisplayName())
    EditDefaultValue->setText(QString::fromStdString(values.DefaultText));
  // If storing throws, FFinished and the modal result stay unset, so the dialog remains open and
  // can be finished again.
  FProperties.StoreFinish(*GQuarnelServer, values);
  // For a type without options the list is filled again from what FProperties holds after storing.
  if (!IsOptionFieldType(FTypeId)) FillOptions(-1);
  // Keeps the values that were stored, so GetDefinitionXml no longer depends on the controls once
  // the dialog has closed.
  FFinished = values;
  SetModalResult(mrOk);
}

// Reads the controls afresh each time, so the button follows the input without a handler of its
// own for each box. In profile mode this includes fetching the prompt's HTML.
void TFormSchemaFieldDefinitionProperties::ActionFinishUpdate() { ActionFinish->SetEnabled(FProperties.FinishEnabled(Values())); }

std::string TFormSchemaFieldDefinitionProperties::GetDefinitionXml() {
  // After a finish this gives the values that were stored; before it, those in the controls at the
  // moment, which have not been through CheckFinish.
  return FProperties.GetDefinitionXml(FFinished ? *FFinished : Values());
}
