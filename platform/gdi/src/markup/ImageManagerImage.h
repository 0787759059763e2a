#pragma once
// The image manager's picture as markup draws it: a Cairo surface of
// pre-multiplied ARGB, owned.
#include <cairo.h>

#include "gdi/XTPMarkup.h"

struct CXTPImageManager::Image {
  cairo_surface_t* surface = nullptr;
  ~Image() {
    if (surface) cairo_surface_destroy(surface);
  }
};
