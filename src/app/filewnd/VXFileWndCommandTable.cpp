// VXFileWnd: the command table with its enabling rules, the tool-bar
// controls' notifications and the tool bar's dynamic popups (see
// VXFileWnd.h). One row per command or range of commands, in the design's
// order; the first row that holds an id wins. A row without a handler is
// a command whose operation is not there yet: it shows disabled and does
// nothing when sent. A row routed to the message map keeps the map's
// handlers (the selection, the groups, the layouts and the dialogs).
#include <algorithm>
#include <exception>
#include <vector>

#include "base/RKException.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "resources/VXRMCommand.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndCommands.h"
#include "src/app/filewnd/VXFileWndHeaderCtrl.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Clipboard.h"
#include "ui/Mouse.h"
#include "ui/XTPToolBar.h"

namespace {

// Ties each command id of the file window to a rule, a handler and an optional check mark, and
// answers the window's command routing from that. OnCmdMsg takes the tool-bar controls'
// notifications first, then looks the id up. An update request and a sent command both go through
// IsCommandEnabled, so a button's look and the command's effect follow the same rule. IsRuleMet
// judges a rule afresh from the engine, the selection, the focused item and the clipboard; no
// result is stored. The popups are refilled from the window's current kind and layouts, and their
// entries send ids that come back through the same routing.
constexpr const char16_t* kFileWndTableSource = u"VXFileWndCommandTable";
// HDN_ENDTRACK as the command routing hands a WM_NOTIFY on.
constexpr int kFileWndTableHeaderEndTrack = static_cast<int>((HDN_ENDTRACKW & 0xFFFF) | (WM_NOTIFY << 16));

using FWC = VXFileWndCommands;
using FW = VXFileWnd;

// One row of the table.
struct SFileWndTableRow {
  // Both ends belong to the row; a single command has the same id twice. The handler and the check
  // get the id as an argument, so one function can serve a whole range and tell its members apart.
  UINT first, last;
  // One of VXFileWnd's eRule values, judged by IsRuleMet. It has no say in enabling a row that
  // goes to the message map.
  int rule;
  DWORD mask;                  // the bits of a relation rule
  FWC::Handler handler;        // null: the operation is not there yet
  FWC::Check check = nullptr;  // null: no check mark
  bool viaMap = false;         // the message map answers
};

// Makes a row that only marks its ids as the message map's. The eRuleAlways in it is a filler:
// IsCommandEnabled asks the map before it would look at the rule, but GetCommandRule still reports
// it.
constexpr SFileWndTableRow FileWndTableMap(UINT first, UINT last) {
  return SFileWndTableRow{first, last, FW::eRuleAlways, 0, nullptr, nullptr, true};
}

// The table, in the design's order.
const std::vector<SFileWndTableRow>& FileWndTableRows() {
  using namespace fwcmd;
  // Built on the first call and kept until the program ends without being changed, so the row
  // pointers FileWndTableFind hands out stay valid. A range takes in every number between its
  // ends: a new command id whose number falls inside an existing range gets that row's rule and
  // handler, unless an earlier row holds it.
  static const std::vector<SFileWndTableRow> rows = {
      {ID_FILEWND_LAYOUT_ZOOMSLIDER, ID_FILEWND_LAYOUT_ZOOMSLIDER, FW::eRuleAlways, 0, &FWC::Nothing},
      FileWndTableMap(ID_FILEWND_SORT_PRESETLIST, ID_FILEWND_SORT_PRESETLIST),
      {ID_FILEWND_SEARCHBAR_COMBO, ID_FILEWND_SEARCHBAR_COMBO, FW::eRuleAlways, 0, &FWC::Nothing},
      FileWndTableMap(ID_FILEWND_SEARCHBAR_STARTSTOP, ID_FILEWND_SEARCHBAR_STARTSTOP),
      {ID_CMD_FILE_FIND, ID_CMD_FILE_FIND, FW::eRuleAlways, 0, &FWC::FileFind},
      {ID_FILEWND_SEARCHBAR_MODE_SEARCHSCOPE, ID_FILEWND_SEARCHBAR_MODE_ALLNOTSCOPE, FW::eRuleAlways, 0,
       &FWC::FindMode, &FWC::FindModeCheck},
      {ID_FILEWND_SEARCHBAR_RESETLRU, ID_FILEWND_SEARCHBAR_RESETLRU, FW::eRuleAlways, 0, &FWC::FindResetHistory},
      {ID_FILEWND_SEARCHBAR_CLEAR, ID_FILEWND_SEARCHBAR_CLEAR, FW::eRuleAlways, 0, &FWC::FindClear},
      // The database view's client that goes to a file comes with its tree clients.
      {ID_CMD_FILE_GOTOFILE, ID_CMD_FILE_GOTOFILE, FW::eRuleAlways, 0, nullptr},
      {ID_FILEWND_SORT_ORDER_ASC, ID_FILEWND_SORT_ORDER_ASC, FW::eRuleAlways, 0, &FWC::SortOrder, &FWC::SortOrderCheck},
      {ID_FILEWND_PAUSE, ID_FILEWND_PAUSE, FW::eRuleAlways, 0, &FWC::Pause, &FWC::PauseCheck},
      {ID_FILEWND_SHOWGROUPS, ID_FILEWND_SHOWGROUPS, FW::eRuleAlways, 0, &FWC::ShowGroups, &FWC::ShowGroupsCheck},
      {ID_FILEWND_SHOWGROUPS_ALL, ID_FILEWND_SHOWGROUPS_2, FW::eRuleNotTreeNode1, 0, &FWC::GroupLevels,
       &FWC::GroupLevelsCheck},
      FileWndTableMap(ID_FILEWND_SHOWGROUPS_FLATTEN, ID_FILEWND_SHOWGROUPS_FLATTEN),
      {ID_CMD_FILE_TRANSFORM_ROTATE90CW, ID_CMD_FILE_TRANSFORM_RESETROTATE, FW::eRuleWritable, 0, &FWC::Transform},
      {ID_CMD_FILE_TRANSFORM_TOGGLECROP, ID_CMD_FILE_TRANSFORM_TOGGLECROP, FW::eRuleWritable, 0, &FWC::TransformCrop},
      FileWndTableMap(ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_ALL),
      FileWndTableMap(ID_EDIT_SELECT_INVERT, ID_EDIT_SELECT_INVERT),
      FileWndTableMap(ID_CMD_SELECT_GROUP, ID_CMD_SELECT_GROUP),
      FileWndTableMap(ID_FILEWND_GROUP_COLLAPSEALL, ID_FILEWND_GROUP_EXPANDALL),
      {ID_APP_REFRESH, ID_APP_REFRESH, FW::eRuleAlways, 0, &FWC::Refresh},
      FileWndTableMap(ID_FILEWND_LAYOUT_ITEM_1, ID_FILEWND_LAYOUT_ITEM_30),
      FileWndTableMap(ID_FILEWND_LAYOUT_SELECT, ID_FILEWND_LAYOUT_CONFIGURE),
      FileWndTableMap(ID_FILEWND_LAYOUT_REMEMBER, ID_FILEWND_LAYOUT_REMEMBER),
      FileWndTableMap(ID_FILEWND_CONFIGURE, ID_FILEWND_CONFIGURE),
      {ID_FILEWND_CONFIGURE_DROPDOWN, ID_FILEWND_CONFIGURE_DROPDOWN, FW::eRuleAlways, 0, &FWC::Nothing},
      {ID_CMD_FILE_INFO, ID_CMD_FILE_INFO, FW::eRuleAlways, 0, &FWC::Nothing},
      {ID_CMD_FILE_DELETE, ID_CMD_FILE_DELETE, FW::eRuleDelete, 0, &FWC::Delete},
      {ID_CMD_FILE_RENAME, ID_CMD_FILE_RENAME, FW::eRuleWritable, 0, &FWC::Rename},
      {ID_CMD_FILE_SHELLOPEN, ID_CMD_FILE_SHELLOPEN, FW::eRuleOnline, 0, &FWC::ShellOpen},
      {ID_CMD_FILE_EDIT, ID_CMD_FILE_EDIT, FW::eRuleOnline, 0, &FWC::EditFile},
      {ID_VIEWER_SEND, ID_VIEWER_SEND, FW::eRuleFocus, 0, &FWC::ViewerSend},
      {ID_CMD_FILE_OPEN, ID_CMD_FILE_OPEN, FW::eRuleOnline, 0, &FWC::OpenFiles},
      {ID_CMD_FILE_OPEN_WITH, ID_CMD_FILE_OPEN_WITH, FW::eRuleOnline, 0, &FWC::OpenWith},
      {ID_CMD_FILE_SHELL_MENU, ID_CMD_FILE_SHELL_MENU, FW::eRuleOnline, 0, &FWC::ShellMenu},
      {ID_CMD_FOLDER_SETTHUMBNAIL, ID_CMD_FOLDER_SETTHUMBNAIL, FW::eRuleWritableFocus, 0, &FWC::FolderSetThumbnail},
      // The relocation asks for the new place in the file dialogs, which come later.
      {ID_CMD_FILE_RELOCATE, ID_CMD_FILE_RELOCATE, FW::eRuleWritableFocus, 0, nullptr},
      {ID_CMD_FILE_REMOVEFROMDB, ID_CMD_FILE_REMOVEFROMDB, FW::eRuleWritable, 0, &FWC::RemoveFromDB},
      {ID_CMD_RELATION_PROPAGATE, ID_CMD_RELATION_PROPAGATE, FW::eRuleWritable, 0, &FWC::RelationPropagate},
      {ID_CMD_FILE_DELETE_REJECTS, ID_CMD_FILE_DELETE_REJECTS, FW::eRuleWritable, 0, &FWC::DeleteRejects},
      {ID_CMD_FILE_RESETCUSTOMSORT, ID_CMD_FILE_RESETCUSTOMSORT, FW::eRuleNaturalOrder, 0, &FWC::ResetCustomSort},
      // The date and time, renamer and geo-coding dialogs come later.
      {ID_CMD_TOOL_DATETIME, ID_CMD_TOOL_DATETIME, FW::eRuleWritableFile, 0, nullptr},
      {ID_CMD_TOOL_RENAMER, ID_CMD_TOOL_RENAMER, FW::eRuleWritable, 0, &FWC::Renamer},
      {ID_CMD_TOOL_LOSSLESSROTATE, ID_CMD_TOOL_LOSSLESSROTATE, FW::eRuleWritableFile, 0, &FWC::LosslessRotate},
      {ID_CMD_TOOL_GEOCODE, ID_CMD_TOOL_GEOCODE, FW::eRuleWritable, 0, nullptr},
      {ID_CMD_TOOL_IMPORT_REGIONS, ID_CMD_TOOL_IMPORT_REGIONS, FW::eRuleWritable, 0, &FWC::ImportRegions},
      {ID_CMD_TOOL_FACE_DETECT, ID_CMD_TOOL_FACE_DETECT, FW::eRuleWritable, 0, &FWC::FaceDetect},
      {ID_CMD_TOOL_FACE_DELETE, ID_CMD_TOOL_FACE_DELETE, FW::eRuleWritable, 0, &FWC::FaceDelete},
      {ID_CMD_TOOL_FACE_WRITE_XMP, ID_CMD_TOOL_FACE_READ_XMP, FW::eRuleWritable, 0, &FWC::FacesXmp},
      {ID_CMD_TOOL_SLIDESHOW, ID_CMD_TOOL_SLIDESHOW, FW::eRuleAlways, 0, &FWC::SlideShow},
      {ID_FILEWND_PAUSE_NEVER, ID_FILEWND_PAUSE_10000, FW::eRuleAlways, 0, &FWC::PauseTime, &FWC::PauseTimeCheck},
      {ID_CMD_COLLECTION_BOOKMARK_TOGGLE, ID_CMD_COLLECTION_BOOKMARK_TOGGLE, FW::eRuleWritable, 0,
       &FWC::CollectionToggle},
      {ID_CMD_COLLECTION_PIN_RED, ID_CMD_COLLECTION_PIN_BLUE, FW::eRuleWritable, 0, &FWC::CollectionToggle},
      {ID_CMD_COLLECTION_PIN_NONE, ID_CMD_COLLECTION_PIN_NONE, FW::eRuleWritable, 0, &FWC::PinNone},
      {ID_CMD_COLLECTION_PROTECTION_TOGGLE, ID_CMD_COLLECTION_PROTECTION_TOGGLE, FW::eRuleWritable, 0,
       &FWC::Protection},
      {ID_CMD_FILE_METADATA, ID_CMD_FILE_METADATA, FW::eRuleWritable, 0, &FWC::WriteBack},
      {ID_CMD_COLLECTION_REMOVE, ID_CMD_COLLECTION_REMOVE, FW::eRuleCollection, 0, &FWC::CollectionRemove},
      {ID_CMD_FILE_READONLY_TOGGLE, ID_CMD_FILE_READONLY_TOGGLE, FW::eRuleWritable, 0, &FWC::ReadOnlyToggle},
      {ID_CMD_EXIFORIENTATION_1, ID_CMD_EXIFORIENTATION_8, FW::eRuleWritable, 0, &FWC::ExifOrientation},
      {ID_CMD_COLLECTION_FLAG_TOGGLE, ID_CMD_COLLECTION_FLAG_NONE, FW::eRuleWritable, 0, &FWC::Flag},
      {ID_CMD_COLLECTION_DOT_TOGGLE, ID_CMD_COLLECTION_DOT_NONE, FW::eRuleWritable, 0, &FWC::Dot},
      {ID_CMD_RATING_NONE, ID_CMD_RATING_REJECT, FW::eRuleWritable, 0, &FWC::Rating},
      {ID_CMD_RATING_INC, ID_CMD_RATING_DEC, FW::eRuleWritable, 0, &FWC::RatingStep},
      {ID_CMD_RATING_REJECT_RESULTWND_GROUP, ID_CMD_RATING_REJECT_RESULTWND_GROUP, FW::eRuleWritable, 0,
       &FWC::RejectGroup},
      {ID_CMD_LABEL_NONE, ID_CMD_LABEL_30, FW::eRuleWritable, 0, &FWC::Label},
      {ID_CMD_FILE_COPY, ID_CMD_FILE_CUT, FW::eRuleWritable, 0, &FWC::CopyFiles},
      {ID_EDIT_COPY, ID_EDIT_CUT, FW::eRuleWritable, 0, &FWC::CopyFiles},
      {ID_CMD_FILE_PASTE, ID_CMD_FILE_PASTE, FW::eRuleClipboard, 0, &FWC::Paste},
      {ID_EDIT_PASTE, ID_EDIT_PASTE, FW::eRuleClipboard, 0, &FWC::Paste},
      {ID_CMD_FILE_PASTE_ATTRIBUTES, ID_CMD_FILE_PASTE_ATTRIBUTES, FW::eRuleClipboard, 0, &FWC::PasteAttributes},
      {ID_EDIT_COPY_IMAGE, ID_EDIT_COPY_IMAGE, FW::eRuleFocus, 0, &FWC::CopyImage},
      {ID_CMD_FILE_RESCAN, ID_CMD_FILE_RESCAN, FW::eRuleWritableOnline, 0, &FWC::Rescan},
      {ID_CMD_VERSION_MAN_LINK, ID_CMD_VERSION_MAN_LINK, FW::eRuleWritable, 0, &FWC::VersionLink},
      {ID_CMD_VERSION_MAN_UNLINK, ID_CMD_VERSION_MAN_UNLINK, FW::eRuleWritableRelation, 0x3, &FWC::VersionUnlink},
      {ID_CMD_VERSION_STACK_TOGGLE, ID_CMD_VERSION_STACK_TOGGLE, FW::eRuleWritableRelation, 0x3,
       &FWC::VersionStackToggle},
      {ID_CMD_VERSION_FIND, ID_CMD_VERSION_FIND, FW::eRuleRelation, 0x3, &FWC::VersionFind},
      {ID_CMD_VERSION_GOTO_MASTER, ID_CMD_VERSION_GOTO_MASTER, FW::eRuleRelation, 0x2, &FWC::GotoMaster},
      {ID_CMD_VERSION_OPEN_MASTER, ID_CMD_VERSION_OPEN_MASTER, FW::eRuleRelation, 0x2, &FWC::OpenMaster},
      {ID_CMD_VERSION_PROPAGATE, ID_CMD_VERSION_PROPAGATE, FW::eRuleRelation, 0x2, &FWC::VersionPropagate},
      {ID_CMD_VERSION_VIEWER, ID_CMD_VERSION_VIEWER, FW::eRuleRelation, 0x1, &FWC::VersionViewer},
      {ID_CMD_VERSION_SELECTALL, ID_CMD_VERSION_SELECTALL, FW::eRuleRelation, 0x1, &FWC::VersionSelectAll},
      {ID_CMD_STACK_STACK, ID_CMD_STACK_STACK, FW::eRuleWritable, 0, &FWC::StackFiles},
      {ID_CMD_STACK_UNSTACK, ID_CMD_STACK_UNSTACK, FW::eRuleWritable, 0, &FWC::Unstack},
      {ID_CMD_STACK_EXPAND, ID_CMD_STACK_COLLAPSE, FW::eRuleWritable, 0, &FWC::StackExpand},
      {ID_CMD_STACK_SELECT, ID_CMD_STACK_SELECT, FW::eRuleRelation, 0x18, &FWC::StackSelect},
      {ID_CMD_STACK_SETTOP, ID_CMD_STACK_SETTOP, FW::eRuleWritableFocus, 0, &FWC::StackSetTop},
      {ID_CMD_STACK_STACK_DELETE, ID_CMD_STACK_STACK_DELETE, FW::eRuleWritableFocus, 0, &FWC::StackDelete},
      {ID_CMD_STACK_SETCOLOR, ID_CMD_STACK_RESETCOLOR, FW::eRuleWritableFocus, 0, &FWC::StackColor},
      {ID_CMD_STACK_AUTOSTACK, ID_CMD_STACK_AUTOSTACK, FW::eRuleWritableFocus, 0, &FWC::StackAutoStack},
      {ID_CMD_STACK_FIND, ID_CMD_STACK_FIND, FW::eRuleStackTop, 0, &FWC::StackFind},
      // Also any member's: opening a collapsed stack's member in the viewer sends it.
      {ID_CMD_STACK_VIEWER, ID_CMD_STACK_VIEWER, FW::eRuleRelation, 0x18, &FWC::StackViewer},
      {ID_CMD_RELATION_RUN, ID_CMD_RELATION_RUN, FW::eRuleWritableFocus, 0, &FWC::RelationRun},
      {ID_CMD_FILE_GOTO_FIRST_SELECTED, ID_CMD_FILE_GOTO_LAST_SELECTED, FW::eRuleAlways, 0, &FWC::GotoSelected},
      {ID_CMD_FILE_GOTO_FOCUSED, ID_CMD_FILE_GOTO_FOCUSED, FW::eRuleAlways, 0, &FWC::GotoSelected},
  };
  return rows;
}

// Walks the rows from the top, so a narrow row must stand before a wider one that contains it.
// Null means the id is not in the table, and callers leave such an id to the base class or report
// it as disabled.
const SFileWndTableRow* FileWndTableFind(UINT id) {
  for (const SFileWndTableRow& row : FileWndTableRows())
    if (id >= row.first && id <= row.last) return &row;
  return nullptr;
}

// What the message map's update handler would set, asked without a menu.
struct SFileWndTableProbe : CCmdUI {
  // -1 until a handler calls Enable, then 0 or 1. The third state keeps "the handler said nothing"
  // apart from "the handler disabled it".
  int enabled = -1;
  // Records the answer instead of passing it to a menu item, and sets m_bEnableChanged so that the
  // object still shows that a handler has decided.
  void Enable(BOOL bOn) override {
    m_bEnableChanged = TRUE;
    enabled = bOn ? 1 : 0;
  }
  // The probe has no menu or control behind it, so check marks and texts that an update handler
  // sets along the way are dropped.
  void SetCheck(int) override {}
  void SetText(LPCWSTR) override {}
};

// Null when the application object is of another class or has no engine; IsRuleMet then treats the
// database as not writable.
CRKEngine5* FileWndTableEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

void FileWndTableLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kFileWndTableSource); }

