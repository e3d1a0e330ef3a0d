/*
 * Turns one line of debugger text into calls on the engine and the machine, and returns the answer
 * as text with flags for resuming and quitting. runDebugCommand splits the line into words, picks
 * the command by the first word, and passes the longer ones to helpers that check their arguments
 * before changing anything. Numbers and symbol names go through one lookup, so commands that take
 * an address accept both. Registers, memory and the symbol table are shared with the engine, and
 * the code here takes engine.mutex() around its register and memory accesses and around the
 * replacement of the symbols.
 */
#include "debugger/commands.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/file_io.h"
#include "debugger/command_text.h"
#include "debugger/device_state.h"
#include "debugger/disassembler.h"
#include "debugger/engine.h"
#include "debugger/memory_view.h"
#include "debugger/registers.h"
#include "machine/machine_context.h"

namespace vexo {

namespace {

// 16 MiB, the size bound handed to readLimitedFile for label files.
constexpr size_t labelFileLimit = 16 * 1024 * 1024;

// Copies the views that splitWords returns into strings, so the words own their text and can be
// compared, joined into messages and passed on as std::string.
std::vector<std::string> words(std::string_view s) {
    std::vector<std::string> out;
    for (const std::string_view w : splitWords(s)) out.emplace_back(w);
    return out;
}

// Adds the prefix and the newline, so callers pass the bare message without a line end.
std::string error(const std::string& message) { return "error: " + message + "\n"; }

// A hexadecimal number or a symbol name.
std::optional<uint16_t> address(DebugEngine& engine, const std::string& text) {
    // The number is tried first: a symbol whose name also parses as hexadecimal is taken as the
    // number, and the symbol table is asked only when parsing fails.
    if (const auto v = parseNumber(text, 16)) return v;
    return engine.symbols().find(text);
}

// Reads a plain decimal count. Signs, blanks and empty text give nullopt, but 0 passes, so a
// caller that needs at least 1 must check for it.
std::optional<int> count(const std::string& text) {
    // Six digits at most keeps the value to 999999, so std::stoi below cannot throw for range; the
    // digit loop rules out its other exception.
    if (text.empty() || text.size() > 6) return std::nullopt;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    return std::stoi(text);
}

// Lists instructions from at onward, each starting where the previous one ended. Label lines are
// extra and do not count towards lines. It reads machine memory and symbols without locking, so
// the caller holds the engine's mutex.
std::string disassembly(DebugEngine& engine, MachineContext& m, uint16_t at, int lines) {
    const DebugEngine& e = engine;
    std::string out;
    for (int i = 0; i < lines; ++i) {
        const Instruction in = disassembleAt(
            at, [&m](uint16_t a) { return peekMemory(m, MemorySpace::cpu, a); }, &e.symbols());
        if (const std::string* name = e.symbols().nameAt(at)) out += *name + ":\n";
        std::string bytes;
        // Two hex digits, a blank and the terminating zero fill these four chars exactly.
        char b[4];
        for (int k = 0; k < in.length; ++k) {
            std::snprintf(b, sizeof b, "%02X ", in.bytes[static_cast<size_t>(k)]);
            bytes += b;
        }
        char line[120];
        // The byte column is 12 wide, room for four bytes at three characters each, so the
        // mnemonics line up.
        std::snprintf(line, sizeof line, "%04X  %-12s %s\n", at, bytes.c_str(), in.text().c_str());
        out += line;
        // The cast wraps the address at 64K: a two-byte instruction at FFFF is followed by the one
        // at 0001.
        at = static_cast<uint16_t>(at + in.length);
    }
    return out;
}

// Formats memory in rows of 16 bytes, hex first and then characters. It takes no lock itself; the
// caller holds the engine's mutex while it runs.
std::string dump(MachineContext& m, MemorySpace space, uint32_t start, uint32_t length) {
    std::string out;
    const uint32_t size = memorySpaceSize(space);
    for (uint32_t row = 0; row < length; row += 16) {
        char line[100];
        // Only the printed address is reduced here. With a size of 10000 hex and a start of FFF8,
        // the second row is labelled 0008.
        const uint32_t a = (start + row) % size;
        int n = std::snprintf(line, sizeof line, "%04X:", a);
        std::string text;
        // The second condition cuts the last row short: a length of 18 hex gives one row of 16
        // bytes and one of 8.
        for (uint32_t i = 0; i < 16 && row + i < length; ++i) {
            // n is the write position in line. Sixteen bytes add 48 characters to the address,
            // which stays well inside the 100.
            const uint8_t v = peekMemory(m, space, start + row + i);
            n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %02X", v);
            // Only printable ASCII, 20 to 7E hex, is shown as itself; other bytes become dots so
            // that control codes cannot upset the output.
            text += v >= 0x20 && v < 0x7F ? static_cast<char>(v) : '.';
        }
        out += std::string(line) + "  " + text + "\n";
    }
    return out;
}

CommandResult breakCommand(DebugEngine& engine, const std::vector<std::string>& w, std::string_view line) {
    if (w.size() < 2) return {error("break needs an address")};
    const std::optional<uint16_t> a = address(engine, w[1]);
    if (!a) return {error("bad address \"" + w[1] + "\"")};
    std::optional<Condition> condition;
    if (w.size() > 2) {
        if (w[2] != "if") return {error("break ADDR [if COND]")};
        const size_t at = line.find(" if ");
        Condition c;
        std::string why;
        if (!parseCondition(line.substr(at + 4), c, why)) return {error(why)};
        condition = c;
    }
    const int id = engine.addBreakpoint(*a, condition);
    // The engine returns just an id, so the new entry is looked up again to answer with the same
    // description that info prints.
    for (const Breakpoint& b : engine.breakpoints())
        if (b.id == id) return {b.describe() + "\n"};
    return {};
}

CommandResult watchCommand(DebugEngine& engine, const std::vector<std::string>& w) {
    if (w.size() < 2 || w.size() > 3) return {error("watch ADDR[:LEN] [r|w|rw]")};
    const size_t colon = w[1].find(':');
    // Without a colon, find gives npos and substr(0, npos) is the whole word, so the one
    // expression serves both forms.
    const std::optional<uint16_t> a = address(engine, w[1].substr(0, colon));
    if (!a) return {error("bad address \"" + w[1].substr(0, colon) + "\"")};
    uint32_t length = 1;
    if (colon != std::string::npos) {
        const std::optional<uint16_t> n = parseNumber(w[1].substr(colon + 1), 16);
        if (!n || *n == 0) return {error("bad length \"" + w[1].substr(colon + 1) + "\"")};
        length = *n;
    }
    const std::string mode = w.size() == 3 ? w[2] : "w";
    if (mode != "r" && mode != "w" && mode != "rw") return {error("watch takes r, w or rw")};
    // The sum is done in 32 bits and clamped, so a range does not wrap past the top of memory:
    // FFF0:20 would end at 1000F and is cut to FFFF.
    const uint32_t last = std::min<uint32_t>(*a + length - 1, 0xFFFF);
    // The two flags are read and write, each on unless the other mode alone was asked for: r gives
    // true, false; w gives false, true; rw gives both.
    const int id = engine.addWatchpoint(*a, static_cast<uint16_t>(last), mode != "w", mode != "r");
    for (const Breakpoint& b : engine.breakpoints())
        if (b.id == id) return {b.describe() + "\n"};
    return {};
}

CommandResult portCommand(DebugEngine& engine, const std::vector<std::string>& w) {
    if (w.size() < 2 || w.size() > 3) return {error("port N[-M] [in|out]")};
    const size_t dash = w[1].find('-');
    const std::optional<uint16_t> first = parseNumber(w[1].substr(0, dash), 16);
    // A single port is a range whose first and last are equal.
    const std::optional<uint16_t> last = dash == std::string::npos ? first : parseNumber(w[1].substr(dash + 1), 16);
    if (!first || !last || *first > 0xFF || *last > 0xFF) return {error("bad port \"" + w[1] + "\"")};
    const std::string mode = w.size() == 3 ? w[2] : "";
    if (!mode.empty() && mode != "in" && mode != "out") return {error("port takes in or out")};
    // An empty mode differs from both words, so both flags are true and the breakpoint covers both
    // directions.
    const int id = engine.addPortBreakpoint(static_cast<uint8_t>(*first), static_cast<uint8_t>(*last), mode != "out",
                                            mode != "in");
    for (const Breakpoint& b : engine.breakpoints())
        if (b.id == id) return {b.describe() + "\n"};
    return {};
}

// rest is the line after the word set. It is split at the first equals sign, and blanks around
// either side are dropped, so "set A = 12" works too.
CommandResult setCommand(DebugEngine& engine, MachineContext& m, std::string_view rest) {
    const size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return {error("set REG=VALUE")};
    const std::string name(trimBlanks(rest.substr(0, eq)));
    const std::string value(trimBlanks(rest.substr(eq + 1)));
    const std::optional<RegisterRef> reg = findRegister(name);
    if (!reg) return {error("unknown register \"" + name + "\"")};
    const std::optional<uint16_t> v = address(engine, value);
    // A symbol can serve as the value, but a register that is not wide takes at most FF.
    if (!v || (!reg->wide && *v > 0xFF)) return {error("bad value \"" + value + "\" for " + name)};
    if (!engine.stopped()) return {error("the machine is running")};
    std::lock_guard lock(engine.mutex());
    writeRegister(m.cpu, *reg, *v);
    return {registerLine(m.cpu) + "\n"};
}

// The file name after the command word, as typed.
std::string shownName(const std::vector<std::string>& w, std::string_view line) {
    // Takes the rest of the line instead of w[1], so a file name containing blanks stays whole.
    return std::string(trimBlanks(line.substr(line.find(w[0]) + w[0].size())));
}

// The file name after the command word, in folder when relative.
std::string fileArgument(const std::vector<std::string>& w, std::string_view line, const std::string& folder) {
    const std::filesystem::path name(shownName(w, line));
    if (folder.empty() || name.is_absolute()) return name.string();
    return (std::filesystem::path(folder) / name).string();
}

CommandResult symbolsCommand(DebugEngine& engine, const std::vector<std::string>& w, std::string_view line,
                             const std::string& folder) {
    if (w.size() < 2) return {error("symbols FILE")};
    const std::string path = fileArgument(w, line, folder);
    if (const std::string problem = fileReadProblem(path); !problem.empty()) return {error(problem)};
    const LimitedRead read = readLimitedFile(path, labelFileLimit, "a label file");
    if (!read.bytes) return {error(read.problem)};
    const std::vector<uint8_t>& bytes = *read.bytes;
    noteInputFile(path, "label file");
    const SymbolParse parsed =
        parseSymbols(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::string out;
    // Parse errors are reported but do not stop the load: the symbols that were parsed are still
    // installed.
    for (const std::string& e : parsed.errors) out += error(path + ": " + e);
    {
        // Reading and parsing are finished before the lock is taken, so it covers only the
        // assignment. The new table replaces the old one; it is not merged.
        std::lock_guard lock(engine.mutex());
        engine.symbols() = parsed.symbols;
    }
    out += std::to_string(parsed.symbols.size()) + " symbols from " + shownName(w, line) + "\n";
    return {out};
}

CommandResult traceCommand(DebugEngine& engine, const std::vector<std::string>& w, std::string_view line,
                           const std::string& folder) {
    if (w.size() < 2) return {error("trace FILE")};
    const std::string path = fileArgument(w, line, folder);
    const std::string text = engine.traceText();
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    const FileWriteResult r = replaceFileBytes(path, bytes);
    if (r != FileWriteResult::ok) return {error("cannot write " + path + ": " + lastWriteProblem(path, r))};
    return {"trace: " + std::to_string(engine.trace().size()) + " instructions to " + shownName(w, line) + "\n"};
}

}  // namespace

std::string stopLine(DebugEngine& engine) { return "stopped: " + engine.lastStop().describe() + "\n"; }

CommandResult runDebugCommand(DebugEngine& engine, MachineContext& m, std::string_view line,
                              const std::string& folder) {
    line = trimBlanks(line);
    const std::vector<std::string> w = words(line);
    // Blank lines and lines starting with # do nothing. splitWords never yields an empty word, so
    // w[0][0] exists.
    if (w.empty() || w[0][0] == '#') return {};
    const std::string& c = w[0];
    DebugEngine& e = engine;
    // Read once here; the commands that resume the machine test this value, while setCommand asks
    // the engine again.
    const bool stopped = e.stopped();
    const auto needStopped = [&]() { return CommandResult{error("the machine is running")}; };
    if (c == "break" || c == "b") return breakCommand(engine, w, line);
    if (c == "watch") return watchCommand(engine, w);
    if (c == "port") return portCommand(engine, w);
    if (c == "catch") {
        if (w.size() == 2 && w[1] == "interrupt")
            return {"interrupt " + std::to_string(e.addInterruptBreakpoint()) + "\n"};
        if (w.size() == 2 && w[1] == "halt") return {"halt " + std::to_string(e.addHaltBreakpoint()) + "\n"};
        return {error("catch interrupt|halt")};
    }
    if (c == "delete" || c == "enable" || c == "disable") {
        if (w.size() != 2) return {error(c + " N")};
        const std::optional<int> n = count(w[1]);
        // A word that is not a decimal count stops at n and never reaches the engine; it gets the
        // same answer as an id the engine does not accept.
        const bool ok = n && (c == "delete" ? e.remove(*n) : e.setEnabled(*n, c == "enable"));
        if (!ok) return {error("no breakpoint " + w[1])};
        return {};
    }
    // Must come before the general info below, which ignores further words and would list the
    // breakpoints instead.
    if (c == "info" && w.size() == 2 && w[1] == "devices") {
        std::lock_guard lock(e.mutex());
        return {deviceStateText(m)};
    }
    if (c == "info") {
        std::string out;
        for (const Breakpoint& b : e.breakpoints()) out += b.describe() + "\n";
        return {out.empty() ? "no breakpoints\n" : out};
    }
    if (c == "continue" || c == "c") {
        if (!stopped) return needStopped();
        e.resume();
        // No text, only the resumes flag; the caller can get the stop report from stopLine once
        // the machine has stopped.
        return {"", true};
    }
    if (c == "step" || c == "s") {
        std::optional<int> n = 1;
        if (w.size() > 1) n = count(w[1]);
        // Arguments are checked before the running state, so a bad count is reported as such even
        // while the machine runs.
        if (!n || *n < 1) return {error("step [N]: N is a decimal count")};
        if (!stopped) return needStopped();
        e.stepInto(*n);
        return {"", true};
    }
    if (c == "next" || c == "n") {
        if (!stopped) return needStopped();
        e.stepOver();
        return {"", true};
    }
    if (c == "finish") {
        if (!stopped) return needStopped();
        e.stepOut();
        return {"", true};
    }
    if (c == "until") {
        if (w.size() != 2) return {error("until ADDR")};
        const std::optional<uint16_t> a = address(engine, w[1]);
        if (!a) return {error("bad address \"" + w[1] + "\"")};
        if (!stopped) return needStopped();
        e.runTo(*a);
        return {"", true};
    }
    if (c == "regs") {
        std::lock_guard lock(e.mutex());
        return {registerLine(m.cpu) + "\n"};
    }
    if (c == "x") {
        if (w.size() < 3 || w.size() > 4) return {error("x ADDR LEN [cpu|ram|text|plane1|plane2|plane3]")};
        MemorySpace space = MemorySpace::cpu;
        if (w.size() == 4) {
            const std::optional<MemorySpace> s = findMemorySpace(w[3]);
            if (!s) return {error("unknown memory \"" + w[3] + "\"")};
            space = *s;
        }
        const std::optional<uint16_t> a = address(engine, w[1]);
        // The length is hexadecimal, unlike the counts: "x 8000 10" shows 16 bytes.
        const std::optional<uint16_t> n = parseNumber(w[2], 16);
        if (!a) return {error("bad address \"" + w[1] + "\"")};
        if (!n || *n == 0) return {error("bad length \"" + w[2] + "\"")};
        std::lock_guard lock(e.mutex());
        return {dump(m, space, *a, *n)};
    }
    // substr(3) drops the word set, which line is known to begin with after the trim.
    if (c == "set") return setCommand(engine, m, line.substr(3));
    if (c == "disassemble") {
        uint16_t at = 0;
        int n = 10;
        {
            // The inner block releases the lock after reading PC, because the same mutex is taken
            // again below for the listing.
            std::lock_guard lock(e.mutex());
            at = engine.processor().PC;
        }
        if (w.size() > 1) {
            const std::optional<uint16_t> a = address(engine, w[1]);
            if (!a) return {error("bad address \"" + w[1] + "\"")};
            at = *a;
        }
        if (w.size() > 2) {
            const std::optional<int> k = count(w[2]);
            // The upper bound limits how much text one command builds, and how long the mutex is
            // held for it.
            if (!k || *k < 1 || *k > 10000) return {error("disassemble ADDR [N]: N is a decimal count")};
            n = *k;
        }
        std::lock_guard lock(e.mutex());
        return {disassembly(engine, m, at, n)};
    }
    if (c == "symbols") return symbolsCommand(engine, w, line, folder);
    if (c == "trace") return traceCommand(engine, w, line, folder);
    if (c == "quit" || c == "q") return {"", false, true};
    return {error("unknown command \"" + c + "\"")};
}

}  // namespace vexo
