/*
 * Turns the stored score ranges of a numeric question into list rows and graph points, and checks
 * and writes the values of the range dialog. RefreshNumericScores comes first after a change: it
 * sets the adjust flags on the stored ranges and sorts them, and NumericScoreGraph reads those
 * flags without computing them. The dialog model works on its own parsed range: Load, the setters,
 * Finish for the overlap check, then GetScoreRangeXML. StoreScoreRange puts that text back into
 * the item, after which rows made earlier no longer match the document.
 */
#include "client/questionnaires/UnitQuestionnaireScoreRanges.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "client/questionnaires/UnitQuestionnaireDocument.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* DialogNamespace = "TFormQuestionnaireScoreRange";

// A number attribute; nothing when absent or not a number.
std::optional<double> Bound(const TXMLNode& element, const char* name) {
  // NaN as the default makes a text that is no number fail the finite test below, so absent,
  // unreadable and infinite bounds all count as an open end.
  if (!element.HasAttribute(name)) return std::nullopt;
  const double value = static_cast<double>(
      XmlStrToFloatDef(Trim(element.GetAttribute(name)), std::numeric_limits<double>::quiet_NaN()));
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

double RangeId(const TXMLNode& range) {
  // Without a readable id this is NaN, and every comparison with NaN is false. Such a range
  // therefore never counts as the earlier one in AnyRangeWith.
  return static_cast<double>(XmlStrToFloatDef(range.GetAttribute("id"), std::numeric_limits<double>::quiet_NaN()));
}

std::string Shown(double value) { return FloatToStr(value); }

std::vector<TXMLNode> StoredRanges(const TXMLNode& scoreRanges) { return ChildElementsNamed(scoreRanges, "eq:scorerange"); }

// Whether a stored range has that attribute equal to the value (and, with below, an id below it).
bool AnyRangeWith(const std::vector<TXMLNode>& ranges, const char* name, double value,
                  std::optional<double> below = std::nullopt) {
  // Bounds are compared exactly, not within a tolerance: 5 meets 5.00 but not 5.001.
  for (const TXMLNode& range : ranges) {
    const std::optional<double> bound = Bound(range, name);
    if (!bound || *bound != value) continue;
    if (below && !(RangeId(range) < *below)) continue;
    return true;
  }
  return false;
}

struct TRangeView {
  std::optional<double> Lower, Upper;  // effective
  bool CoversLower = false;
  bool CoversUpper = false;
};

// Lower and Upper fall back to the limits of the question for an open end. The Covers flags tell
// whether the range closes that side of the scale, so that no default row is needed there: with
// QMin 0 a range with min 0 covers the lower side, one with min 3 does not.
TRangeView ViewOf(const TXMLNode& range, const TNumericScoreInputs& in) {
  TRangeView view;
  const std::optional<double> min = Bound(range, "min");
  const std::optional<double> max = Bound(range, "max");
  view.Lower = min ? min : in.QMin;
  view.Upper = max ? max : in.QMax;
  view.CoversLower = (!in.QMin && !min) || (in.QMin && min && *min <= *in.QMin);
  view.CoversUpper = (!in.QMax && !max) || (in.QMax && max && *max >= *in.QMax);
  return view;
}

TNumericScoreRow MakeRow(const TXMLNode& element, std::optional<double> lower, std::optional<double> upper,
                         const std::string& score, bool isDefault, double step) {
  TNumericScoreRow row;
  row.Element = element;
  row.Default = isDefault;
  row.Score = score;
  // The flags mark an exclusive bound, which is shown one step further in. With two digits the
  // step is 0.01, so a range 5 to 10 with adjustminup reads "5.01 - 10". Only the row is moved;
  // the min and max attributes keep their values.
  if (lower && element.GetAttribute("adjustminup") == "true") *lower += step;
  if (upper && element.GetAttribute("adjustmaxdown") == "true") *upper -= step;
  row.Lower = lower;
  row.Upper = upper;
  if (lower && upper)
    row.Answer = Shown(*lower) == Shown(*upper) ? Shown(*lower) : Shown(*lower) + " - " + Shown(*upper);
  else if (upper)
    row.Answer = "< " + Shown(*upper);
  else if (lower)
    row.Answer = "> " + Shown(*lower);
  else
    row.Answer = Translate(QuestionnaireEditorTextNamespace, SFormatRangeAny);
  return row;
}

// Rows open below come first, then ascending lower bounds. At equal lower bounds a closed upper
// bound comes before an open one. Equal rows give false both ways, as the sort requires.
bool RowBefore(const TNumericScoreRow& a, const TNumericScoreRow& b) {
  if (a.Lower.has_value() != b.Lower.has_value()) return !a.Lower.has_value();
  if (a.Lower && *a.Lower != *b.Lower) return *a.Lower < *b.Lower;
  if (a.Upper.has_value() != b.Upper.has_value()) return a.Upper.has_value();
  if (a.Upper && *a.Upper != *b.Upper) return *a.Upper < *b.Upper;
  return false;
}

std::string ScoreText(const TXMLNode& range) {
  const std::optional<double> score = Bound(range, "score");
  return Shown(score.value_or(0));
}

}  // namespace

