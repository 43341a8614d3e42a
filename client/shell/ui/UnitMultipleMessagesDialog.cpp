/*
 * Shows a caller's list of messages one at a time in a modal dialog and returns the button chosen.
 * Execute stores a pointer to the list, fills the texts, shows the first message, sets which
 * buttons are visible and lays them out before the modal loop starts. The arrows go through
 * ShowMessageAt, which keeps the index in range and the arrows' enabled state in step. Resizing
 * runs LayoutButtons again, because the bottom buttons are placed by hand and not by a Qt layout.
 */
#include "client/shell/ui/UnitMultipleMessagesDialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "platform/rtl/SysUtils.h"
#include "platform/ui/UnitControls.h"

namespace {

constexpr int ButtonSpacing = 18;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;

}  // namespace

// ---- TMultipleMessages --------------------------------------------------------------------------

int TMultipleMessages::Add(const std::string& text) {
  FMessages.push_back(text);
  return Count() - 1;
}

const std::string& TMultipleMessages::Get(int index) const {
  // The check comes before the cast to size_t, which would turn -1 into a huge index.
  if (index < 0 || index >= Count()) throw EListError(Format(SListIndexError, {index}));
  return FMessages[static_cast<size_t>(index)];
}

// ---- TFormMultipleMessagesDialog ----------------------------------------------------------------

TFormMultipleMessagesDialog::TFormMultipleMessagesDialog(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormMultipleMessagesDialog");
  SetCaption("Message");
  SetPosition(TPosition::poScreenCenter);
  setMinimumSize(300, 220);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* body = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body);

  LabelPreMessage = new QLabel(body);
  LabelPreMessage->setObjectName("LabelPreMessage");
  LabelPreMessage->setWordWrap(true);

  auto* row = new QHBoxLayout();
  MemoMessages = new QPlainTextEdit(body);
  MemoMessages->setObjectName("MemoMessages");
  MemoMessages->setReadOnly(true);
  MemoMessages->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* arrows = new QVBoxLayout();
  ButtonPreviousMessage = new TButton(body, "ButtonPreviousMessage", "<");
  ButtonNextMessage = new TButton(body, "ButtonNextMessage", ">");
  ButtonCopyAll = new TButton(body, "ButtonCopyAll", "Copy All");
  ButtonCopyAll->setToolTip("Copy all messages to clipboard");
  arrows->addWidget(ButtonPreviousMessage);
  arrows->addWidget(ButtonNextMessage);
  arrows->addStretch();
  arrows->addWidget(ButtonCopyAll);
  row->addWidget(MemoMessages, 1);
  row->addLayout(arrows);

  LabelPostMessage = new QLabel(body);
  LabelPostMessage->setObjectName("LabelPostMessage");
  LabelPostMessage->setWordWrap(true);

  bodyLayout->addWidget(LabelPreMessage);
  bodyLayout->addLayout(row, 1);
  bodyLayout->addWidget(LabelPostMessage);

  // The buttons have places of their own, set by LayoutButtons.
  PanelButtons = new TPanel(this, "PanelButtons");
  // With a height of 25 + 16 = 41 and buttons at y = 8, 8 pixels stay free above and below them.
  PanelButtons->setFixedHeight(ButtonHeight + 16);
  // The left position of 0 is provisional: LayoutButtons later changes x and keeps the y given
  // here.
  auto makeButton = [this](const char* name, const char* caption, TModalResult result) {
    auto* button = new TButton(PanelButtons, name, caption);
    button->SetModalResult(result);
    button->setGeometry(0, 8, ButtonWidth, ButtonHeight);
    return button;
  };
  ButtonOK = makeButton("ButtonOK", "OK", mrOk);
  ButtonOK->SetDefault(true);
  ButtonYes = makeButton("ButtonYes", "Yes", mrYes);
  ButtonNo = makeButton("ButtonNo", "No", mrNo);
  ButtonCancel = makeButton("ButtonCancel", "Cancel", mrCancel);
  ButtonCancel->SetCancel(true);

  layout->addWidget(body, 1);
  layout->addWidget(PanelButtons);
  resize(420, 300);

  // The arrows pass an unchecked neighbour index and rely on ShowMessageAt to clamp it.
  ButtonPreviousMessage->OnClick = [this](TButton*) { ShowMessageAt(FIndex - 1); };
  ButtonNextMessage->OnClick = [this](TButton*) { ShowMessageAt(FIndex + 1); };
  ButtonCopyAll->OnClick = [this](TButton*) {
    if (!FMessages) return;
    std::string text;
    // Each message is followed by a line break, the last one too: "a" and "b" are copied as
    // "a\r\nb\r\n".
    for (int i = 0; i < FMessages->Count(); ++i) text += FMessages->Get(i) + "\r\n";
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  };
}

