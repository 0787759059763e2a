#pragma once
// The access-list types of the web services: one entry of a group's list
// (SACL) and the set that a user's entries give a session (SACLSet). The
// service object builds a set from the entries; the readers of a set test
// its flag bits before they use its id sets (flags 0 restricts nothing).
//
// Plain values: copies own their texts and bit sets; one thread at a time
// touches one instance.
#include "base/BitVector.h"
#include "webservices/RKWSExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKWS_API CRKWSACL {
 public:
  CRKWSACL() = default;
  CRKWSACL(const CRKWSACL&) = default;
  // The class only scopes the types below and holds nothing to assign.
  CRKWSACL& operator=(const CRKWSACL&) { return *this; }
  CRKWSACL& operator=(CRKWSACL&&) noexcept { return *this; }

  // One entry: include (Op 1) or exclude (Op 0) what Value names.
  struct RKWS_API SACL {
    enum EType : LONG { ACLFolder = 0, ACLCategory = 1, ACLCollection = 2, ACLTimeline = 3 };
    enum : LONG { OpExclude = 0, OpInclude = 1 };

    SACL() = default;
    SACL(LONG op, EType type, const CString& value) : Op(op), Type(type), Value(value) {}
    bool operator==(const SACL&) const = default;

    LONG Op = OpExclude;
    EType Type = ACLFolder;
    // A regular expression over folder paths (".*": every folder), category
    // names, qualified collection names or timeline paths.
    CString Value;
    DWORD Reserved = 0;  // written as 0, read by nobody
  };

  // What one user may see: allowed folders, categories, collections,
  // timeline nodes and files, and which of them are in force.
  struct RKWS_API SACLSet {
    enum : DWORD { eFolders = 1, eCategories = 2, eCollections = 4, eTimeline = 8, eFiles = 16 };

    // Flags 0 and five empty sets.
    void Clear();

    DWORD Flags = 0;
    CBitVector Folders;
    CBitVector Categories;
    CBitVector Collections;
    CBitVector TimelineNodes;
    CBitVector Files;  // meaningful when eFiles is set
  };
};
