/*
 * Emulates the Win32 security calls on POSIX accounts and ACLs. SIDs and access lists are built
 * and walked as raw bytes in the Windows layout, so callers can size, copy and index them as on
 * Windows. GetFileSecurityW reads a path's POSIX ACLs, turns the entries into allow entries with
 * Unix or Everyone SIDs and packs them into one self-relative descriptor. SetFileSecurityW goes
 * the other way: it checks the DACL, sorts its entries by account into a PosixPlan and writes the
 * ACL built from that. A list must go through InitializeAcl before entries are added, and a
 * descriptor through InitializeSecurityDescriptor before a DACL is attached.
 */
#include "win32/Security.h"

#include <acl/libacl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <algorithm>
#include <vector>

#include "win32/Paths.h"
#include "text/TextCompare.h"
#include "win32/TextConv.h"
#include "kernel/Fail.h"

using plat::detail::FailWith;

namespace {

constexpr BYTE kUnixAuthority = 22;       // S-1-22-...: Unix users (1) and groups (2)
constexpr DWORD kUnixUserRid = 1;
constexpr DWORD kUnixGroupRid = 2;
// As the starting index of AddAce this asks for the entries to go at the end of the list.
constexpr DWORD kNoIndex = 0xFFFFFFFFu;


// ---- SIDs ----

DWORD SidLength(BYTE subAuthorities) { return 8 + 4u * subAuthorities; }

// The layout is an 8-byte head (revision, count, 6-byte authority) followed by 4 bytes per RID, so
// two RIDs make 16 bytes and one makes 12. The count is kept in a BYTE and ValidSid accepts at
// most 15.
std::vector<BYTE> MakeSid(const BYTE authority[6], std::initializer_list<DWORD> rids) {
  std::vector<BYTE> sid(SidLength(static_cast<BYTE>(rids.size())));
  SID* s = reinterpret_cast<SID*>(sid.data());
  s->Revision = SID_REVISION;
  s->SubAuthorityCount = static_cast<BYTE>(rids.size());
  std::memcpy(s->IdentifierAuthority.Value, authority, 6);
  DWORD* sub = reinterpret_cast<DWORD*>(sid.data() + 8);
  for (DWORD r : rids) *sub++ = r;
  return sid;
}

// Puts the kind first and the id second, the order AccountOf expects: uid 1000 becomes
// S-1-22-1-1000.
std::vector<BYTE> UnixSid(DWORD kind, DWORD id) {
  const BYTE authority[6] = {0, 0, 0, 0, 0, kUnixAuthority};
  return MakeSid(authority, {kind, id});
}

std::vector<BYTE> WorldSid() {
  const BYTE authority[6] = {0, 0, 0, 0, 0, 1};
  return MakeSid(authority, {SECURITY_WORLD_RID});
}

// Looks only at the first two bytes, so it says nothing about whether the sub-authorities lie
// inside the caller's buffer. SetFileSecurityW therefore compares the full length with the entry
// size as well.
bool ValidSid(const void* p) {
  if (!p) return false;
  const SID* s = static_cast<const SID*>(p);
  return s->Revision == SID_REVISION && s->SubAuthorityCount <= 15;
}

// Copies the value out rather than dereferencing, so the SID need not be aligned. The index is not
// checked; callers test SubAuthorityCount first.
DWORD SubAuthority(const void* sid, int i) {
  DWORD v;
  std::memcpy(&v, static_cast<const BYTE*>(sid) + 8 + 4 * i, 4);
  return v;
}

// What a SID names here.
enum class Who { None, User, Group, World };
// The id is a uid or a gid depending on who, and stays 0 for World and None, so it means nothing
// without looking at who.
struct Account {
  Who who = Who::None;
  DWORD id = 0;
};

// The reverse of UnixSid and WorldSid. The sub-authority count must match exactly, so S-1-22-1 or
// a SID with a further RID behind the id yields None, which SetFileSecurityW refuses as unmapped.
// The SID must have passed ValidSid.
Account AccountOf(const void* sid) {
  const SID* s = static_cast<const SID*>(sid);
  const BYTE* a = s->IdentifierAuthority.Value;
  const bool unixAuthority = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0 && a[4] == 0 && a[5] == kUnixAuthority;
  const bool worldAuthority = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0 && a[4] == 0 && a[5] == 1;
  if (worldAuthority && s->SubAuthorityCount == 1 && SubAuthority(sid, 0) == SECURITY_WORLD_RID) return {Who::World, 0};
  if (unixAuthority && s->SubAuthorityCount == 2) {
    if (SubAuthority(sid, 0) == kUnixUserRid) return {Who::User, SubAuthority(sid, 1)};
    if (SubAuthority(sid, 0) == kUnixGroupRid) return {Who::Group, SubAuthority(sid, 1)};
  }
  return {};
}

bool LookUpUser(const std::string& name, uid_t& uid) {
  std::vector<char> buf(16384);
  passwd pw{}, *res = nullptr;
  // An unknown name gives a zero return with a null result, so both have to be tested. A failed
  // lookup is reported the same way as a missing name, and uid is then left untouched.
  if (getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &res) != 0 || !res) return false;
  uid = res->pw_uid;
  return true;
}

