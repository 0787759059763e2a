#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PropertyTestSupport.h"
#include "StreamTestSupport.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/RKMemFile.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertyHandler.h"
#include "testsupport/TestFolder.h"

namespace {

// Two containers: 1 holds ids 10 ("a.ten") and 11, 2 holds id 20.
class Settings : public VXPropertyHandler {
 public:
  explicit Settings(bool withSecond = true) {
    AddTemplate(VXPropertySchema::TypeInteger, 10, 1, u"a.ten", 0, 0, u"", u"");
    AddTemplate(VXPropertySchema::TypeString, 11, 1, u"a.eleven", 0, 0, u"", u"");
    if (withSecond) AddTemplate(VXPropertySchema::TypeInteger, 20, 2, u"b.twenty", 0, 0, u"", u"");
  }
  __int64 Int(int id) const { return VXPGetProperty(id) ? VXPGetProperty(id)->GetInt() : -999; }
};

proptest::Bytes Saved(VXPropertyHandler& h) {
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  EXPECT_TRUE(h.Save(&f));
  return streamtest::Contents(f);
}

bool LoadInto(VXPropertyHandler& h, const proptest::Bytes& bytes) {
  CRKMemFile f;
  streamtest::Fill(f, bytes);
  return h.Load(&f);
}

// One container record holding integer properties (id, value).
proptest::Bytes ContainerRecord(int id, const std::u16string& name,
                                const std::vector<std::pair<int, __int64>>& values) {
  proptest::ByteWriter w;
  w.U16(1).I32(id).Wide(name).U32(static_cast<DWORD>(values.size()));
  for (const auto& [pid, value] : values) {
    VXProperty p(proptest::Schema(VXPropertySchema::TypeInteger, pid));
    p.SetInt(value);
    w.I32(pid).Append(proptest::Written(p));
  }
  return w.bytes;
}

proptest::Bytes HandlerRecord(const std::vector<proptest::Bytes>& containers) {
  proptest::ByteWriter w;
  w.U16(1).U32(static_cast<DWORD>(containers.size()));
  for (const auto& c : containers) w.Append(c);
  return w.bytes;
}

TEST(PropertyContainer, IndexesKeepTheFirstProperty) {
  VXPropertyContainer c(3);
  auto a = proptest::Schema(VXPropertySchema::TypeInteger, 1, 0, 0, u"x"),
       b = proptest::Schema(VXPropertySchema::TypeInteger, 1, 0, 0, u"x");
  VXProperty* first = c.AddProperty(new VXProperty(a));
  VXProperty* second = c.AddProperty(new VXProperty(b));
  EXPECT_EQ(c.Properties().size(), 2u);
  EXPECT_EQ(c.GetProperty(1), first);
  EXPECT_EQ(c.GetProperty(CString(u"x")), first);
  EXPECT_EQ(c.GetProperty(2), nullptr);
  VXPropertySchemaContainer templates;
  c.GetTemplates(templates);
  EXPECT_EQ(templates.Size(), 1);
  EXPECT_TRUE(c.DeleteProperty(1));
  EXPECT_EQ(c.Properties().size(), 1u);
  EXPECT_EQ(c.Properties()[0], second);
  EXPECT_FALSE(c.DeleteProperty(7));
  VXProperty* detached = c.DetachProperty(1);
  EXPECT_EQ(detached, second);
  EXPECT_TRUE(c.Properties().empty());
  delete detached;
}

TEST(PropertyContainer, CopyResetAndOrder) {
  auto withDefault = proptest::Schema(VXPropertySchema::TypeInteger, 1, 0, 0, u"d");
  VXPropertySchema::SPropertyData d;
  d.Value.Int = 8;
  withDefault->SetDefault({d});
  VXPropertySchemaContainer templates;
  templates.AddTemplate(withDefault);
  templates.AddTemplate(proptest::Schema(VXPropertySchema::TypeInteger, 2, 0, 0, u"n"));
  VXPropertyContainer c(4);
  c.Name() = u"main";
  c.AddProperties(&templates);
  c.GetProperty(1)->SetInt(1);
  c.GetProperty(1)->SetNull(true);
  c.GetProperty(2)->SetInt(2);
  VXPropertyContainer copy(c);
  EXPECT_EQ(copy.ID(), 4);
  EXPECT_EQ(copy.Name(), u"main");
  EXPECT_NE(copy.GetProperty(2), c.GetProperty(2));
  EXPECT_EQ(copy.GetProperty(2)->Template(), c.GetProperty(2)->Template());
  c.Reset();
  EXPECT_EQ(c.GetProperty(1)->GetInt(), 8);
  EXPECT_TRUE(c.GetProperty(1)->IsNull());  // the null flag is not touched
  EXPECT_TRUE(c.GetProperty(2)->IsNull());
  EXPECT_EQ(copy.GetProperty(2)->GetInt(), 2);
  VXPropertyContainer other;
  other.Name() = u"zeta";
  EXPECT_TRUE(c < other);
}

TEST(PropertyContainer, RecordGoldenBytesAndLoad) {
  VXPropertySchemaContainer templates;
  templates.AddTemplate(proptest::Schema(VXPropertySchema::TypeInteger, 5));
  VXPropertyContainer c(2);
  c.Name() = u"n";
  c.AddProperties(&templates);
  c.GetProperty(5)->SetInt(6);
  CRKMemFile f;
  f.Create(u"", false, 0, 0);
  c.Store(&f);
  EXPECT_EQ(streamtest::Contents(f), ContainerRecord(2, u"n", {{5, 6}}));

  // An unknown id is skipped; the known one loads; number and name come from the record.
  VXPropertyContainer target(9);
  target.AddProperties(&templates);
  CRKMemFile in;
  streamtest::Fill(in, ContainerRecord(3, u"other", {{99, 1}, {5, 7}}));
  target.Load(&in, nullptr);
  EXPECT_EQ(target.ID(), 3);
  EXPECT_EQ(target.Name(), u"other");
  EXPECT_EQ(target.GetProperty(5)->GetInt(), 7);
  EXPECT_EQ(target.Properties().size(), 1u);

  // With a template list, a stored id the container lacks becomes a new property.
  VXPropertyContainer empty;
  CRKMemFile again;
  streamtest::Fill(again, ContainerRecord(3, u"", {{5, 4}}));
  empty.Load(&again, &templates);
  ASSERT_NE(empty.GetProperty(5), nullptr);
  EXPECT_EQ(empty.GetProperty(5)->GetInt(), 4);
}

TEST(PropertyHandler, TemplatesAndLookups) {
  Settings s;
  ASSERT_EQ(s.VXPGetPropertyContainers().size(), 2u);
  EXPECT_EQ(s.VXPGetPropertyContainers()[0]->ID(), 1);
  EXPECT_EQ(s.VXPGetPropertyContainer(1)->Properties().size(), 2u);
  EXPECT_EQ(s.VXPGetProperty(CString(u"b.twenty")), s.VXPGetPropertyContainer(2)->GetProperty(20));
  EXPECT_EQ(s.VXPGetProperty(99), nullptr);
  EXPECT_EQ(VXPropertyHandler().VXPGetProperty(1), nullptr);

  // The same id in two containers: the first container wins.
  s.AddTemplate(VXPropertySchema::TypeInteger, 10, 2, u"dup", 0, 0, u"", u"");
  EXPECT_EQ(s.VXPGetProperty(10), s.VXPGetPropertyContainer(1)->GetProperty(10));
  EXPECT_EQ(s.VXPGetSchemaContainer()->GetTemplate(10)->Properties().Name, u"a.ten");

  auto internal = s.AddInternalTemplate(VXPropertySchema::TypeBool, 30, 3, VXPropertySchema::FlagHidden);
  EXPECT_TRUE(internal->IsInternal());
  EXPECT_TRUE(internal->IsHidden());
  EXPECT_TRUE(internal->Properties().Name.IsEmpty());
  EXPECT_EQ(s.VXPGetPropertyContainers().back()->ID(), 3);

  EXPECT_FALSE(s.DeleteTemplate(77, 1));
  EXPECT_TRUE(s.DeleteTemplate(11, 5));  // no container 5: the template alone goes
  EXPECT_NE(s.VXPGetProperty(11), nullptr);
  EXPECT_TRUE(s.DeleteTemplate(20, 2));
  EXPECT_EQ(s.VXPGetProperty(20), nullptr);
}

TEST(PropertyHandler, CopiesAreIndependent) {
  Settings s;
  s.VXPGetProperty(10)->SetInt(1);
  VXPropertyHandler copy(s);
  EXPECT_EQ(copy.VXPGetSchemaContainer()->GetTemplate(10), s.VXPGetSchemaContainer()->GetTemplate(10));
  copy.VXPGetProperty(10)->SetInt(2);
  EXPECT_EQ(s.Int(10), 1);

  VXPropertyHandler listed;
  listed.VXPCopy(s.VXPGetPropertyContainers());
  EXPECT_EQ(listed.VXPGetSchemaContainer()->Size(), 0);
  EXPECT_EQ(listed.VXPGetPropertyContainers().size(), 2u);

  listed.VXPCopy(*s.VXPGetPropertyContainer(2), 1);
  ASSERT_EQ(listed.VXPGetPropertyContainers().size(), 2u);
  EXPECT_EQ(listed.VXPGetPropertyContainers()[0]->ID(), 2);
  EXPECT_EQ(listed.VXPGetPropertyContainers()[1]->ID(), 1);
  EXPECT_NE(listed.VXPGetPropertyContainer(1)->GetProperty(20), nullptr);
  listed.VXPClear();
  EXPECT_TRUE(listed.VXPGetPropertyContainers().empty());
}

TEST(PropertyHandler, SaveAndLoadThroughADiskFile) {
  testsupport::TestFolder folder;
  const std::u16string path = folder.Win(u"settings.bin");
  Settings s;
  s.VXPGetProperty(10)->SetInt(41);
  s.VXPGetProperty(11)->SetString(u"text");
  s.VXPGetProperty(20)->SetInt(42);
  {
    CRKFile f;
    f.Create(path, false, 0, 0);
    ASSERT_TRUE(s.Save(&f));
    f.Close();
  }
  Settings back;
  CRKFile f;
  f.Open(path, true, false, 0);
  ASSERT_TRUE(back.Load(&f));
  EXPECT_EQ(back.Int(10), 41);
  EXPECT_EQ(back.VXPGetProperty(11)->GetString(), u"text");
  EXPECT_EQ(back.Int(20), 42);
  EXPECT_FALSE(back.VXPGetProperty(10)->IsModified());
}

TEST(PropertyHandler, LoadMatchesContainersByNumber) {
  const proptest::Bytes c1 = ContainerRecord(1, u"first", {{10, 1}});
  const proptest::Bytes c2 = ContainerRecord(2, u"second", {{20, 2}});
  const proptest::Bytes c7 = ContainerRecord(7, u"unknown", {{10, 70}, {70, 7}});
  const struct {
    const char* name;
    std::vector<proptest::Bytes> stored;
    bool withSecond;
    __int64 ten, twenty;
  } cases[] = {
      {"in order", {c1, c2}, true, 1, 2},
      {"reordered", {c2, c1}, true, 1, 2},
      {"unknown container first", {c7, c2, c1}, true, 1, 2},
      {"container missing from the data", {c2}, true, -5, 2},
      {"container the handler lacks", {c1, c2}, false, 1, -999},
      {"duplicate: the later record wins", {c1, ContainerRecord(1, u"again", {{10, 9}}), c2}, true, 9, 2},
      {"no containers", {}, true, -5, -6},
  };
  for (const auto& c : cases) {
    Settings s(c.withSecond);
    s.VXPGetProperty(10)->SetInt(-5);
    if (c.withSecond) s.VXPGetProperty(20)->SetInt(-6);
    EXPECT_TRUE(LoadInto(s, HandlerRecord(c.stored))) << c.name;
    EXPECT_EQ(s.Int(10), c.ten) << c.name;
    EXPECT_EQ(s.Int(20), c.twenty) << c.name;
    EXPECT_EQ(s.VXPGetPropertyContainers()[0]->ID(), 1) << c.name;
    EXPECT_EQ(s.VXPGetPropertyContainer(70), nullptr) << c.name;
  }
  Settings named;
  ASSERT_TRUE(LoadInto(named, HandlerRecord({c2, c1})));
  EXPECT_EQ(named.VXPGetPropertyContainer(1)->Name(), u"first");
  EXPECT_EQ(named.VXPGetPropertyContainer(2)->Name(), u"second");
}

TEST(PropertyHandler, DamagedDataFailsToLoad) {
  Settings s;
  s.VXPGetProperty(10)->SetInt(3);
  const proptest::Bytes good = Saved(s);
  for (size_t cut : {size_t(0), size_t(3), size_t(6), good.size() / 2, good.size() - 1}) {
    Settings target;
    EXPECT_FALSE(LoadInto(target, proptest::Bytes(good.begin(), good.begin() + cut))) << cut;
  }
  proptest::Bytes huge = good;
  huge[2] = huge[3] = huge[4] = huge[5] = 0xFF;  // container count
  Settings target;
  EXPECT_FALSE(LoadInto(target, huge));
  EXPECT_FALSE(target.Load(nullptr));

  CRKFile closed;
  EXPECT_FALSE(s.Save(&closed));
  EXPECT_FALSE(s.Load(&closed));
}

}  // namespace
