#pragma once
// The file-protection password (preference 31000): the preference holds
// only the password's salted PBKDF2 hash (base/RKPasswordHash.h), never
// the password; empty means that no password is set. A clear text kept by
// an earlier version is still accepted once and then replaced by its hash.
//
// Everything here runs on the user-interface thread and works on the
// application's preferences.
//
// Error rule: false when there are no preferences or the hash could not be
// made (logged); a wrong password is simply false.
#include "win32/WinString.h"

// Sets the password (empty: none) and stores the preferences; the preference
// page calls it.
bool RKSetFileProtectionPassword(const CString& strPassword);
// Whether the typed text is the password; true when none is set.
bool RKCheckFileProtectionPassword(const CString& strTyped);