bool LookUpGroup(const std::string& name, gid_t& gid) {
  std::vector<char> buf(16384);
  group gr{}, *res = nullptr;
  if (getgrnam_r(name.c_str(), &gr, buf.data(), buf.size(), &res) != 0 || !res) return false;
  gid = res->gr_gid;
  return true;
}

// ---- ACL walking ----

struct AclView {
  PACL acl;
  BYTE* Begin() const { return reinterpret_cast<BYTE*>(acl) + sizeof(ACL); }
  // This is the end of the space the list may grow into, not the end of its entries; BytesInUse
  // finds the latter.
  BYTE* End() const { return reinterpret_cast<BYTE*>(acl) + acl->AclSize; }
};

// The bytes in use (the header and every entry); 0 when an entry runs past the list.
DWORD BytesInUse(PACL acl) {
  // Entries vary in length, so the end is found only by stepping from one to the next. An empty
  // list gives sizeof(ACL), which leaves 0 free to mean a broken one.
  AclView v{acl};
  BYTE* p = v.Begin();
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (p + sizeof(ACE_HEADER) > v.End()) return 0;
    ACE_HEADER h;
    std::memcpy(&h, p, sizeof h);
    const WORD size = h.AceSize;
    // A size smaller than the header would let the walk stall or land inside an entry, so it
    // counts as broken too.
    if (size < sizeof(ACE_HEADER) || p + size > v.End()) return 0;
    p += size;
  }
  return static_cast<DWORD>(p - reinterpret_cast<BYTE*>(acl));
}

// The tests run in this order because BytesInUse reads AclSize and AceCount, which must not happen
// through a null pointer. Once this holds, AceAt can step over the entries without bounds checks
// of its own.
bool AclOk(PACL acl) {
  return acl && (acl->AclRevision == ACL_REVISION || acl->AclRevision == ACL_REVISION_DS) &&
         acl->AclSize >= sizeof(ACL) && BytesInUse(acl) != 0;
}

// Needs a list that passed AclOk and an index no greater than AceCount. An index equal to AceCount
// gives the first free byte, which AddAce uses to append.
BYTE* AceAt(PACL acl, DWORD index) {
  BYTE* p = AclView{acl}.Begin();
  for (DWORD i = 0; i < index; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, p, sizeof h);
    p += h.AceSize;
  }
  return p;
}

// Shared by the allow and deny calls, which differ only in type and flags. The entry is appended,
// and AceCount is raised only after its bytes are in place, so a refused call leaves the list
// unchanged.
BOOL AddSidAce(PACL pAcl, DWORD revision, BYTE type, DWORD flags, DWORD mask, PSID pSid) {
  if (!AclOk(pAcl) || revision < ACL_REVISION || revision > ACL_REVISION_DS) return FailWith(ERROR_INVALID_ACL);
  if (!ValidSid(pSid)) return FailWith(ERROR_INVALID_SID);
  if (flags & ~0x1Fu) return FailWith(ERROR_INVALID_PARAMETER);
  const DWORD sidLen = GetLengthSid(pSid);
  // The struct's last DWORD is already the start of the SID, so it is taken off before the SID
  // length is added. For a 16-byte Unix SID that is 12 - 4 + 16 = 24 bytes.
  const DWORD aceSize = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sidLen;
  const DWORD used = BytesInUse(pAcl);
  if (used + aceSize > pAcl->AclSize) return FailWith(ERROR_ALLOTTED_SPACE_EXCEEDED);
  BYTE* p = reinterpret_cast<BYTE*>(pAcl) + used;
  ACCESS_ALLOWED_ACE ace{};
  ace.Header.AceType = type;
  ace.Header.AceFlags = static_cast<BYTE>(flags);
  ace.Header.AceSize = static_cast<WORD>(aceSize);
  ace.Mask = mask;
  std::memcpy(p, &ace, sizeof(ACE_HEADER) + sizeof(ACCESS_MASK));
  std::memcpy(p + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK), pSid, sidLen);
  ++pAcl->AceCount;
  return TRUE;
}

// ---- descriptors ----

bool SelfRelative(const void* sd) {
  // Self-relative descriptors hold offsets from their own start where absolute ones hold pointers,
  // so this must be known before the Dacl field is read.
  return static_cast<const SECURITY_DESCRIPTOR*>(sd)->Control & SE_SELF_RELATIVE;
}

// ---- POSIX ACLs ----

struct AclFree {
  void operator()(void* p) const { acl_free(p); }
};
// acl_t is itself a pointer type, so the pointer is stripped for unique_ptr to add it back.
typedef std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree> AclPtr;

// A single one of these bits is enough to grant the POSIX right, so FILE_APPEND_DATA alone already
// gives w. Bits that the FILE_GENERIC_* masks share, such as SYNCHRONIZE, are left out; otherwise
// an execute-only entry from MaskOf would come back with read as well.
constexpr ACCESS_MASK kReadMask = FILE_READ_DATA | GENERIC_READ | GENERIC_ALL;
constexpr ACCESS_MASK kWriteMask = FILE_WRITE_DATA | FILE_APPEND_DATA | GENERIC_WRITE | GENERIC_ALL;
constexpr ACCESS_MASK kExecuteMask = FILE_EXECUTE | GENERIC_EXECUTE | GENERIC_ALL;

