/*
 * Builds the controls that import wizards share and the frame that pages through them. A wizard
 * derived from TImportWizardFrame adds its sheets first, which leaves the control pointers in the
 * frame, then calls FinishWizard to hide the tabs, make the button row and wire the controls.
 * After that a new file name runs through EditFileNameChange into ApplyImportFileChoice, which
 * refills the worksheet list and decides whether Next is enabled. ShowPage activates a page and
 * sets the buttons to match.
 */
#include "client/shell/ui/UnitImportWizardPages.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/shell/UnitImportFiles.h"
#include "client/shell/ui/UnitWizardButtons.h"
#include "platform/ui/UnitActions.h"
#include "platform/ui/UnitControls.h"
#include "platform/ui/UnitListView.h"
#include "platform/ui/UnitNumberSpinBoxes.h"
#include "platform/ui/UnitPageControl.h"
#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

namespace {

// An ampersand in the text makes an Alt shortcut that moves the focus to the buddy, so callers
// create the input control before its label and pass it in.
QLabel* NewLabel(QWidget* parent, const char* name, const char* text, QWidget* buddy = nullptr) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  if (buddy) label->setBuddy(buddy);
  return label;
}

}  // namespace

// The panel goes to the end of the layout, so the header has to be added before the page's other
// content. The labels are named after the panel: PanelFile gives PanelFileTitle and PanelFileText.
TPanel* AddImportPageHeader(QWidget* page, QVBoxLayout* layout, const char* name, const std::string& title,
                            const std::string& text) {
  auto* panel = new TPanel(page, name);
  panel->SetColor(clWhite);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* inner = new QVBoxLayout(panel);
  auto* titleLabel = new QLabel(QString::fromStdString(title), panel);
  titleLabel->setObjectName(QString::fromUtf8(name) + "Title");
  QFont font = titleLabel->font();
  font.setBold(true);
  titleLabel->setFont(font);
  auto* textLabel = new QLabel(QString::fromStdString(text), panel);
  textLabel->setObjectName(QString::fromUtf8(name) + "Text");
  textLabel->setWordWrap(true);
  inner->addWidget(titleLabel);
  inner->addWidget(textLabel);
  layout->addWidget(panel);
  return panel;
}

