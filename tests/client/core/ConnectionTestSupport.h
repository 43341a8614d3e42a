#pragma once
// A private world for the tests of connections, account services and their dialogs: a temporary
// program and user folder, the stand-in service's packet key and certificate, the account style
// sheet, and the process-wide globals these units read, put back after each test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/core/UnitQuarnelServer.h"
#include "client/core/UnitQuarnelServerUI.h"
#include "platform/http/HttpClient.h"
#include "tools/localservice/LocalService.h"
#include "tools/localservice/TestCertificate.h"

namespace connection_test {

// The account style sheet of the tests: in the mode "preprocess" it copies the request and marks
// it; outside that mode it writes something the service would refuse.
inline constexpr const char* AccountStylesheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:qn="quarnel-node-2.2">
  <xsl:output method="xml" encoding="UTF-8"/>
  <xsl:template match="/">
    <qn:wrongmode/>
  </xsl:template>
  <xsl:template match="/" mode="preprocess">
    <xsl:apply-templates select="*" mode="preprocess"/>
  </xsl:template>
  <xsl:template match="*" mode="preprocess">
    <xsl:copy>
      <xsl:copy-of select="@*"/>
      <xsl:attribute name="preprocessed">1</xsl:attribute>
    </xsl:copy>
  </xsl:template>
</xsl:stylesheet>
)";

inline std::string ReadRaw(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The globals the units under test read, saved at construction and put back at destruction.
class TSavedGlobals {
public:
  TSavedGlobals()
      : FConnectionsFile(GConnectionsFile),
        FXslRootFolder(GXslRootFolder),
        FWebRootFolder(GWebRootFolder),
        FApplicationFolder(GApplicationFolder),
        FApplicationDataFolder(GApplicationDataFolder),
        FDefaultServer(GDefaultServer),
        FDefaultSubdomain(GDefaultSubdomain),
        FSettingsDocument(GSettingsDocument),
        FXslDefinitions(GXslDefinitions),
        FDebugXml(GDebugXml),
        FServer(std::move(GQuarnelServer)) {}
  ~TSavedGlobals() {
    GConnectionsFile = FConnectionsFile;
    GXslRootFolder = FXslRootFolder;
    GWebRootFolder = FWebRootFolder;
    GApplicationFolder = FApplicationFolder;
    GApplicationDataFolder = FApplicationDataFolder;
    GDefaultServer = FDefaultServer;
    GDefaultSubdomain = FDefaultSubdomain;
    GSettingsDocument = FSettingsDocument;
    GXslDefinitions = FXslDefinitions;
    GDebugXml = FDebugXml;
    GQuarnelServer = std::move(FServer);
  }

private:
  std::string FConnectionsFile;
  std::string FXslRootFolder;
  std::string FWebRootFolder;
  std::string FApplicationFolder;
  std::string FApplicationDataFolder;
  std::string FDefaultServer;
  std::string FDefaultSubdomain;
  TXMLNode FSettingsDocument;
  TXMLNode FXslDefinitions;
  bool FDebugXml;
  std::unique_ptr<TQuarnelServer> FServer;
};

// Base: the test class to build on (the widget tests put theirs with its scripted prompt).
template <class Base = ::testing::Test>
class TConnectionWorldOf : public Base {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarnel-connections-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    Root = pattern + "/";
    SetPacketKey(LocalServiceTestPacketKey());
    SetHttpCAFile(SharedTestCertificate().CertFile);
    RequestsInProgress = 0;
    GDebugXml = false;
    GApplicationFolder = Root + "program/";
    // Caches the session writes (subdomain information) stay in the world, not the working folder.
    GApplicationDataFolder = Root + "user/";
    GXslRootFolder = Root + "program/xslroot/en/";
    GWebRootFolder = Root + "program/webroot/";
    GConnectionsFile = Root + "user/data/connections.ini";
    GDefaultServer = "service.bidvane.example";
    GDefaultSubdomain.clear();
    GSettingsDocument = LoadDataXml(QuarnelEmptySettingsXml);
    std::filesystem::create_directories(GXslRootFolder + "default");
    std::filesystem::create_directories(GApplicationFolder + "data");
    SaveDataFile(AccountStylesheet, GXslRootFolder + "default/forgotusername.xsl", TDataFileAccess::dfaShared);
  }

  void TearDown() override {
    SetHttpCAFile("");
    std::error_code ignored;
    std::filesystem::remove_all(Root, ignored);
  }

  // A connection element for the stand-in: SSL towards https, Native towards http.
  static std::string ConnectionXml(const TLocalService& service, const std::string& extra = {},
                                   const std::string& user = "tester", const std::string& password = "secret") {
    const bool https = service.BaseUrl().compare(0, 6, "https:") == 0;
    return "<qn:connection xmlns:qn=\"quarnel-node-2.2\" name=\"Local\" server=\"" + service.Host() +
           "\" username=\"" + user + "\" password=\"" + EncryptString(password) + "\" encryption=\"" +
           (https ? "SSL" : "Native") + "\"" + extra + "/>";
  }

  // The global session on the stand-in as the tree leaves it after a connection.
  TQuarnelServer& ConnectGlobalSession(const TLocalService& service, const std::string& password = "secret") {
    GQuarnelServer = std::make_unique<TQuarnelServer>("connection-test");
    GQuarnelServer->SetUI(&UI);
    GQuarnelServer->LoadConnection(LoadDataXml(ConnectionXml(service, {}, "tester", password)));
    return *GQuarnelServer;
  }

  // The UI outlives the sessions that point to it, which Saved frees or puts back.
  TScriptedQuarnelServerUI UI;
  TSavedGlobals Saved;
  std::string Root;
};

using TConnectionWorld = TConnectionWorldOf<>;

}  // namespace connection_test
