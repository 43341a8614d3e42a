#include "client/core/UnitQVDataObjectRequests.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

#include <fcntl.h>
#include <unistd.h>

#include "GLOBAL/FastXMLReader.h"
#include "GLOBAL/Streams.h"
#include "client/core/UnitQVDataObject.h"
#include "client/core/UnitQVProperties.h"
#include "client/core/UnitQuarnelCipher.h"
#include "client/core/UnitQuarnelCompression.h"
#include "client/core/UnitQuarnelTranslationManager.h"
#include "platform/os/Folders.h"
#include "platform/rtl/RunFiles.h"

namespace {

std::string RequestsText(const char* literal) { return Translate(QuarnelServerTextNamespace, literal); }

std::string DataObjectRequest(const char* element, const TQVDataObject& object, const std::string& xml) {
  const int parserType = object.GetParserType() & 0x7F;
  std::string request = "<qn:";
  request += element;
  request += " xmlns:qn=\"quarnel-node-2.2\" parsertype=\"";
  request += std::to_string(parserType);
  request += "\"><![CDATA[";
  request += PackText(xml);
  request += "]]></qn:";
  request += element;
  request += '>';
  return request;
}

void LoadReply(TQuarnelServer& server, TQVDataObject& object, const std::string& request) {
  std::string reply;
  server.SendRequest(request, false, reply);
  object.SetXML(UnpackObjectReply(server, reply));
}

void RequireUploadAllowed(const std::string& path) {
  if (path.empty() || !IsUploadFileAllowed(path)) {
    throw EQuarnelUploadError(Format(RequestsText(SErrorUploadNotAllowed), {path}));
  }
}

// Copies source to target (created or replaced, private to the user); the platform's file
// errors when either cannot be opened.
void CopyFileTo(const std::string& source, const std::string& target) {
  TFileStream input(source, fmOpenRead | fmShareDenyWrite);
  TFileStream output(target, fmCreate, 0600);
  if (input.Size() > 0) output.CopyFrom(input, 0);
}

// A new, empty file next to path for the download to go into (created exclusively, with the
// permissions a new file gets); empty when the folder takes no new file.
std::string MakeSiblingPartFile(const std::string& path) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::string part = path + ".part-" + NewTemporaryID();
    const int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
      close(fd);
      return part;
    }
    if (errno != EEXIST) break;
  }
  return {};
}

}  // namespace

// ---- Data objects --------------------------------------------------------------------------------

std::string PackText(std::string_view text) { return EncodeSixBitText(CompressString(text, true)); }

std::string UnpackText(std::string_view text) { return ExpandString(DecodeSixBitText(text), true); }

std::string RequestDataObjectXML(const TQVDataObject& object) {
  return DataObjectRequest("requestdataobject", object, object.GetRequestXML());
}

std::string UpdateDataObjectXML(const TQVDataObject& object) {
  return DataObjectRequest("updatedataobject", object, object.GetUpdateXML());
}

bool RequestDataObject(TQuarnelServer& server, TQVDataObject& object) {
  LoadReply(server, object, RequestDataObjectXML(object));
  return true;
}

bool UpdateDataObject(TQuarnelServer& server, TQVDataObject& object) {
  if (!object.Validate()) return false;
  LoadReply(server, object, UpdateDataObjectXML(object));
  return true;
}

std::string UnpackObjectReply(TQuarnelServer& server, const std::string& reply) {
  std::string packed;
  std::unique_ptr<TFastXMLReader> reader = server.ParseReplyFast(reply);
  if (reader && reader->NodeType() == fxStartElement && reader->Read() && reader->NodeType() == fxCData) {
    packed = reader->ReadElementText();
  }
  if (packed.empty()) throw EQuarnelServerError(RequestsText(SErrorNoObjectData));
  return UnpackText(packed);
}

// ---- Downloads -----------------------------------------------------------------------------------

