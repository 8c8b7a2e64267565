// The WKB walk behind the transform to WGS84, on arbitrary bytes: never reads or
// writes out of bounds; what it accepts it writes as 2D WKB of exactly the size it
// announced, consuming exactly the coordinates it collected; and that 2D form is
// accepted again with the same size and the same coordinates.

#include "fuzz_check.h"

#include "cadastral/wkb_2d.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `size` bytes, so any read past the end is caught.
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    std::memcpy(copy.get(), data, size);
    const QByteArrayView wkb(copy.get(), qsizetype(size));

    std::vector<double> xs{1.5}, ys{2.5};  // earlier content must survive a refusal
    const std::optional<std::size_t> size_2d = navrik::wkb_collect_xy(wkb, xs, ys);
    FUZZ_CHECK(xs.size() == ys.size(), "x and y counts differ");
    FUZZ_CHECK(xs.front() == 1.5 && ys.front() == 2.5, "earlier coordinates changed");
    if (!size_2d) {
        FUZZ_CHECK(xs.size() == 1, "a refused geometry left coordinates behind");
        return 0;
    }

    // Write with exactly the announced room.
    std::unique_ptr<char[]> out(new char[*size_2d ? *size_2d : 1]);
    const double* x = xs.data() + 1;
    const double* y = ys.data() + 1;
    navrik::wkb_write_2d(wkb, x, y, out.get());
    FUZZ_CHECK(x == xs.data() + xs.size() && y == ys.data() + ys.size(),
               "the writer did not use every collected coordinate exactly once");

    std::vector<double> xs2, ys2;
    const std::optional<std::size_t> again =
        navrik::wkb_collect_xy(QByteArrayView(out.get(), qsizetype(*size_2d)), xs2, ys2);
    FUZZ_CHECK(again && *again == *size_2d, "the 2D form is not accepted again at the same size");
    xs.erase(xs.begin());
    ys.erase(ys.begin());
    FUZZ_CHECK(same_bits(xs, xs2) && same_bits(ys, ys2), "the 2D form carries other coordinates");
    return 0;
}
