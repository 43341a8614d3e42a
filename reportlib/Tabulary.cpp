// The seven exports of libTabulary.so. Each copies its texts, runs inside the library's error
// boundary and reports through Status: 0, or -1 after the library's own error box.

#include <cstdint>
#include <string>

#include "reportlib/UnitTabulary.h"
#include "reportlib/ui/UnitTabularyErrorBox.h"
#include "reportlib/ui/UnitReportPreviewWindow.h"
#include "reportlib/ui/UnitTemplateEditorWindow.h"

// C linkage keeps each name unmangled, so a caller can look the function up by its plain name.
// Default visibility keeps it exported even if the library is built with hidden symbols.
#define TABULARY_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Made on first use and freed when the library is unloaded.
TTabularyLibrary& Library() {
  // The lambda ties the setup calls to the first use: they run once, before any caller gets the
  // reference, and a second thread arriving meanwhile waits for them. If one of them throws, the
  // reference stays unset and the next call runs the setup again on the same object.
  static TTabularyLibrary& library = [] () -> TTabularyLibrary& {
    static TTabularyLibrary made;
    made.SetTemplateEditor(&ShowTemplateEditor);
    made.SetReportPreview(&ShowReportPreview);
    SetTemplateBusyCursor(&TemplateBusyCursor);
    return made;
  }();
  return library;
}

// Building a std::string from a null pointer is undefined, so null becomes the empty string here
// and the library sees no difference between the two.
std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

}  // namespace

TABULARY_EXPORT void CreateSQLiteDatabaseFromXML(const char* xmlFileName,
                                                  const char* databaseFileName,
                                                  uint8_t convertDates, uint8_t decimalSeparator,
                                                  int32_t* status) {
  // Text() and Library() are called inside the lambda, so an exception from copying a name or from
  // the first setup passes through the guard like one from the work itself.
  TabularyGuarded(status, ShowTabularyError, [&] {
    Library().CreateSQLiteDatabaseFromXML(Text(xmlFileName), Text(databaseFileName), convertDates,
                                          decimalSeparator);
  });
}

TABULARY_EXPORT void LoadSQLiteDatabase(const char* databaseFileName, int32_t* handle,
                                         int32_t* status) {
  TabularyGuarded(status, ShowTabularyError, [&] {
    const int32_t loaded = Library().LoadSQLiteDatabase(Text(databaseFileName));
    // Stored only after the load has returned. When it throws, the caller's variable keeps its old
    // value, so status has to be checked before the handle is used.
    if (handle != nullptr) *handle = loaded;
  });
}

TABULARY_EXPORT void UnloadSQLiteDatabase(int32_t handle, int32_t* status) {
  TabularyGuarded(status, ShowTabularyError, [&] { Library().UnloadSQLiteDatabase(handle); });
}

TABULARY_EXPORT void InvokeExcelTemplateEditor(const char* templateFileName, int32_t handle,
                                                int32_t* status) {
  TabularyGuarded(status, ShowTabularyError, [&] {
    Library().InvokeExcelTemplateEditor(Text(templateFileName), handle);
  });
}

TABULARY_EXPORT void RunExcelTemplateReport(const char* templateFileName,
                                             const char* outputFileName, int32_t handle,
                                             int32_t* status) {
  TabularyGuarded(status, ShowTabularyError, [&] {
    Library().RunExcelTemplateReport(Text(templateFileName), Text(outputFileName), handle);
  });
}

TABULARY_EXPORT void InvokeFastReportTemplateEditor(const char* templateFileName, int32_t handle,
                                                     int32_t* status) {
  TabularyGuarded(status, ShowTabularyError, [&] {
    Library().InvokeFastReportTemplateEditor(Text(templateFileName), handle);
  });
}

TABULARY_EXPORT void RunFastReportTemplateReport(const char* templateFileName, int32_t handle,
                                                  int32_t* status) {
  TabularyGuarded(status, ShowTabularyError, [&] {
    Library().RunFastReportTemplateReport(Text(templateFileName), handle);
  });
}
