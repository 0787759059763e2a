/*
 * Loads small test plug-in libraries through the Windows module functions and drives the object
 * they create through the VXPIFileFormat interface. The fixture loads the library and looks up its
 * creating function before each of its tests, then frees the library afterwards, so plug-in
 * objects must be deleted before a test body ends. The remaining tests cover default values, the
 * exported names and libraries that lack an export or a needed symbol.
 */
#include "plugincore/VXPIFileFormat.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/OwnProgram.h"
#include "testsupport/ToolOutput.h"
#include "win32/Module.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// The test plug-ins lie in testplugins beside the test program.
std::string PlugInTestFile(const std::string& name) { return testsupport::OwnProgramFolder() + "/testplugins/" + name; }

// Its Windows path with the file name in upper case.
std::u16string PlugInTestWindowsPath(const std::string& name) {
  std::u16string path = plat::ToWindowsPath(PlugInTestFile(name)).value_or(u"");
  // Starts behind the last backslash, so the folders keep their case. The files on disk have
  // lower-case letters in their names, so a successful load shows that case is ignored. Only a to
  // z are changed.
  for (size_t i = path.rfind(u'\\') + 1; i < path.size(); ++i)
    if (path[i] >= u'a' && path[i] <= u'z') path[i] = static_cast<char16_t>(path[i] - u'a' + u'A');
  return path;
}

// What the test plug-in reports through its callback, in order.
struct PlugInReports {
  std::vector<LONG> values;
  // Handed back to the plug-in by the callback; false asks it to stop.
  bool answer = true;
};

bool PlugInRecord(const VXPIFileFormat::SCBIData* data) {
  // The user value carries the address of the test's PlugInReports, so that object must live as
  // long as the callback is set.
  auto* reports = reinterpret_cast<PlugInReports*>(data->UserData);
  reports->values.push_back(data->Value);
  return reports->answer;
}

class PlugInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(PlugInTestWindowsPath("vxpitest5E.rkpi").c_str());
    ASSERT_NE(module_, nullptr) << GetLastError();
    create_ = reinterpret_cast<PVXPICreatePlugIn>(GetProcAddress(module_, kVXPICreatePlugInExport));
    ASSERT_NE(create_, nullptr);
  }
  // Runs even when an assertion in SetUp has failed, so the module may still be null here.
  void TearDown() override {
    if (module_) {
      EXPECT_TRUE(FreeLibrary(module_));
    }
  }
  HMODULE module_ = nullptr;
  PVXPICreatePlugIn create_ = nullptr;
};

TEST_F(PlugInTest, NewInstanceHasNoErrorNoCallBackAndNoFolder) {
  std::unique_ptr<VXPIFileFormat> plugIn(create_());
  ASSERT_NE(plugIn, nullptr);
  // Both variables start with values a new plug-in would not give, which proves that GetLastError
  // overwrites them.
  VXPlugInBase::EErrorClass errorClass = static_cast<VXPlugInBase::EErrorClass>(7);
  CString text = u"old";
  plugIn->GetLastError(errorClass, text);
  EXPECT_EQ(errorClass, VXPlugInBase::ECNone);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(plugIn->GetCallBack(), nullptr);
  EXPECT_EQ(plugIn->GetCallBackUserData(), 0u);
  EXPECT_TRUE(plugIn->GetFolder().IsEmpty());
  EXPECT_EQ(plugIn->GetPlugInInfo()->ShortName, u"VXPITEST");
  plugIn->Terminate();
}

TEST_F(PlugInTest, InitializeEndsTheFolderInASeparator) {
  struct Case {
    const char16_t* folder;
    const char16_t* stored;
  };
  // The added separator follows the style of the path: the mixed one, whose last separator is a
  // slash, gets a slash. An empty folder stays empty; a separator alone would turn it into the
  // root.
  const Case cases[] = {
      {u"", u""},
      {u"C:\\plugins", u"C:\\plugins\\"},
      {u"C:/plugins", u"C:/plugins/"},
      {u"C:\\plugins\\", u"C:\\plugins\\"},
      {u"C:/plugins/", u"C:/plugins/"},
      {u"C:\\orvida/plugins", u"C:\\orvida/plugins/"},
  };
  std::unique_ptr<VXPIFileFormat> plugIn(create_());
  for (const Case& c : cases) {
    // The same instance is initialized again and again, so each call must replace the folder and
    // not append to it.
    EXPECT_TRUE(plugIn->Initialize(c.folder));
    EXPECT_EQ(plugIn->GetFolder(), c.stored) << plat::ToUtf8(c.folder);
  }
  plugIn->Terminate();
}

