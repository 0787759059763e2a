/*
 * Checks Windows accounts, security identifiers (SIDs) and access lists as they are built on Unix
 * users, groups and mode bits. SidOf and DaclOf call the API twice, once to learn the size and
 * once to fill a buffer of that size, and SubAuthorities takes the raw bytes apart so that tests
 * can compare numbers. The tests go from account names to lists put together in memory, and then
 * to the list of a real file, which is derived from its mode. The last one covers what cannot be
 * written back to a file.
 */
#include "win32/Security.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "testsupport/TestFolder.h"

using testsupport::TestFolder;

namespace {

std::vector<BYTE> SidOf(const char16_t* account) {
  DWORD cbSid = 0, cchDomain = 0;
  SID_NAME_USE use;
  // With no buffers the call has to fail, but it stores both sizes needed by the second call.
  EXPECT_FALSE(LookupAccountNameW(nullptr, account, nullptr, &cbSid, nullptr, &cchDomain, &use));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> sid(cbSid);
  std::vector<char16_t> domain(cchDomain);
  EXPECT_TRUE(LookupAccountNameW(nullptr, account, sid.data(), &cbSid, domain.data(), &cchDomain, &use));
  return sid;
}

std::vector<DWORD> SubAuthorities(const std::vector<BYTE>& sid) {
  // Byte 1 of a SID holds the number of its sub-authorities. They follow as four-byte values after
  // 8 bytes of revision, count and authority.
  std::vector<DWORD> out(sid[1]);
  // Copied byte by byte, since nothing promises that the data is aligned for a DWORD.
  for (size_t i = 0; i < out.size(); ++i) std::memcpy(&out[i], sid.data() + 8 + 4 * i, 4);
  return out;
}

// The (SID sub-authorities, mask, flags) of each entry of a file's DACL.
struct AceView {
  // A copy of the numbers, because the buffer they are read from is gone once DaclOf returns.
  std::vector<DWORD> sub;
  ACCESS_MASK mask;
  BYTE flags;
};
std::vector<AceView> DaclOf(const std::u16string& path) {
  DWORD needed = 0;
  EXPECT_FALSE(GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<BYTE> sd(needed);
  EXPECT_TRUE(GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, sd.data(), needed, &needed));
  BOOL present = FALSE, defaulted = FALSE;
  // Will point into sd, so it must not be used after that vector.
  PACL dacl = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  std::vector<AceView> out;
  // A descriptor may hold a null list, which gives an empty result here instead of a crash.
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    LPVOID ace = nullptr;
    EXPECT_TRUE(GetAce(dacl, i, &ace));
    auto* a = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // SidStart is only the first four bytes of the SID. The rest runs on behind the struct, so the
    // length has to come from the SID's own count: 8 + 4 * 2 = 16 bytes for a user.
    const BYTE* sid = reinterpret_cast<const BYTE*>(&a->SidStart);
    out.push_back({SubAuthorities(std::vector<BYTE>(sid, sid + 8 + 4 * sid[1])), a->Mask, a->Header.AceFlags});
  }
  return out;
}

}  // namespace

TEST(Security, AccountsMapToUnixAndWorldIdentifiers) {
  const std::vector<BYTE> root = SidOf(u"root");
  // Byte 7 is the last and lowest byte of the authority. Below authority 22, the first number is 1
  // for a user and 2 for a group, and the second is the Unix id, which is 0 for root.
  EXPECT_EQ(root[7], 22);  // S-1-22-1-0
  EXPECT_EQ(SubAuthorities(root), (std::vector<DWORD>{1, 0}));
  const std::vector<BYTE> everyone = SidOf(u"Everyone");
  EXPECT_EQ(everyone[7], 1);  // S-1-1-0
  EXPECT_EQ(SubAuthorities(everyone), std::vector<DWORD>{0});
  EXPECT_EQ(SubAuthorities(SidOf(u"Unix User\\root")), (std::vector<DWORD>{1, 0}));

  DWORD cbSid = 0, cchDomain = 0;
  SID_NAME_USE use;
  // The third name has an account that exists, but under a domain that is not known, and the
  // domain is not ignored.
  for (const char16_t* unknown : {u"no-such-account-here", u"", u"Other Domain\\root"}) {
    EXPECT_FALSE(LookupAccountNameW(nullptr, unknown, nullptr, &cbSid, nullptr, &cchDomain, &use));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));
  }

  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID made = nullptr;
  // Of the eight slots for sub-authorities only the first counts, as the argument 1 says. This
  // makes the SID 8 + 4 = 12 bytes long.
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &made));
  EXPECT_TRUE(EqualSid(made, const_cast<BYTE*>(everyone.data())));
  EXPECT_FALSE(EqualSid(made, const_cast<BYTE*>(root.data())));
  EXPECT_EQ(GetLengthSid(made), 12u);
  FreeSid(made);
}

