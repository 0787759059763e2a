/*
 * Checks the container's stream, its summary of objects, and its layers and selection. Most tests
 * store a container into a memory file, take the bytes out, and compare them, alter them or load
 * them into another container. Comparing stored bytes before and after a load also serves as the
 * test that a failed load changed nothing that is stored. The fixture registers the test rectangle
 * as the shape kind, so the streams can carry objects of known size.
 */
#include "annotations/VXAnnoContainer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>

#include "annotations/VXAnnoLayer.h"
#include "base/RKMemFile.h"
#include "dll/annotations/tests/AnnoTestKinds.h"

namespace {

// The header: magic, version, visible, zoom, eight floats, two flags, the layer count.
constexpr size_t kAnnoHeaderBytes = 6 + 2 + 1 + 8 + 32 + 1 + 1 + 4;
// The count is the header's last four bytes: 55 - 4 = 51. Tests read it there and overwrite it
// there.
constexpr size_t kAnnoCountAt = kAnnoHeaderBytes - 4;

// Writing leaves the position at the end, so the file is rewound before it is read. An empty file
// gives an empty vector without a read.
std::vector<BYTE> AnnoBytesOf(CRKMemFile& file) {
  LONGLONG size = file.GetFileSize();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  file.Seek(0, CRKFile::eSeekBegin);
  if (size) file.Read(bytes.data(), static_cast<UINT>(size));
  return bytes;
}

// A null list stores every layer, while an empty list stores none. A failed Store is recorded as a
// test failure, but the bytes written so far are still returned.
std::vector<BYTE> AnnoStoreBytes(const VXAnnoContainer& c, const std::vector<CString>* ids = nullptr) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  EXPECT_TRUE(c.Store(&file, ids));
  return AnnoBytesOf(file);
}

bool AnnoLoadBytes(VXAnnoContainer& c, const std::vector<BYTE>& bytes) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  // Load reads from the current position, which is behind the bytes just written.
  file.Seek(0, CRKFile::eSeekBegin);
  return c.Load(&file);
}

