#pragma once
// PDF files read back by poppler, with nothing of ours in between: the print
// tests' witness of the documents printer DCs write. Only the drawing
// layer's tests link it (platform_gdi_pdf_witness).
#include <cstdint>
#include <string>
#include <vector>

namespace plat::gdi {

struct WitnessPdfPage {
  double width = 0;  // points
  double height = 0;
};

struct WitnessPdf {
  bool readable = false;
  std::vector<WitnessPdfPage> pages;
  std::string title;
};

WitnessPdf WitnessReadPdf(const std::string& path);
// The colour (0xRRGGBB) that the page (from 0) shows at the point, rendered
// at 72 dots an inch on white; 0xFFFFFFFF when the page cannot be rendered.
uint32_t WitnessPdfColor(const std::string& path, int page, double x, double y);

}  // namespace plat::gdi
