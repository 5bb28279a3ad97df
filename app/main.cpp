#include "app/options.h"
#include "app/settings.h"
#include "pc/pc.h"

void app_main(int argc, char** argv) {
    app_parse_options(argc, argv);
    // No sound routines are built into this program yet: the run ends as a failed sound setup ends.
    pc::printf("Unable to setup the sound routines!\n");
    pc::exit(255);
}
