// The fixed texts of the information screens, in code page 437: each entry is one line (or one
// row of a diagram) as it is printed. Box-drawing characters and arrows are written as their bytes.
#include "app/info_texts.h"

// clang-format off
// The introduction, pushed below whatever the screen showed before.
const char* const INTRO_TEXT[7] = {
    "\n\n\n\n\n\n\n\n\n\n\n",
    "\n",
    "This program demonstrates a close approximation of Dolby Surround Sound (r)\n",
    "encoding using the Tonalux's on-board mixer. The output of the Tonalux\n",
    "can plugged into any stereo receiver that supports Dolby Surround. With\n",
    "four speakers attached, the audio signal can be placed on any of the\n",
    "speakers.\n\n",
};

// Page 1: the technique.
const char* const TECHNIQUE_PAGE_TEXT[4] = {
    "The Dolby Surround Sound (r) technique involves filter the signal, and\n",
    "shifting both the left and right channels 180 degrees out of phase. Any\n",
    "Surround Sound (r) decoder, sees the signal out of phase, and places\n",
    "the audio in rear speaker.\n\n",
};

// Page 2: the mixer, 78 visible characters a row so that a row and its line end fit 80 columns.
const char* const MIXER_PAGE_TEXT[22] = {
    " The Tonalux mixer               \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\n",
    " architecture has the ability    \xB3                                           \xB3\n",
    " to create a phase delay in      \xB3                                           \xB3\n",
    " the audio signal. On all        \xB3linein \xCD\xCD\xCD\xCD\xCD\xCD\xCB\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB                 \xB3\n",
    // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): split so that \xB3 does not take the C in
    " Tonalux cards, every            \xB3" "CD-in  \xCD\xCD\xCD\xCD\xCB\xCD\xBA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB \xBA                 \xB3\n",
    " audio mixer channel can be      \xB3" "FM     \xCD\xCD\xCB\xCD\xBA\xCD\xBA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB \xBA \xBA                 \xB3\n",
    " connected to a \"PLAY ONLY\"      \xB3         \xBA \xBA \xBA       \xBA \xBA \xBA                 \xB3\n",
    " path or \"PLAY and RECORD\"       \xB3         \x19 \x19 \x19       \x19 \x19 \x19                 \xB3\n",
    " path. The actual \"PLAY and      \xB3       \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF    \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF  \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xDA\xC4\x11\xB3\n",
    " RECORD\" path involves a longer  \xB3       \xB3play &\xC6\xCD\xCB\xCD>\xB5 play \xC6\xCD>\xB5 Master \xC6\xCD\xB5  \xB3\n",
    " path through the recording      \xB3       \xB3record\xB3 \xBA  \xB3 only \xB3  \xB3 Volume \xB3 \xC0\xC4\x11\xB3\n",
    " circuitry before it is sent     \xB3       \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9 \xBA  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9  \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9    \xB3\n",
    " out the play path. This longer  \xB3         \x18 \x18 \x18  \xBA    \x18 \x18 \x18                 \xB3\n",
    " path creates a delay in the     \xB3         \xBA \xBA \xBA  \xBA    \xBA \xBA \xBA                 \xB3\n",
    " signal that can be used as a    \xB3PCM    \xCD\xCD\xCA\xCD\xBA\xCD\xBA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC \xBA \xBA                 \xB3\n",
    " Surround Sound (r) Encoder!     \xB3Mic    \xCD\xCD\xCD\xCD\xCA\xCD\xBA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC \xBA                 \xB3\n",
    " The technique is now simple:    \xB3SB PCM \xCD\xCD\xCD\xCD\xCD\xCD\xCA\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC                 \xB3\n",
    " send the left channel           \xB3                \xBA                          \xB3\n",
    " through the \"PLAY ONLY\"         \xB3                \x19                          \xB3\n",
    " path, and the right channel     \xB3               PCM                         \xB3\n",
    " through the \"PLAY and           \xB3              record                       \xB3\n",
    " RECORD\" path!                   \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\n\n",
};

// Page 3: how to connect the card, then the connection diagram.
const char* const CONNECTION_PAGE_TEXT[9] = {
    "REMEMBER! you need to connect the stereo output of the Tonalux\n",
    "to a Surround Sound receiver/decoder that has 4 speakers hooked up\n",
    "in the LEFT/CENTER/RIGHT and REAR positions.\n\n",
    "                                         \xD6\xC4\x11 Left\n",
    "   \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB3    \xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF   \xC7\xC4\x11 Center\n",
    "   \xB3Tonalux   \xB3\xCD\xCD\xCD>\xB3 Stereo Surround \xC6\xCD\xCD>\xB9         \n",
    "   \xB3          \xB3    \xB3 Sound Receiver  \xB3   \xC7\xC4\x11 Rear  \n",
    "   \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB3    \xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9   \xD3\xC4\x11 Right \n\n",
    "\n\n",
};

// The usage text.
const char* const USAGE_TEXT[12] = {
    "To Use: DOS> SRND -Fxxxxx -K -Mxx -Rxxxxx -X\n\n",
    "Where:  -Fxxxxx is a raw PCM file to be played.\n",
    "        -K      Use this if you don't have a joystick.\n",
    "        -Mxx    is the mixer channel:\n",
    "                  0 = for FM channels.       4 = Microphone.\n",
    "                  2 = External Line-in jack. 5 = Tonalux PCM. (default)\n",
    "                  3 = Internal Line-in jack. 6 = PC Speaker.\n",
    "        -Rxxxxx is the sample rate.\n",
    "        -X      to swap left and right channels\n\n",
    "This program uses a joystick to position the sound around the four speaker.\n",
    "If you do not have a joystick, then use the -K switch to use keyboard input.\n",
    "Other devices, such as, the FM chip may be selected via keys 0-7.\n\n",
};
// clang-format on