// 2 digits give 0.01, 0 digits give 1.
double ScoreRangeStep(int valueDigits) { return std::pow(10.0, -valueDigits); }

TXMLNode ItemScoreRanges(const TXMLNode& item) {
  // The first match is used. As a missing element is added to the item, even drawing the graph can
  // change the document.
  for (const TXMLNode& ranges : ChildElementsNamed(item, "eq:scoreranges")) return ranges;
  return item.OwnerDocument().AppendNewElement(item, "eq:scoreranges", QuestionnaireEqNamespaceURI);
}

// With no QMin and QMax, two digits and one stored range 3 to 6, low becomes 3 and high 6. Neither
// side is covered, so the rows read "< 2.99", "3 - 6" and "> 6.01", with score 0 below and
// MaxScore above.
std::vector<TNumericScoreRow> RefreshNumericScores(const TXMLNode& item, const TNumericScoreInputs& in) {
  std::vector<TNumericScoreRow> rows;
  if (!in.Active || !item) return rows;
  const double step = ScoreRangeStep(in.ValueDigits);
  const TXMLNode scoreRanges = ItemScoreRanges(item);
  const std::vector<TXMLNode> ranges = StoredRanges(scoreRanges);
  std::optional<double> low = in.QMin;
  std::optional<double> high = in.QMax;
  bool coveredLower = false;
  bool coveredUpper = false;
  for (const TXMLNode& range : ranges) {
    const TRangeView view = ViewOf(range, in);
    coveredLower = coveredLower || view.CoversLower;
    coveredUpper = coveredUpper || view.CoversUpper;
    const std::optional<double> min = Bound(range, "min");
    const std::optional<double> max = Bound(range, "max");
    if (!low)
      low = view.Lower;
    else if (min && *min < *low)
      low = min;
    if (!high)
      high = view.Upper;
    else if (max && *max > *high)
      high = max;
    // Flags of an earlier run go first, because the neighbour that caused them may have moved or
    // been deleted since.
    range.RemoveAttribute("adjustminup");
    range.RemoveAttribute("adjustmaxdown");
    // Of two ranges that meet at one value the later one excludes it.
    const double id = RangeId(range);
    // With range 1 from 0 to 5 and range 2 from 5 to 10, range 2 gets adjustminup and range 1
    // keeps its 5. The strict id test also stops a range from 5 to 5 from matching itself. MakeRow
    // reads the flags, so it has to follow.
    if (min && AnyRangeWith(ranges, "max", *min, id)) range.SetAttribute("adjustminup", "true");
    if (max && AnyRangeWith(ranges, "min", *max, id)) range.SetAttribute("adjustmaxdown", "true");
    rows.push_back(MakeRow(range, view.Lower, view.Upper, ScoreText(range), false, step));
  }
  // The default rows live in a document of their own, so they never become part of the survey
  // unless StoreScoreRange imports one.
  TXMLDocument defaults = TXMLDocument::Create();
  const auto virtualRange = [&] {
    TXMLNode element = defaults.CreateElement("eq:scorerange", QuestionnaireEqNamespaceURI);
    element.SetAttribute("default", "true");
    return element;
  };
  // The lower default runs from QMin to the lowest bound found. If a stored range starts at that
  // bound, the value belongs to the stored range and the default stops one step before it.
  if (!coveredLower) {
    TXMLNode element = virtualRange();
    if (in.QMin) element.SetAttribute("min", FloatToStrDot(*in.QMin));
    if (low) {
      element.SetAttribute("max", FloatToStrDot(*low));
      if (AnyRangeWith(ranges, "min", *low)) element.SetAttribute("adjustmaxdown", "true");
    }
    element.SetAttribute("score", "0");
    rows.push_back(MakeRow(element, in.QMin, low, "0", true, step));
  }
  // With neither ranges nor limits low is empty, and the lower default already reads "(any)". A
  // second row for the same answers is not added.
  if (!coveredUpper && low) {
    TXMLNode element = virtualRange();
    if (high) {
      element.SetAttribute("min", FloatToStrDot(*high));
      if (AnyRangeWith(ranges, "max", *high)) element.SetAttribute("adjustminup", "true");
    }
    if (in.QMax) element.SetAttribute("max", FloatToStrDot(*in.QMax));
    element.SetAttribute("score", FloatToStrDot(in.MaxScore));
    rows.push_back(MakeRow(element, high, in.QMax, Shown(in.MaxScore), true, step));
  }
  // Appending the stored ranges again in row order gives the document the order of the list.
  // Default rows are skipped, as their elements have another owner.
  std::stable_sort(rows.begin(), rows.end(), RowBefore);
  for (const TNumericScoreRow& row : rows)
    if (!row.Default) scoreRanges.AppendChild(scoreRanges.RemoveChild(row.Element));
  return rows;
}

