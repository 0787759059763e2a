/*
 * Moves pixels between a session's picture and the caller's buffers: as packed samples, as one
 * plane per channel, as a single point or as histogram counts. Readers run inside
 * session::WithPicture, loaders inside session::WithSession, and both return 1 or the result of
 * session::Fail. Packed buffers hold R, G, B from row 0 on without padding, while 24-bit and
 * 32-bit picture rows hold B, G, R, so loading reorders the bytes. A loader checks the sizes,
 * fills a local Picture and moves it into the session's state last. Pixel yields 16-bit channels,
 * which SamplesHigh cuts to bytes where eight bits are wanted.
 */
#include <algorithm>
#include <cstring>

#include "session/SessionState.h"

namespace plat::img {

using session::State;
using store::Picture;

// The sample form a picture reads as: 8 or 16 grey, 24 RGB, 32 RGBA, 48 RGB.
static int SamplesFormOf(const Picture& picture) {
  // Eight bits alone do not tell grey from palette. A palette picture reads as 24, because its
  // bytes are indices and the caller gets no colour table with them.
  if (picture.BitsPerPixel() == 8) return picture.IsGrey() ? 8 : 24;
  return picture.BitsPerPixel();
}

// Undoes a widening by 257: 200 * 257 = 51400 = 0xC8C8, whose high byte is 0xC8 = 200 again.
static BYTE SamplesHigh(WORD v) { return static_cast<BYTE>(v >> 8); }

int GetSamples(Session session, std::vector<BYTE>& samples) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    const int form = SamplesFormOf(picture);
    // Rows are packed: 10 x 4 pixels at form 24 take 10 * 4 * 3 = 120 bytes.
    const std::optional<uint64_t> bytes = store::CheckedBytes(picture.Width(), picture.Height(), uint64_t(form / 8));
    if (!bytes) return session::Fail(state, u"the picture is too large");
    samples.assign(size_t(*bytes), 0);
    const int w = picture.Width(), h = picture.Height();
    if (picture.HasSixteenBitSamples()) {
      // Skipped for an empty picture: data() of an empty vector may be null, and memcpy must not
      // be given a null pointer.
      if (*bytes) std::memcpy(samples.data(), picture.Samples(), size_t(*bytes));
      return 1;
    }
    BYTE* out = samples.data();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (form == 8) {
          *out++ = picture.Row(y)[x];
          continue;
        }
        const store::Rgb16 p = picture.Pixel(x, y);
        *out++ = SamplesHigh(p.r);
        *out++ = SamplesHigh(p.g);
        *out++ = SamplesHigh(p.b);
        if (form == 32) *out++ = picture.MaskAt(x, y);
      }
    }
    return 1;
  });
}

int LoadSamples(Session session, const BYTE* samples, size_t bytes, int width, int height, int bits) {
  return session::WithSession(session, [&](State& state) {
    // Packed input carries no mask, so 32 is not accepted here; LoadPlanes takes alpha as a plane
    // of its own.
    if (bits != 8 && bits != 16 && bits != 24 && bits != 48)
      return session::Fail(state, u"the sample depth is not supported");
    if (width < 0 || height < 0) return session::Fail(state, u"the picture's size is negative");
    const std::optional<uint64_t> expected = store::CheckedBytes(width, height, uint64_t(bits / 8));
    if (!expected) return session::Fail(state, u"the picture is too large");
    // The size must match exactly, because the copies below take their extent from width, height
    // and bits. A null pointer passes only with zero bytes.
    if (bytes != *expected || (bytes && !samples))
      return session::Fail(state, u"the samples' size does not match the picture");
    Picture picture;
    CString error;
    if (!picture.Allocate(width, height, bits, error)) return session::Fail(state, error);
    if (picture.HasSixteenBitSamples()) {
      if (bytes) std::memcpy(picture.Samples(), samples, bytes);
    } else {
      const size_t step = size_t(bits / 8);
      for (int y = 0; y < height; ++y) {
        const BYTE* in = samples + size_t(y) * size_t(width) * step;
        BYTE* row = picture.Row(y);
        if (step == 1) {
          std::memcpy(row, in, size_t(width));
          continue;
        }
        for (int x = 0; x < width; ++x) {
          // R, G, B in the buffer become B, G, R in the row. The 48-bit samples above are stored
          // as R, G, B and need no swap.
          row[size_t(x) * 3] = in[size_t(x) * 3 + 2];
          row[size_t(x) * 3 + 1] = in[size_t(x) * 3 + 1];
          row[size_t(x) * 3 + 2] = in[size_t(x) * 3];
        }
      }
    }
    picture.originalWidth = ULONG(width);
    picture.originalHeight = ULONG(height);
    // Assigned only after every check and the whole copy, so the failures above return before the
    // session's picture is replaced.
    state.picture = std::move(picture);
    return 1;
  });
}

int GetPlanes(Session session, std::vector<BYTE>* r, std::vector<BYTE>* g, std::vector<BYTE>* b,
              std::vector<BYTE>* a) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    const bool sixteen = picture.HasSixteenBitSamples();
    const std::optional<uint64_t> bytes =
        store::CheckedBytes(picture.Width(), picture.Height(), sixteen ? 2 : 1);
    if (!bytes) return session::Fail(state, u"the picture is too large");
    std::vector<BYTE>* planes[4] = {r, g, b, a};
    for (std::vector<BYTE>* plane : planes)
      if (plane) plane->assign(size_t(*bytes), 0);
    const int w = picture.Width(), h = picture.Height();
    // The index counts samples, not bytes: in a 16-bit picture sample 5 starts at byte 10, in the
    // machine's own byte order. A null plane is one the caller does not want.
    auto put = [&](std::vector<BYTE>* plane, size_t index, WORD value) {
      if (!plane) return;
      if (sixteen)
        std::memcpy(plane->data() + index * 2, &value, 2);
      else
        (*plane)[index] = SamplesHigh(value);
    };
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t index = size_t(y) * size_t(w) + size_t(x);
        const store::Rgb16 p = picture.Pixel(x, y);
        put(r, index, p.r);
        put(g, index, p.g);
        put(b, index, p.b);
        // The mask holds bytes; times 257 makes 255 into 65535, full scale for 16-bit planes. For
        // 8-bit planes put cuts the value back to the same byte.
        put(a, index, WORD(picture.MaskAt(x, y) * 257));
      }
    }
    return 1;
  });
}

