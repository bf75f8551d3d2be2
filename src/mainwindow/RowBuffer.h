// A growable byte buffer for the account list's rows, whose failed growth changes nothing.
#pragma once

#include <cstddef>

// Holds the list's rows and texts, which may grow to hundreds of megabytes. It grows by doubling
// through realloc, which for blocks this large moves pages rather than copying bytes where the
// C library can (glibc remaps them), and otherwise copies each byte a bounded number of times.
// When the memory cannot be had it says so and stays as it was: nothing here throws.
class RowBuffer
{
public:
    // How the buffer gets and grows its block: as std::realloc does, nullptr when the memory
    // cannot be had (the old block then stays valid). What it gives back goes to std::free.
    using Reallocate = void* (*)(void* block, std::size_t bytes);

    // std::realloc, the program's way to get the memory.
    static void* HeapReallocate(void* block, std::size_t bytes) noexcept;

    explicit RowBuffer(Reallocate reallocate = &HeapReallocate) noexcept : m_reallocate(reallocate)
    {}
    RowBuffer(RowBuffer&& other) noexcept;
    RowBuffer& operator=(RowBuffer&& other) noexcept;
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;
    ~RowBuffer();

    char* data() noexcept { return m_data; }
    const char* data() const noexcept { return m_data; }
    std::size_t size() const noexcept { return m_size; }
    Reallocate reallocate() const noexcept { return m_reallocate; }

    // Makes room for `bytes` more bytes at the end, so that extending by up to that many cannot
    // fail; false, with the buffer as it was, when the memory cannot be had.
    [[nodiscard]] bool reserve(std::size_t bytes) noexcept
    {
        return bytes <= m_capacity - m_size || grow(bytes);
    }

    // Adds `bytes` bytes at the end, within the room that reserve() made, and returns where they
    // begin.
    char* extend(std::size_t bytes) noexcept;

    // Keeps only the first `size` bytes.
    void truncate(std::size_t size) noexcept { m_size = size < m_size ? size : m_size; }

private:
    bool grow(std::size_t bytes) noexcept;

    Reallocate m_reallocate;
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
