// Rectangle copies between sessions, merges through the mask, flattening of
// transparency, canvas enlargement and fills.
#include <algorithm>
#include <cstring>

#include "compose/ComposePixels.h"
#include "imgsdk/ImagingCompose.h"
#include "session/SessionState.h"

namespace plat::img {

using session::State;
using store::Picture;

namespace {

// Whether rows of one picture can be copied byte for byte into the other.
bool ComposeSameLayout(const Picture& a, const Picture& b) {
  if (a.BitsPerPixel() != b.BitsPerPixel()) return false;
  // A palette index means a colour only together with its own table, so 8-bit rows are copied as
  // bytes only between grey pictures.
  if (a.BitsPerPixel() == 8) return a.IsGrey() && b.IsGrey();
  return true;
}

// The area of source (left, top, width, height) landing at (x, y) in target,
// limited to both; false when nothing is left.
struct ComposeArea {
  // One size serves both pictures: (sx, sy) is the corner in the source and (dx, dy) the corner in
  // the target.
  int sx = 0, sy = 0, dx = 0, dy = 0, width = 0, height = 0;
};

bool ComposeLimit(const Picture& source, const Picture& target, int x, int y, int left, int top, int width, int height,
                  ComposeArea& area) {
  // Wide integers keep the negations and differences below from overflowing for extreme
  // coordinates.
  long long sx = left, sy = top, dx = x, dy = y, w = width, h = height;
  if (w <= 0 || h <= 0) return false;
  // Cut what lies before either picture's origin, on both sides alike.
  const long long cutX = std::max({0LL, -sx, -dx}), cutY = std::max({0LL, -sy, -dy});
  // Both corners move by the same cut, so that source and target pixels stay paired. With x = -5,
  // left = 0 and width = 20 the cut is 5: sx becomes 5, dx 0 and w 15. A cut larger than the size
  // makes it negative, which the last test catches.
  sx += cutX, dx += cutX, w -= cutX;
  sy += cutY, dy += cutY, h -= cutY;
  w = std::min({w, source.Width() - sx, target.Width() - dx});
  h = std::min({h, source.Height() - sy, target.Height() - dy});
  if (w <= 0 || h <= 0) return false;
  area = {int(sx), int(sy), int(dx), int(dy), int(w), int(h)};
  return true;
}

// Copies the colours, then the mask values. The area must already be limited by ComposeLimit, as
// nothing here checks bounds, and the two pictures must not share memory, since rows are copied
// with memcpy.
void ComposeCopyArea(const Picture& source, Picture& target, const ComposeArea& a) {
  if (ComposeSameLayout(source, target)) {
    if (source.HasSixteenBitSamples()) {
      // SampleRow counts in 16-bit samples, so offsets are multiplied by channels alone and only
      // the copied length is doubled into bytes.
      const size_t channels = source.BitsPerPixel() == 48 ? 3 : 1;
      for (int j = 0; j < a.height; ++j)
        std::memcpy(target.SampleRow(a.dy + j) + size_t(a.dx) * channels,
                    source.SampleRow(a.sy + j) + size_t(a.sx) * channels, size_t(a.width) * channels * 2);
    } else {
      const size_t bytes = size_t(source.BitsPerPixel() / 8);
      for (int j = 0; j < a.height; ++j)
        std::memcpy(target.Row(a.dy + j) + size_t(a.dx) * bytes, source.Row(a.sy + j) + size_t(a.sx) * bytes,
                    size_t(a.width) * bytes);
    }
  } else {
    for (int j = 0; j < a.height; ++j)
      for (int i = 0; i < a.width; ++i) compose::PutPixel(target, a.dx + i, a.dy + j, source.Pixel(a.sx + i, a.sy + j));
  }
  // 32-bit rows copied whole carry their mask already.
  if (source.BitsPerPixel() == 32 && target.BitsPerPixel() == 32) return;
  if (!source.HasMask() && !target.HasMask()) return;
  // A target that had no mask becomes opaque everywhere first; the loop then changes only the
  // copied area.
  compose::EnsureMask(target);
  for (int j = 0; j < a.height; ++j)
    for (int i = 0; i < a.width; ++i) compose::PutMask(target, a.dx + i, a.dy + j, source.MaskAt(a.sx + i, a.sy + j));
}

// The target's and the source's states; both must exist and hold pictures.
int ComposeWithPair(Session target, Session source,
                    const std::function<int(State&, Picture&, const Picture&)>& fn) {
  const std::shared_ptr<State> to = session::FindSession(target);
  const std::shared_ptr<State> from = session::FindSession(source);
  // Without a target there is no state to keep an error text in, so only the 0 tells of the
  // failure.
  if (!to) return 0;
  if (!from) return session::Fail(*to, u"the other session does not exist");
  return session::WithPicture(target, [&](State& state, Picture& picture) -> int {
    if (!from->picture) return session::Fail(state, u"the other session has no picture");
    // A copy within one picture reads from a copy of it.
    if (from == to) {
      // Otherwise an overlapping area would read pixels already overwritten, and MakeWritable
      // could replace the very picture being read.
      const Picture own = picture;
      return fn(state, picture, own);
    }
    return fn(state, picture, *from->picture);
  });
}

}  // namespace

int CopyRect(Session target, int x, int y, Session source, int left, int top, int width, int height) {
  return ComposeWithPair(target, source, [&](State& state, Picture& to, const Picture& from) {
    CString error;
    // Must come before the copy, as PutPixel cannot write colours into a palette picture. An area
    // that falls wholly outside then counts as success with nothing copied.
    if (!compose::MakeWritable(to, error)) return session::Fail(state, error);
    ComposeArea area;
    if (ComposeLimit(from, to, x, y, left, top, width, height, area)) ComposeCopyArea(from, to, area);
    return 1;
  });
}

// Lays the whole source over the target at (x, y), weighted by the source's mask and the opacity,
// which is limited to 0..255.
int MergePicture(Session target, Session source, int x, int y, int opacity, int /*unused*/) {
  return ComposeWithPair(target, source, [&](State& state, Picture& to, const Picture& from) {
    CString error;
    if (!compose::MakeWritable(to, error)) return session::Fail(state, error);
    ComposeArea a;
    if (!ComposeLimit(from, to, x, y, 0, 0, from.Width(), from.Height(), a)) return 1;
    const unsigned weight = unsigned(std::clamp(opacity, 0, 255));
    // The mask is updated only where the target already has one; merging never adds a mask.
    const bool targetMask = to.HasMask();
    for (int j = 0; j < a.height; ++j) {
      for (int i = 0; i < a.width; ++i) {
        // Coverages in 0..255 * 255.
        const unsigned sa = unsigned(from.MaskAt(a.sx + i, a.sy + j)) * weight;
        // Nothing of the source shows here. The skip also keeps out above zero, by which mix
        // divides.
        if (sa == 0) continue;
        const unsigned da = unsigned(to.MaskAt(a.dx + i, a.dy + j)) * 255u;
        // With mask 255 and opacity 128, sa is 32640; over an opaque target rest is 32385 and out
        // 65025. A white source sample of 65535 over black then gives 32896.
        const unsigned long long rest = (65025ull - sa) * da / 65025ull;  // what of the target shows through
        const unsigned long long out = sa + rest;
        const store::Rgb16 s = from.Pixel(a.sx + i, a.sy + j), d = to.Pixel(a.dx + i, a.dy + j);
        const auto mix = [&](WORD sv, WORD dv) {
          return WORD((sv * (unsigned long long)sa + dv * rest + out / 2) / out);
        };
        compose::PutPixel(to, a.dx + i, a.dy + j, {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b)});
        // Brings the coverage from 0..65025 back to 0..255, rounded to nearest.
        if (targetMask) compose::PutMask(to, a.dx + i, a.dy + j, BYTE((out + 127) / 255));
      }
    }
    return 1;
  });
}

