#include "base/VXEmail.h"

#include <memory>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEmailConnection.h"
#include "base/VXFileSystem.h"
#include "base/VXZip.h"
#include "win32/Mapi.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

bool VXEmail::m_bInitDone = false;

namespace {

// The line without the marks a transcript puts before it ("> ", "< ",
// "* ") and its leading blanks, in upper case.
CString EmailCredentialsLineCommand(const CString& line) {
  int start = 0;
  while (start < line.GetLength() && (line[start] == u' ' || line[start] == u'\t' || line[start] == u'>' ||
                                      line[start] == u'<' || line[start] == u'*'))
    ++start;
  CString command = line.Mid(start);
  command.MakeUpper();
  return command;
}

const char16_t* MapiText(ULONG code) {
  switch (code) {
    case 0: return u" SUCCESS_SUCCESS";
    case 1:
    case 2: return u" MAPI_E_USER_ABORT";
    case 3: return u" MAPI_E_LOGON_FAILURE";
    case 5: return u" MAPI_E_INSUFFICIENT_MEMORY";
    case 12: return u" MAPI_E_ATTACHMENT_OPEN_FAILURE";
    case 13: return u" MAPI_E_ATTACHMENT_WRITE_FAILURE";
    default: return u" Unknown error";
  }
}

CSmtpConnection::AuthenticationMethod KitAuthMethod(int account) {
  switch (account) {
    case 0: return CSmtpConnection::AUTH_NONE;
    case 1: return CSmtpConnection::AUTH_CRAM_MD5;
    case 2: return CSmtpConnection::AUTH_PLAIN;
    case 3: return CSmtpConnection::AUTH_LOGIN;
    case 4: return CSmtpConnection::AUTH_NTLM;
    default: return CSmtpConnection::AUTH_AUTODETECT;
  }
}

// The archive is made in the temporary folder and removed after sending, so
// its name must not reach any other file: no folder part (either slash), no
// drive, and not a name of dots and blanks only (Windows drops trailing dots
// and blanks, so "..", ". ." and "..." step up or name the folder itself).
bool IsPlainZipName(const CString& name) {
  if (name.FindOneOf(u"\\/:") >= 0) return false;
  return name.SpanIncluding(u". ").GetLength() < name.GetLength();
}

CSmtpConnection::ConnectionType KitConnectionType(int account) {
  return account >= 0 && account <= 3 ? static_cast<CSmtpConnection::ConnectionType>(account)
                                      : CSmtpConnection::SSL_TLS;
}

}  // namespace

VXEmailConnection::~VXEmailConnection() = default;

BOOL VXEmailConnection::OnSendProgress(DWORD dwCurrentBytes, DWORD dwTotalBytes) {
  CSmtpConnection::OnSendProgress(dwCurrentBytes, dwTotalBytes);
  return m_pOwner->OnSendProgress(dwCurrentBytes, dwTotalBytes) ? TRUE : FALSE;
}

VXEmail::VXEmail(CTZLLogfile* pLog) : m_pLog(pLog), m_sCharSet(u"utf-8"), m_sMailer(u"Quelltar Orvida Mailer 1.1") {}

VXEmail::VXEmail(const VXEmail& other) = default;

VXEmail& VXEmail::operator=(const VXEmail& other) = default;

VXEmail::~VXEmail() = default;

bool VXEmail::OnSendProgress(DWORD nSent, DWORD nTotal) {
  if (m_pLog && m_pLog->GetLogLevel() >= 10)
    m_pLog->AddFormat(u"  %lu of %lu bytes sent", 10, __LINE__, RK_SOURCE_FILE, nSent, nTotal);
  return true;
}

bool VXEmail::Initialize() {
  if (m_bInitDone) return true;
  try {
    if (!CSmtpConnection::GlobalInitialize()) return false;
    m_bInitDone = true;
    return true;
  } catch (...) {
    return false;
  }
}

bool VXEmail::DeInitialize() {
  if (!m_bInitDone) return true;
  m_bInitDone = false;
  try {
    CSmtpConnection::GlobalCleanup();
  } catch (...) {
  }
  return true;
}

bool VXEmail::MakeZIP(const SMail& mail, const CString& sArchive) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXEmail::MakeZIP", __LINE__, RK_SOURCE_FILE);
  auto warn = [this](const char16_t* format, const VXZip& zip) {
    if (!m_pLog) return;
    CString text;
    text.Format(format, zip.GetLastError(), zip.GetLastErrorMessage().GetString());
    m_pLog->AddWarning(text, 1, __LINE__, RK_SOURCE_FILE);
  };
  try {
    VXZip zip;
    if (!zip.CreateZIP(sArchive)) {
      warn(u"SendMail MakeZIP: Failed to create ZIP file: %lu '%s'", zip);
      return false;
    }
    for (const CString& path : mail.m_Attachments) {
      if (!zip.AddFile(path, VXFileSystem::GetNameExtFromFileName(path))) {
        warn(u"SendMail MakeZIP: Failed to add file to ZIP: %lu '%s'", zip);
        // An archive that lacks an attachment is not sent as if it were whole.
        zip.CloseZIP();
        VXFileSystem::DeleteFileW(sArchive, false);
        return false;
      }
    }
    return zip.CloseZIP();
  } catch (const CRKException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (m_pLog) m_pLog->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  return false;
}

