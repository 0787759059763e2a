#pragma once
// One box of the converter's protocol view and the markup the view is built
// from: each entry's box (its own markup when it has one, else the box
// template with its text, colours and font size), the boxes joined into one
// page with a scroll viewer named "scrollv1". The dialog keeps its entries
// by value in the order they were added.
#include "win32/WinString.h"

struct SProtocolEntry {
  // Ordinary entries; the metadata import step's entry has its own id so
  // that the dialog can find and replace it.
  static constexpr int kOrdinary = -1;
  static constexpr int kMetadataImport = 10;

  int id = kOrdinary;
  CString text;        // markup, inserted into the box template
  CString textColour;  // HTML colour; empty: "#000000"
  CString background;  // empty: "#e4e7ff"
  CString border;      // empty: "#f0f0f0"
  CString markup;      // the whole box, used unchanged when not empty
  CString fontSize;    // the text block's FontSize when not empty
};

// The box template, with the places "{data}", "{tc}", "{bg}", "{bb}" and "{fs}".
extern const char16_t* const kProtocolBoxTemplate;

// The entry's box: its markup, or the box template filled.
CString ProtocolBoxMarkup(const SProtocolEntry& entry);
// The page holding the boxes, joined without separators (the programs'
// protocol page, src/toolframe/ProtocolView.h).
CString ProtocolPageMarkup(const CString& boxes);
