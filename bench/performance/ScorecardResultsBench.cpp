// Scorecard results of a large scorecard (50 subjects, 25 input metrics and 5 weighted-average
// metrics, 20 evaluators, 12 sessions, every evaluation submitted), in two pairs:
// - the scores: the results object computing every score from its answer table against a bare
//   loop computing the same weighted averages over the same numbers in arrays (both read their
//   numbers before timing); beside them, for information, the loop in extended precision with
//   the results' own operations, checked to give the product's bits;
// - the results document: the results object writing it from computed scores against plain
//   appends writing the same document from the loop's scores.
// Before timing, every score of the product is checked against the loop's, and the two documents
// are parsed with libxml2 and compared node by node (numbers to 1e-9).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataParser.h"
#include "client/performance/UnitQVScorecard.h"
#include "client/performance/UnitQVScorecardResults.h"
#include "client/performance/UnitWeightedAverageFormulaBuilder.h"

namespace {

// Builds one synthetic scorecard twice from the same index formulas, as XML for the results object
// and as flat arrays for the plain loops, so both sides work on equal numbers. World() owns the
// definitions, the scorecard text and the arrays; Results() builds one shared results object on
// top of it. The product benchmarks, the extended loop and the bare document writer run a
// comparison first and skip themselves on a mismatch. The shared object is left with scores or
// without them by whoever used it last, so code that depends on either state has to set it with
// ClearScores or CalculateScores.
constexpr int kSubjects = 50, kInputs = 25, kCalculated = 5, kEvaluators = 20, kSessions = 12;
// Starts with a space because it is appended straight after an element name.
constexpr const char* Qn = " xmlns:qn=\"quarnel-node-2.2\"";

// The result lies in 1 to 5, which fits the maximum="5" of the field definitions. For session 1,
// subject 2, evaluator 3, input 4: 7 + 6 + 15 + 4 = 32, 32 % 5 = 2, so the answer is 3.
int Answer(int session, int subject, int evaluator, int input) { return 1 + (session * 7 + subject * 3 + evaluator * 5 + input) % 5; }
// Evaluator weights 1 to 4 per field; subject weight 1.
int Weight(int evaluator, int input) { return 1 + (evaluator + input) % 4; }

template <class T>
std::unique_ptr<T> Load(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(xml, true);
}

// Has to outlive the results objects made by NewResults, which get raw pointers to Fields, Metrics
// and Roles while the unique_ptrs here keep ownership. The function-local statics see to that:
// World() is finished while Results() is still being initialized, so it is destroyed after it.
struct TWorld {
  std::unique_ptr<TQVSchemaFieldDefinitions> Fields;
  std::unique_ptr<TQVScorecardMetricDefinitions> Metrics;
  std::unique_ptr<TQVPermissionRoles> Roles;
  std::string Scorecard;
  // Bare inputs: answers[session][subject][evaluator][input], weights[evaluator][input].
  std::vector<double> Answers, Weights;

