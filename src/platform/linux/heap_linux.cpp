#include <malloc.h>

#include "platform/heap.h"

namespace vorlane {

void keep_freed_memory_for_reuse() {
    // glibc gives the top of the heap back once 128 KiB lie free there, and
    // serves blocks from 128 KiB up from mappings of their own: a look-up
    // grew and shrank the heap each time (brk calls, TLB shoot-downs, its
    // pages faulted in again). Fixed thresholds also stop glibc from moving
    // them.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
}

}  // namespace vorlane
