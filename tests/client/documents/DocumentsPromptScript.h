/*
 * Expectations are used strictly in the order they were queued, and a prompt must agree with the
 * front one in kind as well as text to get its answer. Each prompt is recorded in Calls, expected
 * or not. Expectations left over at the end are not reported by the destructor, so a test has to
 * check Done() itself.
 */
#pragma once
// A documents prompt that answers from a queue: each expectation's text must be contained in
// the question; anything else is a test failure answered with Cancel. In place while it lives.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "client/documents/UnitDocumentsPrompt.h"

class TScriptedDocumentsPrompt : public IDocumentsPrompt {
public:
  struct TCall {
    std::string Text;
  };
  // Installs a pointer to this object, and the destructor sets null instead of an earlier prompt,
  // so use one at a time.
  TScriptedDocumentsPrompt() { SetDocumentsPrompt(this); }
  ~TScriptedDocumentsPrompt() override { SetDocumentsPrompt(nullptr); }

  TScriptedDocumentsPrompt& ExpectMessageDlg(std::string text, TModalResult answer) {
    FExpected.push_back({false, std::move(text), answer, false, {}});
    return *this;
  }
  TScriptedDocumentsPrompt& ExpectInputQuery(std::string prompt, bool ok, std::string value = {}) {
    FExpected.push_back({true, std::move(prompt), mrNone, ok, std::move(value)});
    return *this;
  }
  bool Done() const { return FExpected.empty(); }

  TModalResult MessageDlg(const std::string& text, TMsgDlgType, TMsgDlgButtons) override {
    Calls.push_back({text});
    if (!Matches(false, text)) return mrCancel;
    const TModalResult answer = FExpected.front().Answer;
    FExpected.pop_front();
    return answer;
  }
  bool InputQuery(const std::string&, const std::string& prompt, std::string& value) override {
    Calls.push_back({prompt});
    if (!Matches(true, prompt)) return false;
    const TExpectation e = FExpected.front();
    FExpected.pop_front();
    // On a cancelled query the caller's value stays as it was.
    if (e.Ok) value = e.Value;
    return e.Ok;
  }

  std::vector<TCall> Calls;

private:
  struct TExpectation {
    bool Input;
    std::string Text;
    TModalResult Answer;
    bool Ok;
    std::string Value;
  };
  bool Matches(bool input, const std::string& text) {
    // A mismatch leaves the front expectation queued, so a stray prompt does not use up an answer
    // meant for a later one.
    if (FExpected.empty() || FExpected.front().Input != input || text.find(FExpected.front().Text) == std::string::npos) {
      ADD_FAILURE() << "unexpected prompt: " << text;
      return false;
    }
    return true;
  }
  std::deque<TExpectation> FExpected;
};
