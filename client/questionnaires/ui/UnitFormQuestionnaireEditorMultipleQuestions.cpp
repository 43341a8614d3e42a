/*
 * Lets a user edit the properties and text formatting of several survey questions at once. Load
 * hands the survey XML to FModel, whose rows fill the list; each selection change passes the
 * selected row numbers back to the model, and the inspector is then refilled from it. An inspector
 * edit goes to the model through the tag stored for its row in FTags, and formatting commands run
 * each text through a hidden HTML editor. FGuard is raised while code fills the controls, so that
 * their change events are not taken for user edits. The edited survey stays in the model until the
 * caller reads it.
 */
#include "client/questionnaires/ui/UnitFormQuestionnaireEditorMultipleQuestions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/questionnaires/ui/UnitFormQuestionnaireEditor.h"
#include "client/shell/UnitWebBrowserEditor.h"
#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/browser/IWebBrowser.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitNextPropertyPanel.h"
#include "platform/ui/UnitQtText.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

constexpr int HelpContextMultipleQuestions = 8105;

}  // namespace

TFormQuestionnaireEditorMultipleQuestions::TFormQuestionnaireEditorMultipleQuestions(QWidget* owner)
    : TQuarnelForm(owner) {
  SetName("FormQuestionnaireEditorMultipleQuestions");
  SetCaption(SMultipleQuestionsCaption);
  SetPosition(TPosition::poScreenCenter);
  resize(900, 560);
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(this);
  ListViewQuestions = new QTreeWidget(splitter);
  ListViewQuestions->setObjectName("ListViewQuestions");
  ListViewQuestions->setRootIsDecorated(false);
  ListViewQuestions->setHeaderLabels({"Question"});
  ListViewQuestions->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Inspector = new TNextInspector(splitter, "Inspector");
  splitter->addWidget(ListViewQuestions);
  splitter->addWidget(Inspector);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({460, 440});
  // The longest captions ("Multiple-Choice Properties", "Optional Attachment") show whole.
  Inspector->setColumnWidth(0, 230);
  layout->addWidget(splitter, 1);
  auto* buttons = new QHBoxLayout();
  ButtonSelectAll = new TButton(this, "ButtonSelectAll", "Select &All");
  ButtonSelectNone = new TButton(this, "ButtonSelectNone", "Select &None");
  ButtonHelp = new TButton(this, "ButtonHelp", "Help");
  ButtonOK = new TButton(this, "ButtonOK", "OK");
  ButtonCancel = new TButton(this, "ButtonCancel", "Cancel");
  ButtonRemoveFormat = new TButton(this, "ButtonRemoveFormat", "&Remove Format");
  ButtonIncreaseSize = new TButton(this, "ButtonIncreaseSize", "Increase &Size");
  ButtonDecreaseSize = new TButton(this, "ButtonDecreaseSize", "Decrease Si&ze");
  ComboBoxFonts = new QComboBox(this);
  ComboBoxFonts->setObjectName("ComboBoxFonts");
  ComboBoxFonts->setToolTip("Font Name");
  // The empty first entry stands for no font chosen. Picking it does nothing, because the handler
  // below skips an empty name.
  ComboBoxFonts->addItems({"", "Arial", "Courier New", "Georgia", "Helvetica", "Tahoma", "Times New Roman", "Verdana"});
  buttons->addWidget(ButtonSelectAll);
  buttons->addWidget(ButtonSelectNone);
  buttons->addSpacing(12);
  buttons->addWidget(ButtonRemoveFormat);
  buttons->addWidget(ButtonIncreaseSize);
  buttons->addWidget(ButtonDecreaseSize);
  buttons->addWidget(ComboBoxFonts);
  buttons->addStretch();
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  buttons->addWidget(ButtonHelp);
  layout->addLayout(buttons);
  // The inspector is built before any handler is connected, so adding its rows cannot reach
  // InspectorChange.
  BuildInspector();

  connect(ListViewQuestions, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(ButtonSelectAll, &QPushButton::clicked, this, [this] { ListViewQuestions->selectAll(); });
  connect(ButtonSelectNone, &QPushButton::clicked, this, [this] { ListViewQuestions->clearSelection(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] {
    // An inspector cell may still be open when OK is clicked. Editing is ended before the modal
    // result is set, while the form is still there to take the last value.
    Inspector->EndEditing();
    SetModalResult(mrOk);
  });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(ButtonRemoveFormat, &QPushButton::clicked, this, [this] { FormatTexts(0); });
  connect(ButtonIncreaseSize, &QPushButton::clicked, this, [this] { FormatTexts(1); });
  connect(ButtonDecreaseSize, &QPushButton::clicked, this, [this] { FormatTexts(-1); });
  // The activated signal comes only from a user's choice, and also when the same font is picked
  // again, so one font can be applied to one selection after another.
  connect(ComboBoxFonts, &QComboBox::activated, this, [this](int index) {
    const std::string name = ComboBoxFonts->itemText(index).toStdString();
    if (!name.empty()) FormatTexts(2, name);
  });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowFormHelp(HelpContextMultipleQuestions); });
  Inspector->OnChange = [this](TNextInspector*, TNxInspectorItem* item, const std::string& value) {
    InspectorChange(item, value);
  };
}

