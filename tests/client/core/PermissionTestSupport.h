#pragma once
// The permission tests' world: a definitions file in a private data folder, a global session
// signed in to the stand-in service, and builders of the permission XML the service answers.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQVDataParser.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelPermissions.h"
#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/SysUtils.h"
#include "tools/localservice/LocalService.h"

namespace permission_test {

// How many permissions the test definitions list per sub-module: sub-module 1 has three, 14
// lists forty (more than a mask holds), every other one ten.
inline int DefinedCount(int subModule) {
  if (subModule == 1) return 3;
  if (subModule == 8) return 12;  // the survey sub-module, as the installation defines it
  if (subModule == 14) return 40;
  return 10;
}

inline std::string DefinitionsXml() {
  std::string xml = "<qn:permissiondefinitions xmlns:qn=\"quarnel-node-2.2\">";
  for (int module = 0; module <= 4; ++module) {
    for (int userType = 0; userType <= 1; ++userType) {
      xml += "<qn:permissionmodule permissionmoduleid=\"" + IntToStr(module) + "\" permissionusertypeid=\"" +
             IntToStr(userType) + "\">";
      for (int subModule = 0; subModule <= MaxPermissionSubModule; ++subModule) {
        if (PermissionModuleOfSubModule(subModule) != module) continue;
        // Bidder sub-modules under the bidder module definitions, the rest under the sponsor ones.
        const bool bidder = subModule == 10 || subModule == 11 || subModule == 12 || subModule == 15;
        if (bidder != (userType == 1)) continue;
        xml += "<qn:permissionsubmodule permissionsubmoduleid=\"" + IntToStr(subModule) + "\" name=\"Sub " +
               IntToStr(subModule) + "\">";
        for (int e = 0; e < DefinedCount(subModule); ++e)
          xml += "<qn:permission enum=\"" + IntToStr(e) + "\" name=\"P" + IntToStr((subModule + 1) * 100 + 1 + e) +
                 "\"/>";
        xml += "</qn:permissionsubmodule>";
      }
      xml += "</qn:permissionmodule>";
    }
  }
  return xml + "</qn:permissiondefinitions>";
}

// One qn:permission of a set.
struct TPerm {
  int SubModule;
  uint32_t Access = 0;
  uint32_t Grant = 0;
  uint32_t AccessMask = 0;
  uint32_t GrantMask = 0;
};

inline std::string PermissionXml(const std::string& setId, const TPerm& p) {
  return "<qn:permission permissionsetid=\"" + setId + "\" permissionsubmoduleid=\"" + IntToStr(p.SubModule) +
         "\" accesspermissions=\"" + PermissionMaskToText(p.Access) + "\" accesspermissionsmask=\"" +
         PermissionMaskToText(p.AccessMask) + "\" grantpermissions=\"" + PermissionMaskToText(p.Grant) +
         "\" grantpermissionsmask=\"" + PermissionMaskToText(p.GrantMask) + "\"/>";
}

inline std::string SetXml(const std::string& element, const std::string& setId, int module, int userType,
                          const std::vector<TPerm>& perms) {
  std::string xml = "<" + element + " permissionsetid=\"" + setId + "\" permissionmoduleid=\"" + IntToStr(module) +
                    "\" permissionusertypeid=\"" + IntToStr(userType) + "\">";
  for (const TPerm& p : perms) xml += PermissionXml(setId, p);
  return xml + "</" + element + ">";
}

struct TRole {
  int Id;
  int Module = 0;
  int UserType = 0;
  std::vector<TPerm> Perms;
  bool IsDefault = false;
  bool IsDeleted = false;
};

inline std::string RoleXml(const TRole& r) {
  const std::string setId = IntToStr(1000 + r.Id);
  return "<qn:permissionrole permissionroleid=\"" + IntToStr(r.Id) + "\" name=\"Role " + IntToStr(r.Id) +
         "\" isdefault=\"" + (r.IsDefault ? "1" : "0") + "\" isdeleted=\"" + (r.IsDeleted ? "1" : "0") +
         "\" sortorder=\"" + IntToStr(r.Id) + "\" permissionsetid=\"" + setId + "\">" +
         SetXml("qn:permissionset", setId, r.Module, r.UserType, r.Perms) + "</qn:permissionrole>";
}

inline std::string RolesXml(const std::vector<TRole>& roles, int module = -1) {
  std::string xml = "<qn:permissionroles xmlns:qn=\"quarnel-node-2.2\"";
  if (module >= 0) xml += " permissionmoduleid=\"" + IntToStr(module) + "\"";
  xml += ">";
  for (const TRole& r : roles) xml += RoleXml(r);
  return xml + "</qn:permissionroles>";
}

// A user's qn:permissions; with override perms an override set "ov<role>".
inline std::string PermissionsXml(int objectId, int module, int roleId, int userId,
                                  const std::vector<TPerm>& overridePerms = {}, bool withOverride = false,
                                  bool namespaceDeclaration = true) {
  std::string xml = std::string("<qn:permissions") + (namespaceDeclaration ? " xmlns:qn=\"quarnel-node-2.2\"" : "") +
                    " objectid=\"" + IntToStr(objectId) + "\" permissionmoduleid=\"" + IntToStr(module) +
                    "\" permissionroleid=\"" + IntToStr(roleId) + "\" userid=\"" + IntToStr(userId) + "\">";
  if (withOverride || !overridePerms.empty())
    xml += SetXml("qn:permissionset", "ov" + IntToStr(roleId), module, -1, overridePerms);
  return xml + "</qn:permissions>";
}

// The element text with the qn declaration on its root when it has none.
inline std::string WithQn(std::string xml) {
  if (xml.find("xmlns:qn=") != std::string::npos) return xml;
  const size_t end = xml.find_first_of(" />", 1);
  return xml.insert(end, " xmlns:qn=\"quarnel-node-2.2\"");
}

// A parsed element whose document resolves the qn prefix in XPath.
inline TXMLNode QnElement(const std::string& xml) {
  const TXMLNode node = LoadXML(WithQn(xml));
  SetDocumentSelectionNamespaces(node.OwnerDocument(), "xmlns:qn=\"quarnel-node-2.2\"");
  return node;
}

inline uint32_t Bits(std::initializer_list<int> enums) {
  uint32_t mask = 0;
  for (int e : enums) mask |= uint32_t{1} << e;
  return mask;
}

// A private data folder holding the test definitions, made the global data folder, and a fresh
// global permission service.
class TPermissionWorld {
public:
  TPermissionWorld() {
    char pattern[] = "/tmp/quarnel-permissions-XXXXXX";
    FFolder = mkdtemp(pattern);
    FSavedDataFolder = GDataFolder;
    FSavedDebugXml = GDebugXml;
    FSavedNamespaces = GQVDataObjectXMLNamespaces;
    GDataFolder = FFolder + "/";
    GDebugXml = true;
    GQVDataObjectXMLNamespaces = QuarnelDataNamespaceDeclarations;
    SaveDataFile(DefinitionsXml(), GDataFolder + "permissions.ini");
    InitializeQuarnelPermissions();
  }
  ~TPermissionWorld() {
    FinalizeQuarnelPermissions();
    GDataFolder = FSavedDataFolder;
    GDebugXml = FSavedDebugXml;
    GQVDataObjectXMLNamespaces = FSavedNamespaces;
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }
  TPermissionWorld(const TPermissionWorld&) = delete;
  TPermissionWorld& operator=(const TPermissionWorld&) = delete;

private:
  std::string FFolder;
  std::string FSavedDataFolder;
  bool FSavedDebugXml = false;
  std::string FSavedNamespaces;
};

// The global session, signed in to a stand-in service over HTTP with the native cipher.
class TSignedInWorld : public TPermissionWorld {
public:
  explicit TSignedInWorld(const std::string& userId = "42") {
    SetPacketKey(LocalServiceTestPacketKey());
    Service = StartTestService(false);
    FSavedServer = std::move(GQuarnelServer);
    GQuarnelServer = std::make_unique<TQuarnelServer>("perm-session");
    GQuarnelServer->SetUI(&UI);
    Connection = LoadXML(
        "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Local\" server=\"" + Service->Host() +
        "\" username=\"tester\" password=\"" + EncryptString("secret") + "\" userid=\"" + userId +
        "\" subdomain=\"acme\" transport=\"XMLHTTP\" encryption=\"Native\"><qn:passwordtimeoutrequest "
        "forcepasswordtimeoutseconds=\"0\" cansavepasswords=\"1\"/></qn:connection>");
    GQuarnelServer->LoadConnection(Connection);
    GQuarnelServer->SetRootSubdomain("acme");
    GQuarnelServer->SetRootSubdomainId("7");
    Service->ClearRequests();
  }
  ~TSignedInWorld() {
    GQuarnelServer = std::move(FSavedServer);
    Service.reset();
  }

  // The request texts the service saw whose root has that local name.
  std::vector<std::string> RequestsOf(const std::string& rootName) const {
    std::vector<std::string> texts;
    for (const TLocalServiceRequest& request : Service->Requests())
      if (request.RootName == rootName) texts.push_back(request.RequestXml);
    return texts;
  }

  std::unique_ptr<TLocalService> Service;
  TScriptedQuarnelServerUI UI;
  TXMLNode Connection;

private:
  std::unique_ptr<TQuarnelServer> FSavedServer;
};

// The service's answer to a lock request; a refusal names its holder (Jane Doe).
inline std::string LockAnswer(bool success, const std::string& holder = {}) {
  std::string xml = std::string("<qn:userlock xmlns:qn=\"quarnel-node-2.2\" success=\"") + (success ? "true" : "false") + "\"";
  if (!holder.empty()) xml += " userid=\"" + holder + "\" firstname=\"Jane\" lastname=\"Doe\"";
  return xml + "/>";
}

}  // namespace permission_test
