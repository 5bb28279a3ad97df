// The program's sample file as it reads it: opened and read through the machine's DOS, the header
// skipped, the store filled and the DMA buffer primed from it, for a file of any size and bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/settings.h"
#include "emu/dos/dos.h"
#include "emu/machine.h"
#include "emu/program_runtime.h"
#include "stream/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One file for the whole process, removed when it ends.
    static const struct SampleFile {
        std::string path = "/tmp/srnd_fuzz_sample_" + std::to_string(getpid()) + ".raw";
        ~SampleFile() { std::remove(path.c_str()); }
    } file;
    const std::string& path = file.path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    emu::MachineSettings machine_settings;
    machine_settings.clock = emu::ClockMode::Virtual;
    emu::Machine m(machine_settings);
    emu::SeamBinding bind(m);
    m.dos().start_program();
    app_load_image();
    stream_load_image();
    dma_buffer = pc::far_ptr(0x8000, 0);  // a page start, as the setup carves it
    settings.file_name = path.c_str();
    if (stream_load_samples() == 0) std::abort();  // a regular file always opens
    const uint32_t store = pc::linear(sample_store);
    const auto length = uint32_t(settings.store_length);
    // The samples follow the header; the loop point repeats the first two.
    for (uint32_t i = 0; i + 2 < length && 32 + i < size; ++i)
        if (m.memory.read8(store + i) != data[32 + i]) std::abort();
    if (m.memory.read8(store + length - 2) != m.memory.read8(store)) std::abort();
    return 0;
}
