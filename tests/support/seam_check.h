// The seam's own check, written once on pc/pc.h and run on both of its machines: in the host build
// on the emulated PC (tests/pc/seam_check_test.cpp), and as SEAMCHK.COM on a real x86 processor,
// in DOSBox (tests/dosbox/) and on the machine's own core. It prints one line a check with the
// runtime's printf; seam_check.expected holds what every machine must print.
#pragma once

// `existing_file`: a file that the check opens and closes again.
void seam_check(const char* existing_file);

// What the check ends with, when the caller has nothing to add: 7.
constexpr int SEAM_CHECK_STATUS = 7;
