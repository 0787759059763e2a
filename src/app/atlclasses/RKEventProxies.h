#pragma once
// The event sources of the classes that have events: the connection-point
// container with one connection point for the class's event interface, and
// the fire call the named fire functions of each event are made of. A fire
// calls Invoke of every sink connected when it starts, in turn, with the
// event's dispatch id, DISPATCH_METHOD, the user's default locale and the
// arguments (each sink its own copies, an object argument the same object
// for all); its result is the last sink's (S_OK with none). A sink that
// fails or throws does not keep the others from hearing the event; one that
// throws, and one of another program that did not answer or has gone (it is
// disconnected), is logged.
//
// Used as the last base before CRKScriptHelper (RKComClass.h):
//   class CApplication : public CRKComClass<CApplication, IApplication, CLSID_Application, CProxy_IApplicationEvents>
#include <algorithm>
#include <vector>

#include "Orvida.h"
#include "com/Connect.h"
#include "com/Results.h"
#include "com/Variant.h"

// The log entries of the sinks a fire of the event told of.
void RKLogEventSinkFailures(DISPID dispid, const std::vector<plat::com::SinkFailure>& failures);

// An object argument: its dispatch interface, or nothing for null.
template <class I>
VARIANT RKEventObject(I* object) {
  return VARIANT(static_cast<IDispatch*>(object));
}

template <const IID& kEventIid>
class CRKEventSource : public IConnectionPointContainer {
 public:
  CRKEventSource() : m_point(new plat::com::ConnectionPoint(this, kEventIid)) { m_point->AddRef(); }
  CRKEventSource(const CRKEventSource&) = delete;
  CRKEventSource& operator=(const CRKEventSource&) = delete;
  ~CRKEventSource() override {
    m_point->Detach();
    m_point->Release();
  }

  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override {
    if (ppCP == nullptr) return E_POINTER;
    *ppCP = nullptr;
    if (riid != kEventIid) return CONNECT_E_NOCONNECTION;
    m_point->AddRef();
    *ppCP = m_point;
    return S_OK;
  }

 protected:
  // The arguments in the order the event declares them.
  HRESULT FireEvent(DISPID dispid, std::vector<VARIANT> args = {}) {
    std::reverse(args.begin(), args.end());
    DISPPARAMS params;
    params.rgvarg = args.empty() ? nullptr : args.data();
    params.cArgs = static_cast<UINT>(args.size());
    std::vector<plat::com::SinkFailure> failures;
    const HRESULT hr = m_point->Fire(dispid, &params, &failures);
    if (!failures.empty()) RKLogEventSinkFailures(dispid, failures);
    return hr;
  }

 private:
  plat::com::ConnectionPoint* m_point;
};

