/*
 * Checks memory, string and file streams through the operations they share: reading, writing,
 * seeking, resizing and copying. The position carries over from one call to the next, so many
 * expected values follow from the steps before them. Read may return fewer bytes than asked,
 * whereas ReadBuffer raises when it cannot fill the request. File tests work in a temporary folder
 * of their own, and inner blocks close one stream before the file is opened again.
 */
#include "GLOBAL/Streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

#include "tests/GLOBAL/GlobalTestSupport.h"

namespace {

// Owns a fresh folder for one test and deletes it with all its content on destruction, so it must
// be declared before the streams that use it.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "streamstest-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
    FPath = mkdtemp(pattern.data());
  }
  ~TempFolder() { std::filesystem::remove_all(FPath); }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

// Returns the whole content wherever the stream stood, and leaves the position at the end.
std::string ReadAll(TStream& stream) {
  std::string text(static_cast<size_t>(stream.Size()), '\0');
  stream.SetPosition(0);
  stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
  return text;
}

}  // namespace

TEST(StreamsTest, MemoryStreamSeeksFromEachOrigin) {
  TMemoryStream stream;
  stream.WriteString("0123456789");
  struct Case {
    int64_t Offset;
    TSeekOrigin Origin;
    int64_t Expected;
  };
  // The cases run in order on one stream of 10 bytes. Seeking 2 from the current position gives 3
  // + 2 = 5, and -4 from the end gives 10 - 4 = 6. Position 15 lies past the end, which is
  // allowed, and the last case returns from there to 0.
  const Case cases[] = {{3, soBeginning, 3}, {2, soCurrent, 5}, {-4, soEnd, 6}, {0, soEnd, 10},
                        {15, soBeginning, 15}, {-15, soCurrent, 0}};
  for (const Case& c : cases) EXPECT_EQ(stream.Seek(c.Offset, c.Origin), c.Expected);
  EXPECT_EQ(MessageOf<EStreamError>([&] { stream.Seek(-1, soBeginning); }),
            "Cannot seek before the start of the stream");
  // The refused seek leaves the position where it was.
  EXPECT_EQ(stream.Position(), 0);
}

TEST(StreamsTest, MemoryStreamReadsWritesAndResizes) {
  TMemoryStream stream;
  stream.WriteString("abc");
  stream.SetPosition(5);
  stream.WriteString("z");  // the gap fills with zero bytes
  // Three bytes, two zeros for the gap and the z make 6; the length is given because the text
  // would otherwise stop at the first zero.
  EXPECT_EQ(ReadAll(stream), std::string("abc\0\0z", 6));

  char buffer[8] = {};
  // Two of the six bytes remain, so Read returns 2 and then 0 at the end, without raising.
  stream.SetPosition(4);
  EXPECT_EQ(stream.Read(buffer, 8), 2);
  EXPECT_EQ(stream.Read(buffer, 8), 0);

  stream.SetSize(2);
  EXPECT_EQ(stream.Position(), 2);  // it lay beyond the new end
  EXPECT_EQ(ReadAll(stream), "ab");
  stream.SetPosition(0);
  EXPECT_EQ(MessageOf<EReadError>([&] { stream.ReadBuffer(buffer, 3); }), SReadError);
}

TEST(StreamsTest, StringStreamStartsAtItsTextAndCopies) {
  TStringStream source("hello world");
  EXPECT_EQ(source.Position(), 0);
  EXPECT_EQ(source.Size(), 11);
  source.SetPosition(6);
  TStringStream target;
  EXPECT_EQ(target.CopyFrom(source, 5), 5);
  EXPECT_EQ(target.DataString(), "world");
  source.SetPosition(8);
  TStringStream whole;
  EXPECT_EQ(whole.CopyFrom(source, 0), 11);  // 0: the whole source from its start
  EXPECT_EQ(whole.DataString(), "hello world");
  EXPECT_THROW(whole.CopyFrom(source, 5), EReadError);  // the source is at its end
}

TEST(StreamsTest, FileStreamWritesAndReadsBack) {
  TempFolder folder;
  const std::string path = folder.File("data.bin");
  {
    TFileStream file(path, fmCreate, 0600);
    file.WriteString("first line\r\nsecond");
    EXPECT_EQ(file.Size(), 18);
    EXPECT_EQ(file.FileName(), path);
  }
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);  // rights as asked, whatever the umask adds

  {
    TFileStream file(path, fmOpenReadWrite);
    // The end is at 18, so 18 - 6 = 12, the start of "second". The write then replaces those bytes
    // and leaves the size alone.
    EXPECT_EQ(file.Seek(-6, soEnd), 12);
    file.WriteString("SECOND");
    file.SetSize(14);
    // The write ended at 18; cutting the file to 14 pulls the position back to the new end.
    EXPECT_EQ(file.Position(), 14);
  }
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(ReadAll(file), "first line\r\nSE");
  EXPECT_THROW(file.WriteString("x"), EWriteError);

  TMemoryStream memory;
  memory.LoadFromFile(path);
  EXPECT_EQ(memory.Position(), 0);
  EXPECT_EQ(std::string(memory.Memory(), 14), "first line\r\nSE");
  memory.SaveToFile(folder.File("copy.bin"));
  TFileStream copy(folder.File("copy.bin"), fmOpenRead);
  EXPECT_EQ(ReadAll(copy), "first line\r\nSE");
}

TEST(StreamsTest, FileStreamFailuresNameTheFileAndTheReason) {
  TempFolder folder;
  const std::string missing = folder.File("missing.txt");
  EXPECT_EQ(MessageOf<EFOpenError>([&] { TFileStream f(missing, fmOpenRead); }),
            "Cannot open file \"" + missing + "\". No such file or directory");
  const std::string nowhere = folder.File("no/such/folder.txt");
  EXPECT_EQ(MessageOf<EFCreateError>([&] { TFileStream f(nowhere, fmCreate); }),
            "Cannot create file \"" + nowhere + "\". No such file or directory");
  // A folder is no file to read.
  EXPECT_THROW(TFileStream(folder.File(""), fmOpenRead), EFOpenError);
  // Stream errors are in-out errors of the runtime family.
  EXPECT_THROW(TFileStream(missing, fmOpenWrite), EInOutError);
}
