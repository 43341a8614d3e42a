/*
 * Shows a text in a memo for reading, copying, editing and saving. ShowTextInDebugViewer creates
 * the form, gives it the text through SetData and runs it modally; "=> Modeless" ends that loop
 * with a flag set, and the form is then shown again as a window that owns itself. Two texts exist
 * side by side: FText stays as it was given and feeds the XML formatting, while the memo's text,
 * with the user's edits, is what gets copied and saved.
 */
#include "client/shell/ui/UnitFormDebugViewer.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/shell/ui/UnitSMFormUtilities.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"

namespace {

// Line breaks as this platform writes them in a text box.
std::string PlatformLineBreaks(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A "\r\n" pair counts as one break and a lone "\r" as another, so "a\r\nb\rc" becomes
    // "a\nb\nc". The extra step over the "\n" keeps a pair from giving two lines.
    if (text[i] == '\r') {
      result += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      result += text[i];
    }
  }
  return result;
}

}  // namespace

TFormDebugViewer::TFormDebugViewer(QWidget* owner) : TForm(owner) {
  SetName("FormDebugViewer");
  SetCaption("Debug Viewer");
  SetPosition(TPosition::poScreenCenter);

  auto* layout = new QVBoxLayout(this);
  MemoData = new QPlainTextEdit(this);
  MemoData->setObjectName("MemoData");
  MemoData->setReadOnly(true);
  MemoData->setLineWrapMode(QPlainTextEdit::NoWrap);
  MemoData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetControlColor(MemoData, clInfoBk);

  auto* bottom = new QHBoxLayout();
  CheckWrap = new QCheckBox("Wrap Lines", this);
  CheckWrap->setObjectName("CheckWrap");
  CheckFixed = new QCheckBox("Fixed Font", this);
  CheckFixed->setObjectName("CheckFixed");
  CheckAllowEd = new QCheckBox("Allow Edit", this);
  CheckAllowEd->setObjectName("CheckAllowEd");
  ButtonSave = new TButton(this, "ButtonSave", "Save to File");
  ButtonSaveOpen = new TButton(this, "ButtonSaveOpen", "Save && Open");
  ButtonCopyClipboard = new TButton(this, "ButtonCopyClipboard", "Copy");
  ButtonCleanupXML = new TButton(this, "ButtonCleanupXML", "Format XML");
  ButtonMakeModeless = new TButton(this, "ButtonMakeModeless", "=> Modeless");
  CancelButton = new TButton(this, "CancelButton", "Close");
  CancelButton->SetModalResult(mrCancel);
  CancelButton->SetCancel(true);
  for (QWidget* widget : std::initializer_list<QWidget*>{CheckWrap, CheckFixed, CheckAllowEd}) bottom->addWidget(widget);
  bottom->addStretch();
  for (QWidget* widget : std::initializer_list<QWidget*>{ButtonSave, ButtonSaveOpen, ButtonCopyClipboard,
                                                         ButtonCleanupXML, ButtonMakeModeless, CancelButton})
    bottom->addWidget(widget);
  layout->addWidget(MemoData, 1);
  layout->addLayout(bottom);
  resize(760, 520);

  ButtonSave->OnClick = [this](TButton*) { SaveClick(); };
  ButtonSaveOpen->OnClick = [this](TButton*) { SaveOpenClick(); };
  ButtonCopyClipboard->OnClick = [this](TButton*) { CopyClick(); };
  ButtonCleanupXML->OnClick = [this](TButton*) { CleanupXmlClick(); };
  ButtonMakeModeless->OnClick = [this](TButton*) { MakeModelessClick(); };
  CancelButton->OnClick = [this](TButton*) { CloseClick(); };
  connect(CheckWrap, &QCheckBox::clicked, this, [this] { WrapClick(); });
  connect(CheckFixed, &QCheckBox::clicked, this, [this] { FixedClick(); });
  connect(CheckAllowEd, &QCheckBox::clicked, this, [this] { AllowEditClick(); });
}

// The modal loop is over by now, so the flag kept by FormShow is asked instead of IsModal. No
// exception may leave a destructor, as that would end the program, hence the catch around the
// saving.
TFormDebugViewer::~TFormDebugViewer() {
  if (!FShownModally) return;
  try {
    SaveRestoreFormPlacement(this, "w");
  } catch (...) {
    // The placement is a convenience; a store that cannot be written loses nothing else.
  }
}

void TFormDebugViewer::FormCreate() {
  // A place the user gave the viewer before wins over centring it.
  if (HasStoredFormPlacement(FormClassName())) SetPosition(TPosition::poDesigned);
  // "r" reads the placement back; the destructor stores it with "w".
  SaveRestoreFormPlacement(this, "r");
  MemoData->clear();
  ApplyTabStops();
}

// FShownModally is set here and not cleared again, so a viewer that later turns modeless still
// saves its placement when it is destroyed.
void TFormDebugViewer::FormShow() {
  if (IsModal()) FShownModally = true;
  ButtonMakeModeless->setVisible(IsModal());
  // Shown again after its modal loop, the viewer stays where it is.
  SetPosition(TPosition::poDesigned);
}

// A modal viewer belongs to the unique_ptr in ShowTextInDebugViewer, and freeing it here would
// delete it twice. A modeless one has no other owner and frees itself.
void TFormDebugViewer::FormClose(TCloseAction& action) {
  if (!IsModal()) action = TCloseAction::caFree;
}

