/*
 * Starts the installed program with its registration switches and compares the class registry it
 * leaves behind with the coclasses listed in the type library. The first test uses one
 * installation twice: /RegServer must write the keys, then /UnregServer must take them away, so
 * the order of the two runs matters. The registry path is a setting of the test process;
 * Registry() points it at the installation's file and TearDown resets it. The second test calls
 * one object through IDispatch and directly through its interface while the path names a file in a
 * new folder.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "com/ClassRegistry.h"
#include "com/TypeInfo.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "src/app/tests/OrvidaInstall.h"
#include "src/app/tests/atlclasses/TestScriptObject.h"
#include "testsupport/FreshProcess.h"
#include "win32/Guid.h"

namespace {

std::u16string RegistrationGuidText(REFGUID guid) {
  char16_t text[40] = {};
  StringFromGUID2(guid, reinterpret_cast<LPWSTR>(text), 40);
  return text;
}

struct RegisteredClass {
  std::u16string name, clsid;
};

// The library's coclasses, as the program's own library (the same
// description) lists them.
std::vector<RegisteredClass> RegistrationCoclasses() {
  std::vector<RegisteredClass> classes;
  _com_ptr_t<ITypeLib> lib;
  // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value. On
  // failure the list stays empty and the caller's check for 50 classes ends the test.
  EXPECT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
  if (!lib) return classes;
  for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
    _com_ptr_t<ITypeInfo> info;
    lib->GetTypeInfo(i, &info);
    TYPEATTR* a = nullptr;
    info->GetTypeAttr(&a);
    // Both values are copied out first, because the attribute block must not be read after
    // ReleaseTypeAttr.
    const bool coclass = a->typekind == TKIND_COCLASS;
    const GUID guid = a->guid;
    info->ReleaseTypeAttr(a);
    if (!coclass) continue;
    BSTR name = nullptr;
    info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    classes.push_back({std::u16string(name, SysStringLen(name)), RegistrationGuidText(guid)});
    SysFreeString(name);
  }
  return classes;
}

class OrvidaRegistration : public ::testing::Test, public apptest::OrvidaInstall {
 protected:
  void TearDown() override { plat::com::SetClassRegistryPathForTesting(""); }
  // The program run with the switch until it ends by itself; its exit code.
  int RunWith(const char* switchText) {
    // Start() takes no parameters, so the switch is handed over in arguments_. The text from Err()
    // is fetched after Wait() and kept in err_, which the test appends to its failure messages.
    arguments_ = {switchText};
    auto child = Start();
    const int code = child->Wait();
    err_ = child->Err();
    return code;
  }
  // Builds a new registry object on each call, so the caller sees the file as the last run left
  // it. The path has to be set before Load().
  plat::com::ClassRegistry Registry() {
    plat::com::SetClassRegistryPathForTesting(dir_.Posix("home/data/orvida/classes.reg"));
    plat::com::ClassRegistry registry;
    registry.Load();
    return registry;
  }
  std::string err_;
};

TEST_F(OrvidaRegistration, TheSwitchesWriteAndRemoveTheClassesAppIDAndLibraryAndEndTheProgram) {
  const std::vector<RegisteredClass> classes = RegistrationCoclasses();
  ASSERT_EQ(classes.size(), 50u);
  const std::string programPath = Program();
  // Widens the path byte by byte, which gives the right text only while the path is ASCII.
  const std::u16string program(programPath.begin(), programPath.end());
  const std::u16string appid = COrvidaModule::kAppID;
  const std::u16string libKey = u"TypeLib\\" + RegistrationGuidText(LIBID_Orvida) + u"\\1.0";

  RunWith("/RegServer");
  std::string log = Log();
  EXPECT_EQ(testsupport::LogLinesWith(log, "RegisterServer: Registration successfully completed."), 1u) << log << err_;
  EXPECT_EQ(log.find(apptest::kStartupTestsShown), std::string::npos) << "a window opened";
  {
    plat::com::ClassRegistry registry = Registry();
    int local = 0, inproc = 0;
    for (const RegisteredClass& c : classes) {
      const std::string label(c.name.begin(), c.name.end());
      const std::u16string key = u"CLSID\\" + c.clsid;
      // One string serves all lookups of a class. The ASSERTs around GetValue keep a failed read
      // from being compared with the text of the lookup before it.
      std::u16string value;
      ASSERT_TRUE(registry.GetValue(key, u"", &value)) << label;
      const bool inProcess = c.name == u"RKCollection" || c.name == u"RKDictionary";
      // Three classes drop their RK prefix here: RKFolder is expected as "Folder Class", while
      // RKStack stays "RKStack Class".
      const std::u16string shown = c.name == u"RKImage" ? u"Image" : c.name == u"RKFolder" ? u"Folder"
                                 : c.name == u"RKFolders" ? u"Folders" : c.name;
      EXPECT_EQ(value, shown + u" Class") << label;
      EXPECT_TRUE(registry.KeyExists(key + u"\\Programmable")) << label;
      ASSERT_TRUE(registry.GetValue(key + u"\\TypeLib", u"", &value)) << label;
      EXPECT_EQ(value, RegistrationGuidText(LIBID_Orvida)) << label;
      if (inProcess) {
        ++inproc;
        EXPECT_FALSE(registry.KeyExists(key + u"\\LocalServer32")) << label;
        ASSERT_TRUE(registry.GetValue(key + u"\\ProgID", u"", &value)) << label;
        EXPECT_EQ(value, u"Orvida." + c.name + u".1");
        ASSERT_TRUE(registry.GetValue(key + u"\\VersionIndependentProgID", u"", &value)) << label;
        EXPECT_EQ(value, u"Orvida." + c.name);
        ASSERT_TRUE(registry.GetValue(key + u"\\InprocServer32", u"", &value)) << label;
        EXPECT_EQ(value, u"\"" + program + u"\"");
        ASSERT_TRUE(registry.GetValue(key + u"\\InprocServer32", u"ThreadingModel", &value)) << label;
        EXPECT_EQ(value, u"Apartment");
        // No top-level ProgID keys.
        EXPECT_FALSE(registry.KeyExists(u"Orvida." + c.name)) << label;
      } else {
        ++local;
        EXPECT_FALSE(registry.KeyExists(key + u"\\ProgID")) << label;
        ASSERT_TRUE(registry.GetValue(key + u"\\LocalServer32", u"", &value)) << label;
        // The key's default value holds the path in quotes; ServerExecutable holds the same path
        // without them.
        EXPECT_EQ(value, u"\"" + program + u"\"") << label;
        ASSERT_TRUE(registry.GetValue(key + u"\\LocalServer32", u"ServerExecutable", &value)) << label;
        EXPECT_EQ(value, program) << label;
        ASSERT_TRUE(registry.GetValue(key + u"\\Version", u"", &value)) << label;
        EXPECT_EQ(value, u"1.0");
      }
    }
    // 48 and 2 add up to the 50 coclasses.
    EXPECT_EQ(local, 48);
    EXPECT_EQ(inproc, 2);
    std::u16string value;
    ASSERT_TRUE(registry.GetValue(u"AppID\\" + appid, u"", &value));
    EXPECT_EQ(value, u"Orvida5");
    ASSERT_TRUE(registry.GetValue(u"AppID\\Orvida5.EXE", u"AppID", &value));
    EXPECT_EQ(value, appid);
    EXPECT_TRUE(registry.KeyExists(libKey));
    // The library's interfaces are known by their ids.
    EXPECT_TRUE(registry.GetValue(u"Interface\\" + RegistrationGuidText(IID_IScriptSettings), u"", &value));
    EXPECT_EQ(value, u"IScriptSettings");
  }

  // Uses the same installation, so the keys of the first run are there to be removed.
  RunWith("/UnregServer");
  log = Log();
  EXPECT_EQ(testsupport::LogLinesWith(log, "UnregisterServer: Registration successfully completed."), 1u) << log << err_;
  EXPECT_EQ(log.find(apptest::kStartupTestsShown), std::string::npos) << "a window opened";
  plat::com::ClassRegistry registry = Registry();
  for (const RegisteredClass& c : classes)
    EXPECT_FALSE(registry.KeyExists(u"CLSID\\" + c.clsid)) << std::string(c.name.begin(), c.name.end());
  EXPECT_FALSE(registry.KeyExists(libKey));
  EXPECT_FALSE(registry.KeyExists(u"AppID\\" + appid));
  EXPECT_FALSE(registry.KeyExists(u"AppID\\Orvida5.EXE"));
  EXPECT_FALSE(registry.KeyExists(u"Interface\\" + RegistrationGuidText(IID_IScriptSettings)));
  // The entries below AppID go, but the parent key itself remains.
  EXPECT_TRUE(registry.KeyExists(u"AppID"));
}

TEST(OrvidaTypeLibUnregistered, LateBoundCallsFailWhileEarlyBoundOnesWork) {
  // The type description is kept once loaded: a process of its own.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  plat::com::SetClassRegistryPathForTesting(folder.Posix("classes.reg"));
  _com_ptr_t<IScriptSettings> object(new CTestScriptObject);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"Exists")};
  DISPID id = 0;
  EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 1033, &id), TYPE_E_LIBNOTREGISTERED);
  DISPPARAMS none;
  _variant_t result;
  // 6 is the dispid of Names, whose one parameter is its result, so the argument list is empty.
  // The call to Exists below goes through the interface's own vtable slot and succeeds without the
  // registration.
  EXPECT_EQ(object->Invoke(6, IID_NULL, 1033, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
            TYPE_E_LIBNOTREGISTERED);
  VARIANT_BOOL found = VARIANT_FALSE;
  EXPECT_EQ(object->Exists(const_cast<BSTR>(u"yes"), &found), S_OK);
  EXPECT_EQ(found, VARIANT_TRUE);
  plat::com::SetClassRegistryPathForTesting("");
}

}  // namespace
