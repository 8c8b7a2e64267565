// navrik_make_cadastre OUT.shp N [--seed S]
// Writes a synthetic continuous cadastre of N parcels (EPSG:5186, CP949 .dbf).

#include "cadastre_writer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

bool parse_count(const char* text, long long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && value >= 0;
}

int usage()
{
    std::fprintf(stderr, "usage: navrik_make_cadastre OUT.shp N [--seed S]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5)
        return usage();
    const std::string out = argv[1];
    long long count = 0, seed = 1;
    if (!parse_count(argv[2], count))
        return usage();
    if (argc == 5 && (std::string(argv[3]) != "--seed" || !parse_count(argv[4], seed)))
        return usage();
    if (out.size() < 4 || out.compare(out.size() - 4, 4, ".shp") != 0) {
        std::fprintf(stderr, "navrik_make_cadastre: the output path must end in .shp\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        navrik::gen::write_cadastre(out, count, static_cast<unsigned long long>(seed));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "wrote %lld parcels to %s in %.1f s\n", count, out.c_str(), took.count());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "navrik_make_cadastre: %s\n", e.what());
        return 1;
    }
    return 0;
}
