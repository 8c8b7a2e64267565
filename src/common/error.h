#pragma once

#include <QString>
#include <stdexcept>

namespace navrik {

// A failure of the core that the user may read: the command that catches it shows
// message() as it stands, so it carries the final Korean or library text.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// The text a user should see for any exception that reaches a command's catch.
QString error_text(const std::exception& e);

}  // namespace navrik