// Little-endian writers for the expected vectors.
struct AnnoExpected {
  std::vector<BYTE> b;
  template <typename T>
  AnnoExpected& put(T v) {
    // As many bytes are added as T has, so callers name the type: a plain 1 would add the four
    // bytes of an int where the stream holds a BYTE or a WORD.
    BYTE raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
    return *this;
  }
  // The string is written by the stream's own operator, so its encoding is taken from there and
  // not spelled out in the expected bytes.
  AnnoExpected& str(const CString& s) {
    CRKMemFile f;
    f.Create(u"", false, 4096, 1024);
    f << s;
    const auto bytes = AnnoBytesOf(f);
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  AnnoExpected& raw(const char* s, size_t n) {
    b.insert(b.end(), s, s + n);
    return *this;
  }
};

class AnnoContainerTest : public ::testing::Test {
 protected:
  // Declared before the container, so the creator is registered before the container is made and
  // is removed only after it is destroyed.
  AnnoTestKindScope kinds;
  VXAnnoContainer c{nullptr};
  // The layer holds the object; the returned pointer is only for further settings. The location is
  // a fraction of the image size, which callers that check positions set beforehand.
  AnnoTestRect* AddRect(VXAnnoLayer* layer, float x, float y) {
    auto* r = new AnnoTestRect(layer);
    r->Create(AnnoTestRect::KnownData);
    layer->AddObject(r);
    r->SetLocation(Gdiplus::PointF(x, y));
    return r;
  }
};

TEST_F(AnnoContainerTest, NewContainerHasOneActiveEmptyLayerAndDefaults) {
  ASSERT_EQ(c.Layers().size(), 1u);
  EXPECT_EQ(c.GetActiveLayer(), c.Layers()[0]);
  EXPECT_EQ(c.Layers()[0]->Name(), CString(u"Layer"));
  EXPECT_EQ(c.Layers()[0]->ID().GetLength(), 36);
  EXPECT_FALSE(c.Modified());
  EXPECT_TRUE(c.IsEmpty());
  EXPECT_EQ(c.Properties().Zoom, 1.0);
  EXPECT_EQ(c.Properties().Dpi.X, 96);
  EXPECT_EQ(c.Properties().GridSize.Y, 0.01f);
  EXPECT_FALSE(c.Properties().ShowGrid);
  EXPECT_TRUE(c.Properties().SnapToGrid);
  EXPECT_EQ(VXAnnoContainer::CreateInstance(c.Layers()[0], VXAnnoObject::classSticker, u"x"), nullptr);
}

TEST_F(AnnoContainerTest, HeaderAndLayerRecordBytes) {
  c.Properties().ImageSize = Gdiplus::SizeF(4000, 3000);
  VXAnnoLayer* layer = c.Layers()[0];
  // A fixed ID and name let the test write out the whole record byte by byte.
  layer->ID() = u"L1";
  layer->Name() = u"Faces";
  AnnoExpected e;
  // This line and the next two make up the header: 25, 24 and 6 bytes, together the 55 of
  // kAnnoHeaderBytes. The layer's record follows.
  e.raw("RKANNO", 6).put<WORD>(1).put<BYTE>(1).put<double>(1.0).put<float>(4000).put<float>(3000);
  e.put<float>(0).put<float>(0).put<float>(96).put<float>(96).put<float>(0.01f).put<float>(0.01f);
  e.put<BYTE>(0).put<BYTE>(1).put<unsigned int>(1);
  e.put<WORD>(1).put<int>(0).str(u"L1").str(u"Faces").put<BYTE>(1).put<float>(1).put<int>(0);
  EXPECT_EQ(AnnoStoreBytes(c), e.b);
}

TEST_F(AnnoContainerTest, StoreOfChosenLayersCountsOnlyThem) {
  for (int i = 0; i < 3; ++i) c.AddLayer(u"more", nullptr, false);
  std::vector<VXAnnoLayer*> layers = c.Layers();
  ASSERT_EQ(layers.size(), 4u);
  AddRect(layers[1], 0.5f, 0.5f);
  // The IDs are given in reverse on purpose: the list only selects, and the stored layers keep the
  // container's order, layers[1] before layers[3].
  std::vector<CString> ids = {layers[3]->ID(), layers[1]->ID()};
  const auto bytes = AnnoStoreBytes(c, &ids);
  unsigned int count = 0;
  std::memcpy(&count, bytes.data() + kAnnoCountAt, 4);
  EXPECT_EQ(count, 2u);
  VXAnnoContainer other(nullptr);
  ASSERT_TRUE(AnnoLoadBytes(other, bytes));
  ASSERT_EQ(other.Layers().size(), 2u);
  EXPECT_EQ(other.Layers()[0]->ID(), layers[1]->ID());
  EXPECT_EQ(other.Layers()[1]->ID(), layers[3]->ID());
  EXPECT_EQ(other.GetActiveLayer(), other.Layers()[0]);
  EXPECT_EQ(other.Layers()[0]->Objects().size(), 1u);

  // An empty list is not the same as no list: only the header is written, with a count of 0.
  std::vector<CString> none;
  const auto empty = AnnoStoreBytes(c, &none);
  ASSERT_EQ(empty.size(), kAnnoHeaderBytes);
  std::memcpy(&count, empty.data() + kAnnoCountAt, 4);
  EXPECT_EQ(count, 0u);
}

TEST_F(AnnoContainerTest, RoundTripRestoresPropertiesButNotFaceFontSize) {
  c.Properties().ImageSize = Gdiplus::SizeF(4000, 3000);
  AddRect(c.Layers()[0], 0.25f, 0.75f)->SetTag(u"ann");
  const auto bytes = AnnoStoreBytes(c);
  VXAnnoContainer other(nullptr);
  // The face font size is not part of the stream, so the 20 set here has to survive the load.
  other.Properties().FaceFontSize = 20;
  ASSERT_TRUE(AnnoLoadBytes(other, bytes));
  EXPECT_EQ(other.Properties().ImageSize.Width, 4000);
  EXPECT_EQ(other.Properties().ImageSize.Height, 3000);
  EXPECT_EQ(other.Properties().FaceFontSize, 20);
  EXPECT_TRUE(other.Modified());
  EXPECT_EQ(AnnoStoreBytes(other), bytes);
  // The loaded objects were placed with the loaded image size.
  std::vector<VXAnnoContainer::SAnnoInfo> info;
  other.GetAnnoInfo(info, true);
  ASSERT_EQ(info.size(), 1u);
  // 0.25 of the 4000 wide image is 1000, less half the rectangle's width of 100 gives 950. Any
  // other image size would move this edge.
  EXPECT_EQ(info[0].rect.left, 950);
  EXPECT_EQ(info[0].tag, CString(u"ann"));
}

// Each broken stream fails, quickly, and leaves the container as it was.
TEST_F(AnnoContainerTest, BrokenStreamsKeepTheContainerAsItWas) {
  c.Properties().ImageSize = Gdiplus::SizeF(640, 480);
  c.AddLayer(u"second", nullptr, false);
  AddRect(c.Layers()[1], 0.5f, 0.5f);
  // Cleared so that a failed load that marks the container as modified is noticed.
  c.SetModified(false);
  const auto before = AnnoStoreBytes(c);

  VXAnnoContainer source(nullptr);
  source.Properties().ImageSize = Gdiplus::SizeF(100, 100);
  AddRect(source.Layers()[0], 0.1f, 0.1f);
  source.AddLayer(u"later", nullptr, false);
  // AddLayer with a null position put "later" in front, so the layer with the rectangle is now at
  // index 1.
  std::vector<CString> firstOnly = {source.Layers()[1]->ID()};
  const auto good = AnnoStoreBytes(source, &firstOnly);

  auto wrongMagic = good;
  wrongMagic[5] = 'X';
  auto truncated = good;
  // Three bytes less make the data end inside the last record, after a valid header and count.
  truncated.resize(truncated.size() - 3);
  auto unknownClass = AnnoStoreBytes(source);
  {
    // The first class id 30000 after the header is the object's.
    size_t at = kAnnoHeaderBytes;
    // The layer's strings vary in length, so the place of the class id is searched for byte by
    // byte instead of being computed.
    for (; at + 4 <= unknownClass.size(); ++at) {
      int v = 0;
      std::memcpy(&v, unknownClass.data() + at, 4);
      if (v == 30000) break;
    }
    ASSERT_LT(at, unknownClass.size());
    const int foreign = 20000;
    std::memcpy(unknownClass.data() + at, &foreign, 4);
  }
  auto hugeCount = good;
  // Only the header is left, and its count is then set to 2^31, so the stream promises layers but
  // holds none.
  hugeCount.resize(kAnnoHeaderBytes);
  const unsigned int many = 0x80000000u;
  std::memcpy(hugeCount.data() + kAnnoCountAt, &many, 4);

  const struct {
    const char* name;
    const std::vector<BYTE>& bytes;
  } cases[] = {{"wrong magic", wrongMagic}, {"truncated", truncated}, {"unknown class", unknownClass},
               {"count 2^31", hugeCount}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(AnnoLoadBytes(c, k.bytes));
    // The limit is wide; it is there for a load that works through the huge count instead of
    // stopping where the data ends.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(c.Layers().size(), 2u);
    EXPECT_FALSE(c.Modified());
    EXPECT_EQ(c.Properties().ImageSize.Width, 640);
    EXPECT_EQ(AnnoStoreBytes(c), before);
  }
}

// Streams whose geometry lies far outside any picture: the summary's edges
// hold to what a LONG holds; numbers that are no numbers fail the load and
// leave the container as it was.
TEST_F(AnnoContainerTest, FarOrBrokenGeometryInAStream) {
  // The large value still leaves finite floats: 100 * 1e35 is 1e37, below the float limit of about
  // 3.4e38 but far beyond a LONG.
  constexpr float huge = 1e35f, nan = std::numeric_limits<float>::quiet_NaN();
  constexpr LONG lo = std::numeric_limits<LONG>::min(), hi = std::numeric_limits<LONG>::max();
  // Where an edge fits a LONG its fraction is dropped: half of 480 is 240, and 37.5 either side
  // gives 202.5 and 277.5, expected as 202 and 277. In the 1e37 wide image the location itself is
  // out of range to the right, so left and right both become the largest LONG.
  const struct {
    const char* name;
    Gdiplus::SizeF imageSize;
    Gdiplus::SizeF scale;
    Gdiplus::PointF location;
    float angle;
    bool loads;
    RECT rect;
  } cases[] = {
      {"scale 1e35", {640, 480}, {huge, huge}, {0.5f, 0.5f}, 0, true, {lo, lo, hi, hi}},
      {"scale -1e35", {640, 480}, {-huge, 1}, {0.5f, 0.5f}, 0, true, {lo, 202, hi, 277}},
      {"image 1e37 wide", {1e37f, 480}, {1, 1}, {1, 0.5f}, 0, true, {hi, 202, hi, 277}},
      {"scale not a number", {640, 480}, {nan, 1}, {0.5f, 0.5f}, 0, false, {}},
      {"angle not a number", {640, 480}, {1, 1}, {0.5f, 0.5f}, nan, false, {}},
      {"image height infinite", {640, std::numeric_limits<float>::infinity()}, {1, 1}, {0.5f, 0.5f}, 0, false, {}},
  };
  AddRect(c.Layers()[0], 0.1f, 0.1f);
  c.SetModified(false);
  const auto before = AnnoStoreBytes(c);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    VXAnnoContainer source(nullptr);
    source.Properties().ImageSize = k.imageSize;
    AnnoTestRect* rect = AddRect(source.Layers()[0], 0.5f, 0.5f);
    rect->SetScale(k.scale);
    rect->SetLocation(k.location);
    rect->SetAngle(k.angle);
    const auto bytes = AnnoStoreBytes(source);
    VXAnnoContainer target(nullptr);
    // Each case starts from a new target with the same contents, so one case cannot affect the
    // next.
    ASSERT_TRUE(AnnoLoadBytes(target, before));
    target.SetModified(false);
    EXPECT_EQ(AnnoLoadBytes(target, bytes), k.loads);
    if (!k.loads) {
      EXPECT_FALSE(target.Modified());
      EXPECT_EQ(AnnoStoreBytes(target), before);
      // After a failed load the target still holds its old rectangle, so there are no edges of
      // this case to compare.
      continue;
    }
    std::vector<VXAnnoContainer::SAnnoInfo> info;
    target.GetAnnoInfo(info, false);
    // Exactly one object: a load replaces the rectangle the target held before and does not add to
    // it.
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].rect.left, k.rect.left);
    EXPECT_EQ(info[0].rect.top, k.rect.top);
    EXPECT_EQ(info[0].rect.right, k.rect.right);
    EXPECT_EQ(info[0].rect.bottom, k.rect.bottom);
  }
}

