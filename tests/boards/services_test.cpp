// The host services, called as a board calls them, with boards placed in the
// table directly.
#include <cstring>
#include <functional>

#include "boards/host_services.h"
#include "boards_fixture.h"
#include "machine/machine_context.h"
#include "system/machine_setup.h"

namespace vexo::test {
namespace {

// Calls the host services through their C functions and checks both the value returned and the
// state left in the machine. The fixture first loads a rack without a configuration file, then
// each test puts hand-made records into slots with place() and passes the slot number, which is
// how a service finds its board. One table-driven test covers refusal for absent slots and for
// boards without the needed flag. The tests after it each take one group of services and look at
// results, limits and odd arguments.
constexpr uint32_t allServiceFlags = 0xFFFFFFFFu;

// The port handlers ignore their context argument, so what they return and what they were given
// passes through these file-wide variables. Values survive from one test to the next; a test sets
// or clears what it relies on before the call.
uint8_t portC0Value = 0;
uint8_t lastOutPort = 0, lastOutValue = 0;
uint8_t readsC0(void*, uint8_t) { return portC0Value; }
void recordsOut(void*, uint8_t port, uint8_t value) {
    lastOutPort = port;
    lastOutValue = value;
}
// A device page of the machine, and a board's page handlers (the board interface has no context).
uint8_t machineReadsPage(void*, uint16_t address) { return static_cast<uint8_t>(address >> 8); }
void machineDropsWrite(void*, uint16_t, uint8_t) {}
// Returning the high byte of the address shows which address arrived: a read at 0x5A00 gives 0x5A.
uint8_t readsPage(uint16_t address) { return static_cast<uint8_t>(address >> 8); }
void dropsWrite(uint16_t, uint8_t) {}

class ServicesTest : public BoardsFixture {
protected:
    // Slots keep bare pointers into this array, so a record changed after place() is what the
    // services see next.
    BoardInformation records[boardSlotCount] = {};

    void SetUp() override {
        BoardsFixture::SetUp();
        // Must run before place(): loading makes this rack the one the services reach, and slots
        // have to be filled after it.
        loadBoards(rack());  // no configuration file: sets the file's path, loads nothing
    }

