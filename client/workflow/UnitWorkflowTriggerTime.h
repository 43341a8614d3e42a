#pragma once
// One scheduled time of a workflow trigger (qn:triggertime) as "Schedule the Trigger Time" edits
// it: a signed offset in days from the trigger's reference time shown in a unit the user picks,
// what happens when it comes, and whether an executed time stays executed. No widgets.

#include <string>

#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

// Units of timetype, in their order.
enum TTriggerTimeUnit { ttuMinutes = 0, ttuHours = 1, ttuDays = 2, ttuWeeks = 3, ttuMonths = 4, ttuYears = 5 };
// executionmodeid.
enum TTriggerExecutionMode { temDisabled = 0, temRequireApproval = 1, temExecuteImmediately = 2 };
// executionstatusid.
enum TTriggerExecutionStatus {
  tesDisabled = 0,
  tesEnabled = 1,
  tesPendingApproval = 2,
  tesExecuting = 3,
  tesExecuted = 4
};

inline constexpr const char* STimeTypes[] = {"_CArrayTimeTypes|minute(s)", "_CArrayTimeTypes|hour(s)",
                                             "_CArrayTimeTypes|day(s)",    "_CArrayTimeTypes|week(s)",
                                             "_CArrayTimeTypes|month(s)",  "_CArrayTimeTypes|year(s)"};
inline constexpr const char* SBeforeAfter[] = {"_CArrayBeforeAfter|before", "_CArrayBeforeAfter|after"};
inline constexpr const char* SPromptRequireApproval =
    "_CPromptRequireApproval|This specified time is scheduled to occur in the past.  If you save this time, the "
    "trigger will be set to require approval immediately.  Are you sure you want to schedule this time?";
inline constexpr const char* SPromptExecuteImmediately =
    "_CPromptExecuteImmediately|This specified time is scheduled to occur in the past.  If you save this time, the "
    "trigger will be executed now.  Are you sure you want to schedule this time?";

// Days in the unit and back (unknown units count as days).
double DaysToUnit(double days, int unit);
double UnitToDays(double amount, int unit);
// A timespan attribute as days: 0 when absent or not a number.
double TimeSpanDays(const std::string& text);
// Days as the attribute text, "." as decimal separator, without needless digits.
std::string TimeSpanText(double days);

inline constexpr double MaxTimeAmount = 999;

class TWorkflowTriggerTime {
public:
  // Empty text: a new time with a fresh GUID and executionstatusid 1. Raises for text that is
  // not a qn:triggertime.
  void Load(const std::string& triggerTimeXml, const std::string& referenceTimeIsoUtc);

  // The controls: the amount (0 to 999), after (else before), the unit, the mode, Executed.
  double Amount() const { return FAmount; }
  bool After() const { return FAfter; }
  int Unit() const { return FUnit; }
  int Mode() const { return FMode; }
  bool Executed() const { return FExecuted; }
  bool ExecutedEnabled() const { return FExecutedEnabled; }
  void SetAmount(double amount);
  void SetAfter(bool after) { FAfter = after; }
  void SetUnit(int unit);
  void SetMode(int mode) { FMode = mode; }
  // Clearing only: a time that is not executed cannot be made so.
  void SetExecuted(bool executed);

  double TimeSpanDays() const;
  int ExecutionStatus() const;
  // The question to ask before OK (a literal of the two prompts), or nullptr when none: the
  // stored status is to be 1 and reference time plus offset lies before nowUtc.
  const char* PastTimeQuestion(TDateTime nowUtc) const;

  // timespan, timetype, executionmodeid and executionstatusid written; the element's XML.
  std::string TriggerTimeXml();
  TXMLNode Element() const { return FTime; }

private:
  TXMLNode FTime;
  std::string FReference;
  double FAmount = 0;
  bool FAfter = false;
  int FUnit = ttuDays;
  int FMode = temExecuteImmediately;
  int FStoredStatus = tesEnabled;
  bool FExecuted = false;
  bool FExecutedEnabled = false;
};
