/*
 * Edits a search or visibility rule as a list of rows, each a line of combo boxes and value
 * controls. Setup loads the catalogue and the rule, and LoadRuleText builds the row controls.
 * After that ReadRowValues takes a user's change into the row, and a new field, sub-type or
 * operator also refills the controls through FillRowControls. FRule.Rows, FControls and
 * FValueLists run parallel by index, so a row must enter or leave all three together. FFilling is
 * above zero while code fills controls, which makes the change handlers return at once.
 */
#include "client/schemas/ui/UnitFrameCompanySearch.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "GLOBAL/GlobalStringUtilities.h"
#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDateTime.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/schemas/UnitCompanySearchService.h"
#include "client/schemas/UnitSchemaUtilities.h"
#include "client/schemas/ui/UnitFormCompanySearches.h"
#include "client/shell/ui/UnitQuarnelShellUtilitiesUI.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/FloatSpinEdit.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitMenus.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int DropDownLines = 14;

TComboBox* NewCombo(QWidget* parent, const std::string& name, int minimumListWidth) {
  auto* combo = new TComboBox(parent, name);
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  combo->setMaxVisibleItems(DropDownLines);
  combo->view()->setMinimumWidth(minimumListWidth);
  return combo;
}

// The height of 22 is also the one LayoutRows gives the row panel, so a control fills its line;
// the add and delete buttons keep their fixed size.
void Place(QWidget* control, const TSearchColumn& column) { control->setGeometry(column.Left, 0, column.Width, 22); }

// Keeps the calendar day and drops the time, so a caller with a UTC value has to convert it to
// local time first.
QDate PickerDate(TDateTime value) {
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  return QDate(year, month, day);
}

}  // namespace

TFrameCompanySearch::TFrameCompanySearch(QWidget* parent) : TQuarnelFrame(parent) {
  SetName("FrameCompanySearch");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  ActionList = new TActionList(this, "ActionList");
  ActionAddSearchFields = ActionList->AddAction("ActionAddSearchFields", "+",
                                                [this](TAction*) { AddRowAfter(FRule.Rows.Current()); });
  ActionDeleteSearchFields = ActionList->AddAction("ActionDeleteSearchFields", "-",
                                                   [this](TAction*) { DeleteRow(FRule.Rows.Current()); });
  ActionClear = ActionList->AddAction("ActionClear", "&Clear", [this](TAction*) { ActionClearExecute(); });
  ActionLoad = ActionList->AddAction("ActionLoad", "&Load...", [this](TAction*) { ActionLoadExecute(); });
  // The second handler ties Save to FModified, which is why SetModified runs UpdateActions each
  // time.
  ActionSave = ActionList->AddAction("ActionSave", "&Save...", [this](TAction*) { ActionSaveExecute(); },
                                     [this](TAction* action) { action->SetEnabled(FModified); });
  ActionMatchAll = ActionList->AddAction("ActionMatchAll", "A&ll of the following",
                                         [this](TAction*) { ActionMatchExecute(false); });
  ActionMatchAny = ActionList->AddAction("ActionMatchAny", "&Any of the following",
                                         [this](TAction*) { ActionMatchExecute(true); });

  ToolBar = new TToolBar(this, "ToolBar");
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addAction(ActionClear);
  ToolBar->addAction(ActionLoad);
  ToolBar->addAction(ActionSave);
  ToolBar->addSeparator();
  RadioButtonMatchAll = new QRadioButton(ActionMatchAll->text(), ToolBar);
  RadioButtonMatchAll->setObjectName("RadioButtonMatchAll");
  RadioButtonMatchAny = new QRadioButton(ActionMatchAny->text(), ToolBar);
  RadioButtonMatchAny->setObjectName("RadioButtonMatchAny");
  RadioButtonMatchAll->setChecked(true);
  ToolBar->addWidget(RadioButtonMatchAll);
  ToolBar->addWidget(RadioButtonMatchAny);
  connect(RadioButtonMatchAll, &QRadioButton::clicked, this, [this] { ActionMatchExecute(false); });
  connect(RadioButtonMatchAny, &QRadioButton::clicked, this, [this] { ActionMatchExecute(true); });
  layout->addWidget(ToolBar);

  PanelSearchCategory = new TPanel(this, "PanelSearchCategory");
  auto* categories = new QHBoxLayout(PanelSearchCategory);
  categories->setContentsMargins(4, 2, 4, 2);
  RadioByField = new QRadioButton("By Field", PanelSearchCategory);
  RadioByField->setObjectName("RadioByField");
  RadioByDocument = new QRadioButton("By Document", PanelSearchCategory);
  RadioByDocument->setObjectName("RadioByDocument");
  RadioByProfile = new QRadioButton("By Profile", PanelSearchCategory);
  RadioByProfile->setObjectName("RadioByProfile");
  categories->addWidget(RadioByField);
  categories->addWidget(RadioByDocument);
  categories->addWidget(RadioByProfile);
  categories->addStretch();
  connect(RadioByField, &QRadioButton::clicked, this, [this] { SetRowClass(scField); });
  connect(RadioByDocument, &QRadioButton::clicked, this, [this] { SetRowClass(scDocument); });
  connect(RadioByProfile, &QRadioButton::clicked, this, [this] { SetRowClass(scProfile); });
  layout->addWidget(PanelSearchCategory);

  DrawGridSearchCriteria = new QScrollArea(this);
  DrawGridSearchCriteria->setObjectName("DrawGridSearchCriteria");
  // LayoutRows sizes the content from the row count, so the scroll area must not stretch it to the
  // viewport.
  DrawGridSearchCriteria->setWidgetResizable(false);
  DrawGridSearchCriteria->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FGridContent = new QWidget();
  FGridContent->setObjectName("DrawGridSearchCriteriaRows");
  DrawGridSearchCriteria->setWidget(FGridContent);
  // Resizes of the viewport arrive in eventFilter this way, and the rows are laid out again for
  // the new width.
  DrawGridSearchCriteria->viewport()->installEventFilter(this);
  DrawGridSearchCriteria->setMinimumHeight(3 * SearchRowHeight + 8);
  layout->addWidget(DrawGridSearchCriteria, 1);

  PanelFieldsToInclude = new TPanel(this, "PanelFieldsToInclude");
  auto* include = new QVBoxLayout(PanelFieldsToInclude);
  include->setContentsMargins(4, 2, 4, 2);
  ListViewFieldsToInclude = new TListView(PanelFieldsToInclude, "ListViewFieldsToInclude");
  ListViewFieldsToInclude->SetCheckboxes(true);
  ListViewFieldsToInclude->SetReadOnly(true);
  ListViewFieldsToInclude->AddColumn("", 200);
  ListViewFieldsToInclude->setHeaderHidden(true);
  ListViewFieldsToInclude->setMaximumHeight(70);
  ListViewFieldsToInclude->OnItemChecked = [this](TListView*, TListItem*) {
    // Setup checks the items with FFilling raised; without this test, filling the list would mark
    // the rule as modified.
    if (FFilling == 0) {
      TakeIncludeFlags();
      SetModified(true);
    }
  };
  ListViewFieldsToInclude->OnDblClick = [this](TListView*) {
    if (TListItem* item = ListViewFieldsToInclude->Selected()) item->SetChecked(!item->Checked());
  };
  include->addWidget(ListViewFieldsToInclude);
  layout->addWidget(PanelFieldsToInclude);
}

