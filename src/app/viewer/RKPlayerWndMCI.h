#pragma once
// CRKPlayerWndMCI: the player of audio and video files. The media plays
// through VXMCI (GStreamer beneath), its video drawn into the render window
// (CRenderWnd), which fills the player above the control form
// (CRKPlayerWndMCIFormView, template 190, centred at the bottom at its own
// size). An audio file's thumbnail (its cover) shows in the render window
// above the controls; a video covers it.
//
// The open is tried once a load: a file that does not open shows the
// "err_generic" text and keeps play disabled until the next load. Playing
// to the end rewinds to the start. The auto-play flag and the volume are
// the container's ("dlg.mciwnd.<name>.auto", default off, and
// "dlg.mciwnd.<name>.vol", default 1000), read when the player is made and
// written when it goes; a stored volume outside VXMCI's range (0 to 1000)
// is held to it.
//
// The form: play, stop, pause and auto-play buttons with glyphs (CBtn), the
// position trackbar in seconds (a move seeks 200 ms after the last one; the
// position is not updated while it is dragged), the position as
// "hh:mm:ss" and the volume trackbar (applied 200 ms after its last move).
//
// GUI thread only. Error rule: an open that fails is remembered (the error
// flag) and shown; nothing here throws.
#include <memory>

#include "gdi/AfxGdi.h"
#include "resources/VXRMFormView.h"
#include "src/app/viewer/RKPlayerWnd.h"
#include "ui/AfxCmn.h"
#include "ui/AfxCtrls.h"
#include "win32/Geometry.h"
#include "win32/WinString.h"

class CRKPlayerWndMCI;
class VXMCI;
class VXPIP;
struct tagNMHDR;

class CRKPlayerWndMCIFormView : public VXRMFormView {
 public:
  static constexpr UINT kTemplateID = 190;
  static constexpr const char16_t* kDialogID = u"VXRMDLG_VXMCI_FORM";
  enum : UINT {
    eIdPlay = 1103,
    eIdStop = 1107,
    eIdPause = 1105,
    eIdAuto = 1106,
    eIdPosition = 1324,
    eIdVolume = 1325,
    eIdTime = 1326,
  };
  // Timers: 1 the position display (1000 ms), 2 the seek after the
  // position trackbar's last move, 3 the volume after the volume's (200 ms).
  static constexpr UINT_PTR kTimerPosition = 1, kTimerSeek = 2, kTimerVolume = 3;
  static constexpr UINT kPositionEvery = 1000, kAfterMove = 200;

  // A push button that draws a glyph of the symbol font over itself after
  // the toolkit drew it (kinds 0 play, 1 stop, 2 pause, 3 auto-play).
  class CBtn : public CButton {
   public:
    static const char16_t* Glyph(int nKind);
    void SetKind(int nKind) { m_nKind = nKind; }
    int GetKind() const { return m_nKind; }

   protected:
    void OnCustomDraw(tagNMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

   private:
    int m_nKind = 0;
  };

  explicit CRKPlayerWndMCIFormView(CRKPlayerWndMCI* pPlayer);
  ~CRKPlayerWndMCIFormView() override;

  void OnInitialUpdate() override;
  // The media began to play: the position trackbar spans its length.
  void OnPlayStarted();
  // The position trackbar and the time text from the media's position,
  // unless the trackbar is being dragged.
  void UpdatePosition();
  // The buttons' and trackbars' states from the player's.
  void UpdateControls();
  void KillPlayTimers();

  CBtn& GetButton(UINT nID);
  CSliderCtrl& GetPositionBar() { return m_position; }
  CSliderCtrl& GetVolumeBar() { return m_volume; }
  CStatic& GetTimeText() { return m_time; }
  bool IsDragging() const { return m_bDragging; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnPlay();
  void OnStop();
  void OnPause();
  void OnAuto();
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnTimer(UINT_PTR nIDEvent);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  void SpanLength();

  CRKPlayerWndMCI* m_pPlayer;
  CBtn m_play, m_stop, m_pause, m_auto;
  CSliderCtrl m_position, m_volume;
  CStatic m_time;
  bool m_bDragging = false;
};

class CRKPlayerWndMCI : public CRKPlayerWnd {
 public:
  static constexpr UINT kRenderID = 1000;
  static constexpr UINT kFormID = 190;
  static constexpr DWORD kMaxVolume = 1000;
  static constexpr const char16_t* kAutoKey = u"dlg.mciwnd.%s.auto";
  static constexpr const char16_t* kVolumeKey = u"dlg.mciwnd.%s.vol";

  // The video window: black, or the file's thumbnail centred while the
  // media shows no video of its own.
  class CRenderWnd : public CWnd {
   public:
    explicit CRenderWnd(CRKPlayerWndMCI* pPlayer);
    ~CRenderWnd() override;
    VXPIP& GetThumbnail() { return *m_pThumb; }
    void ClearThumbnail();

   protected:
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

   private:
    CRKPlayerWndMCI* m_pPlayer;
    std::unique_ptr<VXPIP> m_pThumb;
  };

  explicit CRKPlayerWndMCI(CRKPlayerWndContainer* pContainer);
  ~CRKPlayerWndMCI() override;

  bool Load(const CString& strPath, UINT nFileId) override;
  bool Unload() override;

  bool Open();
  bool Play();
  bool Stop();

  VXMCI* GetMCI() const { return m_pMCI.get(); }
  CRenderWnd& GetRenderWnd() { return m_render; }
  CRKPlayerWndMCIFormView* GetForm() const { return m_pForm.get(); }
  bool IsAutoPlay() const { return m_bAutoPlay; }
  void SetAutoPlay(bool bOn) { m_bAutoPlay = bOn; }
  bool IsOpenTried() const { return m_bOpenedOnce; }
  bool HasError() const { return m_bError; }
  // The settings' keys of the container's name.
  CString SettingKey(const char16_t* pszPattern) const;
  // A stored volume as VXMCI takes it.
  static DWORD HeldVolume(int nStored);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  LRESULT OnMCINotify(WPARAM wParam, LPARAM lParam);
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  void Layout();
  void FetchThumbnail();
  void SetVideoRect();

  std::unique_ptr<VXMCI> m_pMCI;
  CRenderWnd m_render;
  std::unique_ptr<CRKPlayerWndMCIFormView> m_pForm;
  bool m_bOpenedOnce = false;
  bool m_bError = false;
  bool m_bAutoPlay = false;
};
