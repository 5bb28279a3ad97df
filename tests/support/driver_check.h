// The resident driver's check, written once on pc/pc.h and the program's driver interface, run on
// both builds: in the host build against the machine's stand-in (emu/txsound.h), and as DRVCHK.COM
// under --exec against TXSOUND.SYS as real code (tests/txsound/). It asks the driver everything a
// program can ask, multiplex functions and entries, reads the card's mixer back through its
// ports, and prints one line an answer: the two drivers must print the same lines.
#pragma once

#include <cstdint>

// `mixer_port_xlat`: the card's base XOR 388h, where the check reads the mixer back.
void driver_check(uint16_t mixer_port_xlat);
