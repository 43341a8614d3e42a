/*
 * Compresses and expands byte strings with back references into an 8 KB window and Huffman codes
 * sent per block. The encoder looks for repeats through hash chains, collects literals and matches
 * as symbols, and SendBlock writes the code tables followed by the symbols. The decoder reads
 * those tables back and rebuilds the bytes into the output, which doubles as its window. The
 * stream holds neither the original size nor an end mark, so the caller must keep the size. Both
 * halves share the constants, the table layout and the canonical code order, so a change to one
 * needs the same change in the other.
 */
#include "client/core/LH5Codec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "client/core/UnitQuarnelCompression.h"

namespace {

constexpr int DictionaryBits = 13;
constexpr int WindowSize = 1 << DictionaryBits;  // 8192
constexpr int MaxMatch = 256;
constexpr int Threshold = 3;
// Symbols 0 to 255 are literal bytes and 256 to 509 are match lengths, so 256 stands for length 3
// and 509 for length 256.
constexpr int NC = 255 + MaxMatch + 2 - Threshold;  // 510 characters and lengths
// The class is the number of bits in distance minus one, from 0 up to 13 for the largest value,
// 8191.
constexpr int NP = DictionaryBits + 1;              // 14 position classes
// Symbols 0 to 2 describe runs of zero lengths; 3 to 18 stand for the lengths 1 to 16.
constexpr int NT = 16 + 3;                          // 19 code-length symbols
// These three are the widths of the count and symbol fields in a block header, each wide enough
// for its alphabet: 9 bits reach 511 for 510 symbols, 4 bits reach 15 for 14, and 5 bits reach 31
// for 19.
constexpr int CBit = 9;
constexpr int PBit = 4;
constexpr int TBit = 5;
constexpr int MaxCodeLength = 16;

// The copy through memcpy allows unaligned addresses. Swapping the bytes gives the first byte the
// highest place on a little-endian host.
inline std::uint64_t LoadBigEndian64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

[[noreturn]] void BadTable() {
  throw ECompressError(SCompressBadTable);
}

// --- Decoder --------------------------------------------------------------------------------

// High bit first, through a 64-bit buffer whose top bits come next. Past the end it supplies
// zero bytes; consuming any of them means the stream was cut short.
class TBitReader {
public:
  // Keeps a pointer into the data, which must stay alive as long as the reader.
  explicit TBitReader(std::string_view data)
      : FData(reinterpret_cast<const unsigned char*>(data.data())), FSize(data.size()) {}

  // Leaves at least 57 bits in the buffer.
  void Refill() {
    if (FCount > 56) return;
    if (FPos + 8 <= FSize) {
      // Loads 8 bytes at once but counts whole bytes. With FCount 20, (63 - 20) >> 3 moves on 5
      // bytes, and 20 | 56 is 60, the same as 20 + 40. Bits of the sixth byte already sit below
      // the counted ones; the next load ORs the same bits over them, which changes nothing.
      FBuffer |= LoadBigEndian64(FData + FPos) >> FCount;
      FPos += static_cast<std::size_t>((63 - FCount) >> 3);
      FCount |= 56;
      return;
    }
    // Checked before more padding is added, so a damaged stream cannot keep the decoder running on
    // made-up zeros.
    if (Overrun()) throw ECompressError(SCompressTruncated);
    while (FCount <= 56) {
      std::uint64_t b = 0;
      if (FPos < FSize) {
        b = FData[FPos++];
      } else {
        ++FPadBytes;
      }
      FBuffer |= b << (56 - FCount);
      FCount += 8;
    }
  }
  // count from 1 to 32
  std::uint32_t Peek(int count) const { return static_cast<std::uint32_t>(FBuffer >> (64 - count)); }
  // Does not check that count bits are present; the caller must have refilled.
  void Skip(int count) {
    FBuffer <<= count;
    FCount -= count;
  }
  std::uint32_t Bits(int count) {
    // Peek(0) would shift a 64-bit value by 64, which C++ leaves undefined.
    if (count == 0) return 0;
    Refill();
    std::uint32_t v = Peek(count);
    Skip(count);
    return v;
  }
  // Padding lies behind all real data. With 2 padding bytes and 15 bits left, 16 > 15 shows that
  // one padding bit has been consumed.
  bool Overrun() const { return FPadBytes * 8 > static_cast<std::size_t>(FCount); }

private:
  const unsigned char* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
  std::uint64_t FBuffer = 0;
  int FCount = 0;
  std::size_t FPadBytes = 0;
};

// A canonical Huffman code (shorter codes first, equal lengths in symbol order) decoded through
// a primary table of TableBits; longer codes are found from the per-length code ranges.
template <int TableBits, int MaxSymbols>
class THuffmanDecoder {
public:
  // The entries carry length 0, so Decode returns the symbol without consuming a bit. A code with
  // one symbol takes no space in the stream.
  void SetSingle(int symbol) {
    std::fill(std::begin(FTable), std::end(FTable), static_cast<std::uint16_t>(symbol));
  }

