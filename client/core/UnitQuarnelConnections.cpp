/*
 * Reads the values of connection elements from their attributes and writes the user's connections
 * to the settings file. Saving goes in two steps: a new settings document is built from copies of
 * the tree's connections, then it is serialized and put in place of the old file. Because the
 * values to be left out are removed from the copies, the live tree keeps its session data and
 * passwords.
 */
#include "client/core/UnitQuarnelConnections.h"

#include <fstream>
#include <iterator>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "client/core/UnitHTTPTransport.h"
#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "platform/os/Folders.h"
#include "platform/rtl/SysUtils.h"

std::string ConnectionServerLocation(const TXMLNode& connection) {
  std::string location = GetAttribute(connection, "server");
  const std::string subdomain = GetAttribute(connection, "subdomain");
  if (!subdomain.empty()) location += "/" + subdomain;
  return location;
}

int ConnectionTransportKind(const TXMLNode& connection) {
  return TransportKindFromName(GetAttribute(connection, "transport"));
}

int ConnectionEncryptionKind(const TXMLNode& connection) {
  return EncryptionKindFromName(GetAttribute(connection, "encryption"));
}

int ConnectionProxyPort(const TXMLNode& connection) {
  return StrToIntDef(GetAttribute(connection, "proxyport"), 0);
}

// An absent attribute counts as safe, and so does "False", since the comparison is case-sensitive.
bool ConnectionProxySafe(const TXMLNode& connection) { return GetAttribute(connection, "proxysafe") != "false"; }

bool ConnectionCanSavePasswords(const TXMLNode& connection) {
  return GetAttribute(connection, "cansavepasswords") == "1";
}

bool ConnectionSavesPassword(const TXMLNode& connection) { return GetAttribute(connection, "savepassword") == "1"; }

std::string TransportNameOfKind(int kind) {
  switch (kind) {
    case 0: return HTTPTransportNameXMLHTTP;
    case 1: return HTTPTransportNameLegacy;
    default: return HTTPTransportNameAdvancedIE;
  }
}

std::string EncryptionNameOfKind(int kind) {
  return kind == 1 ? QuarnelEncryptionNameNative : QuarnelEncryptionNameSSL;
}

// Accepts either level: a qn:settings element is first narrowed to its first qn:connections child,
// while any other element is searched directly. A null node gives an empty list.
std::vector<TXMLNode> ConnectionElements(const TXMLNode& settingsOrConnections) {
  std::vector<TXMLNode> connections;
  if (!settingsOrConnections) return connections;
  TXMLNode parent = settingsOrConnections;
  if (parent.NodeName() == QuarnelSettingsElement) {
    // Cleared so that settings without a qn:connections child end in an empty list instead of
    // having their own children searched.
    parent = TXMLNode();
    for (TXMLNode child = settingsOrConnections.FirstChild(); child; child = child.NextSibling())
      if (child.NodeType() == NODE_ELEMENT && child.NodeName() == QuarnelConnectionsElement) {
        parent = child;
        break;
      }
    if (!parent) return connections;
  }
  for (TXMLNode child = parent.FirstChild(); child; child = child.NextSibling())
    if (child.NodeType() == NODE_ELEMENT && child.NodeName() == QuarnelConnectionElement)
      connections.push_back(child);
  return connections;
}

TXMLNode FindConnectionByName(const TXMLNode& settingsOrConnections, const std::string& name) {
  for (const TXMLNode& connection : ConnectionElements(settingsOrConnections))
    if (connection.GetAttribute("name") == name) return connection;
  return {};
}

TXMLNode LoadConnectionXml(const std::string& xml) { return LoadDataXml(xml); }

TXMLNode NewSettingsDocument() { return LoadDataXml(QuarnelEmptySettingsXml); }

TXMLNode AppendConnectionForFile(const TXMLNode& connection, const TXMLNode& connections) {
  const TXMLNode copy = AppendNodeCopy(connection, connections, false);
  for (const char* name : QuarnelSessionOnlyAttributes) copy.RemoveAttribute(name);
  // Both flags are read from the copy and stay in it; only the password goes. With savepassword
  // "1" but cansavepasswords absent, the file keeps the user's choice without the password.
  if (!(ConnectionSavesPassword(copy) && ConnectionCanSavePasswords(copy))) copy.RemoveAttribute("password");
  return copy;
}

// The connections are appended to the qn:connections element that the empty settings text has to
// supply. Null options and an empty writeLayout skip their parts.
TXMLNode BuildConnectionsDocument(const TXMLNode& treeConnections, const TQuarnelBrowserUserSettings* options,
                                  const TSettingsLayoutWriter& writeLayout) {
  const TXMLNode root = NewSettingsDocument();
  const TXMLNode connections = root.SelectSingleNode(QuarnelConnectionsElement);
  for (const TXMLNode& connection : ConnectionElements(treeConnections))
    AppendConnectionForFile(connection, connections);
  if (options) options->SaveToXml(root);
  if (writeLayout) writeLayout(root);
  return root;
}

void WriteConnectionsFile(const TXMLNode& settingsRoot, const std::string& path) {
  const std::string fileName = NormalizePath(path);
  // The folder has to exist before the backup or the new file can be written into it.
  ForcePrivateDirectories(ExtractFilePath(fileName));
  const std::string xml = settingsRoot.Xml();
  // The file as it was stays beside the new one: a save that went wrong loses no connection.
  std::ifstream previous(fileName, std::ios::binary);
  // On the first save there is no file to open, so no backup is made.
  if (previous) {
    // The raw bytes are copied without parsing, so the backup matches the old file even if its XML
    // is damaged. The extra parentheses keep the line from being read as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(previous)), std::istreambuf_iterator<char>());
    // A read that broke off is not written, which leaves an earlier backup in place instead of
    // replacing it with a partial one. This must come before SaveDataFile, after which the old
    // contents are gone from this name.
    if (!previous.bad()) WriteFileReplacing(ConnectionsBackupFileName(fileName), bytes, TDataFileAccess::dfaPrivate);
  }
  SaveDataFile(xml, fileName, TDataFileAccess::dfaPrivate);
}

std::string ConnectionsBackupFileName(const std::string& path) { return NormalizePath(path) + ".bak"; }

// The root is returned only after the write has succeeded; an error raised while writing passes to
// the caller.
TXMLNode SaveConnectionsFile(const TXMLNode& treeConnections, const std::string& path,
                             const TQuarnelBrowserUserSettings* options, const TSettingsLayoutWriter& writeLayout) {
  const TXMLNode root = BuildConnectionsDocument(treeConnections, options, writeLayout);
  WriteConnectionsFile(root, path);
  return root;
}
