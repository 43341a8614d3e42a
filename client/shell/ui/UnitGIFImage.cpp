/*
 * Encodes a QImage as a GIF through giflib, reducing it to at most 256 colours. Histogram counts
 * the colours, PaletteOf picks the palette by repeatedly splitting boxes of colours, and the
 * second EncodeGIFImage maps each pixel to a palette index and writes the picture line by line.
 * Colours are 0xRRGGBB values throughout, with alpha dropped. The encoded bytes gather in a string
 * through WriteToString, and a giflib failure is thrown as EQuarnelError.
 */
#include "client/shell/ui/UnitGIFImage.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/rtl/Exceptions.h"

namespace {

struct TColourCount {
  uint32_t Colour;
  uint32_t Count;
};

// Channel 0 is red, 1 green and 2 blue: 0x123456 gives 0x12, 0x34 and 0x56.
int Channel(uint32_t colour, int channel) { return (colour >> (16 - 8 * channel)) & 0xFF; }

// A run [First, Last) of the histogram.
struct TBox {
  // Boxes never overlap, so sorting the colours inside one leaves the others valid.
  size_t First;
  size_t Last;
  int Widest = 0;  // the channel with the largest range
  int Range = 0;
};

void Measure(const std::vector<TColourCount>& colours, TBox& box) {
  std::array<int, 3> low{255, 255, 255};
  std::array<int, 3> high{0, 0, 0};
  for (size_t i = box.First; i < box.Last; ++i)
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], Channel(colours[i].Colour, c));
      high[c] = std::max(high[c], Channel(colours[i].Colour, c));
    }
  // Starts below zero so that a box with a single colour still gets a channel and a range of 0. On
  // equal ranges the earlier channel wins.
  box.Range = -1;
  for (int c = 0; c < 3; ++c)
    if (high[c] - low[c] > box.Range) {
      box.Range = high[c] - low[c];
      box.Widest = c;
    }
}

// Picks the one colour that stands for a box. A colour with at least half of the box's pixels is
// used unchanged; otherwise each channel is the mean weighted by pixel count, rounded to nearest.
// Red values 10, 20 and 33 with counts 2, 2 and 1 sum to 93, and (93 + 2) / 5 gives 19. The box
// must not be empty, or total would be zero.
uint32_t Representative(const std::vector<TColourCount>& colours, const TBox& box) {
  uint64_t total = 0;
  std::array<uint64_t, 3> sums{0, 0, 0};
  const TColourCount* dominant = &colours[box.First];
  for (size_t i = box.First; i < box.Last; ++i) {
    const TColourCount& entry = colours[i];
    total += entry.Count;
    for (int c = 0; c < 3; ++c) sums[c] += static_cast<uint64_t>(Channel(entry.Colour, c)) * entry.Count;
    if (entry.Count > dominant->Count) dominant = &entry;
  }
  if (2 * static_cast<uint64_t>(dominant->Count) >= total) return dominant->Colour;
  uint32_t result = 0;
  for (int c = 0; c < 3; ++c)
    result |= static_cast<uint32_t>((sums[c] + total / 2) / total) << (16 - 8 * c);
  return result;
}

// Reads each line as 32-bit pixels, so the image has to come from Rgb32.
std::vector<TColourCount> Histogram(const QImage& image) {
  std::unordered_map<uint32_t, uint32_t> counts;
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) ++counts[line[x] & 0xFFFFFF];
  }
  std::vector<TColourCount> result;
  result.reserve(counts.size());
  for (const auto& [colour, count] : counts) result.push_back({colour, count});
  // The map's order is unspecified; sorting makes the palette order repeatable.
  std::sort(result.begin(), result.end(),
            [](const TColourCount& a, const TColourCount& b) { return a.Colour < b.Colour; });
  return result;
}