  TWorld() {
    // The namespace text and the type registration are set up ahead of the first Load, which goes
    // through the object factory.
    GQVDataObjectXMLNamespaces = "xmlns:qn=\"quarnel-node-2.2\"";
    RegisterScorecardDataObjects();
    std::string fields = std::string("<qn:schemafielddefinitions") + Qn + " schematypeid=\"2\">";
    // Ids are a base plus the loop index: 1000 field definitions, 2000 metric definitions, 3000
    // schema fields, 100 evaluators, 200 subjects, 400 sessions, 500 subject companies.
    // BareDocument rebuilds the ids it writes from the same bases, so a base changed here must
    // change there too.
    for (int i = 0; i < kInputs; ++i)
      fields += "<qn:schemafielddefinition schemafielddefinitionid=\"" + std::to_string(1000 + i) +
                "\" schemafieldtypeid=\"5\" fieldname=\"In" + std::to_string(i) + "\" maximum=\"5\"/>";
    Fields = Load<TQVSchemaFieldDefinitions>(fields + "</qn:schemafielddefinitions>");
    std::string metrics = std::string("<qn:scorecardmetricdefinitions") + Qn + ">";
    // Metric c averages the five inputs from In(5c) on; metric 1 takes In5 to In9. This needs
    // kCalculated * 5 <= kInputs: with more metrics the formulas would name undefined fields, and
    // the loops would read past the input cells.
    for (int c = 0; c < kCalculated; ++c) {
      TWeightedAverageFormulaBuilder builder("%");
      for (int i = 0; i < 5; ++i) {
        // Five automatic weights correspond to the factor 0.2 in BareLoop, the maximum of 5 to its
        // division by 5, and "%" to its final multiplication by 100. Changing one side alone makes
        // SameScores fail.
        builder.SetAutomaticWeight("In" + std::to_string(c * 5 + i));
        builder.SetMaximumValue("In" + std::to_string(c * 5 + i), 5);
      }
      metrics += "<qn:scorecardmetricdefinition scorecardmetricdefinitionid=\"" + std::to_string(2000 + c) +
                 "\" fieldname=\"Calc" + std::to_string(c) + "\" formulatypeid=\"1\" formula=\"" + builder.Build() + "\"/>";
    }
    Metrics = Load<TQVScorecardMetricDefinitions>(metrics + "</qn:scorecardmetricdefinitions>");
    // One evaluator role of the scorecard module; no attendee assesses its own company.
    Roles = Load<TQVPermissionRoles>(
        std::string("<qn:permissionroles") + Qn +
        " permissionmoduleid=\"4\"><qn:permissionrole permissionroleid=\"12\" permissionsetid=\"12\"><qn:permissionset "
        "permissionsetid=\"12\" permissionmoduleid=\"4\" permissionusertypeid=\"0\"><qn:permission permissionsetid=\"12\" "
        "permissionsubmoduleid=\"17\" accesspermissions=\"9\" accesspermissionsmask=\"0\" grantpermissions=\"0\" "
        "grantpermissionsmask=\"0\"/></qn:permissionset></qn:permissionrole></qn:permissionroles>");

    std::string xml = std::string("<qn:scorecard") + Qn + " scorecardid=\"1\" schemaid=\"1\" defaultfieldweight=\"1\" defaultsubjectweight=\"1\"><qn:scorecardattendees scorecardid=\"1\">";
    // Role 12 of module 4 is the one defined in Roles above.
    for (int e = 0; e < kEvaluators; ++e)
      xml += "<qn:scorecardattendee scorecardattendeeid=\"" + std::to_string(100 + e) + "\" userid=\"" + std::to_string(100 + e) +
             "\" companyid=\"1\"><qn:permissions permissionmoduleid=\"4\" permissionroleid=\"12\"/></qn:scorecardattendee>";
    xml += "</qn:scorecardattendees><qn:scorecardsubjects scorecardid=\"1\">";
    // Subject companies start at 500 while every evaluator belongs to company 1, which agrees with
    // the fixed isselfevaluation="0" in BareDocument.
    for (int s = 0; s < kSubjects; ++s)
      xml += "<qn:scorecardsubject scorecardsubjectid=\"" + std::to_string(200 + s) + "\" companyid=\"" + std::to_string(500 + s) + "\"/>";
    xml += "</qn:scorecardsubjects><qn:scorecardmetrics scorecardid=\"1\">";
    for (int c = 0; c < kCalculated; ++c)
      xml += "<qn:scorecardmetric scorecardmetricdefinitionid=\"" + std::to_string(2000 + c) + "\"/>";
    xml += "</qn:scorecardmetrics><qn:schema schemaid=\"1\" schematypeid=\"2\"><qn:schemapage schemapageid=\"1\">";
    for (int i = 0; i < kInputs; ++i)
      xml += "<qn:schemafield schemafieldid=\"" + std::to_string(3000 + i) + "\" schemafielddefinitionid=\"" + std::to_string(1000 + i) + "\"/>";
    xml += "</qn:schemapage></qn:schema><qn:scorecardfieldweights scorecardid=\"1\">";
    Weights.resize(kEvaluators * kInputs);
    for (int e = 0; e < kEvaluators; ++e)
      for (int i = 0; i < kInputs; ++i) {
        // The array and the XML take the weight from the same call, so they cannot drift apart.
        Weights[e * kInputs + i] = Weight(e, i);
        xml += "<qn:scorecardfieldweight schemafieldid=\"" + std::to_string(3000 + i) + "\" scorecardattendeeid=\"" +
               std::to_string(100 + e) + "\" weight=\"" + std::to_string(Weight(e, i)) + "\"/>";
      }
    xml += "</qn:scorecardfieldweights><qn:scorecardsessions scorecardid=\"1\">";
    // 12 * 50 * 20 * 25 = 300,000 answers; the cast makes the whole product a size_t calculation.
    Answers.resize(static_cast<size_t>(kSessions) * kSubjects * kEvaluators * kInputs);
    for (int t = 0; t < kSessions; ++t) {
      const std::string session = std::to_string(400 + t);
      xml += "<qn:scorecardsession scorecardsessionid=\"" + session + "\"><qn:scorecardsessionattendees scorecardsessionid=\"" + session + "\">";
      // Every evaluator attends and has submitted in every session, and each evaluation below is
      // marked complete. The bare loops average over all evaluators without a condition, so an
      // evaluation left out here would need the same exception there.
      for (int e = 0; e < kEvaluators; ++e)
        xml += "<qn:scorecardsessionattendee scorecardsessionid=\"" + session + "\" scorecardattendeeid=\"" + std::to_string(100 + e) +
               "\" isevaluationsubmitted=\"1\"/>";
      xml += "</qn:scorecardsessionattendees><qn:scorecardevaluations scorecardsessionid=\"" + session + "\">";
      for (int s = 0; s < kSubjects; ++s)
        for (int e = 0; e < kEvaluators; ++e) {
          xml += "<qn:scorecardevaluation scorecardattendeeid=\"" + std::to_string(100 + e) + "\" scorecardsubjectid=\"" +
                 std::to_string(200 + s) + "\" iscomplete=\"1\"><qn:schemainstance>";
          for (int i = 0; i < kInputs; ++i) {
            // Input varies fastest, then evaluator, subject and session, so the answers of one
            // session and subject form one block of 500 numbers that the loops address with a
            // single pointer. Session 1, subject 2, evaluator 3, input 4 lands at ((1 * 50 + 2) *
            // 20 + 3) * 25 + 4 = 26079.
            Answers[((static_cast<size_t>(t) * kSubjects + s) * kEvaluators + e) * kInputs + i] = Answer(t, s, e, i);
            xml += "<qn:schemainstancevalue schemafielddefinitionid=\"" + std::to_string(1000 + i) +
                   "\" schemafieldtypeid=\"5\" integervalue=\"" + std::to_string(Answer(t, s, e, i)) + "\"/>";
          }
          xml += "</qn:schemainstance></qn:scorecardevaluation>";
        }
      xml += "</qn:scorecardevaluations></qn:scorecardsession>";
    }
    Scorecard = xml + "</qn:scorecardsessions></qn:scorecard>";
  }