// Each result contains a bit that Rights::Add recognises for the same right and none for the
// others, so rwx survives being read and written back. DELETE goes along with write but on its own
// maps to no POSIX right.
ACCESS_MASK MaskOf(bool r, bool w, bool x) {
  ACCESS_MASK m = 0;
  if (r) m |= FILE_GENERIC_READ;
  if (w) m |= FILE_GENERIC_WRITE | DELETE;
  if (x) m |= FILE_GENERIC_EXECUTE;
  return m;
}

// The id is filled only for named users and groups. For the owner and the owning group it stays 0,
// and SidOfEntry takes the real id from stat.
struct AclEntry {
  acl_tag_t tag;
  DWORD id;
  bool r, w, x;
};

// The entries of one POSIX ACL, the rights of the group class cut by the mask.
bool ReadPosixAcl(acl_t acl, std::vector<AclEntry>& out) {
  bool haveMask = false, mr = true, mw = true, mx = true;
  acl_entry_t e;
  for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &e) == 1; which = ACL_NEXT_ENTRY) {
    acl_tag_t tag;
    acl_permset_t perms;
    if (acl_get_tag_type(e, &tag) != 0 || acl_get_permset(e, &perms) != 0) return false;
    AclEntry entry{tag, 0, acl_get_perm(perms, ACL_READ) == 1, acl_get_perm(perms, ACL_WRITE) == 1,
                acl_get_perm(perms, ACL_EXECUTE) == 1};
    // The mask is remembered and not passed on as an entry, since it names no account. It is
    // applied after the loop because the entries it limits may come before it.
    if (tag == ACL_MASK) {
      haveMask = true;
      mr = entry.r;
      mw = entry.w;
      mx = entry.x;
      continue;
    }
    if (tag == ACL_USER || tag == ACL_GROUP) {
      void* q = acl_get_qualifier(e);
      if (!q) return false;
      entry.id = tag == ACL_USER ? *static_cast<uid_t*>(q) : *static_cast<gid_t*>(q);
      acl_free(q);
    }
    out.push_back(entry);
  }
  // Windows lists have no mask, so the effective rights are reported instead: a named group with
  // rwx under a mask of r-x comes out as r-x. The owner and others are not subject to the mask and
  // keep their rights.
  if (haveMask) {
    for (AclEntry& en : out) {
      if (en.tag == ACL_USER || en.tag == ACL_GROUP || en.tag == ACL_GROUP_OBJ) {
        en.r = en.r && mr;
        en.w = en.w && mw;
        en.x = en.x && mx;
      }
    }
  }
  // The order of a canonical POSIX ACL: owner, users, owning group, groups, others.
  auto rank = [](acl_tag_t t) {
    switch (t) {
      case ACL_USER_OBJ: return 0;
      case ACL_USER: return 1;
      case ACL_GROUP_OBJ: return 2;
      case ACL_GROUP: return 3;
      default: return 4;
    }
  };
  // The stable sort keeps named users, and named groups, in the order the ACL gave them.
  std::stable_sort(out.begin(), out.end(),
                   [&](const AclEntry& a, const AclEntry& b) { return rank(a.tag) < rank(b.tag); });
  return true;
}

// Owner and owning group get the ids of the file itself. The default case is in practice
// ACL_OTHER, since ReadPosixAcl has dropped the mask, and it becomes Everyone.
std::vector<BYTE> SidOfEntry(const AclEntry& e, const struct stat& st) {
  switch (e.tag) {
    case ACL_USER_OBJ: return UnixSid(kUnixUserRid, st.st_uid);
    case ACL_USER: return UnixSid(kUnixUserRid, e.id);
    case ACL_GROUP_OBJ: return UnixSid(kUnixGroupRid, st.st_gid);
    case ACL_GROUP: return UnixSid(kUnixGroupRid, e.id);
    default: return WorldSid();
  }
}

// Rights only accumulate, so several allow entries for one account add up: one with read and one
// with write give rw.
struct Rights {
  bool r = false, w = false, x = false;
  void Add(ACCESS_MASK m) {
    r = r || (m & kReadMask);
    w = w || (m & kWriteMask);
    x = x || (m & kExecuteMask);
  }
};

// One ACL's worth of allowed rights by account.
struct PosixPlan {
  Rights owner, owningGroup, other;
  std::vector<std::pair<uid_t, Rights>> users;
  std::vector<std::pair<gid_t, Rights>> groups;
  // Set by any added entry, even one whose mask grants nothing. SetFileSecurityW uses it to tell a
  // folder with default entries from one whose default ACL is to be removed.
  bool any = false;

