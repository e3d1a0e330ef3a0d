#include "boards/board_bus.h"

#include <array>
#include <atomic>
#include <utility>

#include "machine/machine_context.h"

namespace vexo {

namespace {

std::array<std::atomic<VexoBoardPortIn>, 256> portIns{};
std::array<std::atomic<VexoBoardPortOut>, 256> portOuts{};

uint8_t boardIn(void*, uint8_t port) {
    const VexoBoardPortIn in = portIns[port].load();
    return in ? in(port) : 0xFF;
}
void boardOut(void*, uint8_t port, uint8_t value) {
    if (const VexoBoardPortOut out = portOuts[port].load()) out(port, value);
}

// The handlers a page had when a board was given them, and the board's own
// handlers for the pages it took.
struct PageSlot {
    std::atomic<PageReadHandler> machineRead{nullptr};
    std::atomic<PageWriteHandler> machineWrite{nullptr};
    std::atomic<void*> machineContext{nullptr};
    std::atomic<VexoPageRead> boardRead{nullptr};
    std::atomic<VexoPageWrite> boardWrite{nullptr};
};
std::array<PageSlot, 16> pageSlots;

template <int Page>
uint8_t machineReadThrough(uint16_t address) {
    const PageSlot& s = pageSlots[Page];
    const PageReadHandler h = s.machineRead.load();
    return h ? h(s.machineContext.load(), address) : 0xFF;
}
template <int Page>
void machineWriteThrough(uint16_t address, uint8_t value) {
    const PageSlot& s = pageSlots[Page];
    if (const PageWriteHandler h = s.machineWrite.load()) h(s.machineContext.load(), address, value);
}
template <int Page>
uint8_t boardReadThrough(void*, uint16_t address) {
    const VexoPageRead h = pageSlots[Page].boardRead.load();
    return h ? h(address) : 0xFF;
}
template <int Page>
void boardWriteThrough(void*, uint16_t address, uint8_t value) {
    if (const VexoPageWrite h = pageSlots[Page].boardWrite.load()) h(address, value);
}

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

// The machine the boards are plugged into: the board interface carries no
// context, so the loaded boards serve one machine at a time.
std::atomic<MachineContext*> servedMachine{nullptr};

}  // namespace

void plugBoardsInto(MachineContext* m) { servedMachine.store(m); }
MachineContext* boardsMachine() { return servedMachine.load(); }

void installBoardPort(int port, VexoBoardPortIn in, VexoBoardPortOut out) {
    MachineContext* m = servedMachine.load();
    if (m == nullptr) return;
    port &= 0xFF;
    portIns[port].store(in);
    portOuts[port].store(out);
    setPortHandlers(m->cpu, port, in ? boardIn : nullptr, out ? boardOut : nullptr);
}

void removeBoardPort(int port, VexoBoardPortIn in, VexoBoardPortOut out) {
    MachineContext* m = servedMachine.load();
    if (m == nullptr) return;
    port &= 0xFF;
    const PortEntry& entry = m->cpu.ports[port];
    const bool boardsIn = entry.inHandler == boardIn && portIns[port].load() == in;
    const bool boardsOut = entry.outHandler == boardOut && portOuts[port].load() == out;
    if (!boardsIn && !boardsOut) return;
    if (boardsIn) portIns[port].store(nullptr);
    if (boardsOut) portOuts[port].store(nullptr);
    setPortHandlers(m->cpu, port, boardsIn ? nullptr : entry.inHandler, boardsOut ? nullptr : entry.outHandler);
}

VexoBoardPortIn installedBoardPortIn(int port) {
    MachineContext* m = servedMachine.load();
    if (m == nullptr) return nullptr;
    port &= 0xFF;
    return m->cpu.ports[port].inHandler == boardIn ? portIns[port].load() : nullptr;
}

VexoPageRead boardPageRead(int page) {
    MachineContext* m = servedMachine.load();
    if (m == nullptr) return nullptr;
    page &= 15;
    const MemoryPage& p = m->cpu.pages[page];
    if (!p.readHandler) return nullptr;
    if (p.readHandler == through.boardRead[page]) return pageSlots[page].boardRead.load();
    pageSlots[page].machineRead.store(p.readHandler);
    pageSlots[page].machineContext.store(m->cpu.busContext);
    return through.machineRead[page];
}

VexoPageWrite boardPageWrite(int page) {
    MachineContext* m = servedMachine.load();
    if (m == nullptr) return nullptr;
    page &= 15;
    const MemoryPage& p = m->cpu.pages[page];
    if (!p.writeHandler) return nullptr;
    if (p.writeHandler == through.boardWrite[page]) return pageSlots[page].boardWrite.load();
    pageSlots[page].machineWrite.store(p.writeHandler);
    pageSlots[page].machineContext.store(m->cpu.busContext);
    return through.machineWrite[page];
}

void installBoardPage(int page, uint8_t* memory, VexoPageRead read, VexoPageWrite write) {
    MachineContext* m = servedMachine.load();
    if (m == nullptr) return;
    page &= 15;
    PageSlot& s = pageSlots[page];
    // A handler the board was given goes back as the machine's own.
    PageReadHandler r = nullptr;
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
    setMemoryPage(m->cpu, page, memory, r, w);
}

}  // namespace vexo
