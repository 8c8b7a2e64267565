#pragma once

#include <QString>
#include <optional>

namespace navrik {

// A modal message box that a command wants shown. The core only describes it;
// the window shows it (before it sets the status text that goes with it).
enum class BoxKind { Information, Warning, Error };

struct Box {
    BoxKind kind = BoxKind::Information;
    QString title;
    QString text;

    friend bool operator==(const Box& a, const Box& b)
    {
        return a.kind == b.kind && a.title == b.title && a.text == b.text;
    }
};

// How a command ends for the user: an optional box first, then an optional status text.
struct Outcome {
    std::optional<Box> box;
    std::optional<QString> status;
};

}  // namespace navrik
