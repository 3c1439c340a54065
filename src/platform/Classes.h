#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture/Exceptions.h"

// The base of everything that can be the sender of an event.
class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

// A component may own others; an owner destroys what it owns, last made
// first, before it goes itself.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int index) const { return components_.at(std::size_t(index)); }
    // Destroys every owned component now, last made first.
    void DestroyComponents();

protected:
    // A component this one owns is going away (it is being destroyed, its
    // own parts already gone).
    virtual void OwnedComponentRemoved(TComponent*) {}

private:
    void Remove(TComponent* component);

    TComponent* owner_ = nullptr;
    std::string name_;
    std::vector<TComponent*> components_;
};

// The silent exception: the application object reports it to nobody.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TShiftStateElement { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };

// A set of TShiftStateElement values.
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState& operator<<(TShiftStateElement e) {
        bits_ |= Bit(e);
        return *this;
    }
    constexpr TShiftState& operator>>(TShiftStateElement e) {
        bits_ &= std::uint8_t(~Bit(e));
        return *this;
    }
    constexpr bool Contains(TShiftStateElement e) const { return (bits_ & Bit(e)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr bool operator==(const TShiftState&) const = default;

private:
    static constexpr std::uint8_t Bit(TShiftStateElement e) { return std::uint8_t(1u << unsigned(e)); }
    std::uint8_t bits_ = 0;
};

using TNotifyEvent = std::function<void(TObject* sender)>;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;

// Binds a method of a form to an event, the way a form description wires
// its handlers by name.
template <class Form, class... Args>
auto Bind(Form* form, void (Form::*method)(Args...)) {
    return [form, method](Args... args) { (form->*method)(args...); };
}
