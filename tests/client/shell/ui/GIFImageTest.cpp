/*
 * Checks the output of EncodeGIFImage by decoding it with giflib, independently of the encoder,
 * and comparing sizes, palette sizes and pixels with the source QImage. Decode hands the byte
 * string to giflib through a read callback and flattens the result into RGB values, which the
 * tests then probe by coordinates. Pictures with few colours must survive exactly, while one with
 * thousands may differ by a bounded amount per channel.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <string>

#include "client/shell/ui/UnitGIFImage.h"

namespace {

// A GIF decoded by giflib itself: size, palette and every pixel's colour.
struct TDecodedGIF {
  int Width = 0;
  int Height = 0;
  int PaletteSize = 0;
  std::vector<QRgb> Pixels;
  // Rows lie one after another with no padding. There is no range check, so x and y must be inside
  // Width and Height.
  QRgb Pixel(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
};

// Bytes is borrowed, so the string must outlive the decoding.
struct TReadState {
  const std::string* Bytes;
  size_t Position = 0;
};

int ReadFromString(GifFileType* gif, GifByteType* buffer, int length) {
  auto* state = static_cast<TReadState*>(gif->UserData);
  // Near the end this gives a short count, and 0 once the string is used up, so giflib never reads
  // past it.
  const size_t count = std::min(static_cast<size_t>(length), state->Bytes->size() - state->Position);
  std::memcpy(buffer, state->Bytes->data() + state->Position, count);
  state->Position += count;
  return static_cast<int>(count);
}

TDecodedGIF Decode(const std::string& bytes) {
  TDecodedGIF result;
  TReadState state{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&state, ReadFromString, &error);
  // The order of the tests matters: DGifSlurp needs an open handle, and ImageCount is complete
  // only after it has read everything.
  if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->ImageCount != 1) {
    ADD_FAILURE() << "giflib cannot read the image";
    if (gif != nullptr) DGifCloseFile(gif, &error);
    return result;
  }
  result.Width = gif->SWidth;
  result.Height = gif->SHeight;
  // The image's own colour map serves only when there is no global one.
  const ColorMapObject* map = gif->SColorMap != nullptr ? gif->SColorMap : gif->SavedImages[0].ImageDesc.ColorMap;
  result.PaletteSize = map->ColorCount;
  const GifByteType* raster = gif->SavedImages[0].RasterBits;
  for (int i = 0; i < result.Width * result.Height; ++i) {
    const GifColorType& c = map->Colors[raster[i]];
    result.Pixels.push_back(qRgb(c.Red, c.Green, c.Blue));
  }
  DGifCloseFile(gif, &error);
  return result;
}

// The largest difference over the three channels: (10, 20, 30) against (12, 15, 30) gives 5.
int ChannelError(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

TEST(GIFImageTest, FewColoursAreKeptExactly) {
  QImage image(7, 5, QImage::Format_RGB32);
  image.fill(qRgb(255, 255, 255));
  for (int x = 0; x < 7; ++x) image.setPixel(x, 2, qRgb(12, 34, 56));
  image.setPixel(6, 4, qRgb(255, 0, 0));
  EXPECT_EQ(GIFPalette(image).size(), 3u);
  const std::string bytes = EncodeGIFImage(image);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes.substr(0, 6), "GIF87a");
  const TDecodedGIF gif = Decode(bytes);
  ASSERT_EQ(gif.Width, 7);
  ASSERT_EQ(gif.Height, 5);
  EXPECT_EQ(gif.PaletteSize, 4);  // a power of two
  // Decode builds opaque colours with qRgb, so the source pixel gets its alpha byte set before
  // comparing.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(gif.Pixel(x, y), image.pixel(x, y) | 0xFF000000) << x << "," << y;
  // Qt's own reader agrees.
  QImage read;
  ASSERT_TRUE(read.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "GIF"));
  EXPECT_EQ(read.pixel(6, 4), qRgb(255, 0, 0));
}

TEST(GIFImageTest, SingleColourAndAlphaPictures) {
  QImage flat(3, 3, QImage::Format_ARGB32);
  flat.fill(qRgba(0, 128, 0, 255));
  const TDecodedGIF gif = Decode(EncodeGIFImage(flat));
  // One colour still needs a table of two, the smallest a GIF can hold.
  EXPECT_EQ(gif.PaletteSize, 2);
  EXPECT_EQ(gif.Pixel(1, 1), qRgb(0, 128, 0));
}

TEST(GIFImageTest, ManyColoursAreCutToTheNearestOf256) {
  // A white picture with a band of 4096 colours: the white stays exact, the band stays close.
  QImage image(128, 96, QImage::Format_RGB32);
  image.fill(Qt::white);
  // Steps of 4 in x and y give 64 * 64 distinct colours, none of them white, so 4097 have to share
  // 256 entries.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) * 2));
  const std::vector<uint32_t> palette = GIFPalette(image);
  EXPECT_EQ(palette.size(), 256u);
  const TDecodedGIF gif = Decode(EncodeGIFImage(image));
  ASSERT_EQ(gif.Width, 128);
  EXPECT_EQ(gif.PaletteSize, 256);
  // Both probes lie outside the 64 by 64 band.
  EXPECT_EQ(gif.Pixel(100, 80), qRgb(255, 255, 255));
  EXPECT_EQ(gif.Pixel(127, 0), qRgb(255, 255, 255));
  int worst = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) worst = std::max(worst, ChannelError(gif.Pixel(x, y), image.pixel(x, y)));
  EXPECT_LE(worst, 24);
}

TEST(GIFImageTest, DrawnPictureKeepsItsFlatColours) {
  // Antialiased drawing gives many shades; the flat fills keep their exact colours.
  QImage image(200, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The inner block destroys the painter, which ends the drawing before the image is encoded.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(200, 30, 30));
    painter.drawEllipse(QRectF(10.3, 10.7, 90.2, 90.1));
    painter.setBrush(QColor(30, 30, 200));
    painter.drawEllipse(QRectF(60.1, 20.4, 120.3, 80.2));
    painter.drawText(QPointF(5, 115), "Antialiased text 0123456789");
  }
  const TDecodedGIF gif = Decode(EncodeGIFImage(image));
  // The ellipses overlap between x = 60 and x = 100, so x = 30 and x = 150 each hit one alone.
  EXPECT_EQ(gif.Pixel(30, 55), qRgb(200, 30, 30));
  EXPECT_EQ(gif.Pixel(150, 60), qRgb(30, 30, 200));
  EXPECT_EQ(gif.Pixel(195, 5), qRgb(255, 255, 255));
}

}  // namespace
