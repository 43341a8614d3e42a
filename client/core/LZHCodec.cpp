/*
 * Decodes an LZHUF stream into a string. LZHDecode walks TAdaptiveTree bit by bit down to a leaf,
 * has the tree count that symbol, then either emits it as a byte or reads a match position through
 * PositionTables and copies from a ring window. Each output byte also enters the window, so later
 * matches can reach it. TBitReader serves both kinds of read, and its overrun check after each
 * symbol turns a short stream into an exception.
 */
#include "client/core/LZHCodec.h"

#include <cstring>

#include "client/core/UnitQuarnelCompression.h"

namespace {

constexpr int WindowSize = 4096;
constexpr int MaxMatch = 60;
constexpr int Threshold = 2;
// Symbols 0 to 255 are literal bytes; 256 to 313 stand for match lengths 3 to 60.
constexpr int CharCount = 256 - Threshold + MaxMatch;  // 314 symbols
constexpr int TableSize = CharCount * 2 - 1;           // nodes of the tree
constexpr int Root = TableSize - 1;
constexpr unsigned MaxFrequency = 0x8000;

struct TPositionDecodeTables {
  std::uint8_t Upper[256] = {};
  std::uint8_t Length[256] = {};
  // A code of length L owns the 2^(8-L) byte values that begin with it: index 0 with length 3
  // fills entries 0 to 31, index 1 with length 4 fills 32 to 47.
  constexpr TPositionDecodeTables() {
    unsigned next = 0;
    for (int i = 0; i < 64; ++i) {
      unsigned span = 1u << (8 - LZHPositionCodeLengths[i]);
      for (unsigned b = next; b < next + span; ++b) {
        Upper[b] = static_cast<std::uint8_t>(i);
        Length[b] = LZHPositionCodeLengths[i];
      }
      next += span;
    }
  }
};
constexpr TPositionDecodeTables PositionTables;

// The adaptive Huffman tree: leaves are nodes whose son is >= TableSize (son - TableSize is
// the symbol); frequencies are kept in ascending order along the node array.
class TAdaptiveTree {
public:
  TAdaptiveTree() {
    for (int i = 0; i < CharCount; ++i) {
      FFreq[i] = 1;
      FSon[i] = i + TableSize;
      FParent[i + TableSize] = i;
    }
    for (int i = 0, j = CharCount; j <= Root; i += 2, ++j) {
      FFreq[j] = FFreq[i] + FFreq[i + 1];
      FSon[j] = i;
      FParent[i] = FParent[i + 1] = j;
    }
    // This sentinel exceeds every real count and so stops the scan in Update; the root's parent of
    // 0 ends the climb there.
    FFreq[TableSize] = 0xFFFF;
    FParent[Root] = 0;
  }

  int RootSon() const { return FSon[Root]; }
  int Son(int node) const { return FSon[node]; }

  void Update(int symbol) {
    if (FFreq[Root] == MaxFrequency) Rebuild();
    int c = FParent[symbol + TableSize];
    do {
      unsigned k = ++FFreq[c];
      int l = c + 1;
      if (k > FFreq[l]) {
        // Finds the last node counted below k and swaps with it, which keeps the order: with
        // counts 1 1 1 2, raising the first to 2 swaps it with the third.
        while (k > FFreq[++l]) {
        }
        --l;
        FFreq[c] = FFreq[l];
        FFreq[l] = k;
        int i = FSon[c];
        FParent[i] = l;
        // An inner node's son is the first of two adjacent nodes, and both must point to the new
        // parent.
        if (i < TableSize) FParent[i + 1] = l;
        int j = FSon[l];
        FSon[l] = i;
        FParent[j] = c;
        if (j < TableSize) FParent[j + 1] = c;
        FSon[c] = j;
        c = l;
      }
      c = FParent[c];
    } while (c != 0);
  }

private:
  // Halves the frequencies and rebuilds the tree from the leaves.
  void Rebuild() {
    int j = 0;
    for (int i = 0; i < TableSize; ++i) {
      if (FSon[i] >= TableSize) {
        // Rounding up keeps a count of 1 at 1, so no leaf drops to zero.
        FFreq[j] = (FFreq[i] + 1) / 2;
        FSon[j] = FSon[i];
        ++j;
      }
    }
    for (int i = 0, n = CharCount; n < TableSize; i += 2, ++n) {
      unsigned f = FFreq[i] + FFreq[i + 1];
      int k = n - 1;
      while (f < FFreq[k]) --k;
      ++k;
      // The new parent goes in after the last node whose count is not above f. That is past its
      // own sons i and i + 1, so the son indices already stored stay right.
      std::memmove(&FFreq[k + 1], &FFreq[k], sizeof(FFreq[0]) * static_cast<std::size_t>(n - k));
      FFreq[k] = f;
      std::memmove(&FSon[k + 1], &FSon[k], sizeof(FSon[0]) * static_cast<std::size_t>(n - k));
      FSon[k] = i;
    }
    for (int i = 0; i < TableSize; ++i) {
      int k = FSon[i];
      if (k >= TableSize) {
        FParent[k] = i;
      } else {
        FParent[k] = FParent[k + 1] = i;
      }
    }
  }

