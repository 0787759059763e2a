#pragma once
// Simple MAPI over the desktop's mail hand-off (xdg-email): the mail opens in
// the user's mail program as a new message, which the user sends.
//
// xdg-email is started directly with an argument vector (never through a
// shell). Recipients, subject and body travel only inside one percent-encoded
// mailto address; attachments follow --attach as file paths. The texts of a
// message are UTF-8. The mail program always shows its compose window, so
// MAPI_DIALOG and MAPI_LOGON_UI change nothing. The call waits until
// xdg-email has handed the mail over.
#include "win32/Export.h"
#include "win32/WinTypes.h"

typedef ULONG_PTR LHANDLE;
typedef ULONG FLAGS;

#define SUCCESS_SUCCESS 0
#define MAPI_USER_ABORT 1
#define MAPI_E_USER_ABORT MAPI_USER_ABORT
#define MAPI_E_FAILURE 2
#define MAPI_E_LOGON_FAILURE 3
#define MAPI_E_INSUFFICIENT_MEMORY 5
#define MAPI_E_ATTACHMENT_NOT_FOUND 11
#define MAPI_E_ATTACHMENT_OPEN_FAILURE 12
#define MAPI_E_ATTACHMENT_WRITE_FAILURE 13
#define MAPI_E_BAD_RECIPTYPE 15

#define MAPI_ORIG 0
#define MAPI_TO 1
#define MAPI_CC 2
#define MAPI_BCC 3

#define MAPI_LOGON_UI 0x00000001
#define MAPI_DIALOG 0x00000008

typedef struct {
  ULONG ulReserved;
  ULONG ulRecipClass;
  LPSTR lpszName;
  LPSTR lpszAddress;  // "SMTP:" and the address; when null the name is the address
  ULONG ulEIDSize;
  LPVOID lpEntryID;
} MapiRecipDesc, *lpMapiRecipDesc;

typedef struct {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  LPSTR lpszPathName;  // a Windows path
  LPSTR lpszFileName;
  LPVOID lpFileType;
} MapiFileDesc, *lpMapiFileDesc;

typedef struct {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  lpMapiRecipDesc lpOriginator;
  ULONG nRecipCount;
  lpMapiRecipDesc lpRecips;
  ULONG nFileCount;
  lpMapiFileDesc lpFiles;
} MapiMessage, *lpMapiMessage;

namespace plat {
// True when the hand-off program can be found on PATH (the stand-in for
// loading the MAPI library).
WIN32P_API bool MapiAvailable();
}  // namespace plat

// SUCCESS_SUCCESS once the mail program has the mail; MAPI_E_ATTACHMENT_NOT_FOUND
// for an attachment that is not there; MAPI_E_FAILURE when the hand-off failed.
WIN32P_API ULONG MAPISendMail(LHANDLE lhSession, ULONG_PTR ulUIParam, lpMapiMessage lpMessage, FLAGS flFlags,
                              ULONG ulReserved);
// A new mail with the files attached; the paths, in the ANSI code page, are
// separated by the first character of the delimiter text.
WIN32P_API ULONG MAPISendDocuments(ULONG_PTR ulUIParam, LPSTR lpszDelimChar, LPSTR lpszFilePaths, LPSTR lpszFileNames,
                                   ULONG ulReserved);
