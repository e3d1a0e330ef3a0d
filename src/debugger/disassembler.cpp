/*
 * Turns up to four bytes into the text and length of one Z80 instruction. Decoder::run takes the
 * first byte and picks a decoding method by prefix; that method splits the opcode into bit fields,
 * looks up names in the tables and builds operands with small helpers. The helpers fetch operand
 * bytes through next(), whose position becomes the instruction length, so they must be called in
 * the order in which the bytes are encoded. The index prefixes reuse the main decoder: index_
 * makes the same helpers produce IX or IY forms, and usedIndex_ records whether that made a
 * difference.
 */
#include "debugger/disassembler.h"

namespace vexo {

namespace {

// Indexed by the three-bit register field of an opcode. Entry 6 is the memory operand, which is
// why code that may run under an index prefix goes through reg8() and not directly to this table.
constexpr const char* reg8Names[8] = {"b", "c", "d", "e", "h", "l", "(hl)", "a"};
constexpr const char* pairNames[4] = {"bc", "de", "hl", "sp"};
// PUSH and POP encode AF where the other pair instructions encode SP.
constexpr const char* pairNamesAf[4] = {"bc", "de", "hl", "af"};
constexpr const char* conditions[8] = {"nz", "z", "nc", "c", "po", "pe", "p", "m"};
constexpr const char* aluNames[8] = {"add", "adc", "sub", "sbc", "and", "xor", "or", "cp"};
constexpr const char* shiftNames[8] = {"rlc", "rrc", "rl", "rr", "sla", "sra", "sli", "srl"};
constexpr const char* accumulatorOps[8] = {"rlca", "rrca", "rla", "rra", "daa", "cpl", "scf", "ccf"};
// Rows follow the opcode's y field less 4, columns its z field. The last two rows are the
// repeating forms.
constexpr const char* blockOps[4][4] = {{"ldi", "cpi", "ini", "outi"},
                                        {"ldd", "cpd", "ind", "outd"},
                                        {"ldir", "cpir", "inir", "otir"},
                                        {"lddr", "cpdr", "indr", "otdr"}};

const char* hexDigits = "0123456789ABCDEF";

// Joins texts by appending (GCC 12 warns falsely on literal + temporary string at -O3).
template <class... T>
std::string cat(const T&... parts) {
    std::string s;
    (s.append(parts), ...);
    return s;
}

// Holds the state of decoding one instruction. Nothing resets the position or the flags, so each
// object serves for a single run().
class Decoder {
public:
    Decoder(uint16_t address, const std::array<uint8_t, 4>& bytes, const SymbolTable* symbols)
        : address_(address), bytes_(bytes), symbols_(symbols) {}

    Instruction run() {
        const uint8_t op = next();
        switch (op) {
            case 0xCB:
                decodeCb();
                break;
            case 0xED:
                decodeEd();
                break;
            case 0xDD:
            case 0xFD:
                decodeIndexed(op == 0xDD ? 1 : 2);
                break;
            default:
                decodeMain(op);
                break;
        }
        Instruction in;
        in.address = address_;
        in.length = static_cast<uint8_t>(pos_);
        in.bytes = bytes_;
        // Clears the bytes after the instruction, so that the result does not carry parts of the
        // one that follows.
        for (int i = pos_; i < 4; ++i) in.bytes[static_cast<size_t>(i)] = 0;
        in.mnemonic = mnemonic_;
        in.operands = operands_;
        in.stepsOver = stepsOver_;
        return in;
    }

private:
    uint16_t address_;
    std::array<uint8_t, 4> bytes_;
    const SymbolTable* symbols_;
    // Count of bytes consumed so far. It ends up as the length and also serves as the base for
    // relative jumps.
    int pos_ = 0;
    int index_ = 0;          // 0 HL, 1 IX, 2 IY
    bool haveDisp_ = false;  // (IX+d) read already (DDCB puts d before the opcode)
    int8_t disp_ = 0;
    bool usedIndex_ = false;  // the prefix changed an operand
    std::string mnemonic_, operands_;
    bool stepsOver_ = false;

