#pragma once
// VXPrintEngine: turns a print template and a set of files into a layout,
// the ordered pages that a render back-end then draws. A dynamic template
// groups the files (folders, categories, collections or a plain list, each
// sorted by the template's sort profile) and flows them over its covers,
// group headers, group pages and group footers; a static one prints its
// pages as they are. The engine keeps the print variables current while it
// lays out, so a hidden expression sees the page being made.
//
// Every user makes its own engine and uses it from one thread; it holds the
// template by shared pointer and owns its variable bundle. Render drives a
// back-end made for the context's target over the layout's pages
// (VXPrintEngineRender.cpp); images are loaded on the owner's thread or, for
// the screen, on the engine's loader threads, and kept in an image cache
// (VXPrintEngineImages.cpp).
//
// Threads and locks: the loaders run the loading, ImageCacheSet and
// OnImageLoaded; everything else is the owner's. The cache lock is always
// taken before the request queue's, never the other way. An entry of the
// cache may hold an empty pointer: a load that failed, not tried again until
// the entry goes; every reader treats it as an image that cannot be drawn.
// A subclass whose OnImageLoaded touches its own members calls StopLoaders
// first in its destructor: after StopLoaders no report begins, and none is
// under way.
//
// Error rule: nothing throws; a layout that finds no group answers false
// with an empty layout. Ids of the source that the catalogue no longer holds
// are left out, and every folder, category or collection is visited once
// per layout whatever its stored links say.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "base/BitVector.h"
#include "base/VXBlob.h"
#include "base/VXCriticalSection.h"
#include "src/app/printing/VXPrintTemplateContainerImageBase.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKSortDefinition;
class CRKVarContext;
class CTZLLogfile;
class VXPERenderBase;
class VXPERenderContext;
class VXPrintEngineGroup;
class VXPrintPage;
class VXPrintTemplateContainer;
class VXPrintTemplateDocument;
class VXPrintTemplatePage;
class VXPrintVarContext;
class VXPIP;
class VXPrintEngineLoader;

class VXPrintEngine {
 public:
  enum ESourceType : UINT { eSourceFolders = 20, eSourceCategories = 30, eSourceCollections = 40, eSourceFiles = 50 };

  // The files to lay out: ids of folders, categories, collections or files.
  struct SFileSource {
    UINT SourceType = eSourceFiles;
    UINT Mode = 0;  // 1: sub-folders, sub-categories or child collections too, each a group
    std::vector<UINT> Ids;
  };

  // One image to load, as the renderers make it (these defaults are theirs).
  struct SImageRequest {
    enum EFlags : UINT {
      eFlagCache = 0x01,         // the result goes into the image cache
      eFlagFileAsGiven = 0x02,   // the file id itself, not a related file
      eFlagOriginal = 0x04,      // the original file, not its cache image
      eFlagOutputProfile = 0x08, // converted to the engine's output profile
      eFlagPreCrop = 0x10,       // scaled and cut to the container
      eFlagPreview = 0x20,       // faster, coarser processing
      eFlagDontGrow = 0x40,      // never enlarged
    };
    CString Key;  // names the image in the cache and the request queue
    UINT Flags = eFlagOutputProfile;
    UINT FileId = 0;  // 0: Path names the file
    CString Path;
    UINT LoadFlags = 0;
    UINT FitMode = VXPrintTemplateContainerImageBase::eFitAutoRotate;
    float BoxWidth = 0.0f;  // the container, in the template's unit
    float BoxHeight = 0.0f;
    int ResolutionX = 72;
    int ResolutionY = 72;
    float Scale = 1.0f;
    SPrintImageEffects Effects;
    CString Unused;
    UINT Cookie = 0;  // handed back with OnImageLoaded
    std::shared_ptr<VXPIP> Image;
  };

  VXPrintEngine(CTZLLogfile* log, const std::shared_ptr<VXPrintTemplateDocument>& document);
  virtual ~VXPrintEngine();
  VXPrintEngine(const VXPrintEngine&) = delete;
  VXPrintEngine& operator=(const VXPrintEngine&) = delete;

