/*
 * Builds the text key of a colour record; the default values give 0,16777215,0,0.
 */
#include "engine/catalog/RKEngineColors.h"

CString CRKEngineColors::SColorData::GetKey() const {
  CString key;
  key.Format(u"%lu,%lu,%d,%d", static_cast<DWORD>(textcolor), static_cast<DWORD>(backcolor), textcolorvalid ? 1 : 0,
             backcolorvalid ? 1 : 0);
  return key;
}