    // Yields 0 once the four bytes are used up, which keeps the array index in range. The longest
    // forms, such as DD CB d op and DD 36 d n, take exactly four.
    uint8_t next() { return pos_ < 4 ? bytes_[static_cast<size_t>(pos_++)] : 0; }
    void set(const char* m, std::string ops = {}) {
        mnemonic_ = m;
        operands_ = std::move(ops);
    }
    std::string imm8() { return hex8(next()); }
    std::string address(uint16_t v) const {
        if (symbols_)
            if (const std::string* n = symbols_->nameAt(v)) return *n;
        return hex16(v);
    }
    // The low byte comes first: 34 12 gives $1234. Two separate statements fix the order of the
    // two reads.
    std::string imm16() {
        const uint8_t lo = next();
        const uint8_t hi = next();
        return address(static_cast<uint16_t>(lo | hi << 8));
    }
    // The displacement counts from the next instruction. At this point pos_ is already past the
    // displacement byte, so JR at $1000 with FE gives $1000 + 2 - 2 = $1000.
    std::string relative() {
        const int8_t e = static_cast<int8_t>(next());
        return address(static_cast<uint16_t>(address_ + pos_ + e));
    }
    // Besides naming the pair it marks the index prefix as used, so call it only where the
    // instruction really has HL as an operand.
    std::string hl() {
        if (index_ == 0) return "hl";
        usedIndex_ = true;
        return index_ == 1 ? "ix" : "iy";
    }
    // Under an index prefix this consumes the displacement byte on first use, so it has to be
    // called before any immediate that follows is read. The displacement is widened to int before
    // it is negated: $80 is -128 and prints as "-$80".
    std::string memory() {
        if (index_ == 0) return "(hl)";
        usedIndex_ = true;
        if (!haveDisp_) disp_ = static_cast<int8_t>(next()), haveDisp_ = true;
        const int d = disp_;
        std::string s = index_ == 1 ? "(ix" : "(iy";
        s += d < 0 ? "-" : "+";
        s += hex8(static_cast<uint8_t>(d < 0 ? -d : d));
        return s + ")";
    }
    // r[n]; H and L become the index halves unless the instruction also uses (IX+d).
    std::string reg8(unsigned n, bool plainHl = false) {
        if (n == 6) return memory();
        if ((n == 4 || n == 5) && index_ && !plainHl) {
            usedIndex_ = true;
            return std::string(index_ == 1 ? "ix" : "iy") + (n == 4 ? "h" : "l");
        }
        return reg8Names[n];
    }
    std::string pair(unsigned p) { return p == 2 ? hl() : pairNames[p]; }
    std::string pairAf(unsigned p) { return p == 2 ? hl() : pairNamesAf[p]; }

    // run() has consumed the prefix already. The following byte is only looked at first, so that a
    // prefix followed by DD, ED or FD keeps a length of one.
    void decodeIndexed(int index) {
        const uint8_t op = bytes_[1];
        if (op == 0xDD || op == 0xED || op == 0xFD) {
            // The prefix is dropped; the next byte starts an instruction of its own.
            set("defb", hex8(bytes_[0]));
            return;
        }
        next();
        index_ = index;
        if (op == 0xCB) {
            decodeIndexedCb();
            return;
        }
        decodeMain(op);
        if (!usedIndex_) {
            // The prefix changed nothing: the plain instruction, one byte longer.
            const int extra = pos_;
            // A fresh decoder starts one byte later, which keeps relative targets right: DD 18 05
            // at $1000 is decoded as a JR at $1001 and leads to $1001 + 2 + 5 = $1008. Three bytes
            // are enough, since the CB and ED prefixes have been dealt with above.
            Decoder plain(static_cast<uint16_t>(address_ + 1), {bytes_[1], bytes_[2], bytes_[3], 0}, symbols_);
            const Instruction in = plain.run();
            mnemonic_ = in.mnemonic;
            operands_ = in.operands;
            stepsOver_ = in.stepsOver;
            pos_ = in.length + 1;
            (void)extra;
        }
    }

    // Here the displacement stands before the opcode. Reading it first and setting haveDisp_ keeps
    // memory() from consuming another byte. DD CB 05 C6 becomes "set 0,(ix+$05)".
    void decodeIndexedCb() {
        disp_ = static_cast<int8_t>(next());
        haveDisp_ = true;
        const uint8_t op = next();
        const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        std::string m = memory();
        // With z other than 6 the result also goes to a register, which is added as a last
        // operand: DD CB 05 C0 is "set 0,(ix+$05),b". The plain table is used because H and L are
        // not replaced by index halves here.
        std::string copy = z == 6 ? std::string() : std::string(",") + reg8Names[z];
        switch (x) {
            case 0:
                set(shiftNames[y], m + copy);
                break;
            case 1:
                // BIT only reads: no register copy.
                set("bit", std::to_string(y) + "," + m);
                break;
            case 2:
                set("res", std::to_string(y) + "," + m + copy);
                break;
            default:
                set("set", std::to_string(y) + "," + m + copy);
                break;
        }
    }

