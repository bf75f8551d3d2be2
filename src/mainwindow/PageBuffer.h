// A byte buffer of whole pages from the system, for data that may grow to hundreds of megabytes.
#pragma once

#include <cstddef>

// Holds the account list's rows. Growing remaps the buffer's pages to a larger place instead of
// copying them, so no byte is copied and no page is touched twice, whatever else the C heap
// holds at the time (a heap block that cannot grow in place is copied on every doubling); the
// pages go back to the system when the buffer goes.
class PageBuffer
{
public:
    PageBuffer() = default;
    PageBuffer(PageBuffer&& other) noexcept;
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer();

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

    // Adds `bytes` bytes at the end and returns where they begin. Throws std::bad_alloc when
    // the system has no room left.
    char* extend(std::size_t bytes)
    {
        if (bytes > m_capacity - m_size) {
            reserveMore(bytes);
        }
        char* end = m_data + m_size;
        m_size += bytes;
        return end;
    }

    // Keeps only the first `size` bytes.
    void truncate(std::size_t size) { m_size = size < m_size ? size : m_size; }

private:
    void reserveMore(std::size_t bytes);

    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
