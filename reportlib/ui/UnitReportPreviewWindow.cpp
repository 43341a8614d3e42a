/*
 * Shows a report's HTML in a dialog and sends the same document to a printer or a PDF file. The
 * constructor fills the text browser once, and Print and SaveAsPdf both take their content from
 * its document, so the output follows what is on the screen.
 */
#include "reportlib/ui/UnitReportPreviewWindow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "reportlib/ui/UnitTabularyErrorBox.h"

TFormReportPreview::TFormReportPreview(const std::string& html, const std::vector<std::string>& notDrawn,
                                       QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("Preview"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  resize(820, 700);
  auto* layout = new QVBoxLayout(this);
  FPage = new QTextBrowser(this);
  FPage->setHtml(QString::fromStdString(html));
  layout->addWidget(FPage, 1);
  // Added only when something was left out, so a full preview has no empty label.
  if (!notDrawn.empty()) {
    QStringList names;
    for (const std::string& name : notDrawn) names << QString::fromStdString(name);
    auto* note = new QLabel(QStringLiteral("Not shown in this preview: %1").arg(names.join(QStringLiteral(", "))), this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }
  auto* buttons = new QHBoxLayout;
  auto* print = new QPushButton(QStringLiteral("&Print..."), this);
  auto* pdf = new QPushButton(QStringLiteral("Save as P&DF..."), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  buttons->addWidget(print);
  buttons->addWidget(pdf);
  buttons->addStretch(1);
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(print, &QPushButton::clicked, this, &TFormReportPreview::Print);
  connect(pdf, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"), QString(),
                                                      QStringLiteral("PDF Files (*.pdf)"));
    // An empty name means that the file dialog was cancelled, which is not an error.
    if (!file.isEmpty() && !SaveAsPdf(file)) ShowTabularyError("The file \"" + file.toStdString() + "\" cannot be written.");
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormReportPreview::Print() {
  QPrinter printer;
  QPrintDialog dialog(&printer, this);
  // The dialog puts the chosen printer and options into printer, so printing has to wait for it.
  if (dialog.exec() == QDialog::Accepted) FPage->document()->print(&printer);
}

bool TFormReportPreview::SaveAsPdf(const QString& fileName) {
  QPdfWriter writer(fileName);
  if (!writer.setPageSize(QPageSize(QPageSize::A4))) return false;
  FPage->document()->print(&writer);
  // print returns no result, so success is read from the file: a missing or empty one has size 0
  // and gives false.
  return QFileInfo(fileName).size() > 0;
}

void ShowReportPreview(const std::string& html, const std::vector<std::string>& notDrawn) {
  TFormReportPreview preview(html, notDrawn);
  // Blocks until the window is closed; the result is not needed, as nothing is edited here.
  preview.exec();
}
