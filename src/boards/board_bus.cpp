/*
 * Bridges two calling conventions: the processor's handlers receive a machine pointer, while a
 * board's handlers receive none. A processor access enters through a shared port handler or a
 * per-page one, which finds the board's function in that machine's rack. In the other direction, a
 * board calling a machine page handler reaches it through the served rack. The addresses of these
 * functions also serve as marks, telling later calls whether a port or page currently belongs to a
 * board. A machine's page handler is remembered only when a board asks for it, so that request has
 * to come before the board installs its own.
 */
#include "boards/board_bus.h"

#include <array>
#include <atomic>
#include <utility>

#include "machine/machine_context.h"

namespace vexo {

namespace {

// The rack the contextless board interface reaches.
std::atomic<BoardRack*> servedRack{nullptr};

BoardRack& rackOf(void* machine) { return *static_cast<MachineContext*>(machine)->boards; }

uint8_t boardIn(void* machine, uint8_t port) {
    // Loading the pointer once makes the test and the call use the same value, even if another
    // thread clears the entry in between.
    const VexoBoardPortIn in = rackOf(machine).portIns[port].load();
    return in ? in(port) : 0xFF;
}
void boardOut(void* machine, uint8_t port, uint8_t value) {
    if (const VexoBoardPortOut out = rackOf(machine).portOuts[port].load()) out(port, value);
}

// The machine's page handlers as boards get them: they take no context, so
// they serve the served rack's machine.
template <int Page>
uint8_t machineReadThrough(uint16_t address) {
    const BoardRack* rack = servedRack.load();
    if (rack == nullptr) return 0xFF;
    const BoardPageSlot& s = rack->pages[Page];
    const PageReadHandler h = s.machineRead.load();
    return h ? h(s.machineContext.load(), address) : 0xFF;
}
template <int Page>
void machineWriteThrough(uint16_t address, uint8_t value) {
    const BoardRack* rack = servedRack.load();
    if (rack == nullptr) return;
    const BoardPageSlot& s = rack->pages[Page];
    if (const PageWriteHandler h = s.machineWrite.load()) h(s.machineContext.load(), address, value);
}
// A board's page handlers as the processor calls them.
template <int Page>
uint8_t boardReadThrough(void* machine, uint16_t address) {
    const VexoPageRead h = rackOf(machine).pages[Page].boardRead.load();
    return h ? h(address) : 0xFF;
}
template <int Page>
void boardWriteThrough(void* machine, uint16_t address, uint8_t value) {
    if (const VexoPageWrite h = rackOf(machine).pages[Page].boardWrite.load()) h(address, value);
}

// Expands P to 0 through 15, so entry 3 of each array is the function built for page 3 and uses
// slot 3 of the rack.
template <std::size_t... P>
constexpr auto tables(std::index_sequence<P...>) {
    struct Tables {
        std::array<VexoPageRead, 16> machineRead;
        std::array<VexoPageWrite, 16> machineWrite;
        std::array<PageReadHandler, 16> boardRead;
        std::array<PageWriteHandler, 16> boardWrite;
    };
    return Tables{
        {machineReadThrough<P>...}, {machineWriteThrough<P>...}, {boardReadThrough<P>...}, {boardWriteThrough<P>...}};
}
constexpr auto through = tables(std::make_index_sequence<16>{});

}  // namespace

void serveBoardInterface(BoardRack* rack) { servedRack.store(rack); }
void stopServingBoardInterface(BoardRack& rack) {
    // A failed exchange writes the current rack into expected, hence the local copy; a rack served
    // later keeps its route.
    BoardRack* expected = &rack;
    servedRack.compare_exchange_strong(expected, nullptr);
}
BoardRack* servedBoardRack() { return servedRack.load(); }

void installBoardPort(BoardRack& rack, int port, VexoBoardPortIn in, VexoBoardPortOut out) {
    port &= 0xFF;
    rack.portIns[port].store(in);
    rack.portOuts[port].store(out);
    setPortHandlers(rack.machine.cpu, port, in ? boardIn : nullptr, out ? boardOut : nullptr);
}

void removeBoardPort(BoardRack& rack, int port, VexoBoardPortIn in, VexoBoardPortOut out) {
    port &= 0xFF;
    Z80State& cpu = rack.machine.cpu;
    const PortEntry& entry = cpu.ports[port];
    // Every board port shares boardIn, so the stored function must match too. If two boards
    // claimed port 0x40, removing the first leaves the second's handlers in place.
    const bool boardsIn = entry.inHandler == boardIn && rack.portIns[port].load() == in;
    const bool boardsOut = entry.outHandler == boardOut && rack.portOuts[port].load() == out;
    if (!boardsIn && !boardsOut) return;
    if (boardsIn) rack.portIns[port].store(nullptr);
    if (boardsOut) rack.portOuts[port].store(nullptr);
    // Both directions are set together, so the one not being removed is passed back unchanged.
    setPortHandlers(cpu, port, boardsIn ? nullptr : entry.inHandler, boardsOut ? nullptr : entry.outHandler);
}

VexoBoardPortIn installedBoardPortIn(BoardRack& rack, int port) {
    port &= 0xFF;
    return rack.machine.cpu.ports[port].inHandler == boardIn ? rack.portIns[port].load() : nullptr;
}

VexoPageRead boardPageRead(BoardRack& rack, int page) {
    page &= 15;
    const Z80State& cpu = rack.machine.cpu;
    const MemoryPage& p = cpu.pages[page];
    if (!p.readHandler) return nullptr;
    // A page already held by a board yields that board's own function, not the wrapper around it.
    if (p.readHandler == through.boardRead[page]) return rack.pages[page].boardRead.load();
    rack.pages[page].machineRead.store(p.readHandler);
    rack.pages[page].machineContext.store(cpu.busContext);
    return through.machineRead[page];
}

VexoPageWrite boardPageWrite(BoardRack& rack, int page) {
    page &= 15;
    const Z80State& cpu = rack.machine.cpu;
    const MemoryPage& p = cpu.pages[page];
    if (!p.writeHandler) return nullptr;
    if (p.writeHandler == through.boardWrite[page]) return rack.pages[page].boardWrite.load();
    rack.pages[page].machineWrite.store(p.writeHandler);
    rack.pages[page].machineContext.store(cpu.busContext);
    return through.machineWrite[page];
}

void installBoardPage(BoardRack& rack, int page, uint8_t* memory, VexoPageRead read, VexoPageWrite write) {
    page &= 15;
    BoardPageSlot& s = rack.pages[page];
    // A handler the board was given goes back as the machine's own.
    PageReadHandler r = nullptr;
    // Only this page's wrapper is unwrapped. Page 3's wrapper installed on page 5 is stored like a
    // board function and still reads through slot 3.
    if (read == through.machineRead[page])
        r = s.machineRead.load();
    else if (read) {
        s.boardRead.store(read);
        r = through.boardRead[page];
    }
    PageWriteHandler w = nullptr;
    if (write == through.machineWrite[page])
        w = s.machineWrite.load();
    else if (write) {
        s.boardWrite.store(write);
        w = through.boardWrite[page];
    }
    setMemoryPage(rack.machine.cpu, page, memory, r, w);
}

}  // namespace vexo
