// Large valid JPEG pictures made on the spot, as a careless school uploads
// camera originals: written a row at a time, so an 8000 x 8000 picture costs
// its compressed bytes (about a megabyte), not 192 MB of pixels. The picture
// is a smooth gradient with a grain that depends on `seed`, so two seeds make
// two different pictures.
//
// Beside them, the pictures a hostile server or peer sends, made the same
// way at test time: valid progressive pictures (held whole as coefficients
// while they decode, however small they are shown) and pictures that repeat
// a cheap scan thousands of times.
//
// Thread-safe: pure functions.
#pragma once

#include <string>

namespace testsupport {

std::string largeJpeg(int width, int height, int seed = 0);

// The same picture written progressively in libjpeg's usual ten scans;
// `fullColour` keeps the colour at full resolution (4:4:4) instead of the
// usual quarter (4:2:0), which doubles what a decoder holds.
std::string progressiveJpeg(int width, int height, bool fullColour = false, int seed = 0);

// The same picture with the brightness sampled `horizontal` x `vertical`
// times the colour (the usual is 2 x 2): 3 x 1, which some cameras and
// editors write, is a layout the fast header readers do not know.
std::string sampledJpeg(int width, int height, int horizontal, int vertical, int seed = 0);

// A flat, valid progressive picture of `scans` scans (at least 4): the
// first scans code it (DC of all colours, then the AC of each), and the
// brightness AC scan is repeated until there are `scans`. A repeat adds
// some 40 bytes, as its blocks are one long run of zeros, yet a decoder
// passes over every block of the picture for it.
std::string manyScansJpeg(int width, int height, int scans);

}  // namespace testsupport
