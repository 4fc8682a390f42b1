// A flag raised for the life of a scope, lowered again however the scope is left.
#pragma once

#include <type_traits>
#include <utility>

namespace qm {

class TFlagScope
{
public:
    explicit TFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFlagScope() { FFlag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& FFlag;
};

// A variable given one value for the life of a scope and another however the scope is left: a pointer to an
// object that lives only as long as the scope, or a state a handler must not see while the scope runs.
template <class T>
class TValueScope
{
public:
    TValueScope(T& Variable, std::type_identity_t<T> During, std::type_identity_t<T> After)
        : FVariable(Variable), FAfter(std::move(After))
    {
        FVariable = std::move(During);
    }
    ~TValueScope() { FVariable = std::move(FAfter); }
    TValueScope(const TValueScope&) = delete;
    TValueScope& operator=(const TValueScope&) = delete;

private:
    T& FVariable;
    T FAfter;
};

} // namespace qm
