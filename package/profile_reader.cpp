#include "package/profile_reader.h"

#include <cstdint>
#include <vector>

#include "common/code_page_1252.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A'; }

std::string Trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Names are compared as the C strings they are read into: up to a NUL.
std::string CString(const std::string& text) { return text.substr(0, text.find('\0')); }

// Names are compared as Windows compares them, up to a NUL.
bool SameName(const std::string& a, const std::string& b)
{
    return SameNameAsWindows(CString(a), CString(b));
}

// The byte of code page 1252 for a character; "?" for one that it lacks. Its unassigned
// bytes stand for the control characters of their numbers.
char InCodePage1252(std::uint32_t code)
{
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return static_cast<char>(code);
    for (std::uint32_t i = 0; i < 32; ++i)
        if (kCodePage1252High[i] == code || (kCodePage1252High[i] == 0xFFFD && code == 0x80 + i))
            return static_cast<char>(0x80 + i);
    return '?';
}

// UTF-16 from `at` on; a last odd byte is no character. A character beyond the 16 bits, as two
// units of a surrogate pair, is one the code page lacks.
std::string FromUtf16(const std::string& file, std::size_t at, bool bigEndian)
{
    std::string text;
    for (; at + 1 < file.size(); at += 2) {
        const std::uint32_t first = static_cast<unsigned char>(file[at]);
        const std::uint32_t second = static_cast<unsigned char>(file[at + 1]);
        const std::uint32_t unit = bigEndian ? first << 8 | second : second << 8 | first;
        if (unit >= 0xDC00 && unit < 0xE000 && !text.empty() && text.back() == '?')
            continue; // the second half of a pair
        text += InCodePage1252(unit);
    }
    return text;
}

// UTF-8 from `at` on; a byte that begins no well-formed character stands for none the code
// page has.
std::string FromUtf8(const std::string& file, std::size_t at)
{
    std::string text;
    while (at < file.size()) {
        const std::uint32_t lead = static_cast<unsigned char>(file[at]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC0 ? 2
                                                  : 0;
        std::uint32_t code = length == 1 ? lead : lead & (0x3Fu >> length);
        bool formed = length > 0 && at + length <= file.size();
        for (std::size_t i = 1; formed && i < length; ++i) {
            const std::uint32_t next = static_cast<unsigned char>(file[at + i]);
            formed = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        text += formed ? InCodePage1252(code) : '?';
        at += formed ? length : 1;
    }
    return text;
}

// The file's text as the platform reads it: by its byte order mark, if it has one that the
// platform honours.
std::string TextOfFile(const std::string& file, ProfileMarks marks)
{
    if (file.compare(0, 2, "\xFF\xFE") == 0)
        return FromUtf16(file, 2, false);
    if (marks == ProfileMarks::AsWindows)
        return file;
    if (file.compare(0, 2, "\xFE\xFF") == 0)
        return FromUtf16(file, 2, true);
    if (file.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return FromUtf8(file, 3);
    return file;
}

// The lines of the file's text, blanks around them dropped and empty ones left out.
std::vector<std::string> Lines(const std::string& file, ProfileMarks marks)
{
    const std::string text = TextOfFile(file, marks);
    std::size_t at = 0;
    std::vector<std::string> lines;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", at);
        const std::string line =
                Trimmed(text.substr(at, end == std::string::npos ? end : end - at));
        if (!line.empty())
            lines.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The name of the section that the line opens, or false when it opens none. The name runs to
// the line's last "]".
bool OpensSection(const std::string& line, std::string& name)
{
    const std::size_t close = line.rfind(']');
    if (line[0] != '[' || close == std::string::npos)
        return false;
    name = Trimmed(line.substr(1, close - 1));
    return true;
}

// One pair of surrounding quotes removed, cut to size - 1 characters. A value cut inside its
// quotes keeps its opening quote off but not its closing one, as the platform's copy does.
std::string BufferValue(const std::string& value, std::size_t size)
{
    const std::string text = CString(value);
    const bool quoted =
            text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0];
    if (!quoted)
        return text.substr(0, size - 1);
    const std::string inner = text.substr(1);
    std::string held = inner.substr(0, size - 1);
    if (size >= inner.size() && !held.empty())
        held.pop_back();
    return held;
}

// A default loses its trailing spaces, all but its first character.
std::string WithoutTrailingSpaces(std::string text)
{
    while (text.size() > 1 && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

bool SameNameAsWindows(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool FindProfileEntry(const std::string& text, const std::string& section, const std::string& key,
                      std::string& entry, ProfileMarks marks)
{
    bool inSection = false;
    for (const std::string& line : Lines(text, marks)) {
        std::string name;
        if (OpensSection(line, name)) {
            // Only the first section of the name is read.
            if (inSection)
                return false;
            inSection = SameName(name, section);
            continue;
        }
        if (!inSection)
            continue;
        const std::size_t equals = line.find('=');
        if (!SameName(Trimmed(line.substr(0, equals)), key))
            continue;
        if (equals == std::string::npos)
            return false;
        entry = Trimmed(line.substr(equals + 1));
        return true;
    }
    return false;
}

std::string GetProfileValue(const std::string& text, const std::string& section,
                            const std::string& key, const std::string& defaultValue,
                            std::size_t size, ProfileMarks marks)
{
    std::string entry;
    if (FindProfileEntry(text, section, key, entry, marks))
        return BufferValue(entry, size);
    return BufferValue(WithoutTrailingSpaces(defaultValue), size);
}