  // A POSIX ACL may hold only one entry per named user or group, so repeated SIDs are merged into
  // one slot. The reference is good only until the next insertion, so it must be used at once.
  template <typename Id>
  static Rights& Slot(std::vector<std::pair<Id, Rights>>& v, Id id) {
    for (auto& p : v)
      if (p.first == id) return p.second;
    v.emplace_back(id, Rights{});
    return v.back().second;
  }
  // An entry naming the file's own uid or gid goes to the owner or owning-group entry, not to a
  // named one. With st_uid 1000, S-1-22-1-1000 lands in owner and S-1-22-1-1001 in users. Entries
  // without an account are rejected by the caller beforehand.
  void Add(const Account& a, ACCESS_MASK m, const struct stat& st) {
    any = true;
    switch (a.who) {
      case Who::World: other.Add(m); break;
      case Who::User:
        if (a.id == st.st_uid)
          owner.Add(m);
        else
          Slot(users, static_cast<uid_t>(a.id)).Add(m);
        break;
      case Who::Group:
        if (a.id == st.st_gid)
          owningGroup.Add(m);
        else
          Slot(groups, static_cast<gid_t>(a.id)).Add(m);
        break;
      case Who::None: break;
    }
  }
};

// Takes acl by reference because acl_create_entry may replace the handle, and the caller has to go
// on with the new one. The qualifier points to a uid_t or gid_t for named entries and is null for
// the other tags.
bool AddPosixEntry(acl_t& acl, acl_tag_t tag, const void* qualifier, const Rights& r) {
  acl_entry_t e;
  acl_permset_t perms;
  if (acl_create_entry(&acl, &e) != 0 || acl_set_tag_type(e, tag) != 0) return false;
  if (qualifier && acl_set_qualifier(e, qualifier) != 0) return false;
  if (acl_get_permset(e, &perms) != 0 || acl_clear_perms(perms) != 0) return false;
  if (r.r) acl_add_perm(perms, ACL_READ);
  if (r.w) acl_add_perm(perms, ACL_WRITE);
  if (r.x) acl_add_perm(perms, ACL_EXECUTE);
  return acl_set_permset(e, perms) == 0;
}

// Owner, owning group and others are written even when the plan gives them nothing, as a valid
// POSIX ACL needs all three. An account the Windows list left out thus ends up with no rights in
// its entry.
AclPtr BuildPosixAcl(const PosixPlan& plan) {
  acl_t acl = acl_init(5);
  if (!acl) return nullptr;
  // acl_create_entry may move the list, so it is owned only once complete.
  bool ok = AddPosixEntry(acl, ACL_USER_OBJ, nullptr, plan.owner);
  for (const auto& u : plan.users) ok = ok && AddPosixEntry(acl, ACL_USER, &u.first, u.second);
  ok = ok && AddPosixEntry(acl, ACL_GROUP_OBJ, nullptr, plan.owningGroup);
  for (const auto& g : plan.groups) ok = ok && AddPosixEntry(acl, ACL_GROUP, &g.first, g.second);
  ok = ok && AddPosixEntry(acl, ACL_OTHER, nullptr, plan.other);
  // Named entries make a mask mandatory. The calculated one is the union of the group-class
  // rights, so it cuts none of those just written and ReadPosixAcl reads the same rights back.
  if (ok && (!plan.users.empty() || !plan.groups.empty())) ok = acl_calc_mask(&acl) == 0;
  AclPtr result(acl);
  if (!ok) return nullptr;
  return result;
}

// Leaves the last error set on failure, so callers just return FALSE.
bool MapPath(LPCWSTR path, std::string& posix) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const DWORD err = plat::MapWindowsPath(path, nullptr, &posix);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return false;
  }
  return true;
}

}  // namespace

// ---- SIDs ----

