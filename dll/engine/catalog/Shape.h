#pragma once
// Shape signatures of pictures and their comparison: a 20 x 20 grid of
// cells, each with the mean colour of one part of the picture (intensity
// and two opponent colour values) and the share of its bright pixels, and
// a reference grid of colours. Comparisons give a distance: 0 for equal
// signatures, larger for more different ones, 10000 once the distance
// passes the settings' threshold.
#include <vector>

#include "base/RKBase.h"
#include "engine/catalog/OrvidaSettings.h"
#include "engine/catalog/RKColorConvert.h"
#include "engine/RKEngineExport.h"
#include "win32/WinTypes.h"

class VXPIP;

// A cell is a ShapeColorInfo (RKColorConvert.h): for mean red r, green g,
// blue b, I = (r + g + b) / 3, C1 = (r - b + 255) / 2, C2 = (r + b - 2g + 510) / 4;
// P the percentage of bright pixels.

// Cell index = column x 20 + row; columns left to right, rows top down.
struct SRKMatchInfo {
  static constexpr int kGrid = 20;
  static constexpr int kCells = kGrid * kGrid;
  ShapeColorInfo Cells[kCells];
};

// A reference colour; I, C1 and C2 follow from red, green and blue.
struct SColPercMatchInfo {
  BYTE Red = 0;
  BYTE Green = 0;
  BYTE Blue = 0;
  BYTE I = 0;
  BYTE C1 = 0;
  BYTE C2 = 0;
  BYTE InUse = 0;
};

class RKENGINE_API CShape : public CRKBase {
 public:
  static constexpr double kNoMatch = 10000.0;

  CShape();
  // Copies both grids; the copy has a scratch buffer of its own.
  CShape(const CShape& other);
  CShape& operator=(const CShape& other);
  ~CShape() override;

  void SetOriginal(const SRKMatchInfo& signature);
  // 400 entries, indexed like the cells; their I, C1, C2 are computed here.
  void SetColorInfo(const SColPercMatchInfo* grid);
  static void RGB2C(int r, int g, int b, ShapeColorInfo& info);

  // The picture's signature; pixels whose share of darker-or-equal pixels
  // (x 255) exceeds brightThreshold count as bright. Pictures below 24 bits
  // are raised to 24 on the picture; at 32 bits every cell stays empty.
  // False for a picture of no pixels or one that cannot be walked.
  bool CalcShapeInfo(VXPIP& image, SRKMatchInfo& signature, BYTE brightThreshold);

  // Modes 1 to 3 of the settings against the reference signature; other modes 0.
  double Compare(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const;
  // Modes 6 and 7 of the settings with the reference colours; other modes 100.
  double CompareColor(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const;

  const SRKMatchInfo& Original() const { return m_original; }

 private:
  double MatchDuplicates(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const;
  double MatchShapeColorQuick(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const;
  double MatchShapeColor(const SRKMatchInfo& signature, const COrvidaSettings::SData& settings) const;

  SRKMatchInfo m_original;
  SColPercMatchInfo m_colors[SRKMatchInfo::kCells];
  std::vector<BYTE> m_luminance;  // one byte per pixel of the last picture measured
};