TFrameCompanySearch::~TFrameCompanySearch() = default;

// ---- Setup --------------------------------------------------------------------------------------

void TFrameCompanySearch::Setup(const std::string& catalogueXml, const std::string& ruleXml, int mode,
                                const TXMLNode& subdomainInfo) {
  FMode = mode;
  FRowNumber = 0;
  TWaitFormScope wait(SearchText(SWaitCaption), SearchText(SWaitRetrievingInfo));
  // The user is fetched once and kept for later calls. If there is none, an empty subdomain name
  // is passed on.
  if (!FUser) FUser = CompanySearchUser();
  FSubdomainInfo = CompanySearchSubdomainInfo(subdomainInfo, FUser ? FUser.GetAttribute("subdomain") : std::string());
  // A fresh rule makes sure that nothing of a rule edited before remains, such as its id or group.
  FRule = TSearchRule();
  if (GSchemaAid) FRule.SchemaTypeId = GSchemaAid->GetSchemaTypeText();
  FRule.TakeAttributes(ruleXml);
  // An empty catalogueXml means the catalogue is fetched for the subdomain, and an empty ruleXml
  // means the default root name stands in for the rule text.
  const std::string catalogue = catalogueXml.empty() ? CompanySearchCatalogue(FSubdomainInfo) : catalogueXml;
  const std::string ruleText = ruleXml.empty() ? std::string(SDefaultRuleRootName) : ruleXml;

  FCatalogue = TSearchCatalogue(catalogue);
  FHasPermission = HasSubdomainPermission(SearchAllFieldsPermission);
  // FieldEntries reads its lists from FClasses, so this must come before LoadRuleText fills the
  // first row.
  FClasses.Build(FCatalogue, FMode == csmVisibility, FHasPermission);
  RadioByDocument->setEnabled(FHasPermission);
  RadioByProfile->setEnabled(FHasPermission);
  PanelSearchCategory->setVisible(FMode != csmVisibility);

  LoadRuleText(ruleText);
  // Kept as the fallback that GetRuleXml returns when the edited rows are incomplete.
  FReturnRuleXml = FRule.Xml();

  ++FFilling;
  ListViewFieldsToInclude->ClearItems();
  // TakeIncludeFlags reads these items back by position, so the order verified, unverified,
  // rejected must be the same in both places.
  const std::pair<const char*, bool> entries[] = {
      {SVerifiedFields, FRule.IncludeVerified},
      {SUnverifiedFields, FRule.IncludeUnverified},
      {SRejectedFields, FRule.IncludeRejected},
  };
  for (const auto& [caption, checked] : entries) ListViewFieldsToInclude->AddItem(SearchText(caption))->SetChecked(checked);
  --FFilling;
  UpdateIncludePanel();
  UpdateActions();
}