BOOL LookupAccountNameW(LPCWSTR lpSystemName, LPCWSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                        LPWSTR ReferencedDomainName, LPDWORD cchReferencedDomainName, PSID_NAME_USE peUse) {
  // Sid and the domain buffer may be null here, because a caller may first ask for the sizes; the
  // two counters may not.
  if (!lpAccountName || !cbSid || !cchReferencedDomainName) return FailWith(ERROR_INVALID_PARAMETER);
  if (lpSystemName && *lpSystemName) return FailWith(ERROR_NONE_MAPPED);  // only the local system is known
  std::u16string name(lpAccountName);
  // "DOMAIN\name": the domain must be one of ours.
  std::u16string domainGiven;
  if (auto cut = name.find(u'\\'); cut != std::u16string::npos) {
    domainGiven = name.substr(0, cut);
    name = name.substr(cut + 1);
  }
  std::vector<BYTE> sid;
  std::u16string domain;
  SID_NAME_USE use = SidTypeUnknown;
  const std::string narrow = plat::ToUtf8(name);
  uid_t uid;
  gid_t gid;
  // Everyone is tried before the account databases, and users before groups, so a name that is
  // both a user and a group resolves to the user.
  if (plat::detail::CompareFolded(name, u"Everyone") == 0) {
    sid = WorldSid();
    use = SidTypeWellKnownGroup;
  } else if (!narrow.empty() && LookUpUser(narrow, uid)) {
    sid = UnixSid(kUnixUserRid, uid);
    domain = u"Unix User";
    use = SidTypeUser;
  } else if (!narrow.empty() && LookUpGroup(narrow, gid)) {
    sid = UnixSid(kUnixGroupRid, gid);
    domain = u"Unix Group";
    use = SidTypeGroup;
  } else {
    return FailWith(ERROR_NONE_MAPPED);
  }
  // The domain can be compared only now, since the kind of account found decides which one is
  // right. The comparison folds case, and a name given without a domain skips it.
  if (!domainGiven.empty() && plat::detail::CompareFolded(domainGiven, domain) != 0) return FailWith(ERROR_NONE_MAPPED);
  const DWORD sidNeeded = static_cast<DWORD>(sid.size());
  const DWORD domainNeeded = static_cast<DWORD>(domain.size()) + 1;
  // Both sizes are reported together, so one retry is enough. The domain size includes the
  // terminator here but not on success: for a user, "Unix User" asks for 10 characters and then
  // reports 9.
  if (!Sid || *cbSid < sidNeeded || !ReferencedDomainName || *cchReferencedDomainName < domainNeeded) {
    *cbSid = sidNeeded;
    *cchReferencedDomainName = domainNeeded;
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(Sid, sid.data(), sid.size());
  std::memcpy(ReferencedDomainName, domain.c_str(), domainNeeded * sizeof(char16_t));
  *cbSid = sidNeeded;
  *cchReferencedDomainName = domainNeeded - 1;
  if (peUse) *peUse = use;
  return TRUE;
}

// Only the first nSubAuthorityCount values are used and the rest ignored. The result belongs to
// the caller, who must release it with FreeSid.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY pIdentifierAuthority, BYTE nSubAuthorityCount, DWORD n0,
                              DWORD n1, DWORD n2, DWORD n3, DWORD n4, DWORD n5, DWORD n6, DWORD n7, PSID* pSid) {
  if (!pIdentifierAuthority || !pSid || nSubAuthorityCount == 0 || nSubAuthorityCount > 8)
    return FailWith(ERROR_INVALID_PARAMETER);
  const DWORD all[8] = {n0, n1, n2, n3, n4, n5, n6, n7};
  BYTE* p = new BYTE[SidLength(nSubAuthorityCount)];
  SID* s = reinterpret_cast<SID*>(p);
  s->Revision = SID_REVISION;
  s->SubAuthorityCount = nSubAuthorityCount;
  s->IdentifierAuthority = *pIdentifierAuthority;
  std::memcpy(p + 8, all, 4u * nSubAuthorityCount);
  *pSid = p;
  return TRUE;
}

// Matches the new BYTE[] in AllocateAndInitializeSid, so only pointers from there, or null, may be
// passed.
LPVOID FreeSid(PSID pSid) {
  delete[] static_cast<BYTE*>(pSid);
  return nullptr;
}

DWORD GetLengthSid(PSID pSid) {
  return ValidSid(pSid) ? SidLength(static_cast<SID*>(pSid)->SubAuthorityCount) : 0;
}

BOOL EqualSid(PSID pSid1, PSID pSid2) {
  if (!ValidSid(pSid1) || !ValidSid(pSid2)) return FailWith(ERROR_INVALID_SID);
  // Clears the last error so that a caller can tell FALSE for two different SIDs from FALSE for an
  // invalid one.
  SetLastError(ERROR_SUCCESS);
  const DWORD len = GetLengthSid(pSid1);
  return len == GetLengthSid(pSid2) && std::memcmp(pSid1, pSid2, len) == 0;
}

// ---- ACLs ----

BOOL InitializeAcl(PACL pAcl, DWORD nAclLength, DWORD dwAclRevision) {
  if (!pAcl || nAclLength < sizeof(ACL) || nAclLength > 0xFFFF ||
      (dwAclRevision != ACL_REVISION && dwAclRevision != ACL_REVISION_DS))
    return FailWith(ERROR_INVALID_PARAMETER);
  pAcl->AclRevision = static_cast<BYTE>(dwAclRevision);
  pAcl->Sbz1 = 0;
  // Rounding down keeps the list inside the caller's buffer: 30 bytes become 28. The upper limit
  // above exists because AclSize is a WORD.
  pAcl->AclSize = static_cast<WORD>(nAclLength & ~3u);  // entries stay aligned to 4 bytes
  pAcl->AceCount = 0;
  pAcl->Sbz2 = 0;
  return TRUE;
}

BOOL IsValidAcl(PACL pAcl) { return AclOk(pAcl) ? TRUE : FALSE; }

BOOL GetAclInformation(PACL pAcl, LPVOID pAclInformation, DWORD nAclInformationLength,
                       ACL_INFORMATION_CLASS dwAclInformationClass) {
  if (!AclOk(pAcl)) return FailWith(ERROR_INVALID_ACL);
  if (dwAclInformationClass != AclSizeInformation || !pAclInformation ||
      nAclInformationLength < sizeof(ACL_SIZE_INFORMATION))
    return FailWith(ERROR_INVALID_PARAMETER);
  auto* info = static_cast<ACL_SIZE_INFORMATION*>(pAclInformation);
  info->AceCount = pAcl->AceCount;
  info->AclBytesInUse = BytesInUse(pAcl);
  info->AclBytesFree = pAcl->AclSize - info->AclBytesInUse;
  return TRUE;
}