  void Build(const std::uint8_t* lengths, int count) {
    std::uint32_t lengthCount[MaxCodeLength + 1] = {};
    for (int i = 0; i < count; ++i) ++lengthCount[lengths[i]];
    FStart[1] = 0;
    // FStart[len] is the first code of that length, left-aligned in 16 bits. Lengths 1, 2, 2 give
    // FStart[1] = 0, FStart[2] = 0x8000 and FStart[3] = 0x10000, which is exactly full. A larger
    // sum means that codes overlap.
    for (int len = 1; len <= MaxCodeLength; ++len) {
      FStart[len + 1] = FStart[len] + (lengthCount[len] << (16 - len));
      if (FStart[len + 1] > 0x10000) BadTable();
    }
    // Only a complete code describes every bit pattern.
    if (FStart[MaxCodeLength + 1] != 0x10000) BadTable();
    std::uint32_t next[MaxCodeLength + 2];
    FOffset[1] = 0;
    // A counting sort: FOffset[len] is where the symbols of that length begin in FSorted, and
    // within a length they keep their numerical order, as the canonical code requires.
    for (int len = 1; len <= MaxCodeLength; ++len) FOffset[len + 1] = FOffset[len] + lengthCount[len];
    for (int len = 1; len <= MaxCodeLength + 1; ++len) next[len] = FOffset[len];
    for (int i = 0; i < count; ++i) {
      if (lengths[i] != 0) FSorted[next[lengths[i]]++] = static_cast<std::uint16_t>(i);
    }
    std::uint32_t code[MaxCodeLength + 1];
    for (int len = 1; len <= MaxCodeLength; ++len) code[len] = FStart[len];
    for (int len = 1; len <= TableBits; ++len) {
      for (std::uint32_t k = FOffset[len]; k < FOffset[len + 1]; ++k) {
        std::uint32_t first = code[len] >> (16 - TableBits);
        // A code shorter than the index fills every entry that begins with it. With 12 table bits,
        // a 3-bit code takes 1 << 9 = 512 entries. An entry holds the symbol in its low 10 bits
        // and the length above them.
        std::uint32_t span = 1u << (TableBits - len);
        std::uint16_t entry = static_cast<std::uint16_t>(FSorted[k] | (len << 10));
        std::fill(FTable + first, FTable + first + span, entry);
        code[len] += 1u << (16 - len);
      }
    }
    // Longer codes have higher values, so their prefixes fill the end of the table. Without such
    // codes longFrom equals the table size and nothing is marked.
    std::uint32_t longFrom = FStart[TableBits + 1] >> (16 - TableBits);
    std::fill(FTable + longFrom, FTable + (1u << TableBits), static_cast<std::uint16_t>(LongCode << 10));
  }

