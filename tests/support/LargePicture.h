// Large valid JPEG pictures made on the spot, as a careless school uploads
// camera originals: written a row at a time, so an 8000 x 8000 picture costs
// its compressed bytes (about a megabyte), not 192 MB of pixels. The picture
// is a smooth gradient with a grain that depends on `seed`, so two seeds make
// two different pictures.
//
// Thread-safe: a pure function.
#pragma once

#include <string>

namespace testsupport {

std::string largeJpeg(int width, int height, int seed = 0);

}  // namespace testsupport
