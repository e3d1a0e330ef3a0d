// Little-endian field reads and writes.
#include "base/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vexo {
namespace {

// Checks the little-endian readers and writers against byte sequences spelled out by hand: at
// compile time for the two-byte read, then at run time for fields of 1, 2, 4 and 8 bytes and for
// the 16- and 32-bit forms. The span forms take the offset as an argument, while with the pointer
// forms the caller adds it.
static_assert(readLe16(std::array<uint8_t, 2>{0x34, 0x12}.data()) == 0x1234);

TEST(ByteOrder, SizedFieldsRoundTripLowByteFirst) {
    struct Case {
        int size;
        uint64_t value;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {1, 0xAB, {0xAB}},
        {2, 0xBEEF, {0xEF, 0xBE}},
        {4, 0x80000001, {0x01, 0x00, 0x00, 0x80}},
        {8, 0x0123456789ABCDEF, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<uint8_t> out(c.bytes.size() + 1, 0x5A);  // the byte after the field stays
        writeLe(out.data(), c.value, c.size);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end() - 1), c.bytes);
        EXPECT_EQ(out.back(), 0x5A);
        EXPECT_EQ(readLe(c.bytes.data(), c.size), c.value);
    }
}

TEST(ByteOrder, WordFormsAgreeOnPointersAndSpans) {
    // Byte 0 stays free, the word takes bytes 1-2 and the long bytes 3-6, so both fields start at
    // odd offsets.
    std::array<uint8_t, 7> bytes{};
    writeLe16(std::span<uint8_t>(bytes), 1, 0xA1B2);
    writeLe32(bytes.data() + 3, 0xC3D4E5F6);
    EXPECT_EQ(bytes, (std::array<uint8_t, 7>{0x00, 0xB2, 0xA1, 0xF6, 0xE5, 0xD4, 0xC3}));
    EXPECT_EQ(readLe16(bytes, 1), 0xA1B2);
    EXPECT_EQ(readLe16(bytes.data() + 1), 0xA1B2);
    EXPECT_EQ(readLe32(bytes, 3), 0xC3D4E5F6u);
    EXPECT_EQ(readLe32(bytes.data() + 3), 0xC3D4E5F6u);
    // These writes cover bytes 0-3 and 5-6. Byte 4 keeps 0xE5 from the earlier long, which shows
    // that neither write goes past its width.
    writeLe32(std::span<uint8_t>(bytes), 0, 0x01020304);
    writeLe16(bytes.data() + 5, 0x0506);
    EXPECT_EQ(bytes, (std::array<uint8_t, 7>{0x04, 0x03, 0x02, 0x01, 0xE5, 0x06, 0x05}));
}

}  // namespace
}  // namespace vexo
