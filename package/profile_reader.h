#pragma once

#include <cstddef>
#include <string>

// A settings file's text read as GetPrivateProfileStringA reads it, for hosts that lack the
// call (the mod author's tool reads MOD.INI with it):
//  - a file that begins with a byte order mark that the platform honours is UTF-16 or UTF-8,
//    and reads as its text in code page 1252, a character that the code page lacks as "?"; any
//    other file is text of the code page as it stands, a mark's bytes included;
//  - lines end at CR or LF; blanks (space, tab, VT, FF and ^Z) around a line, a key's name
//    and its value are dropped;
//  - "[name]" opens a section: the name runs to the line's last "]" (anything after it is
//    ignored), loses its blanks and is compared without regard to case; only the first
//    section of a name is read;
//  - "key=value" in it: the key compared without regard to case, the first line of that key
//    decides, and everything after "=" is the value, a ";" in it included. A line without
//    "=" names a key with no value. A comment line (";" first) is a key no one asks for;
//  - a value or default that stands in one pair of quotes (' or ") loses them, and the
//    buffer holds at most size - 1 characters.

// The marks honoured. Windows' call honours UTF-16 little-endian's alone: it reads no UTF-16
// big-endian, and a UTF-8 mark is part of the first line, which then opens no section. Wine's
// honours all three, as the tests of this reader against it show.
enum class ProfileMarks { AsWine, AsWindows };

// True when Windows takes the two names for one: they differ at most in the case of ASCII
// letters (no other character of the code page has an ASCII letter for its other case).
bool SameNameAsWindows(const std::string& a, const std::string& b);

// The value of the line that names `key` in the first section named `section`, blanks
// dropped but quotes and the buffer's limit not yet applied. False when there is no such
// line, or it has no "=": the call then gives its default.
bool FindProfileEntry(const std::string& text, const std::string& section, const std::string& key,
                      std::string& entry, ProfileMarks marks = ProfileMarks::AsWine);

// What GetPrivateProfileStringA puts into a buffer of `size` characters (size > 0) for
// `key`: the entry, or the default when there is none.
std::string GetProfileValue(const std::string& text, const std::string& section,
                            const std::string& key, const std::string& defaultValue,
                            std::size_t size, ProfileMarks marks = ProfileMarks::AsWine);
