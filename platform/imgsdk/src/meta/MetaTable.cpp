// The table of EXIF and IPTC objects: handles as the sessions have them.
#include "meta/MetaState.h"
#include "session/HandleTable.h"
#include "win32/TextConv.h"

namespace plat::img::meta {

namespace {

// Holds EXIF and IPTC objects together in one table, made on first use, so a lookup by kind has to
// compare the kind after finding the handle. Lookups return shared pointers, which keep an object
// alive for a running call even if DestroyMeta removes it meanwhile.
session::HandleTable<MetaState>& TheMetaTable() {
  static session::HandleTable<MetaState> table;
  return table;
}

}  // namespace

std::shared_ptr<MetaState> FindMeta(Meta meta, MetaKind kind) {
  std::shared_ptr<MetaState> state = TheMetaTable().Find(meta);
  return state && state->kind == kind ? state : nullptr;
}

Meta AddMeta(std::shared_ptr<MetaState> state) { return TheMetaTable().Add(std::move(state)); }

std::u16string FromExiv2Text(const std::string& text) { return plat::FromUtf8(text); }

}  // namespace plat::img::meta

namespace plat::img {

Meta NewMeta(MetaKind kind) {
  try {
    return meta::AddMeta(std::make_shared<meta::MetaState>(kind));
  } catch (const std::exception&) {
    return 0;
  }
}

int DestroyMeta(Meta id) { return meta::TheMetaTable().Remove(id) ? 1 : 0; }

bool IsMeta(Meta id, MetaKind kind) { return meta::FindMeta(id, kind) != nullptr; }

CString GetMetaErrorText(Meta id) {
  // The caller does not say the kind, so both are tried; an unknown handle gives an empty text.
  for (MetaKind kind : {MetaKind::EXIF, MetaKind::IPTC})
    if (const std::shared_ptr<meta::MetaState> state = meta::FindMeta(id, kind)) return state->lastError;
  return CString();
}

}  // namespace plat::img
