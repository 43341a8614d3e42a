/*
 * Turns MathProg text into a parsed problem in two steps that pass nothing but text between them.
 * TranslateMathProg checks the model's tokens, writes it into a private folder, runs the
 * translator as a child under time, CPU and memory limits, and reads back the problem file the
 * child wrote. ParseGlpkProblem goes through such a text line by line and fills a TGlpkProblem,
 * whose rows and columns are sized by the header before later lines may refer to them. Failures
 * found in either step go through LoadError, which gives them a common prefix.
 */
#include "client/optimization/UnitMathProgTranslator.h"

#include "client/optimization/UnitMathProgFileAccess.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/DebugLog.h"
#include "platform/os/Folders.h"
#include "platform/os/Process.h"

namespace {

[[noreturn]] void LoadError(const std::string& why) {
  throw ESolverError(std::string(SErrorLoadingModel) + ": " + why);
}

// ---- The child --------------------------------------------------------------------------------

std::string ReadWhole(const std::string& path) {
  // A file that is missing or cannot be opened reads as empty text instead of raising;
  // TranslateMathProg relies on this to notice that no problem was written.
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string LastLine(const std::string& text) {
  // Trailing blanks and line ends are skipped first. In "ab\ncd\r\n" end is 4 and start is 2, so
  // the answer is the two characters from 3, "cd"; a text of blanks gives an empty string.
  size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  const size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// The translator names the model file as "<file>:<line>: ..."; the user's model has no file,
// so the fault reads "line <n>: ...", and no other private path is shown either.
std::string WithoutPrivatePaths(std::string line, const std::string& modelFile, const std::string& folder) {
  const std::string prefix = modelFile + ":";
  if (line.rfind(prefix, 0) == 0) {
    size_t at = prefix.size();
    const size_t digits = at;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
    if (at > digits && at < line.size() && line[at] == ':') {
      size_t rest = at + 1;
      while (rest < line.size() && line[rest] == ' ') ++rest;
      line = "line " + line.substr(digits, at - digits) + ": " + line.substr(rest);
    } else {
      line = line.substr(prefix.size());
    }
  }
  // The empty-folder test prevents an endless loop, because an empty string is found at the same
  // place for ever. After an erase the search resumes at the same position, where the following
  // text has moved.
  for (size_t at = line.find(folder); !folder.empty() && at != std::string::npos; at = line.find(folder, at))
    line.erase(at, folder.size());
  return line;
}

// The lines of the translator that say what went wrong: the first error line (with the context
// the translator shows after it), else the last line.
std::string FailureOf(const std::string& output, const std::string& modelFile, const std::string& folder) {
  std::istringstream lines(output);
  std::string line;
  std::string failure;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (failure.empty()) {
      if (line.find("error") != std::string::npos || line.find("Error") != std::string::npos) failure = line;
    } else {
      // Just the one line after the error can add context: "Context: x" is joined on as ";
      // context: x", and the reading stops whatever that line held.
      if (line.rfind("Context: ", 0) == 0) failure += "; c" + line.substr(1);
      break;
    }
  }
  if (failure.empty()) failure = LastLine(output);
  return WithoutPrivatePaths(failure, modelFile, folder);
}

// Ties the folder to a scope, so a throw later in TranslateMathProg removes the model and problem
// files too. The error_code form of remove_all is used so that a failed removal does not throw out
// of the destructor.
class TFolderRemover {
public:
  explicit TFolderRemover(std::string folder) : FFolder(std::move(folder)) {}
  ~TFolderRemover() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }

private:
  std::string FFolder;
};

// ---- Problem text -----------------------------------------------------------------------------

class TLineFields {
public:
  explicit TLineFields(std::string_view line) : FLine(line) {}
  bool Next(std::string_view& field) {
    while (FAt < FLine.size() && (FLine[FAt] == ' ' || FLine[FAt] == '\t' || FLine[FAt] == '\r')) ++FAt;
    if (FAt >= FLine.size()) return false;
    const size_t start = FAt;
    while (FAt < FLine.size() && FLine[FAt] != ' ' && FLine[FAt] != '\t' && FLine[FAt] != '\r') ++FAt;
    field = FLine.substr(start, FAt - start);
    return true;
  }
  // Names may contain blanks, so the remainder is taken whole with its ends trimmed: once "n i 2"
  // has been read, " max load " gives "max load".
  std::string_view Rest() {
    while (FAt < FLine.size() && FLine[FAt] == ' ') ++FAt;
    std::string_view rest = FLine.substr(FAt);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == ' ')) rest.remove_suffix(1);
    return rest;
  }

private:
  std::string_view FLine;
  size_t FAt = 0;
};

[[noreturn]] void BadProblem(int line) { LoadError("unreadable problem line " + std::to_string(line)); }

