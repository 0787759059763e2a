#pragma once
// A catalogue for the tests of the attribute objects: five files written
// straight into the catalogue tables, lent to an application whose log is
// open at level 10, with two attribute sets made through the attribute store:
//   "People" (global): Name (string), Born (date), Note (string, default "n/a");
//   "Archive" (file): Title, Link, Checked, Shot, At, Stamp, Count, Ratio,
//     Price (currency "EUR"), Person and Witness (references to People.Name),
//   in that sort order.
// Rows are read back by a second connection (the sqlite3 tool).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvida.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/atlclasses/FileScript.h"
#include "src/app/atlclasses/RKAttributeSets.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/atlclasses/FileScriptCatalogue.h"
#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"
#include "win32/TextConv.h"

namespace attributetest {

using V = VXSimpleDB;
using filescripttest::Take;

// The code in the error information the last member left ("[45601] '...'"),
// 0 when there is none or it names no code.
inline DWORD LastCode() {
  const filescripttest::ThreadError error = filescripttest::TakeThreadError();
  if (!error.present || error.description.size() < 2 || error.description[0] != u'[') return 0;
  return static_cast<DWORD>(std::stoul(plat::ToUtf8(error.description.substr(1))));
}

// The object a call handed out in a variant, asked for the interface; null for any other value.
template <class I>
_com_ptr_t<I> As(const VARIANT& value) {
  _com_ptr_t<I> object;
  if (value.vt == VT_DISPATCH && value.pdispVal) value.pdispVal->QueryInterface(I::kIID, reinterpret_cast<void**>(&object));
  return object;
}

inline std::string Utf8(BSTR text) { return plat::ToUtf8(Take(text)); }

class Catalogue : public ::testing::Test {
 protected:
  static constexpr UINT kFiles = 5;

  void SetUp() override {
    ASSERT_TRUE(m_app.GetLog()->Open(folder_.Win(u"orvida.log"), 10));
    m_engine = apptest::OpenFixtureCatalogue(&log_, &files_, folder_, u"attributes", kFiles);
    ASSERT_TRUE(m_engine);
    m_app.LendEngineForTesting(m_engine.get());
    ASSERT_TRUE(DB().DomainCreate(u"People", 0, u"Everyone", 0));
    ASSERT_TRUE(DB().DomainCreate(u"Archive", 10, u"", 0));
    m_people = DB().GetDomainOid(u"People");
    m_archive = DB().GetDomainOid(u"Archive");
    m_name = Attribute(m_people, u"Name", V::DataTypeString);
    Attribute(m_people, u"Born", V::DataTypeDate);
    Attribute(m_people, u"Note", V::DataTypeString, [](V::SAttribute& a) {
      a.flags = V::AttributeHasDefault;
      a.default_val = u"n/a";
    });
    const struct {
      const char16_t* name;
      V::EDataType type;
    } archive[] = {{u"Title", V::DataTypeString},      {u"Link", V::DataTypeHyperlink}, {u"Checked", V::DataTypeBool},
                   {u"Shot", V::DataTypeDate},         {u"At", V::DataTypeTime},        {u"Stamp", V::DataTypeDateTime},
                   {u"Count", V::DataTypeInt},         {u"Ratio", V::DataTypeReal},     {u"Price", V::DataTypeCurrency},
                   {u"Person", V::DataTypeReference}, {u"Witness", V::DataTypeReference}};
    for (const auto& a : archive)
      Attribute(m_archive, a.name, a.type, [&](V::SAttribute& d) {
        if (a.type == V::DataTypeCurrency) d.currency_unit = u"EUR";
        if (a.type == V::DataTypeReference) {
          d.ref_domain_oid = m_people;
          d.ref_attribute_oid = m_name;
        }
      });
  }
  void TearDown() override {
    m_app.LendEngineForTesting(nullptr);
    if (m_engine) m_engine->Close(nullptr, 0);
  }

  V& DB() { return m_engine->SimpleDB(); }
  CRKEngine5& Engine() { return *m_engine; }

