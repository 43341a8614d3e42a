// Every link the installed style sheets write, read as the windows read it: the link executor's
// calls (name and "|"-separated parameters) and the action form's links (name and data). The
// sheets are read as written: attribute value templates, the variables and template parameters
// they name (string literals and concat() evaluated, any other expression standing for a value
// that is one word), and the named templates that write a link from their parameters.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/shell/UnitWebBrowserLinkExecutor.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"
#include "tests/client/core/CoreTestSupport.h"
#include "tests/TestPaths.h"

namespace {

namespace fs = std::filesystem;

// What a value from the data stands for when it is not written in the sheet.
constexpr const char* SomeValue = "1";

// The sheet's variables and parameters by name (their value as far as the sheet writes it).
using TVariables = std::map<std::string, std::string>;

// A select expression as text, when the sheet writes it: a string literal, a variable, or
// concat() of them; everything else is one value.
std::string EvaluateSelect(const std::string& select, const TVariables& variables = {}) {
  std::string s = Trim(select);
  if (s.size() > 1 && s[0] == '$') {
    auto found = variables.find(s.substr(1));
    if (found != variables.end()) return found->second;
  }
  const auto literal = [](const std::string& part, std::string& out) {
    if (part.size() >= 2 && (part.front() == '\'' || part.front() == '"') && part.back() == part.front()) {
      out = part.substr(1, part.size() - 2);
      return true;
    }
    return false;
  };
  std::string value;
  if (literal(s, value)) return value;
  if (s.rfind("concat(", 0) == 0 && s.back() == ')') {
    std::string inner = s.substr(7, s.size() - 8);
    std::string result, part;
    int depth = 0;
    char quote = 0;
    const auto flush = [&] {
      std::string piece;
      result += literal(Trim(part), piece) ? piece : EvaluateSelect(part, variables);
      part.clear();
    };
    for (char c : inner) {
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '(' || c == '[') {
        ++depth;
      } else if (c == ')' || c == ']') {
        --depth;
      } else if (c == ',' && depth == 0) {
        flush();
        continue;
      }
      part += c;
    }
    flush();
    return result;
  }
  return SomeValue;
}

std::string EvaluateAvt(const std::string& text, const TVariables& variables) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "{{") == 0 || text.compare(i, 2, "}}") == 0) {
      out += text[i];
      ++i;
      continue;
    }
    if (text[i] != '{') {
      out += text[i];
      continue;
    }
    const size_t end = text.find('}', i);
    const std::string expression = Trim(text.substr(i + 1, end - i - 1));
    i = end;
    out += EvaluateSelect(expression, variables);
  }
  return out;
}

// The arguments of each call name(...) in a script: string literals as written, any other
// expression one value.
std::vector<std::vector<std::string>> ScriptCalls(const std::string& script, const std::string& name) {
  std::vector<std::vector<std::string>> calls;
  const std::regex call("(^|[^A-Za-z0-9_.])" + name + "\\s*\\(");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), call); it != std::sregex_iterator(); ++it) {
    size_t pos = size_t(it->position(0) + it->length(0));
    std::vector<std::string> arguments;
    while (pos < script.size()) {
      while (pos < script.size() && script[pos] == ' ') ++pos;
      if (pos >= script.size() || script[pos] == ')') break;
      const char quote = script[pos];
      std::string argument;
      if (quote == '\'' || quote == '"') {
        for (++pos; pos < script.size() && script[pos] != quote; ++pos) {
          if (script[pos] == '\\' && pos + 1 < script.size()) ++pos;
          argument += script[pos];
        }
        ++pos;
      } else {
        int depth = 0;
        char inner = 0;
        for (; pos < script.size(); ++pos) {
          const char c = script[pos];
          if (inner) {
            if (c == inner) inner = 0;
          } else if (c == '\'' || c == '"') {
            inner = c;
          } else if (c == '(') {
            ++depth;
          } else if ((c == ',' || c == ')') && depth == 0) {
            break;
          } else if (c == ')') {
            --depth;
          }
        }
        argument = SomeValue;
      }
      arguments.push_back(argument);
      while (pos < script.size() && script[pos] == ' ') ++pos;
      if (pos < script.size() && script[pos] == ',') ++pos;
    }
    calls.push_back(arguments);
  }
  return calls;
}

// The text an xsl:attribute writes: its literal text, and its values as far as the sheet
// writes them.
std::string AttributeText(const TXMLNode& attribute, const TVariables& variables) {
  std::string out;
  for (TXMLNode child = attribute.FirstChild(); child; child = child.NextSibling()) {
    if (child.NodeType() != NODE_ELEMENT)
      out += child.Text();
    else if (child.BaseName() == "text")
      out += child.Text();
    else if (child.BaseName() == "value-of")
      out += EvaluateSelect(child.GetAttribute("select"), variables);
    else
      out += SomeValue;
  }
  return out;
}

