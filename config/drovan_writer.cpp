/*
 * Compresses data into a JDLZ stream and wraps it as a configuration file that ExpandConfigPayload
 * can reverse. CompressJdlz moves forward greedily: it takes the longest match FindMatch offers,
 * or else a literal, then records the positions it passed for later searches. The JdlzWriter
 * carries the output and its flag bytes from token to token.
 */
#include "config/drovan_writer.h"

#include "config/config_payload.h"
#include "config/jdlz.h"
#include "config/payload_shift.h"

#include <algorithm>
#include <cstddef>

namespace {

// Gives 4096 slots. Positions that collide only cost compression, since MatchLength compares the
// real bytes.
constexpr unsigned kHashBits = 12;

struct Match {
    std::size_t length;
    std::size_t distance;
};

// The stream being written, and where the flag bytes of the tokens to come lie in it.
struct JdlzWriter {
    std::vector<std::uint8_t> bytes;
    // Kept as indexes, not pointers, because bytes may reallocate as it grows.
    std::size_t flags1At;
    std::size_t flags2At;
    unsigned flags1Used;
    unsigned flags2Used;
};

// Needs distance <= at. The source may run into the bytes being matched: in "aaaa", position 1 at
// distance 1 matches 3 bytes.
std::size_t MatchLength(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t distance,
                        std::size_t limit)
{
    const std::size_t end = std::min(data.size(), at + limit);
    std::size_t n = at;
    while (n < end && data[n] == data[n - distance]) {
        ++n;
    }
    return n - at;
}

std::size_t HashAt(const std::vector<std::uint8_t>& data, std::size_t at)
{
    // Reads three bytes, so callers first check that kJdlzMinMatch bytes remain.
    const std::uint32_t key = std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 |
                              std::uint32_t(data[at + 2]) << 16;
    return (key * 2654435761u) >> (32 - kHashBits);
}

// lastSeen holds, per hash of three bytes, the last position where they began, plus one.
void RememberPosition(const std::vector<std::uint8_t>& data, std::size_t at,
                      std::vector<std::size_t>& lastSeen)
{
    if (at + kJdlzMinMatch <= data.size()) {
        lastSeen[HashAt(data, at)] = at + 1;
    }
}

Match FindMatch(const std::vector<std::uint8_t>& data, std::size_t at,
                const std::vector<std::size_t>& lastSeen)
{
    Match best{0, 0};
    // Capping at `at` keeps the source inside the data; at position 0 the loop does not run.
    const std::size_t nearest = std::min<std::size_t>(kJdlzNearMaxDistance, at);
    for (std::size_t distance = 1; distance <= nearest; ++distance) {
        const std::size_t length = MatchLength(data, at, distance, kJdlzNearMaxLength);
        // Strictly longer, so the nearest of equal matches wins.
        if (length > best.length) {
            best = {length, distance};
        }
    }
    if (best.length < kJdlzFarMaxLength && at + kJdlzMinMatch <= data.size()) {
        const std::size_t seen = lastSeen[HashAt(data, at)];
        // Undoes the plus one: at 40 with seen 11, the earlier position is 10 and the distance 30.
        // A seen of 0 means an empty slot and is rejected below.
        const std::size_t distance = at + 1 - seen;
        if (seen != 0 && distance >= kJdlzFarMinDistance && distance <= kJdlzFarMaxDistance) {
            const std::size_t length = MatchLength(data, at, distance, kJdlzFarMaxLength);
            if (length > best.length) {
                best = {length, distance};
            }
        }
    }
    return best;
}

// The decoder wants a new flag byte right after the token that used the last bit of the
// previous one, a flags1 byte before a flags2 byte; so a byte is reserved there.
void EndToken(JdlzWriter& writer)
{
    if (++writer.flags1Used == 8) {
        writer.flags1At = writer.bytes.size();
        writer.bytes.push_back(0);
        writer.flags1Used = 0;
    }
    // Only matches use flags2 bits, so the two flag bytes run out at different times.
    if (writer.flags2Used == 8) {
        writer.flags2At = writer.bytes.size();
        writer.bytes.push_back(0);
        writer.flags2Used = 0;
    }
}

void WriteLiteral(JdlzWriter& writer, std::uint8_t literal)
{
    // The token's flags1 bit stays 0, as reserved, which marks a literal.
    writer.bytes.push_back(literal);
    EndToken(writer);
}

void WriteMatch(JdlzWriter& writer, Match match)
{
    // Bits fill from the lowest: the third token under a flag byte sets 1 << 2, or 4.
    writer.bytes[writer.flags1At] |= static_cast<std::uint8_t>(1u << writer.flags1Used);
    if (match.distance <= kJdlzNearMaxDistance) {
        writer.bytes[writer.flags2At] |= static_cast<std::uint8_t>(1u << writer.flags2Used);
        const std::size_t count = match.length - kJdlzMinMatch;
        // A count of 300 splits into 1, stored above the distance bits, and 44 in the next byte.
        writer.bytes.push_back(static_cast<std::uint8_t>((count >> 8) << kJdlzNearDistanceBits |
                                                         (match.distance - 1)));
        writer.bytes.push_back(static_cast<std::uint8_t>(count & 0xFF));
    } else {
        const std::size_t distance = match.distance - kJdlzFarMinDistance;
        writer.bytes.push_back(static_cast<std::uint8_t>((distance >> 8) << kJdlzFarLengthBits |
                                                         (match.length - kJdlzMinMatch)));
        writer.bytes.push_back(static_cast<std::uint8_t>(distance & 0xFF));
    }
    ++writer.flags2Used;
    EndToken(writer);
}

} // namespace

std::vector<std::uint8_t> CompressJdlz(const std::vector<std::uint8_t>& data)
{
    // Room for the header and the first two flag bytes must exist before any token is written.
    JdlzWriter writer{std::vector<std::uint8_t>(kJdlzTokensAt, 0), kJdlzHeaderSize,
                      kJdlzHeaderSize + 1, 0, 0};
    std::vector<std::size_t> lastSeen(std::size_t(1) << kHashBits, 0);
    std::size_t at = 0;
    while (at < data.size()) {
        const Match match = FindMatch(data, at, lastSeen);
        std::size_t end = at + 1;
        // Anything shorter goes out as a literal; subtracting kJdlzMinMatch from it would wrap.
        if (match.length >= kJdlzMinMatch) {
            WriteMatch(writer, match);
            end = at + match.length;
        } else {
            WriteLiteral(writer, data[at]);
        }
        // Positions inside a match are recorded too, and only after the search, so none can find
        // itself.
        for (; at < end; ++at) {
            RememberPosition(data, at, lastSeen);
        }
    }
    // Written last, when the stream's full size is known.
    WriteJdlzHeader(writer.bytes.data(), static_cast<std::uint32_t>(data.size()),
                    static_cast<std::uint32_t>(writer.bytes.size()));
    return writer.bytes;
}

std::vector<std::uint8_t> MakeDrovanFile(const std::vector<std::uint8_t>& data)
{
    const std::vector<std::uint8_t> stream = CompressJdlz(data);
    std::vector<std::uint8_t> file(kConfigHeaderSize, 0);
    std::copy(kConfigMagic, kConfigMagic + 4, file.begin());
    file[4] = static_cast<std::uint8_t>(kConfigVersion);
    // The JDLZ header is left out, and with it the data's length. The reader assumes
    // kCarConfigRecordSize, so `data` should be one whole record.
    for (std::size_t i = kJdlzHeaderSize; i < stream.size(); ++i) {
        file.push_back(static_cast<std::uint8_t>(stream[i] - payloadShift));
    }
    return file;
}
