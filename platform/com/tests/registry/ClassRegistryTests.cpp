/*
 * Drives the file-backed class registry through registration scripts, direct edits, type library
 * registration and class creation. The fixture's tests point the registry at a file in a temporary
 * folder, change it through one call and then load it into a ClassRegistry object to see what
 * reached the disk. The last test works in a child process instead, because it changes the
 * environment and registers a class object, and it hands its results back as one line of text.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TestLibrary.h"
#include "com/ClassRegistry.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/TestFolder.h"

namespace {

// Reads in binary, so that two reads can be compared byte for byte. A file that can't be opened
// gives an empty string, not an error.
std::string RegistryTestRead(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Each test has a registry file of its own.
class ClassRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { plat::com::SetClassRegistryPathForTesting(m_folder.Posix("data/orvida/classes.reg")); }
  void TearDown() override { plat::com::SetClassRegistryPathForTesting(""); }
  // Has to name the same path as SetUp, or the tests would read and damage a file the registry
  // doesn't use.
  std::string File() const { return m_folder.Posix("data/orvida/classes.reg"); }
  testsupport::TestFolder m_folder;
};

// The class's registration script, the tests' resource "REGISTRY" 311 (TestClass.rgs).
constexpr UINT kRegistryTestScript = 311;

// Registers the script, registers it again over an altered key, then unregisters it, looking at
// the file after each step. The replacements fill the script's placeholders, and the quotes inside
// the MODULE text must arrive as part of the value.
TEST_F(ClassRegistryTest, TheRegistrarWritesAndRemovesAScriptsKeys) {
  const std::vector<std::pair<std::u16string, std::u16string>> replacements = {
      {u"MODULE", u"\"/opt/orvida/ORVIDA5\""}, {u"APPID", u"{11111111-2222-3333-4444-555555555555}"}};
  ASSERT_EQ(plat::com::UpdateRegistryFromResource(nullptr, kRegistryTestScript, true, replacements), S_OK);
  plat::com::ClassRegistry registry;
  ASSERT_EQ(registry.Load(), plat::com::ClassRegistry::State::kRead);
  const std::u16string clsid = u"clsid\\{0a1b2c3d-4e5f-4061-8273-94a5b6c7d8e9}";  // names without regard to case
  struct Expected {
    std::u16string key, name, value;
  };
  const Expected expected[] = {
      {clsid, u"", u"RKCollection Class"},
      {clsid + u"\\ProgID", u"", u"Orvida.Test.1"},
      {clsid + u"\\InprocServer32", u"", u"\"/opt/orvida/ORVIDA5\""},
      {clsid + u"\\InprocServer32", u"threadingmodel", u"Apartment"},
      {clsid + u"\\TypeLib", u"", u"{7D0E4C1A-3B52-4F6E-9A21-5C8B0D3E6F10}"},
      {u"AppID\\Orvida5.EXE", u"AppID", u"{11111111-2222-3333-4444-555555555555}"},
      {u"AppID\\Orvida5.EXE", u"Percent", u"100%"},
  };
  // The value is declared inside the loop, so a failed lookup can't pass on the text found for the
  // entry before it.
  for (const Expected& e : expected) {
    std::u16string value;
    EXPECT_TRUE(registry.GetValue(e.key, e.name, &value)) << std::string(e.key.begin(), e.key.end());
    EXPECT_EQ(value, e.value);
  }
  // Looks the class up by the name without its version and in lower case, while the ProgID stored
  // under the class is "Orvida.Test.1".
  CLSID found{};
  ASSERT_EQ(CLSIDFromProgID(u"orvida.test", &found), S_OK);
  CLSID expectedClsid{};
  ASSERT_EQ(CLSIDFromString(u"{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}", &expectedClsid), S_OK);
  EXPECT_TRUE(found == expectedClsid);
  EXPECT_EQ(CLSIDFromProgID(u"Orvida.Other", &found), CO_E_CLASSSTRING);
  // A value the class key had before goes with a ForceRemove key written anew.
  registry.SetValue(clsid + u"\\Stale", u"", u"x");
  // The registrar works on the file, not on this object. The extra key must be saved before it
  // runs, and the object loaded again afterwards, or the check would only see its own memory.
  ASSERT_EQ(registry.Save(), S_OK);
  ASSERT_EQ(plat::com::UpdateRegistryFromResource(nullptr, kRegistryTestScript, true, replacements), S_OK);
  registry.Load();
  EXPECT_FALSE(registry.KeyExists(clsid + u"\\Stale"));
  // Unregistering removes the class's key but keeps the NoRemove keys.
  ASSERT_EQ(plat::com::UpdateRegistryFromResource(nullptr, kRegistryTestScript, false, replacements), S_OK);
  registry.Load();
  EXPECT_FALSE(registry.KeyExists(clsid));
  EXPECT_TRUE(registry.KeyExists(u"CLSID"));
  EXPECT_TRUE(registry.KeyExists(u"AppID"));
  EXPECT_FALSE(registry.KeyExists(u"AppID\\Orvida5.EXE"));
}

// A valid script runs first, so the final comparison is between real contents and not two empty
// reads. The printed script length tells which entry of the table failed.
TEST_F(ClassRegistryTest, AScriptThatIsNotOneChangesNothing) {
  ASSERT_EQ(plat::com::RunRegistryScript(uR"(HKCR { Kept = s 'yes' })", {}, true), S_OK);
  const std::string before = RegistryTestRead(File());
  const char16_t* bad[] = {
      uR"(HKLM { Key = s 'x' })",                 // another root
      uR"(HKCR { Key = s 'x' )",                  // no closing brace
      uR"(HKCR { Key = s 'x })",                  // no closing quote
      uR"(HKCR { Key = s '%UNKNOWN%' })",         // a replacement nobody gave
      uR"(HKCR { Key = q 'x' })",                 // no such kind of value
  };
  for (const char16_t* script : bad)
    EXPECT_EQ(plat::com::RunRegistryScript(script, {}, true), E_INVALIDARG) << std::u16string(script).size();
  EXPECT_EQ(RegistryTestRead(File()), before);
}

TEST_F(ClassRegistryTest, TheFileIsWrittenAsideAndADamagedOneReadsAsEmpty) {
  plat::com::ClassRegistry registry;
  EXPECT_EQ(registry.Load(), plat::com::ClassRegistry::State::kMissing);
  registry.SetValue(u"CLSID\\{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}\\ProgID", u"", u"Orvida.Test.1");
  // The file separates fields with tabs and ends entries with line breaks, so a name or value that
  // contains them, or a backslash, survives only if it is escaped on saving and restored on
  // loading.
  registry.SetValue(u"Odd", u"tab\there", u"line\nbreak \\ backslash");
  ASSERT_EQ(registry.Save(), S_OK);
  // Nothing but the file is left in its folder.
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(m_folder.Posix("data/orvida"))) {
    ++entries;
    EXPECT_EQ(e.path().filename(), "classes.reg");
  }
  // A temporary file left behind by Save would make this 2.
  EXPECT_EQ(entries, 1u);
  plat::com::ClassRegistry again;
  ASSERT_EQ(again.Load(), plat::com::ClassRegistry::State::kRead);
  std::u16string value;
  // Upper and lower case are ignored, but the tab inside the name has to match.
  ASSERT_TRUE(again.GetValue(u"odd", u"TAB\tHERE", &value));
  EXPECT_EQ(value, u"line\nbreak \\ backslash");
  // Damaged files: each reads as empty, none half read.
  const std::string whole = RegistryTestRead(File());
  // All but the first put one bad line after a complete, valid file. A reader that kept what it
  // had parsed up to the error would still have the CLSID key, which the loop checks for. The last
  // entry's bytes are not valid UTF-8.
  const std::string damaged[] = {
      "not a registry\n",
      whole + "K\tbad escape \\q\n",
      whole + "V\tvalue without its text\n",
      whole + "something else\n",
      whole + "K\t\xff\xfe\n",
  };
  for (const std::string& text : damaged) {
    // The temporary stream is destroyed at the end of this statement, which writes out and closes
    // the file before Load opens it.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << text;
    plat::com::ClassRegistry read;
    // The message shows the last 12 characters. The shortest text has 15, so the start is 3; a
    // text under 12 would make the unsigned subtraction wrap and substr throw.
    EXPECT_EQ(read.Load(), plat::com::ClassRegistry::State::kDamaged) << text.substr(text.size() - 12);
    EXPECT_FALSE(read.KeyExists(u"CLSID")) << text;
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Orvida.Test.1", &clsid), CO_E_CLASSSTRING);
  }
}

// Follows one library from unregistered to registered and back. The module can supply the library
// throughout, yet LoadRegTypeLib finds it only while the registry has its entry, and only for the
// major version registered: 1 is found, 2 is not.
TEST_F(ClassRegistryTest, ATypeLibraryCountsAsRegisteredWhenTheRegistryNamesIt) {
  _com_ptr_t<ITypeLib> lib;
  EXPECT_EQ(LoadRegTypeLib(LIBID_ComTestLib, 1, 0, 0, &lib), TYPE_E_LIBNOTREGISTERED);
  _com_ptr_t<ITypeLib> fromModule;
  ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &fromModule), S_OK);
  ASSERT_EQ(RegisterTypeLib(fromModule, u"/opt/orvida/ORVIDA5", nullptr), S_OK);
  ASSERT_EQ(LoadRegTypeLib(LIBID_ComTestLib, 1, 0, 0, &lib), S_OK);
  EXPECT_EQ(LoadRegTypeLib(LIBID_ComTestLib, 2, 0, 0, &lib), TYPE_E_LIBNOTREGISTERED);
  plat::com::ClassRegistry registry;
  registry.Load();
  std::u16string value;
  // The key is built from the library's id, version 1.0, locale 0 and the platform name; its value
  // is the path given to RegisterTypeLib.
  EXPECT_TRUE(registry.GetValue(u"TypeLib\\{7D0E4C1A-3B52-4F6E-9A21-5C8B0D3E6F10}\\1.0\\0\\linux64", u"", &value));
  EXPECT_EQ(value, u"/opt/orvida/ORVIDA5");
  // Registering the library also enters its interfaces, and unregistering has to take them out
  // again.
  EXPECT_TRUE(registry.GetValue(u"Interface\\{4D8B2C13-2E9F-4A5A-A136-8CBF4A7D9E23}", u"", &value));
  EXPECT_EQ(value, u"IWidget");
  ASSERT_EQ(UnRegisterTypeLib(LIBID_ComTestLib, 1, 0, 0, SYS_WIN64), S_OK);
  EXPECT_EQ(LoadRegTypeLib(LIBID_ComTestLib, 1, 0, 0, &lib), TYPE_E_LIBNOTREGISTERED);
  registry.Load();
  EXPECT_FALSE(registry.KeyExists(u"Interface\\{4D8B2C13-2E9F-4A5A-A136-8CBF4A7D9E23}"));
  EXPECT_EQ(UnRegisterTypeLib(LIBID_ComTestLib, 1, 0, 0, SYS_WIN64), TYPE_E_REGISTRYACCESS);
}

// A class object of the tests: it makes plain dispatch-less objects and counts them.
class RegistryTestObject final : public IUnknown {};
class RegistryTestFactory final : public IClassFactory {
 public:
  using IUnknown::QueryInterface;
  // Answers for IClassFactory itself and leaves other ids, and a null ppv, to the implementation
  // in IUnknown. The caller owns the reference added here.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv && riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    return IUnknown::QueryInterface(riid, ppv);
  }
  // An outer object is refused before the count goes up, so the attempt at aggregation below
  // leaves it at 1. The extra reference holds the new object during the query: after success the
  // caller's reference remains, after failure Release drops the last one.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    ++made;
    IUnknown* object = new RegistryTestObject;
    object->AddRef();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
  int made = 0;
};

// Prints eight upper-case digits without a prefix, so S_OK reads "00000000". The cast shows a
// failure code, which is negative as an HRESULT, by its bits.
std::string RegistryTestHex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", unsigned(hr));
  return text;
}

// The lambda makes no gtest checks of its own; it collects codes in a string that the parent
// compares as a whole.
TEST(ClassObjects, CreatedThroughTheUsersRegistryInAProcessWithItsOwnFolders) {
  testsupport::TestFolder folder;
  const std::string data = folder.Posix("data");
  const testsupport::ChildResult r = testsupport::RunInChild([&](std::string& out) {
    // The child's own XDG folders, set before anything asks for them.
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    plat::com::SetClassRegistryPathForTesting("");
    const HRESULT reg = plat::com::UpdateRegistryFromResource(nullptr, kRegistryTestScript, true, {{u"MODULE", u"m"}, {u"APPID", u"a"}});
    CLSID clsid{};
    const HRESULT prog = CLSIDFromProgID(u"Orvida.Test.1", &clsid);
    IUnknown* object = nullptr;
    // The registry names the class by now, but no class object is registered, so creation has to
    // fail here and in the same way after the revocation.
    const HRESULT beforeObject = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
    auto* factory = new RegistryTestFactory;
    // The test's own reference keeps the factory alive past its revocation, so that its count can
    // still be read for the result; it is released at the end.
    factory->AddRef();
    DWORD cookie = 0;
    const HRESULT registered = CoRegisterClassObject(clsid, static_cast<IClassFactory*>(factory), CLSCTX_LOCAL_SERVER,
                                                     REGCLS_MULTIPLEUSE, &cookie);
    const HRESULT made = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
    if (object) object->Release();
    // The factory serves merely as some non-null outer object.
    const HRESULT aggregated =
        CoCreateInstance(clsid, static_cast<IClassFactory*>(factory), CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
    const HRESULT revoked = CoRevokeClassObject(cookie);
    const HRESULT revokedAgain = CoRevokeClassObject(cookie);
    const HRESULT afterRevoke = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
    // The script never entered this id, so the error must differ from that of a class the registry
    // knows but nobody serves.
    const GUID unknown = {0x99999999, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
    const HRESULT notNamed = CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&object));
    out = RegistryTestHex(reg) + " " + RegistryTestHex(prog) + " " + RegistryTestHex(beforeObject) + " " +
          RegistryTestHex(registered) + " " + RegistryTestHex(made) + " " + std::to_string(factory->made) + " " +
          RegistryTestHex(aggregated) + " " + RegistryTestHex(revoked) + " " + RegistryTestHex(revokedAgain) + " " +
          RegistryTestHex(afterRevoke) + " " + RegistryTestHex(notNamed);
    factory->Release();
    return 0;
  });
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // In the order of the calls: 80080005 appears before registration and after revocation, 1 is the
  // number of objects made, 80040110 refuses the aggregation, 800401FB answers the second
  // revocation and 80040154 the id not in the registry.
  EXPECT_EQ(r.out,
            "00000000 00000000 80080005 00000000 00000000 1 80040110 00000000 800401FB 80080005 80040154");
  // The child's registry is the file under its own data folder.
  EXPECT_NE(RegistryTestRead(data + "/orvida/classes.reg").find("Orvida.Test.1"), std::string::npos);
}

}  // namespace