// Data of an action-form link: empty, a whole number, or name=value pairs joined by "&".
std::string CheckActionFormData(const std::string& data) {
  if (data.empty()) return {};
  int number = 0;
  if (TryStrToInt(data, number)) return {};
  TStringList pairs;
  TWebBrowserLinkExecutor::DecodeParameters(data, pairs);
  for (int i = 0; i < pairs.Count(); ++i) {
    const size_t equals = pairs[i].find('=');
    if (equals == std::string::npos || Trim(pairs[i].substr(0, equals)).empty())
      return "\"" + pairs[i] + "\" is no name=value pair";
  }
  return {};
}

struct TLink {
  std::string Sheet;
  std::string Kind;  // "executor" or "action form"
  std::string Name;
  std::string Parameters;
};

class TSheetScanner {
public:
  explicit TSheetScanner(const fs::path& root) : FRoot(root) {
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file() && entry.path().extension() == ".xsl") FSheets.push_back(entry.path());
    std::sort(FSheets.begin(), FSheets.end());
  }

  std::vector<TLink> Scan() {
    std::vector<TLink> links;
    for (const fs::path& sheet : FSheets) ScanSheet(sheet, links);
    return links;
  }
  const std::vector<fs::path>& Sheets() const { return FSheets; }

private:
  // The functions of the sheet's scripts (and those of the sheets it includes) that write the
  // executor's inputs, and those that fill the action form.
  void Functions(const fs::path& sheet, std::set<std::string>& executor, std::set<std::string>& actionForm,
                 std::set<fs::path>& seen) {
    if (!seen.insert(fs::weakly_canonical(sheet)).second || !fs::exists(sheet)) return;
    const std::string text = ReadFile(sheet);
    const std::regex function("function\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\(([^)]*)\\)\\s*\\{([^}]*)\\}");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), function); it != std::sregex_iterator(); ++it) {
      const std::string body = (*it)[3];
      if (body.find(LinkExecutorActionNameField) != std::string::npos) executor.insert((*it)[1]);
      if (body.find("ActionName") != std::string::npos && body.find("submit()") != std::string::npos &&
          body.find(LinkExecutorActionNameField) == std::string::npos && (*it)[2].str().find(',') != std::string::npos)
        actionForm.insert((*it)[1]);
    }
    const std::regex include("<xsl:(include|import)\\s+href=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it)
      Functions(sheet.parent_path() / (*it)[2].str(), executor, actionForm, seen);
  }

  void ScanSheet(const fs::path& sheet, std::vector<TLink>& links) {
    std::set<std::string> executor, actionForm;
    std::set<fs::path> seen;
    Functions(sheet, executor, actionForm, seen);
    TXMLDocument doc = TXMLDocument::Create();
    doc.Load(sheet.string());
    const std::string name = fs::relative(sheet, FRoot).string();

    TVariables variables;
    for (const TXMLNode& v : doc.SelectNodes("//*[local-name()='variable' or local-name()='param']")) {
      std::string value = v.HasAttribute("select") ? EvaluateSelect(v.GetAttribute("select"), variables) : v.Text();
      // A parameter the caller fills stands for a value.
      if (value.empty() && v.BaseName() == "param") value = SomeValue;
      variables[v.GetAttribute("name")] = value;
    }

    const auto add = [&](const std::string& kind, const std::string& action, const std::string& parameters) {
      links.push_back({name, kind, action, parameters});
    };
    // Calls in attributes and in xsl:attribute (its literal text).
    std::vector<std::string> scripts;
    for (const TXMLNode& a : doc.SelectNodes("//@*")) scripts.push_back(EvaluateAvt(a.NodeValue(), variables));
    for (const TXMLNode& a : doc.SelectNodes("//*[local-name()='attribute']")) scripts.push_back(AttributeText(a, variables));
    for (const std::string& script : scripts) {
      for (const std::string& f : executor)
        for (const auto& call : ScriptCalls(script, f))
          add("executor", call.empty() ? "?" : call[0], call.size() > 1 ? call[1] : std::string());
      for (const std::string& f : actionForm)
        for (const auto& call : ScriptCalls(script, f))
          add("action form", call.empty() ? "?" : call[0], call.size() > 1 ? call[1] : std::string());
    }
    // Links that carry their call-back in data attributes; those a named template writes from its
    // parameters are read at each call below.
    for (const TXMLNode& e : doc.SelectNodes("//*[@data-action]"))
      if (!IsTemplateLink(e))
        add("action form", EvaluateAvt(e.GetAttribute("data-action"), variables),
          EvaluateAvt(e.GetAttribute("data-data"), variables));
    // Named templates that write such a link from two of their parameters: each call gives them.
    ScanLinkTemplates(doc, name, variables, seen, links);
  }

  static bool IsTemplateLink(const TXMLNode& link) {
    const std::string action = link.GetAttribute("data-action");
    return action.rfind("{$", 0) == 0 && link.SelectSingleNode("ancestor::*[local-name()='template' and @name]");
  }

  // The templates come from the sheet and the sheets it includes.
  void ScanLinkTemplates(const TXMLDocument& doc, const std::string& sheet, const TVariables& variables,
                         const std::set<fs::path>& sources, std::vector<TLink>& links) {
    for (const fs::path& other : sources) {
      if (!fs::exists(other)) continue;
      TXMLDocument source = TXMLDocument::Create();
      source.Load(other.string());
      for (const TXMLNode& link : source.SelectNodes("//*[local-name()='template' and @name]//*[@data-action]")) {
        const std::string action = link.GetAttribute("data-action");
        const std::string data = link.GetAttribute("data-data");
        if (!IsTemplateLink(link) || data.size() < 3 || data[1] != '$') continue;
        const std::string actionParam = action.substr(2, action.size() - 3);
        const std::string dataParam = data.substr(2, data.size() - 3);
        TXMLNode owner = link;
        while (owner && owner.BaseName() != "template") owner = owner.ParentNode();
        const std::string templateName = owner.GetAttribute("name");
        for (const TXMLNode& call : doc.SelectNodes("//*[local-name()='call-template' and @name='" + templateName + "']")) {
          std::string actionValue, dataValue;
          for (const TXMLNode& p : call.SelectNodes("*[local-name()='with-param']")) {
            const std::string value = p.HasAttribute("select") ? EvaluateSelect(p.GetAttribute("select"), variables) : p.Text();
            if (p.GetAttribute("name") == actionParam) actionValue = value;
            if (p.GetAttribute("name") == dataParam) dataValue = value;
          }
          links.push_back({sheet, "action form", actionValue, dataValue});
        }
      }
    }
  }

  fs::path FRoot;
  std::vector<fs::path> FSheets;
};