  // The reader holds at least 16 bits.
  int Decode(TBitReader& reader) const {
    std::uint16_t entry = FTable[reader.Peek(TableBits)];
    int len = entry >> 10;
    if (len != LongCode) {
      reader.Skip(len);
      return entry & 0x3FF;
    }
    // The ranges of the lengths follow each other in rising order, so the first range end above v
    // gives the length. The distance from the range start, shifted down to that length, is the
    // symbol's rank among codes of equal length.
    std::uint32_t v = reader.Peek(16);
    for (len = TableBits + 1; len < MaxCodeLength; ++len) {
      if (v < FStart[len + 1]) break;
    }
    reader.Skip(len);
    return FSorted[FOffset[len] + ((v - FStart[len]) >> (16 - len))];
  }

private:
  static constexpr int LongCode = 31;
  std::uint16_t FTable[1u << TableBits];
  std::uint32_t FStart[MaxCodeLength + 2];
  std::uint32_t FOffset[MaxCodeLength + 2];
  std::uint16_t FSorted[MaxSymbols];
};

// A new output of some megabytes is still untouched: large pages make its first writes fault
// a few hundred times less often.
void AdviseLargePages(char* data, std::size_t size) {
#ifdef __linux__
  constexpr std::size_t Large = std::size_t(2) << 20;
  // From 4 MB on, the range holds at least one whole aligned 2 MB page. The start is rounded up
  // and the end down, so the advice stays inside the buffer. The result is ignored because the
  // call is a hint.
  if (size < 2 * Large) return;
  const auto first = (reinterpret_cast<std::uintptr_t>(data) + Large - 1) & ~(Large - 1);
  const auto last = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(Large - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

class TLH5Decoder {
public:
  explicit TLH5Decoder(std::string_view stream) : FReader(stream) {}

  void Decode(std::size_t originalSize, std::size_t streamSize, std::string& out);

private:
  // Reads the code lengths for the T or P table. The first field is the number of lengths sent,
  // and 0 means that one symbol follows which needs no bits. Lengths not sent stay 0. After the
  // entry numbered special, a 2-bit field tells how many zero lengths to skip; -1 switches this
  // off.
  template <typename Table>
  void ReadPTLengths(Table& table, int nn, int nbit, int special) {
    int n = static_cast<int>(FReader.Bits(nbit));
    if (n == 0) {
      int c = static_cast<int>(FReader.Bits(nbit));
      if (c >= nn) BadTable();
      table.SetSingle(c);
      return;
    }
    if (n > nn) BadTable();
    std::uint8_t lengths[NT] = {};
    int i = 0;
    while (i < n) {
      FReader.Refill();
      int c = static_cast<int>(FReader.Peek(3));
      if (c == 7) {
        // From 7 on, each further 1 bit adds one, and a 0 bit ends the length. The bits 11110
        // start with c = 7, bit 12 raises it to 8, bit 11 stops, and 8 - 3 = 5 bits are consumed.
        std::uint32_t v = FReader.Peek(16);
        for (std::uint32_t mask = 1u << 12; (mask & v) != 0; mask >>= 1) ++c;
        if (c > MaxCodeLength) BadTable();
        FReader.Skip(c - 3);
      } else {
        FReader.Skip(3);
      }
      lengths[i++] = static_cast<std::uint8_t>(c);
      if (i == special) {
        int zeros = static_cast<int>(FReader.Bits(2));
        if (i + zeros > nn) BadTable();
        i += zeros;
      }
    }
    table.Build(lengths, nn);
  }

  // Reads the lengths of the character code, themselves coded with FT, so that table must have
  // been read for the same block.
  void ReadCLengths() {
    int n = static_cast<int>(FReader.Bits(CBit));
    if (n == 0) {
      int c = static_cast<int>(FReader.Bits(CBit));
      if (c >= NC) BadTable();
      FC.SetSingle(c);
      return;
    }
    if (n > NC) BadTable();
    std::uint8_t lengths[NC] = {};
    int i = 0;
    while (i < n) {
      FReader.Refill();
      int c = FT.Decode(FReader);
      if (c <= 2) {
        // Symbol 0 is one zero, 1 is a run of 3 to 18 and 2 a run of 20 or more. Any other symbol
        // is the length plus 2, so symbol 5 means length 3. The run may pass n but not the end of
        // the array.
        int zeros = c == 0 ? 1 : c == 1 ? static_cast<int>(FReader.Bits(4)) + 3 : static_cast<int>(FReader.Bits(CBit)) + 20;
        if (i + zeros > NC) BadTable();
        i += zeros;
      } else {
        lengths[i++] = static_cast<std::uint8_t>(c - 2);
      }
    }
    FC.Build(lengths, NC);
  }

  // The order is fixed by the format: symbol count, T, C, P. A count of 0 sends Decode straight on
  // to the next header.
  void ReadBlockHeader() {
    FBlockRemaining = FReader.Bits(16);
    ReadPTLengths(FT, NT, TBit, 3);
    ReadCLengths();
    ReadPTLengths(FP, NP, PBit, -1);
  }

  TBitReader FReader;
  THuffmanDecoder<8, NT> FT;
  THuffmanDecoder<12, NC> FC;
  THuffmanDecoder<8, NP> FP;
  std::uint32_t FBlockRemaining = 0;
};

void TLH5Decoder::Decode(std::size_t originalSize, std::size_t streamSize, std::string& out) {
  // Room for the longest match plus an 8-byte copy beyond it.
  constexpr std::size_t Slack = 16;
  // The first allocation follows the stream's size, not just the size asked for, so a large
  // originalSize with a short stream does not claim the memory at once. With a stream of 10,000
  // bytes and an original size of 1,000,000 it starts at 80,000.
  std::size_t capacity = std::min(originalSize, std::max<std::size_t>(std::size_t(1) << 16, streamSize * 8));
  // Memory the output already holds is reused: fresh pages of a large output cost more to
  // fault in than the decoding of their bytes.
  capacity = std::max(capacity, std::min(originalSize, out.capacity() > Slack ? out.capacity() - Slack : 0));
  if (out.capacity() < capacity + Slack) {
    out.reserve(capacity + Slack);
    // Must come before resize, whose zero fill touches the new pages for the first time.
    AdviseLargePages(out.data(), out.capacity());
  }
  out.resize(capacity + Slack);
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  std::size_t pos = 0;
  while (pos < originalSize) {
    if (FBlockRemaining == 0) {
      ReadBlockHeader();
      continue;
    }
    --FBlockRemaining;
    // Ensures room for the longest match before a symbol is read. Once capacity equals
    // originalSize, the limit on n keeps writes inside instead. Resizing may move the string, so o
    // is taken again.
    if (capacity - pos < static_cast<std::size_t>(MaxMatch) && capacity < originalSize) {
      capacity = std::min(originalSize, std::max(capacity * 2, pos + MaxMatch));
      out.resize(capacity + Slack);
      o = reinterpret_cast<unsigned char*>(out.data());
    }
    // One refill covers a whole symbol: at most 16 bits for the character code, 16 for the
    // position class and 12 extra bits make 44, and at least 57 are present.
    FReader.Refill();
    int c = FC.Decode(FReader);
    if (c < 256) {
      o[pos++] = static_cast<unsigned char>(c);
      continue;
    }
    std::size_t length = static_cast<std::size_t>(c - 256 + Threshold);
    int pc = FP.Decode(FReader);
    // Classes 0 and 1 are the value itself; above that, the class gives the top bit and pc - 1
    // bits follow. Class 5 with extra bits 0011 gives 16 + 3 = 19, and adding one below makes the
    // distance 20.
    std::size_t distance = pc <= 1 ? static_cast<std::size_t>(pc) : (std::size_t(1) << (pc - 1)) + FReader.Peek(pc - 1);
    if (pc > 1) FReader.Skip(pc - 1);
    distance += 1;
    // A match may reach past the requested size; the surplus is dropped.
    std::size_t n = std::min(length, originalSize - pos);
    unsigned char* d = o + pos;
    if (distance > pos) {
      // Before the start the window holds spaces. The source is indexed from the output's start:
      // d[k - distance] would wrap the unsigned index while k < distance.
      for (std::size_t k = 0; k < n; ++k) d[k] = pos + k >= distance ? o[pos + k - distance] : ' ';
    } else if (distance >= 8) {
      const unsigned char* s = d - distance;
      // Copies in steps of 8 and may write up to 7 bytes past the match, which the slack absorbs.
      // A distance of at least 8 means that each step reads bytes already written.
      for (std::size_t k = 0; k < n; k += 8) std::memcpy(d + k, s + k, 8);
    } else if (distance == 1) {
      std::memset(d, d[-1], n);
    } else {
      // For distances 2 to 7 the source overlaps the bytes being written, so they are copied
      // singly and the short pattern repeats itself.
      for (std::size_t k = 0; k < n; ++k) d[k] = o[pos + k - distance];
    }
    pos += n;
  }
  // The last symbols may have consumed padding after the last refill, so the check is repeated
  // here. Input left over after the last byte is not examined.
  if (FReader.Overrun()) throw ECompressError(SCompressTruncated);
  out.resize(originalSize);
}

// --- Encoder --------------------------------------------------------------------------------

class TBitWriter {
public:
  void Reset(std::string* out) {
    FOut = out;
    FAccumulator = 0;
    FCount = 0;
  }
  // count from 0 to 32
  void Put(int count, std::uint32_t value) {
    // Fewer than 32 bits are pending on entry, so up to 32 more fit. The value must have no bits
    // above count, or it would alter bits already queued. Bits already sent remain higher up and
    // are cut off by the 32-bit cast.
    FAccumulator = (FAccumulator << count) | value;
    FCount += count;
    if (FCount >= 32) {
      FCount -= 32;
      std::uint32_t w = static_cast<std::uint32_t>(FAccumulator >> FCount);
      char bytes[4] = {static_cast<char>(w >> 24), static_cast<char>(w >> 16), static_cast<char>(w >> 8), static_cast<char>(w)};
      FOut->append(bytes, 4);
    }
  }
  // Seven zero bits push the last partial byte out; what is left over is dropped.
  void Flush() {
    Put(7, 0);
    while (FCount >= 8) {
      FCount -= 8;
      FOut->push_back(static_cast<char>(FAccumulator >> FCount));
    }
    FCount = 0;
  }

private:
  std::string* FOut = nullptr;
  std::uint64_t FAccumulator = 0;
  int FCount = 0;
};

// Huffman code lengths limited to 16 bits; symbols without occurrences get 0.
void MakeCodeLengths(const std::uint32_t* freq, int n, std::uint8_t* lengths) {
  struct TNode {
    std::uint64_t Weight;
    int Left, Right;
  };
  TNode nodes[2 * NC];
  int leaves[NC];
  int leafCount = 0;
  for (int i = 0; i < n; ++i) {
    lengths[i] = 0;
    if (freq[i] != 0) leaves[leafCount++] = i;
  }
  // A lone symbol would give an incomplete code, which Build rejects. SendBlock therefore handles
  // alphabets with fewer than two used symbols before it calls this.
  if (leafCount < 2) {
    if (leafCount == 1) lengths[leaves[0]] = 1;
    return;
  }
  // Sorted by frequency (ties by symbol), so that the two-queue merge builds the tree.
  std::stable_sort(leaves, leaves + leafCount, [&](int a, int b) { return freq[a] < freq[b]; });
  for (int i = 0; i < leafCount; ++i) nodes[i] = {freq[leaves[i]], -1, -1};
  int nodeCount = leafCount;
  int leafNext = 0;
  int innerNext = leafCount;
  // Leaves are sorted and inner nodes arise in rising weight, so the smallest node is at the front
  // of one of the two queues. On a tie the leaf goes first, which keeps the tree flatter.
  auto takeSmallest = [&]() {
    if (leafNext < leafCount && (innerNext >= nodeCount || nodes[leafNext].Weight <= nodes[innerNext].Weight)) return leafNext++;
    return innerNext++;
  };
  while (nodeCount < 2 * leafCount - 1) {
    int a = takeSmallest();
    int b = takeSmallest();
    nodes[nodeCount++] = {nodes[a].Weight + nodes[b].Weight, a, b};
  }
  // Depths from the root down; inner nodes come after their children.
  int depth[2 * NC];
  depth[nodeCount - 1] = 0;
  std::uint32_t lengthCount[MaxCodeLength + 1] = {};
  for (int i = nodeCount - 1; i >= 0; --i) {
    if (nodes[i].Left >= 0) {
      depth[nodes[i].Left] = depth[i] + 1;
      depth[nodes[i].Right] = depth[i] + 1;
    } else {
      ++lengthCount[std::min(depth[i], MaxCodeLength)];
    }
  }
  // Clamping broke the Kraft sum: move leaves down until the code is complete again.
  std::uint32_t kraft = 0;
  // Counted in units of a 16-bit code, so a complete code adds up to 65536. Clamped leaves take
  // more room than their real depth would and push the sum above that.
  for (int len = 1; len <= MaxCodeLength; ++len) kraft += lengthCount[len] << (MaxCodeLength - len);
  while (kraft > (1u << MaxCodeLength)) {
    // Each round takes away one 16-bit leaf and splits a shorter one into two that are one bit
    // longer. The number of leaves stays the same, the split costs nothing and the sum falls by
    // exactly one, so the loop ends at a complete code.
    --lengthCount[MaxCodeLength];
    for (int len = MaxCodeLength - 1; len > 0; --len) {
      if (lengthCount[len] != 0) {
        --lengthCount[len];
        lengthCount[len + 1] += 2;
        break;
      }
    }
    --kraft;
  }
  // The rarest symbols get the longest codes.
  int k = 0;
  for (int len = MaxCodeLength; len > 0; --len) {
    for (std::uint32_t c = 0; c < lengthCount[len]; ++c) lengths[leaves[k++]] = static_cast<std::uint8_t>(len);
  }
}

// Assigns the codes in the same order as the decoder's Build, but right-aligned for the writer.
// Lengths 1, 2, 2 give the codes 0, 10 and 11.
void MakeCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
  std::uint32_t count[MaxCodeLength + 1] = {};
  for (int i = 0; i < n; ++i) ++count[lengths[i]];
  std::uint32_t start[MaxCodeLength + 2];
  start[1] = 0;
  for (int len = 1; len <= MaxCodeLength; ++len) start[len + 1] = start[len] + (count[len] << (16 - len));
  for (int i = 0; i < n; ++i) {
    int len = lengths[i];
    codes[i] = len == 0 ? 0 : static_cast<std::uint16_t>(start[len] >> (16 - len));
    if (len != 0) start[len] += 1u << (16 - len);
  }
}

// Zero is handled apart because __builtin_clz is undefined for it. The value 19 gives 5.
inline int BitLength(std::uint32_t v) {
  return v == 0 ? 0 : 32 - __builtin_clz(v);
}

}  // namespace

// --- TLH5Encoder ----------------------------------------------------------------------------

struct TLH5Encoder::TState {
  static constexpr int MaxHashBits = 15;
  // A power of two, so that a mask can index it. A slot is reused after 16384 positions while the
  // search goes back at most 8192, so the links it follows are still intact.
  static constexpr int PrevSize = 2 * WindowSize;
  // Symbols per block: one 16-bit count per block; larger blocks pay less for the tables but
  // follow changes of the data more slowly.
  static constexpr std::size_t BlockSymbols = 16384;
  // Match search effort.
  static constexpr int MaxChain = 96;
  static constexpr int GoodLength = 32;
  static constexpr int NiceLength = MaxMatch;
  static constexpr int MaxLazy = 32;
  // A three-byte match this far back costs more than three literals.
  static constexpr std::uint32_t FarThreeMatch = 4096;

