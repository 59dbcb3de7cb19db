/*
 * Copies a file in steps of up to 1 MiB, calling the hook after each step on the copying thread. A
 * failure part way leaves a partial target behind, which the caller has to remove.
 */
#include "package/file_copy.h"

#include <vector>

#include "package/file_helpers.h"

CopyProgressHook copyProgress = nullptr;

namespace {

// Small enough that the window answers within a moment between two steps.
constexpr DWORD kCopyStep = 1024 * 1024;

// Gives -1 when the size cannot be told; the copy goes on and the hook gets that -1.
std::int64_t LengthOf(HANDLE file)
{
    LARGE_INTEGER size = {};
    return GetFileSizeEx(file, &size) != FALSE ? size.QuadPart : -1;
}

bool CopyContents(HANDLE from, HANDLE to, const std::string& source)
{
    const std::int64_t length = LengthOf(from);
    std::vector<char> buffer(kCopyStep);
    std::int64_t copied = 0;
    for (;;) {
        DWORD got = 0;
        if (ReadFile(from, buffer.data(), kCopyStep, &got, nullptr) == FALSE)
            return false;
        // The source's end; an empty file gets here at once and succeeds without a hook call.
        if (got == 0)
            return true;
        DWORD written = 0;
        if (WriteFile(to, buffer.data(), got, &written, nullptr) == FALSE || written != got)
            return false;
        copied += got;
        if (copyProgress != nullptr)
            copyProgress(source, copied, length);
    }
}

} // namespace

// The system's CopyFile tells no progress under Wine, and keeps the window waiting.
bool CopyFileTo(const std::string& source, const std::string& target, bool overwrite)
{
    HANDLE from = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (from == INVALID_HANDLE_VALUE)
        return false;
    HANDLE to = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr,
                            overwrite ? CREATE_ALWAYS : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool copied = to != INVALID_HANDLE_VALUE && CopyContents(from, to, source);
    // The close stands before the && so that it runs after a failed copy too; its own failure
    // fails the copy.
    if (to != INVALID_HANDLE_VALUE)
        copied = CloseHandle(to) != FALSE && copied;
    CloseHandle(from);
    return copied;
}
