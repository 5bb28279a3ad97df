// A SOFA file of any bytes, read as a run reads one: by the reader apart from this process, its
// reply checked. Whatever libmysofa does with the bytes, this process gets responses within bounds
// or a reason, and nothing else.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/listen/sofa_guard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = [] {
        host::set_sofa_reader_program(SRND_BINARY);
        return ::memfd_create("sofa", MFD_CLOEXEC);
    }();
    if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
    const std::vector<double> speakers = {-30, 0, 30, -110, 110};
    std::vector<host::EarResponses> responses;
    std::string why;
    if (host::guarded_read_sofa(fd, 11048, speakers, responses, why)) {
        if (!why.empty() || !host::check_responses(responses, speakers.size()).empty()) std::abort();
    } else if (why.empty() || !responses.empty()) {
        std::abort();
    }
    return 0;
}
