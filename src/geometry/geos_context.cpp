/*
 * Creates a reentrant GEOS handle whose two message callbacks store their latest text in a shared
 * Messages object, from which fail() builds the exception.
 */
#include "geometry/geos_context.h"

#include "common/error.h"

#include <geos_c.h>

namespace navrik {

namespace {

void on_error(const char* message, void* userdata)
{
    static_cast<GeosContext::Messages*>(userdata)->error = QString::fromUtf8(message);
}

void on_notice(const char* message, void* userdata)
{
    static_cast<GeosContext::Messages*>(userdata)->notice = QString::fromUtf8(message);
}

}  // namespace

GeosContext::GeosContext() : messages_(std::make_unique<Messages>())
{
    handle_ = GEOS_init_r();
    if (!handle_)
        throw Error(QStringLiteral("GEOS를 초기화할 수 없습니다."));
    // GEOS hands this pointer back to on_error and on_notice as userdata, so the Messages object
    // must outlive the handle.
    GEOSContext_setErrorMessageHandler_r(handle_, on_error, messages_.get());
    GEOSContext_setNoticeMessageHandler_r(handle_, on_notice, messages_.get());
}

GeosContext::~GeosContext()
{
    GEOS_finish_r(handle_);
}

void GeosContext::fail(const char* what) const
{
    // Copied before the store is cleared, so a later failure cannot repeat this text.
    QString message = !messages_->error.isEmpty() ? messages_->error : messages_->notice;
    messages_->error.clear();
    messages_->notice.clear();
    if (message.isEmpty())
        message = QString::fromUtf8(what);
    throw Error(message);
}

}  // namespace navrik
