#include "catalogue/car_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

struct Lookup {
    std::string identifier;
    std::int32_t offset;
    std::string displayName;
};

const Lookup kLookups[] = {
        {"CAMARON", 3148, "2006 Chevrolet Camaro Concept"},
        {"CAMARO", 22364, "1967 Chevrolet Camaro SS"},
        {"MURCIELAGO", 6796, "2004 Lamborghini Murci\xE9lago"},
        {"MURCIELAGO640", 27804, "2007 Lamborghini Murci\xE9lago LP640"},
        {"MAZDASPEED3", 21356, "2007 MazdaSpeed 3"},
        {"MAZDA3SPORT", 21372, "2007 Mazda 3 MPS"},
        {"LANCEREVO9", 10524, "2006 Mitsubishi Lancer Evolution IX MR"},
        {"TRAF4DSEDA", 35788, "Traffic car: Sedan a"},
        // Near misses: case, a trailing blank, a prefix, nothing at all.
        {"camaron", -1, "Unknown"},
        {"CAMARON ", -1, "Unknown"},
        {"CAMAR", -1, "Unknown"},
        {"", -1, "Unknown"},
        {std::string("CAMARON\0X", 9), -1, "Unknown"},
};

TEST(CarCatalogue, LookupsMatchWholeIdentifiersExactly)
{
    for (const Lookup& lookup : kLookups) {
        SCOPED_TRACE("identifier \"" + lookup.identifier + "\"");
        EXPECT_EQ(FindCarOffset(lookup.identifier), lookup.offset);
        EXPECT_EQ(GetCarDisplayName(lookup.identifier), lookup.displayName);
    }
}

TEST(CarCatalogue, AccentedNameIsOneCodePage1252Byte)
{
    const std::string name = GetCarDisplayName("MURCIELAGO");
    ASSERT_EQ(name.size(), 27u);
    EXPECT_EQ(static_cast<unsigned char>(name[22]), 0xE9);
}

TEST(CarCatalogue, IsBuiltOnceWhicheverLookupComesFirst)
{
    // Earlier tests of this program may have built it already; either way the table holds
    // each row once and every lookup leaves it as it is.
    GetCarDisplayName("SUPRA");
    EXPECT_TRUE(carCatalogue.built);
    ASSERT_EQ(carCatalogue.rows.size(), 93u);
    FindCarOffset("SUPRA");
    GetCarDisplayName("nothing");
    EXPECT_EQ(carCatalogue.rows.size(), 93u);
    EXPECT_STREQ(carCatalogue.rows[0].identifier, "CAMARON");
    EXPECT_STREQ(carCatalogue.rows[92].identifier, "TRAF4DSEDA");
}

// The length of a text field, or its size when it holds no NUL.
std::size_t FieldLength(const char (&field)[64])
{
    const void* end = std::memchr(field, '\0', sizeof field);
    return end == nullptr ? sizeof field
                          : static_cast<std::size_t>(static_cast<const char*>(end) - field);
}

TEST(CarCatalogue, IdentifiersAreUnique)
{
    // A lookup takes the first row that matches: a second row of the same identifier would
    // never be found.
    std::map<std::string, std::size_t> first;
    const std::vector<CarEntry>& rows = CarCatalogueRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string identifier(rows[i].identifier, FieldLength(rows[i].identifier));
        const auto added = first.emplace(identifier, i);
        EXPECT_TRUE(added.second) << "row " << i << " repeats the identifier " << identifier
                                  << " of row " << added.first->second;
    }
}

TEST(CarCatalogue, TextsAreWholeInTheirFieldsAndIdentifiersPlainUpperCase)
{
    for (const CarEntry& entry : CarCatalogueRows()) {
        const std::size_t identifier = FieldLength(entry.identifier);
        SCOPED_TRACE(std::string(entry.identifier, identifier));
        EXPECT_GE(identifier, 1u);
        EXPECT_LE(identifier, 63u);
        for (std::size_t i = 0; i < identifier; ++i) {
            const char c = entry.identifier[i];
            EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << "byte " << i;
        }
        EXPECT_LE(FieldLength(entry.displayName), 63u);
    }
}

// FNV-1a, 64 bits.
void Digest(std::uint64_t& digest, const void* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        digest = (digest ^ static_cast<const std::uint8_t*>(bytes)[i]) * 1099511628211ull;
}

// The text of a field and the NUL that ends it.
void DigestText(std::uint64_t& digest, const char (&field)[64])
{
    Digest(digest, field, FieldLength(field));
    Digest(digest, "", 1);
}

TEST(CarCatalogue, HoldsTheGamesTableByteForByte)
{
    // FNV-1a 64 over every row in order: the identifier, a NUL, the display name (code page
    // 1252), a NUL, the record offset as 4 little-endian bytes. The constant was computed apart
    // from this code, by a Python script run once over the 93 rows of the reference car table
    // that the catalogue was typed from, with the e acute of the two Murcielago names as the
    // byte 0xE9. A wrong letter, offset or order in any row changes it.
    constexpr std::uint64_t kTableDigest = 0xFBEB512381B1B021ull;
    std::uint64_t digest = 14695981039346656037ull;
    for (const CarEntry& entry : CarCatalogueRows()) {
        DigestText(digest, entry.identifier);
        DigestText(digest, entry.displayName);
        const std::uint32_t offset = static_cast<std::uint32_t>(entry.recordOffset);
        const std::uint8_t offsetBytes[] = {
                static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8),
                static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 24)};
        Digest(digest, offsetBytes, sizeof offsetBytes);
    }
    EXPECT_EQ(digest, kTableDigest);
}

} // namespace
