// A stand-in for the report library: the seven exports keep a list of loaded databases the way
// the library does (a handle is the index of its entry, never reused; an unknown handle fails),
// log every call and answer with statuses a test can force. Built a second time with
// FAKE_TABULARY_PARTIAL, which leaves out RunFastReportTemplateReport.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::string GLog;
std::map<std::string, int32_t> GForcedStatus;
std::vector<bool> GLoaded;  // one entry per load, true while loaded

void Log(const std::string& line) { GLog += line + "\n"; }

std::string Text(const char* value) { return value != nullptr ? value : "<null>"; }

// The forced status of an export, 0 when none.
int32_t Forced(const char* name) {
  auto found = GForcedStatus.find(name);
  return found != GForcedStatus.end() ? found->second : 0;
}

bool Known(int32_t handle) {
  return handle >= 0 && handle < static_cast<int32_t>(GLoaded.size()) && GLoaded[handle];
}

void TemplateCall(const char* name, const std::string& arguments, int32_t handle,
                  int32_t* status) {
  Log(std::string(name) + "(" + arguments + std::to_string(handle) + ")");
  *status = Known(handle) ? Forced(name) : -1;
}

}  // namespace

// ---- Test controls ---------------------------------------------------------------------------

FAKE_EXPORT void FakeTabularyReset() {
  GLog.clear();
  GForcedStatus.clear();
  GLoaded.clear();
}

FAKE_EXPORT void FakeTabularySetStatus(const char* exportName, int32_t status) {
  GForcedStatus[exportName] = status;
}

FAKE_EXPORT const char* FakeTabularyLog() { return GLog.c_str(); }

// ---- The library's exports -------------------------------------------------------------------

FAKE_EXPORT void CreateSQLiteDatabaseFromXML(const char* xmlFileName, const char* databaseFileName,
                                             uint8_t convertDates, uint8_t secondByte,
                                             int32_t* status) {
  Log("CreateSQLiteDatabaseFromXML(" + Text(xmlFileName) + "," + Text(databaseFileName) + "," +
      std::to_string(convertDates) + "," + std::to_string(secondByte) + ")");
  *status = Forced("CreateSQLiteDatabaseFromXML");
}

FAKE_EXPORT void LoadSQLiteDatabase(const char* databaseFileName, int32_t* handle,
                                    int32_t* status) {
  Log("LoadSQLiteDatabase(" + Text(databaseFileName) + ")");
  *status = Forced("LoadSQLiteDatabase");
  if (*status != 0) return;  // the handle is written only on success
  GLoaded.push_back(true);
  *handle = static_cast<int32_t>(GLoaded.size()) - 1;
}

FAKE_EXPORT void UnloadSQLiteDatabase(int32_t handle, int32_t* status) {
  Log("UnloadSQLiteDatabase(" + std::to_string(handle) + ")");
  if (handle < 0 || handle >= static_cast<int32_t>(GLoaded.size())) {
    *status = -1;
    return;
  }
  GLoaded[handle] = false;  // an empty slot is left alone
  *status = Forced("UnloadSQLiteDatabase");
}

FAKE_EXPORT void InvokeExcelTemplateEditor(const char* templateFileName, int32_t handle,
                                           int32_t* status) {
  TemplateCall("InvokeExcelTemplateEditor", Text(templateFileName) + ",", handle, status);
}

FAKE_EXPORT void RunExcelTemplateReport(const char* templateFileName, const char* outputFileName,
                                        int32_t handle, int32_t* status) {
  TemplateCall("RunExcelTemplateReport", Text(templateFileName) + "," + Text(outputFileName) + ",",
               handle, status);
}

FAKE_EXPORT void InvokeFastReportTemplateEditor(const char* templateFileName, int32_t handle,
                                                int32_t* status) {
  TemplateCall("InvokeFastReportTemplateEditor", Text(templateFileName) + ",", handle, status);
}

#ifndef FAKE_TABULARY_PARTIAL
FAKE_EXPORT void RunFastReportTemplateReport(const char* templateFileName, int32_t handle,
                                             int32_t* status) {
  TemplateCall("RunFastReportTemplateReport", Text(templateFileName) + ",", handle, status);
}
#endif