// The number is also the button's bit position in the set given to Execute, so the order of these
// cases must match the bit constants.
TButton* TFormMultipleMessagesDialog::ButtonOfNumber(int number) const {
  switch (number) {
    case 0: return ButtonOK;
    case 1: return ButtonYes;
    case 2: return ButtonNo;
    case 3: return ButtonCancel;
    default: throw EQuarnelError(SUndefinedButton);
  }
}

// An index outside the list is clamped: with 3 messages, 3 becomes 2 and -1 becomes 0. Without a
// list, or with an empty one, nothing changes.
void TFormMultipleMessagesDialog::ShowMessageAt(int index) {
  if (!FMessages || FMessages->Count() == 0) return;
  if (index < 0) index = 0;
  if (index >= FMessages->Count()) index = FMessages->Count() - 1;
  FIndex = index;
  MemoMessages->setPlainText(QString::fromStdString(FMessages->Get(index)));
  ButtonPreviousMessage->setEnabled(FIndex > 0);
  ButtonNextMessage->setEnabled(FIndex < FMessages->Count() - 1);
}

void TFormMultipleMessagesDialog::LayoutButtons() {
  // Widening the form below can raise a resize event that calls this method again; the flag stops
  // that recursion.
  if (FInLayout) return;
  FInLayout = true;
  // Starting one gap below zero makes n buttons count n - 1 gaps: two buttons 75 wide give -18 +
  // 93 + 93 = 168.
  int total = -ButtonSpacing;
  bool any = false;
  for (int number = 0; number < 4; ++number) {
    TButton* button = ButtonOfNumber(number);
    // isVisibleTo ignores that the form itself may still be hidden, so the layout also works
    // before ShowModal.
    if (!button->isVisibleTo(this)) continue;
    total += button->width() + ButtonSpacing;
    any = true;
  }
  if (any) {
    if (ClientWidth() < total) SetClientWidth(total);
    // Activating the layout gives PanelButtons its new width now; otherwise the centring would use
    // the old one.
    if (QLayout* formLayout = layout()) formLayout->activate();
    // For a panel 420 wide and a total of 168, the first button goes to 126 and the second to 126
    // + 93 = 219.
    int left = (PanelButtons->width() - total) / 2;
    for (int number = 0; number < 4; ++number) {
      TButton* button = ButtonOfNumber(number);
      if (!button->isVisibleTo(this)) continue;
      button->move(left, button->y());
      left += button->width() + ButtonSpacing;
    }
  }
  FInLayout = false;
}

void TFormMultipleMessagesDialog::resizeEvent(QResizeEvent* event) {
  TQuarnelForm::resizeEvent(event);
  LayoutButtons();
}

TModalResult TFormMultipleMessagesDialog::Execute(TMultipleMessages& messages, const std::string& preText,
                                                  uint8_t buttons, const std::string& caption,
                                                  const std::string& postText) {
  // Only the pointer is kept, so the list has to outlive the dialog's use of it.
  FMessages = &messages;
  // This changes the caller's own list, which holds one empty entry after the call.
  if (messages.Count() == 0) messages.Add("");
  SetCaption(caption.empty() ? std::string("Message") : caption);
  LabelPreMessage->setText(QString::fromStdString(preText));
  LabelPostMessage->setText(QString::fromStdString(postText));
  ShowMessageAt(0);
  FButtons = buttons;
  // Bit n shows button n: a set of 6 (binary 0110) shows Yes and No and hides OK and Cancel.
  for (int number = 0; number < 4; ++number) ButtonOfNumber(number)->setVisible((buttons >> number) & 1);
  // Has to follow the visibility changes, since hidden buttons take no space in the row.
  LayoutButtons();
  ButtonCopyAll->setEnabled(messages.Count() > 0);
  const TModalResult result = ShowModal();
  return result;
}