// Builds the four category rows and the property rows under them. Only property rows enter FTags;
// the category rows stay out of it, which is how InspectorChange and ShowCommonValues know to pass
// them by.
void TFormQuestionnaireEditorMultipleQuestions::BuildInspector() {
  const auto category = [this](const char* caption) {
    TNxInspectorItem* item = Inspector->Add<TNxTextItem>(nullptr);
    item->SetCaption(caption);
    item->SetBold(true);
    item->SetReadOnly(true);
    return item;
  };
  // A property row is either a drop-down list or a plain text cell. The kind matters later:
  // ShowCommonValues loads choices from the model only into the drop-down rows.
  const auto row = [this](TNxInspectorItem* parent, const char* caption, int tag, bool list) {
    TNxInspectorItem* item = list ? static_cast<TNxInspectorItem*>(Inspector->Add<TNxComboBoxItem>(parent))
                                  : static_cast<TNxInspectorItem*>(Inspector->Add<TNxTextItem>(parent));
    item->SetCaption(caption);
    FTags[item] = tag;
  };
  CategoryDisplay = category("Display Properties");
  row(CategoryDisplay, "Type", mqtType, true);
  row(CategoryDisplay, "Private", mqtPrivate, true);
  row(CategoryDisplay, "Required", mqtRequired, true);
  row(CategoryDisplay, "Optional Comment", mqtOptionalComment, true);
  row(CategoryDisplay, "Optional Attachment", mqtOptionalAttachment, true);
  row(CategoryDisplay, "Evaluator Scoring", mqtEvaluatorScoring, true);
  row(CategoryDisplay, "Min Score", mqtMinScore, false);
  row(CategoryDisplay, "Max Score", mqtMaxScore, false);
  row(CategoryDisplay, "Question Weight", mqtQuestionWeight, false);
  CategoryText = category("Text Properties");
  row(CategoryText, "Max Characters", mqtMaxCharacters, false);
  CategoryNumeric = category("Numeric Properties");
  row(CategoryNumeric, "Minimum", mqtMinimum, false);
  row(CategoryNumeric, "Maximum", mqtMaximum, false);
  row(CategoryNumeric, "Significant Digits", mqtSignificantDigits, false);
  row(CategoryNumeric, "Units", mqtUnits, false);
  row(CategoryNumeric, "AutoScore", mqtAutoScore, true);
  CategoryMultipleChoice = category("Multiple-Choice Properties");
  row(CategoryMultipleChoice, "Option Form", mqtOptionForm, true);
  // This row carries the same tag as the AutoScore row under the numeric category. Both therefore
  // show and change the same model property, and which of them can be seen depends on the
  // category's visibility.
  row(CategoryMultipleChoice, "AutoScore", mqtAutoScore, true);
  Inspector->ExpandAll();
}

