/*
 * Answers which user the program runs as and which font family its interface uses. The user's name
 * is looked up in the system's user database. For the font, a short list of preferred families is
 * tested against fontconfig, and if none is installed fontconfig's own sans-serif match is taken.
 * That choice is made once per process and kept in a global string behind a once flag.
 */
#include "platform/os/SystemInfo.h"

#include <cerrno>
#include <mutex>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/os/OsError.h"

namespace {

std::once_flag GUiFontOnce;
std::string GUiFontName;

// Used when fontconfig finds no font at all.
constexpr const char* CFallbackUiFont = "Sans Serif";

}  // namespace

std::string GetLoggedOnUserName() {
  // sysconf gives -1 when the system names no limit, so the buffer then starts at 16384 bytes.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* result = nullptr;
  int error;
  // getpwuid_r returns its error instead of relying on errno; ERANGE means the buffer is too
  // small, so the lookup repeats with twice the room.
  while ((error = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result)) ==
         ERANGE)
    buffer.resize(buffer.size() * 2);
  if (error != 0) RaiseLastOSError(error);
  if (result == nullptr || result->pw_name == nullptr) return {};
  return result->pw_name;
}

bool IsFontFamilyInstalled(const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return false;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  bool installed = fonts != nullptr && fonts->nfont > 0;
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return installed;
}

std::string GetSystemUiFontFamily() {
  std::string family;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (pattern == nullptr) return CFallbackUiFont;
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  // The name belongs to the match pattern, so it is copied into family before the pattern is
  // destroyed.
  if (match != nullptr) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
      family = reinterpret_cast<const char*>(name);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return family.empty() ? std::string(CFallbackUiFont) : family;
}

std::string ChooseUiFontName(const std::function<bool(const std::string&)>& isInstalled,
                             const std::function<std::string()>& systemFont) {
  for (const char* name : {"Segoe UI", "Tahoma", "MS Sans Serif"})
    if (isInstalled(name)) return name;
  return systemFont();
}

std::string GetUiFontName() {
  // If the choice throws, the flag stays unset and the next call tries again.
  std::call_once(GUiFontOnce, [] {
    GUiFontName = ChooseUiFontName(IsFontFamilyInstalled, GetSystemUiFontFamily);
  });
  return GUiFontName;
}
