#pragma once
// VXDataSource: the data source every drag source of the program makes. It
// carries a VXDragDropData payload under the registered format
// "Quelltar.Orvida.clpfmt.5.0" and, on request, the payload's objects as a
// file drop list (so that files dragged out of the program land in other
// programs) and texts that derived sources supply.
//
// A drag shows a picture beside the pointer: SetDragImage takes a bitmap
// (its colour key see-through, held by its lower left corner), and
// SetDragImageFromStrip draws one icon of the program's icon strip
// (bitmap 7) over a background colour for it.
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
  // The strip of the drag images, and the colour key of the pictures
  // SetDragImageFromStrip draws.
  static constexpr LONG kDragImageStrip = 7;  // IDB_ICONS
  static constexpr COLORREF kDragImageColorKey = COLORREF(0x000B3D10);
  // The bitmap becomes the drag's picture and is deleted (the data source
  // keeps its pixels); one that cannot be read leaves no picture, logged.
  virtual void SetDragImage(HBITMAP hBitmap, COLORREF crColorKey);
  // Icon nIcon of strip 7 over the colour; none, logged, for an icon the
  // strip lacks.
  virtual void SetDragImageFromStrip(int nIcon, CWnd* pWnd, COLORREF crBackground);
  using COleDataSource::SetDragImage;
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
