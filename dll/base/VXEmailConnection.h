#pragma once
// The sender's SMTP connection: forwards the kit's progress notifications to
// the sending VXEmail, whose answer may cancel the transmission.
#include "win32/SmtpKit.h"

class VXEmail;

class VXEmailConnection : public CSmtpConnection {
 public:
  explicit VXEmailConnection(VXEmail* pOwner) : m_pOwner(pOwner) {}
  ~VXEmailConnection() override;

  BOOL OnSendProgress(DWORD dwCurrentBytes, DWORD dwTotalBytes) override;

 private:
  VXEmail* m_pOwner;
};
