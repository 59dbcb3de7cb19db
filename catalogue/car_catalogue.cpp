/*
 * Answers questions about a car by its identifier from a table compiled into the program. The
 * constant rows are copied once into the shared carCatalogue, and both lookups reach them through
 * CarCatalogueRows, so neither can meet an unfilled table. A search runs from the first row and
 * stops at the first match; an identifier that is not there gives an ordinary value, not an error.
 * The first call fills shared state without a lock, so it has to finish before a second thread
 * asks.
 */
#include "catalogue/car_catalogue.h"

#include <cstring>

// Starts with no rows and built false; a program that never asks about cars never pays for the
// copying.
CarCatalogue carCatalogue;

namespace {

// The compile-time form of a row: it only points at string literals, which live as long as the
// program, while CarEntry holds its own copies of the bytes.
struct CarRow {
    const char* identifier;
    // A \x escape takes in every hex digit that follows it. "\xE9" ends where it should in these
    // names because the next letter, l, is not one; before a letter from a to f the literal would
    // have to be split.
    const char* displayName;
    // Written out for each row because the steps between records vary: 3148 to 3484 is 336 bytes,
    // 3484 to 3804 is 320, and 3804 to 4476 is 672. The row's index therefore cannot yield it.
    std::int32_t recordOffset;
};

// The game's cars in the order of its table. Display names are code page 1252 ("\xE9" is
// the letter e with an acute accent).
constexpr CarRow kCarTable[] = {
        {"CAMARON", "2006 Chevrolet Camaro Concept", 3148},
        {"TRAILERCMT", "Trailer with Cement", 3484},
        {"CHARGER06", "2006 Dodge Charger SRT8", 3804},
        {"MUSTANGGT", "2006 Ford Mustang GT", 4476},
        {"TRAILERB", "Trailer with Cars", 4812},
        {"G35", "2003 Infiniti G35", 5132},
        {"CHARGER69", "1969 Dodge Charger RT", 5468},
        {"SKYLINE", "1999 Nissan Skyline GT-R R34", 5804},
        {"CORVETTEZ06", "2006 Chevrolet Corvette Z06", 6460},
        {"MURCIELAGO", "2004 Lamborghini Murci\xE9lago", 6796},
        {"COPGTO", "Police Pontiac GTO", 7132},
        {"R8", "2003 Audi LeMans Quattro", 7468},
        {"JAGUARXK", "2007 Jaguar XK", 7804},
        {"300C", "2006 Chrysler 300C Semi SRT8", 8140},
        {"ZONDA", "2005 Pagani Zonda F", 8476},
        {"ELISE", "2004 Lotus Elise", 8812},
        {"350Z", "2006 Nissan 350Z", 9148},
        {"BMWM3GTRE46", "2003 BMW M3 GTR", 9484},
        {"COPSPORT", "Police Chevrolet Corvette", 9820},
        {"DB9", "2004 Aston Martin DB9", 10188},
        {"LANCEREVO9", "2006 Mitsubishi Lancer Evolution IX MR", 10524},
        {"TRAILERLOG", "Trailer with Logs", 10860},
        {"CUDA", "1970 Plymouth Hemi 'Cuda", 11180},
        {"SUPRA", "1998 Toyota Supra", 11516},
        {"EUROPA", "2006 Lotus Europa S", 11852},
        {"SL65", "2004 Mercedes-Benz SL65 AMG", 12188},
        {"CHEVELLE", "1970 Chevrolet Chevelle SS", 12524},
        {"MUSTANGSHLBYN", "2007 Ford Mustang Shelby GT500", 12860},
        {"COPMIDSIZEINT", "Police (cutscenes)", 13196},
        {"MUSTANGSHLBYO", "1967 Ford Mustang Shelby GT500", 13580},
        {"CARRERAGT", "2007 Porsche Carrera GT", 13916},
        {"MONARO", "2005 Vauxhall Monaro VXR", 14252},
        {"IS300", "2001 Lexus IS300", 14588},
        {"COPGHOST", "Police Undercover", 14924},
        {"CLIO", "2005 Renault Clio V6", 15308},
        {"FORDGT", "2005 Ford GT", 15644},
        {"GTO", "2006 Pontiac GTO", 15980},
        {"COPSUVL", "Police SUV Light", 16316},
        {"CLK500", "2005 Mercedes-Benz CLK500", 16652},
        {"240SX", "1992 Nissan 240SX", 16988},
        {"VIPER", "2006 Dodge Viper SRT-10", 17324},
        {"997TT", "2006 Porsche 911 Turbo", 17660},
        {"RX8", "2003 Mazda RX8", 17996},
        {"ECLIPSE", "1999 Mitsubishi Eclipse GSX", 18332},
        {"GALLARDO", "2004 Lamborghini Gallardo", 18668},
        {"BRERA", "2006 Alfa Romeo Brera", 19004},
        {"TRAILERA", "Trailer with Cistern", 19340},
        {"TRAILERCRATE", "Trailer with Crates", 19660},
        {"ROADRUNNER", "1969 Plymouth Road Runner", 19980},
        {"SEMI", "Truck with no trailer", 20316},
        {"RX7", "1999 Mazda RX7", 20684},
        {"ECLIPSEGT", "2006 Mitsubishi Eclipse GT", 21020},
        {"MAZDASPEED3", "2007 MazdaSpeed 3", 21356},
        {"MAZDA3SPORT", "2007 Mazda 3 MPS", 21372},
        {"SLR", "2005 Mercedes-Benz SLR McLaren", 21692},
        {"CAMARO", "1967 Chevrolet Camaro SS", 22364},
        {"COPMIDSIZE", "Police", 23052},
        {"COPHELI", "Police Helicopter", 23452},
        {"R32", "2006 Volkswagen Golf R32", 23772},
        {"CHALLENGER71", "1971 Dodge Challerger R/T", 24108},
        {"COROLLA", "1986 Toyota Corolla GTS", 24444},
        {"CHALLENGERN", "2006 Dodge Challenger Concept", 24780},
        {"IMPREZAWRXSTI", "2006 Subaru Impreza WRX STI", 25116},
        {"COPSUV", "Police SUV Heavy", 25452},
        {"CCX", "2006 Koenigsegg CCX", 25836},
        {"TRAILERCON", "Trailer with Containers", 26172},
        {"MR2", "1993 Toyota MR2", 26812},
        {"997GT3RS", "2004 Porsche 911 GT3 RS", 27148},
        {"TRAILERBOX", "Trailer with Boxes", 27484},
        {"MURCIELAGO640", "2007 Lamborghini Murci\xE9lago LP640", 27804},
        {"CAYMANS", "2006 Porsche Cayman S", 28140},
        {"TRAFSTWAG", "Traffic car: Station Wagon", 28476},
        {"TRAFSUVA", "Traffic car: Suv", 28796},
        {"TRAFVANB", "Traffic car: Van", 29116},
        {"TRAFMINIVAN", "Traffic car: Minivan", 29436},
        {"TRAFFICCOUP", "Traffic car: Coupe", 29804},
        {"TRAFPICKUPA", "Traffic car: Pickup", 30140},
        {"COGTOGHOST", "Police Undercover Pontiac GTO", 30508},
        {"TRAF4DSEDB", "Traffic car: Sedan b", 30828},
        {"TRAFTAXI", "Traffic car: Taxi", 31148},
        {"TRAFFIRE", "Traffic car: Firetruck", 31468},
        {"TRAFGARB", "Traffic car: Garbage Truck", 31804},
        {"TRAFHA", "Traffic car: Hatchback", 32140},
        {"TRAFCAMPER", "Trailer Caravan", 32460},
        {"TRAFCEMTR", "Traffic car: Cement Truck", 32796},
        {"TRAFCOURT", "Traffic car: Courtesy", 33132},
        {"TRAFNEWS", "Traffic car: News Channel Van", 33452},
        {"TRAF4DSEDC", "Traffic car: Sedan c", 34140},
        {"COPSPORTGHOST", "Police Undercover Chevrolet Corvette", 34460},
        {"COPSPORTHENCH", "Police Cross Chevrolet Corvette", 34780},
        {"TRAFAMB", "Traffic car: Ambulance", 35100},
        {"TRAFDMPTR", "Traffic car: Dump Truck", 35420},
        {"TRAF4DSEDA", "Traffic car: Sedan a", 35788},
};

CarEntry MakeCarEntry(const char* identifier, const char* displayName, std::int32_t recordOffset)
{
    // Zeroing supplies the final NUL: strncpy writes none when the text fills its whole count, and
    // byte 63 of each array is never written afterwards.
    CarEntry entry = {};
    // At most 63 bytes are kept. A longer identifier would be cut here and then no longer equal
    // its full name in FindCarEntry, so new rows must stay within that length.
    std::strncpy(entry.identifier, identifier, sizeof entry.identifier - 1);
    std::strncpy(entry.displayName, displayName, sizeof entry.displayName - 1);
    entry.recordOffset = recordOffset;
    return entry;
}

// Appends without clearing, so a second run would double the rows; the built flag in
// CarCatalogueRows prevents that.
void BuildCarCatalogue()
{
    for (const CarRow& row : kCarTable)
        carCatalogue.rows.push_back(
                MakeCarEntry(row.identifier, row.displayName, row.recordOffset));
}

// The first row whose identifier has exactly the bytes of `identifier`.
const CarEntry* FindCarEntry(const std::string& identifier)
{
    // The comparison is case-sensitive and covers the whole length: "CAMARO" passes over the
    // earlier row "CAMARON", and "camaro" finds nothing. The pointer returned leads into the
    // shared vector, which stays put because rows are added only during the build.
    for (const CarEntry& entry : CarCatalogueRows())
        if (identifier == entry.identifier)
            return &entry;
    // Both callers test for null and put their own substitute in its place.
    return nullptr;
}

} // namespace

// The table is built on the first question of any kind.
const std::vector<CarEntry>& CarCatalogueRows()
{
    // BuildCarCatalogue must read kCarTable directly. If it looked a car up while the flag is
    // still false, the call would come back here and start another build.
    if (!carCatalogue.built) {
        BuildCarCatalogue();
        carCatalogue.built = true;
    }
    return carCatalogue.rows;
}

std::int32_t FindCarOffset(std::string identifier)
{
    const CarEntry* entry = FindCarEntry(identifier);
    // The table's offsets are all positive, so -1 cannot be mistaken for one. "SUPRA" gives 11516.
    return entry ? entry->recordOffset : -1;
}

std::string GetCarDisplayName(std::string identifier)
{
    const CarEntry* entry = FindCarEntry(identifier);
    // The caller gets its own copy, still in code page 1252, so the accented letter is one byte
    // and needs converting before use as UTF-8.
    return entry ? std::string(entry->displayName) : std::string("Unknown");
}
