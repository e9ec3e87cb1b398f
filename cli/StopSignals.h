#pragma once
// SIGINT and SIGTERM ask the running command to stop between two files instead of killing the
// process, so it finishes the file in hand, writes its record to the log and says what it did.
namespace cli {

// From now on the first SIGINT or SIGTERM asks for a stop; a second one ends the process at
// once, as without this.
void stopOnSignals();
// The exit status after a stop: 128 + the signal (130 for SIGINT, 143 for SIGTERM); 0 when no
// stop was asked.
int stopExitStatus();

} // namespace cli
