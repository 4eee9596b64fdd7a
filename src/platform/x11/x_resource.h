#pragma once
// Owners of Xlib resources: the one deleter, and the owners the X11 code, its tools and its tests
// hold (a display connection, memory Xlib allocated, images).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace platform::x11 {

// Frees a resource with `Free` when its owner ends; a null resource is left alone.
template <auto Free>
struct XDeleter {
  template <class T>
  void operator()(T* resource) const {
    if (resource) Free(resource);
  }
};

inline void destroy_image(XImage* image) { XDestroyImage(image); }

// Frees only the structure of an image whose pixels (and shared-memory record) belong to someone
// else: a cv::Mat or a shared-memory segment.
inline void destroy_image_header(XImage* image) {
  image->data = nullptr;
  image->obdata = nullptr;
  XDestroyImage(image);
}

// Whether the image stores its pixels as 32-bit B,G,R,X (little-endian 0xRRGGBB), the layout of a
// cv::Mat of type CV_8UC4 in this program.
inline bool is_plain_bgrx(const XImage& image) {
  return image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xFF0000 &&
         image.green_mask == 0xFF00 && image.blue_mask == 0xFF;
}

// A connection opened with XOpenDisplay.
using UniqueDisplay = std::unique_ptr<Display, XDeleter<XCloseDisplay>>;
// Memory that Xlib allocated for a reply (property data, window lists).
template <class T>
using XMemory = std::unique_ptr<T, XDeleter<XFree>>;
// An image that owns its pixels.
using UniqueImage = std::unique_ptr<XImage, XDeleter<destroy_image>>;
// An image over pixels someone else owns.
using ImageHeader = std::unique_ptr<XImage, XDeleter<destroy_image_header>>;

}  // namespace platform::x11