  std::vector<std::int32_t> Head;
  // Entries are written before they are read, so the chain needs no clearing.
  std::unique_ptr<std::int32_t[]> Prev;
  int HashBits = MaxHashBits;

  std::vector<std::uint16_t> SymbolC;
  std::vector<std::uint16_t> SymbolP;
  std::uint32_t FreqC[NC];
  std::uint32_t FreqP[NP];
  std::uint32_t FreqT[NT];
  std::uint8_t LengthC[NC];
  std::uint16_t CodeC[NC];
  std::uint8_t LengthP[NP];
  std::uint16_t CodeP[NP];
  std::uint8_t LengthT[NT];
  std::uint16_t CodeT[NT];

  TBitWriter Writer;

  const unsigned char* In = nullptr;
  std::size_t Size = 0;

  // Reads three bytes, so pos + 2 must lie inside the input. The top bits of the product are used,
  // and HashBits sets the size of Head.
  std::uint32_t Hash(std::size_t pos) const {
    std::uint32_t v = (std::uint32_t(In[pos]) << 16) | (std::uint32_t(In[pos + 1]) << 8) | In[pos + 2];
    return (v * 2654435761u) >> (32 - HashBits);
  }

  void Insert(std::size_t pos) {
    std::uint32_t h = Hash(pos);
    Prev[pos & (PrevSize - 1)] = Head[h];
    Head[h] = static_cast<std::int32_t>(pos);
  }