int ReadInt(TLineFields& fields, int line) {
  std::string_view field;
  // Text that does not start with a number and a number too large for an int both end in
  // BadProblem. Negative values pass, so callers check the range themselves.
  int value = 0;
  if (!fields.Next(field) || std::from_chars(field.data(), field.data() + field.size(), value).ec != std::errc())
    BadProblem(line);
  return value;
}

double ReadDouble(TLineFields& fields, int line) {
  std::string_view field;
  if (!fields.Next(field)) BadProblem(line);
  // strtod needs a terminated string, which a view into the line is not. The end check below
  // refuses leftovers, as in "1.5x".
  const std::string text(field);
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) BadProblem(line);
  return value;
}

// "f", "l v", "u v", "d lb ub", "s v" into type and bounds.
void ReadBounds(TLineFields& fields, int line, char& type, double& lower, double& upper) {
  // Bounds the type does not name keep the caller's values: "l 4" sets lower to 4 and leaves upper
  // at 0. Code using a bound must therefore look at the type first.
  std::string_view field;
  if (!fields.Next(field) || field.size() != 1) BadProblem(line);
  type = field[0];
  switch (type) {
    case 'f':
      break;
    case 'l':
      lower = ReadDouble(fields, line);
      break;
    case 'u':
      upper = ReadDouble(fields, line);
      break;
    case 'd':
      lower = ReadDouble(fields, line);
      upper = ReadDouble(fields, line);
      break;
    case 's':
      lower = upper = ReadDouble(fields, line);
      break;
    default:
      BadProblem(line);
  }
}

}  // namespace

TMathProgTranslatorSettings& MathProgTranslatorSettings() {
  static TMathProgTranslatorSettings settings;
  return settings;
}

void CheckMathProgFileAccess(const std::string& model, const std::string& allowedOutputFile) {
  const std::string fault = MathProgFileAccessFault(model, allowedOutputFile);
  if (!fault.empty()) LoadError(fault);
}

std::string TranslateMathProg(const std::string& model, const std::string& allowedOutputFile,
                              const std::function<bool()>& cancelled) {
  // Comes before the folder is made and the child started, so a refused model is neither written
  // to disk nor run.
  CheckMathProgFileAccess(model, allowedOutputFile);
  const TMathProgTranslatorSettings settings = MathProgTranslatorSettings();
  std::string folder;
  try {
    folder = MakePrivateTempSubfolder("MPL");
  } catch (const std::exception& error) {
    LoadError(error.what());
  }
  TFolderRemover remover(folder);
  // The file names are joined straight on, so the folder path must end in a separator; otherwise
  // the files would land beside the folder, where the remover does not reach.
  const std::string modelFile = folder + "model.mod";
  const std::string problemFile = folder + "problem.glp";
  const std::string outputFile = folder + "output.txt";
  try {
    WriteNewPrivateFile(modelFile, model);
  } catch (const std::exception& error) {
    LoadError(error.what());
  }
  TProcess translator;
  TProcessOptions options;
  options.NullInput = true;
  options.OutputFile = outputFile;
  options.MemoryLimitBytes = settings.MemoryLimitBytes;
  options.CpuSeconds = static_cast<unsigned>(std::max(settings.TimeLimitSeconds, 1));
  // With --check glpsol generates the problem without solving it, and --wglp names the file it is
  // written to.
  if (!translator.Start({settings.Program, "--check", "--wglp", problemFile, "-m", modelFile}, options))
    LoadError(translator.Error());
  // A cancellable wait looks in every few milliseconds; without one the wait is a single one.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(std::max(settings.TimeLimitSeconds, 1));
  bool ended = false;
  bool stopped = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    // The wait is capped by the time left: with 30 ms to go a cancellable wait lasts at most 30
    // ms, not 50. Running out of time leaves both ended and stopped false.
    ended = translator.WaitFor(cancelled ? static_cast<int>(std::min<long long>(left, 50)) : static_cast<int>(left));
    if (ended) break;
    if (cancelled && cancelled()) {
      stopped = true;
      break;
    }
  }
  if (!ended) translator.Kill();
  const std::string output = ReadWhole(outputFile);
  if (!output.empty()) DebugLog(output);
  if (stopped) LoadError("the model translation was cancelled");
  if (!ended) LoadError("the model translator did not finish within " + std::to_string(settings.TimeLimitSeconds) + " seconds");
  const int status = translator.ExitStatus();
  // A status from 128 up is read as 128 plus the signal number, so 139 is reported as signal 11.
  if (status >= 128) LoadError("the model translator ended with signal " + std::to_string(status - 128));
  if (status != 0) {
    const std::string why = FailureOf(output, modelFile, folder);
    LoadError(why.empty() ? "the model translator failed with exit code " + std::to_string(status) : why);
  }
  std::string problem = ReadWhole(problemFile);
  if (problem.empty()) LoadError("the model translator wrote no problem");
  return problem;
}