    // Only the section name and flags are filled in; the other fields keep their zeros. The slot
    // is not range-checked and must be below boardSlotCount. The present mark is stored last, once
    // the record and its pointer are in place.
    void place(int slot, uint32_t flags, const char* section = nullptr) {
        BoardInformation& r = records[slot];
        std::snprintf(r.sectionName, sizeof r.sectionName, "%s", section ? section : "Board");
        r.serviceFlags = flags;
        rack().slots[slot].information = &r;
        rack().slots[slot].present.store(1);
    }
};

// One service call reduced to a number, with the value it must give when refused.
struct Refusal {
    const char* service;
    uint32_t flag;  // 0: needs no flag
    // Services whose effect lies in the machine rather than in their result are wrapped so that
    // the effect becomes the number.
    std::function<int64_t(int slot)> call;
    // The value -2 is a marker, not a result: that service answers a refusal with the slot number
    // itself, and the loop puts the slot in its place.
    int64_t refused;
};

// Three rounds over one table: slots that hold no board, a board with no flags, then a board with
// all flags. The last round proves that the refusals were not just calls that never do anything.
TEST_F(ServicesTest, EveryServiceRefusesAbsentSlotsAndMissingFlags) {
    char buffer[VEXOTRUN_PATH_BUFFER_SIZE];
    MemorySegmentInfo entries[16] = {};
    const std::vector<Refusal> cases = {
        {"getCpuMode", 0, [](int s) { return vexotrun_getCpuMode(s); }, 0},
        {"getCpuClock", 0, [](int s) { return vexotrun_getCpuClock(s); }, 0},
        {"getCpuInternalClock", 0, [](int s) { return static_cast<int64_t>(vexotrun_getCpuInternalClock(s)); }, 0},
        {"getCurrentDirectory", 0, [&](int s) { return vexotrun_getCurrentDirectory(s, buffer); }, -2},
        {"getMainMemoryPointer", VEXOTRUN_FLAG_MAIN_MEMORY,
         [](int s) { return static_cast<int64_t>(vexotrun_getMainMemoryPointer(s) != nullptr); }, 0},
        {"getTextVramPointer", VEXOTRUN_FLAG_TEXT_VRAM,
         [](int s) { return static_cast<int64_t>(vexotrun_getTextVramPointer(s) != nullptr); }, 0},
        {"sendKeyMessage", VEXOTRUN_FLAG_KEY_MESSAGE,
         [this](int s) { return vexotrun_sendKeyMessage(s, 0x41, 0) + (keyRow(m, 4) != 0xFF ? 100 : 0); }, 0},
        {"signalInterrupt", VEXOTRUN_FLAG_INTERRUPT,
         [this](int s) {
             // Acceptance is read from the request bit, so the loops clear pendingRequests before
             // each call; a bit left by an earlier call would look like a success.
             vexotrun_signalInterrupt(s, 0xCF);
             return static_cast<int64_t>(m.cpu.pendingRequests.load() & requestInterruptBit);
         },
         0},
        {"inputPort", VEXOTRUN_FLAG_PORT_ACCESS,
         [](int s) { return static_cast<int64_t>(vexotrun_inputPort(s, 0x77)); }, 0},
        {"outputPort", VEXOTRUN_FLAG_PORT_ACCESS,
         [](int s) {
             // Cleared first, so that 0x5A can only come from this call and not from an earlier
             // accepted write.
             lastOutValue = 0;
             vexotrun_outputPort(s, 0xC0, 0x5A);
             return static_cast<int64_t>(lastOutValue);
         },
         0},
        {"setViewChange", VEXOTRUN_FLAG_VIEW_CHANGE,
         [this](int s) {
             // With all three cleared, a sum other than zero means at least one was raised;
             // ViewChangeAsksForAFullRedraw checks them one by one.
             m.repaintRequest.store(0);
             m.refreshRequest.store(0);
             m.textDirty.store(0);
             vexotrun_setViewChange(s);
             return static_cast<int64_t>(m.repaintRequest.load() + m.refreshRequest.load() + m.textDirty.load());
         },
         0},
        {"readProfileDword", 0, [](int s) { return static_cast<int64_t>(vexotrun_readProfileDword(s, "Number")); }, 0},
        {"readProgileString", 0,
         [&](int s) { return static_cast<int64_t>(vexotrun_readProgileString(s, "Text", buffer, sizeof buffer)); }, 0},
        {"writeProfileDword", 0, [](int s) { return static_cast<int64_t>(vexotrun_writeProfileDword(s, "N", 1)); }, 0},
        {"writeProgileString", 0, [](int s) { return static_cast<int64_t>(vexotrun_writeProgileString(s, "T", "x")); },
         0},
        {"getMemorySegmentInfo", VEXOTRUN_FLAG_MEMORY_SEGMENT,
         [&](int s) { return static_cast<int64_t>(vexotrun_getMemorySegmentInfo(s, entries)); }, 0},
        {"setMemorySegmentInfo", VEXOTRUN_FLAG_MEMORY_SEGMENT,
         [&](int s) { return static_cast<int64_t>(vexotrun_setMemorySegmentInfo(s, entries)); }, 0},
        {"ext_Sound_Create", VEXOTRUN_FLAG_SOUND,
         [this](int s) {
             // The service returns 0 on success too, so the recorded channel 3 is what tells the
             // two apart. The range test keeps -1, 16 and 99 from indexing outside the slot table.
             return vexotrun_ext_Sound_Create(s, 3) + (s >= 0 && s < 16 ? rack().slots[s].soundChannel.load() : 0);
         },
         0},
    };
    // The section matches the default name given by place(), so an accepted read finds 5 or "abc"
    // and cannot be confused with the refused 0.
    writeConfig("[Board]\r\nNumber=5\r\nText=abc\r\n");
    setPortHandlers(m.cpu, 0x77, readsC0, nullptr);
    // Any value but 0 would do, since 0 is what a refused read gives.
    portC0Value = 0x33;
    setPortHandlers(m.cpu, 0xC0, nullptr, recordsOut);

    // Slot 2 holds a board without any flag; slot 4 one with all of them.
    place(2, 0);
    place(4, allServiceFlags);
    for (const Refusal& c : cases) {
        // One slot below the range, one inside it but empty, the first past the end, and one far
        // beyond.
        for (int slot : {-1, 3, 16, 99}) {
            // The sendKeyMessage case adds 100 when key row 4 is not at rest, so no key may be
            // left down from an earlier case.
            resetKeyboard(m);
            m.cpu.pendingRequests.store(0);
            const int64_t refused = c.refused == -2 ? slot : c.refused;
            EXPECT_EQ(c.call(slot), refused) << c.service << " slot " << slot;
        }
        if (c.flag != 0) {
            resetKeyboard(m);
            m.cpu.pendingRequests.store(0);
            // The marker -2 needs no translation here: its only entry has flag 0 and does not
            // reach this branch.
            EXPECT_EQ(c.call(2), c.refused) << c.service << " without its flag";
        }
    }
    // The configuration file is untouched by refused writes.
    EXPECT_EQ(readConfig(), "[Board]\r\nNumber=5\r\nText=abc\r\n");

    // The same calls act for the board holding every flag.
    resetKeyboard(m);
    for (const Refusal& c : cases) {
        // Comparing getCurrentDirectory with the marker -2 would pass whatever it returned. Both
        // services have their accepted results checked in tests of their own, getCpuMode with a
        // mode of 1.
        if (std::strcmp(c.service, "getCpuMode") == 0 || std::strcmp(c.service, "getCurrentDirectory") == 0) continue;
        if (std::strcmp(c.service, "setMemorySegmentInfo") == 0) continue;  // an all-zero list changes nothing
        // A count of 0 would equal the refused value, so the clock is given something to report.
        if (std::strcmp(c.service, "getCpuInternalClock") == 0) m.cpu.totalTStates.store(1);
        resetKeyboard(m);
        m.cpu.pendingRequests.store(0);
        EXPECT_NE(c.call(4), c.refused) << c.service << " with its flag";
    }
}

TEST_F(ServicesTest, MachineStateGetters) {
    // A board without flags is enough for the mode and clock getters, which ask only that the slot
    // be occupied.
    place(0, 0);
    place(1, VEXOTRUN_FLAG_MAIN_MEMORY | VEXOTRUN_FLAG_TEXT_VRAM);
    m.machineMode.store(1);
    m.cpuClockKhz.store(12000);
    // The value needs 41 bits; a result cut to 32 would come back as 0x456789AB.
    m.cpu.totalTStates.store(0x123456789ABull);

    EXPECT_EQ(vexotrun_getCpuMode(0), 1);
    EXPECT_EQ(vexotrun_getCpuClock(0), 12000);
    EXPECT_EQ(vexotrun_getCpuInternalClock(0), 0x123456789ABull);
    // Present but without flag bit 1 or 2.
    EXPECT_EQ(vexotrun_getMainMemoryPointer(0), nullptr);
    EXPECT_EQ(vexotrun_getTextVramPointer(0), nullptr);
    EXPECT_EQ(vexotrun_getMainMemoryPointer(1), m.mainRam);
    EXPECT_EQ(vexotrun_getTextVramPointer(1), m.textVram);
}

// The board interface carries no machine: it serves the rack loaded last,
// and a machine that goes away takes its boards' route with it.
TEST_F(ServicesTest, ServicesReachTheMachineLoadedLastAndNoneOnceItIsGone) {
    place(0, 0);
    m.cpuClockKhz.store(4000);
    auto other = makeMachine(boardHost, 8000);
    other->cpuClockKhz.store(8000);
    other->boards->slots[0].information = &records[0];
    other->boards->slots[0].present.store(1);
    // Building a second machine and filling its rack does not move the services over; loading its
    // rack does.
    EXPECT_EQ(vexotrun_getCpuClock(0), 4000);

    loadBoards(*other->boards);  // no configuration file: its rack serves, with the slot placed again
    other->boards->slots[0].information = &records[0];
    other->boards->slots[0].present.store(1);
    EXPECT_EQ(vexotrun_getCpuClock(0), 8000);

    other.reset();
    // The first machine still has a board in slot 0, so 4000 here would mean that the services had
    // fallen back to it.
    EXPECT_EQ(vexotrun_getCpuClock(0), 0);  // refused, not read from the destroyed machine
}

// Three answers are told apart: 0 for a copied path, -1 for a path that does not fit or a null
// buffer, and the slot number for a refusal.
TEST_F(ServicesTest, CurrentDirectoryFitsOrIsNotCopied) {
    place(5, 0);
    char buffer[VEXOTRUN_PATH_BUFFER_SIZE];
    EXPECT_EQ(vexotrun_getCurrentDirectory(5, buffer), 0);
    EXPECT_EQ(std::string(buffer), boardHost.folder);
    EXPECT_EQ(buffer[std::strlen(buffer) - 1], '/');

    // The slash and 258 letters make 259 characters, which with the terminating zero fill the
    // 260-byte buffer exactly.
    boardHost.folder = "/" + std::string(VEXOTRUN_PATH_BUFFER_SIZE - 2, 'd');  // 259 characters fit
    EXPECT_EQ(vexotrun_getCurrentDirectory(5, buffer), 0);
    EXPECT_EQ(std::strlen(buffer), 259u);

    boardHost.folder += "/";  // 260 do not, with the terminating zero
    EXPECT_EQ(vexotrun_getCurrentDirectory(5, buffer), -1);
    // A path that is too long leaves an empty string, not a shortened path that might name another
    // folder.
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(vexotrun_getCurrentDirectory(5, nullptr), -1);

    std::memcpy(buffer, "keep", 5);
    EXPECT_EQ(vexotrun_getCurrentDirectory(6, buffer), 6);  // refused: the slot number, nothing copied
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(ServicesTest, ViewChangeAsksForAFullRedraw) {
    place(0, VEXOTRUN_FLAG_VIEW_CHANGE);
    m.repaintRequest.store(0);
    m.refreshRequest.store(0);
    m.textDirty.store(0);
    vexotrun_setViewChange(0);
    EXPECT_EQ(m.repaintRequest.load(), 1u);
    EXPECT_EQ(m.refreshRequest.load(), 1u);
    EXPECT_EQ(m.textDirty.load(), 1u);
}

TEST_F(ServicesTest, KeyMessagesPressAndReleaseOnly) {
    place(0, VEXOTRUN_FLAG_KEY_MESSAGE);
    struct Case {
        uint32_t key, upDown;
        // Keys are active low: 0xFD has bit 1 clear, which is the A key held, and 0xFF is the row
        // at rest.
        uint8_t row4;
    };
    // The order matters because key state carries over from one case to the next. The ignored
    // values come after a release, so one wrongly taken as a press would show as 0xFD.
    const Case cases[] = {
        {0x41, 0, 0xFD},                        // A pressed
        {0x41, 1, 0xFF},                        // released
        {0x141, 0x100, 0xFD},                   // only the low 8 bits of both count
        {0x41, 0x101, 0xFF},  {0x41, 2, 0xFF},  // neither press nor release: nothing
        {0x41, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        vexotrun_sendKeyMessage(0, c.key, c.upDown);
        EXPECT_EQ(keyRow(m, 4), c.row4) << std::hex << c.key << " " << c.upDown;
    }
    EXPECT_EQ(vexotrun_sendKeyMessage(0, 0x41, 2), 0);
}

TEST_F(ServicesTest, InterruptCarriesTheLowByteOfTheData) {
    place(0, VEXOTRUN_FLAG_INTERRUPT);
    m.cpu.pendingRequests.store(0);
    // Only 0xCF of 0x1CF is kept as the data byte.
    vexotrun_signalInterrupt(0, 0x1CF);
    EXPECT_NE(m.cpu.pendingRequests.load() & requestInterruptBit, 0u);
    EXPECT_EQ(m.cpu.dataBusByte.load(), 0xCFu);
}

TEST_F(ServicesTest, PortsThroughTheHostUseTheLowByteOfThePort) {
    place(0, VEXOTRUN_FLAG_PORT_ACCESS);
    setPortHandlers(m.cpu, 0xC0, readsC0, recordsOut);
    // Handlers are removed explicitly so that the 0xFF below comes from an empty port. It also
    // differs from the 0 of a refusal.
    setPortHandlers(m.cpu, 0x3F, nullptr, nullptr);
    portC0Value = 0x9E;
    EXPECT_EQ(vexotrun_inputPort(0, 0x1C0), 0x9Eu);
    EXPECT_EQ(vexotrun_inputPort(0, 0x3F), 0xFFu);  // no handler
    // Both arguments are cut to 8 bits: port 0x2C0 becomes 0xC0 and value 0x1A5 becomes 0xA5.
    vexotrun_outputPort(0, 0x2C0, 0x1A5);
    EXPECT_EQ(lastOutPort, 0xC0);
    EXPECT_EQ(lastOutValue, 0xA5);
}

TEST_F(ServicesTest, ProfileValuesLiveInTheBoardsSection) {
    writeConfig("[EXTEND_BOARD]\r\nExtBoard0=x.so\r\n\r\n[Alpha]\r\nNumber=0x20\r\nName=  card one  \r\n");
    place(0, 0, "Alpha");
    // The file has no such section yet; the first write for this slot has to create it.
    place(1, 0, "beta");

    // Key names match regardless of case, and the 0x prefix is understood: 0x20 is 32.
    EXPECT_EQ(vexotrun_readProfileDword(0, "number"), 32u);
    EXPECT_EQ(vexotrun_readProfileDword(0, "Missing"), 0u);
    EXPECT_EQ(vexotrun_readProfileDword(1, "Number"), 0u);  // another section
    EXPECT_EQ(vexotrun_readProfileDword(0, nullptr), 0u);

    char text[8];
    // The spaces around the stored value are dropped, leaving the 8 characters of "card one"; a
    // buffer of 8 has room for 7 of them and the zero.
    EXPECT_EQ(vexotrun_readProgileString(0, "Name", text, sizeof text), 7u);  // cut to size - 1
    EXPECT_STREQ(text, "card on");
    // Filled beforehand, so the empty string below proves that a key not found still writes the
    // buffer.
    std::memcpy(text, "xx", 3);
    EXPECT_EQ(vexotrun_readProgileString(0, "Missing", text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(vexotrun_readProgileString(0, "Name", nullptr, 8), 0u);
    EXPECT_EQ(vexotrun_readProgileString(0, "Name", text, 0), 0u);

    EXPECT_EQ(vexotrun_writeProfileDword(1, "Count", -5), 1);
    // The number is stored as signed text, "-5", and comes back as the same 32 bits read unsigned,
    // 4294967291.
    EXPECT_EQ(vexotrun_readProfileDword(1, "Count"), static_cast<uint32_t>(-5));
    EXPECT_EQ(vexotrun_writeProgileString(0, "Name", "card two"), 1);
    // A line break inside a value would start a new line in the file, so the write is refused and
    // the old value stays.
    EXPECT_EQ(vexotrun_writeProgileString(0, "Bad", "two\r\nlines"), 0);
    EXPECT_EQ(vexotrun_writeProgileString(0, nullptr, "x"), 0);
    EXPECT_EQ(vexotrun_writeProfileDword(0, nullptr, 1), 0);
    // Comparing the whole file shows that the other section is kept, Name is replaced where it
    // stood, and the new section goes to the end.
    EXPECT_EQ(readConfig(),
              "[EXTEND_BOARD]\r\nExtBoard0=x.so\r\n\r\n[Alpha]\r\nNumber=0x20\r\nName=card two\r\n"
              "[beta]\r\nCount=-5\r\n");
    // A null value is a request to delete, unlike a null key, which is refused.
    EXPECT_EQ(vexotrun_writeProgileString(0, "Name", nullptr), 1);  // deletes the key
    EXPECT_EQ(vexotrun_readProgileString(0, "Name", text, sizeof text), 0u);
}

TEST_F(ServicesTest, SectionNamesAreReadNoFurtherThanTheirField) {
    place(0, 0);
    BoardInformation& r = records[0];
    // Done after place(), which always terminates the name. All 48 bytes now count, and a read
    // running on would add text to the section name and fail the exact comparison below.
    std::memset(r.sectionName, 'S', sizeof r.sectionName);  // no terminating zero
    std::snprintf(r.boardName, sizeof r.boardName, "spill");
    EXPECT_EQ(vexotrun_writeProfileDword(0, "Key", 7), 1);
    EXPECT_EQ(readConfig(), "[" + std::string(48, 'S') + "]\r\nKey=7\r\n");
}

TEST_F(ServicesTest, MemorySegmentsReadBackTheTableAndReplacePagesOneToFifteen) {
    place(0, VEXOTRUN_FLAG_MEMORY_SEGMENT);
    // Static because the machine's page table still points here after the test body has returned.
    static uint8_t block[4096];
    setMemoryPage(m.cpu, 9, nullptr, machineReadsPage, machineDropsWrite);

    MemorySegmentInfo table[16];
    ASSERT_EQ(vexotrun_getMemorySegmentInfo(0, table), 1);
    for (uint32_t p = 0; p < 16; ++p) {
        EXPECT_EQ(table[p].pageNumber, p);
        EXPECT_EQ(table[p].memory, m.cpu.pages[p].memory);
        // Handlers are compared only for being set: the board's kind takes no context argument, so
        // the board is given a different function from the one in the machine's table.
        EXPECT_EQ(table[p].readHandler != nullptr, m.cpu.pages[p].readHandler != nullptr);
        EXPECT_EQ(table[p].writeHandler != nullptr, m.cpu.pages[p].writeHandler != nullptr);
    }
    // The board reads the machine's page through what it was given.
    ASSERT_NE(table[9].readHandler, nullptr);
    EXPECT_EQ(table[9].readHandler(0x9A00), 0x9A);

    // The array as it came back starts with page 0: nothing changes.
    table[1].memory = block;
    // A list ends at the first entry whose page number has its low 4 bits zero. Here that is entry
    // 0, so the change to entry 1 is not reached.
    ASSERT_EQ(vexotrun_setMemorySegmentInfo(0, table), 1);
    EXPECT_NE(m.cpu.pages[1].memory, block);

    // Page numbers count by their low 4 bits: 0x15 is page 5 and 0x20 is page 0. The entry for
    // page 6 stands after that end and must be ignored.
    const MemorySegmentInfo list[] = {
        {4, block, nullptr, nullptr},
        {0x15, nullptr, readsPage, dropsWrite},  // page 5
        {0x20, block, nullptr, nullptr},         // page 0: the end
        {6, block, nullptr, nullptr},
    };
    ASSERT_EQ(vexotrun_setMemorySegmentInfo(0, list), 1);
    EXPECT_EQ(m.cpu.pages[4].memory, block);
    EXPECT_NE(m.cpu.pages[5].readHandler, nullptr);
    EXPECT_EQ(readByte(m.cpu, 0x5A00), 0x5A);
    // A handler the board was given goes back in as the machine's own.
    const MemorySegmentInfo back[] = {{9, nullptr, table[9].readHandler, table[9].writeHandler},
                                      {0, nullptr, nullptr, nullptr}};
    ASSERT_EQ(vexotrun_setMemorySegmentInfo(0, back), 1);
    // The function handed to the board is recognised on return and replaced by the handler behind
    // it, so passing a table entry back does not stack one forwarding call on another.
    EXPECT_EQ(m.cpu.pages[9].readHandler, machineReadsPage);
    EXPECT_EQ(m.cpu.pages[9].writeHandler, machineDropsWrite);
    EXPECT_NE(m.cpu.pages[6].memory, block);
    // Address 0x4010 is offset 0x10 in page 4, so the byte must land in the board's own memory.
    writeByte(m.cpu, 0x4010, 0x44);
    EXPECT_EQ(block[0x10], 0x44);
}

TEST_F(ServicesTest, SixteenNonZeroEntriesAreAllTakenAndNoMore) {
    place(0, VEXOTRUN_FLAG_MEMORY_SEGMENT);
    // Exactly 16 entries on the heap: a read past them would be caught by the sanitizers.
    std::vector<MemorySegmentInfo> list(16);
    static uint8_t blocks[16][4096];
    // Pages run from 1 to 15 and then 1 again (i = 15 gives 1 + 0). None is 0, so only the limit
    // of 16 entries can end the list.
    for (uint32_t i = 0; i < 16; ++i) list[i] = {1 + (i % 15), blocks[i], nullptr, nullptr};
    ASSERT_EQ(vexotrun_setMemorySegmentInfo(0, list.data()), 1);
    EXPECT_EQ(m.cpu.pages[1].memory, blocks[15]);  // entry 15 is page 1 again, last wins
    EXPECT_EQ(m.cpu.pages[15].memory, blocks[14]);
    EXPECT_EQ(vexotrun_setMemorySegmentInfo(0, nullptr), 0);
    EXPECT_EQ(vexotrun_getMemorySegmentInfo(0, nullptr), 0);
}

TEST_F(ServicesTest, SoundCreateRecordsTheChannel) {
    place(0, VEXOTRUN_FLAG_SOUND);
    // The result is 0 for an accepted call as well, so the slot's flag and channel are the
    // evidence.
    EXPECT_EQ(vexotrun_ext_Sound_Create(0, 7), 0);
    EXPECT_EQ(rack().slots[0].soundFlag.load(), 1u);
    EXPECT_EQ(rack().slots[0].soundChannel.load(), 7);
}

TEST_F(ServicesTest, PlaceholdersChangeNothingAndReturnZero) {
    // With every flag granted, the zeros below cannot be put down to a refused call.
    place(0, allServiceFlags);
    const int results[] = {
        vexotrun_ext_Sound_Play(0, 1),          vexotrun_ext_Sound_Stop(0, 1),
        vexotrun_dbg_getCpuInfomation(0, 1),    vexotrun_dbg_playControl(0, 1),
        vexotrun_dbg_setInternalBreak(0, 1),    vexotrun_dbg_setIoReadBreak(0, 1),
        vexotrun_dbg_setIoWriteBreak(0, 1),     vexotrun_dbg_setMemoryReadBreak(0, 1),
        vexotrun_dbg_setMemoryWriteBreak(0, 1), vexotrun_dbg_setPcBreadPoint(0, 1),
        vexotrun_dbg_clearBreakPoint(0, 1, 2),  vexotrun_dbg_emunBreadPoints(0, 1, 2),
    };
    for (int r : results) EXPECT_EQ(r, 0);
    intptr_t planes[3] = {1, 2, 3};
    // The address travels as an integer; the element it points to must keep its 1.
    vexotrun_getGraphicRamPointers(0, reinterpret_cast<intptr_t>(&planes[0]), 0, 0);
    EXPECT_EQ(planes[0], 1);
}

TEST_F(ServicesTest, AllServicesAreExportedByName) {
    const auto& services = hostServices();
    ASSERT_EQ(services.size(), 32u);  // the 31 of the board interface and vexotrun_replaceFile
    // A null name opens the running program itself, so the lookups succeed only for symbols it
    // exports dynamically, which is what a board library needs to link against them.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    for (const HostService& s : services) {
        // Searching backwards from position 0 can match only at the start, so this tests for the
        // prefix.
        EXPECT_EQ(std::string(s.name).rfind("vexotrun_", 0), 0u) << s.name;
        EXPECT_EQ(dlsym(self, s.name), s.address) << s.name;
    }
    dlclose(self);
}

}  // namespace
}  // namespace vexo::test