  // Each call parses the scorecard text anew into an object the caller owns. The definitions and
  // roles are only lent to it and are shared by all objects made here.
  std::unique_ptr<TQVScorecardResults> NewResults() {
    auto results = Load<TQVScorecardResults>(std::string("<qn:scorecardresults") + Qn + " scorecardid=\"1\"/>");
    results->SetFieldDefinitions(Fields.get());
    results->SetMetricDefinitions(Metrics.get());
    results->SetPermissionRoles(Roles.get());
    results->GetScorecard().SetXML(Scorecard);
    return results;
  }
};

TWorld& World() {
  static TWorld world;
  return world;
}

// The same weighted averages: inputs per session and subject, then the calculated metrics.
double BareLoop(const TWorld& world, std::vector<double>& scores) {
  // The sum of all calculated scores is returned so that the benchmark has a value that depends on
  // the work.
  double checksum = 0;
  // Later calls with the same vector find the capacity already there, so repeated runs do not
  // allocate again.
  scores.assign(static_cast<size_t>(kSessions) * kSubjects * (kInputs + kCalculated), 0);
  for (int t = 0; t < kSessions; ++t)
    for (int s = 0; s < kSubjects; ++s) {
      // One session and subject has 30 neighbouring cells: inputs at 0 to 24, calculated metrics
      // at 25 to 29. Session 1, subject 2 starts at (1 * 50 + 2) * 30 = 1560.
      double* cell = &scores[(static_cast<size_t>(t) * kSubjects + s) * (kInputs + kCalculated)];
      const double* answers = &world.Answers[(static_cast<size_t>(t) * kSubjects + s) * kEvaluators * kInputs];
      for (int i = 0; i < kInputs; ++i) {
        double total = 0, sum = 0;
        for (int e = 0; e < kEvaluators; ++e) {
          total += world.Weights[e * kInputs + i];
          sum += world.Weights[e * kInputs + i] * answers[e * kInputs + i];
        }
        // The total cannot be zero, since Weight gives at least 1.
        cell[i] = sum / total;
      }
      for (int c = 0; c < kCalculated; ++c) {
        double value = 0;
        // Session 0, subject 0 has the averages 1, 2, 3, 4, 5 in its first five cells: 0.2 * 15 /
        // 5 = 0.6, stored as 60. The input cells must be filled before this loop reads them.
        for (int i = 0; i < 5; ++i) value += 0.2 * cell[c * 5 + i] / 5;
        cell[kInputs + c] = value * 100;
        checksum += cell[kInputs + c];
      }
    }
  return checksum;
}

// For information beside the loop: the same weighted averages as the results define them, in
// extended precision with the same operations in the same order (each evaluator's share of the
// total weight times the answer; the metrics' formula steps as written), so the same bits; the
// shares divided once per field, as the weights allow. Written as plainly as the loop.
Extended BareLoopExtended(const TWorld& world, std::vector<Extended>& scores) {
  Extended checksum = 0;
  scores.assign(static_cast<size_t>(kSessions) * kSubjects * (kInputs + kCalculated), 0);
  // Divided in extended precision on purpose: the literal 0.2 would be rounded to double first and
  // change the low bits of every calculated score.
  const Extended fifth = Extended(1) / 5;
  // The weights are the same for every session and subject: each share is divided once.
  Extended shares[kEvaluators * kInputs];
  for (int i = 0; i < kInputs; ++i) {
    Extended total = 0;
    // The total must be complete before the first share is divided, hence two passes over the
    // evaluators.
    for (int e = 0; e < kEvaluators; ++e) total += world.Weights[e * kInputs + i];
    for (int e = 0; e < kEvaluators; ++e) shares[e * kInputs + i] = world.Weights[e * kInputs + i] / total;
  }
  for (int t = 0; t < kSessions; ++t)
    for (int s = 0; s < kSubjects; ++s) {
      Extended* cell = &scores[(static_cast<size_t>(t) * kSubjects + s) * (kInputs + kCalculated)];
      const double* answers = &world.Answers[(static_cast<size_t>(t) * kSubjects + s) * kEvaluators * kInputs];
      for (int i = 0; i < kInputs; ++i) {
        Extended sum = 0;
        // Sums share times answer, where BareLoop divides the weighted sum once at the end. The
        // two are equal in exact arithmetic but round differently, and SameExtendedScores compares
        // bits, so this form must stay.
        for (int e = 0; e < kEvaluators; ++e) sum += shares[e * kInputs + i] * answers[e * kInputs + i];
        cell[i] = sum;
      }
      for (int c = 0; c < kCalculated; ++c) {
        // Evaluated left to right as (fifth * cell) / 5, one term added after the other. Folding
        // the constants or regrouping the sum could alter the last bits.
        Extended value = fifth * cell[c * 5] / 5;
        for (int i = 1; i < 5; ++i) value = value + fifth * cell[c * 5 + i] / 5;
        cell[kInputs + c] = value * 100;
        checksum += cell[kInputs + c];
      }
    }
  return checksum;
}

void AppendNumber(std::string& text, double value) {
  char digits[32];
  // Fifteen significant digits drop the rounding noise of a double, so a value like
  // 60.000000000000007 is written as 60. The longest such text, with sign, point and exponent,
  // fits the 32 characters, so the error code is not looked at. to_chars writes no terminator,
  // which is why the append takes a range.
  const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15).ptr;
  text.append(digits, end);
}

