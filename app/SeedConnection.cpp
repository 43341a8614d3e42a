// Writes a connections file holding one connection whose password is kept, enciphered as the
// client stores it:
//
//   seedconnection <program folder> <connections file> <name> <server> <subdomain> <user>
//
// The password is read from the first line of standard input, so that it never appears in a
// process list; an empty line keeps none. The packet key is the program folder's (or QUARNEL_PACKET_KEY). The same password,
// enciphered, becomes the installation's custom-constraint password, so that the demo user reaches
// the custom constraint editor.

#include <iostream>
#include <string>

#include "client/core/UnitQuarnelBrowserUtilities.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelDataFiles.h"
#include "client/optimization/UnitBidOptimizationConstraintEditors.h"
#include "platform/os/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "platform/xml/XmlDom.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: seedconnection <program folder> <connections file> <name> <server> <subdomain> "
                 "<user> < password\n";
    return 2;
  }
  try {
    if (!LoadPacketKey(argv[1])) {
      std::cerr << "seedconnection: no packet key in " << argv[1] << "\n";
      return 1;
    }
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();

    TXMLDocument document = TXMLDocument::Create();
    document.LoadXML(QuarnelEmptySettingsXml);
    const TXMLNode root = document.DocumentElement();
    TXMLNode connections = root.FirstChild();
    const TXMLNode connection = document.AppendNewElement(connections, "qn:connection", "quarnel-node-2.2");
    connection.SetAttribute("name", argv[3]);
    connection.SetAttribute("server", argv[4]);
    connection.SetAttribute("subdomain", argv[5]);
    connection.SetAttribute("username", argv[6]);
    // An empty line keeps no password: the client asks for it when it connects.
    if (!password.empty()) connection.SetAttribute("password", EncryptString(password));
    connection.SetAttribute("savepassword", password.empty() ? "0" : "1");
    connection.SetAttribute("cansavepasswords", "1");
    connection.SetAttribute("transport", "Advanced IE");
    connection.SetAttribute("encryption", "SSL");

    const std::string path = argv[2];
    if (!ForcePrivateDirectories(ExtractFilePath(path))) {
      std::cerr << "seedconnection: cannot create the folder of " << path << "\n";
      return 1;
    }
    GDebugXml = false;
    SaveDataFile(root.Xml(), path);

    TRegistry registry(HKEY_LOCAL_MACHINE);
    if (!registry.OpenKey(std::string("\\") + CustomConstraintPasswordKey, true)) {
      std::cerr << "seedconnection: cannot write the custom-constraint password\n";
      return 1;
    }
    registry.WriteString(CustomConstraintPasswordValue, EncryptText(password, true));
  } catch (const std::exception& error) {
    std::cerr << "seedconnection: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
