// The filter on pixel dimensions, aspect ratio and orientation.
#include "engine/query/RKQueryDimensions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"

namespace {

constexpr WORD kQueryDimensionsRecordVersion = 3;

struct SQueryDimensionsRatio {
  CRKQueryDimensions::EAspectRatio code;
  double from, to;
  const char16_t* name;
};

// In table order: the first row whose range holds the ratio decides.
constexpr SQueryDimensionsRatio kQueryDimensionsRatios[] = {
    {CRKQueryDimensions::eAR1x1, 0.9, 1.1, u"1:1"},   {CRKQueryDimensions::eAR6x7, 1.11, 1.2, u"6:7"},
    {CRKQueryDimensions::eAR5x4, 1.23, 1.28, u"5:4"}, {CRKQueryDimensions::eAR4x3, 1.3, 1.4, u"4:3"},
    {CRKQueryDimensions::eAR3x2, 1.41, 1.7, u"3:2"},  {CRKQueryDimensions::eAR16x9, 1.71, 1.9, u"16:9"},
};

struct SQueryDimensionsClass {
  int sizeClass, width, height;
};

constexpr SQueryDimensionsClass kQueryDimensionsClasses[] = {
    {100, 256, 256},    {110, 400, 400},    {120, 640, 480},    {130, 800, 600},    {140, 1024, 768},
    {200, 1600, 1200},  {210, 2272, 1704},  {220, 2816, 2112},  {230, 3256, 2448},  {240, 3648, 2736},
    {250, 4096, 3072},  {260, 4480, 3360},  {270, 5120, 3840},  {280, 7216, 5412},  {290, 9600, 7200},
};

}  // namespace

CRKQueryDimensions::CRKQueryDimensions(CRKQuery* query) : CRKQueryBase(eQueryDimensions, query) {}

CRKQueryDimensions::CRKQueryDimensions(CRKQuery* query, const SParams& params) : CRKQueryDimensions(query) {
  SetParams(params);
}

CRKQueryDimensions::CRKQueryDimensions(const CRKQueryDimensions& other) = default;

CRKQueryDimensions& CRKQueryDimensions::operator=(const CRKQueryDimensions& other) = default;

CRKQueryDimensions::~CRKQueryDimensions() = default;

CRKQueryDimensions::EAspectRatio CRKQueryDimensions::CalculateAspectRatio(int width, int height,
                                                                          const char16_t** name) {
  const double longer = std::max(width, height);
  const double shorter = std::min(width, height);
  if (shorter <= 0) return eARUnknown;
  const double ratio = longer / shorter;
  for (const SQueryDimensionsRatio& row : kQueryDimensionsRatios) {
    if (ratio < row.from || ratio > row.to) continue;
    if (name) *name = row.name;
    return row.code;
  }
  return eARUnknown;
}

const char16_t* CRKQueryDimensions::GetAspectRatioName(EAspectRatio ratio) {
  for (const SQueryDimensionsRatio& row : kQueryDimensionsRatios)
    if (row.code == ratio) return row.name;
  return u"";
}

void CRKQueryDimensions::GetSizeClassSides(int sizeClass, int& width, int& height) {
  width = height = 400;
  for (const SQueryDimensionsClass& row : kQueryDimensionsClasses) {
    if (row.sizeClass != sizeClass) continue;
    width = row.width;
    height = row.height;
    return;
  }
}

void CRKQueryDimensions::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryDimensions::Clone() const { return new CRKQueryDimensions(*this); }

void CRKQueryDimensions::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

