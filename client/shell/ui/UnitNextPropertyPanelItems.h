#pragma once
// The inspector rows the property helpers create beyond the platform's own: spin rows that may be
// empty, a time row that stays empty, a drop-down that opens at once, and rows with an ellipsis
// button that edit HTML in the editor window or a long text in a dialog.

#include <memory>
#include <string>

#include <QImage>

#include "client/shell/ui/UnitFrameBrowser.h"
#include "platform/ui/UnitForms.h"
#include "platform/ui/UnitNextPropertyPanel.h"

class QLabel;
class QPlainTextEdit;
class TButton;

// Keeps an empty text when it loses the focus.
class TNxSpinEditEnhanced : public TNxSpinEdit {
  Q_OBJECT

public:
  explicit TNxSpinEditEnhanced(QWidget* parent = nullptr);
};

// Empty while its text is empty; an edit left empty empties it.
class TNxSpinItemEnhanced : public TNxSpinItem {
public:
  TNxSpinItemEnhanced();

protected:
  TNxSpinEdit* CreateSpinEdit(QWidget* parent) override;
};

// An edit whose text is empty leaves the row empty.
class TNxTimeItemEnhanced : public TNxTimeItem {
public:
  void ApplyEdit(const std::string& editorText) override;
};

// A drop-down whose list opens with the editor when only its lines can be chosen.
class TNxComboBoxItemEnhanced : public TNxComboBoxItem {
public:
  TNxComboBoxItemEnhanced();

protected:
  void EditorCreated(QWidget* editor) override;
};

// A button row whose button shows three dots.
class TNxEllipsesButtonItem : public TNxButtonItem {
public:
  TNxEllipsesButtonItem();
  // 16 x 12, fuchsia (the transparent colour) with three black 2 x 2 dots.
  const QImage& GlyphBitmap() const { return FGlyphBitmap; }

protected:
  // The button works only on an enabled, writable row.
  bool CanUseButton() const { return Enabled() && !ReadOnly(); }

private:
  QImage FGlyphBitmap;
};

class TFormHTMLEditorPrompt;

// The browser the HTML rows' editor window embeds; the program's own browser when none is set.
void SetNxHTMLItemBrowserFactory(TFrameBrowserFactory factory);
// The editor window an HTML row's ellipsis opens, over that browser.
std::unique_ptr<TFormHTMLEditorPrompt> CreateNxHTMLEditorWindow();

// Keeps an HTML value and shows its text; only a plain-text value can be typed over in the cell.
class TNxHTMLItem : public TNxEllipsesButtonItem {
public:
  void SetHTML(const std::string& html);
  const std::string& GetHTML() const { return FHTML; }
  bool IsPlainText() const;

  void ApplyEdit(const std::string& editorText) override;
  // Opens the HTML editor window; OK stores its HTML.
  void ButtonClick() override;

private:
  std::string FHTML;
};

// Keeps a multi-line text in a single-line cell; typing into the cell replaces the whole text.
class TNxMemoItem : public TNxEllipsesButtonItem {
public:
  void SetFullText(const std::string& text);
  const std::string& GetFullText() const { return FFullText; }

  void LoadEditor(QWidget* editor) override;
  void ApplyEdit(const std::string& editorText) override;
  // Opens the long-text dialog; OK stores its text.
  void ButtonClick() override;

private:
  std::string FFullText;
  std::string FCellText;
};

// The long-text dialog of the memo rows.
class TFormNxMemoEditor : public TForm {
  Q_OBJECT

public:
  explicit TFormNxMemoEditor(QWidget* owner = nullptr);

  // Line breaks are CR LF in the text and plain line ends in the memo.
  void SetText(const std::string& text);
  std::string Text() const;

  QLabel* LabelCaption;
  QPlainTextEdit* Memo;
  TButton* ButtonOK;
  TButton* ButtonCancel;
};
