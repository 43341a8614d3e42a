// A report library whose spreadsheet run writes its output file and still answers -1, as a run
// that fails late does: the client must not open that file as the report.

#include <cstdint>
#include <cstdio>

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void CreateSQLiteDatabaseFromXML(const char*, const char*, uint8_t, uint8_t, int32_t* status) { *status = 0; }
EXPORT void LoadSQLiteDatabase(const char*, int32_t* handle, int32_t* status) {
  *handle = 0;
  *status = 0;
}
EXPORT void UnloadSQLiteDatabase(int32_t, int32_t* status) { *status = 0; }
EXPORT void InvokeExcelTemplateEditor(const char*, int32_t, int32_t* status) { *status = 0; }
EXPORT void RunExcelTemplateReport(const char*, const char* outputFileName, int32_t, int32_t* status) {
  if (FILE* file = std::fopen(outputFileName, "w")) {
    std::fputs("not the report", file);
    std::fclose(file);
  }
  *status = -1;
}
EXPORT void InvokeFastReportTemplateEditor(const char*, int32_t, int32_t* status) { *status = 0; }
EXPORT void RunFastReportTemplateReport(const char*, int32_t, int32_t* status) { *status = -1; }