TGlpkProblem ParseGlpkProblem(const std::string& text) {
  TGlpkProblem problem;
  bool header = false;
  bool ended = false;
  int line = 0;
  size_t at = 0;
  std::vector<bool> rowSeen;
  // Reading stops at the "e" line and ignores what follows. Blank and comment lines are counted
  // too, so BadProblem names the true position in the text.
  while (at < text.size() && !ended) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view lineText(text.data() + at, end - at);
    at = end + 1;
    ++line;
    TLineFields fields(lineText);
    std::string_view kind;
    if (!fields.Next(kind) || kind == "c") continue;
    if (!header) {
      if (kind != "p") BadProblem(line);
      std::string_view type, sense;
      if (!fields.Next(type) || !fields.Next(sense)) BadProblem(line);
      if (type != "lp" && type != "mip") BadProblem(line);
      if (sense != "min" && sense != "max") BadProblem(line);
      problem.Mip = type == "mip";
      problem.Maximize = sense == "max";
      const int rows = ReadInt(fields, line);
      const int columns = ReadInt(fields, line);
      const int entries = ReadInt(fields, line);
      if (rows < 0 || columns < 0 || entries < 0) BadProblem(line);
      // Every row, column and entry takes bytes of the text: a header asking for more is not
      // believed (it would size the problem before a single line backs it).
      const auto available = static_cast<long long>(text.size());
      if (rows > available || columns > available || entries > available) BadProblem(line);
      problem.Rows.resize(rows);
      problem.Columns.resize(columns);
      for (TGlpkProblem::TColumn& column : problem.Columns) {
        // Columns without a line are binary in a MIP, non-negative otherwise.
        if (problem.Mip) {
          column.Kind = 'i';
          column.Type = 'd';
          column.Upper = 1;
          column.Binary = true;
        }
      }
      problem.Objective.assign(columns, 0.0);
      problem.Entries.reserve(entries);
      header = true;
      continue;
    }
    if (kind == "e") {
      ended = true;
    } else if (kind == "i") {
      const int row = ReadInt(fields, line);
      if (row < 1 || row > static_cast<int>(problem.Rows.size())) BadProblem(line);
      TGlpkProblem::TRow& r = problem.Rows[row - 1];
      ReadBounds(fields, line, r.Type, r.Lower, r.Upper);
    } else if (kind == "j") {
      const int column = ReadInt(fields, line);
      if (column < 1 || column > static_cast<int>(problem.Columns.size())) BadProblem(line);
      TGlpkProblem::TColumn& c = problem.Columns[column - 1];
      // A "j" line replaces the header's defaults. Without this reset a MIP column given as "c l
      // 2" would still carry upper 1 and the binary mark.
      c.Lower = 0;
      c.Upper = 0;
      c.Binary = false;
      if (problem.Mip) {
        std::string_view columnKind;
        if (!fields.Next(columnKind) || columnKind.size() != 1) BadProblem(line);
        if (columnKind == "b") {
          c.Kind = 'i';
          c.Type = 'd';
          c.Upper = 1;
          c.Binary = true;
          continue;
        }
        if (columnKind != "c" && columnKind != "i") BadProblem(line);
        c.Kind = columnKind[0];
      } else {
        c.Kind = 'c';
      }
      ReadBounds(fields, line, c.Type, c.Lower, c.Upper);
    } else if (kind == "a") {
      const int row = ReadInt(fields, line);
      const int column = ReadInt(fields, line);
      const double value = ReadDouble(fields, line);
      if (row < 0 || row > static_cast<int>(problem.Rows.size()) || column < 0 ||
          column > static_cast<int>(problem.Columns.size()) || (row > 0 && column == 0))
        BadProblem(line);
      // Row 0 is the objective: "a 0 0 12" sets its constant to 12, "a 0 3 5" puts 5 in
      // Objective[2], and "a 2 3 5" becomes an entry. Entries keep their 1-based indexes, while
      // the objective vector counts from 0.
      if (row == 0) {
        if (column == 0) problem.ObjectiveConstant = value;
        else problem.Objective[column - 1] = value;
      } else {
        problem.Entries.push_back({row, column, value});
      }
    } else if (kind == "n") {
      std::string_view what;
      if (!fields.Next(what)) BadProblem(line);
      if (what == "p") {
        problem.Name = std::string(fields.Rest());
      } else if (what == "z") {
        problem.ObjectiveName = std::string(fields.Rest());
      } else if (what == "i" || what == "j") {
        const int index = ReadInt(fields, line);
        const bool isRow = what == "i";
        const int count = static_cast<int>(isRow ? problem.Rows.size() : problem.Columns.size());
        if (index < 1 || index > count) BadProblem(line);
        (isRow ? problem.Rows[index - 1].Name : problem.Columns[index - 1].Name) = std::string(fields.Rest());
      } else {
        BadProblem(line);
      }
    } else {
      BadProblem(line);
    }
  }
  // A text without its "e" line counts as cut off, so a half-written file is not taken for a
  // smaller problem.
  if (!header || !ended) LoadError("the problem text is incomplete");
  return problem;
}