  std::size_t MatchLength(const unsigned char* a, const unsigned char* b, std::size_t maxLen) const {
    std::size_t len = 0;
    while (len + 8 <= maxLen) {
      std::uint64_t x, y;
      std::memcpy(&x, a + len, 8);
      std::memcpy(&y, b + len, 8);
      std::uint64_t diff = x ^ y;
      // The lowest set bit of the difference lies in the first differing byte on a little-endian
      // host, and dividing its position by 8 gives the number of equal bytes.
      if (diff != 0) return len + static_cast<std::size_t>(__builtin_ctzll(diff) >> 3);
      len += 8;
    }
    while (len < maxLen && a[len] == b[len]) ++len;
    return len;
  }

  // The longest match at pos longer than prevLen, starting from candidate; 0 when none.
  std::size_t FindMatch(std::size_t pos, std::int32_t candidate, std::size_t prevLen, std::uint32_t& distance) const {
    std::size_t maxLen = std::min<std::size_t>(MaxMatch, Size - pos);
    // Starts at 2 or more, so a result has at least 3 bytes and beats the match already pending.
    std::size_t best = prevLen < Threshold - 1 ? Threshold - 1 : prevLen;
    if (maxLen <= best) return 0;
    std::int64_t limit = static_cast<std::int64_t>(pos) - WindowSize;
    int chain = prevLen >= GoodLength ? MaxChain / 4 : MaxChain;
    const unsigned char* cur = In + pos;
    std::size_t found = 0;
    // A negative candidate marks the end of a chain, and limit keeps the distance within the
    // window. The chain counter bounds the work on very repetitive data.
    while (candidate >= limit && candidate >= 0 && chain-- > 0) {
      const unsigned char* m = In + candidate;
      // A longer match must agree at index best, so that byte rules out most candidates cheaply.
      // It is inside the input because best is below maxLen.
      if (m[best] == cur[best] && m[0] == cur[0] && m[1] == cur[1]) {
        std::size_t len = MatchLength(m, cur, maxLen);
        if (len > best) {
          // Distances are kept minus one throughout the encoder, so the byte just before has 0.
          // The decoder adds the one back.
          std::uint32_t d = static_cast<std::uint32_t>(pos - static_cast<std::size_t>(candidate) - 1);
          if (len > Threshold || d < FarThreeMatch) {
            best = len;
            found = len;
            distance = d;
            if (len >= static_cast<std::size_t>(NiceLength) || len >= maxLen) break;
          }
        }
      }
      candidate = Prev[static_cast<std::size_t>(candidate) & (PrevSize - 1)];
    }
    return found;
  }

