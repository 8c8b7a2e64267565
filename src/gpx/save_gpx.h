#pragma once

// The "GPX 저장" command without its window: reads the options as texts, writes
// the files, and says which box and status the window must show.

#include "cadastral/feature_item.h"
#include "common/notice.h"

#include <QString>
#include <optional>

namespace navrik {

struct SaveOptions {
    QString shp_path_text;      // the path entry as it stands now; its folder is the output folder
    QString corner_angle_text;  // free text; read with read_corner_angle
    bool corners_only = true;
    bool merge_one = false;
};

// The whole command. Refusals give a box and no status; every other end gives a
// box and then a status. Never throws for a failure of the save itself.
Outcome save_gpx(const FeatureItems& items, const Positions& selection, const SaveOptions& options);

// The bend angle from its text: 12.0 for an empty text or one that cannot be read,
// otherwise clamped to 0.5..60.0 (NaN gives 60.0).
double read_corner_angle(const QString& text);

// The same reading, with what became of the text: whether it was read as a number at
// all (an unreadable text gives 12.0), and whether that number had to be limited.
struct CornerAngleReading {
    double angle = 12.0;
    bool readable = true;
    bool limited = false;
};
CornerAngleReading read_corner_angle_text(const QString& text);

// A file-name-safe base for a lot number; never empty ("export" at worst).
QString safe_filename(const std::optional<QString>& name);

}  // namespace navrik
