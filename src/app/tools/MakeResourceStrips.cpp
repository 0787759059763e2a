// The build's maker of the program's picture strips: reads the committed
// table of strip items and writes one PNG strip per file into the output
// folder, each item drawn from the desktop's icon theme at the item size,
// left to right in table order, with its alpha.
//
// The table is text, one item a line: the strip's file name, the item size
// in pixels and the item's icon names (freedesktop names, the first one a
// theme has wins) separated by "|"; fields are separated by tabs, "#"
// begins a comment line. An item whose names no theme has is drawn as
// "image-missing" and named on standard error; a strip that cannot be
// written ends the program with exit code 1.
//
// Button strips have three rows of square cells for dark controls: normal
// (light grey), hot (white) and disabled (dim grey), each the icon's shape
// in that colour; their size field is written "80x3". As names, "@FILE"
// takes every item of a strip written earlier in the table, in its order,
// so that a button strip keeps another strip's indexes. A fourth field
// "turn N" draws the item turned N degrees clockwise about its centre (the
// frames of a busy animation made of one icon).
//
// Usage: MakeResourceStrips TABLE OUTPUT-FOLDER
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "gdi/CommCtrl.h"
#include "gdi/ShellIcons.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"
#include "src/app/tools/StripPng.h"
#include "src/app/tools/StripTable.h"
#include "win32/Shell.h"

namespace {

struct StripsItem {
  std::vector<std::string> names;
  int turn = 0;  // degrees clockwise
};

struct StripsStrip {
  std::string file;
  int size = 0;
  bool buttons = false;  // three rows: normal, hot, disabled
  std::vector<StripsItem> items;
};

// The rows' colours of a button strip (0xRRGGBB; the icon's alpha stays).
constexpr uint32_t kStripsButtonColours[] = {0xC8C8C8, 0xFFFFFF, 0x5A5A5A};

// The strips in the order their files first appear; false for a line that
// is no item.
bool StripsReadTable(const char* path, std::vector<StripsStrip>& strips) {
  std::map<std::string, size_t> index;
  return StripTableRead(path, [&](const std::vector<std::string>& fields, const std::string& line, int number) {
    int turn = 0;
    if (fields.size() == 4 && std::sscanf(fields[3].c_str(), "turn %d", &turn) != 1) {
      std::fprintf(stderr, "%s:%d: not a turn: %s\n", path, number, fields[3].c_str());
      return false;
    }
    const int size = fields.size() == 3 || fields.size() == 4 ? std::atoi(fields[1].c_str()) : 0;
    if (size <= 0) {
      std::fprintf(stderr, "%s:%d: not an item: %s\n", path, number, line.c_str());
      return false;
    }
    const bool buttons = fields[1].find("x3") != std::string::npos;
    auto [at, added] = index.emplace(fields[0], strips.size());
    if (added) strips.push_back(StripsStrip{fields[0], size, buttons, {}});
    StripsStrip& strip = strips[at->second];
    if (strip.size != size || strip.buttons != buttons) {
      std::fprintf(stderr, "%s:%d: %s has items of %d pixels\n", path, number, strip.file.c_str(), strip.size);
      return false;
    }
    if (fields[2][0] == '@') {
      const auto source = index.find(fields[2].substr(1));
      if (source == index.end() || source->second == at->second) {
        std::fprintf(stderr, "%s:%d: no strip before it is %s\n", path, number, fields[2].c_str() + 1);
        return false;
      }
      const std::vector<StripsItem> items = strips[source->second].items;
      strip.items.insert(strip.items.end(), items.begin(), items.end());
      return true;
    }
    strip.items.push_back(StripsItem{StripTableSplit(fields[2], '|'), turn});
    return true;
  });
}

// The icon's straight-alpha pixels (0xAARRGGBB) copied into the strip at column x.
bool StripsCopyIcon(HICON icon, int size, int x, int stripWidth, std::vector<uint32_t>& pixels) {
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) return false;
  DIBSECTION section{};
  const bool read = ::GetObjectW(info.hbmColor, sizeof(section), &section) == sizeof(section) &&
                    section.dsBm.bmBits && section.dsBm.bmBitsPixel == 32;
  if (read) {
    const auto* bits = static_cast<const uint32_t*>(section.dsBm.bmBits);
    for (int row = 0; row < size; ++row)
      std::memcpy(&pixels[static_cast<size_t>(row) * stripWidth + x], bits + static_cast<size_t>(row) * size,
                  static_cast<size_t>(size) * sizeof(uint32_t));
  }
  ::DeleteObject(info.hbmColor);
  ::DeleteObject(info.hbmMask);
  return read;
}

