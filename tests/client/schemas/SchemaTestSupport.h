#pragma once
// What the custom-field tests share: the qn namespace for parsed objects and the message of a
// failing call.

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVDataParser.h"
#include "client/schemas/UnitSchemaDataObjects.h"
#include "tests/TestPaths.h"

namespace schema_test {

inline constexpr const char* QnDeclaration = "xmlns:qn=\"quarnel-node-2.2\"";

// A stand-in answer file (tools/localservice/data/answers) as it is stored.
inline std::string Fixture(const std::string& name) {
  std::ifstream in(SourceDir() + "/tools/localservice/data/answers/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string WithQn(std::string xml) {
  if (xml.find("xmlns:qn=") != std::string::npos) return xml;
  const size_t end = xml.find_first_of(" />", 1);
  return xml.insert(end, std::string(" ") + QnDeclaration);
}

template <class T>
std::unique_ptr<T> Make(const std::string& xml) {
  return TQVDataObjectFactory::CreateObjectFromXML<T>(WithQn(xml), true);
}

template <class E = EQuarnelError, class F>
std::string MessageOf(F&& call) {
  try {
    std::forward<F>(call)();
  } catch (const E& error) {
    return error.what();
  }
  return "(no failure)";
}

class TNamespaceScope {
public:
  TNamespaceScope() : FSaved(GQVDataObjectXMLNamespaces) {
    GQVDataObjectXMLNamespaces = QnDeclaration;
    RegisterSchemaDataObjects();
  }
  ~TNamespaceScope() { GQVDataObjectXMLNamespaces = FSaved; }

private:
  std::string FSaved;
};

}  // namespace schema_test
