#pragma once
// Models that do or do not touch a file, shared by the tests of the client's check and of the
// stand-in service's solver, which must refuse the same. FILE in a model stands for the path
// the test watches.

#include <string>

namespace mathprog_cases {

struct TFileAccessCase {
  const char* What;
  const char* Statement;
  bool Refused;
};

inline constexpr TFileAccessCase FileAccessCases[] = {
    {"a plain redirection", "printf \"x\" > \"FILE\";", true},
    {"a redirection of a statement after '}'", "for {k in {1}} printf \"x\" > \"FILE\";", true},
    {"a statement after '}' without a blank", "for {k in {1}}printf \"x\" > \"FILE\";", true},
    {"a redirection after ')'", "display (1 + 1) > \"FILE\";", true},
    {"a redirection inside a compound statement", "for {k in {1}} { display k > \"FILE\"; }", true},
    {"an appending redirection", "printf \"x\" >> \"FILE\";", true},
    {"a table statement writing out", "table t {k in {1}} OUT \"CSV\" \"FILE\": k;", true},
    {"a table statement after '}'", "for {k in {1}} printf \"\"; table t {k in {1}} OUT \"CSV\" \"FILE\": k;", true},
    {"a string holding '>'", "printf \"1 > 0, 2 >> 1, > 'FILE'\\n\";", false},
    {"a comparison inside brackets", "printf {k in {1}: k > 0} \"%d\\n\", k;", false},
    {"a redirection in a comment", "/* printf \"x\" > \"FILE\"; */ # display 1 > \"FILE\";", false},
};

// A whole model around the statement, with FILE replaced by path.
inline std::string FileAccessModel(const TFileAccessCase& c, const std::string& path) {
  std::string statement = c.Statement;
  for (size_t at; (at = statement.find("FILE")) != std::string::npos;) statement.replace(at, 4, path);
  return "var x >= 2;\nminimize z: x;\n" + statement + "\nend;\n";
}

}  // namespace mathprog_cases
