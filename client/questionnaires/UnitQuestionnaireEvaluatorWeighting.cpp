/*
 * Holds a grid of percentage weights, survey sections against evaluators, directly on a parsed
 * survey. Open has to run first: it parses the survey and builds the section and evaluator lists
 * that the row and column numbers index. The listed sections are nodes of that survey, so what
 * StoreCell writes into them shows up in GetQuestionnaireXml without a copying step. Shares and
 * totals are not kept anywhere but worked out from the stored weight elements on each call, so one
 * changed cell also changes the automatic cells of its row.
 */
#include "client/questionnaires/UnitQuestionnaireEvaluatorWeighting.h"

#include <algorithm>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "client/questionnaires/UnitQuestionnaireRequests.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* ClassName = "TFormQuestionnaireEvaluatorWeighting";
constexpr int PermissionEvaluate = 905;

std::string WeightingText(const char* literal) { return Translate(ClassName, literal); }

// Sections that carry neither a deletion nor an enabled flag, in document order.
std::vector<TXMLNode> WeightedSections(const TXMLNode& questionnaire) {
  std::vector<TXMLNode> sections;
  // The predicate tests whether the attributes are present, not their values, so a section with
  // enabled set to 1 is left out too.
  for (const TXMLNode& section : questionnaire.SelectNodes("eq:sections/eq:section[not(@deleted) and not(@enabled)]"))
    sections.push_back(section);
  return sections;
}

char LocaleSeparator() { return FormatSettings().DecimalSeparator; }

// A typed number with the locale's separator.
double TypedNumber(const std::string& text) {
  // XML numbers use a dot, so with a comma locale "12,5" becomes "12.5" before the conversion.
  // Text that is still no number makes the conversion raise, which StoreCell relies on.
  std::string dotted = text;
  std::replace(dotted.begin(), dotted.end(), LocaleSeparator(), '.');
  return static_cast<double>(XmlStrToFloat(dotted));
}

}  // namespace

TQuestionnaireEvaluatorWeightingModel::TQuestionnaireEvaluatorWeightingModel(TQuarnelServer& server)
    : FServer(server) {}

void TQuestionnaireEvaluatorWeightingModel::Open(const std::string& questionnaireXml, const std::string& attendeesXml) {
  // CellText begins automatic cells with this text and CountsAsAutomatic looks for it again, so
  // both must use the same translation. While it is still empty, any text would count as
  // automatic.
  FAutoText = WeightingText(SAutoCellContents);
  FSurvey = LoadQuestionnaireXML(questionnaireXml);
  FModified = false;
  const TXMLNode questionnaire = QuestionnaireRoot(FSurvey);
  FSections = WeightedSections(questionnaire);
  // Raised before the attendee requests below, so a survey without a usable section does not reach
  // them.
  if (FSections.empty()) throw EQuestionnaireError(WeightingText(SErrorNoWeightingSections));
  FAttendees = attendeesXml.empty() ? RequestQuestionnaireAttendees(FServer, FSurvey.GetAttribute("eventquestionnaireid"))
                                    : LoadQuestionnaireXML(attendeesXml);
  const std::string reply = FServer.SendRequest("<qn:attendees xmlns:qn=\"quarnel-node-2.2\" internaleventid=\"" +
                                                QuarnelEscapeAttribute(FSurvey.GetAttribute("internaleventid")) +
                                                "\" />");
  FProjectAttendees = FServer.ParseReply(reply);
  // The project's attendees supply only the names in the column headers; the columns themselves
  // come from FAttendees, so a null reply document does not stop them from being built.
  if (FProjectAttendees) EnsureQnSelection(FProjectAttendees);
  Evaluators.clear();
  for (const TXMLNode& record : FAttendees.SelectNodes("qn:questionnaireattendee")) {
    // A record skipped here gets no column, yet the survey may still hold a weight for it.
    // WeightCount and RowSum therefore go by the section's elements and not by the columns.
    if (record.GetAttribute("isenabled") != "1" || !UserHasPermission(record, PermissionEvaluate)) continue;
    TWeightingEvaluator evaluator;
    evaluator.EventAttendeeId = record.GetAttribute("eventattendeeid");
    evaluator.QuestionnaireAttendeeId = record.GetAttribute("eventquestionnaireattendeeid");
    const TXMLNode attendee =
        FProjectAttendees ? FProjectAttendees.SelectSingleNode("descendant-or-self::qn:attendee[@eventattendeeid = " +
                                                               XPathStringLiteral(evaluator.EventAttendeeId) + "]")
                          : TXMLNode();
    evaluator.Header = Format("%s %s", {GetAttribute(attendee, "firstname"), GetAttribute(attendee, "lastname")});
    Evaluators.push_back(evaluator);
  }
}

std::string TQuestionnaireEvaluatorWeightingModel::RowHeader(int row) const {
  // The checked access raises on a bad row; a negative one turns into a huge index through the
  // cast and raises as well.
  const TXMLNode& section = FSections.at(static_cast<size_t>(row));
  return Format("%s. %s", {section.GetAttribute("number"), section.GetAttribute("name")});
}

