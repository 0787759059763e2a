#pragma once
// VXDataSource: the data source every drag source of the program makes. It
// carries a VXDragDropData payload under the registered format
// "Quelltar.Orvida.clpfmt.5.0" and, on request, the payload's objects as a
// file drop list (so that files dragged out of the program land in other
// programs) and texts that derived sources supply.
//
// This desktop has no drag-image helper: SetDragImage and
// SetDragImageFromStrip find none and drags go without an image, as the
// design allows.
//
// The user-interface thread only. Error rule: a format whose data cannot be
// made is missing (SetGlobalData answers false), and the failure is
// logged; nothing throws.
#include "src/app/dataexchange/VXDragDropData.h"
#include "ui/AfxOle.h"

class VXDataSource : public COleDataSource {
 public:
  // The formats SetGlobalData caches.
  enum EFormats : DWORD { eFormatPrivate = 1, eFormatText = 2, eFormatUnicodeText = 4, eFormatFileDrop = 8 };

  VXDataSource();
  ~VXDataSource() override;

  // Copies the database id into the payload when given, then caches the
  // requested formats: private, file drop, text, Unicode text. The first
  // that cannot be made ends it with false (those before it stay).
  virtual bool SetGlobalData(DWORD dwFormats, const GUID* pDatabaseId);
  // Without a drag-image helper: nothing.
  virtual void SetDragImage(HBITMAP hBitmap, COLORREF crColorKey);
  virtual void SetDragImageFromStrip(int nIcon, CWnd* pWnd, COLORREF crBackground);
  // The payload as a block; none for kind 0.
  virtual HGLOBAL GetPrivateData();
  // The payload's objects as a file drop list; none when none was written.
  virtual HGLOBAL GetFileDropData();
  // None here; sources that offer text override them.
  virtual HGLOBAL GetTextData() { return nullptr; }
  virtual HGLOBAL GetUnicodeTextData() { return nullptr; }

  // The payload of the data object's private format. False when it is
  // absent or unreadable, or belongs to another database than the open
  // one (the kind is then 0).
  bool GetGlobalData(COleDataObject* pDataObject);

  VXDragDropData m_data;
  UINT m_nFormat = 0;

 private:
  void AddFileDropEntries(std::vector<std::u16string>& entries) const;
};

// The open database's unique id into id; false when none is open.
bool RKOpenDatabaseId(GUID& id);
