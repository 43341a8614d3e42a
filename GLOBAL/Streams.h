#pragma once
// Byte streams in the shape of the original runtime's TStream family: a seekable stream with
// Read, Write, Seek, Position and Size, a file stream over a POSIX descriptor, a memory stream
// and a string stream. Offsets and counts are bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/rtl/Exceptions.h"

// Stream failures. They derive from EInOutError so that callers which guard file work with
// that class catch them too.
QUARNEL_DECLARE_ERROR(EStreamError, EInOutError)
QUARNEL_DECLARE_ERROR(EFCreateError, EStreamError)
QUARNEL_DECLARE_ERROR(EFOpenError, EStreamError)
QUARNEL_DECLARE_ERROR(EReadError, EStreamError)
QUARNEL_DECLARE_ERROR(EWriteError, EStreamError)

inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  TStream() = default;
  virtual ~TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Up to count bytes from the position; the number read, 0 at the end.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes at the position and returns the number written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // The new position. A position before the start raises EStreamError; one beyond the end is
  // allowed (a later write fills the gap with zero bytes).
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size();
  // Truncates or extends; the position moves back to the new end when it lay beyond it.
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }

  // Exactly count bytes or EReadError / EWriteError.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteString(std::string_view text) { WriteBuffer(text.data(), static_cast<int64_t>(text.size())); }
  // Copies count bytes from the source's position; a count of 0 copies the whole source from
  // its start. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// Open modes; the share flags are accepted for the original callers' sake and mean nothing
// here, since POSIX has no mandatory file sharing locks.
inline constexpr uint16_t fmCreate = 0xFF00;  // create or truncate, then read and write
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

class TFileStream : public TStream {
public:
  // EFCreateError 'Cannot create file "name". reason' or EFOpenError 'Cannot open file "name".
  // reason'. rights are the permission bits of a created file (before the umask).
  TFileStream(const std::string& fileName, uint16_t mode, mode_t rights = 0666);
  ~TFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

private:
  [[noreturn]] void RaiseError(const char* what) const;
  std::string FFileName;
  int FHandle = -1;
};

// Bytes in memory. Memory() stays valid until the next write or size change.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  void SetSize(int64_t newSize) override;

  char* Memory() { return FData.data(); }
  const char* Memory() const { return FData.data(); }
  void Clear();
  void LoadFromStream(TStream& source);  // the whole source; position 0 afterwards
  void SaveToStream(TStream& target) const;
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;

protected:
  std::string FData;
  int64_t FPosition = 0;
};

// A memory stream over a text, positioned at its start.
class TStringStream : public TMemoryStream {
public:
  explicit TStringStream(std::string text = {});
  std::string DataString() const { return FData; }
};
