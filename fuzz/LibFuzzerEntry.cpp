// The libFuzzer entry of one target; TILLWICK_FUZZ_ENTRY names its function in FuzzTargets.h.
#include "FuzzTargets.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {
// Readers warn about every bad input; at millions of inputs a second the warnings would be the run.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return TILLWICK_FUZZ_ENTRY(data, size);
}
