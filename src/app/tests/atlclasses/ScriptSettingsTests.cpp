// The script settings object over a settings database of the test's own:
// defaults, plain and enciphered values as the file holds them (read with
// the sqlite3 program), deletion, a second object's view, the names' array,
// and what stays once the objects are gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src/app/tests/atlclasses/RegisteredLibrary.h"
#include "src/app/atlclasses/ScriptSettings.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

std::string ScriptSettingsTake(BSTR text) {
  std::string copy = plat::ToUtf8(std::u16string(text ? text : u"", SysStringLen(text)));
  SysFreeString(text);
  return copy;
}

// The sqlite3 program's answer to one query (hex() keeps blobs readable).
std::string ScriptSettingsQuery(const std::string& file, const std::string& sql) {
  std::string command = "sqlite3 '" + file + "' \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

std::string ScriptSettingsHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

class ScriptSettingsObject : public ::testing::Test {
 protected:
  _com_ptr_t<IScriptSettings> Make() {
    _com_ptr_t<IScriptSettings> settings;
    settings.Attach(RKNewScriptObject<CScriptSettings>(CString(m_folder.Win(u"orvida5.vxs").c_str())));
    return settings;
  }
  std::string Get(IScriptSettings* settings, const char16_t* name, VARIANT fallback, VARIANT_BOOL decrypt) {
    BSTR text = nullptr;
    BSTR key = SysAllocString(name);
    EXPECT_EQ(settings->Get(key, fallback, decrypt, &text), S_OK);
    SysFreeString(key);
    return ScriptSettingsTake(text);
  }
  void Set(IScriptSettings* settings, const char16_t* name, const char16_t* value, VARIANT_BOOL encrypt) {
    BSTR key = SysAllocString(name), text = SysAllocString(value);
    EXPECT_EQ(settings->Set(key, text, encrypt), S_OK);
    SysFreeString(key);
    SysFreeString(text);
  }
  std::string Row(const char* name) {
    return ScriptSettingsQuery(m_folder.Posix("orvida5.vxs"),
                               std::string("select hex(value) from scripts where key = '") + name + "';");
  }

  testsupport::TestFolder m_folder;
  CRegisteredLibraryForTesting m_library{m_folder.Posix("classes.reg")};
};

TEST_F(ScriptSettingsObject, ValuesAreKeptPlainOrEncipheredAsAskedAndReadBack) {
  _com_ptr_t<IScriptSettings> settings = Make();
  VARIANT missing;
  missing.vt = VT_ERROR;
  // Never set: the default, a number as its text, or nothing.
  EXPECT_EQ(Get(settings, u"account", VARIANT(LONG(5)), 0), "5");
  EXPECT_EQ(Get(settings, u"account", missing, 0), "");
  EXPECT_EQ(Get(settings, u"account", VARIANT(u"none"), VARIANT_TRUE), "none");

  // Only -1 enciphers: 1 keeps the value readable in the file.
  Set(settings, u"plain", u"Holiday 2026", 1);
  Set(settings, u"secret", u"Holiday 2026", VARIANT_TRUE);
  const std::string utf8 = ScriptSettingsHex("Holiday 2026");
  const std::string utf16 = ScriptSettingsHex(std::string("H\0o\0l\0i\0d\0a\0y\0", 14));
  EXPECT_NE(Row("plain").find(utf8), std::string::npos) << Row("plain");
  const std::string secret = Row("secret");
  ASSERT_FALSE(secret.empty());
  EXPECT_EQ(secret.find(utf8), std::string::npos) << secret;
  EXPECT_EQ(secret.find(utf16), std::string::npos) << secret;
  EXPECT_EQ(Get(settings, u"secret", missing, VARIANT_TRUE), "Holiday 2026");
  EXPECT_EQ(Get(settings, u"plain", missing, 0), "Holiday 2026");

  // The file keeps the user's secrets from other users.
  struct stat info{};
  ASSERT_EQ(::stat(m_folder.Posix("orvida5.vxs").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 077, 0u) << std::oct << info.st_mode;

  // A default that has no text is the member's failure.
  VARIANT object{static_cast<IDispatch*>(settings.GetInterfacePtr())};
  BSTR key = SysAllocString(u"account");
  BSTR text = nullptr;
  EXPECT_EQ(settings->Get(key, object, 0, &text), E_FAIL);
  SysFreeString(key);
  EXPECT_EQ(settings->Get(nullptr, missing, 0, nullptr), E_INVALIDARG);
  SetErrorInfo(0, nullptr);  // the refusal's error information is the thread's: no later test inherits it
}

TEST_F(ScriptSettingsObject, ASecondObjectSeesTheNamesAndTheyOutliveTheObjects) {
  {
    _com_ptr_t<IScriptSettings> first = Make();
    VARIANT names;
    ASSERT_EQ(first->Names(&names), S_OK);
    EXPECT_EQ(names.vt, VT_ARRAY | VT_VARIANT);
    LONG upper = 0;
    ASSERT_EQ(SafeArrayGetUBound(names.parray, 1, &upper), S_OK);
    EXPECT_EQ(upper, -1) << "no element";
    Set(first, u"b.last", u"2", 0);
    Set(first, u"a.first", u"1", 0);
    BSTR gone = SysAllocString(u"never.set");
    EXPECT_EQ(first->Delete(gone), S_OK);
    SysFreeString(gone);
  }
  _com_ptr_t<IScriptSettings> second = Make();
  VARIANT_BOOL exists = VARIANT_FALSE;
  BSTR name = SysAllocString(u"b.last");
  ASSERT_EQ(second->Exists(name, &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_TRUE);
  // Through the object library, as a script lists them.
  DISPID id = DISPID_UNKNOWN;
  std::u16string member = u"Names";
  LPOLESTR names[] = {member.data()};
  ASSERT_EQ(second->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  DISPPARAMS none;
  VARIANT result;
  ASSERT_EQ(second->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
  std::vector<std::string> listed;
  LONG upper = -1;
  ASSERT_EQ(SafeArrayGetUBound(result.parray, 1, &upper), S_OK);
  for (LONG i = 0; i <= upper; ++i) {
    VARIANT element;
    ASSERT_EQ(SafeArrayGetElement(result.parray, &i, &element), S_OK);
    listed.push_back(plat::ToUtf8(element.ToString().GetString()));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"a.first", "b.last"}));
  EXPECT_EQ(second->Delete(name), S_OK);
  ASSERT_EQ(second->Exists(name, &exists), S_OK);
  EXPECT_EQ(exists, VARIANT_FALSE);
  SysFreeString(name);
}

}  // namespace
