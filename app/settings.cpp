#include "app/settings.h"

#include "app/status.h"
#include "app/ticks.h"
#include "card/layer.h"
#include "driver/driver.h"
#include "stream/stream.h"

DemoSettings settings;

// One reset per module that owns static records.
void app_load_image() {
    settings = DemoSettings{};
    app_ticks_load_image();
    card_load_image();
    stream_load_image();
    app_status_load_image();
    drv_load_image();
}
