#pragma once
// What the container tests share: the program around its main frame, an
// engine over JPEG files the test makes with the real tool, the store's
// tags for rating, label, keywords, Title and Headline, the per-database
// settings, the undo stack and the clipboard manager; a container of the
// metadata or keywords pane over them, shown in the frame; and readers of
// the store's values and of the files.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dll/engine/tests/support/WriteBackTestSupport.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/VXSettingsStore.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlEditor.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "src/app/tests/mdpanel/MdPanelTestSupport.h"
#include "src/app/tests/tasks/MetabaseEditTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/ToolOutput.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace containertest {

using Strings = std::vector<std::string>;

enum : UINT { kRating = wbtest::kRating, kLabel = wbtest::kLabel, kSubject = wbtest::kSubject, kTitle = 210,
              kHeadline = 211 };

constexpr const char16_t* kContainerTags =
    u"INSERT INTO md_tag_group (oid, src, id) VALUES (20, 1, 'XMP::photoshop');"
    u"INSERT INTO md_tag_group_etg VALUES (20, 1, 'XMP-photoshop');"
    u"INSERT INTO md_tag (oid, class, group_oid, id, tag, idx, dtype, ntype, cnt, repeat, flags) VALUES "
    u"(210, 0, 2, 'title', 'Title', 0, 2, 'string', 0, 1, 1), "
    u"(211, 0, 20, 'Headline', 'Headline', 0, 2, 'string', 0, 1, 1);";

// The tasks' and write-back's texts beside the container's own.
inline std::string ResourceStrings() {
  using appevents::String;
  return taskstest::Strings() + mbedittest::Strings() + String("FILEWND_LAYOUT_DEFAULTNAME", "Default") +
         String("VXR_MDCONTAINER_LAYOUT_DEFAULT_NAME", "Standard") +
         String("VXR_MDCONTAINER_PANEL_MULTIVAL", "(several values)") +
         String("VXR_MDCONTAINER_PANEL_RLI_RATING", "Rating") + String("VXR_MDCONTAINER_PANEL_RLI_LABEL", "Label") +
         String("VXR_MDCONTAINER_PANEL_RLI_ICONS", "States") + String("VXR_MDCONTAINER_PANEL_KW_RECENT", "Recent") +
         String("VXR_MDCONTAINER_PANEL_KW_TOP", "Top") + String("VXR_MDCONTAINER_PANEL_KW_FAV", "Favourites") +
         String("VXR_MDCONTAINER_PANEL_KW_SUGG", "Suggestions") +
         String("VXR_MDCONTAINER_THES_ADD_CAPTION", "Add keywords") +
         String("VXR_MDCONTAINER_THES_ADD_PROMPT", "Names:");
}

inline std::string ResourceMessages() {
  using mbedittest::Message;
  return taskstest::Messages() + mbedittest::Messages() +
         Message("VXR_MSG_MDCONTAINER_TOOMANYFILESFORMERGE", "Too many files") +
         Message("VXR_MSG_MDCONTAINER_KW_TOOMANYFILESFORMERGE", "Too many keyword files") +
         Message("VXR_MSG_MDCONTAINER_SAVE_DBLOCKED", "Database busy") +
         Message("VXR_MSG_MDCONTAINER_ICONS_NOTSAVED", "Icons not saved") +
         Message("VXR_MSG_MDCONTAINER_ICONS_READONLY_FAILED", "Not changed: {0}") +
         Message("VXR_MSG_MDCONTAINER_THES_ELEM_GONE", "Element gone");
}