// The pointer handed out leads into the list itself, not to a copy, so it is good only as long as
// the list stays where it is and AddAce does not shift the entries.
BOOL GetAce(PACL pAcl, DWORD dwAceIndex, LPVOID* pAce) {
  if (!AclOk(pAcl) || !pAce) return FailWith(ERROR_INVALID_PARAMETER);
  if (dwAceIndex >= pAcl->AceCount) return FailWith(ERROR_INVALID_PARAMETER);
  *pAce = AceAt(pAcl, dwAceIndex);
  return TRUE;
}

// The whole list is checked and measured before the ACL is touched, so a refused call changes
// nothing. The list must not overlap the ACL, because the tail is moved before the entries are
// copied in.
BOOL AddAce(PACL pAcl, DWORD dwAceRevision, DWORD dwStartingAceIndex, LPVOID pAceList, DWORD nAceListLength) {
  if (!AclOk(pAcl) || dwAceRevision < ACL_REVISION || dwAceRevision > ACL_REVISION_DS)
    return FailWith(ERROR_INVALID_ACL);
  if (!pAceList && nAceListLength) return FailWith(ERROR_INVALID_PARAMETER);
  // Count the entries of the list, each whole.
  WORD count = 0;
  for (DWORD off = 0; off < nAceListLength; ++count) {
    if (nAceListLength - off < sizeof(ACE_HEADER)) return FailWith(ERROR_INVALID_PARAMETER);
    ACE_HEADER h;
    std::memcpy(&h, static_cast<BYTE*>(pAceList) + off, sizeof h);
    if (h.AceSize < sizeof(ACE_HEADER) || h.AceSize > nAceListLength - off) return FailWith(ERROR_INVALID_PARAMETER);
    off += h.AceSize;
  }
  const DWORD used = BytesInUse(pAcl);
  if (used + nAceListLength > pAcl->AclSize) return FailWith(ERROR_ALLOTTED_SPACE_EXCEEDED);
  // An index past the end appends, as kNoIndex does, instead of failing.
  const DWORD index =
      dwStartingAceIndex == kNoIndex || dwStartingAceIndex > pAcl->AceCount ? pAcl->AceCount : dwStartingAceIndex;
  BYTE* at = AceAt(pAcl, index);
  BYTE* end = reinterpret_cast<BYTE*>(pAcl) + used;
  // Opens a gap by shifting the tail, whose old and new places can overlap. With three 24-byte
  // entries (80 bytes used) and a new one at index 1, the 48 bytes from offset 32 move to 56.
  std::memmove(at + nAceListLength, at, static_cast<size_t>(end - at));
  std::memcpy(at, pAceList, nAceListLength);
  pAcl->AceCount = static_cast<WORD>(pAcl->AceCount + count);
  return TRUE;
}

BOOL AddAccessAllowedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return AddSidAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, 0, AccessMask, pSid);
}

BOOL AddAccessAllowedAceEx(PACL pAcl, DWORD dwAceRevision, DWORD AceFlags, DWORD AccessMask, PSID pSid) {
  return AddSidAce(pAcl, dwAceRevision, ACCESS_ALLOWED_ACE_TYPE, AceFlags, AccessMask, pSid);
}

BOOL AddAccessDeniedAce(PACL pAcl, DWORD dwAceRevision, DWORD AccessMask, PSID pSid) {
  return AddSidAce(pAcl, dwAceRevision, ACCESS_DENIED_ACE_TYPE, 0, AccessMask, pSid);
}

