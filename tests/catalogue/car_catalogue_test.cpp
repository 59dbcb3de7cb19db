#include "catalogue/car_catalogue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

TEST(CarCatalogue, EveryIdentifierFindsItsOwnRow)
{
    FindCarOffset("");
    for (const CarEntry& entry : carCatalogue.rows) {
        SCOPED_TRACE(entry.identifier);
        EXPECT_EQ(FindCarOffset(entry.identifier), entry.recordOffset);
        EXPECT_EQ(GetCarDisplayName(entry.identifier), entry.displayName);
    }
}

} // namespace
