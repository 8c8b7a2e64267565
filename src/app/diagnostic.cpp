/*
 * Turns an exception into a line with its type and message, and prints such lines to standard
 * error.
 */
#include "app/diagnostic.h"

#include "common/error.h"

#include <cxxabi.h>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <typeinfo>

namespace navrik {
namespace {

QString demangled(const char* mangled)
{
    int status = 0;
    // The demangled name is allocated with malloc, so free releases it; if demangling fails, the
    // raw name is used.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : mangled);
}

}  // namespace

QString describe_exception(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return demangled(typeid(e).name()) + QStringLiteral(": ") + error_text(e);
    } catch (...) {
        // Not a std::exception, so only its type can be told: a thrown int gives "int: (no
        // message)".
        const std::type_info* type = abi::__cxa_current_exception_type();
        return (type ? demangled(type->name()) : QStringLiteral("unknown exception")) +
               QStringLiteral(": (no message)");
    }
}

void print_diagnostic(const QString& text)
{
    std::cerr << text.toStdString() << std::endl;
}

}  // namespace navrik
