#pragma once
// A hand-made DNG for the tests that read camera RAW files: one
// little-endian TIFF directory of an RGGB sensor's 16-bit samples, the left
// half bright, the right half dark; libraw decodes it as a camera's file.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A little-endian TIFF of one directory, for a hand-made DNG.
class RawTestTiff {
 public:
  void Short(uint16_t tag, std::vector<uint16_t> values) {
    std::vector<unsigned char> bytes;
    for (uint16_t v : values) bytes.insert(bytes.end(), {(unsigned char)v, (unsigned char)(v >> 8)});
    m_entries[tag] = {3, uint32_t(values.size()), bytes};
  }
  void Long(uint16_t tag, uint32_t value) {
    m_entries[tag] = {4, 1, {(unsigned char)value, (unsigned char)(value >> 8), (unsigned char)(value >> 16),
                             (unsigned char)(value >> 24)}};
  }
  void Bytes(uint16_t tag, std::vector<unsigned char> values) { m_entries[tag] = {1, uint32_t(values.size()), values}; }
  void Ascii(uint16_t tag, const std::string& text) {
    std::vector<unsigned char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    m_entries[tag] = {2, uint32_t(bytes.size()), bytes};
  }
  // type 5 RATIONAL or 10 SRATIONAL: numerator and denominator pairs.
  void Rationals(uint16_t tag, uint16_t type, const std::vector<int32_t>& pairs) {
    std::vector<unsigned char> bytes;
    for (int32_t v : pairs)
      bytes.insert(bytes.end(), {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                                 (unsigned char)(uint32_t(v) >> 24)});
    m_entries[tag] = {type, uint32_t(pairs.size() / 2), bytes};
  }
  // The file: header, pixel data, then the directory and the values too long for their entries.
  std::vector<unsigned char> Build(const std::vector<unsigned char>& pixels) { return BuildChain({{*this, pixels}}); }

  // A file of several directories, each with its data (as its one strip):
  // header, every directory's data, then the directories in a chain.
  static std::vector<unsigned char> BuildChain(std::vector<std::pair<RawTestTiff, std::vector<unsigned char>>> chain) {
    std::vector<unsigned char> out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    for (auto& [tiff, data] : chain) {
      tiff.Long(273, uint32_t(out.size()));
      tiff.Long(279, uint32_t(data.size()));
      out.insert(out.end(), data.begin(), data.end());
      if (out.size() % 2) out.push_back(0);
    }
    size_t link = 4;  // where the next directory's offset goes
    for (auto& [tiff, data] : chain) {
      const uint32_t ifd = uint32_t(out.size());
      Put32(out, link, ifd);
      const auto& entries = tiff.m_entries;
      uint32_t extra = ifd + 2 + uint32_t(entries.size()) * 12 + 4;
      std::vector<unsigned char> directory = {(unsigned char)entries.size(), (unsigned char)(entries.size() >> 8)};
      std::vector<unsigned char> values;
      for (const auto& [tag, entry] : entries) {
        std::vector<unsigned char> e(12, 0);
        e[0] = (unsigned char)tag, e[1] = (unsigned char)(tag >> 8), e[2] = (unsigned char)entry.type;
        Put32(e, 4, entry.count);
        if (entry.bytes.size() <= 4) {
          std::copy(entry.bytes.begin(), entry.bytes.end(), e.begin() + 8);
        } else {
          Put32(e, 8, extra + uint32_t(values.size()));
          values.insert(values.end(), entry.bytes.begin(), entry.bytes.end());
          if (values.size() % 2) values.push_back(0);
        }
        directory.insert(directory.end(), e.begin(), e.end());
      }
      link = ifd + 2 + entries.size() * 12;
      directory.insert(directory.end(), 4, 0);
      out.insert(out.end(), directory.begin(), directory.end());
      out.insert(out.end(), values.begin(), values.end());
    }
    return out;
  }

 private:
  struct Entry {
    uint16_t type;
    uint32_t count;
    std::vector<unsigned char> bytes;
  };
  static void Put32(std::vector<unsigned char>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = (unsigned char)(v >> (8 * i));
  }
  std::map<uint16_t, Entry> m_entries;
};

// A DNG of an RGGB sensor of width x height: 16-bit samples, the left half bright, the right half dark.
// declaredWidth and declaredHeight (0: the real ones) go into the header only.
// A preview (JPEG bytes of previewWidth x previewHeight) follows in a
// directory of its own.
inline std::vector<unsigned char> RawTestDng(uint32_t width, uint32_t height, uint32_t declaredWidth = 0,
                                             uint32_t declaredHeight = 0,
                                             const std::vector<unsigned char>& preview = {},
                                             uint32_t previewWidth = 0, uint32_t previewHeight = 0) {
  RawTestTiff tiff;
  tiff.Long(254, 0);
  tiff.Long(256, declaredWidth ? declaredWidth : width);
  tiff.Long(257, declaredHeight ? declaredHeight : height);
  tiff.Short(258, {16});
  tiff.Short(259, {1});
  tiff.Short(262, {32803});
  tiff.Ascii(271, "Orvida");
  tiff.Ascii(272, "Test camera");
  tiff.Short(274, {1});
  tiff.Short(277, {1});
  tiff.Long(278, declaredHeight ? declaredHeight : height);
  tiff.Short(284, {1});
  tiff.Short(33421, {2, 2});
  tiff.Bytes(33422, {0, 1, 1, 2});
  tiff.Bytes(50706, {1, 4, 0, 0});
  tiff.Ascii(50708, "Orvida Test camera");
  tiff.Long(50717, 4095);
  tiff.Rationals(50721, 10, {10000, 10000, 0, 10000, 0, 10000, 0, 10000, 10000, 10000, 0, 10000, 0, 10000, 0, 10000,
                             10000, 10000});
  tiff.Rationals(50728, 5, {1, 1, 1, 1, 1, 1});
  tiff.Short(50778, {21});
  std::vector<unsigned char> pixels;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint16_t v = x < width / 2 ? 3000 : 200;
      pixels.insert(pixels.end(), {(unsigned char)v, (unsigned char)(v >> 8)});
    }
  if (preview.empty()) return tiff.Build(pixels);
  // The camera's preview, as a DNG keeps it: a JPEG-compressed reduced image.
  RawTestTiff reduced;
  reduced.Long(254, 1);
  reduced.Long(256, previewWidth);
  reduced.Long(257, previewHeight);
  reduced.Short(258, {8, 8, 8});
  reduced.Short(259, {7});
  reduced.Short(262, {6});
  reduced.Short(277, {3});
  reduced.Long(278, previewHeight);
  reduced.Short(284, {1});
  return RawTestTiff::BuildChain({{tiff, pixels}, {reduced, preview}});
}

}  // namespace testsupport