// A popup entry with the command's caption (or the one given), its
// description and tool tip.
void FileWndTableAddEntry(CXTPControls* controls, UINT id, const CString& caption, bool beginGroup,
                          UINT textId = 0) {
  // The entry sends id, whatever text it shows. With a textId, the caption, description and tool
  // tip are looked up under that other id: the flatten entry of a folder window sends
  // ID_FILEWND_SHOWGROUPS_FLATTEN but reads as ID_FILEWND_SHOWGROUPS_FLATTEN_FOLDER.
  CXTPControl* control = controls->Add(xtpControlButton, static_cast<int>(id));
  if (!control) return;
  const UINT source = textId ? textId : id;
  CString text = caption;
  // A given caption, such as a layout's name, wins over the command's own text. If neither yields
  // a text, the control keeps the caption it got from Add.
  if (text.IsEmpty())
    if (CRKResManager* resources = CRKResManager::Instance()) {
      VXRMCommand command;
      if (resources->GetCommand(static_cast<LONG>(source), command)) text = command.DisplayText(false);
    }
  if (!text.IsEmpty()) control->SetCaption(text);
  const CString help = CRKCommandBarsSiteBase::MessageStringOf(source, nullptr);
  control->SetDescriptionText(help);
  control->SetTooltip(help);
  if (beginGroup) control->SetBeginGroup(TRUE);
}

}  // namespace

