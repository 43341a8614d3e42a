#pragma once
// The clause editor page as the headless browser plays it: no script engine runs, so the page's
// answers come from here. SetEditorHTML calls are read back from the scripts the frame ran
// (their literals decoded), so what the frame sends is what the page holds.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

#include "client/contractdocs/ui/UnitFrameTinyMCE.h"
#include "platform/browser/HeadlessBrowser.h"

namespace contractdocs_ui_test {

// The text of the first double-quoted script literal after from.
inline std::string DecodeLiteral(const std::string& script, size_t from = 0) {
  const size_t open = script.find('"', from);
  std::string text;
  for (size_t i = open + 1; i < script.size() && script[i] != '"'; ++i) {
    if (script[i] != '\\') {
      text += script[i];
      continue;
    }
    const char c = script[++i];
    if (c == 'r') text += '\r';
    else if (c == 'n') text += '\n';
    else if (c == 'x') {
      text += static_cast<char>(std::stoi(script.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (c == 'u') {
      const int code = std::stoi(script.substr(i + 1, 4), nullptr, 16);
      text += code == 0x2028 ? "\xE2\x80\xA8" : "\xE2\x80\xA9";
      i += 4;
    } else text += c;
  }
  return text;
}

struct TFakeEditorPage {
  bool Ready = false;
  bool NonEditable = false;
  bool Collapsed = true;
  bool InTable = false;
  std::vector<bool> Matches;
  HeadlessBrowser* Browser = nullptr;

  // The content: the last SetEditorHTML the frame ran.
  std::string Content() const {
    std::string content;
    for (const std::string& script : Browser->Scripts())
      if (script.rfind("SetEditorHTML(", 0) == 0) content = DecodeLiteral(script);
    return content;
  }
  std::vector<std::string> CallsOf(const std::string& name) const {
    std::vector<std::string> calls;
    for (const std::string& script : Browser->Scripts())
      if (script.rfind(name + "(", 0) == 0) calls.push_back(script);
    return calls;
  }

  void Attach(TFrameTinyMCE& frame) {
    Browser = dynamic_cast<HeadlessBrowser*>(frame.WebBrowser);
    Browser->SetScriptEvaluator([this](const std::string& script, const std::string&) -> std::optional<std::string> {
      if (script.find("activeEditor.getContent()") != std::string::npos) {
        if (!Ready) return std::nullopt;
        return Content();
      }
      if (script.find("IsWithinNonEditableContent()") != std::string::npos && script.rfind("(function", 0) != 0)
        return NonEditable ? "true" : "false";
      if (script.rfind("(function (formats)", 0) == 0) {
        if (!Ready) return std::nullopt;
        QJsonArray matches;
        for (bool match : Matches) matches.append(match);
        QJsonObject state{{"ready", true}, {"noneditable", NonEditable}, {"collapsed", Collapsed},
                          {"intable", InTable}, {"checked", QJsonArray{"Bold"}}, {"matches", matches}};
        return QJsonDocument(state).toJson(QJsonDocument::Compact).toStdString();
      }
      if (script.find("window.TinyMCE.activeEditor") != std::string::npos) return Ready ? "true" : "false";
      return std::nullopt;
    });
  }
};

inline TFrameBrowserFactory HeadlessFactory() {
  return [](QWidget*) -> std::unique_ptr<IWebBrowser> { return std::make_unique<HeadlessBrowser>(); };
}

}  // namespace contractdocs_ui_test
