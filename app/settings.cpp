#include "app/settings.h"

#include "app/status.h"
#include "app/ticks.h"

DemoSettings settings;

// One reset per module that owns static records.
void app_load_image() {
    settings = DemoSettings{};
    app_ticks_load_image();
    app_status_load_image();
}
