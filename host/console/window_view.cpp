/*
 * Gathers what a picture of the run is painted from, and writes a painted picture out as a PNG.
 * The first two functions read the machine at the moment of the call; write_picture_png needs no
 * machine, only an image and an open file.
 */
#include "host/console/window_view.h"

#include "emu/bios/bios.h"
#include "lazy/cairo_library.h"

namespace host {

render::TextScreen text_screen_of(emu::Machine& m) {
    const emu::VideoBios& video = m.bios().video();
    render::TextScreen screen;
    screen.cells = m.memory.data() + emu::TEXT_SCREEN;
    screen.cursor_row = video.cursor_row();
    screen.cursor_col = video.cursor_col();
    screen.cursor_shape = m.memory.read16(emu::bda::CURSOR_SHAPE);
    return screen;
}

render::MeterPicture meter_picture_of(emu::Machine& m, const RunView& view, const HostLineState& status) {
    // A view without a picture function still gets a default meter, so the hints have a place.
    render::MeterPicture picture = view.picture ? view.picture(m) : render::MeterPicture{};
    picture.hints = host_line_parts(status);
    return picture;
}

namespace {

// A short write becomes a cairo error, which comes back as the status of the whole PNG.
cairo_status_t to_file(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool write_picture_png(const render::Image& image, std::FILE* out, std::string& error) {
    const CairoLibrary* cairo = load_cairo(error);
    if (!cairo) return false;
    cairo_surface_t* surface = cairo->image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    cairo_status_t status = cairo->surface_status(surface);
    // Cairo returns an error surface rather than null, so the status decides, and destroying it
    // below is right either way.
    if (status == CAIRO_STATUS_SUCCESS) {
        cairo->surface_flush(surface);
        unsigned char* data = cairo->image_surface_get_data(surface);
        // Cairo's stride is in bytes, the target's in four-byte pixels: 2560 becomes 640.
        const int stride = cairo->image_surface_get_stride(surface);
        render::Target target{reinterpret_cast<uint32_t*>(data), stride / 4, image.width, image.height,
                              render::PixelOrder::Xrgb};
        render::scale_rect(image, {0, 0, image.width, image.height}, 1, target, 0, 0);
        // Cairo must be told of pixels written behind its back before it reads them.
        cairo->surface_mark_dirty(surface);
        status = cairo->surface_write_to_png_stream(surface, to_file, out);
    }
    cairo->surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo->status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace host
