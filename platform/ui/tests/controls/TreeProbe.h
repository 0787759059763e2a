#pragma once
// The parent of the tree view's tests: a plain window that writes every
// notification its tree sends as a line ("SELCHANGING b>c 0"), answers
// TVN_GETDISPINFO from a table of callback answers, and runs the test's
// hooks for a code (insert children on TVN_ITEMEXPANDING, veto, delete an
// item during its own notification). Items are named by their texts.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/TreeCtrl.h"
#include "win32/TextConv.h"

namespace treetest {

// What the parent heard, a line a notification.
using Heard = std::vector<std::string>;

struct TreeProbe {
  HWND tree = nullptr;
  std::vector<std::string> heard;
  // Answers by code: a nonzero LRESULT is the parent's answer.
  std::map<UINT, std::function<LRESULT(NMHDR*)>> hooks;
  // TVN_GETDISPINFO: the text of an item's data, its child count.
  std::map<LPARAM, std::u16string> texts;
  std::map<LPARAM, int> children;
  bool keepAnswers = false;
};

inline TreeProbe*& CurrentTreeProbe() {
  static TreeProbe* probe = nullptr;
  return probe;
}

inline std::string TreeName(HWND tree, HTREEITEM item) {
  if (!item) return "-";
  std::u16string buffer(64, u'\0');
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = item;
  tv.pszText = buffer.data();
  tv.cchTextMax = 64;
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return "?";
  return plat::ToUtf8(std::u16string(buffer.c_str()));
}

inline std::string TreeCodeName(UINT code) {
  static const std::map<UINT, const char*> names = {
      {TVN_SELCHANGINGW, "SELCHANGING"},   {TVN_SELCHANGEDW, "SELCHANGED"},   {TVN_ITEMEXPANDINGW, "EXPANDING"},
      {TVN_ITEMEXPANDEDW, "EXPANDED"},     {TVN_DELETEITEMW, "DELETE"},       {TVN_BEGINLABELEDITW, "BEGINEDIT"},
      {TVN_ENDLABELEDITW, "ENDEDIT"},      {TVN_BEGINDRAGW, "BEGINDRAG"},     {TVN_BEGINRDRAGW, "BEGINRDRAG"},
      {TVN_KEYDOWN, "KEYDOWN"},            {TVN_ITEMCHANGEDW, "ITEMCHANGED"}, {NM_CLICK, "CLICK"},
      {NM_DBLCLK, "DBLCLK"},               {NM_RCLICK, "RCLICK"},             {NM_RETURN, "RETURN"}};
  auto it = names.find(code);
  return it == names.end() ? std::string() : it->second;
}

inline std::string TreeLine(TreeProbe& p, NMHDR* hdr) {
  const std::string name = TreeCodeName(hdr->code);
  auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
  switch (hdr->code) {
    case TVN_SELCHANGINGW:
    case TVN_SELCHANGEDW:
      return name + " " + TreeName(p.tree, nm->itemOld.hItem) + ">" + TreeName(p.tree, nm->itemNew.hItem) + " " +
             std::to_string(nm->action);
    case TVN_ITEMEXPANDINGW:
    case TVN_ITEMEXPANDEDW:
    case TVN_BEGINDRAGW:
      return name + " " + TreeName(p.tree, nm->itemNew.hItem) + " " + std::to_string(nm->action);
    case TVN_DELETEITEMW: return name + " " + std::to_string(nm->itemOld.lParam);
    case TVN_BEGINLABELEDITW:
    case TVN_ENDLABELEDITW: {
      auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
      return name + " " + (di->item.pszText ? plat::ToUtf8(std::u16string(di->item.pszText)) : std::string("(null)"));
    }
    case TVN_KEYDOWN: return name + " " + std::to_string(reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey);
    case TVN_ITEMCHANGEDW: {
      auto* ch = reinterpret_cast<NMTVITEMCHANGE*>(hdr);
      return name + " " + TreeName(p.tree, ch->hItem) + " " + std::to_string(ch->uStateOld >> 12) + ">" +
             std::to_string(ch->uStateNew >> 12);
    }
    default: return name;
  }
}

inline LRESULT CALLBACK TreeProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TreeProbe* p = CurrentTreeProbe();
  if (msg != WM_NOTIFY || !p) return DefWindowProcW(hwnd, msg, wParam, lParam);
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (hdr->code == TVN_GETDISPINFOW) {
    auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
    p->heard.push_back("DISPINFO " + std::to_string(di->item.lParam) + " " + std::to_string(di->item.mask));
    if ((di->item.mask & TVIF_TEXT) && p->texts.count(di->item.lParam)) {
      const std::u16string& text = p->texts[di->item.lParam];
      std::copy(text.begin(), text.end(), di->item.pszText);
      di->item.pszText[text.size()] = u'\0';
    }
    if (di->item.mask & TVIF_CHILDREN) di->item.cChildren = p->children[di->item.lParam];
    if (di->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) di->item.iImage = di->item.iSelectedImage = 7;
    if (p->keepAnswers) di->item.mask |= TVIF_DI_SETITEM;
    return 0;
  }
  const std::string line = TreeLine(*p, hdr);
  if (!line.empty()) p->heard.push_back(line);
  auto hook = p->hooks.find(hdr->code);
  return hook != p->hooks.end() ? hook->second(hdr) : 0;
}

