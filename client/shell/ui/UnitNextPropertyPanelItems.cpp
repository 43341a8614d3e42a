/*
 * Implements inspector rows that may be left empty, drop-down rows, and rows with an ellipsis
 * button for values too rich for a cell. The HTML and memo rows hold the whole value in a field of
 * their own and give the cell a text derived from it. An edit reaches that value either in place,
 * through ApplyEdit, or through a modal window opened by ButtonClick, which stores the result only
 * when the window is accepted.
 */
#include "client/shell/ui/UnitNextPropertyPanelItems.h"

#include <memory>

#include <QBitmap>
#include <QLabel>
#include <QPlainTextEdit>

#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/shell/UnitNextPropertyPanelText.h"
#include "client/shell/ui/UnitFormHTMLEditorPrompt.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"

// ---- Spin and time rows -------------------------------------------------------------------------

TNxSpinEditEnhanced::TNxSpinEditEnhanced(QWidget* parent) : TNxSpinEdit(parent) {
  SetAllowNulls(true);
}

TNxSpinItemEnhanced::TNxSpinItemEnhanced() { SetAllowEmpty(true); }

TNxSpinEdit* TNxSpinItemEnhanced::CreateSpinEdit(QWidget* parent) {
  return new TNxSpinEditEnhanced(parent);
}

// An empty text clears the row directly and never reaches the inherited ApplyEdit.
void TNxTimeItemEnhanced::ApplyEdit(const std::string& editorText) {
  if (editorText.empty()) {
    SetAsString({});
    return;
  }
  TNxTimeItem::ApplyEdit(editorText);
}

// ---- Drop-down rows -----------------------------------------------------------------------------

TNxComboBoxItemEnhanced::TNxComboBoxItemEnhanced() { SetStyle(TNxComboBoxStyle::dsDropDown); }

void TNxComboBoxItemEnhanced::EditorCreated(QWidget* editor) {
  if (Style() == TNxComboBoxStyle::dsDropDownList) DropDownAtOnce(editor);
}

// ---- Ellipsis rows ------------------------------------------------------------------------------

TNxEllipsesButtonItem::TNxEllipsesButtonItem() : FGlyphBitmap(16, 12, QImage::Format_RGB32) {
  const QColor fuchsia(255, 0, 255);
  FGlyphBitmap.fill(fuchsia);
  // Draws three black dots, each 2 by 2 pixels: columns 2-3, 7-8 and 12-13, on rows 5-6.
  for (int left : {2, 7, 12})
    for (int x = left; x < left + 2; ++x)
      for (int y = 5; y <= 6; ++y) FGlyphBitmap.setPixelColor(x, y, Qt::black);
  QPixmap glyph = QPixmap::fromImage(FGlyphBitmap);
  // Fuchsia only marks the background; the mask makes it transparent so that just the dots show.
  glyph.setMask(QBitmap::fromImage(FGlyphBitmap.createMaskFromColor(fuchsia.rgb(), Qt::MaskInColor)));
  SetGlyph(glyph);
}

namespace {
TFrameBrowserFactory& HTMLItemBrowserFactory() {
  // Built on first use, so the setter works whenever it is called. The factory is looked up for
  // each new window.
  static TFrameBrowserFactory factory;
  return factory;
}
}  // namespace

void SetNxHTMLItemBrowserFactory(TFrameBrowserFactory factory) {
  HTMLItemBrowserFactory() = std::move(factory);
}

std::unique_ptr<TFormHTMLEditorPrompt> CreateNxHTMLEditorWindow() {
  return CreateForm<TFormHTMLEditorPrompt>(nullptr, HTMLItemBrowserFactory());
}

void TNxHTMLItem::SetHTML(const std::string& html) {
  FHTML = html;
  // FHTML must be assigned first, because IsPlainText reads it. Markup locks the cell editor,
  // leaving the button's window as the way to edit it.
  SetEditorReadOnly(!IsPlainText());
  SetAsString(NxHTMLCellText(html));
}

bool TNxHTMLItem::IsPlainText() const { return NxIsPlainTextHTML(FHTML); }

