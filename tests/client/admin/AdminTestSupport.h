#pragma once
// The administration tests' world: the global session signed in to the stand-in service (with
// the permission test definitions), the installation's audit-log definitions and style sheets,
// the audit-log classes in the registry, a scripted prompt and a scripted lock dialog.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "client/admin/UnitQVAuditLog.h"
#include "client/core/UnitQVDataObjectRegistry.h"
#include "client/core/UnitQVDataObjectRequests.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelShellUtilities.h"
#include "client/core/UnitQuarnelUserLocks.h"
#include "tests/TestPaths.h"
#include <deque>

#include "client/admin/UnitPermissionsEditor.h"
#include "tests/client/core/PermissionTestSupport.h"

namespace admin_test {

// The classes are registered once; the namespaces are set on every call, because a fixture of
// another test may have put back what it found before the first call.
inline void RegisterOnce() {
  static const bool registered = [] {
    RegisterAuditLogDataObjects();
    return true;
  }();
  (void)registered;
  GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
}

// The request texts of a kind with their packed object unpacked (data-object requests).
inline std::vector<std::string> UnpackedRequests(const TLocalService& service, const std::string& rootName) {
  std::vector<std::string> texts;
  for (const TLocalServiceRequest& request : service.Requests()) {
    if (request.RootName != rootName) continue;
    const size_t start = request.RequestXml.find("<![CDATA[");
    const size_t end = request.RequestXml.find("]]>");
    if (start == std::string::npos || end == std::string::npos) continue;
    texts.push_back(UnpackText(request.RequestXml.substr(start + 9, end - start - 9)));
  }
  return texts;
}

// The editor's questions answered from queues; every question and error is recorded.
class TScriptedEditorPrompts : public IPermissionsEditorPrompts {
public:
  std::deque<std::pair<bool, std::string>> Texts;  // OK and the typed text
  std::deque<bool> Confirmations;
  std::deque<int> YesNoCancel;
  std::deque<std::string> Files;                   // empty: cancelled
  std::vector<std::string> Asked;
  std::vector<std::string> Errors;

  bool AskText(const std::string&, const std::string& prompt, std::string& value) override {
    Asked.push_back(prompt + " [" + value + "]");
    if (Texts.empty()) return false;
    const auto [ok, text] = Texts.front();
    Texts.pop_front();
    if (ok) value = text;
    return ok;
  }
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  bool ConfirmOKCancel(const std::string& text) override {
    Asked.push_back(text);
    if (Confirmations.empty()) return false;
    const bool ok = Confirmations.front();
    Confirmations.pop_front();
    return ok;
  }
  int AskYesNoCancel(const std::string& text) override {
    Asked.push_back(text);
    if (YesNoCancel.empty()) return -1;
    const int answer = YesNoCancel.front();
    YesNoCancel.pop_front();
    return answer;
  }
  bool ChooseSaveFile(const std::string&, const std::string&, std::string& fileName) override {
    if (Files.empty()) return false;
    fileName = Files.front();
    Files.pop_front();
    return !fileName.empty();
  }
};

class TAdminWorld : public permission_test::TSignedInWorld {
public:
  TAdminWorld() {
    RegisterOnce();
    FSavedXslRoot = GXslRootFolder;
    GXslRootFolder = SourceDir() + "/xslroot/en/";
    std::filesystem::copy_file(SourceDir() + "/data/auditlog.ini", GDataFolder + "auditlog.ini",
                               std::filesystem::copy_options::overwrite_existing);
    GQuarnelServer->SetSubdomainId("7");
    DefineAdministrationPermissions();
    SetQuarnelUserLockUI(&LockUI);
    SetShellOpenLauncher([this](const std::string& address, std::string&) {
      Opened.push_back(address);
      return true;
    });
  }
  ~TAdminWorld() {
    SetShellOpenLauncher({});
    SetQuarnelUserLockUI(nullptr);
    GXslRootFolder = FSavedXslRoot;
  }

  std::vector<std::string> UnpackedRequests(const std::string& rootName) const {
    return admin_test::UnpackedRequests(*Service, rootName);
  }

  TScriptedQuarnelUserLockUI LockUI;
  std::vector<std::string> Opened;

private:
  // The test definitions with sub-module 4 reaching 521: overriding a user's permissions (512),
  // the password policy (514), the e-mail settings (515) and the project fields (521).
  static void DefineAdministrationPermissions() {
    std::string xml = permission_test::DefinitionsXml();
    const std::string anchor = "name=\"Sub 4\">";
    std::string extra;
    for (int e = permission_test::DefinedCount(4); e < 21; ++e)
      extra += "<qn:permission enum=\"" + IntToStr(e) + "\" name=\"P" + IntToStr(501 + e) + "\"/>";
    for (size_t at = xml.find(anchor); at != std::string::npos; at = xml.find(anchor, at + anchor.size() + extra.size()))
      xml.insert(at + anchor.size(), extra);
    FinalizeQuarnelPermissions();
    SaveDataFile(xml, GDataFolder + "permissions.ini");
    InitializeQuarnelPermissions();
  }

  std::string FSavedXslRoot;
};

}  // namespace admin_test
