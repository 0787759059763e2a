// The main of every test program (cmake/Orvida.cmake's orvida_test): the
// test framework's own, after the start of the fresh-process server
// (testsupport/FreshProcessServer.h), which must come before the framework
// reads its flags and before anything starts a thread. A fresh process the
// server makes goes on from here with its own arguments.
#include <gtest/gtest.h>

#include "testsupport/FreshProcessServer.h"
#include "testsupport/KeptExifTool.h"

namespace {

// A test's kept ExifTool ends with the test: the next test starts without
// it among its children.
class TestMainKeptToolEnd : public ::testing::EmptyTestEventListener {
 public:
  void OnTestEnd(const ::testing::TestInfo&) override { testsupport::StopKeptExifTool(); }
};

}  // namespace

int main(int argc, char** argv) {
  testsupport::StartFreshProcessServer(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TestMainKeptToolEnd);
  return RUN_ALL_TESTS();
}
