// The state icons control of the metadata panel (see RKControlIcons.h).
#include "src/app/mdpanel/RKControlIcons.h"

#include <algorithm>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/metabase/VXMDTemplate.h"
#include "gui/RKPaintManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlIconsWnd.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksCollection.h"
#include "src/app/tasks/RKTasksFile.h"

namespace {

using Icons = CRKControlIconsWnd;
using IconsCollections = CRKCollectionManager;
using IconsTemplateItem = VXMDTemplate::SDataItem;

constexpr const char16_t* kIconsNotSavedMessage = u"VXR_MSG_MDCONTAINER_ICONS_NOTSAVED";
constexpr const char16_t* kIconsReadOnlyMessage = u"VXR_MSG_MDCONTAINER_ICONS_READONLY_FAILED";
// Engine results are compared with this value and must not be tested as true or false.
constexpr DWORD kIconsEngineSuccess = 10001;

// The images of each group, in the order their collections are numbered.
constexpr int kIconsFlagImages[] = {Icons::eImageFlagOn, Icons::eImageFlagOff, Icons::eImageFlagNone};
// The last entry is the group's none icon. The two cycle templates rely on that, and the first
// three stand in the order red, green, blue that the loops over k use.
constexpr int kIconsDotImages[] = {Icons::eImageDotRed, Icons::eImageDotGreen, Icons::eImageDotBlue,
                                   Icons::eImageDotNone};
// There is no none icon here: pins are switched one by one, so a file can carry several.
constexpr int kIconsPinImages[] = {Icons::eImagePinRed, Icons::eImagePinGreen, Icons::eImagePinBlue};

// Fetches the collection's whole member set and tests the file's bit. A collection that cannot be
// read counts as one the file is not in.
bool IconsInCollection(CRKEngine5& engine, int nCollection, UINT nFile) {
  CBitVector members;
  return engine.CollectionManager().GetCollectionOids(nCollection, members, false) && members.Test(nFile);
}

// The group's icons hidden and off, then the one of the collection the
// file is in (the off icon when none) shown, and on unless it is the off icon.
template <size_t N>
void IconsLoadCycle(Icons& row, CRKEngine5& engine, UINT nFile, const int (&images)[N], int nFirstCollection) {
  // The none icon is the starting value and also the sign that nothing was found yet, so the first
  // matching collection wins and later ones are not fetched. A file in both the green and the blue
  // dot collection shows green.
  int shown = images[N - 1];
  for (size_t i = 0; i < N; ++i) {
    row.ModifyIcon(images[i], Icons::eIconOn, Icons::eIconHidden);
    // The bound i + 1 < N keeps the none icon out of the search, as it stands for being in no
    // collection.
    if (i + 1 < N && shown == images[N - 1] && IconsInCollection(engine, nFirstCollection + static_cast<int>(i), nFile))
      shown = images[i];
  }
  row.ModifyIcon(shown, Icons::eIconHidden, shown == images[N - 1] ? 0u : DWORD{Icons::eIconOn});
}

// A cycle group shown at the icon: the others hidden and off; all marked
// changed when asked.
template <size_t N>
void IconsShowInCycle(Icons& row, const int (&images)[N], int nShown, bool bMark) {
  // Without bMark, marks already set stay as they are; LoadValue clears them itself before it
  // calls this. With it the whole group is marked, which makes StoreValue write the group.
  for (int image : images) row.ModifyIcon(image, Icons::eIconOn, Icons::eIconHidden | (bMark ? DWORD{Icons::eIconChanged} : 0u));
  row.ModifyIcon(nShown, Icons::eIconHidden, nShown == images[N - 1] ? 0u : DWORD{Icons::eIconOn});
}

CRKTaskManager* IconsTaskManager() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetTaskManager() : nullptr;
}

}  // namespace