    // The top two bits choose shift, BIT, RES or SET, and y is then the shift kind or the bit
    // number. CB 7E splits into 1, 7, 6 and gives "bit 7,(hl)".
    void decodeCb() {
        const uint8_t op = next();
        const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        if (x == 0)
            set(shiftNames[y], reg8Names[z]);
        else
            set(x == 1 ? "bit" : x == 2 ? "res" : "set", std::to_string(y) + "," + reg8Names[z]);
    }

    // Named instructions exist for x = 1 and for the block group in x = 2. Other opcodes become a
    // "defb" of both bytes with length 2, unlike the lone ED before another prefix, which has
    // length 1.
    void decodeEd() {
        const uint8_t op = bytes_[1];
        if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD) {
            // The ED is dropped; the next byte starts an instruction of its own.
            set("defb", "$ED");
            return;
        }
        next();
        // p is the pair number and q the variant, both taken from y. ED 4B has y = 1, so p = 0 and
        // q = 1, which selects "ld bc,(nn)".
        const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        if (x == 1) {
            switch (z) {
                case 0:
                    set("in", std::string(y == 6 ? "f" : reg8Names[y]) + ",(c)");
                    return;
                case 1:
                    set("out", std::string("(c),") + (y == 6 ? "0" : reg8Names[y]));
                    return;
                case 2:
                    set(q ? "adc" : "sbc", cat("hl,", pairNames[p]));
                    return;
                case 3:
                    if (q) {
                        const std::string a = imm16();
                        set("ld", std::string(pairNames[p]) + ",(" + a + ")");
                    } else {
                        set("ld", cat("(", imm16(), "),", pairNames[p]));
                    }
                    return;
                case 4:
                    set("neg");
                    return;
                case 5:
                    set(y == 1 ? "reti" : "retn");
                    return;
                case 6: {
                    static constexpr const char* modes[8] = {"0", "0", "1", "2", "0", "0", "1", "2"};
                    set("im", modes[y]);
                    return;
                }
                default: {
                    static constexpr const char* ops[6] = {"i,a", "r,a", "a,i", "a,r", "", ""};
                    if (y < 4) {
                        set("ld", ops[y]);
                    } else if (y == 4) {
                        set("rrd");
                    } else if (y == 5) {
                        set("rld");
                    } else {
                        set("defb", cat("$ED,", hex8(op)));
                    }
                    return;
                }
            }
        }
        // ED B0 has y = 6 and z = 0, which picks row 2, column 0: "ldir". Rows 2 and 3 repeat,
        // hence the step-over mark from y = 6 on.
        if (x == 2 && y >= 4 && z <= 3) {
            set(blockOps[y - 4][z]);
            stepsOver_ = y >= 6;
            return;
        }
        set("defb", cat("$ED,", hex8(op)));
    }

