// The snapshot visitor: one routine that saves and loads the same fields.
#include "base/snapshot_visitor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vexo {
namespace {

// A record with one field of each kind the visitor knows, and the routine
// that visits it for both directions.
struct VisitedRecord {
    uint8_t byte = 0;
    // Atomic fields go through the same visitor calls as plain ones.
    std::atomic<uint16_t> word{0};
    int32_t signedWord = 0;
    uint64_t wide = 0;
    int64_t signedWide = 0;
    uint8_t raw[3] = {};
    uint32_t hostValue = 0;  // written, never read back
    // Holds five characters and the terminator, which loading puts in the last byte whatever the
    // image has there.
    char name[6] = {};
};

// The order and width of these calls are the stored layout, and the visitor's direction decides
// whether a call writes or reads. A field moved or resized here changes saving and loading
// together, but images stored earlier no longer fit.
void visitRecord(SnapshotVisitor& v, VisitedRecord& r) {
    v.u8(r.byte);
    v.u16(r.word);
    v.i32(r.signedWord);
    v.skip(2);
    // The position is 9 at this point, so moving to 10 leaves one gap byte. The place counts from
    // the start of the image and may only lie ahead.
    v.at(10).u64(r.wide);
    v.i64(r.signedWide);
    v.bytes(r.raw, sizeof r.raw);
    v.writeOnlyU32(r.hostValue);
    v.text(r.name, sizeof r.name);
}

// The fields up to the skip take 1 + 2 + 4 + 2 = 9 bytes, the gap makes 10, and 8 + 8 + 3 + 4 + 6
// more make 39.
constexpr std::size_t visitedRecordSize = 39;

TEST(SnapshotVisitor, SavesFieldsLittleEndianWithGapsAsZero) {
    VisitedRecord r;
    r.byte = 0xA5;
    r.word = 0x1234;
    r.signedWord = -2;
    r.wide = 0x0102030405060708;
    r.signedWide = -0x100;
    r.raw[0] = 1, r.raw[1] = 2, r.raw[2] = 3;
    r.hostValue = 0xDEADBEEF;
    std::memcpy(r.name, "ab\0xyz", 6);  // bytes after the text are stored as they are, the last one as 0
    // Filled with 0x77 so that the zeros expected in the skipped bytes must have been written by
    // the visitor.
    std::vector<uint8_t> image(visitedRecordSize, 0x77);
    SnapshotVisitor v = SnapshotVisitor::saving(image);
    visitRecord(v, r);
    EXPECT_TRUE(v.ok());
    EXPECT_EQ(v.position(), visitedRecordSize);
    const std::vector<uint8_t> expected = {
        0xA5,                                            // u8
        0x34, 0x12,                                      // u16
        0xFE, 0xFF, 0xFF, 0xFF,                          // i32 -2
        0x00, 0x00,                                      // skip(2)
        0x00,                                            // the gap before at(10)
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // u64
        0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // i64 -256
        0x01, 0x02, 0x03,                                // bytes
        0xEF, 0xBE, 0xAD, 0xDE,                          // written only
        'a',  'b',  0x00, 'x',  'y',  0x00,              // text
    };
    EXPECT_EQ(image, expected);
}

TEST(SnapshotVisitor, LoadsTheSameFieldsAndLeavesWriteOnlyOnesAlone) {
    // The three 0x99 bytes lie in the skipped places 7 to 9 and must not reach any field. Bytes 3
    // to 6 make 0x80000000, the lowest 32-bit signed value.
    const std::vector<uint8_t> image = {
        0x5A, 0xCD, 0xAB, 0x00, 0x00, 0x00, 0x80, 0x99, 0x99, 0x99, 0xEF, 0xCD, 0xAB,
        0x89, 0x67, 0x45, 0x23, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0x09, 0x08, 0x07, 0x11, 0x22, 0x33, 0x44, 'x',  'y',  'z',  'w',  'v',  'u',
    };
    ASSERT_EQ(image.size(), visitedRecordSize);
    VisitedRecord r;
    // The image holds other bytes at this field's place, so a 42 afterwards proves that they were
    // passed over and not stored.
    r.hostValue = 42;
    SnapshotVisitor v = SnapshotVisitor::loading(image);
    ASSERT_TRUE(v.isLoading());
    visitRecord(v, r);
    EXPECT_TRUE(v.ok());
    EXPECT_EQ(r.byte, 0x5A);
    EXPECT_EQ(r.word.load(), 0xABCD);
    EXPECT_EQ(r.signedWord, INT32_MIN);
    EXPECT_EQ(r.wide, 0x0123456789ABCDEFu);
    EXPECT_EQ(r.signedWide, -1);
    EXPECT_EQ((std::array<uint8_t, 3>{r.raw[0], r.raw[1], r.raw[2]}), (std::array<uint8_t, 3>{9, 8, 7}));
    EXPECT_EQ(r.hostValue, 42u);
    EXPECT_STREQ(r.name, "xyzwv");  // at most five characters, then the terminator
}

TEST(SnapshotVisitor, ShortSpansAndBackwardPlacesStopTheVisit) {
    struct Case {
        const char* what;
        std::size_t size;
        bool saving;
    };
    // One byte less than needed affects only the last field: the text starts at 33 and needs 6
    // bytes, but only 5 are left.
    const Case cases[] = {
        {"saving into a short image", visitedRecordSize - 1, true},
        {"loading from a short image", visitedRecordSize - 1, false},
        {"empty image", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image(c.size, 0x33);
        VisitedRecord r;
        std::memcpy(r.name, "keep", 5);
        SnapshotVisitor v = c.saving ? SnapshotVisitor::saving(image) : SnapshotVisitor::loading(image);
        visitRecord(v, r);
        EXPECT_FALSE(v.ok());
        EXPECT_EQ(image.size(), c.size);
        if (!c.saving) {
            EXPECT_STREQ(r.name, "keep") << "the text past the end is not read";
        }
        // The last byte, at 37, lies inside the text's place, so its old value shows that the
        // field is refused whole, not cut to fit. An empty vector has no last byte to look at.
        if (c.saving && c.size > 0) {
            EXPECT_EQ(image.back(), 0x33) << "the text past the end is not written";
        }
    }

    std::array<uint8_t, 8> image{};
    SnapshotVisitor v = SnapshotVisitor::saving(image);
    uint32_t word = 0x01020304;
    v.u32(word);
    // The word moved the position to 4, so 2 lies behind it and the visit fails.
    v.at(2);
    EXPECT_FALSE(v.ok());
    // Place 4 would be valid and the word would fit into the 8 bytes. The position stays at 4
    // instead of reaching 8 because the failure is permanent.
    v.at(4).u32(word);
    EXPECT_EQ(v.position(), 4u) << "nothing is visited once the visit has failed";
}

}  // namespace
}  // namespace vexo