// On false, rule and mask are left as the caller had them, so the result must be tested first.
// True says only that the id has a row; the row may lack a handler and the command be disabled all
// the same.
bool VXFileWnd::GetCommandRule(UINT id, int& rule, DWORD& mask) {
  const SFileWndTableRow* row = FileWndTableFind(id);
  if (!row) return false;
  rule = row->rule;
  mask = row->mask;
  return true;
}

// Gives 0 without a focused item, and since 0 shares no bit with any mask, each relation rule
// fails without a separate test for the focus. The word is read as the item holds it; nothing is
// loaded here.
DWORD VXFileWnd::GetFocusedRelationWord() const {
  const VXFileWndItem* item = GetFocusedItem();
  return item ? item->m_nRelationState : 0;
}

// Three answers come together here: false for an id outside the table, the message map's own
// answer for a mapped row, and otherwise the rule, provided the row has a handler. OnCmdMsg relies
// on that last condition when it calls the handler without testing it.
bool VXFileWnd::IsCommandEnabled(UINT id) const {
  const SFileWndTableRow* row = FileWndTableFind(id);
  if (!row) return false;
  if (row->viaMap) {
    SFileWndTableProbe probe;
    probe.m_nID = id;
    // OnCmdMsg is not const, hence the cast. Naming the base class goes straight to the message
    // map and skips the table lookup in this class's override. False comes back when no update
    // handler takes the id.
    auto* self = const_cast<VXFileWnd*>(this);
    if (!self->CRKCommandBarsSiteBase::OnCmdMsg(id, CN_UPDATE_COMMAND_UI_CODE, &probe, nullptr)) return false;
    // A handler that sets only a check mark or a text leaves enabled at -1, which counts as
    // enabled; just an explicit Enable(FALSE) gives 0.
    return probe.enabled != 0;
  }
  return row->handler && IsRuleMet(row->rule, row->mask);
}