  // Drops the layout, keeps the template and hands it to the print variables.
  virtual void LoadTemplate(const std::shared_ptr<VXPrintTemplateDocument>& document);
  // Replaces the layout and the used-file set; allPages shows every template
  // page once, without files, hidden or not.
  virtual bool CreateLayout(const SFileSource& source, bool allPages);
  virtual bool Render(VXPERenderContext* context);
  virtual bool BeginRender(VXPERenderContext* context);
  virtual void CreateRenderer(VXPERenderContext* context);
  virtual bool RenderPage(VXPERenderContext* context, const std::shared_ptr<VXPrintPage>& page);
  virtual bool FinishRender(VXPERenderContext* context);
  virtual bool IsRendering() const { return m_rendering; }
  virtual void OnLayoutCreated(const SFileSource& source) { (void)source; }
  virtual void OnRenderBegin(VXPERenderContext* context) { (void)context; }
  virtual void OnRenderPage(VXPERenderContext* context) { (void)context; }
  virtual void OnRenderEnd(VXPERenderContext* context) { (void)context; }
  virtual void OnImageLoaded(UINT fileId, const CString& file, UINT cookie) {
    (void)fileId;
    (void)file;
    (void)cookie;
  }
  // The render context's resolution for the print variables; a null
  // context changes nothing.
  virtual void SetRenderContext(VXPERenderContext* context);
  // The output resolution the print variables report.
  void SetResolution(int horizontal, int vertical);
  virtual void SetCurrentFile(UINT fileId, UINT index);
  virtual void SetCurrentContainer(const std::shared_ptr<VXPrintTemplateContainer>& container,
                                   const std::shared_ptr<VXPrintPage>& page);
  virtual UINT GetCurrentFile() const;
  virtual UINT GetCurrentFileIndex() const;
  virtual bool ExpandVariables(const CString& text, CString& out, bool skipUnknown, bool xmlEscape);
  virtual void RefreshVariables();

  // An empty hidden expression, or one that does not expand to true, shows it.
  bool IsPageVisible(const VXPrintTemplatePage& page);
  bool IsContainerVisible(const VXPrintTemplateContainer& container);

  // ---- images (VXPrintEngineImages.cpp)
  // Synchronous: the request's file loaded and processed into image.
  // Asynchronous: the request (with the cookie) queued for the loaders;
  // image is not used.
  virtual bool LoadImage(const SImageRequest& request, VXPIP& image, bool asynchronous, UINT cookie);
  // The file a request names: its path, or the catalogue's file (a related
  // one by the print verb, then the thumbnail verb, unless the id is to be
  // used as given) as its cache image or its original; empty when none.
  CString ResolveImageFile(const SImageRequest& request);
  // Scales and cuts the image to the request's container by its fit mode.
  bool PreCropImage(VXPIP& image, const SImageRequest& request);
  // Queues the request unless one of its key is queued, and wakes every loader.
  bool AsynchAdd(const SImageRequest& request);
  bool AsynchClear();
  size_t GetQueuedRequestCount();
  // The system's memory load above 90 percent, or the process's working set above 3 GiB.
  bool IsMemoryLow() const;
  // Ends the loaders (each finishes the load it is on first); none starts again.
  void StopLoaders();
  // The number of loader threads: max(2, processors - 1).
  static UINT LoaderCount();
  // The page of the layout (0-based) drawn into a size x size canvas and cut
  // to the page's proportions.
  bool RenderThumbnail(const SIZE& size, UINT index, VXPIP& out);
  // The output device's profile and its name ("sRGB" for the built-in one);
  // kept from one render to the next.
  const VXBlob& GetOutputProfile() const { return m_outputProfile; }
  const CString& GetOutputProfileName() const { return m_outputProfileName; }
  // ----

  // ---- the image cache (any thread)
  // True when an entry of exactly that key exists; out gets its pointer,
  // which is empty for a load that failed.
  bool ImageCacheGet(const CString& key, std::shared_ptr<VXPIP>& out);
  // Stores the pointer (empty for a failed load), replacing an entry of the key.
  void ImageCacheSet(const CString& key, const std::shared_ptr<VXPIP>& image);
  // Removes every entry whose key holds the text.
  void ImageCacheRemove(const CString& text);
  void ImageCacheClear();
  // ----
  // ---- what the renderers report of a render (markup that did not parse):
  // from one BeginRender to the next
  void ClearRenderMessages() { m_renderMessages.clear(); }
  void AddRenderMessage(const CString& message) { m_renderMessages.push_back(message); }
  const std::vector<CString>& GetRenderMessages() const { return m_renderMessages; }
  // ----
  CTZLLogfile* GetLog() const { return m_log; }

