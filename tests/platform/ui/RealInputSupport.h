#pragma once
// Real input for widget tests: mouse clicks and typed keys through QTest on the widget a user
// sees, and an answerer that clicks a button of the next message box that a real modal loop
// shows. Programs that include it link Qt6::Test.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace real_input {

// Waits, running the event loop, until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(5);
  }
  return true;
}

inline QMessageBox* VisibleMessageBox() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) return box;
  return nullptr;
}

// Clicks, one by one, the button captioned with each answer on the message boxes as they come
// up, and records their texts.
class TMessageBoxAnswerer : public QObject {
public:
  explicit TMessageBoxAnswerer(std::vector<QString> answers) : FAnswers(std::move(answers)) {
    FTimer.setInterval(10);
    connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
    if (!FAnswers.empty()) FTimer.start();
  }
  const std::vector<std::string>& Texts() const { return FTexts; }
  bool Done() const { return FAnswers.empty(); }

private:
  void Poll() {
    QMessageBox* box = VisibleMessageBox();
    if (!box || box == FLast || FAnswers.empty()) return;
    for (QAbstractButton* button : box->buttons()) {
      if (button->text().remove('&') != FAnswers.front()) continue;
      FLast = box;
      FTexts.push_back(box->text().toStdString());
      FAnswers.erase(FAnswers.begin());
      if (FAnswers.empty()) FTimer.stop();
      QTest::mouseClick(button, Qt::LeftButton);
      return;
    }
  }

  std::vector<QString> FAnswers;
  std::vector<std::string> FTexts;
  QPointer<QMessageBox> FLast;
  QTimer FTimer;
};

}  // namespace real_input
