#pragma once
// The process's multithreaded apartment, kept for the life of the process.

namespace tpt {

// Keeps the multithreaded apartment alive until the process exits, so that
// threads entering and leaving it never take it down while calls from other
// processes are still arriving in it (objects of it were handed out: event
// sinks). Under Wine, an apartment whose last reference goes on the thread of
// an incoming call waits for that call to end and so for good, and every
// later marshalling in the process waits behind it. Idempotent; false when it
// could not be kept.
bool KeepProcessMta() noexcept;

}  // namespace tpt
