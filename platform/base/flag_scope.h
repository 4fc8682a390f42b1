// A value changed for the life of a scope and put back however the scope is left: a flag raised, or any value
// saved and restored.
#pragma once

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

// Value is moved aside at the start and moved back at the end. A plain value keeps reading the same meanwhile;
// an owner (a unique_ptr) is empty for the scope and gets its object back, dropping whatever the scope put there.
template <class T>
class TValueScope
{
public:
    explicit TValueScope(T& Value) : FValue(Value), FSaved(std::move(Value)) {}
    ~TValueScope() { FValue = std::move(FSaved); }
    TValueScope(const TValueScope&) = delete;
    TValueScope& operator=(const TValueScope&) = delete;

private:
    T& FValue;
    T FSaved;
};

} // namespace qm
