/*
 * Gives files and memory one reading and writing interface. TStream builds Size, ReadBuffer,
 * WriteBuffer and CopyFrom on Read, Write and Seek, which TFileStream implements on a file
 * descriptor and TMemoryStream on the string FData with the offset FPosition. Read may return
 * fewer bytes than asked, whereas ReadBuffer raises an exception when the data runs out. Both
 * kinds may be positioned past their end; a later write there leaves zero bytes in the gap.
 */
#include "GLOBAL/Streams.h"

#include "platform/rtl/RunFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// With a size of 10, offset -3 from soEnd gives 7 and offset -11 is refused. There is no upper
// limit.
int64_t NewPosition(int64_t current, int64_t size, int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case soBeginning: base = 0; break;
    case soCurrent: base = current; break;
    case soEnd: base = size; break;
  }
  const int64_t position = base + offset;
  if (position < 0) throw EStreamError("Cannot seek before the start of the stream");
  return position;
}

}  // namespace

// ---- TStream --------------------------------------------------------------------------------

int64_t TStream::Size() {
  // The size is found by moving to the end, so the old position is noted first and restored
  // afterwards.
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  auto* p = static_cast<char*>(buffer);
  while (count > 0) {
    const int64_t n = Read(p, count);
    // Read may deliver a part, so the loop asks again for the rest; only a call that brings
    // nothing means the data has ended.
    if (n <= 0) throw EReadError(SReadError);
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError(SWriteError);
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 means the whole source from its start, wherever it was positioned. Other counts
  // copy from the current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr int64_t kBufferSize = 64 * 1024;
  std::string buffer(static_cast<size_t>(std::min(count, kBufferSize)), '\0');
  int64_t copied = 0;
  while (copied < count) {
    const int64_t n = std::min(count - copied, kBufferSize);
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    copied += n;
  }
  return copied;
}

// ---- TFileStream ----------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, uint16_t mode, mode_t rights)
    : FFileName(fileName) {
  // The masked value is compared with fmCreate itself, so a mode sharing only some of its bits
  // still opens an existing file.
  if ((mode & fmCreate) == fmCreate) {
    FHandle = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, rights);
    if (FHandle < 0)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + ErrorText(errno));
    RecordWrittenFile(fileName);
    return;
  }
  int flags = O_CLOEXEC;
  switch (mode & 0x0003) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
  }
  FHandle = ::open(fileName.c_str(), flags);
  if (FHandle >= 0) {
    struct stat st {};
    // A directory can be opened for reading, so it is turned away here. The destructor does not
    // run when a constructor throws, hence the explicit close; errno is set after it because the
    // message below reads errno.
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(FHandle);
      FHandle = -1;
      errno = EISDIR;
    }
  }
  if (FHandle < 0)
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + ErrorText(errno));
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// Reads errno, so call it directly after the failed system call, before anything else can change
// the value.
void TFileStream::RaiseError(const char* what) const {
  throw EStreamError(std::string(what) + " \"" + FFileName + "\". " + ErrorText(errno));
}

// Repeats until count bytes are in or the file ends, so a smaller result means end of file. A call
// interrupted by a signal is simply repeated.
int64_t TFileStream::Read(void* buffer, int64_t count) {
  auto* p = static_cast<char*>(buffer);
  int64_t total = 0;
  while (total < count) {
    const ssize_t n = ::read(FHandle, p + total, static_cast<size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError(std::string(SReadError) + " \"" + FFileName + "\". " + ErrorText(errno));
    }
    if (n == 0) break;
    total += n;
  }
  return total;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  const auto* p = static_cast<const char*>(buffer);
  int64_t total = 0;
  while (total < count) {
    const ssize_t n = ::write(FHandle, p + total, static_cast<size_t>(count - total));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWriteError(std::string(SWriteError) + " \"" + FFileName + "\". " + ErrorText(errno));
    }
    // The system may accept only part of the data; the next round continues behind it.
    total += n;
  }
  return total;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = SEEK_SET;
  if (origin == soCurrent) whence = SEEK_CUR;
  if (origin == soEnd) whence = SEEK_END;
  const off_t result = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  if (result < 0) {
    if (errno == EINVAL) throw EStreamError("Cannot seek before the start of the stream");
    RaiseError("Cannot seek in file");
  }
  return result;
}

// Asks the system for the size, so the position does not move as it does in TStream::Size.
int64_t TFileStream::Size() {
  struct stat st {};
  if (::fstat(FHandle, &st) != 0) RaiseError("Cannot read the size of file");
  return st.st_size;
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  const int64_t position = Position();
  if (::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0)
    RaiseError("Cannot change the size of file");
  // ftruncate leaves the file offset alone; without this step the next write after shrinking would
  // leave a gap.
  if (position > newSize) Seek(newSize, soBeginning);
}

// ---- TMemoryStream --------------------------------------------------------------------------

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = Size();
  // A position at or past the end reads as 0 bytes, which also keeps the subtraction below
  // positive.
  if (count <= 0 || FPosition >= size) return 0;
  const int64_t n = std::min(count, size - FPosition);
  std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = FPosition + count;
  // With 3 bytes stored and the position at 5, writing 2 bytes grows the data to 7, and bytes 3
  // and 4 become zero.
  if (end > Size()) FData.resize(static_cast<size_t>(end), '\0');
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  FPosition = NewPosition(FPosition, Size(), offset, origin);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  FData.resize(static_cast<size_t>(newSize), '\0');
  if (FPosition > newSize) FPosition = newSize;
}

void TMemoryStream::Clear() {
  FData.clear();
  // clear alone usually keeps the allocated memory; this asks for it to be given back.
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  // The source is read from its start whatever its position, and this stream is left at 0, ready
  // for reading.
  source.SetPosition(0);
  const int64_t size = source.Size();
  FData.assign(static_cast<size_t>(size), '\0');
  if (size > 0) source.ReadBuffer(FData.data(), size);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& target) const {
  // Writes the whole content regardless of FPosition, at the target's current position.
  target.WriteBuffer(FData.data(), static_cast<int64_t>(FData.size()));
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  // An existing file is emptied on opening, before the first byte is written.
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TStringStream --------------------------------------------------------------------------

TStringStream::TStringStream(std::string text) { FData = std::move(text); }
