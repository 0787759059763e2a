#pragma once
// One open session of the web services: who logged in, from where, with
// which access set and role. The service object keeps one SData per auth
// token in its session table, under its session lock; the record itself
// takes no lock (copies go to the threads that read it).
#include "webservices/RKWSExport.h"
#include "webservices/sessions/RKWSACL.h"
#include "win32/OleDateTime.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace rkws {

// The roles of users, compared by equality (an administrator is not a user).
// Named here, below the settings record, so that a session can hold one;
// the settings record's SUser::ERole is this type.
enum ERole : LONG { RoleUser = 0, RoleAdmin = 100 };

}  // namespace rkws

class RKWS_API CRKWSSession {
 public:
  struct RKWS_API SData {
    enum : DWORD { eRightOriginalFiles = 1, eRightProtectedFiles = 2 };

    // Empty texts and access set, role and rights 0, both times now.
    SData();
    // As a new record, with both times set to now again.
    void Clear();

    CString UserId;
    CString RemoteAddress;
    CString AppId;
    CRKWSACL::SACLSet Access;
    COleDateTime Created;
    COleDateTime LastAccess;
    rkws::ERole Role = rkws::RoleUser;
    DWORD Rights = 0;
  };

  CRKWSSession() = default;
  virtual ~CRKWSSession();

  SData& Data() { return m_data; }
  const SData& Data() const { return m_data; }

 private:
  SData m_data;
};
