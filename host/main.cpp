// srnd: the Tonalux surround demo on an emulated PC/AT. See host/README.md.
#include "host/run.h"

int main(int argc, char** argv) {
    return host::srnd_main(argc, argv);
}