// The program, its frame and the catalogue of files f1.jpg .. fN.jpg.
struct Program {
  // lastName, when given, names the last file instead; shape adds to the
  // resource file.
  explicit Program(size_t files, const std::string& lastName = {},
                   const std::function<void(testsupport::ResourceFile&)>& shape = {})
      : shared("XDG_DATA_DIRS", framedFolderPosix().c_str()), framed(ResourceStrings(), ResourceMessages(), shape) {
    std::vector<std::u16string> names;
    const std::string folder = db.Folder().Posix("files");
    std::filesystem::create_directories(folder);
    for (size_t k = 1; k <= files; ++k) {
      const std::string name = k == files && !lastName.empty() ? lastName : "f" + std::to_string(k) + ".jpg";
      names.push_back(plat::FromUtf8(name));
      const std::string path = folder + "/" + name;
      if (k == 1)
        wbtest::WriteBackDatabase::MakeJpegAt(path);
      else
        std::filesystem::copy_file(folder + "/f1.jpg", path);
    }
    db.Load(names, kContainerTags);
    Start();
  }
  // Over folders of files made elsewhere (a catalogue shared by the tests).
  Program(const std::vector<wbtest::WriteBackDatabase::SFolder>& folders,
          const std::function<void(testsupport::ResourceFile&)>& shape)
      : shared("XDG_DATA_DIRS", framedFolderPosix().c_str()), framed(ResourceStrings(), ResourceMessages(), shape) {
    db.LoadFolders(folders, kContainerTags);
    Start();
  }
  ~Program() {
    framed.program.App().LendEngineForTesting(nullptr);
    VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
    VXSettingsStore::DBIDInstance()->Close();
  }
  void Start() {
    VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
    VXSettingsStore::DBIDInstance()->SetDBID(u"db1");
    framed.program.App().LendEngineForTesting(&db.Engine());
    ready = framed.ready && !::testing::Test::HasFatalFailure() && framed.program.App().StartTaskManagerForTesting() &&
            framed.program.App().CreateClipboardManagerForTesting();
  }
  static std::string framedFolderPosix() {
    static testsupport::TestFolder shared;
    return shared.Posix("");
  }
  CRKEngine5& Engine() { return db.Engine(); }
  VXMetabase& Store() { return db.Store(); }
  CRKTaskManager& Tasks() { return *framed.program.App().GetTaskManager(); }
  // The presets folder the program reads "system.rkmdl" from.
  std::string PresetsPosix() {
    const CString win = framed.program.App().GetPresetsFolder();
    return plat::ToPosixPath(std::u16string(win.GetString())).value_or("");
  }

  testsupport::ScopedEnv shared;
  appevents::Framed framed;
  wbtest::WriteBackDatabase db;
  bool ready = false;
};

// The file's values of the tag, stored without write-back.
inline void Put(VXMetabase& store, UINT file, UINT tag, const std::vector<CString>& texts) {
  VXMetabase::CTagValues values(&store);
  values.SetWriteFlag(tag, 4, u"");
  for (const CString& text : texts) {
    VXMetabase::STagValue value(tag);
    value.value = VXLangString(CString(), text);
    value.flags = VXMetabase::eValueUpdate;
    values.AddValue(value, false, false);
  }
  ASSERT_TRUE(store.SetFileValues(file, values, VXMetabase::eSFVNoWriteBack, 0));
  store.ValueCacheRemove(file);
}

// Every stored text of the tag, sorted.
inline std::vector<std::string> Texts(VXMetabase& store, UINT file, UINT tag) {
  store.ValueCacheRemove(file);
  VXMetabase::CTagValues values(&store);
  std::vector<std::string> out;
  if (!store.GetFileValues(file, values, nullptr, nullptr, false)) return {"unreadable"};
  std::vector<VXMetabase::STagValue> list;
  values.GetValue(tag, list);
  for (const VXMetabase::STagValue& v : list) out.push_back(plat::ToUtf8(std::u16string(v.value.Value().GetString())));
  std::sort(out.begin(), out.end());
  return out;
}

