#pragma once
// GIF images of pictures drawn by the client (Qt writes no GIF). giflib encodes; the colour
// reduction to the format's 256 colours is this unit's own.

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>

// The palette of at most 256 colours (0xRRGGBB) for a picture. A picture with no more colours
// keeps them exactly. Otherwise a median cut over the picture's colour histogram: the box with
// the widest channel range is split at the pixel-weighted median of that channel until there
// are 256 boxes; each box is represented by its most frequent colour when that colour covers at
// least half of the box's pixels (so backgrounds and flat fills stay exact), else by the
// weighted mean.
std::vector<uint32_t> GIFPalette(const QImage& image);

// The picture as a GIF file's bytes (GIF87a, one image, no transparency); each pixel takes the
// nearest palette colour. Raises EQuarnelError when giflib fails.
std::string EncodeGIFImage(const QImage& image);
// The same with a palette of the caller's (0xRRGGBB, at most 256 used): no colour reduction of
// its own; each pixel takes the nearest palette colour.
std::string EncodeGIFImage(const QImage& image, std::vector<uint32_t> palette);
