/*
 * Presents one reported exception in a modal dialog. The constructor builds the fixed layout once,
 * and Execute fills in the caption, message and data lines before it opens the dialog, so the same
 * form can be run again for another exception.
 */
#include "client/shell/ui/UnitFormQVExceptions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "client/core/UnitQVSharedDataObjects.h"
#include "platform/ui/UnitControls.h"

TFormQVExceptions::TFormQVExceptions(QWidget* owner) : TQuarnelForm(owner) {
  SetName("FormQVExceptions");
  SetBorderStyle(TFormBorderStyle::bsSizeable);
  SetPosition(TPosition::poScreenCenter);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  PanelTop = new TPanel(this, "PanelTop");
  auto* top = new QHBoxLayout(PanelTop);
  ImageWarning = new QLabel(PanelTop);
  ImageWarning->setObjectName("ImageWarning");
  ImageWarning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  ImageWarning->setAlignment(Qt::AlignTop);
  LabelExceptionMessage = new QLabel(PanelTop);
  LabelExceptionMessage->setObjectName("LabelExceptionMessage");
  LabelExceptionMessage->setWordWrap(true);
  top->addWidget(ImageWarning);
  // The stretch gives the label all the width the icon leaves, which the wrapped message needs.
  top->addWidget(LabelExceptionMessage, 1);

  MemoExceptionData = new QPlainTextEdit(this);
  MemoExceptionData->setObjectName("MemoExceptionData");
  MemoExceptionData->setReadOnly(true);
  MemoExceptionData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  PanelBottom = new TPanel(this, "PanelBottom");
  auto* bottom = new QHBoxLayout(PanelBottom);
  ButtonFinish = new TButton(PanelBottom, "ButtonFinish", "OK");
  ButtonFinish->SetModalResult(mrOk);
  ButtonFinish->SetDefault(true);
  // The only button is both default and cancel, so Enter and Esc each close the dialog.
  ButtonFinish->SetCancel(true);
  bottom->addStretch();
  bottom->addWidget(ButtonFinish);
  bottom->addStretch();

  layout->addWidget(PanelTop);
  // The memo alone has a stretch, so it takes the extra height when the user enlarges the window.
  layout->addWidget(MemoExceptionData, 1);
  layout->addWidget(PanelBottom);
  resize(480, 320);
}

TModalResult TFormQVExceptions::Execute(const std::string& caption, TQVException& exception) {
  SetCaption(caption);
  LabelExceptionMessage->setText(QString::fromStdString(exception.GetMessage().GetAsString()));
  QStringList lines;
  TQVStringList& strings = exception.GetExceptionData().GetStrings();
  for (int i = 0; i < strings.Count(); ++i)
    lines << QString::fromStdString(strings.GetItem(i).GetValue().GetAsString());
  // Values A and B become two lines with no line break at the end. An exception without data
  // empties the memo, so nothing from an earlier run stays.
  MemoExceptionData->setPlainText(lines.join('\n'));
  return ShowModal();
}
