// The pictures the sample back end serves: small drawings made when first
// asked for, so that a new user sees banners, photos, goods and posts as a
// parent would rather than grey placeholders. What is drawn follows the picture's path
// in the sample ("upload/head/…" a portrait, "upload/banner/…" and a
// class's cover "upload/class/…" a banner,
// "upload/shop/…" goods, "upload/logo/…" a badge, anything else a small
// landscape), in the colour the sample gives it ("#RRGGBB"); the same path
// and colour always give the same picture.
//
// Thread-safe: pure functions (the JPEG of a path and colour is drawn once
// per process and kept).
#pragma once

#include <string>

#include "platform/Image.h"

enum class SamplePictureKind { Portrait, Banner, Goods, Badge, Scene };

// What a path of the sample shows.
SamplePictureKind samplePictureKind(const std::string& path);
// The drawing of `path` in `colour` ("#RRGGBB"; grey when unreadable).
std::shared_ptr<platform::Image> drawSamplePicture(const std::string& path, const std::string& colour);
// The same as JPEG, as the back end serves it.
std::string samplePictureJpeg(const std::string& path, const std::string& colour);