bool VXFileWnd::IsRuleMet(int rule, DWORD mask) const {
  CRKEngine5* engine = FileWndTableEngine();
  // False without an engine, so a rule that tests writable first may use the engine pointer after
  // it.
  const bool writable = engine && engine->IsOpen() && !engine->IsReadOnly();
  // The first selected file stands for the whole selection: the online and changeable rules do not
  // look at the other selected files, so a handler cannot take from them that each file qualifies.
  const VXFileWndItem* first = GetItem(GetFirstSelectedIndex());
  // These two run when a rule calls them, so the other rules put no question about a file to the
  // engine. Both give false when nothing is selected.
  const auto firstOnline = [&] { return first && engine && engine->IsFileOnline(first->m_nFileID); };
  const auto firstMutable = [&] { return first && engine && engine->IsFileMutable(first->m_nFileID); };
  switch (rule) {
    case eRuleAlways: return true;
    case eRuleWritable: return writable;
    case eRuleWritableFocus: return writable && GetFocusedItem();
    case eRuleWritableFile: return writable && firstMutable();
    case eRuleFocus: return GetFocusedItem() != nullptr;
    // Looks only at whether the format is on the clipboard. Whether the list belongs to the open
    // database is found out when the paste reads it, so an enabled paste can still end without
    // doing anything.
    case eRuleClipboard: return writable && ::IsClipboardFormatAvailable(kClipboardFiles);
    case eRuleNaturalOrder: return writable && !m_bCustomOrder;
    case eRuleOnline: return firstOnline();
    case eRuleWritableOnline: return writable && firstOnline();
    // One shared bit is enough. With mask 0x18 a word of 0x10 passes, since 0x10 & 0x18 is 0x10,
    // while a word of 0x3 gives 0 and fails. The database need not be writable for this rule.
    case eRuleRelation: return (GetFocusedRelationWord() & mask) != 0;
    case eRuleWritableRelation: return writable && (GetFocusedRelationWord() & mask) != 0;
    // The order of the tests matters: writable proves the engine is there, and the kind proves
    // that m_nRefId is a collection's id before it is used as one.
    case eRuleCollection:
      return writable && m_nKind == eKindCollection &&
             engine->CollectionManager().CollectionMutable(static_cast<int>(m_nRefId));
    // Deletion is allowed on a changeable first file, or on any selection while the
    // ePrefRejectsUseDel setting is on; in that case the file is not asked about. A missing
    // application or settings object counts as the setting being off.
    case eRuleDelete: {
      const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
      const VXProperty* useDelete =
          app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefRejectsUseDel) : nullptr;
      return writable && ((useDelete && useDelete->GetBool()) || firstMutable());
    }
    case eRuleNotTreeNode1: return m_nKind != eKindTreeNode1;
    case eRuleStackTop: {
      // The relation word tells a stack's member from no member only.
      VXFileWndItem* focused = GetFocusedItem();
      // The flags of a dirty item may be out of date, so they are loaded before the next line
      // reads them. Asking this rule can therefore change the focused item, although the method is
      // const.
      if (focused && focused->m_bRelationsDirty) focused->LoadRelationState();
      return focused && (focused->m_nRelationFlags & VXFileWndItemBase::eRelFlagStackTop) != 0;
    }
    // A rule value without a case here disables its command, so a new eRule value needs its own
    // case before a row can use it.
    default: return false;
  }
}