// Walks the inspector in row order instead of searching FTags, because that map is ordered by
// pointer and could give either of two rows with the same tag. For mqtAutoScore the numeric row
// comes first. Returns null for a tag that has no row.
TNxInspectorItem* TFormQuestionnaireEditorMultipleQuestions::ItemOfTag(int tag) const {
  for (int i = 0; i < Inspector->Count(); ++i) {
    TNxInspectorItem* item = Inspector->Item(i);
    const auto found = FTags.find(item);
    if (found != FTags.end() && found->second == tag) return item;
  }
  return nullptr;
}

void TFormQuestionnaireEditorMultipleQuestions::Load(const std::string& questionnaireXml, int scoreDigits) {
  FModel.Load(questionnaireXml, scoreDigits);
  // Clearing and filling the list can fire selection signals while it matches neither the old nor
  // the new rows. The guard makes SelectionChanged ignore them.
  ++FGuard;
  ListViewQuestions->clear();
  // List items are added in the order of the model's rows and are never sorted here, so an item's
  // position is its row number in the model. SelectionChanged and InspectorChange both depend on
  // that.
  for (const TMultipleQuestionRow& row : FModel.Rows()) new QTreeWidgetItem(ListViewQuestions, {Q(row.Caption)});
  --FGuard;
  // Called by hand after the guard is lowered, to give the model the new, empty selection and to
  // refresh the inspector and the buttons.
  SelectionChanged();
}

bool TFormQuestionnaireEditorMultipleQuestions::Execute(const std::string& questionnaireXml, int scoreDigits) {
  Load(questionnaireXml, scoreDigits);
  return ShowModal() == mrOk;
}

// Sends the whole selection to the model on each change, not just the difference. If rows 0 and 3
// are selected, the model gets {0, 3}, in ascending order whatever the order of the clicks.
void TFormQuestionnaireEditorMultipleQuestions::SelectionChanged() {
  if (FGuard) return;
  std::vector<int> rows;
  for (int i = 0; i < ListViewQuestions->topLevelItemCount(); ++i)
    if (ListViewQuestions->topLevelItem(i)->isSelected()) rows.push_back(i);
  FModel.SetSelection(rows);
  ShowCommonValues();
}

// Refills the inspector from the model after a selection change or an edit. With nothing selected
// the inspector is disabled and its property rows are emptied. The guard keeps the SetAsString
// calls from coming back through InspectorChange as edits.
void TFormQuestionnaireEditorMultipleQuestions::ShowCommonValues() {
  ++FGuard;
  const bool any = !FModel.Selection().empty();
  Inspector->setEnabled(any);
  // The display category has no such test and stays visible; the other three follow what the model
  // reports for the current selection.
  CategoryText->SetVisible(FModel.CategoryVisible(TMultipleQuestionCategory::Text));
  CategoryNumeric->SetVisible(FModel.CategoryVisible(TMultipleQuestionCategory::Numeric));
  CategoryMultipleChoice->SetVisible(FModel.CategoryVisible(TMultipleQuestionCategory::MultipleChoice));
  for (const auto& [item, tag] : FTags) {
    // A drop-down gets its choices before its value, so the value is set on a row that already
    // holds the current list.
    if (auto* list = dynamic_cast<TNxComboBoxItem*>(item)) list->Lines() = FModel.Choices(tag);
    item->SetAsString(any ? FModel.DisplayValue(tag) : std::string());
  }
  --FGuard;
  UpdateButtons();
}

