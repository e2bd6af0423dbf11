/* The firmware has no heap: a library call that asks for memory gets none. */
#if defined(PLATFORM_TARGET)
#include <errno.h>
#include <stddef.h>

void* _sbrk(ptrdiff_t increment) {
    (void)increment;
    errno = ENOMEM;
    return (void*)-1;
}
#endif
