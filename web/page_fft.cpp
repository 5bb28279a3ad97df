// FFTW's functions that the filters use (lazy/fftw_library.h), for the page: Debian's FFTW is
// native code the page cannot load, and the page's build takes no emscripten port. The same plans
// and results as FFTW's (unnormalised transforms, the split real-to-complex layout of n/2 + 1
// bins), by an iterative radix-2 transform, and for other sizes Bluestein's chirp through one of a
// power of two. The native build links lazy/fftw_library.cpp instead.
#include <complex>
#include <numbers>
#include <vector>

#include "lazy/fftw_library.h"

namespace {

using Complex = std::complex<double>;

bool power_of_two(size_t n) {
    return n && (n & (n - 1)) == 0;
}

// In place; sign -1 forward, +1 backward, unnormalised.
void radix2(std::vector<Complex>& a, int sign) {
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = sign * 2 * std::numbers::pi / double(len);
        for (size_t k = 0; k < len / 2; ++k) {
            const Complex w = std::polar(1.0, angle * double(k));
            for (size_t i = 0; i < n; i += len) {
                const Complex u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// Any size: Bluestein's identity nk = (n^2 + k^2 - (k - n)^2) / 2 makes the transform a convolution.
void transform(std::vector<Complex>& a, int sign) {
    const size_t n = a.size();
    if (n <= 1) return;
    if (power_of_two(n)) return radix2(a, sign);
    size_t m = 1;
    while (m < 2 * n - 1) m <<= 1;
    std::vector<Complex> chirp(n), x(m), y(m);
    for (size_t k = 0; k < n; ++k) {
        const double kk = double((k * k) % (2 * n));
        chirp[k] = std::polar(1.0, sign * std::numbers::pi * kk / double(n));
    }
    for (size_t k = 0; k < n; ++k) x[k] = a[k] * chirp[k];
    y[0] = std::conj(chirp[0]);
    for (size_t k = 1; k < n; ++k) y[k] = y[m - k] = std::conj(chirp[k]);
    radix2(x, -1);
    radix2(y, -1);
    for (size_t i = 0; i < m; ++i) x[i] *= y[i];
    radix2(x, 1);
    for (size_t k = 0; k < n; ++k) a[k] = x[k] / double(m) * chirp[k];
}

}  // namespace

struct fftwf_plan_s {
    size_t n;
    bool forward;
};
struct fftw_plan_s {
    size_t n;
    int sign;
    fftw_complex *in, *out;
};

namespace {

fftwf_plan split_plan(int rank, const fftwf_iodim* dims, bool forward) {
    if (rank != 1 || dims[0].n < 1 || dims[0].is != 1 || dims[0].os != 1) return nullptr;
    return new fftwf_plan_s{size_t(dims[0].n), forward};
}

fftwf_plan plan_r2c(int rank, const fftwf_iodim* dims, int, const fftwf_iodim*, float*, float*, float*,
                    unsigned) {
    return split_plan(rank, dims, true);
}
fftwf_plan plan_c2r(int rank, const fftwf_iodim* dims, int, const fftwf_iodim*, float*, float*, float*,
                    unsigned) {
    return split_plan(rank, dims, false);
}

void execute_r2c(const fftwf_plan p, float* in, float* re, float* im) {
    std::vector<Complex> a(p->n);
    for (size_t k = 0; k < p->n; ++k) a[k] = in[k];
    transform(a, FFTW_FORWARD);
    for (size_t k = 0; k <= p->n / 2; ++k) re[k] = float(a[k].real()), im[k] = float(a[k].imag());
}

void execute_c2r(const fftwf_plan p, float* re, float* im, float* out) {
    const size_t n = p->n;
    std::vector<Complex> a(n);
    for (size_t k = 0; k <= n / 2; ++k) a[k] = {re[k], im[k]};
    for (size_t k = n / 2 + 1; k < n; ++k) a[k] = std::conj(a[n - k]);
    transform(a, FFTW_BACKWARD);
    for (size_t k = 0; k < n; ++k) out[k] = float(a[k].real());
}

void destroy_split(fftwf_plan p) {
    delete p;
}

fftw_plan plan_dft_1d(int n, fftw_complex* in, fftw_complex* out, int sign, unsigned) {
    return n < 1 ? nullptr : new fftw_plan_s{size_t(n), sign, in, out};
}

void execute(const fftw_plan p) {
    std::vector<Complex> a(p->n);
    for (size_t k = 0; k < p->n; ++k) a[k] = {p->in[k][0], p->in[k][1]};
    transform(a, p->sign);
    for (size_t k = 0; k < p->n; ++k) p->out[k][0] = a[k].real(), p->out[k][1] = a[k].imag();
}

void destroy(fftw_plan p) {
    delete p;
}

}  // namespace

namespace host {

const FftwLibrary* load_fftw(std::string&) {
    static const FftwLibrary library = [] {
        FftwLibrary l;
        l.f.plan_guru_split_dft_r2c = plan_r2c;
        l.f.plan_guru_split_dft_c2r = plan_c2r;
        l.f.execute_split_dft_r2c = execute_r2c;
        l.f.execute_split_dft_c2r = execute_c2r;
        l.f.destroy_plan = destroy_split;
        l.d.plan_dft_1d = plan_dft_1d;
        l.d.execute = execute;
        l.d.destroy_plan = destroy;
        return l;
    }();
    return &library;
}

}  // namespace host