// The results document from the loop's scores and the answers, by plain appends.
void BareDocument(const TWorld& world, const std::vector<double>& scores, std::string& text) {
  // Keeps the buffer of the previous run, so repeated runs measure the appends and not the growth
  // of the string.
  text.clear();
  text += "<qn:scorecardresults xmlns:qn=\"quarnel-node-2.2\" scorecardid=\"1\">";
  for (int t = 0; t < kSessions; ++t)
    for (int s = 0; s < kSubjects; ++s) {
      const double* cell = &scores[(static_cast<size_t>(t) * kSubjects + s) * (kInputs + kCalculated)];
      const double* answers = &world.Answers[(static_cast<size_t>(t) * kSubjects + s) * kEvaluators * kInputs];
      // The attributes must come in the product's order, because SameNodes compares them pairwise.
      // The repeated namespace declaration is outside that comparison, since libxml2 keeps
      // declarations apart from attributes; a difference there would show only in the byte count.
      text += "<qn:scorecardsubjectsessionresults xmlns:qn=\"quarnel-node-2.2\" scorecardsubjectid=\"";
      text += std::to_string(200 + s);
      text += "\" scorecardsessionid=\"";
      text += std::to_string(400 + t);
      text += "\">";
      for (int i = 0; i < kInputs; ++i) {
        text += "<qn:inputmetricresult schemafielddefinitionid=\"";
        text += std::to_string(1000 + i);
        text += "\" score=\"";
        AppendNumber(text, cell[i]);
        text += "\">";
        for (int e = 0; e < kEvaluators; ++e) {
          text += "<qn:inputmetricscore scorecardattendeeid=\"";
          text += std::to_string(100 + e);
          text += "\" isselfevaluation=\"0\" score=\"";
          // Writes the evaluator's own answer; the weighted average stands on the enclosing
          // element.
          AppendNumber(text, answers[e * kInputs + i]);
          text += "\"/>";
        }
        text += "</qn:inputmetricresult>";
      }
      for (int c = 0; c < kCalculated; ++c) {
        text += "<qn:calculatedmetricresult scorecardmetricdefinitionid=\"";
        text += std::to_string(2000 + c);
        text += "\" score=\"";
        AppendNumber(text, cell[kInputs + c]);
        text += "\"/>";
      }
      text += "</qn:scorecardsubjectsessionresults>";
    }
  text += "</qn:scorecardresults>";
}

