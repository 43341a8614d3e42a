/*
 * Builds small frameless notices and stacks them upwards from the lower right corner of the
 * primary screen. The constructor lays out the labels and wires the close button and the timer to
 * close(); ShowAlert then fills in the texts, finds a free place, shows the window and starts the
 * timer. Open notices find each other only through the object name "AlertWindow", so the name set
 * in the constructor and the one compared in ShowAlert must stay the same.
 */
#include "platform/ui/UnitAlertWindow.h"

#include <algorithm>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TAlertWindow::TAlertWindow(QWidget* parent) : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("AlertWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFrameShape(QFrame::Box);
  setStyleSheet("TAlertWindow { background: #fffbe6; border: 1px solid #b9a65a; }");
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  LabelCaption = new QLabel(this);
  LabelCaption->setObjectName("LabelCaption");
  QFont bold = LabelCaption->font();
  bold.setBold(true);
  LabelCaption->setFont(bold);
  auto* close = new QPushButton("x", this);
  close->setObjectName("ButtonClose");
  close->setFlat(true);
  close->setFixedSize(20, 20);
  top->addWidget(LabelCaption, 1);
  top->addWidget(close);
  layout->addLayout(top);
  LabelText = new QLabel(this);
  LabelText->setObjectName("LabelText");
  LabelText->setWordWrap(true);
  layout->addWidget(LabelText, 1);
  LabelOptions = new QLabel(this);
  LabelOptions->setObjectName("LabelOptions");
  LabelOptions->hide();
  layout->addWidget(LabelOptions);
  CloseTimer = new QTimer(this);
  CloseTimer->setSingleShot(true);
  connect(CloseTimer, &QTimer::timeout, this, &QWidget::close);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // The handler is looked up at click time, so it may be set after construction. The click does
  // not close the notice.
  connect(LabelOptions, &QLabel::linkActivated, this, [this] {
    if (OnOptionsClick) OnOptionsClick();
  });
  setFixedWidth(320);
}

TAlertWindow* TAlertWindowHelper::ShowAlert(const std::string& text, const std::string& caption,
                                            std::function<void()> optionsClick, const std::string& optionsText,
                                            int closeDelay) {
  auto* window = new TAlertWindow();
  window->LabelCaption->setText(QString::fromStdString(caption.empty() ? std::string(SAlertDefaultCaption) : caption));
  window->LabelText->setText(QString::fromStdString(text));
  // Without a handler the options label stays hidden, as the constructor left it, and optionsText
  // is ignored.
  if (optionsClick) {
    window->OnOptionsClick = std::move(optionsClick);
    const QString link = QString::fromStdString(optionsText.empty() ? std::string("Options") : optionsText).toHtmlEscaped();
    window->LabelOptions->setText("<a href=\"options\">" + link + "</a>");
    window->LabelOptions->show();
  }
  // The size must be final before the position is worked out, because the window is placed by its
  // lower right corner.
  window->adjustSize();
  // The lower right corner of the screen's free area, above the others still shown.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    int bottom = area.bottom() - 8;
    // Takes the topmost visible notice. With a free area ending at 1039, bottom starts at 1031; a
    // first notice 100 high gets y 931, so the next one ends at 923.
    for (QWidget* other : QApplication::topLevelWidgets())
      if (other != window && other->isVisible() && other->objectName() == "AlertWindow") bottom = std::min(bottom, other->y() - 8);
    window->move(area.right() - window->width() - 8, bottom - window->height());
  }
  window->show();
  // Zero or a negative delay leaves the timer idle.
  if (closeDelay > 0) window->CloseTimer->start(closeDelay);
  return window;
}
