// A value changed for the life of a scope and put back however the scope is left: a flag raised, or any value
// saved and restored.
#pragma once

#include <type_traits>
#include <utility>

namespace qm {

// A variable given its value back, or another one, however the scope is left.
template <class T>
class TValueScope
{
public:
    // The value is moved aside at the start and moved back at the end. A plain value keeps reading the same
    // meanwhile; an owner (a unique_ptr) is empty for the scope and gets its object back, dropping whatever the
    // scope put there.
    explicit TValueScope(T& Value) : FValue(Value), FAfter(std::move(Value)) {}
    // During for the life of the scope, After once it is left: a pointer to an object that lives only as long as
    // the scope, or a state a handler must not see while the scope runs.
    TValueScope(T& Value, std::type_identity_t<T> During, std::type_identity_t<T> After)
        : FValue(Value), FAfter(std::move(After))
    {
        FValue = std::move(During);
    }
    ~TValueScope() { FValue = std::move(FAfter); }
    TValueScope(const TValueScope&) = delete;
    TValueScope& operator=(const TValueScope&) = delete;

private:
    T& FValue;
    T FAfter;
};

// A flag raised for the life of a scope and lowered however the scope is left.
class TFlagScope : public TValueScope<bool>
{
public:
    explicit TFlagScope(bool& Flag) : TValueScope<bool>(Flag, true, false) {}
};

} // namespace qm