  const std::shared_ptr<VXPrintTemplateDocument>& GetTemplate() const { return m_template; }
  const std::vector<std::shared_ptr<VXPrintPage>>& GetPages() const { return m_pages; }
  const std::vector<std::shared_ptr<VXPrintEngineGroup>>& GetGroups() const { return m_groups; }
  const CBitVector& GetUsedFiles() const { return m_usedFiles; }
  VXPrintVarContext* GetPrintVariables() const { return m_printVars; }
  CRKVarContext* GetVariableContext() const { return m_varContext.get(); }

 protected:
  void BuildGroups(const SFileSource& source);
  // The back-end of the render under way, for an engine whose CreateRenderer
  // makes its own (the designer's).
  void SetRenderer(std::unique_ptr<VXPERenderBase> renderer);

 private:
  struct SLayoutRun;

  friend class VXPrintEngineLoader;
  bool IsHiddenByExpression(const CString& expression);
  // ---- rendering and images
  void ResetFileCursors();
  void UpdateOutputProfile(VXPERenderContext* context);
  bool LoadImageFile(const CString& file, const SImageRequest& request, VXPIP& image);
  // Under the queue lock: the newest request, taken out of the queue.
  bool AsynchTake(SImageRequest& request);
  // A loader's work on one request: load, cache, report.
  void ServeRequest(const SImageRequest& request);
  void StartLoaders();
  // ----
  void SortByProfile(std::vector<UINT>& files) const;
  // Each returns false when the id names nothing; visited holds every id
  // walked in this layout.
  void AddCategoryGroup(UINT id, int level, bool recursive, std::set<UINT>& visited);
  void AddFolderGroup(UINT id, int level, bool recursive, std::set<UINT>& visited);
  void AddCollectionGroup(int id, int level, bool recursive, std::set<int>& visited);
  // Ids the open catalogue no longer holds are dropped.
  void KeepExistingFiles(std::vector<UINT>& files) const;
  CRKEngine5* Catalogue() const;

  std::shared_ptr<VXPrintPage> MakePage(UINT type, const std::shared_ptr<VXPrintTemplatePage>& templatePage,
                                        UINT printed, UINT sectionPage, UINT firstFile);
  void LayCoverOrStatic(int section, UINT type, bool allPages, SLayoutRun& run);
  void LayGroups(bool allPages, SLayoutRun& run);
  // The layout makes each new page current for the variables, but only an
  // expression reads them: the page is kept pending and made current when
  // an expression is about to be read, or when the layout ends.
  void MakePageCurrent(const std::shared_ptr<VXPrintPage>& page, UINT printed);
  void SettlePendingPage();

  CTZLLogfile* m_log = nullptr;
  std::shared_ptr<VXPrintTemplateDocument> m_template;
  std::vector<std::shared_ptr<VXPrintEngineGroup>> m_groups;
  std::vector<std::shared_ptr<VXPrintPage>> m_pages;
  CBitVector m_usedFiles;
  std::unique_ptr<VXPERenderBase> m_renderer;  // while a render runs
  std::atomic<bool> m_rendering{false};
  std::unique_ptr<CRKVarContext> m_varContext;
  VXPrintVarContext* m_printVars = nullptr;  // in m_varContext
  std::shared_ptr<VXPrintPage> m_pendingPage;
  UINT m_pendingPrinted = 0;
  std::vector<CString> m_renderMessages;
  VXCriticalSection m_cacheLock;
  std::map<CString, std::shared_ptr<VXPIP>> m_imageCache;
  VXCriticalSection m_queueLock;
  std::vector<SImageRequest> m_requests;
  std::vector<std::unique_ptr<VXPrintEngineLoader>> m_loaders;
  std::mutex m_loadersLock;  // starting and stopping the loaders
  // Held while a load is reported, so that StopLoaders can close the door on reports.
  std::mutex m_reportLock;
  std::atomic<bool> m_loadersStopped{false};  // set under m_reportLock
  VXBlob m_outputProfile;
  CString m_outputProfileName;
};
