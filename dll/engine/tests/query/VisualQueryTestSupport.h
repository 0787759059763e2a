#pragma once
// Helpers of the visual query data tests: JPEG thumbnails drawn by the test,
// and the rows of vxv_core read back.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/VXBlob.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKThumb.h"
#include "imaging/VXPIP.h"
#include "sq/RKSQLite.h"
#include "win32/Gdi.h"

namespace visualtest {

// A 24-bit picture drawn pixel by pixel, rows counted from the top.
inline void Draw(VXPIP& pip, int width, int height, const std::function<COLORREF(int x, int y)>& color) {
  ASSERT_TRUE(pip.Create(width, height, 24, RGB(0, 0, 0)));
  const BITMAPINFO* info = pip.GetDIBBitmapInfo();
  BYTE* bits = pip.GetDIBBitsPtr();
  ASSERT_TRUE(info && bits);
  const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
  const bool bottomUp = info->bmiHeader.biHeight > 0;
  for (int y = 0; y < height; ++y) {
    BYTE* row = bits + size_t(bottomUp ? height - 1 - y : y) * stride;
    for (int x = 0; x < width; ++x) {
      const COLORREF c = color(x, y);
      row[x * 3] = GetBValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetRValue(c);
    }
  }
}

// The file's thumbnail becomes a JPEG of two colour halves.
inline void GiveJpegThumb(CRKEngine5& engine, UINT file, COLORREF left, COLORREF right, int width = 64,
                          int height = 48) {
  VXPIP pip;
  Draw(pip, width, height, [&](int x, int) { return x < width / 2 ? left : right; });
  VXBlob jpeg;
  ASSERT_TRUE(pip.SaveToMemory(jpeg, VXPIP::eFormatJPG, 24, 90, 0.1, true));
  CRKThumb thumb;
  thumb.Create(UINT(width), UINT(height), CRKThumb::eFormatJPEG, jpeg.Size(), jpeg.Buffer());
  ASSERT_EQ(engine.AddThumb(file, thumb), 10001u);
}

// A thumbnail record no decoder reads.
inline void GiveBrokenThumb(CRKEngine5& engine, UINT file) {
  const BYTE data[4] = {0xFF, 0xD8, 1, 2};
  CRKThumb thumb;
  thumb.Create(8, 6, CRKThumb::eFormatJPEG, sizeof(data), data);
  ASSERT_EQ(engine.AddThumb(file, thumb), 10001u);
}

// (oid, type) to the row's bytes, through the engine's connection.
using Rows = std::map<std::pair<UINT, UINT>, std::vector<BYTE>>;
inline Rows ReadRows(CRKSQLite& db) {
  Rows rows;
  CRKSQLite::CStatement statement(&db);
  EXPECT_EQ(statement.Prepare(u"SELECT oid,type,data FROM vxv_core"), 0);
  for (int step = statement.Execute(); step == 100; step = statement.Step()) {
    VXBlob blob;
    statement.GetBlob(2, blob);
    rows[{static_cast<UINT>(statement.GetInt(0)), static_cast<UINT>(statement.GetInt(1))}] =
        std::vector<BYTE>(blob.Buffer(), blob.Buffer() + blob.Size());
  }
  return rows;
}

inline std::vector<BYTE> RowOf(const Rows& rows, UINT file, UINT type) {
  const auto found = rows.find({file, type});
  return found == rows.end() ? std::vector<BYTE>() : found->second;
}

inline std::vector<UINT> TypesOf(const Rows& rows, UINT file) {
  std::vector<UINT> types;
  for (const auto& [key, data] : rows)
    if (key.first == file) types.push_back(key.second);
  return types;
}

}  // namespace visualtest