  void AddLiteral(unsigned char c) {
    SymbolC.push_back(c);
    // The 0 is a filler that keeps both vectors the same length, so that index i means the same
    // symbol in each. It is not counted in FreqP.
    SymbolP.push_back(0);
    ++FreqC[c];
  }

  void AddMatch(std::size_t length, std::uint32_t distance) {
    std::uint16_t c = static_cast<std::uint16_t>(length + 256 - Threshold);
    SymbolC.push_back(c);
    SymbolP.push_back(static_cast<std::uint16_t>(distance));
    ++FreqC[c];
    ++FreqP[BitLength(distance)];
  }

  // Counts the T symbols that WriteCLengths will emit and must follow its branches exactly. A
  // symbol written but not counted could end up without a code.
  void CountTFrequencies() {
    std::fill(std::begin(FreqT), std::end(FreqT), 0u);
    int n = NC;
    while (n > 0 && LengthC[n - 1] == 0) --n;
    int i = 0;
    while (i < n) {
      int k = LengthC[i++];
      if (k == 0) {
        int count = 1;
        while (i < n && LengthC[i] == 0) {
          ++i;
          ++count;
        }
        if (count <= 2) {
          FreqT[0] += static_cast<std::uint32_t>(count);
        } else if (count <= 18) {
          ++FreqT[1];
        } else if (count == 19) {
          ++FreqT[0];
          ++FreqT[1];
        } else {
          ++FreqT[2];
        }
      } else {
        ++FreqT[k + 2];
      }
    }
  }

  void PutT(int symbol) { Writer.Put(LengthT[symbol], CodeT[symbol]); }

