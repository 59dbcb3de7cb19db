/*
 * Supplies a table of settings files, each with one key to look up and the value expected for it,
 * for checking a profile reader against the behaviour of Windows. ProfileCases() builds the table
 * anew at each call from literal bytes, with Repeated() for the long values and Utf16() for the
 * files in that encoding. Expected values are bytes of code page 1252, whatever encoding the file
 * itself has.
 */
#pragma once

#include <string>
#include <vector>

// Settings files that Windows' profile reader reads in ways easy to get wrong, with the value
// that GetPrivateProfileStringA gives for a key of section "info" with a buffer of 256.
struct ProfileCase {
    const char* what;
    // The raw bytes of the file. They can hold NULs, as the UTF-16 files do, so code that writes
    // them out must go by size() and not stop at the first zero.
    std::string text;
    const char* key;
    // What a lookup gives when it finds no value. A case whose expected value equals this one
    // tests that the key is not found; an expected empty string with the default "settings" tests
    // that an empty value is not taken for a missing one.
    const char* defaultValue;
    std::string value;
};

inline std::string Repeated(char c, std::size_t count) { return std::string(count, c); }

// The text (code page 1252) as a UTF-16 file with its byte order mark; a byte 0x01 stands for
// the character `other`. Only what the cases use: ASCII, é and €.
inline std::string Utf16(const std::string& text, bool bigEndian, unsigned other = 0)
{
    std::string file = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) {
        // Goes through unsigned char because char can be signed: the byte 0xE9 would otherwise
        // become 0xFFFFFFE9 instead of 0xE9.
        const unsigned code = static_cast<unsigned char>(c);
        // Code page 1252 and Unicode agree on ASCII and on é (0xE9), but € is 0x80 in the one and
        // 0x20AC in the other. `other` must fit into 16 bits, as each character becomes a single
        // unit.
        const unsigned unit = code == 0x80 ? 0x20AC : code == 0x01 ? other : code;
        // For €, high is 0x20 and low is 0xAC, so a little-endian file gets AC 20 and a big-endian
        // one 20 AC.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // Appended as a string of two characters, which keeps the zero byte that each ASCII letter
        // has.
        file += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return file;
}

