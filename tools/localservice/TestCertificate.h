#pragma once
// A self-signed certificate for 127.0.0.1, made with the openssl command for tests of HTTPS on
// loopback. Only IP:127.0.0.1 is in the certificate, so a client that trusts it reaches
// https://127.0.0.1:PORT and is refused at https://localhost:PORT.

#include <string>

struct TTestCertificate {
  std::string Folder;    // private folder (mode 0700) that holds both files
  std::string CertFile;  // PEM certificate, also the CA file a client trusts
  std::string KeyFile;   // PEM private key, unencrypted
};

// Makes a new key and certificate in a new private folder under TMPDIR (or /tmp). Raises
// std::runtime_error when openssl cannot be run or fails.
TTestCertificate MakeTestCertificate();

// One certificate per process, made on first use and removed when the process ends.
const TTestCertificate& SharedTestCertificate();
