#include "package/profile_reader.h"

#include <vector>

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

// The lines of the text, blanks around them dropped and empty ones left out. A UTF-8 byte
// order mark in front of the first is not part of it.
std::vector<std::string> Lines(const std::string& text)
{
    const std::string bom = "\xEF\xBB\xBF";
    std::size_t at = text.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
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
                      std::string& entry)
{
    bool inSection = false;
    for (const std::string& line : Lines(text)) {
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
                            std::size_t size)
{
    std::string entry;
    if (FindProfileEntry(text, section, key, entry))
        return BufferValue(entry, size);
    return BufferValue(WithoutTrailingSpaces(defaultValue), size);
}
