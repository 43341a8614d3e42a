#pragma once
// Cut, Copy and Paste of whole survey items without widgets. The copied section, item (with
// everything below it) or survey travels as text: the clipboard document's XML compressed and
// enciphered with the core's packet cipher, together with the option sets the copied items use.
// Pasting renumbers every question id, merges the option sets with the target survey's and puts
// the items at the selected place, in this window or another one.

#include <string>

#include "client/questionnaires/UnitQuestionnaireEditor.h"

inline constexpr const char* SErrorNoSurveyClipboardContent =
    "_CErrorInvalidClipboardData|There is no survey content on the clipboard.";
inline constexpr const char* SErrorCannotPasteQuestion =
    "_CErrorCannotPasteQuestion|You cannot paste a question at this time because no section is selected.  Please "
    "select a section and try again.";

QUARNEL_DECLARE_ERROR(EClipboardContentError, EQuestionnaireError)

// The clipboard document of the node (eq:clipboarddata) as XML text.
std::string SurveyClipboardXml(const TSurveyNode& node, const TXMLNode& questionnaire);
// The text for the system clipboard, and back; DecodeSurveyClipboard raises
// EClipboardContentError (translated) for anything that is not a clipboard document.
std::string EncodeSurveyClipboard(const std::string& xml);
TXMLNode DecodeSurveyClipboard(const std::string& text);

class TQuestionnaireClipboard {
public:
  explicit TQuestionnaireClipboard(TQuestionnaireEditorModel& model) : FModel(model) {}

  // The clipboard text of the node.
  std::string CopyNodeToClipboard(const TSurveyNode& node) const;
  // Copies, then deletes without asking (the root's sections one by one).
  std::string CutNode(TSurveyNode& node);
  // Pastes at the selected place. Text that does not decode changes nothing; questions without
  // a section to go to raise after the option sets were merged.
  void PasteFromClipboardText(const std::string& text);

  // The steps, on the decoded clipboard document.
  void MergeOptionSets(const TXMLNode& clipboard);
  void PasteSection(const TXMLNode& section, TSurveyNode* targetSection);
  void PasteQuestions(const TXMLNode& group, TSurveyNode* targetSection, TSurveyNode* targetQuestion);

private:
  TQuestionnaireEditorModel& FModel;
};
