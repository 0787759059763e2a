// The build's maker of the camera dashboard's icon strips: reads the
// committed table of slices and writes one PNG strip per file into the
// output folder, each slice 24 x 24 pixels drawn from simple shapes
// (letters, discs, rings, lines, rectangles, polygons) with anti-aliasing
// on a clear ground, left to right in slice order, with its alpha.
//
// The table is text, one slice a line: the strip's file name, the slice
// number (a file's slices in order from 0), what the slice shows and its
// shapes separated by ";"; fields are separated by tabs, "#" begins a
// comment line. A line that is not a slice, a shape that is not one or a
// strip that cannot be written ends the program with exit code 1.
//
// Usage: MakeDashboardStrips TABLE OUTPUT-FOLDER
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/GdiPlus.h"
#include "src/app/tools/StripPng.h"
#include "src/app/tools/StripTable.h"
#include "win32/TextConv.h"

namespace {

constexpr int kDashStripsCell = 24;

struct DashStripsStrip {
  std::string file;
  std::vector<std::string> slices;  // each slice's shapes
};

// The strips in the order their files first appear; false for a line that
// is no slice or a slice out of order.
bool DashStripsReadTable(const char* path, std::vector<DashStripsStrip>& strips) {
  std::map<std::string, size_t> index;
  return StripTableRead(path, [&](const std::vector<std::string>& fields, const std::string& line, int number) {
    auto [at, added] = index.emplace(fields.empty() ? std::string() : fields[0], strips.size());
    if (added) strips.push_back(DashStripsStrip{at->first, {}});
    DashStripsStrip& strip = strips[at->second];
    if (fields.size() != 4 || fields[1] != std::to_string(strip.slices.size())) {
      std::fprintf(stderr, "%s:%d: not the next slice of its strip: %s\n", path, number, line.c_str());
      return false;
    }
    strip.slices.push_back(fields[3]);
    return true;
  });
}

// The numbers of a shape after its name; false when one is not a number or
// their count is not the shape's.
bool DashStripsNumbers(std::istringstream& in, size_t count, std::vector<float>& numbers) {
  for (float v; in >> v;) numbers.push_back(v);
  return numbers.size() == count;
}

bool DashStripsPolygon(Gdiplus::Graphics& g, const Gdiplus::Brush& ink, std::istringstream& in) {
  std::vector<Gdiplus::PointF> points;
  for (std::string pair; in >> pair;) {
    float x = 0, y = 0;
    if (std::sscanf(pair.c_str(), "%f,%f", &x, &y) != 2) return false;
    points.emplace_back(x, y);
  }
  if (points.size() < 3) return false;
  Gdiplus::GraphicsPath path;
  path.AddPolygon(points.data(), static_cast<INT>(points.size()));
  return g.FillPath(&ink, &path) == Gdiplus::Ok;
}

bool DashStripsText(Gdiplus::Graphics& g, const Gdiplus::Brush& ink, std::istringstream& in) {
  float size = 0;
  std::string letters;
  if (!(in >> size >> letters) || size <= 0) return false;
  const std::u16string text = plat::FromUtf8(letters);
  Gdiplus::FontFamily family(u"DejaVu Sans");
  Gdiplus::StringFormat format;
  format.SetAlignment(Gdiplus::StringAlignmentCenter);
  format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
  Gdiplus::GraphicsPath path;
  path.AddString(text.c_str(), static_cast<INT>(text.size()), &family, Gdiplus::FontStyleBold, size,
                 Gdiplus::RectF(0, 0, kDashStripsCell, kDashStripsCell), &format);
  return g.FillPath(&ink, &path) == Gdiplus::Ok;
}

// One shape into the slice; "ink" changes the colour of those after it.
bool DashStripsShape(Gdiplus::Graphics& g, Gdiplus::Color& color, const std::string& shape) {
  std::istringstream in(shape);
  std::string name;
  in >> name;
  const Gdiplus::SolidBrush ink(color);
  std::vector<float> n;
  if (name == "none") return true;
  if (name == "text") return DashStripsText(g, ink, in);
  if (name == "poly") return DashStripsPolygon(g, ink, in);
  if (name == "ink") {
    unsigned rgb = 0;
    std::string value;
    if (!(in >> value) || std::sscanf(value.c_str(), "#%x", &rgb) != 1) return false;
    color = Gdiplus::Color(0xFF000000u | rgb);
    return true;
  }
  if (name == "disc" && DashStripsNumbers(in, 3, n)) return g.FillEllipse(&ink, n[0] - n[2], n[1] - n[2], 2 * n[2], 2 * n[2]) == Gdiplus::Ok;
  if (name == "rect" && DashStripsNumbers(in, 4, n)) return g.FillRectangle(&ink, n[0], n[1], n[2], n[3]) == Gdiplus::Ok;
  if (name == "ring" && DashStripsNumbers(in, 4, n)) {
    const Gdiplus::Pen pen(color, n[3]);
    return g.DrawEllipse(&pen, n[0] - n[2], n[1] - n[2], 2 * n[2], 2 * n[2]) == Gdiplus::Ok;
  }
  if (name == "frame" && DashStripsNumbers(in, 5, n)) {
    const Gdiplus::Pen pen(color, n[4]);
    return g.DrawRectangle(&pen, n[0], n[1], n[2], n[3]) == Gdiplus::Ok;
  }
  if (name == "line" && DashStripsNumbers(in, 5, n)) {
    Gdiplus::Pen pen(color, n[4]);
    pen.SetLineCap(Gdiplus::LineCapRound, Gdiplus::LineCapRound, Gdiplus::DashCapFlat);
    return g.DrawLine(&pen, n[0], n[1], n[2], n[3]) == Gdiplus::Ok;
  }
  return false;
}

bool DashStripsSlice(Gdiplus::Graphics& g, const std::string& shapes, int slice) {
  g.ResetTransform();
  g.TranslateTransform(static_cast<Gdiplus::REAL>(slice * kDashStripsCell), 0);
  Gdiplus::Color color(0xFF202020u);
  for (const std::string& shape : StripTableSplit(shapes, ';')) {
    if (DashStripsShape(g, color, shape)) continue;
    std::fprintf(stderr, "slice %d: not a shape: %s\n", slice, shape.c_str());
    return false;
  }
  return true;
}

bool DashStripsWrite(const DashStripsStrip& strip, const std::string& folder) {
  const int width = kDashStripsCell * static_cast<int>(strip.slices.size());
  Gdiplus::Bitmap picture(width, kDashStripsCell, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&picture);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    for (size_t i = 0; i < strip.slices.size(); ++i)
      if (!DashStripsSlice(g, strip.slices[i], static_cast<int>(i))) return false;
  }
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * kDashStripsCell);
  for (int y = 0; y < kDashStripsCell; ++y) {
    for (int x = 0; x < width; ++x) {
      Gdiplus::Color c;
      picture.GetPixel(x, y, &c);
      pixels[static_cast<size_t>(y) * width + x] = c.GetValue();
    }
  }
  return StripPngWrite(pixels, width, kDashStripsCell, folder + "/" + strip.file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TABLE OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  std::vector<DashStripsStrip> strips;
  if (!DashStripsReadTable(argv[1], strips)) return 1;
  for (const DashStripsStrip& strip : strips) {
    if (DashStripsWrite(strip, argv[2])) continue;
    std::fprintf(stderr, "%s could not be written\n", strip.file.c_str());
    return 1;
  }
  return 0;
}
