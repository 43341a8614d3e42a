#pragma once
// What the widget tests share: a scripted prompt that fails the test on a prompt nobody
// expected, a beep counter, and key and focus events sent straight to a widget.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <string>

#include "platform/ui/UnitQuarnelApplication.h"
#include "platform/ui/UnitQuarnelPrompt.h"

class UiTest : public ::testing::Test {
protected:
  UiTest() : FScope(Prompt) {
    Prompt.OnUnexpected = [](const std::string& problem) { ADD_FAILURE() << problem; };
    SetBeepHandler([this] { ++Beeps; });
  }
  ~UiTest() override {
    EXPECT_TRUE(Prompt.Done()) << Prompt.Pending() << " expected prompt(s) never came";
    SetBeepHandler({});
  }

  TScriptedQuarnelPrompt Prompt;
  int Beeps = 0;

private:
  TQuarnelPromptScope FScope;
};

inline void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QCoreApplication::sendEvent(widget, &release);
}

// Types each character as its key would.
inline void TypeText(QWidget* widget, const std::string& text) {
  for (char c : text) {
    const QString character(QChar::fromLatin1(c));
    int key = QChar::fromLatin1(c).toUpper().unicode();
    SendKey(widget, key, Qt::NoModifier, character);
  }
}

inline void SendFocus(QWidget* widget, bool in, Qt::FocusReason reason = Qt::TabFocusReason) {
  QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, reason);
  QCoreApplication::sendEvent(widget, &event);
}

inline std::string Str(const QString& text) { return text.toStdString(); }
