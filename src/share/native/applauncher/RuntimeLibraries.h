// RuntimeLibraries.h - loading the Java runtime's libraries before an in-process
// JVM start, so that their dependencies resolve from the runtime itself.
#pragma once

#include "Dll.h"
#include "tstrings.h"

class Jvm;

// Loads the library by its full path so that the libraries it depends on are found
// beside it. The result holds one reference to the library.
Dll loadDll(const WideString& path);

// The runtime's server JVM library and splash screen library, found from the Java
// launcher library of the Jvm; a launch with a splash screen preloads both, in
// this order.
WideString serverJvmDllPath(const Jvm& jvm);
WideString splashScreenDllPath(const Jvm& jvm);
