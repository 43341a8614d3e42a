#pragma once
// The stand-in's sample survey 5, loaded as tests need it.

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "tests/TestPaths.h"

// The file as the stand-in serves it.
inline std::string SampleSurveyText() {
  std::ifstream file(SourceDir() + "/tools/localservice/data/answers/questionnaire-5.xml");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The sample without its id, so that the editor takes it as a new survey; change edits its
// questionnaire element first.
inline std::string SampleSurveyAsNew(const std::function<void(const TXMLNode&)>& change = {}) {
  const TXMLNode wrapper = LoadQuestionnaireXML(SampleSurveyText());
  wrapper.RemoveAttribute("eventquestionnaireid");
  if (change) change(QuestionnaireRoot(wrapper));
  return wrapper.Xml();
}