// The distance is in pixels worked out from the current font, so this has to run again after a
// font change. With an average width of 7 pixels a stop falls every 28.
void TFormDebugViewer::ApplyTabStops() {
  // A tab stop every 16 dialog units: four average characters.
  MemoData->setTabStopDistance(4.0 * QFontMetrics(MemoData->font()).averageCharWidth());
}

// FText keeps the text untouched whatever the memo shows, so that CleanupXmlClick can format it
// later even if it was first shown plain.
void TFormDebugViewer::SetData(const std::string& fileName, const std::string& text, bool formatted) {
  FFileName = fileName;
  FText = text;
  const std::string shown = formatted ? IndentXMLText(text) : PlatformLineBreaks(text);
  MemoData->setPlainText(QString::fromStdString(shown));
}

std::string TFormDebugViewer::MemoText() const { return MemoData->toPlainText().toStdString(); }

// With a selection just that part is copied. Otherwise the whole text is selected for the copy,
// and the selection is dropped again afterwards.
void TFormDebugViewer::CopyClick() {
  if (MemoData->textCursor().hasSelection()) {
    MemoData->copy();
    return;
  }
  MemoData->selectAll();
  MemoData->copy();
  QTextCursor cursor = MemoData->textCursor();
  cursor.clearSelection();
  MemoData->setTextCursor(cursor);
}

// What is saved is the memo's present text, including formatting and edits, not FText. The request
// carries the suggested name in and the chosen one out; an empty result tells SaveOpenClick that
// there is nothing to open.
std::string TFormDebugViewer::SaveToChosenFile() {
  TFileDialogRequest request;
  request.Save = true;
  request.Filter = SDebugViewerFilter;
  request.FileName = FFileName;
  request.OverwritePrompt = true;
  if (!QuarnelPrompt().PromptForFileName(request) || request.FileName.empty()) return {};
  TStringList lines;
  lines.SetText(MemoText());
  lines.SaveToFile(request.FileName);
  // Registered after the writing, so a save that throws leaves no entry for the path.
  RegisterClientWrittenFile(request.FileName);
  return request.FileName;
}

void TFormDebugViewer::SaveClick() { SaveToChosenFile(); }

void TFormDebugViewer::SaveOpenClick() {
  const std::string path = SaveToChosenFile();
  if (!path.empty()) ShellOpen(path);
}

// Formatting starts from the given text, not from the memo: edits made there are replaced, and a
// second click gives the same result as the first.
void TFormDebugViewer::CleanupXmlClick() { MemoData->setPlainText(QString::fromStdString(IndentXMLText(FText))); }

// Setting mrOk ends ShowModal, and the flag lets ShowTextInDebugViewer tell this from an ordinary
// close.
void TFormDebugViewer::MakeModelessClick() {
  FMakeModeless = true;
  SetModalResult(mrOk);
}

void TFormDebugViewer::CloseClick() {
  // A modal viewer closes through the button's modal result.
  if (!IsModal()) Close();
}

// Lines wrapped at the memo's width leave nothing to scroll sideways, so the horizontal bar goes
// away with them and comes back without wrapping.
void TFormDebugViewer::WrapClick() {
  if (CheckWrap->isChecked()) {
    MemoData->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MemoData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  } else {
    MemoData->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  MemoData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ApplyTabStops();
}

// The style hint guides Qt to a similar font where the named family is not installed. The tab
// stops follow because the character width has changed.
void TFormDebugViewer::FixedClick() {
  QFont font = MemoData->font();
  if (CheckFixed->isChecked()) {
    font.setFamily("Lucida Console");
    font.setStyleHint(QFont::TypeWriter);
  } else {
    font.setFamily("MS Sans Serif");
    font.setStyleHint(QFont::SansSerif);
  }
  MemoData->setFont(font);
  ApplyTabStops();
}

void TFormDebugViewer::AllowEditClick() { MemoData->setReadOnly(!CheckAllowEd->isChecked()); }

// ---- Entry points -------------------------------------------------------------------------------

std::string DebugViewerFileNameOfNode(const TXMLNode& node) {
  // A node "qn:event" suggests "qn_event.xml"; Windows does not allow a colon within a file name.
  return StringReplace(node.NodeName() + ".xml", ":", "_", rfReplaceAll);
}

// The message for a missing node is not XML, so it is shown unformatted.
bool ShowXMLNodeInDebugViewer(const TXMLNode& node, const std::string& fileName, const std::string& caption) {
  if (!node) return ShowTextInDebugViewer(SXmlNodeNotAssigned, fileName, caption, false);
  return ShowTextInDebugViewer(node.Xml(), fileName.empty() ? DebugViewerFileNameOfNode(node) : fileName, caption,
                               true);
}

bool ShowTextInDebugViewer(const std::string& text, const std::string& fileName, const std::string& caption,
                           bool formatted) {
  // The unique_ptr frees the viewer after the modal loop, also when an exception passes through.
  // Only the modeless path releases it, and FormClose then answers caFree because the form is no
  // longer modal.
  std::unique_ptr<TFormDebugViewer> viewer = CreateForm<TFormDebugViewer>();
  if (!caption.empty()) viewer->SetCaption(caption);
  viewer->SetData(fileName, text, formatted);
  viewer->ShowModal();
  if (viewer->MakeModeless()) {
    // From now on the viewer frees itself when it is closed.
    TFormDebugViewer* modeless = viewer.release();
    modeless->Show();
  }
  return true;
}
