// The board configuration file: the profile text functions over the input,
// then loadBoards reading it from the program folder (no library loads).
#include <string>
#include <string_view>
#include <vector>

#include "boards/board_table.h"
#include "boards/profile_file.h"
#include "fuzz_machine.h"
#include "fuzz_platform.h"
#include "machine/machine_context.h"

using namespace vexo;

namespace {

// A few names cut from the input, so that lookups also hit what is there.
std::string nameFrom(std::string_view text, size_t seed) {
    if (text.empty()) return "EXTEND_BOARD";
    const size_t start = seed % text.size();
    return std::string(text.substr(start, 1 + seed % 7));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzPlatform& host = fuzz::fuzzPlatform();
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Every lookup reads the whole text: the first 4 keys of the first 4
    // sections keep the work per input linear in its size.
    const std::vector<std::string> sections = profileSectionNames(text);
    for (std::size_t s = 0; s < sections.size() && s < 4; ++s) {
        const std::vector<std::string> keys = profileKeyNames(text, sections[s]);
        for (std::size_t k = 0; k < keys.size() && k < 4; ++k) (void)findProfileValue(text, sections[s], keys[k]);
    }
    char buffer[40];
    for (uint32_t bufferSize : {1u, 3u, 40u}) {
        (void)getProfileStringFromText(text, nullptr, nullptr, "x", buffer, bufferSize);
        (void)getProfileStringFromText(text, boardListSection, nullptr, "x", buffer, bufferSize);
        (void)getProfileStringFromText(text, boardListSection, "ExtBoard0", nullptr, buffer, bufferSize);
    }
    // loadBoards below looks every ExtBoard key up; numbers read here.
    (void)getProfileIntFromText(text, boardListSection, "ExtBoard0", 7);
    if (const auto value = findProfileValue(text, boardListSection, "ExtBoard1")) (void)profileIntFromText(*value);
    // Edits read back as they were made.
    const std::string section = nameFrom(text, size);
    const std::string key = nameFrom(text, size * 7 + 3);
    const std::string value = nameFrom(text, size * 13 + 5);
    if (profileEntryWritable(section, key, value)) {
        const std::string edited = setProfileValue(text, section, key, value);
        const auto back = findProfileValue(edited, section, key);
        // Blanks: space, tab, CR, VT, FF around a value do not count.
        const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
        std::string trimmed = value;
        while (!trimmed.empty() && blank(trimmed.back())) trimmed.pop_back();
        while (!trimmed.empty() && blank(trimmed.front())) trimmed.erase(0, 1);
        if (!back || *back != trimmed) __builtin_trap();
        // Deleting removes the first entry of the key, the one just set; a
        // second entry of the same key in the section stays, as it does on Windows.
        const std::string deleted = deleteProfileKey(edited, section, key);
        if (profileKeyNames(deleted, section).size() + 1 != profileKeyNames(edited, section).size()) __builtin_trap();
        (void)deleteProfileSection(edited, section);
    }

    std::FILE* file = std::fopen((host.folder + boardConfigFileName).c_str(), "wb");
    if (file == nullptr) __builtin_trap();
    if (size != 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
    host.librariesAsked.clear();
    BoardRack& rack = *fuzz::fuzzMachine().boards;
    loadBoards(rack);
    for (const BoardSlot& slot : rack.slots) {
        if (slot.present.load() != 0) __builtin_trap();  // no library ever loads here
    }
    unloadBoards(rack);
    return 0;
}