int MergeTransparency(Session session) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (!picture.HasMask()) return 1;
    CString error;
    if (!compose::MakeWritable(picture, error)) return session::Fail(state, error);
    const store::Rgb16 back = compose::FullRange(state.settings.backgroundColor);
    for (int y = 0; y < picture.Height(); ++y) {
      for (int x = 0; x < picture.Width(); ++x) {
        const unsigned m = picture.MaskAt(x, y);
        // An opaque pixel already has its final colour.
        if (m == 255) continue;
        const store::Rgb16 p = picture.Pixel(x, y);
        // Adding 127 rounds to nearest: a sample of 65535 with mask 128 over black gives 32896.
        const auto over = [m](WORD v, WORD b) { return WORD((v * m + b * (255u - m) + 127u) / 255u); };
        compose::PutPixel(picture, x, y, {over(p.r, back.r), over(p.g, back.g), over(p.b, back.b)});
      }
    }
    // In 32-bit pictures the mask is the fourth byte of each pixel, so it goes only with a change
    // to 24 bits; DropMask below is for masks kept apart.
    if (picture.BitsPerPixel() == 32) {
      std::optional<Picture> opaque = picture.Converted(24, error);
      if (!opaque) return session::Fail(state, error);
      picture = std::move(*opaque);
    }
    picture.DropMask();
    return 1;
  });
}

// Builds a new canvas and replaces the picture only when it is complete. A canvas of equal size is
// accepted, a smaller one in either direction is not.
int EnlargeCanvas(Session session, int width, int height, int place, COLORREF color) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (width < picture.Width() || height < picture.Height())
      return session::Fail(state, u"the canvas is smaller than the picture");
    CString error;
    if (!compose::MakeWritable(picture, error)) return session::Fail(state, error);
    Picture canvas;
    // Clearing the padding is enough, because the fill below writes the colour of every pixel.
    if (!canvas.Allocate(width, height, picture.BitsPerPixel(), error, Picture::Clear::PaddingOnly))
      return session::Fail(state, error);
    canvas.CopyRecord(picture);
    const store::Rgb16 fill = compose::FullRange(color);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) compose::PutPixel(canvas, x, y, fill);
    // PutPixel leaves the fourth byte of 32-bit pixels alone, so the border must be made opaque
    // here; the picture's own mask values follow with ComposeCopyArea.
    if (picture.HasMask()) {
      compose::EnsureMask(canvas);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) compose::PutMask(canvas, x, y, 255);
    }
    // Halves are rounded down: 100 columns centred in 105 start at 2, which leaves 2 on the left
    // and 3 on the right.
    const int dx = place == kCanvasCentre ? (width - picture.Width()) / 2
                   : place == kCanvasBottomRight ? width - picture.Width()
                                                 : 0;
    const int dy = place == kCanvasCentre ? (height - picture.Height()) / 2
                   : place == kCanvasBottomRight ? height - picture.Height()
                                                 : 0;
    ComposeArea area;
    if (ComposeLimit(picture, canvas, dx, dy, 0, 0, picture.Width(), picture.Height(), area))
      ComposeCopyArea(picture, canvas, area);
    picture = std::move(canvas);
    return 1;
  });
}

// Sets colours only; an existing mask keeps its values. A palette picture becomes 24-bit on the
// way.
int FillPicture(Session session, COLORREF color) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    CString error;
    if (!compose::MakeWritable(picture, error)) return session::Fail(state, error);
    const store::Rgb16 fill = compose::FullRange(color);
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) compose::PutPixel(picture, x, y, fill);
    return 1;
  });
}

}  // namespace plat::img
