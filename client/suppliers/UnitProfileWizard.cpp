/*
 * Runs a questionnaire whose pages are the wiz:step elements of one XML document. StepHtml renders
 * a step through a style sheet, Validate checks the submitted form fields against its required
 * questions, and StoreAnswers writes them into the document, which Xml returns. Step numbers start
 * at 1, but step 1 has no element, so wiz:step elements begin at step 2. Fields and questions are
 * tied by name: the control prefix followed by the question id.
 */
#include "client/suppliers/UnitProfileWizard.h"

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelStyleSheets.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlXslt.h"

namespace {

std::string ProfileWizardText(const char* literal) { return Translate(ProfileWizardTextNamespace, literal); }

constexpr const char* WizSelection = "xmlns:wiz=\"loftnine-wizard-1.0\"";

// Changes only A to Z, so the result does not depend on the locale and other bytes pass through.
// It lets tag and type names match in either case.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The question id a form element's name stands for.
std::string QuestionIdOf(const std::string& name) {
  const std::string prefix = ProfileWizardControlPrefix;
  // A name without the prefix comes back whole and is then tried as an id itself.
  return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

// The step's question with that id; the id reaches the query only as a string literal.
TXMLNode QuestionOf(const TXMLNode& step, const std::string& id) {
  return step.SelectSingleNode("wiz:category/wiz:question[@id = " + XPathStringLiteral(id) + "]");
}

}  // namespace

std::string WizardFieldValue(const TWizardFormField& field) {
  // Handled before the other checks, so a list's value counts whatever Checked and Disabled say.
  if (LowerAscii(field.Tag) == "select") return Trim(field.Value);
  const std::string type = LowerAscii(field.Type);
  // A radio button's value is an answer only when it is the chosen one, as for a check box.
  if ((type == "checkbox" || type == "radio") && !field.Checked) return {};
  if (field.Disabled) return {};
  // Trimming makes a field of blanks empty, so it does not satisfy a required question.
  return Trim(field.Value);
}

void TProfileWizardDocument::Load(const std::string& wizardXml) {
  FDocument = LoadXML(wizardXml);
  // Without the registered prefix the wiz: queries in the other methods could not be resolved.
  SetDocumentSelectionNamespaces(FDocument.OwnerDocument(), WizSelection);
}

std::string TProfileWizardDocument::Xml() const { return FDocument ? FDocument.Xml() : std::string(); }

std::string TProfileWizardDocument::Name() const { return FDocument ? FDocument.GetAttribute("name") : std::string(); }

std::string TProfileWizardDocument::Description() const {
  return FDocument ? FDocument.GetAttribute("description") : std::string();
}

int TProfileWizardDocument::StepCount() const {
  // The extra one is step 1, which has no element: three wiz:step elements give 4 steps, and no
  // document gives 1.
  return FDocument ? FDocument.SelectNodes("wiz:step").Count() + 1 : 1;
}

TXMLNode TProfileWizardDocument::Step(int n) const {
  if (!FDocument || n < 2) return {};
  const TXMLNodeList steps = FDocument.SelectNodes("wiz:step");
  // Step 2 is index 0. With three elements, step 4 is index 2, and step 5 gives 3, which fails the
  // test and yields an empty node.
  return n - 2 < steps.Count() ? steps[static_cast<size_t>(n - 2)] : TXMLNode();
}

std::string TProfileWizardDocument::Caption(int step) const {
  return Format(ProfileWizardText(SProfileWizardCaptionShell), {Name(), step, StepCount()});
}

std::string TProfileWizardDocument::NextCaption(int step) const {
  return ProfileWizardText(step >= StepCount() ? SProfileWizardCaptionFinish : SProfileWizardCaptionNext);
}

std::string TProfileWizardDocument::StepHtml(int step, const std::string& styleSheetPath) const {
  const TXMLNode element = Step(step);
  if (!element) return {};
  // Parsed on its own, the step is the root the style sheet sees, without the other steps. Answers
  // stored earlier are part of it, so they are available when the user comes back.
  return GetStylesheet(styleSheetPath).CreateProcessor().Transform(LoadXML(element.Xml()).OwnerDocument());
}

// Reports only the first unanswered question in document order, with its control name so the
// caller can find the element. An empty result means the step may be left, as it does for step 1.
std::optional<TProfileWizardDocument::TMissingAnswer> TProfileWizardDocument::Validate(
    int step, const std::vector<TWizardFormField>& fields) const {
  const TXMLNode element = Step(step);
  if (!element) return std::nullopt;
  for (const TXMLNode& question : element.SelectNodes("wiz:category/wiz:question")) {
    if (question.GetAttribute("required") != "1") continue;
    const std::string control = ProfileWizardControlPrefix + question.GetAttribute("id");
    // Any element of that name with a value answers it (radio buttons share their name).
    bool answered = false;
    for (const TWizardFormField& field : fields)
      if (field.Name == control && !WizardFieldValue(field).empty()) answered = true;
    if (!answered)
      return TMissingAnswer{control, Format(ProfileWizardText(SProfileWizardErrorRequiredField), {question.GetAttribute("name")})};
  }
  return std::nullopt;
}

// Const only for the object itself: the document behind FDocument is changed.
void TProfileWizardDocument::StoreAnswers(int step, const std::vector<TWizardFormField>& fields) const {
  const TXMLNode element = Step(step);
  if (!element) return;
  // Old answers are removed first, so a field the user has emptied loses its answer and storing
  // twice adds no duplicates.
  for (const TXMLNode& answer : element.SelectNodes("wiz:category/wiz:question/wiz:answer"))
    answer.ParentNode().RemoveChild(answer);
  for (const TWizardFormField& field : fields) {
    const TXMLNode question = QuestionOf(element, QuestionIdOf(field.Name));
    const std::string value = WizardFieldValue(field);
    // Skips form elements that belong to no question. Each remaining field adds its own answer, so
    // two ticked boxes with one name give two wiz:answer elements.
    if (!question || value.empty()) continue;
    // The namespace is given so that the wiz:answer query above finds these elements the next
    // time.
    AppendElementNS(question, "wiz:answer", value, WizardNamespaceURI);
  }
}
