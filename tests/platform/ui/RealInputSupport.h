#pragma once
// Real input for widget tests: mouse clicks and typed keys through QTest on the widget a user
// sees, and an answerer that clicks a button of the next message box that a real modal loop
// shows. Programs that include it link Qt6::Test.

#include <QAbstractButton>
#include <QAbstractItemView>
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

// A click in the middle of the view's cell.
inline void ClickCell(QAbstractItemView* view, const QModelIndex& index) {
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
}

// The list of the drop-down that is open now, or nullptr.
inline QAbstractItemView* OpenDropDownList() {
  QWidget* popup = QApplication::activePopupWidget();
  if (!popup || !popup->isVisible()) return nullptr;
  return popup->findChild<QAbstractItemView*>();
}

// The lines of the open drop-down.
inline std::vector<std::string> OpenDropDownLines() {
  std::vector<std::string> lines;
  if (QAbstractItemView* list = OpenDropDownList())
    for (int row = 0; row < list->model()->rowCount(); ++row)
      lines.push_back(list->model()->index(row, 0).data().toString().toStdString());
  return lines;
}

// Keys as a user's reach the program: to the focused control of the open popup, else to the
// focused widget.
inline void TypeKeys(const QString& text) { QTest::keyClicks(static_cast<QWidget*>(nullptr), text); }
inline void PressKey(Qt::Key key) { QTest::keyClick(static_cast<QWidget*>(nullptr), key); }

// Clicks the line of the open drop-down; false when none is open or it has no such line.
inline bool ChooseInOpenDropDown(const QString& line) {
  QAbstractItemView* list = OpenDropDownList();
  if (!list) return false;
  for (int row = 0; row < list->model()->rowCount(); ++row) {
    const QModelIndex index = list->model()->index(row, 0);
    if (index.data().toString() != line) continue;
    ClickCell(list, index);
    return true;
  }
  return false;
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
