#pragma once

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/mman.h>

namespace MemoryDetail {
inline constexpr int kPopulateWrite = 23; // MADV_POPULATE_WRITE, Linux 5.14

// The whole pages of page bytes that lie inside [from, to): where they start and how many bytes
// they cover, 0 when none does.
struct PageSpan
{
    void *start;
    size_t length;
};

inline PageSpan pagesWithin(const void *from, const void *to, quintptr page)
{
    const quintptr begin = (quintptr(from) + page - 1) & ~(page - 1);
    const quintptr end = quintptr(to) & ~(page - 1);
    return {reinterpret_cast<void *>(begin), end > begin ? size_t(end - begin) : 0};
}

inline void adviseWithin(const void *from, const void *to, quintptr page, int advice)
{
    const PageSpan span = pagesWithin(from, to, page);
    if (span.length > 0)
        madvise(span.start, span.length, advice);
}
} // namespace MemoryDetail
#endif

// An allocator that leaves new elements of a vector uninitialised, so a reader that sizes a
// vector and then fills every element does not first pay for zeroing it. Large blocks start on a
// huge page boundary, so that all of such a column can be backed by huge pages, not its middle
// alone: in a virtual machine every 4 KB page costs a fault and slow address lookups.
template<typename T>
struct UninitAllocator : std::allocator<T>
{
    template<typename U>
    struct rebind
    {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template<typename U>
    UninitAllocator(const UninitAllocator<U> &) noexcept
    {}
    static constexpr size_t kHugePage = 2 * 1024 * 1024;
    T *allocate(size_t n)
    {
        if (n < kHugePage / sizeof(T))
            return std::allocator<T>::allocate(n);
        if (n > std::allocator_traits<std::allocator<T>>::max_size(*this))
            throw std::bad_array_new_length();
        const size_t bytes = wholePages(n);
        void *p = ::operator new(bytes, std::align_val_t(kHugePage));
#ifdef Q_OS_LINUX
        // Only the pages touched take memory, so the rounding up costs addresses alone.
        madvise(p, bytes, MADV_HUGEPAGE);
#endif
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t n) noexcept
    {
        if (n < kHugePage / sizeof(T))
            std::allocator<T>::deallocate(p, n);
        else
            ::operator delete(p, std::align_val_t(kHugePage)); // unsized: clang leaves sized delete off
    }

private:
    static size_t wholePages(size_t n)
    {
        return (n * sizeof(T) + kHugePage - 1) & ~(kHugePage - 1);
    }

public:
    template<typename U>
    void construct(U *p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void *>(p)) U;
    }
    template<typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};

template<typename T>
using PlainVector = std::vector<T, UninitAllocator<T>>;

// Touching fresh memory page by page is slow in virtual machines; asking the kernel to back the
// reserved space of v at once is much cheaper. Kernels that refuse only cost the speed-up.
template<typename V>
void backWithMemory(V &v)
{
#ifdef Q_OS_LINUX
    const auto span = MemoryDetail::pagesWithin(v.data(), v.data() + v.capacity(), 4096);
    if (span.length == 0)
        return;
    // Large columns on huge pages take a fault per 2 MB instead of one per 4 KB.
    if (span.length >= 4 * 1024 * 1024)
        madvise(span.start, span.length, MADV_HUGEPAGE);
    madvise(span.start, span.length, MemoryDetail::kPopulateWrite);
#else
    Q_UNUSED(v);
#endif
}

// The same for the reserved elements [from, to) of v only, for a vector filled bit by bit.
template<typename V>
void backWithMemory(V &v, size_t from, size_t to)
{
#ifdef Q_OS_LINUX
    to = std::min(to, v.capacity());
    if (from >= to)
        return; // nothing reserved there: a column with no storage has no data() to offset
    MemoryDetail::adviseWithin(v.data() + from, v.data() + to, 4096, MemoryDetail::kPopulateWrite);
#else
    Q_UNUSED(v);
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
}

// Gives the pages of v past its last element back to the system; they come back zeroed when the
// vector grows into them again.
template<typename V>
void releaseBeyondSize(V &v)
{
#ifdef Q_OS_LINUX
    MemoryDetail::adviseWithin(v.data() + v.size(), v.data() + v.capacity(), 4096, MADV_DONTNEED);
#else
    Q_UNUSED(v);
#endif
}

// to becomes a copy of from, in memory backed at once, with room for a few more.
template<typename T>
void assignBacked(std::vector<T> &to, const std::vector<T> &from)
{
    if (to.capacity() >= from.size()) {
        to.assign(from.begin(), from.end());
        return;
    }
    std::vector<T> fresh;
    fresh.reserve(from.size() + from.size() / 64 + 16);
    backWithMemory(fresh);
    fresh.assign(from.begin(), from.end());
    to.swap(fresh);
}
