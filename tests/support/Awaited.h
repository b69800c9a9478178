#pragma once

#include <QObject>
#include <QTest>

#include <optional>

// What sender's signal carries the next time it is emitted, waited for in the test's event loop;
// nullopt when it did not come within the time. Asynchronous work never emits from inside the call
// that starts it, so starting it before this call loses nothing.
template<typename Sender, typename Result>
std::optional<Result> awaited(Sender *sender, void (Sender::*signal)(const Result &), int timeoutMs = 30000)
{
    std::optional<Result> got;
    QObject context;
    QObject::connect(sender, signal, &context, [&got](const Result &result) {
        if (!got)
            got = result;
    });
    static_cast<void>(QTest::qWaitFor([&got] { return got.has_value(); }, timeoutMs));
    return got;
}
