// drovan-pack RECORD OUTPUT.drovan: packs a car's 84-byte configuration record into the
// configuration file that a mod package carries.
#include "config/car_config_record.h"
#include "tools/drovan_writer.h"

#include <fstream>
#include <iostream>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: drovan-pack RECORD_84_BYTES OUTPUT.drovan\n";
        return 2;
    }
    std::ifstream input(argv[1], std::ios::binary);
    if (!input) {
        std::cerr << "drovan-pack: cannot open " << argv[1] << "\n";
        return 1;
    }
    // The spare byte exposes a file that is too long: 85 bytes fill the buffer and the count
    // differs from 84. A correct file ends the read early and sets the fail state, so the count is
    // tested instead of the stream.
    char record[kCarConfigRecordSize + 1];
    input.read(record, sizeof record);
    if (input.gcount() != std::streamsize(kCarConfigRecordSize)) {
        std::cerr << "drovan-pack: " << argv[1] << " is not a record of exactly "
                  << kCarConfigRecordSize << " bytes\n";
        return 1;
    }

    const std::vector<std::uint8_t> file =
        MakeDrovanFile(std::vector<std::uint8_t>(record, record + kCarConfigRecordSize));
    // Opened only once the record is accepted, so a refused input leaves an existing output as it
    // was.
    std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
    output.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // Closing flushes the buffer, so the test below also catches late write errors, besides a
    // failed open.
    output.close();
    if (!output) {
        std::cerr << "drovan-pack: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