TEST_F(PlugInTest, CallBackGetsThePointerSizedUserValue) {
  PlugInReports reports;
  std::unique_ptr<VXPIFileFormat> plugIn(create_());
  // An address above 4 GiB, as the background loader hands its own.
  static_assert(sizeof(ULONG_PTR) == sizeof(void*));
  // Guards the test itself: with a smaller address, a user value cut to 32 bits would pass
  // unnoticed.
  ASSERT_GT(reinterpret_cast<ULONG_PTR>(&reports), 0xFFFFFFFFull);
  plugIn->SetCallBack(PlugInRecord, reinterpret_cast<ULONG_PTR>(&reports));
  EXPECT_EQ(plugIn->GetCallBack(), &PlugInRecord);
  EXPECT_EQ(plugIn->GetCallBackUserData(), reinterpret_cast<ULONG_PTR>(&reports));

  VXPIFileFormat::SLoadInfo options;
  // The load returns false although the callback answered true; the error class 3 and the path as
  // error text tell this case from a stop by the callback, which gives 4.
  EXPECT_FALSE(plugIn->LoadFile(u"C:\\pictures\\a.tst", nullptr, &options, true));
  EXPECT_EQ(reports.values, std::vector<LONG>{50});
  VXPlugInBase::EErrorClass errorClass{};
  CString text;
  plugIn->GetLastError(errorClass, text);
  EXPECT_EQ(errorClass, 3);
  EXPECT_EQ(text, u"C:\\pictures\\a.tst");

  // False from the callback asks the load to stop.
  reports.answer = false;
  EXPECT_FALSE(plugIn->LoadFile(u"b.tst", nullptr, &options, false));
  plugIn->GetLastError(errorClass, text);
  EXPECT_EQ(errorClass, 4);

  // The user value is writable in place.
  PlugInReports other;
  // The getter returns a reference, so this assignment redirects later reports. The new list
  // starts empty, so its single 50 can only come from the next load.
  plugIn->GetCallBackUserData() = reinterpret_cast<ULONG_PTR>(&other);
  plugIn->LoadFile(u"c.tst", nullptr, &options, false);
  EXPECT_EQ(other.values, std::vector<LONG>{50});
  // Locals are destroyed in reverse order, so other goes before plugIn; the callback must not
  // point at it by then.
  plugIn->SetCallBack(nullptr, 0);
  EXPECT_EQ(plugIn->GetCallBack(), nullptr);
}

TEST_F(PlugInTest, CoreDeletesTheInstanceThroughTheVirtualDestructorAfterTerminate) {
  PlugInReports reports;
  VXPIFileFormat* plugIn = create_();
  ASSERT_NE(plugIn, nullptr);
  ASSERT_TRUE(plugIn->Initialize(u"C:\\plugins"));
  // Set after Initialize and left in place through the delete, so the list holds the reports of
  // the shutdown alone, in their order.
  plugIn->SetCallBack(PlugInRecord, reinterpret_cast<ULONG_PTR>(&reports));
  plugIn->Terminate();
  delete plugIn;  // the object of the plug-in's own class, made by its library
  EXPECT_EQ(reports.values, (std::vector<LONG>{1000, 1001}));
}

TEST(PlugInFile, LoadOptionsAndCallBackRecordStartAtTheirDefaults) {
  const VXPIFileFormat::SLoadInfo options;
  EXPECT_EQ(options.Page, 0u);
  EXPECT_EQ(options.BoxWidth, 0);
  EXPECT_EQ(options.BoxHeight, 0);
  EXPECT_TRUE(options.LowRes);
  EXPECT_EQ(options.HintWidth, 0);
  EXPECT_EQ(options.HintHeight, 0);
  EXPECT_EQ(options.Switch1, 1);
  EXPECT_EQ(options.Switch2, 0);
  EXPECT_EQ(options.Switch3, 0);
  // The user value has to hold a whole pointer; a narrower field would cut addresses in a 64-bit
  // process.
  static_assert(sizeof(VXPIFileFormat::SCBIData::UserData) == sizeof(void*));
}

TEST(PlugInFile, ExportsOnlyTheEntryPoint) {
  std::istringstream symbols(testsupport::ToolOutput({"nm", "-D", "--defined-only", PlugInTestFile("vxpitest5E.rkpi")}));
  std::set<std::string> names;
  // Each line of nm's output has an address, a kind and a name, so reading in threes collects the
  // names. One further exported symbol would make the sets differ.
  for (std::string address, kind, name; symbols >> address >> kind >> name;) names.insert(name);
  EXPECT_EQ(names, std::set<std::string>{"VXPI_CreatePlugIn"});
}

TEST(PlugInFile, LibraryWithoutTheExportGivesNoEntryPoint) {
  HMODULE module = LoadLibraryW(PlugInTestWindowsPath("vxpinoexport5E.rkpi").c_str());
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(GetProcAddress(module, kVXPICreatePlugInExport), nullptr);
  // Read directly after the failed lookup, before the next GetProcAddress call can change the
  // error code.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  // Another export of the same library is found, so the null above is due to the name and not to a
  // faulty load.
  EXPECT_NE(GetProcAddress(module, "VXPI_SomethingElse"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));
}

// The missing symbol is noticed while loading and not at the first call into the library. No
// module handle results, so there is nothing to free.
TEST(PlugInFile, LibraryNeedingAMissingSymbolDoesNotLoad) {
  EXPECT_EQ(LoadLibraryW(PlugInTestWindowsPath("vxpiunresolved5E.rkpi").c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

}  // namespace
