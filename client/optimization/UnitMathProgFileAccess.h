#pragma once
// The check that a MathProg model touches no file, by the model's tokens: `table` statements,
// and `printf` or `display` redirected with ">" or ">>" anywhere but one allowed output file.
// Header-only so that the stand-in service's solver refuses exactly what the client refuses
// without linking the optimisation library.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace mathprog_tokens {

struct TToken {
  enum TKind { tkWord, tkString, tkSymbol } Kind;
  std::string Text;  // a string without its quotes, doubled quotes made single
  int Line;
};

inline std::vector<TToken> Tokenize(const std::string& model) {
  std::vector<TToken> tokens;
  int line = 1;
  size_t i = 0;
  const size_t n = model.size();
  while (i < n) {
    const char c = model[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      while (i < n && model[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && model[i + 1] == '*') {
      i += 2;
      while (i < n && !(model[i] == '*' && i + 1 < n && model[i + 1] == '/')) {
        if (model[i] == '\n') ++line;
        ++i;
      }
      i = std::min(n, i + 2);
    } else if (c == '\'' || c == '"') {
      const int start = line;
      std::string text;
      ++i;
      while (i < n) {
        if (model[i] == c) {
          if (i + 1 < n && model[i + 1] == c) {
            text += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (model[i] == '\n') ++line;
        text += model[i++];
      }
      tokens.push_back({TToken::tkString, std::move(text), start});
    } else if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      const size_t start = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(model[i])) || model[i] == '_' || model[i] == '.')) ++i;
      tokens.push_back({TToken::tkWord, model.substr(start, i - start), line});
    } else if (c == '>' && i + 1 < n && (model[i + 1] == '>' || model[i + 1] == '=')) {
      tokens.push_back({TToken::tkSymbol, model.substr(i, 2), line});
      i += 2;
    } else {
      tokens.push_back({TToken::tkSymbol, std::string(1, c), line});
      ++i;
    }
  }
  return tokens;
}

}  // namespace mathprog_tokens

// Empty when the model touches no file; else "line N: ... is not allowed in a model" of the
// first statement that does.
inline std::string MathProgFileAccessFault(const std::string& model, const std::string& allowedOutputFile) {
  using mathprog_tokens::TToken;
  const std::vector<TToken> tokens = mathprog_tokens::Tokenize(model);
  const auto refused = [](const TToken& token, const std::string& what) {
    return "line " + std::to_string(token.Line) + ": " + what + " is not allowed in a model";
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    const TToken& token = tokens[i];
    if (token.Kind != TToken::tkWord) continue;
    if (token.Text == "table") return refused(token, "a table statement");
    if (token.Text != "printf" && token.Text != "display") continue;
    // The statement runs to its ";"; a ">" or ">>" outside brackets redirects its output.
    int depth = 0;
    size_t j = i + 1;
    for (; j < tokens.size(); ++j) {
      const TToken& t = tokens[j];
      if (t.Kind != TToken::tkSymbol) continue;
      if (t.Text == "(" || t.Text == "[" || t.Text == "{") ++depth;
      else if (t.Text == ")" || t.Text == "]" || t.Text == "}") --depth;
      else if (depth <= 0 && t.Text == ";") break;
      else if (depth <= 0 && (t.Text == ">" || t.Text == ">>")) {
        const bool own = j + 2 < tokens.size() && tokens[j + 1].Kind == TToken::tkString &&
                         !allowedOutputFile.empty() && tokens[j + 1].Text == allowedOutputFile &&
                         tokens[j + 2].Kind == TToken::tkSymbol && tokens[j + 2].Text == ";";
        if (!own) return refused(token, "writing " + token.Text + " output to a file");
      }
    }
    i = j;
  }
  return {};
}
