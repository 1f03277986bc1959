#pragma once

// Text that holds a secret (the AI provider's API key). Its bytes are zeroed
// before its memory goes back to the heap: when it is destroyed, cleared or
// assigned anew, and when it outgrows its buffer, so no freed block and no
// stack slot keeps a copy. Copies are allowed and each one wipes itself; pass
// it by reference where no copy is needed.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace vorlane {

// Zeroes `size` bytes in a way the compiler cannot leave out.
void secure_zero(void* data, std::size_t size);

// Zeroes a std::string that held a secret, its spare capacity included, and
// empties it.
void wipe_text(std::string& text);

// An allocator that zeroes every block it gives back.
template <typename T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <typename U>
    WipingAllocator(const WipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept {
        secure_zero(p, n * sizeof(T));
        std::allocator<T>{}.deallocate(p, n);
    }
    friend bool operator==(const WipingAllocator&, const WipingAllocator&) { return true; }
};

template <typename Char>
class BasicSecretText {
public:
    using View = std::basic_string_view<Char>;
    using String = std::basic_string<Char, std::char_traits<Char>, WipingAllocator<Char>>;

    BasicSecretText() = default;
    BasicSecretText(View text) : m_text(text) {}
    BasicSecretText(const Char* text) : m_text(text) {}
    BasicSecretText(const std::basic_string<Char>& text) : m_text(text.data(), text.size()) {}
    BasicSecretText(const BasicSecretText&) = default;
    BasicSecretText(BasicSecretText&&) noexcept = default;
    BasicSecretText& operator=(const BasicSecretText&) = default;
    BasicSecretText& operator=(BasicSecretText&&) noexcept = default;
    // A moved-from text may still hold the bytes in its own small buffer.
    ~BasicSecretText() { clear(); }

    View view() const { return m_text; }
    operator View() const { return m_text; }
    const Char* c_str() const { return m_text.c_str(); }
    const Char* data() const { return m_text.data(); }
    std::size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }

    void reserve(std::size_t size) { m_text.reserve(size); }
    BasicSecretText& append(View more) {
        m_text.append(more);
        return *this;
    }
    BasicSecretText& operator+=(View more) { return append(more); }
    BasicSecretText& operator+=(Char c) {
        m_text.push_back(c);
        return *this;
    }
    // Zeroes the whole buffer, spare capacity included, and empties the text.
    void clear() {
        m_text.resize(m_text.capacity());
        secure_zero(m_text.data(), m_text.size() * sizeof(Char));
        m_text.clear();
    }

    friend bool operator==(const BasicSecretText& a, View b) { return a.view() == b; }

private:
    String m_text;
};

using SecretText = BasicSecretText<char>;

}  // namespace vorlane