// The cell at column x turned clockwise about its centre, sampled
// bilinearly with premultiplied alpha so that edges stay clean.
void StripsTurnCell(std::vector<uint32_t>& pixels, int stripWidth, int x, int size, int degrees) {
  if (degrees % 360 == 0) return;
  std::vector<double> cell(static_cast<size_t>(size) * size * 4);
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col) {
      const uint32_t p = pixels[static_cast<size_t>(row) * stripWidth + x + col];
      const double a = (p >> 24) / 255.0;
      double* c = &cell[(static_cast<size_t>(row) * size + col) * 4];
      c[0] = a;
      c[1] = ((p >> 16) & 0xFF) * a;
      c[2] = ((p >> 8) & 0xFF) * a;
      c[3] = (p & 0xFF) * a;
    }
  const double angle = degrees * 3.14159265358979323846 / 180.0, cs = std::cos(angle), sn = std::sin(angle);
  const double centre = (size - 1) / 2.0;
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col) {
      // Where this pixel comes from: the inverse turn.
      const double dx = col - centre, dy = row - centre;
      const double sx = centre + dx * cs + dy * sn, sy = centre - dx * sn + dy * cs;
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      double sum[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const int cx = x0 + (k & 1), cy = y0 + (k >> 1);
        if (cx < 0 || cy < 0 || cx >= size || cy >= size) continue;
        const double w = ((k & 1) ? fx : 1 - fx) * ((k >> 1) ? fy : 1 - fy);
        const double* c = &cell[(static_cast<size_t>(cy) * size + cx) * 4];
        for (int i = 0; i < 4; ++i) sum[i] += c[i] * w;
      }
      uint32_t out = 0;
      if (sum[0] > 0) {
        const auto channel = [&](double v) { return static_cast<uint32_t>(std::clamp(v / sum[0], 0.0, 255.0) + 0.5); };
        out = (static_cast<uint32_t>(std::clamp(sum[0], 0.0, 1.0) * 255 + 0.5) << 24) | (channel(sum[1]) << 16) |
              (channel(sum[2]) << 8) | channel(sum[3]);
      }
      pixels[static_cast<size_t>(row) * stripWidth + x + col] = out;
    }
}

// The first row's cells again below it, each row in its colour.
void StripsColourButtonRows(std::vector<uint32_t>& pixels, int width, int size) {
  const size_t row = static_cast<size_t>(width) * size;
  for (size_t r = std::size(kStripsButtonColours); r-- > 0;)
    for (size_t i = 0; i < row; ++i) pixels[r * row + i] = (pixels[i] & 0xFF000000u) | kStripsButtonColours[r];
}

bool StripsWrite(const StripsStrip& strip, const std::string& folder) {
  const int width = strip.size * static_cast<int>(strip.items.size());
  const int rows = strip.buttons ? static_cast<int>(std::size(kStripsButtonColours)) : 1;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * strip.size * rows, 0);
  for (size_t i = 0; i < strip.items.size(); ++i) {
    HICON icon = plat::ThemedIcon(strip.items[i].names, strip.size);
    if (!icon) {
      std::fprintf(stderr, "%s item %zu: no theme has %s\n", strip.file.c_str(), i, strip.items[i].names[0].c_str());
      icon = plat::ThemedIcon({"image-missing"}, strip.size);
    }
    if (!icon) return false;
    const bool copied = StripsCopyIcon(icon, strip.size, static_cast<int>(i) * strip.size, width, pixels);
    ::DestroyIcon(icon);
    if (!copied) return false;
    StripsTurnCell(pixels, width, static_cast<int>(i) * strip.size, strip.size, strip.items[i].turn);
  }
  if (strip.buttons) StripsColourButtonRows(pixels, width, strip.size);
  return StripPngWrite(pixels, width, strip.size * rows, folder + "/" + strip.file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TABLE OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<StripsStrip> strips;
  if (!StripsReadTable(argv[1], strips)) return 1;
  for (const StripsStrip& strip : strips) {
    if (StripsWrite(strip, argv[2])) continue;
    std::fprintf(stderr, "%s could not be written\n", strip.file.c_str());
    return 1;
  }
  return 0;
}