// ---- security descriptors ----

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD dwRevision) {
  // The descriptor starts out absolute and without a DACL. Passed to SetFileSecurityW in that
  // state it means rwx for all, not no access.
  if (!pSecurityDescriptor) return FailWith(ERROR_INVALID_PARAMETER);
  if (dwRevision != SECURITY_DESCRIPTOR_REVISION) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  *static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor) = SECURITY_DESCRIPTOR{SECURITY_DESCRIPTOR_REVISION, 0, 0,
                                                                                 nullptr, nullptr, nullptr, nullptr};
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, BOOL bDaclPresent, PACL pDacl,
                               BOOL bDaclDefaulted) {
  if (!pSecurityDescriptor) return FailWith(ERROR_INVALID_PARAMETER);
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  // A self-relative descriptor has an offset where the pointer would go, so a DACL cannot be
  // attached to it.
  if (sd->Control & SE_SELF_RELATIVE) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  sd->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (bDaclPresent) {
    sd->Control |= SE_DACL_PRESENT;
    if (bDaclDefaulted) sd->Control |= SE_DACL_DEFAULTED;
    // Only the pointer is stored, so the list must outlive the descriptor. Null is allowed and
    // differs from an empty list: SetFileSecurityW reads null as rwx for all and an empty list as
    // no rights for anyone.
    sd->Dacl = pDacl;
  } else {
    sd->Dacl = nullptr;
  }
  return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR pSecurityDescriptor, LPBOOL lpbDaclPresent, PACL* pDacl,
                               LPBOOL lpbDaclDefaulted) {
  if (!pSecurityDescriptor || !lpbDaclPresent || !pDacl || !lpbDaclDefaulted) return FailWith(ERROR_INVALID_PARAMETER);
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  *lpbDaclPresent = (sd->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *lpbDaclDefaulted = (sd->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  *pDacl = nullptr;
  if (!*lpbDaclPresent) return TRUE;
  // The offset counts from the start of the descriptor, and offset 0 stands for a null list that
  // is nevertheless present. Handling both layouts here lets SetFileSecurityW take what
  // GetFileSecurityW produced.
  if (SelfRelative(sd)) {
    const auto* rel = static_cast<SECURITY_DESCRIPTOR_RELATIVE*>(pSecurityDescriptor);
    if (rel->Dacl) *pDacl = reinterpret_cast<PACL>(static_cast<BYTE*>(pSecurityDescriptor) + rel->Dacl);
  } else {
    *pDacl = sd->Dacl;
  }
  return TRUE;
}

BOOL GetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor, PSECURITY_DESCRIPTOR_CONTROL pControl,
                                  LPDWORD lpdwRevision) {
  // The revision is written before it is checked, so the caller learns it even when the call
  // fails.
  if (!pSecurityDescriptor || !pControl || !lpdwRevision) return FailWith(ERROR_INVALID_PARAMETER);
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  *lpdwRevision = sd->Revision;
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  *pControl = sd->Control;
  return TRUE;
}

BOOL SetSecurityDescriptorControl(PSECURITY_DESCRIPTOR pSecurityDescriptor,
                                  SECURITY_DESCRIPTOR_CONTROL ControlBitsOfInterest,
                                  SECURITY_DESCRIPTOR_CONTROL ControlBitsToSet) {
  // The bits that say whether a DACL is present and how the descriptor is laid out are not
  // settable here, as they must agree with its contents.
  constexpr WORD kSettable = SE_DACL_AUTO_INHERIT_REQ | SE_SACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED |
                             SE_SACL_AUTO_INHERITED | SE_DACL_PROTECTED | SE_SACL_PROTECTED;
  if (!pSecurityDescriptor) return FailWith(ERROR_INVALID_PARAMETER);
  if ((ControlBitsOfInterest | ControlBitsToSet) & ~kSettable) return FailWith(ERROR_INVALID_PARAMETER);
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(pSecurityDescriptor);
  if (sd->Revision != SECURITY_DESCRIPTOR_REVISION) return FailWith(ERROR_INVALID_SECURITY_DESCR);
  // Bits outside the bits of interest keep their value. With SE_DACL_PROTECTED of interest, a set
  // value of 0 clears it and SE_DACL_PROTECTED turns it on.
  sd->Control = static_cast<WORD>((sd->Control & ~ControlBitsOfInterest) | (ControlBitsToSet & ControlBitsOfInterest));
  return TRUE;
}

// ---- file security ----

BOOL GetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION RequestedInformation,
                      PSECURITY_DESCRIPTOR pSecurityDescriptor, DWORD nLength, LPDWORD lpnLengthNeeded) {
  if (!lpnLengthNeeded) return FailWith(ERROR_INVALID_PARAMETER);
  // Owner, group and SACL requests are refused, even when combined with the DACL, rather than
  // answered in part.
  if (RequestedInformation != DACL_SECURITY_INFORMATION) return FailWith(ERROR_NOT_SUPPORTED);
  std::string posix;
  if (!MapPath(lpFileName, posix)) return FALSE;
  struct stat st;
  if (::stat(posix.c_str(), &st) != 0) return FailWith(plat::SetLastErrorFromErrno());

  std::vector<AclEntry> access, defaults;
  {
    AclPtr acl(acl_get_file(posix.c_str(), ACL_TYPE_ACCESS));
    if (!acl || !ReadPosixAcl(acl.get(), access)) return FailWith(plat::SetLastErrorFromErrno());
  }
  // Only folders have a default ACL. One that cannot be fetched counts as no defaults, while a
  // failure to read its entries is an error.
  if (S_ISDIR(st.st_mode)) {
    AclPtr acl(acl_get_file(posix.c_str(), ACL_TYPE_DEFAULT));
    if (acl && !ReadPosixAcl(acl.get(), defaults)) return FailWith(plat::SetLastErrorFromErrno());
  }

  // The list: access entries, then the folder's defaults as inherit-only entries.
  std::vector<BYTE> list(sizeof(ACL));
  auto append = [&](const AclEntry& e, BYTE flags) {
    const std::vector<BYTE> sid = SidOfEntry(e, st);
    ACCESS_ALLOWED_ACE ace{};
    ace.Header.AceType = ACCESS_ALLOWED_ACE_TYPE;
    ace.Header.AceFlags = flags;
    ace.Header.AceSize = static_cast<WORD>(8 + sid.size());
    ace.Mask = MaskOf(e.r, e.w, e.x);
    const size_t at = list.size();
    list.resize(at + ace.Header.AceSize);
    std::memcpy(list.data() + at, &ace, 8);
    std::memcpy(list.data() + at + 8, sid.data(), sid.size());
  };
  for (const AclEntry& e : access) append(e, 0);
  for (const AclEntry& e : defaults) append(e, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE);
  ACL header{ACL_REVISION, 0, static_cast<WORD>(list.size()), static_cast<WORD>(access.size() + defaults.size()), 0};
  std::memcpy(list.data(), &header, sizeof header);

  // A file with only owner, group and others needs 8 + 24 + 24 + 20 = 76 bytes of list plus the
  // 20-byte descriptor, 96 in all. The size is reported on success too, and a null buffer serves
  // to ask for it.
  const DWORD needed = static_cast<DWORD>(sizeof(SECURITY_DESCRIPTOR_RELATIVE) + list.size());
  *lpnLengthNeeded = needed;
  if (!pSecurityDescriptor || nLength < needed) return FailWith(ERROR_INSUFFICIENT_BUFFER);
  SECURITY_DESCRIPTOR_RELATIVE rel{SECURITY_DESCRIPTOR_REVISION, 0,
                                   static_cast<WORD>(SE_SELF_RELATIVE | SE_DACL_PRESENT), 0, 0, 0,
                                   static_cast<DWORD>(sizeof(SECURITY_DESCRIPTOR_RELATIVE))};
  std::memcpy(pSecurityDescriptor, &rel, sizeof rel);
  std::memcpy(static_cast<BYTE*>(pSecurityDescriptor) + sizeof rel, list.data(), list.size());
  return TRUE;
}

