#pragma once

#include <QString>
#include <memory>

// GEOS's C types, declared here so that no header of ours pulls in geos_c.h.
struct GEOSContextHandle_HS;
struct GEOSGeom_t;

namespace navrik {

// One reentrant GEOS context. Messages that GEOS reports through its handlers are
// kept here, so a failed call can be turned into a navrik::Error that says why.
// Neither copyable nor movable: the handlers hold the address of the message store.
class GeosContext {
public:
    GeosContext();
    ~GeosContext();
    GeosContext(const GeosContext&) = delete;
    GeosContext& operator=(const GeosContext&) = delete;
    GeosContext(GeosContext&&) = delete;
    GeosContext& operator=(GeosContext&&) = delete;

    GEOSContextHandle_HS* handle() const noexcept { return handle_; }

    // Throws navrik::Error with the last GEOS error message (or, failing that, its last
    // notice), or `what` when GEOS said nothing. Clears the stored messages.
    [[noreturn]] void fail(const char* what) const;

    struct Messages {
        QString error;
        QString notice;
    };

private:
    std::unique_ptr<Messages> messages_;
    GEOSContextHandle_HS* handle_ = nullptr;
};

}  // namespace navrik