// Replaces the rows and their controls; Setup, Clear and the rules dialog all end up here. The old
// controls go first, because the new ones are inserted by index from 0. The modified mark is
// cleared last, as a rule just loaded has no changes to save.
void TFrameCompanySearch::LoadRuleText(const std::string& text) {
  DestroyRowControls();
  if (!FRule.Load(text, FCatalogue)) {
    // A rule whose first row names no field is replaced by a new one.
    FRule.RuleId.clear();
    FRule.LoadNew(FCatalogue);
  }
  ++FFilling;
  RadioButtonMatchAny->setChecked(FRule.MatchAny);
  RadioButtonMatchAll->setChecked(!FRule.MatchAny);
  --FFilling;
  FCaption = FCatalogue.Title();
  // The rule type picks between the two captions only when the catalogue has no title.
  if (FCaption.empty()) FCaption = SearchText(FRule.RuleTypeId == "0" ? SCaptionSearchRules : SCaptionCustomSearch);
  for (int i = 0; i < FRule.Rows.Count(); ++i) {
    CreateRowControls(i);
    FillRowControls(i);
  }
  LayoutRows();
  MakeRowCurrent(0);
  SetModified(false);
}

// ---- Rows ---------------------------------------------------------------------------------------

const std::vector<TSearchListEntry>& TFrameCompanySearch::FieldEntries(int rowClass) const {
  // The method returns a reference, so a class that is not found needs an empty list that outlives
  // the call.
  static const std::vector<TSearchListEntry> none;
  const TSearchClassItem* item = FClasses.Find(rowClass);
  return item ? item->Entries : none;
}

// Builds one row's controls and inserts them at the index, together with an empty value list. All
// four value controls are made at once, and ShowValueControl later picks the one to show, so a
// change of field creates nothing new. FillRowControls has to follow, and the rule must already
// hold the row by then.
void TFrameCompanySearch::CreateRowControls(int index) {
  // Names use a running number instead of the index. After rows 0, 1 and 2, a row inserted at
  // index 1 gets the suffix 3, so its object names do not clash with those of the row that was
  // there.
  const std::string number = IntToStr(FRowNumber++);
  TRowControls c;
  c.Panel = new TPanel(FGridContent, "RowPanel_" + number);
  c.Panel->setFrameShape(QFrame::NoFrame);
  c.Field = NewCombo(c.Panel, "ComboBoxSearchTopic_" + number, 225);
  c.SubType = NewCombo(c.Panel, "ComboBoxSubType_" + number, 180);
  c.Operator = NewCombo(c.Panel, "ComboBoxSearchBy_" + number, 180);
  c.Edit = new QLineEdit(c.Panel);
  c.Edit->setObjectName(Q("EditSearchValue_" + number));
  c.Date = new QDateEdit(c.Panel);
  c.Date->setObjectName(Q("DateTimePickerSearchValue_" + number));
  c.Date->setDate(QDate::currentDate());
  c.ValueList = NewCombo(c.Panel, "ComboBoxSearchValue_" + number, 225);
  c.Spin = new TFloatSpinEdit(c.Panel, "FloatSpinEditSearchValue_" + number);
  c.Spin->SetMinValue(-9999);
  c.Spin->SetMaxValue(9999);
  c.Spin->SetFloatFormat("#0");
  c.Add = new TButton(c.Panel, "ButtonSearchAddRow_" + number, "+");
  c.Delete = new TButton(c.Panel, "ButtonSearchDeleteRow_" + number, "-");
  c.Add->setFixedSize(SearchRowButtonWidth, SearchRowButtonHeight);
  c.Delete->setFixedSize(SearchRowButtonWidth, SearchRowButtonHeight);
  c.Add->setToolTip(ActionAddSearchFields->toolTip());
  c.Delete->setToolTip(ActionDeleteSearchFields->toolTip());

  for (QWidget* control : std::initializer_list<QWidget*>{c.Field, c.SubType, c.Operator, c.Edit, c.Date,
                                                           c.ValueList, c.Spin, c.Add, c.Delete})
    control->installEventFilter(this);
  // The handlers capture the panel and not the index, because rows move. A row built at index 1
  // sits at 2 after an insert above it, and RowOf finds that place when the event comes.
  c.Field->OnChange = [this, panel = c.Panel](TComboBox*) { FieldChanged(RowOf(panel)); };
  c.SubType->OnChange = [this, panel = c.Panel](TComboBox*) { SubTypeChanged(RowOf(panel)); };
  c.Operator->OnChange = [this, panel = c.Panel](TComboBox*) { OperatorChanged(RowOf(panel)); };
  c.ValueList->OnChange = [this, panel = c.Panel](TComboBox*) { ValueChanged(RowOf(panel)); };
  // Qt sends textEdited for the user's typing alone, but dateChanged and textChanged also when
  // code sets the control. FillRowControls therefore has to raise FFilling around its writes.
  connect(c.Edit, &QLineEdit::textEdited, this, [this, panel = c.Panel] { ValueChanged(RowOf(panel)); });
  connect(c.Date, &QDateEdit::dateChanged, this, [this, panel = c.Panel] { ValueChanged(RowOf(panel)); });
  connect(c.Spin, &QLineEdit::textChanged, this, [this, panel = c.Panel] { ValueChanged(RowOf(panel)); });
  c.Add->OnClick = [this, panel = c.Panel](TButton*) { AddRowAfter(RowOf(panel)); };
  c.Delete->OnClick = [this, panel = c.Panel](TButton*) { DeleteRow(RowOf(panel)); };
  c.Panel->show();
  FControls.insert(FControls.begin() + index, c);
  FValueLists.insert(FValueLists.begin() + index, std::vector<TSearchListEntry>());
}

