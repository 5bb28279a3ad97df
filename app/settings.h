// DemoSettings: the one record of the run's settings and live values, shared by the demo and the
// sample streaming. Its initial values are the program's static data.
#pragma once

#include <cstdint>

struct DemoSettings {
    uint16_t pos_x = 128;     // horizontal position; 0 is far left
    uint16_t pos_y = 128;     // vertical position; small at the top, Up lowers it
    uint16_t centre_y = 128;  // vertical centre found by the calibration
    uint16_t scale_x = 50;    // joystick scales, percent of the raw reading
    uint16_t scale_y = 50;
    uint16_t buffer_blocks = 64;   // blocks in the DMA buffer
    int32_t store_length = 16384;  // bytes in the sample store = frames in the DMA buffer
    uint16_t block_frames = 256;   // frames per DMA block
    const char* file_name = nullptr;
    int32_t sample_rate = 11025;
    uint16_t swap_channels = 0;  // 0 or 0xFFFF
    uint16_t buttons = 0;        // joystick switches held, bits 0-3
    uint16_t keyboard_only = 0;  // 0 or 0xFFFF
    uint16_t mixer_source = 5;   // MixerSource 0-7
    uint16_t level_left = 128;   // levels last set on the two inputs
    uint16_t level_right = 128;
};

extern DemoSettings settings;

// Restores every static record of the program to its initial value, as loading the image afresh
// does. The loader (or a test starting a new run in the same process) calls it before the entry.
void app_load_image();

// Program entry: runs the demo with the command line; ends through pc::exit.
void app_main(int argc, char** argv);