std::vector<TScoreGraphPoint> NumericScoreGraph(const TXMLNode& item, const TNumericScoreInputs& in) {
  std::vector<TScoreGraphPoint> series;
  if (!in.Active || !item) return series;
  const double step = ScoreRangeStep(in.ValueDigits);
  const auto add = [&series](double x, double y) {
    // The chart takes no first point from 1800 on.
    if (series.empty() && !(x < 1800 && y < 1800)) return;
    // The upper bound places a point behind those with the same x, so points at one answer keep
    // the order in which they were added.
    auto at = std::upper_bound(series.begin(), series.end(), x,
                               [](double value, const TScoreGraphPoint& p) { return value < p.X; });
    series.insert(at, TScoreGraphPoint{x, y});
  };
  bool coveredLower = false;
  bool coveredUpper = false;
  for (const TXMLNode& range : StoredRanges(ItemScoreRanges(item))) {
    const TRangeView view = ViewOf(range, in);
    coveredLower = coveredLower || view.CoversLower;
    coveredUpper = coveredUpper || view.CoversUpper;
    const double score = Bound(range, "score").value_or(0);
    // Only a bound the range itself states gives a point; an open end is drawn by the code after
    // the loop.
    if (range.HasAttribute("min") && view.Lower)
      add(*view.Lower + (range.GetAttribute("adjustminup") == "true" ? step : 0), score);
    if (range.HasAttribute("max") && view.Upper)
      add(*view.Upper - (range.GetAttribute("adjustmaxdown") == "true" ? step : 0), score);
  }
  // The width is taken before the ends are added. It is 0 for no point or a single x, and then the
  // sides without a limit are not extended.
  const double spread = series.empty() ? 0 : series.back().X - series.front().X;
  if (!coveredLower) {
    if (in.QMin) {
      add(*in.QMin, 0);
    } else if (spread > 0) {
      // The second call reads the front that the first one has just moved. Points from 3 to 6 with
      // a step of 0.01 get (2.99, 0) and then (2.69, 0): a sharp drop to 0 and a short flat piece.
      add(series.front().X - step, 0);
      add(series.front().X - spread / 10, 0);
    }
  }
  if (!coveredUpper) {
    if (in.QMax) {
      add(*in.QMax, in.MaxScore);
    } else if (spread > 0) {
      add(series.back().X + step, in.MaxScore);
      add(series.back().X + spread / 10, in.MaxScore);
    }
  }
  // A side that a stored range leaves open continues flat at the score of the outermost point, for
  // a tenth of the width.
  if (coveredLower && !in.QMin && spread > 0) add(series.front().X - spread / 10, series.front().Y);
  if (coveredUpper && !in.QMax && spread > 0) add(series.back().X + spread / 10, series.back().Y);
  return series;
}

TXMLNode StoreScoreRange(const TXMLNode& item, const TNumericScoreRow* edited, const std::string& rangeXml) {
  const TXMLNode scoreRanges = ItemScoreRanges(item);
  const TXMLNode result = LoadQuestionnaireXML(rangeXml);
  TXMLNode stored = scoreRanges.OwnerDocument().ImportNode(result, true);
  // A row whose element no longer stands under this item is treated like a new range. A replaced
  // range keeps the id its XML carries, while an appended one gets the highest id plus one: 1 and
  // 4 give 5. It thus counts as the later range where bounds meet.
  if (edited && !edited->Default && edited->Element && SameNode(edited->Element.ParentNode(), scoreRanges)) {
    scoreRanges.ReplaceChild(stored, edited->Element);
  } else {
    double last = 0;
    for (const TXMLNode& range : StoredRanges(scoreRanges)) {
      const double id = RangeId(range);
      if (std::isfinite(id)) last = std::max(last, id);
    }
    stored.SetAttribute("id", IntToStr(static_cast<int>(last) + 1));
    scoreRanges.AppendChild(stored);
  }
  // Adjust flags that came with the XML stay until RefreshNumericScores works them out again.
  stored.RemoveAttribute("default");
  return stored;
}

// ---- The range dialog ---------------------------------------------------------------------------