bool VXEmail::PrepareAttachments(const SMail& mail, std::vector<CString>& files, CString& sArchive,
                                 ULONGLONG& nTotal) {
  files.clear();
  nTotal = 0;
  if (mail.m_Attachments.empty()) return true;
  if (mail.m_dwFlags & SMail::eZIP) {
    if (!mail.m_sZIPName.IsEmpty() && !IsPlainZipName(mail.m_sZIPName)) {
      m_sLastError.Format(u"The ZIP name '%s' is not a plain file name.", mail.m_sZIPName.GetString());
      return false;
    }
    sArchive = VXFileSystem::GetTempPathW();
    VXFileSystem::AppendBackslash(sArchive);
    if (!mail.m_sZIPName.IsEmpty())
      sArchive += mail.m_sZIPName;
    else
      sArchive += VXFileSystem::GetNameFromFileName(mail.m_Attachments.front()) + u".zip";
    if (!MakeZIP(mail, sArchive)) {
      m_sLastError = u"The attachments could not be packed into a ZIP archive.";
      return false;
    }
    files.push_back(sArchive);
    VXFileSystem::GetFileSize(sArchive, nTotal);
    return true;
  }
  for (const CString& path : mail.m_Attachments) {
    if (!VXFileSystem::FileExistsStatic(path)) {
      m_sLastError.Format(u"Attachment not found: %s", path.GetString());
      return false;
    }
    ULONGLONG size = 0;
    VXFileSystem::GetFileSize(path, size);
    nTotal += size;
    files.push_back(path);
  }
  return true;
}

CString VXEmail::WithoutCredentials(const CString& text, const SAccount& account) {
  CString kept;
  bool answerFollows = false;
  int start = 0;
  while (start <= text.GetLength()) {
    int end = text.Find(u'\n', start);
    if (end < 0) end = text.GetLength();
    CString line = text.Mid(start, end - start);
    line.TrimRight(u'\r');
    const CString command = EmailCredentialsLineCommand(line);
    const bool challenge = command.Left(3) == u"334";
    const bool exchange = answerFollows || challenge || command.Left(4) == u"AUTH";
    // A challenge's answer is the client's next line, whatever it holds.
    answerFollows = challenge;
    if (!exchange) {
      if (!kept.IsEmpty()) kept += u"\n";
      kept += line;
    }
    start = end + 1;
  }
  kept.TrimRight(u"\n");
  if (!account.m_sPassword.IsEmpty()) kept.Replace(account.m_sPassword.GetString(), u"********");
  return kept;
}