bool CRKQueryDimensions::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryDimensions::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  if (!engine || !scope) {
    out.Touch();
    return true;
  }
  const SParams& p = m_params;
  if (p.Mode == eModeNone && p.Orientation == 0 && p.AspectMask == 0) {
    out.Add(0, *scope);
    out.Touch();
    return true;
  }
  CRKCatalog& catalog = engine->Catalog();
  std::vector<UINT> ids;
  scope->Convert(ids);
  std::vector<int> widths(ids.size(), 0), heights(ids.size(), 0);
  if (p.Mode != eModeNone || p.AspectMask != 0) {
    for (size_t i = 0; i < ids.size(); ++i) {
      if (Canceled()) return false;
      CRKCatFile5 record;
      if (catalog.LookupFile(ids[i], record) != 10001) continue;
      widths[i] = static_cast<int>(record.Properties().Width);
      heights[i] = static_cast<int>(record.Properties().Height);
    }
  }

  CResultSet orientation;
  if (p.Orientation != 0) {
    CBitVector files;
    catalog.GetFilesForOrientation(p.Orientation, files, true);
    files &= *scope;
    orientation.Add(0, files);
  }
  CResultSet aspect;
  if (p.AspectMask != 0) {
    CBitVector files(scope->Size());
    for (size_t i = 0; i < ids.size(); ++i)
      if (CalculateAspectRatio(widths[i], heights[i], nullptr) & p.AspectMask) files.Set(ids[i], 32);
    aspect.Add(0, files);
  }

  CResultSet mode;
  if (p.Mode != eModeNone) {
    CBitVector files(scope->Size());
    auto accept = [&](bool test, size_t i) {
      if (test) files.Set(ids[i], 32);
    };
    switch (p.Mode) {
      case eModeRanges:
        for (size_t i = 0; i < ids.size(); ++i)
          accept(widths[i] >= p.MinWidth && widths[i] <= p.MaxWidth && heights[i] >= p.MinHeight &&
                     heights[i] <= p.MaxHeight,
                 i);
        break;
      case eModeSizeClass: {
        int w = 0, h = 0;
        GetSizeClassSides(p.SizeClass, w, h);
        for (size_t i = 0; i < ids.size(); ++i) {
          if (originals && originals->Test(ids[i])) continue;
          accept((widths[i] >= w && heights[i] >= h) || (widths[i] >= h && heights[i] >= w), i);
        }
        break;
      }
      case eModeLongSide:
        for (size_t i = 0; i < ids.size(); ++i) {
          const int side = std::max(widths[i], heights[i]);
          accept(side >= p.MinLongSide && side <= p.MaxLongSide, i);
        }
        break;
      case eModeShortSide:
        for (size_t i = 0; i < ids.size(); ++i) {
          const int side = std::min(widths[i], heights[i]);
          accept(side >= p.MinShortSide && side <= p.MaxShortSide, i);
        }
        break;
      default:
        break;
    }
    if (p.Mode != eModeSimilar) mode.Add(0, files);
    if (p.Mode == eModeSimilar && originals) {
      const double tolerance = p.Tolerance;
      for (UINT original = originals->NextSet(0); original != CBitVector::npos;
           original = originals->NextSet(original + 1)) {
        if (Canceled()) return false;
        CRKCatFile5 record;
        if (catalog.LookupFile(original, record) != 10001) continue;
        const double w = record.Properties().Width;
        const double h = record.Properties().Height;
        std::vector<SResultEntry> found;
        for (size_t i = 0; i < ids.size(); ++i) {
          if (originals->Test(ids[i]) || widths[i] <= 0 || heights[i] <= 0) continue;
          const double g = std::fabs(w / widths[i] * 100.0 - 100.0);
          const double hd = std::fabs(h / heights[i] * 100.0 - 100.0);
          // The two deviations are added, not averaged.
          if (tolerance > std::max(g, hd)) found.emplace_back(std::min(100.0, std::fabs(200.0 - (g + hd))), ids[i]);
        }
        mode.Add(original, found);
      }
    }
  }
  if (Canceled()) return false;

  if (p.Mode != eModeNone)
    out = mode;
  else if (p.Orientation != 0)
    out = orientation;
  else
    out = aspect;
  CBitVector matches;
  if (p.Orientation != 0) {
    orientation.GetMatches(matches);
    out.AdjustMatches(matches, true);
  }
  if (p.AspectMask != 0) {
    aspect.GetMatches(matches);
    out.AdjustMatches(matches, true);
  }
  if (p.Mode != eModeNone) {
    mode.GetMatches(matches);
    out.AdjustMatches(matches, true);
  }
  out.Touch();
  return !Canceled();
}

void CRKQueryDimensions::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  const SParams& p = m_params;
  *file << kQueryDimensionsRecordVersion << p.Mode << p.Orientation << p.SizeClass << p.Tolerance << p.MinWidth
        << p.MaxWidth << p.MinHeight << p.MaxHeight << p.AspectMask << p.MinLongSide << p.MaxLongSide
        << p.MinShortSide << p.MaxShortSide;
}

void CRKQueryDimensions::Load(CRKFile* file) {
  m_params = SParams();
  CRKQueryBase::Load(file);
  SParams& p = m_params;
  WORD version = 0;
  *file >> version >> p.Mode >> p.Orientation >> p.SizeClass >> p.Tolerance >> p.MinWidth >> p.MaxWidth >>
      p.MinHeight >> p.MaxHeight;
  if (version >= 2) *file >> p.AspectMask;
  if (version >= 3) *file >> p.MinLongSide >> p.MaxLongSide >> p.MinShortSide >> p.MaxShortSide;
}