void TScoreRangeDialogModel::Load(const std::string& rangeXml, const TXMLNode& scoreRanges, double minScore,
                                  double maxScore, int scoreDigits, int valueDigits) {
  FScoreRanges = scoreRanges;
  MinScore = minScore;
  MaxScore = maxScore;
  ScoreDigits = scoreDigits;
  ValueDigits = valueDigits;
  if (Trim(rangeXml).empty()) {
    TXMLDocument document = TXMLDocument::Create();
    FRange = document.CreateElement("eq:scorerange", QuestionnaireEqNamespaceURI);
    document.SetDocumentElement(FRange);
  } else {
    FRange = LoadQuestionnaireXML(rangeXml);
  }
  // The values are set directly, not through the setters, so the dialog cannot be finished until
  // the user changes something.
  Minimum = Bound(FRange, "min");
  Maximum = Bound(FRange, "max");
  Score = Bound(FRange, "score").value_or(0);
  FChanged = false;
}

void TScoreRangeDialogModel::SetMinimum(std::optional<double> value) {
  Minimum = value;
  // With a maximum of 10, entering 12 gives 10. An open end on either side sets no limit.
  if (Minimum && Maximum && *Minimum > *Maximum) Minimum = Maximum;
  FChanged = true;
}

void TScoreRangeDialogModel::SetMaximum(std::optional<double> value) {
  Maximum = value;
  if (Minimum && Maximum && *Maximum < *Minimum) Maximum = Minimum;
  FChanged = true;
}

void TScoreRangeDialogModel::SetScore(double value) {
  // The lower limit is capped at MaxScore because std::clamp is undefined when its lower limit
  // exceeds the upper one.
  Score = std::clamp(value, std::min(MinScore, MaxScore), MaxScore);
  FChanged = true;
}

void TScoreRangeDialogModel::Finish() const {
  // Two ranges may meet at one value (the later one excludes it); any other common answer is
  // an overlap. Missing bounds are open ends.
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Rounded as GetScoreRangeXML will write them, so the check sees the values that get stored.
  const double a = Minimum ? RoundSurveyValue(ValueDigits, *Minimum) : -inf;
  const double b = Maximum ? RoundSurveyValue(ValueDigits, *Maximum) : inf;
  std::string id = FRange.GetAttribute("id");
  const std::vector<TXMLNode> ranges = FScoreRanges ? StoredRanges(FScoreRanges) : std::vector<TXMLNode>();
  // A new range needs an id only for the comparison below: an empty one would match, and so skip,
  // stored ranges without an id. FRange is left unchanged.
  if (id.empty()) {
    double last = 0;
    for (const TXMLNode& range : ranges)
      if (std::isfinite(RangeId(range))) last = std::max(last, RangeId(range));
    id = IntToStr(static_cast<int>(last) + 1);
  }
  std::vector<std::string> described;
  for (const TXMLNode& range : ranges) {
    if (range.GetAttribute("id") == id) continue;
    const std::optional<double> min = Bound(range, "min");
    const std::optional<double> max = Bound(range, "max");
    const double lower = min.value_or(-inf);
    const double upper = max.value_or(inf);
    const double from = std::max(a, lower);
    const double to = std::min(b, upper);
    if (from > to) continue;
    // A new range 5 to 10 beside a stored 0 to 5 shares only the 5 and passes. A single value 5 to
    // 5 beside 0 to 5 is an overlap, since a < b fails: it would have no answer left after giving
    // up its bound.
    const bool touching = from == to && a < b && lower < upper && (b == lower || upper == a);
    if (from == to && touching) continue;
    std::string text;
    if (!min && !max)
      text = Translate(DialogNamespace, SRangeAny);
    else if (!min)
      text = "< " + range.GetAttribute("max");
    else if (!max)
      text = "> " + range.GetAttribute("min");
    else if (*min == *max)
      text = range.GetAttribute("min");
    else
      text = range.GetAttribute("min") + " - " + range.GetAttribute("max");
    // Ranges with the same text are listed once, and the count in the message is that of the
    // texts.
    if (std::find(described.begin(), described.end(), text) == described.end()) described.push_back(text);
  }
  if (described.empty()) return;
  std::string lines;
  for (const std::string& text : described) lines += text + "\r\n";
  throw EScoreRangeOverlap(
      Format(Translate(DialogNamespace, SErrorOverlap), {static_cast<int>(described.size()), lines}));
}

std::string TScoreRangeDialogModel::GetScoreRangeXML() const {
  // Writes into the loaded element although the method is const, so the id and other attributes
  // survive. An open end removes its attribute, which Bound reads back as missing.
  const auto write = [this](const char* name, const std::optional<double>& value) {
    if (value)
      FRange.SetAttribute(name, SurveyNumberText(ValueDigits, *value));
    else
      FRange.RemoveAttribute(name);
  };
  write("min", Minimum);
  write("max", Maximum);
  FRange.SetAttribute("score", SurveyNumberText(ScoreDigits, Score));
  return FRange.Xml();
}
