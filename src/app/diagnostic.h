#pragma once

#include <QString>
#include <exception>

namespace navrik {

// "kind: message" for an exception in flight, e.g. "navrik::Error: ...".
// C++ keeps no trace of the calls that threw, so none is given.
QString describe_exception(std::exception_ptr error);

// Writes one diagnostic line (UTF-8) to standard error.
void print_diagnostic(const QString& text);

}  // namespace navrik
