// COleDataObject, COleDataSource and COleDropTarget over the window layer's
// drag and drop.
#include "ui/AfxOle.h"

#include <algorithm>
#include <vector>

#include "ui/Clipboard.h"

namespace {

// Returns a pointer into the list itself, valid until the list changes; null stands for no list or
// no such format.
const std::vector<BYTE>* FindDragFormat(const plat::ui::DragFormats* formats, UINT format) {
  if (!formats) return nullptr;
  auto it = std::find_if(formats->begin(), formats->end(), [format](const auto& entry) { return entry.first == format; });
  return it == formats->end() ? nullptr : &it->second;
}

// Gives null for a window that has no permanent CWnd, so target overrides may receive a null
// window.
CWnd* DropWindow(HWND hwnd) { return CWnd::FromHandlePermanent(hwnd); }

}  // namespace

BOOL COleDataObject::AttachClipboard() {
  if (!OpenClipboard(nullptr)) return FALSE;
  m_clipboard.clear();
  // Handles from GetClipboardData stay the clipboard's, so the bytes are copied while it is open.
  // Passing 0 starts the enumeration, and a 0 result ends it.
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format))
    if (HANDLE block = GetClipboardData(format)) m_clipboard.emplace_back(format, plat::ui::GlobalBlockBytes(block));
  CloseClipboard();
  m_formats = &m_clipboard;
  return TRUE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat) const {
  return FindDragFormat(m_formats, cfFormat) ? TRUE : FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat) const {
  const std::vector<BYTE>* bytes = FindDragFormat(m_formats, cfFormat);
  // Each successful call makes a new block, which the caller has to free.
  return bytes ? plat::ui::GlobalBlockOf(*bytes) : nullptr;
}

void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal) {
  if (!hGlobal) return;
  // Ownership of hGlobal passes to this call: the bytes are copied and the block freed, so the
  // caller must not use it again.
  std::vector<BYTE> bytes = plat::ui::GlobalBlockBytes(hGlobal);
  ::GlobalFree(hGlobal);
  auto it = std::find_if(m_formats.begin(), m_formats.end(), [cfFormat](const auto& entry) { return entry.first == cfFormat; });
  if (it == m_formats.end())
    m_formats.emplace_back(cfFormat, std::move(bytes));
  else
    it->second = std::move(bytes);
}

// The source's IDataObject: it reads the source's cache while the source lives.
class COleDataSource::DataObject final : public IDataObject {
 public:
  explicit DataObject(const COleDataSource* source) : m_source(source) {}
  void Detach() { m_source = nullptr; }

  HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override {
    if (!pformatetcIn || !pmedium) return E_INVALIDARG;
    *pmedium = STGMEDIUM{};
    // This check also guarantees that the source is alive and the format present, so the lookup
    // below cannot return null.
    if (HRESULT hr = QueryGetData(pformatetcIn); hr != S_OK) return hr;
    HGLOBAL copy = plat::ui::GlobalBlockOf(*FindDragFormat(&m_source->m_formats, pformatetcIn->cfFormat));
    if (!copy) return E_OUTOFMEMORY;
    pmedium->tymed = TYMED_HGLOBAL;
    pmedium->hGlobal = copy;
    return S_OK;
  }
  HRESULT QueryGetData(FORMATETC* pformatetc) override {
    if (!pformatetc) return E_INVALIDARG;
    if (!m_source) return E_UNEXPECTED;
    if (!FindDragFormat(&m_source->m_formats, pformatetc->cfFormat)) return DV_E_FORMATETC;
    // tymed is a bit mask: TYMED_HGLOBAL | TYMED_ISTREAM is 5, and 5 & 1 accepts the request.
    return (pformatetc->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_TYMED;
  }

 private:
  const COleDataSource* m_source;
};

COleDataSource::~COleDataSource() {
  if (!m_dataObject) return;
  // Others may still hold references, so the object is cut off from the dying source first; later
  // requests get E_UNEXPECTED.
  m_dataObject->Detach();
  m_dataObject->Release();
}

LPUNKNOWN COleDataSource::GetInterface(const void* iid) {
  if (!iid || *static_cast<const IID*>(iid) != IID_IDataObject) return nullptr;
  if (!m_dataObject) {
    m_dataObject = new DataObject(this);
    m_dataObject->AddRef();
  }
  // The pointer comes without a reference of its own for the caller; the source keeps one until
  // its destructor.
  return m_dataObject;
}

DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects) {
  if (m_formats.empty()) return DROPEFFECT_NONE;
  return plat::ui::RunDragDrop(m_formats, dwEffects, &m_dragImage) & dwEffects;
}

