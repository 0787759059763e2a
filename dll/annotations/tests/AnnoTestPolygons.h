#pragma once
// Polygons for the tests: made through the factory from point lists, and
// records of them read back, also with their kind or point count changed.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoPolygon.h"
#include "base/RKMemFile.h"

constexpr const char16_t* kAnnoTestPolylineKind = u"D5FA3200-0530-4C8C-B63C-8DF36A9C9B50";
constexpr const char16_t* kAnnoTestPolygonKind = u"7C52292B-5329-4194-ADAF-2B7F7E0ABBE5";

// A polyline or polygon of the layer with these relative points, added to it.
inline VXAnnoPolygon* AnnoTestAddPolygon(VXAnnoLayer* layer, const char16_t* kind,
                                         std::initializer_list<Gdiplus::PointF> points) {
  VXAnnoPolygon* polygon = VXAnnoPolygon::CreateInstance(layer, VXAnnoObject::classPolygon, kind);
  for (const Gdiplus::PointF& p : points) polygon->AddPoint(p);
  layer->AddObject(polygon);
  return polygon;
}

inline std::vector<BYTE> AnnoTestRecordOf(const VXAnnoObject& object) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  object.Store(&file);
  std::vector<BYTE> bytes(static_cast<size_t>(file.GetFileSize()));
  file.Seek(0, CRKFile::eSeekBegin);
  file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
  return bytes;
}

inline bool AnnoTestLoadRecord(VXAnnoObject& object, const std::vector<BYTE>& bytes) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  file.Seek(0, CRKFile::eSeekBegin);
  return object.Load(&file);
}

// The polygon section ends the record: version, kind, two colours, frame
// width, point count, then the points.
inline size_t AnnoTestPolygonSectionAt(const VXAnnoPolygon& polygon, const std::vector<BYTE>& record) {
  return record.size() - (2 + 4 + 4 + 4 + 4 + 4 + 8 * polygon.Points().size());
}

template <typename T>
void AnnoTestPatch(std::vector<BYTE>& record, size_t at, T value) {
  std::memcpy(record.data() + at, &value, sizeof value);
}

// A copy of the polygon read from its record with the kind replaced (Bezier
// chains come only from stored records), added to the layer.
inline VXAnnoPolygon* AnnoTestAddWithKind(VXAnnoLayer* layer, const VXAnnoPolygon& polygon, int kind) {
  std::vector<BYTE> record = AnnoTestRecordOf(polygon);
  AnnoTestPatch(record, AnnoTestPolygonSectionAt(polygon, record) + 2, kind);
  VXAnnoPolygon* copy = VXAnnoPolygon::CreateInstance(layer, VXAnnoObject::classPolygon, polygon.ClassData());
  AnnoTestLoadRecord(*copy, record);
  layer->AddObject(copy);
  return copy;
}
