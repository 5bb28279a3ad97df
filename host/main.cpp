// srnd: the Tonalux surround demo on an emulated PC/AT. See host/README.md.
#include "host/listen/sofa_guard.h"
#include "host/run.h"

int main(int argc, char** argv) {
    // SOFA files are read by srnd started apart under another name (host/listen/sofa_guard.h).
    if (argc > 0 && host::is_sofa_reader(argv[0])) return host::sofa_reader_main(argc, argv);
    host::set_sofa_reader_program(host::this_program());
    return host::srnd_main(argc, argv);
}
