// navrik_make_cadastre OUT.shp|OUT.zip N [--seed S]
//     [--district NAME|CODE --legal-dong-codes FILE --sigungu-extents FILE]
// Writes a synthetic continuous cadastre of N parcels (EPSG:5186, CP949 .dbf), as a
// Shapefile set or as a ZIP of one. With a district, the map is a made-up sample of
// that real district: its real legal-dong codes in the PNUs, its land in the
// district's box, lot numbers written as the national portal writes them.

#include "cadastre_writer.h"
#include "sample_district.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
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
    std::fprintf(stderr,
                 "usage: navrik_make_cadastre OUT.shp|OUT.zip N [--seed S]\n"
                 "           [--district NAME|CODE --legal-dong-codes FILE --sigungu-extents FILE]\n");
    return 2;
}

bool ends_with(const std::string& s, const char* tail)
{
    const std::string t = tail;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string out = argv[1];
    long long count = 0, seed = 1;
    if (!parse_count(argv[2], count))
        return usage();
    std::optional<std::string> district, codes_path, extents_path;
    for (int i = 3; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[i + 1];
        if (option == "--seed") {
            if (!parse_count(value, seed))
                return usage();
        } else if (option == "--district") {
            district = value;
        } else if (option == "--legal-dong-codes") {
            codes_path = value;
        } else if (option == "--sigungu-extents") {
            extents_path = value;
        } else {
            return usage();
        }
    }
    if (district.has_value() != codes_path.has_value() || district.has_value() != extents_path.has_value()) {
        std::fprintf(stderr, "navrik_make_cadastre: --district needs --legal-dong-codes and --sigungu-extents\n");
        return 2;
    }
    const bool zip = ends_with(out, ".zip");
    if (!zip && !ends_with(out, ".shp")) {
        std::fprintf(stderr, "navrik_make_cadastre: the output path must end in .shp or .zip\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        navrik::gen::ModelLayout layout;
        std::string member_stem;
        if (district) {
            const navrik::gen::SampleDistrict place =
                navrik::gen::read_sample_district(*district, *codes_path, *extents_path);
            layout = navrik::gen::sample_layout(place, count);
            // The portal's own member names: ASCII, so that every unzip tool shows them
            // (a Hangul name in a ZIP is read as CP437 by some).
            char stem[32];
            std::snprintf(stem, sizeof stem, "LSMD_CONT_LDREG_%05d", place.code);
            member_stem = stem;
            std::fprintf(stderr, "made-up parcels in %s (%05d), %zu villages\n", place.name_utf8.c_str(),
                         place.code, layout.village_codes.size());
        }
        const navrik::gen::CadastreModel model(static_cast<unsigned long long>(seed), layout);
        if (zip)
            navrik::gen::write_cadastre_archive(out, count, model, member_stem);
        else
            navrik::gen::write_cadastre(out, count, model);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "wrote %lld parcels to %s in %.1f s\n", count, out.c_str(), took.count());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "navrik_make_cadastre: %s\n", e.what());
        return 1;
    }
    return 0;
}