TEST_F(AnnoContainerTest, LayersAndSelectionAcrossLayers) {
  VXAnnoLayer* first = c.Layers()[0];
  VXAnnoLayer* top = c.AddLayer(u"top", nullptr, false);
  EXPECT_EQ(c.Layers()[0], top);
  VXAnnoContainer foreign(nullptr);
  // A position layer that belongs to another container is not found in the list, and the new layer
  // goes to the end; with null it went to the front. Neither call changes the active layer.
  VXAnnoLayer* bottom = c.AddLayer(u"bottom", foreign.Layers()[0], false);
  EXPECT_EQ(c.Layers().back(), bottom);
  EXPECT_EQ(c.GetActiveLayer(), first);
  EXPECT_EQ(c.GetLayerByName(u"top"), top);
  EXPECT_EQ(c.GetLayer(u"nothing"), nullptr);
  EXPECT_FALSE(c.SetActiveLayer(foreign.Layers()[0]));
  EXPECT_FALSE(c.SetActiveLayer(nullptr));
  AnnoTestRect* a = AddRect(top, 0.5f, 0.5f);
  AnnoTestRect* b = AddRect(first, 0.5f, 0.5f);
  top->SelectObject(a, false);
  first->SelectObject(b, false);
  std::vector<VXAnnoObject*> out;
  c.GetSelection(out, false, true);
  // The selection is gathered over all layers in list order, so the object of the top layer comes
  // first.
  EXPECT_EQ(out, (std::vector<VXAnnoObject*>{a, b}));
  c.GetSelection(out, true, true);
  EXPECT_EQ(out, std::vector<VXAnnoObject*>{a});
  // Hiding the container keeps the selection but GetSelection no longer reports it. It also
  // empties the vector, which still held an object from the call before.
  c.SetVisible(false);
  EXPECT_TRUE(c.HasSelection());
  c.GetSelection(out, false, true);
  EXPECT_TRUE(out.empty());
  c.ResetSelection();
  EXPECT_FALSE(c.HasSelection());
}

}  // namespace