CRKControlIcons::CRKControlIcons(CRKControlPanel* pPanel, int nControlID, const SControlDef* pDef)
    : CRKMBControl(pPanel, nControlID, pDef),
      m_pWnd(std::make_unique<CRKControlIconsWnd>(pPanel, true)) {
  CreateWnd();
}

CRKControlIcons::~CRKControlIcons() {
  // The window is destroyed while its C++ object still exists, before the unique_ptr member frees
  // it.
  if (m_pWnd && m_pWnd->GetSafeHwnd()) m_pWnd->DestroyWindow();
}

// May be called repeatedly: an existing window is kept. False means the panel has no window yet,
// and Layout then tries again.
bool CRKControlIcons::CreateWnd() {
  if (m_pWnd->GetSafeHwnd()) return true;
  if (!m_pPanel || !m_pPanel->GetSafeHwnd()) return false;
  // The 10 by 10 rectangle holds only until Layout moves the row to its place.
  return m_pWnd->Create(nullptr, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(0, 0, 10, 10), m_pPanel,
                        static_cast<UINT>(m_nControlID)) != FALSE;
}

// ---- layout and drawing

void CRKControlIcons::Layout() {
  CRKControlBase::Layout();
  if (!CreateWnd()) return;
  if (const CRKControlContainerWnd* container = GetContainer())
    m_pWnd->SetBackColor(container->GetPalette().crControlBackground);
  CRect rect = GetRect();
  rect.DeflateRect(2, 2);
  // With a label width of 80, a control starting at x = 0 puts the row at 0 + 2 + 80 + 2 = 84.
  // Without a container the label counts as 0 wide.
  rect.left += (GetContainer() ? GetContainer()->GetLabelWidth() : 0) + 2;
  m_pWnd->MoveWindow(&rect, TRUE);
}

CSize CRKControlIcons::GetLineSize() {
  CSize size = m_pWnd->GetIdealSize();
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  // When the font metrics are missing the text counts as 0 high, leaving 4 as the lower limit.
  size.cy = std::max<int>(size.cy, (tm ? tm->tmHeight : 0) + 4);
  return size;
}