void TFrameCompanySearch::DestroyRowControls() {
  for (TRowControls& c : FControls) {
    c.Panel->hide();
    // Freed later, from the event loop, so that a handler still running for one of these controls
    // does not lose it in the middle of the call.
    c.Panel->deleteLater();
  }
  FControls.clear();
  FValueLists.clear();
}

// Takes a row panel or a direct child of one. Other objects give -1, which the change handlers and
// eventFilter test for.
int TFrameCompanySearch::RowOf(QObject* control) const {
  for (size_t i = 0; i < FControls.size(); ++i) {
    const TRowControls& c = FControls[i];
    if (control == c.Panel || control->parent() == c.Panel) return static_cast<int>(i);
  }
  return -1;
}

// Puts the row's stored choices into its controls.
void TFrameCompanySearch::FillRowControls(int index) {
  TSearchRow& row = FRule.Rows[index];
  TRowControls& c = FControls[static_cast<size_t>(index)];
  ++FFilling;
  const std::vector<TSearchListEntry>& entries = FieldEntries(row.Class);
  std::vector<std::string> captions;
  int chosen = -1;
  int wanted = 0;
  // Ids are compared as numbers, so "07" and "7" are the same field. A stored id that is not an
  // integer matches no entry, and the first match wins over later ones.
  const bool integer = TryStrToInt(row.FieldId, wanted);
  for (size_t i = 0; i < entries.size(); ++i) {
    captions.push_back(entries[i].Caption);
    int own = 0;
    if (chosen < 0 && integer && !entries[i].IsSeparator() && TryStrToInt(entries[i].Id, own) && own == wanted)
      chosen = static_cast<int>(i);
  }
  // A stored field that is not offered shows the first entry; the row keeps its field until the
  // user picks another.
  if (chosen < 0 && !entries.empty()) {
    // If the list opens with a separator, the entry after it is shown: a separator at 0 and a
    // field at 1 give chosen = 1.
    chosen = entries.front().IsSeparator() && entries.size() > 1 ? 1 : 0;
    if (row.FieldId.empty()) row.ChooseField(entries[static_cast<size_t>(chosen)].Id, FCatalogue);
  }
  c.Field->SetItems(captions);
  c.Field->SetItemIndex(chosen);
  // The sub-types and operators below are asked from the row, so a row that has no type yet
  // chooses its own field again first.
  if (row.Type.empty()) row.ChooseField(row.FieldId, FCatalogue);

  const std::vector<int> subTypes = row.SubTypes();
  captions.clear();
  int subIndex = -1;
  for (size_t i = 0; i < subTypes.size(); ++i) {
    captions.push_back(SearchText(SearchSubTypeCaptions[static_cast<size_t>(subTypes[i])]));
    if (subTypes[i] == row.SubType) subIndex = static_cast<int>(i);
  }
  c.SubType->SetItems(captions);
  // A stored sub-type that is not offered falls back to the first one. The operator box differs:
  // with no match it stays at -1 and shows nothing.
  c.SubType->SetItemIndex(subIndex < 0 && !subTypes.empty() ? 0 : subIndex);

  const std::vector<int> operators = row.OperatorTypes();
  captions.clear();
  const int operatorType = row.OperatorType();
  int operatorIndex = -1;
  for (size_t i = 0; i < operators.size(); ++i) {
    captions.push_back(SearchText(SearchOperatorTypes[static_cast<size_t>(operators[i])].Caption));
    if (operators[i] == operatorType) operatorIndex = static_cast<int>(i);
  }
  c.Operator->SetItems(captions);
  c.Operator->SetItemIndex(operatorIndex);

  ShowValueControl(index);
  switch (row.ValueControl()) {
    case TSearchValueControl::svcEdit:
    case TSearchValueControl::svcNumberEdit: c.Edit->setText(Q(row.Value)); break;
    case TSearchValueControl::svcSpin: c.Spin->SetValue(StrToFloatDef(row.Value, 0)); break;
    case TSearchValueControl::svcDate: {
      // An empty or zero date shows today. Other values go from UTC to local time before the day
      // is taken: 23:30 UTC is already the next day in a zone two hours ahead.
      const TDateTime utc = row.Value.empty() ? 0 : ISOToDateTime(row.Value);
      c.Date->setDate(utc == 0 ? QDate::currentDate() : PickerDate(UTCToLocalDateTime(utc)));
      break;
    }
    case TSearchValueControl::svcList: {
      // The list is kept for the row because ReadRowValues needs the same entries to turn the
      // combo box's index back into a value.
      std::vector<TSearchListEntry>& list = FValueLists[static_cast<size_t>(index)];
      list = row.ValueList(FCatalogue);
      captions.clear();
      for (const TSearchListEntry& entry : list) captions.push_back(entry.Caption);
      c.ValueList->SetItems(captions);
      c.ValueList->SetItemIndex(row.ValueListIndex(list));
      break;
    }
  }
  --FFilling;
}

