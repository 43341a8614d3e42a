#pragma once
// The connections file of the user (qn:settings with qn:connections, qn:options and the main
// window's layout) and the connection element qn:connection, which is also the XML of a
// connection node of the navigation tree and what the server session loads.
//
// Values are attribute texts; an absent attribute and an empty one mean the same. The password
// is always kept enciphered. The file is read by the start-up hub (LoadGlobalSettings, which
// keeps an unreadable file aside and tells the user); this unit writes it and reads the values
// of its records.

#include <functional>
#include <string>
#include <vector>

#include "platform/xml/XmlDom.h"

class TQuarnelBrowserUserSettings;

inline constexpr const char* QuarnelNodeNamespace = "quarnel-node-2.2";
inline constexpr const char* QuarnelEncryptionNameSSL = "SSL";
inline constexpr const char* QuarnelEncryptionNameNative = "Native";

// The element names of the file.
inline constexpr const char* QuarnelSettingsElement = "qn:settings";
inline constexpr const char* QuarnelConnectionsElement = "qn:connections";
inline constexpr const char* QuarnelConnectionElement = "qn:connection";
inline constexpr const char* QuarnelOptionsElement = "qn:options";
inline constexpr const char* QuarnelMainWindowLayoutElement = "qn:formtarvixbrowser";

// Attributes of the signed-in session that never reach the file.
inline constexpr const char* QuarnelSessionOnlyAttributes[] = {
    "redirectedserver", "companyid", "userid", "usertype", "permissionusertypeid", "permissionroleid",
};

// ---- Reading a connection's values --------------------------------------------------------------

// "server", followed by "/" and "subdomain" when the subdomain is not empty.
std::string ConnectionServerLocation(const TXMLNode& connection);
// transport: "XMLHTTP" 0, "Legacy" 1, anything else 2 ("Advanced IE"); exact names.
int ConnectionTransportKind(const TXMLNode& connection);
// encryption: "Native" 1, anything else 0 ("SSL"); exact names.
int ConnectionEncryptionKind(const TXMLNode& connection);
// proxyport as a decimal number; 0 when it is not one.
int ConnectionProxyPort(const TXMLNode& connection);
// proxysafe: only the exact text "false" forbids requests by GET.
bool ConnectionProxySafe(const TXMLNode& connection);
// cansavepasswords = "1": the service lets the user keep the password in the file.
bool ConnectionCanSavePasswords(const TXMLNode& connection);
// savepassword = "1": the user chose to keep the password.
bool ConnectionSavesPassword(const TXMLNode& connection);

// The names of the transport and encryption kinds as the file writes them; any other kind gives
// the default name ("Advanced IE", "SSL").
std::string TransportNameOfKind(int kind);
std::string EncryptionNameOfKind(int kind);

// ---- Finding connections ------------------------------------------------------------------------

// The qn:connection children of a qn:connections element, or of the qn:connections of a
// qn:settings element, in order.
std::vector<TXMLNode> ConnectionElements(const TXMLNode& settingsOrConnections);
// The first of them whose name is exactly name (a name is compared as text, never put into an
// XPath expression); nothing when there is none.
TXMLNode FindConnectionByName(const TXMLNode& settingsOrConnections, const std::string& name);

// A connection element parsed from its text in a document of its own, with the data namespaces
// as XPath prefixes. Raises the XML layer's parse error.
TXMLNode LoadConnectionXml(const std::string& xml);

// ---- Writing the file ---------------------------------------------------------------------------

// The root (qn:settings) of a new empty settings document.
TXMLNode NewSettingsDocument();

// Appends to connections a shallow copy of connection (its attributes, no children) as the file
// keeps it: without the session-only attributes, and without password unless both savepassword
// and cansavepasswords are "1". Returns the copy.
TXMLNode AppendConnectionForFile(const TXMLNode& connection, const TXMLNode& connections);

// Writes the main window's layout element under the settings root.
using TSettingsLayoutWriter = std::function<void(const TXMLNode& settingsRoot)>;

// The whole file as the tree holds it: a new document, one copy per qn:connection child of
// treeConnections (the tree root's element), in order, the user options (when given) in
// qn:options and the layout (when given) after them. Returns the root (qn:settings).
TXMLNode BuildConnectionsDocument(const TXMLNode& treeConnections, const TQuarnelBrowserUserSettings* options,
                                  const TSettingsLayoutWriter& writeLayout = {});

// Creates the file's folder when missing and writes the document as a data file (private to the
// user), replacing the old file at once (a temporary file in the same folder, synced, renamed
// over it); the old file's bytes are kept first as ConnectionsBackupFileName. Raises the file
// error (EInOutError) when it cannot be written; the old file is then unchanged.
void WriteConnectionsFile(const TXMLNode& settingsRoot, const std::string& path);
// Where WriteConnectionsFile keeps the previous copy: the file's name with ".bak" added.
std::string ConnectionsBackupFileName(const std::string& path);

// BuildConnectionsDocument, then WriteConnectionsFile. Returns the document written.
TXMLNode SaveConnectionsFile(const TXMLNode& treeConnections, const std::string& path,
                             const TQuarnelBrowserUserSettings* options,
                             const TSettingsLayoutWriter& writeLayout = {});
