// The processor probe of the 16-bit seam: two calls that must not be inline, since they measure SP
// at a known depth. (Far memory, the ports and the flags are inline, in instructions.h.) They need
// nothing of SRND.COM's start or its image, so the resident driver (txsound/) is built with them too.
#include "pc/pc.h"

namespace pc {

// Both read SP at the same depth (one near call in), so they agree on an 80286 or later, where
// PUSH SP stores SP as it was before the push.
__attribute__((naked, noinline)) uint16_t stack_pointer() {
    asm("movw %sp, %ax\n\tretl");
}
__attribute__((naked, noinline)) uint16_t push_sp_value() {
    asm("pushw %sp\n\tpopw %ax\n\tretl");
}

}  // namespace pc
