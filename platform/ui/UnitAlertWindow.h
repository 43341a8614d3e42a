#pragma once
// A short-lived, non-modal notice in the corner of the screen: a caption, a word-wrapped text,
// an optional options link, closed by the user or after its delay. The window frees itself
// when it closes.

#include <functional>
#include <string>

#include <QFrame>

class QLabel;
class QTimer;

inline constexpr const char* SAlertDefaultCaption = "Message";

class TAlertWindow : public QFrame {
  Q_OBJECT

public:
  explicit TAlertWindow(QWidget* parent = nullptr);

  QLabel* LabelCaption;
  QLabel* LabelText;
  QLabel* LabelOptions;
  QTimer* CloseTimer;
  std::function<void()> OnOptionsClick;
};

class TAlertWindowHelper {
public:
  // Shows the notice at once and returns it; an empty caption shows "Message"; the options link
  // is there only with a handler; closeDelay is in milliseconds (0 keeps it until closed).
  static TAlertWindow* ShowAlert(const std::string& text, const std::string& caption = {},
                                 std::function<void()> optionsClick = {}, const std::string& optionsText = {},
                                 int closeDelay = 5000);
};
