// What LeakSanitizer does not count in the tests: leaks inside third-party libraries, not ours to
// fix. SDL 2.26's PulseAudio backend leaves some of libpulse's allocations when its audio is shut
// down (the PulseAudio tests). Read by LeakSanitizer at start; nothing without it.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}
