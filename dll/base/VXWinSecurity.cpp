#include "base/VXWinSecurity.h"

#include <vector>

#include "win32/Security.h"

namespace {

// Frees a SID made by AllocateAndInitializeSid on every path.
struct WorldSid {
  PSID sid = nullptr;
  ~WorldSid() {
    if (sid) FreeSid(sid);
  }
};

}  // namespace

DWORD VXWinSecurity::AddAccessRights(const CString& strPath, LPCWSTR pszAccount, DWORD dwAccessMask) {
  // 1. The account's identifier.
  std::vector<BYTE> accountSid;
  WorldSid world;
  PSID sid = nullptr;
  if (pszAccount) {
    DWORD cbSid = 0, cchDomain = 0;
    SID_NAME_USE use;
    if (LookupAccountNameW(nullptr, pszAccount, nullptr, &cbSid, nullptr, &cchDomain, &use))
      return ERROR_INVALID_PARAMETER;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return GetLastError();
    accountSid.resize(cbSid);
    std::vector<WCHAR> domain(cchDomain);
    if (!LookupAccountNameW(nullptr, pszAccount, accountSid.data(), &cbSid, domain.data(), &cchDomain, &use))
      return GetLastError();
    sid = accountSid.data();
  } else {
    SID_IDENTIFIER_AUTHORITY worldAuthority = SECURITY_WORLD_SID_AUTHORITY;
    if (!AllocateAndInitializeSid(&worldAuthority, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &world.sid))
      return GetLastError();
    sid = world.sid;
  }

  // 2. The object's current list.
  DWORD needed = 0;
  if (!GetFileSecurityW(strPath, DACL_SECURITY_INFORMATION, nullptr, 0, &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return GetLastError();
  }
  std::vector<BYTE> oldSd(needed);
  if (!GetFileSecurityW(strPath, DACL_SECURITY_INFORMATION, oldSd.data(), needed, &needed)) return GetLastError();
  BOOL present = FALSE, defaulted = FALSE;
  PACL oldDacl = nullptr;
  if (!GetSecurityDescriptorDacl(oldSd.data(), &present, &oldDacl, &defaulted)) return GetLastError();
  ACL_SIZE_INFORMATION info{0, sizeof(ACL), 0};
  if (present && oldDacl && !GetAclInformation(oldDacl, &info, sizeof info, AclSizeInformation)) return GetLastError();

  // 3. The new list.
  const DWORD newSize = info.AclBytesInUse + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  std::vector<BYTE> newAclBytes((newSize + 3) & ~3u);
  PACL newDacl = reinterpret_cast<PACL>(newAclBytes.data());
  if (!InitializeAcl(newDacl, static_cast<DWORD>(newAclBytes.size()), ACL_REVISION)) return GetLastError();

  // 4. The explicit entries of other accounts, up to the first inherited entry.
  DWORD index = 0;
  const DWORD count = present && oldDacl ? info.AceCount : 0;
  for (; index < count; ++index) {
    LPVOID ace = nullptr;
    if (!GetAce(oldDacl, index, &ace)) return GetLastError();
    auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceFlags & INHERITED_ACE) break;
    PSID aceSid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    if (EqualSid(aceSid, sid)) continue;
    if (!AddAce(newDacl, ACL_REVISION, MAXDWORD, ace, header->AceSize)) return GetLastError();
  }
  // 5. The account's one entry.
  if (!AddAccessAllowedAce(newDacl, ACL_REVISION, dwAccessMask, sid)) return GetLastError();
  // 6. The inherited entries and all after them, unchanged.
  for (; index < count; ++index) {
    LPVOID ace = nullptr;
    if (!GetAce(oldDacl, index, &ace)) return GetLastError();
    if (!AddAce(newDacl, ACL_REVISION, MAXDWORD, ace, static_cast<ACE_HEADER*>(ace)->AceSize)) return GetLastError();
  }

  // 7. A new descriptor that keeps the old one's inheritance state.
  SECURITY_DESCRIPTOR sd;
  if (!InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION)) return GetLastError();
  if (!SetSecurityDescriptorDacl(&sd, TRUE, newDacl, FALSE)) return GetLastError();
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(oldSd.data(), &control, &revision)) return GetLastError();
  if (control & SE_DACL_AUTO_INHERITED) {
    const SECURITY_DESCRIPTOR_CONTROL bits = SE_DACL_AUTO_INHERITED | SE_DACL_AUTO_INHERIT_REQ;
    if (!SetSecurityDescriptorControl(&sd, bits, bits)) return GetLastError();
  } else if (control & SE_DACL_PROTECTED) {
    if (!SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) return GetLastError();
  }

  // 8. Written back.
  if (!SetFileSecurityW(strPath, DACL_SECURITY_INFORMATION, &sd)) return GetLastError();
  return 0;
}
