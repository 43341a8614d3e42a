#pragma once
// The profile wizard's document: a questionnaire in the wizard vocabulary, one page per wiz:step
// after the start page, and the answers a step page's form gives, written back into the same
// document on every Next and Back. No widgets: the window reads the page's fields and hands
// them in.

#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* WizardNamespaceURI = "loftnine-wizard-1.0";
inline constexpr const char* ProfileWizardTextNamespace = "TFormProfileWizard";
inline constexpr const char* SProfileWizardCaptionShell = "_CCaptionShell|%s Wizard -- Step %d of %d";
inline constexpr const char* SProfileWizardCaptionFinish = "_CCaptionFinish|Finish";
inline constexpr const char* SProfileWizardCaptionNext = "_CCaptionNext|Next >";
inline constexpr const char* SProfileWizardErrorRequiredField = "_CErrorRequiredField|Please enter a value in the \"%s\" field.";
// The prefix that ties a form element to its question.
inline constexpr const char* ProfileWizardControlPrefix = "control";

// One element of a step page's form, as the page has it.
struct TWizardFormField {
  std::string Tag;   // "input", "select" or "textarea" (any case)
  std::string Type;  // the input's type ("text", "checkbox", "radio", ...)
  std::string Name;
  std::string Value;  // a select's: the selected option's value
  bool Checked = false;
  bool Disabled = false;
};

// What a form element contributes: a select's selected value, any other element's value unless
// it is a check box or radio button that is not checked or it is disabled; trimmed.
std::string WizardFieldValue(const TWizardFormField& field);

class TProfileWizardDocument {
public:
  // Raises the XML loader's error for a document that does not parse.
  void Load(const std::string& wizardXml);
  const TXMLNode& Document() const { return FDocument; }
  std::string Xml() const;

  std::string Name() const;
  std::string Description() const;
  // The wiz:step elements + 1 (the start page).
  int StepCount() const;
  // The step page n (2 .. StepCount); nothing for the start page or beyond.
  TXMLNode Step(int n) const;

  std::string Caption(int step) const;
  static bool BackEnabled(int step) { return step >= 2; }
  static bool PrintEnabled(int step) { return step >= 2; }
  std::string NextCaption(int step) const;

  // The step's HTML from the step style sheet (the step alone as the sheet's document).
  std::string StepHtml(int step, const std::string& styleSheetPath) const;

  struct TMissingAnswer {
    std::string Control;  // the form element's name
    std::string Message;  // translated
  };
  // The first required question of the step whose element gives no value.
  std::optional<TMissingAnswer> Validate(int step, const std::vector<TWizardFormField>& fields) const;
  // Replaces the step's answers by the values the form's elements give, in form order.
  void StoreAnswers(int step, const std::vector<TWizardFormField>& fields) const;

private:
  TXMLNode FDocument;
};
