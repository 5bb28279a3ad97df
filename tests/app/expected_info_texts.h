// The information texts as they read on the screen, written out as the user sees them (box
// characters as their glyphs), and the code page 437 bytes they stand for.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace expected_info {

// The box-drawing characters and arrows of the screens and their code page 437 bytes.
inline std::string cp437(std::string_view utf8) {
    // Every glyph here is three bytes of UTF-8 and becomes one byte, so a converted row has as
    // many bytes as screen columns, which the 78-column check in info_test.cpp relies on. All the
    // glyphs are distinct and equally long, so none is a prefix of another and the order of the
    // table does not matter. A page that uses a new glyph needs an entry here.
    static const struct {
        std::string_view glyph;
        char byte;
    } GLYPHS[] = {
        {"◄", '\x11'}, {"↑", '\x18'}, {"↓", '\x19'}, {"│", '\xB3'}, {"╡", '\xB5'}, {"╣", '\xB9'},
        {"║", '\xBA'}, {"┐", '\xBF'}, {"└", '\xC0'}, {"─", '\xC4'}, {"╞", '\xC6'}, {"┘", '\xD9'},
        {"┌", '\xDA'}, {"╗", '\xBB'}, {"╟", '\xC7'}, {"╩", '\xCA'}, {"╦", '\xCB'}, {"═", '\xCD'},
        {"╙", '\xD3'}, {"╓", '\xD6'}, {"╝", '\xBC'},
    };
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        // ASCII has the same codes in both encodings and is copied as it is. The cast matters
        // where char is signed: the first byte of a glyph, E2h, would compare as -30 and pass for
        // ASCII.
        if (uint8_t(utf8[i]) < 0x80) {
            out.push_back(utf8[i++]);
            continue;
        }
        bool known = false;
        for (const auto& g : GLYPHS) {
            // substr cuts its length at the end of the text, so a glyph broken off there compares
            // unequal instead of being read past the end.
            if (utf8.substr(i, g.glyph.size()) == g.glyph) {
                out.push_back(g.byte);
                // Skips the whole glyph, so the next turn starts on a character again: "═>" is E2
                // 95 90 3E, and i goes 0, 3, 4 while out receives CD 3E.
                i += g.glyph.size();
                known = true;
                break;
            }
        }
        if (!known) {
            // ADD_FAILURE marks the test failed but lets it run on; the fatal FAIL cannot be used
            // in a function that returns a value. The position reported is a byte offset in the
            // UTF-8 text, not a column.
            ADD_FAILURE() << "no code page 437 byte for the text at " << i;
            // Stopping here is needed as well: i has not moved, so another turn would meet the
            // same bytes and the loop would not end.
            return out;
        }
    }
    return out;
}

// clang-format off
// The introduction.
inline const std::string INTRO =
    "\n\n\n\n\n\n\n\n\n\n\n"
    "\n"
    "This program demonstrates a close approximation of Dolby Surround Sound (r)\n"
    "encoding using the Tonalux's on-board mixer. The output of the Tonalux\n"
    "can plugged into any stereo receiver that supports Dolby Surround. With\n"
    "four speakers attached, the audio signal can be placed on any of the\n"
    "speakers.\n\n";

// Page 1, before its prompt.
inline const std::string TECHNIQUE_PAGE =
    "The Dolby Surround Sound (r) technique involves filter the signal, and\n"
    "shifting both the left and right channels 180 degrees out of phase. Any\n"
    "Surround Sound (r) decoder, sees the signal out of phase, and places\n"
    "the audio in rear speaker.\n\n";

