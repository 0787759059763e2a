// The main of every test program (cmake/Orvida.cmake's orvida_test): the
// test framework's own, after the start of the fresh-process server
// (testsupport/FreshProcessServer.h), which must come before the framework
// reads its flags and before anything starts a thread. A fresh process the
// server makes goes on from here with its own arguments.
#include <gtest/gtest.h>

#include "testsupport/FreshProcessServer.h"

int main(int argc, char** argv) {
  testsupport::StartFreshProcessServer(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