void TNxHTMLItem::ApplyEdit(const std::string& editorText) {
  TNxEllipsesButtonItem::ApplyEdit(editorText);
  // For markup the cell holds only a derived text; converting that back would overwrite FHTML and
  // lose the formatting.
  if (EditorReadOnly()) return;
  SetHTML(NxPlainTextHTML(AsString()));
}

void TNxHTMLItem::ButtonClick() {
  TNxEllipsesButtonItem::ButtonClick();
  if (!CanUseButton()) return;
  // Comes before FHTML is read, since an edit applied here would change what the window has to
  // show.
  if (Inspector()) Inspector()->EndEditing();
  std::unique_ptr<TFormHTMLEditorPrompt> form = CreateNxHTMLEditorWindow();
  if (form->Execute(NxUnwrapPlainTextHTML(FHTML), false)) SetHTML(form->GetHTML());
}

void TNxMemoItem::SetFullText(const std::string& text) {
  FFullText = text;
  FCellText = NxMemoCellText(text);
  SetAsString(FCellText);
}

void TNxMemoItem::LoadEditor(QWidget* editor) {
  // The text the editor opens with is the baseline ApplyEdit compares against.
  FCellText = AsString();
  TNxEllipsesButtonItem::LoadEditor(editor);
}

void TNxMemoItem::ApplyEdit(const std::string& editorText) {
  // Applying the text refreshes the open editor, which remembers it again.
  const std::string remembered = FCellText;
  TNxEllipsesButtonItem::ApplyEdit(editorText);
  // Leaving the cell unchanged keeps the full text: if the cell showed "one" and still does,
  // FFullText stays whole. If it now reads "two", both fields become "two".
  if (AsString() != remembered) {
    FFullText = AsString();
    FCellText = AsString();
  }
}

void TNxMemoItem::ButtonClick() {
  TNxEllipsesButtonItem::ButtonClick();
  if (!CanUseButton()) return;
  if (Inspector()) Inspector()->EndEditing();
  auto dialog = CreateForm<TFormNxMemoEditor>(nullptr);
  dialog->LabelCaption->setText(QString::fromStdString(Caption()));
  dialog->SetText(FFullText);
  if (dialog->ShowModal() == mrOk) SetFullText(dialog->Text());
}

// ---- The long-text dialog -----------------------------------------------------------------------

TFormNxMemoEditor::TFormNxMemoEditor(QWidget* owner) : TForm(owner) {
  SetName("FormNxMemoEditor");
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poScreenCenter);
  SetCaption(DefaultTextOfLiteral("_CCaptionMemoForm|Long Text Editor"));
  SetClientWidth(534);
  SetClientHeight(342);
  LabelCaption = new QLabel(this);
  LabelCaption->setObjectName("LabelCaption");
  LabelCaption->move(16, 8);
  LabelCaption->resize(493, 17);
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName("Memo");
  Memo->setGeometry(16, 28, 493, 273);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ButtonOK = new TButton(this, "ButtonOK", DefaultTextOfLiteral("_CCaptionOK|OK"));
  ButtonOK->setGeometry(185, 308, 75, 25);
  ButtonOK->SetDefault(true);
  ButtonOK->SetModalResult(mrOk);
  ButtonCancel = new TButton(this, "ButtonCancel", DefaultTextOfLiteral("_CCaptionCancel|Cancel"));
  ButtonCancel->setGeometry(273, 308, 75, 25);
  ButtonCancel->SetCancel(true);
  ButtonCancel->SetModalResult(mrCancel);
}

void TFormNxMemoEditor::SetText(const std::string& text) {
  // The memo works with bare line feeds, and Text restores the pairs: "a\r\nb" is edited as "a\nb"
  // and returned as "a\r\nb". A lone "\n" in the input also comes back as "\r\n".
  Memo->setPlainText(QString::fromStdString(StringReplace(text, "\r\n", "\n", rfReplaceAll)));
}

std::string TFormNxMemoEditor::Text() const {
  return StringReplace(Memo->toPlainText().toStdString(), "\n", "\r\n", rfReplaceAll);
}