bool COleDataSource::SetClipboard() {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  for (const auto& [format, bytes] : m_formats) {
    HGLOBAL block = plat::ui::GlobalBlockOf(bytes);
    // After SetClipboardData succeeds the block belongs to the system, so it is freed here when
    // the call fails.
    if (block && !SetClipboardData(format, block)) ::GlobalFree(block);
  }
  CloseClipboard();
  return true;
}

// The window layer's target of a COleDropTarget: each call goes to its
// virtuals with a data object over the dragged formats.
class COleDropTarget::WindowTarget final : public plat::ui::WindowDropTarget {
 public:
  explicit WindowTarget(COleDropTarget* owner) : m_owner(owner) {}

  DROPEFFECT DragEnter(HWND hwnd, const plat::ui::DragFormats& data, DWORD keyState, POINT point,
                       DROPEFFECT allowed) override {
    // The data object lives for this one call; an override must not keep its address.
    COleDataObject object(&data);
    return m_owner->OnDragEnter(DropWindow(hwnd), &object, keyState, CPoint(point.x, point.y)) & allowed;
  }
  DROPEFFECT DragOver(HWND hwnd, const plat::ui::DragFormats& data, DWORD keyState, POINT point,
                      DROPEFFECT allowed) override {
    COleDataObject object(&data);
    return m_owner->OnDragOver(DropWindow(hwnd), &object, keyState, CPoint(point.x, point.y)) & allowed;
  }
  void DragLeave(HWND hwnd) override { m_owner->OnDragLeave(DropWindow(hwnd)); }
  // As on Windows: the drop's effect is what the target answers for the
  // drop's point; a drop it would not take leaves instead.
  DROPEFFECT Drop(HWND hwnd, const plat::ui::DragFormats& data, DWORD keyState, POINT point,
                  DROPEFFECT allowed) override {
    // OnDragOver is asked once more at the drop point, and its answer, already limited to the
    // allowed effects, is what OnDrop receives.
    const DROPEFFECT effect = DragOver(hwnd, data, keyState, point, allowed);
    if (effect == DROPEFFECT_NONE) {
      DragLeave(hwnd);
      return DROPEFFECT_NONE;
    }
    COleDataObject object(&data);
    return m_owner->OnDrop(DropWindow(hwnd), &object, effect, CPoint(point.x, point.y)) ? effect : DROPEFFECT_NONE;
  }

 private:
  COleDropTarget* m_owner;
};

COleDropTarget::COleDropTarget() : m_target(new WindowTarget(this)) {}

COleDropTarget::~COleDropTarget() {
  // The window layer was given m_target as a plain pointer, so the registration has to end before
  // the delete.
  Revoke();
  delete m_target;
}

BOOL COleDropTarget::Register(CWnd* pWnd) {
  if (!pWnd || m_hWnd) return FALSE;
  HWND hwnd = pWnd->GetSafeHwnd();
  if (!plat::ui::RegisterWindowDropTarget(hwnd, m_target)) return FALSE;
  // Stored after registration succeeds, so Revoke does not act on a window that was never
  // registered.
  m_hWnd = hwnd;
  return TRUE;
}

void COleDropTarget::Revoke() {
  if (!m_hWnd) return;
  plat::ui::RevokeWindowDropTarget(m_hWnd);
  m_hWnd = nullptr;
}

// The defaults refuse the drag; a derived class overrides them to accept data.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
void COleDropTarget::OnDragLeave(CWnd*) {}
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
