/*
 * Checks that GUIDs are printed in registry form and that new ones are random, well formed and
 * distinct. GUIDs are compared as text through GuidText, with sets catching duplicates across
 * calls and threads. The fork test sends the child's GUID back through a pipe, so that both
 * processes' results can be compared in the parent.
 */
#include "win32/Guid.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "win32/TextConv.h"

namespace {

// "{8-4-4-4-12}" of upper-case hexadecimal digits.
bool IsRegistryForm(const std::string& s) {
  // 32 digits, 4 dashes and 2 braces make 38 characters.
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return false;
  for (size_t i = 1; i < 37; ++i) {
    // With the brace at 0 the first group takes 1 to 8, so the dashes fall at 9, 14, 19 and 24.
    bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? s[i] != '-' : !((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'F'))) return false;
  }
  return true;
}

std::string GuidText(const GUID& g) {
  char16_t buf[39];
  // The count returned includes the terminator: 38 characters and one more.
  EXPECT_EQ(StringFromGUID2(g, buf, 39), 39);
  return plat::ToUtf8(buf);
}

TEST(Guid, StringFormIsTheUpperCaseRegistryForm) {
  GUID g = {0x0123ABCD, 0x4567, 0x89EF, {0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10}};
  EXPECT_EQ(GuidText(g), "{0123ABCD-4567-89EF-FEDC-BA9876543210}");
  EXPECT_EQ(GuidText(GUID_NULL), "{00000000-0000-0000-0000-000000000000}");

  char16_t buf[64];
  buf[0] = u'#';
  // Room for 38 leaves none for the terminator: the call returns 0 and writes nothing, which the
  // '#' shows.
  EXPECT_EQ(StringFromGUID2(g, buf, 38), 0);
  EXPECT_EQ(buf[0], u'#');
  EXPECT_EQ(StringFromGUID2(g, nullptr, 39), 0);
}

TEST(Guid, NewGuidsAreRandomVersion4) {
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    EXPECT_EQ(g.Data3 >> 12, 4);
    // The top two bits of this byte must be 10, so the first digit of the fourth group, s[20], is
    // 8, 9, A or B.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
    std::string s = GuidText(g);
    EXPECT_TRUE(IsRegistryForm(s)) << s;
    EXPECT_EQ(s[15], '4') << s;
    EXPECT_NE(std::string("89AB").find(s[20]), std::string::npos) << s;
    EXPECT_TRUE(seen.insert(s).second) << s;
  }
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

// The random bytes come in blocks kept per thread: threads drawing at once,
// and a child process that starts with a copy of its parent's block, each
// still make GUIDs of their own.
TEST(Guid, ThreadsAndForkedChildrenMakeGuidsOfTheirOwn) {
  constexpr int kThreads = 4;
  constexpr int kEach = 600;  // more than one block a thread
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kEach; ++i) {
        GUID g;
        // A failed call adds nothing, and the list size checked after the join then falls short of
        // kEach.
        if (CoCreateGuid(&g) == S_OK) made[t].push_back(GuidText(g));
      }
    });
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> seen;
  for (const auto& list : made) {
    EXPECT_EQ(list.size(), static_cast<size_t>(kEach));
    for (const std::string& s : list) EXPECT_TRUE(seen.insert(s).second) << s;
  }

  GUID first;
  ASSERT_EQ(CoCreateGuid(&first), S_OK);  // this thread's block is filled
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child sends the raw bytes and leaves through _exit, so it does not run the parent's exit
    // handlers or go on with the remaining tests.
    GUID g{};
    const bool made = CoCreateGuid(&g) == S_OK;
    const ssize_t written = made ? ::write(fds[1], &g, sizeof g) : -1;
    ::_exit(written == static_cast<ssize_t>(sizeof g) ? 0 : 1);
  }
  ::close(fds[1]);
  GUID inChild{};
  const ssize_t got = ::read(fds[0], &inChild, sizeof inChild);
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof inChild));
  GUID inParent;
  // Parent and child both draw their next GUID from the state they had at the fork, so a copied
  // block used as it stands would give the same one twice.
  ASSERT_EQ(CoCreateGuid(&inParent), S_OK);
  EXPECT_NE(GuidText(inChild), GuidText(inParent));
  EXPECT_NE(GuidText(inChild), GuidText(first));
}

}  // namespace
