#pragma once
// What the server session moves besides requests: whole data objects, packed into a CDATA
// section (compressed, then 6-bit text; the envelope's own cipher applies on top), uploads of
// files as multipart form data to the upload endpoint, and downloads of any address into a
// local file.
//
// Uploads send only files this run may send: one the user chose (the file dialogs record it
// with AllowUploadFile) or one the client wrote itself. A path that reached the client only as
// an attribute from the service is refused with EQuarnelUploadError, and nothing is deleted.

#include <string>
#include <string_view>

#include "client/core/UnitQuarnelServer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/xml/XmlDom.h"

class TQVDataObject;

QUARNEL_DECLARE_ERROR(EQuarnelUploadError, EQuarnelError)

inline constexpr const char* SErrorNoObjectData =
    "_CErrorNoObjectData|The server returned no data for the specified object. The object may have "
    "been deleted. Please try again.";
inline constexpr const char* SErrorUploadNotAllowed =
    "_CErrorUploadNotAllowed|The file \"%s\" cannot be sent: it was neither chosen by you nor "
    "written by this program.";

inline constexpr const char* QuarnelUploadPath = "/quarnelisapi/attachments/upload.asp";

// ---- Data objects --------------------------------------------------------------------------------

// Asks the service for the object's current state and loads the answer into the object, in
// place of its element. True.
bool RequestDataObject(TQuarnelServer& server, TQVDataObject& object);
// Validate first (false: nothing is sent and the result is false), then stores the object's
// changes and loads the answer into it, so that it shows the service's view (new ids included).
bool UpdateDataObject(TQuarnelServer& server, TQVDataObject& object);

// The request texts as sent (exported for tests).
std::string RequestDataObjectXML(const TQVDataObject& object);
std::string UpdateDataObjectXML(const TQVDataObject& object);

// Compressed (LH5, a private compressor), then 6-bit text; and back.
std::string PackText(std::string_view text);
std::string UnpackText(std::string_view text);
// The packed text of the CDATA section that follows the first element of the answer's payload,
// unpacked. Error answers raise as ParseReplyFast does; no packed text raises
// SErrorNoObjectData.
std::string UnpackObjectReply(TQuarnelServer& server, const std::string& reply);

// ---- Files ---------------------------------------------------------------------------------------

// Fetches the address as it stands (GET, or POST of postData when there is any) into the file
// at filePath, which the caller chooses. No envelope, cipher or expansion. The file is replaced
// only when the download succeeds; a failure raises the transport's message and leaves an
// existing file as it was. True.
bool DownloadToFile(TQuarnelServer& server, const std::string& address, const std::string& filePath,
                    const std::string& postData = {});

// Where a file the service names goes in folder: folder plus the name reduced to a safe base
// name (SafeFileName).
std::string LocalPathForServiceName(const std::string& folder, const std::string& name);

// The temporary folder, a new GUID text without braces, and the (safe) extension of filePath.
std::string MakeTempUploadFileName(const std::string& filePath);

// Sends the attachment element (of any module): filename is reduced to the file's name; the
// file sent is tempfilename when present (the attribute is removed, the file kept), otherwise a
// temporary copy of the file filename named (deleted afterwards); uploadedfilename names the
// file sent. The file goes up only when updatedfile is "true" (a copy is made only then). Then
// by sendmode: "send" SendRequest of the element, "none" nothing (the reply is cleared), anything
// else SendUpdate; that reply is the result.
void UploadAttachment(TQuarnelServer& server, const TXMLNode& attachment, std::string& reply);
// Posts the file as the one part "file" (the file's base name as file name,
// application/octet-stream) to the upload endpoint of the session's encryption kind, and
// returns the answer. Deletes the file afterwards when deleteAfter is set, on every path out.
void UploadFile(TQuarnelServer& server, const std::string& filePath, bool deleteAfter,
                const TXMLNode& attachment, std::string& reply);
// The upload address of the session: https (SSL) or http (native) with Server as host.
std::string UploadUrl(const TQuarnelServer& server);

// The files this run may upload: the run's record (platform/rtl/RunFiles.h), which already holds
// every file the program wrote and every file picked in a file dialog. AllowUploadFile adds one
// as the user's choice. Thread-safe.
void AllowUploadFile(const std::string& path);
void ForgetUploadFile(const std::string& path);
bool IsUploadFileAllowed(const std::string& path);
void ClearAllowedUploadFiles();
