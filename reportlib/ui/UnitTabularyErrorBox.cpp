/*
 * Shows an error to the user in a message box, or writes it to standard error where no box can be
 * shown.
 */
#include "reportlib/ui/UnitTabularyErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>

void ShowTabularyError(const std::string& message) noexcept {
  try {
    // An application object without widget support fails this cast and gives null, as a
    // QMessageBox needs a QApplication.
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application != nullptr && QThread::currentThread() == application->thread()) {
      QMessageBox box(QMessageBox::Critical, QStringLiteral("Tabulary"),
                      QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())),
                      QMessageBox::Ok);
      box.setObjectName(QStringLiteral("TabularyErrorBox"));
      box.exec();
      return;
    }
  } catch (...) {
    // Fall back to standard error below.
  }
  std::fprintf(stderr, "Tabulary: %s\n", message.c_str());
}
