// The mail account and mail records and their stored form.
#include "base/RKFile.h"
#include "base/VXBlob.h"
#include "base/VXEmail.h"
#include "base/VXTextCoder.h"

void VXEmail::SAccount::Clear() {
  m_sName.Empty();
  m_sExtra.Empty();
  m_dwFlags = 0;
  m_nAuthMethod = 5;
  m_nConnectionType = 1;
  m_sServer.Empty();
  m_nPort = 465;
  m_sUser.Empty();
  m_sPassword.Empty();
  m_sFromName.Empty();
  m_sFromAddress.Empty();
}

bool VXEmail::SAccount::operator<(const SAccount& other) const { return m_sName.Collate(other.m_sName) < 0; }

bool VXEmail::SAccount::Store(CRKFile* pFile) const {
  CRKFile& f = *pFile;
  f << static_cast<WORD>(1) << m_sName << m_sExtra << m_dwFlags << m_nAuthMethod << m_nConnectionType << m_sServer
    << m_nPort << m_sFromName << m_sFromAddress;
  // The user name and the password never stand in the file in plain text.
  VXBlob user, password;
  VXTextCoder::CodeString(m_sUser, &user);
  VXTextCoder::CodeString(m_sPassword, &password);
  f << user << password;
  return true;
}

bool VXEmail::SAccount::Load(CRKFile* pFile) {
  CRKFile& f = *pFile;
  WORD version = 0;
  f >> version >> m_sName >> m_sExtra >> m_dwFlags >> m_nAuthMethod >> m_nConnectionType >> m_sServer >> m_nPort >>
      m_sFromName >> m_sFromAddress;
  VXBlob user, password;
  f >> user >> password;
  m_sUser = VXTextCoder::DecodeString(&user);
  m_sPassword = VXTextCoder::DecodeString(&password);
  return true;
}

void VXEmail::SMail::Clear() {
  m_dwFlags = 0;
  m_To.clear();
  m_CC.clear();
  m_BCC.clear();
  m_sSubject.Empty();
  m_Attachments.clear();
  m_sBody.Empty();
  m_sBodyFile.Empty();
}

bool VXEmail::SMail::operator==(const SMail& other) const {
  return m_dwFlags == other.m_dwFlags && m_To == other.m_To && m_CC == other.m_CC && m_BCC == other.m_BCC &&
         m_sSubject == other.m_sSubject && m_Attachments == other.m_Attachments && m_sBody == other.m_sBody &&
         m_sBodyFile == other.m_sBodyFile;
}

bool VXEmail::SMail::Store(CRKFile* pFile) const {
  *pFile << static_cast<WORD>(1) << m_dwFlags << m_To << m_CC << m_BCC << m_sSubject << m_Attachments << m_sBody
         << m_sBodyFile;
  return true;
}

bool VXEmail::SMail::Load(CRKFile* pFile) {
  WORD version = 0;
  *pFile >> version >> m_dwFlags >> m_To >> m_CC >> m_BCC >> m_sSubject >> m_Attachments >> m_sBody >> m_sBodyFile;
  return true;
}
