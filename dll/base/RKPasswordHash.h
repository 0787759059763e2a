#pragma once
// The stored form of a password that is checked but never read back:
// "pbkdf2-sha256$ITERATIONS$SALT$DIGEST", PBKDF2-HMAC-SHA-256 over the
// password's UTF-8 with a random salt of its own, salt and digest in
// lower-case hexadecimal. The web users' passwords and the file-protection
// password are kept so.
//
// Error rule: a text that has not the form matches no password; making a
// text fails (empty) only when the kernel gives no random bytes. No call
// throws.
#include "base/RKLibExport.h"
#include "win32/WinString.h"

// A new stored text of the password with a fresh salt.
RKLIB_API CString RKHashPassword(const CString& password, unsigned int iterations);
// Whether the password is the one the stored text was made from; the
// digests are compared in constant time.
RKLIB_API bool RKCheckPasswordHash(const CString& password, const CString& stored);
// Whether the text has the stored form (its digest unchecked).
RKLIB_API bool RKIsPasswordHash(const CString& stored);
// The iteration count of a stored text; 0 when it has not the form.
RKLIB_API unsigned int RKPasswordHashIterations(const CString& stored);
// A text of the stored form that costs a check of the given count and that
// no password is known to match: its digest was derived from none.
RKLIB_API CString RKUnmatchablePasswordHash(unsigned int iterations);