QImage Rgb32(const QImage& image) {
  return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

int WriteToString(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  // giflib takes any count other than length as a write error.
  return length;
}

[[noreturn]] void RaiseGifError(int code) {
  // giflib returns null for a code it does not know.
  const char* text = GifErrorString(code);
  throw EQuarnelError(std::string("GIF encoding failed: ") + (text != nullptr ? text : "unknown error"));
}

// Up to 256 colours are kept exactly, in ascending order, and an image without pixels gives an
// empty palette. Beyond that, the box with the widest channel range is split until there are 256.
// The histogram is taken by value because the splitting reorders it.
std::vector<uint32_t> PaletteOf(std::vector<TColourCount> colours) {
  std::vector<uint32_t> palette;
  if (colours.size() <= 256) {
    for (const TColourCount& entry : colours) palette.push_back(entry.Colour);
    return palette;
  }
  std::vector<TBox> boxes{TBox{0, colours.size()}};
  Measure(colours, boxes[0]);
  while (boxes.size() < 256) {
    auto widest = std::max_element(boxes.begin(), boxes.end(), [](const TBox& a, const TBox& b) {
      return a.Range < b.Range;
    });
    // The colours are distinct, so a range of 0 means a box of one colour. Past this line the box
    // holds at least two and can be split.
    if (widest->Range <= 0) break;
    TBox box = *widest;
    const int channel = box.Widest;
    std::sort(colours.begin() + box.First, colours.begin() + box.Last,
              [channel](const TColourCount& a, const TColourCount& b) {
                return Channel(a.Colour, channel) < Channel(b.Colour, channel);
              });
    uint64_t total = 0;
    for (size_t i = box.First; i < box.Last; ++i) total += colours[i].Count;
    // The weighted median, kept strictly inside the box so that both halves hold a colour.
    uint64_t running = 0;
    size_t split = box.First + 1;
    // Counts 5, 1, 1 split after the first colour, as 10 >= 7. With counts 1, 1, 6 the running sum
    // never reaches half, so the loop ends with the split before the last colour.
    for (size_t i = box.First; i < box.Last - 1; ++i) {
      running += colours[i].Count;
      split = i + 1;
      if (2 * running >= total) break;
    }
    TBox lower{box.First, split};
    TBox upper{split, box.Last};
    Measure(colours, lower);
    Measure(colours, upper);
    *widest = lower;
    // Has to follow the write through widest, because growing the vector can invalidate that
    // iterator.
    boxes.push_back(upper);
  }
  for (const TBox& box : boxes) palette.push_back(Representative(colours, box));
  return palette;
}

// Squared distance over the three channels. No root is needed, as results are only compared, and
// the largest, 3 * 255 * 255 = 195075, fits an int.
int Distance(uint32_t a, uint32_t b) {
  int result = 0;
  for (int c = 0; c < 3; ++c) {
    const int d = Channel(a, c) - Channel(b, c);
    result += d * d;
  }
  return result;
}

}  // namespace

std::vector<uint32_t> GIFPalette(const QImage& image) { return PaletteOf(Histogram(Rgb32(image))); }

std::string EncodeGIFImage(const QImage& source) {
  const QImage image = Rgb32(source);
  return EncodeGIFImage(image, PaletteOf(Histogram(image)));
}

std::string EncodeGIFImage(const QImage& source, std::vector<uint32_t> palette) {
  const QImage image = Rgb32(source);
  // Entries beyond 256 could not be addressed by a one-byte index. An empty palette becomes a
  // single black entry, so that index can always read palette[0].
  if (palette.size() > 256) palette.resize(256);
  if (palette.empty()) palette.push_back(0);

  // The index of every colour of the picture: exact where the palette has it, else the nearest.
  std::unordered_map<uint32_t, uint8_t> indexOf;
  // emplace keeps the first entry, so a colour listed twice maps to its lower index.
  for (size_t i = 0; i < palette.size(); ++i) indexOf.emplace(palette[i], static_cast<uint8_t>(i));
  auto index = [&](uint32_t colour) -> uint8_t {
    auto found = indexOf.find(colour);
    if (found != indexOf.end()) return found->second;
    size_t best = 0;
    int bestDistance = Distance(colour, palette[0]);
    for (size_t i = 1; i < palette.size(); ++i) {
      const int d = Distance(colour, palette[i]);
      if (d < bestDistance) {
        bestDistance = d;
        best = i;
      }
    }
    // Remembered so that the palette is searched only once for each colour. On equal distances the
    // lower index has won.
    indexOf.emplace(colour, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
  };

  // giflib wants a power of two of at least two entries.
  int mapSize = 2;
  while (mapSize < static_cast<int>(palette.size())) mapSize *= 2;
  // Five colours give a map of 8 and a single one gives 2; the unused entries stay black.
  std::vector<GifColorType> colours(mapSize, GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i)
    colours[i] = GifColorType{static_cast<GifByteType>(Channel(palette[i], 0)),
                              static_cast<GifByteType>(Channel(palette[i], 1)),
                              static_cast<GifByteType>(Channel(palette[i], 2))};

  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToString, &error);
  if (gif == nullptr) RaiseGifError(error);
  ColorMapObject* map = GifMakeMapObject(mapSize, colours.data());
  // After a failure the remaining steps are skipped and control still reaches the cleanup below,
  // so the map and the GIF handle are released before anything is thrown.
  bool ok = map != nullptr;
  ok = ok && EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map) == GIF_OK;
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) == GIF_OK;
  std::vector<GifPixelType> line(image.width());
  for (int y = 0; ok && y < image.height(); ++y) {
    const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = index(pixels[x] & 0xFFFFFF);
    ok = EGifPutLine(gif, line.data(), image.width()) == GIF_OK;
  }
  // Read before EGifCloseFile, which frees gif.
  const int failure = ok ? 0 : gif->Error;
  if (map != nullptr) GifFreeMapObject(map);
  // Closing writes the end of the file into out, so out is complete only after it. An error here
  // is raised only if nothing failed earlier; otherwise the first failure is reported.
  if (EGifCloseFile(gif, &error) != GIF_OK && ok) RaiseGifError(error);
  // A failed GifMakeMapObject leaves no code in gif->Error, so 0 is reported as lack of memory.
  if (!ok) RaiseGifError(failure != 0 ? failure : E_GIF_ERR_NOT_ENOUGH_MEM);
  return out;
}
