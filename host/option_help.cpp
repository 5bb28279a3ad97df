// The help, made from the option table.
#include "host/option_table.h"
#include "host/options.h"

namespace host {

namespace {

constexpr size_t HELP_COLUMN = 22;  // where an option's words start
// Counted in bytes, so a character outside ASCII uses up more than one column.
constexpr size_t HELP_WIDTH = 100;

// `label` in the first column, then `text` wrapped into the second.
std::string help_entry(const std::string& label, const std::string& text) {
    std::string out = "  " + label;
    size_t col = out.size();
    // At least one space must part label and text. With the two leading spaces, 19 characters is
    // the longest label that shares its line (21 + 1 is not over 22); one of 20 gets a line to
    // itself. This also keeps the unsigned HELP_COLUMN - col below from wrapping round.
    if (col + 1 > HELP_COLUMN) {
        out += "\n";
        col = 0;
    }
    out += std::string(HELP_COLUMN - col, ' ');
    col = HELP_COLUMN;
    size_t at = 0;
    bool line_empty = true;
    while (at < text.size()) {
        // For the last word find gives npos, which min turns into the text's end; end + 1 then
        // stops the loop.
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        at = end + 1;
        // The 1 is the space before the word: at column 90 a word of 9 ends at exactly 100 and
        // stays, one of 10 moves down. A word too long for any line still goes on an empty one.
        if (!line_empty && col + 1 + word.size() > HELP_WIDTH) {
            out += "\n" + std::string(HELP_COLUMN, ' ');
            col = HELP_COLUMN;
            line_empty = true;
        }
        if (!line_empty) {
            out += ' ';
            ++col;
        }
        out += word;
        col += word.size();
        line_empty = false;
    }
    return out + "\n";
}

// A heading is written whenever the section differs from the previous entry's, so a section's
// options must stand together in the table or its heading repeats. Starting from an empty name
// leaves the unheaded first part without one.
std::string option_entries() {
    std::string out;
    std::string section;
    for (const OptionSpec& entry : host_options()) {
        if (entry.section != section) {
            section = entry.section;
            out += "\n" + section + ":\n";
        }
        // An option may have lines for its words, a paragraph of its own, or both; with neither it
        // does not show in the help.
        for (const auto& [word, help] : entry.word_help) out += help_entry(entry.name + "=" + word, help);
        if (!entry.help.empty())
            out += help_entry(entry.value.empty() ? entry.name : entry.name + "=" + entry.value, entry.help);
    }
    return out;
}

}  // namespace

// Fixed text, not made from the table: a change to one of these options there must be repeated
// here.
std::string short_usage() {
    return "Usage: srnd [--console=screen|text|cp437] [--clock=real|virtual] [--script=FILE]\n"
           "            [--screen-log=FILE] [--trace=FILE] [--timeout=SECONDS] [--] [PROGRAM ARGUMENTS]\n"
           "srnd --help tells more.\n";
}

// The program's arguments are written out here but go through help_entry, so that they line up
// with the host options.
std::string usage_text() {
    return "Usage: srnd [HOST OPTIONS] [--] [PROGRAM ARGUMENTS]\n"
           "Runs the Tonalux surround demo on an emulated PC/AT. Host options come first, each as\n"
           "--name=value; the first argument that does not start with \"--\", or everything after a\n"
           "bare \"--\", goes to the program unchanged (srnd -- --K hands it \"--K\"). Numbers are\n"
           "decimal, with an optional fraction and exponent (90, 1.5, 2e3).\n"
           "\n" +
           option_entries() +
           "\n"
           "The program's own arguments, as on DOS (\"/\" and \"-\" before the letter optional, the\n"
           "letter in either case):\n" +
           help_entry("-Ffile", "the raw sample file to play (a 32-byte header, then unsigned 8-bit mono)") +
           help_entry("-K", "keyboard only: the arrow keys move the sound, no joystick") +
           help_entry("-Mn",
                      "mixer source 0-7: 0 FM, 2 external line-in, 3 internal line-in, 4 microphone, "
                      "5 Tonalux PCM (the default), 6 PC speaker, 7 SB PCM") +
           help_entry("-Rrate", "sample rate in Hz (11025)") + help_entry("-X", "swap left and right") +
           help_entry("-H, -?",
                      "the information pages and the usage, then the end (status 0); with no "
                      "argument at all the same, with status 255") +
           "\n"
           "Keys at the terminal (real clock): Ctrl-\\ is Ctrl-Break, Ctrl-] leaves at once.\n"
           "Exit status: the program's own; 130 after a console break or Ctrl-]; 124 on --timeout;\n"
           "125 on a machine fault; 2 for bad options or input files, or an output that is an input\n"
           "or another output; 74 when an output could not be written; 70 on an internal error;\n"
           "128+N when stopped by signal N (129 SIGHUP, 130 SIGINT, 131 SIGQUIT, 141 SIGPIPE,\n"
           "143 SIGTERM). Outputs are written beside their names and put in place when the run ends.\n";
}

}  // namespace host
