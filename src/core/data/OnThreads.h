#pragma once

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

// Runs job(i) for i in [0, count) on count threads, this one among them, or on fewer when no
// more threads are to be had: a job must not count on the others running.
template<typename Job>
void onThreads(size_t count, const Job &job)
{
    std::vector<std::thread> threads;
    for (size_t i = 1; i < count; ++i) {
        try {
            threads.emplace_back(job, i);
        } catch (const std::system_error &) {
            break;
        }
    }
    job(0);
    for (std::thread &t : threads)
        t.join();
}

// Runs piece(p) for every p in [0, pieces) on up to count threads, each taking the next piece
// left as it finishes one.
template<typename Piece>
void piecesOnThreads(size_t count, size_t pieces, const Piece &piece)
{
    std::atomic<size_t> next{0};
    onThreads(count, [&](size_t) {
        for (size_t p = next++; p < pieces; p = next++)
            piece(p);
    });
}
