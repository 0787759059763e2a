#pragma once
// The localised data of one dialog: its string id and help number, the
// caption, the translated controls by their placeholder texts, the items of
// its combo and list boxes, the help texts of controls and its free texts.
// The loader fills one record per dialog; the manager hands out copies, and
// the control bindings (nCtrlID, hWnd) live only in such a copy.
// A record the loader made shares its controls with its copies instead of
// copying them (ShareControls): a copy's bindings are kept beside the shared
// controls, and the copy's own controls are made, with the bindings in them,
// when its controls are first reached (ControlData and the lookups). A
// record read through const members only may be read from several threads
// at once; any other member needs the record to itself.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "resources/VXResMgrExport.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXRESMGR_API VXRMDialogData : public CObject {
 public:
  struct VXRESMGR_API SControlItem {
    SControlItem() = default;
    SControlItem(const CString& text, const CString& helpText, const CString& style, LONG helpID)
        : strText(text), strHelpText(helpText), nHelpID(helpID), strStyle(style) {}
    CString strText;
    // The tool tip; a title and a body may be split by a line break or "<br>".
    CString strHelpText;
    LONG nCtrlID = -1;
    HWND hWnd = nullptr;
    LONG nHelpID = 0;
    CString strStyle;
    bool bBold = false;
    bool bColor = false;
    COLORREF crText = COLORREF(0);
  };

  struct VXRESMGR_API SListDataItem {
    // Bits of dwFlags.
    static constexpr DWORD kSelected = 1;
    static constexpr DWORD kTextColor = 2;
    static constexpr DWORD kBackColor = 4;
    DWORD dwFlags = 0;
    CString strKey;
    // The number the box stores as the entry's item data.
    LONG nListID = -1;
    CString strText;
    COLORREF crText = COLORREF(0);
    COLORREF crBack = COLORREF(0xFFFFFF);
  };

  // Keys in plain code-unit order, as CString::Compare orders them; a
  // control key is also found by a view of a window's text, without a copy.
  struct KeyLess {
    typedef void is_transparent;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return Less(KeyView(a), KeyView(b));
    }
    // The keys of one dialog share long beginnings ("#l_..."): they are
    // passed four code units at a time while they agree.
    static_assert(std::endian::native == std::endian::little, "code units are compared in the words they fill");
    static bool Less(std::u16string_view a, std::u16string_view b) {
      const size_t common = std::min(a.size(), b.size());
      size_t i = 0;
      for (; i + 4 <= common; i += 4) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a.data() + i, sizeof x);
        std::memcpy(&y, b.data() + i, sizeof y);
        if (x != y) {
          // The first unit that differs holds the lowest differing bits.
          i += static_cast<size_t>(std::countr_zero(x ^ y)) / 16;
          return a[i] < b[i];
        }
      }
      for (; i < common; ++i)
        if (a[i] != b[i]) return a[i] < b[i];
      return a.size() < b.size();
    }
    // Equality the same way, for keys and the short texts of controls; the
    // last four units of a text of four or more are compared as one word
    // that may overlap the word before it.
    static bool Same(std::u16string_view a, std::u16string_view b) {
      if (a.size() != b.size()) return false;
      const size_t size = a.size();
      if (size < 4) {
        for (size_t i = 0; i < size; ++i)
          if (a[i] != b[i]) return false;
        return true;
      }
      for (size_t i = 0; i + 4 < size; i += 4)
        if (Word(a, i) != Word(b, i)) return false;
      return Word(a, size - 4) == Word(b, size - 4);
    }
    // Four code units from i on as one word, the first in the lowest bits.
    static uint64_t Word(std::u16string_view s, size_t i) {
      uint64_t word = 0;
      std::memcpy(&word, s.data() + i, sizeof word);
      return word;
    }
    static std::u16string_view KeyView(const CString& s) { return s.view(); }
    static std::u16string_view KeyView(std::u16string_view s) { return s; }
    static std::u16string_view KeyView(const char16_t* s) { return s; }
  };
  typedef std::map<CString, SControlItem, KeyLess> ControlMap;
  typedef std::map<CString, std::vector<SListDataItem>> ListMap;
  typedef std::map<CString, CString> TextMap;

  VXRMDialogData() = default;
  // Member-wise copies and release. The nodes of a released record's
  // controls are kept for the next copy made on the same thread (see
  // VXRMDialogData.cpp).
  VXRMDialogData(const VXRMDialogData& other);
  VXRMDialogData& operator=(const VXRMDialogData& other);
  ~VXRMDialogData() override;

  // Each lookup leaves its out argument as it was on a miss, except
  // GetListDataItem, which empties it first.
  bool GetControlData(const CString& strKey, SControlItem& item) const;
  bool GetControlHelpData(const CString& strKey, CString& strText) const;
  // Replaces the text of a key already there; adds nothing.
  bool SetControlHelpData(const CString& strKey, const CString& strText);
  bool GetListData(const CString& strKey, std::vector<SListDataItem>& items) const;
  // The text of the list's first item with that number.
  virtual bool GetListDataItem(const CString& strKey, LONG nItem, CString& strText) const;
  bool GetTextData(const CString& strID, CString& strText) const;

  CString& ResID() { return m_strResID; }
  const CString& ResID() const { return m_strResID; }
  LONG& HelpID() { return m_nHelpID; }
  LONG HelpID() const { return m_nHelpID; }
  CString& Caption() { return m_strCaption; }
  const CString& Caption() const { return m_strCaption; }
  // The non-const form gives the record controls of its own first.
  ControlMap& ControlData();
  const ControlMap& ControlData() const;
  ListMap& ListData() { return m_ListData; }
  const ListMap& ListData() const { return m_ListData; }
  TextMap& ControlHelpData() { return m_ControlHelpData; }
  const TextMap& ControlHelpData() const { return m_ControlHelpData; }
  TextMap& TextData() { return m_TextData; }
  const TextMap& TextData() const { return m_TextData; }

  // Makes the record's controls shared with every copy made from now on,
  // with an index of their keys built once for BindControl. The loader calls
  // it on each record it completes.
  void ShareControls();
  // Binds the control of the key to the child window (nCtrlID, hWnd) in
  // this record; null when the record has no such key. A shared record keeps
  // the binding beside its controls: the control answered is the shared one,
  // for its texts and style, and the binding shows in ControlData. It stays
  // valid while this record lives, until its controls are changed. Inline,
  // since a translation calls it for every child that shows a key.
  inline const SControlItem* BindControl(std::u16string_view key, LONG nCtrlID, HWND hWnd);

 private:
  // The controls every copy of a shared record reads, never changed once
  // made, with a table of open addressing over them, at most a quarter full.
  // A look-up touches little memory: a slot holds part of its key's hash, the
  // key's length and the key's number; the keys' units lie one after another
  // in one buffer. A record of few controls, or of keys or counts beyond the
  // slots' fields, is searched in its map (VXRMDialogData.cpp builds it).
  struct SharedControls {
    explicit SharedControls(ControlMap&& from);

    const ControlMap::value_type* Find(std::u16string_view key) const {
      if (slots.empty()) return FindInMap(key);
      const uint64_t hash = Hash(key);
      const auto tag = static_cast<uint32_t>(hash >> 32);
      for (size_t i = hash & mask; slots[i].number; i = (i + 1) & mask) {
        const Slot slot = slots[i];
        if (slot.tag != tag || slot.length != key.size()) continue;
        const Entry& entry = byNumber[slot.number - 1u];
        if (KeyLess::Same(std::u16string_view(keyUnits.data() + entry.keyStart, slot.length), key))
          return entry.control;
      }
      return nullptr;
    }
    const ControlMap::value_type* FindInMap(std::u16string_view key) const;

    // Each word of four code units is multiplied by a constant of its own
    // place, all at once rather than one after another, and the sum is mixed
    // once; a key of four units or more ends with its last four as one word
    // (overlapping the one before), so no loop runs over single units.
    static uint64_t Hash(std::u16string_view key) {
      constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
      constexpr uint64_t kPlaceStep = 0xD6E8FEB86659FD92ull;  // even: every place's constant stays odd
      const size_t size = key.size();
      uint64_t sum = size * kMultiplier;
      if (size < 4) {
        uint64_t word = 0;
        for (size_t i = 0; i < size; ++i) word |= static_cast<uint64_t>(key[i]) << (16 * i);
        sum += word * kMultiplier;
      } else {
        uint64_t place = kMultiplier;
        for (size_t i = 0; i + 4 < size; i += 4, place += kPlaceStep) sum += KeyLess::Word(key, i) * place;
        sum += KeyLess::Word(key, size - 4) * place;
      }
      sum ^= sum >> 32;
      sum *= kMultiplier;
      return sum ^ (sum >> 29);
    }

    struct Slot {
      uint32_t tag = 0;
      uint16_t length = 0;
      uint16_t number = 0;  // the key's place in byNumber plus one; 0 for an empty slot
    };
    struct Entry {
      size_t keyStart;
      const ControlMap::value_type* control;
    };
    static constexpr size_t kIndexedFrom = 8;
    static constexpr size_t kUnindexed = 0xFFFF;
    const ControlMap controls;
    std::u16string keyUnits;
    std::vector<Entry> byNumber;
    std::vector<Slot> slots;
    size_t mask = 0;
  };
  struct ControlBinding {
    const ControlMap::value_type* control;
    LONG nCtrlID;
    HWND hWnd;
  };
  // BindControl for a record of its own controls, a record whose bindings
  // were applied, and a binding that needs room.
  const SControlItem* BindControlSlowly(std::u16string_view key, LONG nCtrlID, HWND hWnd);
  // Makes m_ControlData the shared controls with the bindings in it, once.
  void ApplyBindings() const;

  LONG m_nHelpID = 0;
  CString m_strResID;
  CString m_strCaption;
  // Null when the record's controls are its own, in m_ControlData. Else the
  // controls are the shared ones with m_bindings applied in order, and
  // m_ControlData holds them so once m_bindingsApplied is set (before that,
  // it is empty).
  std::shared_ptr<const SharedControls> m_sharedControls;
  std::vector<ControlBinding> m_bindings;
  mutable std::atomic<bool> m_bindingsApplied{false};
  mutable ControlMap m_ControlData;
  ListMap m_ListData;
  TextMap m_ControlHelpData;
  TextMap m_TextData;
};

inline const VXRMDialogData::SControlItem* VXRMDialogData::BindControl(std::u16string_view key, LONG nCtrlID,
                                                                      HWND hWnd) {
  if (!m_sharedControls || m_bindings.size() == m_bindings.capacity() ||
      m_bindingsApplied.load(std::memory_order_relaxed))
    return BindControlSlowly(key, nCtrlID, hWnd);
  const ControlMap::value_type* control = m_sharedControls->Find(key);
  if (!control) return nullptr;
  m_bindings.push_back(ControlBinding{control, nCtrlID, hWnd});
  return &control->second;
}
