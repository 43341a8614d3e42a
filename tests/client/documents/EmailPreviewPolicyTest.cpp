// The e-mail preview page's policy: a message's own scripts and handlers never run; the one
// script it allows is the page's attachment-link handler, named by its hash (which Python's
// hashlib computes here, not the program).

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "GLOBAL/GlobalXMLUtilities.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestPaths.h"

namespace {

// The path reaches Python as an argument in single quotes, so it must not contain a single quote
// itself. If the command cannot run the result is empty; otherwise Trim removes the line break
// that print adds.
std::string PythonSha256Base64(const std::string& path) {
  const std::string command = "/usr/bin/python3 -c 'import base64,hashlib,sys; print(base64.b64encode(hashlib.sha256("
                              "open(sys.argv[1], \"rb\").read()).digest()).decode())' '" + path + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[128];
    size_t n = 0;
    while ((n = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return Trim(out);
}

TEST(EmailPreviewPolicy, OnlyThePagesOwnLinkHandlerMayRun) {
  const TXMLNode sheet = LoadXMLFile(SourceDir() + "/xslroot/en/email/email.xsl");
  SetDocumentSelectionNamespaces(sheet.OwnerDocument(), "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"");
  // The hash covers the handler's exact text, so changing a single character of it in the
  // stylesheet requires a new hash in the policy.
  const std::string handler = sheet.SelectSingleNode("//a[@class = 'attachment']/@onclick").NodeValue();
  const std::string policy = sheet.SelectSingleNode("//meta[@http-equiv = 'Content-Security-Policy']/@content").NodeValue();
  ASSERT_FALSE(handler.empty());
  const size_t scripts = policy.find("script-src");
  ASSERT_NE(scripts, std::string::npos) << policy;
  // Cuts out the script-src directive up to its semicolon, or to the end if it is the last, so
  // that values of other directives cannot affect the checks.
  const std::string scriptPolicy = policy.substr(scripts, policy.find(';', scripts) - scripts);
  EXPECT_EQ(scriptPolicy.find("'unsafe-inline'"), std::string::npos) << scriptPolicy;
  const std::string script = ::testing::TempDir() + "/preview-handler.txt";
  // The temporary stream is closed at the end of this statement, so Python finds the complete
  // file.
  std::ofstream(script, std::ios::binary) << handler;
  const std::string hash = PythonSha256Base64(script);
  // An empty hash means that Python gave no answer, which should fail here and not as a policy
  // mismatch.
  ASSERT_FALSE(hash.empty());
  EXPECT_NE(scriptPolicy.find("'sha256-" + hash + "'"), std::string::npos) << scriptPolicy;
}

}  // namespace
