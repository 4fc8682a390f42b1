// A value several holders share until one of them changes it: what the pages of one file carry alike (a metadata
// block every page names) is held once, however many pictures hold it.
#pragma once

#include <memory>
#include <utility>

namespace qm {

// Copying the holder shares the value; Edit gives the holder a value of its own first when another holder shares
// it. An empty holder allocates nothing. A holder is used by one thread at a time, as every object that holds one
// is; holders on other threads may share its value, since none of them changes a shared value in place.
template <typename T>
class TCopyOnWrite
{
public:
    TCopyOnWrite() = default;
    TCopyOnWrite(const TCopyOnWrite& Source) : FValue(Source.FValue) {}
    TCopyOnWrite& operator=(const TCopyOnWrite& Source)
    {
        FValue = Source.FValue;
        return *this;
    }

    const T& Get() const { return FValue ? *FValue : FEmpty; }
    const T* operator->() const { return &Get(); }

    T& Edit()
    {
        if (!FValue)
            FValue = std::make_shared<T>();
        else if (FValue.use_count() > 1)
            FValue = std::make_shared<T>(*FValue);
        return *FValue;
    }

    // Empties the holder, leaving the value it shared to the others.
    void Reset() { FValue.reset(); }
    void Replace(T&& Value) { FValue = std::make_shared<T>(std::move(Value)); }

    // The value's identity: two holders share one value exactly when their identities are equal (nullptr while
    // the holder is empty). KeepAlive keeps the value alive for one who remembers its identity.
    const void* Identity() const { return FValue.get(); }
    std::shared_ptr<const void> KeepAlive() const { return FValue; }

private:
    std::shared_ptr<T> FValue;
    T FEmpty{};
};

} // namespace qm