// Page 2, before its prompt.
inline const std::string MIXER_PAGE =
    " The Tonalux mixer               ┌───────────────────────────────────────────┐\n"
    " architecture has the ability    │                                           │\n"
    " to create a phase delay in      │                                           │\n"
    " the audio signal. On all        │linein ══════╦═══════════╗                 │\n"
    " Tonalux cards, every            │CD-in  ════╦═║═════════╗ ║                 │\n"
    " audio mixer channel can be      │FM     ══╦═║═║═══════╗ ║ ║                 │\n"
    " connected to a \"PLAY ONLY\"      │         ║ ║ ║       ║ ║ ║                 │\n"
    " path or \"PLAY and RECORD\"       │         ↓ ↓ ↓       ↓ ↓ ↓                 │\n"
    " path. The actual \"PLAY and      │       ┌──────┐    ┌──────┐  ┌────────┐ ┌─◄│\n"
    " RECORD\" path involves a longer  │       │play &╞═╦═>╡ play ╞═>╡ Master ╞═╡  │\n"
    " path through the recording      │       │record│ ║  │ only │  │ Volume │ └─◄│\n"
    " circuitry before it is sent     │       └──────┘ ║  └──────┘  └────────┘    │\n"
    " out the play path. This longer  │         ↑ ↑ ↑  ║    ↑ ↑ ↑                 │\n"
    " path creates a delay in the     │         ║ ║ ║  ║    ║ ║ ║                 │\n"
    " signal that can be used as a    │PCM    ══╩═║═║═══════╝ ║ ║                 │\n"
    " Surround Sound (r) Encoder!     │Mic    ════╩═║═════════╝ ║                 │\n"
    " The technique is now simple:    │SB PCM ══════╩═══════════╝                 │\n"
    " send the left channel           │                ║                          │\n"
    " through the \"PLAY ONLY\"         │                ↓                          │\n"
    " path, and the right channel     │               PCM                         │\n"
    " through the \"PLAY and           │              record                       │\n"
    " RECORD\" path!                   └───────────────────────────────────────────┘\n\n";

// Page 3, before its prompt.
inline const std::string CONNECTION_PAGE =
    "REMEMBER! you need to connect the stereo output of the Tonalux\n"
    "to a Surround Sound receiver/decoder that has 4 speakers hooked up\n"
    "in the LEFT/CENTER/RIGHT and REAR positions.\n\n"
    "                                         ╓─◄ Left\n"
    "   ┌──────────│    ┌─────────────────┐   ╟─◄ Center\n"
    "   │Tonalux   │═══>│ Stereo Surround ╞══>╣         \n"
    "   │          │    │ Sound Receiver  │   ╟─◄ Rear  \n"
    "   └──────────│    └─────────────────┘   ╙─◄ Right \n\n"
    "\n\n";

// The usage text.
inline const std::string USAGE =
    "To Use: DOS> SRND -Fxxxxx -K -Mxx -Rxxxxx -X\n\n"
    "Where:  -Fxxxxx is a raw PCM file to be played.\n"
    "        -K      Use this if you don't have a joystick.\n"
    "        -Mxx    is the mixer channel:\n"
    "                  0 = for FM channels.       4 = Microphone.\n"
    "                  2 = External Line-in jack. 5 = Tonalux PCM. (default)\n"
    "                  3 = Internal Line-in jack. 6 = PC Speaker.\n"
    "        -Rxxxxx is the sample rate.\n"
    "        -X      to swap left and right channels\n\n"
    "This program uses a joystick to position the sound around the four speaker.\n"
    "If you do not have a joystick, then use the -K switch to use keyboard input.\n"
    "Other devices, such as, the FM chip may be selected via keys 0-7.\n\n";
// clang-format on

// The prompt that ends each page, as it is printed before and after the key.
inline const std::string PROMPT = "Type a key to continue...";
// The carriage return goes back to the start of the prompt's line and the blanks write over it, so
// the screen shows an empty line while the captured output keeps both strings. No other text here
// holds a carriage return, and prompt_answers in info_test.cpp depends on that to find when each
// key was read.
inline const std::string PROMPT_ERASED = "\r                         \n";

// Everything app_show_info prints for `flags`, in code page 437.
inline std::string for_flags(unsigned flags) {
    // The bits are tested independently and the parts are joined in a fixed order, so 5 (1 + 4)
    // gives the introduction followed directly by the usage text, and 0 gives an empty string.
    std::string s;
    if (flags & 1) s += cp437(INTRO);
    if (flags & 2) {
        // The list holds pointers so that the page strings are not copied into it. The prompt
        // strings are plain ASCII and are added without conversion, once per page, so this part
        // contributes three prompts.
        for (const std::string* page : {&TECHNIQUE_PAGE, &MIXER_PAGE, &CONNECTION_PAGE})
            s += cp437(*page) + PROMPT + PROMPT_ERASED;
    }
    // No prompt follows the usage text, so a selection without bit 2 expects no key at all.
    if (flags & 4) s += cp437(USAGE);
    return s;
}

}  // namespace expected_info
