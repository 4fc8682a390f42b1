// Text several holders share and none changes in place: the pages of a file that name one XMP packet hold it once.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace qm {

// Reads as the std::string it holds; copying the holder shares the text, and every change replaces it whole.
class TSharedText
{
public:
    TSharedText() = default;
    TSharedText(std::string Text) { *this = std::move(Text); }
    TSharedText(const char* Text) : TSharedText(std::string(Text)) {}
    TSharedText& operator=(std::string Text)
    {
        FText = Text.empty() ? nullptr : std::make_shared<const std::string>(std::move(Text));
        return *this;
    }
    TSharedText& operator=(const char* Text) { return *this = std::string(Text); }

    const std::string& Get() const { return FText ? *FText : FNone; }
    operator const std::string&() const { return Get(); }

    bool empty() const { return Get().empty(); }
    size_t size() const { return Get().size(); }
    const char* data() const { return Get().data(); }
    std::string::const_iterator begin() const { return Get().begin(); }
    std::string::const_iterator end() const { return Get().end(); }
    size_t find(std::string_view Text, size_t From = 0) const { return Get().find(Text, From); }

    void clear() { FText.reset(); }
    void assign(const char* Text, size_t Length) { *this = std::string(Text, Length); }
    template <typename TIterator>
    void assign(TIterator First, TIterator Last)
    {
        *this = std::string(First, Last);
    }

    // Two holders hold one text exactly when their identities are equal (nullptr for none); KeepAlive keeps the
    // text alive for one who remembers it.
    const void* Identity() const { return FText.get(); }
    std::shared_ptr<const void> KeepAlive() const { return FText; }

    friend bool operator==(const TSharedText& A, const TSharedText& B) { return A.Get() == B.Get(); }
    friend bool operator==(const TSharedText& A, std::string_view B) { return A.Get() == B; }
    friend bool operator==(const TSharedText& A, const char* B) { return A.Get() == B; }
    friend bool operator==(const TSharedText& A, const std::string& B) { return A.Get() == B; }
    friend std::ostream& operator<<(std::ostream& Out, const TSharedText& Text);

private:
    std::shared_ptr<const std::string> FText;
    std::string FNone;
};

} // namespace qm