// One results object for all runs: prepared and its answer table read before any timing.
TQVScorecardResults& Results() {
  static std::unique_ptr<TQVScorecardResults> results = [] {
    auto made = World().NewResults();
    // Prepare and a first full calculation happen once here, so the timed loops start from an
    // object that has already done its one-time work.
    made->Prepare();
    made->CalculateScores();
    return made;
  }();
  return *results;
}

// Compares every cell with BareLoop to 1e-9, since the product's scores are narrowed to double
// here. The scores are cleared first and CalculateScores is not called, so the check passes only
// if the two getters deliver a score on their own, cell by cell.
bool SameScores(benchmark::State& state) {
  std::vector<double> expected;
  BareLoop(World(), expected);
  TQVScorecardResults& results = Results();
  results.ClearScores();
  TQVScorecardSessionList& sessions = results.GetSessions().GetItems();
  TQVScorecardSubjectList& subjects = results.GetScorecard().GetSubjects().GetItems();
  TQVSchemaFieldList& fields = results.GetFields().GetList();
  TQVScorecardMetricList& metrics = results.GetMetrics().GetItems();
  // Positions are matched, not ids: item t, s, i or c of each list has to be the one written at
  // that index in TWorld.
  for (int t = 0; t < kSessions; ++t)
    for (int s = 0; s < kSubjects; ++s) {
      const double* cell = &expected[(static_cast<size_t>(t) * kSubjects + s) * (kInputs + kCalculated)];
      for (int i = 0; i < kInputs; ++i) {
        auto& got = results.GetInputMetricResults(sessions.GetItem(t), subjects.GetItem(s), fields.GetItem(i));
        if (!got.HasScore() || std::fabs(static_cast<double>(got.Score()) - cell[i]) > 1e-9) {
          state.SkipWithError("an input score differs from the bare loop's");
          return false;
        }
      }
      for (int c = 0; c < kCalculated; ++c) {
        // This getter returns a pointer that is tested for null before use, unlike the reference
        // for inputs above.
        auto* got = results.GetCalculatedMetricResultsForMetric(sessions.GetItem(t), subjects.GetItem(s), metrics.GetItem(c));
        if (!got || !got->HasScore() || std::fabs(static_cast<double>(got->Score()) - cell[kInputs + c]) > 1e-9) {
          state.SkipWithError("a calculated score differs from the bare loop's");
          return false;
        }
      }
    }
  results.ClearScores();
  return true;
}

