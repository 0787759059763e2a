// The image window's point objects: their defaults, copies and
// assignment, clones that keep their class, the stored form as bytes (the
// version word 1, the tag, x and y, the enabled flag) and a round trip
// through a memory stream onto a new object, the bounds of a point, and a
// stream that ends too early raising its error to the caller.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/RKMemFile.h"
#include "gui/VXPIPObject.h"

namespace {

std::vector<BYTE> PIPObjectBytes(CRKMemFile& file) {
  const LONGLONG size = file.GetFileSize();
  std::vector<BYTE> bytes(static_cast<size_t>(size));
  file.Seek(0, CRKFile::eSeekBegin);
  if (size) file.Read(bytes.data(), static_cast<UINT>(size));
  return bytes;
}

template <typename T>
void PIPObjectPut(std::vector<BYTE>& bytes, T value) {
  BYTE raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

std::vector<int> PIPObjectFields(const VXPIPObject& o) {
  double x = 0, y = 0;
  o.GetPosition(x, y);
  return {o.m_nTag, static_cast<int>(x * 1000), static_cast<int>(y * 1000), o.IsEnabled() ? 1 : 0};
}

TEST(GUIPIPObject, DefaultsCopiesAndBounds) {
  VXPIPObject fresh;
  EXPECT_EQ(PIPObjectFields(fresh), std::vector<int>({0, 0, 0, 1}));
  VXPIPObject o;
  o.SetTag(-7);
  o.m_X = 12.5;
  o.m_Y = -3.25;
  o.m_bEnabled = false;
  VXPIPObject copy(o);
  EXPECT_EQ(PIPObjectFields(copy), std::vector<int>({-7, 12500, -3250, 0}));
  VXPIPObject assigned;
  assigned = o;
  EXPECT_EQ(PIPObjectFields(assigned), PIPObjectFields(o));
  VXPIPObject& self = assigned;
  assigned = self;
  EXPECT_EQ(PIPObjectFields(assigned), PIPObjectFields(o));
  double left = 0, top = 0, right = 0, bottom = 0;
  o.GetBounds(left, top, right, bottom);
  EXPECT_EQ(std::vector<double>({left, top, right, bottom}), std::vector<double>({12.5, -3.25, 12.5, -3.25}));
  o.Notify(42);  // nothing happens
  EXPECT_EQ(PIPObjectFields(o), std::vector<int>({-7, 12500, -3250, 0}));
}

TEST(GUIPIPObject, ClonesKeepTheirClassAndFields) {
  VXPIPAnnotationBase annotation;
  annotation.SetTag(3);
  annotation.m_X = 1.5;
  VXPIPObject plain;
  plain.m_Y = 9;
  struct Case {
    const char* what;
    const VXPIPObject* source;
    const CRuntimeClass* cls;
  };
  const Case cases[] = {{"annotation", &annotation, RUNTIME_CLASS(VXPIPAnnotationBase)},
                        {"point", &plain, RUNTIME_CLASS(VXPIPObject)}};
  for (const Case& c : cases) {
    std::unique_ptr<VXPIPObject> clone(c.source->Clone());
    ASSERT_TRUE(clone) << c.what;
    EXPECT_EQ(clone->GetRuntimeClass(), c.cls) << c.what;
    EXPECT_TRUE(clone->IsKindOf(RUNTIME_CLASS(VXPIPObject))) << c.what;
    EXPECT_EQ(PIPObjectFields(*clone), PIPObjectFields(*c.source)) << c.what;
  }
  EXPECT_FALSE(plain.IsKindOf(RUNTIME_CLASS(VXPIPAnnotationBase)));
}

TEST(GUIPIPObject, TheStoredFormIsVersionTagPointAndFlag) {
  VXPIPAnnotationBase o;
  o.SetTag(0x01020304);
  o.m_X = 640.25;
  o.m_Y = -0.5;
  o.m_bEnabled = false;
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  EXPECT_TRUE(o.Store(&file));
  std::vector<BYTE> expected;
  PIPObjectPut<WORD>(expected, 1);
  PIPObjectPut<int>(expected, 0x01020304);
  PIPObjectPut<double>(expected, 640.25);
  PIPObjectPut<double>(expected, -0.5);
  expected.push_back(0);
  EXPECT_EQ(PIPObjectBytes(file), expected);

  // Onto a new object of either class, whatever version word stands first.
  for (WORD version : {WORD(1), WORD(7)}) {
    std::vector<BYTE> bytes = expected;
    std::memcpy(bytes.data(), &version, sizeof(version));
    bytes.back() = 1;
    CRKMemFile in;
    in.Create(u"", false, 4096, 1024);
    in.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    in.Seek(0, CRKFile::eSeekBegin);
    VXPIPObject loaded;
    EXPECT_TRUE(loaded.Load(&in)) << version;
    EXPECT_EQ(PIPObjectFields(loaded), std::vector<int>({0x01020304, 640250, -500, 1})) << version;
  }
  file.Seek(0, CRKFile::eSeekBegin);
  VXPIPAnnotationBase back;
  EXPECT_TRUE(back.Load(&file));
  EXPECT_EQ(PIPObjectFields(back), PIPObjectFields(o));
}

TEST(GUIPIPObject, AStreamThatEndsEarlyRaisesItsError) {
  CRKMemFile file;
  file.Create(u"", false, 4096, 1024);
  file << WORD(1) << 5;
  file.Seek(0, CRKFile::eSeekBegin);
  VXPIPObject o;
  EXPECT_ANY_THROW(o.Load(&file));
}

}  // namespace