std::string Fault(const TLink& link) {
  if (link.Name.empty()) return "the link names no action";
  if (link.Kind == "executor") return TWebBrowserLinkExecutor::CheckRequest(link.Name, link.Parameters);
  return CheckActionFormData(link.Parameters);
}

// The reading rules themselves, on texts as pages write them.
TEST(PageLinkStyleSheets, TheCheckFindsWhatTheExecutorCannotRead) {
  struct TCase {
    const char* Names;
    const char* Parameters;
    bool Readable;
  };
  const TCase cases[] = {
      {"ActionWebBrowserEvaluateSession", "scorecardid=8001&scorecardsessionid=8101", true},
      {"ActionWebBrowserEvaluateSession", "scorecardid=8001|scorecardsessionid=8101", false},
      {"ActionWebBrowserGetDocument", "contractdocumentid=1&amp;viewonly=1", true},
      {"ActionOpen|ActionClose", "id=1|id=2", true},
      {"ActionOpen|ActionClose", "id=1|", true},
      {"ActionOpen", "", true},
      {"ActionOpen", "8001", false},
      {"ActionOpen", "=8001", false},
      {"", "id=1", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Names) + " / " + c.Parameters);
    EXPECT_EQ(TWebBrowserLinkExecutor::CheckRequest(c.Names, c.Parameters).empty(), c.Readable);
  }
  EXPECT_EQ(EvaluateSelect("concat('scorecardid=', $s/@scorecardid, '|scorecardsessionid=', $s/@id)"),
            "scorecardid=1|scorecardsessionid=1");
  EXPECT_EQ(EvaluateAvt("level={number(@level)}&x={$v}", {{"v", "a|b"}}), "level=1&x=a|b");
  EXPECT_EQ(ScriptCalls("return runAction('ActionGo', 'id=1&b=2');", "runAction"),
            (std::vector<std::vector<std::string>>{{"ActionGo", "id=1&b=2"}}));
}

TEST(PageLinkStyleSheets, EveryLinkOfTheInstalledSheetsIsReadable) {
  TSheetScanner scanner(fs::path(test_paths::SourceDir()) / "xslroot");
  ASSERT_FALSE(scanner.Sheets().empty());
  const std::vector<TLink> links = scanner.Scan();
  std::map<std::string, int> perSheet;
  for (const TLink& link : links) {
    ++perSheet[link.Sheet];
    const std::string fault = Fault(link);
    EXPECT_TRUE(fault.empty()) << link.Sheet << ": " << link.Kind << " link " << link.Name << " with \""
                               << link.Parameters << "\": " << fault;
  }
  // The scan reaches each way of writing a link (else it would pass by finding nothing).
  EXPECT_GE(perSheet["en/scorecard/ScorecardSession.xsl"], 4) << "the session's commands";
  EXPECT_GE(perSheet["en/contracts/qvcontractattachments.xsl"], 2) << "calls with entities";
  EXPECT_GE(perSheet["en/workflow/activity.xsl"], 3) << "links through the workflow's link template";
  EXPECT_GE(perSheet["en/optimization/constraints.xsl"], 1) << "action-form calls";
}

}  // namespace
