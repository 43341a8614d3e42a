/*
 * Runs the launcher's window and orders the update around it. The constructor starts a worker that
 * waits for the client; its finished signal brings control back to the main thread, where
 * UpdateThreadFinished runs the update. TUpdrift then calls back through ShowError,
 * ProcessMessages and CloseView. FBusy and FClosed decide whether the window may close and whether
 * the update still starts.
 */
#include "updater/UnitFormUpdrift.h"

#include <cmath>
#include <exception>
#include <numbers>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int CClientWidth = 319;
constexpr int CClientHeight = 85;
constexpr int CAnimateHeight = 60;
constexpr int CClipWidth = 272;

void PaintFolder(QPainter& painter, int left, int top) {
  painter.setPen(QColor(128, 96, 0));
  painter.setBrush(QColor(236, 200, 80));
  painter.drawRect(left, top, 16, 5);
  painter.setBrush(QColor(250, 220, 110));
  painter.drawRect(left, top + 4, 44, 28);
}

}  // namespace

TAnimateFileCopy::TAnimateFileCopy(QWidget* parent) : QWidget(parent), FTimer(new QTimer(this)) {
  setObjectName("AnimateCopy");
  FTimer->setInterval(FrameInterval);
  connect(FTimer, &QTimer::timeout, this, [this] { NextFrame(); });
  FTimer->start();
}

bool TAnimateFileCopy::Active() const { return FTimer->isActive(); }

void TAnimateFileCopy::NextFrame() {
  FFrame = FFrame >= StopFrame ? StartFrame : FFrame + 1;
  update();
}

void TAnimateFileCopy::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int left = (width() - CClipWidth) / 2;
  PaintFolder(painter, left + 16, 18);
  PaintFolder(painter, left + CClipWidth - 60, 18);

  // t runs from 0 at frame 1 to 1 at frame 31, and x from the middle of the left folder (16 + 22 =
  // 38) to that of the right one (272 - 60 + 22 = 234). Frame 16 gives t = 0.5, x = left + 136 and
  // y = 30 - 19 = 11, the top of the arc.
  const double t = static_cast<double>(FFrame - StartFrame) / (StopFrame - StartFrame);
  const double x = left + 38 + t * (CClipWidth - 76);
  const double y = 30 - std::sin(std::numbers::pi * t) * 19;
  painter.setPen(QColor(64, 64, 64));
  painter.setBrush(Qt::white);
  painter.drawRect(QRectF(x - 7, y - 9, 14, 18));
  painter.setPen(QColor(0, 0, 160));
  for (int line = 0; line < 3; ++line) {
    painter.drawLine(QPointF(x - 4, y - 4 + line * 4), QPointF(x + 4, y - 4 + line * 4));
  }
}

TUpdateThread::TUpdateThread(std::function<void()> body, QObject* parent)
    : QThread(parent), FBody(std::move(body)) {}

void TUpdateThread::run() {
  try {
    FBody();
  } catch (const std::exception&) {
    // Nothing may escape a thread; the update goes on as after a finished wait.
  }
}

TFormUpdrift::TFormUpdrift(std::vector<std::string> arguments, IUpdriftPrompt* prompt)
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FUpdrift(std::make_unique<TUpdrift>(std::move(arguments), *this)),
      FPrompt(prompt) {
  setObjectName("FormUpdrift");
  setWindowTitle("Updating...");
  setFixedSize(CClientWidth, CClientHeight);

  AnimateCopy = new TAnimateFileCopy(this);
  AnimateCopy->setGeometry(0, 0, CClientWidth, CAnimateHeight);

  LabelWait = new QLabel("Updating the Application:  Please Wait...", this);
  LabelWait->setObjectName("LabelWait");
  LabelWait->setGeometry(12, CAnimateHeight + 4, CClientWidth - 24, 17);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(CClientWidth / 2, CClientHeight / 2));
  }

  // The interruption flag is tested between the sleeps of the wait, so a closing window stops the
  // worker after about one poll interval.
  FUpdateThread = new TUpdateThread(
      [this] { FUpdrift->WaitForClient([] { return QThread::currentThread()->isInterruptionRequested(); }); },
      this);
  connect(FUpdateThread, &QThread::finished, FUpdateThread, &QObject::deleteLater);
  // Queued to this window's thread: the update runs on the main thread.
  connect(FUpdateThread, &QThread::finished, this, [this] { UpdateThreadFinished(); }, Qt::QueuedConnection);
  FUpdateThread->start();
}

TFormUpdrift::~TFormUpdrift() {
  // Null once the worker has been deleted. Otherwise it must end before FUpdrift, which its body
  // uses, is destroyed.
  if (FUpdateThread) {
    FUpdateThread->requestInterruption();
    FUpdateThread->wait();
  }
}

void TFormUpdrift::UpdateThreadFinished() {
  // The user closed the window during the wait: the program ends without updating.
  if (FClosed) return;
  // Update processes events while the installer runs, so a close request can arrive in the middle
  // of it; FBusy makes closeEvent refuse it.
  FBusy = true;
  FUpdrift->UpdateThreadTerminate();
  FBusy = false;
}

void TFormUpdrift::ShowError(const std::string& message) {
  // An error leaves Update before it reaches CloseView, so the window stays open and the user must
  // be able to close it.
  FBusy = false;
  if (FPrompt != nullptr) {
    FPrompt->ShowError(message);
  } else {
    QMessageBox::critical(this, QCoreApplication::applicationName(), QString::fromStdString(message));
  }
}

void TFormUpdrift::ProcessMessages() { QCoreApplication::processEvents(); }

void TFormUpdrift::CloseView() {
  // Must come before close(), whose closeEvent would otherwise ignore the request.
  FBusy = false;
  close();
}

void TFormUpdrift::closeEvent(QCloseEvent* event) {
  // While the installer runs the window stays, as it would if it could not answer at all.
  if (FBusy) {
    event->ignore();
    return;
  }
  event->accept();
  // Makes UpdateThreadFinished return without updating when the finished signal arrives after the
  // close.
  FClosed = true;
  if (FUpdateThread) FUpdateThread->requestInterruption();
  if (OnClosed) OnClosed();
}
