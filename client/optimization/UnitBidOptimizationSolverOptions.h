#pragma once
// What the solver options dialog edits: the project's op:solveroptions (or a new op:SolverOptions
// for a project without one), the three options the service's solver receives with every model,
// and whether the user changed any of them.

#include <string>

#include "client/optimization/UnitOptimizationModel.h"
#include "platform/xml/XmlDom.h"

inline constexpr const char* BidOptimizationSolverOptionsNamespace = "TFormBidOptimizationSolverOptions";
// A tolerance above one half would let every fraction pass as a whole number.
inline constexpr Extended MaxIntegralityTolerance = 0.5;
inline constexpr const char* SErrorIntegralityToleranceRange =
    "_CErrorIntegralityToleranceRange|The integer tolerance must be a number from 0 to 0.5.";
inline constexpr const char* SErrorProbingRange = "_CErrorProbingRange|Please choose one of the probing levels.";
inline constexpr const char* SErrorCutsRange = "_CErrorCutsRange|Please choose one of the solution cut strategies.";

// Raises the translated message of the first option outside its range.
void CheckSolverOptions(const TOptimizationSolverOptions& options);

class TBidOptimizationSolverOptionsEdit {
public:
  // The stored element's XML, or empty for a project without options (a new op:SolverOptions with
  // the model's internaleventid is made). Changed is cleared.
  void Load(const std::string& optionsXml, const TXMLNode& modelRoot);
  // The element with the options and modified="true", after the range checks.
  std::string GetOptionsXml();

  // The list positions: probing -1..3 is item 0..4, cuts 0..1 item 0..1.
  static int ProbingIndex(int probing) { return probing + 1; }
  static int ProbingOfIndex(int index) { return index - 1; }

  TOptimizationSolverOptions Options;
  bool Changed = false;
  TXMLNode Element() const { return FElement; }

private:
  TXMLNode FElement;
};