// Compares the 10 bytes that hold an x87 extended value; the padding behind them in memory has no
// defined content and would make equal numbers look different. Unlike ==, this tells 0 from -0.
bool SameBits(Extended a, Extended b) { return std::memcmp(&a, &b, 10) == 0; }

// The extended loop against the product, bit for bit.
bool SameExtendedScores(benchmark::State& state) {
  std::vector<Extended> expected;
  BareLoopExtended(World(), expected);
  TQVScorecardResults& results = Results();
  results.ClearScores();
  // Uses the full calculation, the same path BM_ScorecardScores times, where SameScores asks for
  // single cells.
  results.CalculateScores();
  TQVScorecardSessionList& sessions = results.GetSessions().GetItems();
  TQVScorecardSubjectList& subjects = results.GetScorecard().GetSubjects().GetItems();
  TQVSchemaFieldList& fields = results.GetFields().GetList();
  TQVScorecardMetricList& metrics = results.GetMetrics().GetItems();
  bool same = true;
  for (int t = 0; t < kSessions; ++t)
    for (int s = 0; s < kSubjects; ++s) {
      const Extended* cell = &expected[(static_cast<size_t>(t) * kSubjects + s) * (kInputs + kCalculated)];
      for (int i = 0; i < kInputs; ++i)
        same = same && SameBits(results.GetInputMetricResults(sessions.GetItem(t), subjects.GetItem(s), fields.GetItem(i)).Score(),
                                cell[i]);
      for (int c = 0; c < kCalculated; ++c) {
        auto* got = results.GetCalculatedMetricResultsForMetric(sessions.GetItem(t), subjects.GetItem(s), metrics.GetItem(c));
        // Once a difference is found, the && skips the remaining comparisons; it also keeps a null
        // result from being read.
        same = same && got && SameBits(got->Score(), cell[kInputs + c]);
      }
    }
  results.ClearScores();
  if (!same) state.SkipWithError("the extended loop's scores are not the product's bits");
  return same;
}

// Two parsed documents alike: names, attributes in order, numbers to 1e-9, texts exactly.
bool SameValue(const char* a, const char* b) {
  if (std::strcmp(a, b) == 0) return true;
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a, &endA), y = std::strtod(b, &endB);
  // Both texts must be numbers to their last character. The tests for empty text are needed
  // because strtod reads nothing from "" and stops at its end, which would pass as a complete 0
  // and match "0". The tolerance is absolute up to 1 and relative above: at 60 it is 6e-8, while
  // ids 1000 and 1001 still differ.
  return *a && *b && !*endA && !*endB && std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
}

