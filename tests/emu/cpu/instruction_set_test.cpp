// Which instructions each processor class has, by their bytes: what runs, and what a class meets
// as an instruction it does not have (with the bytes a fault names).
#include "emu/cpu/instruction_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = emu::MissingInstruction::Kind;
using emu::CpuClass;

// Every row is tried on all three classes. The full decision must match the row's first class;
// where the class lacks the instruction, the quick table must refuse it too, and the reported
// length and kind must be the row's. The enumerators' order matters, since their values are
// compared with the index into classes.
TEST(InstructionSet, EachClassHasItsOwnAndNoLaterOnes) {
    // The class that first has the instruction; NONE: no class up to the 386 in real mode.
    enum First { I8086, I286, I386, NONE };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        First first;
        // Prefixes count, and so does a ModRM byte where it decides the case, but operands after
        // that do not: 66 B8 with its four immediate bytes gives 2, 26 8E E0 gives 3. Rows of
        // I8086 hold 0, which is never compared because no class lacks them.
        int length;  // of what a fault names
    };
    const Case cases[] = {
        {"MOV AX, imm", {0xB8, 0x34, 0x12}, I8086, 0},
        {"PUSH SP", {0x54}, I8086, 0},
        {"ES: REP MOVSB", {0x26, 0xF3, 0xA4}, I8086, 0},
        {"MOV ES, AX", {0x8E, 0xC0}, I8086, 0},
        {"JMP FAR [BX]", {0xFF, 0x2F}, I8086, 0},
        {"PUSHA", {0x60}, I286, 1},
        {"ENTER", {0xC8, 0x04, 0x00, 0x00}, I286, 1},
        {"SHL AX, 3", {0xC1, 0xE0, 0x03}, I286, 1},
        {"SMSW AX", {0x0F, 0x01, 0xE0}, I286, 3},
        {"CLTS", {0x0F, 0x06}, I286, 2},
        {"MOV EAX, imm", {0x66, 0xB8, 0x78, 0x56, 0x34, 0x12}, I386, 2},
        {"an address-size prefix", {0x67, 0x8B, 0x00}, I386, 2},
        {"FS: MOV AL, [BX]", {0x64, 0x8A, 0x07}, I386, 2},
        {"MOV FS, AX", {0x8E, 0xE0}, I386, 2},
        {"MOV AX, GS", {0x8C, 0xE8}, I386, 2},
        {"MOVZX AX, AL", {0x0F, 0xB6, 0xC0}, I386, 2},
        {"JE near", {0x0F, 0x84, 0x00, 0x00}, I386, 2},
        {"BT AX, 3", {0x0F, 0xBA, 0xE0, 0x03}, I386, 3},
        {"PUSH FS", {0x0F, 0xA0}, I386, 2},
        {"MOV EAX, CR0", {0x0F, 0x20, 0xC0}, I386, 2},
        {"BSWAP EAX (486)", {0x66, 0x0F, 0xC8}, NONE, 3},
        {"CMPXCHG (486)", {0x0F, 0xB1, 0xC8}, NONE, 2},
        {"CPUID", {0x0F, 0xA2}, NONE, 2},
        {"RDTSC", {0x0F, 0x31}, NONE, 2},
        {"CMOVE", {0x0F, 0x44, 0xC0}, NONE, 2},
        {"INVLPG (486)", {0x0F, 0x01, 0x38}, NONE, 3},
        {"BT with /0 (undefined)", {0x0F, 0xBA, 0xC0, 0x03}, NONE, 3},
        {"ARPL, protected mode only", {0x63, 0xC0}, NONE, 1},
        {"LAR, protected mode only", {0x0F, 0x02, 0xC0}, NONE, 2},
        {"MOV CS, AX", {0x8E, 0xC8}, NONE, 2},
        {"LEA with a register", {0x8D, 0xC0}, NONE, 2},
        {"LES with a register", {0xC4, 0xC0}, NONE, 2},
        {"FF /7", {0xFF, 0xF8}, NONE, 2},
        {"FE /2", {0xFE, 0xD0}, NONE, 2},
        {"MOV to segment register 6", {0x8E, 0xF0}, NONE, 2},
        {"66h with LEA of a register", {0x66, 0x8D, 0xC0}, NONE, 3},
        {"ES: MOV FS, AX", {0x26, 0x8E, 0xE0}, I386, 3},
        {"66h CALL FAR [BX]", {0x66, 0xFF, 0x1F}, I386, 3},
        {"66h 67h MOV EAX, [EBP+8]", {0x66, 0x67, 0x8B, 0x45, 0x08}, I386, 3},
        {"67h 66h MOVZX EAX, BYTE [EBX]", {0x67, 0x66, 0x0F, 0xB6, 0x03}, I386, 4},
        {"ES: 67h MOV AL, [EBX]", {0x26, 0x67, 0x8A, 0x03}, I386, 3},
        {"ES: REP with ARPL", {0x26, 0xF3, 0x63, 0xC0}, NONE, 3},
        {"66h 67h BSWAP EAX (486)", {0x66, 0x67, 0x0F, 0xC8}, NONE, 4},
        {"66h 67h LEA with a register", {0x66, 0x67, 0x8D, 0xC0}, NONE, 4},
        {"66h 67h FF /7", {0x66, 0x67, 0xFF, 0xF8}, NONE, 4},
        {"three prefixes and CPUID", {0x2E, 0x66, 0x67, 0x0F, 0xA2}, NONE, 5},
        {"fifteen prefixes", std::vector<uint8_t>(15, 0x2E), NONE, 15},
    };
    // Oldest first, in step with First: index 0 is I8086, 1 is I286, 2 is I386.
    const CpuClass classes[] = {CpuClass::I8086, CpuClass::I80286, CpuClass::I80386};
    for (const Case& c : cases) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(std::string(c.what) + " on an " + emu::cpu_class_name(classes[k]));
            // Zeroed for each run, so that bytes past the row's own are a known 0 if the decoder
            // looks ahead. A row must fit in LONGEST_INSTRUCTION bytes, as the copy below does not
            // check.
            uint8_t code[emu::LONGEST_INSTRUCTION] = {};
            for (size_t i = 0; i < c.bytes.size(); ++i) code[i] = c.bytes[i];
            const emu::MissingInstruction m = emu::instruction_missing(classes[k], code);
            // PUSHA has first = 1, so it is missing at k = 0 and present at 1 and 2. NONE is 3,
            // above the last index, so such a row is missing everywhere.
            const bool has = int(c.first) <= k;
            EXPECT_EQ(m.missing, !has);
            // The table alone never lets by what the class does not have.
            const bool quick =
                emu::quickly_allowed(emu::instruction_table(classes[k]), [&](int i) { return code[i]; });
            // A refusal by the table is not checked for an instruction the class has; only letting
            // by a missing one is an error.
            if (has) continue;
            EXPECT_FALSE(quick) << "the table lets it by";
            EXPECT_EQ(m.length, c.length);
            // The kind follows the instruction, not the class running it: 66 0F C8 is NotUpTo386
            // even on an 8086, which already lacks the 66h prefix.
            EXPECT_EQ(m.kind, c.first == I286   ? Kind::Of286
                              : c.first == I386 ? Kind::Of386
                                                : Kind::NotUpTo386);
        }
    }
}

}  // namespace
