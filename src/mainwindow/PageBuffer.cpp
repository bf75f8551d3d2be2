// A byte buffer of whole pages from the system, for data that may grow to hundreds of megabytes.
#include "mainwindow/PageBuffer.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace {

// The first room taken: sixteen pages, of which a short list touches one.
constexpr std::size_t kFirstCapacity = 64 * 1024;

} // namespace

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept
{
    if (this != &other) {
        PageBuffer gone(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

PageBuffer::~PageBuffer()
{
    if (m_data != nullptr) {
        ::munmap(m_data, m_capacity);
    }
}

void PageBuffer::reserveMore(std::size_t bytes)
{
    std::size_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity;
    while (capacity - m_size < bytes) {
        if (capacity > static_cast<std::size_t>(-1) / 2) {
            throw std::bad_alloc();
        }
        capacity *= 2;
    }
    // Pages the buffer has not written yet cost nothing until it does.
    void* place = m_data == nullptr ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                    : ::mremap(m_data, m_capacity, capacity, MREMAP_MAYMOVE);
    if (place == MAP_FAILED) {
        throw std::bad_alloc();
    }
    m_data = static_cast<char*>(place);
    m_capacity = capacity;
}