// Walks two sibling lists in step and descends into the children of each pair, so order and
// nesting count as well as names.
bool SameNodes(xmlNodePtr a, xmlNodePtr b) {
  for (; a && b; a = a->next, b = b->next) {
    if (a->type != b->type || std::strcmp(reinterpret_cast<const char*>(a->name), reinterpret_cast<const char*>(b->name)))
      return false;
    xmlAttrPtr x = a->properties, y = b->properties;
    for (; x && y; x = x->next, y = y->next) {
      // xmlNodeGetContent returns a copy the caller must free, so the result is stored and both
      // copies are released before the early return.
      xmlChar* u = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(x));
      xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(y));
      const bool same = !std::strcmp(reinterpret_cast<const char*>(x->name), reinterpret_cast<const char*>(y->name)) &&
                        SameValue(reinterpret_cast<const char*>(u), reinterpret_cast<const char*>(v));
      xmlFree(u);
      xmlFree(v);
      if (!same) return false;
    }
    // An attribute left over on either side means the counts differ.
    if (x || y || !SameNodes(a->children, b->children)) return false;
  }
  // True only if both lists ended together; two empty lists are alike.
  return !a && !b;
}

bool SameDocuments(const std::string& product, const std::string& bare) {
  // XML_PARSE_HUGE lifts libxml2's built-in size limits for a document with 300,000 answer
  // elements. The size is passed as an int, so the text has to stay below 2 GB.
  xmlDocPtr a = xmlReadMemory(product.data(), static_cast<int>(product.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE);
  xmlDocPtr b = xmlReadMemory(bare.data(), static_cast<int>(bare.size()), nullptr, "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE);
  // A document that fails to parse is null and counts as different; xmlFreeDoc accepts null.
  const bool same = a && b && SameNodes(xmlDocGetRootElement(a), xmlDocGetRootElement(b));
  xmlFreeDoc(a);
  xmlFreeDoc(b);
  return same;
}

bool SameDocuments(benchmark::State& state) {
  std::vector<double> scores;
  BareLoop(World(), scores);
  std::string bare, product;
  BareDocument(World(), scores, bare);
  // No CalculateScores comes before this, and SameScores leaves the scores cleared, so the
  // documents match only if GetResultsXML gets missing scores itself.
  Results().GetResultsXML(product);
  if (!SameDocuments(product, bare)) {
    state.SkipWithError("the results document differs from the bare one");
    return false;
  }
  return true;
}

// (a) Every score from the numbers already read.
void BM_ScorecardScores(benchmark::State& state) {
  // The library may call this function several times with growing iteration counts; the check runs
  // each time, outside the timed loop, and also makes sure the shared objects exist.
  if (!SameScores(state)) return;
  TQVScorecardResults& results = Results();
  for (auto _ : state) {
    // Without clearing, every iteration after the first would start with the scores of the one
    // before. The clearing is part of the measured time.
    results.ClearScores();
    results.CalculateScores();
  }
}

void BM_BareWeightedAverages(benchmark::State& state) {
  // Declared outside the loop so that its memory is allocated once and reused.
  std::vector<double> scores;
  for (auto _ : state) benchmark::DoNotOptimize(BareLoop(World(), scores));
}

void BM_BareWeightedAveragesExtended(benchmark::State& state) {
  if (!SameExtendedScores(state)) return;
  std::vector<Extended> scores;
  for (auto _ : state) benchmark::DoNotOptimize(BareLoopExtended(World(), scores));
}

// (b) The results document from computed scores.
void BM_ScorecardResultsDocument(benchmark::State& state) {
  if (!SameDocuments(state)) return;
  TQVScorecardResults& results = Results();
  // Computes the scores before the loop, so that the iterations time the writing and not the
  // calculation.
  results.CalculateScores();
  std::string text;
  for (auto _ : state) {
    results.GetResultsXML(text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetLabel(std::to_string(text.size()) + " bytes");
}

void BM_BareResultsDocument(benchmark::State& state) {
  if (!SameDocuments(state)) return;
  // The loop's scores are likewise computed once before timing, to match the product's side.
  std::vector<double> scores;
  BareLoop(World(), scores);
  std::string text;
  for (auto _ : state) {
    BareDocument(World(), scores, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetLabel(std::to_string(text.size()) + " bytes");
}

// Benchmarks run in the order they are registered, so in a full run the check of this one builds
// World() and Results() before the bare loop is timed.
BENCHMARK(BM_ScorecardScores)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWeightedAverages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWeightedAveragesExtended)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScorecardResultsDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareResultsDocument)->Unit(benchmark::kMillisecond);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be a global function.
BENCHMARK_MAIN();
