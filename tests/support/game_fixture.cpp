/*
 * Builds a small game folder for tests, with a global memory file and one car's geometry and
 * textures, and reads a folder tree back as file contents keyed by relative path. Two such
 * readings, before and after an action, show which files it touched.
 */
#include "tests/support/game_fixture.h"

#include <windows.h>

namespace {

// Wide, with the "\\?\" prefix, so that game folders beyond 260 characters are read whole.
void CollectFiles(const std::string& folder, const std::string& relative, FolderFiles& files)
{
    WIN32_FIND_DATAW found;
    // The prefix turns off Windows' path clean-up, so the folder must be a full path with
    // backslashes.
    HANDLE search =
            FindFirstFileW((L"\\\\?\\" + Utf16TextOf(folder + relative) + L"*").c_str(), &found);
    // A folder that cannot be listed adds nothing, so it looks the same as an empty one.
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = Utf8TextOf(found.cFileName);
        // Following these two entries would recurse without end.
        if (name == "." || name == "..")
            continue;
        // Only files get an entry, so an empty subfolder leaves no trace in the result.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CollectFiles(folder, relative + name + "\\", files);
        else
            files[relative + name] = ReadFileBytes(folder + relative + name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

GameFolder MakeGameFolder(const std::string& car, const Bytes& globalMemory)
{
    return MakeGameFolderAt(MakeScratchFolder("game"), car, globalMemory);
}

// The folder must end with a backslash, since the names are appended directly.
GameFolder MakeGameFolderAt(const std::string& folder, const std::string& car,
                            const Bytes& globalMemory)
{
    GameFolder game;
    game.folder = folder;
    game.globalMemoryFile = game.folder + "GLOBAL\\GLOBALMEMORYFILE.BIN";
    game.carFolder = game.folder + "CARS\\" + car + "\\";
    MakeFolder(game.folder + "GLOBAL\\");
    MakeFolder(game.carFolder);
    WriteFileBytes(game.globalMemoryFile, globalMemory);
    WriteFileBytes(game.carFolder + "GEOMETRY.BIN", OriginalGeometry());
    WriteFileBytes(game.carFolder + "TEXTURES.BIN", OriginalTextures());
    return game;
}

FolderFiles ReadFolderFiles(const std::string& folder)
{
    FolderFiles files;
    CollectFiles(folder, "", files);
    return files;
}
