// The shared records of print template objects: colour parsing and the
// binary forms of frames, fills, overlays and grids.
#include "src/app/printing/PrintTemplateRecords.h"

#include "base/RKFile.h"
#include "base/VXXML.h"

namespace {
constexpr WORD kPrintRecordsVersion = 1;
}

SPrintColor SPrintColor::FromText(const CString& text) {
  COLORREF parsed = COLORREF(0);
  SPrintColor color;
  if (!VXXML::ParseColorRGBA(text, parsed)) return color;
  // The parser puts red in the lowest byte; the renderers want it above green.
  const DWORD abgr = static_cast<DWORD>(parsed);
  color.Argb = (abgr & 0xFF00FF00u) | ((abgr & 0xFFu) << 16) | ((abgr >> 16) & 0xFFu);
  return color;
}

void SPrintBorder::Store(CRKFile& file) const { file << kPrintRecordsVersion << Type << Color << Width; }

void SPrintBorder::Load(CRKFile& file) {
  WORD version = 0;
  file >> version >> Type >> Color >> Width;
}

void SPrintOverlay::Store(CRKFile& file) const {
  file << kPrintRecordsVersion << Type << Align << Rotate << Opacity << Scale << FileName;
}

void SPrintOverlay::Load(CRKFile& file) {
  WORD version = 0;
  file >> version >> Type >> Align >> Rotate >> Opacity >> Scale >> FileName;
}

void SPrintFill::Store(CRKFile& file) const {
  file << kPrintRecordsVersion << Type << Color;
  Graphic.Store(file);
  file << GradientFrom << GradientTo;
}

void SPrintFill::Load(CRKFile& file) {
  WORD version = 0;
  file >> version >> Type >> Color;
  Graphic.Load(file);
  file >> GradientFrom >> GradientTo;
}

void SPrintGrid::Store(CRKFile& file) const {
  file << kPrintRecordsVersion << Flags << Rows << Columns << RowSpacing << ColSpacing << CellWidth << CellHeight;
}

void SPrintGrid::Load(CRKFile& file) {
  WORD version = 0;
  file >> version >> Flags >> Rows >> Columns >> RowSpacing >> ColSpacing >> CellWidth >> CellHeight;
}
