// Writes the seed corpus of the fuzz targets: small valid files of every
// kind, built with the project's own writers.
//   make_corpus OUTPUT_FOLDER   (one sub-folder per target)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/disk_layout.h"
#include "formats/tape_formats.h"
#include "formats/tape_recording.h"
#include "fuzz_machine.h"
#include "machine/machine_context.h"
#include "snapshot/snapshot_format.h"
#include "video/font.h"

using namespace vexo;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

fs::path outputFolder;

// Replaces a file of the same name, so a second run into the same folder refreshes the seeds.
void put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path dir = outputFolder / target;
    fs::create_directories(dir);
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes "HELLO" to text memory at D000 and halts.
const Bytes program = {0x3E, 0x13, 0xD3, 0xE8, 0x3E, 0xD3, 0xD3, 0xE8, 0x21, 0x14, 0x00, 0x11, 0x00,
                       0xD0, 0x01, 0x05, 0x00, 0xED, 0xB0, 0x76, 'H',  'E',  'L',  'L',  'O'};

// Builds header and body as one .mzt file. The size field has 16 bits, so a body must stay below
// 65536 bytes; program gives 25.
Bytes tapeFile(uint8_t attribute, uint16_t load, uint16_t exec, const Bytes& body, bool waveSettings) {
    TapeHeader header;
    header.attribute = attribute;
    const std::string name = "SEED\r";
    std::copy(name.begin(), name.end(), header.name.begin());
    header.programSize = static_cast<uint16_t>(body.size());
    header.loadAddress = load;
    header.execAddress = exec;
    if (waveSettings) {
        // waveSettingsOffset counts from the start of the file, the array from the start of the
        // comment, hence the subtraction.
        header.comment[waveSettingsOffset - tapeCommentOffset] = tapeSettingsMark;
        header.comment[waveSettingsOffset - tapeCommentOffset + 1] = 40;
        header.comment[waveSettingsOffset - tapeCommentOffset + 2] = 128;
    }
    const auto h = writeTapeHeader(header);
    Bytes bytes(h.begin(), h.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Tape samples: long and short square waves, as a recorder writes bits.
Bytes samples(std::size_t count) {
    Bytes s;
    for (std::size_t i = 0; s.size() < count; ++i) {
        // Every third wave is long: one of 16 samples, then two of 8, so the pattern repeats after
        // 32 samples.
        const int half = (i % 3 == 0) ? 8 : 4;
        s.insert(s.end(), half, 0xF0);
        s.insert(s.end(), half, 0x10);
    }
    // The loop adds whole waves and can overshoot: a count of 20 gives 16 + 8 = 24 samples, cut
    // back here.
    s.resize(count);
    return s;
}

std::vector<D88SectorEntry> masterSectors() {
    // Logical sector d: track index d / 16 (image track = index XOR 1), sector d % 16 + 1;
    // the image stores the complement of what the processor reads.
    auto stored = [](const Bytes& visible) {
        // Short input is padded with stored FF, which the processor reads as 00; bytes past 256
        // are dropped.
        Bytes b(256, 0xFF);
        for (std::size_t i = 0; i < visible.size() && i < 256; ++i) b[i] = static_cast<uint8_t>(~visible[i]);
        return b;
    };
    Bytes boot(256, 0);
    const std::string mark = "\x01IPLPRO";
    std::copy(mark.begin(), mark.end(), boot.begin());
    boot[0x14] = static_cast<uint8_t>(program.size());
    // Logical sector 16 is where the program lies: 16 / 16 = track index 1, so image track 0, and
    // 16 % 16 + 1 = sector 1. It must match the cylinder, head and record given to p below.
    boot[0x1E] = 16;
    std::vector<D88SectorEntry> entries;
    D88SectorEntry b;
    b.cylinder = 0;
    // Image track 1 is track index 0, so this is logical sector 0.
    b.head = 1;
    b.record = 1;
    b.data = stored(boot);
    entries.push_back(b);
    D88SectorEntry p;
    p.cylinder = 0;
    p.head = 0;
    p.record = 1;
    p.data = stored(program);
    entries.push_back(p);
    for (uint8_t r = 2; r <= 3; ++r) {
        D88SectorEntry extra = p;
        extra.record = r;
        // Filled without stored(), so the processor reads the complements: DD from sector 2 and CC
        // from sector 3.
        extra.data = Bytes(256, static_cast<uint8_t>(0x11 * r));
        entries.push_back(extra);
    }
    return entries;
}

Bytes rawMaster() {
    // Reaches the end of sector 1 on image track 1, the boot sector; the gaps stay FF, which read
    // as 00.
    Bytes image(rawSectorOffset(1, 1) + 256, 0xFF);
    for (const auto& entry : masterSectors()) {
        // Sides alternate in the image: cylinder 0, head 1 is track 1. The data is already
        // complemented and is copied as it is.
        const std::size_t at = rawSectorOffset(2 * entry.cylinder + entry.head, entry.record);
        if (image.size() < at + 256) image.resize(at + 256, 0xFF);
        std::copy(entry.data.begin(), entry.data.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return image;
}

// Floppy controller sessions: (op, value) pairs; op 0x80 + n writes port D8 + n,
// op n reads it (value & 15) + 1 times. Registers take the complement.
Bytes fdcSession(bool write) {
    Bytes ops = {
        0x84, 0x84,                                         // DC: drive 0, motor on
        0x85, 0x01,                                         // DD: side 1 -> track index 0 (image track 1)
        0x80, 0xFF,                                         // D8: restore
        0x82, 0xFE,                                         // DA: sector 1
        0x80, static_cast<uint8_t>(write ? ~0xA0 : ~0x80),  // read or write one sector
        0x00, 0x0F,                                         // status reads until the data request
    };
    for (int i = 0; i < 16; ++i) {
        if (write) {
            for (int j = 0; j < 16; ++j) ops.insert(ops.end(), {0x83, static_cast<uint8_t>(i * 16 + j)});
        } else {
            ops.insert(ops.end(), {0x03, 0x0F});
        }
    }
    // FF - 2 puts 2 into DB once complemented. Three more commands follow, the last two each with
    // 16 status reads and 16 data reads.
    ops.insert(ops.end(), {0x83, 0xFF - 2, 0x80, static_cast<uint8_t>(~0x10), 0x80, static_cast<uint8_t>(~0xC0), 0x00,
                           0x0F, 0x03, 0x0F, 0x80, static_cast<uint8_t>(~0x90), 0x00, 0x0F, 0x03, 0x0F});
    // The length of the script, low byte first, marks where the disk image begins: 12 + 512 + 16 =
    // 540 bytes when writing give 1C 02, 12 + 32 + 16 = 60 when reading give 3C 00.
    Bytes input = {static_cast<uint8_t>(ops.size()), static_cast<uint8_t>(ops.size() >> 8)};
    input.insert(input.end(), ops.begin(), ops.end());
    put("key_script", "script.txt",
        text("{WAITTEXT Ready}10 PRINT \"a?_\xEF\xBD\xB1\xEF\xBD\xB0\"\n{HOLD SPACE 0.5}{GRPH+A}{DISK 2 x.d88}"));
    put("key_script", "shift_jis.txt", text("\x83\x41\x82\xAA\x81\x42\xB1\x5C\r\n"));

    const auto entries = masterSectors();
    const Bytes disk = buildD88Image(entries, false, "SEED");
    input.insert(input.end(), disk.begin(), disk.end());
    return input;
}

Bytes font(int glyphRows) {
    // Apart from the two signature bytes the header stays zero, so no field in it describes the
    // picture.
    Bytes f(fontDataOffset, 0);
    f[0] = 'B';
    f[1] = 'M';
    const int lines = 16 * glyphRows;
    for (int line = 0; line < lines; ++line) {
        for (int b = 0; b < 16; ++b) f.push_back(static_cast<uint8_t>((line * 16 + b) * 37));
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus OUTPUT_FOLDER\n");
        return 2;
    }
    outputFolder = argv[1];
    fuzz::fuzzMachine();

    put("memory_image", "program.dat", program);
    put("memory_image", "empty.dat", {});

    put("tape_file", "machine_code.mzt", tapeFile(0x01, 0x1200, 0x1200, program, false));
    put("tape_file", "at_zero.mzt", tapeFile(0x02, 0x0000, 0x0000, program, false));
    // The file is complete; it is the address range that runs out: FFF0 + 25 bytes ends 9 bytes
    // past the top of the 64 KB.
    put("tape_file", "short.mzt", Bytes(tapeFile(0x01, 0xFFF0, 0xFFF0, program, false)));

    Bytes mtw = tapeFile(0x01, 0x1200, 0x1200, program, true);
    const Bytes tail = samples(3000);
    mtw.insert(mtw.end(), tail.begin(), tail.end());
    put("tape_wave", "with_settings.mtw", mtw);
    Bytes plain = tapeFile(0x05, 0, 0, program, false);
    plain.insert(plain.end(), tail.begin(), tail.begin() + 1000);
    put("tape_wave", "plain.mtw", plain);

    // Tape data without a tape header: the three settings bytes that tapeFile puts into the
    // comment stand at the very start here.
    Bytes mti = {tapeSettingsMark, 40, 128};
    const Bytes more = samples(3000);
    mti.insert(mti.end(), more.begin(), more.end());
    put("direct_tape", "with_settings.mti", mti);
    put("direct_tape", "plain.mti", samples(2000));

    // A short recording at 8 kHz: short gaps, the boot program's header and data, no copies.
    {
        const Bytes mzt = tapeFile(0x01, 0x8000, 0x8000, program, false);
        TapeSignalWriter w(8000);
        for (int block = 0; block < 2; ++block) {
            w.cycles(false, 100);
            w.cycles(true, block == 0 ? 40 : 20);
            w.cycles(false, block == 0 ? 40 : 20);
            w.cycles(true, 1);
            const std::span<const uint8_t> all(mzt);
            w.block(block == 0 ? all.first(tapeHeaderSize) : all.subspan(tapeHeaderSize), false);
        }
        put("tape_recording", "boot.wav", writeWaveFile(w.samples(), WaveFormat{8000, 8, 1, false}));
        // Stops after 3000 samples, 0.375 seconds at 8 kHz, so w must have produced at least that
        // many.
        put("tape_recording", "stereo16.wav",
            writeWaveFile(std::vector<float>(w.samples().begin(), w.samples().begin() + 3000),
                          WaveFormat{8000, 16, 2, true}));
    }

    // Mixes both line endings and puts two bytes at FFFE, the last ones in 64 KB.
    put("intel_hex", "program.hex",
        text(":10010000214601360121470136007EFE09D2190140\r\n"
             ":100110002146017E17C20001FF5F16002148011928\n"
             ":02FFFE00ABCD85\n:0400000300003800C1\n:00000001FF\n"));
    // Text before a colon, a letter that is no hex digit, and a last record that breaks off after
    // four digits.
    put("intel_hex", "damaged.hex", text("junk:0300300002337A1E\n:03003X0002337A1E\n:02000004FFFFFC\n:0000"));

    put("key_script", "script.txt",
        text("{WAITTEXT Ready}10 PRINT \"a?_\xEF\xBD\xB1\xEF\xBD\xB0\"\n{HOLD SPACE 0.5}{GRPH+A}{DISK 2 x.d88}"));
    put("key_script", "shift_jis.txt", text("\x83\x41\x82\xAA\x81\x42\xB1\x5C\r\n"));

    const auto entries = masterSectors();
    put("d88_image", "master.d88", buildD88Image(entries, false, "SEED"));
    put("d88_image", "protected.d88", buildD88Image(entries, true, "RO"));
    put("raw_2d_image", "master.2d", rawMaster());

    put("floppy_controller", "read.bin", fdcSession(false));
    put("floppy_controller", "write.bin", fdcSession(true));

    // The snapshot target's input is a mode byte and the file's start (see
    // fuzz_snapshot.cpp): 1 = completed with zeros, 0 = as it is.
    const auto withMode = [](uint8_t mode, const Bytes& file, std::size_t keep) {
        Bytes input{mode};
        input.insert(input.end(), file.begin(),
                     file.begin() + static_cast<std::ptrdiff_t>(std::min(keep, file.size())));
        return input;
    };
    const Bytes v11 = buildSnapshot(fuzz::fuzzMachine());
    // The 1.0 file is made from the 1.1 one by taking out the timer block, found by its 1.1 place,
    // and swapping the header.
    Bytes v10 = v11;
    const auto timer = snapshotBlockPlace(snapshotVersion11, SnapshotBlock::intervalTimer);
    v10.erase(v10.begin() + static_cast<std::ptrdiff_t>(timer.offset),
              v10.begin() + static_cast<std::ptrdiff_t>(timer.offset + timer.size));
    std::copy(std::begin(snapshotHeaderV10), std::end(snapshotHeaderV10), v10.begin());
    const std::size_t records = snapshotBlockPlace(snapshotVersion11, SnapshotBlock::mainRam).offset;
    // Keeps all up to main memory and its first 64 bytes; the target fills the rest up to the full
    // size.
    put("snapshot", "state11.bin", withMode(1, v11, records + 64));
    put("snapshot", "state10.bin", withMode(1, v10, records + 16));
    // Mode 0 leaves the file at 4096 bytes, far below the full size, so a restore that reports
    // success would trap.
    put("snapshot", "short11.bin", withMode(0, v11, 4096));

    put("font", "font400.bmp", font(16));
    put("font", "font200.bmp", font(8));

    // Covers spaces around the equals sign and after the value, relative and absolute paths, the
    // last key ExtBoard15, a hexadecimal and a negative number.
    put("board_config", "boards.ini",
        text("; boards\r\n[EXTEND_BOARD]\r\nExtBoard0=MZ1R12.so\r\nExtBoard1 = sub/board.so \r\n"
             "ExtBoard15=/abs/x.so\r\n\r\n[MZ1R12]\r\nPort=0xF8\r\nSize=-32\r\n"));
    // Lower-case names, bare line feeds and a semicolon inside quotes.
    put("board_config", "lf.ini", text("[extend_board]\nextboard3=a\n[Other]\nkey=\"quoted ; value\"\n"));
    return 0;
}
