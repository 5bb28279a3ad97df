// Every host option, once. A new option is one entry here (and its field in Options, and its row in
// README.md's table, which a test holds to this one): the parser, --help and the list of a run's
// files follow from it. The entries are in the help's order, and a run applies them in this order
// too (--card-model's board before --card-revision's revision bits).
#include "host/option_table.h"

#include <sys/stat.h>

#include "emu/card/tonalux.h"
#include "emu/txsound.h"
#include "host/listen/hrtf.h"
#include "host/options.h"
#include "host/plot/plot_file.h"

namespace host {

namespace {

using Use = NamedFile::Use;

// Runs while the command line is parsed, so a path the plot writer has no format for is refused
// before the run starts, not after it when the picture is due. On refusal the message carries the
// path; parse_options puts the option's name in front.
bool plot_extension(const std::string& path, std::string& error) {
    // Filled by plot_format_of and then dropped: only its yes or no matters here, and Options
    // keeps the path alone.
    PlotFormat format;
    return plot_format_of(path, format) || refuse(error, "\"" + path + "\" is not a .svg, .png or .txt file");
}

// Accepts a path of at least five characters that ends in ".png", compared byte for byte: "a.png"
// passes, while ".png" alone and "a.PNG" are refused.
bool png_extension(const std::string& path, std::string& error) {
    // The length test must come first. For a shorter path such as "abc", size() - 4 would wrap
    // round to a huge position and compare would throw std::out_of_range.
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    return png || refuse(error, "\"" + path + "\" is not a .png file");
}

// Judges the folder against the real file system at parse time, a relative path counting from the
// current folder. It runs more than once for one value: HostCli's check calls it with a scratch
// Options, then parse_options with the real one, so it must do nothing that cannot be repeated.
bool take_drive_c(const std::string& v, Options& o, std::string& error) {
    struct stat st {};
    // An empty drive_c in Options stands for the current folder, so an empty value is refused here
    // instead of quietly meaning the default.
    if (v.empty()) return refuse(error, "needs a FOLDER");
    // Returns plain false because may_be_a_name was handed `error` to fill; calling refuse here
    // would replace its reason.
    if (!may_be_a_name(v, false, error)) return false;
    // stat follows symbolic links, so a link to a folder is accepted. A path that does not exist
    // and one that is a plain file get the same message.
    if (::stat(v.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return refuse(error, "\"" + v + "\" is not a folder");
    // Stored only after every check has passed, so a refused value leaves the options as they
    // were.
    o.drive_c = v;
    return true;
}

// How the run is shown, and the files it reads and writes.
std::vector<OptionSpec> run_options() {
    // The name "--clock" is also spelled in judge_together, which asks CLI11 whether the option
    // was given and picks a default clock if not; rename it in both places. "--console" needs no
    // such question, as its "auto" is a value of its own that judge_together replaces once all
    // entries are applied.
    return {
        choice_option<ConsoleMode>(
            "--console",
            {{"auto", ConsoleMode::Auto,
              "the window where a display is there, else the screen console on a terminal, else text "
              "(the default)"},
             {"window", ConsoleMode::Window,
              "the emulated 80x25 screen as a VGA shows it and the speaker meter, in a window "
              "(Alt-Enter: full screen; the close box leaves at once)"},
             {"screen", ConsoleMode::Screen, "draw the emulated 80x25 screen in the terminal"},
             {"text", ConsoleMode::Text, "write the program's output as UTF-8"},
             {"cp437", ConsoleMode::Cp437, "write the program's output as its exact code page 437 bytes"}},
            "", [](auto& o) -> auto& { return o.console; }),
        choice_option<emu::ClockMode>(
            "--clock",
            {{"real", emu::ClockMode::Real,
              "machine time follows the wall clock (the default when standard input is a terminal)"},
             {"virtual", emu::ClockMode::Virtual,
              "time jumps to the next event: fast, exactly repeatable, input from the script only (the "
              "default otherwise)"}},
            "", [](auto& o) -> auto& { return o.clock; }),
        file_option(
            "--script", Use::Input, "keys, joystick moves and screen snapshots at set machine times",
            [](auto& o) -> auto& { return o.script_file; }),
        file_option(
            "--screen-log", Use::Output, "where the script's screen snapshots go",
            [](auto& o) -> auto& { return o.screen_log_file; }),
        file_option(
            "--trace", Use::Output, "the program's ports, interrupts, far calls and vector changes",
            [](auto& o) -> auto& { return o.trace_file; }),
        custom_option("--trace-limit", "SIZE", OptionKind::Number,
                      "stop the trace before it grows past SIZE bytes (K, M, G: KiB, MiB, GiB; at least 1K), "
                      "with a last line \"T limit SIZE\"; a trace grows by 60-120 MB an hour of machine time",
                      [](const std::string& v, Options& o, std::string& error) {
                          // 1024 is the smallest size accepted, so "1K" just passes and "1023"
                          // does not. That also keeps 0, which means no limit in Options, from
                          // being set by a value.
                          return parse_size(v, 1024, o.trace_limit_bytes) ||
                                 refuse(error,
                                        "\"" + v + "\" is not a size of at least 1K (bytes, or K, M, G)");
                      }),
        file_option(
            "--plot", Use::Output,
            "after the run, a picture of it (.svg or .png): the receiver's feeds, the mixer levels and "
            "path the program set, the keys and moves; .txt: the numbers behind the picture",
            [](auto& o) -> auto& { return o.plot_file; }, plot_extension),
        file_option(
            "--screenshot", Use::Output,
            "when the run ends, the window's picture (the screen and the meter) as a .png, with any "
            "console and in virtual time too",
            [](auto& o) -> auto& { return o.screenshot_file; }, png_extension),
    };
}

// The rest of the run: how long, which program, the joystick, and the host's own questions.
std::vector<OptionSpec> program_options() {
    // HostCli skips the "--help" entry by its name, since CLI11 answers that flag itself and
    // parse_options then sets `help` directly. The entry still has to be here for the help text
    // and for find_host_option. "--version" is taken like other flags, but parse_options returns
    // before the rules between options are judged.
    return {
        seconds_option(
            "--timeout", "stop a run that has not ended after this much machine time",
            [](auto& o) -> auto& { return o.timeout_ns; }),
        file_option(
            "--exec", Use::Input,
            "run this DOS program (SRND.COM, or any .COM or .EXE) on a processor core in the machine "
            "instead of the built-in demo",
            [](auto& o) -> auto& { return o.exec_file; }),
        number_option(
            "--instruction-ns", "N", 1, 1000000, "nanoseconds",
            "what one instruction of the core costs in machine time (12; 250 is about a 16 MHz 386SX)",
            [](Options& o, long n) { o.instruction_ns = n; }),
        custom_option("--drive-c", "FOLDER", OptionKind::Name,
                      "under --exec, the folder that is the program's drive C: (the current folder); no name "
                      "the program gives leads out of it",
                      take_drive_c),
        choice_option<JoystickMode>(
            "--joystick",
            {{"auto", JoystickMode::Auto},
             {"controller", JoystickMode::Controller},
             {"mouse", JoystickMode::Mouse},
             {"none", JoystickMode::None}},
            "joystick A: auto (a game controller if one is there, else none), controller, "
            "mouse (over the window or the screen console) or none; a script with joy lines "
            "drives it instead",
            [](auto& o) -> auto& { return o.joystick; }),
        flag_option(
            "--help", "this text", [](auto& o) -> auto& { return o.help; }),
        flag_option(
            "--version", "srnd's version and the libraries it runs with",
            [](auto& o) -> auto& { return o.version; }),
    };
}

// Several entries write to the same o.sound.card, so their order decides who wins. parse_options
// walks this table, not the command line: "--card-revision=5 --card-model=2" applies the model
// first and ends with revision 5. The bounds given to number_option also keep the narrowing casts
// exact, such as 0-15 for an IRQ in a uint8_t.
std::vector<OptionSpec> machine_options() {
    return {
        number_option("--memory", "KIB", 64, 640, "KiB", "conventional memory, 64-640 (640)",
                      [](Options& o, long n) { o.memory_kib = unsigned(n); }),
        choice_option<emu::CpuClass>(
            "--cpu",
            {{"8086", emu::CpuClass::I8086}, {"286", emu::CpuClass::I80286}, {"386", emu::CpuClass::I80386}},
            "processor class (386); under --exec an instruction the class does not have stops the run",
            [](auto& o) -> auto& { return o.cpu; }),
        choice_option<bool>(
            "--strict", {{"yes", true}, {"no", false}},
            "a broken hardware rule stops the run (yes), or only warns",
            [](auto& o) -> auto& { return o.strict; }),
        custom_option("--card", "BASE|none", OptionKind::Choice,
                      "the Tonalux card's base port: 0x388, 0x384, 0x38C, 0x288 (0x388)",
                      [](const std::string& v, Options& o, std::string& error) {
                          // "none" goes through the same parser as the ports, unlike in --driver,
                          // where it is handled in the entry itself.
                          return emu::tonalux_parse_base(v, o.sound.card) ||
                                 refuse(error, "\"" + v + "\" is not 0x388, 0x384, 0x38C, 0x288 or none");
                      }),
        custom_option("--card-model", "M", OptionKind::Choice,
                      "the board: 0, 1, 2, 2b, 3, unmatched (2, revision 3)",
                      [](const std::string& v, Options& o, std::string& error) {
                          // Has no value until the name is recognised, so it may be read only
                          // after the test below succeeds.
                          emu::TonaluxPreset preset;
                          if (!emu::tonalux_preset_from_name(v, preset))
                              return refuse(error, "\"" + v + "\" is not 0, 1, 2, 2b, 3 or unmatched");
                          // Changes the card settings in place, on top of what --card put there.
                          // An entry whose value should outlast the preset has to stand after this
                          // one.
                          emu::tonalux_apply_preset(o.sound.card, preset);
                          return true;
                      }),
        number_option("--card-revision", "N", 0, 7, "", "board revision 0-7 read from its control register",
                      [](Options& o, long n) { o.sound.card.revision = uint8_t(n); }),
        // The card's jumpers and what its driver was told are the same setting.
        number_option(
            "--dma", "N", 0, 7, "", "the card's DMA channel, as its driver reports it (5)",
            [](Options& o, long n) { o.sound.card.dma_channel = o.sound.driver.dma_channel = uint8_t(n); }),
        number_option("--irq", "N", 0, 15, "", "the card's IRQ line, as its driver reports it (7)",
                      [](Options& o, long n) { o.sound.card.irq = o.sound.driver.irq = uint8_t(n); }),
        custom_option(
            "--driver", "none|V", OptionKind::Choice,
            "the resident driver TXSOUND.SYS: not loaded, or version V (1.03); 1.02 and lower are too "
            "old for the demo",
            [](const std::string& v, Options& o, std::string& error) {
                // Nothing in this table sets `loaded` back to true, and nothing needs to:
                // parse_options applies only the last value given. With "--driver=none
                // --driver=1.03" the real options see just "1.03", and `loaded` keeps its default.
                if (v == "none") {
                    o.sound.driver.loaded = false;
                    return true;
                }
                return emu::txsound_parse_version(v, o.sound.driver.version) ||
                       refuse(error, "\"" + v + "\" is not none or a version such as 1.03");
            }),
        choice_option<bool>(
            "--driver-shadow", {{"yes", true}, {"no", false}},
            "no: the driver keeps its register shadow to itself",
            [](auto& o) -> auto& { return o.sound.driver.offers_shadow; }),
        number_option("--driver-entries", "N", 0, 10, "", "entries in the driver's table, 0-10 (10)",
                      [](Options& o, long n) { o.sound.driver.entry_count = uint16_t(n); }),
    };
}

// The three WAV recordings have a field each, so one run can ask for all of them. --audio-device
// keeps a device name and the word "list" in the same field, which leaves telling them apart to
// the code that reads it.
std::vector<OptionSpec> sound_options() {
    return {
        choice_option<AudioMode>(
            "--audio", {{"auto", AudioMode::Auto}, {"none", AudioMode::None}},
            "the sound (see --listen) to the audio device when the clock is real (auto; if "
            "none opens, one line says so and the run goes on silent)",
            [](auto& o) -> auto& { return o.audio.audio; }),
        file_option(
            "--wav", Use::Output, "record the card's stereo output (16-bit WAV at the card's rate)",
            [](auto& o) -> auto& { return o.audio.wav_file; }),
        file_option(
            "--speakers-wav", Use::Output,
            "record the surround receiver's feeds: left, centre, right, surround",
            [](auto& o) -> auto& { return o.audio.speakers_wav_file; }),
        choice_option<DecoderMode>(
            "--decoder", {{"active", DecoderMode::Active}, {"passive", DecoderMode::Passive}},
            "the receiver: steering toward the dominant direction like Pro Logic (active, "
            "the default) or the plain matrix (passive)",
            [](auto& o) -> auto& { return o.audio.decoder; }),
        file_option(
            "--line-in", Use::Input,
            "play an audio file (any format libsndfile reads, looped) into the card's external line-in "
            "jack: mixer source 2 (-M2 or key 2)",
            [](auto& o) -> auto& { return o.audio.line_in_file; }),
        choice_option<ListenMode>(
            "--listen",
            {{"auto", ListenMode::Auto},
             {"card", ListenMode::Card},
             {"speakers", ListenMode::Speakers},
             {"headphones", ListenMode::Headphones}},
            "what the device plays: the card's stereo (for a real surround receiver), the "
            "receiver's feeds on a 4.0 or 5.1 device, or binaural for headphones; auto (the "
            "default): speakers when the device has 4 or more channels, otherwise headphones",
            [](auto& o) -> auto& { return o.audio.listen; }),
        file_option(
            "--hrtf", Use::Input,
            "the head-related impulse responses for headphones (a SOFA file; default: " +
                std::string(Hrtf::DEFAULT_PATH) + ")",
            [](auto& o) -> auto& { return o.audio.hrtf_file; }),
        file_option(
            "--listen-wav", Use::Output, "record exactly what the device plays (at the card's rate)",
            [](auto& o) -> auto& { return o.audio.listen_wav_file; }),
        name_option(
            "--audio-device", "NAME|list", "needs a NAME (or list)",
            "the output device, by SDL's name; list: print the names and end",
            [](auto& o) -> auto& { return o.audio.device_name; }),
    };
}

// Joins the four lists in the order that both the help and parse_options follow; moving a section
// therefore also changes when its options are applied.
std::vector<OptionSpec> all_options() {
    std::vector<OptionSpec> all;
    // The first two lists share the empty heading, so their entries carry the same section.
    const std::pair<const char*, std::vector<OptionSpec>> sections[] = {{"", run_options()},
                                                                        {"", program_options()},
                                                                        {"The machine", machine_options()},
                                                                        {"The sound", sound_options()}};
    // The array is const, so each entry is copied out before its section is set; the copy is then
    // moved into the result.
    for (const auto& [heading, options] : sections)
        for (OptionSpec entry : options) {
            entry.section = heading;
            all.push_back(std::move(entry));
        }
    return all;
}

}  // namespace

// Built on the first call and unchanged afterwards, so addresses of entries stay good for the rest
// of the program. HostCli relies on this: it stores pointers to entries and its checks capture
// references to them. Returning the table by value would leave those dangling.
const std::vector<OptionSpec>& host_options() {
    static const std::vector<OptionSpec> table = all_options();
    return table;
}

// Matches the whole name exactly, dashes included: "--wav" is found, "wav" and "--wav=x.wav" are
// not. A caller holding a full word cuts it at the "=" first, as warn_of_misplaced_options does.
const OptionSpec* find_host_option(std::string_view name) {
    // The loop must bind by reference, because the address of the entry is handed out. The first
    // match wins, so a second entry with the same name would not be reached.
    for (const OptionSpec& entry : host_options())
        if (entry.name == name) return &entry;
    // An unknown name is an ordinary answer, not an error: callers pass words that may be no
    // option at all, and must test for null.
    return nullptr;
}

}  // namespace host
