// A processor with 64 KB of flat RAM, for instruction and loop tests; the
// tests run instructions with the loop's own step().
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cpu/processor.h"

namespace vexo::test {

class CpuFixture : public ::testing::Test {
protected:
    static inline uint8_t ram[65536];
    Z80State cpu;

    void SetUp() override {
        initProcessor(cpu, 4000);
        cpu.busContext = &cpu;
        for (auto& b : ram) b = 0;
        for (int p = 0; p < 16; ++p) setMemoryPage(cpu, p, ram + p * 4096, nullptr, nullptr);
        cpu.pendingRequests.store(0);
        cpu.halted.store(0);
        cpu.stopRequest.store(0);
        cpu.PC = 0;
        cpu.R = 0;
        cpu.iff1 = cpu.iff2 = 0;
        cpu.interruptMode = 0;
        cpu.I = 0;
    }

    // Places bytes at address and points PC at them.
    void load(uint16_t address, std::initializer_list<uint8_t> bytes) {
        uint16_t a = address;
        for (uint8_t b : bytes) ram[a++] = b;
        cpu.PC = address;
    }

    uint16_t bc() const { return static_cast<uint16_t>(cpu.B << 8 | cpu.C); }
    uint16_t de() const { return static_cast<uint16_t>(cpu.D << 8 | cpu.E); }
    uint16_t hl() const { return static_cast<uint16_t>(cpu.H << 8 | cpu.L); }
    void setBC(uint16_t v) {
        cpu.B = v >> 8;
        cpu.C = v & 0xFF;
    }
    void setDE(uint16_t v) {
        cpu.D = v >> 8;
        cpu.E = v & 0xFF;
    }
    void setHL(uint16_t v) {
        cpu.H = v >> 8;
        cpu.L = v & 0xFF;
    }
};

}  // namespace vexo::test
