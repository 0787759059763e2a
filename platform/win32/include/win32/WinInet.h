#pragma once
// The WinINet calls the system makes. InternetCanonicalizeUrlW (library
// orvwin32) only percent-encodes; it parses no URL and reaches no network.
// The handle and connection calls below it are in orvwin32net, over the
// layer's HTTP client on libcurl.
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
#include "win32/WinHttp.h"
#include "win32/WinTypes.h"

#define ICU_ENCODE_PERCENT 0x00001000
#define ICU_NO_META 0x08000000

// WinINet's number, the same as WinHTTP's ERROR_WINHTTP_INVALID_URL.
#define ERROR_INTERNET_INVALID_URL 12005

// bufferLength: in, the buffer's size in characters; out, on success the
// characters written without the terminating NUL, on
// ERROR_INSUFFICIENT_BUFFER the size needed with it.
WIN32P_API BOOL InternetCanonicalizeUrlW(LPCWSTR url, LPWSTR buffer, LPDWORD bufferLength, DWORD flags);

// ---- Handles and connection checks (orvwin32net) ----
// InternetOpenW gives a root handle; InternetConnectW under it, for
// INTERNET_SERVICE_HTTP, attempts a connection to the server and port (at
// most the root's connect time-out, which is 60 seconds) and gives a handle
// only when the server accepted it; the connection itself is not kept.
// Closing the root handle (InternetCloseHandle, from any thread) makes such
// an attempt under it return at once with ERROR_INTERNET_OPERATION_CANCELLED.
// Only http and https servers are reached; peers of https are not spoken
// to here (a connection is only opened and closed).
//
// Error rule: a handle or TRUE, or null or FALSE with the last error set.
#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3
#define INTERNET_SERVICE_HTTP 3
#define INTERNET_INVALID_PORT_NUMBER 0
#define FLAG_ICC_FORCE_CONNECTION 0x00000001
// InternetGetConnectedState's flags.
#define INTERNET_CONNECTION_LAN 0x02
#define INTERNET_CONNECTION_OFFLINE 0x20

#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
// The connection a check asked about does not exist.
#define ERROR_NOT_CONNECTED 2250L

WIN32P_API HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags);
WIN32P_API HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT serverPort,
                                      LPCWSTR userName, LPCWSTR password, DWORD service, DWORD flags,
                                      DWORD_PTR context);
WIN32P_API BOOL InternetCloseHandle(HINTERNET internet);
// Tests: the InternetConnectW calls under the root that will see its
// closing now; -1 for a handle that is no root.
WIN32P_API LONG InternetAttemptsUnderRootForTesting(HINTERNET root);
// TRUE with INTERNET_CONNECTION_LAN when GIO's network monitor sees a
// network beyond this machine; FALSE with INTERNET_CONNECTION_OFFLINE when
// it sees only the local one.
WIN32P_API BOOL InternetGetConnectedState(LPDWORD flags, DWORD reserved);
// A connection attempt to the URL's host and port (the scheme's port when
// the URL names none), bounded by 60 seconds; FLAG_ICC_FORCE_CONNECTION is
// the only flag and the attempt is always made. FALSE with
// ERROR_INTERNET_CANNOT_CONNECT when it failed, ERROR_INVALID_PARAMETER
// for a missing URL, ERROR_INTERNET_UNRECOGNIZED_SCHEME for a scheme other
// than http or https.
WIN32P_API BOOL InternetCheckConnectionW(LPCWSTR url, DWORD flags, DWORD reserved);
// ----
