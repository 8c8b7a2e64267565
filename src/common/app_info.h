/*
 * Defines the program's title and version strings as inline constants.
 */
#pragma once

#include <QString>

namespace navrik {

inline const QString APP_TITLE = QStringLiteral("NAVRIK 지적도 GPX 추출기");
inline const QString APP_VERSION = QStringLiteral("v14.1 (EXE 안정화: GDAL/PROJ 경로보정)");

}  // namespace navrik