  unsigned FFreq[TableSize + 1];
  int FParent[TableSize + CharCount];
  int FSon[TableSize];
};

// High bit first; past the end it reads zeros, and Overrun tells whether any were consumed.
class TBitReader {
public:
  explicit TBitReader(std::string_view data)
      : FData(reinterpret_cast<const unsigned char*>(data.data())), FBits(data.size() * 8) {}

  unsigned Bit() {
    std::size_t at = FPos++;
    if (at >= FBits) return 0;
    return (FData[at >> 3] >> (7 - (at & 7))) & 1u;
  }
  unsigned Bits(int count) {
    unsigned v = 0;
    while (count-- > 0) v = (v << 1) | Bit();
    return v;
  }
  bool Overrun() const { return FPos > FBits; }

private:
  const unsigned char* FData;
  std::size_t FBits;
  std::size_t FPos = 0;
};

}  // namespace

std::string LZHDecode(std::string_view stream, std::size_t originalSize) {
  TAdaptiveTree tree;
  TBitReader reader(stream);
  unsigned char window[WindowSize];
  // The published method starts with spaces and leaves the look-ahead part zero.
  std::memset(window, ' ', WindowSize - MaxMatch);
  std::memset(window + WindowSize - MaxMatch, 0, MaxMatch);
  int r = WindowSize - MaxMatch;

  std::string out;
  std::size_t bound = stream.size() * 16 + 64;
  out.reserve(originalSize < bound ? originalSize : bound);
  while (out.size() < originalSize) {
    int c = tree.RootSon();
    while (c < TableSize) c = tree.Son(c + static_cast<int>(reader.Bit()));
    c -= TableSize;
    tree.Update(c);
    if (c < 256) {
      out.push_back(static_cast<char>(c));
      window[r++] = static_cast<unsigned char>(c);
      r &= WindowSize - 1;
    } else {
      // These 8 bits hold the code of the upper part and the first low bits. For 0x25 the upper
      // part is 1 with length 4; two more bits, say 10, make low 150, whose last six bits are 22,
      // so the position is 64 + 22 = 86.
      unsigned first = reader.Bits(8);
      unsigned position = (unsigned(PositionTables.Upper[first]) << 6);
      unsigned low = first;
      for (int extra = PositionTables.Length[first] - 2; extra > 0; --extra) low = (low << 1) | reader.Bit();
      position |= low & 0x3F;
      int from = (r - static_cast<int>(position) - 1) & (WindowSize - 1);
      int length = c - 255 + Threshold;
      // The copy goes byte by byte because a match may overlap its own output: position 0 with
      // length 3 repeats the last byte three times.
      for (int k = 0; k < length && out.size() < originalSize; ++k) {
        unsigned char b = window[(from + k) & (WindowSize - 1)];
        out.push_back(static_cast<char>(b));
        window[r++] = b;
        r &= WindowSize - 1;
      }
    }
    if (reader.Overrun()) throw ECompressError(SCompressTruncated);
  }
  return out;
}
