// The consistency checks of a shapefile set on arbitrary .shp, .shx and .dbf bytes
// (in GDAL's memory file system): they never crash or hang, and a set they let
// through at the start is walked to the end with a verdict either way.

#include "fuzz_check.h"

#include "cadastral/shapefile_consistency.h"
#include "common/error.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <cpl_vsi.h>

#include <string>
#include <vector>

namespace {

void put(const char* path, const std::vector<uint8_t>& bytes)
{
    // GDAL copies nothing: the buffer is handed over and freed with the file.
    auto* copy = static_cast<GByte*>(VSIMalloc(bytes.size() ? bytes.size() : 1));
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    VSIFCloseL(VSIFileFromMemBuffer(path, copy, vsi_l_offset(bytes.size()), TRUE));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const auto shx = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    const auto dbf = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    navrik::ConsistencyLimits limits;
    limits.window_bytes = in.ConsumeIntegralInRange<size_t>(1, 512);
    limits.side_window_bytes = in.ConsumeIntegralInRange<size_t>(1, 256);
    limits.entries_per_read = in.ConsumeIntegralInRange<size_t>(1, 64);
    limits.max_deferred = in.ConsumeIntegralInRange<size_t>(1, 64);
    const int fields_read = in.ConsumeIntegralInRange(0, 8);
    const auto shp = in.ConsumeRemainingBytes<uint8_t>();

    put("/vsimem/fuzz/set.shp", shp);
    put("/vsimem/fuzz/set.shx", shx);
    put("/vsimem/fuzz/set.dbf", dbf);
    try {
        navrik::ShapefileConsistency checks(QStringLiteral("/vsimem/fuzz/set.shp"), limits);
        FUZZ_CHECK(checks.record_count() >= 0, "negative record count");
        try {
            checks.finish(fields_read);
        } catch (const navrik::Error& e) {
            FUZZ_CHECK(!e.message().isEmpty(), "a walk verdict without a message");
        }
    } catch (const navrik::Error& e) {
        FUZZ_CHECK(!e.message().isEmpty(), "a header verdict without a message");
    }
    VSIRmdirRecursive("/vsimem/fuzz");
    return 0;
}