  // Counterpart of ReadPTLengths; trailing zero lengths are left out and covered by the count.
  void WritePTLengths(const std::uint8_t* lengths, int nn, int nbit, int special) {
    int n = nn;
    while (n > 0 && lengths[n - 1] == 0) --n;
    Writer.Put(nbit, static_cast<std::uint32_t>(n));
    int i = 0;
    while (i < n) {
      int k = lengths[i++];
      if (k <= 6) {
        Writer.Put(3, static_cast<std::uint32_t>(k));
      } else {
        // Writes ones ended by a zero: length 8 takes 5 bits with the value 32 - 2 = 30, which is
        // 11110.
        Writer.Put(k - 3, (1u << (k - 3)) - 2);
      }
      // After the third length, up to three zero lengths are replaced by a 2-bit count. The count
      // is written even when it is 0, because the decoder reads it in any case.
      if (i == special) {
        while (i < 6 && lengths[i] == 0) ++i;
        Writer.Put(2, static_cast<std::uint32_t>((i - 3) & 3));
      }
    }
  }

  void WriteCLengths() {
    int n = NC;
    while (n > 0 && LengthC[n - 1] == 0) --n;
    Writer.Put(CBit, static_cast<std::uint32_t>(n));
    int i = 0;
    while (i < n) {
      int k = LengthC[i++];
      if (k == 0) {
        int count = 1;
        while (i < n && LengthC[i] == 0) {
          ++i;
          ++count;
        }
        if (count <= 2) {
          for (int z = 0; z < count; ++z) PutT(0);
        } else if (count <= 18) {
          PutT(1);
          Writer.Put(4, static_cast<std::uint32_t>(count - 3));
        } else if (count == 19) {
          // Neither run symbol can express 19, so it is sent as one zero and a run of 18, with 15
          // standing for 18 - 3.
          PutT(0);
          PutT(1);
          Writer.Put(4, 15);
        } else {
          PutT(2);
          Writer.Put(CBit, static_cast<std::uint32_t>(count - 20));
        }
      } else {
        PutT(k + 2);
      }
    }
  }

  // Returns the last symbol in use and reports how many are used. With none it returns 0, which a
  // block without matches then sends as its position symbol.
  static int SingleSymbol(const std::uint32_t* freq, int n, int& distinct) {
    distinct = 0;
    int last = 0;
    for (int i = 0; i < n; ++i) {
      if (freq[i] != 0) {
        ++distinct;
        last = i;
      }
    }
    return last;
  }