// Applies a user's edit to the model and then reads everything back. The inspector thus ends up
// with the model's values and not with the typed text, also when the model refuses the edit with
// an error.
void TFormQuestionnaireEditorMultipleQuestions::InspectorChange(TNxInspectorItem* item, const std::string& value) {
  if (FGuard) return;
  const auto found = FTags.find(item);
  if (found == FTags.end()) return;
  // Raised across the model call, the message box and the caption updates, so that no control
  // event during them starts a second edit or selection change.
  ++FGuard;
  try {
    FModel.Apply(found->second, value);
  } catch (const EQuestionnaireError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  // A new type can change the caption the model gives a question, so the list texts are read
  // again. Items are renamed in place instead of being rebuilt, which keeps the user's selection.
  // The double bound covers a list and a model of different lengths.
  if (found->second == mqtType)
    for (int i = 0; i < ListViewQuestions->topLevelItemCount() && i < static_cast<int>(FModel.Rows().size()); ++i)
      ListViewQuestions->topLevelItem(i)->setText(0, Q(FModel.Rows()[i].Caption));
  --FGuard;
  ShowCommonValues();
}

// Defined here and not in the header, because the header only forward-declares IWebBrowser and
// TWebBrowserEditor, and the unique_ptr members need the complete types to delete them. FEditor is
// declared after FOwnedBrowser, so the editor is destroyed before the browser it is attached to.
TFormQuestionnaireEditorMultipleQuestions::~TFormQuestionnaireEditorMultipleQuestions() = default;

// Runs one formatting command over the texts of the selected questions. Command 0 removes
// formatting, 2 sets fontName, and any other value is added to the font size, so 1 and -1 are
// single steps. An empty selection does nothing.
void TFormQuestionnaireEditorMultipleQuestions::FormatTexts(int command, const std::string& fontName) {
  if (FModel.Selection().empty()) return;
  try {
    // The editor is made once and then reused by later commands. The browser has to be attached
    // before the page is loaded, and the page gives SetBodyHTML a body to fill.
    if (!FEditor) {
      FEditorHost = new QWidget(this);
      FEditorHost->hide();
      IWebBrowser* browser = EmbedFrameBrowser(FEditorHost, QuestionnaireEditorBrowserFactory(), FOwnedBrowser);
      FEditor = std::make_unique<TWebBrowserEditor>();
      FEditor->AttachBrowser(browser);
      FEditor->LoadHTML(
          "<html><body style=\"font-family: Tahoma, Verdana, Arial, Helvetica; font-size: 8pt; margin: 4px;\">"
          "</body></html>");
      FEditor->SetDesignMode(true);
    }
    // Without a server the version passed to the model is 0.
    const double version = GQuarnelServer ? static_cast<double>(GQuarnelServer->SubdomainVersion()) : 0;
    // The model calls this function with a text's HTML and takes the returned HTML as the result.
    // Each call replaces the whole editor body, so nothing carries over from one text to the next.
    FModel.ApplyToTexts(
        [&](const std::string& html) {
          FEditor->SetBodyHTML(html);
          FEditor->ExecCommand(ecSelectAll);
          // The size is held at 1 or above: at size 1 a decrease gives 1 - 1 = 0, which is raised
          // back to 1, while an increase from 3 gives 4.
          if (command == 0)
            FEditor->ExecCommand(ecRemoveFormat);
          else if (command == 2)
            FEditor->SetFontName(fontName);
          else
            FEditor->SetFontSize(std::max(1, FEditor->GetFontSize() + command));
          return FEditor->GetBodyInnerHTML();
        },
        version);
  } catch (const EQuarnelError& error) {
    MessageDlg(error.what(), TMsgDlgType::mtError, TMsgDlgButtons{TMsgDlgBtn::mbOK});
  }
  // Formatting may have been the first change, so the OK button is evaluated again, also after an
  // error.
  UpdateButtons();
}

void TFormQuestionnaireEditorMultipleQuestions::UpdateButtons() {
  ButtonSelectNone->setEnabled(!FModel.Selection().empty());
  for (QWidget* w : {static_cast<QWidget*>(ButtonRemoveFormat), static_cast<QWidget*>(ButtonIncreaseSize),
                     static_cast<QWidget*>(ButtonDecreaseSize), static_cast<QWidget*>(ComboBoxFonts)})
    w->setEnabled(!FModel.Selection().empty());
  // OK needs a real change in the model. A user who has altered nothing can leave only by
  // cancelling or closing.
  ButtonOK->setEnabled(FModel.Changed());
}
