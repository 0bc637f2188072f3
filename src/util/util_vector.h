#pragma once

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

// A growable array of plain elements. Every element past the size is a zero byte, which
// lets the byte strings keep their terminator for free and the one-element appends stay
// cheap. The block comes from malloc so that growth can extend it in place.
template <class T> class util_vector {
    static_assert(std::is_trivially_copyable_v<T>, "util_vector holds plain elements only");

public:
    util_vector() = default;
    util_vector(const util_vector& other) { copyFrom(other); }
    util_vector(util_vector&& other) noexcept { take(other); }
    util_vector& operator=(const util_vector& other)
    {
        if (this != &other)
            copyFrom(other);
        return *this;
    }
    util_vector& operator=(util_vector&& other) noexcept
    {
        if (this != &other) {
            std::free(m_data);
            take(other);
        }
        return *this;
    }
    ~util_vector() { std::free(m_data); }

    // Room for n elements: 4 below 4, then 16 extra below 64, half extra below 256,
    // a quarter below 1024 and a sixteenth above.
    static unsigned long GrowSize(unsigned long n)
    {
        if (n < 4)
            return 4;
        if (n < 64)
            return n + 16;
        if (n < 256)
            return n + n / 2;
        if (n < 1024)
            return n + n / 4;
        return n + n / 16;
    }

    // Returns false when the block could not be allocated; the array is then empty with
    // no block at all.
    bool SetSize(unsigned long n, bool grow = true)
    {
        if (n == 0) {
            if (m_data)
                std::memset(static_cast<void*>(m_data), 0, m_size * sizeof(T));
            m_size = 0;
            return true;
        }
        return resize(n, grow);
    }

    // Grows the size to n without allocating: size <= n <= capacity. The new elements
    // are zero, as every element past the size is.
    void UseCapacity(unsigned long n) { m_size = n; }

    void FreeExtra()
    {
        if (m_size == m_capacity)
            return;
        if (m_size == 0) {
            dropAll();
            return;
        }
        T* block = static_cast<T*>(std::realloc(m_data, m_size * sizeof(T)));
        if (block) { // keeping the larger block on failure loses nothing
            m_data = block;
            m_capacity = m_size;
        }
    }

    void RemoveAt(unsigned long pos, unsigned long n = 1)
    {
        if (pos >= m_size)
            return;
        if (n > m_size - pos)
            n = m_size - pos;
        if (n == 0)
            return;
        std::memmove(static_cast<void*>(m_data + pos), m_data + pos + n, (m_size - pos - n) * sizeof(T));
        std::memset(static_cast<void*>(m_data + m_size - n), 0, n * sizeof(T));
        m_size -= n;
    }

    bool Add(const T& value)
    {
        if (m_size < m_capacity) {
            m_data[m_size++] = value;
            return true;
        }
        T copy = value; // value may live inside the block that growth moves
        if (m_size >= kMaxElements || !ensureCapacity(m_size + 1, true))
            return false;
        m_data[m_size++] = copy;
        return true;
    }

    // Takes a block from malloc of exactly n elements, the last ones zero past size.
    void Adopt(T* block, unsigned long size, unsigned long capacity)
    {
        std::free(m_data);
        m_data = block;
        m_size = block ? size : 0;
        m_capacity = block ? capacity : 0;
    }

    T* GetData() { return m_data; }
    const T* GetData() const { return m_data; }
    unsigned long GetSize() const { return m_size; }
    unsigned long GetCapacity() const { return m_capacity; }
    T& operator[](unsigned long i) { return m_data[i]; }
    const T& operator[](unsigned long i) const { return m_data[i]; }

private:
    static constexpr unsigned long kMaxElements = (~0ul >> 1) / sizeof(T);

    // SetSize for n > 0.
    bool resize(unsigned long n, bool grow)
    {
        if (!ensureCapacity(n, grow))
            return false;
        if (n < m_size)
            std::memset(static_cast<void*>(m_data + n), 0, (m_size - n) * sizeof(T));
        m_size = n;
        return true;
    }

    bool ensureCapacity(unsigned long n, bool grow)
    {
        if (m_data && m_capacity >= n)
            return true;
        unsigned long capacity = grow ? GrowSize(n) : n;
        if (capacity > kMaxElements) {
            dropAll();
            return false;
        }
        T* block = static_cast<T*>(std::realloc(m_data, capacity * sizeof(T)));
        if (!block) {
            dropAll();
            return false;
        }
        // The old tail up to the old capacity is zero already.
        std::memset(static_cast<void*>(block + m_capacity), 0, (capacity - m_capacity) * sizeof(T));
        m_data = block;
        m_capacity = capacity;
        return true;
    }

    void dropAll()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }
    void copyFrom(const util_vector& other)
    {
        if (other.m_size == 0) {
            SetSize(0);
            return;
        }
        if (!SetSize(other.m_size, false))
            return;
        std::memcpy(static_cast<void*>(m_data), other.m_data, other.m_size * sizeof(T));
    }
    void take(util_vector& other)
    {
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }

    T* m_data = nullptr;
    unsigned long m_size = 0;
    unsigned long m_capacity = 0;
};