  UINT Attribute(UINT set, const char16_t* name, V::EDataType type,
                 const std::function<void(V::SAttribute&)>& change = {}) {
    V::SAttribute a;
    a.domain_oid = set;
    a.name = name;
    a.dtype = type;
    if (change) change(a);
    EXPECT_TRUE(DB().AttributeCreate(a)) << plat::ToUtf8(name);
    return a.oid;
  }
  UINT AttributeId(UINT set, const char16_t* name) {
    V::DomainIterator found;
    return DB().GetDomain(set, found) ? found->second.GetAttributeOid(name) : 0;
  }

  // The database closed and opened again, read-only or not.
  DWORD Reopen(bool readOnly) {
    m_engine->Close(nullptr, 0);
    return m_engine->Open(CString(folder_.Win(u"attributes.rkd5").c_str()), nullptr, 0, readOnly, true, false);
  }
  // The rows of a query as the sqlite3 tool gives them ("a|b" lines).
  std::string Rows(const std::string& sql) const {
    return testsupport::ToolOutput({"sqlite3", folder_.Posix("attributes.rkd5"), sql});
  }
  // The stored values of one owner's instance as "attribute=text" lines, in sort order.
  std::string Stored(UINT owner, ULONGLONG instance) const {
    return Rows("SELECT a.name, d.val FROM vxsdb_data d JOIN vxsdb_attribute a ON a.oid = d.attribute_oid WHERE "
                "d.obj_oid = " + std::to_string(owner) + " AND d.inst_oid = " + std::to_string(instance) +
                " ORDER BY a.sort_order");
  }

  // Objects as scripts receive them, one reference held.
  static _com_ptr_t<IFile> File(UINT id) {
    _com_ptr_t<IFile> file;
    file.Attach(RKNewScriptObject<CFileScript>(id));
    return file;
  }
  static _com_ptr_t<IRKAttributeSets> Sets() {
    _com_ptr_t<IRKAttributeSets> sets;
    sets.Attach(RKNewScriptObject<CRKAttributeSets>());
    return sets;
  }
  // A new item of the file set for the file.
  static _com_ptr_t<IRKAttributeItem> NewFileItem(UINT file) {
    _com_ptr_t<IRKAttributeItem> item;
    EXPECT_EQ(File(file)->AttributeCreateItem(apptest::Bstr(u"Archive"), &item), S_OK);
    return item;
  }
  static _com_ptr_t<IRKAttributeValue> ValueOf(IRKAttributeItem* item, const char16_t* name) {
    _com_ptr_t<IRKAttributeValue> value;
    EXPECT_EQ(item->GetValue(apptest::Bstr(name), &value), S_OK) << plat::ToUtf8(name);
    return value;
  }
  static VARIANT Read(IRKAttributeValue* value) {
    VARIANT read;
    EXPECT_EQ(value->get_Value(&read), S_OK);
    return read;
  }
  static _com_ptr_t<IDatabase> Database() {
    _com_ptr_t<IDatabase> database;
    database.Attach(RKNewScriptObject<CDatabase>());
    return database;
  }
  // A global item of People written with the name.
  static _com_ptr_t<IRKAttributeItem> Person(const char16_t* name) {
    _com_ptr_t<IRKAttributeItem> item;
    EXPECT_EQ(Database()->AttributeCreateItem(apptest::Bstr(u"People"), &item), S_OK);
    if (!item) return item;
    EXPECT_EQ(ValueOf(item, u"Name")->put_Value(VARIANT(name)), S_OK);
    VARIANT_BOOL written = VARIANT_FALSE;
    EXPECT_EQ(item->WriteBack(&written), S_OK);
    EXPECT_EQ(written, VARIANT_TRUE);
    return item;
  }
  static ULONGLONG InstanceOf(IRKAttributeItem* item) {
    ULONGLONG instance = 0;
    EXPECT_EQ(item->get_Instance(&instance), S_OK);
    return instance;
  }

  testsupport::TestFolder folder_;
  CRegisteredLibraryForTesting m_library{folder_.Posix("classes.reg")};
  CTZLLogfile log_;
  VXFileSystem files_;
  COrvidaApp m_app;
  std::unique_ptr<CRKEngine5> m_engine;
  UINT m_people = 0, m_archive = 0, m_name = 0;
};

}  // namespace attributetest