TEST(Security, AclsHoldEntriesInOrderAndWithinTheirSize) {
  std::vector<BYTE> root = SidOf(u"root"), everyone = SidOf(u"Everyone");
  // The list header takes 8 bytes. An entry has 8 bytes of its own plus the SID, so a user takes 8
  // + 16 = 24 and Everyone 8 + 12 = 20. The 4 bytes left over cannot hold a further entry.
  std::vector<BYTE> bytes(8 + 24 + 20 + 4);  // a user entry, a world entry, too little for another
  PACL acl = reinterpret_cast<PACL>(bytes.data());
  ASSERT_TRUE(InitializeAcl(acl, static_cast<DWORD>(bytes.size()), ACL_REVISION));
  ASSERT_TRUE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ, root.data()));
  // An entry inserted before the first one.
  LPVOID first = nullptr;
  std::vector<BYTE> worldAce(20);
  {
    // AddAce wants a finished entry, so one is built in a small list of its own and copied out
    // before that list goes out of scope.
    std::vector<BYTE> tmp(8 + 20);
    PACL t = reinterpret_cast<PACL>(tmp.data());
    ASSERT_TRUE(InitializeAcl(t, static_cast<DWORD>(tmp.size()), ACL_REVISION));
    ASSERT_TRUE(AddAccessAllowedAceEx(t, ACL_REVISION, INHERITED_ACE, FILE_GENERIC_EXECUTE, everyone.data()));
    ASSERT_TRUE(GetAce(t, 0, &first));
    std::memcpy(worldAce.data(), first, worldAce.size());
  }
  // Index 0 puts the entry in front and moves the user entry to index 1, which the checks below
  // rely on.
  ASSERT_TRUE(AddAce(acl, ACL_REVISION, 0, worldAce.data(), static_cast<DWORD>(worldAce.size())));
  EXPECT_FALSE(AddAccessAllowedAce(acl, ACL_REVISION, FILE_GENERIC_READ, root.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALLOTTED_SPACE_EXCEEDED));

  ACL_SIZE_INFORMATION info{};
  ASSERT_TRUE(GetAclInformation(acl, &info, sizeof info, AclSizeInformation));
  EXPECT_EQ(info.AceCount, 2u);
  // Counts the header and both entries, 52 bytes in all, but not the 4 that are free.
  EXPECT_EQ(info.AclBytesInUse, 8u + 24 + 20);
  LPVOID ace = nullptr;
  ASSERT_TRUE(GetAce(acl, 0, &ace));
  EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceFlags, INHERITED_ACE);
  ASSERT_TRUE(GetAce(acl, 1, &ace));
  EXPECT_EQ(static_cast<ACCESS_ALLOWED_ACE*>(ace)->Mask, static_cast<DWORD>(FILE_GENERIC_READ));
  EXPECT_FALSE(GetAce(acl, 2, &ace));

  // A list whose entry claims more bytes than the list holds is not valid.
  static_cast<ACE_HEADER*>(ace)->AceSize = 200;
  EXPECT_FALSE(IsValidAcl(acl));
}

TEST(Security, FileDaclFollowsTheModeBits) {
  TestFolder folder;
  folder.Write("a.jpg", "x");
  ASSERT_EQ(::chmod(folder.Posix("a.jpg").c_str(), 0750), 0);
  const std::vector<AceView> dacl = DaclOf(folder.Win(u"a.jpg"));
  // One entry each for the owner, the group and everyone else, in that order. 0750 splits into 7,
  // 5 and 0.
  ASSERT_EQ(dacl.size(), 3u);
  struct stat st;
  ASSERT_EQ(::stat(folder.Posix("a.jpg").c_str(), &st), 0);
  // The ids are read from the file, so the test does not depend on who runs it.
  EXPECT_EQ(dacl[0].sub, (std::vector<DWORD>{1, st.st_uid}));
  // The write bit brings DELETE with it, which is why the group, with read and execute only, lacks
  // both.
  EXPECT_EQ(dacl[0].mask, static_cast<DWORD>(FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE | FILE_GENERIC_EXECUTE));
  EXPECT_EQ(dacl[1].sub, (std::vector<DWORD>{2, st.st_gid}));
  EXPECT_EQ(dacl[1].mask, static_cast<DWORD>(FILE_GENERIC_READ | FILE_GENERIC_EXECUTE));
  EXPECT_EQ(dacl[2].sub, std::vector<DWORD>{0});
  // Others have no rights, yet their entry stays in the list with an empty mask.
  EXPECT_EQ(dacl[2].mask, 0u);

  DWORD needed = 0;
  EXPECT_FALSE(GetFileSecurityW(folder.Win(u"missing.jpg").c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The file exists, so the error is about the kind of information asked for: the owner is not
  // supported here.
  EXPECT_FALSE(GetFileSecurityW(folder.Win(u"a.jpg").c_str(), OWNER_SECURITY_INFORMATION, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST(Security, DenyingEntriesCannotBeWritten) {
  TestFolder folder;
  folder.Write("a.jpg", "x");
  std::vector<BYTE> root = SidOf(u"root");
  std::vector<BYTE> bytes(64);
  PACL acl = reinterpret_cast<PACL>(bytes.data());
  ASSERT_TRUE(InitializeAcl(acl, 64, ACL_REVISION));
  // Building a denying entry in memory works. It is refused only when the list is to be written to
  // a file.
  ASSERT_TRUE(AddAccessDeniedAce(acl, ACL_REVISION, FILE_GENERIC_WRITE, root.data()));
  SECURITY_DESCRIPTOR sd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
  // The descriptor points to the list and does not copy it, so bytes must live as long as sd is
  // used.
  ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
  EXPECT_FALSE(SetFileSecurityW(folder.Win(u"a.jpg").c_str(), DACL_SECURITY_INFORMATION, &sd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // This bit follows from setting a list and cannot be changed by hand, while the protected bit
  // can.
  EXPECT_FALSE(SetSecurityDescriptorControl(&sd, SE_DACL_PRESENT, SE_DACL_PRESENT));
  EXPECT_TRUE(SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(&sd, &control, &revision));
  // The present bit comes from SetSecurityDescriptorDacl, and the protected one from the call that
  // succeeded.
  EXPECT_EQ(control, SE_DACL_PRESENT | SE_DACL_PROTECTED);
}