bool VXEmail::Send(const SMail& mail, const SAccount& account, DWORD nTimeout) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXEmail::Send", __LINE__, RK_SOURCE_FILE);
  m_sLastError.Empty();
  const bool logging = m_pLog && m_pLog->GetLogLevel() >= 10;
  if (account.IsMAPI()) {
    if (logging)
      m_pLog->AddFormat(u"Sending mail with %lu attachments via MAPI", 10, __LINE__, RK_SOURCE_FILE,
                        static_cast<DWORD>(mail.m_Attachments.size()));
    return SendMAPI(mail, account);
  }
  // The user name, like the password, stays out of the log.
  if (logging)
    m_pLog->AddFormat(u"Sending mail with %lu attachments. Host %s, Port:%lu", 10, __LINE__, RK_SOURCE_FILE,
                      static_cast<DWORD>(mail.m_Attachments.size()), account.m_sServer, account.m_nPort);

  // The archive of the attachments goes on every way out.
  CString sArchive;
  const auto removeArchive = plat::MakeScopeExit([&] {
    if (!sArchive.IsEmpty()) VXFileSystem::DeleteFileW(sArchive, false);
  });
  try {
    CSmtpMessage message;
    message.SetXMailer(m_sMailer);
    message.SetMime(false);
    message.SetCharset(m_sCharSet);
    if (mail.m_dwFlags & SMail::eHTML) message.SetMime(true);
    message.SetDSN(false);
    message.m_From = CSmtpAddress(account.m_sFromName, account.m_sFromAddress);
    const std::vector<CString>* lists[] = {&mail.m_To, &mail.m_CC, &mail.m_BCC};
    std::vector<CSmtpAddress>* targets[] = {&message.m_To, &message.m_CC, &message.m_BCC};
    for (int i = 0; i < 3; ++i)
      for (CString text : *lists[i]) {
        text.Trim();
        if (!text.IsEmpty()) targets[i]->push_back(CSmtpAddress(text));
      }

    std::vector<CString> files;
    ULONGLONG nTotal = 0;
    if (!PrepareAttachments(mail, files, sArchive, nTotal)) {
      if (m_pLog) {
        CString text;
        text.Format(u"SendMail error: %s", m_sLastError.GetString());
        m_pLog->AddWarning(text, 1, __LINE__, RK_SOURCE_FILE);
      }
        return false;
    }
    for (const CString& file : files) {
      CSmtpBodyPart part;
      part.SetCharset(m_sCharSet);
      part.SetFilename(file);
      part.SetBase64(true);
      message.AddBodyPart(part);
    }
    if (!mail.m_Attachments.empty() && logging)
      m_pLog->AddFormat(u"    Attachment prepared: %lu KB", 10, __LINE__, RK_SOURCE_FILE,
                        static_cast<DWORD>(nTotal / 1024));

    message.SetSubject(mail.m_sSubject);
    CString body = mail.m_sBody;
    if (mail.m_dwFlags & SMail::eBodyFromFile) {
      body.Empty();
      CRKFile::ReadTextFile(mail.m_sBodyFile, body, 0, true);
    }
    if (mail.m_dwFlags & SMail::eHTML)
      message.AddHTMLBody(body, CSmtpMessage::MULTIPART_MIXED);
    else
      message.AddTextBody(body, CSmtpMessage::MULTIPART_MIXED);

    auto connection = std::make_unique<VXEmailConnection>(this);
    connection->SetTimeout(nTimeout);
    connection->Connect(account.m_sServer, KitAuthMethod(account.m_nAuthMethod), account.m_sUser, account.m_sPassword,
                        static_cast<int>(account.m_nPort), KitConnectionType(account.m_nConnectionType));
    if (logging) m_pLog->AddInformal(u"    Connected", 10, __LINE__, RK_SOURCE_FILE);
    connection->SendMessage(message);
    if (logging) m_pLog->AddInformal(u"    Sent", 10, __LINE__, RK_SOURCE_FILE);
    connection->Disconnect(TRUE);
    if (logging) m_pLog->AddInformal(u"    Disconnected", 10, __LINE__, RK_SOURCE_FILE);
  } catch (const CSmtpException& e) {
    m_sLastError = WithoutCredentials(e.GetErrorMessage(), account);
    if (m_pLog) {
      CString text;
      text.Format(u"SendMail error: %s (%X)", m_sLastError.GetString(), static_cast<DWORD>(e.GetErrorCode()));
      m_pLog->AddWarning(text, 1, __LINE__, RK_SOURCE_FILE);
    }
    return false;
  } catch (const CRKException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
    return false;
  } catch (const CException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
    return false;
  } catch (...) {
    if (m_pLog) m_pLog->AddError(u"...", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  return true;
}

bool VXEmail::SendMAPI(const SMail& mail, const SAccount&) {
  CTZLogfileMethodTracker tracker(m_pLog, 10, u"VXEmail::SendMAPI", __LINE__, RK_SOURCE_FILE);
  CString sFiles, sArchive;
  const auto removeArchive = plat::MakeScopeExit([&] {
    if (!sArchive.IsEmpty()) VXFileSystem::DeleteFileW(sArchive, false);
  });
  bool result = true;
  try {
    std::vector<CString> files;
    ULONGLONG nTotal = 0;
    if (!PrepareAttachments(mail, files, sArchive, nTotal)) {
      if (m_pLog) m_pLog->AddWarning(m_sLastError, 1, __LINE__, RK_SOURCE_FILE);
      return false;
    }
    for (const CString& f : files) {
      if (!sFiles.IsEmpty()) sFiles += u';';
      sFiles += f;
    }
    if (!plat::MapiAvailable()) {
      m_sLastError = u"MAPI32 DLL not loaded.";
      if (m_pLog) m_pLog->AddWarning(u"MAPI32.DLL not found!", 1, __LINE__, RK_SOURCE_FILE);
      // Nothing reached the user's mail program: that is a failure.
      result = false;
    } else {
      std::string list = plat::ToCodePage(sFiles.str(), CP_ACP);
      char delimiter[] = ";";
      const ULONG code = MAPISendDocuments(0, delimiter, list.data(), nullptr, 0);
      m_sLastError.Format(u"MAPI function error: %lu (%X):", code, code);
      m_sLastError += MapiText(code);
      if (m_pLog) m_pLog->AddWarning(m_sLastError, 1, __LINE__, RK_SOURCE_FILE);
      // The user may cancel; any other error means the hand-off failed.
      result = code == SUCCESS_SUCCESS || code == MAPI_USER_ABORT;
    }
  } catch (const CRKException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
    result = false;
  } catch (const CException& e) {
    if (m_pLog) m_pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
    result = false;
  } catch (...) {
    if (m_pLog) m_pLog->AddError(u"...", __LINE__, RK_SOURCE_FILE);
    result = false;
  }
  return result;
}
