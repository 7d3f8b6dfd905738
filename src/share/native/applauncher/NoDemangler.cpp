// NoDemangler.cpp - the C++ runtime's name demangler, left out of the shipped
// launchers. Its one caller in them is the runtime's terminate handler, which
// turns the type name of an exception that nothing caught into C++ spelling for
// its message. The launcher catches every exception (the runner's catch-all ends
// with exit code 1, the worker thread and the exported table catch everything as
// well), so that message is never written; should it ever be, it names the type
// by its mangled name instead. The demangler is a tenth of the executable.
// Linked into the launchers only: test programs print type names through it.
#include <cstddef>

extern "C" char* __cxa_demangle(const char*, char*, std::size_t*, int* status) {
    // -2: not a name this function can demangle; the caller uses the name as it is.
    if (status) {
        *status = -2;
    }
    return nullptr;
}
