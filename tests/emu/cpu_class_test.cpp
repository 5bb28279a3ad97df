// The processor class the program can tell by pushing the stack pointer.
#include "support/machine_fixture.h"

namespace {

TEST(CpuClass, An8086PushesTheDecrementedStackPointerAn80286TheOldOne) {
    for (const emu::CpuClass cpu : {emu::CpuClass::I8086, emu::CpuClass::I80286}) {
        emu::MachineSettings s = test::virtual_settings();
        s.cpu = cpu;
        emu::Machine m(s);
        emu::SeamBinding bind(m);
        const uint16_t sp = pc::stack_pointer();
        EXPECT_EQ(pc::push_sp_value(), cpu == emu::CpuClass::I8086 ? uint16_t(sp - 2) : sp);
    }
}

}  // namespace