  void SendBlock() {
    std::size_t count = SymbolC.size();
    if (count == 0) return;
    Writer.Put(16, static_cast<std::uint32_t>(count));
    int distinct = 0;
    int single = SingleSymbol(FreqC, NC, distinct);
    // One distinct symbol needs no code bits. An empty T table and an empty C table naming the
    // symbol are sent, and the zero lengths make the loop below write nothing for it.
    if (distinct <= 1) {
      std::fill(std::begin(LengthC), std::end(LengthC), 0);
      std::fill(std::begin(CodeC), std::end(CodeC), 0);
      Writer.Put(TBit, 0);
      Writer.Put(TBit, 0);
      Writer.Put(CBit, 0);
      Writer.Put(CBit, static_cast<std::uint32_t>(single));
    } else {
      MakeCodeLengths(FreqC, NC, LengthC);
      MakeCodes(LengthC, NC, CodeC);
      CountTFrequencies();
      int singleT = SingleSymbol(FreqT, NT, distinct);
      if (distinct <= 1) {
        std::fill(std::begin(LengthT), std::end(LengthT), 0);
        std::fill(std::begin(CodeT), std::end(CodeT), 0);
        Writer.Put(TBit, 0);
        Writer.Put(TBit, static_cast<std::uint32_t>(singleT));
      } else {
        MakeCodeLengths(FreqT, NT, LengthT);
        MakeCodes(LengthT, NT, CodeT);
        WritePTLengths(LengthT, NT, TBit, 3);
      }
      // Uses LengthT and CodeT, so both branches above must have set them for this block.
      WriteCLengths();
    }
    int singleP = SingleSymbol(FreqP, NP, distinct);
    if (distinct <= 1) {
      std::fill(std::begin(LengthP), std::end(LengthP), 0);
      std::fill(std::begin(CodeP), std::end(CodeP), 0);
      Writer.Put(PBit, 0);
      Writer.Put(PBit, static_cast<std::uint32_t>(singleP));
    } else {
      MakeCodeLengths(FreqP, NP, LengthP);
      MakeCodes(LengthP, NP, CodeP);
      WritePTLengths(LengthP, NP, PBit, -1);
    }
    for (std::size_t i = 0; i < count; ++i) {
      int c = SymbolC[i];
      Writer.Put(LengthC[c], CodeC[c]);
      if (c >= 256) {
        std::uint32_t distance = SymbolP[i];
        int pc = BitLength(distance);
        Writer.Put(LengthP[pc], CodeP[pc]);
        // The top bit follows from the class, so just the bits below it are sent: 19 has class 5
        // and sends 19 - 16 = 3 in 4 bits.
        if (pc > 1) Writer.Put(pc - 1, distance - (1u << (pc - 1)));
      }
    }
    // Symbols and counts start anew for the next block. The hash chains stay, so a match may reach
    // back into earlier blocks.
    SymbolC.clear();
    SymbolP.clear();
    std::fill(std::begin(FreqC), std::end(FreqC), 0u);
    std::fill(std::begin(FreqP), std::end(FreqP), 0u);
  }
};

TLH5Encoder::TLH5Encoder() : FState(std::make_unique<TState>()) {}

TLH5Encoder::~TLH5Encoder() = default;

// Returns false when the result exceeds maxOutput; output then holds unusable partial data. The
// object can be reused, but its tables serve one call at a time. Positions are stored as signed
// 32-bit numbers, so the input must stay below 2 GB.
bool TLH5Encoder::Encode(std::string_view input, std::size_t maxOutput, std::string& output) {
  TState& s = *FState;
  s.In = reinterpret_cast<const unsigned char*>(input.data());
  s.Size = input.size();
  // A small input does not need (or pay for clearing) the whole hash table.
  s.HashBits = std::clamp(BitLength(static_cast<std::uint32_t>(std::min<std::size_t>(s.Size, 1u << 20))), 8, TState::MaxHashBits);
  // The fill value is negative and so marks an empty chain for FindMatch. Clearing Head also cuts
  // off links left in Prev by an earlier input.
  s.Head.assign(std::size_t(1) << s.HashBits, INT32_MIN / 2);
  if (!s.Prev) s.Prev = std::make_unique_for_overwrite<std::int32_t[]>(TState::PrevSize);
  s.SymbolC.clear();
  s.SymbolP.clear();
  s.SymbolC.reserve(TState::BlockSymbols);
  s.SymbolP.reserve(TState::BlockSymbols);
  std::fill(std::begin(s.FreqC), std::end(s.FreqC), 0u);
  std::fill(std::begin(s.FreqP), std::end(s.FreqP), 0u);
  output.clear();
  output.reserve(std::min(maxOutput, s.Size / 2 + 64));
  s.Writer.Reset(&output);

  const std::size_t n = s.Size;
  std::size_t pos = 0;
  std::size_t prevLen = 0;
  std::uint32_t prevDistance = 0;
  bool pendingLiteral = false;
  // Runs after each added symbol, so a block does not grow past BlockSymbols. The size is compared
  // just after a block is sent, which lets hopeless input stop early.
  auto blockFull = [&]() {
    if (s.SymbolC.size() < TState::BlockSymbols) return false;
    s.SendBlock();
    return output.size() > maxOutput;
  };
  while (pos < n) {
    std::size_t curLen = 0;
    std::uint32_t curDistance = 0;
    // A match needs three bytes, so the last two positions are neither hashed nor searched.
    if (pos + Threshold <= n) {
      std::uint32_t h = s.Hash(pos);
      std::int32_t candidate = s.Head[h];
      s.Prev[pos & (TState::PrevSize - 1)] = candidate;
      s.Head[h] = static_cast<std::int32_t>(pos);
      // A pending match of 32 bytes or more is taken without looking for a better one.
      if (prevLen < static_cast<std::size_t>(TState::MaxLazy)) curLen = s.FindMatch(pos, candidate, prevLen, curDistance);
    }
    if (prevLen >= Threshold && curLen <= prevLen) {
      // The match found one byte back is at least as good: take it.
      s.AddMatch(prevLen, prevDistance);
      std::size_t end = pos - 1 + prevLen;
      // The match began at pos - 1, and pos itself was entered above, so the rest of the covered
      // positions are added here. For a match of 5 starting at 10, pos is 11, end is 15 and 12 to
      // 14 are inserted.
      for (std::size_t p = pos + 1; p < end; ++p) {
        if (p + Threshold <= n) s.Insert(p);
      }
      pos = end;
      prevLen = 0;
      pendingLiteral = false;
      if (blockFull()) return false;
      continue;
    }
    // The match found here is longer, or there was none one byte back, so that earlier byte goes
    // out as a literal and the current position becomes the pending one.
    if (pendingLiteral) {
      s.AddLiteral(s.In[pos - 1]);
      if (blockFull()) return false;
    }
    pendingLiteral = true;
    prevLen = curLen;
    prevDistance = curDistance;
    ++pos;
  }
  // A match cannot be pending here, since none can start at the last byte; what remains is a
  // single literal.
  if (pendingLiteral) s.AddLiteral(s.In[n - 1]);
  s.SendBlock();
  s.Writer.Flush();
  // Checked again because the last block and the flushed bits were added after the last test.
  // Empty input gives empty output and true.
  return output.size() <= maxOutput;
}

std::string LH5Decode(std::string_view stream, std::size_t originalSize) {
  std::string out;
  LH5DecodeInto(stream, originalSize, out);
  return out;
}

void LH5DecodeInto(std::string_view stream, std::size_t originalSize, std::string& out) {
  // Not cleared first: the bytes it holds are overwritten, and clearing would fill them anew.
  if (originalSize == 0) {
    out.clear();
    return;
  }
  // If decoding throws, out keeps whatever size and content it had reached, so the caller must not
  // use it.
  TLH5Decoder decoder(stream);
  decoder.Decode(originalSize, stream.size(), out);
}
