// The running program's Database object, asked by another program
// (orvida-automate): the application hands out the one object start-up made
// with the engine, and an object made through the class object answers for
// the program, which here has no database open.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/FileBytes.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"

namespace {

class DatabaseProgram : public ::testing::Test, public apptest::OrvidaInstall {
 protected:
  struct Answer {
    int code;
    std::string out, err;
  };
  // The tool's calls on the class, in the program's own environment.
  Answer Ask(const std::vector<std::string>& calls) {
    std::vector<std::string> arguments = {testsupport::OwnProgramFolder() + "/orvida-automate"};
    arguments.insert(arguments.end(), calls.begin(), calls.end());
    const std::string err = dir_.Posix("automate-" + std::to_string(++asked_) + ".txt");
    testsupport::ProgramChild tool(arguments,
                                   testsupport::ProgramChild::IsolatedEnvironment(
                                       dir_.Posix("home"), dir_.Posix("appdata"), dir_.Posix("run"),
                                       dir_.Posix("tmp"), ""),
                                   err);
    const int code = tool.Wait();
    return {code, testsupport::FileBytes(err + ".out"), tool.Err()};
  }
  int asked_ = 0;
};

TEST_F(DatabaseProgram, AnotherProgramReachesTheDatabaseObjectOfTheRunningProgram) {
  auto program = Start();
  ASSERT_TRUE(WaitForLog(apptest::kStartupTestsShown)) << program->Err() << Log();
  const Answer application = Ask({"Application", "Database"});
  EXPECT_EQ(application.code, 0) << application.err;
  EXPECT_EQ(application.out, "(object)\n");
  const Answer database = Ask({"Database", "ReadOnly", "FileName", "GUID", "GetFiles(IMG_1.jpg)"});
  EXPECT_EQ(database.code, 0) << database.err;
  EXPECT_EQ(database.out, "True\n\n\n(object)\n");
  program->Signal(SIGTERM);
  EXPECT_EQ(program->Wait(), 0) << program->Err();
}

}  // namespace