    // Also runs for opcodes behind DD and FD, so operands that an index prefix can change must
    // come from hl(), pair(), pairAf(), memory() or reg8(). The fields are those of the other
    // decoders: x picks the group, z the kind within it, and y, or p and q, the operand.
    void decodeMain(uint8_t op) {
        const unsigned x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
        if (x == 1) {
            // Must come before the general load, where this pattern would read as "ld (hl),(hl)".
            // With it gone, at most one operand of a load is memory.
            if (op == 0x76) return set("halt");
            const bool usesMemory = y == 6 || z == 6;
            const std::string dst = reg8(y, usesMemory);
            return set("ld", dst + "," + reg8(z, usesMemory));
        }
        if (x == 2) return alu(y, reg8(z));
        if (x == 0) {
            switch (z) {
                case 0:
                    if (y == 0) return set("nop");
                    if (y == 1) return set("ex", "af,af'");
                    if (y == 2) return set("djnz", relative());
                    if (y == 3) return set("jr", relative());
                    // The four conditional forms have y from 4 to 7 and use the first four
                    // conditions: $20 has y = 4 and is "jr nz".
                    return set("jr", std::string(conditions[y - 4]) + "," + relative());
                case 1:
                    if (q == 0) {
                        const std::string r = pair(p);
                        return set("ld", r + "," + imm16());
                    } else {
                        // Both operands follow the prefix: DD 29 is "add ix,ix".
                        const std::string r = hl();
                        return set("add", r + "," + pair(p));
                    }
                case 2: {
                    static constexpr const char* loads[4] = {"(bc),a", "a,(bc)", "(de),a", "a,(de)"};
                    if (p < 2) return set("ld", loads[p * 2 + q]);
                    const std::string a = cat("(", imm16(), ")");
                    const std::string r = p == 2 ? hl() : std::string("a");
                    // q gives the direction: $22 stores HL to memory, $2A loads it from there.
                    return set("ld", q ? r + "," + a : a + "," + r);
                }
                case 3:
                    return set(q ? "dec" : "inc", pair(p));
                case 4:
                    return set("inc", reg8(y));
                case 5:
                    return set("dec", reg8(y));
                case 6: {
                    // The operand needs a statement of its own. For DD 36 05 20 reg8() must take
                    // the displacement 05 before imm8() takes 20, and within one expression of +
                    // the order of the two calls would not be fixed.
                    const std::string r = reg8(y);
                    return set("ld", r + "," + imm8());
                }
                default:
                    return set(accumulatorOps[y]);
            }
        }
        switch (z) {
            case 0:
                return set("ret", conditions[y]);
            case 1:
                if (q == 0) return set("pop", pairAf(p));
                if (p == 0) return set("ret");
                if (p == 1) return set("exx");
                // Uses hl() and not memory(), because this jump has no displacement even under an
                // index prefix: DD E9 is "jp (ix)".
                if (p == 2) return set("jp", cat("(", hl(), ")"));
                return set("ld", cat("sp,", hl()));
            case 2:
                return set("jp", std::string(conditions[y]) + "," + imm16());
            case 3:
                switch (y) {
                    case 0:
                        return set("jp", imm16());
                    case 2:
                        return set("out", cat("(", imm8(), "),a"));
                    case 3:
                        return set("in", cat("a,(", imm8(), ")"));
                    case 4:
                        return set("ex", cat("(sp),", hl()));
                    case 5:
                        // The index prefixes do not change EX DE,HL.
                        return set("ex", "de,hl");
                    case 6:
                        return set("di");
                    default:
                        return set("ei");
                }
            case 4:
                // Set for conditional calls too. If the condition fails, execution arrives at the
                // next instruction directly, which is the same place.
                stepsOver_ = true;
                return set("call", std::string(conditions[y]) + "," + imm16());
            case 5:
                if (q == 0) return set("push", pairAf(p));
                stepsOver_ = true;
                return set("call", imm16());
            case 6:
                return alu(y, imm8());
            default:
                stepsOver_ = true;
                // The target is the y field times eight: $EF has y = 5 and gives "rst $28".
                return set("rst", hex8(static_cast<uint8_t>(y * 8)));
        }
    }

    void alu(unsigned y, const std::string& operand) {
        // ADD, ADC and SBC name the accumulator; the others do not.
        if (y == 0 || y == 1 || y == 3)
            set(aluNames[y], cat("a,", operand));
        else
            set(aluNames[y], operand);
    }
};

}  // namespace

std::string hex8(uint8_t v) { return {'$', hexDigits[v >> 4], hexDigits[v & 15]}; }

std::string hex16(uint16_t v) {
    return {'$', hexDigits[v >> 12], hexDigits[(v >> 8) & 15], hexDigits[(v >> 4) & 15], hexDigits[v & 15]};
}

Instruction disassemble(uint16_t address, const std::array<uint8_t, 4>& bytes, const SymbolTable* symbols) {
    return Decoder(address, bytes, symbols).run();
}

Instruction disassembleAt(uint16_t address, const std::function<uint8_t(uint16_t)>& read, const SymbolTable* symbols) {
    std::array<uint8_t, 4> bytes{};
    // Reads all four bytes however short the instruction is, so read is also called for addresses
    // after it. At $FFFF the following reads wrap to $0000.
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = read(static_cast<uint16_t>(address + i));
    return disassemble(address, bytes, symbols);
}

}  // namespace vexo