BOOL SetFileSecurityW(LPCWSTR lpFileName, SECURITY_INFORMATION SecurityInformation,
                      PSECURITY_DESCRIPTOR pSecurityDescriptor) {
  if (SecurityInformation != DACL_SECURITY_INFORMATION) return FailWith(ERROR_NOT_SUPPORTED);
  if (!pSecurityDescriptor) return FailWith(ERROR_INVALID_PARAMETER);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(pSecurityDescriptor, &present, &dacl, &defaulted)) return FALSE;
  // No list at all grants everyone everything on Windows; a POSIX ACL
  // cannot say more than rwx for all, which is what it then gets.
  std::string posix;
  if (!MapPath(lpFileName, posix)) return FALSE;
  struct stat st;
  if (::stat(posix.c_str(), &st) != 0) return FailWith(plat::SetLastErrorFromErrno());
  const bool folder = S_ISDIR(st.st_mode);

  PosixPlan access, defaults;
  // Both a missing DACL and a null one end up here. The plan has no named entries, so those on the
  // file disappear, and a folder also loses its default ACL.
  if (!present || !dacl) {
    Rights all{true, true, true};
    access.owner = access.owningGroup = access.other = all;
  } else {
    if (!AclOk(dacl)) return FailWith(ERROR_INVALID_ACL);
    // The list is checked to its end before anything is written, so one that is refused leaves the
    // path's ACLs as they were.
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      const BYTE* p = AceAt(dacl, i);
      ACE_HEADER h;
      std::memcpy(&h, p, sizeof h);
      // POSIX ACLs only grant, so a deny entry is refused rather than dropped, which would leave
      // the account with more than the list allows.
      if (h.AceType == ACCESS_DENIED_ACE_TYPE) return FailWith(ERROR_NOT_SUPPORTED);
      // The least size is 16: header and mask, then the 8 bytes of a SID without sub-authorities.
      // That makes it possible to read the SID's own count below, which then gives the length
      // really needed.
      if (h.AceType != ACCESS_ALLOWED_ACE_TYPE || h.AceSize < 8 + SidLength(0)) return FailWith(ERROR_NOT_SUPPORTED);
      ACCESS_MASK mask;
      std::memcpy(&mask, p + 4, 4);
      const void* sid = p + 8;
      if (!ValidSid(const_cast<void*>(sid)) ||
          8 + SidLength(static_cast<const SID*>(sid)->SubAuthorityCount) > h.AceSize)
        return FailWith(ERROR_INVALID_ACL);
      const Account who = AccountOf(sid);
      if (who.who == Who::None) return FailWith(ERROR_NONE_MAPPED);
      const bool inheritable = h.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
      // An entry can count twice on a folder: with OBJECT_INHERIT_ACE it goes into both plans,
      // with INHERIT_ONLY_ACE added only into the defaults. On a plain file an inherit-only entry
      // has no effect.
      if (!(h.AceFlags & INHERIT_ONLY_ACE)) access.Add(who, mask, st);
      if (folder && inheritable) defaults.Add(who, mask, st);
    }
  }
  AclPtr acl = BuildPosixAcl(access);
  if (!acl) return FailWith(plat::SetLastErrorFromErrno());
  if (acl_set_file(posix.c_str(), ACL_TYPE_ACCESS, acl.get()) != 0) return FailWith(plat::SetLastErrorFromErrno());
  if (folder) {
    // Without inheritable entries the old default ACL must go, or new files in the folder would
    // still get rights the new list no longer has. ENOTSUP is accepted because a file system
    // without ACLs has none to delete.
    if (defaults.any) {
      AclPtr def = BuildPosixAcl(defaults);
      if (!def || acl_set_file(posix.c_str(), ACL_TYPE_DEFAULT, def.get()) != 0)
        return FailWith(plat::SetLastErrorFromErrno());
    } else if (acl_delete_def_file(posix.c_str()) != 0 && errno != ENOTSUP) {
      return FailWith(plat::SetLastErrorFromErrno());
    }
  }
  return TRUE;
}
