/*
 * Checks three solver options and carries them between an XML element and the editable Options
 * value. Load parses the stored element, or makes a new one, and keeps it; GetOptionsXml writes
 * the options back into that same element, so Load has to come first.
 */
#include "client/optimization/UnitBidOptimizationSolverOptions.h"

#include <cmath>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserMathUtilities.h"
#include "client/core/UnitSMUtilities.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace {

std::string Text(const char* literal) { return Translate(BidOptimizationSolverOptionsNamespace, literal); }

}  // namespace

void CheckSolverOptions(const TOptimizationSolverOptions& options) {
  const Extended tolerance = options.IntegralityTolerance;
  // NaN compares false with both limits, so only the finiteness test stops it.
  if (!std::isfinite(static_cast<double>(tolerance)) || tolerance < 0 || tolerance > MaxIntegralityTolerance)
    throw EQuarnelError(Text(SErrorIntegralityToleranceRange));
  if (options.Probing < -1 || options.Probing > 3) throw EQuarnelError(Text(SErrorProbingRange));
  if (options.AggressiveCuts < 0 || options.AggressiveCuts > 1) throw EQuarnelError(Text(SErrorCutsRange));
}

void TBidOptimizationSolverOptionsEdit::Load(const std::string& optionsXml, const TXMLNode& modelRoot) {
  if (!optionsXml.empty()) {
    FElement = LoadXML(optionsXml);
  } else {
    FElement = LoadXML(std::string("<op:SolverOptions xmlns:op=\"") + OptimizationNamespaceURI + "\"/>");
    SetAttribute(FElement, "internaleventid", GetAttribute(modelRoot, "internaleventid"));
  }
  Options = ReadSolverOptions(FElement);
  // A stored value outside the lists shows as the default.
  if (Options.Probing < -1 || Options.Probing > 3) Options.Probing = TOptimizationSolverOptions().Probing;
  // The tolerance is not reset here; one out of range is refused by CheckSolverOptions when the
  // XML is asked for.
  if (Options.AggressiveCuts < 0 || Options.AggressiveCuts > 1) Options.AggressiveCuts = 0;
  Changed = false;
}

std::string TBidOptimizationSolverOptionsEdit::GetOptionsXml() {
  // Checking before the first write leaves the element unchanged when an option is refused.
  CheckSolverOptions(Options);
  FElement.SetAttribute("integralitytolerance", FloatToXmlStr(Options.IntegralityTolerance));
  FElement.SetAttribute("aggressivecuts", std::to_string(Options.AggressiveCuts));
  FElement.SetAttribute("probing", std::to_string(Options.Probing));
  SetXmlModifiedFlag(FElement);
  return FElement.Xml();
}
