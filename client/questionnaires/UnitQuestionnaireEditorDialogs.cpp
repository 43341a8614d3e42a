/*
 * Keeps one shared set of callbacks through which the survey editor opens its modal windows. The
 * set begins with callbacks that throw EQuestionnaireError, so a command used before installation
 * reports a readable message instead of calling an empty std::function.
 * SetQuestionnaireEditorDialogs overwrites members of that set, and QuestionnaireEditorDialogs
 * hands out a reference to it, so a later installation is seen through references already held.
 */
#include "client/questionnaires/UnitQuestionnaireEditorDialogs.h"

#include "client/questionnaires/UnitQuestionnaireDocument.h"

namespace {

constexpr const char* SNoDialogs = "The survey editor's windows are not installed.";

// Built on the first call rather than at program start, so the set is ready even when another
// static initialiser installs windows early.
TQuestionnaireEditorDialogs& Installed() {
  static TQuestionnaireEditorDialogs dialogs = [] {
    TQuestionnaireEditorDialogs missing;
    missing.EditOptionSets = [](const std::string&, int, TQuestionnaireOptionSetsResult&) -> bool {
      throw EQuestionnaireError(SNoDialogs);
    };
    missing.EditMultipleQuestions = [](const std::string&, int, std::string&) -> bool {
      throw EQuestionnaireError(SNoDialogs);
    };
    missing.ChooseTemplateDocument = [](std::string&) -> bool { throw EQuestionnaireError(SNoDialogs); };
    missing.EditProperties = [](int, const std::string&, const std::string&, const std::string&, std::string&,
                                std::string&) -> bool { throw EQuestionnaireError(SNoDialogs); };
    missing.EditEvaluatorWeighting = [](const std::string&, const std::string&, std::string&) -> bool {
      throw EQuestionnaireError(SNoDialogs);
    };
    return missing;
  }();
  return dialogs;
}

bool GInstalled = false;

}  // namespace

// Merges instead of replacing: an empty member leaves the present callback in place. A test that
// passes only EditProperties therefore still gets the throwing defaults for the other windows.
void SetQuestionnaireEditorDialogs(TQuestionnaireEditorDialogs dialogs) {
  if (dialogs.EditOptionSets) Installed().EditOptionSets = std::move(dialogs.EditOptionSets);
  if (dialogs.EditMultipleQuestions) Installed().EditMultipleQuestions = std::move(dialogs.EditMultipleQuestions);
  if (dialogs.ChooseTemplateDocument)
    Installed().ChooseTemplateDocument = std::move(dialogs.ChooseTemplateDocument);
  if (dialogs.EditProperties) Installed().EditProperties = std::move(dialogs.EditProperties);
  if (dialogs.EditEvaluatorWeighting) Installed().EditEvaluatorWeighting = std::move(dialogs.EditEvaluatorWeighting);
  GInstalled = true;
}

const TQuestionnaireEditorDialogs& QuestionnaireEditorDialogs() { return Installed(); }

bool HasQuestionnaireEditorDialogs() { return GInstalled; }
