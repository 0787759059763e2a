// The whole program on an X server with its window manager, reached by
// other programs: the client tool, run as a second process, creates an
// Application object of the running program, reads its version and sets and
// reads its global variables; a second client then reads what the running
// program holds (a counter that counts on keeps counting across both), and
// what the program stored when it ended is what the clients set.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/XvfbServer.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;

class OrvidaOutsideCallers : public OrvidaStartup {
 protected:
  struct Run {
    int code;
    std::string out, err;
  };
  // The client tool with the program's environment (its user, its runtime
  // folder), as another program of the same session runs.
  Run Client(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), testsupport::OwnProgramFolder() + "/orvida-automate");
    const std::string err = dir_.Posix("client-" + std::to_string(++clients_) + ".txt");
    testsupport::ProgramChild client(arguments, Environment(""), err);
    const int code = client.Wait();
    return {code, testsupport::FileBytes(err + ".out"), client.Err()};
  }

  // The settings database's variables, through the program's own list
  // (the store opened for the call and closed after).
  template <typename Work>
  void WithStoredVariables(Work&& work) {
    VXSettingsStore& store = *VXSettingsStore::Instance();
    ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseMadeWin()).c_str(), true, u"settings", true));
    CAppVariables variables;
    variables.Load();
    work(variables);
    store.Close();
  }

  int clients_ = 0;
};

SAppVariable OutsideCallersVariable(const char16_t* name, LONG type, __int64 number, DWORD flags = 0) {
  SAppVariable variable;
  variable.strName = name;
  variable.nType = type;
  variable.nNumber = number;
  variable.dwFlags = flags;
  return variable;
}

}  // namespace

TEST_F(OrvidaOutsideCallers, AnotherProgramReadsTheVersionAndSharesTheRunningProgramsVariables) {
  WithStoredVariables([](CAppVariables& variables) {
    variables.Variables() = {OutsideCallersVariable(u"counter", SAppVariable::eTypeNumber, 41),
                             OutsideCallersVariable(u"motto", SAppVariable::eTypeText, 0),
                             OutsideCallersVariable(u"ticket", SAppVariable::eTypeNumber, 7,
                                                    SAppVariable::kFlagAutoIncrement)};
    variables.Store();
  });
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  display_ = server.Display();
  platform_ = "xcb";
  auto program = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << program->Err() << Log();
  ASSERT_NE(Log().find("RegisterClassObjects: successfully completed."), std::string::npos) << Log();

  const Run first = Client({"Application", "Version", "SetGlobalVarNumber(\"counter\", 500)",
                            "GetGlobalVarNumber(\"counter\", &, true)", "SetGlobalVarText(\"motto\", \"from outside\")",
                            "GetGlobalVarText(\"motto\", &)", "GetGlobalVarNumber(\"ticket\", &)",
                            "SetGlobalVarNumber(\"nothing\", 1)"});
  ASSERT_EQ(first.code, 0) << first.err;
  const std::string version = first.out.substr(0, first.out.find('\n'));
  EXPECT_TRUE(std::regex_match(version, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << first.out;
  EXPECT_EQ(first.out.substr(version.size()),
            "\nTrue\nTrue | 500\nTrue\nTrue | from outside\nTrue | 7\nFalse\n");

  // Another client, later: the values are the running program's.
  const Run second = Client({"Application", "GetGlobalVarNumber(\"counter\", &)", "GetGlobalVarText(\"motto\", &)",
                             "GetGlobalVarNumber(\"ticket\", &)", "GetGlobalVarText(\"nothing\", &)"});
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_EQ(second.out, "True | 500\nTrue | from outside\nTrue | 8\nFalse | \n");

  program->Signal(SIGTERM);
  EXPECT_EQ(program->Wait(), 0) << program->Err();
  // The version the clients read is the one the program itself keeps.
  EXPECT_EQ(StartupTestsEntry(Profile(), "LastVersion").value_or("(none)"), version) << Profile();
  WithStoredVariables([](CAppVariables& variables) {
    __int64 number = 0;
    CString text;
    EXPECT_TRUE(variables.GetNumValue(u"counter", number, true));
    EXPECT_EQ(number, 500);
    EXPECT_TRUE(variables.GetStringValue(u"motto", text));
    EXPECT_EQ(plat::ToUtf8(text.view()), "from outside");
    EXPECT_TRUE(variables.GetNumValue(u"ticket", number, true));
    EXPECT_EQ(number, 9);
    EXPECT_EQ(variables.Variables().size(), 3u) << "a variable was made";
  });
}