// The text with a NUL needs the suffix s: without it the string would end at the NUL and the case
// would test nothing. In new cases, note that a hex escape takes in all hex digits that follow it,
// so a letter from a to f after one needs a split literal.
inline std::vector<ProfileCase> ProfileCases()
{
    using namespace std::string_literals;
    // A buffer of 256 holds 255 characters and the closing NUL. The quoted cases at this limit
    // differ: 254 characters come back whole; of 255 only 254 do, as one more is dropped although
    // the closing quote no longer fits; of 256 the first 255 come back.
    const std::string x255 = Repeated('x', 255);
    // One case a line or two, as laid out by hand.
    // clang-format off
    return {
        {"a plain value", "[info]\r\ncar_folder=MURCIELAGO\r\n", "car_folder", "ERROR", "MURCIELAGO"},
        {"an inline comment stays in the value", "[info]\r\ncar_folder=MURCIELAGO ; the car\r\n",
         "car_folder", "ERROR", "MURCIELAGO ; the car"},
        {"blanks around key and value", "[info]\r\n   car_folder   =   MURCIELAGO   \r\n",
         "car_folder", "ERROR", "MURCIELAGO"},
        {"tabs, VT, FF and ^Z are blanks", "[info]\r\n\tcar_folder\v=\f MURCIELAGO\t\x1A\r\n",
         "car_folder", "ERROR", "MURCIELAGO"},
        {"a no-break space is no blank", "[info]\r\ncar_folder=\xA0X\xA0\r\n", "car_folder", "ERROR",
         "\xA0X\xA0"},
        {"section and key in another case", "[INFO]\r\nCar_Folder=X\r\n", "car_folder", "ERROR", "X"},
        {"blanks inside the brackets", "[ info ]\r\ncar_folder=X\r\n", "car_folder", "ERROR", "X"},
        {"text after the section's bracket", "[info] ; the mod\r\ncar_folder=X\r\n", "car_folder",
         "ERROR", "X"},
        {"the last bracket closes the name", "[info]]\r\ncar_folder=X\r\n", "car_folder", "ERROR",
         "ERROR"},
        {"a bracket in a comment after the name", "[info] ; see [notes]\r\ncar_folder=X\r\n",
         "car_folder", "ERROR", "ERROR"},
        {"a section without its bracket", "[info\r\ncar_folder=X\r\n", "car_folder", "ERROR", "ERROR"},
        {"another section", "[other]\r\ncar_folder=X\r\n", "car_folder", "ERROR", "ERROR"},
        {"a key before any section", "car_folder=X\r\n[info]\r\n", "car_folder", "ERROR", "ERROR"},
        {"a key after the section has ended", "[info]\r\n[other]\r\ncar_folder=X\r\n", "car_folder",
         "ERROR", "ERROR"},
        {"only the first section of the name is read",
         "[info]\r\nauthor=Jo\r\n[other]\r\n[info]\r\ncar_folder=X\r\n", "car_folder", "ERROR",
         "ERROR"},
        {"double quotes", "[info]\r\ncar_folder=\"MURCIELAGO\"\r\n", "car_folder", "ERROR", "MURCIELAGO"},
        {"single quotes", "[info]\r\ncar_folder='MURCIELAGO'\r\n", "car_folder", "ERROR", "MURCIELAGO"},
        {"blanks inside quotes stay", "[info]\r\nauthor=\" Jo \"\r\n", "author", "ERROR", " Jo "},
        {"quotes that do not match", "[info]\r\ncar_folder=\"MURCIELAGO'\r\n", "car_folder", "ERROR",
         "\"MURCIELAGO'"},
        {"an opening quote alone", "[info]\r\ncar_folder=\"MURCIELAGO\r\n", "car_folder", "ERROR",
         "\"MURCIELAGO"},
        {"quotes inside the value", "[info]\r\nauthor=Jo \"the\" Demo\r\n", "author", "ERROR",
         "Jo \"the\" Demo"},
        {"one pair of two", "[info]\r\nauthor=\"\"Jo\"\"\r\n", "author", "ERROR", "\"Jo\""},
        {"empty quotes", "[info]\r\nsettings=\"\"\r\n", "settings", "settings", ""},
        {"a lone quote", "[info]\r\nauthor=\"\r\n", "author", "ERROR", "\""},
        {"the first line of a key wins", "[info]\r\ncar_folder=A\r\ncar_folder=B\r\n", "car_folder",
         "ERROR", "A"},
        {"a first line without = gives the default", "[info]\r\ncar_folder\r\ncar_folder=B\r\n",
         "car_folder", "ERROR", "ERROR"},
        {"an empty value", "[info]\r\nsettings=\r\n", "settings", "settings", ""},
        {"a missing key", "[info]\r\nauthor=Jo\r\n", "settings", "settings", "settings"},
        {"a comment line", "[info]\r\n;car_folder=X\r\n", "car_folder", "ERROR", "ERROR"},
        {"a comment line, then the key", "[info]\r\n; car_folder=X\r\ncar_folder=Y\r\n", "car_folder",
         "ERROR", "Y"},
        {"a second = belongs to the value", "[info]\r\ncar_folder==X\r\n", "car_folder", "ERROR", "=X"},
        {"a blank inside the key", "[info]\r\ncar folder=X\r\n", "car_folder", "ERROR", "ERROR"},
        {"LF line ends", "[info]\ncar_folder=X\nauthor=Jo\n", "author", "ERROR", "Jo"},
        {"CR line ends", "[info]\rcar_folder=X\rauthor=Jo\r", "author", "ERROR", "Jo"},
        {"blank lines and no final line end", "\r\n\r\n  \r\n[info]\r\n\r\nauthor=Jo", "author",
         "ERROR", "Jo"},
        {"a UTF-8 byte order mark", "\xEF\xBB\xBF[info]\r\ncar_folder=X\r\n", "car_folder", "ERROR",
         "X"},
        {"a code page 1252 letter", "[info]\r\nauthor=Jos\xE9\r\n", "author", "ERROR", "Jos\xE9"},
        {"UTF-8 with a byte order mark: letters of the code page",
         "\xEF\xBB\xBF[info]\r\nauthor=Jos\xC3\xA9 \xE2\x82\xAC\r\n", "author", "ERROR", "Jos\xE9 \x80"},
        {"UTF-16 with a byte order mark, as Notepad saves \"Unicode\"",
         Utf16("[info]\r\nauthor=Jos\xE9 \x80\r\n", false), "author", "ERROR", "Jos\xE9 \x80"},
        {"UTF-16, big-endian, with a byte order mark",
         Utf16("[info]\r\ncar_folder=MURCIELAGO\r\n", true), "car_folder", "ERROR", "MURCIELAGO"},
        {"UTF-16 with a character that the code page lacks",
         Utf16("[info]\r\nauthor=J\x01\r\n", false, 0x4E2D), "author", "ERROR", "J?"},
        {"a NUL ends the value", "[info]\r\nauthor=Jo\0Demo\r\n"s, "author", "ERROR",
         "Jo"},
        {"255 characters", "[info]\r\nauthor=" + x255 + "\r\n", "author", "ERROR", x255},
        {"300 characters are cut to 255", "[info]\r\nauthor=" + Repeated('x', 300) + "\r\n", "author",
         "ERROR", x255},
        {"254 quoted characters", "[info]\r\nauthor=\"" + Repeated('x', 254) + "\"\r\n", "author",
         "ERROR", Repeated('x', 254)},
        {"255 quoted characters lose one more", "[info]\r\nauthor=\"" + x255 + "\"\r\n", "author",
         "ERROR", Repeated('x', 254)},
        {"256 quoted characters keep the opening quote off", "[info]\r\nauthor=\"" +
         Repeated('x', 256) + "\"\r\n", "author", "ERROR", x255},
    };
    // clang-format on
}