// A parent with its tree (style added to WS_CHILD | WS_VISIBLE), 200 x 300.
class TreeFixture : public ::testing::Test {
 protected:
  void SetUp() override { CurrentTreeProbe() = &probe; }
  void TearDown() override {
    if (parent) DestroyWindow(parent);
    CurrentTreeProbe() = nullptr;
  }
  HWND Make(DWORD style) {
    parent = testsupport::MakeTestWindow(0, 0, 400, 400, nullptr, &TreeProbeProc);
    probe.tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 300, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
    return probe.tree;
  }
  HTREEITEM Insert(const char16_t* text, HTREEITEM under = TVI_ROOT, HTREEITEM after = TVI_LAST, LPARAM data = 0,
                   int children = 0) {
    TVINSERTSTRUCTW ins{};
    ins.hParent = under;
    ins.hInsertAfter = after;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.lParam = data;
    ins.item.cChildren = children;
    return reinterpret_cast<HTREEITEM>(SendMessageW(probe.tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  }
  LRESULT Send(UINT msg, WPARAM wParam, HTREEITEM item) {
    return SendMessageW(probe.tree, msg, wParam, reinterpret_cast<LPARAM>(item));
  }
  HTREEITEM Next(HTREEITEM item, UINT code) {
    return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, code, item));
  }
  // The tree as "a(b,c),d": texts in order, children in brackets.
  std::string Outline(HTREEITEM under = TVI_ROOT) {
    std::string out;
    for (HTREEITEM at = Next(under == TVI_ROOT ? nullptr : under, under == TVI_ROOT ? TVGN_ROOT : TVGN_CHILD); at;
         at = Next(at, TVGN_NEXT)) {
      if (!out.empty()) out += ",";
      out += TreeName(probe.tree, at);
      if (Next(at, TVGN_CHILD)) out += "(" + Outline(at) + ")";
    }
    return out;
  }
  // Where a part of an item's row is: its label's middle, or left of it.
  POINT LabelPoint(HTREEITEM item, int dx = 3) {
    RECT rect{};
    std::memcpy(&rect, &item, sizeof item);
    EXPECT_TRUE(SendMessageW(probe.tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)));
    return POINT{rect.left + dx, (rect.top + rect.bottom) / 2};
  }
  void Click(POINT at, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    SendMessageW(probe.tree, down, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(probe.tree, up, 0, MAKELPARAM(at.x, at.y));
  }
  void Key(WPARAM key, HWND to = nullptr) { SendMessageW(to ? to : probe.tree, WM_KEYDOWN, key, 1); }

  TreeProbe probe;
  HWND parent = nullptr;
};

}  // namespace treetest
