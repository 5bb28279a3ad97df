// The seam's own check, written once on pc/pc.h and run on both of its machines: in the host build
// on the emulated PC (tests/pc/seam_check_test.cpp), and as SEAMCHK.COM on a real x86 processor,
// in DOSBox (tests/dosbox/) and on the machine's own core. It prints one line a check with the
// runtime's printf; seam_check.expected holds what every machine must print.
#pragma once

#include "pc/pc.h"

// `existing_file`: a file that the check opens and closes again.
void seam_check(const char* existing_file);

// A vector through DOS (35h) and set through DOS (25h), for what a seam adds to the check.
pc::FarPtr dos_vector(uint8_t n);
void dos_set_vector(uint8_t n, pc::FarPtr to);

// What the check ends with, when the caller has nothing to add: 7.
constexpr int SEAM_CHECK_STATUS = 7;