// Shows the value control that fits the row and hides the other three. LayoutRow comes last, since
// the operator's width depends on whether the sub-type box is shown.
void TFrameCompanySearch::ShowValueControl(int index) {
  const TSearchRow& row = FRule.Rows[index];
  TRowControls& c = FControls[static_cast<size_t>(index)];
  const TSearchValueControl control = row.ValueControl();
  c.Edit->setVisible(control == TSearchValueControl::svcEdit || control == TSearchValueControl::svcNumberEdit);
  c.Date->setVisible(control == TSearchValueControl::svcDate);
  c.ValueList->setVisible(control == TSearchValueControl::svcList);
  c.Spin->setVisible(control == TSearchValueControl::svcSpin);
  c.SubType->setVisible(!row.SubTypes().empty());
  LayoutRow(index);
}

// Reads the row's choices back from its controls.
void TFrameCompanySearch::ReadRowValues(int index) {
  TSearchRow& row = FRule.Rows[index];
  TRowControls& c = FControls[static_cast<size_t>(index)];
  // The order counts: the sub-type is stored first, the operators are then listed for it, and the
  // kind of value control is asked for last, so each step sees the choices made before it.
  const std::vector<int> subTypes = row.SubTypes();
  if (!subTypes.empty() && c.SubType->ItemIndex() >= 0)
    row.ChooseSubType(subTypes[static_cast<size_t>(c.SubType->ItemIndex())]);
  const std::vector<int> operators = row.OperatorTypes();
  const int operatorIndex = c.Operator->ItemIndex();
  // The box may still hold the list of the previous sub-type, so its index is checked against the
  // new one. Index 4 with three operators gives -1, the same as no choice.
  row.ChooseOperatorType(operatorIndex >= 0 && operatorIndex < static_cast<int>(operators.size())
                             ? operators[static_cast<size_t>(operatorIndex)]
                             : -1);
  switch (row.ValueControl()) {
    case TSearchValueControl::svcEdit: row.Value = c.Edit->text().toStdString(); break;
    case TSearchValueControl::svcNumberEdit: row.Value = SearchNumberValue(c.Edit->text().toStdString()); break;
    case TSearchValueControl::svcSpin: row.Value = c.Spin->text().toStdString(); break;
    case TSearchValueControl::svcDate: {
      const QDate date = c.Date->date();
      row.Value = SearchDateValue(date.year(), date.month(), date.day());
      break;
    }
    case TSearchValueControl::svcList:
      row.SetValueFromList(FValueLists[static_cast<size_t>(index)], c.ValueList->ItemIndex());
      break;
  }
  // The option id belongs to a value picked from a list. Left in place, it would stay beside a
  // typed value or a date that has nothing to do with it.
  if (row.ValueControl() != TSearchValueControl::svcList) row.SelectedOptionId.clear();
}

void TFrameCompanySearch::FieldChanged(int index) {
  // Stops calls made while FillRowControls sets the boxes, and events from a panel that is no
  // longer in FControls, for which RowOf gives -1.
  if (FFilling > 0 || index < 0) return;
  MakeRowCurrent(index);
  TSearchRow& row = FRule.Rows[index];
  TRowControls& c = FControls[static_cast<size_t>(index)];
  const std::vector<TSearchListEntry>& entries = FieldEntries(row.Class);
  int chosen = c.Field->ItemIndex();
  // A separator cannot be chosen, so the entry after it is taken: picking a separator at 5 selects
  // 6. If the separator is the last entry, the box is emptied and the test below returns with the
  // row unchanged.
  if (chosen >= 0 && chosen < static_cast<int>(entries.size()) && entries[static_cast<size_t>(chosen)].IsSeparator()) {
    ++chosen;
    ++FFilling;
    c.Field->SetItemIndex(chosen < static_cast<int>(entries.size()) ? chosen : -1);
    --FFilling;
  }
  if (chosen < 0 || chosen >= static_cast<int>(entries.size())) return;
  ReadRowValues(index);
  row.ChooseField(entries[static_cast<size_t>(chosen)].Id, FCatalogue);
  // What was entered for the old field is not kept for a list, so the list starts without a stored
  // value.
  if (row.ValueControl() == TSearchValueControl::svcList) row.Value.clear();
  FillRowControls(index);
  // Reading again after the refill stores what the controls now show. An empty date, for instance,
  // is displayed as today, and this call puts that day into the row.
  ReadRowValues(index);
  SetModified(true);
  ScheduleRepaint(index);
}

void TFrameCompanySearch::SubTypeChanged(int index) {
  if (FFilling > 0 || index < 0) return;
  MakeRowCurrent(index);
  // The kind is noted before ReadRowValues applies the new choice. If it differs afterwards, the
  // value just read came from a control the user had not filled in, so it is cleared before the
  // refill.
  const TSearchValueControl before = FRule.Rows[index].ValueControl();
  ReadRowValues(index);
  if (FRule.Rows[index].ValueControl() != before) FRule.Rows[index].Value.clear();
  FillRowControls(index);
  ReadRowValues(index);
  SetModified(true);
  ScheduleRepaint(index);
}

// ReadRowValues takes the sub-type and the operator together, so the same steps serve both boxes.
void TFrameCompanySearch::OperatorChanged(int index) { SubTypeChanged(index); }