TImportFileSection AddImportFileSection(QWidget* page, QVBoxLayout* layout) {
  TImportFileSection section{};
  section.GroupBoxFile = new QGroupBox("Select the File to Import", page);
  section.GroupBoxFile->setObjectName("GroupBoxFile");
  auto* grid = new QGridLayout(section.GroupBoxFile);
  section.EditFileName = new QLineEdit(section.GroupBoxFile);
  section.EditFileName->setObjectName("EditFileName");
  section.ButtonBrowse = new TButton(section.GroupBoxFile, "ButtonBrowse", "...");
  // Measured in the button's own font, as four dots plus 16 pixels, so the three dots still fit
  // when the font is larger.
  section.ButtonBrowse->setFixedWidth(section.ButtonBrowse->fontMetrics().horizontalAdvance("....") + 16);
  section.ComboBoxWorksheet = new TComboBox(section.GroupBoxFile, "ComboBoxWorksheet");
  section.ComboBoxWorksheet->SetStyle(TComboBoxStyle::csDropDownList);
  grid->addWidget(NewLabel(section.GroupBoxFile, "LabelFileName", "&File Name:", section.EditFileName), 0, 0);
  grid->addWidget(section.EditFileName, 0, 1);
  grid->addWidget(section.ButtonBrowse, 0, 2);
  grid->addWidget(NewLabel(section.GroupBoxFile, "LabelWorksheet", "&Worksheet:", section.ComboBoxWorksheet), 1, 0);
  grid->addWidget(section.ComboBoxWorksheet, 1, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  layout->addWidget(section.GroupBoxFile);
  return section;
}

TImportParamsSection AddImportParamsSection(QWidget* page, QVBoxLayout* layout) {
  TImportParamsSection section{};
  auto* row = new QHBoxLayout();
  section.RadioGroupDelimiter = new QGroupBox("&Delimiter:", page);
  section.RadioGroupDelimiter->setObjectName("RadioGroupDelimiter");
  section.DelimiterButtons = new QButtonGroup(section.RadioGroupDelimiter);
  auto* grid = new QGridLayout(section.RadioGroupDelimiter);
  const char* items[] = {"Comma", "Tab", "Semicolon", "Other:"};
  for (int i = 0; i < 4; ++i) {
    auto* button = new QRadioButton(items[i], section.RadioGroupDelimiter);
    button->setObjectName(QString("RadioButtonDelimiter%1").arg(i));
    // The id is the position in items and is what DelimiterItemIndex returns. ConnectImportPages
    // compares it with 3 for "Other:", so reordering the items means changing that test too.
    section.DelimiterButtons->addButton(button, i);
    // Fills two rows column by column, in grid columns 0 and 2: Comma (0, 0), Tab (1, 0),
    // Semicolon (0, 2), Other: (1, 2). That leaves (1, 3) free for the edit beside "Other:", and
    // the empty column 4 takes the spare width.
    grid->addWidget(button, i % 2, (i / 2) * 2);
  }
  section.EditDelimiter = new QLineEdit(section.RadioGroupDelimiter);
  section.EditDelimiter->setObjectName("EditDelimiter");
  section.EditDelimiter->setMaximumWidth(section.EditDelimiter->fontMetrics().horizontalAdvance("MMMMM") + 12);
  grid->addWidget(section.EditDelimiter, 1, 3);
  grid->setColumnStretch(4, 1);
  section.DelimiterButtons->button(0)->setChecked(true);

  section.GroupBoxAdditional = new QGroupBox("Additional Parameters", page);
  section.GroupBoxAdditional->setObjectName("GroupBoxAdditional");
  auto* additional = new QGridLayout(section.GroupBoxAdditional);
  section.EditStartImport = new TSpinEdit(section.GroupBoxAdditional);
  section.EditStartImport->setObjectName("EditStartImport");
  section.EditStartImport->setRange(1, 99999);
  section.EditStartImport->setValue(1);
  section.ComboBoxTextQualifier = new TComboBox(section.GroupBoxAdditional, "ComboBoxTextQualifier");
  section.ComboBoxTextQualifier->SetStyle(TComboBoxStyle::csDropDownList);
  section.ComboBoxTextQualifier->SetItems({"\"", "'", "(none)"});
  section.ComboBoxTextQualifier->SetItemIndex(0);
  additional->addWidget(
      NewLabel(section.GroupBoxAdditional, "LabelStartImport", "&Start Import at Row:", section.EditStartImport), 0, 0);
  additional->addWidget(section.EditStartImport, 0, 1);
  additional->addWidget(NewLabel(section.GroupBoxAdditional, "LabelTextQualifier", "&Text Qualifier:",
                                 section.ComboBoxTextQualifier),
                        1, 0);
  additional->addWidget(section.ComboBoxTextQualifier, 1, 1);

  row->addWidget(section.RadioGroupDelimiter, 1);
  row->addWidget(section.GroupBoxAdditional, 1);
  layout->addLayout(row);
  return section;
}

// Neither struct has to outlive the call, as the handlers copy the pointers they use; FinishWizard
// passes a temporary for file. The signal connections have owner as context, so Qt drops them when
// owner is destroyed.
void ConnectImportPages(QWidget* owner, const TImportFileSection& file, const TImportParamsSection& params,
                        TImportPageEvents events) {
  // Wraps a handler so that it runs through SafeCall, and an empty one does nothing. The inner
  // lambda copies the handler, since the reference is gone by the time a signal arrives.
  auto safely = [owner](const std::function<void()>& handler) {
    return [owner, handler] {
      if (handler) SafeCall(owner, handler);
    };
  };
  QObject::connect(file.EditFileName, &QLineEdit::textChanged, owner, safely(events.FileNameChange));
  QLineEdit* edit = file.EditFileName;
  file.ButtonBrowse->OnClick = [edit](TButton*) {
    const std::string fileName = PromptForImportFile(edit->text().toStdString());
    // setText raises textChanged, so a chosen file takes the same path as a typed one. An empty
    // result means cancelled and leaves the name as it was.
    if (!fileName.empty()) edit->setText(QString::fromStdString(fileName));
  };
  QObject::connect(params.DelimiterButtons, &QButtonGroup::idClicked, owner,
                   safely([params, change = events.ParamsChange] {
                     const bool other = DelimiterItemIndex(params) == 3;
                     params.EditDelimiter->setEnabled(other);
                     // A disabled widget can't take the focus, so the edit is enabled first.
                     if (other) params.EditDelimiter->setFocus();
                     if (change) change();
                   }));
  QObject::connect(params.EditDelimiter, &QLineEdit::textChanged, owner, safely(events.ParamsChange));
  params.ComboBoxTextQualifier->OnChange = [change = events.ParamsChange](TComboBox*) {
    if (change) change();
  };
  QObject::connect(params.EditStartImport, &QSpinBox::valueChanged, owner, safely(events.StartRowChange));
}

// Gives 0 to 3 in the order Comma, Tab, Semicolon, Other:, or -1 while no button is checked.
int DelimiterItemIndex(const TImportParamsSection& section) { return section.DelimiterButtons->checkedId(); }

// An index without a button, such as 4, leaves the choice as it is. The enabled state of
// EditDelimiter isn't touched here: it follows idClicked, which setChecked does not raise.
void SetDelimiterItemIndex(const TImportParamsSection& section, int index) {
  const QSignalBlocker blocker(section.DelimiterButtons);
  if (QAbstractButton* button = section.DelimiterButtons->button(index)) button->setChecked(true);
}

std::string PromptForImportFile(const std::string& current) {
  TFileDialogRequest request;
  request.Title = SImportOpenDialogTitle;
  request.Filter = SImportOpenDialogFilter;
  request.FileName = current;
  request.FileMustExist = true;
  if (!QuarnelPrompt().PromptForFileName(request)) return {};
  return request.FileName;
}

// Driven by textChanged, this runs for partly typed names too, and ChooseImportFile is asked
// afresh each time.
void ApplyImportFileChoice(const std::string& fileName, TComboBox* worksheets, TAction* next,
                           const std::string& invalidText) {
  const TImportFileChoice choice = ChooseImportFile(fileName);
  worksheets->clear();
  if (choice.InvalidWorkbook) {
    worksheets->SetItems({invalidText});
    worksheets->SetItemIndex(0);
  } else {
    worksheets->SetItems(choice.Worksheets);
    // An empty list has no index 0 to select.
    if (!choice.Worksheets.empty()) worksheets->SetItemIndex(0);
  }
  worksheets->setEnabled(choice.WorksheetsEnabled);
  next->SetEnabled(choice.NextEnabled);
}

// The viewport position is the section's start less the scroll offset: a column starting at 200 in
// a list scrolled by 50 gives x = 150. The header's height as y puts the point at its lower edge
// before it is turned into screen coordinates.
QPoint HeaderMenuPosition(TListView* listView, int column) {
  QHeaderView* header = listView->header();
  // The viewport position already takes the horizontal scrolling into account.
  return header->mapToGlobal(QPoint(header->sectionViewportPosition(column), header->height()));
}

// ---- TImportWizardFrame -------------------------------------------------------------------------

TImportWizardFrame::TImportWizardFrame(QWidget* parent, const std::string& name)
    : TQuarnelFrame(parent), FLayout(new QVBoxLayout(this)) {
  SetName(name);
  PageControl = new TPageControl(this, "PageControl");
  FLayout->addWidget(PageControl, 1);
}

// Leaves the file controls in the frame's members, which EditFileNameChange and FinishWizard use;
// a second call would replace them. ShowPage takes index 0 for the file page, so this sheet has to
// come first.
QVBoxLayout* TImportWizardFrame::AddFilePage(TTabSheet*& sheet, const char* sheetName, const char* headerName,
                                             const std::string& title, const std::string& text) {
  sheet = new TTabSheet(PageControl, sheetName);
  auto* layout = new QVBoxLayout(sheet);
  AddImportPageHeader(sheet, layout, headerName, title, text);
  const TImportFileSection file = AddImportFileSection(sheet, layout);
  EditFileName = file.EditFileName;
  ButtonBrowse = file.ButtonBrowse;
  ComboBoxWorksheet = file.ComboBoxWorksheet;
  return layout;
}

QVBoxLayout* TImportWizardFrame::AddParamsPage(TTabSheet*& sheet, const char* sheetName, const char* headerName,
                                               const std::string& title, const std::string& text) {
  sheet = new TTabSheet(PageControl, sheetName);
  auto* layout = new QVBoxLayout(sheet);
  AddImportPageHeader(sheet, layout, headerName, title, text);
  // Until this assignment the pointers in Params are null.
  Params = AddImportParamsSection(sheet, layout);
  return layout;
}

// Needs AddFilePage and AddParamsPage to have run, since ConnectImportPages writes through their
// pointers. Tabs are hidden for the sheets present now; a sheet added later would need its own
// SetTabVisible call.
void TImportWizardFrame::FinishWizard(int helpContext, std::function<void()> paramsChange,
                                      std::function<void()> startRowChange) {
  for (int i = 0; i < PageControl->PageCount(); ++i) PageControl->Pages(i)->SetTabVisible(false);
  const TWizardButtonRow row =
      CreateWizardButtonRow(this, FLayout, helpContext,
                            {[this] { ActionBackExecute(); }, [] {}, [this] { ActionNextExecute(); }, [] {},
                             [this] { ActionHelpExecute(); }});
  ActionList = row.ActionList;
  ActionBack = row.ActionBack;
  ActionNext = row.ActionNext;
  ActionHelp = row.ActionHelp;
  ButtonBack = row.ButtonBack;
  ButtonNext = row.ButtonNext;
  ButtonCancel = row.ButtonCancel;
  ButtonHelp = row.ButtonHelp;
  ButtonCancel->OnClick = [this](TButton*) { ButtonCancelClick(); };
  // The group box can be null because ConnectImportPages doesn't read it. ActionNext is set by
  // now, and EditFileNameChange needs it as soon as the file name changes.
  ConnectImportPages(this, {nullptr, EditFileName, ButtonBrowse, ComboBoxWorksheet}, Params,
                     {[this] { EditFileNameChange(); }, std::move(paramsChange), std::move(startRowChange)});
}

void TImportWizardFrame::EditFileNameChange() {
  ApplyImportFileChoice(EditFileName->text().toStdString(), ComboBoxWorksheet, ActionNext,
                        TranslatedText(SErrorInvalidExcelFile));
}

// Leaves the change of page to the wizard's own GoToPage; on page 0 nothing happens.
void TImportWizardFrame::ActionBackExecute() {
  const int index = PageControl->ActivePageIndex();
  if (index > 0) GoToPage(index - 1);
}

// With three pages, index 2 equals 3 - 1 and shows Finish, index 1 shows Next with Back enabled,
// and index 0 disables Back. Whether Next is enabled is left to ShowPage and the file name.
void TImportWizardFrame::UpdateWizardButtons() {
  const int index = PageControl->ActivePageIndex();
  ActionNext->SetCaption(TranslatedText(index == PageControl->PageCount() - 1 ? SCaptionFinish : SCaptionNext));
  ActionBack->SetEnabled(index > 0);
}

void TImportWizardFrame::ShowPage(int index) {
  // The page has to be active first, as UpdateWizardButtons reads the index back from the page
  // control.
  PageControl->SetActivePageIndex(index);
  UpdateWizardButtons();
  // Page one's "Next >" follows the file; the other pages always go on.
  if (index == 0)
    EditFileNameChange();
  else
    ActionNext->SetEnabled(true);
}
