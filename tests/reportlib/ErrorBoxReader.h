#pragma once
// For tests that run the report library: the offscreen application it needs for its busy cursor
// and error boxes, and a reader that records and closes every error box it shows.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

namespace report_test {

inline QApplication& OffscreenApplication() {
  static int argc = 1;
  static char name[] = "test_reports";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *application;
}

// Reads every error box that opens while it lives and closes it with its OK button.
class TErrorBoxReader {
public:
  TErrorBoxReader() {
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      Texts.push_back(box->text().toStdString());
      Names.push_back(box->objectName().toStdString());
      Critical = Critical && box->icon() == QMessageBox::Critical;
      OnlyOK = OnlyOK && box->buttons().size() == 1 && box->button(QMessageBox::Ok) != nullptr;
      if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
    });
    FTimer.start(5);
  }
  std::vector<std::string> Texts;
  std::vector<std::string> Names;
  bool Critical = true;
  bool OnlyOK = true;

private:
  QTimer FTimer;
};

}  // namespace report_test