void TFrameCompanySearch::ValueChanged(int index) {
  if (FFilling > 0 || index < 0) return;
  // The row is read but not refilled: writing the text back at each keystroke would move the
  // cursor to the end of the box.
  ReadRowValues(index);
  SetModified(true);
  ScheduleRepaint(index);
}

void TFrameCompanySearch::NumberEditExit(int index) {
  if (index < 0 || FRule.Rows[index].ValueControl() != TSearchValueControl::svcNumberEdit) return;
  const std::string text = Trim(FControls[static_cast<size_t>(index)].Edit->text().toStdString());
  // ReadRowValues has stored the converted number, so text that gives no number leaves the row
  // without a value. The message tells the user on leaving the box, and the text stays there to be
  // corrected. An empty box is accepted silently.
  if (!text.empty() && SearchNumberValue(text).empty()) ShowMessage(Format(SearchText(SInvalidValue), {text}));
}

void TFrameCompanySearch::MakeRowCurrent(int index) {
  // An index out of range, such as -1 from RowOf, leaves the current row as it is. For a valid one
  // the row's controls must exist already, because its panel is used below.
  if (index < 0 || index >= FRule.Rows.Count()) return;
  FRule.Rows.SetCurrent(index);
  // The current row's line is highlighted behind its controls.
  for (size_t i = 0; i < FControls.size(); ++i) {
    QWidget* panel = FControls[i].Panel;
    const bool current = static_cast<int>(i) == index;
    panel->setAutoFillBackground(current);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, current ? palette.color(QPalette::Highlight).lighter(170)
                                               : FGridContent->palette().color(QPalette::Window));
    panel->setPalette(palette);
  }
  ++FFilling;
  const int rowClass = FRule.Rows[index].Class;
  RadioByField->setChecked(rowClass == scField);
  RadioByDocument->setChecked(rowClass == scDocument);
  RadioByProfile->setChecked(rowClass == scProfile);
  --FFilling;
  DrawGridSearchCriteria->ensureWidgetVisible(FControls[static_cast<size_t>(index)].Panel, 0, 4);
  // The include panel is hidden for profile rows, so it has to be looked at again whenever the
  // current row changes.
  UpdateIncludePanel();
}

void TFrameCompanySearch::SetRowClass(int rowClass) {
  const int index = FRule.Rows.Current();
  if (FFilling > 0 || index < 0) return;
  TSearchRow& row = FRule.Rows[index];
  if (row.Class == rowClass) return;
  // The whole row is reset, not just its class, so that no field, operator or value of the old
  // class is carried into the new one.
  row = TSearchRow();
  row.Class = rowClass;
  const std::vector<TSearchListEntry>& entries = FieldEntries(rowClass);
  if (!entries.empty()) row.ChooseField(entries.front().Id, FCatalogue);
  FillRowControls(index);
  ReadRowValues(index);
  MakeRowCurrent(index);
  SetModified(true);
  ScheduleRepaint(index);
}

// Makes the given row current first, because the rule inserts behind its current row. At the limit
// set by CanAdd nothing is added.
void TFrameCompanySearch::AddRowAfter(int index) {
  MakeRowCurrent(index);
  if (!FRule.Rows.CanAdd()) return;
  // From here until CreateRowControls the rule has one row more than FControls, so nothing that
  // pairs the two by index may run in between.
  const int added = FRule.Rows.InsertAfterCurrent();
  TSearchRow& row = FRule.Rows[added];
  const std::vector<TSearchListEntry>& entries = FieldEntries(scField);
  if (!entries.empty()) row.ChooseField(entries.front().Id, FCatalogue);
  CreateRowControls(added);
  FillRowControls(added);
  ReadRowValues(added);
  // Moves the rows below the new one down and disables the add buttons of all rows once the limit
  // is reached.
  LayoutRows();
  MakeRowCurrent(added);
  FControls[static_cast<size_t>(added)].Field->setFocus();
  SetModified(true);
}

void TFrameCompanySearch::DeleteRow(int index) {
  MakeRowCurrent(index);
  // The last remaining row cannot be deleted, so a loaded rule always has a row to be current.
  if (FRule.Rows.Count() <= 1) return;
  // The button's own click handling ends before its row is freed.
  const int current = FRule.Rows.Current();
  QMetaObject::invokeMethod(this, [this, current] { DoDeleteRow(current); }, Qt::QueuedConnection);
}

void TFrameCompanySearch::DoDeleteRow(int index) {
  // The rule decides first. If it refuses, the controls stay too, and the lists remain in step.
  if (!FRule.Rows.Delete(index)) return;
  // Copied before the erase, since the panel pointer is still needed to hide and free the panel.
  // Its child controls are freed with it.
  TRowControls removed = FControls[static_cast<size_t>(index)];
  FControls.erase(FControls.begin() + index);
  FValueLists.erase(FValueLists.begin() + index);
  removed.Panel->hide();
  removed.Panel->deleteLater();
  LayoutRows();
  const int current = FRule.Rows.Current();
  MakeRowCurrent(current);
  FControls[static_cast<size_t>(current)].Field->setFocus();
  SetModified(true);
}

// ---- Layout and repaint -------------------------------------------------------------------------