void CRKControlIcons::DrawBackground(CDC* pDC) {
  CRKControlBase::DrawBackground(pDC);
  if (m_bFocusMark) DrawFocusRect(pDC);
  DrawDecorations(pDC);
  // The row is a window of its own and does not repaint with the panel's drawing, so it is
  // invalidated here. No erase is needed because it fills its own background.
  if (m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
}

// ---- the states

int CRKControlIcons::FlagValue() const {
  // The none icon is never set on, so "none" is what remains when neither of the other two is on.
  if (m_pWnd->IsOn(Icons::eImageFlagOn)) return IconsCollections::eTypeFlagOn;
  return m_pWnd->IsOn(Icons::eImageFlagOff) ? IconsCollections::eTypeFlagOff : IconsCollections::eTypeFlagNone;
}

int CRKControlIcons::DotValue() const {
  // Blue is asked before green and green before red. FromTemplate settles several dots in the same
  // order, so both agree on the winner.
  if (m_pWnd->IsOn(Icons::eImageDotBlue)) return IconsCollections::eTypeDotBlue;
  if (m_pWnd->IsOn(Icons::eImageDotGreen)) return IconsCollections::eTypeDotGreen;
  return m_pWnd->IsOn(Icons::eImageDotRed) ? IconsCollections::eTypeDotRed : IconsCollections::eTypeDotNone;
}

UINT CRKControlIcons::PinMask() const {
  // ePinsClear is part of every mask. With red and blue on, the result is ePinsClear + ePinsRed +
  // ePinsBlue.
  return IconsCollections::ePinsClear + (m_pWnd->IsOn(Icons::eImagePinRed) ? IconsCollections::ePinsRed : 0u) +
         (m_pWnd->IsOn(Icons::eImagePinGreen) ? IconsCollections::ePinsGreen : 0u) +
         (m_pWnd->IsOn(Icons::eImagePinBlue) ? IconsCollections::ePinsBlue : 0u);
}

// A click marks only the icon that comes up, not the one that goes away, so a cycle group has to
// be asked as a whole. Clicking from red to green marks green alone.
bool CRKControlIcons::AnyChanged(std::initializer_list<int> images) const {
  return std::any_of(images.begin(), images.end(), [&](int image) { return m_pWnd->IsChanged(image); });
}

void CRKControlIcons::LoadValue() {
  CRKControlContainerWnd* container = GetContainer();
  CRKEngine5* engine = container ? container->GetEngine() : nullptr;
  const UINT file = container ? container->GetFocusedFile() : 0;
  // Every load forgets the clicks.
  for (Icons::SIcon& icon : m_pWnd->Icons()) icon.nFlags &= ~Icons::eIconChanged;
  // First everything is put to a known state, with the read-only icon shown and off. The code
  // below then only adds what applies, so nothing stays over from the previous file.
  m_pWnd->ModifyIcon(Icons::eImageReadOnly, Icons::eIconOn | Icons::eIconHidden, 0);
  m_pWnd->ModifyIcon(Icons::eImageBookmark, Icons::eIconOn, 0);
  for (int image : kIconsPinImages) m_pWnd->ModifyIcon(image, Icons::eIconOn, 0);
  // File 0 stands for no focused file. Bookmark and pins are already off from above, so only the
  // two cycle groups need their none icons.
  if (!engine || !file) {
    IconsShowInCycle(*m_pWnd, kIconsFlagImages, Icons::eImageFlagNone, false);
    IconsShowInCycle(*m_pWnd, kIconsDotImages, Icons::eImageDotNone, false);
  } else {
    CRKCatFile5 record;
    if (engine->GetFile(file, &record) == kIconsEngineSuccess) {
      // On-line comes first: an off-line file gets its icon hidden and is not asked whether it can
      // be changed.
      if (!engine->IsFileOnline(file))
        m_pWnd->ModifyIcon(Icons::eImageReadOnly, 0, Icons::eIconHidden);
      else if (!engine->IsFileMutable(file))
        m_pWnd->ModifyIcon(Icons::eImageReadOnly, 0, Icons::eIconOn);
    }
    if (IconsInCollection(*engine, IconsCollections::eTypeBookmarks, file)) m_pWnd->ModifyIcon(Icons::eImageBookmark, 0, Icons::eIconOn);
    IconsLoadCycle(*m_pWnd, *engine, file, kIconsFlagImages, IconsCollections::eTypeFlagOn);
    IconsLoadCycle(*m_pWnd, *engine, file, kIconsDotImages, IconsCollections::eTypeDotRed);
    // Adding k works because the three pin collections have consecutive numbers in the order of
    // kIconsPinImages.
    for (int k = 0; k < 3; ++k)
      if (IconsInCollection(*engine, IconsCollections::eTypePinRed + k, file)) m_pWnd->ModifyIcon(kIconsPinImages[k], 0, Icons::eIconOn);
  }
  m_bLoaded = true;
  if (m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
}

// ---- writing

template <typename Task, typename Run>
bool CRKControlIcons::RunTask(Run&& run) {
  // Runs the task at once and hands it to the manager only if it succeeded; a failed one is freed
  // here. Without a manager the finished task is freed too, and the group still counts as written.
  auto task = std::make_unique<Task>(true);
  if (!run(*task)) return false;
  if (CRKTaskManager* tasks = IconsTaskManager()) tasks->Add(task.release());
  return true;
}

void CRKControlIcons::ShowFailure(const char16_t* pszMessage, const CString& strFiles) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  CRKTaskDialogParams params;
  // The message's {0} becomes the list of files. The general "not saved" message is called with no
  // names.
  params.SetParam(u"{0}", strFiles, true);
  resources->ShowTaskDialog(pszMessage, m_pPanel, CRKResManager::kButtonOK, &params);
}

bool CRKControlIcons::StoreReadOnly(const std::vector<UINT>& files) {
  auto task = std::make_unique<CRKTaskFile>(true);
  // The task changes what it can reach and records it; the rest is named,
  // every file when the task failed as a whole.
  const bool ran = task->SetReadOnly(files, m_pWnd->IsOn(Icons::eImageReadOnly));
  CString missed;
  CRKEngine5* engine = GetContainer()->GetEngine();
  // A file with a record was changed; any other is listed. With files 5, 8 and 9 and records for 5
  // and 9, only the path of 8 is named, or "#8" when the engine has no location for it.
  for (UINT id : files) {
    const auto& done = task->ReadOnlyRecords();
    if (std::any_of(done.begin(), done.end(), [&](const CRKTaskFile::SReadOnlyRec& r) { return r.fileId == id; }))
      continue;
    CRKURI location;
    CString name;
    if (engine->GetFileURI(id, location) == kIconsEngineSuccess)
      name = ShownPath(location.WindowsPath());
    else
      name.Format(u"#%u", id);
    if (!missed.IsEmpty()) missed += u"\n";
    missed += name;
  }
  // The task is given away only after the loop has read its records, because the pointer is empty
  // after the release.
  if (ran && task->CanUndo())
    if (CRKTaskManager* tasks = IconsTaskManager()) tasks->Add(task.release());
  if (ran && missed.IsEmpty()) return true;
  ShowFailure(kIconsReadOnlyMessage, missed);
  return false;
}

bool CRKControlIcons::StoreValue() {
  CRKControlContainerWnd* container = GetContainer();
  // Nothing chosen means nothing to write, which counts as success.
  if (!container || !container->GetEngine() || container->GetFileIds().empty()) return true;
  // The ids are held in a local variable, so every group writes the same files even if the choice
  // changes while a failure message is open.
  const std::vector<UINT> files = container->GetFileIds();
  // Two results are kept because StoreReadOnly shows its own message. The other groups only set
  // failed and share one message at the end.
  bool all = true, failed = false;
  if (m_pWnd->IsChanged(Icons::eImageReadOnly)) all = StoreReadOnly(files) && all;
  // An unchanged group is skipped without counting as a failure, and a failed one does not stop
  // those after it.
  const auto group = [&](bool changed, auto&& run) {
    if (changed && !RunTask<CRKTaskCollection>(run)) failed = true;
  };
  group(m_pWnd->IsChanged(Icons::eImageBookmark),
        [&](CRKTaskCollection& t) { return t.SetBookmark(files, m_pWnd->IsOn(Icons::eImageBookmark)); });
  group(AnyChanged({Icons::eImageFlagOn, Icons::eImageFlagOff, Icons::eImageFlagNone}),
        [&](CRKTaskCollection& t) { return t.SetFlag(files, FlagValue()); });
  group(AnyChanged({Icons::eImageDotRed, Icons::eImageDotGreen, Icons::eImageDotBlue, Icons::eImageDotNone}),
        [&](CRKTaskCollection& t) { return t.SetDot(files, DotValue()); });
  group(AnyChanged({Icons::eImagePinRed, Icons::eImagePinGreen, Icons::eImagePinBlue}),
        [&](CRKTaskCollection& t) { return t.SetPin(files, PinMask(), true); });
  if (failed) ShowFailure(kIconsNotSavedMessage, CString());
  // What the catalogue holds now, whatever was written.
  LoadValue();
  // LoadValue has cleared the change marks by now, so another store writes nothing until the user
  // clicks again or a template is applied.
  return all && !failed;
}

// ---- templates

bool CRKControlIcons::ToTemplate(VXMDTemplate* pTemplate) {
  if (!pTemplate) return true;
  const auto put = [&](int type, int value) {
    IconsTemplateItem item;
    item.Type = static_cast<IconsTemplateItem::EType>(type);
    item.Number = value;
    pTemplate->SetItem(item);
  };
  put(kTemplateReadOnly, m_pWnd->IsOn(Icons::eImageReadOnly) ? 1 : 0);
  put(IconsTemplateItem::eTypeBookmark, m_pWnd->IsOn(Icons::eImageBookmark) ? 1 : 0);
  put(IconsTemplateItem::eTypeFlag, FlagValue());
  // Dots and pins are put only when on, unlike the items above, which also store their off state.
  // FromTemplate reads a missing one as off.
  for (int k = 0; k < 3; ++k) {
    if (m_pWnd->IsOn(kIconsDotImages[k])) put(IconsTemplateItem::eTypeDotRed + k, 1);
    if (m_pWnd->IsOn(kIconsPinImages[k])) put(IconsTemplateItem::eTypePinRed + k, 1);
  }
  return true;
}

bool CRKControlIcons::FromTemplate(VXMDTemplate* pTemplate) {
  if (!pTemplate) return true;
  // The pointer leads into the template's own data, so it holds only while the template is not
  // changed.
  const auto item = [&](int type) -> const IconsTemplateItem* {
    VXMDTemplate::CData::const_iterator position;
    return pTemplate->GetItem(position, static_cast<IconsTemplateItem::EType>(type), 0) ? &*position : nullptr;
  };
  const auto take = [&] { SetEditState(eEditChanged); };
  if (const IconsTemplateItem* readOnly = item(kTemplateReadOnly)) {
    take();
    const Icons::SIcon* icon = m_pWnd->FindIcon(Icons::eImageReadOnly);
    // A hidden icon belongs to an off-line file. It stays unmarked, so StoreValue leaves the
    // attribute alone.
    if (icon && !(icon->nFlags & Icons::eIconHidden))
      m_pWnd->ModifyIcon(Icons::eImageReadOnly, Icons::eIconOn,
                         Icons::eIconChanged | (readOnly->Number ? DWORD{Icons::eIconOn} : 0u));
  }
  if (const IconsTemplateItem* bookmark = item(IconsTemplateItem::eTypeBookmark)) {
    take();
    // The mark is set even if the state stays the same, so the template's value is written for all
    // chosen files.
    m_pWnd->ModifyIcon(Icons::eImageBookmark, Icons::eIconOn, Icons::eIconChanged | (bookmark->Number ? DWORD{Icons::eIconOn} : 0u));
  }
  if (const IconsTemplateItem* flag = item(IconsTemplateItem::eTypeFlag)) {
    take();
    // A number other than the two flag collections shows the none icon.
    const int shown = flag->Number == IconsCollections::eTypeFlagOn    ? Icons::eImageFlagOn
                      : flag->Number == IconsCollections::eTypeFlagOff ? Icons::eImageFlagOff
                                                           : Icons::eImageFlagNone;
    IconsShowInCycle(*m_pWnd, kIconsFlagImages, shown, true);
  }
  // The dot group shows one icon: the one writing would take (blue before
  // green before red), or none.
  int dot = Icons::eImageDotNone;
  // Dots and pins are taken even without an item in the template, so applying one replaces them. A
  // template with only the red pin switches green and blue off. For the dots a later match
  // overwrites an earlier one, which lets blue win.
  for (int k = 0; k < 3; ++k) {
    take();
    const IconsTemplateItem* dotItem = item(IconsTemplateItem::eTypeDotRed + k);
    if (dotItem && dotItem->Number == 1) dot = kIconsDotImages[k];
    const IconsTemplateItem* pin = item(IconsTemplateItem::eTypePinRed + k);
    m_pWnd->ModifyIcon(kIconsPinImages[k], Icons::eIconOn,
                       Icons::eIconChanged | (pin && pin->Number == 1 ? DWORD{Icons::eIconOn} : 0u));
  }
  IconsShowInCycle(*m_pWnd, kIconsDotImages, dot, true);
  if (m_pWnd->GetSafeHwnd()) m_pWnd->Invalidate(FALSE);
  return true;
}