TXMLNode TQuestionnaireEvaluatorWeightingModel::WeightOf(int row, int evaluator) const {
  // Cells are matched by attendee id, not by position, so the order of the weight elements does
  // not matter. A null node means the cell is automatic.
  return FSections.at(static_cast<size_t>(row))
      .SelectSingleNode("eq:weights/eq:weight[@eventattendeeid = " +
                        XPathStringLiteral(Evaluators.at(static_cast<size_t>(evaluator)).EventAttendeeId) + "]");
}

int TQuestionnaireEvaluatorWeightingModel::WeightCount(int row) const {
  return static_cast<int>(FSections.at(static_cast<size_t>(row)).SelectNodes("eq:weights/eq:weight").Length());
}

// Every eq:weight of the section counts, also one of an evaluator no longer among the columns.
double TQuestionnaireEvaluatorWeightingModel::RowSum(int row, bool lenient) const {
  // Lenient mode reads a value that is no number as 0, so that AutoShare can still give a share;
  // strict mode lets the conversion error through to TotalText.
  double sum = 0;
  for (const TXMLNode& weight : FSections.at(static_cast<size_t>(row)).SelectNodes("eq:weights/eq:weight")) {
    const std::string value = weight.GetAttribute("value");
    sum += static_cast<double>(lenient ? XmlStrToFloatDef(value, 0) : XmlStrToFloat(value));
  }
  return sum;
}

double TQuestionnaireEvaluatorWeightingModel::AutoShare(int row) const {
  // With four evaluators and stored weights of 40 and 20, two cells are open and each gets (100 -
  // 60) / 2 = 20. Capping the sum at 100 keeps the share at 0 instead of below it when the row is
  // overfilled.
  const int open = EvaluatorCount() - WeightCount(row);
  if (open <= 0) return 0;
  return (100 - std::min(RowSum(row, true), 100.0)) / open;
}

bool TQuestionnaireEvaluatorWeightingModel::IsAutomatic(int row, int evaluator) const {
  return !WeightOf(row, evaluator);
}

std::string TQuestionnaireEvaluatorWeightingModel::StoredValue(int row, int evaluator) const {
  return GetAttribute(WeightOf(row, evaluator), "value");
}

std::string TQuestionnaireEvaluatorWeightingModel::CellText(int row, int evaluator) const {
  if (const TXMLNode weight = WeightOf(row, evaluator)) return weight.GetAttribute("value");
  // With as many weights as columns (one of an evaluator no longer listed) nothing is left to share.
  if (EvaluatorCount() - WeightCount(row) <= 0) return {};
  return Format("%s (%s%%)", {FAutoText, FloatToStrF(AutoShare(row), TFloatFormat::ffFixed, 15, 2)});
}

std::string TQuestionnaireEvaluatorWeightingModel::TotalText(int row) const {
  const double sum = RowSum(row, false);
  double total = sum;
  // Open cells take up whatever is missing, so 40 and 30 stored among three evaluators show 100.
  // With 40, 30 and 20 stored no cell is open and the row shows 90; a sum of 120 stays 120.
  if (sum < 100 && WeightCount(row) < EvaluatorCount()) total = 100;
  return FloatToStr(total);
}

bool TQuestionnaireEvaluatorWeightingModel::FinishEnabled() const {
  // Compares the same text the user sees. A stored value that is no number raises from here as
  // well, because TotalText sums strictly.
  for (int row = 0; row < RowCount(); ++row)
    if (TotalText(row) != "100") return false;
  return true;
}

bool TQuestionnaireEvaluatorWeightingModel::CountsAsAutomatic(const std::string& text) const {
  // A prefix test, so the whole displayed text with its share in brackets, left unchanged in the
  // cell, is not taken for a number.
  return text.empty() || text.rfind(FAutoText, 0) == 0;
}

bool TQuestionnaireEvaluatorWeightingModel::KeyAllowed(char key) {
  return key == '\b' || (key >= '0' && key <= '9') || key == LocaleSeparator();
}

void TQuestionnaireEvaluatorWeightingModel::StoreCell(int row, int evaluator, const std::string& typed) {
  const std::string text = CountsAsAutomatic(typed) ? std::string() : typed;
  // The conversion comes first so that a text that is no number stores nothing.
  const std::string value = text.empty() ? std::string() : FloatToXmlStr(TypedNumber(text));
  const TXMLNode section = FSections.at(static_cast<size_t>(row));
  TXMLNode weights = section.SelectSingleNode("eq:weights");
  if (!weights) weights = AppendElement(section, "eq:weights");
  TXMLNode weight = WeightOf(row, evaluator);
  if (!weight) {
    weight = AppendElement(weights, "eq:weight");
    weight.SetAttribute("eventattendeeid", Evaluators.at(static_cast<size_t>(evaluator)).EventAttendeeId);
  }
  // Has to come before the element changes, as it compares with the old value. An automatic cell
  // that stays automatic compares empty with empty and leaves the flag alone.
  if (text != weight.GetAttribute("value")) FModified = true;
  // Removing the element is what makes a cell automatic, since IsAutomatic asks only whether it
  // exists. A typed 0 gives a value that is not empty and stays stored as a weight of 0.
  if (value.empty())
    weight.Detach();
  else
    weight.SetAttribute("value", value);
}

// Automatic cells have no element in this text; their computed shares are not written out.
std::string TQuestionnaireEvaluatorWeightingModel::GetQuestionnaireXml() const { return FSurvey.Xml(); }
