#include "tests/app/setup_fixture.h"

#include "catalogue/car_catalogue.h"
#include "tools/drovan_writer.h"

#include <gtest/gtest.h>

namespace {

constexpr std::size_t kMarkerOffset = 64;

void PutLittleEndian(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The marker at kMarkerOffset and room for the car's record, the bytes around it a pattern.
Bytes GlobalMemoryFile(std::size_t recordPosition)
{
    Bytes file = PatternBytes(recordPosition + 316 + 40, 31);
    PutLittleEndian(file, kMarkerOffset, 0x44A58000u);
    return file;
}

Bytes ModRecord()
{
    Bytes record = PatternBytes(84, 77);
    PutLittleEndian(record, 76, 0); // extra switch 0: the extra blocks are used too
    PutLittleEndian(record, 80, 0);
    return record;
}

} // namespace

// The build passes setup.exe's path as the build machine wrote it; under Wine a Unix path
// /x/y is Z:\x\y.
std::string BuiltSetupExecutable()
{
    std::string path = SETUP_EXE;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::string FixtureModIni()
{
    return ModIniText(kCarFolder, "Shadow GT", "Jo", "shadow");
}

std::string FixtureSummary()
{
    return std::string("Mod: Shadow GT by: Jo\r\nReplace car: ") + kCarDisplayName;
}

Bytes SolidBitmap(int width, int height, COLORREF colour)
{
    const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    const std::size_t pixelBytes = rowSize * static_cast<std::size_t>(height);
    Bytes file(54 + pixelBytes, 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLittleEndian(file, 2, static_cast<std::uint32_t>(file.size()));
    PutLittleEndian(file, 10, 54);
    PutLittleEndian(file, 14, 40);
    PutLittleEndian(file, 18, static_cast<std::uint32_t>(width));
    PutLittleEndian(file, 22, static_cast<std::uint32_t>(height));
    file[26] = 1;  // planes
    file[28] = 24; // bits per pixel
    PutLittleEndian(file, 34, static_cast<std::uint32_t>(pixelBytes));
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row)
        for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
            std::uint8_t* pixel = &file[54 + row * rowSize + x * 3];
            pixel[0] = GetBValue(colour);
            pixel[1] = GetGValue(colour);
            pixel[2] = GetRValue(colour);
        }
    return file;
}

SetupFixture MakeSetupFixture(const std::string& name, const std::string& modIni)
{
    SetupFixture fixture;
    const std::string root = MakeScratchFolder(name);
    fixture.package = root + "package\\";
    fixture.executable = fixture.package + "setup.exe";
    fixture.modFolder = fixture.package + "MOD\\";
    fixture.game = root + "game\\";
    fixture.carFolder = fixture.game + "CARS\\" + kCarFolder + "\\";
    fixture.globalMemoryFile = fixture.game + "GLOBAL\\GLOBALMEMORYFILE.BIN";
    fixture.modRecord = ModRecord();
    fixture.modGeometry = PatternBytes(1500, 11);
    fixture.modTextures = PatternBytes(2500, 12);
    fixture.recordPosition = kMarkerOffset + 4 + static_cast<std::size_t>(FindCarOffset(kCarFolder));
    fixture.originalGlobal = GlobalMemoryFile(fixture.recordPosition);
    fixture.originalGeometry = PatternBytes(1200, 21);
    fixture.originalTextures = PatternBytes(2200, 22);

    MakeFolder(fixture.modFolder);
    EXPECT_TRUE(CopyFileA(BuiltSetupExecutable().c_str(), fixture.executable.c_str(), FALSE))
        << "cannot copy " << BuiltSetupExecutable();
    WriteFileText(fixture.modFolder + "MOD.INI", modIni);
    WriteFileText(fixture.modFolder + "README.TXT", "Shadow GT for the Murcielago.\r\n");
    WriteFileBytes(fixture.modFolder + "VIEW.BMP",
                   SolidBitmap(kPreviewWidth, kPreviewHeight, kPreviewColour));
    WriteFileBytes(fixture.modFolder + "GEOMETRY.BIN", fixture.modGeometry);
    WriteFileBytes(fixture.modFolder + "TEXTURES.BIN", fixture.modTextures);
    WriteFileBytes(fixture.modFolder + "shadow.drovan", MakeDrovanFile(fixture.modRecord));

    MakeFolder(fixture.carFolder);
    MakeFolder(fixture.game + "GLOBAL\\");
    WriteFileBytes(fixture.globalMemoryFile, fixture.originalGlobal);
    WriteFileBytes(fixture.carFolder + "GEOMETRY.BIN", fixture.originalGeometry);
    WriteFileBytes(fixture.carFolder + "TEXTURES.BIN", fixture.originalTextures);
    return fixture;
}
