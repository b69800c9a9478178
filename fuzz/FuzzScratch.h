#pragma once

#include <QString>

// A table file path in a folder of its own that lives as long as the process; any file SQLite
// left beside it from the previous input is gone.
QString freshTablePath();
