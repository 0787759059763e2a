// MCI's own texts for its error codes.
#include <algorithm>
#include <string_view>

#include "media/Mmsystem.h"

namespace {

// The text is a view of a string literal, which lives as long as the process, so the table copies
// nothing.
struct MciErrorText {
  MCIERROR code;
  std::u16string_view text;
};

// Searched from the front by code, so the order of rows does not matter, but a code without a row
// is reported as unknown. A new MCIERR_ constant therefore needs a row here as well. Zero, the
// success value, has a text too.
constexpr MciErrorText kMciErrorTexts[] = {
    {0, u"The specified command was carried out."},
    {MCIERR_INVALID_DEVICE_ID, u"Invalid MCI device ID. Use the ID returned when opening the MCI device."},
    {MCIERR_UNRECOGNIZED_COMMAND, u"The driver cannot recognize the specified command."},
    {MCIERR_HARDWARE,
     u"There is a problem with your media device. Make sure it is working correctly or contact the device "
     u"manufacturer."},
    {MCIERR_INVALID_DEVICE_NAME, u"The specified device is not open or is not recognized by MCI."},
    {MCIERR_OUT_OF_MEMORY,
     u"Not enough memory available for this task. Quit one or more applications to increase available memory, and "
     u"then try again."},
    {MCIERR_DEVICE_OPEN, u"The device name is already being used as an alias by this application. Use a unique alias."},
    {MCIERR_CANNOT_LOAD_DRIVER, u"There is an undetectable problem in loading the specified device driver."},
    {MCIERR_MISSING_PARAMETER, u"The specified command requires a parameter. Please supply one."},
    {MCIERR_UNSUPPORTED_FUNCTION, u"The MCI device you are using does not support the specified command."},
    {MCIERR_FILE_NOT_FOUND, u"Cannot find the specified file. Make sure the path and filename are correct."},
    {MCIERR_DEVICE_NOT_READY, u"The device driver is not ready."},
    {MCIERR_INTERNAL, u"A problem occurred in initializing MCI. Try restarting Windows."},
    {MCIERR_DRIVER,
     u"There is a problem with the device driver. Check with the device manufacturer about obtaining a new driver."},
    {MCIERR_CANNOT_USE_ALL, u"Cannot use 'all' as the device name with the specified command."},
    {MCIERR_OUTOFRANGE, u"The specified parameter is out of range for the specified command."},
    {MCIERR_FLAGS_NOT_COMPATIBLE, u"The specified parameters cannot be used together."},
    {MCIERR_DUPLICATE_ALIAS, u"The specified alias is already being used in this application. Use a unique alias."},
    {MCIERR_BAD_TIME_FORMAT, u"The specified MCI time format is invalid."},
    {MCIERR_INVALID_FILE,
     u"The specified file cannot be played on the specified MCI device. The file may be corrupt, not in the correct "
     u"format, or no file handler available for this format."},
    {MCIERR_NULL_PARAMETER_BLOCK, u"A null parameter block was passed to MCI."},
    {MCIERR_NONAPPLICABLE_FUNCTION,
     u"The specified MCI command sequence cannot be performed in the given order. Correct the command sequence and "
     u"then try again."},
    {MCIERR_FILENAME_REQUIRED, u"A valid filename is required."},
};

}  // namespace

BOOL mciGetErrorStringW(MCIERROR mcierr, LPWSTR pszText, UINT cchText) {
  // Emptied before the search, so an unknown code leaves an empty string rather than the caller's
  // old contents.
  if (pszText && cchText) pszText[0] = 0;
  const auto* found = std::find_if(std::begin(kMciErrorTexts), std::end(kMciErrorTexts),
                                   [&](const MciErrorText& e) { return e.code == mcierr; });
  if (found == std::end(kMciErrorTexts)) return FALSE;
  // A known code without a buffer still gives TRUE, so a caller can ask whether a code has a text.
  if (!pszText || !cchText) return TRUE;
  // One place is kept for the terminator. "A valid filename is required." has 29 characters: a
  // buffer of 128 takes them all, one of 8 gets "A valid", and one of 1 gets an empty string,
  // still with TRUE. A count of zero returned above, so the subtraction cannot wrap.
  const size_t n = std::min<size_t>(found->text.size(), cchText - 1);
  std::copy_n(found->text.data(), n, pszText);
  // The copy brings no terminator of its own. The index n is at most cchText - 1, so this write
  // stays inside the buffer.
  pszText[n] = 0;
  return TRUE;
}
