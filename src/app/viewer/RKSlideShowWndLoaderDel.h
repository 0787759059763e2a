#pragma once
// CRKSlideShowWndLoaderDel: the slide show's worker ("CRKSlideShowWndLoaderDel").
// Woken by the window after every slide change, it looks ahead of the
// current slide in the direction of movement (up to the end of the list,
// and at most five across the wrap point), fetches each file's preview at
// screen size from the engine's cache, sizes and sharpens it, draws the
// file's annotations and the caption into it, centres it on the background
// colour at screen size and puts it in the window's slide cache. It trims
// the cache when memory runs short and sleeps when nothing is left to do.
//
// Threads: Invoke runs on the worker; everything it shares with the window
// (the cache, its size, the slide list and the current index) it reads
// under the window's cache lock, and the options from the copy it takes
// under that lock at the start of each round. The window starts it
// (BeginInvoke), stops it (KillAndWait) and wakes it (Wake).
//
// Error rule: a slide whose picture cannot be fetched is cached with an
// empty picture (drawn as missing); an exception while one is prepared is
// logged with "RKSlideShowWnd", nothing is cached and the same slide is
// chosen next round; nothing throws out of Invoke or PurgeCache.
#include <functional>
#include <memory>

#include "base/VXDelegate.h"
#include "src/app/viewer/RKSlideShow.h"
#include "win32/AfxMt.h"
#include "win32/Geometry.h"

class CDC;
class CRKSlideShowWnd;
class CRKVarContext;
class VXPIP;

class CRKSlideShowWndLoaderDel : public VXDelegate {
 public:
  // The slide to prepare next, and how many prepared slides the search
  // passed over; index -1: none.
  struct SPick {
    int index = -1;
    int passed = 0;
  };
  // The search of one round over n slides from the current one.
  static SPick PickSlide(int count, int current, bool forward, const std::function<bool(int)>& prepared);
  // The look-ahead across the wrap point stops at this many prepared slides.
  static constexpr int kWrapAhead = 5;
  // Memory pressure: the cache or the working set above 2 GB, or the
  // system's memory load above 85 per cent.
  static constexpr ULONGLONG kMemoryLimit = 0x80000000ull;
  static constexpr DWORD kMemoryLoadLimit = 85;

  explicit CRKSlideShowWndLoaderDel(CRKSlideShowWnd* pWnd);
  ~CRKSlideShowWndLoaderDel() override;

  // Last index 0, forward, the screen size the window's client has now.
  void ResetSize();
  DWORD Invoke() override;
  // Removes prepared slides far from the current one until memory is
  // sufficient: never the current slide, never below six entries.
  void PurgeCache();
  void Wake() { m_work.SetEvent(); }
  CSize GetScreenSize() const { return m_screen; }
  bool IsForward() const { return m_bForward; }

  // Prepares the slide at the index into the picture, as a round does;
  // false when its picture could not be fetched.
  bool PrepareSlide(int index, UINT fileId, const CRKSlideShow::SOptions& options, VXPIP& slide);
  // The caption's markup for the slide (the template expanded for it).
  CString BuildCaption(int index, UINT fileId, const CRKSlideShow::SOptions& options, int dpiY);
  // Draws the caption band and its markup into the DC over the rectangle.
  static void DrawCaption(CDC& dc, const CRect& rect, const CString& markup, const CRKSlideShow::SOptions& options);

  // Every slide the loader inserts, with its index, while it lives.
  class PreparedForTesting {
   public:
    explicit PreparedForTesting(std::function<void(int)> observer);
    ~PreparedForTesting();
    PreparedForTesting(const PreparedForTesting&) = delete;
    PreparedForTesting& operator=(const PreparedForTesting&) = delete;
  };

 private:
  struct SMemory {
    DWORD load = 0;
    ULONGLONG workingSet = 0;
  };
  static SMemory ReadMemory();
  bool UnderPressure(const SMemory& memory);
  // One round; the next wait's time-out (INFINITE: none).
  DWORD Round();
  bool FetchPicture(UINT fileId, const CRKSlideShow::SOptions& options, VXPIP& picture);
  void SizePicture(VXPIP& picture, LONG scaleMode) const;
  void DrawAnnotations(UINT fileId, VXPIP& picture) const;
  void Compose(VXPIP& picture, const CRKSlideShow::SOptions& options, int index, UINT fileId);
  void Insert(UINT fileId, std::unique_ptr<VXPIP> slide, int index);
  int PurgeRange(int from, int to, int step, int target, int& removed);
  void LogException(int line) const;

  CRKSlideShowWnd* m_pWnd;
  CEvent m_work{FALSE, TRUE};
  CSize m_screen;
  int m_nLastIndex = 0;
  bool m_bForward = true;
  std::unique_ptr<CRKVarContext> m_pVarContext;
  // The worker's round's options (copied under the cache lock).
  CRKSlideShow::SOptions m_options;
};
