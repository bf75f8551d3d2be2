// A growable byte buffer for the account list's rows, whose failed growth changes nothing.
#include "mainwindow/RowBuffer.h"

#include <QtGlobal>

#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// The first room taken: small next to any list worth measuring, and a whole number of pages.
constexpr std::size_t kFirstCapacity = 64 * 1024;

} // namespace

void* RowBuffer::HeapReallocate(void* block, std::size_t bytes) noexcept
{
    return std::realloc(block, bytes);
}

RowBuffer::RowBuffer(RowBuffer&& other) noexcept
    : m_reallocate(other.m_reallocate), m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)), m_capacity(std::exchange(other.m_capacity, 0))
{}

RowBuffer& RowBuffer::operator=(RowBuffer&& other) noexcept
{
    if (this != &other) {
        std::free(m_data);
        m_reallocate = other.m_reallocate;
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

RowBuffer::~RowBuffer()
{
    std::free(m_data);
}

char* RowBuffer::extend(std::size_t bytes) noexcept
{
    Q_ASSERT(bytes <= m_capacity - m_size);
    char* end = m_data + m_size;
    m_size += bytes;
    return end;
}

bool RowBuffer::grow(std::size_t bytes) noexcept
{
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    if (bytes > most - m_size) {
        return false;
    }
    const std::size_t needed = m_size + bytes;
    std::size_t capacity = m_capacity < kFirstCapacity ? kFirstCapacity : m_capacity;
    while (capacity < needed) {
        capacity = capacity <= most / 2 ? capacity * 2 : needed;
    }
    void* block = m_reallocate(m_data, capacity);
    if (block == nullptr) {
        return false; // the old block is untouched, and still ours
    }
    m_data = static_cast<char*>(block);
    m_capacity = capacity;
    return true;
}