void TFrameCompanySearch::LayoutRows() {
  const int width = DrawGridSearchCriteria->viewport()->width();
  // The 8 extra pixels are the margins: rows start 4 pixels down, which leaves 4 below the last
  // one.
  FGridContent->resize(width, FRule.Rows.Count() * SearchRowHeight + 8);
  for (int i = 0; i < static_cast<int>(FControls.size()); ++i) {
    // A viewport 400 wide gives panels 375 wide, and one narrower than 25 gives 0 instead of a
    // negative width.
    FControls[static_cast<size_t>(i)].Panel->setGeometry(3, i * SearchRowHeight + 4, std::max(0, width - 25), 22);
    LayoutRow(i);
  }
  const bool canAdd = FRule.Rows.CanAdd();
  for (TRowControls& c : FControls) c.Add->setEnabled(canAdd);
}

void TFrameCompanySearch::LayoutRow(int index) {
  const TRowControls& c = FControls[static_cast<size_t>(index)];
  const TSearchColumns layout = ComputeSearchColumns(DrawGridSearchCriteria->viewport()->width());
  Place(c.Field, layout.Columns[0]);
  Place(c.SubType, layout.Columns[1]);
  // isVisibleTo tells whether the box would show once its panel does. isVisible would be false for
  // each row laid out before the form is open, and the operator would then get the wide column by
  // mistake.
  Place(c.Operator, c.SubType->isVisibleTo(c.Panel) ? layout.Columns[2] : layout.WideOperator());
  for (QWidget* value : std::initializer_list<QWidget*>{c.Edit, c.Date, c.ValueList, c.Spin}) Place(value, layout.Columns[3]);
  Place(c.Add, layout.Columns[4]);
  Place(c.Delete, layout.Columns[5]);
}

void TFrameCompanySearch::BeginGridUpdate() {
  // Calls may be nested: only the first one switches painting off, and only the matching last
  // EndGridUpdate switches it on again.
  if (FGridLock++ == 0) DrawGridSearchCriteria->setUpdatesEnabled(false);
}

void TFrameCompanySearch::EndGridUpdate() {
  // The first test ignores a call without a matching begin, so the counter cannot fall below zero.
  if (FGridLock > 0 && --FGridLock == 0) DrawGridSearchCriteria->setUpdatesEnabled(true);
}

void TFrameCompanySearch::ScheduleRepaint(int row) {
  if (row < 0 || row >= FRule.Rows.Count()) return;
  // The flag sits in the row itself, so it moves along when rows are inserted or deleted before
  // the posted call runs.
  FRule.Rows[row].RepaintPending = true;
  // One posted call serves all rows marked until it runs. Three quick changes in two rows post a
  // single call, which updates two panels.
  if (FRepaintPosted) return;
  FRepaintPosted = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the work, so a change made after this point posts a new call.
        FRepaintPosted = false;
        BeginGridUpdate();
        for (int i = 0; i < FRule.Rows.Count(); ++i) {
          if (!FRule.Rows[i].RepaintPending) continue;
          FRule.Rows[i].RepaintPending = false;
          FControls[static_cast<size_t>(i)].Panel->update();
        }
        EndGridUpdate();
      },
      Qt::QueuedConnection);
}

bool TFrameCompanySearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DrawGridSearchCriteria->viewport()) {
    if (event->type() == QEvent::Resize) LayoutRows();
    return TQuarnelFrame::eventFilter(watched, event);
  }
  const int row = RowOf(watched);
  if (row >= 0) {
    switch (event->type()) {
      // Touching any control of a row makes that row current, and the event still goes on to the
      // control.
      case QEvent::FocusIn:
      case QEvent::MouseButtonPress:
      case QEvent::ContextMenu: MakeRowCurrent(row); break;
      case QEvent::FocusOut:
        // Runs for the text box alone; NumberEditExit itself checks that the row takes a number.
        if (watched == FControls[static_cast<size_t>(row)].Edit) NumberEditExit(row);
        break;
      case QEvent::KeyPress:
        if (watched == FControls[static_cast<size_t>(row)].Edit &&
            FRule.Rows[row].ValueControl() == TSearchValueControl::svcNumberEdit) {
          // Only digits, "-", the decimal separator and editing keys reach a number box.
          const QString text = static_cast<QKeyEvent*>(event)->text();
          const QString separator = QString(QChar(FormatSettings().DecimalSeparator));
          // Returning true swallows the key. The letter "a" is stopped, while arrows, which carry
          // no text, and Backspace, whose character is not printable, get through. Pasted text
          // does not pass this test and is checked on leaving the box.
          if (!text.isEmpty() && text.at(0).isPrint() && !text.at(0).isDigit() && text != "-" && text != separator)
            return true;
        }
        break;
      default: break;
    }
  }
  return TQuarnelFrame::eventFilter(watched, event);
}

// ---- Rule ---------------------------------------------------------------------------------------

void TFrameCompanySearch::TakeIncludeFlags() {
  // Until Setup has filled the list there is nothing to read, and the rule keeps its flags.
  if (ListViewFieldsToInclude->ItemCount() < 3) return;
  FRule.IncludeVerified = ListViewFieldsToInclude->Items(0)->Checked();
  FRule.IncludeUnverified = ListViewFieldsToInclude->Items(1)->Checked();
  FRule.IncludeRejected = ListViewFieldsToInclude->Items(2)->Checked();
}

