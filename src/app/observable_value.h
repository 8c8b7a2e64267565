#pragma once

#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace navrik {

// An option value of the window. Every write notifies every observer, also a write
// of the value it already holds: writing the same path again must load again.
template <typename T>
class ObservableValue {
public:
    using Observer = std::function<void(const T&)>;

    explicit ObservableValue(T initial = T{}) : value_(std::move(initial)) {}
    ObservableValue(const ObservableValue&) = delete;
    ObservableValue& operator=(const ObservableValue&) = delete;

    const T& get() const { return value_; }

    void set(T value)
    {
        value_ = std::move(value);
        // A copy, so an observer may add observers without upsetting the walk.
        const std::vector<Observer> observers = observers_;
        for (const Observer& observer : observers)
            observer(value_);
    }

    void observe(Observer observer) { observers_.push_back(std::move(observer)); }

private:
    T value_;
    std::vector<Observer> observers_;
};

using TextVar = ObservableValue<QString>;
using BoolVar = ObservableValue<bool>;

}  // namespace navrik
