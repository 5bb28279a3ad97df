/*
 * Reads a run's inputs into a RunInputs and stops at the first failure, leaving its message in
 * `error`. The script comes first, then the DOS program with its command tail, then the line-in
 * file; an option left empty skips its step. The files the options name, joined by the pictures
 * the parsed script asks for, are compared last, so the script must be read before that check.
 */
#include "host/run_inputs.h"

#include <algorithm>

#include "host/files/input_file.h"
#include "host/run_files.h"
#include "lazy/x86emu_library.h"

namespace host {

namespace {

// The most a script and a DOS program may hold: a script of 16 MiB is some 800000 lines, and DOS
// loads no program larger than conventional memory.
constexpr size_t SCRIPT_MOST_BYTES = size_t(16) << 20;
constexpr size_t PROGRAM_MOST_BYTES = size_t(1) << 20;

bool read_script(const Options& o, Script& script, std::string& error) {
    std::string text, why;
    if (!read_input_file(o.script_file, SCRIPT_MOST_BYTES, text, why)) {
        error = cannot_open("script", o.script_file, why);
        return false;
    }
    // The parser's own message is kept and gets the file's name in front, so `error` is both read
    // and written here.
    if (!parse_script(text, script, error)) {
        error = "script \"" + o.script_file + "\", " + error;
        return false;
    }
    // Zero means the script has no screen action; any other value is the line number that the
    // message gives.
    if (script.first_screen_line && o.screen_log_file.empty()) {
        error = "script \"" + o.script_file + "\", line " + std::to_string(script.first_screen_line) +
                ": screen needs --screen-log=FILE";
        return false;
    }
    return true;
}

bool read_exec_program(const Options& o, RunInputs& in, std::string& error) {
    std::string bytes, why;
    // The library is loaded before the program file is read, so if both fail, the library's error
    // is the one reported.
    if (!load_x86emu(error)) {
        error = "--exec: " + error;
        return false;
    }
    if (!read_input_file(o.exec_file, PROGRAM_MOST_BYTES, bytes, why)) {
        error = cannot_open("program", o.exec_file, why);
        return false;
    }
    if (!emu::parse_program(std::vector<uint8_t>(bytes.begin(), bytes.end()), in.exec_image, error)) {
        error = "--exec: \"" + o.exec_file + "\": " + error;
        return false;
    }
    return emu::command_tail(o.program_args, in.exec_tail, error);
}

}  // namespace

bool read_inputs(const Options& o, RunInputs& in, std::string& error) {
    if (o.trace_limit_bytes && o.trace_file.empty()) {
        error = "--trace-limit needs --trace=FILE";
        return false;
    }
    if (!o.script_file.empty() && !read_script(o, in.script, error)) return false;
    if (!o.exec_file.empty() && !read_exec_program(o, in, error)) return false;
    if (!o.audio.line_in_file.empty() && !in.line_in.open(o.audio.line_in_file, error)) return false;
    std::vector<NamedFile> files = run_files(o);
    // The script's pictures are outputs too; a file that several shots name is taken again.
    for (const ScriptAction& a : in.script.actions)
        if (a.kind == ScriptAction::Kind::Shot &&
            std::none_of(files.begin(), files.end(),
                         [&a](const NamedFile& f) { return f.option == "shot" && f.path == a.file; }))
            files.push_back({"shot", a.file, NamedFile::Use::Output});
    return check_files_apart(files, error);
}

}  // namespace host