bool TFrameCompanySearch::BuildRuleXml(bool checkCompleteness) {
  // The controls are read again in full, so the check and the XML rest on what is on the screen.
  // When a row is incomplete, the user is warned and the method returns before Build.
  for (int i = 0; i < FRule.Rows.Count(); ++i) ReadRowValues(i);
  if (checkCompleteness && !FRule.AllRowsComplete()) {
    MessageDlg(SearchText(SRequiredFields), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    return false;
  }
  FRule.MatchAny = RadioButtonMatchAny->isChecked();
  TakeIncludeFlags();
  FRule.Build();
  return true;
}

std::string TFrameCompanySearch::GetRuleXml() {
  // The fallback is the rule as it was last loaded, by Setup or from the rules dialog. So after
  // the warning the caller gets the earlier rule and not the unfinished rows.
  if (!BuildRuleXml(true) && !FReturnRuleXml.empty()) return FReturnRuleXml;
  return FRule.Xml();
}

void TFrameCompanySearch::SetModified(bool modified) {
  FModified = modified;
  UpdateActions();
}

void TFrameCompanySearch::UpdateActions() { ActionList->UpdateActions(); }

void TFrameCompanySearch::UpdateIncludePanel() {
  const int current = FRule.Rows.Current();
  // Three things must hold for the panel to show: a mode other than visibility, the permission for
  // all fields, and a current row that is not a profile row.
  const bool profileRow = current >= 0 && FRule.Rows[current].Class == scProfile;
  PanelFieldsToInclude->setVisible(FMode != csmVisibility && FHasPermission && !profileRow);
}

void TFrameCompanySearch::ActionMatchExecute(bool any) {
  if (FFilling > 0) return;
  ++FFilling;
  RadioButtonMatchAny->setChecked(any);
  RadioButtonMatchAll->setChecked(!any);
  --FFilling;
  FRule.MatchAny = any;
  // The document is changed at once as well, because the rules dialog is given it and would
  // otherwise see the old match type until the next Build. Without a document or search node this
  // step is skipped.
  if (const TXMLNode search = FRule.Document() ? FRule.Document().SelectSingleNode("qn:search") : TXMLNode())
    search.SetAttribute("searchtype", any ? "any" : "all");
  SetModified(true);
}

void TFrameCompanySearch::ActionClearExecute() {
  // An unmodified rule is cleared without asking. After a change, anything but OK keeps the rule.
  if (FModified && MessageDlg(SearchText(SDiscardWarn), TMsgDlgType::mtConfirmation,
                              {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}) != mrOk)
    return;
  FRule.RuleGroupId.clear();
  // The root name alone stands in for the rule text, much as Setup uses the default root name when
  // it is given no rule.
  LoadRuleText(FRule.RootName);
}

bool TFrameCompanySearch::ApplyRulesDialog(bool loadUsage) {
  const std::string ruleType = FRule.RuleTypeId;
  // The saved rules are fetched for the first dialog only; later ones use the copy kept in
  // FSavedRules.
  TXMLNode rules = FSavedRules ? FSavedRules : CompanySearchSavedRules(ruleType);
  auto dialog = CreateForm<TFormCompanySearches>();
  if (!dialog->Execute(loadUsage, rules, FMode, FRule.Document())) return false;
  const TXMLNode chosen = dialog->GetSelectedRule();
  // The dialog's document, renewed by a save, parsed again and kept.
  dialog->SetModified(false);
  // Done before the test for a chosen rule, so changes to the saved rules are kept even if none
  // was picked.
  FSavedRules = StoreCompanySearchSavedRules(ruleType, dialog->GetRulesDocument());
  if (!chosen) return false;
  FRule.RuleId = chosen.GetAttribute("ruleid");
  FRule.Name = chosen.GetAttribute("name");
  FRule.RuleGroupId = chosen.GetAttribute("rulegroupid");
  const TXMLNode document = FRule.Document();
  while (const TXMLNode old = document.SelectSingleNode("qn:search")) document.RemoveChild(old);
  // The old search nodes are gone by now, so the document ends up with the chosen rule's search
  // alone and not with both sets of rows.
  if (const TXMLNode search = chosen.SelectSingleNode("qn:search")) AppendNodeCopy(search, document, true);
  // The rule's fields and the document's attributes are set to the same values, as LoadRuleText
  // parses the document's text next.
  SetRuleAttribute(document, "ruleid", FRule.RuleId);
  SetRuleAttribute(document, "name", FRule.Name);
  SetRuleAttribute(document, "rulegroupid", FRule.RuleGroupId);
  LoadRuleText(document.Xml());
  // The chosen rule now replaces the one from Setup as the fallback of GetRuleXml.
  FReturnRuleXml = FRule.Xml();
  return true;
}

void TFrameCompanySearch::ActionLoadExecute() { ApplyRulesDialog(true); }

void TFrameCompanySearch::ActionSaveExecute() {
  // The XML is built first, because the dialog receives the rule's document and would otherwise
  // miss the latest edits. Incomplete rows stop the save before the dialog opens.
  if (!BuildRuleXml(true)) return;
  ApplyRulesDialog(false);
}
