#include "base/VXMAPI.h"

#include <memory>
#include <string>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCharConvert.h"
#include "win32/Mapi.h"

VXMAPI::~VXMAPI() = default;

ULONG VXMAPI::SendEmail(const std::vector<CString>& recipients, const CString& sSubject, const CString& sBody,
                        const std::vector<CString>* pAttachments, HWND hWnd, bool bShowDialog, CTZLLogfile* pLog) {
  CTZLogfileMethodTracker tracker(pLog, 10, u"VXMAPI::SendEmail", __LINE__, RK_SOURCE_FILE);
  ULONG result = 2;
  try {
    if (!plat::MapiAvailable()) {
      if (pLog) pLog->AddError(u"Cannot find MAPI32.DLL", __LINE__, RK_SOURCE_FILE);
      return 2;
    }
    // Every text and both arrays belong to this call.
    std::string subject = VXCharConvert::ToUTF8(sSubject);
    std::string body = VXCharConvert::ToUTF8(sBody);
    std::vector<std::string> names, addresses, paths;
    for (const CString& r : recipients) {
      names.push_back(VXCharConvert::ToUTF8(r));
      CString address;
      address.Format(u"SMTP:%s", r.GetString());
      addresses.push_back(VXCharConvert::ToUTF8(address));
    }
    if (pAttachments)
      for (const CString& a : *pAttachments) paths.push_back(VXCharConvert::ToUTF8(a));
    std::vector<MapiRecipDesc> recips(recipients.size(), MapiRecipDesc{});
    for (size_t i = 0; i < recips.size(); ++i) {
      recips[i].ulRecipClass = MAPI_TO;
      recips[i].lpszName = names[i].data();
      recips[i].lpszAddress = addresses[i].data();
    }
    std::vector<MapiFileDesc> files(paths.size(), MapiFileDesc{});
    for (size_t i = 0; i < files.size(); ++i) {
      files[i].nPosition = 0xFFFFFFFF;
      files[i].lpszPathName = paths[i].data();
    }
    MapiMessage message{};
    message.lpszSubject = subject.data();
    message.lpszNoteText = body.data();
    if (!recips.empty()) {
      message.nRecipCount = static_cast<ULONG>(recips.size());
      message.lpRecips = recips.data();
    }
    if (!files.empty()) {
      message.nFileCount = static_cast<ULONG>(files.size());
      message.lpFiles = files.data();
    }
    result = MAPISendMail(0, reinterpret_cast<ULONG_PTR>(hWnd), &message,
                          bShowDialog ? (MAPI_LOGON_UI | MAPI_DIALOG) : 0, 0);
    if (result != 0 && pLog && pLog->GetLogLevel() >= 10) {
      CString text;
      if (result == 1)
        text = u"User abort";
      else
        text.Format(u"MAPI Error %lu", result);
      pLog->AddInformal(text, 10, __LINE__, RK_SOURCE_FILE);
    }
  } catch (const CRKException& e) {
    if (pLog) pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
    result = 2;
  } catch (const CException& e) {
    if (pLog) pLog->AddError(&e, __LINE__, RK_SOURCE_FILE);
    result = 2;
  } catch (...) {
    if (pLog) pLog->AddError(u"...", __LINE__, RK_SOURCE_FILE);
    result = 2;
  }
  return result;
}
