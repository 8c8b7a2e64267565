/*
 * Prefers an Error's stored QString; other exceptions' what() is decoded as UTF-8.
 */
#include "common/error.h"

namespace navrik {

QString error_text(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Error*>(&e))
        return own->message();
    return QString::fromUtf8(e.what());
}

}  // namespace navrik
