// What the survey evaluator and response management read from outside: a survey, the project's
// attendees and the attendee records (with responsexml texts) as the service sends them, and the
// fields of a page as the browser hands them over. The input is one document holding the three
// answers and any number of <field name value/> elements. Bad text must end in an error, never a
// crash; a rejected field leaves the evaluation as the fields before it made it, and the update
// counter of response management ends at zero. The report data of what is checked, and the
// table data of the custom reports, are built from the same answers.
//
// Seeds: fuzz/surveyevaluation/seeds (the site-safety sample, hidden names, odd fields).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/questionnaires/UnitQuestionnaireEvaluator.h"
#include "client/questionnaires/UnitQuestionnaireResponseManagement.h"
#include "fuzz/FuzzSupport.h"

namespace {

TSurveyResponseData Data(const TXMLNode& root) {
  TSurveyResponseData data;
  data.Survey = LoadQuestionnaireXML(root.SelectSingleNode("qn:questionnaire").Xml());
  data.ProjectAttendees = LoadQuestionnaireXML(root.SelectSingleNode("qn:attendees").Xml());
  data.Records = LoadQuestionnaireXML(root.SelectSingleNode("qn:questionnaireattendees").Xml());
  UnpackRecordDocuments(data.Records);
  data.RecordsHead = "<qn:questionnaireattendees xmlns:qn=\"quarnel-node-2.2\"/>";
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TXMLNode root;
  try {
    root = LoadQuestionnaireXML(text);
    if (!root.SelectSingleNode("qn:questionnaire") || !root.SelectSingleNode("qn:attendees") ||
        !root.SelectSingleNode("qn:questionnaireattendees"))
      return 0;
  } catch (const EQuarnelError&) {
    return 0;
  }
  TBrowserSnapshot page;
  page.Forms.push_back({"EvaluationForm", {}});
  for (const TXMLNode& field : root.SelectNodes("field"))
    page.Fields.push_back({field.GetAttribute("name"), field.GetAttribute("name"), "text", field.GetAttribute("value"), false, 0});

  try {
    TQuestionnaireEvaluatorModel model(Data(root), GetAttribute(root, "evaluator"), {}, {{"Scores", "none.xsl", false, false}});
    model.CheckAll(true);
    for (int column : {0, 1, 2, 3, 4, 0}) model.SortByColumn(column);
    for (size_t i = 0; i < model.Nodes().size(); ++i) {
      (void)model.NextQuestion(static_cast<int>(i));
      (void)model.PreviousQuestion(static_cast<int>(i));
    }
    try {
      std::string failed;
      const std::string refusal = model.CollectPageInput(0, model.Nodes().empty() ? -1 : 0, page, &failed);
      FuzzRequire(refusal.empty() == failed.empty(), "a refusal names its field");
      FuzzRequire(!model.Evaluation().SelectSingleNode("eq:question[not(eq:evalscore)]"), "no empty question stays");
    } catch (const EQuarnelError&) {
    }
    std::string question, attendee;
    if (!model.FindFirstIncompleteScore(question, attendee)) (void)model.IncompleteMessage(question, attendee);
    (void)model.ToggleHideAutoScores(0);
  } catch (const EQuarnelError&) {
  }

  try {
    TQuestionnaireResponseManagementModel::TOptions options;
    options.SubdomainPermission = [](int) { return true; };
    options.ObjectPermission = [](int, int) { return true; };
    TQuestionnaireResponseManagementModel management(Data(root), options);
    int renders = 0;
    management.OnRender = [&] { ++renders; };
    management.BeginUpdate();
    for (size_t i = 0; i < management.Nodes().size(); ++i) management.ToggleNode(static_cast<int>(i));
    management.CheckAttachmentQuestions();
    for (size_t i = 0; i < management.Rows().size(); ++i) management.ToggleRow(static_cast<int>(i));
    for (int column : {0, 1, 2, 3, 4, 4}) management.SortByColumn(column);
    management.EndUpdate();
    FuzzRequire(management.UpdateCount() == 0 && renders <= 1, "one rendering for a series");
    (void)LoadXML(management.RecordsText());
    for (const bool exporting : {false, true}) {
      try {
        const TXMLNode report = management.ReportData(!exporting, exporting);
        FuzzRequire(report.NodeName() == "eq:questionnaire", "the report data are a survey");
        for (const TXMLNode& weights : report.SelectNodes("eq:sections/eq:section/eq:effectiveweights"))
          FuzzRequire(weights.HasAttribute("sectionweight"), "every section has its weight");
        (void)CollectReportAttachments(report, management.Checked());
      } catch (const EQuarnelError&) {
      }
    }
    try {
      (void)LoadXML(management.TableData());
    } catch (const EQuarnelError&) {
    }
  } catch (const EQuarnelError&) {
  }
  return 0;
}