// "text/flags" of the display values of the tag, in list order.
inline std::vector<std::string> Shown(CRKControlContainerWnd& container, UINT tag) {
  std::vector<std::string> out;
  VXMetabase::CTagValues* values = container.GetDisplayValues();
  std::vector<VXMetabase::STagValue> list;
  if (values) values->GetValue(tag, list);
  for (const VXMetabase::STagValue& v : list)
    out.push_back(plat::ToUtf8(std::u16string(v.value.Value().GetString())) +
                  ((v.flags & 0x400) ? "/mixed" : ""));
  return out;
}

// A layout "Test" of one tag-list panel with Title, Headline, Subject and
// Rating, and the default layout; stored as the container's layouts.
inline std::unique_ptr<CRKPanelLayout> TagLayout(VXMetabase* store, const CString& name = u"Test") {
  auto layout = std::make_unique<CRKPanelLayout>(store);
  layout->m_strName = name;
  auto panel = std::make_unique<SPanelRecord>();
  panel->strID = panel->strName = u"TAGS";
  panel->strCaption = u"Tags";
  for (UINT tag : {UINT(kTitle), UINT(kHeadline), UINT(kSubject), UINT(kRating)}) {
    SControlDef def;
    def.nTagID = tag;
    def.strTagKey = store->GetTagKey(tag);
    panel->controls.push_back(def);
  }
  layout->m_panels.push_back(std::move(panel));
  return layout;
}

// A container of the kind in the frame, on the layout "Test".
inline std::unique_ptr<CRKControlContainerWnd> MakeContainer(Program& program, int kind, CWnd* parent,
                                                             bool selectTest = true) {
  auto container = std::make_unique<CRKControlContainerWnd>(0, &program.Engine(), kind);
  if (!container->CreateEx(0, nullptr, u"metadata", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 400, 700), parent,
                           1000))
    return nullptr;
  if (selectTest) {
    CRKControlContainerWnd::CLayouts layouts;
    layouts.push_back(TagLayout(&program.Store()));
    container->SaveLayouts(layouts);
    container->SelectLayout(u"Test");
  }
  return container;
}

// The editor row of the tag in the container's first panel.
inline CRKControlEditor* Row(CRKControlContainerWnd& container, UINT tag) {
  if (container.GetPanelCount() == 0) return nullptr;
  CRKControlPanel* panel = container.GetPanel(0);
  for (int k = 0; k < panel->GetControlCount(); ++k)
    if (panel->GetControl(k)->GetTagID() == tag) return dynamic_cast<CRKControlEditor*>(panel->GetControl(k));
  return nullptr;
}

// As if the user typed the text into the row.
inline void Type(CRKControlContainerWnd& container, UINT tag, const CString& text) {
  CRKControlEditor* row = Row(container, tag);
  ASSERT_NE(row, nullptr) << tag;
  row->SetText(text, true);
  row->SetEditState(CRKControlBase::eEditChanged);
}

inline std::vector<UINT> Ids(UINT n) {
  std::vector<UINT> ids;
  for (UINT id = 1; id <= n; ++id) ids.push_back(id);
  return ids;
}

// The pixels of the row's value column, right of the label column, that
// differ from the row's background: the ink of its value text.
inline int ValueInk(CRKControlContainerWnd& container, UINT tag, const std::string& png) {
  CRKControlEditor* row = Row(container, tag);
  if (!row) return -1;
  CRKControlPanel* panel = container.GetPanel(0);
  panel->UpdateWindow();
  const mdpaneltest::Grab grab(panel->GetSafeHwnd(), png);
  const CRect rect = row->GetRect();
  const COLORREF back = row->GetBackColor();
  int ink = 0;
  for (int y = rect.top + 3; y < rect.bottom - 3; ++y)
    for (int x = container.GetLabelWidth() + 8; x < rect.right - 24; ++x)
      if (!mdpaneltest::Near(grab.At(x, y), back, 40)) ++ink;
  return ink;
}

// The tag of the file as the tool reads it from the file.
inline std::string FileTag(Program& program, UINT file, const std::string& tag) {
  return wbtest::WriteBackDatabase::Read(program.db.Posix(file), tag);
}

}  // namespace containertest
