/*
 * Lays out the foot row of a one-page wizard and converts memo text in both directions, so that
 * text with plain LF line ends survives the trip through CR LF unchanged.
 */
#include "client/workflow/ui/UnitWorkflowDialogControls.h"

#include <QBoxLayout>
#include <QHBoxLayout>

#include "client/core/UnitQuarnelAccountServices.h"
#include "platform/ui/UnitControls.h"

void AddFinishButtons(QWidget* dialog, QBoxLayout* layout, int helpContext, TButton*& help, TButton*& back,
                      TButton*& finish, TButton*& cancel) {
  auto* buttons = new QHBoxLayout();
  help = new TButton(dialog, "ButtonHelp", "Help");
  back = new TButton(dialog, "ButtonBack", "< Back");
  back->setEnabled(false);
  finish = new TButton(dialog, "ButtonFinish", "Finish");
  finish->SetDefault(true);
  finish->SetModalResult(mrOk);
  cancel = new TButton(dialog, "ButtonCancel", "Cancel");
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  buttons->addWidget(help);
  buttons->addStretch(1);
  buttons->addWidget(back);
  buttons->addWidget(finish);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // The context is captured by value, since the click comes after this call has returned.
  help->OnClick = [helpContext](TButton*) { ShowFormHelp(helpContext); };
}

std::string MemoTextWithCrLf(const QString& text) {
  std::string crlf;
  // Only LF changes: "a\nb", three bytes, becomes "a\r\nb", four. UTF-8 never uses that byte
  // inside a longer character.
  for (char c : text.toStdString()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

QString MemoTextWithoutCr(const std::string& text) {
  std::string plain;
  for (char c : text)
    if (c != '\r') plain += c;
  return QString::fromStdString(plain);
}
