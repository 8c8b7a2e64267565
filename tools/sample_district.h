#pragma once

// A made-up map inside one real district, for trying the program: its PNUs use the
// district's real legal-dong codes and its land lies in the district's box, so a
// load of it passes every check of place and the preview gives real addresses.
// The codes and the box come from the tables the program itself reads
// (legal-dong-codes.tsv, sigungu-extents.tsv), given by path.

#include "cadastre_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace navrik::gen {

struct SampleDistrict {
    int code = 0;               // the 5-digit 시군구 code
    std::string name_utf8;      // as the legal-dong table names it, e.g. "경기도 가평군"
    // Its villages: legal dongs in force with no ri beneath them (a ri, or a dong of a
    // city), by code.
    std::vector<std::uint64_t> villages;
    double min_lon = 0, min_lat = 0, max_lon = 0, max_lat = 0;  // its box, WGS84
};

// `district` is a 5-digit code or a name in force: the table's full name or its
// end ("가평군", "분당구", "성남시 분당구"). Throws std::runtime_error when a table
// cannot be read, the name is unknown or names several districts (each is listed),
// or the district has no box or no village.
SampleDistrict read_sample_district(const std::string& district, const std::string& legal_dong_codes_path,
                                    const std::string& sigungu_extents_path);

// The layout of `count` parcels in the district: one village per 1000 parcels,
// neighbours in code order from the first, the land centred in the district's box.
// Throws std::runtime_error when the district has too few villages or the land
// would reach beyond the box.
ModelLayout sample_layout(const SampleDistrict& district, std::int64_t count);

}  // namespace navrik::gen
