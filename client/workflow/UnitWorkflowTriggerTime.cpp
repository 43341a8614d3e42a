/*
 * Converts a trigger time between its stored form, a signed number of days, and the amount,
 * direction and unit that a user edits. Load parses or creates the element and fills the fields,
 * the setters change just the fields, and TriggerTimeXml writes them back into the element. The
 * status is not edited directly: ExecutionStatus derives it from the loaded status, the mode and
 * the executed flag, and both PastTimeQuestion and TriggerTimeXml use that result. Load must run
 * first, because it supplies the element that TriggerTimeXml writes to.
 */
#include "client/workflow/UnitWorkflowTriggerTime.h"

#include <cmath>

#include "GLOBAL/GlobalStringUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/workflow/UnitWorkflowDocument.h"

// Months are a flat 30 days and years 365, so 360 days read as 12 months but not quite one year.
// UnitToDays must use the same factors, or a saved time would shift.
double DaysToUnit(double days, int unit) {
  switch (unit) {
    case ttuMinutes: return days * 24 * 60;
    case ttuHours: return days * 24;
    case ttuWeeks: return days / 7;
    case ttuMonths: return days / 30;
    case ttuYears: return days / 365;
    default: return days;
  }
}

double UnitToDays(double amount, int unit) {
  switch (unit) {
    case ttuMinutes: return amount / 60 / 24;
    case ttuHours: return amount / 24;
    case ttuWeeks: return amount * 7;
    case ttuMonths: return amount * 30;
    case ttuYears: return amount * 365;
    default: return amount;
  }
}

double TimeSpanDays(const std::string& text) {
  Extended value = 0;
  if (!TryStrToFloatDot(Trim(text), value) || !std::isfinite(static_cast<double>(value))) return 0;
  return static_cast<double>(value);
}

std::string TimeSpanText(double days) { return FloatToStrDot(days); }

void TWorkflowTriggerTime::Load(const std::string& triggerTimeXml, const std::string& referenceTimeIsoUtc) {
  FReference = referenceTimeIsoUtc;
  if (Trim(triggerTimeXml).empty()) {
    FTime = LoadWorkflowXML(std::string("<qn:triggertime xmlns:qn=\"") + WorkflowNamespaceURI + "\"/>");
    FTime.SetAttribute("workflowtriggertimeid", NewGuidString());
    FTime.SetAttribute("executionstatusid", "1");
  } else {
    FTime = ReadWorkflowElement(triggerTimeXml, "qn:triggertime");
  }
  const double days = ::TimeSpanDays(FTime.GetAttribute("timespan"));
  FUnit = StrToIntDef(FTime.GetAttribute("timetype"), ttuDays);
  if (FUnit < ttuMinutes || FUnit > ttuYears) FUnit = ttuDays;
  const double amount = DaysToUnit(days, FUnit);
  // The sign becomes the direction: -0.5 days in hours gives -12, shown as 12 before. Zero counts
  // as before.
  FAfter = amount > 0;
  SetAmount(std::fabs(amount));
  const int mode = StrToIntDef(FTime.GetAttribute("executionmodeid"), temExecuteImmediately);
  // A missing mode has already become immediate execution; an unknown one turns into disabled.
  FMode = mode == temRequireApproval || mode == temExecuteImmediately ? mode : temDisabled;
  FStoredStatus = StrToIntDef(FTime.GetAttribute("executionstatusid"), tesEnabled);
  FExecuted = FExecutedEnabled = FStoredStatus == tesExecuted;
}

void TWorkflowTriggerTime::SetAmount(double amount) {
  // NaN is caught here because it would pass the comparison with zero.
  if (!std::isfinite(amount) || amount < 0) amount = 0;
  FAmount = std::min(amount, MaxTimeAmount);
}

void TWorkflowTriggerTime::SetUnit(int unit) {
  if (unit >= ttuMinutes && unit <= ttuYears) FUnit = unit;
}

void TWorkflowTriggerTime::SetExecuted(bool executed) {
  if (FExecutedEnabled) FExecuted = executed;
}

double TWorkflowTriggerTime::TimeSpanDays() const { return UnitToDays(FAfter ? FAmount : -FAmount, FUnit); }

// Fits the loaded status to the chosen mode. A pending approval (2) switched to immediate
// execution becomes executing (3), while an executed time stays executed even when disabled.
int TWorkflowTriggerTime::ExecutionStatus() const {
  int status = FStoredStatus;
  if ((FMode == temRequireApproval || FMode == temExecuteImmediately) && FStoredStatus == tesDisabled)
    status = tesEnabled;
  else if (FMode == temExecuteImmediately && FStoredStatus == tesPendingApproval)
    status = tesExecuting;
  else if (FMode == temRequireApproval && FStoredStatus == tesExecuting)
    status = tesPendingApproval;
  else if (FMode == temDisabled && FStoredStatus != tesExecuted)
    status = tesDisabled;
  // Clearing Executed re-arms the time whatever the mode.
  if (status == tesExecuted && !FExecuted) status = tesEnabled;
  return status;
}

const char* TWorkflowTriggerTime::PastTimeQuestion(TDateTime nowUtc) const {
  if (FReference.empty() || ExecutionStatus() != tesEnabled) return nullptr;
  const TDateTime moment = WorkflowDateTime(FReference) + TimeSpanDays();
  // Compared to the second, so the moment that is now counts as not passed.
  if (!(DateTimeToISO(moment) < DateTimeToISO(nowUtc))) return nullptr;
  if (FMode == temRequireApproval) return SPromptRequireApproval;
  if (FMode == temExecuteImmediately) return SPromptExecuteImmediately;
  return nullptr;
}

std::string TWorkflowTriggerTime::TriggerTimeXml() {
  FTime.SetAttribute("timespan", TimeSpanText(TimeSpanDays()));
  FTime.SetAttribute("timetype", IntToStr(FUnit));
  FTime.SetAttribute("executionmodeid", IntToStr(FMode));
  FTime.SetAttribute("executionstatusid", IntToStr(ExecutionStatus()));
  return FTime.Xml();
}