BOOL VXFileWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // ---- the tool-bar controls' notifications
  if (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI_CODE) {
    // Any notification of the find box ends here with TRUE, including codes that are not acted on,
    // so none of them travels on to the table or the base class.
    if (nID == kIdFindBox) {
      if (nCode == kNotifyFindFocus) {
        if (auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) app->AppContext().SetContext(kContextFindBar);
      } else if (nCode == kNotifyFindEdit) {
        ApplyFind(false);
      }
      return TRUE;
    }
    if (nID == kCmdZoom && nCode == kNotifyZoomMoved) {
      // The slider may be missing, in which case the notification is still taken. Zoom gets the
      // position together with the top of the range, so the position can be judged against its
      // maximum.
      if (CXTPControlSlider* slider = GetZoomSlider()) {
        int low = 0, high = 0;
        slider->GetRange(low, high);
        Zoom(slider->GetPos(), high);
      }
      return TRUE;
    }
    if (nID == kIdSortPresets && nCode == kNotifySortSelect) {
      OnSortPresetSelected();
      return TRUE;
    }
    if (nID == VXFileWndHeaderCtrl::kControlId && nCode == kFileWndTableHeaderEndTrack) {
      const auto* notify = static_cast<const AFX_NOTIFY*>(pExtra);
      const auto* header = notify ? reinterpret_cast<const NMHEADERW*>(notify->pNMHDR) : nullptr;
      // The header's new width arrives in the notification's item, which can be null; without it
      // there is no width to store.
      if (header && header->pitem) OnHeaderEndTrack(header->iItem, header->pitem->cxy);
      return TRUE;
    }
  }
  // ---- the table
  const SFileWndTableRow* row = FileWndTableFind(nID);
  // Mapped rows and unknown ids continue with the original arguments, so the map's update handlers
  // work on the real menu or button here and not on the probe.
  if (!row || row->viaMap) return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
    auto* ui = static_cast<CCmdUI*>(pExtra);
    if (!ui) return TRUE;
    ui->Enable(IsCommandEnabled(nID) ? TRUE : FALSE);
    if (row->check) {
      // Asked even when the command is disabled, so a greyed entry can still show its state. A
      // negative result means the mark has no answer now and stays as it is; 0 or more is passed
      // on as the check state.
      const int check = row->check(*this, nID);
      if (check >= 0) ui->SetCheck(check);
    }
    return TRUE;
  }
  // Notifications that matched no control above arrive here when their id also has a row. They
  // must not reach the handler call below, which is for a sent command only.
  if (nCode != CN_COMMAND) return CRKCommandBarsSiteBase::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  // With pHandlerInfo the caller only wants to know whether the command has a handler, so the
  // operation must not run. The rule is left out of this answer.
  if (pHandlerInfo) return row->handler ? TRUE : FALSE;
  // Asked again at this point because a command can be sent without its button, for example by a
  // key, or after the state has changed since the last update. TRUE marks the command as dealt
  // with, so a disabled one is not offered to the next target in the routing.
  if (!IsCommandEnabled(nID)) return TRUE;
  // The call comes from the window's message handling, which a C++ exception must not pass
  // through. Whatever a handler throws is logged, and the command still counts as handled; work it
  // did before the throw is not undone here.
  try {
    row->handler(*this, nID);
  } catch (const CRKException& e) {
    FileWndTableLog(CString(e.GetErrorMessage().c_str()), __LINE__);
  } catch (const std::exception& e) {
    FileWndTableLog(CString(e.what()), __LINE__);
  } catch (...) {
    FileWndTableLog(u"...", __LINE__);
  }
  return TRUE;
}

