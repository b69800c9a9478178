#pragma once

#include <QString>

// A new table file path for each input, in a folder that lives as long as the process; the files
// of the previous input are gone.
QString freshTablePath();