bool DownloadToFile(TQuarnelServer& server, const std::string& address, const std::string& filePath,
                    const std::string& postData) {
  // The download goes into a new file beside the target and replaces it only once complete,
  // so a failure does not cost the user the file that was there. A target that may not be
  // written, or a folder that takes no new file, is opened directly and fails or works as such.
  std::string partPath;
  if (!FileExists(filePath) || access(filePath.c_str(), W_OK) == 0) partPath = MakeSiblingPartFile(filePath);
  const std::string& writePath = partPath.empty() ? filePath : partPath;

  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(writePath, fmCreate);
  } catch (...) {
    if (!partPath.empty()) DeleteFile(partPath);
    throw;
  }

  // The scope opens inside the clean-up: a transmit handler that raises leaves no part file.
  std::optional<TQuarnelServer::TExchangeScope> exchange;
  try {
    exchange.emplace(server, std::string());
    THTTPTransport& transport = server.Transport();
    transport.SetUrl(address);
    transport.SetPostData(postData);
    if (!postData.empty()) {
      transport.PostToStream(*file);
    } else {
      transport.GetToStream(*file);
    }
    file.reset();
    if (!partPath.empty()) {
      ForgetRunFile(partPath);
      if (rename(partPath.c_str(), filePath.c_str()) != 0) {
        const int error = errno;
        DeleteFile(partPath);
        throw EFCreateError(Format(SFCreateError, {filePath, std::string(strerror(error))}));
      }
      RecordWrittenFile(filePath);
    }
  } catch (...) {
    file.reset();
    if (!partPath.empty()) DeleteFile(partPath);
    if (exchange) exchange->Finish({});
    throw;
  }
  exchange->Finish({});
  return true;
}

std::string LocalPathForServiceName(const std::string& folder, const std::string& name) {
  return AddTrailingBackslash(folder) + SafeFileName(name);
}

// ---- Uploads -------------------------------------------------------------------------------------

std::string MakeTempUploadFileName(const std::string& filePath) {
  return GetTempFolder() + NewTemporaryID() + ExtractFileExt(SafeFileName(filePath));
}

std::string UploadUrl(const TQuarnelServer& server) {
  const char* scheme = server.EncryptionKind() == QuarnelEncryptionSSL ? "https://" : "http://";
  return scheme + server.Server() + QuarnelUploadPath;
}

void UploadAttachment(TQuarnelServer& server, const TXMLNode& attachment, std::string& reply) {
  const std::string original = attachment.GetAttribute("filename");
  const std::string tempFileName = attachment.GetAttribute("tempfilename");
  const bool sendFile = attachment.GetAttribute("updatedfile") == "true";
  const bool keepFile = !tempFileName.empty();

  // Refuse before the element changes or anything is copied.
  if (sendFile) RequireUploadAllowed(keepFile ? tempFileName : original);

  const std::string sendPath = keepFile ? tempFileName : MakeTempUploadFileName(original);
  // The copy serves only the upload: none is made (and none left behind) without one.
  if (!keepFile && sendFile) {
    try {
      CopyFileTo(original, sendPath);
    } catch (...) {
      DeleteFile(sendPath);
      throw;
    }
    AllowUploadFile(sendPath);
  }

  if (!original.empty()) attachment.SetAttribute("filename", SafeFileName(original));
  if (keepFile) attachment.RemoveAttribute("tempfilename");
  // The same name the upload's file part carries.
  attachment.SetAttribute("uploadedfilename", SafeFileName(sendPath));

  reply.clear();
  if (sendFile) UploadFile(server, sendPath, !keepFile, attachment, reply);

  const std::string sendMode = attachment.GetAttribute("sendmode");
  if (sendMode == "send") {
    server.SendRequest(attachment.Xml(), false, reply);
  } else if (sendMode == "none") {
    reply.clear();
  } else {
    server.SendUpdate(attachment.Xml(), reply);
  }
}

void UploadFile(TQuarnelServer& server, const std::string& filePath, bool deleteAfter,
                const TXMLNode& attachment, std::string& reply) {
  RequireUploadAllowed(filePath);
  reply.clear();
  THTTPTransport& transport = server.Transport();
  // The scope opens inside the clean-up: a transmit handler that raises still leaves the
  // transport out of multipart mode and removes the copy.
  std::optional<TQuarnelServer::TExchangeScope> exchange;
  const auto finish = [&] {
    if (exchange) exchange->CountersDown();
    transport.SetMultipart(false);
    transport.SetPostData({});
    if (deleteAfter) {
      DeleteFile(filePath);
      ForgetUploadFile(filePath);
    }
    if (exchange) exchange->Finish(reply);
  };
  try {
    transport.SetMultipart(true);
    exchange.emplace(server, attachment ? attachment.Xml() : std::string());
    {
      TMultiPartFormDataStream body;
      body.AddFile("file", filePath, "application/octet-stream");
      // The service sees the file's name, not where it lives here.
      body.Fields().back()->FileName = SafeFileName(filePath);
      transport.SetPostData(body.GetAsText());
    }
    transport.SetUrl(UploadUrl(server));
    transport.SetUserAgentParam(server.UserId());
    reply = transport.PostToString();
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// ---- The record ----------------------------------------------------------------------------------

void AllowUploadFile(const std::string& path) { RecordChosenFile(path); }
void ForgetUploadFile(const std::string& path) { ForgetRunFile(path); }
bool IsUploadFileAllowed(const std::string& path) { return IsRunFile(path); }
void ClearAllowedUploadFiles() { ClearRunFiles(); }