// ---- the dynamic popups

LRESULT VXFileWnd::OnInitCommandsPopup(WPARAM wParam, LPARAM) {
  // The message carries the popup's pointer in wParam. The control that opened the popup tells by
  // its id which list to build; without such a control nothing is changed.
  auto* popup = reinterpret_cast<CXTPPopupBar*>(wParam);
  CXTPControlPopup* owner = popup ? popup->GetControlPopup() : nullptr;
  if (!owner) return 0;
  CXTPControls* controls = popup->GetControls();
  switch (static_cast<UINT>(owner->GetID())) {
    case fwcmd::ID_FILEWND_LAYOUT_SELECT: {
      CWaitCursor wait;
      // The popup may still hold the entries of its last opening; without this they would appear
      // twice.
      controls->RemoveAll();
      std::vector<VXFileWndLayout> list;
      LoadLayouts(list);
      // Each listed layout needs an id of its own between kCmdLayoutFirst and kCmdLayoutLast. The
      // layout at index 2 gets kCmdLayoutFirst + 2; layouts past the end of the range are left
      // out, since their ids would belong to other commands.
      const size_t shown = std::min<size_t>(list.size(), kCmdLayoutLast - kCmdLayoutFirst + 1);
      for (size_t i = 0; i < shown; ++i)
        FileWndTableAddEntry(controls, kCmdLayoutFirst + static_cast<UINT>(i), list[i].strName, false);
      FileWndTableAddEntry(controls, fwcmd::ID_FILEWND_LAYOUT_REMEMBER, CString(), true);
      FileWndTableAddEntry(controls, fwcmd::ID_FILEWND_LAYOUT_CONFIGURE, CString(), false);
      break;
    }
    case fwcmd::ID_FILEWND_SHOWGROUPS: {
      controls->RemoveAll();
      // A query window gets no level entries, just the flatten entry added below.
      if (m_nKind != eKindQuery) {
        FileWndTableAddEntry(controls, fwcmd::ID_FILEWND_SHOWGROUPS, CString(), false);
        FileWndTableAddEntry(controls, fwcmd::ID_FILEWND_SHOWGROUPS_ALL, CString(), true);
        FileWndTableAddEntry(controls, fwcmd::ID_FILEWND_SHOWGROUPS_1, CString(), false);
        FileWndTableAddEntry(controls, fwcmd::ID_FILEWND_SHOWGROUPS_2, CString(), false);
      }
      // Stays 0 for kinds other than folder and query, which then get no flatten entry. The ids
      // chosen here supply the text only; the command sent is the same in each case.
      UINT caption = 0;
      if (m_nKind == eKindFolder)
        caption = fwcmd::ID_FILEWND_SHOWGROUPS_FLATTEN_FOLDER;
      else if (m_nKind == eKindQuery)
        caption = m_nRefId == 300 ? fwcmd::ID_FILEWND_SHOWGROUPS_FLATTEN_RESULT_VERSION
                                  : fwcmd::ID_FILEWND_SHOWGROUPS_FLATTEN_RESULT_ORIGINAL;
      if (caption) FileWndTableAddEntry(controls, fwcmd::ID_FILEWND_SHOWGROUPS_FLATTEN, CString(), true, caption);
      break;
    }
    case fwcmd::ID_FILEWND_PAUSE:
      controls->RemoveAll();
      // Counts through the ids, so the pause commands must keep consecutive numbers, with 10000 as
      // the last. The table's single row for them rests on the same order.
      for (UINT id = fwcmd::ID_FILEWND_PAUSE_NEVER; id <= fwcmd::ID_FILEWND_PAUSE_10000; ++id)
        FileWndTableAddEntry(controls, id, CString(), false);
      break;
    // Popups of other controls keep the entries they came with.
    default: break;
  }
  return 0;
}