int LoadPlanes(Session session, int width, int height, bool eightBits, PlaneInput r, PlaneInput g, PlaneInput b,
               const PlaneInput* alpha) {
  return session::WithSession(session, [&](State& state) {
    if (width < 0 || height < 0) return session::Fail(state, u"the picture's size is negative");
    const std::optional<uint64_t> expected = store::CheckedBytes(width, height, eightBits ? 1 : 2);
    if (!expected) return session::Fail(state, u"the picture is too large");
    const PlaneInput* planes[4] = {&r, &g, &b, alpha};
    // Only the alpha entry can be null, meaning a picture without alpha; the other three point at
    // the parameters and are checked in every call.
    for (const PlaneInput* plane : planes)
      if (plane && (plane->bytes != *expected || (plane->bytes && !plane->data)))
        return session::Fail(state, u"a plane's size does not match the picture");
    Picture picture;
    CString error;
    // A 48-bit pixel has no place for alpha, so the depth stays 48 with or without it and the
    // alpha goes into a separate mask.
    if (!picture.Allocate(width, height, eightBits ? (alpha ? 32 : 24) : 48, error))
      return session::Fail(state, error);
    auto take = [&](const PlaneInput& plane, size_t index) -> WORD {
      if (eightBits) return WORD(plane.data[index] * 257);
      WORD value;
      // The plane is addressed by bytes and need not be aligned for a WORD, hence a copy instead
      // of a cast.
      std::memcpy(&value, plane.data + index * 2, 2);
      return value;
    };
    std::vector<BYTE> mask;
    if (alpha && !eightBits) mask.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const size_t index = size_t(y) * size_t(width) + size_t(x);
        const WORD red = take(r, index), green = take(g, index), blue = take(b, index);
        if (eightBits) {
          const size_t step = alpha ? 4 : 3;
          BYTE* q = picture.Row(y) + size_t(x) * step;
          q[0] = SamplesHigh(blue);
          q[1] = SamplesHigh(green);
          q[2] = SamplesHigh(red);
          if (alpha) q[3] = alpha->data[index];
        } else {
          WORD* q = picture.SampleRow(y) + size_t(x) * 3;
          q[0] = red;
          q[1] = green;
          q[2] = blue;
          // The mask has one byte per pixel, so a 16-bit alpha loses its low byte: 0x80FF is kept
          // as 0x80.
          if (alpha) mask[index] = SamplesHigh(take(*alpha, index));
        }
      }
    }
    if (alpha && !eightBits) picture.SetMaskApart(std::move(mask));
    picture.originalWidth = ULONG(width);
    picture.originalHeight = ULONG(height);
    state.picture = std::move(picture);
    return 1;
  });
}

int GetPixel(Session session, int x, int y, WORD rgb[3]) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height())
      return session::Fail(state, u"the point lies outside the picture");
    const store::Rgb16 p = picture.Pixel(x, y);
    const bool full = picture.HasSixteenBitSamples();
    // The range follows the picture: 0 to 65535 with 16-bit samples, otherwise 0 to 255.
    rgb[0] = full ? p.r : SamplesHigh(p.r);
    rgb[1] = full ? p.g : SamplesHigh(p.g);
    rgb[2] = full ? p.b : SamplesHigh(p.b);
    return 1;
  });
}

int GetHistogram(Session session, UINT red[256], UINT green[256], UINT blue[256], UINT* luminance, bool flag) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    if (!red || !green || !blue) return session::Fail(state, u"a histogram is missing");
    std::fill_n(red, 256, 0u);
    std::fill_n(green, 256, 0u);
    std::fill_n(blue, 256, 0u);
    if (luminance) std::fill_n(luminance, 256, 0u);
    int left = 0, top = 0, right = picture.Width(), bottom = picture.Height();
    if (flag && state.rect.IsSet()) {
      // The rectangle may be drawn in either direction and reach past the picture. With left 50
      // and right -10 on a width of 40, the columns become 0 up to, not including, 40. A rectangle
      // wholly outside collapses to equal edges, and the counts stay zero.
      left = std::clamp(std::min(state.rect.left, state.rect.right), 0, picture.Width());
      right = std::clamp(std::max(state.rect.left, state.rect.right), 0, picture.Width());
      top = std::clamp(std::min(state.rect.top, state.rect.bottom), 0, picture.Height());
      bottom = std::clamp(std::max(state.rect.top, state.rect.bottom), 0, picture.Height());
    }
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        const store::Rgb16 p = picture.Pixel(x, y);
        const BYTE r8 = SamplesHigh(p.r), g8 = SamplesHigh(p.g), b8 = SamplesHigh(p.b);
        ++red[r8];
        ++green[g8];
        ++blue[b8];
        if (luminance) ++luminance[store::Luminance8(r8, g8, b8)];
      }
    }
    return 1;
  });
}

}  // namespace plat::img