// The application's events: Start once the main window's start-up ran, Quit
// when the user closed it, Scheduler with the id of each due schedule.
class CProxy_IApplicationEvents : public CRKEventSource<DIID__IApplicationEvents> {
 public:
  static constexpr DISPID kDispidStart = 1, kDispidQuit = 2, kDispidScheduler = 3;
  HRESULT Fire_Start() { return FireEvent(kDispidStart); }
  HRESULT Fire_Quit() { return FireEvent(kDispidQuit); }
  HRESULT Fire_Scheduler(const CString& strSchedulerID) { return FireEvent(kDispidScheduler, {VARIANT(strSchedulerID)}); }
};
// The open database's events, by their ids in _IDatabaseEvents: Open and
// Close of the database, and the changes of its files, categories, folders,
// collections, metadata, annotations and attribute data (CDatabase::OnAppEvent
// turns the engine's events into them). An object argument may be null
// (nothing) where the event says so; ids go as 64-bit numbers.
class CProxy_IDatabaseEvents : public CRKEventSource<DIID__IDatabaseEvents> {
 public:
  enum : DISPID {
    kDispidOpen = 1, kDispidClose = 2,
    kDispidFileAdded = 10, kDispidFileUpdated = 11, kDispidFileRemoved = 12, kDispidFileRenamed = 13,
    kDispidFileMoved = 14, kDispidFileTransformsChanged = 15,
    kDispidCategoryAdded = 20, kDispidCategoryUpdated = 21, kDispidCategoryDeleted = 22, kDispidCategoryMoved = 23,
    kDispidFolderAdded = 30, kDispidFolderUpdated = 31, kDispidFolderRenamed = 32, kDispidFolderDeleted = 33,
    kDispidCollectionUpdated = 40,
    kDispidMetadataUpdate = 50, kDispidMetadataRatingChanged = 51, kDispidMetadataLabelChanged = 52,
    kDispidAnnotationsUpdate = 60,
    kDispidAttributeFileDataAdd = 71, kDispidAttributeFileDataUpdate = 72, kDispidAttributeFileDataDelete = 73,
  };
  HRESULT Fire_Open() { return FireEvent(kDispidOpen); }
  HRESULT Fire_Close() { return FireEvent(kDispidClose); }
  HRESULT Fire_FileAdded(IFile* File) { return FireEvent(kDispidFileAdded, {RKEventObject(File)}); }
  HRESULT Fire_FileUpdated(IFile* File) { return FireEvent(kDispidFileUpdated, {RKEventObject(File)}); }
  HRESULT Fire_FileRemoved(ULONGLONG OID) { return FireEvent(kDispidFileRemoved, {VARIANT::Of(VT_UI8, OID)}); }
  HRESULT Fire_FileRenamed(IFile* File, const CString& OldName) {
    return FireEvent(kDispidFileRenamed, {RKEventObject(File), VARIANT(OldName)});
  }
  HRESULT Fire_FileMoved(IFile* File, IRKFolder* NewFolder) {
    return FireEvent(kDispidFileMoved, {RKEventObject(File), RKEventObject(NewFolder)});
  }
  HRESULT Fire_FileTransformsChanged(IFile* File) {
    return FireEvent(kDispidFileTransformsChanged, {RKEventObject(File)});
  }
  HRESULT Fire_CategoryAdded(ICategory* Category) { return FireEvent(kDispidCategoryAdded, {RKEventObject(Category)}); }
  HRESULT Fire_CategoryUpdated(ICategory* Category, ULONG Flags) {
    return FireEvent(kDispidCategoryUpdated, {RKEventObject(Category), VARIANT::Of(VT_UI4, Flags)});
  }
  HRESULT Fire_CategoryDeleted(ULONGLONG OID) { return FireEvent(kDispidCategoryDeleted, {VARIANT::Of(VT_UI8, OID)}); }
  HRESULT Fire_CategoryMoved(ICategory* Category, ICategory* NewParent) {
    return FireEvent(kDispidCategoryMoved, {RKEventObject(Category), RKEventObject(NewParent)});
  }
  HRESULT Fire_FolderAdded(IRKFolder* Folder) { return FireEvent(kDispidFolderAdded, {RKEventObject(Folder)}); }
  HRESULT Fire_FolderUpdated(IRKFolder* Folder) { return FireEvent(kDispidFolderUpdated, {RKEventObject(Folder)}); }
  HRESULT Fire_FolderRenamed(IRKFolder* Folder, const CString& OriginalName) {
    return FireEvent(kDispidFolderRenamed, {RKEventObject(Folder), VARIANT(OriginalName)});
  }
  HRESULT Fire_FolderDeleted(ULONGLONG OID) { return FireEvent(kDispidFolderDeleted, {VARIANT::Of(VT_UI8, OID)}); }
  HRESULT Fire_CollectionUpdated(ICollection* Collection) {
    return FireEvent(kDispidCollectionUpdated, {RKEventObject(Collection)});
  }
  HRESULT Fire_MetadataUpdate(IFile* File) { return FireEvent(kDispidMetadataUpdate, {RKEventObject(File)}); }
  HRESULT Fire_MetadataRatingChanged(IFile* File) {
    return FireEvent(kDispidMetadataRatingChanged, {RKEventObject(File)});
  }
  HRESULT Fire_MetadataLabelChanged(IFile* File) { return FireEvent(kDispidMetadataLabelChanged, {RKEventObject(File)}); }
  HRESULT Fire_AnnotationsUpdate(IFile* File) { return FireEvent(kDispidAnnotationsUpdate, {RKEventObject(File)}); }
  HRESULT Fire_AttributeFileDataAdd(IFile* File, IRKAttribute* pAttribute) {
    return FireEvent(kDispidAttributeFileDataAdd, {RKEventObject(File), RKEventObject(pAttribute)});
  }
  HRESULT Fire_AttributeFileDataUpdate(IFile* File, IRKAttribute* pAttribute) {
    return FireEvent(kDispidAttributeFileDataUpdate, {RKEventObject(File), RKEventObject(pAttribute)});
  }
  HRESULT Fire_AttributeFileDataDelete(IFile* File, IRKAttribute* pAttribute) {
    return FireEvent(kDispidAttributeFileDataDelete, {RKEventObject(File), RKEventObject(pAttribute)});
  }
};