// ---- the grid header

// The grid's cells draw their columns without margins of their own, so the
// header's width is the column's.
void VXFileWnd::OnHeaderEndTrack(int item, int width) {
  // The header can be absent or not yet created as a window; then there is no column to resize.
  if (!m_header || !m_header->m_hWnd) return;
  HDITEMW header{};
  header.mask = HDI_LPARAM;
  // The item's index does not name the cell, so its lParam is read. It holds the cell's id plus
  // one: an lParam of 3 means cell 2, and 0 is left to mean that the item stands for no cell.
  if (!m_header->GetItem(item, &header) || header.lParam <= 0) return;
  VXFileWndCell* column = m_layout.FindCell(static_cast<int>(header.lParam) - 1);
  if (!column) return;
  // Changes the layout in use first; the stored list and the display are then both brought in line
  // with m_layout.
  column->nWidth = std::max(0, width);
  // The list is read again before it is written, so the other layouts go back as they are stored
  // now. Only the entry with the same strId is replaced, by the whole of m_layout and not just the
  // one width.
  std::vector<VXFileWndLayout> list;
  LoadLayouts(list);
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].strId == m_layout.strId) {
      list[i] = m_layout;
      m_nLayoutIndex = static_cast<int>(i);
      break;
    }
  // If no stored layout has the id, the list goes back unchanged, and the new width lives only in
  // the window's own m_layout.
  StoreLayouts(list);
  // Runs after the width is in m_layout, so that the layout is applied and the positions
  // recalculated with the new value before the repaint is requested.
  ApplyLayout(m_layout);
  RecalcLayout(true);
  if (m_hWnd) Invalidate(FALSE);
}
