#pragma once

#include <cstdint>
#include <string>

namespace navrik::gen {

// Writes parcels 0..count-1 of CadastreModel(seed) as a Shapefile set at
// `shp_path` (.shp, .shx, .dbf and .prj in EPSG:5186), replacing any set of that
// name. The .dbf holds CP949 bytes and no code page mark, and no .cpg is written,
// as in the maps that the land registry hands out. Throws std::runtime_error.
void write_cadastre(const std::string& shp_path, std::int64_t count, std::uint64_t seed);

}  // namespace navrik::gen
