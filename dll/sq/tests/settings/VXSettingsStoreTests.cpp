/*
 * Tests VXSettingsStore, a typed key/value store in an SQLite table whose values are told apart by
 * key, machine, user and, for per-database stores, a database id. A table of value kinds, each
 * with a writer and a checker, is run against a table of scopes, so that one loop covers the
 * plain, U and UM forms of the accessors. The other tests take up single subjects such as key
 * patterns, streams, transactions, threads, opening and damage. What must have reached the disk is
 * checked by reopening the file or through a second connection. Stores are closed before the file
 * itself is copied, damaged or looked at, since closing is what brings the data together in the
 * one file.
 */
#include "sq/VXSettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXProperty.h"
#include "base/VXPropertyContainer.h"
#include "base/VXPropertySchemaContainer.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "testsupport/LogFile.h"
#include "win32/SystemInfo.h"
#include "win32/TextConv.h"

namespace {

constexpr const char16_t* kStoreUser = u"ann";
// 2 to the power of 40, far beyond 32 bits: an Int64 cut down on its way would not compare equal,
// and GetInt32 has to treat it as not fitting.
constexpr __int64 kSettingsBig = 1LL << 40;

// One settings file in a fresh folder; stores opened on it are closed by the
// test itself (the store's destructor closes too).
class SettingsStoreTest : public ::testing::Test {
 protected:
  std::u16string Path() const { return folder_.Win(u"settings.db"); }
  void OpenStore(VXSettingsStore& store, const char16_t* table = u"settings") {
    // A failed ASSERT returns from this helper only; the calling test goes on with a store that is
    // not open.
    ASSERT_TRUE(store.Open(Path().c_str(), true, table, true));
    // The U and UM forms take their user from here, so a test that uses them needs the name set
    // first.
    store.SetUserName(kStoreUser);
  }
  // A number from a connection of its own, so that what it sees is on disk.
  __int64 CountFromOtherConnection(const char16_t* sql) {
    CRKSQLite other;
    // Failures come back as negative numbers, -1 for opening and -2 for the query, so they cannot
    // pass for a count.
    if (other.Open(Path().c_str(), 0, true, true, false, 5) != 0) return -1;
    CRKSQLite::CStatement st(&other);
    // 100 is SQLITE_ROW: the statement has to deliver a row before a column can be read.
    if (st.Prepare(sql) != 0 || st.Execute() != 100) return -2;
    return st.GetInt(0);
  }

