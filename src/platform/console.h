#pragma once

#include <QString>

namespace brenmor_client {

// Writes one diagnostic line to standard output (not to the log history), with secret
// values masked.
void consoleLine(const QString& text);

} // namespace brenmor_client
