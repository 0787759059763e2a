// The client tool against a class this test serves: by the class's name,
// with property writes, reads, methods with arguments and out arguments,
// and the failures it reports.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TestApartment.h"
#include "TestProbe.h"
#include "com/TypeInfo.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"

namespace {

// Runs the orvida-automate program as a child process against a COM class that this test process
// serves, and checks its exit code and the text it leaves. SetUp puts a class registry, a type
// library and a running class object under a temporary folder. Tool then starts the child with an
// environment built on the same home and runtime folders, so both processes meet in the same
// files. TearDown revokes the class object before it drops the apartment.
class AutomateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_home = m_folder.Posix("home");
    m_runtime = m_folder.Posix("run");
    std::filesystem::create_directories(m_home + "/data/orvida");
    std::filesystem::create_directories(m_runtime);
    ::chmod(m_runtime.c_str(), 0700);
    // Both path overrides come before the first registry or class object call, so that these calls
    // work in the test folder.
    plat::com::SetClassRegistryPathForTesting(m_home + "/data/orvida/classes.reg");
    plat::com::SetLocalServerFolderForTesting(m_runtime + "/orvida-com");
    plat::com::ClassRegistry registry;
    registry.Load();
    // Both classes are registered, but just Probe gets a class object below. Widget stays known
    // and unserved, the state ReportsWhatFails needs for its "does not run" case.
    const struct {
      REFCLSID clsid;
      const char16_t* name;
    } classes[] = {{CLSID_Probe, u"Probe Class"}, {CLSID_Widget, u"Widget Class"}};
    for (const auto& c : classes) {
      // A GUID in braces takes 38 characters and a terminating null, so 40 is enough.
      char16_t text[40];
      StringFromGUID2(c.clsid, text, 40);
      registry.SetValue(u"CLSID\\" + std::u16string(text), u"", c.name);
      registry.SetValue(u"CLSID\\" + std::u16string(text) + u"\\LocalServer32", u"", u"/opt/orvida/automate_tests");
    }
    ASSERT_EQ(registry.Save(), S_OK);
    _com_ptr_t<ITypeLib> lib;
    ASSERT_EQ(plat::com::LoadTypeLibFromModule(nullptr, &lib), S_OK);
    ASSERT_EQ(RegisterTypeLib(lib, u"/opt/orvida/automate_tests", nullptr), S_OK);
    m_apartment = std::make_unique<TestApartment>();
    auto* factory = new CTestProbeFactory;
    // Holds the factory across the registration. COM takes its own reference there, which keeps
    // the factory alive after the Release until the revocation.
    factory->AddRef();
    ASSERT_EQ(CoRegisterClassObject(CLSID_Probe, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &m_cookie), S_OK);
    factory->Release();
  }
  void TearDown() override {
    CoRevokeClassObject(m_cookie);
    m_apartment.reset();
    plat::com::SetLocalServerFolderForTesting("");
    plat::com::SetClassRegistryPathForTesting("");
  }

  struct Run {
    int code;
    std::string out, err;
  };
  // Starts the tool from the test program's own folder and waits for its end before reading the
  // files. The counter gives each run its own pair, tool1 and tool1.out, then tool2 and tool2.out,
  // so no case reads the output of an earlier one.
  Run Tool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), testsupport::OwnProgramFolder() + "/orvida-automate");
    const std::string err = m_folder.Posix("tool" + std::to_string(++m_runs));
    testsupport::ProgramChild child(
        arguments, testsupport::ProgramChild::IsolatedEnvironment(m_home, "/usr/share", m_runtime, m_folder.Posix(""), ""),
        err);
    const int code = child.Wait();
    return {code, testsupport::FileBytes(err + ".out"), testsupport::FileBytes(err)};
  }

  testsupport::TestFolder m_folder;
  std::string m_home, m_runtime;
  std::unique_ptr<TestApartment> m_apartment;
  DWORD m_cookie = 0;
  int m_runs = 0;
};

TEST_F(AutomateTest, CallsMembersByNameAndPrintsTheResults) {
  // Eight calls give seven lines, because the write Count=9 prints nothing. The comma and brackets
  // inside the quotes stay part of the text, and the two bare & of Split receive "ab" and 2.
  const Run run = Tool({"Probe", "Count=9", "Count", "Echo(\"x, (y)\")", "Echo(true)", "Echo(-2.5)", "Echo( 41 )",
                        "Split(\"ab cd\", &, & )", "Echo(\"&\")"});
  EXPECT_EQ(run.code, 0) << run.err;
  // Out arguments after the result (Split has none of its own); a quoted & is text.
  EXPECT_EQ(run.out, "9\nx, (y)\nTrue\n-2.5\n41\n(empty) | ab | 2\n&\n");
  // The call has to arrive on the apartment's own thread, not on some other thread of this
  // process.
  EXPECT_EQ(TheProbeState().lastThread.load(), m_apartment->Id());
}

TEST_F(AutomateTest, ReportsWhatFails) {
  // Exit code 1 stands for a class or member that failed, 2 for a call that could not be parsed.
  // 0x80004005 is E_FAIL and 0x80020006 is DISP_E_UNKNOWNNAME.
  const struct {
    std::vector<std::string> arguments;
    int code;
    const char* said;
  } cases[] = {
      // The member's own error information.
      {{"Probe", "Count", "Fail(\"it broke\")"}, 1, "Fail failed (0x80004005): it broke"},
      {{"Probe", "Nothing"}, 1, "Nothing failed (0x80020006)"},
      // A class nobody serves, and a name the registry does not know.
      {{"Widget", "Name"}, 1, "the program that serves it does not run"},
      {{"Gadget", "Name"}, 1, "no class \"Gadget\" is registered"},
      {{"Probe", "Echo(\"open"}, 2, "cannot read the call"},
  };
  for (const auto& c : cases) {
    const Run run = Tool(c.arguments);
    EXPECT_EQ(run.code, c.code) << c.said << "\n" << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
}

}  // namespace