  testsupport::TestFolder folder_;
};

// The value of variant v of each kind, and how to write and check it in a
// scope: plain forms with explicit qualifiers, or the named U and UM forms.
struct SettingsScope {
  // The form picks the accessor family. With eU and eUM the machine and user fields are not passed
  // on, because those accessors work out the scope themselves.
  enum EForm { ePlain, eU, eUM } form;
  const char16_t* machine;
  const char16_t* user;
  const char* name;
};

// One row of the kinds table. Both functions derive the value from the variant number v, so a test
// can write different values to many scopes and later ask for each one without keeping a list.
struct SettingsKindCase {
  const char* name;
  // Each kind under a key of its own: one key holds one value per scope.
  CString Key(const char* prefix) const { return plat::FromUtf8(std::string(prefix) + "." + name); }
  std::function<bool(VXSettingsStore&, LPCWSTR, const SettingsScope&, int)> set;
  // True when the store holds exactly variant v in the scope.
  std::function<bool(VXSettingsStore&, LPCWSTR, const SettingsScope&, int)> holds;
};

VXBlob SettingsBlobOf(int v, UINT size = 16) {
  VXBlob blob;
  blob.Create(size);
  // Each byte is the low eight bits of v * 31 + i, so variant 1 starts 31, 32, 33 and variant 2
  // starts 62, 63, 64. With size 0 the loop does not run and the blob stays empty.
  for (UINT i = 0; i < size; ++i) blob.Buffer()[i] = static_cast<BYTE>(v * 31 + i);
  return blob;
}

CString SettingsTextOf(int v) {
  CString text;
  // The accented letter takes two bytes in UTF-8, so a mix-up of character count and byte count or
  // a wrong conversion changes the text.
  text.Format(u"value \x00e9 %d", v);
  return text;
}

VXPropertySchemaContainer& SettingsSchema() {
  // Built once and kept for the whole run, so the pointer handed to containers and to Get stays
  // valid. Writer and reader share the same templates: property 1 is a number, property 2 a text.
  static VXPropertySchemaContainer schema = [] {
    VXPropertySchemaContainer s;
    s.AddTemplate(std::make_shared<VXPropertySchema>(1, u"number", VXPropertySchema::TypeInteger, 0, 0, u"", u""));
    s.AddTemplate(std::make_shared<VXPropertySchema>(2, u"text", VXPropertySchema::TypeString, 0, 0, u"", u""));
    return s;
  }();
  return schema;
}

VXPropertyContainer SettingsContainerOf(int v) {
  VXPropertyContainer c(7);
  c.AddProperties(&SettingsSchema());
  // Variant 3 gives 1003 and variant -1 gives 999, which lets a container be prefilled with
  // something no stored variant equals.
  c.GetProperty(1)->SetInt(1000 + v);
  c.GetProperty(2)->SetString(SettingsTextOf(v));
  return c;
}

// Picks the plain, U or UM form of one kind.
template <typename Plain, typename U, typename UM>
auto SettingsByForm(const SettingsScope& s, Plain plain, U u, UM um) {
  // Only the chosen callable runs, so a single form touches the store. The plain branch and the
  // others must return types that the conditional operator can bring together.
  return s.form == SettingsScope::eU ? u() : s.form == SettingsScope::eUM ? um() : plain();
}

std::vector<SettingsKindCase> SettingsKinds() {
  using S = VXSettingsStore;
  using Sc = SettingsScope;
  return {
      {"Int32",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // Stored negated, so the sign has to survive too. The tests use variants from 1 up, so
         // the fallback of 1 used for reading never equals -v.
         return SettingsByForm(
             s, [&] { return st.SetInt32(k, -v, s.machine, s.user); }, [&] { return st.SetInt32U(k, -v); },
             [&] { return st.SetInt32UM(k, -v); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         return SettingsByForm(
                    s, [&] { return st.GetInt32(k, 1, s.machine, s.user); }, [&] { return st.GetInt32U(k, 1); },
                    [&] { return st.GetInt32UM(k, 1); }) == -v;
       }},
      {"Int64",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         const __int64 x = kSettingsBig + v;
         return SettingsByForm(
             s, [&] { return st.SetInt64(k, x, s.machine, s.user); }, [&] { return st.SetInt64U(k, x); },
             [&] { return st.SetInt64UM(k, x); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         return SettingsByForm(
                    s, [&] { return st.GetInt64(k, 1, s.machine, s.user); }, [&] { return st.GetInt64U(k, 1); },
                    [&] { return st.GetInt64UM(k, 1); }) == kSettingsBig + v;
       }},
      {"Bool",
       // Variant parity gives the value; a missing value reads as the other one.
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // Variants 1 and 3 store true, 2 and 4 store false. Two scopes whose variants differ by
         // an even number therefore hold the same value, and this kind alone could not tell them
         // apart.
         return SettingsByForm(
             s, [&] { return st.SetBool(k, v % 2 == 1, s.machine, s.user); },
             [&] { return st.SetBoolU(k, v % 2 == 1); }, [&] { return st.SetBoolUM(k, v % 2 == 1); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // The fallback is the opposite of the expected value; with a fixed one, a missing value
         // would look like a hit for half of the variants.
         const bool want = v % 2 == 1;
         return SettingsByForm(
                    s, [&] { return st.GetBool(k, !want, s.machine, s.user); },
                    [&] { return st.GetBoolU(k, !want); }, [&] { return st.GetBoolUM(k, !want); }) == want;
       }},
      {"Double",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // A quarter has an exact binary form, so the reader can compare with == and needs no
         // tolerance.
         return SettingsByForm(
             s, [&] { return st.SetDouble(k, v + 0.25, s.machine, s.user); },
             [&] { return st.SetDoubleU(k, v + 0.25); }, [&] { return st.SetDoubleUM(k, v + 0.25); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         return SettingsByForm(
                    s, [&] { return st.GetDouble(k, -1, s.machine, s.user); }, [&] { return st.GetDoubleU(k, -1); },
                    [&] { return st.GetDoubleUM(k, -1); }) == v + 0.25;
       }},
      {"String",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         const CString t = SettingsTextOf(v);
         return SettingsByForm(
             s, [&] { return st.SetString(k, t, s.machine, s.user); }, [&] { return st.SetStringU(k, t); },
             [&] { return st.SetStringUM(k, t); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         return SettingsByForm(
                    s, [&] { return st.GetString(k, u"none", s.machine, s.user); },
                    [&] { return st.GetStringU(k, u"none"); }, [&] { return st.GetStringUM(k, u"none"); }) ==
                SettingsTextOf(v);
       }},
      {"Color",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // The top byte is set, so the number is above the largest signed 32-bit value and has to
         // come back with its high bit intact. The fallback 0 can never equal it.
         const COLORREF c = static_cast<COLORREF>(0xFF000000u + v);
         return SettingsByForm(
             s, [&] { return st.SetColor(k, c, s.machine, s.user); }, [&] { return st.SetColorU(k, c); },
             [&] { return st.SetColorUM(k, c); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         const COLORREF none = static_cast<COLORREF>(0);
         return SettingsByForm(
                    s, [&] { return st.GetColor(k, none, s.machine, s.user); },
                    [&] { return st.GetColorU(k, none); }, [&] { return st.GetColorUM(k, none); }) ==
                static_cast<COLORREF>(0xFF000000u + v);
       }},
      {"DateTime",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // Variant 9 falls on 10 January. The day is 1 + v, so variants above 30 would leave the
         // month and no longer give a valid date.
         const COleDateTime d(2020, 1, 1 + v, 12, 30, 15);
         return SettingsByForm(
             s, [&] { return st.SetDateTime(k, d, s.machine, s.user); }, [&] { return st.SetDateTimeU(k, d); },
             [&] { return st.SetDateTimeUM(k, d); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // The plain getter is given a fallback date while the named ones use their own, so the
         // check below asks for a valid status as well as for the right moment.
         const COleDateTime got = SettingsByForm(
             s, [&] { return st.GetDateTime(k, COleDateTime(), s.machine, s.user); },
             [&] { return st.GetDateTimeU(k); }, [&] { return st.GetDateTimeUM(k); });
         return got.GetStatus() == COleDateTime::valid && got == COleDateTime(2020, 1, 1 + v, 12, 30, 15);
       }},
      {"Blob",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // The U form is called with a pointer and the other two with a reference, here and in the
         // reader, so both ways of passing a blob are covered.
         const VXBlob b = SettingsBlobOf(v);
         return SettingsByForm(
             s, [&] { return st.SetBlob(k, b, s.machine, s.user); }, [&] { return st.SetBlobU(k, &b); },
             [&] { return st.SetBlobUM(k, b); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         VXBlob got;
         const bool found = SettingsByForm(
             s, [&] { return st.GetBlob(k, got, s.machine, s.user); }, [&] { return st.GetBlobU(k, &got); },
             [&] { return st.GetBlobUM(k, got); });
         return found && got == SettingsBlobOf(v);
       }},
      {"File",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         CRKMemFile f(false, 4096, 4096);
         // Writing leaves the stream at its end. SetFile stores the whole content wherever the
         // stream stands, so no seek back is needed.
         f << SettingsTextOf(v) << v;
         return SettingsByForm(
             s, [&] { return st.SetFile(k, &f, s.machine, s.user); }, [&] { return st.SetFileU(k, &f); },
             [&] { return st.SetFileUM(k, &f); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         CRKMemFile f(false, 4096, 4096);
         const bool found = SettingsByForm(
             s, [&] { return st.GetFile(k, &f, s.machine, s.user); }, [&] { return st.GetFileU(k, &f); },
             [&] { return st.GetFileUM(k, &f); });
         // Leave before extracting: without a value the stream is empty and there is nothing to
         // read.
         if (!found) return false;
         CString text;
         int number = -1;
         // Works without a seek because GetFile leaves the stream where the value begins. The
         // order, text and then number, must match the writer's.
         f >> text >> number;
         return text == SettingsTextOf(v) && number == v;
       }},
      {"StringVector",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // The empty string in the middle must keep its place; a format that dropped empty items
         // would return two entries and fail.
         const std::vector<CString> t{SettingsTextOf(v), u"", u"z"};
         return SettingsByForm(
             s, [&] { return st.SetStringVector(k, t, s.machine, s.user); },
             [&] { return st.SetStringVectorU(k, t); }, [&] { return st.SetStringVectorUM(k, t); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         std::vector<CString> got;
         const bool found = SettingsByForm(
             s, [&] { return st.GetStringVector(k, got, s.machine, s.user); },
             [&] { return st.GetStringVectorU(k, got); }, [&] { return st.GetStringVectorUM(k, got); });
         return found && got == std::vector<CString>{SettingsTextOf(v), u"", u"z"};
       }},
      {"OidVector",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // Includes the largest 32-bit value, and the ids are not in ascending order, so both sign
         // handling and order are checked.
         const std::vector<unsigned int> ids{static_cast<unsigned>(v), 0xFFFFFFFFu, 7};
         return SettingsByForm(
             s, [&] { return st.SetOidVector(k, ids, s.machine, s.user); },
             [&] { return st.SetOidVectorU(k, ids); }, [&] { return st.SetOidVectorUM(k, ids); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         std::vector<unsigned int> got;
         const bool found = SettingsByForm(
             s, [&] { return st.GetOidVector(k, got, s.machine, s.user); }, [&] { return st.GetOidVectorU(k, got); },
             [&] { return st.GetOidVectorUM(k, got); });
         return found && got == std::vector<unsigned int>{static_cast<unsigned>(v), 0xFFFFFFFFu, 7};
       }},
      {"Container",
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         const VXPropertyContainer c = SettingsContainerOf(v);
         return SettingsByForm(
             s, [&] { return st.Set(k, c, s.machine, s.user); }, [&] { return st.SetU(k, c); },
             [&] { return st.SetUM(k, c); });
       },
       [](S& st, LPCWSTR k, const Sc& s, int v) {
         // Prefilled as variant -1, with number 999, so a Get that claims success but fills in
         // nothing is noticed.
         VXPropertyContainer got = SettingsContainerOf(-1);
         const bool found = SettingsByForm(
             s, [&] { return st.Get(k, got, &SettingsSchema(), s.machine, s.user); },
             [&] { return st.GetU(k, got, &SettingsSchema()); },
             [&] { return st.GetUM(k, got, &SettingsSchema()); });
         return found && got.GetProperty(1)->GetInt() == 1000 + v && got.GetProperty(2)->GetString() == SettingsTextOf(v);
       }},
  };
}

// The order is part of the contract: the reopening test gives entry i the variant i + 1 and then
// expects fixed numbers for the first three, and the per-database test takes entries 0 and 1 as
// the plain and the U scope. Add new scopes at the end.
const std::vector<SettingsScope>& SettingsScopes() {
  static const std::vector<SettingsScope> scopes{
      {SettingsScope::ePlain, nullptr, nullptr, "none"},
      {SettingsScope::eU, nullptr, nullptr, "U"},
      {SettingsScope::eUM, nullptr, nullptr, "UM"},
      {SettingsScope::ePlain, u"app.one", u"bob", "app.one/bob"},
      {SettingsScope::ePlain, u"app.one", u"cy", "app.one/cy"},
      {SettingsScope::ePlain, u"app.two", u"bob", "app.two/bob"},
      {SettingsScope::ePlain, u"app.two", u"cy", "app.two/cy"},
      {SettingsScope::ePlain, u"app.one", nullptr, "app.one/none"},
      {SettingsScope::ePlain, nullptr, u"bob", "none/bob"},
  };
  return scopes;
}

TEST_F(SettingsStoreTest, EveryKindKeepsEachScopeApartAcrossReopening) {
  const auto kinds = SettingsKinds();
  {
    VXSettingsStore store;
    OpenStore(store);
    // All scopes write the same key with different variants, so a qualifier that was ignored would
    // make a later write overwrite an earlier one.
    for (const auto& kind : kinds)
      for (size_t i = 0; i < SettingsScopes().size(); ++i)
        EXPECT_TRUE(kind.set(store, kind.Key("a"), SettingsScopes()[i], static_cast<int>(i) + 1))
            << kind.name << " " << SettingsScopes()[i].name;
    store.Close();
  }
  VXSettingsStore store;
  OpenStore(store);
  for (const auto& kind : kinds) {
    for (size_t i = 0; i < SettingsScopes().size(); ++i) {
      const SettingsScope& scope = SettingsScopes()[i];
      EXPECT_TRUE(kind.holds(store, kind.Key("a"), scope, static_cast<int>(i) + 1)) << kind.name << " " << scope.name;
      // The same question for a key that was never written must fail. This proves that holds does
      // not succeed merely on its fallback value.
      EXPECT_FALSE(kind.holds(store, kind.Key("another"), scope, static_cast<int>(i) + 1)) << kind.name << " " << scope.name;
    }
  }
  // U is the store's user on no machine, UM that user on this machine.
  EXPECT_EQ(store.GetInt32(u"a.Int32", 0, nullptr, kStoreUser), -2);
  // The numbers follow from the scope table: U is entry 1, so variant 2, stored as -2; UM is entry
  // 2, so variant 3, stored as -3. Reading them with spelled-out qualifiers shows which scope the
  // short forms mean.
  EXPECT_EQ(store.GetInt32(u"a.Int32", 0, VXSettingsStore::GetMachineName(), kStoreUser), -3);
  EXPECT_TRUE(store.HasU(u"a.Int32"));
  EXPECT_TRUE(store.HasUM(u"a.Int32"));
  // The store's user has nothing on app.two. The values there belong to bob and cy, and HasU must
  // not count them.
  EXPECT_FALSE(store.HasU(u"a.Int32", u"app.two"));
  EXPECT_TRUE(store.Has(u"a.Int32", u"app.two", u"cy"));
  EXPECT_FALSE(store.Has(u"a.Int32", u"app.two", u"dan"));
  // An empty qualifier is none.
  EXPECT_EQ(store.GetInt32(u"a.Int32", 0, u"", u""), -1);

  // Deleting one scope leaves the others.
  EXPECT_TRUE(store.DeleteUM(u"a.Int32"));
  EXPECT_TRUE(store.Delete(u"a.Int32", u"app.one", u"bob"));
  EXPECT_FALSE(store.HasUM(u"a.Int32"));
  EXPECT_FALSE(store.Has(u"a.Int32", u"app.one", u"bob"));
  EXPECT_TRUE(store.HasU(u"a.Int32"));
  EXPECT_TRUE(store.Has(u"a.Int32", u"app.two", u"bob"));
  store.Close();
}

TEST_F(SettingsStoreTest, PerDatabaseStoresKeepTheirDatabasesApart) {
  const auto kinds = SettingsKinds();
  // Four values share each key in this test: variant 1 in the main store, 2 and 3 in db1 for the
  // plain and the user scope, and 4 in db2. Any leak between them shows up as a wrong variant.
  const SettingsScope plain = SettingsScopes()[0];
  const SettingsScope userScope = SettingsScopes()[1];
  {
    VXSettingsStore main;
    OpenStore(main);
    VXSettingsStore perDatabase(true);
    // Attach borrows the main store's connection and table, so both kinds of store work on the
    // same rows and only the database id keeps them apart.
    ASSERT_TRUE(perDatabase.Attach(main.GetConnection(), u"settings"));
    perDatabase.SetUserName(kStoreUser);
    for (const auto& kind : kinds) {
      EXPECT_TRUE(kind.set(main, kind.Key("k"), plain, 1)) << kind.name;
      // The id can be changed on an open store and takes effect for the calls that follow, so one
      // object serves both databases in turn.
      perDatabase.SetDBID(u"db1");
      EXPECT_TRUE(kind.set(perDatabase, kind.Key("k"), plain, 2)) << kind.name;
      EXPECT_TRUE(kind.set(perDatabase, kind.Key("k"), userScope, 3)) << kind.name;
      perDatabase.SetDBID(u"db2");
      EXPECT_TRUE(kind.set(perDatabase, kind.Key("k"), plain, 4)) << kind.name;
    }
    perDatabase.Close();
    EXPECT_TRUE(main.IsOpen()) << "an attached store leaves the connection open";
    main.Close();
  }
  VXSettingsStore main;
  OpenStore(main);
  VXSettingsStore perDatabase(true);
  ASSERT_TRUE(perDatabase.Attach(main.GetConnection(), u"settings"));
  perDatabase.SetUserName(kStoreUser);
  for (const auto& kind : kinds) {
    EXPECT_TRUE(kind.holds(main, kind.Key("k"), plain, 1)) << kind.name;
    // Variant 3 was written for the user in db1 only, so the main store must not find it, and
    // neither must db2 further down.
    EXPECT_FALSE(kind.holds(main, kind.Key("k"), userScope, 3)) << kind.name;
    perDatabase.SetDBID(u"db1");
    EXPECT_TRUE(kind.holds(perDatabase, kind.Key("k"), plain, 2)) << kind.name;
    EXPECT_TRUE(kind.holds(perDatabase, kind.Key("k"), userScope, 3)) << kind.name;
    perDatabase.SetDBID(u"db2");
    EXPECT_TRUE(kind.holds(perDatabase, kind.Key("k"), plain, 4)) << kind.name;
    EXPECT_FALSE(kind.holds(perDatabase, kind.Key("k"), userScope, 3)) << kind.name;
  }
  // Deleting one database leaves the other and the program-wide values.
  EXPECT_TRUE(perDatabase.DeleteDB(u"db1"));
  // An empty id is refused. The main store's values, checked again below, must not count as a
  // database that can be deleted this way.
  EXPECT_FALSE(perDatabase.DeleteDB(u""));
  perDatabase.SetDBID(u"db1");
  for (const auto& kind : kinds) EXPECT_FALSE(kind.holds(perDatabase, kind.Key("k"), plain, 2)) << kind.name;
  perDatabase.SetDBID(u"db2");
  for (const auto& kind : kinds) EXPECT_TRUE(kind.holds(perDatabase, kind.Key("k"), plain, 4)) << kind.name;
  for (const auto& kind : kinds) EXPECT_TRUE(kind.holds(main, kind.Key("k"), plain, 1)) << kind.name;
  perDatabase.Close();
  main.Close();
}

TEST_F(SettingsStoreTest, PerDatabaseStoreWithoutADatabaseReadsNothingAndWritesNothing) {
  VXSettingsStore main;
  OpenStore(main);
  ASSERT_TRUE(main.SetInt32(u"k", 5));
  VXSettingsStore perDatabase(true);
  ASSERT_TRUE(perDatabase.Attach(main.GetConnection(), u"settings"));
  perDatabase.SetUserName(kStoreUser);

  // The main store holds 5 under this key. Without a database id the attached store must return
  // its fallback and not fall through to the program-wide value.
  EXPECT_EQ(perDatabase.GetInt32(u"k", -1), -1);
  EXPECT_FALSE(perDatabase.Has(u"k"));
  // Prefilled so that the check shows the list is cleared: listing succeeds with no keys, while
  // the writing calls below fail.
  std::vector<CString> keys{u"stale"};
  EXPECT_TRUE(perDatabase.GetKeys(keys));
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(perDatabase.SetInt32(u"k", 6));
  EXPECT_FALSE(perDatabase.SetInt32U(u"other", 6));
  EXPECT_FALSE(perDatabase.Delete(u"k"));
  // A bare percent matches every key, so if it were carried out without a database id it would be
  // the widest deletion possible.
  EXPECT_FALSE(perDatabase.DeleteU(u"%"));
  EXPECT_FALSE(perDatabase.DeleteUser(nullptr, nullptr));
  EXPECT_FALSE(perDatabase.Copy(u"k", u"copy"));
  perDatabase.Close();
  main.Close();
  // One row in the whole table, still with the value 5: none of the refused calls wrote, changed
  // or removed anything.
  EXPECT_EQ(CountFromOtherConnection(u"SELECT count(*) FROM settings"), 1);
  EXPECT_EQ(CountFromOtherConnection(u"SELECT value FROM settings WHERE \"key\" = 'k'"), 5);
}

TEST_F(SettingsStoreTest, StreamsAreStoredWholeAndReadBackWhereTheStreamStood) {
  VXSettingsStore store;
  OpenStore(store);
  // The empty stream comes first because a value of zero bytes must still count as found; the
  // second round then replaces it under the same key with a mebibyte, far more than the 4096
  // passed to the stream.
  for (UINT size : {0u, 1u << 20}) {
    SCOPED_TRACE(size);
    CRKMemFile source(false, 4096, 4096);
    const VXBlob content = SettingsBlobOf(static_cast<int>(size), size);
    if (size) source.Write(content.Buffer(), size);
    // The position does not limit what is stored, and it is kept.
    source.Seek(size / 2, CRKFile::eSeekBegin);
    ASSERT_TRUE(store.SetFileU(u"stream", &source));
    LONGLONG position = -1;
    source.GetFilePosition(position);
    // For the large stream this is 524288, the place it was moved to before the call, although all
    // 1048576 bytes were stored.
    EXPECT_EQ(position, static_cast<LONGLONG>(size / 2));

    CRKMemFile target(false, 4096, 4096);
    // These four bytes must survive: the value is added after them, which is why the position
    // below is 4 and the file size is size + 4.
    target << 0x12345678u;  // what the stream held before
    ASSERT_TRUE(store.GetFileU(u"stream", &target));
    target.GetFilePosition(position);
    EXPECT_EQ(position, 4) << "the stream stands where the value begins";
    EXPECT_EQ(target.GetFileSize(), static_cast<LONGLONG>(size) + 4);
    VXBlob read;
    read.Create(size);
    if (size) {
      // Read goes on from the position GetFileU left, so this also shows that the position is the
      // start of the value and not of the stream.
      EXPECT_EQ(target.Read(read.Buffer(), size), size);
    }
    EXPECT_TRUE(read == content);

    VXBlob asBlob;
    EXPECT_TRUE(store.GetBlobU(u"stream", asBlob)) << "a file value is bytes";
    EXPECT_EQ(asBlob.Size(), size);
  }
  CRKMemFile untouched(false, 4096, 4096);
  EXPECT_FALSE(store.GetFileU(u"missing", &untouched));
  // A missing key reports false and adds nothing to the stream.
  EXPECT_EQ(untouched.GetFileSize(), 0);
  store.Close();
}

TEST_F(SettingsStoreTest, KeyPatternsTakeOnlyPercentAsWildcard) {
  VXSettingsStore store;
  OpenStore(store);
  // The keys contain characters that LIKE or GLOB would treat as special, such as underscore,
  // star, question mark and brackets, and two that differ from my_ws in one letter or its case.
  // Any of these taken as a wildcard, or compared without case, would add a wrong key.
  const std::vector<const char16_t*> keys{u"workspace.my_ws.a", u"workspace.my_ws.b", u"workspace.myXws.c",
                                          u"workspace.My_ws.d", u"workspace.my_ws",   u"a*b",
                                          u"a?b",               u"a[b]",              u"a\\b",
                                          u"aXb",               u"100%"};
  // All keys go to the store's user on no machine, so the count of that scope can be compared with
  // keys.size() later.
  for (const char16_t* key : keys) ASSERT_TRUE(store.SetInt32U(key, 1));
  ASSERT_TRUE(store.SetInt32UM(u"workspace.my_ws.a", 2));  // same key on this machine: listed once
  ASSERT_TRUE(store.SetInt32(u"workspace.my_ws.e", 3, nullptr, u"bob"));

  struct Case {
    const char16_t* pattern;
    // Compared as a list, so the order counts as well. Keys come back by character code: for a%b
    // the star is first, then the question mark, the capital X and the backslash.
    std::vector<CString> expected;
  };
  const std::vector<Case> cases{
      {u"workspace.my_ws.%", {u"workspace.my_ws.a", u"workspace.my_ws.b"}},
      {u"workspace.%.a", {u"workspace.my_ws.a"}},
      {u"workspace.my_ws%", {u"workspace.my_ws", u"workspace.my_ws.a", u"workspace.my_ws.b"}},
      {u"a*b", {u"a*b"}},
      {u"a?b", {u"a?b"}},
      {u"a[b]", {u"a[b]"}},
      {u"a\\b", {u"a\\b"}},
      {u"a%b", {u"a*b", u"a?b", u"aXb", u"a\\b"}},
      {u"100%", {u"100%"}},
      {u"workspace.my_ws.", {}},
  };
  for (const Case& c : cases) {
    std::vector<CString> found;
    // GetKeysU looks across the user's machines but at no other user, so bob's workspace.my_ws.e
    // is in none of the expected lists.
    ASSERT_TRUE(store.GetKeysU(found, c.pattern));
    EXPECT_EQ(found, c.expected) << plat::ToUtf8(c.pattern);
  }
  // One scope only: the user's values on no machine, or another user's.
  std::vector<CString> found;
  ASSERT_TRUE(store.GetKeys(found, u"workspace.my_ws.%", VXSettingsStore::GetMachineName(), kStoreUser));
  // Only the .a key was also written for this machine; the .b key exists without a machine and is
  // left out.
  EXPECT_EQ(found, std::vector<CString>{u"workspace.my_ws.a"});
  ASSERT_TRUE(store.GetKeys(found, u"workspace.my_ws.%", nullptr, u"bob"));
  EXPECT_EQ(found, std::vector<CString>{u"workspace.my_ws.e"});
  ASSERT_TRUE(store.GetKeys(found, nullptr, nullptr, kStoreUser));
  EXPECT_EQ(found.size(), keys.size()) << "no pattern: every key of the scope";
  ASSERT_TRUE(store.GetKeys(found));
  // Nothing was stored without a user, so the plain scope is empty, and the keys from the previous
  // call must be gone from the list.
  EXPECT_TRUE(found.empty());

  // DeleteU takes the user's values of every machine, and no one else's.
  ASSERT_TRUE(store.DeleteU(u"workspace.my_ws.%"));
  ASSERT_TRUE(store.GetKeysU(found, u"workspace.%"));
  // The key workspace.my_ws stays because the pattern asks for a dot after it. The capital M sorts
  // first, and X sorts before the underscore.
  EXPECT_EQ(found, (std::vector<CString>{u"workspace.My_ws.d", u"workspace.myXws.c", u"workspace.my_ws"}));
  EXPECT_TRUE(store.Has(u"workspace.my_ws.e", nullptr, u"bob"));
  store.Close();
}

TEST_F(SettingsStoreTest, EscapedPatternPartsMatchOnlyThemselves) {
  VXSettingsStore store;
  OpenStore(store);
  // The names are chosen to be mistaken for one another: a%, taken as a pattern, would also match
  // ab, a_b, axb and the rest.
  const std::vector<const char16_t*> keys{u"workspace.a%.x", u"workspace.ab.x",  u"workspace.a_b.x",
                                          u"workspace.axb.x", u"workspace.a\\b.x", u"workspace.a\\%.x",
                                          u"workspace.a*.x",  u"workspace.a.b.x"};
  for (const char16_t* key : keys) ASSERT_TRUE(store.SetInt32U(key, 1));
  ASSERT_TRUE(store.SetInt32(u"workspace.a%.x", 2, nullptr, u"bob"));

  struct Case {
    const char16_t* name;  // the literal part between "workspace." and ".%"
    std::vector<CString> expected;
  };
  const std::vector<Case> cases{
      {u"a%", {u"workspace.a%.x"}},
      {u"a_b", {u"workspace.a_b.x"}},
      {u"a\\b", {u"workspace.a\\b.x"}},
      {u"a\\%", {u"workspace.a\\%.x"}},
      {u"a*", {u"workspace.a*.x"}},
      {u"a", {u"workspace.a.b.x"}},
      {u"%", {}},
  };
  for (const Case& c : cases) {
    // Only the name is escaped. The percent added afterwards stays a wildcard, so name "a" finds
    // workspace.a.b.x but not workspace.ab.x, and name "%" finds nothing because no key has
    // exactly that part.
    const CString pattern = u"workspace." + VXSettingsStore::EscapePattern(c.name) + u".%";
    std::vector<CString> found;
    ASSERT_TRUE(store.GetKeysU(found, pattern, VXSettingsStore::kPatternEscape));
    EXPECT_EQ(found, c.expected) << plat::ToUtf8(c.name);
    // The listing across machines and the one for a single scope must agree on escaping, so each
    // case is put to both.
    ASSERT_TRUE(store.GetKeys(found, pattern, nullptr, kStoreUser, VXSettingsStore::kPatternEscape));
    EXPECT_EQ(found, c.expected) << plat::ToUtf8(c.name) << " in one scope";
  }
  // Another escape character, and one at the very end, which matches itself.
  std::vector<CString> found;
  // With ! as the escape character the first percent is literal and the last one is still a
  // wildcard, which leaves only workspace.a%.x.
  ASSERT_TRUE(store.GetKeysU(found, u"workspace.a!%.%", u'!'));
  EXPECT_EQ(found, std::vector<CString>{u"workspace.a%.x"});
  ASSERT_TRUE(store.SetInt32U(u"tail\\", 1));
  ASSERT_TRUE(store.GetKeysU(found, u"tail\\", VXSettingsStore::kPatternEscape));
  EXPECT_EQ(found, std::vector<CString>{u"tail\\"});

  // Deleting "a%" takes neither "ab" nor another user's "a%".
  ASSERT_TRUE(store.DeleteU(u"workspace." + VXSettingsStore::EscapePattern(u"a%") + u".%",
                            VXSettingsStore::kPatternEscape));
  EXPECT_FALSE(store.HasU(u"workspace.a%.x"));
  EXPECT_TRUE(store.HasU(u"workspace.ab.x"));
  // This name also contains a percent, but after a backslash, so the escaped pattern must leave it
  // alone.
  EXPECT_TRUE(store.HasU(u"workspace.a\\%.x"));
  EXPECT_TRUE(store.Has(u"workspace.a%.x", nullptr, u"bob"));
  store.Close();
}

TEST_F(SettingsStoreTest, CopyTakesTheUsersValuesOfTheKeyOnEveryMachine) {
  VXSettingsStore store;
  OpenStore(store);
  ASSERT_TRUE(store.SetStringU(u"workspace.a.title", u"plain"));
  ASSERT_TRUE(store.SetStringUM(u"workspace.a.title", u"here"));
  ASSERT_TRUE(store.SetString(u"workspace.a.title", u"bob's", nullptr, u"bob"));
  // One call carries over two rows, the user's value without a machine and the one for this
  // machine, and each keeps its own scope under the new key.
  EXPECT_TRUE(store.Copy(u"workspace.a.title", u"workspace.b.title"));
  EXPECT_EQ(store.GetStringU(u"workspace.b.title", u""), CString(u"plain"));
  EXPECT_EQ(store.GetStringUM(u"workspace.b.title", u""), CString(u"here"));
  EXPECT_FALSE(store.Has(u"workspace.b.title", nullptr, u"bob"));
  // With nothing to copy the answer is false, so a caller can tell a missing key from a finished
  // copy.
  EXPECT_FALSE(store.Copy(u"workspace.none", u"workspace.b.none"));
  store.Close();
}

TEST_F(SettingsStoreTest, DeleteUserWithoutQualifiersRemovesAllOfTheStoresUser) {
  VXSettingsStore store;
  OpenStore(store);
  ASSERT_TRUE(store.SetInt32U(u"k", 1));
  ASSERT_TRUE(store.SetInt32UM(u"k", 2));
  ASSERT_TRUE(store.SetInt32(u"k", 3, u"app.one", kStoreUser));
  ASSERT_TRUE(store.SetInt32(u"k", 4, nullptr, u"bob"));
  ASSERT_TRUE(store.SetInt32(u"k", 5));
  // Without qualifiers this does not mean the scope without machine and user: it takes the store's
  // own user on no machine, on this one and on app.one, and leaves bob's 4 and the unowned 5.
  ASSERT_TRUE(store.DeleteUser(nullptr, nullptr));
  EXPECT_FALSE(store.HasU(u"k"));
  EXPECT_FALSE(store.HasUM(u"k"));
  EXPECT_FALSE(store.Has(u"k", u"app.one", kStoreUser));
  EXPECT_EQ(store.GetInt32(u"k", 0, nullptr, u"bob"), 4);
  EXPECT_EQ(store.GetInt32(u"k", 0), 5);

  // With qualifiers: that one scope.
  ASSERT_TRUE(store.SetInt32(u"k", 6, u"app.one", u"bob"));
  ASSERT_TRUE(store.DeleteUser(u"app.one", u"bob"));
  EXPECT_FALSE(store.Has(u"k", u"app.one", u"bob"));
  EXPECT_TRUE(store.Has(u"k", nullptr, u"bob"));

  // A store without a user name has no user's values to remove.
  store.SetUserName(nullptr);
  // Must fail without deleting: the value stored for no user has an empty user too, and the next
  // check shows that it is still there.
  EXPECT_FALSE(store.DeleteUser(nullptr, nullptr));
  EXPECT_EQ(store.GetInt32(u"k", 0), 5);
  store.Close();
}

TEST_F(SettingsStoreTest, TotalUserStorageCountsKeysAndValuesOfEveryMachine) {
  VXSettingsStore store;
  OpenStore(store);
  ASSERT_TRUE(store.SetString(u"k1", u"hello", u"app.one", u"bob"));  // 2 + 5 bytes
  ASSERT_TRUE(store.SetBlob(u"k2", SettingsBlobOf(1, 10), u"app.two", u"bob"));  // 2 + 10
  ASSERT_TRUE(store.SetString(u"k3", u"\x00e9", nullptr, u"bob"));  // 2 + 2 (UTF-8)
  ASSERT_TRUE(store.SetString(u"k1", u"not bob's", u"app.one", u"cy"));
  __int64 bytes = -1;
  ASSERT_TRUE(store.GetTotalUserStorage(u"bob", bytes));
  // 7 for k1, 12 for k2 and 4 for k3 make 23. The value that cy has under k1 is not counted, and a
  // user without values gives 0 and still success.
  EXPECT_EQ(bytes, 23);
  ASSERT_TRUE(store.GetTotalUserStorage(u"nobody", bytes));
  EXPECT_EQ(bytes, 0);

  COleDateTime stamp;
  const COleDateTime before = COleDateTime::GetCurrentTime();
  ASSERT_TRUE(store.SetString(u"k4", u"x", u"app.one", u"bob"));
  const COleDateTime after = COleDateTime::GetCurrentTime();
  ASSERT_TRUE(store.GetTimestamp(u"k4", stamp, u"app.one", u"bob"));
  // Dates count in days, so 1.0 / 86400 is one second. That much slack on either side allows for a
  // time stamp kept in whole seconds.
  EXPECT_GE(stamp.m_dt, before.m_dt - 1.0 / 86400);
  EXPECT_LE(stamp.m_dt, after.m_dt + 1.0 / 86400);
  // The stamp belongs to one scope; bob has k4 on app.one only.
  EXPECT_FALSE(store.GetTimestamp(u"k4", stamp, u"app.two", u"bob"));
  store.Close();
}

TEST_F(SettingsStoreTest, AValueReadAsAnotherKindIsMissing) {
  VXSettingsStore store;
  OpenStore(store);
  ASSERT_TRUE(store.SetInt32(u"int", 5));
  ASSERT_TRUE(store.SetString(u"text", u"5"));
  ASSERT_TRUE(store.SetBool(u"bool", true));
  ASSERT_TRUE(store.SetBlob(u"blob", SettingsBlobOf(1)));
  ASSERT_TRUE(store.SetDouble(u"double", 5.0));

  // The fallback is false because a 5 taken for a boolean would read as true; the other fallbacks
  // here are likewise chosen to differ from any converted value.
  EXPECT_EQ(store.GetBool(u"int", false), false);
  EXPECT_EQ(store.GetString(u"int", u"d"), CString(u"d"));
  EXPECT_EQ(store.GetDouble(u"int", -1), -1);
  EXPECT_EQ(store.GetColor(u"int", static_cast<COLORREF>(9)), static_cast<COLORREF>(9));
  EXPECT_NE(store.GetDateTime(u"int").GetStatus(), COleDateTime::valid);
  VXBlob blob;
  EXPECT_FALSE(store.GetBlob(u"int", blob));
  std::vector<CString> texts;
  EXPECT_FALSE(store.GetStringVector(u"blob", texts));
  std::vector<unsigned int> ids;
  // String lists and id lists are bytes of some format, but a plain blob must not be taken for
  // either.
  EXPECT_FALSE(store.GetOidVector(u"blob", ids));
  VXPropertyContainer container = SettingsContainerOf(3);
  EXPECT_FALSE(store.Get(u"blob", container, &SettingsSchema()));
  // 1000 + 3 from the prefill above: a failed Get does not clear or half fill its target.
  EXPECT_EQ(container.GetProperty(1)->GetInt(), 1003) << "the container is left as it was";
  EXPECT_EQ(store.GetInt32(u"text", -1), -1);
  EXPECT_EQ(store.GetInt32(u"bool", -1), -1);
  // 5.0 is a whole number and would fit, yet the stored kind decides and not the value.
  EXPECT_EQ(store.GetInt32(u"double", -1), -1);
  CRKMemFile file(false, 4096, 4096);
  EXPECT_FALSE(store.GetFile(u"text", &file));
  EXPECT_TRUE(store.Has(u"text")) << "the value is still there";

  // The integer kinds read one another where the value fits.
  ASSERT_TRUE(store.SetInt64(u"big", kSettingsBig));
  ASSERT_TRUE(store.SetInt32(u"negative", -1));
  ASSERT_TRUE(store.Set(u"unsigned", 4000000000u));
  // 2 to the power of 40 does not fit into 32 bits, so the fallback is returned and not a
  // truncated number.
  EXPECT_EQ(store.GetInt32(u"big", 7), 7);
  EXPECT_EQ(store.GetInt64(u"big", 7), kSettingsBig);
  unsigned int u = 0;
  // -1 has no unsigned form. The call returns false and puts the fallback 7 into u, so u is
  // defined after a failure as well.
  EXPECT_FALSE(store.Get(u"negative", u, 7u));
  EXPECT_EQ(u, 7u);
  EXPECT_TRUE(store.Get(u"unsigned", u, 7u));
  EXPECT_EQ(u, 4000000000u);
  // 4000000000 is above 2147483647, the largest signed 32-bit number, though it fits the unsigned
  // read just before.
  EXPECT_EQ(store.GetInt32(u"unsigned", 7), 7);
  EXPECT_EQ(store.GetInt64(u"int", 7), 5);
  EXPECT_TRUE(store.Get(u"int", u, 7u));
  EXPECT_EQ(u, 5u);
  store.Close();
}

TEST_F(SettingsStoreTest, DatesThatAreNotValidAndIndexedKeysReadBack) {
  VXSettingsStore store;
  OpenStore(store);
  COleDateTime null;
  null.SetStatus(COleDateTime::null);
  ASSERT_TRUE(store.SetDateTimeU(u"null", null));
  // A null date is a stored value and comes back as null, while a key that does not exist gives
  // invalid. Callers can tell the two apart by the status.
  EXPECT_EQ(store.GetDateTimeU(u"null").GetStatus(), COleDateTime::null);
  EXPECT_TRUE(store.HasU(u"null"));
  EXPECT_EQ(store.GetDateTimeU(u"missing").GetStatus(), COleDateTime::invalid);

  // The index is folded into the key as "key.index".
  ASSERT_TRUE(store.SetInt32UM(u"list.width", 3, 250));
  ASSERT_TRUE(store.SetStringUM(u"list.name", 3, u"third"));
  EXPECT_EQ(store.GetInt32UM(u"list.width.3", 0), 250);
  // With three arguments the middle one is the index and the last the fallback; with two, as in
  // the line before, the number is the fallback. Both reach the row list.width.3.
  EXPECT_EQ(store.GetInt32UM(u"list.width", 3, 0), 250);
  EXPECT_EQ(store.GetInt32UM(u"list.width", 4, -1), -1);
  EXPECT_EQ(store.GetStringUM(u"list.name", 3, u""), CString(u"third"));
  EXPECT_EQ(store.GetStringUM(u"list.name.3", u""), CString(u"third"));
  store.Close();
}

TEST_F(SettingsStoreTest, WritesJoinTheThreadsOpenTransaction) {
  VXSettingsStore store;
  OpenStore(store);
  {
    CSQLiteTransaction transaction(store.GetConnection(), false, u"test", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans(false, false));
    ASSERT_TRUE(store.SetInt32U(u"dropped", 1));
    // Inside the transaction the store reads its own uncommitted value, because it writes through
    // the same connection.
    EXPECT_EQ(store.GetInt32U(u"dropped", 0), 1);
    ASSERT_TRUE(transaction.Rollback());
  }
  // Although SetInt32U returned true, the rollback took the value back: a successful write is
  // lasting only once the surrounding transaction is.
  EXPECT_FALSE(store.HasU(u"dropped"));
  {
    CSQLiteTransaction transaction(store.GetConnection(), false, u"test", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans(false, false));
    ASSERT_TRUE(store.SetInt32U(u"kept", 1));
    // The second connection still counts 0 while the transaction is open, and 1 after the commit
    // below.
    EXPECT_EQ(CountFromOtherConnection(u"SELECT count(*) FROM settings WHERE \"key\" = 'kept'"), 0);
    ASSERT_TRUE(transaction.Commit());
  }
  EXPECT_EQ(CountFromOtherConnection(u"SELECT count(*) FROM settings WHERE \"key\" = 'kept'"), 1);
  store.Close();
}

// Also run under ThreadSanitizer (the suite's name ends in Threads).
using SettingsStoreThreads = SettingsStoreTest;

TEST_F(SettingsStoreThreads, TwoStoresOnOneFileLoseNothingToEightWritingThreads) {
  VXSettingsStore settings;
  VXSettingsStore scripts;
  OpenStore(settings, u"settings");
  OpenStore(scripts, u"scripts");
  constexpr int kThreads = 8;
  constexpr int kValues = 40;
  std::vector<std::thread> threads;
  // Each thread increments only its own element, so no lock is needed, and the main thread reads
  // the counts after joining.
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, since the loop changes it while earlier threads are still running;
    // the stores are shared by reference on purpose.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kValues; ++i) {
        CString key;
        key.Format(u"thread.%d.value.%d", t, i);
        // t * 1000 + i is unique because i stays below 40: thread 3 writes 3007 for its value 7. A
        // value that landed under another thread's key is therefore recognised.
        if (!settings.SetInt32U(key, t * 1000 + i)) ++failures[t];
        if (!scripts.SetString(key, SettingsTextOf(t * 1000 + i))) ++failures[t];
      }
    });
  }
  // Everything after this relies on the threads having ended: reading the failure counts, closing
  // the stores and destroying the vectors.
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << t;
  settings.Close();
  scripts.Close();
  // The write-ahead log goes when the last connection closes, so a file left here would mean that
  // a connection is still open.
  EXPECT_FALSE(folder_.Exists("settings.db-wal"));

  VXSettingsStore settingsAgain;
  VXSettingsStore scriptsAgain;
  OpenStore(settingsAgain, u"settings");
  OpenStore(scriptsAgain, u"scripts");
  std::vector<CString> keys;
  ASSERT_TRUE(scriptsAgain.GetKeys(keys));
  // 8 threads with 40 keys each, so 320. The scripts were written without a user, which is the
  // scope that GetKeys lists by default.
  EXPECT_EQ(keys.size(), static_cast<size_t>(kThreads * kValues));
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValues; ++i) {
      CString key;
      key.Format(u"thread.%d.value.%d", t, i);
      EXPECT_EQ(settingsAgain.GetInt32U(key, -1), t * 1000 + i);
      EXPECT_EQ(scriptsAgain.GetString(key, u""), SettingsTextOf(t * 1000 + i));
    }
  }
  settingsAgain.Close();
  scriptsAgain.Close();
}

TEST_F(SettingsStoreTest, ACopyOfTheFileMadeRightAfterCloseHoldsEveryValue) {
  VXSettingsStore store;
  OpenStore(store);
  for (int i = 0; i < 200; ++i) {
    CString key;
    key.Format(u"value.%d", i);
    ASSERT_TRUE(store.SetStringU(key, SettingsTextOf(i)));
  }
  store.Close();
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(folder_.Exists("settings.db-wal"));
  // Only the main file is copied. Values still sitting in a write-ahead log would be missing from
  // the copy, which is why its absence is checked first.
  std::filesystem::copy_file(folder_.Posix("settings.db"), folder_.Posix("copy.db"));

  VXSettingsStore copy;
  // Neither the file nor the table may be created here, so the values can only come from the copy.
  ASSERT_TRUE(copy.Open(folder_.Win(u"copy.db").c_str(), false, u"settings", false));
  copy.SetUserName(kStoreUser);
  for (int i = 0; i < 200; ++i) {
    CString key;
    key.Format(u"value.%d", i);
    EXPECT_EQ(copy.GetStringU(key, u""), SettingsTextOf(i)) << i;
  }
  copy.Close();
}

TEST_F(SettingsStoreTest, OpeningRefusesWhatIsMissingUnlessAskedToMakeIt) {
  VXSettingsStore store;
  // The second argument allows creating the file and the last one creating the table. Permission
  // for the table alone does not bring a missing file into being.
  EXPECT_FALSE(store.Open(Path().c_str(), false, u"settings", true));
  EXPECT_FALSE(folder_.Exists("settings.db"));
  EXPECT_FALSE(store.SetInt32(u"k", 1)) << "a closed store stores nothing";
  {
    // Made when missing, as on a first start: that is no error worth a line of the log.
    CTZLLogfile log;
    ASSERT_TRUE(log.Open(folder_.Win(u"store.log"), 9));
    store.SetLogFile(&log);
    ASSERT_TRUE(store.Open(Path().c_str(), true, u"settings", true));
    store.Close();
    // The log object ends with this block while the store lives on, so the store has to let go of
    // it first.
    store.SetLogFile(nullptr);
    log.Close();
    // The file is read after the log was closed, so that all its lines have been written.
    EXPECT_EQ(testsupport::LogFileAsUtf8(folder_.Posix("store.log")).find(" E>"), std::string::npos);
  }
  // The file holds enciphered secrets: its user's alone.
  EXPECT_EQ(std::filesystem::status(folder_.Posix("settings.db")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The file exists now, but the table does not and may not be created; the failed attempt must
  // leave the store closed.
  EXPECT_FALSE(store.Open(Path().c_str(), false, u"other", false));
  EXPECT_FALSE(store.IsOpen());
  ASSERT_TRUE(store.Open(Path().c_str(), false, u"other", true));
  EXPECT_TRUE(store.GetConnection()->TableExists(u"other"));
  store.Close();
}

// SQLite would take an empty name for a temporary database, and a caller's
// missing setting for a file in whatever folder is current.
TEST_F(SettingsStoreTest, OpeningAnEmptyNameFailsAndMakesNoFile) {
  const std::filesystem::path before = std::filesystem::current_path();
  // The current folder belongs to the whole process. It is moved to the empty test folder so that
  // a file created by mistake would turn up there.
  std::filesystem::current_path(folder_.Posix());
  VXSettingsStore store;
  EXPECT_FALSE(store.Open(u"", true, u"settings", true));
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(store.SetInt32(u"k", 1));
  // Put back before the last check. The checks in between are EXPECT and not ASSERT, so a failure
  // among them does not skip this line and strand later tests in a folder that is going away.
  std::filesystem::current_path(before);
  EXPECT_TRUE(folder_.Entries().empty());
}

TEST_F(SettingsStoreTest, IntegrityTestReportsADamagedPage) {
  VXSettingsStore store;
  OpenStore(store);
  for (int i = 0; i < 400; ++i) {
    CString key;
    key.Format(u"value.%d", i);
    // 400 values of more than 200 characters each spread the table over enough pages for the
    // middle one to lie well away from the file header.
    ASSERT_TRUE(store.SetString(key, CString(u'x', 200) + SettingsTextOf(i)));
  }
  std::vector<CString> messages{u"stale"};
  EXPECT_TRUE(store.TestIntegrity(true, messages));
  EXPECT_TRUE(messages.empty());
  store.Close();

  // Garbage over a page in the middle of the file.
  const std::string posix = folder_.Posix("settings.db");
  const auto size = std::filesystem::file_size(posix);
  std::string header(100, '\0');
  {
    std::ifstream in(posix, std::ios::binary);
    in.read(header.data(), 100);
  }
  // SQLite keeps the page size in bytes 16 and 17 of its header, high byte first: 0x10 0x00 is
  // 4096. The casts keep bytes above 0x7F from being sign-extended.
  const unsigned pageSize = (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
  ASSERT_GE(size / pageSize, 10u);
  {
    // Opened for both reading and writing, since opening for output alone would cut the file to
    // nothing.
    std::fstream out(posix, std::ios::binary | std::ios::in | std::ios::out);
    // The inner division picks a whole page number, so the garbage starts on a page boundary: with
    // 20 pages of 4096 bytes it covers the page at 40960.
    out.seekp(static_cast<std::streamoff>(pageSize * (size / pageSize / 2)));
    const std::string garbage(pageSize, '\x5a');
    out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }

  VXSettingsStore damaged;
  // Opening still succeeds although a page is destroyed, so a store that opens is no proof of a
  // sound file; the integrity test has to find it.
  ASSERT_TRUE(damaged.Open(Path().c_str(), false, u"settings", false));
  EXPECT_FALSE(damaged.TestIntegrity(true, messages));
  EXPECT_FALSE(messages.empty());
  for (const CString& line : messages) EXPECT_FALSE(line.IsEmpty());
  damaged.Close();
  EXPECT_FALSE(damaged.TestIntegrity(true, messages)) << "a closed store cannot be checked";
  // The messages about the damage were replaced by a single one, so a closed store explains its
  // failure too.
  EXPECT_EQ(messages.size(), 1u);
}

TEST_F(SettingsStoreTest, TheProgramsStoresAreOneEachAndShareTheConnection) {
  VXSettingsStore* main = VXSettingsStore::Instance();
  VXSettingsStore* perDatabase = VXSettingsStore::DBIDInstance();
  ASSERT_NE(main, nullptr);
  // Repeated calls return the same two objects, so whatever a test sets on them outlasts the test.
  EXPECT_EQ(main, VXSettingsStore::Instance());
  EXPECT_EQ(perDatabase, VXSettingsStore::DBIDInstance());
  EXPECT_NE(main, perDatabase);
  EXPECT_FALSE(main->IsPerDatabase());
  EXPECT_TRUE(perDatabase->IsPerDatabase());

  ASSERT_TRUE(main->Open(Path().c_str(), true, u"settings", true));
  ASSERT_TRUE(perDatabase->Attach(main->GetConnection(), u"settings"));
  EXPECT_EQ(perDatabase->GetConnection(), main->GetConnection());
  main->SetUserName(kStoreUser);
  perDatabase->SetUserName(kStoreUser);
  perDatabase->SetDBID(u"db-a");
  EXPECT_TRUE(main->SetBoolU(u"app.flag", true));
  // The same key and user with the opposite value: the two stores share a connection and a table,
  // and only the database id separates the rows.
  EXPECT_TRUE(perDatabase->SetBoolU(u"app.flag", false));
  EXPECT_TRUE(main->GetBoolU(u"app.flag", false));
  EXPECT_FALSE(perDatabase->GetBoolU(u"app.flag", true));
  // The instances live as long as the process, so database id, connection and user names are reset
  // for whatever runs next. The attached store closes before the one that owns the connection.
  perDatabase->SetDBID(nullptr);
  perDatabase->Close();
  main->Close();
  main->SetUserName(nullptr);
  perDatabase->SetUserName(nullptr);
  // Only the per-database store wrote with this id; the main store's row for the same key is not
  // counted.
  EXPECT_EQ(CountFromOtherConnection(u"SELECT count(*) FROM settings WHERE dbid = 'db-a'"), 1);
}

TEST(SettingsStoreNamesTest, MachineAndUserNamesComeFromTheSystem) {
  char16_t name[256];
  DWORD size = 256;
  ASSERT_TRUE(GetComputerNameW(name, &size));
  EXPECT_EQ(VXSettingsStore::GetMachineName(), CString(name));
  EXPECT_FALSE(VXSettingsStore::GetMachineName().IsEmpty());
  // The first call replaced size with the length of the computer name, so the buffer's capacity
  // has to be set again.
  size = 256;
  // The user name is compared only if the system can supply one; otherwise this part is skipped
  // without a failure.
  if (GetUserNameW(name, &size)) {
    EXPECT_EQ(VXSettingsStore::GetWindowsUserName(), CString(name));
  }
}

}  // namespace
