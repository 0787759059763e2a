// Lowering a picture's depth for saving. 24 bits (16 for 16-bit grey) drop
// precision and the mask; 8 bits and fewer quantise to a palette by our own
// median cut: a picture with no more colours than asked keeps them exactly,
// others are cut over a histogram of 5 bits per channel (32768 bins), each
// box becoming the weighted mean of its colours. The store holds every
// palette picture as 8-bit indices, with at most the asked number in use.
#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "imgsdk/ImagingCodec.h"
#include "session/SessionState.h"

namespace plat::img {

using session::State;
using store::Picture;

namespace {

struct ReduceDepthBin {
  uint32_t count = 0;
  uint64_t sum[3] = {0, 0, 0};
  BYTE key[3] = {0, 0, 0};  // the bin's 5-bit channels
};

uint32_t ReduceDepthRgb(const Picture& p, int x, int y) {
  const store::Rgb16 c = p.Pixel(x, y);
  return uint32_t(c.r >> 8) << 16 | uint32_t(c.g >> 8) << 8 | uint32_t(c.b >> 8);
}

int ReduceDepthBinOf(uint32_t rgb) { return int((rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31)); }

// Median cut of the non-empty bins into at most `colors` boxes: the box with
// the widest channel is split at the median of its pixels along it.
void ReduceDepthCut(std::vector<ReduceDepthBin>& bins, int colors, std::vector<RGBQUAD>& table,
                    std::array<BYTE, 32768>& index) {
  struct Box {
    size_t begin, end;
  };
  std::vector<Box> boxes{{0, bins.size()}};
  auto widest = [&](const Box& b, int& channel) {
    int best = -1;
    for (int c = 0; c < 3; ++c) {
      BYTE lo = 31, hi = 0;
      for (size_t i = b.begin; i < b.end; ++i) {
        lo = std::min(lo, bins[i].key[c]);
        hi = std::max(hi, bins[i].key[c]);
      }
      if (hi - lo > best) {
        best = hi - lo;
        channel = c;
      }
    }
    return best;
  };
  while (int(boxes.size()) < colors) {
    int pick = -1, channel = 0, width = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      int c = 0;
      const int w = boxes[i].end - boxes[i].begin > 1 ? widest(boxes[i], c) : 0;
      if (w > width) {
        width = w;
        pick = int(i);
        channel = c;
      }
    }
    if (pick < 0) break;
    Box& box = boxes[size_t(pick)];
    std::sort(bins.begin() + long(box.begin), bins.begin() + long(box.end),
              [&](const ReduceDepthBin& a, const ReduceDepthBin& b) { return a.key[channel] < b.key[channel]; });
    uint64_t total = 0, half = 0;
    for (size_t i = box.begin; i < box.end; ++i) total += bins[i].count;
    size_t split = box.begin + 1;
    for (size_t i = box.begin; i + 1 < box.end; ++i) {
      half += bins[i].count;
      split = i + 1;
      if (half * 2 >= total) break;
    }
    const Box upper{split, box.end};
    box.end = split;
    boxes.push_back(upper);
  }
  table.assign(256, RGBQUAD{});
  for (size_t b = 0; b < boxes.size(); ++b) {
    uint64_t count = 0, sum[3] = {0, 0, 0};
    for (size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
      count += bins[i].count;
      for (int c = 0; c < 3; ++c) sum[c] += bins[i].sum[c];
      index[size_t(bins[i].key[0]) << 10 | size_t(bins[i].key[1]) << 5 | bins[i].key[2]] = BYTE(b);
    }
    table[b] = RGBQUAD{BYTE((sum[2] + count / 2) / count), BYTE((sum[1] + count / 2) / count),
                       BYTE((sum[0] + count / 2) / count), 0};
  }
}

int ReduceDepthToPalette(State& state, Picture& picture, int colors) {
  session::OperationScope operation(state);
  const int w = picture.Width(), h = picture.Height();
  // The exact colours, while there are few enough.
  std::unordered_map<uint32_t, BYTE> exact;
  for (int y = 0; y < h && int(exact.size()) <= colors; ++y)
    for (int x = 0; x < w && int(exact.size()) <= colors; ++x) exact.emplace(ReduceDepthRgb(picture, x, y), 0);
  std::vector<RGBQUAD> table(256, RGBQUAD{});
  std::array<BYTE, 32768> binIndex{};
  const bool fits = int(exact.size()) <= colors;
  if (fits) {
    std::vector<uint32_t> sorted;
    for (const auto& entry : exact) sorted.push_back(entry.first);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) {
      exact[sorted[i]] = BYTE(i);
      table[i] = RGBQUAD{BYTE(sorted[i]), BYTE(sorted[i] >> 8), BYTE(sorted[i] >> 16), 0};
    }
  } else {
    std::vector<ReduceDepthBin> all(32768);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t rgb = ReduceDepthRgb(picture, x, y);
        ReduceDepthBin& bin = all[size_t(ReduceDepthBinOf(rgb))];
        ++bin.count;
        bin.sum[0] += rgb >> 16 & 255;
        bin.sum[1] += rgb >> 8 & 255;
        bin.sum[2] += rgb & 255;
      }
    std::vector<ReduceDepthBin> bins;
    for (int i = 0; i < 32768; ++i)
      if (all[size_t(i)].count) {
        all[size_t(i)].key[0] = BYTE(i >> 10 & 31);
        all[size_t(i)].key[1] = BYTE(i >> 5 & 31);
        all[size_t(i)].key[2] = BYTE(i & 31);
        bins.push_back(all[size_t(i)]);
      }
    ReduceDepthCut(bins, colors, table, binIndex);
  }
  // An 8-bit picture with the record, metadata and mask, then our indices.
  CString error;
  std::optional<Picture> out = picture.Converted(8, error, session::RowProgress(state, h));
  if (!out) return session::Fail(state, error);
  for (int y = 0; y < h; ++y) {
    BYTE* row = out->Row(y);
    for (int x = 0; x < w; ++x) {
      const uint32_t rgb = ReduceDepthRgb(picture, x, y);
      row[x] = fits ? exact[rgb] : binIndex[size_t(ReduceDepthBinOf(rgb))];
    }
  }
  out->ColourTable() = std::move(table);
  picture = std::move(*out);
  session::ReportProgress(state, Phase::Process, 100);
  return 1;
}

}  // namespace

int ReduceDepth(Session session, int bitsPerPixel, int colors) {
  return session::WithPicture(session, [&](State& state, Picture& picture) {
    switch (bitsPerPixel) {
      case 24: {
        if (picture.BitsPerPixel() != 24) {
          session::OperationScope operation(state);
          CString error;
          std::optional<Picture> out =
              picture.Converted(24, error, session::RowProgress(state, picture.Height()));
          if (!out) return session::Fail(state, error);
          picture = std::move(*out);
        }
        picture.DropMask();
        return 1;
      }
      case 16:
        if (picture.BitsPerPixel() != 16) return session::Fail(state, u"only a 16-bit grey picture keeps 16 bits");
        picture.DropMask();
        return 1;
      case 1:
      case 2:
      case 4:
      case 8: {
        const int most = 1 << bitsPerPixel;
        const int use = std::clamp(colors <= 0 ? most : colors, 2, most);
        return ReduceDepthToPalette(state, picture, use);
      }
      default:
        return session::Fail(state, u"the depth is not supported");
    }
  });
}

}  // namespace plat::img
