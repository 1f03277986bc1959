#pragma once

namespace vorlane {

// For a process that serves one request after another: the allocator keeps
// the memory a request freed for the next one instead of handing it back to
// the system (and faulting it in again) every time.
void keep_freed_memory_for_reuse();

}  // namespace vorlane
