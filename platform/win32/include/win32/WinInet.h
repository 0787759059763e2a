#pragma once
// The URL text helpers of WinINet the system calls: InternetCanonicalizeUrlW,
// which here only percent-encodes; it parses no URL and reaches no network.
//
// Offered flags: ICU_NO_META (must be given: meta sequences such as "." and
// ".." are never removed) and ICU_ENCODE_PERCENT. Every character a URL may
// not hold is written as "%" and two upper-case hexadecimal digits of each of
// its UTF-8 bytes: controls, space, DEL, '"', '<', '>', '\', '^', '`', '{',
// '|', '}' and every character beyond ASCII. The letters, digits, "-._~"
// and the delimiters of a URL (":/?#[]@!$&'()*+,;=") stay as they are; "%"
// stays too unless ICU_ENCODE_PERCENT asks for it to be encoded.
//
// Error rule: the call answers TRUE, or FALSE with the last error set:
// ERROR_INVALID_PARAMETER for a missing argument or a flag not offered,
// ERROR_INTERNET_INVALID_URL for a text with a lone surrogate (it has no
// UTF-8 form), ERROR_INSUFFICIENT_BUFFER when the result does not fit.
#include "win32/Export.h"
#include "win32/WinTypes.h"

#define ICU_ENCODE_PERCENT 0x00001000
#define ICU_NO_META 0x08000000

// WinINet's number, the same as WinHTTP's ERROR_WINHTTP_INVALID_URL.
#define ERROR_INTERNET_INVALID_URL 12005

// bufferLength: in, the buffer's size in characters; out, on success the
// characters written without the terminating NUL, on
// ERROR_INSUFFICIENT_BUFFER the size needed with it.
WIN32P_API BOOL InternetCanonicalizeUrlW(LPCWSTR url, LPWSTR buffer, LPDWORD bufferLength, DWORD flags);
