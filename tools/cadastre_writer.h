#pragma once

#include "cadastre_model.h"

#include <cstdint>
#include <string>

namespace navrik::gen {

// Writes parcels 0..count-1 of `model` as a Shapefile set at `shp_path` (.shp,
// .shx, .dbf and .prj in EPSG:5186), replacing any set of that name. The .dbf holds
// CP949 bytes and no code page mark, and no .cpg is written, as in the maps that
// the land registry hands out. Throws std::runtime_error.
void write_cadastre(const std::string& shp_path, std::int64_t count, const CadastreModel& model);

// The same for CadastreModel(seed): the benchmark's map.
void write_cadastre(const std::string& shp_path, std::int64_t count, std::uint64_t seed);

// The set at `shp_path` (.shp, .shx, .dbf, .prj) deflated into one ZIP archive at
// `zip_path`, entries named as the files, as the national portal hands a district
// out. The archive appears whole or not at all. Throws std::runtime_error.
void zip_shapefile_set(const std::string& shp_path, const std::string& zip_path);

// The map written as a set named `member_stem` (else after the archive: 예제.zip holds
// 예제.shp, ...) in a folder beside it, zipped, the folder removed. Throws
// std::runtime_error.
void write_cadastre_archive(const std::string& zip_path, std::int64_t count, const CadastreModel& model,
                            const std::string& member_stem = {});

}  // namespace navrik::gen
