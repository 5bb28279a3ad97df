/*
 * Walks the arguments from left to right and writes each recognised option straight into settings,
 * so a repeated option overrides the earlier one. A value is the text directly after the letter in
 * the same argument. The help option ends the run where it stands, after the options before it
 * have been taken and reported.
 */
#include "app/options.h"

#include <cstdint>
#include <cstdio>

#include "app/info.h"
#include "app/mixer_routing.h"
#include "app/settings.h"
#include "pc/pc.h"

namespace {

constexpr uint16_t DEFAULT_MIXER_SOURCE = 5;

// The letter's code AND 0x5F: lower case becomes upper case, and "?" becomes 0x1F.
constexpr uint8_t OPTION_HELP = 'H';
constexpr uint8_t OPTION_QUESTION = '?' & 0x5F;
constexpr uint8_t OPTION_FILE = 'F';
constexpr uint8_t OPTION_KEYBOARD = 'K';
constexpr uint8_t OPTION_MIXER = 'M';
constexpr uint8_t OPTION_RATE = 'R';
constexpr uint8_t OPTION_SWAP = 'X';

void take_mixer_source(const char* value) {
    int number = 0;
    // An empty value, as in "-M 2" typed with a space, converts nothing and leaves the setting
    // alone; the separate "2" is then ignored as an unknown letter.
    if (std::sscanf(value, "%d", &number) != 1) return;
    // For example, 13 gives 5, and -1 becomes 0xFFFF and gives 7.
    const uint16_t source = uint16_t(int16_t(number)) & 7;  // every number lands on a source
    settings.mixer_source = source;
    // Source 1 has no inputs, so -M1 falls back to 5, and the line printed below shows the source
    // really in use.
    if (MIXER_ROUTING[source][0] == -1) settings.mixer_source = DEFAULT_MIXER_SOURCE;
    pc::printf("mixer index %d\n", settings.mixer_source);
}

void take_sample_rate(const char* value) {
    long rate = 0;
    if (std::sscanf(value, "%ld", &rate) != 1) return;
    settings.sample_rate = int32_t(rate);
    pc::printf("Using %ld sample rate\n", long(settings.sample_rate));
}

}  // namespace

void app_parse_options(int argc, char** argv) {
    if (argc < 2) {
        app_show_info(INFO_INTRO | INFO_PAGES | INFO_USAGE);
        pc::exit(255);
    }
    app_show_info(INFO_INTRO);
    for (int i = 1; i < argc; ++i) {
        const char* at = argv[i];
        if (*at == '/') ++at;
        // The slash is tested before the dash, so "/-K" works, while "-/K" leaves the slash as the
        // letter and is ignored.
        if (*at == '-') ++at;
        const uint8_t letter = uint8_t(*at) & 0x5F;
        if (letter == 0) continue;  // nothing after the prefixes
        const char* value = at + 1;
        switch (letter) {
            case OPTION_HELP:
            case OPTION_QUESTION:
                app_show_info(INFO_PAGES | INFO_USAGE);
                pc::exit(0);
            case OPTION_FILE:
                settings.file_name = value;  // the argument strings last for the whole run
                pc::printf("Will play the file, \"%s\"\n", value);
                break;
            case OPTION_KEYBOARD:
                settings.keyboard_only = 0xFFFF;
                pc::printf("Taking input from the keyboard only\n");
                break;
            case OPTION_MIXER:
                take_mixer_source(value);
                break;
            case OPTION_RATE:
                take_sample_rate(value);
                break;
            case OPTION_SWAP:
                settings.swap_channels = 0xFFFF;
                pc::printf("Swapping left and right channels\n");
                break;
            default:
                break;  // not an option: ignored without a message
        }
    }
    pc::printf("\n");
}
