#pragma once
// The edge between the Windows paths the program works in and what a
// person reads and types. Every path a window shows, copies to the
// clipboard, drags out, prints or exports is the POSIX path, each name in
// its real characters (plat::DisplayPath); every path a person types or
// pastes may be in either form (plat::PathFromUser). A drive is shown as
// its mount point: C: is "/", a further drive the folder the drive table
// gives it, with the volume's label beside it.
//
// These are the only conversions for that edge: the windows keep the
// Windows paths they work with and convert where the text leaves them.
#include <optional>
#include <string>
#include <string_view>

#include "win32/WinString.h"

class VXFileSystem;

// The POSIX form of a Windows path ("C:\tmp\a:b.jpg", stored with the
// escape of ':', as "/tmp/a:b.jpg"; a folder keeps its trailing "/"). A
// path of a drive the table does not map is shown as it is.
CString ShownPath(std::u16string_view windowsPath);
inline CString ShownPath(const CString& windowsPath) { return ShownPath(windowsPath.view()); }
inline CString ShownPath(const std::u16string& windowsPath) { return ShownPath(std::u16string_view(windowsPath)); }
inline CString ShownPath(const char16_t* windowsPath) {
  return ShownPath(windowsPath ? std::u16string_view(windowsPath) : std::u16string_view());
}

// Every line of a text that holds one path a line ("\r\n" between them),
// each in its POSIX form; the line ends stay.
CString ShownPathLines(const CString& windowsPaths);

// A drive's mount point: "/" for C:, "/mnt/data" for a D: the drive table
// maps there, no trailing "/" but the root's; a drive or share the table
// does not map as it is.
CString ShownMountPoint(const CString& drive);

// What a drive's item says: its mount point, with the volume's label in
// brackets after it ("/media/ann/CARD" with the label "Holiday" is
// "/media/ann/CARD (Holiday)"). The label is the one the volume layer
// gives now (files: the file system whose drive cache asks it; null: none
// asked); a drive that is not there has none here (the catalogue's labels
// are its media's, which their own items show). A label that is the mount
// point's own last name is not said twice.
CString ShownDrive(const CString& drive, VXFileSystem* files);

// One name as a person reads it: "a:b.jpg" for the stored "a\uF03Ab.jpg".
CString ShownName(const CString& windowsName);
// The stored form of a name a person typed in its real characters (the one
// a listing gives a file of that name); a text with a '/' is no name and
// comes back as typed, for the caller's own check to refuse.
CString TypedName(const CString& typed);

// The Windows path of what a person typed or pasted, in either form
// ("/home/ann/Pictures", "~/Pictures", "C:\Pictures", relative to the
// current folder); nothing when it is empty or no drive covers it.
std::optional<CString> TypedPath(const CString& typed);
